/*
 * Reads, writes and applies the installation file of firm, shops and drive mappings, and maps
 * Windows paths of the settings through those mappings. czytaj_instalacje parses line by line and
 * stops at the first fault with a BladInstalacji naming the file and line. zapisz_instalacje
 * writes the same format back. wczytaj_instalacje copies a parsed file into the run state, which
 * sciezka_dysku then reads.
 */
#include "core/installation.h"

#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "core/notices.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace torva::core {
namespace {

using namespace text::literals;

[[noreturn]] void fail(const std::filesystem::path& p, int line, std::string_view what) {
    // The message reads "path:line: what"; a line of 0 leaves out the line part.
    throw BladInstalacji(p.string() + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
                         std::string(what));
}

}  // namespace

DaneInstalacji czytaj_instalacje(const std::filesystem::path& p) {
    std::ifstream file(p, std::ios::binary);
    if (!file) fail(p, 0, "nie można odczytać pliku"_mz);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) fail(p, 0, "nie można odczytać pliku"_mz);
    // Editors of today save UTF-8 (some with a byte-order mark): such a file
    // is read as UTF-8 and turned into Mazovia like every text inside.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    if (text::is_utf8_beyond_ascii(bytes)) bytes = text::utf8_to_mazovia(bytes);
    std::istringstream f(bytes);
    DaneInstalacji d;
    std::set<int> numbers;
    std::string line;
    int no = 0;
    bool firm_seen = false;
    while (std::getline(f, line)) {
        ++no;
        // A CR left by a CR LF file is taken off, so that no field ends in it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (ALLTRIM(line).empty() || line.front() == '#') continue;
        std::string kind = ALLTRIM(CZESC(line, 0));
        // Colons in the line: "SKLEP:3:Name:City" has three, which is enough for SKLEP, whose
        // flags may be left out.
        const auto pola = static_cast<std::size_t>(std::count(line.begin(), line.end(), ':'));
        if (kind == "FIRMA") {
            if (pola < 1) fail(p, no, "wiersz FIRMA bez \":\" i nazwy"_mz);
            if (firm_seen) fail(p, no, "drugi wiersz FIRMA");
            firm_seen = true;
            // The name is everything after the first colon, so a firm name may itself hold colons.
            d.firma = ALLTRIM(line.substr(line.find(':') + 1));
        } else if (kind == "SKLEP") {
            if (pola < 3) fail(p, no, "wiersz SKLEP niepełny (SKLEP:numer:nazwa:miasto:znaczniki)"_mz);
            SklepListy s;
            std::string num = ALLTRIM(CZESC(line, 1));
            auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), s.numer);
            // The whole field must be a number above zero: "12a" stops with ptr short of the end,
            // and "0" fails the last test.
            if (ec != std::errc{} || ptr != num.data() + num.size() || s.numer <= 0)
                fail(p, no, "numer sklepu \"" + num + std::string("\" nie jest dodatnią liczbą całkowitą"_mz));
            // The shop's number is part of table and field names ("CENA_D<n>"
            // of ten characters at most).
            if (s.numer > kNajwiekszyNumerSklepu)
                fail(p, no, "numer sklepu " + num + std::string(" większy niż "_mz) + std::to_string(kNajwiekszyNumerSklepu) +
                                std::string(" (tyle mieszczą nazwy tabel)"_mz));
            // The set catches a shop number given twice.
            if (!numbers.insert(s.numer).second) fail(p, no, "sklep " + num + " podano dwukrotnie");
            s.nazwa = ALLTRIM(CZESC(line, 2));
            s.miasto = ALLTRIM(CZESC(line, 3));
            std::string flags = ALLTRIM(CZESC(line, 4));
            // Flags are case-free; blanks between them are allowed, and any other character stops
            // the read.
            for (char c : flags) {
                if (c == 'K' || c == 'k') s.skomputeryzowany = true;
                else if (c == 'I' || c == 'i') s.inny = true;
                else if (c != ' ') fail(p, no, std::string("nieznany znacznik sklepu \"") + c + "\"");
            }
            // A sixth field means a colon inside the name or city.
            if (!CZESC(line, 5).empty()) fail(p, no, "za dużo pól (nazwa nie może zawierać \":\")"_mz);
            d.sklepy.push_back(std::move(s));
        } else if (kind == "DYSK") {
            if (pola < 2) fail(p, no, "wiersz DYSK niepełny (DYSK:litera:katalog)"_mz);
            std::string letter = ALLTRIM(CZESC(line, 1));
            if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0])))
                fail(p, no, "dysk to jedna litera");
            char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
            auto first = line.find(':');
            // The directory is everything after the second colon: in "DYSK:C:/srv/torva/c" that is
            // "/srv/torva/c", and any colons further on stay in it.
            std::string dir = ALLTRIM(line.substr(line.find(':', first + 1) + 1));
            if (dir.empty()) fail(p, no, "dysk " + std::string(1, l) + " nie ma katalogu");
            // Letters are upper-cased first, so "c" and "C" count as one drive.
            if (!d.dyski.emplace(l, dir).second) fail(p, no, "dysk " + std::string(1, l) + " podano dwukrotnie");
        } else {
            fail(p, no, "wiersz musi zaczynać się od FIRMA:, SKLEP: lub DYSK:"_mz);
        }
    }
    return d;
}

void zapisz_instalacje(const DaneInstalacji& d, const std::filesystem::path& p) {
    std::ostringstream out;
    // Lines end in CR LF, which the reader accepts.
    out << "FIRMA:" << d.firma << "\r\n";
    for (const auto& s : d.sklepy) {
        // A colon in the name or city would shift the fields when read back, so it stops the
        // write.
        if (s.nazwa.find(':') != std::string::npos || s.miasto.find(':') != std::string::npos)
            fail(p, 0, "sklep " + std::to_string(s.numer) + std::string(": nazwa nie może zawierać \":\""_mz));
        out << "SKLEP:" << s.numer << ':' << s.nazwa << ':' << s.miasto << ':' << (s.skomputeryzowany ? "K" : "")
            << (s.inny ? "I" : "") << "\r\n";
    }
    for (const auto& [letter, dir] : d.dyski) out << "DYSK:" << letter << ':' << dir << "\r\n";
    std::string bytes = out.str();
    // Mazovia bytes that happen to form UTF-8 (a frame character before a
    // Polish letter) would be read back as UTF-8: such a file is written as
    // UTF-8, which reads back to the same Mazovia text.
    if (text::is_utf8_beyond_ascii(bytes)) bytes = text::mazovia_to_utf8(bytes);
    try {
        sys::write_whole(p, bytes);
    } catch (const sys::SysError& e) {
        fail(p, 0, std::string("nie można zapisać pliku: "_mz) + e.what());
    }
}

void wczytaj_instalacje(const std::filesystem::path& p) {
    // The run state changes only after the whole file has parsed: a fault leaves FIRMA,
    // LISTA_SKLEPOW and DYSKI as they were.
    DaneInstalacji d = czytaj_instalacje(p);
    rs().FIRMA = d.firma;
    rs().LISTA_SKLEPOW = std::move(d.sklepy);
    rs().DYSKI = std::move(d.dyski);
}

bool wychodzi_poza_dysk(std::string_view w) {
    std::string_view rest = w;
    // The drive prefix and leading slashes are dropped, so "C:\..\X" is judged as "..\X", relative
    // to the drive's directory.
    if (w.size() >= 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0]))) rest = w.substr(2);
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
    return !sys::stays_below(sys::normalize_path(rest));
}

std::optional<std::filesystem::path> sciezka_dysku(std::string_view w, std::string_view pole) {
    if (wychodzi_poza_dysk(w)) {
        // The operator is told only when the caller names the field.
        if (!pole.empty())
            pokaz_komunikat({std::string("Ścieżka w polu "_mz) + std::string(pole) + ":", std::string(w),
                             std::string("wychodzi poza katalog swojego dysku"_mz),
                             std::string("i nie zostanie użyta."_mz)});
        return std::nullopt;
    }
    char letter = 0;
    std::string_view rest;
    if (w.size() >= 2 && w[1] == ':' && std::isalpha(static_cast<unsigned char>(w[0]))) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
        rest = w.substr(2);
    } else if (!w.empty() && (w[0] == '\\' || w[0] == '/')) {
        // A leading slash or backslash means drive C; the slashes are stripped below.
        letter = 'C';
        rest = w;
    } else {
        // With no drive and no leading slash, the path stays relative to the working directory.
        return sys::normalize_path(w);
    }
    auto it = rs().DYSKI.find(letter);
    // An unmapped drive letter gives nothing, and no message is shown.
    if (it == rs().DYSKI.end()) return std::nullopt;
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
    return std::filesystem::path(it->second) / sys::normalize_path(rest);
}

}  // namespace torva::core
