/*
 * Reads the shop's current stocktaking sheet document and prints it, either as a sheet page or as
 * a control strip. czytaj fills an in-memory Arkusz from the documents record, the turnover lines
 * keyed by that record, the card details of each line's code and, when set, the crew's surnames
 * from KOMISJE. Both printers take that Arkusz. JEDNA_STRONA prints copies through kopia between
 * DRUKARKA and KDRUK. JEDNAW_STRONA builds a table description for Z_WZORCA, writes it with the
 * surname lines into the station's .TXT file and calls DRUK_WIN. The strips print positions 1 to
 * 25 by LP number, and both headers show the page through NUMER_RUX.
 */
#include "purchasing/sheet_pages.h"

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "core/decimal.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <vector>

namespace torva::purchasing {

using namespace torva::text::literals;
using core::Decimal;
using catalogue::pole;
using catalogue::liczba;

namespace {

// Copies a string_view, such as a Mazovia literal, into a std::string so it can be joined with +.
std::string T(std::string_view v) { return std::string(v); }
// Zero at two decimal places, the scale used for prices and values; quantities use three places.
Decimal zero2() { return Decimal(0, 2); }

// One sheet line holds the turnover's quantity, prices and LP with the card's register code, name,
// unit and packaging flag. The card fields stay empty when the code has no card.
struct Pozycja {
    std::string kod, kod_kasa, nazwa, jm;
    bool opakowanie = false;
    Decimal ilosc{0, 3}, cena_z = zero2(), cena_d = zero2();
    int lp = 0;
    // Line value is quantity (3 places) times price, rounded to 2 places; e.g. 1.500 × 2.10 gives
    // 3.15.
    Decimal zakup() const { return (ilosc * cena_z).rounded(2); }
    Decimal detal() const { return (ilosc * cena_d).rounded(2); }
};

struct Arkusz {
    std::string numer, data;
    std::vector<Pozycja> linie;  // in position order
    std::vector<std::string> nazwiska;  // the crew's surnames 1..8 (trimmed)
};

// Takes only the digit characters of LP and ignores every other character, so " 12" gives 12. Text
// with no digits gives 0, which matches none of the strip positions 1 to 25.
int numer_pozycji(std::string_view lp) {
    int n = 0;
    for (char c : lp)
        if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    return n;
}

// The current sheet document with its lines and crew. False when a table
// cannot be opened or the documents have no current record.
bool czytaj(const AliasyDowodu& a, Arkusz& ark) {
    auto& r = core::rs();
    // The alias defaults to "DOWODY" with the file under the shop's SCIEZKA. A zero recno or eof
    // means there is no current document to print.
    catalogue::UzycieTabeli d(a.dowody.empty() ? "DOWODY" : a.dowody, r.SCIEZKA + "DOWODY");
    if (!d.ok() || d.t().eof() || d.t().recno() == 0) return false;
    ark.numer = core::ALLTRIM(pole(d.t(), "NUMER"));
    ark.data = pole(d.t(), "DATA");
    // DATA, RO and DOWOD together key the document's turnover lines, and KOSZTY holds the crew
    // code that is looked up in KOMISJE.
    const std::string ro = pole(d.t(), "RO"), dowod = pole(d.t(), "DOWOD"), komisja = pole(d.t(), "KOSZTY");
    {
        // This block limits the turnover and card table uses to the reading of the lines.
        catalogue::UzycieTabeli o(a.obroty.empty() ? r.OBROT : a.obroty, r.SCIEZKA + r.OBROT);
        catalogue::UzycieTabeli k(a.karty.empty() ? r.KARTOTEKA : a.karty, r.SCIEZKA + r.KARTOTEKA);
        if (!o.ok() || !k.ok()) return false;
        o.t().set_order(r.SS);
        // The turnover lines of a sheet are those whose TRESC+DATA+RO+DOWOD equals "SPIS "
        // followed by the document's DATA, RO and DOWOD.
        const std::string klucz = "SPIS " + ark.data + ro + dowod;
        // Starts at the sought key and re-checks the joined fields on every record. It stops at
        // the first line of another document or at end of table, so the lines must lie together in
        // order SS.
        for (o.t().seek(klucz, true); !o.t().eof(); o.t().skip()) {
            if (pole(o.t(), "TRESC") + pole(o.t(), "DATA") + pole(o.t(), "RO") + pole(o.t(), "DOWOD") != klucz) break;
            Pozycja p;
            p.ilosc = liczba(o.t(), "ILOSC");
            p.kod = pole(o.t(), "KOD");
            p.cena_z = liczba(o.t(), "CENA_Z");
            p.cena_d = liczba(o.t(), "CENA_D");
            p.lp = numer_pozycji(pole(o.t(), "LP"));
            // The card is looked up by the code's value. When no card is found the line is still
            // kept, with an empty name and unit.
            if (catalogue::szukaj_kodu(k.t(), r.KODY, catalogue::wartosc_kodu(p.kod))) {
                p.kod_kasa = pole(k.t(), "KOD_KASA");
                p.nazwa = pole(k.t(), "NAZWA");
                p.jm = pole(k.t(), "JEDNOSTKA");
                const std::string rodzaj = pole(k.t(), "RODZAJT");
                // RODZAJT "O" or "o" marks packaging and prints "O" in the type column; any other
                // value prints "T".
                p.opakowanie = rodzaj == "O" || rodzaj == "o";
            }
            ark.linie.push_back(std::move(p));
        }
    }
    // Sorts by position number. The stable sort keeps lines with equal LP in read order, so a
    // strip shows the first nonzero line of each number.
    std::stable_sort(ark.linie.begin(), ark.linie.end(), [](const Pozycja& x, const Pozycja& y) { return x.lp < y.lp; });
    // The crew is read only when KOSZTY starts with a non-space character and KOMISJE.DBF exists.
    // Otherwise nazwiska stays empty and no signature lines print.
    if (!komisja.empty() && komisja[0] != ' ' &&
        sys::file_exists(sys::resolve_path(r.SCIEZKA + "KOMISJE.DBF"))) {
        catalogue::UzycieTabeli km(a.komisje.empty() ? "KOMISJE" : a.komisje, r.SCIEZKA + "KOMISJE", true);
        if (km.ok()) {
            km.t().set_order(1);
            // The crew is keyed by document date followed by crew code. When nothing is found the
            // surnames stay empty.
            if (km.t().seek(ark.data + komisja, false, true)) {
                char pole_n[] = "NAZWISKO_1";
                for (int i = 1; i <= 8; ++i) {
                    // Overwrites character 9 of "NAZWISKO_1" in place, which gives the field names
                    // NAZWISKO_1 to NAZWISKO_8.
                    pole_n[9] = static_cast<char>('0' + i);
                    ark.nazwiska.push_back(core::ALLTRIM(pole(km.t(), pole_n)));
                }
            }
        }
    }
    return true;
}

// Turns 8-character date text into groups of 4, 2 and 2 joined by dots, e.g. "abcdefgh" becomes
// "abcd.ef.gh". Shorter text is returned unchanged.
std::string data_pokaz(std::string_view d) {
    if (d.size() < 8) return std::string(d);
    return std::string(d.substr(0, 4)) + "." + std::string(d.substr(4, 2)) + "." + std::string(d.substr(6, 2));
}

// Cuts the text to the width and pads it on the right, so columns never shift. prawo only pads on
// the left, so longer text overflows its column.
std::string lewo(std::string_view t, int szer) {
    return core::pad_right(t.substr(0, std::min<std::size_t>(t.size(), static_cast<std::size_t>(szer))),
                           static_cast<std::size_t>(szer));
}
std::string prawo(std::string_view t, int szer) { return core::pad_left(t, static_cast<std::size_t>(szer)); }
std::string powtorz(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The crew's surnames 1 and 2 and those of 3 to 8 that are present.
std::vector<std::string> nazwiska(const Arkusz& a) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < a.nazwiska.size(); ++i)
        if (i < 2 || !a.nazwiska[i].empty()) out.push_back(a.nazwiska[i]);
    return out;
}
// Pads with dots to 38 characters; a name of 38 or more characters is left without dots.
std::string z_kropkami(std::string n) { return n + std::string(n.size() < 38 ? 38 - n.size() : 0, '.'); }

// One copy of a sheet page ('S') or control strip ('K') on the character printer.
void kopia(const Arkusz& a, char rodzaj, bool ramki) {
    auto& r = core::rs();
    // With ramki the rules use box-drawing characters; otherwise they use ASCII "|" and "-".
    const std::string pion = ramki ? T("│"_mz) : "|", poziom = ramki ? T("─"_mz) : "-";
    int w = 0;
    const bool spis = rodzaj == 'S';
    const int szer = spis ? 105 : 78;
    core::druk_kod(core::EMUL(spis ? "WASKO" : "ELITE"));
    core::druk_at(w++, 0, r.FIRMA);
    core::druk_at(w++, 0, prawo("STRONA " + NUMER_RUX(a.numer), szer));
    core::druk_at(w++, 0, r.VEDUV);
    const std::string tytul = (spis ? "SPIS Z NATURY - " : "PASEK KONTROLNY - ") + data_pokaz(a.data);
    ++w;
    if (spis) {
        core::druk_at(w++, 0, "");
        core::druk_kod(core::EMUL("GRUBO"));
        // Centres the bold title across the page: "SPIS Z NATURY - " plus a 10-character date is
        // 26 characters, so (105-26)/2 = 39 spaces.
        core::druk_tekst(std::string(static_cast<std::size_t>(std::max(0, (szer - static_cast<int>(tytul.size())) / 2)), ' ') +
                         tytul);
        core::druk_kod(core::EMUL("WASKO"));
    } else {
        core::druk_at(w++, 0, "");
        core::druk_kod(core::EMUL("SZEROKO"));
        // Wide print doubles each character, so the strip centres on half its width: 28 characters
        // give (39-28)/2 = 5 spaces.
        core::druk_tekst(std::string(static_cast<std::size_t>(std::max(0, (szer / 2 - static_cast<int>(tytul.size())) / 2)), ' ') +
                         tytul);
        core::druk_kod(core::EMUL("ELITE"));
    }
    ++w;
    const std::string p = pion;
    if (spis) {
        core::druk_at(w++, 0, powtorz(poziom, szer));
        core::druk_at(w++, 0, p + lewo("KOD", 5) + p + lewo("KOD W KASIE", 13) + p + lewo("NAZWA TOWARU", 30) + p + " " +
                                  p + "J.M" + p + prawo(T("ILOŚĆ"_mz), 10) + p + lewo("        Z A K U P", 22) + p +
                                  lewo("        D E T A L", 22) + p);
        core::druk_at(w++, 0, p + lewo("", 5) + p + lewo("", 13) + p + lewo("", 30) + p + " " + p + "   " + p +
                                  lewo("", 10) + p + prawo("CENA", 9) + prawo(T("WARTOŚĆ"_mz), 13) + p + prawo("CENA", 9) +
                                  prawo(T("WARTOŚĆ"_mz), 13) + p);
        core::druk_at(w++, 0, powtorz(poziom, szer));
        Decimal zakup = zero2(), detal = zero2();
        for (const auto& l : a.linie) {
            // Lines with zero quantity are neither printed nor added to the totals.
            if (l.ilosc.is_zero()) continue;
            zakup += l.zakup();
            detal += l.detal();
            core::druk_at(w++, 0, p + lewo(l.kod, 5) + p + lewo(l.kod_kasa, 13) + p + lewo(l.nazwa, 30) + p +
                                      (l.opakowanie ? "O" : "T") + p + lewo(l.jm, 3) + p + l.ilosc.str(10, 3) + p +
                                      l.cena_z.str(9, 2) + l.zakup().str(13, 2) + p + l.cena_d.str(9, 2) +
                                      l.detal().str(13, 2) + p);
        }
        core::druk_at(w++, 0, powtorz(poziom, szer));
        // The label spans 67 columns, from code through quantity with their separators, so the
        // totals fall under the two value columns.
        core::druk_at(w++, 0, p + lewo(" RAZEM", 5 + 1 + 13 + 1 + 30 + 1 + 1 + 1 + 3 + 1 + 10) + p + std::string(9, ' ') +
                                  zakup.str(13, 2) + p + std::string(9, ' ') + detal.str(13, 2) + p);
        core::druk_at(w++, 0, powtorz(poziom, szer));
        return;
    }
    core::druk_at(w++, 0, powtorz(poziom, szer));
    core::druk_at(w++, 0, p + "Lp" + p + lewo("KOD", 5) + p + lewo("KOD W KASACH", 13) + p + lewo("NAZWA", 30) + p +
                              prawo(T("ILOŚĆ"_mz), 11) + p + prawo("CENA", 10) + p);
    core::druk_at(w++, 0, powtorz(poziom, szer));
    Decimal ilosci(0, 3), ceny = zero2();
    // A strip always has 25 rows. A position with no nonzero line prints blank, and lines whose LP
    // is 0 or above 25 are neither printed nor summed.
    for (int poz = 1; poz <= 25; ++poz) {
        auto it = std::find_if(a.linie.begin(), a.linie.end(),
                               [&](const Pozycja& l) { return l.lp == poz && !l.ilosc.is_zero(); });
        std::string t = p + prawo(std::to_string(poz), 2) + p;
        if (it == a.linie.end()) {
            t += std::string(5, ' ') + p + std::string(13, ' ') + p + std::string(30, ' ') + p + std::string(11, ' ') + p +
                 std::string(10, ' ') + p;
        } else {
            ilosci += it->ilosc;
            // The control sum adds unit retail prices, not line values.
            ceny += it->cena_d;
            t += lewo(it->kod, 5) + p + lewo(it->kod_kasa, 13) + p + lewo(it->nazwa, 30) + p + it->ilosc.str(11, 3) + p +
                 it->cena_d.str(10, 2) + p;
        }
        core::druk_at(w++, 0, t);
    }
    core::druk_at(w++, 0, powtorz(poziom, szer));
    // The label spans 53 columns (Lp, code, register code and name with separators) to line up
    // with the quantity column.
    core::druk_at(w++, 0, p + lewo("    SUMY KONTROLNE", 2 + 1 + 5 + 1 + 13 + 1 + 30) + p + ilosci.str(11, 3) + p +
                              ceny.str(10, 2) + p);
    core::druk_at(w++, 0, powtorz(poziom, szer));
    const auto pod = nazwiska(a);
    // Signatures go two to a row, at columns 0 and 50, with three rows between the rows of names.
    w += 2;
    for (std::size_t i = 0; i < pod.size(); i += 2) {
        core::druk_at(w, 0, z_kropkami(pod[i]));
        if (i + 1 < pod.size()) core::druk_at(w, 50, z_kropkami(pod[i + 1]));
        w += 3;
    }
}

// Converts the Mazovia text to Windows-1250 letters for the Windows print program.
std::string dla_windows(std::string_view t) {
    return text::convert_letters(t, text::CodePage::Mazovia, text::CodePage::Win1250);
}

}  // namespace

// Shortens a 10-character "TTT\PPPPPP" with digit groups, e.g. "003\000045" becomes "3\45" and an
// all-zero group becomes "0". Any other shape is only trimmed.
std::string NUMER_RUX(std::string_view numer) {
    const std::string n = core::ALLTRIM(numer);
    auto cyfry = [](std::string_view s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (n.size() != 10 || n[3] != '\\' || !cyfry(n.substr(0, 3)) || !cyfry(n.substr(4))) return n;
    auto bez_zer = [](std::string s) {
        const auto p = s.find_first_not_of('0');
        return p == std::string::npos ? std::string("0") : s.substr(p);
    };
    return bez_zer(n.substr(0, 3)) + "\\" + bez_zer(n.substr(4));
}

void JEDNA_STRONA(char rodzaj, int kopie, bool ramki, const AliasyDowodu& aliasy) {
    Arkusz a;
    // Nothing prints when there is no current document or when DRUKARKA answers false.
    if (!czytaj(aliasy, a)) return;
    if (!core::DRUKARKA()) return;
    for (int i = 0; i < kopie; ++i) {
        // Ejects between copies but not before the first. PRZERWAC is checked after each copy, and
        // KDRUK runs after either ending.
        if (i > 0) core::druk_eject();
        // Any kind other than 'K' prints as a sheet page.
        kopia(a, rodzaj == 'K' ? 'K' : 'S', ramki);
        if (core::PRZERWAC()) break;
    }
    core::KDRUK();
}

void JEDNAW_STRONA(const AliasyDowodu& aliasy) {
    Arkusz a;
    if (!czytaj(aliasy, a)) return;
    auto& r = core::rs();
    core::Rysunek rys;
    rys.wierszy_na_stronie = 25;
    // Seven columns, the last of them UWAGI, with 25 rows per page, a rule under each row and a
    // closing row for the sums.
    rys.szerokosci = {2, 5, 13, 30, 11, 10, 6};
    rys.poziomo = false;
    rys.rozmiar = 10;
    rys.grubosc_ramki = 0;
    rys.linie_wierszy = true;
    rys.wiersz_zamykajacy = true;
    rys.ramka = core::Rysunek::Ramka{30, 60, 8, 8, false};
    rys.tytuly_kolumn = {{"Lp"}, {"KOD"}, {"KOD W KASACH"}, {"NAZWA"}, {dla_windows(T("ILOŚĆ"_mz))}, {"CENA"}, {"UWAGI"}};
    rys.naglowek = {dla_windows(r.FIRMA), "STRONA " + NUMER_RUX(a.numer), "PASEK KONTROLNY - " + data_pokaz(a.data),
                    dla_windows(r.VEDUV)};
    std::vector<core::WierszRysunku> wiersze;
    Decimal ilosci(0, 3), ceny = zero2();
    for (int poz = 1; poz <= 25; ++poz) {
        auto it = std::find_if(a.linie.begin(), a.linie.end(),
                               [&](const Pozycja& l) { return l.lp == poz && !l.ilosc.is_zero(); });
        core::WierszRysunku w;
        if (it == a.linie.end()) {
            // an empty position: its row stays blank
            w.komorki = {{""}, {""}, {""}, {""}, {""}, {""}, {""}};
        } else {
            ilosci += it->ilosc;
            ceny += it->cena_d;
            // Unlike the character strip, Lp is filled only on rows that have a line.
            w.komorki = {{std::to_string(poz)},
                         {core::DWK(it->kod)},
                         {core::DWK(it->kod_kasa)},
                         {core::DWK(dla_windows(core::ALLTRIM(it->nazwa)))},
                         {it->ilosc.str(11, 3)},
                         {it->cena_d.str(10, 2)},
                         {""}};
        }
        wiersze.push_back(std::move(w));
    }
    rys.sumy = {"", "", "", "               SUMY KONTROLNE", ilosci.str(11, 3), ceny.str(10, 2), ""};
    // The print file begins with the "0:" line, and Z_WZORCA appends the table's drawing commands
    // after it.
    std::string out = "0:\r\n";
    core::Z_WZORCA(rys, wiersze, out);
    // The crew's surnames under the table: two to a row at 19 and 126.
    const auto pod = nazwiska(a);
    int y = 0;
    for (std::size_t i = 0; i < pod.size(); ++i) {
        std::string n = pod[i];
        if (n.size() % 2) n += ' ';
        out += core::linia_rysunku(
            {core::DWK(dla_windows(z_kropkami(n))), std::to_string(243 + y), i % 2 ? "126" : "19", "", "8", ""});
        if (i % 2) y += 10;
    }
    const std::string plik = r.STACJA + ".TXT";
    // If the station's file cannot be written, nothing is handed to the print program.
    if (!core::zapisz_plik(plik, out)) return;
    core::DRUK_WIN(true, 10);
}

}  // namespace torva::purchasing
