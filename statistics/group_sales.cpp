/*
 * Builds and browses a period's sales summary per goods group, supplier, producer or name
 * fragment. policz_sprzedaz_grup reads the current shop's cards and turnover, and podmioty
 * supplies the register whose name order and names make the rows. sprzedaz_grup_okresu asks for
 * the layout and calls policz_sprzedaz_grup. It then writes the listed goods to a station scratch
 * table and loops over a sortable summary list. From that list, POKAZ_SPRZEDAZ browses one row's
 * goods and D_ZESTAWIENIE prints the summary. SPRZEDAZ_GRUPY asks for the period and runs the
 * whole chain with it.
 */
#include "statistics/group_sales.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "statistics/choosers.h"
#include "statistics/report_kit.h"
#include "statistics/shop_records.h"
#include "statistics/station_table.h"
#include "statistics/turnover_view.h"
#include "stock/analysis_kit.h"
#include "stock/repricing_kit.h"
#include "stock/table_place.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

namespace {

// A register entry: its key field, its name and its record number.
struct Podmiot {
    std::string klucz, nazwa;
    std::uint32_t rekord = 0;
};

// The groups, suppliers or producers in name order.
std::optional<std::vector<Podmiot>> podmioty(TabeleRaportu& tab, UkladSprzedazy uklad) {
    // Field names default to the group register's NUMER and PELNA_NAZ. Suppliers use SKROT and
    // NAZWA, and producers use KOD and NAZWA.
    xbase::Table* t = nullptr;
    const char *f_k = "NUMER", *f_n = "PELNA_NAZ";
    switch (uklad) {
        case UkladSprzedazy::Dostawcy:
            t = tab.otworz(core::ROZNICE() + "DOSTAWCA", "SG_DOSTAWCA", false);
            f_k = "SKROT";
            f_n = "NAZWA";
            break;
        case UkladSprzedazy::Producenci:
            t = tab.otworz("PRODUKT", "SG_PRODUKT", false);
            f_k = "KOD";
            f_n = "NAZWA";
            break;
        default: t = tab.otworz(core::GR_ROZNICE() + "GRUPY", "SG_GRUPY", false);
    }
    if (!t) return std::nullopt;
    const int k = t->field_or_throw(f_k), n = t->field_or_throw(f_n);
    // A group register may hold one number in several forms ("4  ", "  4"):
    // they are one group, named by its first record.
    const bool grupy = uklad == UkladSprzedazy::Grupy || uklad == UkladSprzedazy::Fragment;
    std::unordered_set<std::string> numery;
    std::vector<Podmiot> w;
    stock::Polozenie pol(*t);
    // Order 0 walks in record order, so among duplicate group numbers the first record in the file
    // is the one kept.
    t->set_order(0);
    for (t->go_top(); !t->eof(); t->skip()) {
        if (t->deleted() || ALLTRIM(t->raw(k)).empty()) continue;
        // klucz_numeru folds the spaced forms into one key, and insert reports false for a number
        // already seen. For example, "  4" read after "4  " is dropped.
        if (grupy && !numery.insert(core::klucz_numeru(t->raw(k), 3)).second) continue;
        w.push_back({t->text(k), t->text(n), t->recno()});
    }
    // The stable sort keeps record order among entries whose names are equal.
    std::stable_sort(w.begin(), w.end(), [](const Podmiot& a, const Podmiot& b) { return a.nazwa < b.nazwa; });
    return w;
}

}  // namespace

// Opening the cards, the turnover or the register can fail, and any failure gives nullopt. A first
// pass maps each card's code to its data and files the code under its layout key. A second pass
// adds the period's sales and returns to those cards. A third pass walks the register in name
// order to build the rows and the totals.
std::optional<SprzedazGrup> policz_sprzedaz_grup(const sys::Date& od, const sys::Date& do_, UkladSprzedazy uklad,
                                                 const std::string& fragment) {
    const auto& r = core::rs();
    TabeleRaportu tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    if (!ma || !ob) return std::nullopt;
    const auto lista = podmioty(tab, uklad);
    if (!lista) return std::nullopt;

    // The key of a group (its number in whatever form the card or the
    // register holds it), supplier or producer.
    auto klucz = [&](std::string_view k) {
        return uklad == UkladSprzedazy::Grupy || uklad == UkladSprzedazy::Fragment ? core::klucz_numeru(k, 3)
                                                                                   : std::string(k);
    };
    // A card's sale data plus its returns, kept apart because only sales make the listed goods and
    // the shares.
    struct Karta {
        TowarSprzedazy t;
        Decimal zwroty{0, 2};
    };
    // Keyed by the raw, untrimmed KOD text. The turnover lookup also uses raw KOD, so a code
    // matches only when both tables hold it in the same form.
    std::unordered_map<std::string, Karta> karty;
    std::unordered_map<std::string, std::vector<std::string>> karty_podmiotu;  // key -> codes, by record
    {
        // KOD_PROD is read with field_index, so it may be absent. With the producer layout and no
        // such field, f_klucz is negative and the loop never runs, so the result has no rows.
        const int f_kod = ma->field_or_throw("KOD"), f_naz = ma->field_or_throw("NAZWA"),
                  f_num = ma->field_or_throw("NUMER"), f_dos = ma->field_or_throw("DOSTAWCA"),
                  f_pr = ma->field_index("KOD_PROD"), f_kk = ma->field_or_throw("KOD_KASA");
        const int f_klucz = uklad == UkladSprzedazy::Dostawcy     ? f_dos
                            : uklad == UkladSprzedazy::Producenci ? f_pr
                                                                  : f_num;
        stock::Polozenie pol(*ma);
        ma->set_order(0);
        for (ma->go_top(); f_klucz >= 0 && !ma->eof(); ma->skip()) {
            if (ma->deleted()) continue;
            const std::string nazwa = ma->text(f_naz);
            // The caller upper-cases the fragment, and the name is upper-cased the same way here.
            // Cards outside the fragment enter neither map, so their sales count nowhere.
            if (uklad == UkladSprzedazy::Fragment && core::mz_upper(nazwa).find(fragment) == std::string::npos)
                continue;
            const std::string kod(ma->raw(f_kod));
            // Quantity and value start at zero here and are filled by the turnover pass.
            karty[kod].t = {ma->text(f_kod), ma->text(f_num), ma->text(f_dos),
                            f_pr >= 0 ? ma->text(f_pr) : std::string(), nazwa, ma->text(f_kk), {0, 3}, {0, 2}};
            // klucz normalises group numbers, so a card's "4  " meets the register's "  4".
            karty_podmiotu[klucz(ma->raw(f_klucz))].push_back(kod);
        }
    }
    {
        const int f_kod = ob->field_or_throw("KOD"),
                  f_tr = ob->field_or_throw("TRESC"), f_il = ob->field_or_throw("ILOSC"),
                  f_cd = ob->field_or_throw("CENA_D"), f_roz = ob->field_index("ROZNICA");
        // obrot_okresu gets the dates as text and calls the lambda for each turnover row it
        // selects for the period.
        const std::string d_od = od.text(), d_do = do_.text();
        stock::Polozenie pol(*ob);
        obrot_okresu(*ob, d_od, d_do, [&](const xbase::Table& x) {
            const std::string_view tresc = x.raw(f_tr);
            // Only the counterparts "VEDUV" (sale) and "ZWROT" (return) count. Rows of codes
            // outside the map, such as cards filtered out by the fragment, are ignored.
            const bool sprzedaz = tresc == "VEDUV";
            if (!sprzedaz && tresc != "ZWROT") return;
            auto it = karty.find(std::string(x.raw(f_kod)));
            if (it == karty.end()) return;
            const Decimal il = Decimal::from_field(x, f_il);
            // Worked example: ILOSC 0.250 at CENA_D 7.99 is 1.9975, which rounds to 2.00.
            const Decimal w = (il * Decimal::from_field(x, f_cd)).rounded(2);
            if (sprzedaz) {
                it->second.t.ilosc += il;
                it->second.t.wartosc += w;
                // ROZNICA, when the table has it, goes into the value only, never into the
                // quantity.
                if (f_roz >= 0) it->second.t.wartosc += Decimal::from_field(x, f_roz);
            } else {
                // Returns are subtracted, so a return of positive value leaves zwroty negative.
                it->second.zwroty -= w;
            }
        });
    }

    SprzedazGrup s;
    s.uklad = uklad;
    s.fragment = fragment;
    int pozycja = 0;
    // Rows follow the register's name order. Register entries with no card are skipped, and cards
    // whose key matches no register entry appear in no row and no total.
    for (const Podmiot& p : *lista) {
        auto it = karty_podmiotu.find(klucz(p.klucz));
        if (it == karty_podmiotu.end()) continue;
        WierszSprzedazy w;
        w.klucz = p.klucz;
        w.nazwa = p.nazwa;
        for (const auto& kod : it->second) {
            const Karta& k = karty[kod];
            w.sprzedaz += k.t.wartosc;
            w.zwroty += k.zwroty;
            // Row sums take every card of the entry, but only cards with a sold quantity other
            // than zero are listed under the row.
            if (!k.t.ilosc.is_zero()) w.towary.push_back(k.t);
        }
        // A row with neither sales nor returns gets no position, so positions run 1, 2, 3 over the
        // kept rows only.
        if (w.sprzedaz.is_zero() && w.zwroty.is_zero()) continue;
        std::stable_sort(w.towary.begin(), w.towary.end(),
                         [](const TowarSprzedazy& a, const TowarSprzedazy& b) { return a.wartosc > b.wartosc; });
        w.pozycja = ++pozycja;
        s.sprzedaz += w.sprzedaz;
        s.zwroty += w.zwroty;
        s.wiersze.push_back(std::move(w));
    }
    // Shares are computed after the loop because the grand total is known only then. For example,
    // 250.00 of 1000.00 gives 25.00.
    for (auto& w : s.wiersze) w.procent = Decimal::divide(w.sprzedaz * kSto, s.sprzedaz, 2);
    return s;
}

namespace {

// Both layouts give lines of the same width. Groups show the trimmed number left-aligned in 3
// places and 24 name characters. The others show the running position right-aligned in 3 places
// and 21 name characters plus five spaces.
std::string wiersz_podsumowania(const SprzedazGrup& s, const WierszSprzedazy& w) {
    const bool grupy = s.uklad == UkladSprzedazy::Grupy || s.uklad == UkladSprzedazy::Fragment;
    const std::string nr = grupy ? pad_right(ALLTRIM(w.klucz), 3) : pad_left(std::to_string(w.pozycja), 3);
    const std::string nazwa = grupy ? pad_right(w.nazwa, 24).substr(0, 24) : pad_right(w.nazwa, 21).substr(0, 21) + "     ";
    return nr + kK + nazwa + kK + stock::obraz(w.sprzedaz, 2, "@Z 999999999.99") + kK +
           stock::obraz(w.procent, 2, "@Z 999.99") + kK + stock::obraz(w.zwroty, 2, "@Z 999999.99");
}

std::string tytul_okresu(const SprzedazGrup& s, const sys::Date& od, const sys::Date& do_) {
    std::string t = stock::data_pokaz(od) + " - " + stock::data_pokaz(do_);
    // When a fragment is set, it follows the period in parentheses, so screens and prints show the
    // filter.
    if (!s.fragment.empty()) t += " ( " + s.fragment + " )";
    return t;
}

// D_ZESTAWIENIE: the summary rows in their order with both totals.
void D_ZESTAWIENIE(const std::string& tytul, const SprzedazGrup& s, const std::vector<std::string>& wiersze) {
    core::TabelaDoDruku d;
    d.naglowek = {{"Z"}};
    d.tytul = tytul;
    const bool grupy = s.uklad == UkladSprzedazy::Grupy || s.uklad == UkladSprzedazy::Fragment;
    d.tytuly_kolumn = {{grupy ? "Nr" : "L.p"},
                       {grupy                                  ? S("GRUPA TOWARÓW"_mz)
                        : s.uklad == UkladSprzedazy::Dostawcy ? S("DOSTAWCA")
                                                               : S("PRODUCENT")},
                       {S("SPRZEDAŻ"_mz)},
                       {"%"},
                       {"ZWROTY"}};
    // The rows are printed already formatted and in the order they were last shown.
    d.wiersze = wiersze;
    // The empty third cell leaves the share column without a total.
    d.sumy = {{"RAZEM", stock::obraz(s.sprzedaz, 2, "@Z 999999999.99"), "", stock::obraz(s.zwroty, 2, "@Z 999999.99")}};
    core::DRUKUJ_TAB(d);
}

// POKAZ_SPRZEDAZ: the goods of a row (TTT sorts them, F2 prints them in
// code order with their shares of the row).
void POKAZ_SPRZEDAZ(const SprzedazGrup& s, const WierszSprzedazy& w, const std::string& okres) {
    std::string tytul = s.uklad == UkladSprzedazy::Dostawcy     ? S(" DOSTAWCA : ") + ALLTRIM(w.nazwa)
                        : s.uklad == UkladSprzedazy::Producenci ? S(" PRODUCENT : ") + ALLTRIM(w.nazwa)
                                                                : ALLTRIM(w.nazwa);
    // A copy, so re-sorting for display leaves the row's own by-value order untouched.
    auto towary = w.towary;
    if (towary.empty()) {
        core::KOMUNIK({S("Brak danych")});
        return;
    }
    auto& ekran = console::console().screen();
    // kolumna picks the sort: 0 is name ascending, 1 is quantity descending and 2 is value
    // descending. start is the 1-based item the list opens on.
    int kolumna = 2, start = 1;
    for (;;) {
        std::stable_sort(towary.begin(), towary.end(), [&](const TowarSprzedazy& a, const TowarSprzedazy& b) {
            switch (kolumna) {
                case 1: return a.ilosc > b.ilosc;
                case 2: return a.wartosc > b.wartosc;
                default: return a.nazwa < b.nazwa;
            }
        });
        std::vector<std::string> l;
        for (const auto& t : towary)
            l.push_back(pad_right(t.nazwa, 30).substr(0, 30) + kK + stock::obraz(t.ilosc, 3, "@Z 999999999.999") +
                        kK + t.wartosc.str(13, 2));
        core::SROD(3, " " + tytul + " ");
        // Called with the 1-based position under the cursor. It shows the card code, the till code
        // when it differs, and the position out of the count, such as "3/12".
        const auto pokaz_kody = [&](int p) {
            const auto& t = towary[static_cast<std::size_t>(p - 1)];
            std::string k = "KODY: " + ALLTRIM(t.kod);
            if (!ALLTRIM(t.kod_kasa).empty() && ALLTRIM(t.kod_kasa) != ALLTRIM(t.kod)) k += "  " + ALLTRIM(t.kod_kasa);
            ekran.put(21, 10, pad_right(k + "  " + std::to_string(p) + "/" + std::to_string(towary.size()), 60),
                      console::parse_colour("W+/N"));
        };
        const auto wb = stock::lista(4, 8, 19, 73, S("            NAZWA                       ILOŚĆ        WARTOŚĆ"_mz), l,
                                     S("ENTER:Ta kartoteka :→:Przesuń w prawo :←:Przesuń w lewo :F2:Wydruk zest.:F10:Powrót"_mz),
                                     {key::Left, key::Right, key::F2}, start, pokaz_kody);
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // Right adds 1 and Left adds 2, which is minus 1 modulo 3. From value (2), Right goes
            // to name (0) and Left goes to quantity (1). start returns to the top because the
            // order changed.
            kolumna = (kolumna + (wb.klawisz == key::Right ? 1 : 2)) % 3;
            start = 1;
            continue;
        }
        if (wb.klawisz == key::F2) {
            auto wg_kodu = towary;
            std::stable_sort(wg_kodu.begin(), wg_kodu.end(), [](const TowarSprzedazy& a, const TowarSprzedazy& b) {
                // Codes are trimmed and right-aligned to 5 places, so numeric codes sort by size:
                // " 7" comes before "12".
                return pad_left(ALLTRIM(a.kod), 5) < pad_left(ALLTRIM(b.kod), 5);
            });
            Decimal razem{0, 2};
            for (const auto& t : wg_kodu) razem += t.wartosc;
            core::TabelaDoDruku d;
            const bool grupa = s.uklad == UkladSprzedazy::Grupy || s.uklad == UkladSprzedazy::Fragment;
            // The header share compares this row's listed goods with the whole report's sales, to
            // 3 decimals. Each print line's % is a share of razem, the row's listed total.
            const std::string udzial = stock::obraz(Decimal::divide(razem * kSto, s.sprzedaz, 3), 3, "@Z 9999.999");
            d.naglowek = {{"Z"},
                          {grupa ? S("GRUPA STATYSTYCZNA : ") + ALLTRIM(w.nazwa)
                                 : (s.uklad == UkladSprzedazy::Dostawcy ? S("DOSTAWCA  : ") : S("PRODUCENT : ")) +
                                       ALLTRIM(w.nazwa)},
                          {grupa ? S("% CAŁOŚCI SPRZEDAŻY: "_mz) + udzial + " % " : S("% SPRZEDAŻY OGÓŁEM : "_mz) + udzial}};
            d.tytul = S("SPRZEDAŻ "_mz) + okres;
            d.tytuly_kolumn = {{"KOD"}, {"NAZWA"}, {S("ILOŚĆ"_mz)}, {S("WARTOŚĆ"_mz)}, {"%"}};
            for (const auto& t : wg_kodu)
                d.wiersze.push_back(pad_left(ALLTRIM(t.kod), 5) + kK + pad_right(t.nazwa, 30).substr(0, 30) +
                                    kK + t.ilosc.str(12, 3) + kK + t.wartosc.str(12, 2) + kK +
                                    Decimal::divide(t.wartosc * kSto, razem, 2).str(7, 2));
            d.sumy = {{"RAZEM", "", razem.str(12, 2), "100%"}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        // Position 0 means the list was left without a choice.
        if (wb.pozycja == 0) return;
        // Keeping the position reopens the list on the same card after its turnover view. The
        // stable re-sort with the same column keeps the order.
        start = wb.pozycja;
        obrot_skrocony_karty(towary[static_cast<std::size_t>(wb.pozycja - 1)].kod);
    }
}


// The report over its period (the opening puts the screen back).
void sprzedaz_grup_okresu(const sys::Date& od, const sys::Date& do_) {
    int wybor = 0;
    {
        // The prompt area is restored as soon as the layout is chosen.
        core::SavedArea pod = core::PODPO(S("Zdecyduj jak wykonać zestawienie, F10 - Rezygnacja i powrót"_mz), true, true);
        wybor = WYBOR_MENU(S("WYKONAĆ"_mz),
                           {S(" WG GRUP TOWARÓW"_mz), S(" WG DOSTAWCÓW"_mz), S(" WG PRODUCENTÓW"_mz), S(" WG FRAG. NAZWY")}, 18);
        core::REST_EK(pod);
    }
    if (wybor == 0) {
        return;
    }
    // Menu items 1-4 map onto the enum because Grupy is 1 and the items follow the enum's order. 0
    // means cancel.
    const auto uklad = static_cast<UkladSprzedazy>(wybor);
    // The producer layout is refused when the run state has PRODUCENT off.
    if (uklad == UkladSprzedazy::Producenci && !core::rs().PRODUCENT) {
        core::KOMUNIK({S("BRAK OBSŁUGI PRODUCENTÓW"_mz)});
        return;
    }
    std::string fragment;
    if (uklad == UkladSprzedazy::Fragment) {
        auto& s = console::console().screen();
        s.put(12, 10, S("Podaj fragment nazwy towaru:"), console::parse_colour("W+/B"));
        // A 28-character field with picture "@!". Its trimmed, upper-cased text becomes the
        // filter, and a cancelled form or blank text ends the report.
        std::string pole(28, ' ');
        std::vector<console::Field> f{console::Field::character(12, 39, pole, "@!")};
        const bool ok = console::read_form(f).saved;
        fragment = core::mz_upper(ALLTRIM(pole));
        if (!ok || fragment.empty()) {
            return;
        }
    }
    auto sg = policz_sprzedaz_grup(od, do_, uklad, fragment);
    if (!sg) {
        return;
    }
    if (sg->wiersze.empty()) {
        core::KOMUNIK({S("Brak danych")});
        return;
    }
    // The writes below use field indexes 0-6, so they depend on this field order.
    TabelaStacji robocza({{"KOD", 'C', 5, 0},
                          {"NUMER", 'C', 3, 0},
                          {"DOSTAWCA", 'C', 5, 0},
                          {"KOD_PROD", 'C', 4, 0},
                          {"NAZWA", 'C', 30, 0},
                          {"ILOSC", 'N', 12, 3},
                          {"WARTOSC", 'N', 12, 2}});
    if (!robocza.tabela()) {
        return;
    }
    if (xbase::Table* t = robocza.tabela()) {
        // Only goods listed under rows, those with a non-zero quantity, are written, one record
        // each.
        for (const auto& w : sg->wiersze)
            for (const auto& k : w.towary) {
                t->append_blank();
                t->set_text(0, k.kod);
                t->set_text(1, k.numer);
                t->set_text(2, k.dostawca);
                t->set_text(3, k.kod_prod);
                t->set_text(4, k.nazwa);
                k.ilosc.to_field(*t, 5);
                k.wartosc.to_field(*t, 6);
            }
        // The index key follows the layout, so records group by supplier, producer or group number
        // and then by code.
        t->create_tag("", uklad == UkladSprzedazy::Dostawcy     ? "DOSTAWCA + KOD"
                          : uklad == UkladSprzedazy::Producenci ? "KOD_PROD + KOD"
                                                                : "NUMER + KOD");
        robocza.zamknij();
    }
    const std::string okres = tytul_okresu(*sg, od, do_);
    auto& s = console::console().screen();
    int kolumna = 0, start = 1;
    for (;;) {
        // J_SPRZEDAZ: number and name ascending, the figures descending.
        std::stable_sort(sg->wiersze.begin(), sg->wiersze.end(), [&](const WierszSprzedazy& a, const WierszSprzedazy& b) {
            // Column 0 orders groups by porownaj_numery and the other layouts by position. Columns
            // 2 and 3, sales and share, both sort by sales, since the share is proportional to it.
            switch (kolumna) {
                case 1: return a.nazwa < b.nazwa;
                case 2:
                case 3: return a.sprzedaz > b.sprzedaz;
                case 4: return a.zwroty > b.zwroty;
                default:
                    return sg->uklad == UkladSprzedazy::Grupy || sg->uklad == UkladSprzedazy::Fragment
                               ? core::porownaj_numery(a.klucz, b.klucz) < 0
                               : a.pozycja < b.pozycja;
            }
        });
        // For suppliers the positions are renumbered after every sort, so Lp counts down the order
        // shown.
        if (sg->uklad == UkladSprzedazy::Dostawcy)
            for (std::size_t i = 0; i < sg->wiersze.size(); ++i) sg->wiersze[i].pozycja = static_cast<int>(i + 1);
        std::vector<std::string> wiersze;
        for (const auto& w : sg->wiersze) wiersze.push_back(wiersz_podsumowania(*sg, w));
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, S(" SPRZEDAŻ "_mz) + okres + " ");
        // The totals line sits under the list at row 20. The six spaces keep the empty share
        // column aligned.
        s.put(20, 6,
              pad_right("RAZEM", 28) + kK + stock::obraz(sg->sprzedaz, 2, "@Z 999999999.99") + kK +
                  "      " + kK + stock::obraz(sg->zwroty, 2, "@Z 999999.99"),
              console::parse_colour("GR+/N"));
        const std::string kolumny =
            sg->uklad == UkladSprzedazy::Dostawcy     ? S(" Lp          DOSTAWCA              SPRZEDAŻ    % SP.   ZWROTY"_mz)
            : sg->uklad == UkladSprzedazy::Producenci ? S(" Lp          PRODUCENT             SPRZEDAŻ    % SP.   ZWROTY"_mz)
                                                      : S(" NR       GRUPA TOWARÓW           SPRZEDAŻ     % SP.   ZWROTY"_mz);
        const auto wb = stock::lista(2, 5, 18, 71, kolumny, wiersze,
                                     S("ENTER:Lista towarów :→:Przesuń w prawo :←:Przesuń w lewo :F2:Wydruk zest.:F10:Powrót"_mz),
                                     {key::Left, key::Right, key::F2}, start);
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // Right adds 1 and Left adds 4, which is minus 1 modulo 5, so Left from column 0 wraps
            // to returns (4).
            kolumna = (kolumna + (wb.klawisz == key::Right ? 1 : 4)) % 5;
            start = 1;
            continue;
        }
        if (wb.klawisz == key::F2) {
            // The print gets the formatted lines in the current sort.
            D_ZESTAWIENIE(S("SPRZEDAŻ W OKRESIE "_mz) + okres, *sg, wiersze);
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        // Opens the chosen row's goods; start keeps the cursor on that row afterwards.
        POKAZ_SPRZEDAZ(*sg, sg->wiersze[static_cast<std::size_t>(wb.pozycja - 1)], okres);
    }
}

}  // namespace

void SPRZEDAZ_GRUPY() {
    // analiza_okresu asks for the period with these labels and passes it to sprzedaz_grup_okresu.
    stock::analiza_okresu(S("  SRZEDAŻ W GRUPACH TOWARÓW  "_mz), sprzedaz_grup_okresu, " Okres od ", " do ");
}

}  // namespace torva::statistics
