#include "programs/rux/sheet.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "console/console.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace torva::rux {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace key = console::key;

namespace {

// A file shorter than this holds a single page.
constexpr std::size_t kJednaStrona = 2700;

std::vector<std::string> linie_pliku(const std::string& tekst) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (p < tekst.size()) {
        std::size_t q = tekst.find("\r\n", p);
        std::string l = tekst.substr(p, q == std::string::npos ? std::string::npos : q - p);
        p = q == std::string::npos ? tekst.size() : q + 2;
        if (std::any_of(l.begin(), l.end(), [](char c) { return c != ' ' && c != '\0'; })) out.push_back(std::move(l));
    }
    return out;
}

int liczba(std::string_view t) {
    std::string s = core::ALLTRIM(t);
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); })) return 0;
    return std::stoi(s.substr(0, 9));
}

// " PODAJ NUMER WCZYTYWANEGO ARKUSZA " with the note on older collector
// software; nothing on Esc or F10.
std::optional<int> zapytaj_o_numer() {
    auto& con = console::console();
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    core::RAMKA(7, 18, 16, 61, o);
    auto a = console::parse_colour("W+/R");
    con.screen().fill({8, 19, 15, 60}, ' ', a);
    con.screen().put(9, 20, " Posiadasz starą wersję oprogramowania"_mz, a);
    con.screen().put(10, 20, " kolektora. Nowa wersja automatycznie"_mz, a);
    con.screen().put(11, 20, " odsyła numer arkusza. Przed kolejną"_mz, a);
    con.screen().put(12, 20, " inwentaryzacją zaktualizuj ją."_mz, a);
    std::int64_t numer = 0;
    std::vector<console::Field> pola{console::Field::numeric(14, 20, numer, 0, "999")};
    pola[0].label = " PODAJ NUMER WCZYTYWANEGO ARKUSZA ";
    pola[0].valid = [&numer] { return numer > 0; };
    for (;;) {
        console::FormResult w = console::read_form(pola, {"W+/R", "N/W", "W+/R"});
        if (w.last_key == key::Esc || w.last_key == key::F10) {
            core::REST_EK(pod);
            return std::nullopt;
        }
        if (numer > 0) break;
    }
    core::REST_EK(pod);
    return static_cast<int>(numer);
}

}  // namespace

std::string kolumny(std::string_view linia, int od, int do_) {
    std::string out;
    for (int i = od; i <= do_; ++i) {
        std::size_t p = static_cast<std::size_t>(i - 1);
        char c = p < linia.size() ? linia[p] : ' ';
        out += c == '\0' ? ' ' : c;
    }
    return out;
}

core::Decimal ilosc_z_linii(std::string_view linia) {
    auto d = core::Decimal::parse(core::ALLTRIM(kolumny(linia, 54, 65)));
    core::Decimal ilosc = d ? d->rounded(3) : core::Decimal(0, 3);
    if (ilosc > core::Decimal(99999000, 3)) ilosc = core::Decimal(1000, 3);
    return ilosc;
}

char zespol_z_linii(std::string_view linia) {
    char c = kolumny(linia, 69, 69)[0];
    return static_cast<char>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 0);
}

std::optional<Arkusz> czytaj_arkusz(const fs::path& plik) {
    std::ifstream f(sys::resolve_path(plik), std::ios::binary);
    if (!f) {
        core::KOMUNIK({std::string("NIEMOŻLIWE OTWARCIE PLIKU"_mz), "Z DANYMI TERMINALA"});
        return std::nullopt;
    }
    std::string tekst{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    Arkusz a;
    a.linie = linie_pliku(tekst);
    const int z_kolektora = a.linie.empty() ? 0 : liczba(kolumny(a.linie[0], 101, 103));
    if (z_kolektora > 0) {
        a.numer = z_kolektora;
        a.znany = true;
    } else if (tekst.size() < kJednaStrona) {
        auto n = zapytaj_o_numer();
        if (!n) return std::nullopt;
        a.numer = *n;
        a.znany = true;
    }
    return a;
}

bool archiwizuj(const fs::path& plik, const fs::path& katalog, std::string_view data) {
    const std::string mmdd = data.size() >= 8 ? std::string(data.substr(4, 4)) : std::string("0000");
    fs::path dir = sys::resolve_path(katalog.empty() ? fs::path(".") : katalog);
    int najwyzszy = 0;
    for (const auto& e : sys::list_files(dir, "T" + mmdd + "???.IN")) {
        std::string nnn = e.name.substr(5, 3);
        if (std::all_of(nnn.begin(), nnn.end(), [](unsigned char c) { return std::isdigit(c); }))
            najwyzszy = std::max(najwyzszy, std::stoi(nnn));
    }
    for (int n = najwyzszy + 1; n <= 999; ++n) {
        std::string nnn = std::to_string(n);
        nnn.insert(0, 3 - nnn.size(), '0');
        try {
            if (sys::rename_no_replace(sys::resolve_path(plik), dir / ("T" + mmdd + nnn + ".IN"))) return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    return false;
}

}  // namespace torva::rux
