/*
 * Builds two screens over the common card table MA that show the highlighted goods item once per
 * active shop, read from that shop's own card, code, turnover and header tables. ekran_sklepow
 * opens every shop's tables under per-shop aliases through otworz_sklepy, then loops: it redraws a
 * window of up to ten names, puts MA on the highlighted card and rebuilds the shop lines with
 * WYSWIETL_CENY or WYSWIETL_SPRZ. Those rebuilders find each shop's card with karta_w_sklepie,
 * which moves that shop's record pointers. Enter passes the same shop list to tabela_sklepow for a
 * sortable list, from which O_SKROCONY shows one card's recent turnover. The exported helpers
 * (code box, name-prefix seek, window scrolling) serve other card lists too.
 */
#include "catalogue/goods_browsers.h"

#include "catalogue/codes.h"
#include "catalogue/period_sales.h"
#include "catalogue/sorted_lists.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/open_files.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"


#include <algorithm>
#include <cctype>
#include <optional>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

// Passed as the wait argument to every OTWORZ_DBF call made through otworz.
constexpr double kCzekaj = 5;
// Turns a string_view, such as the _mz literals, into an owned string so it can be concatenated
// with other text.
std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
// Column separator placed between the fields of every shop line and turnover line.
std::string kreska() { return T("│"_mz); }
// Each colour is parsed once, on first use, through a function-local static and then reused on
// every redraw.
const console::Attr& kolor() {
    static const console::Attr a = console::parse_colour("W+/B");
    return a;
}
const console::Attr& jasny() {
    static const console::Attr a = console::parse_colour("N/W");
    return a;
}

// One active shop with its tables open under its own aliases.
struct Sklep {
    std::string numer, katalog;
    bool komputer = false;
    std::string ma, kody, ob, xx;
    std::string hi;     // the receipt history (current sales), "" when not open
    std::string datar;  // the settlement date of the header
};

// Selects work area 0 before opening. cicho swaps the default options for core::otwarcie_w_tle().
// indeks is false only for the XX header. Returns false when the open fails.
bool otworz(const std::string& plik, const std::string& alias, bool indeks, bool cicho) {
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op = cicho ? core::otwarcie_w_tle() : core::OpcjeOtwarcia{};
    op.alias = alias;
    op.indeks = indeks;
    return core::OTWORZ_DBF(plik, true, kCzekaj, op);
}

// Every active shop's cards, codes, turnover and header ("OTWARCIE BAZ"); a
// shop whose tables cannot be opened is left out.
std::vector<Sklep> otworz_sklepy(bool historia) {
    std::vector<Sklep> out;
    const auto& czynne = core::rs().CZYNNE_ZIREZU;
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(10, 30, 13, 49, ro);
    ekran().put(11, 34, "OTWARCIE BAZ", console::parse_colour("W+/R"));
    int i = 0;
    for (const auto& s : czynne) {
        ++i;
        // Progress bar of 16 cells: after shop i of n, 16*i/n blocks are shown. For 3 shops that
        // is 5, 10, then 16. The max with 1 keeps the divisor nonzero.
        ekran().put(12, 32, core::pad_right(std::string(static_cast<std::size_t>(16 * i / std::max<int>(1, int(czynne.size()))), '\xdb'), 16),
                    console::parse_colour("GR+/R"));
        console::console().refresh();
        Sklep k{s.numer, s.katalog, s.skomputeryzowany, "C_MA" + s.numer, "C_KODY" + s.numer, "C_OB" + s.numer,
                "C_XX" + s.numer, "", ""};
        bool sa = true;
        // All four files must exist before any of them is opened. KODY has no shop number but is
        // read from the shop's own directory.
        for (const std::string& t : {"MA" + s.numer, std::string("KODY"), "OB" + s.numer, "XX" + s.numer})
            sa = sa && sys::file_exists(sys::resolve_path(s.katalog + t + ".DBF"));
        // The && chain stops at the first failed open, so later tables are not opened.
        const bool ok = sa && otworz(s.katalog + "MA" + s.numer, k.ma, true, true) &&
                        otworz(s.katalog + "KODY", k.kody, true, true) &&
                        otworz(s.katalog + "OB" + s.numer, k.ob, true, true) &&
                        otworz(s.katalog + "XX" + s.numer, k.xx, false, true);
        // The receipt history is optional. When it is missing or fails to open, hi stays empty and
        // sprzedaz_dzis gives zero, but the shop is still kept.
        if (ok && historia && sys::file_exists(sys::resolve_path(s.katalog + "HISTORIA.DBF")) &&
            otworz(s.katalog + "HISTORIA", "C_HI" + s.numer, true, true))
            k.hi = "C_HI" + s.numer;
        // Closes whichever of the four aliases did get opened; an area of 0 from area_of means the
        // alias is not open.
        if (!ok) {
            auto& o = core::obszary();
            for (const auto& a : {k.ma, k.kody, k.ob, k.xx})
                if (const int n = o.area_of(a)) o.close(n);
            continue;
        }
        // Taken from the header's current record and trimmed; stan_biezacy compares turnover dates
        // against it.
        k.datar = core::ALLTRIM(pole(*core::obszary().table(k.xx), "DATAR"));
        out.push_back(std::move(k));
    }
    core::REST_EK(z);
    return out;
}

// field_or_throw throws when the table has no such field.
Decimal liczba(const xbase::Table& t, const char* pole_) { return Decimal::from_field(t, t.field_or_throw(pole_)); }

// A stock without decimals when whole.
std::string stan_tekst(Decimal s, int szer) {
    if (s.rounded(0) == s) return s.str(szer, 0);
    return s.str(szer, 3);
}

// The shop's card of the common card: an internal code below the boundary
// by its code, otherwise by the barcode through the shop's KODY.
bool karta_w_sklepie(const Sklep& s, const std::string& kod, const std::string& kreskowy) {
    auto& o = core::obszary();
    xbase::Table& ma = *o.table(s.ma);
    const int k = wartosc_kodu(kod);
    const std::string tag = "KO" + s.numer;
    if (k > 0 && k < core::rs().XZAKRES) return szukaj_kodu(ma, tag, k);
    if (kreskowy.empty()) return false;
    xbase::Table& kody = *o.table(s.kody);
    kody.set_order("KOD_K");
    if (!kody.seek(core::pad_right(kreskowy, 13), false, true)) return false;
    return szukaj_kodu(ma, tag, wartosc_kodu(pole(kody, "KOD_Z")));
}

// One shop's line of the highlighted item and the values it sorts by.
struct LiniaSklepu {
    const Sklep* sklep = nullptr;
    bool jest = false;
    Decimal zakup, detal, stan;
    std::string tekst;
};

// WYSWIETL_CENY: the lines of the common card MA is on.
std::vector<LiniaSklepu> WYSWIETL_CENY(const std::vector<Sklep>& sklepy) {
    // The stock is ILOSCK2 less DZISIAJ. A card whose stock comes to zero (for example ILOSCK2 10
    // and DZISIAJ 10) gets the same "*" line as a shop without the card, and its zero stock adds
    // nothing to the total.
    std::vector<LiniaSklepu> out;
    xbase::Table& wsp = *core::obszary().table("MA");
    const std::string kod = pole(wsp, "KOD"), kreskowy = core::ALLTRIM(pole(wsp, "KOD_KASA"));
    for (const auto& s : sklepy) {
        LiniaSklepu l;
        l.sklep = &s;
        if (karta_w_sklepie(s, kod, kreskowy)) {
            const xbase::Table& ma = *core::obszary().table(s.ma);
            l.stan = liczba(ma, "ILOSCK2") - liczba(ma, "DZISIAJ");
            if (!l.stan.is_zero()) {
                l.jest = true;
                l.zakup = liczba(ma, "CENA_Z");
                l.detal = liczba(ma, "CENA_D");
                l.tekst = core::pad_left(s.numer, 5) + kreska() + l.zakup.str(9, 2) + kreska() + l.detal.str(9, 2) +
                          kreska() + stan_tekst(l.stan, 9) + kreska() + core::pad_left(core::ALLTRIM(pole(ma, "VAT")), 2);
            }
        }
        if (!l.jest) {
            l.stan = Decimal();
            l.tekst = core::pad_left("*", 5) + kreska() + std::string(9, ' ') + kreska() + std::string(9, ' ') +
                      kreska() + std::string(9, ' ') + kreska() + "  ";
        }
        out.push_back(std::move(l));
    }
    return out;
}

// Today's register sales of a shop card's barcode.
Decimal sprzedaz_dzis(const Sklep& s, const xbase::Table& ma) {
    // The key is today's date text followed by the barcode padded to 13. ILOSC is summed over
    // consecutive H_10 rows whose DATA+KOD equals that key, and the sum stops at the first row
    // that differs.
    if (s.hi.empty()) return Decimal();
    xbase::Table& h = *core::obszary().table(s.hi);
    h.set_order("H_10");
    const std::string klucz = sys::today().text() + core::pad_right(core::ALLTRIM(pole(ma, "KOD_KASA")), 13);
    const int fd = h.field_or_throw("DATA"), fk = h.field_or_throw("KOD"), fi = h.field_or_throw("ILOSC");
    Decimal il;
    for (h.seek(klucz, true); !h.eof() && h.text(fd) + h.text(fk) == klucz; h.skip()) il += Decimal::from_field(h, fi);
    return il;
}

// The stock of a shop card for the current sales: a computerised shop's
// book stock less today's sales, otherwise the STAN of the card's last
// turnover row when it is dated after the settlement date.
Decimal stan_biezacy(const Sklep& s, const xbase::Table& ma, Decimal dzis) {
    // Needs the shop's MA on the card. Today's sales are subtracted only for computerised shops.
    if (s.komputer) return liczba(ma, "ILOSCK2") - dzis;
    xbase::Table& ob = *core::obszary().table(s.ob);
    ob.set_order("OB" + s.numer);
    const std::string kod = pole(ma, "KOD");
    // the last row of the code: seek the next code and step back
    const std::string nastepny = kod.substr(0, kod.size() - 1) + static_cast<char>(kod.back() + 1);
    ob.seek(nastepny, true);
    if (ob.eof()) ob.go_bottom();
    else ob.skip(-1);
    // If the step-back landed on another code, the card has no turnover and the stock is zero.
    if (ob.bof() || ob.eof() || pole(ob, "KOD") != kod) return Decimal();
    const std::string data = pole(ob, "DATA");
    // Dates are compared as text, so a row dated on or before the settlement date gives zero. An
    // empty datar skips this check.
    if (!s.datar.empty() && data <= s.datar) return Decimal();
    return liczba(ob, "STAN");
}

// WYSWIETL_SPRZ: the lines of the current sales of the common card MA is on.
std::vector<LiniaSklepu> WYSWIETL_SPRZ(const std::vector<Sklep>& sklepy) {
    // Unlike the price screen, every shop that has the card gets a full line, even with zero
    // stock. detal is computed first because stan_biezacy subtracts it.
    std::vector<LiniaSklepu> out;
    xbase::Table& wsp = *core::obszary().table("MA");
    const std::string kod = pole(wsp, "KOD"), kreskowy = core::ALLTRIM(pole(wsp, "KOD_KASA"));
    for (const auto& s : sklepy) {
        LiniaSklepu l;
        l.sklep = &s;
        if (karta_w_sklepie(s, kod, kreskowy)) {
            const xbase::Table& ma = *core::obszary().table(s.ma);
            l.jest = true;
            l.zakup = liczba(ma, "CENA_KASA");
            l.detal = sprzedaz_dzis(s, ma);
            l.stan = stan_biezacy(s, ma, l.detal);
            l.tekst = core::pad_left(s.numer, 5) + kreska() + l.zakup.str(9, 2) + kreska() + stan_tekst(l.detal, 9) +
                      kreska() + stan_tekst(l.stan, 9) + kreska() + core::pad_left(core::ALLTRIM(pole(ma, "VAT")), 2);
        } else {
            l.tekst = core::pad_left("*", 5) + kreska() + std::string(9, ' ') + kreska() + std::string(9, ' ') +
                      kreska() + std::string(9, ' ') + kreska() + "  ";
        }
        out.push_back(std::move(l));
    }
    return out;
}

constexpr int kLGora = 3, kLDol = 14, kLPrawa = 32;  // names
constexpr int kPGora = 3, kPLewa = 34, kPDol = 22;   // shops
constexpr int kNazw = 10;
// 22 - 3 - 4 = 15 shop rows fit between the frame's header and footer rules.
constexpr int kWierszySklepow = kPDol - kPGora - 4;

// Paints all 15 rows and blanks the unused ones. The totals run over every line, including any
// beyond the 15 shown. The sales screen totals today's sales and stock; the price screen totals
// stock only.
void pokaz_sklepy(const std::vector<LiniaSklepu>& l, bool sprzedaz) {
    Decimal razem, sprzedano;
    for (int i = 0; i < kWierszySklepow; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        ekran().put(kPGora + 3 + i, kPLewa + 1, core::pad_right(k < l.size() ? l[k].tekst : "", 44), kolor());
    }
    for (const auto& x : l) {
        razem += x.stan;
        if (sprzedaz) sprzedano += x.detal;
    }
    if (sprzedaz)
        ekran().put(kPDol - 1, kPLewa + 1,
                    core::pad_right("      Razem:", 15) + stan_tekst(sprzedano, 9) + " " + stan_tekst(razem, 9) + "     ",
                    console::parse_colour("GR+/B"));
    else
        ekran().put(kPDol - 1, kPLewa + 1, core::pad_right("Stan na sklepach:", 25) + stan_tekst(razem, 9) + "     ",
                    console::parse_colour("GR+/B"));
}

// O_SKROCONY with its bar (P_O): the last turnover lines of a shop's card.
void O_SKROCONY(const Sklep& s, Decimal dzis = {}) {
    auto& o = core::obszary();
    xbase::Table& ma = *o.table(s.ma);
    xbase::Table& ob = *o.table(s.ob);
    const std::string kod = pole(ma, "KOD");
    struct Obrot {
        std::string linia, tresc;
    };
    std::vector<Obrot> obroty;
    ob.set_order("OB" + s.numer);
    for (ob.seek(kod, false, false); !ob.eof() && pole(ob, "KOD") == kod; ob.skip()) {
        const std::string ro = pole(ob, "RO");
        const char r = ro.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(ro[0])));
        const Decimal ilosc = liczba(ob, "ILOSC");
        if (ilosc.is_zero() || (r != 'S' && r != 'P' && r != 'R')) continue;
        const std::string data = pole(ob, "DATA");
        const std::string d = data.size() == 8 ? data.substr(0, 4) + "." + data.substr(4, 2) + "." + data.substr(6, 2) : data;
        const std::string ruch = r == 'S' ? std::string(9, ' ') : (r == 'R' ? -ilosc : ilosc).str(9, 3);
        const std::string sprzedaz = r == 'S' ? ilosc.str(9, 3) : std::string(9, ' ');
        obroty.push_back({d + kreska() + core::pad_right(pole(ob, "DOWOD"), 9) + kreska() + ruch + kreska() +
                              liczba(ob, "CENA_Z").str(9, 2) + kreska() + sprzedaz + kreska() +
                              liczba(ob, "CENA_D").str(9, 2) + kreska() + liczba(ob, "STAN").str(10, 3),
                          core::ALLTRIM(pole(ob, "TRESC"))});
    }
    // Reverses index order so the last rows read come first.
    std::reverse(obroty.begin(), obroty.end());
    if (!dzis.is_zero()) {
        // today's sales of a computerised shop as the first line
        if (obroty.size() > 6) obroty.resize(6);
        obroty.insert(obroty.begin(), {core::pad_right(T("Dziś sprz."_mz), 10) + kreska() + std::string(9, ' ') + kreska() +
                                           std::string(9, ' ') + kreska() + std::string(9, ' ') + kreska() + dzis.str(9, 3) +
                                           kreska() + liczba(ma, "CENA_D").str(9, 2) + kreska() + std::string(10, ' '),
                                       "VEDUV"});
    }
    if (obroty.empty()) {
        core::KOMUNIK({T("Brak obrotów tej kartoteki"_mz)});
        return;
    }
    // At most seven rows, matching the list area from row 11 to row 18.
    if (obroty.size() > 7) obroty.resize(7);
    core::SavedArea z = core::SAVE_EK(8, 0, 21, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/BG";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(8, 1, 19, 77, ro);
    const auto a = console::parse_colour("W+/BG");
    ekran().put(9, 2, T("   DATA   │NR DOWODU│PRZYCH/ROZ│ CENA Z. │SPRZEDAŻ │ CENA_D  │  STAN"_mz), a);
    std::vector<std::string> linie;
    for (const auto& x : obroty) linie.push_back(x.linia);
    console::ListChooserOptions lo;
    lo.colours = "W+/BG,N/W";
    // On Idle, the highlighted row's TRESC (el is 1-based) is shown in the bar at row 19, except
    // for the first row when today's line was prepended. Esc, F10 and Enter close the list.
    lo.handler_fn = [&](int tryb, int el, int) {
        if (tryb == console::chooser::Idle) {
            const std::string& t = obroty[static_cast<std::size_t>(el - 1)].tresc;
            const bool pierwsza_dzis = el == 1 && !dzis.is_zero();
            const std::string bar = pierwsza_dzis   ? T(" SPRZEDAŻ BIEŻĄCA    "_mz)
                                    : t == "VEDUV"   ? T(" SPRZEDAŻ            "_mz)
                                    : t == "REMAN" ? T(" REMANENT            ")
                                                   : " " + core::pad_right(t, 20);
            ekran().put(19, 30, bar, console::parse_colour("GR+/R"));
            return static_cast<int>(console::chooser::GoOn);
        }
        if (tryb == console::chooser::Exception) {
            const int k = console::console().last_key();
            if (k == key::Esc || k == key::F10 || k == key::Enter) return static_cast<int>(console::chooser::Leave);
        }
        return static_cast<int>(console::chooser::GoOn);
    };
    console::list_chooser({11, 2, 18, 76}, linie, lo);
    core::REST_EK(z);
}

// The shop table of the highlighted item: sorted columns, printing, the
// last turnover of a shop's card.
void tabela_sklepow(const std::vector<Sklep>& sklepy, bool sprzedaz) {
    core::SavedArea pod = core::PODPO(
        sprzedaz ? T("ENTER:Kartoteka towaru :→←:Przesuń w prawo/lewo :F10:Koniec i powrót"_mz)
                 : T("ENTER:Kartoteka towaru :→←:Przesuń w prawo/lewo :F2:Wydruk cen :F10:Koniec i powrót"_mz),
        true, true);
    auto linie = sprzedaz ? WYSWIETL_SPRZ(sklepy) : WYSWIETL_CENY(sklepy);
    const std::string nazwa = core::ALLTRIM(pole(*core::obszary().table("MA"), "NAZWA"));
    int kolumna = 0;
    int start = 1;
    for (;;) {
        std::stable_sort(linie.begin(), linie.end(), [&](const LiniaSklepu& a, const LiniaSklepu& b) {
            const int na = std::atoi(a.sklep->numer.c_str()), nb = std::atoi(b.sklep->numer.c_str());
            if (kolumna == 0) return na < nb;
            const Decimal va = kolumna == 1 ? a.zakup : kolumna == 2 ? a.detal : a.stan;
            const Decimal vb = kolumna == 1 ? b.zakup : kolumna == 2 ? b.detal : b.stan;
            if (va != vb) return va > vb;
            return na < nb;
        });
        pokaz_sklepy(linie, sprzedaz);
        std::vector<std::string> t;
        for (const auto& l : linie) t.push_back(l.tekst);
        if (t.empty()) break;
        const auto [el, klawisz] = lista_z_klawiszami(
            {kPGora + 3, kPLewa + 1, kPGora + 2 + std::min<int>(kWierszySklepow, int(t.size())), kPLewa + 38}, t, start,
            {key::Left, key::Right, sprzedaz ? key::Left : key::F2});
        if (el == 0 || klawisz == 0) break;
        start = el;
        // Right cycles the column 0→1→2→3→0. Left adds 3 modulo 4, so from 0 it goes to 3.
        if (klawisz == key::Right) kolumna = (kolumna + 1) % 4;
        else if (klawisz == key::Left) kolumna = (kolumna + 3) % 4;
        else if (klawisz == key::F2) {
            core::TabelaDoDruku d;
            d.tytul = nazwa + " - CENY NA SKLEPACH";
            d.tytuly_kolumn = {{"VEDUV"}, {"C.ZAKUPU"}, {"C.DETAL"}, {"STAN"}, {"V."}};
            d.wiersze = t;
            d.naglowek = {{"F"}};
            core::DRUKUJ_TAB(d);
        } else if (klawisz == key::Enter) {
            const LiniaSklepu& l = linie[static_cast<std::size_t>(el - 1)];
            if (l.jest) {
                xbase::Table& wsp = *core::obszary().table("MA");
                // Seeks the shop's card again before O_SKROCONY reads it. Today's sales are passed
                // only for computerised shops on the sales screen; otherwise zero, so no line for
                // today is added.
                if (karta_w_sklepie(*l.sklep, pole(wsp, "KOD"), core::ALLTRIM(pole(wsp, "KOD_KASA"))))
                    O_SKROCONY(*l.sklep, sprzedaz && l.sklep->komputer ? l.detal : Decimal());
            }
        }
    }
    core::REST_EK(pod);
}

}  // namespace

// The typed digit is pushed back into the keyboard buffer so it becomes the field's first
// character. The frame spans from 10 columns left of the field to 29 right of it. Saved areas are
// restored innermost first.
std::optional<std::string> wpisz_kod(int pierwszy, int wiersz, int kolumna, int szerokosc, bool ramka) {
    core::SavedArea p2 =
        core::PODPO(T("Wpisz kod zakładowy lub kreskowy poszukiwanego towaru i naciśnij ENTER"_mz), true, true);
    std::string wpisany(static_cast<std::size_t>(szerokosc), ' ');
    console::console().push_key(pierwszy);
    std::optional<core::SavedArea> z;
    if (ramka) {
        core::RamkaOptions okno;
        okno.colour = "W+/B";
        okno.shadow = true;
        z = core::RAMKA(wiersz - 1, kolumna - 10, wiersz + 1, kolumna + 29, okno);
    }
    std::vector<console::Field> pola{console::Field::character(wiersz, kolumna, wpisany, "@K")};
    const auto r = console::read_form(pola);
    if (z) core::REST_EK(*z);
    core::REST_EK(p2);
    wpisany = core::ALLTRIM(wpisany);
    if (!r.saved || wpisany.empty()) return std::nullopt;
    return wpisany;
}

void brak_kartoteki(const std::string& wpisany) { core::KOMUNIK({"Brak kartoteki", "o kodzie \"" + wpisany + "\""}); }

// Down on the window's last row first checks for a record after the last visible one; at the
// table's end it sounds a tone, otherwise gora moves one record on. Up on row 0 steps back from
// gora, with a tone at bof. A gora of 0 (an empty window) leaves Up doing nothing. Both keys
// return true even when nothing moved.
bool przesun_okno(xbase::Table& ma, int k, const std::vector<std::uint32_t>& widoczne, int& w, std::uint32_t& gora) {
    if (k == key::Down) {
        if (w + 1 < static_cast<int>(widoczne.size())) {
            ++w;
        } else if (!widoczne.empty()) {
            ma.go(widoczne.back());
            ma.skip();
            if (ma.eof()) {
                core::TON();
            } else {
                ma.go(gora);
                ma.skip();
                gora = ma.recno();
            }
        }
        return true;
    }
    if (k == key::Up) {
        if (w > 0) {
            --w;
        } else if (gora) {
            ma.go(gora);
            ma.skip(-1);
            if (ma.bof()) core::TON();
            else gora = ma.recno();
        }
        return true;
    }
    return false;
}

// Digits are excluded, so a digit reaches the caller's code-search branch instead.
bool klawisz_nazwy(int k) { return k == key::Backspace || (k > 32 && k < 256 && std::isalpha(k)) || k == ' '; }

// The candidate is uppercased and only replaces prefiks when its seek, with przed in front,
// succeeds. On a failed seek, the next key extends the old prefix. Backspace down to an empty
// prefix clears it and seeks nothing.
std::optional<std::uint32_t> szukaj_po_nazwie(xbase::Table& ma, int k, std::string& prefiks, std::string_view przed) {
    std::string nowy = prefiks;
    if (k == key::Backspace) {
        if (!nowy.empty()) nowy.pop_back();
    } else {
        nowy += static_cast<char>(std::toupper(k));
    }
    if (nowy.empty()) {
        prefiks.clear();
        return std::nullopt;
    }
    if (!ma.seek(std::string(przed) + nowy)) {
        core::SOUND(300, 1);
        return std::nullopt;
    }
    prefiks = nowy;
    return ma.recno();
}

// Input of five characters or fewer is read as an internal code; a value of zero or less finds
// nothing. Longer input is a barcode, padded to 13 characters and sought through the common KODY.
bool znajdz_karte_wspolna(const std::string& wpisany, std::string_view tag_kodu) {
    auto& o = core::obszary();
    xbase::Table& ma = *o.table("MA");
    if (wpisany.size() <= 5) {
        const int kod = wartosc_kodu(wpisany);
        return kod > 0 && szukaj_kodu(ma, tag_kodu, kod);
    }
    xbase::Table& kody = *o.table("KODY");
    kody.set_order("KOD_K");
    if (!kody.seek(core::pad_right(wpisany, 13), false, true)) return false;
    return szukaj_kodu(ma, tag_kodu, wartosc_kodu(pole(kody, "KOD_Z")));
}

std::optional<std::uint32_t> szukaj_kodem(int pierwszy, int wiersz, int kolumna, std::string_view porzadek,
                                          std::string_view tag_kodu) {
    const auto wpisany = wpisz_kod(pierwszy, wiersz, kolumna);
    if (!wpisany) return std::nullopt;
    xbase::Table& ma = *core::obszary().table("MA");
    const bool jest = znajdz_karte_wspolna(*wpisany, tag_kodu);
    // The record number is captured before the list's order is restored, and it is returned only
    // when the card was found.
    const std::uint32_t rek = ma.recno();
    ma.set_order(porzadek);
    if (jest) return rek;
    brak_kartoteki(*wpisany);
    return std::nullopt;
}

namespace {

// The price screen and the current sales screen: the common cards on the
// left, the highlighted item in every active shop on the right.
void ekran_sklepow(bool sprzedaz) {
    auto& o = core::obszary();
    struct Zamknij {
        ~Zamknij() { core::obszary().close_all_logged(); }
    } zamknij;
    const auto& czynne = core::rs().CZYNNE_ZIREZU;
    // four tables a shop (five with the receipts), each with its index,
    // beside the program's own files
    if (!core::limit_plikow_sklepow(czynne.size() * (sprzedaz ? 5 : 4) * 3 + 64)) return;
    if (!czytaj_granice()) return;
    const std::vector<Sklep> sklepy = otworz_sklepy(sprzedaz);
    if (!otworz("GRUPY", "GRUPY", false, false)) return;
    {
        xbase::Table& g = *o.table("GRUPY");
        g.go_top();
        if (g.eof()) {
            core::KOMUNIK({"Zarejestruj grupy statystyczne"});
            return;
        }
    }
    if (!otworz("MA", "MA", true, false) || !otworz("KODY", "KODY", true, false)) return;
    xbase::Table& ma = *o.table("MA");
    ma.set_order("NAZWA");
    ma.go_top();
    if (ma.eof()) {
        core::KOMUNIK({"Brak kartotek"});
        return;
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::WZOR();
    core::TYT(1, sprzedaz ? T(" SPRZEDAŻ I ZAPASY BIEŻĄCE "_mz) : T(" CENY TOWARÓW "_mz));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(kLGora, 0, kLDol, kLPrawa, ro);
    ro.header_rule = 2;
    ro.footer_rule = 2;
    core::RAMKA(kPGora, kPLewa, kPDol, 79, ro);
    ekran().put(kPGora + 1, kPLewa + 1,
                sprzedaz ? T("VEDUV│C.DETAL. │SPRZEDAŻ │  STAN   │V."_mz) : T("VEDUV│C.ZAKUPU │C.DETAL. │  STAN   │V."_mz),
                console::parse_colour("GR+/B"));
    core::RamkaOptions okno;
    okno.colour = "W+/B";
    okno.shadow = true;
    core::SavedArea pod = core::PODPO(
        sprzedaz ? "LITERA:Szukaj towar :ENTER:Lista sklepów :F2:W okresie :F7:Fragment nazwy :F10:Koniec"_mz
                 : "LITERA:Szukanie po nazwie :ENTER:Przejście na zirezu :F7:Fragment nazwy :F10:Koniec "_mz,
        true, true);

    // gora is the record at the top of the name window and w the highlighted row within it. The
    // window is rebuilt from gora on every pass, and w is clamped to the rows that exist.
    std::uint32_t gora = ma.recno();
    int w = 0;
    std::string prefiks, fragment;
    std::vector<std::uint32_t> widoczne;
    auto& con = console::console();
    for (;;) {
        widoczne.clear();
        if (gora) {
            ma.go(gora);
            for (int i = 0; i < kNazw && !ma.eof(); ++i, ma.skip()) widoczne.push_back(ma.recno());
        }
        w = std::min(w, std::max(0, static_cast<int>(widoczne.size()) - 1));
        for (int i = 0; i < kNazw; ++i) {
            std::string l;
            if (static_cast<std::size_t>(i) < widoczne.size()) {
                ma.go(widoczne[static_cast<std::size_t>(i)]);
                l = pole(ma, "NAZWA");
            }
            ekran().put(kLGora + 1 + i, 1, core::pad_right(l, 31), i == w ? jasny() : kolor());
        }
        if (!widoczne.empty()) {
            ma.go(widoczne[static_cast<std::size_t>(w)]);
            // The shop lines are rebuilt on every key, which seeks each shop's card again.
            pokaz_sklepy(sprzedaz ? WYSWIETL_SPRZ(sklepy) : WYSWIETL_CENY(sklepy), sprzedaz);
        } else {
            pokaz_sklepy({}, sprzedaz);
        }
        con.refresh();
        const int k = core::INKEY_TRAP(0);
        if (k == key::F10 || k == key::Esc) break;
        // Up and Down are fully handled by przesun_okno.
        if (przesun_okno(ma, k, widoczne, w, gora)) {
        } else if (k == key::Enter && !widoczne.empty()) {
            ma.go(widoczne[static_cast<std::size_t>(w)]);
            tabela_sklepow(sklepy, sprzedaz);
        } else if (k == key::F2 && sprzedaz && !widoczne.empty()) {
            ma.go(widoczne[static_cast<std::size_t>(w)]);
            ASORT_SZCZEGOLY();
        } else if (k == key::F7) {
            core::SavedArea p2 = core::PODPO("Wpisz szukany fragment nazwy, F10 - Rezygnacja", true, true);
            std::string f = core::pad_right(fragment, 20);
            core::SavedArea z = core::RAMKA(12, 20, 14, 59, okno);
            ekran().put(13, 22, "FRAGMENT NAZWY: ", kolor());
            // The "!" picture uppercases the fragment. The filter then matches it as a substring
            // of the raw NAZWA field.
            std::vector<console::Field> pola{console::Field::character(13, 38, f, "@K!")};
            const auto r = console::read_form(pola);
            core::REST_EK(z);
            core::REST_EK(p2);
            if (!r.saved) continue;
            fragment = core::ALLTRIM(f);
            if (fragment.empty()) {
                ma.set_filter({});
            } else {
                const int fn = ma.field_or_throw("NAZWA");
                ma.set_filter([fn, fr = fragment](const xbase::Table& t) {
                    return std::string(t.raw(fn)).find(fr) != std::string::npos;
                });
            }
            ma.go_top();
            // A gora of 0 when the filter leaves no card gives an empty window and blank shop
            // lines.
            gora = ma.eof() ? 0 : ma.recno();
            w = 0;
            prefiks.clear();
        } else if (k >= '0' && k <= '9') {
            prefiks.clear();
            // szukaj_kodem puts MA back in the NAZWA order itself; a found card becomes the
            // window's top row.
            if (const auto rek = szukaj_kodem(k, 13, 30)) {
                gora = *rek;
                w = 0;
            }
        } else if (klawisz_nazwy(k)) {
            if (const auto rek = szukaj_po_nazwie(ma, k, prefiks)) {
                gora = *rek;
                w = 0;
            }
        }
    }
    // The F7 filter is cleared so MA is left unfiltered for whoever uses it next.
    ma.set_filter({});
    core::REST_EK(pod);
    core::REST_EK(zapis);
}

}  // namespace

// The flag picks the screen: false for prices, true for current sales, which also opens each
// shop's receipt history.
void PRZEG_CEN() { ekran_sklepow(false); }
void SPRZED_B() { ekran_sklepow(true); }

}  // namespace torva::catalogue
