/*
 * Finds the stock cards that still hold stock but have not sold for a chosen number of days, or
 * that are "passive" (no recent operation or delivery), and lets the operator browse and print
 * them. towary_bez_sprzedazy and towary_bierne make one pass over the turnover table to collect
 * each card's last sale or delivery dates. They then test every card against a cut-off date with
 * bez_sprzedazy or czy_bierne, and zloz gathers the chosen cards into named groups or suppliers
 * with totals and shares. BEZ_SPRZEDAZY and BIERNE ask for the days and hand the result to
 * lista_grup, which leads to karty_grupy, H_HHH and the card turnover views.
 */
#include "statistics/passive_goods.h"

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
#include "statistics/turnover_view.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "sys/mazovia.h"
#include "xbase/expr.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

// A card with positive stock and a blank RODZAJT counts when its last sale is before the cut-off.
// A card never sold counts when it has no last operation, or one on or before the cut-off. Dates
// compare as text. The bounds differ: a sale on the cut-off day keeps the card out, while a last
// operation on that day lets it in.
bool bez_sprzedazy(const Decimal& stan, std::string_view rodzaj, std::string_view ost_oper, std::string_view ost_sprzedaz,
                   std::string_view granica) {
    if (stan.sign() <= 0 || !ALLTRIM(rodzaj).empty()) return false;
    const std::string sprzedaz = ALLTRIM(ost_sprzedaz), oper = ALLTRIM(ost_oper);
    if (sprzedaz.empty()) return oper.empty() || oper <= granica;
    return sprzedaz < granica;
}

// A card is passive when it has positive stock and no last operation after the cut-off. Its last
// delivery must also be missing or on or before the cut-off, where the delivery is the last
// positive receipt or, failing that, the last positive stocktaking. RODZAJT plays no part here.
bool czy_bierne(const Decimal& stan, std::string_view ost_oper, std::string_view ost_przychod, std::string_view ost_spis,
                std::string_view granica) {
    if (stan.sign() <= 0) return false;
    const std::string oper = ALLTRIM(ost_oper);
    if (!oper.empty() && oper > granica) return false;
    std::string dostawa = ALLTRIM(ost_przychod);
    if (dostawa.empty()) dostawa = ALLTRIM(ost_spis);
    return dostawa.empty() || dostawa <= granica;
}

namespace {

// Days from the date to today, so a date 12 days back gives 12. Text that does not parse as a date
// gives -1, which the card rows show as having no date.
int dni_od(std::string_view data) {
    const auto d = sys::Date::parse(ALLTRIM(data));
    if (!d) return -1;
    return static_cast<int>(sys::today().day_number() - d->day_number());
}

// Indexes of the card table's fields, looked up by name once so the scans read by index;
// field_or_throw is called for all nine names.
struct PoleKarty {
    int kod, naz, kk, num, dos, st, cd, rt, oo;
    explicit PoleKarty(const xbase::Table& ma)
        : kod(ma.field_or_throw("KOD")), naz(ma.field_or_throw("NAZWA")), kk(ma.field_or_throw("KOD_KASA")),
          num(ma.field_or_throw("NUMER")), dos(ma.field_or_throw("DOSTAWCA")), st(ma.field_or_throw("ILOSCK2")),
          cd(ma.field_or_throw("CENA_D")), rt(ma.field_or_throw("RODZAJT")), oo(ma.field_or_throw("OST_OPER")) {}
};

// The card's value is stock times price rounded to 2 decimals, e.g. 2.000 × 3.25 gives 6.50. dni
// starts at -1 and the delivery date empty, for the callers to fill.
KartaWolna karta_wolna(const xbase::Table& ma, const PoleKarty& p) {
    KartaWolna k{ma.text(p.kod), ma.text(p.naz), ma.text(p.kk), ma.text(p.num), ma.text(p.dos),
                 Decimal::from_field(ma, p.st), Decimal::from_field(ma, p.cd), {0, 2}, -1, {}};
    k.wartosc = (k.stan * k.cena).rounded(2);
    return k;
}

// The names of the groups (by NUMER in the one form of the number) or
// suppliers (by SKROT).
std::map<std::string, std::string> nazwy(TabeleRaportu& tab, int uklad) {
    std::map<std::string, std::string> w;
    // Layout 2 reads the supplier table and any other layout the groups table. When the table does
    // not open, the map stays empty and every group is shown without a name.
    xbase::Table* t = uklad == 2 ? tab.otworz(core::ROZNICE() + "DOSTAWCA", "B_DOSTAWCA", false)
                                 : tab.otworz(core::GR_ROZNICE() + "GRUPY", "B_GRUPY", false);
    if (!t) return w;
    const int k = t->field_or_throw(uklad == 2 ? "SKROT" : "NUMER"), n = t->field_or_throw(uklad == 2 ? "NAZWA" : "PELNA_NAZ");
    stock::Polozenie p(*t);
    t->set_order(0);
    for (t->go_top(); !t->eof(); t->skip())
        if (!t->deleted()) w.emplace(uklad == 2 ? t->text(k) : core::klucz_numeru(t->raw(k), 3), t->text(n));
    return w;
}

// The cards gathered per group or supplier, groups by name, positions and
// shares set.
WolneTowary zloz(std::map<std::string, std::vector<KartaWolna>> po_kluczu, const std::map<std::string, std::string>& n,
                 int uklad) {
    WolneTowary w;
    w.uklad = uklad;
    // The map visits keys in ascending order, so groups with equal names keep their key order
    // through the stable sort below.
    for (auto& [k, karty] : po_kluczu) {
        GrupaWolnych g;
        g.klucz = k;
        auto it = n.find(k);
        g.nazwa = it == n.end() ? std::string() : it->second;
        std::stable_sort(karty.begin(), karty.end(), [](const KartaWolna& a, const KartaWolna& b) { return a.nazwa < b.nazwa; });
        for (const auto& x : karty) g.wartosc += x.wartosc;
        w.wartosc += g.wartosc;
        w.liczba += karty.size();
        g.karty = std::move(karty);
        w.grupy.push_back(std::move(g));
    }
    std::stable_sort(w.grupy.begin(), w.grupy.end(), [](const GrupaWolnych& a, const GrupaWolnych& b) { return a.nazwa < b.nazwa; });
    for (std::size_t i = 0; i < w.grupy.size(); ++i) {
        w.grupy[i].pozycja = static_cast<int>(i + 1);
        // The share is the group's value times kSto over the sum of all groups, to 2 decimals.
        w.grupy[i].udzial = Decimal::divide(w.grupy[i].wartosc * kSto, w.wartosc, 2);
    }
    return w;
}

}  // namespace

std::optional<WolneTowary> towary_bez_sprzedazy(int dni) {
    const auto& r = core::rs();
    TabeleRaportu tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    if (!ma || !ob) return std::nullopt;
    // The cut-off is `dni` days before today, as text, to compare with the turnover's DATA and the
    // card's dates.
    const std::string granica = sys::today().plus_days(-dni).text();
    // Each card's last sale.
    std::unordered_map<std::string, std::string> sprzedaz;
    {
        const int f_kod = ob->field_or_throw("KOD"), f_d = ob->field_or_throw("DATA"), f_t = ob->field_or_throw("TRESC");
        stock::Polozenie p(*ob);
        ob->set_order(0);
        for (ob->go_top(); !ob->eof(); ob->skip()) {
            // Only rows whose TRESC is VEDUV count as sales. The latest DATA per raw KOD is kept;
            // a new code starts from an empty string, which any date exceeds.
            if (ob->raw(f_t) != "VEDUV") continue;
            std::string& d = sprzedaz[std::string(ob->raw(f_kod))];
            if (ob->raw(f_d) > d) d = std::string(ob->raw(f_d));
        }
    }
    std::map<std::string, std::vector<KartaWolna>> po_grupie;
    {
        const PoleKarty p(*ma);
        stock::Polozenie pol(*ma);
        ma->set_order(0);
        for (ma->go_top(); !ma->eof(); ma->skip()) {
            if (ma->deleted()) continue;
            const auto it = sprzedaz.find(std::string(ma->raw(p.kod)));
            const std::string ost = it == sprzedaz.end() ? std::string() : it->second;
            if (!bez_sprzedazy(Decimal::from_field(*ma, p.st), ma->raw(p.rt), ma->text(p.oo), ost, granica)) continue;
            KartaWolna k = karta_wolna(*ma, p);
            // Here dni counts from the last sale; -1 marks a card never sold, shown as BEZ S.
            k.dni = ost.empty() ? -1 : dni_od(ost);
            // Cards are always grouped by the 3-wide group number, so this report always uses
            // layout 1.
            po_grupie[core::klucz_numeru(k.numer, 3)].push_back(std::move(k));
        }
    }
    return zloz(std::move(po_grupie), nazwy(tab, 1), 1);
}

std::optional<WolneTowary> towary_bierne(int dni, int uklad) {
    const auto& r = core::rs();
    TabeleRaportu tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    if (!ma || !ob) return std::nullopt;
    const std::string granica = sys::today().plus_days(-dni).text();
    // Each card's latest positive receipt and stocktaking row.
    struct Dostawy {
        std::string przychod, spis, spis_dowolny;  // the last of any quantity
    };
    std::unordered_map<std::string, Dostawy> dostawy;
    {
        const int f_kod = ob->field_or_throw("KOD"), f_d = ob->field_or_throw("DATA"), f_ro = ob->field_or_throw("RO"),
                  f_il = ob->field_or_throw("ILOSC");
        stock::Polozenie p(*ob);
        ob->set_order(0);
        for (ob->go_top(); !ob->eof(); ob->skip()) {
            const std::string_view ro = ob->raw(f_ro);
            // RO p or P is a receipt and s or S a stocktaking row; every other row is ignored.
            const bool przychod = ro == "p" || ro == "P", spis = ro == "s" || ro == "S";
            if (!przychod && !spis) continue;
            Dostawy& d = dostawy[std::string(ob->raw(f_kod))];
            // spis_dowolny takes the last stocktaking whatever its quantity, before the
            // positive-quantity filter. This gives a card whose stocktakings were all zero or
            // negative a delivery date to show.
            if (spis && ob->raw(f_d) > d.spis_dowolny) d.spis_dowolny = std::string(ob->raw(f_d));
            if (Decimal::from_field(*ob, f_il).sign() <= 0) continue;
            // Only positive quantities move the receipt and stocktaking dates that czy_bierne
            // judges.
            std::string& cel = przychod ? d.przychod : d.spis;
            if (ob->raw(f_d) > cel) cel = std::string(ob->raw(f_d));
        }
    }
    const PoleKarty p(*ma);
    std::unordered_map<std::string, bool> bierne;
    {
        stock::Polozenie pol(*ma);
        ma->set_order(0);
        for (ma->go_top(); !ma->eof(); ma->skip()) {
            // operator[] adds an empty entry for a card with no receipts or stocktakings, so such
            // a card counts as never delivered. Deleted cards are judged too; the listing below
            // skips them.
            const Dostawy& d = dostawy[std::string(ma->raw(p.kod))];
            bierne[std::string(ma->raw(p.kod))] =
                czy_bierne(Decimal::from_field(*ma, p.st), ma->text(p.oo), d.przychod, d.spis, granica);
        }
    }
    // CZY_BIERNE(KOD) with this run's cut-off, for the order's life.
    xbase::register_function("CZY_BIERNE", 1, 1, [&bierne](std::span<const xbase::Value> a) {
        // The lookup uses the argument's text. An unknown code or a missing argument gives a
        // blank, so only cards judged passive answer "*".
        const auto it = a.empty() ? bierne.end() : bierne.find(a[0].text);
        return xbase::Value::of_text(it != bierne.end() && it->second ? "*" : " ");
    });
    // The function registered above captures `bierne` by reference. This guard is declared after
    // the map and so destroyed before it; it re-registers the name with a version that captures
    // nothing and always answers blank. The name therefore stops pointing at the map when this
    // function ends, also during exception unwinding.
    struct Wyrejestruj {
        ~Wyrejestruj() {
            xbase::register_function("CZY_BIERNE", 1, 1,
                                     [](std::span<const xbase::Value>) { return xbase::Value::of_text(" "); });
        }
    } wyrejestruj;
    std::map<std::string, std::vector<KartaWolna>> po_kluczu;
    {
        stock::Polozenie pol(*ma);
        xbase::TagOptions warunek;
        // The condition keeps cards with stock that are flagged passive, and the key orders them
        // by supplier or group number, then by name.
        warunek.condition = "ILOSCK2 > 0 .AND. CZY_BIERNE(KOD) = \"*\"";
        ma->create_temporary_order(uklad == 2 ? "CZY_BIERNE(KOD) + DOSTAWCA + NAZWA" : "CZY_BIERNE(KOD) + NUMER + NAZWA",
                                   warunek);
        for (ma->go_top(); !ma->eof(); ma->skip()) {
            if (ma->deleted()) continue;
            KartaWolna k = karta_wolna(*ma, p);
            // For passive cards dni counts from the last operation, not the last sale; it is -1
            // when that is blank or unreadable, which is what H_HHH picks out.
            k.dni = dni_od(ma->text(p.oo));
            const Dostawy& d = dostawy[std::string(ma->raw(p.kod))];
            k.data_dost = d.przychod.empty() ? d.spis_dowolny : d.przychod;
            // Layout 2 groups by the card's supplier code, matched to SKROT in nazwy; any other
            // layout groups by group number.
            po_kluczu[uklad == 2 ? k.dostawca : core::klucz_numeru(k.numer, 3)].push_back(std::move(k));
        }
        // Dropped while CZY_BIERNE still reads this run's flags, before the guard replaces it.
        ma->drop_temporary_order();
    }
    return zloz(std::move(po_kluczu), nazwy(tab, uklad), uklad);
}

namespace {

// Stock is shown to 3 decimals in 10 characters. A whole number keeps its first 6 characters and 4
// spaces in place of the decimals, e.g. "     5.000" becomes "     5    ".
std::string stan_pokaz(const Decimal& d) {
    std::string s = d.str(10, 3);
    if (d.rounded(0) == d) s = s.substr(0, 6) + "    ";
    return s;
}

// A card's turnover rows with a quantity (BEZ_SP_TOWAR).
void obroty_karty(const KartaWolna& k) {
    const auto& r = core::rs();
    std::vector<std::string> w;
    std::vector<std::string> kto;
    {
        TabeleRaportu tab;
        xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
        if (!ob) return;
        stock::Polozenie p(*ob);
        ob->set_order(0);
        const int f_kod = ob->field_or_throw("KOD"), f_d = ob->field_or_throw("DATA"), f_t = ob->field_or_throw("TRESC"),
                  f_ro = ob->field_or_throw("RO"), f_il = ob->field_or_throw("ILOSC"), f_cd = ob->field_or_throw("CENA_D"),
                  f_st = ob->field_or_throw("STAN");
        std::vector<std::pair<std::string, std::uint32_t>> wiersze;
        // Scans the whole turnover for the card's rows with a non-zero quantity, keeping each
        // row's date and record number so the rows can be revisited in date order.
        for (ob->go_top(); !ob->eof(); ob->skip())
            if (ob->raw(f_kod) == k.kod && !Decimal::from_field(*ob, f_il).is_zero())
                wiersze.push_back({std::string(ob->raw(f_d)), ob->recno()});
        std::stable_sort(wiersze.begin(), wiersze.end());
        for (const auto& [d, rec] : wiersze) {
            ob->go(rec);
            const bool sprzedaz = ob->raw(f_t) == "VEDUV";
            const Decimal il = Decimal::from_field(*ob, f_il);
            // Each row holds the date, R on sales, the price, the quantity in the receipt or the
            // sale column by row kind, then STAN.
            w.push_back(stock::data_pokaz(d) + kK + (sprzedaz ? "R" : " ") + kK +
                        Decimal::from_field(*ob, f_cd).str(9, 2) + kK + (sprzedaz ? std::string(10, ' ') : il.str(10, 3)) +
                        kK + (sprzedaz ? il.str(10, 3) : std::string(10, ' ')) + kK +
                        Decimal::from_field(*ob, f_st).str(10, 3));
            const std::string_view ro = ob->raw(f_ro);
            // The note for each row is blank for a sale, ZMIANA CEN for RO c or C, and otherwise
            // the row's TRESC. The list callback shows it below the list for the highlighted
            // 1-based row.
            kto.push_back(sprzedaz ? std::string() : (ro == "c" || ro == "C") ? S("ZMIANA CEN") : ALLTRIM(ob->raw(f_t)));
        }
    }
    stock::lista(4, 8, 19, 72, " " + ALLTRIM(k.nazwa), w, S("F10:Powrót"_mz), {}, static_cast<int>(w.size()),
                 [&](int p) {
                     console::console().screen().put(21, 10, pad_right(kto[static_cast<std::size_t>(p - 1)], 30),
                                                     console::parse_colour("W+/N"));
                 });
}

void drukuj_liste(const std::string& tytul, const std::vector<core::TytulKolumny>& kolumny,
                  const std::vector<std::string>& wiersze, const std::vector<std::vector<std::string>>& sumy) {
    core::TabelaDoDruku d;
    d.naglowek = {{"Z"}};
    d.tytul = tytul;
    d.tytuly_kolumn = kolumny;
    d.wiersze = wiersze;
    d.sumy = sumy;
    core::DRUKUJ_TAB(d);
}

std::string wiersz_karty(const KartaWolna& k, bool bez_sprzedazy_) {
    // A negative dni means no date: it reads BEZ S in the without-sales lists and Brak sprz in the
    // passive ones.
    std::string dni = k.dni < 0 ? (bez_sprzedazy_ ? S("BEZ S") : S("Brak sprz")) : std::to_string(k.dni);
    return pad_left(ALLTRIM(k.kod), 5) + kK + pad_right(k.nazwa, 26).substr(0, 26) + kK + stan_pokaz(k.stan) + kK +
           k.cena.str(9, 2) + kK + k.wartosc.str(11, 2) + kK + pad_left(dni, 9);
}

// H_HHH: the passive cards of a row that never had an operation; Enter
// opens a card's short turnover view, F2 prints them with the date of the
// last delivery.
void H_HHH(const GrupaWolnych& g) {
    std::vector<const KartaWolna*> karty;
    std::vector<std::string> h;
    Decimal suma{0, 2};
    // Only cards with dni below 0 are kept. `karty` holds pointers in the same order as the lines
    // of `h`, so a list position indexes both.
    for (const auto& k : g.karty)
        if (k.dni < 0) {
            karty.push_back(&k);
            h.push_back(pad_right(k.nazwa, 30).substr(0, 30) + kK + stan_pokaz(k.stan) + kK + k.cena.str(9, 2) + kK +
                        k.wartosc.str(11, 2));
            suma += k.wartosc;
        }
    if (h.empty()) {
        core::KOMUNIK({S("Brak takich kartotek")});
        return;
    }
    auto& s = console::console().screen();
    int start = 1;
    // After each print or card view the list reopens on the same row through `start`; position 0
    // leaves.
    for (;;) {
        s.put(20, 8, pad_right("RAZEM", 41) + kK + suma.str(11, 2), console::parse_colour("GR+/N"));
        const auto wb = stock::lista(4, 6, 19, 74, S("            NAZWA              │      STAN│     CENA│    WARTOŚĆ"_mz), h,
                                     S("ENTER:Obroty tej kartoteki  :F2:Wydruk zestawienia    :F10:Rezygnacja i powrót"_mz),
                                     {key::F2}, start);
        if (wb.klawisz == key::F2) {
            std::vector<std::string> w;
            for (const KartaWolna* k : karty)
                w.push_back(pad_left(ALLTRIM(k->kod), 5) + kK + pad_right(k->nazwa, 30).substr(0, 30) + kK +
                            k->stan.str(10, 3) + kK + k->cena.str(9, 2) + kK + k->wartosc.str(11, 2) + kK +
                            stock::data_pokaz(k->data_dost));
            core::TabelaDoDruku d;
            d.naglowek = {{"Z"}, {ALLTRIM(g.nazwa)}};
            d.tytul = S("TOWARY BEZ SPRZEDAŻY"_mz);
            d.wierszy_na_stronie = 60;
            d.tytuly_kolumn = {{"KOD"}, {"NAZWA"}, {S("ILOŚĆ"_mz)}, {"CENA"}, {S("WARTOŚĆ"_mz)}, {"DATA DOST"}};
            d.wiersze = w;
            d.sumy = {{"RAZEM", "", "", suma.str(11, 2)}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        obrot_skrocony_karty(karty[static_cast<std::size_t>(wb.pozycja - 1)]->kod);
    }
    // Clears the total line written at row 20.
    s.put(20, 8, std::string(60, ' '), console::parse_colour("W/N"));
}

// The cards of a group: BEZ_SP_TOWAR (goods without sales) or F_BIERNE.
void karty_grupy(const GrupaWolnych& g, bool bez_sprzedazy_, int dni) {
    std::vector<std::string> w;
    for (const auto& k : g.karty) w.push_back(wiersz_karty(k, bez_sprzedazy_));
    int start = 1;
    for (;;) {
        core::SROD(1, " " + ALLTRIM(g.nazwa) + " ");
        const auto wb = stock::lista(
            2, 1, 19, 78, S("  KOD│NAZWA                     │      STAN│     CENA│    WARTOŚĆ│      DNI"_mz), w,
            bez_sprzedazy_ ? S("ENTER:Obroty kartoteki :F2:Wydruk zestaw. :F10:Koniec i powrót"_mz)
                           : S("ENTER:Obroty kartoteki :F2:Wydruk zestaw. :F9:Bez sprzedaży  :F10:Koniec i powrót"_mz),
            bez_sprzedazy_ ? std::vector<int>{key::F2} : std::vector<int>{key::F2, key::F9}, start,
            [&](int p) {
                const auto& k = g.karty[static_cast<std::size_t>(p - 1)];
                // On each move, the footer shows the position, the code and, when it differs, the
                // till code.
                std::string t = "KODY: " + std::to_string(p) + "/" + std::to_string(g.karty.size()) + "  " + ALLTRIM(k.kod);
                if (!ALLTRIM(k.kod_kasa).empty() && ALLTRIM(k.kod_kasa) != ALLTRIM(k.kod)) t += "  " + ALLTRIM(k.kod_kasa);
                console::console().screen().put(21, 2, pad_right(t, 60), console::parse_colour("W+/N"));
            });
        if (wb.klawisz == key::F2) {
            // The passive title adds the day count; the sums row carries the group's value.
            drukuj_liste(ALLTRIM(g.nazwa) + (bez_sprzedazy_ ? "" : S(" - KARTOTEKI \"BIERNE\" - ") + std::to_string(dni) + " dni"),
                         {{"KOD"}, {"NAZWA"}, {"STAN"}, {"CENA"}, {S("WARTOŚĆ"_mz)}, {"DNI"}}, w,
                         {{S("WARTOŚĆ"_mz), "", "", g.wartosc.str(11, 2)}});
            continue;
        }
        if (wb.klawisz == key::F9) {
            H_HHH(g);
            continue;
        }
        if (wb.pozycja == 0) return;
        start = wb.pozycja;
        const KartaWolna& k = g.karty[static_cast<std::size_t>(wb.pozycja - 1)];
        // The without-sales list opens the card's full dated turnover, the passive list the short
        // turnover view.
        if (bez_sprzedazy_) obroty_karty(k);
        else obrot_skrocony_karty(k.kod);
    }
}

// BEZ_SP and FF_BIERNE: the groups or suppliers, sorted by the column the
// arrows choose.
void lista_grup(WolneTowary& w, bool bez_sprzedazy_, int dni) {
    auto& s = console::console().screen();
    int kolumna = 1, start = 1;
    // kolumna starts at 1 (by name); the without-sales list has 4 sort columns, the passive one 5.
    const int kolumn = bez_sprzedazy_ ? 4 : 5;
    for (;;) {
        // The list is re-sorted on every pass. Column 0 sorts by key (without sales) or by
        // descending position (passive), 2 by card count descending, 3 and 4 by value descending,
        // and 1 by name.
        std::stable_sort(w.grupy.begin(), w.grupy.end(), [&](const GrupaWolnych& a, const GrupaWolnych& b) {
            switch (kolumna) {
                case 0: return bez_sprzedazy_ ? a.klucz < b.klucz : a.pozycja > b.pozycja;
                case 2: return a.karty.size() > b.karty.size();
                case 3:
                case 4: return a.wartosc > b.wartosc;
                default: return a.nazwa < b.nazwa;
            }
        });
        // In the supplier layout positions are renumbered after each sort, so Lp follows the shown
        // order; the group layout shows the group number instead.
        if (w.uklad == 2)
            for (std::size_t i = 0; i < w.grupy.size(); ++i) w.grupy[i].pozycja = static_cast<int>(i + 1);
        std::vector<std::string> l;
        for (const auto& g : w.grupy) {
            std::string nr = w.uklad == 2 ? pad_left(std::to_string(g.pozycja), 3) : pad_left(ALLTRIM(g.klucz), 3);
            std::string t = nr + kK + pad_right(g.nazwa, 24).substr(0, 24) + kK + pad_left(std::to_string(g.karty.size()), 6) +
                            kK + g.wartosc.str(12, 2);
            if (!bez_sprzedazy_) t += kK + g.udzial.str(6, 2);
            l.push_back(t);
        }
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, bez_sprzedazy_ ? S(" MINIMUM ") + std::to_string(dni) + S(" DNI BEZ SPRZEDAŻY "_mz)
                                     : S(" KARTOTEKI \"BIERNE\" - ") + std::to_string(dni) + " DNI ");
        std::string razem = pad_right("RAZEM", 28) + kK + pad_left(std::to_string(w.liczba), 6) + kK + w.wartosc.str(12, 2);
        if (!bez_sprzedazy_) razem += kK + " 100%  ";
        s.put(20, 10, razem, console::parse_colour("GR+/N"));
        const std::string glowka =
            bez_sprzedazy_ ? S(" NR        NAZWA GRUPY       IL.TOWARÓW    WARTOŚĆ"_mz)
            : w.uklad == 2 ? S(" Lp          DOSTAWCA        IL.TOWARÓW    WARTOŚĆ      %"_mz)
                           : S(" NR        NAZWA GRUPY       IL.TOWARÓW    WARTOŚĆ      %"_mz);
        const auto wb = stock::lista(
            2, 9, 18, 70, glowka, l,
            bez_sprzedazy_ ? S("→←:Sąsiednia kolumna :ENTER:Towary w grupie :F2:Wydruk zestawienia :F10:Koniec"_mz)
                           : S("ENTER:Lista towarów :→:Przesuń w prawo :←:Przesuń w lewo :F2:Wydruk zest.:F10:Koniec"_mz),
            {key::Left, key::Right, key::F2}, start);
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // Arrows cycle the column with wrap: with 4 columns, Left from 0 gives (0 + 3) % 4 =
            // 3, and Right from 3 gives (3 + 1) % 4 = 0.
            kolumna = (kolumna + (wb.klawisz == key::Right ? 1 : kolumn - 1)) % kolumn;
            start = 1;
            continue;
        }
        if (wb.klawisz == key::F2) {
            std::vector<std::string> wiersze;
            if (bez_sprzedazy_) {
                wiersze = l;
            } else {
                // every passive card, group after group
                for (const auto& g : w.grupy) {
                    // In the passive print, each card's share is taken against the grand total,
                    // not its group's.
                    wiersze.push_back((w.uklad == 2 ? std::to_string(g.pozycja) + S(" DOSTAWCA : ") : S("GRUPA TOWARÓW : "_mz)) +
                                      ALLTRIM(g.nazwa) + "  " + g.wartosc.str(12, 2) + "  " + g.udzial.str(6, 2));
                    for (const auto& k : g.karty)
                        wiersze.push_back(pad_left(ALLTRIM(k.kod), 5) + kK + pad_right(k.nazwa, 30).substr(0, 30) + kK +
                                          k.stan.str(10, 3) + kK + k.cena.str(9, 2) + kK + k.wartosc.str(11, 2) + kK +
                                          Decimal::divide(k.wartosc * kSto, w.wartosc, 2).str(6, 2));
                }
            }
            drukuj_liste(bez_sprzedazy_ ? S(" MINIMUM ") + std::to_string(dni) + S(" DNI BEZ SPRZEDAŻY "_mz)
                                        : S("KARTOTEKI \"BIERNE\" ( ") + std::to_string(dni) + " dni )",
                         {{glowka}}, wiersze,
                         {{S("RAZEM (") + std::to_string(w.liczba) + " poz. )", w.wartosc.str(12, 2)}});
            continue;
        }
        if (wb.pozycja == 0) return;
        start = wb.pozycja;
        karty_grupy(w.grupy[static_cast<std::size_t>(wb.pozycja - 1)], bez_sprzedazy_, dni);
    }
}

// A number of days (1 to 999) after `tekst`; 0 on Esc.
int ile_dni(const std::string& tekst, const std::string& podpowiedz) {
    core::SavedArea pod = core::PODPO(podpowiedz, true, true);
    auto& s = console::console().screen();
    for (;;) {
        s.put(5, 20, tekst, console::parse_colour("W+/B"));
        std::string pole = "   ";
        std::vector<console::Field> f{console::Field::character(5, 20 + static_cast<int>(tekst.size()), pole, "999")};
        if (!console::read_form(f).saved) {
            core::REST_EK(pod);
            return 0;
        }
        const std::string t = ALLTRIM(pole);
        int n = 0;
        // The field's "999" picture keeps the value within 0 to 999; a blank or zero entry asks
        // again, and Esc returns 0.
        for (char c : t) n = n * 10 + (c - '0');
        if (n >= 1) {
            core::REST_EK(pod);
            return n;
        }
    }
}

}  // namespace

void BEZ_SPRZEDAZY() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    const int dni = ile_dni(S("ILE DNI BEZ SPRZEDAŻY "_mz), S("Wpisz ilość dni bez sprzedaży"_mz));
    if (dni > 0) {
        auto w = towary_bez_sprzedazy(dni);
        // A table that fails to open gives no result and no message; an empty result says Brak
        // danych.
        if (w && w->grupy.empty()) core::KOMUNIK({S("Brak danych")});
        else if (w) lista_grup(*w, true, dni);
    }
    core::REST_EK(zapis);
}

void BIERNE() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(0, S(" KARTOTEKI \"BIERNE\" "));
    const int dni = ile_dni(S(" ILOŚĆ DNI BEZ SPRZEDAŻY "_mz), S("Wpisz ilość dni bez sprzedaży"_mz));
    // The layout is only asked once days are given; a layout of 0 skips the report.
    const int uklad = dni > 0 ? WYBOR_MENU(S("UKŁAD"_mz), {S(" WG GRUP TOWARÓW"_mz), S(" WG DOSTAWCÓW"_mz)}, 18) : 0;
    if (uklad > 0) {
        auto w = towary_bierne(dni, uklad);
        if (w && w->grupy.empty()) core::KOMUNIK({S("Brak kartotek spełniających"_mz), S("ten warunek")});
        else if (w) lista_grup(*w, false, dni);
    }
    core::REST_EK(zapis);
}

}  // namespace torva::statistics
