#include "core/installation.h"

#include "core/text_helpers.h"
#include "sys/files.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace torva::core {
namespace {

[[noreturn]] void fail(const std::filesystem::path& p, int line, const std::string& what) {
    throw BladInstalacji(p.string() + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what);
}

}  // namespace

DaneInstalacji czytaj_instalacje(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) fail(p, 0, "cannot be read");
    DaneInstalacji d;
    std::set<int> numbers;
    std::string line;
    int no = 0;
    bool firm_seen = false;
    while (std::getline(f, line)) {
        ++no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (ALLTRIM(line).empty() || line.front() == '#') continue;
        std::string kind = ALLTRIM(CZESC(line, 0));
        if (kind == "FIRMA") {
            if (firm_seen) fail(p, no, "a second FIRMA line");
            firm_seen = true;
            d.firma = ALLTRIM(line.substr(line.find(':') + 1));
        } else if (kind == "SKLEP") {
            SklepListy s;
            std::string num = ALLTRIM(CZESC(line, 1));
            auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), s.numer);
            if (ec != std::errc{} || ptr != num.data() + num.size() || s.numer <= 0)
                fail(p, no, "shop number \"" + num + "\" is not a positive whole number");
            if (!numbers.insert(s.numer).second) fail(p, no, "shop " + num + " is listed twice");
            s.nazwa = ALLTRIM(CZESC(line, 2));
            s.miasto = ALLTRIM(CZESC(line, 3));
            std::string flags = ALLTRIM(CZESC(line, 4));
            for (char c : flags) {
                if (c == 'K' || c == 'k') s.skomputeryzowany = true;
                else if (c == 'I' || c == 'i') s.inny = true;
                else if (c != ' ') fail(p, no, std::string("unknown shop flag \"") + c + "\"");
            }
            if (!CZESC(line, 5).empty()) fail(p, no, "too many fields (a name may not hold \":\")");
            d.sklepy.push_back(std::move(s));
        } else if (kind == "DYSK") {
            std::string letter = ALLTRIM(CZESC(line, 1));
            if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])))
                fail(p, no, "a drive is one letter");
            char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
            auto first = line.find(':');
            std::string dir = ALLTRIM(line.substr(line.find(':', first + 1) + 1));
            if (dir.empty()) fail(p, no, "drive " + std::string(1, l) + " has no directory");
            if (!d.dyski.emplace(l, dir).second) fail(p, no, "drive " + std::string(1, l) + " is listed twice");
        } else {
            fail(p, no, "a line must begin with FIRMA:, SKLEP: or DYSK:");
        }
    }
    return d;
}

void zapisz_instalacje(const DaneInstalacji& d, const std::filesystem::path& p) {
    std::ostringstream out;
    out << "FIRMA:" << d.firma << "\r\n";
    for (const auto& s : d.sklepy) {
        if (s.nazwa.find(':') != std::string::npos || s.miasto.find(':') != std::string::npos)
            fail(p, 0, "shop " + std::to_string(s.numer) + ": a name may not hold \":\"");
        out << "SKLEP:" << s.numer << ':' << s.nazwa << ':' << s.miasto << ':' << (s.skomputeryzowany ? "K" : "")
            << (s.inny ? "I" : "") << "\r\n";
    }
    for (const auto& [letter, dir] : d.dyski) out << "DYSK:" << letter << ':' << dir << "\r\n";
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << out.str();
    f.close();
    if (!f) fail(p, 0, "cannot be written");
}

void wczytaj_instalacje(const std::filesystem::path& p) {
    DaneInstalacji d = czytaj_instalacje(p);
    rs().FIRMA = d.firma;
    rs().LISTA_SKLEPOW = std::move(d.sklepy);
    rs().DYSKI = std::move(d.dyski);
}

std::optional<std::filesystem::path> sciezka_dysku(std::string_view w) {
    char letter = 0;
    std::string_view rest;
    if (w.size() >= 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0]))) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
        rest = w.substr(2);
    } else if (!w.empty() && (w[0] == '\\' || w[0] == '/')) {
        letter = 'C';
        rest = w;
    } else {
        return sys::normalize_path(w);
    }
    auto it = rs().DYSKI.find(letter);
    if (it == rs().DYSKI.end()) return std::nullopt;
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
    return std::filesystem::path(it->second) / sys::normalize_path(rest);
}

}  // namespace torva::core
