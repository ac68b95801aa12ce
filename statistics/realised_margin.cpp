/*
 * Computes a shop's realised margin over a period for the chosen range lines (statistical groups
 * or suppliers) from the sales rows of its turnover, and browses the result. SPRZEDAZ_MARZA runs
 * marza_okresu for the period. marza_okresu calls policz_marze, copies the items into a scratch
 * station table with three orders, and shows one row per line with sortable columns, running
 * totals and letter search. From a line, Enter lists its items in MARZA_ASO, and D or G opens
 * MARZA_SZCZEGOLY, which splits the line by the other dimension through podzial_marzy and leads to
 * the items again; Enter on an item shows its card's turnover.
 */
#include "statistics/realised_margin.h"

#include "statistics/choosers.h"
#include "statistics/report_kit.h"
#include "statistics/shop_records.h"
#include "statistics/station_table.h"
#include "statistics/turnover_view.h"

#include "catalogue/prices.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "stock/turnover_pass.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <unordered_map>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

// Sums, for each card of the range, the period's sales rows as sales value, quantity and margin,
// then totals them per range line. Returns nullopt when either table will not open.
std::optional<MarzaSklepu> policz_marze(const sys::Date& od, const sys::Date& do_,
                                        const catalogue::ZakresDanych& zakres) {
    const auto& r = core::rs();
    TabeleRaportu tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    if (!ma || !ob) return std::nullopt;
    const auto karty = stock::karty_zakresu(*ma, zakres.uklad, zakres.pozycje);

    struct Suma {
        Decimal sprzedaz{0, 2}, ilosc{0, 3}, marza{0, 2};
    };
    std::unordered_map<std::string, Suma> sumy;
    // Every range card gets an entry up front, so the find below ignores turnover rows of cards
    // outside the range.
    for (const auto& g : karty)
        for (const auto& k : g) sumy[k.kod];
    {
        const int f_kod = ob->field_or_throw("KOD"),
                  f_tr = ob->field_or_throw("TRESC"), f_il = ob->field_or_throw("ILOSC"),
                  f_cd = ob->field_or_throw("CENA_D"), f_cz = ob->field_or_throw("CENA_Z"),
                  f_vat = ob->field_or_throw("VAT"), f_roz = ob->field_index("ROZNICA");
        stock::Polozenie pol(*ob);
        obrot_okresu(*ob, od.text(), do_.text(), [&](const xbase::Table& x) {
            // Only rows whose TRESC is "VEDUV" are counted.
            if (x.raw(f_tr) != "VEDUV") return;
            auto it = sumy.find(std::string(x.raw(f_kod)));
            if (it == sumy.end()) return;
            const Decimal il = Decimal::from_field(x, f_il);
            Decimal wartosc = (il * Decimal::from_field(x, f_cd)).rounded(2);
            // ROZNICA is optional: a negative index means the table lacks it, and the value then
            // stays quantity × price.
            if (f_roz >= 0) wartosc += Decimal::from_field(x, f_roz);
            const Decimal koszt = (il * Decimal::from_field(x, f_cz)).rounded(2);
            const Decimal vat = catalogue::wartosc_vat(ALLTRIM(x.raw(f_vat)));
            // The price holds VAT, so the tax is value × rate / (100 + rate); e.g. 123.00 at 23
            // gives 2829 / 123 = 23.00, and with a cost of 80.00 the margin is 123.00 - 80.00 -
            // 23.00 = 20.00.
            const Decimal podatek = Decimal::divide(wartosc * vat, kSto + vat, 2);
            it->second.ilosc += il;
            it->second.sprzedaz += wartosc;
            it->second.marza += wartosc - koszt - podatek;
        });
    }

    MarzaSklepu w;
    w.uklad = zakres.uklad;
    // Shares of the total are worked out only when zakres.wszystkie is set.
    w.udzialy = zakres.wszystkie;
    for (std::size_t i = 0; i < zakres.pozycje.size(); ++i) {
        LiniaMarzy l;
        l.klucz = zakres.pozycje[i].klucz;
        l.nazwa = zakres.pozycje[i].nazwa;
        // karty[i] holds the cards of position i, in the same order as zakres.pozycje.
        for (const auto& k : karty[i]) {
            const Suma& s = sumy[k.kod];
            // Cards with no sales, or a net negative value, are left out of the line.
            if (s.sprzedaz.sign() <= 0) continue;
            PozycjaMarzy p{k.kod, k.nazwa, k.grupa, k.dostawca, s.sprzedaz, s.ilosc, s.marza,
                           Decimal::divide(s.marza * kSto, s.sprzedaz, 3)};
            l.sprzedaz += p.sprzedaz;
            l.marza += p.marza;
            l.pozycje.push_back(std::move(p));
        }
        // A line with no items left is not shown and adds nothing to the totals.
        if (l.sprzedaz.is_zero() && l.marza.is_zero()) continue;
        l.procent = Decimal::divide(l.marza * kSto, l.sprzedaz, 2);
        w.sprzedaz += l.sprzedaz;
        w.marza += l.marza;
        w.linie.push_back(std::move(l));
    }
    w.procent = Decimal::divide(w.marza * kSto, w.sprzedaz, 2);
    if (w.udzialy)
        for (auto& l : w.linie) {
            l.udzial_sprzedazy = Decimal::divide(l.sprzedaz * kSto, w.sprzedaz, 2);
            l.udzial_marzy = Decimal::divide(l.marza * kSto, w.marza, 2);
        }
    return w;
}

namespace {

// What an item is broken down by: its supplier's short code, or its group
// number in the one form of the number (the register's names are keyed so).
std::string klucz_podzialu(const PozycjaMarzy& p, int uklad) {
    // With uklad 1 the lines are groups and the breakdown goes by supplier; otherwise the lines
    // are suppliers and the breakdown goes by group.
    return uklad == 1 ? p.dostawca : core::klucz_numeru(p.grupa, 3);
}

}  // namespace

// Splits a line's items by klucz_podzialu, summing sales and margin per key. Each part's share is
// its margin as a percentage of the line's item margin, e.g. 30.00 of 120.00 gives 25.00. The
// parts come out ordered by key.
std::vector<PodzialMarzy> podzial_marzy(const LiniaMarzy& linia, int uklad) {
    std::map<std::string, PodzialMarzy> m;
    Decimal razem{0, 2};
    for (const auto& p : linia.pozycje) {
        const std::string k = klucz_podzialu(p, uklad);
        auto& d = m[k];
        d.klucz = k;
        d.sprzedaz += p.sprzedaz;
        d.marza += p.marza;
        razem += p.marza;
    }
    std::vector<PodzialMarzy> w;
    for (auto& [k, d] : m) {
        d.udzial = Decimal::divide(d.marza * kSto, razem, 2);
        w.push_back(d);
    }
    return w;
}

namespace {


// The scratch table <STACJA>.DBF of the shop directory with its three
// orders for the layout, one record per card with sales.
void wypelnij_robocza(TabelaStacji& robocza, const MarzaSklepu& m) {
    xbase::Table* t = robocza.tabela();
    if (!t) return;
    for (const auto& l : m.linie)
        for (const auto& p : l.pozycje) {
            // Fields are written by position, so this order must match the field list given to
            // TabelaStacji in marza_okresu: KOD, NAZWA, SPRZEDAZ, ILOSC, GRUPA, MARZA, PROCENT,
            // DOSTAWCA.
            t->append_blank();
            t->set_text(0, p.kod);
            t->set_text(1, p.nazwa);
            p.sprzedaz.to_field(*t, 2);
            p.ilosc.to_field(*t, 3);
            t->set_text(4, p.grupa);
            p.marza.to_field(*t, 5);
            p.procent.to_field(*t, 6);
            t->set_text(7, p.dostawca);
        }
    // SZCZEGOLY is unique, keeping one index entry per group and supplier pair; the other two
    // orders list items under the layout's key and then by name.
    xbase::TagOptions jedyny;
    jedyny.unique = true;
    if (m.uklad == 1) {
        t->create_tag("SZCZEGOLY", "GRUPA + DOSTAWCA", jedyny);
        t->create_tag("DOSTAWCA", "GRUPA + DOSTAWCA + NAZWA");
        t->create_tag("GRUPA", "GRUPA + NAZWA");
    } else {
        t->create_tag("SZCZEGOLY", "DOSTAWCA + GRUPA", jedyny);
        t->create_tag("GRUPA", "DOSTAWCA + GRUPA + NAZWA");
        t->create_tag("DOSTAWCA", "DOSTAWCA + NAZWA");
    }
    // The table is closed once it is filled and indexed.
    robocza.zamknij();
}

std::string wiersz_linii(const MarzaSklepu& m, const LiniaMarzy& l, int lp) {
    // Group lines show their group number and supplier lines their position on screen; shares are
    // blank when they were not computed.
    const std::string nr = m.uklad == 1 ? pad_left(ALLTRIM(l.klucz), 3) : pad_left(std::to_string(lp), 3);
    auto udz = [&](const Decimal& d) { return m.udzialy ? d.str(6, 2) : std::string(6, ' '); };
    return nr + kK + pad_right(l.nazwa, 22).substr(0, 22) + kK + l.sprzedaz.str(12, 2) + kK +
           udz(l.udzial_sprzedazy) + kK + l.marza.str(11, 2) + kK + l.procent.str(6, 2) + kK +
           udz(l.udzial_marzy);
}

std::string wiersz_razem(const MarzaSklepu& m) {
    // Both share columns of the total are 100.00, since every line's share is taken of these
    // totals.
    return pad_right("RAZEM", 26) + kK + m.sprzedaz.str(12, 2) + kK + "100.00" + kK +
           m.marza.str(11, 2) + kK + m.procent.str(6, 2) + kK + "100.00";
}

std::string okres_tekst(const sys::Date& od, const sys::Date& do_) {
    return stock::data_pokaz(od) + " - " + stock::data_pokaz(do_);
}

// The barcodes of the current shop's cards by their trimmed code.
std::unordered_map<std::string, std::string> kody_kasowe() {
    // Maps trimmed card codes to trimmed barcodes; on a duplicate code the first card in order 0
    // wins.
    std::unordered_map<std::string, std::string> w;
    const auto& r = core::rs();
    TabeleRaportu tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    if (!ma) return w;
    stock::Polozenie pol(*ma);
    ma->set_order(0);
    const int f_kod = ma->field_or_throw("KOD"), f_kk = ma->field_or_throw("KOD_KASA");
    for (ma->go_top(); !ma->eof(); ma->skip())
        if (!ma->deleted()) w.emplace(ALLTRIM(ma->raw(f_kod)), ALLTRIM(ma->raw(f_kk)));
    return w;
}

// MARZA_ASO: the items of a line (or of one breakdown line), shares against
// the reference margin; P_MARZA sorts them, F2 prints.
void MARZA_ASO(std::vector<PozycjaMarzy> pozycje, const std::string& tytul, const Decimal& odniesienie,
               const std::string& okres) {
    // With no items there is nothing to browse, so only a message is shown.
    if (pozycje.empty()) {
        core::KOMUNIK({S("Brak danych")});
        return;
    }
    // LADUJ_MARZA: an item line.
    auto wiersz = [&](const PozycjaMarzy& p) {
        return pad_right(p.nazwa, 26).substr(0, 26) + kK + p.ilosc.str(10, 3) + kK + p.sprzedaz.str(11, 2) +
               kK + p.marza.str(10, 2) + kK + Decimal::divide(p.marza * kSto, p.sprzedaz, 2).str(7, 2) + kK +
               Decimal::divide(p.marza * kSto, odniesienie, 2).str(7, 2);
    };
    // Barcodes are loaded once for the status line rather than on each cursor move.
    const auto kody = kody_kasowe();
    auto& ekran = console::console().screen();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    int kolumna = 0, start = 1;
    for (;;) {
        // Re-sorted by the chosen column on every pass; the sort is stable, so ties keep the
        // previous order. Column 5 (share) sorts like the margin, since both divide the margin by
        // the same number.
        std::stable_sort(pozycje.begin(), pozycje.end(), [&](const PozycjaMarzy& a, const PozycjaMarzy& b) {
            switch (kolumna) {
                case 1: return a.ilosc > b.ilosc;
                case 2: return a.sprzedaz > b.sprzedaz;
                case 3:
                case 5: return a.marza > b.marza;
                case 4: return a.procent > b.procent;
                default: return a.nazwa < b.nazwa;
            }
        });
        std::vector<std::string> w;
        for (const auto& p : pozycje) w.push_back(wiersz(p));
        core::SROD(1, tytul);
        const auto wb = stock::lista(2, 1, 21, 78,
                                     S("NAZWA                       ILOŚĆ     SPRZEDAŻ     MARŻA   %MARŻY  UDZIAŁ"_mz), w,
                                     S("ENTER:Ta kartoteka :→:Przesuń w prawo :←:Przesuń w lewo:F2:Wydruk zest.:F10:Koniec"_mz),
                                     {key::Left, key::Right, key::F2}, start, [&](int p) {
                                         // The position, the item's codes and the sums of lines 1 to p.
                                         const PozycjaMarzy& x = pozycje[static_cast<std::size_t>(p - 1)];
                                         // E.g. at row 3 of 40 the line shows " 3/40" and the
                                         // code; the barcode is added only when it is longer than
                                         // seven characters.
                                         std::string t = " " + std::to_string(p) + "/" + std::to_string(pozycje.size()) +
                                                         "  " + ALLTRIM(x.kod);
                                         const auto k = kody.find(ALLTRIM(x.kod));
                                         if (k != kody.end() && k->second.size() > 7) t += "  " + k->second;
                                         Decimal il{0, 3}, sp{0, 2}, mr{0, 2};
                                         // Running totals of the rows from the top down to the
                                         // cursor, in the current order.
                                         for (int i = 0; i < p; ++i) {
                                             il += pozycje[static_cast<std::size_t>(i)].ilosc;
                                             sp += pozycje[static_cast<std::size_t>(i)].sprzedaz;
                                             mr += pozycje[static_cast<std::size_t>(i)].marza;
                                         }
                                         ekran.put(22, 1, pad_right(t, 78), console::parse_colour("W+/N"));
                                         ekran.put(23, 1,
                                                   pad_right(S("RAZEM DO POZYCJI ") + std::to_string(p), 26) + kK +
                                                       il.str(10, 3) + kK + sp.str(11, 2) + kK + mr.str(10, 2) +
                                                       kK + Decimal::divide(mr * kSto, sp, 2).str(7, 2) + kK +
                                                       Decimal::divide(mr * kSto, odniesienie, 2).str(7, 2),
                                                   console::parse_colour("W+/N"));
                                     });
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // When przesun_kolumne reports a change the cursor goes to the first row; otherwise it
            // stays where it was.
            start = przesun_kolumne(kolumna, 6, wb.klawisz == key::Right) ? 1 : std::max(1, wb.pozycja);
            continue;
        }
        if (wb.klawisz == key::F2) {
            core::TabelaDoDruku d;
            d.naglowek = {{"F"}, {"Z"}, {tytul}, {okres}};
            d.tytul = S("ZREALIZOWANA MARŻA"_mz);
            d.tytuly_kolumn = {{"NAZWA"}, {S("ILOŚĆ"_mz)}, {S("SPRZEDAŻ"_mz)}, {S("MARŻA"_mz)}, {S("% MAR."_mz)}, {S("% UDZ."_mz)}};
            d.wiersze = w;
            Decimal s{0, 2};
            for (const auto& p : pozycje) s += p.sprzedaz;
            // The margin total printed is the reference, which at both callers equals the sum of
            // these items' margins; its percent is taken against total sales.
            d.sumy = {{"RAZEM", s.str(11, 2), odniesienie.str(10, 2), Decimal::divide(odniesienie * kSto, s, 2).str(7, 2)}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        // Position 0 means the list was left, so the screen is restored.
        if (wb.pozycja == 0) {
            core::REST_EK(zapis);
            return;
        }
        start = wb.pozycja;
        // Enter shows the turnover of the chosen item's card, then the list comes back on the same
        // row.
        obrot_skrocony_karty(pozycje[static_cast<std::size_t>(wb.pozycja - 1)].kod);
    }
}

// MARZA_SZCZEGOLY: a line's breakdown into its suppliers (groups).
void MARZA_SZCZEGOLY(const MarzaSklepu& m, const LiniaMarzy& l, const std::map<std::string, std::string>& nazwy,
                     const std::string& okres) {
    auto podzial = podzial_marzy(l, m.uklad);
    auto nazwa = [&](const PodzialMarzy& p) {
        auto it = nazwy.find(p.klucz);
        return it == nazwy.end() ? ALLTRIM(p.klucz) : it->second;
    };
    // Parts are first ordered by the name they show: the register's name, or the trimmed key when
    // the register has none.
    std::stable_sort(podzial.begin(), podzial.end(),
                     [&](const PodzialMarzy& a, const PodzialMarzy& b) { return nazwa(a) < nazwa(b); });
    int kolumna = 0, start = 1;
    for (;;) {
        std::stable_sort(podzial.begin(), podzial.end(), [&](const PodzialMarzy& a, const PodzialMarzy& b) {
            switch (kolumna) {
                case 1: return a.sprzedaz > b.sprzedaz;
                case 2: return a.marza > b.marza;
                case 3: return a.udzial > b.udzial;
                default: return nazwa(a) < nazwa(b);
            }
        });
        std::vector<std::string> w;
        for (const auto& p : podzial)
            w.push_back(pad_right(nazwa(p), 20).substr(0, 20) + kK + p.sprzedaz.str(10, 2) + kK +
                        p.marza.str(10, 2) + kK + p.udzial.str(7, 2));
        const auto wb = stock::lista(12, 14, 20, 66,
                                     m.uklad == 1 ? S("      DOSTAWCA        SPRZEDAŻ     MARŻA   %UDZIAŁ"_mz)
                                                  : S("   GRUPA TOWARÓW      SPRZEDAŻ     MARŻA   %UDZIAŁ"_mz),
                                     w, S("ENTER:Lista towarów :←→:Zmiana kolumny :F10:Powrót"_mz), {key::Left, key::Right},
                                     start);
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            start = przesun_kolumne(kolumna, 4, wb.klawisz == key::Right) ? 1 : std::max(1, wb.pozycja);
            continue;
        }
        if (wb.pozycja == 0) return;
        start = wb.pozycja;
        const PodzialMarzy& p = podzial[static_cast<std::size_t>(wb.pozycja - 1)];
        std::vector<PozycjaMarzy> poz;
        // The chosen part's items are picked again by the same key, and the part's margin becomes
        // the reference for their shares.
        for (const auto& x : l.pozycje)
            if (klucz_podzialu(x, m.uklad) == p.klucz) poz.push_back(x);
        MARZA_ASO(std::move(poz), m.uklad == 1 ? S(" DOSTAWCA : "_mz) + nazwa(p) : nazwa(p), p.marza, okres);
    }
}

// The names of the suppliers (by SKROT) or of the groups (by NUMER) that a
// breakdown shows.
std::map<std::string, std::string> nazwy_podzialu(int uklad) {
    // Without the register the map stays empty and the screens show the raw keys; group numbers
    // are normalized the same way as in klucz_podzialu.
    std::map<std::string, std::string> w;
    TabeleRaportu tab;
    xbase::Table* t = uklad == 1 ? tab.otworz(core::ROZNICE() + "DOSTAWCA", "M_DOSTAWCA", false)
                                 : tab.otworz(core::GR_ROZNICE() + "GRUPY", "M_GRUPY", false);
    if (!t) return w;
    const int f_k = t->field_or_throw(uklad == 1 ? "SKROT" : "NUMER");
    const int f_n = t->field_or_throw(uklad == 1 ? "NAZWA" : "PELNA_NAZ");
    t->set_order(0);
    for (t->go_top(); !t->eof(); t->skip())
        if (!t->deleted()) w.emplace(uklad == 1 ? t->text(f_k) : core::klucz_numeru(t->raw(f_k), 3), ALLTRIM(t->text(f_n)));
    return w;
}

void drukuj_zestawienie(const MarzaSklepu& m, const std::vector<std::string>& wiersze, const std::string& okres) {
    core::TabelaDoDruku d;
    d.naglowek = {{"F"}, {"Z"}, {m.uklad == 1 ? S("Wg grup statystycznych") : S("Wg dostawców"_mz)}};
    d.tytul = S("ZREALIZOWANA MARŻA ZA OKRES "_mz) + okres;
    // Sixty rows go on each printed page.
    d.wierszy_na_stronie = 60;
    d.tytuly_kolumn = {{m.uklad == 1 ? "Nr" : "Lp"},
                       {m.uklad == 1 ? S("Nazwa grupy") : S("Dostawca")},
                       {S("Sprzedaż"_mz)},
                       {S("% udz.")},
                       {S("Marża"_mz)},
                       {S("% mar.")},
                       {S("% udz.")}};
    d.wiersze = wiersze;
    d.sumy = {{"RAZEM", m.sprzedaz.str(12, 2), "100.00", m.marza.str(11, 2), m.procent.str(6, 2), "100.00"}};
    core::DRUKUJ_TAB(d);
}


// The report over its period (the opening puts the screen back).
void marza_okresu(const sys::Date& od, const sys::Date& do_) {
    // zakres_danych asks for the range lines; with none chosen the report ends.
    const auto zakres = stock::zakres_danych();
    if (!zakres) return;
    // policz_marze runs under a wait message; if its tables will not open, the report ends.
    std::optional<MarzaSklepu> m = pod_czekaj(20, "       CZEKAJ", [&] { return policz_marze(od, do_, *zakres); });
    if (!m) return;
    // The scratch table's fields; wypelnij_robocza writes by position and depends on this order.
    TabelaStacji robocza({{"KOD", 'C', 5, 0},
                          {"NAZWA", 'C', 30, 0},
                          {"SPRZEDAZ", 'N', 12, 2},
                          {"ILOSC", 'N', 12, 3},
                          {"GRUPA", 'C', 3, 0},
                          {"MARZA", 'N', 12, 2},
                          {"PROCENT", 'N', 10, 3},
                          {"DOSTAWCA", 'C', 5, 0}});
    if (!robocza.tabela()) return;
    wypelnij_robocza(robocza, *m);
    const std::string okres = okres_tekst(od, do_);
    const auto nazwy = nazwy_podzialu(m->uklad);
    auto& s = console::console().screen();
    int kolumna = 0, start = 1;
    for (;;) {
        // MARZA_DD: number, short name, then the figures descending.
        std::stable_sort(m->linie.begin(), m->linie.end(), [&](const LiniaMarzy& a, const LiniaMarzy& b) {
            switch (kolumna) {
                case 1: return a.nazwa < b.nazwa;
                case 2: return a.sprzedaz > b.sprzedaz;
                case 3: return a.udzial_sprzedazy > b.udzial_sprzedazy;
                case 4: return a.marza > b.marza;
                case 5: return a.procent > b.procent;
                case 6: return a.udzial_marzy > b.udzial_marzy;
                default:
                    // The first column orders groups by number through porownaj_numery and
                    // suppliers by name.
                    return m->uklad == 1 ? core::porownaj_numery(a.klucz, b.klucz) < 0 : a.nazwa < b.nazwa;
            }
        });
        std::vector<std::string> wiersze;
        for (std::size_t i = 0; i < m->linie.size(); ++i)
            wiersze.push_back(wiersz_linii(*m, m->linie[i], static_cast<int>(i + 1)));
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, S(" ZREALIZOWANA MARŻA "_mz) + okres + " ");
        s.put(21, 3, wiersz_razem(*m), console::parse_colour("GR+/N"));
        // D (suppliers) opens the breakdown of group lines, and G (groups) that of supplier lines.
        const int klawisz_podzialu = m->uklad == 1 ? 'D' : 'G';
        // Letters search the names; the breakdown's own letter opens it.
        std::vector<int> klawisze{key::Left, key::Right, key::F2, klawisz_podzialu, klawisz_podzialu + 32};
        // Both cases of every other letter are offered, e.g. 'K' and 'k' ('K' + 32), so a letter
        // ends the list with its key.
        for (int c = 'A'; c <= 'Z'; ++c)
            if (c != klawisz_podzialu) klawisze.insert(klawisze.end(), {c, c + 32});
        auto jeden_w_podziale = [&](const LiniaMarzy& l) {
            const auto p = podzial_marzy(l, m->uklad);
            // A line whose items all share one key has nothing to break down, and that key is
            // returned to be named.
            return p.size() == 1 ? std::optional<std::string>(p.front().klucz) : std::nullopt;
        };
        const auto wb = stock::lista(
            2, 2, 19, 77,
            m->uklad == 1 ? S(" Nr   Nazwy grupy towarów    Sprzedaż   % udz.    Marża    % mar. % udz."_mz)
                          : S(" Lp        Dostawca          Sprzedaż   % udz.    Marża    % mar. % udz."_mz),
            wiersze, S("ENTER:Lista towarów :→:Przesuń w prawo :←:Przesuń w lewo :F2:Wydruk zest.:F10:Koniec"_mz),
            klawisze, start,
            [&](int p) {
                // The position and the sums of lines 1 to p; by groups the number
                // of suppliers of the line's items instead of the label.
                Decimal sp{0, 2}, mr{0, 2};
                for (int i = 0; i < p; ++i) {
                    sp += m->linie[static_cast<std::size_t>(i)].sprzedaz;
                    mr += m->linie[static_cast<std::size_t>(i)].marza;
                }
                const LiniaMarzy& l = m->linie[static_cast<std::size_t>(p - 1)];
                // The parts count suppliers for group lines and groups for supplier lines.
                const std::size_t ile = podzial_marzy(l, m->uklad).size();
                const std::string etykieta = m->uklad == 1 ? S("ILOŚĆ DOSTAWCÓW "_mz) + std::to_string(ile)
                                                           : S("RAZEM DO POZYCJI ") + std::to_string(p);
                s.put(20, 3,
                      pad_right(" " + std::to_string(p) + "/" + std::to_string(m->linie.size()) + " " + etykieta, 26) +
                          kK + sp.str(12, 2) + kK + Decimal::divide(sp * kSto, m->sprzedaz, 2).str(6, 2) +
                          kK + mr.str(11, 2) + kK + Decimal::divide(mr * kSto, sp, 2).str(6, 2) + kK +
                          Decimal::divide(mr * kSto, m->marza, 2).str(6, 2),
                      console::parse_colour("W+/N"));
                // The only supplier (group) named, or the breakdown offered.
                std::string g = m->uklad == 2 ? S("W ILU GRUPACH TOWARY ") + std::to_string(ile) + "   " : std::string();
                // With a single part, its register name (or trimmed key) replaces the text.
                if (const auto jedyny = jeden_w_podziale(l)) {
                    const auto it = nazwy.find(*jedyny);
                    g = (m->uklad == 1 ? S("DOSTAWCA ") : S("GRUPA ")) + (it == nazwy.end() ? ALLTRIM(*jedyny) : it->second);
                } else {
                    g += m->uklad == 1 ? S(" D  Zestawienie wg dostawców"_mz) : S(" G  Zestaw. w jakich grupach");
                }
                s.put(22, 3, pad_right(g, 74), console::parse_colour("W+/N"));
            });
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // The lines have seven sortable columns.
            start = przesun_kolumne(kolumna, 7, wb.klawisz == key::Right) ? 1 : std::max(1, wb.pozycja);
            continue;
        }
        if (wb.klawisz == key::F2) {
            drukuj_zestawienie(*m, wiersze, okres);
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        // Lowercase letters are folded to upper case by subtracting 32.
        const int litera = wb.klawisz >= 'a' && wb.klawisz <= 'z' ? wb.klawisz - 32 : wb.klawisz;
        if (litera >= 'A' && litera <= 'Z' && litera != klawisz_podzialu) {
            // The first line whose name begins with the letter, failing that
            // the first that has it as its second character.
            for (std::size_t znak : {std::size_t{0}, std::size_t{1}}) {
                const auto it = std::find_if(m->linie.begin(), m->linie.end(), [&](const LiniaMarzy& l) {
                    const std::string n = ALLTRIM(l.nazwa);
                    // Names are trimmed before the test; e.g. for M, of "SMALEC" and "MASLO" the
                    // first pass finds "MASLO", and with only "SMALEC" the second pass finds it.
                    return n.size() > znak && std::toupper(static_cast<unsigned char>(n[znak])) == litera;
                });
                if (it != m->linie.end()) {
                    start = static_cast<int>(it - m->linie.begin()) + 1;
                    break;
                }
            }
            // The search only moves the cursor; a letter that matches nothing leaves it on the
            // same row.
            continue;
        }
        const LiniaMarzy& l = m->linie[static_cast<std::size_t>(wb.pozycja - 1)];
        // Enter lists the line's items with the line's margin as the reference; the breakdown key
        // acts only when the line has more than one part.
        if (wb.klawisz == key::Enter)
            MARZA_ASO(l.pozycje, m->uklad == 1 ? l.nazwa : S(" DOSTAWCA : "_mz) + l.nazwa, l.marza, okres);
        else if (!jeden_w_podziale(l))
            MARZA_SZCZEGOLY(*m, l, nazwy, okres);
    }
}

}  // namespace

// Runs marza_okresu under this title for the period that analiza_okresu asks for.
void SPRZEDAZ_MARZA() { stock::analiza_okresu(S(" ZREALIZOWANA MARŻA "_mz), marza_okresu); }

}  // namespace torva::statistics
