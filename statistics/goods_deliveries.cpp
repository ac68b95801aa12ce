/*
 * Computes, over a period and a range of groups or suppliers, each goods card's incoming,
 * outgoing, sold and returned quantity and value. The figures come from the shop's card table and
 * turnover table, and each range line gets totals. policz_dostawy builds the figures.
 * dostawy_okresu writes them to a station scratch table and shows the line totals, which can be
 * re-sorted by column, printed, or opened per line with T_G. DOSTAWY_TOWAROW passes dostawy_okresu
 * to stock::analiza_okresu, which supplies the period. ODCZYT_KAS.lista is cleared during the
 * calculation, set true while the report is shown, and put back to its earlier value on every
 * exit.
 */
#include "statistics/goods_deliveries.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "statistics/choosers.h"
#include "statistics/report_kit.h"
#include "statistics/shop_records.h"
#include "statistics/station_table.h"
#include "stock/analysis_kit.h"
#include "stock/repricing_kit.h"
#include "stock/table_place.h"
#include "stock/turnover_pass.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <unordered_map>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_right;

// The order of the tests matters. Any RO starting with P or p counts as income before TRESC is
// looked at, so a P row with TRESC "ZWROT" is income. Otherwise TRESC "VEDUV" or "ZWROT" decides
// sale or return, R or r means outgoing, and everything else is ignored. An empty RO is treated as
// a blank.
RodzajOperacji rodzaj_operacji(std::string_view ro, std::string_view tresc) {
    const char r = ro.empty() ? ' ' : ro[0];
    if (r == 'p' || r == 'P') return RodzajOperacji::Przychod;
    if (tresc == "VEDUV") return RodzajOperacji::Sprzedaz;
    if (tresc == "ZWROT") return RodzajOperacji::Zwrot;
    if (r == 'r' || r == 'R') return RodzajOperacji::Rozchod;
    return RodzajOperacji::Zadna;
}

std::optional<DostawyTowarow> policz_dostawy(const sys::Date& od, const sys::Date& do_,
                                             const catalogue::ZakresDanych& zakres) {
    const auto& r = core::rs();
    TabeleRaportu tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    // If either table fails to open, there is no result.
    if (!ma || !ob) return std::nullopt;
    // karty holds one vector of cards per range entry and is indexed alongside zakres.pozycje
    // below.
    const auto karty = stock::karty_zakresu(*ma, zakres.uklad, zakres.pozycje);

    std::unordered_map<std::string, TowarDostaw> towary;
    // The map is keyed by card code, so a code that appears under two range entries shares one
    // TowarDostaw.
    for (const auto& g : karty)
        for (const auto& k : g) towary[k.kod] = TowarDostaw{k.kod, k.grupa, k.dostawca, k.nazwa, {}, {}, {}, {}, {}};
    {
        const int f_kod = ma->field_or_throw("KOD"), f_jm = ma->field_or_throw("JEDNOSTKA");
        stock::Polozenie pol(*ma);
        ma->set_order(0);
        // Units are filled in by a separate pass over the whole card table, only for codes already
        // in the map.
        for (ma->go_top(); !ma->eof(); ma->skip()) {
            auto it = towary.find(std::string(ma->raw(f_kod)));
            if (it != towary.end()) it->second.jednostka = ma->text(f_jm);
        }
    }
    {
        const int f_kod = ob->field_or_throw("KOD"),
                  f_ro = ob->field_or_throw("RO"), f_tr = ob->field_or_throw("TRESC"),
                  f_il = ob->field_or_throw("ILOSC"), f_cd = ob->field_or_throw("CENA_D");
        stock::Polozenie pol(*ob);
        obrot_okresu(*ob, od.text(), do_.text(), [&](const xbase::Table& x) {
            const RodzajOperacji rodzaj = rodzaj_operacji(x.raw(f_ro), x.raw(f_tr));
            if (rodzaj == RodzajOperacji::Zadna) return;
            auto it = towary.find(std::string(x.raw(f_kod)));
            if (it == towary.end()) return;
            const Decimal il = Decimal::from_field(x, f_il);
            // The value is quantity times CENA_D, rounded to 2 places. For example, 3 × 1.234 =
            // 3.702 gives 3.70.
            const Decimal w = (il * Decimal::from_field(x, f_cd)).rounded(2);
            TowarDostaw& t = it->second;
            IloscWartosc& cel = rodzaj == RodzajOperacji::Przychod  ? t.przychody
                                : rodzaj == RodzajOperacji::Sprzedaz ? t.sprzedaz
                                : rodzaj == RodzajOperacji::Zwrot    ? t.zwroty
                                                                     : t.rozchody;
            // Returns are subtracted, so a positive return quantity accumulates as a negative
            // figure in zwroty.
            if (rodzaj == RodzajOperacji::Zwrot) {
                cel.ilosc -= il;
                cel.wartosc -= w;
            } else {
                cel.ilosc += il;
                cel.wartosc += w;
            }
        });
    }

    DostawyTowarow d;
    d.uklad = zakres.uklad;
    for (std::size_t i = 0; i < zakres.pozycje.size(); ++i) {
        LiniaDostaw l;
        l.klucz = zakres.pozycje[i].klucz;
        l.nazwa = zakres.pozycje[i].nazwa;
        for (const auto& k : karty[i]) {
            TowarDostaw& t = towary[k.kod];
            // Cards whose four quantities are all zero are left out of the line, together with any
            // values they carry.
            if (t.przychody.ilosc.is_zero() && t.rozchody.ilosc.is_zero() && t.sprzedaz.ilosc.is_zero() &&
                t.zwroty.ilosc.is_zero())
                continue;
            l.przychody += t.przychody.wartosc;
            l.rozchody += t.rozchody.wartosc;
            l.sprzedaz += t.sprzedaz.wartosc;
            l.zwroty += t.zwroty.wartosc;
            l.towary.push_back(t);
        }
        // The report totals are the sums of the line totals.
        d.przychody += l.przychody;
        d.rozchody += l.rozchody;
        d.sprzedaz += l.sprzedaz;
        d.zwroty += l.zwroty;
        d.linie.push_back(std::move(l));
    }
    return d;
}

namespace {

std::string wiersz_sumy(const DostawyTowarow& d, const LiniaDostaw& l) {
    // In the group layout the name is padded to 24 characters. In the supplier layout it is padded
    // to 20 and followed by 4 blanks, so both widths come to 24.
    const std::string nazwa = d.uklad == 1 ? pad_right(l.nazwa, 24) : pad_right(l.nazwa, 20) + "    ";
    return nazwa.substr(0, 24) + kK + stock::obraz(l.przychody, 2, "@Z 99999999.99") + kK +
           stock::obraz(l.rozchody, 2, "@Z 999999.99") + kK + stock::obraz(l.sprzedaz, 2, "@Z 99999999.99") +
           kK + stock::obraz(l.zwroty, 2, "@Z 999999.99");
}

// The scratch table <S><station>.DBF, one row per card with a quantity,
// indexed by group or supplier and name.
void wypelnij_robocza(TabelaStacji& robocza, const DostawyTowarow& d) {
    xbase::Table* t = robocza.tabela();
    if (!t) return;
    for (const auto& l : d.linie)
        for (const auto& w : l.towary) {
            t->append_blank();
            int f = 0;
            // f++ writes fields by position, so this order must match the column definitions in
            // dostawy_okresu: five text fields, then a quantity and a value for each of the four
            // kinds.
            for (const std::string* s : {&w.kod, &w.numer, &w.dostawca, &w.nazwa, &w.jednostka}) t->set_text(f++, *s);
            for (const IloscWartosc* iw : {&w.przychody, &w.rozchody, &w.sprzedaz, &w.zwroty}) {
                iw->ilosc.to_field(*t, f++);
                iw->wartosc.to_field(*t, f++);
            }
        }
    // The index expression depends on the layout: NUMER + NAZWA for groups, DOSTAWCA + NAZWA
    // otherwise. The table is closed once filled.
    t->create_tag("", d.uklad == 1 ? "NUMER + NAZWA" : "DOSTAWCA + NAZWA");
    robocza.zamknij();
}

// T_G's condensed print of a line's goods: 137 columns.
void drukuj_towary(const LiniaDostaw& l, const std::string& okres) {
    core::TabelaDoDruku d;
    d.naglowek = {{"Z"}, {S("OKRES OD ") + okres}};
    d.tytul = l.nazwa;
    d.wierszy_na_stronie = 60;
    d.tytuly_kolumn = {{"TOWAR"}, {"J.M"},
                       {"PRZYCHODY", S("ILOŚĆ"_mz)}, {"", S("WARTOŚĆ"_mz)},
                       {"ROZCHODY", S("ILOŚĆ"_mz)}, {"", S("WARTOŚĆ"_mz)},
                       {S("SPRZEDAŻ"_mz), S("ILOŚĆ"_mz)}, {"", S("WARTOŚĆ"_mz)},
                       {"ZWROTY", S("ILOŚĆ"_mz)}, {"", S("WARTOŚĆ"_mz)}};
    // suma[0] to suma[3] follow the order of the four pointers in the loop: income, outgoing,
    // sales, returns.
    IloscWartosc suma[4];
    for (const auto& w : l.towary) {
        std::string wiersz = pad_right(w.nazwa, 30).substr(0, 30) + kK + pad_right(w.jednostka, 3) + kK;
        int i = 0;
        for (const IloscWartosc* iw : {&w.przychody, &w.rozchody, &w.sprzedaz, &w.zwroty}) {
            wiersz += stock::obraz(iw->ilosc, 3, "@Z 9999999.999") + kK + stock::obraz(iw->wartosc, 2, "@Z 99999999.99") +
                      (i < 3 ? kK : "");
            suma[i].ilosc += iw->ilosc;
            suma[i].wartosc += iw->wartosc;
            ++i;
        }
        d.wiersze.push_back(wiersz);
    }
    std::vector<std::string> razem{"RAZEM", ""};
    for (const auto& s : suma) {
        razem.push_back(stock::obraz(s.ilosc, 3, "@Z 9999999.999"));
        razem.push_back(stock::obraz(s.wartosc, 2, "@Z 99999999.99"));
    }
    d.sumy = {razem};
    core::DRUKUJ_TAB(d);
}

// T_G: the goods of a line; Enter shows an item's four figures.
void T_G(const LiniaDostaw& l, const std::string& okres) {
    if (l.towary.empty()) {
        core::KOMUNIK({S("Brak pozycji przychodów i rozchodów"_mz)});
        return;
    }
    std::vector<std::string> w;
    for (const auto& t : l.towary)
        w.push_back(pad_right(t.nazwa, 30).substr(0, 30) + kK + stock::obraz(t.przychody.wartosc, 2, "@Z 99 999 999.99") +
                    kK + stock::obraz(t.sprzedaz.wartosc, 2, "@Z 99 999 999.99"));
    // start remembers the row, so coming back from the details lands on the same item.
    int start = 1;
    for (;;) {
        const auto wb = stock::lista(
            10, 7, 19, 72, S("            TOWAR                PRZYCHÓD      SPRZEDAŻ"_mz), w,
            S("ENTER:Więcej szczegółów     :F2:Wydruk towarów tej grupy :F10:Rezygnacja i powrót"_mz), {key::F2}, start);
        if (wb.klawisz == key::F2) {
            drukuj_towary(l, okres);
            continue;
        }
        // Position 0, with no F2, leaves the goods list.
        if (wb.pozycja == 0) return;
        start = wb.pozycja;
        const TowarDostaw& t = l.towary[static_cast<std::size_t>(wb.pozycja - 1)];
        std::vector<std::string> linie{S("OPERACJA     ILOŚĆ      WARTOŚĆ"_mz)};
        const std::pair<std::string, const IloscWartosc*> wiersze[] = {{S("Przychody"), &t.przychody},
                                                                       {S("Rozchody"), &t.rozchody},
                                                                       {S("Sprzedaż"_mz), &t.sprzedaz},
                                                                       {S("Zwroty"), &t.zwroty}};
        for (const auto& [nazwa, iw] : wiersze)
            linie.push_back(pad_right(nazwa, 9) + stock::obraz(iw->ilosc, 3, "@Z 9999999.999") +
                            stock::obraz(iw->wartosc, 2, "@Z 99999999.99"));
        // The saved area returned by PODPO is restored once the message box is closed.
        core::SavedArea pod = core::PODPO("ENTER - Powrót"_mz, true, true);
        core::KOMUNIK(linie, "W+/B");
        core::REST_EK(pod);
    }
}

void drukuj_zestawienie(const DostawyTowarow& d, const std::vector<std::string>& wiersze, const std::string& okres) {
    core::TabelaDoDruku t;
    t.naglowek = {{"Z"}, {S("OKRES ") + okres}};
    t.wierszy_na_stronie = 60;
    t.tytuly_kolumn = {{d.uklad == 1 ? S("GRUPA TOWARÓW"_mz) : S("DOSTAWCA")},
                       {d.uklad == 1 ? S("DOSTAWY") : S("DOSTAWCY")},
                       {"ROZCHODY"},
                       {S("SPRZEDAŻ"_mz)},
                       {"ZWROTY"}};
    t.wiersze = wiersze;
    t.sumy = {{"RAZEM", stock::obraz(d.przychody, 2, "@Z 99999999.99"), stock::obraz(d.rozchody, 2, "@Z 999999.99"),
               stock::obraz(d.sprzedaz, 2, "@Z 99999999.99"), stock::obraz(d.zwroty, 2, "@Z 999999.99")}};
    core::DRUKUJ_TAB(t);
}


// The report over its period (the opening puts the screen back).
void dostawy_okresu(const sys::Date& od, const sys::Date& do_) {
    const auto zakres = stock::zakres_danych();
    if (!zakres) return;
    auto& r = core::rs();
    // The earlier flag value is kept so every exit can put it back.
    const bool byl_odczyt = r.ODCZYT_KAS.lista;
    r.ODCZYT_KAS.lista = false;
    std::optional<DostawyTowarow> d = pod_czekaj(20, " OBLICZANIE", [&] { return policz_dostawy(od, do_, *zakres); });
    if (!d) {
        r.ODCZYT_KAS.lista = byl_odczyt;
        return;
    }
    // These columns must stay in the order that wypelnij_robocza writes them.
    TabelaStacji robocza({{"KOD", 'C', 5, 0},       {"NUMER", 'C', 3, 0},       {"DOSTAWCA", 'C', 5, 0},
                          {"NAZWA", 'C', 30, 0},    {"JEDNOSTKA", 'C', 3, 0},   {"P_ILOSC", 'N', 12, 3},
                          {"P_WARTOSC", 'N', 12, 2}, {"R_ILOSC", 'N', 12, 3},   {"R_WARTOSC", 'N', 12, 2},
                          {"S_ILOSC", 'N', 12, 3},  {"S_WARTOSC", 'N', 12, 2},  {"Z_ILOSC", 'N', 12, 3},
                          {"Z_WARTOSC", 'N', 12, 2}});
    if (!robocza.tabela()) {
        r.ODCZYT_KAS.lista = byl_odczyt;
        return;
    }
    wypelnij_robocza(robocza, *d);
    // The flag is set true only after the scratch table has been filled.
    r.ODCZYT_KAS.lista = true;
    const std::string okres = stock::data_pokaz(od) + " - " + stock::data_pokaz(do_);
    auto& s = console::console().screen();
    int kolumna = 0, start = 1;
    for (;;) {
        // GRUPAMI: the name ascending, the figures descending.
        std::stable_sort(d->linie.begin(), d->linie.end(), [&](const LiniaDostaw& a, const LiniaDostaw& b) {
            switch (kolumna) {
                case 1: return a.przychody > b.przychody;
                case 2: return a.rozchody > b.rozchody;
                case 3: return a.sprzedaz > b.sprzedaz;
                case 4: return a.zwroty > b.zwroty;
                default: return a.nazwa < b.nazwa;
            }
        });
        std::vector<std::string> wiersze;
        for (const auto& l : d->linie) wiersze.push_back(wiersz_sumy(*d, l));
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(4, " " + okres + " ");
        s.put(20, 31,
              stock::obraz(d->przychody, 2, "@Z 99999999.99") + kK + stock::obraz(d->rozchody, 2, "@Z 999999.99") +
                  kK + stock::obraz(d->sprzedaz, 2, "@Z 99999999.99") + kK +
                  stock::obraz(d->zwroty, 2, "@Z 999999.99"),
              console::parse_colour("GR+/BG"));
        // The callback shows the cursor position out of the line count, and the line's number of
        // goods, in red when that number is zero.
        const auto pokaz_liczbe = [&](int pozycja) {
            const auto& l = d->linie[static_cast<std::size_t>(pozycja - 1)];
            s.put(21, 6, " " + std::to_string(pozycja) + "/" + std::to_string(d->linie.size()) + " ",
                  console::parse_colour("W+/N"));
            s.put(21, 20, S("TOWARÓW "_mz) + core::pad_left(std::to_string(l.towary.size()), 5),
                  console::parse_colour(l.towary.empty() ? "W+/R" : "W+/N"));
        };
        const auto wb = stock::lista(
            5, 3, 18, 76,
            d->uklad == 1 ? S("         GRUPA            PRZYCHODY  ROZCHODY    SPRZEDAŻ   ZWROTY"_mz)
                          : S("        DOSTAWCA          PRZYCHODY  ROZCHODY    SPRZEDAŻ   ZWROTY"_mz),
            wiersze,
            S("ENTER:Lista towarów :→:Przesuń w prawo :←:Przesuń w lewo :F2:Wydruk zest.:F10:Koniec"_mz),
            {key::Left, key::Right, key::F2}, start, pokaz_liczbe);
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // przesun_kolumne moves kolumna among 5 columns. When it returns true the cursor goes
            // back to the first row; otherwise it stays on the current row, at least row 1.
            start = przesun_kolumne(kolumna, 5, wb.klawisz == key::Right) ? 1 : std::max(1, wb.pozycja);
            continue;
        }
        if (wb.klawisz == key::F2) {
            drukuj_zestawienie(*d, wiersze, okres);
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        // The list rows were built from the sorted linie, so the chosen position indexes the same
        // line.
        T_G(d->linie[static_cast<std::size_t>(wb.pozycja - 1)], okres);
    }
    r.ODCZYT_KAS.lista = byl_odczyt;
}

}  // namespace

// The period and the opening screen come from stock::analiza_okresu, which calls dostawy_okresu.
void DOSTAWY_TOWAROW() { stock::analiza_okresu(S(" DOSTAWY TOWARÓW "_mz), dostawy_okresu); }

}  // namespace torva::statistics
