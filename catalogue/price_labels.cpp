/*
 * Prints price labels or a price list for cards listed by record number in a scratch table opened
 * under the TYMCZASOWY alias. WYDRUK_CENOWEK fills that table from the station's marks, while
 * WYDRUK_CENOWEK_LISTY fills it with records and prices. Either way, okno_wyboru lets the operator
 * drop lines and pick F2 (labels) or F5 (price list). Labels go to a character printer as boxed
 * text two across, or, when XDOS_WIN is 2 or WYDR_WIN.QL exists, into a drawing script written to
 * the station's .TXT file and passed to DRUK_WIN. Settings live in small .QL files that
 * ustawienia_cenowek reads and USTAW_CENOWKI and PRZELICZNIK_NA_CENNIKU write.
 */
#include "catalogue/price_labels.h"

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/codepages.h"
#include "core/file_lines.h"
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
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

// The wait passed to CHRON_REK and OTWORZ_DBF when a lock or an open has to wait.
constexpr double kCzekaj = 5;
// The choice window shows at most this many lines; further cards do not appear in it.
constexpr std::size_t kNajwiecejPozycji = 4000;

std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }

// The whole file is read as raw bytes. A missing or unreadable file gives an empty string, which
// callers treat as an absent setting.
std::string czytaj(const std::string& plik) {
    std::ifstream f(sys::resolve_path(plik), std::ios::binary);
    if (!f) return {};
    return std::string(std::istreambuf_iterator<char>(f), {});
}
void zapisz(const std::string& plik, std::string_view tresc) {
    sys::write_whole(sys::resolve_path(plik), tresc);
}
bool jest(const std::string& plik) { return sys::file_exists(plik); }
void usun(const std::string& plik) { core::FERASE_(plik); }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// STR(v, width, decimals) of a length in millimetres.
std::string mm(double v, int width, int decimals) {
    char buf[32];
    // Right-aligned in the given width, so mm(6.5, 6, 2) gives "  6.50".
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}

// A price in the picture "999 999.99", blanks for zero, trimmed.
std::string cena_tekst(Decimal c) {
    // Worked examples: 1234.5 gives "1 234.50", −5 gives "-5.00", and 0.004 rounds to zero, giving
    // an empty string.
    if (c.rounded(2).is_zero()) return {};
    std::string s = core::ALLTRIM(c.str(12, 2));
    const bool minus = !s.empty() && s[0] == '-';
    if (minus) s.erase(0, 1);
    const std::size_t kropka = s.find('.');
    std::string cale = s.substr(0, kropka), reszta = s.substr(kropka);
    // Only one thousands gap is inserted, before the last three whole digits.
    if (cale.size() > 3) cale.insert(cale.size() - 3, " ");
    return (minus ? "-" : "") + cale + reszta;
}

// The grammage of a card: its number and the unit's name; nothing without one.
struct Gramatura {
    Decimal ile;
    std::string jednostka;
};
std::optional<Gramatura> gramatura(std::string_view gram) {
    // GRAM holds the number in its first six characters and a unit letter in the seventh. K, L, M
    // and S map to kg, L, m and szt. A short text, a non-positive or unparsable number, or any
    // other letter gives no grammage.
    if (gram.size() < 7) return std::nullopt;
    auto n = Decimal::parse(gram.substr(0, 6));
    if (!n || n->sign() <= 0) return std::nullopt;
    std::string j;
    switch (gram[6]) {
    case 'K': j = "kg"; break;
    case 'L': j = "L"; break;
    case 'M': j = "m"; break;
    case 'S': j = "szt"; break;
    default: return std::nullopt;
    }
    return Gramatura{*n, j};
}
// The price per unit of grammage, rounded to 2 decimals, trimmed.
std::string cena_za_jednostke(const Cenowka& c, const Gramatura& g) {
    // Worked example: price 5.00 and grammage 0.50 kg give 10.00.
    return core::ALLTRIM(Decimal::divide(c.cena, g.ile, 2).str(12, 2));
}

// Letters of a data text for the station's printer (data are not escaped).
std::string dla_drukarki(std::string_view t) {
    const int typ = core::rs().DRUKARKA_TYP;
    // DRUKARKA_TYP values 1 to 5 are used directly as the target code page. Any other value leaves
    // the text as it is.
    if (typ < 1 || typ > 5) return std::string(t);
    return text::convert_letters(t, text::CodePage::Mazovia, static_cast<text::CodePage>(typ));
}

// The cards of the scratch table (non-zero REKORD) over the card table, at
// CENA_AUTO when the scratch table has it, else at the card's retail price.
std::vector<Cenowka> wczytaj(xbase::Table& skrot, xbase::Table& karty, std::vector<std::uint32_t>* rekordy = nullptr) {
    std::vector<Cenowka> out;
    // CENA_AUTO is optional: field_index returns a negative value when the field is absent, and
    // the card's CENA_D is used instead.
    const int f_rekord = skrot.field_or_throw("REKORD");
    const int f_cena = skrot.field_index("CENA_AUTO");
    const std::uint32_t ile = karty.record_count();
    for (skrot.go_top(); !skrot.eof(); skrot.skip()) {
        if (skrot.deleted()) continue;
        const auto nr = skrot.scaled(f_rekord);
        // Deleted scratch rows, and REKORD values outside 1 to record_count (including the 0 that
        // F8 writes), are skipped.
        if (nr <= 0 || static_cast<std::uint32_t>(nr) > ile) continue;
        karty.go(static_cast<std::uint32_t>(nr));
        Cenowka c;
        c.nazwa = pole(karty, "NAZWA");
        c.kod = pole(karty, "KOD");
        c.kod_kasa = pole(karty, "KOD_KASA");
        c.jednostka = pole(karty, "JEDNOSTKA");
        c.gram = pole(karty, "GRAM");
        c.cena = f_cena >= 0 ? Decimal::from_field(skrot, f_cena)
                             : Decimal::from_field(karty, karty.field_or_throw("CENA_D"));
        out.push_back(std::move(c));
        // Scratch record numbers are collected in step with the output, so line i of the window
        // maps back to its scratch row.
        if (rekordy) rekordy->push_back(skrot.recno());
    }
    return out;
}

// --- character labels -------------------------------------------------------

// One line of a label: what is printed (codes included) and the columns it
// takes on paper.
struct LiniaEtykiety {
    std::string druk;
    int szerokosc = 0;
};

// A label has seven lines: 2 holds the name, 4 the price, 5 the codes and 6 the unit price, while
// 0, 1 and 3 stay blank as spacing. szerokosc counts only the columns printed on paper, not
// printer codes.
std::vector<LiniaEtykiety> etykieta(const Cenowka& c) {
    const auto& r = core::rs();
    std::vector<LiniaEtykiety> l(7);
    std::string nazwa = dla_drukarki(ZAMIEN_JEDNOSTKI(core::ALLTRIM(c.nazwa)));
    nazwa = nazwa.substr(0, 32);
    // The name is cut to 32 characters and centred. For example, a 20-character name gets (32 −
    // 20)/2 = 6 leading spaces.
    const int lewo = (32 - static_cast<int>(nazwa.size())) / 2;
    l[2].druk = std::string(static_cast<std::size_t>(lewo), ' ') + core::EMUL("LADNIE") + core::EMUL("GRUBO") + nazwa +
                core::EMUL("PICA");
    l[2].szerokosc = lewo + static_cast<int>(nazwa.size());

    const std::string cena = cena_tekst(c.cena);
    const int n = static_cast<int>(cena.size());
    // The price prints wide, so each character takes two columns. For "12.50", n = 5 gives 2·5 + 6
    // = 16 columns, an indent of 8 and a width of 24.
    const int wciecie = std::max(0, (32 - (2 * n + 6)) / 2);
    // Below _TRYB 4, the price is wrapped in a further pair of printer codes.
    const bool wysoko = r._TRYB < 4;
    l[4].druk = std::string(static_cast<std::size_t>(wciecie), ' ') + "Cena  " + core::EMUL("SZEROKO") +
                (wysoko ? "\x1bw1" : "") + cena + (wysoko ? "\x1bw0" : "") + core::EMUL("PICA");
    l[4].szerokosc = wciecie + 6 + 2 * n;

    const std::string kod = core::ALLTRIM(c.kod), kreskowy = core::ALLTRIM(c.kod_kasa);
    l[5].druk = "  " + kod;
    l[5].szerokosc = 2 + static_cast<int>(kod.size());
    const auto wartosc = [](const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); };
    // The bar code is added only when it differs in numeric value from KOD, so "00123" next to KOD
    // "123" is not repeated. Padding to 23 − len(KOD) makes it end at column 25.
    if (!kreskowy.empty() && wartosc(kreskowy) != wartosc(kod)) {
        const std::string k = core::pad_left(kreskowy, static_cast<std::size_t>(std::max(0, 23 - int(kod.size()))));
        l[5].druk += core::EMUL("GRUBO") + k + core::EMUL("PICA");
        l[5].szerokosc += static_cast<int>(k.size());
    }
    if (auto g = gramatura(c.gram)) {
        std::string t = core::pad_right("CENA ZA 1 " + g->jednostka + " : " + cena_za_jednostke(c, *g), 25);
        l[6].druk = t;
        l[6].szerokosc = 25;
    }
    return l;
}

std::string ramka_wiersza(std::string_view lewy, std::string_view srodek, std::string_view prawy, bool dwie,
                          bool druga_dalej = true) {
    // Each label takes 32 dashes. With two labels, the rule runs left, dashes, middle, dashes,
    // right. With one, it adds the middle piece or the right corner depending on druga_dalej, and
    // both callers pass false.
    std::string kreska;
    for (int i = 0; i < 32; ++i) kreska += "─"_mz;
    std::string s = std::string(lewy) + kreska;
    if (dwie) s += std::string(srodek) + kreska + std::string(prawy);
    else s += std::string(druga_dalej ? srodek : prawy);
    return s;
}

void etykiety_znakowe(const std::vector<Cenowka>& karty) {
    core::druk_margines(7);
    core::druk_kod(core::EMUL("PICA"));
    const std::string pion("│"_mz);
    // wiersz counts printed lines on the current page and is reset after each eject.
    int wiersz = 0;
    auto linia = [&](const std::string& s) {
        core::druk_at(wiersz++, 0, "");
        core::druk_kod(s);
    };
    // Labels print in pairs side by side. The top rule is drawn only at the start of a page, and
    // each pair adds seven label lines plus one rule line.
    for (std::size_t i = 0; i < karty.size(); i += 2) {
        const bool dwie = i + 1 < karty.size();
        if (wiersz == 0) linia(ramka_wiersza("┌"_mz, "┬"_mz, "┐"_mz, dwie, false));
        auto a = etykieta(karty[i]);
        std::vector<LiniaEtykiety> b;
        if (dwie) b = etykieta(karty[i + 1]);
        for (std::size_t k = 0; k < a.size(); ++k) {
            // Padding uses szerokosc rather than druk's length, so the printer codes inside druk
            // do not push the vertical bar out of place.
            std::string s = pion + a[k].druk + std::string(static_cast<std::size_t>(std::max(0, 32 - a[k].szerokosc)), ' ') + pion;
            if (dwie)
                s += b[k].druk + std::string(static_cast<std::size_t>(std::max(0, 32 - b[k].szerokosc)), ' ') + pion;
            linia(s);
        }
        const bool dalej = i + 2 < karty.size();
        if (!dalej || wiersz > 57) {
            linia(ramka_wiersza("└"_mz, "┴"_mz, "┘"_mz, dwie, false));
            if (dalej) {
                core::druk_eject();
                wiersz = 0;
            }
        } else {
            const bool nastepne_dwie = i + 3 < karty.size();
            std::string s("├"_mz);
            std::string kreska;
            for (int k = 0; k < 32; ++k) kreska += "─"_mz;
            s += kreska;
            // When the next row holds only one label, the right box is closed with a corner
            // instead of a T.
            if (dwie) s += std::string("┼"_mz) + kreska + std::string(nastepne_dwie ? "┤"_mz : "┘"_mz);
            else s += "┤"_mz;
            linia(s);
        }
    }
}

// --- price list -----------------------------------------------------------

void cennik(const std::vector<Cenowka>& karty) {
    const auto& r = core::rs();
    // Any CENNIK_P.QL containing TAK adds the price per grammage unit after each price.
    const bool przelicznik = czytaj("CENNIK_P.QL").find("TAK") != std::string::npos;
    // XDOS_WIN other than 2 adds extra printer codes around the heading and the prices. The margin
    // is 2 with the unit price and 4 otherwise.
    const bool znakowa = r.XDOS_WIN != 2;
    const std::string style = core::EMUL("ELITE") + core::EMUL("GRUBO") + core::EMUL("LADNIE");
    core::druk_margines(przelicznik && znakowa ? 2 : 4);
    int wiersz = 0;
    core::druk_at(wiersz, 0, "");
    core::druk_kod(style + core::EMUL("SZEROKO") + (znakowa ? "\x1b-1\x1bw1" : ""));
    core::druk_tekst(" CENNIK ");
    core::druk_kod((znakowa ? "\x1bw0\x1b-0" : "") + style);
    wiersz += 2;
    // The currency text placed between each price and its unit is prepared by POL for the printer
    // type.
    const std::string zl = core::POL(" z=l/", 2, r.DRUKARKA_TYP);
    for (const auto& c : karty) {
        core::druk_at(wiersz, 0, "");
        core::druk_kod(style);
        core::druk_tekst(core::pad_right(dla_drukarki(core::ALLTRIM(c.nazwa)), 28));
        core::druk_kod(core::EMUL("SZEROKO") + (znakowa ? "\x1bw1" : ""));
        // Worked example: price 12.50 with unit kg gives "  12.50", the currency text and "kg".
        // With GRAM 0.50 K, it appends "," and "  25.00" plus the currency text and "kg".
        std::string t = c.cena.str(7, 2) + zl + dla_drukarki(core::ALLTRIM(c.jednostka));
        if (auto g = przelicznik ? gramatura(c.gram) : std::nullopt)
            t += "," + Decimal::divide(c.cena, g->ile, 2).str(7, 2) + zl + g->jednostka;
        core::druk_tekst(t);
        core::druk_kod((znakowa ? "\x1bw0" : "") + style);
        // Each item takes two rows, matching the wide printing of the price.
        wiersz += 2;
    }
    // KDRUK ejects the last page.
}

// --- the choice window --------------------------------------------------------

struct Okno {
    std::vector<std::string> linie;
    std::vector<std::uint32_t> rekordy;  // the scratch table's record of each line
    int klawisz = 0;                     // what ended the chooser
};

void licznik(int pozycja, int ile) {
    // Padding to 12 erases the digits left by a longer previous count, such as "12/340".
    const std::string t = core::pad_right(std::to_string(pozycja) + "/" + std::to_string(ile), 12);
    ekran().put(21, 20, t, console::parse_colour("W+/B"));
}

// AAMM: Idle shows the position; F2, F5, F8 end the chooser to be served;
// F10 and Esc leave.
int AAMM(Okno& o, int tryb, int element, int) {
    if (tryb == console::chooser::Idle) {
        licznik(element, static_cast<int>(o.linie.size()));
        return console::chooser::GoOn;
    }
    // An empty list leaves the chooser at once.
    if (tryb == console::chooser::NoItem) return console::chooser::Leave;
    if (tryb != console::chooser::Exception) return console::chooser::GoOn;
    const int k = console::console().last_key();
    // The key is recorded before Select, because the caller decides what to do from o.klawisz, not
    // from the element.
    if (k == key::F2 || k == key::F5 || k == key::F8) {
        o.klawisz = k;
        return console::chooser::Select;
    }
    if (k == key::Esc || k == key::F10) {
        // Esc is stored as F10, so the caller sees a single "back" key.
        o.klawisz = key::F10;
        return console::chooser::Leave;
    }
    return console::chooser::GoOn;
}

// The window over the scratch table; the key that ended it (F2, F5 or F10).
int okno_wyboru(xbase::Table& skrot, xbase::Table& karty) {
    Okno o;
    auto karty_l = wczytaj(skrot, karty, &o.rekordy);
    if (karty_l.size() > kNajwiecejPozycji) {
        karty_l.resize(kNajwiecejPozycji);
        o.rekordy.resize(kNajwiecejPozycji);
    }
    for (const auto& c : karty_l) o.linie.push_back(core::pad_right(c.nazwa, 30) + T("│"_mz) + c.cena.str(10, 2));
    // With no printable cards, nothing is shown and the call returns F10, meaning no printing.
    if (o.linie.empty()) return key::F10;
    core::SavedArea zapis = core::SAVE_EK(2, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(3, 17, 22, 61, ro);
    auto a = console::parse_colour("W+/B");
    ekran().put(3, 30, T(" Możliwość wydruku "_mz), console::parse_colour("GR+/B"));
    ekran().put(4, 19, core::pad_right("NAZWA", 30) + " " + core::pad_left("CENA", 10), a);
    core::SavedArea pod = core::PODPO(
        T("F2:Wydruk cenówek :F5:Wydruk cennika :F8:Likwidacja pozycji :F10:Powrót bez wydruku"_mz), true, true);
    int start = 1;
    const int f_rekord = skrot.field_or_throw("REKORD");
    int wynik = key::F10;
    for (;;) {
        // Reset on every pass, so a chooser ending that records no key counts as F10.
        o.klawisz = key::F10;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        lo.handler_fn = [&o](int t, int e, int w) { return AAMM(o, t, e, w); };
        // The list area is blanked before each run, so rows freed by a deletion do not keep old
        // text.
        for (int r = 6; r <= 20; ++r) ekran().put(r, 18, std::string(43, ' '), a);
        const int el = console::list_chooser({6, 18, 20, 60}, o.linie, lo);
        if (el == 0 || o.klawisz == key::F10) break;
        // F2 and F5 end the window with that key, and F8 deletes the chosen line and reopens the
        // list.
        if (o.klawisz != key::F8) {
            wynik = o.klawisz;
            break;
        }
        const std::size_t i = static_cast<std::size_t>(el - 1);
        skrot.go(o.rekordy[i]);
        // REKORD is set to 0 only under the record lock, so a later wczytaj skips that row. The
        // line leaves the window either way.
        if (core::CHRON_REK(kCzekaj)) {
            skrot.set_scaled(f_rekord, 0);
            core::ODBLOK(core::rs().TYMCZASOWY);
        }
        o.linie.erase(o.linie.begin() + static_cast<std::ptrdiff_t>(i));
        o.rekordy.erase(o.rekordy.begin() + static_cast<std::ptrdiff_t>(i));
        if (o.linie.empty()) break;
        start = std::min(el, static_cast<int>(o.linie.size()));
    }
    core::REST_EK(pod);
    core::REST_EK(zapis);
    return wynik;
}

void drukuj_znakowo(const std::vector<Cenowka>& karty, bool jako_cennik) {
    console::console().set_last_key(key::Enter);
    // Nothing is printed when DRUKARKA returns false. Otherwise KDRUK closes the job after either
    // layout.
    if (!core::DRUKARKA()) return;
    if (jako_cennik) cennik(karty);
    else etykiety_znakowe(karty);
    core::KDRUK();
}

// Closes the scratch table's area and erases its files.
void usun_skrot(const std::string& alias, const std::string& plik) {
    auto& o = core::obszary();
    // area_of gives 0 when the alias is not open, so only an open area is closed before its DBF
    // and CDX are erased.
    if (const int n = o.area_of(alias)) o.close(n);
    usun(plik + ".DBF");
    usun(plik + ".CDX");
}

}  // namespace

// The first unit written after a number is lowercased, whether or not spaces separate them: KG and
// ML, or G and M, standing alone before a space or the end. "MAKA 1 KG" becomes "MAKA 1 kg" and
// "MLEKO 500ML" becomes "MLEKO 500ml". Only the first match changes.
std::string ZAMIEN_JEDNOSTKI(std::string_view nazwa) {
    std::string s(nazwa);
    bool po_liczbie = false;
    auto samodzielna = [&](std::size_t koniec) { return koniec == s.size() || s[koniec] == ' '; };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            po_liczbie = true;
            continue;
        }
        if (!po_liczbie) continue;
        if (c == ' ') continue;
        const std::string_view dwa = std::string_view(s).substr(i, 2);
        if ((dwa == "KG" || dwa == "ML") && samodzielna(i + 2)) {
            s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
            s[i + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 1])));
            return s;
        }
        if ((c == 'G' || c == 'M') && samodzielna(i + 1)) {
            s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        }
        // Any other character after digits, such as the X in "2KGX", resets the search until the
        // next digit.
        po_liczbie = false;
    }
    return s;
}

UstawieniaCenowek ustawienia_cenowek() {
    UstawieniaCenowek u;
    // CENOWKI.QL holds width and height as its first two CZESC parts, written by USTAW_CENOWKI as
    // "%3d:%3d:". If either is unparsable or out of range (width 40–100, height 20–60), both
    // defaults stay.
    const std::string wym = czytaj("CENOWKI.QL");
    if (!wym.empty()) {
        const auto s = Decimal::parse(core::CZESC(wym, 0)), w = Decimal::parse(core::CZESC(wym, 1));
        if (s && w) {
            const auto sz = s->in(0), wy = w->in(0);
            if (sz >= 40 && sz <= 100 && wy >= 20 && wy <= 60) {
                u.szerokosc = static_cast<int>(sz);
                u.wysokosc = static_cast<int>(wy);
            }
        }
    }
    // D_CENA.QL takes precedence and selects the large-price mode 2, and containing KOD also
    // prints the bar code near the price. Otherwise LOGO.QL selects mode 1 only when the file it
    // names exists. Neither leaves mode 0.
    if (jest("D_CENA.QL")) {
        u.tryb = 2;
        u.kod_przy_cenie = czytaj("D_CENA.QL").find("KOD") != std::string::npos;
    } else if (jest("LOGO.QL")) {
        const std::string logo = core::ALLTRIM(czytaj("LOGO.QL"));
        if (!logo.empty() && jest(logo)) {
            u.tryb = 1;
            u.logo = logo;
        }
    }
    if (jest("ETYKIETY.QL")) {
        const std::string e = czytaj("ETYKIETY.QL");
        const auto x = Decimal::parse(core::CZESC(e, 0)), y = Decimal::parse(core::CZESC(e, 1));
        // ETYKIETY.QL's two numbers, read at two decimals and divided by 100, give the
        // single-label origin. For example, "12.5" gives 1250/100 = 12.5.
        if (x && y) u.etykieta = std::make_pair(x->in(2) / 100.0, y->in(2) / 100.0);
    }
    return u;
}

std::string rysunek_cenowek(const std::vector<Cenowka>& karty, const UstawieniaCenowek& u) {
    const auto& r = core::rs();
    const double W = u.szerokosc, H = u.wysokosc;
    // Vertical offsets below are in 40ths of the height and horizontal ones in 84ths of the width.
    // A label under 55 wide or under 30 high uses the smaller font sizes.
    const bool male = u.szerokosc < 55 || u.wysokosc < 30;
    const bool pojedyncze = u.etykieta.has_value();
    // With the default 65×40 label, 205/40 = 5 labels fit per column and 275/65 = 4 columns, so 20
    // labels per sheet.
    const int w_kolumnie = 205 / u.wysokosc, kolumn = 275 / u.szerokosc;
    const double x0 = pojedyncze ? u.etykieta->first : (r.XLASER ? 6 : 1);
    const double y0 = pojedyncze ? u.etykieta->second : 6;
    const double ulamek = W < 55 ? 22 : 37, szer_obrazka = W < 55 ? 61 : 46;
    const double wys_obrazka = H * (male ? 8 : 10) / 40;
    using core::linia_rysunku;
    using core::DWK;

    // The script's first line differs between single-label mode (ETYKIETY.QL present) and sheet
    // mode.
    std::string out = pojedyncze ? "0::1:\r\n" : "1::1:\r\n";
    double x = x0, y = y0;
    int kolumna = 1;
    for (std::size_t i = 0; i < karty.size(); ++i) {
        const Cenowka& c = karty[i];
        const std::string kreskowy = core::ALLTRIM(c.kod_kasa), kod = core::ALLTRIM(c.kod);
        out += linia_rysunku({"RAMKA.INF", mm(y, 3, 0), mm(x, 3, 0), mm(H, 6, 2), mm(W, 6, 2)});
        std::string nazwa = dla_drukarki(ZAMIEN_JEDNOSTKI(core::ALLTRIM(c.nazwa)));
        // Names shorter than 16 characters are padded and centred to 16, so the per-character
        // width (W − 4W/84)/n is capped at the 16-character value, about 3.87 for W = 65.
        if (nazwa.size() < 16) {
            const std::size_t lewo = (16 - nazwa.size()) / 2;
            nazwa = std::string(lewo, ' ') + nazwa + std::string(16 - nazwa.size() - lewo, ' ');
        }
        const double n = static_cast<double>(nazwa.size());
        out += linia_rysunku({DWK(nazwa), mm(y + 6 * H / 40, 6, 2), mm(x + 2 * W / 84, 6, 2),
                              mm((W - 4 * W / 84) / n, 6, 2), male ? "8B" : "12B", "3"});
        const std::string cena = cena_tekst(c.cena);
        // Modes 0 and 1 print "Cena" and the price at 17/40 of the height. Mode 2 prints a large
        // price at 28/40, right-aligned from an estimate of 5 or 8.5 per character.
        if (u.tryb != 2) {
            out += linia_rysunku({"Cena", mm(y + 17 * H / 40, 6, 2), mm(x + 18 * W / 84, 6, 2), "", male ? "8" : "10"});
            out += linia_rysunku({cena, mm(y + 17 * H / 40, 6, 2), mm(x + 34 * W / 84, 6, 2), "",
                                  male ? "20B" : "24B", "1"});
        } else {
            const double prawa = x + W - static_cast<double>(cena.size()) * (male ? 5 : 8.5);
            out += linia_rysunku({cena, mm(y + 28 * H / 40, 6, 2), mm(prawa, 6, 2), "", male ? "28B" : "48B", "0"});
        }
        bool obrazek = false;
        // Mode 1 draws the logo file. Mode 0 draws a bar code picture named after KOD_KASA plus
        // ".INF", but only when KOD_KASA is longer than 7 characters.
        if (u.tryb == 1) {
            out += linia_rysunku({u.logo, mm(y + 1 + 25 * H / 40, 6, 2), mm(x + 5 + W * ulamek / 84, 6, 2),
                                  mm(wys_obrazka, 6, 2), mm(W * szer_obrazka / 84 - 10, 6, 2), "0"});
        } else if (u.tryb == 0 && kreskowy.size() > 7) {
            obrazek = true;
            out += linia_rysunku({kreskowy + ".INF", mm(y + 25 * H / 40, 6, 2), mm(x + W * ulamek / 84, 6, 2),
                                  mm(wys_obrazka, 6, 2), mm(W * szer_obrazka / 84, 6, 2)});
        }
        // In mode 0 without a picture, KOD is printed with a text prefix stretched across the
        // label. In the other cases, KOD is printed alone.
        if (u.tryb == 0 && !obrazek) {
            const std::string t = core::POL("Kod zak=ladowy towaru ", 2, r.DRUKARKA_TYP) + kod;
            out += linia_rysunku({DWK(t), mm(y + 27 * H / 40, 6, 2), mm(x + 7 * W / 84, 6, 2),
                                  mm((W - 14 * W / 84) / static_cast<double>(t.size()), 6, 2), male ? "8B" : "10B"});
        } else {
            out += linia_rysunku({DWK(kod), mm(y + 27 * H / 40, 6, 2), mm(x + 7 * W / 84, 6, 2), "",
                                  male ? "8B" : "10B"});
        }
        if (auto g = gramatura(c.gram))
            out += linia_rysunku({"CENA ZA 1 " + g->jednostka + " " + cena_za_jednostke(c, *g),
                                  mm(y + H * (pojedyncze ? 34 : 32) / 40, 6, 2), mm(x + 7 * W / 84, 6, 2), "", "6"});
        if (u.kod_przy_cenie && kreskowy.size() > 7)
            out += linia_rysunku({core::pad_left(kreskowy, 13), mm(y + H * (H > 50 ? 36 : 32) / 40, 6, 2),
                                  mm(x + W - 18, 6, 2), "", "6"});

        const bool dalej = i + 1 < karty.size();
        if (pojedyncze) {
            // In single-label mode, each label is printed at the same origin on its own page.
            if (dalej) out += "EJECT:\r\n";
            continue;
        }
        // Labels go down a column, then to the next column, then to a new sheet. Traced for H =
        // 40: y takes 6, 46, 86, 126 and 166, and 166 is not below 160, so 5 labels fill a column.
        if (y < H * (w_kolumnie - 1)) {
            y += H;
        } else if (kolumna < kolumn) {
            ++kolumna;
            x += W;
            y = 6;
        } else if (dalej) {
            out += "EJECT:\r\n";
            kolumna = 1;
            x = x0;
            y = 6;
        }
    }
    return out;
}

bool CENOWKI_WIN(std::string_view karty) {
    auto& o = core::obszary();
    xbase::Table* skrot = o.table(core::rs().TYMCZASOWY);
    xbase::Table* ma = o.table(karty);
    // Both tables must be open under their aliases, and an empty list prints nothing. Either case
    // returns false.
    if (!skrot || !ma) return false;
    const auto lista = wczytaj(*skrot, *ma);
    if (lista.empty()) return false;
    const std::string plik = core::rs().STACJA + ".TXT";
    if (!core::zapisz_plik(sys::resolve_path(plik), rysunek_cenowek(lista, ustawienia_cenowek()))) {
        core::KOMUNIK({T("BRAK MOŻLIWOŚCI STWORZENIA"_mz), T("PLIKU Z CENÓWKAMI"_mz)});
        return false;
    }
    // The script, already written to the station's .TXT file, is handed to DRUK_WIN.
    core::DRUK_WIN(true, 10);
    return true;
}

void WYDRUK_CENOWEK(bool wlasne_ceny, std::string_view karty) {
    auto& r = core::rs();
    auto& o = core::obszary();
    const std::string plik = r.SCIEZKA + r.TYMCZASOWY;
    std::string alias_kart(karty);
    std::optional<UzycieTabeli> kartoteka;
    // Without own prices, the scratch table is built from the non-zero REKORD marks in the
    // station's marks table. With own prices, the caller has already opened the scratch table with
    // CENA_AUTO.
    if (!wlasne_ceny) {
        // The marks of the shop browser into the operator's scratch table.
        std::vector<std::int64_t> znaczone;
        {
            UzycieTabeli znaki("CENOWKI_ZN", r.STACJA, true);
            if (!znaki.ok()) return;
            const int f = znaki.t().field_or_throw("REKORD");
            for (znaki.t().go_top(); !znaki.t().eof(); znaki.t().skip())
                if (!znaki.t().deleted() && znaki.t().scaled(f) != 0) znaczone.push_back(znaki.t().scaled(f));
        }
        auto t = xbase::Table::create(sys::resolve_path(plik + ".DBF"), {{"REKORD", 'N', 7, 0}});
        if (t.status != sys::OpenStatus::Ok || !t.table) {
            core::KOMUNIK({"OPERATOR JEST ZALOGOWANY", "NA INNYM STANOWISKU !!!", T("CENÓWEK NIE MOŻNA DRUKOWAĆ."_mz)});
            return;
        }
        for (auto n : znaczone) {
            t.table->append_blank();
            t.table->set_scaled(0, n);
        }
        t.table->close();
        // With no marks, the new file is erased and nothing is shown.
        if (znaczone.empty()) {
            usun(plik + ".DBF");
            return;
        }
        o.select(0);
        core::OpcjeOtwarcia op;
        op.alias = r.TYMCZASOWY;
        if (!core::OTWORZ_DBF(plik, false, kCzekaj, op)) {
            usun(plik + ".DBF");
            return;
        }
        // The card table is opened under its own alias CENOWKI_MA from SCIEZKA and KARTOTEKA,
        // replacing the alias passed in.
        alias_kart = "CENOWKI_MA";
        kartoteka.emplace(alias_kart, r.SCIEZKA + r.KARTOTEKA);
        if (!kartoteka->ok()) {
            kartoteka.reset();
            usun_skrot(r.TYMCZASOWY, plik);
            return;
        }
    }
    xbase::Table* skrot = o.table(r.TYMCZASOWY);
    xbase::Table* ma = o.table(alias_kart);
    int k = key::F10;
    // k stays F10 when either table is missing, so the printing branches below only run with both
    // tables present.
    if (skrot && ma) k = okno_wyboru(*skrot, *ma);
    // F2 goes to the drawing script when XDOS_WIN is 2 or WYDR_WIN.QL exists, and otherwise to
    // character labels. F5 always prints the character price list. wczytaj reads again so that F8
    // deletions are left out.
    if (k == key::F2 && (r.XDOS_WIN == 2 || jest("WYDR_WIN.QL"))) {
        CENOWKI_WIN(alias_kart);
    } else if (k == key::F2 || k == key::F5) {
        drukuj_znakowo(wczytaj(*skrot, *ma), k == key::F5);
    }
    // The card table is released before the scratch table's area is closed and its files are
    // erased.
    kartoteka.reset();
    usun_skrot(r.TYMCZASOWY, plik);
}

void WYDRUK_CENOWEK_LISTY(const std::vector<CenowkaKarty>& lista, std::string_view karty) {
    auto& r = core::rs();
    auto& o = core::obszary();
    const std::string plik = r.SCIEZKA + r.TYMCZASOWY;
    {
        // Each pair is stored as REKORD and CENA_AUTO, so wczytaj prints the given price instead
        // of the card's CENA_D.
        auto t = xbase::Table::create(sys::resolve_path(plik + ".DBF"), {{"REKORD", 'N', 7, 0}, {"CENA_AUTO", 'N', 9, 2}});
        if (t.status != sys::OpenStatus::Ok || !t.table) {
            core::KOMUNIK({"OPERATOR JEST ZALOGOWANY", "NA INNYM STANOWISKU !!!", T("CENÓWEK NIE MOŻNA DRUKOWAĆ."_mz)});
            return;
        }
        for (const CenowkaKarty& c : lista) {
            t.table->append_blank();
            t.table->set_scaled(0, c.rekord);
            c.cena.to_field(*t.table, 1);
        }
        t.table->close();
    }
    // The selected area is restored on both exits.
    const int przed = o.selected();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = r.TYMCZASOWY;
    if (!core::OTWORZ_DBF(plik, false, kCzekaj, op)) {
        usun(plik + ".DBF");
        o.select(przed);
        return;
    }
    WYDRUK_CENOWEK(true, karty);
    o.select(przed);
}

bool SPRAWDZ_LOGO(std::string& nazwa) {
    nazwa = upper(core::ALLTRIM(nazwa));
    // The name is trimmed and uppercased in place. It must end in .BMP or .JPG and exist on disk,
    // otherwise a message is shown and false is returned.
    const bool bmp = nazwa.size() >= 4 && (nazwa.ends_with(".BMP") || nazwa.ends_with(".JPG"));
    if (!bmp) {
        core::KOMUNIK({T("PLIK MUSI MIEĆ ROZSZERZENIE"_mz), "\".BMP\" lub \".JPG\""});
        return false;
    }
    if (!jest(nazwa)) {
        core::KOMUNIK({"NIE MA TAKIEGO PLIKU NA DYSKU !"});
        return false;
    }
    return true;
}

void USTAW_CENOWKI() {
    UstawieniaCenowek u = ustawienia_cenowek();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea zapis = core::RAMKA(8, 16, 14, 63, ro);
    auto a = console::parse_colour("W+/B");
    ekran().put(9, 20, T("WYMIARY CENÓWKI [MM]  (domyślnie 65x40)"_mz), console::parse_colour("GR+/B"));
    std::int64_t szer = u.szerokosc, wys = u.wysokosc;
    ekran().put(11, 18, "Szerokość  (zakres od 40 do 100)"_mz, a);
    ekran().put(12, 18, "Wysokość   (       od 20 do 60 )"_mz, a);
    std::vector<console::Field> f{console::Field::numeric(11, 52, szer, 0, "@K 999"),
                                  console::Field::numeric(12, 52, wys, 0, "@K 999")};
    f[0].valid = [&] { return szer >= 40 && szer <= 100; };
    f[1].valid = [&] { return wys >= 20 && wys <= 60; };
    const auto wynik = console::read_form(f);
    core::REST_EK(zapis);
    if (!wynik.saved) return;
    char buf[16];
    // For example, 65 and 40 are written as " 65: 40:", which ustawienia_cenowek reads back by
    // CZESC parts 0 and 1.
    std::snprintf(buf, sizeof buf, "%3d:%3d:", static_cast<int>(szer), static_cast<int>(wys));
    zapisz("CENOWKI.QL", buf);

    // Maps the stored mode to the menu item to preselect: mode 1 (logo) → 2, mode 2 (large price)
    // → 3, anything else → 1 (bar code).
    const int teraz = u.tryb == 1 ? 2 : u.tryb == 2 ? 3 : 1;
    const int co = core::maly_wybor(T("CO DRUKOWAĆ NA CENÓWCE ?"_mz),
                                    {T("GRAFICZNY KOD KRESKOWY TOWARU "), T("LOGO FIRMOWE Z PLIKU NA DYSKU "),
                                     T("DUŻĄ CENĘ DETALICZNĄ TOWARU   "_mz)},
                                    teraz);
    // Item 1 removes both files, giving mode 0. Item 3 writes D_CENA.QL with KOD (print the bar
    // code) or TAK (do not), and cancelling that question keeps the old D_CENA.QL.
    if (co == 1) {
        usun("LOGO.QL");
        usun("D_CENA.QL");
    } else if (co == 3) {
        usun("LOGO.QL");
        const int kod = core::maly_wybor("KOD KRESKOWY TOWARU ?", {T("   DRUKOWAĆ   "_mz), T(" NIE DRUKOWAĆ "_mz)});
        if (kod != 0) zapisz("D_CENA.QL", kod == 1 ? "KOD" : "TAK");
    } else if (co == 2) {
        usun("D_CENA.QL");
        // The field starts with the current logo name, or the name in LOGO.QL, padded to 12.
        std::string nazwa = core::pad_right(u.logo.empty() ? core::ALLTRIM(czytaj("LOGO.QL")) : u.logo, 12);
        core::SavedArea z = core::RAMKA(11, 24, 13, 55, ro);
        ekran().put(12, 26, "NAZWA PLIKU LOGA:", a);
        std::vector<console::Field> g{console::Field::character(12, 43, nazwa, "@!")};
        // A copy is checked, so the text being edited is not rewritten during validation.
        g[0].valid = [&] {
            std::string n = nazwa;
            return SPRAWDZ_LOGO(n);
        };
        const auto w = console::read_form(g);
        core::REST_EK(z);
        // Cancelling removes LOGO.QL. D_CENA.QL was already removed, so labels fall back to mode
        // 0.
        if (!w.saved) {
            usun("LOGO.QL");
        } else {
            // Called again on the real name, so LOGO.QL stores it trimmed and uppercased.
            SPRAWDZ_LOGO(nazwa);
            zapisz("LOGO.QL", nazwa);
        }
    }
}

void PRZELICZNIK_NA_CENNIKU() {
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea zapis = core::RAMKA(6, 24, 13, 55, ro);
    auto a = console::parse_colour("W+/B");
    const char* linie[] = {"Wskazanie   \"TAK\"", "spowoduje dodanie ", "do wydruku cennika", "przeliczanika ceny",
                           "wg gramatury."};
    for (int i = 0; i < 5; ++i) ekran().put(7 + i, 30, linie[i], a);
    const bool tak = czytaj("CENNIK_P.QL").find("TAK") != std::string::npos;
    // The current setting is preselected. Cancelling (0) leaves CENNIK_P.QL unchanged.
    const int w = core::maly_wybor("", {" TAK ", " NIE "}, tak ? 1 : 2, 14);
    core::REST_EK(zapis);
    if (w == 1) zapisz("CENNIK_P.QL", "TAK");
    else if (w == 2) usun("CENNIK_P.QL");
}

}  // namespace torva::catalogue
