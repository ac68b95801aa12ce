/*
 * Produces the card and discount reports of the current shop: one day's card receipts, card sales
 * of a period summed per card, discounted receipts per register, and discounts per statistical
 * group. Each report gathers the matching records of KARTY_NR, RABAT_NR, KARTY or RABATY through
 * po_datach as record numbers and sums, then shows them in framed lists where a chosen row opens a
 * card's receipts or a receipt's lines. Tabele owns the tables a report opens and closes them when
 * it ends, reusing those already open under the same alias. Towary turns register codes into goods
 * names and KodyKart turns card numbers into card codes. Each screen is saved when a report starts
 * and put back when it returns.
 */
#include "sales/card_reports.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "core/vat_amounts.h"
#include "sales/customer_cards.h"
#include "sales/framed_list.h"
#include "sales/goods_lookup.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace torva::sales {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

namespace {

std::string S(std::string_view v) { return std::string(v); }
const std::string kKreska = S("│"_mz);

// The tables a report opened, closed again when it ends; a table already
// open under the alias (the shop sales routine's) is used as it is.
class Tabele {
public:
    // The selected work area is kept so the destructor can select it again after closing.
    Tabele() : bylo_(core::obszary().selected()) {}
    ~Tabele() {
        auto& wa = core::obszary();
        // Only areas this object opened are closed; a table found already open under its alias
        // never enters obszary_ and stays open.
        for (int o : obszary_) wa.close_logged(o);
        wa.select(bylo_);
    }
    Tabele(const Tabele&) = delete;
    Tabele& operator=(const Tabele&) = delete;

    // Returns a table already open under the alias as it is; otherwise selects area 0, opens the
    // file through OTWORZ_DBF under the alias and records the area it ended in. Returns nullptr
    // when the open fails.
    xbase::Table* otworz(const std::string& plik, const std::string& alias) {
        auto& wa = core::obszary();
        if (xbase::Table* t = wa.table(alias)) return t;
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = alias;
        if (!core::OTWORZ_DBF(plik, true, 5, o)) return nullptr;
        obszary_.push_back(wa.selected());
        return wa.table();
    }

private:
    int bylo_;
    std::vector<int> obszary_;
};

// A field the table lacks reads as 0 with two decimals, so a report still runs on a table without
// every column.
Decimal liczba(const xbase::Table& t, std::string_view pole) {
    const int f = t.field_index(pole);
    return f < 0 ? Decimal(0, 2) : Decimal::from_field(t, f);
}
// Whole units rounded down, e.g. 7.8 gives 7; 0 for a missing field.
std::int64_t calkowita(const xbase::Table& t, std::string_view pole) {
    const int f = t.field_index(pole);
    return f < 0 ? 0 : Decimal::from_field(t, f).rounded(0, core::Zaokraglenie::WDol).units();
}

// Text that STOD cannot read as a date is shown unchanged.
std::string data_pokaz(const std::string& d) {
    auto p = core::STOD(d);
    return p ? core::data_tekst(*p) : d;
}
// "1435" is shown as "14:35"; text shorter than four characters is shown unchanged.
std::string godzina_pokaz(const std::string& g) {
    return g.size() >= 4 ? g.substr(0, 2) + ":" + g.substr(2, 2) : g;
}

// Walks the records of a table dated `od` to `do_` (field DATA "yyyymmdd"),
// in the order named (its key begins with DATA), or in record order without it.
void po_datach(xbase::Table& t, const std::string& zlecenie, const std::string& od, const std::string& do_,
               const std::function<void()>& rekord) {
    const int fd = t.field_or_throw("DATA");
    // With the tag the walk starts at the seek for od and stops at the first record dated after
    // do_, which holds only because DATA leads the key; deleted records are passed over.
    if (t.set_order(zlecenie)) {
        t.seek(od, true);
        for (; !t.eof(); t.skip()) {
            if (t.text(fd) > do_) break;
            if (!t.deleted()) rekord();
        }
        return;
    }
    // Without the tag every record is read in record order; comparing the yyyymmdd texts orders
    // them as dates.
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip()) {
        const std::string d = t.text(fd);
        if (!t.deleted() && d >= od && d <= do_) rekord();
    }
}

// The lines of one receipt in KARTY or RABATY (key DATA + GODZINA + KASA +
// PARAGON + POZYCJA), as record numbers.
std::vector<std::uint32_t> linie_paragonu(xbase::Table& t, const std::string& tag, const std::string& data,
                                          const std::string& godzina, const std::string& kasa,
                                          const std::string& paragon) {
    std::vector<std::uint32_t> out;
    auto pasuje = [&] {
        return core::pole(t, "DATA") == data && core::pole(t, "GODZINA") == godzina && core::pole(t, "KASA") == kasa &&
               core::pole(t, "PARAGON") == paragon;
    };
    // The key is the four fields joined; the walk stops at the first record differing in any of
    // them, so it takes the receipt's consecutive lines in key order.
    if (t.set_order(tag)) {
        const std::string klucz = data + godzina + kasa + paragon;
        t.seek(klucz, true);
        for (; !t.eof() && pasuje(); t.skip())
            if (!t.deleted()) out.push_back(t.recno());
        return out;
    }
    // Without the tag every record is scanned, so lines found out of key order are still
    // collected.
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted() && pasuje()) out.push_back(t.recno());
    return out;
}

// The goods cards of the current shop (alias KARTOTEKA's name) with its code
// table (alias KODY), found by register code through SZUKAJ_W_MA; tables the
// shop sales routine has open are used as they are.
class Towary {
public:
    // The goods file is opened under an alias equal to its name; KODY comes from the shop folder
    // when KODY.DBF is there, else under the plain name, and only once the goods file is open.
    explicit Towary(Tabele& tab) {
        const auto& r = core::rs();
        ma_ = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
        if (ma_) kody_ = tab.otworz(sys::file_exists(r.SCIEZKA + "KODY.DBF") ? r.SCIEZKA + "KODY" : "KODY", "KODY");
    }
    bool otwarte() const { return ma_ && kody_; }
    // Positions the goods card of a register code: true when there is one.
    bool znajdz(const std::string& kod_kasa) { return otwarte() && SZUKAJ_W_MA(kod_kasa); }
    std::string pole(std::string_view p) const { return ma_ ? ALLTRIM(core::pole(*ma_, p)) : std::string(); }
    // The goods name of a register code, or the code itself.
    std::string nazwa(const std::string& kod_kasa) { return znajdz(kod_kasa) ? pole("NAZWA") : ALLTRIM(kod_kasa); }

private:
    xbase::Table* ma_ = nullptr;
    xbase::Table* kody_ = nullptr;
};

// The card code of a card number by the chain's pattern (the number itself
// when there is no pattern with "N" positions).
class KodyKart {
public:
    // When czytaj_cfgkart gives nothing, wzor_ is left as constructed.
    KodyKart() {
        if (auto u = czytaj_cfgkart()) wzor_ = rozbierz_wzor(u->wzor);
    }
    std::string operator()(const std::string& numer) const {
        // Without "N" positions the trimmed card number itself serves as the code.
        if (wzor_.kod_dl == 0) return ALLTRIM(numer);
        return kod_karty(wzor_, numer);
    }
    // The card column's width: 13 without a pattern, else the code length but at least 5, so a
    // 3-long code gets 5 and an 8-long one 8.
    int szerokosc() const { return wzor_.kod_dl == 0 ? 13 : std::max(5, wzor_.kod_dl); }

private:
    WzorKarty wzor_;
};

// The period dialog: " OKRES OD " / " DO "; an empty end takes the start,
// an end before the start is refused. False when the operator left.
bool okres(std::string& od, std::string& do_) {
    auto& s = console::console().screen();
    // The saved block reaches past the frame by a row and two columns, the room its shadow takes.
    core::SavedArea zapis = core::SAVE_EK(8, 25, 12, 56);
    sys::Date p = sys::today(), k{};
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(8, 25, 11, 54, ro);
    const console::Attr a = console::parse_colour("W+/B");
    s.put(9, 26, " OKRES OD ", a);
    s.put(10, 26, " DO ", a);
    // The start defaults to today and the end to empty; the start may not be empty, and the end
    // must be empty or not before the start.
    std::vector<console::Field> f{console::Field::day(9, 37, p), console::Field::day(10, 37, k)};
    f[0].valid = [&] { return !p.empty(); };
    f[1].valid = [&] { return k.empty() || !(k < p); };
    const bool ok = console::read_form(f).saved;
    core::REST_EK(zapis);
    // Leaving the form, or an empty start, returns false with od and do_ untouched.
    if (!ok || p.empty()) return false;
    // An empty end makes a one-day period.
    if (k.empty()) k = p;
    od = p.text();
    do_ = k.text();
    return true;
}

std::string tytul_okresu(const std::string& od, const std::string& do_) {
    return data_pokaz(od) + " - " + data_pokaz(do_);
}

// A box of labelled values; the keys named end it (Esc and F10 give 0).
int pokaz_podsumowanie(const std::string& tytul, const std::vector<std::pair<std::string, std::string>>& wiersze,
                       const std::string& podpowiedz, const std::vector<int>& klawisze) {
    auto& con = console::console();
    auto& s = con.screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    // The box grows with the rows: five rows make it span rows 6 to 14, with the values from row
    // 8.
    const int gora = 6, dol = gora + 3 + static_cast<int>(wiersze.size());
    core::RAMKA(gora, 15, dol, 64, ro);
    const console::Attr a = console::parse_colour("W+/B");
    // The title is centred on column 40 over the box's top edge.
    s.put(gora, 40 - static_cast<int>(tytul.size()) / 2, tytul, console::parse_colour("GR+/B"));
    for (std::size_t i = 0; i < wiersze.size(); ++i) {
        s.put(gora + 2 + static_cast<int>(i), 16, pad_right(wiersze[i].first, 30), a);
        s.put(gora + 2 + static_cast<int>(i), 46, pad_left(wiersze[i].second, 16), a);
    }
    core::PODPO(podpowiedz);
    // Every other key is ignored, so only Esc, F10 or a listed key ends the wait.
    while (true) {
        const int k = core::INKEY_TRAP(0);
        if (k == key::Esc || k == key::F10) return 0;
        if (std::find(klawisze.begin(), klawisze.end(), k) != klawisze.end()) return k;
    }
}

// Prints rows of a list; a totals row has a cell per column (the label in
// the first one that has room for it).
void drukuj(const std::string& tytul, std::vector<std::string> wiersze, std::vector<core::TytulKolumny> kolumny,
            std::vector<std::vector<std::string>> sumy = {}) {
    // Totals rows are optional; without them only the rows and column titles are printed.
    core::TabelaDoDruku t;
    t.tytul = tytul;
    t.wiersze = std::move(wiersze);
    t.tytuly_kolumn = std::move(kolumny);
    t.sumy = std::move(sumy);
    t.naglowek = {{"F"}, {"Z"}};
    core::DRUKUJ_TAB(t);
}

void czysc_ekran(const std::string& tytul) {
    console::console().screen().fill({0, 0, 23, 79}, ' ', console::parse_colour("W/N"));
    core::SROD(0, tytul);
}

// The lines of the card receipt of KARTY_NR's current record: KARTA_SZCZEGOL
// for the day's card receipts, KARTY_POZYCJE for the period report.
void pozycje_karty(Tabele& tab, Towary& towary, xbase::Table& kn, bool okresowy) {
    // KARTY is opened on demand; the lines are found by DATA, GODZINA, KASA and PARAGON of
    // KARTY_NR's current record. The receipt's RABAT_PR is shown on every line, since the lines
    // carry only the amount.
    const auto& r = core::rs();
    xbase::Table* k = tab.otworz(r.SCIEZKA + "KARTY", "KARTY");
    if (!k) return;
    const std::string data = core::pole(kn, "DATA"), godzina = core::pole(kn, "GODZINA"), kasa = core::pole(kn, "KASA"),
                      paragon = core::pole(kn, "PARAGON");
    const Decimal procent = liczba(kn, "RABAT_PR");
    std::vector<std::uint32_t> linie = linie_paragonu(*k, "KARTY", data, godzina, kasa, paragon);
    // Without lines only a message appears and the screen is not saved.
    if (linie.empty()) {
        core::KOMUNIK({S("Brak szczegółów tego"_mz), "paragonu"});
        return;
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    Lista l;
    l.gora = 4;
    l.dol = 21;
    std::vector<std::string> druk;
    for (std::uint32_t n : linie) {
        k->go(n);
        const std::string nazwa = pad_right(towary.nazwa(core::pole(*k, "KOD")), 25);
        // The period view gives one row per line with its points; the day view gives two rows per
        // line, the second with percent and discount amount.
        if (okresowy) {
            l.wiersze.push_back(nazwa.substr(0, 25) + kKreska + liczba(*k, "ILOSC").str(9, 3) + kKreska +
                                liczba(*k, "WARTOSC").str(9, 2) + kKreska + liczba(*k, "RABAT_KW").str(8, 2) + kKreska +
                                procent.str(3, 0) + kKreska + pad_left(std::to_string(calkowita(*k, "PUNKTY")), 5));
        } else {
            l.wiersze.push_back(nazwa + " " + liczba(*k, "ILOSC").str(9, 3) + " " + liczba(*k, "WARTOSC").str(9, 2));
            l.wiersze.push_back("  " + procent.str(3, 0) + " %" + std::string(19, ' ') +
                                liczba(*k, "RABAT_KW").str(9, 2));
        }
    }
    if (okresowy) {
        l.naglowek = pad_right(S("NAZWA TOWARU"_mz), 25) + kKreska + S("   ILOŚĆ "_mz) + kKreska + S("  WARTOŚĆ"_mz) +
                     kKreska + "   RABAT" + kKreska + " %R" + kKreska + "PKT.S";
        l.podpowiedz = "F10 - Koniec podglądu tego paragonu"_mz;
    } else {
        l.lewa = 14;
        l.prawa = 65;
        l.naglowek = S("          TOWAR            ILOŚĆ   WARTOŚĆ"_mz);
        l.stopka = "% rabatu              Kwota rabatu";
        l.podpowiedz = S("F10 - Koniec podglądu"_mz);
    }
    // A selection only shows the list again, so the view ends only when the operator leaves and
    // pokaz_liste gives position 0.
    while (pokaz_liste(l).pozycja != 0) {
    }
    core::REST_EK(zapis);
}

// P_KARTY_RABAT: the row of one card receipt in the day's list.
std::string P_KARTY_RABAT(const xbase::Table& kn, const KodyKart& kody) {
    // The card code is padded or cut to the column width so the row lines up with ZESTAW_KARTY's
    // header.
    const std::size_t w = static_cast<std::size_t>(kody.szerokosc());
    return pad_right(kody(core::pole(kn, "NUMER")), w).substr(0, w) + " " + godzina_pokaz(core::pole(kn, "GODZINA")) +
           liczba(kn, "WARTOSC").str(8, 2) + liczba(kn, "RABAT_KW").str(8, 2);
}

void KARTA_SZCZEGOL(Tabele& tab, Towary& towary, xbase::Table& kn) { pozycje_karty(tab, towary, kn, false); }
void KARTY_POZYCJE(Tabele& tab, Towary& towary, xbase::Table& kn) { pozycje_karty(tab, towary, kn, true); }

}  // namespace

// The VAT inside a gross discount at a whole-number rate; a rate of 0 or below, including a goods
// group without a known rate, gives 0.
Decimal vat_rabatu(Decimal rabat, int stawka) {
    if (stawka <= 0) return Decimal(0, 2);
    return core::vat_w_brutto(rabat, Decimal::whole(stawka));
}

// ---- one day's card receipts ----------------------------------------------------------

void ZESTAW_KARTY(const std::string& data) {
    const auto& r = core::rs();
    Tabele tab;
    xbase::Table* kn = tab.otworz(r.SCIEZKA + "KARTY_NR", "KARTY_NR");
    if (!kn) return;
    std::vector<std::uint32_t> rekordy;
    // The day's records are collected first, so an empty day gives only the message and leaves the
    // screen untouched.
    po_datach(*kn, "KARTY_NR", data, data, [&] { rekordy.push_back(kn->recno()); });
    if (rekordy.empty()) {
        core::KOMUNIK({data_pokaz(data) + S(" - brak sprzedaży"_mz), "na karty klienta"});
        return;
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    czysc_ekran(S(" SPRZEDAŻ NA KARTY KLIENTA "_mz) + data_pokaz(data) + " ");
    const KodyKart kody;
    Towary towary(tab);
    const int w = kody.szerokosc();
    Lista l;
    // Places the list around the screen's middle by code width: with w 13 it runs from column 19
    // to 59, 27 columns beyond the code for time, amount and discount.
    l.lewa = 37 - w / 2 - 12;
    l.prawa = l.lewa + w + 27;
    l.naglowek = pad_right("KARTA", static_cast<std::size_t>(w)) + " GODZ.  KWOTA   RABAT ";
    Decimal suma(0, 2), rabat(0, 2);
    for (std::uint32_t n : rekordy) {
        kn->go(n);
        const Decimal wartosc = liczba(*kn, "WARTOSC"), rab = liczba(*kn, "RABAT_KW");
        suma += wartosc;
        rabat += rab;
        l.wiersze.push_back(P_KARTY_RABAT(*kn, kody));
    }
    // RAZEM is padded to the code width plus the blank and the five-character time, so the totals
    // stand under KWOTA and RABAT.
    l.stopka = pad_right("RAZEM", static_cast<std::size_t>(w + 6)) + suma.str(8, 2) + rabat.str(8, 2);
    l.podpowiedz = S("ENTER - Szczegóły zakupu, F10 - Koniec i powrót"_mz);
    while (true) {
        Wybor wy = pokaz_liste(l);
        if (wy.pozycja == 0) break;
        // l.start keeps the cursor on the chosen row when the list returns; the 1-based position
        // indexes rekordy, which holds the rows in the same order.
        l.start = wy.pozycja;
        kn->go(rekordy[static_cast<std::size_t>(wy.pozycja - 1)]);
        KARTA_SZCZEGOL(tab, towary, *kn);
    }
    core::REST_EK(zapis);
}

// ---- card sales of a period ---------------------------------------------------------------

SprzedazKart sprzedaz_kart(const std::string& od, const std::string& do_) {
    const auto& r = core::rs();
    SprzedazKart out;
    Tabele tab;
    // A separate alias gives this report its own handle, so a KARTY_NR open under its plain alias
    // keeps its order and position.
    xbase::Table* kn = tab.otworz(r.SCIEZKA + "KARTY_NR", "KARTY_NR_OKRES");
    if (!kn) return out;
    xbase::Table* k = nullptr;
    const KodyKart kody;
    std::map<std::string, KartaOkresu> karty;
    po_datach(*kn, "KARTY_NR", od, do_, [&] {
        const Decimal wartosc = liczba(*kn, "WARTOSC");
        // A receipt with zero WARTOSC is left out of every count and sum.
        if (wartosc.is_zero()) return;
        const std::string numer = core::pole(*kn, "NUMER");
        // Receipts are grouped by card code, so numbers sharing a code share a row, and the map
        // keeps the codes in sorted order.
        KartaOkresu& c = karty[kody(numer)];
        ++c.ilosc;
        c.kwota += wartosc;
        c.rabat += liczba(*kn, "RABAT_KW");
        c.punkty_w += calkowita(*kn, "PUNKTY_W");
        c.punkty_s += calkowita(*kn, "PUNKTY_S");
        c.rekordy.push_back(kn->recno());
        ++out.zakupy;
        out.kwota += wartosc;
        out.rabat += liczba(*kn, "RABAT_KW");
        // The partner card scheme: cards numbered from "204".
        if (numer.rfind("204", 0) == 0) {
            // KARTY is opened at the first such card. If it cannot be opened only this receipt's
            // partner sum is left out; its card and totals were already counted.
            if (!k) k = tab.otworz(r.SCIEZKA + "KARTY", "KARTY_OKRES");
            if (!k) return;
            const std::uint32_t bylem = kn->recno();
            for (std::uint32_t n : linie_paragonu(*k, "KARTY", core::pole(*kn, "DATA"), core::pole(*kn, "GODZINA"),
                                                  core::pole(*kn, "KASA"), core::pole(*kn, "PARAGON"))) {
                k->go(n);
                out.partner += liczba(*k, "WARTOSC");
            }
            kn->go(bylem);
        }
    });
    // The map's keys become the cards' codes, so out.karty comes in code order.
    for (auto& [kod, c] : karty) {
        c.kod = kod;
        out.karty.push_back(std::move(c));
    }
    return out;
}

namespace {

// The per-station work table of the period report: one row per card.
void tabela_stacji(const std::filesystem::path& plik, const SprzedazKart& s) {
    std::error_code ec;
    // Any file left from an earlier run is removed before the table is created again.
    sys::remove_file(plik, ec);
    auto t = xbase::Table::create(plik, {{"KARTA", 'C', 5, 0},
                                         {"ILOSC", 'N', 5, 0},
                                         {"KWOTA", 'N', 12, 2},
                                         {"RABAT", 'N', 12, 2},
                                         {"PUNKTY_W", 'N', 9, 0},
                                         {"PUNKTY_S", 'N', 9, 0}});
    for (const KartaOkresu& c : s.karty) {
        t.table->append_blank();
        t.table->set_text(0, c.kod);
        t.table->set_scaled(1, c.ilosc);
        c.kwota.to_field(*t.table, 2);
        c.rabat.to_field(*t.table, 3);
        t.table->set_scaled(4, c.punkty_w);
        t.table->set_scaled(5, c.punkty_s);
    }
    // The tag is built after the rows are appended.
    t.table->create_tag("KARTA", "KARTA");
    t.table->close();
}

// KOL_KARTY: the purchases of one card in the period.
void KOL_KARTY(Tabele& tab, Towary& towary, const KartaOkresu& c) {
    const auto& r = core::rs();
    xbase::Table* kn = tab.otworz(r.SCIEZKA + "KARTY_NR", "KARTY_NR_OKRES");
    if (!kn) return;
    auto& s = console::console().screen();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    Lista l;
    l.lewa = 20;
    l.prawa = 61;
    l.dol = 20;
    l.naglowek = S("   DATA    GODZ.   ZAKUP    RABAT  PKT."_mz);
    for (std::uint32_t n : c.rekordy) {
        kn->go(n);
        l.wiersze.push_back(" " + data_pokaz(core::pole(*kn, "DATA")) + " " + godzina_pokaz(core::pole(*kn, "GODZINA")) +
                            liczba(*kn, "WARTOSC").str(9, 2) + liczba(*kn, "RABAT_KW").str(9, 2) +
                            pad_left(std::to_string(calkowita(*kn, "PUNKTY_W") + calkowita(*kn, "PUNKTY_S")), 6));
    }
    l.podpowiedz = S("ENTER - Pozycje tego paragonu, F10 - Koniec i powrót"_mz);
    // The highlighted row's receipt and register are shown on row 21 under the list.
    l.biezacy = [&](int item) {
        kn->go(c.rekordy[static_cast<std::size_t>(item - 1)]);
        s.put(21, 20, pad_right(" PARAGON: " + core::pole(*kn, "PARAGON") + "   KASA: " + core::pole(*kn, "KASA"), 42),
              console::parse_colour("GR+/N"));
    };
    while (true) {
        Wybor w = pokaz_liste(l);
        if (w.pozycja == 0) break;
        l.start = w.pozycja;
        kn->go(c.rekordy[static_cast<std::size_t>(w.pozycja - 1)]);
        KARTY_POZYCJE(tab, towary, *kn);
    }
    core::REST_EK(zapis);
}

}  // namespace

void SP_KARTY_KLIENTA() {
    auto& r = core::rs();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    czysc_ekran(S(" SPRZEDAŻ NA KARTY KLIENTA "_mz));
    std::string od, do_;
    if (!okres(od, do_)) return core::REST_EK(zapis);
    SprzedazKart s = sprzedaz_kart(od, do_);
    if (s.zakupy == 0) {
        core::KOMUNIK({"Brak danych w tym okresie"});
        return core::REST_EK(zapis);
    }
    // The work table is named after STACJA, or XSTACJA when STACJA is empty, in the shop folder;
    // it and its CDX are removed when the report ends.
    const std::filesystem::path stacja =
        sys::resolve_path(r.SCIEZKA + ALLTRIM(r.STACJA.empty() ? r.XSTACJA : r.STACJA) + ".DBF");
    tabela_stacji(stacja, s);
    Tabele tab;
    Towary towary(tab);
    const KodyKart kody;
    const int w = kody.szerokosc();
    const std::string tytul = S(" SPRZEDAŻ NA KARTY KLIENTA "_mz) + tytul_okresu(od, do_) + " ";
    const std::vector<std::pair<std::string, std::string>> podsumowanie = {
        {S(" ŁĄCZNA SPRZEDAŻ"_mz), s.kwota.str(14, 2)},
        {" UDZIELONY RABAT", s.rabat.str(14, 2)},
        {S(" ILOŚĆ ZAKUPÓW NA KARTY"_mz), std::to_string(s.zakupy)},
        {S(" ILOŚĆ KART"_mz), std::to_string(s.karty.size())},
        {S(" SPRZEDAŻ NA KARTY \"204\""_mz), s.partner.str(14, 2)},
    };
    // The cards by value.
    std::vector<const KartaOkresu*> wg_wartosci;
    for (const auto& c : s.karty) wg_wartosci.push_back(&c);
    // Highest value first; the stable sort keeps equal values in code order.
    std::stable_sort(wg_wartosci.begin(), wg_wartosci.end(),
                     [](const KartaOkresu* a, const KartaOkresu* b) { return a->kwota > b->kwota; });
    while (true) {
        czysc_ekran(tytul);
        const int k = pokaz_podsumowanie(
            tytul, podsumowanie,
            S("ENTER:Dodatkowe informacje  :F5:Wydruk zestawienia    :F10:Koniec i powrót do MENU"_mz),
            {key::Enter, key::F5});
        // Esc or F10 leaves; F5 prints the summary rows and shows the box again; Enter opens the
        // list of cards by value.
        if (k == 0) break;
        if (k == key::F5) {
            std::vector<std::string> wiersze;
            for (const auto& [etykieta, wartosc] : podsumowanie) wiersze.push_back(pad_right(etykieta, 30) + kKreska + wartosc);
            drukuj(tytul, wiersze, {{"POZYCJA"}, {S("WARTOŚĆ"_mz)}});
            continue;
        }
        core::SavedArea lista = core::SAVE_EK(0, 0, 24, 79);
        Lista l;
        l.lewa = 18;
        l.prawa = l.lewa + w + 34;
        l.naglowek = pad_right("KARTA", static_cast<std::size_t>(w)) + "      ZAKUP    RABAT   PKT.  ILE";
        for (const KartaOkresu* c : wg_wartosci)
            l.wiersze.push_back(pad_right(c->kod, static_cast<std::size_t>(w)) + c->kwota.str(11, 2) +
                                c->rabat.str(9, 2) + pad_left(std::to_string(c->punkty_w + c->punkty_s), 7) +
                                pad_left(std::to_string(c->ilosc), 5));
        l.podpowiedz = S("ENTER - Zakupy na tę kartę, F10 - Koniec przeglądu"_mz);
        while (true) {
            Wybor wy = pokaz_liste(l);
            if (wy.pozycja == 0) break;
            l.start = wy.pozycja;
            // The chosen position indexes wg_wartosci, the order the rows were built in.
            KOL_KARTY(tab, towary, *wg_wartosci[static_cast<std::size_t>(wy.pozycja - 1)]);
        }
        core::REST_EK(lista);
    }
    std::error_code ec;
    sys::remove_file(stacja, ec);
    std::filesystem::path cdx = stacja;
    cdx.replace_extension(".CDX");
    sys::remove_file(cdx, ec);
    core::REST_EK(zapis);
}

// ---- discounted receipts ----------------------------------------------------------------

std::vector<RabatyKasy> rabaty_kas(const std::string& od, const std::string& do_) {
    const auto& r = core::rs();
    // Ten slots, one per register; a report with no table open returns them all empty.
    std::vector<RabatyKasy> out(10);
    Tabele tab;
    xbase::Table* t = tab.otworz(r.SCIEZKA + "RABAT_NR", "RABAT_NR_OKRES");
    if (!t) return out;
    po_datach(*t, "RABAT_NR", od, do_, [&] {
        const std::string kasa = ALLTRIM(core::pole(*t, "KASA"));
        // Only a single-digit KASA is counted; any other value is skipped.
        if (kasa.size() != 1 || kasa[0] < '0' || kasa[0] > '9') return;
        // Register "0" is the tenth.
        RabatyKasy& k = out[kasa[0] == '0' ? 9 : static_cast<std::size_t>(kasa[0] - '1')];
        ++k.paragony;
        k.wartosc += liczba(*t, "WARTOSC");
        k.rabat += liczba(*t, "RABAT_KW");
        k.rekordy.push_back(t->recno());
    });
    return out;
}

namespace {

// ZEST_RABATOW: the discounted receipts of one register and the lines of each.
void ZEST_RABATOW(Towary& towary, xbase::Table* rn, xbase::Table* rl, const RabatyKasy& k) {
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    Lista p;
    p.lewa = 16;
    p.prawa = 63;
    p.naglowek = S("   DATA    GODZ. KAS PAR.   WARTOŚĆ    RABAT"_mz);
    for (std::uint32_t n : k.rekordy) {
        rn->go(n);
        p.wiersze.push_back(" " + data_pokaz(core::pole(*rn, "DATA")) + " " + godzina_pokaz(core::pole(*rn, "GODZINA")) + "  " +
                            core::pole(*rn, "KASA") + " " + core::pole(*rn, "PARAGON") + liczba(*rn, "WARTOSC").str(10, 2) +
                            liczba(*rn, "RABAT_KW").str(9, 2));
    }
    p.podpowiedz = S("ENTER - Pozycje tego paragonu, F10 - Koniec podglądu paragonów"_mz);
    while (true) {
        Wybor wp = pokaz_liste(p);
        if (wp.pozycja == 0) break;
        p.start = wp.pozycja;
        rn->go(k.rekordy[static_cast<std::size_t>(wp.pozycja - 1)]);
        // The lines are looked up in RABATY by the receipt's date, time, register and number;
        // without lines a message appears and the list of receipts stays open.
        std::vector<std::uint32_t> linie = linie_paragonu(*rl, "RABATY", core::pole(*rn, "DATA"), core::pole(*rn, "GODZINA"),
                                                          core::pole(*rn, "KASA"), core::pole(*rn, "PARAGON"));
        if (linie.empty()) {
            core::KOMUNIK({S("Brak szczegółów tego"_mz), "paragonu"});
            continue;
        }
        core::SavedArea poz = core::SAVE_EK(0, 0, 24, 79);
        Lista q;
        q.gora = 5;
        q.naglowek = "L.p" + kKreska + pad_right("NAZWA", 30) + kKreska + S("    ILOŚĆ"_mz) + kKreska +
                     S("  WARTOŚĆ"_mz) + kKreska + "    RABAT";
        // The lines are numbered from 1 in the order linie_paragonu found them.
        int lp = 0;
        for (std::uint32_t n : linie) {
            rl->go(n);
            q.wiersze.push_back(pad_left(std::to_string(++lp), 3) + kKreska +
                                pad_right(towary.nazwa(core::pole(*rl, "KOD")), 30).substr(0, 30) + kKreska +
                                liczba(*rl, "ILOSC").str(9, 3) + kKreska + liczba(*rl, "WARTOSC").str(9, 2) + kKreska +
                                liczba(*rl, "RABAT_KW").str(9, 2));
        }
        q.podpowiedz = S("F10 - Koniec podglądu tego paragonu"_mz);
        while (pokaz_liste(q).pozycja != 0) {
        }
        core::REST_EK(poz);
    }
    core::REST_EK(pod);
}

}  // namespace

void SP_RABATY() {
    const auto& r = core::rs();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    czysc_ekran(S(" SPRZEDAŻ Z UDZIELONYM RABATEM "_mz));
    std::string od, do_;
    if (!okres(od, do_)) return core::REST_EK(zapis);
    std::vector<RabatyKasy> kasy = rabaty_kas(od, do_);
    std::vector<int> numery;
    RabatyKasy razem;
    // Only registers with receipts get a row; numery maps each row to its slot, and razem sums
    // those rows for the footer.
    for (int i = 0; i < 10; ++i)
        if (kasy[static_cast<std::size_t>(i)].paragony > 0) {
            numery.push_back(i);
            razem.paragony += kasy[static_cast<std::size_t>(i)].paragony;
            razem.wartosc += kasy[static_cast<std::size_t>(i)].wartosc;
            razem.rabat += kasy[static_cast<std::size_t>(i)].rabat;
        }
    if (numery.empty()) {
        core::KOMUNIK({S("Brak takich paragonów"_mz), "w tym okresie"});
        return core::REST_EK(zapis);
    }
    const std::string tytul = " RABATY " + tytul_okresu(od, do_) + " ";
    czysc_ekran(tytul);
    Tabele tab;
    Towary towary(tab);
    xbase::Table* rn = tab.otworz(r.SCIEZKA + "RABAT_NR", "RABAT_NR_OKRES");
    xbase::Table* rl = tab.otworz(r.SCIEZKA + "RABATY", "RABATY_OKRES");
    // Both discount tables are needed to list receipts and their lines.
    if (!rn || !rl) return core::REST_EK(zapis);
    auto wiersz = [&](const std::string& kasa, const RabatyKasy& k) {
        return pad_left(kasa, 3) + "  " + kKreska + pad_left(std::to_string(k.paragony), 7) + " " + kKreska +
               k.wartosc.str(12, 2) + kKreska + k.rabat.str(11, 2);
    };
    Lista l;
    l.lewa = 18;
    l.prawa = 61;
    l.naglowek = S("KASA  ILE PAR.   WARTOŚĆ      RABAT"_mz);
    // Slot 9 is shown as register "0", the others as slot plus one.
    for (int i : numery) l.wiersze.push_back(wiersz(i == 9 ? "0" : std::to_string(i + 1), kasy[static_cast<std::size_t>(i)]));
    l.stopka = pad_right("RAZEM", 5) + kKreska + pad_left(std::to_string(razem.paragony), 7) + " " + kKreska +
               razem.wartosc.str(12, 2) + kKreska + razem.rabat.str(11, 2);
    l.podpowiedz = S("ENTER:Przegląd paragonów   :F5:Wydruk zestawienia    :F10:Koniec i powrót do menu"_mz);
    l.klawisze = {key::F5};
    while (true) {
        Wybor w = pokaz_liste(l);
        if (w.pozycja == 0) break;
        l.start = w.pozycja;
        // F5, a key listed in l.klawisze, comes back with a position too, so it is checked before
        // the position is used to pick a register.
        if (w.klawisz == key::F5) {
            drukuj(tytul, l.wiersze, {{"KASA"}, {S("ILE PAR."_mz)}, {S("WARTOŚĆ"_mz)}, {"RABAT"}},
                   {{"RAZEM", std::to_string(razem.paragony), razem.wartosc.str(12, 2), razem.rabat.str(11, 2)}});
            continue;
        }
        const RabatyKasy& k = kasy[static_cast<std::size_t>(numery[static_cast<std::size_t>(w.pozycja - 1)])];
        ZEST_RABATOW(towary, rn, rl, k);
    }
    core::REST_EK(zapis);
}

// ---- discounts per statistical group ------------------------------------------------------

std::vector<GrupaRabatow> TOWARY_RABATOWE(const std::string& tabela, const std::string& od,
                                           const std::string& do_) {
    const auto& r = core::rs();
    std::vector<GrupaRabatow> out;
    Tabele tab;
    xbase::Table* t = tab.otworz(r.SCIEZKA + tabela, tabela + "_GRUPY");
    if (!t) return out;
    Towary towary(tab);
    // Without goods cards no group can be found, so nothing is reported.
    if (!towary.otwarte()) return out;
    // GRUPY: the shop's for a computerised shop, else the chain's.
    bool komputer = false;
    // Shop numbers are compared as text with NRMAG; when several entries match, the last one
    // decides.
    for (const auto& s : r.TAB_S)
        if (s.numer == std::to_string(r.NRMAG)) komputer = s.skomputeryzowany;
    struct Grupa {
        std::string nazwa;
        int vat = 0;
    };
    std::map<std::string, Grupa> grupy;
    // A missing GRUPY.DBF leaves grupy empty, so every goods card found falls under "BRAK GRUPY".
    const std::string plik_grup = komputer ? r.SCIEZKA + "GRUPY" : std::string("GRUPY");
    if (sys::file_exists(plik_grup + ".DBF"))
        if (xbase::Table* g = tab.otworz(plik_grup, "GRUPY_RABATY")) {
            g->set_order(0);
            for (g->go_top(); !g->eof(); g->skip()) {
                if (g->deleted()) continue;
                Grupa gr;
                gr.nazwa = ALLTRIM(core::pole(*g, "PELNA_NAZ"));
                if (gr.nazwa.empty()) gr.nazwa = ALLTRIM(core::pole(*g, "NAZWA"));
                const std::string v = ALLTRIM(core::pole(*g, "VAT"));
                // A VAT text that does not parse leaves the rate at 0.
                std::from_chars(v.data(), v.data() + v.size(), gr.vat);
                // Groups are keyed by the same three-wide form used when a goods card's NUMER is
                // looked up below, so both sides match.
                grupy.emplace(core::klucz_numeru(core::pole(*g, "NUMER"), 3), gr);
            }
        }
    const std::string kBrakKartoteki = "BRAK KARTOTEKI", kBrakGrupy = "BRAK GRUPY";
    struct Zbior {
        GrupaRabatow g;
        std::map<std::string, TowarGrupy> towary;
    };
    std::map<std::string, Zbior> zbiory;  // by group number right-aligned; the two without a group last
    po_datach(*t, tabela, od, do_, [&] {
        const std::string kod_kasa = ALLTRIM(core::pole(*t, "KOD"));
        std::string klucz, numer, nazwa, kod, nazwa_towaru;
        int vat = 0;
        // A register code without a goods card goes under "~1", a card without a known group under
        // "~2"; "~" sorts after digits and blanks, so these two come after every group.
        if (!towary.znajdz(kod_kasa)) {
            klucz = "~1";
            nazwa = kBrakKartoteki;
            kod = kod_kasa;
        } else {
            kod = towary.pole("KOD");
            nazwa_towaru = towary.pole("NAZWA");
            numer = towary.pole("NUMER");
            auto it = numer.empty() ? grupy.end() : grupy.find(core::klucz_numeru(numer, 3));
            if (it == grupy.end()) {
                klucz = "~2";
                nazwa = kBrakGrupy;
                numer.clear();
            } else {
                klucz = it->first;
                numer = it->first;  // the group's number in its one form
                nazwa = it->second.nazwa;
                vat = it->second.vat;
            }
        }
        Zbior& z = zbiory[klucz];
        z.g.numer = numer;
        z.g.nazwa = nazwa;
        // The group's rate is held here until the loop after the walk replaces it with the VAT in
        // the group's discount.
        z.g.vat = Decimal::whole(vat);  // the rate until the sums are made
        ++z.g.linie;
        const Decimal w = liczba(*t, "WARTOSC"), rb = liczba(*t, "RABAT_KW");
        z.g.wartosc += w;
        z.g.rabat += rb;
        // The group's goods are merged by goods code, keeping the first name met.
        TowarGrupy& tw = z.towary[kod];
        tw.kod = kod;
        if (tw.nazwa.empty()) tw.nazwa = nazwa_towaru;
        tw.wartosc += w;
        tw.rabat += rb;
    });
    for (auto& [klucz, z] : zbiory) {
        // A group whose lines total zero value is not reported, even when it has a discount.
        if (z.g.wartosc.is_zero()) continue;
        // units() of the whole-number rate gives the rate back as an int for vat_rabatu.
        z.g.vat = vat_rabatu(z.g.rabat, static_cast<int>(z.g.vat.units()));
        for (auto& [kod, tw] : z.towary) z.g.towary.push_back(std::move(tw));
        out.push_back(std::move(z.g));
    }
    return out;
}

namespace {

// RABATY_W_GRUPIE: the goods of one group with their value and discount.
void RABATY_W_GRUPIE(const GrupaRabatow& g, const std::string& naglowek) {
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    Lista t;
    t.gora = 5;
    t.lewa = 6;
    t.prawa = 73;
    t.naglowek = pad_right("KOD", 13) + kKreska + pad_right("NAZWA", 28) + kKreska + S("    WARTOŚĆ"_mz) + kKreska +
                 "     RABAT";
    for (const TowarGrupy& tw : g.towary)
        t.wiersze.push_back(pad_right(tw.kod, 13).substr(0, 13) + kKreska + pad_right(tw.nazwa, 28).substr(0, 28) +
                            kKreska + tw.wartosc.str(11, 2) + kKreska + tw.rabat.str(10, 2));
    t.podpowiedz = S("F2:Wydruk towarów w grupie          :F10:Rezygnacja z przeglądu i powrót"_mz);
    t.klawisze = {key::F2};
    // Only leaving ends the view; any return with a position, F2 or a chosen row, prints the list
    // with its totals.
    while (true) {
        Wybor wt = pokaz_liste(t);
        if (wt.pozycja == 0) break;
        t.start = wt.pozycja;
        drukuj(naglowek + g.nazwa, t.wiersze, {{"KOD"}, {"NAZWA"}, {S("WARTOŚĆ"_mz)}, {"RABAT"}},
               {{"", "Razem:", g.wartosc.str(11, 2), g.rabat.str(10, 2)}});
    }
    core::REST_EK(pod);
}

}  // namespace

void RABATY_W_GRUPACH() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    const std::string tytul = S(" ZESTAWIENIE RABATÓW W GRUPACH STATYSTYCZNYCH "_mz);
    czysc_ekran(tytul);
    std::string od, do_;
    if (!okres(od, do_)) return core::REST_EK(zapis);
    // 1 reports from KARTY, 2 from RABATY, 0 returns to the menu.
    const int rodzaj = core::maly_wybor(
        tytul, {S(" SPRZEDAŻ NA KARTY KLIENTA     "_mz), S(" SPRZEDAŻ Z UDZIELONYM RABATEM "_mz)});
    if (rodzaj == 0) return core::REST_EK(zapis);
    std::vector<GrupaRabatow> grupy = TOWARY_RABATOWE(rodzaj == 1 ? "KARTY" : "RABATY", od, do_);
    if (grupy.empty()) {
        core::KOMUNIK({"BRAK DANYCH W ZADANYM OKRESIE"});
        return core::REST_EK(zapis);
    }
    const std::string naglowek = tytul + tytul_okresu(od, do_) + " ";
    czysc_ekran(naglowek);
    GrupaRabatow razem;
    Lista l;
    l.lewa = 2;
    l.prawa = 77;
    l.naglowek = " NR" + kKreska + pad_right("NAZWA GRUPY", 24) + kKreska + "   ILE" + kKreska + S("     WARTOŚĆ"_mz) +
                 kKreska + "      RABAT" + kKreska + "  VAT/RAB.";
    // The footer sums the groups' line counts, values, discounts and discount VAT.
    for (const GrupaRabatow& g : grupy) {
        razem.linie += g.linie;
        razem.wartosc += g.wartosc;
        razem.rabat += g.rabat;
        razem.vat += g.vat;
        l.wiersze.push_back(pad_left(g.numer, 3) + kKreska + pad_right(g.nazwa, 24).substr(0, 24) + kKreska +
                            pad_left(std::to_string(g.linie), 6) + kKreska + g.wartosc.str(12, 2) + kKreska +
                            g.rabat.str(11, 2) + kKreska + g.vat.str(10, 2));
    }
    l.stopka = pad_right("Razem:", 28) + kKreska + pad_left(std::to_string(razem.linie), 6) + kKreska +
               razem.wartosc.str(12, 2) + kKreska + razem.rabat.str(11, 2) + kKreska + razem.vat.str(10, 2);
    l.podpowiedz = S("ENTER:Towary w grupie      :F2:Wydruk zetawienia      :F10:Rezygnacja i powrót"_mz);
    l.klawisze = {key::F2};
    const std::vector<core::TytulKolumny> kolumny = {{"NR"}, {"NAZWA GRUPY"}, {"ILE"}, {S("WARTOŚĆ"_mz)},
                                                     {"RABAT"},  {"VAT/RAB."}};
    while (true) {
        Wybor w = pokaz_liste(l);
        if (w.pozycja == 0) break;
        l.start = w.pozycja;
        // F2 prints the list with the totals row and keeps it open; any other chosen row opens
        // that group's goods.
        if (w.klawisz == key::F2) {
            drukuj(naglowek, l.wiersze, kolumny,
                   {{"", "Razem:", std::to_string(razem.linie), razem.wartosc.str(12, 2), razem.rabat.str(11, 2),
                     razem.vat.str(10, 2)}});
            continue;
        }
        const GrupaRabatow& g = grupy[static_cast<std::size_t>(w.pozycja - 1)];
        RABATY_W_GRUPIE(g, naglowek);
    }
    core::REST_EK(zapis);
}

}  // namespace torva::sales
