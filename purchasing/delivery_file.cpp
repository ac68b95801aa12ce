/*
 * Parses the colon-separated delivery file into PozycjaDowodu records, names the supplier document
 * tables after an exchange code and a date, and brings old tables up to the current layout.
 * czytaj_pozycje splits a line with pola_wiersza and reads its numbers with liczba_pliku. It
 * checks each number against its table field with miesci_sie and checks the date with
 * data_dowodu_dobra. That check reuses nazwa_tabeli_dowodow, so a date is good exactly when it can
 * name a table. struktura_dowodow_dostawcy is the layout that tabela_dowodow_stara tests against
 * and that dostosuj_tabele_dowodow rebuilds to.
 */
#include "purchasing/delivery_file.h"

#include "core/barcodes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "sys/codepage.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <chrono>

namespace torva::purchasing {

namespace fs = std::filesystem;
using namespace text::literals;
using core::Decimal;

namespace {

// A field beyond the end of a short line reads as empty instead of failing; the pelny flag records
// shortness.
std::string pole(const std::vector<std::string>& p, std::size_t i) { return i < p.size() ? p[i] : std::string(); }

std::string ltrim(std::string_view s) {
    std::size_t a = s.find_first_not_of(' ');
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
}

// Does a Decimal fit an N field of `dl` characters with `dec` decimals?
bool miesci_sie(Decimal d, int dl, int dec) {
    // Example for N 9,2: granica is 10^6 and skala 100, so 999999.99 fits (99999999 < 10^8) and
    // 1000000.00 does not; a negative value must stay below 100000.
    std::int64_t granica = 1;
    for (int i = 0; i < dl - dec - 1; ++i) granica *= 10;  // digits left of the point
    std::int64_t u = d.in(dec);
    std::int64_t skala = 1;
    for (int i = 0; i < dec; ++i) skala *= 10;
    if (u < 0) granica /= 10;  // the sign takes a place
    return (u < 0 ? -u : u) < granica * skala;
}

}  // namespace

std::vector<std::string> pola_wiersza(std::string_view w) {
    std::vector<std::string> out;
    if (w.empty()) return out;
    std::size_t p = 0;
    while (p < w.size()) {
        std::size_t e = w.find(':', p);
        if (e == std::string_view::npos) {
            // A trailing ":" adds no empty field, so "A:B" and "A:B:" both give {"A","B"}.
            out.emplace_back(w.substr(p));  // the missing last ":"
            break;
        }
        out.emplace_back(w.substr(p, e - p));
        p = e + 1;
    }
    return out;
}

std::optional<Decimal> liczba_pliku(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    std::size_t i = 0;
    bool minus = false;
    // A sign counts only as the first character after trimming; anywhere else it fails the digit
    // test.
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) minus = t[i++] == '-';
    std::int64_t units = 0;
    int scale = 0, cyfry = 0;
    bool punkt = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        // A second point or comma is not skipped and fails as a non-digit, so "1.2.3" gives
        // nothing.
        if ((c == '.' || c == ',') && !punkt) {
            punkt = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        // Zeros after the point are kept as digits: "0.05" gives units 5 with scale 2.
        if (units == 0 && c == '0' && !punkt) continue;  // leading zeros
        // Capping at 15 digits keeps units * 10 within int64.
        if (++cyfry > 15) return std::nullopt;           // beyond every field
        units = units * 10 + (c - '0');
        if (punkt) ++scale;
    }
    // "0" and "0.00" have no counted digit, "." and "-" have none at all.
    bool jest_cyfra = false;
    for (char c : t) jest_cyfra = jest_cyfra || (c >= '0' && c <= '9');
    if (!jest_cyfra) return std::nullopt;
    return Decimal(minus ? -units : units, scale);
}

// The empty code passes the name's character rule, so only the date decides; a date whose year
// falls outside the name's byte range is refused too.
bool data_dowodu_dobra(std::string_view data) { return nazwa_tabeli_dowodow("", data).has_value(); }

PozycjaDowodu czytaj_pozycje(std::string_view wiersz, std::string_view strona) {
    auto p = pola_wiersza(wiersz);
    PozycjaDowodu d;
    d.nadawca = core::ALLTRIM(pole(p, 0));
    d.data = pole(p, 1);
    d.kod_pliku = core::ALLTRIM(pole(p, 2)).substr(0, 13);
    // kod_pliku keeps the file's code even when the barcode check refuses it, so the offer check
    // and the log still see it.
    d.kod = core::KOD_KRESKOWY(d.kod_pliku) ? d.kod_pliku : std::string();
    std::string s3 = pole(p, 3), s16 = pole(p, 16);
    // Field 16 wins over field 3 when both look like a PKWiU.
    if (s16.size() >= 3 && s16[2] == '.') d.pkwiu = s16;
    else if (s3.size() >= 3 && s3[2] == '.') d.pkwiu = s3;
    std::string nazwa = pole(p, 4);
    // The letters alone are carried over: a "=" of the sender's text is no escape.
    if (strona.size() == 1 && strona[0] >= '1' && strona[0] <= '4')
        nazwa = text::convert_letters(nazwa, static_cast<text::CodePage>(strona[0] - '0'),
                                      static_cast<text::CodePage>(text::valid_code_page(core::rs().POLSKA_TYP) ? core::rs().POLSKA_TYP : 2));
    d.nazwa = core::mz_upper(nazwa).substr(0, 30);
    d.rodzaj = pole(p, 5).substr(0, 1);
    // The retail price may be empty (0); the purchase price and the quantity
    // must be numbers.
    const auto cena_z = liczba_pliku(pole(p, 6));
    // A blank purchase price or quantity yields nothing and makes liczby_dobre false; only a blank
    // retail price counts as 0.
    const auto cena_d = core::ALLTRIM(pole(p, 7)).empty() ? std::optional<Decimal>(Decimal(0, 0)) : liczba_pliku(pole(p, 7));
    const auto ilosc = liczba_pliku(pole(p, 9));
    // Zero stands in for any unreadable number; the line is refused through liczby_dobre, not
    // through these values.
    d.cena_z = cena_z.value_or(Decimal(0, 0));
    d.cena_d = cena_d.value_or(Decimal(0, 0));
    d.ilosc = ilosc.value_or(Decimal(0, 0));
    d.vat = core::mz_upper(ltrim(pole(p, 10)).substr(0, 2));  // "zw" is "ZW"
    std::string numer = pole(p, 11);
    d.pelny_nr = numer.substr(0, 30);
    // "FV/123/" becomes "FV/123", and a longer number is first cut to 10 characters.
    d.dowod = core::ALLTRIM(numer.substr(0, 10));
    if (!d.dowod.empty() && (d.dowod.back() == '/' || d.dowod.back() == '\\')) d.dowod.pop_back();
    d.kierunek = pole(p, 12).substr(0, 1);
    d.rodzaj_dowodu = pole(p, 13).substr(0, 1);
    d.odbiorca = core::mz_upper(core::ALLTRIM(pole(p, 14)));
    // The sizes match CENA_Z, CENA_D and ILOSC in struktura_dowodow_dostawcy.
    d.liczby_dobre = cena_z && cena_d && ilosc && miesci_sie(d.cena_z, 9, 2) && miesci_sie(d.cena_d, 9, 2) &&
                     miesci_sie(d.ilosc, 9, 3);
    d.ujemne = d.cena_z.sign() < 0 || d.cena_d.sign() < 0 || d.ilosc.sign() < 0;
    d.data_dobra = data_dowodu_dobra(d.data);
    // More than 14 fields means field 14, the recipient, is present.
    d.pelny = p.size() > 14;
    return d;
}

// --- supplier document tables ---------------------------------------------------

std::optional<std::string> nazwa_tabeli_dowodow(std::string_view skrot, std::string_view data) {
    if (data.size() != 8) return std::nullopt;
    for (char c : data)
        if (c < '0' || c > '9') return std::nullopt;
    int r = std::stoi(std::string(data.substr(0, 4)));
    unsigned m = static_cast<unsigned>(std::stoi(std::string(data.substr(4, 2))));
    unsigned dz = static_cast<unsigned>(std::stoi(std::string(data.substr(6, 2))));
    // year_month_day rejects dates such as 20230230 that pass the digit test.
    if (!std::chrono::year_month_day{std::chrono::year{r}, std::chrono::month{m}, std::chrono::day{dz}}.ok())
        return std::nullopt;
    // The year is stored as one byte: 2024 gives 67. Years that make the byte below 33 or above
    // 255 are refused.
    int rok = r - 1957;
    // Every character must be a byte a file name can hold: no control
    // character and neither slash, which the paths take as a separator.
    auto w_nazwie = [](unsigned char c) { return c >= 32 && c != '/' && c != '\\' && c != 127; };
    if (rok < 33 || rok > 255 || !w_nazwie(static_cast<unsigned char>(rok))) return std::nullopt;
    // 1..10 map to '0'..'9' and 11 upward to 'A' upward, so month 12 is 'B' and day 31 is 'U'.
    auto znak = [](unsigned v) { return static_cast<char>(v <= 10 ? v + 47 : v + 54); };
    // The code is padded or cut to exactly 5 characters.
    std::string n = core::pad_right(skrot, 5).substr(0, 5);
    for (char& c : n) {
        if (!w_nazwie(static_cast<unsigned char>(c))) return std::nullopt;
        // Blanks become 0xA0 so the name holds no space; lista_tabel_dowodow turns them back when
        // it lists tables.
        if (c == ' ') c = static_cast<char>(0xA0);
    }
    n += static_cast<char>(rok);
    n += znak(m);
    n += znak(dz);
    return n;
}

std::optional<std::string> data_tabeli_dowodow(std::string_view nazwa) {
    if (nazwa.size() != 8) return std::nullopt;
    // The inverse of znak: bytes below 60 are digits (value minus 47), others are letters (value
    // minus 54).
    auto wartosc = [](unsigned char c) { return c < 60 ? int(c) - 47 : int(c) - 54; };
    int r = static_cast<unsigned char>(nazwa[5]) + 1957;
    int m = wartosc(static_cast<unsigned char>(nazwa[6]));
    int d = wartosc(static_cast<unsigned char>(nazwa[7]));
    // The day is checked only against 1..31, not against the month's length.
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", r, m, d);
    return std::string(buf);
}

const std::vector<xbase::FieldSpec>& struktura_dowodow_dostawcy() {
    static const std::vector<xbase::FieldSpec> k = {
        {"DATA", 'C', 8, 0},     {"DOWOD", 'C', 10, 0},   {"DOSTAWCA", 'C', 5, 0}, {"VEDUV", 'C', 5, 0},
        {"KOD", 'C', 13, 0},     {"NAZWA", 'C', 30, 0},   {"RTOWAR", 'C', 1, 0},   {"CENA_Z", 'N', 9, 2},
        {"CENA_D", 'N', 9, 2},   {"ILOSC", 'N', 9, 3},    {"RO", 'C', 1, 0},       {"VAT", 'C', 2, 0},
        {"CZY_V", 'C', 1, 0},    {"SWW", 'C', 12, 0},     {"PKWIU", 'C', 18, 0},   {"REKORD", 'N', 9, 0},
        {"STACJA", 'C', 8, 0},   {"C_OFERTA", 'N', 9, 2}, {"ZGODNE", 'C', 1, 0},   {"PELNY_NR", 'C', 30, 0},
    };
    return k;
}

// Names are compared in upper case. Extra fields in the table do not matter, and NAZWA is the only
// width compared.
bool tabela_dowodow_stara(const std::vector<xbase::FieldSpec>& s) {
    for (const auto& f : struktura_dowodow_dostawcy()) {
        bool jest = false;
        for (const auto& g : s)
            if (core::mz_upper(g.name) == f.name) {
                jest = true;
                if (f.name == "NAZWA" && g.length < f.length) return true;
            }
        if (!jest) return true;
    }
    return false;
}

bool dostosuj_tabele_dowodow(const fs::path& wskazany, bool tylko_z_odbiorca) {
    fs::path plik = wskazany;
    if (!plik.has_extension()) plik += ".DBF";
    // The table must be held exclusively before the layout check, so a table in use is neither
    // judged nor rebuilt.
    auto trzymana = core::trzymaj_wylacznie(plik);
    if (!trzymana) {
        core::KOMUNIK({std::string("Zbiór dowodów dostawcy"_mz), std::string("używany przez inne stanowisko"_mz),
                       std::string("nie został uzupełniony"_mz)});
        return false;
    }
    if (!tabela_dowodow_stara(trzymana->structure())) return true;
    core::OpcjePrzebudowy o;
    if (tylko_z_odbiorca)
        o.pomin = [](const xbase::Table& t) {
            int i = t.field_index("VEDUV");
            return i < 0 || core::ALLTRIM(t.raw(i)).empty();
        };
    try {
        // The held table is handed over to the rebuild, which returns the rebuilt table in
        // p.tabela.
        core::Przebudowa p = core::przebuduj_tabele(std::move(trzymana), struktura_dowodow_dostawcy(), o);
        if (p.stan != core::Przebudowa::Stan::Ok) {
            core::KOMUNIK({std::string("Zbiór dowodów dostawcy"_mz), std::string("używany przez inne stanowisko"_mz),
                           std::string("nie został uzupełniony"_mz)});
            return false;
        }
        // Closed here, so a caller such as otworz_tabele reopens it shared.
        p.tabela->close();
        return true;
    } catch (const std::exception& e) {
        core::KOMUNIK({std::string("Błąd uzupełnienia zbioru dowodów"_mz), e.what()});
        return false;
    }
}

}  // namespace torva::purchasing
