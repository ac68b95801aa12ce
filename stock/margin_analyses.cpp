/*
 * Finds goods whose retail margin falls outside bounds the operator gives, and shows recent
 * purchase prices of goods by group. MARZA_DETALICZNA computes a margin either over the purchase
 * price or as a share of the retail price; poza_marza picks the formula by whether C_ZAKUP.DBF
 * exists. poza_marza walks the cards table once under a read batch and keeps the stocked cards
 * whose margin breaks a bound. POZA_MARZA asks for the bounds, lists the result, and opens a
 * card's turnover or prints the list. ceny_zakupu collects the latest receipt of each supplier and
 * price pair of one code, which PO_ILE_KUPUJEMY reaches through a group list and PO_ILE's goods
 * list with type-ahead.
 */
#include "stock/margin_analyses.h"

#include "catalogue/turnover_card.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <set>

namespace torva::stock {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

namespace {

std::string S(std::string_view v) { return std::string(v); }
const std::string kKreska = S("│"_mz);
const Decimal kSto = Decimal::whole(100);

using core::pole;
// The VAT field as a number: "23" gives 23, and text that does not parse, such as a blank, gives a
// rate of 0.
Decimal stawka(std::string_view vat) {
    auto v = Decimal::parse(ALLTRIM(vat));
    return v ? *v : Decimal(0, 0);
}

}  // namespace

Decimal MARZA_DETALICZNA(Decimal zakup, Decimal detal, std::string_view vat, bool wg_zakupu) {
    const Decimal v = stawka(vat);
    if (wg_zakupu) {
        // The net retail price is the gross price over (100 + rate)%: retail 123.00 at rate 23
        // gives 100.00. The margin is then taken on the purchase price, so purchase 80.00 gives
        // 25.00.
        const Decimal netto = Decimal::divide(detal * kSto, kSto + v, 2);
        return Decimal::divide((netto - zakup) * kSto, zakup, 2);
    }
    // Kept exact to 9 decimals until the one rounding of the result.
    if (detal.is_zero()) return Decimal(0, 2);
    // The margin as a share of the retail price, less what udzial_vat_w_cenie returns for the
    // rate: retail 100.00 and purchase 80.00 give 20 before that subtraction. A zero retail price
    // returns 0.00 before any division.
    return (Decimal::divide((detal - zakup) * kSto, detal, 9) - core::udzial_vat_w_cenie(v)).rounded(2);
}

std::optional<PozaMarza> poza_marza(Decimal dolna, Decimal gorna, bool z_kodem) {
    // Both bounds zero means no bound at all, so there is nothing to search for.
    if (dolna.is_zero() && gorna.is_zero()) return std::nullopt;
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    if (!ma) return std::nullopt;
    // The margin formula is chosen once for the whole walk, by whether the file exists.
    const bool wg_zakupu = sys::file_exists(sys::resolve_path("C_ZAKUP.DBF"));
    Polozenie p(*ma);
    // One read lock of the index for the whole walk instead of a pair at
    // every step (nothing is written under it).
    const xbase::Table::ReadBatch razem(*ma);
    PozaMarza w;
    const int fr = ma->field_or_throw("RODZAJT"), fk2 = ma->field_or_throw("ILOSCK2"), fdz = ma->field_index("DZISIAJ"),
              fkk = ma->field_or_throw("KOD_KASA"), fz = ma->field_or_throw("CENA_Z"), fd = ma->field_or_throw("CENA_D"),
              fv = ma->field_or_throw("VAT");
    for (ma->go_top(); !ma->eof(); ma->skip()) {
        // Counted before any test, so przejrzane counts every card read; it is the denominator of
        // the count line in POZA_MARZA.
        ++w.przejrzane;
        const std::string rodzaj = ALLTRIM(ma->raw(fr));
        // Only goods kinds are kept: a blank RODZAJT, "T" or "t". Any other kind is skipped.
        if (!rodzaj.empty() && rodzaj != "T" && rodzaj != "t") continue;
        Decimal ilosc = Decimal::from_field(*ma, fk2);
        // Stock is ILOSCK2 less DZISIAJ when the table has that field; a card with zero stock is
        // skipped.
        if (fdz >= 0) ilosc -= Decimal::from_field(*ma, fdz);
        if (ilosc.is_zero()) continue;
        // With z_kodem, only cards whose KOD_KASA is at least 8 characters after trimming are
        // kept.
        if (z_kodem && ALLTRIM(ma->raw(fkk)).size() < 8) continue;
        const Decimal cz = Decimal::from_field(*ma, fz), cd = Decimal::from_field(*ma, fd);
        const Decimal m = MARZA_DETALICZNA(cz, cd, ma->raw(fv), wg_zakupu);
        // A zero bound is not applied. With lower 10.00 and upper 0, a margin of 5.00 is kept and
        // 40.00 is dropped. With both set, only margins strictly below the lower or above the
        // upper bound are kept.
        if (!((!gorna.is_zero() && m > gorna) || (!dolna.is_zero() && m < dolna))) continue;
        w.karty.push_back({ma->recno(), pole(*ma, "KOD"), pole(*ma, "NAZWA"), ilosc, cz, cd, m});
    }
    return w;
}

namespace {

std::string tytul_marzy(Decimal dolna, Decimal gorna) {
    auto t = [](Decimal d) { return ALLTRIM(d.str(7, 2)); };
    std::string s = S("TOWARY POZA ZAKRESEM MARŻY ("_mz);
    // Two zero bounds never get here, so at least one is set; the title shows only the bounds that
    // apply, e.g. "(<10.00%)".
    if (gorna.is_zero()) return s + "<" + t(dolna) + "%)";
    if (dolna.is_zero()) return s + ">" + t(gorna) + "%)";
    return s + t(dolna) + "%-" + t(gorna) + "%)";
}

std::string wiersz_marzy(const KartaPozaMarza& k) {
    return pad_left(ALLTRIM(k.kod), 5) + kKreska + pad_right(k.nazwa, 30).substr(0, 30) + kKreska + k.ilosc.str(9, 3) +
           kKreska + k.cena_z.str(8, 2) + kKreska + k.cena_d.str(8, 2) + kKreska + k.marza.str(8, 2);
}

}  // namespace

void POZA_MARZA() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    auto& s = console::console().screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(8, 24, 11, 56, ro);
    const console::Attr a = console::parse_colour("W+/B");
    s.put(9, 25, S(" DOLNA GRANICA MARŻY"_mz), a);
    s.put(10, 25, S(" GÓRNA GRANICA MARŻY"_mz), a);
    std::int64_t dolna = 0, gorna = 0;
    std::vector<console::Field> f{console::Field::numeric(9, 47, dolna, 2, "9999.99"),
                                  console::Field::numeric(10, 47, gorna, 2, "9999.99")};
    const bool ok = console::read_form(f).saved;
    // The form fills both bounds as integers that become Decimals of scale 2 below. Leaving the
    // form, or giving both as zero, ends the analysis.
    if (!ok || (dolna == 0 && gorna == 0)) {
        core::REST_EK(zapis);
        return;
    }
    // 1 keeps only goods with a bar code, 2 takes all goods, 0 leaves.
    const int kod = male_menu(13, 26, " TOWARY", {S(" TOWARY Z KODEM KRESKOWYM "), S(" BEZ WZGLĘDU NA KOD       "_mz)});
    if (kod == 0) {
        core::REST_EK(zapis);
        return;
    }
    const Decimal d(dolna, 2), g(gorna, 2);
    const auto w = poza_marza(d, g, kod == 1);
    if (!w) {
        core::REST_EK(zapis);
        return;
    }
    std::vector<std::string> wiersze;
    for (const auto& k : w->karty) wiersze.push_back(wiersz_marzy(k));
    const std::string tytul = tytul_marzy(d, g);
    int start = 1;
    for (;;) {
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, " " + tytul + " ");
        s.put(21, 2,
              "Kartotek z zadanego zakresu: " + std::to_string(w->karty.size()) + "/" + std::to_string(w->przejrzane),
              console::parse_colour("GR+/N"));
        // O_POZA_MARZA: ENTER the card's turnover, F5 the printout.
        const WyborListy wb =
            lista(2, 1, 19, 78, S(" PLU         NAZWA TOWARU              ILOŚĆ    CENA Z.  CENA D.  % MARŻY"_mz), wiersze,
                  S("ENTER:Obroty kartoteki :F5:Wydruk :F10:Koniec"), {key::F5}, start);
        // F5 prints the listed rows under the same title and then shows the list again.
        if (wb.klawisz == key::F5) {
            core::TabelaDoDruku t;
            t.tytul = tytul;
            t.naglowek = {{"Z"}};
            t.tytuly_kolumn = {{"PLU"}, {S("NAZWA TOWARU")}, {S("ILOŚĆ"_mz)}, {"CENA Z."}, {"CENA D."}, {S("% MARŻY"_mz)}};
            t.wiersze = wiersze;
            core::DRUKUJ_TAB(t);
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        const auto& r = core::rs();
        TabeleAnalizy tab;
        xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
        xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
        xbase::Table* xx = tab.otworz(r.SCIEZKA + r.MAGA, r.MAGA, false);
        // If any of the three tables cannot be opened, the list is shown again without the
        // turnover.
        if (!ma || !ob || !xx) continue;
        Polozenie p(*ma);
        if (xx->recno() == 0) xx->go_top();
        // OBROTOWKA takes no arguments, so the card is chosen by moving the cards table to the
        // listed card's record first.
        ma->go(w->karty[static_cast<std::size_t>(wb.pozycja - 1)].rekord);
        catalogue::OBROTOWKA();
    }
    core::REST_EK(zapis);
}

std::vector<CenaZakupu> ceny_zakupu(std::string_view kod, const std::string& od) {
    std::vector<CenaZakupu> out;
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    if (!ob) return out;
    std::map<std::string, std::string> nazwy;
    // Supplier names are keyed by short code padded to 5, matching the padded TRESC below. Without
    // the suppliers table, the short code itself is shown.
    if (xbase::Table* d = tab.otworz(core::ROZNICE() + "DOSTAWCA", "C_DOSTAWCA", false)) {
        d->set_order(0);
        for (d->go_top(); !d->eof(); d->skip()) nazwy[pad_right(pole(*d, "SKROT"), 5)] = ALLTRIM(pole(*d, "NAZWA"));
    }
    Polozenie p(*ob);
    // Without the order named like the table, rows cannot be sought by code and date, so nothing
    // is returned.
    if (!ob->set_order(r.OBROT)) return out;
    const std::string k(kod);
    const int fk = ob->field_or_throw("KOD"), fd = ob->field_or_throw("DATA"), fr = ob->field_or_throw("RO"),
              fi = ob->field_or_throw("ILOSC"), fz = ob->field_or_throw("CENA_Z"), ft = ob->field_or_throw("TRESC");
    std::map<std::pair<std::string, std::string>, CenaZakupu> pary;
    // Soft seek to code plus od. The walk stops at the first row of another code, compared with
    // the code exactly as passed, padding included.
    for (ob->seek(k + od, true); !ob->eof() && ob->raw(fk) == k; ob->skip()) {
        const std::string_view ro = ob->raw(fr);
        // Only receipts ('p'/'P') with a nonzero quantity count as purchases.
        if (ro.empty() || (ro[0] != 'p' && ro[0] != 'P') || Decimal::from_field(*ob, fi).is_zero()) continue;
        const std::string skrot = pad_right(ob->raw(ft), 5);
        auto n = nazwy.find(skrot);
        CenaZakupu c{n == nazwy.end() ? ALLTRIM(skrot) : n->second, ob->text(fd), Decimal::from_field(*ob, fz)};
        // One entry per supplier and price text: two receipts at 2.50 from one supplier make one
        // row, and a receipt at 2.60 makes a second.
        CenaZakupu& x = pary[{c.dostawca, c.cena.text()}];
        // A new entry starts with an empty date, so its first row always fills it; >= lets a later
        // row of the same date replace an earlier one.
        if (c.data >= x.data) x = c;
    }
    for (auto& [k2, c] : pary) out.push_back(c);
    // Newest first, and at most ten rows are kept.
    std::stable_sort(out.begin(), out.end(), [](const CenaZakupu& a, const CenaZakupu& b) { return a.data > b.data; });
    if (out.size() > 10) out.resize(10);
    return out;
}

namespace {

struct Towar {
    std::string kod, kod_kasa, nazwa;
};

// WYSW_CENY_ZAKUPU: the purchase prices of one card.
void WYSW_CENY_ZAKUPU(const Towar& t, const std::string& od) {
    const auto c = ceny_zakupu(t.kod, od);
    std::vector<std::string> w;
    for (const auto& x : c)
        w.push_back(pad_right(t.nazwa, 22).substr(0, 22) + kKreska + pad_right(x.dostawca, 20).substr(0, 20) + kKreska +
                    x.cena.str(9, 2) + kKreska + data_pokaz(x.data));
    auto& s = console::console().screen();
    core::SavedArea z = core::SAVE_EK(21, 0, 21, 79);
    // The bar code is shown only when the card has one.
    s.put(21, 4,
          pad_right("KOD: " + ALLTRIM(t.kod) + (ALLTRIM(t.kod_kasa).empty() ? std::string() : "  KOD KRESKOWY: " + ALLTRIM(t.kod_kasa)),
                    70),
          console::parse_colour("GR+/N"));
    lista(5, 4, 18, 75, S(" TOWAR                 DOSTAWCA              C.ZAKUPU   DATA"), w, S("F10 - Powrót"_mz));
    core::REST_EK(z);
}

// PO_ILE: the goods of the chosen group (all when `numer` is empty) by name,
// with type-ahead search.
void PO_ILE(const std::string& numer, const std::string& od) {
    const auto& r = core::rs();
    std::vector<Towar> t;
    {
        TabeleAnalizy tab;
        xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
        if (!ma) return;
        Polozenie p(*ma);
        ma->set_order(0);
        for (ma->go_top(); !ma->eof(); ma->skip()) {
            // ten_sam_numer matches the group number in whichever form the card stores it.
            if (!numer.empty() && !core::ten_sam_numer(pole(*ma, "NUMER"), numer)) continue;
            t.push_back({pole(*ma, "KOD"), pole(*ma, "KOD_KASA"), pole(*ma, "NAZWA")});
        }
    }
    std::stable_sort(t.begin(), t.end(), [](const Towar& a, const Towar& b) { return a.nazwa < b.nazwa; });
    std::vector<std::string> w;
    for (const auto& x : t) w.push_back(pad_right(x.nazwa, 30));
    std::vector<int> litery;
    // Every key code from 33 to 255 also ends the list, so typed characters reach the search
    // below.
    for (int c = 33; c < 256; ++c) litery.push_back(c);
    std::string szukaj;
    int start = 1;
    auto& s = console::console().screen();
    for (;;) {
        s.put(21, 24, pad_right(szukaj.empty() ? std::string() : "Szukaj: " + szukaj, 32), console::parse_colour("GR+/N"));
        const WyborListy wb = lista(6, 23, 19, 56, S("          NAZWA TOWARU"), w,
                                    S("ENTER:Ceny zakupu :Litery:Szukanie :F10:Powrót"_mz), litery, start);
        if (wb.pozycja == 0) break;
        if (wb.klawisz != key::Enter) {
            szukaj += static_cast<char>(wb.klawisz);
            // The typed character extends the search, which looks for the first name starting with
            // it. If none does, the search restarts from that character alone: with "MA" typed and
            // no name starting "MAX", X searches "X". If that finds nothing either, the highlight
            // stays.
            auto it = std::find_if(t.begin(), t.end(), [&](const Towar& x) { return x.nazwa.rfind(szukaj, 0) == 0; });
            if (it == t.end()) szukaj = std::string(1, static_cast<char>(wb.klawisz));
            it = std::find_if(t.begin(), t.end(), [&](const Towar& x) { return x.nazwa.rfind(szukaj, 0) == 0; });
            start = it == t.end() ? wb.pozycja : static_cast<int>(it - t.begin()) + 1;
            continue;
        }
        // Choosing a row ends the search, so the next typed character starts a new one.
        szukaj.clear();
        start = wb.pozycja;
        WYSW_CENY_ZAKUPU(t[static_cast<std::size_t>(wb.pozycja - 1)], od);
    }
    s.put(21, 24, std::string(32, ' '), console::parse_colour("W/N"));
}

}  // namespace

void PO_ILE_KUPUJEMY() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    // Purchase prices are looked up from 45 days before today unless the date is moved with + or
    // -.
    sys::Date od = sys::today().plus_days(-45);
    // TA_GRUPA: the groups by name; ENTER one, F2 all, "+" / "-" the start date.
    struct Grupa {
        std::string numer, nazwa;
    };
    std::vector<Grupa> g;
    {
        TabeleAnalizy tab;
        if (xbase::Table* t = tab.otworz(core::GR_ROZNICE() + "GRUPY", "C_GRUPY", false)) {
            // One number in several forms is one group, named by its first record.
            std::set<std::string> numery;
            t->set_order(0);
            for (t->go_top(); !t->eof(); t->skip())
                if (!ALLTRIM(pole(*t, "NUMER")).empty() && numery.insert(core::klucz_numeru(pole(*t, "NUMER"), 3)).second)
                    g.push_back({pole(*t, "NUMER"), pole(*t, "PELNA_NAZ")});
        }
    }
    std::stable_sort(g.begin(), g.end(), [](const Grupa& a, const Grupa& b) { return a.nazwa < b.nazwa; });
    std::vector<std::string> w;
    for (const auto& x : g) w.push_back(pad_right(x.nazwa, 24));
    auto& s = console::console().screen();
    int start = 1;
    for (;;) {
        s.fill({0, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(0, S(" Ceny zakupu towarów ( od dnia "_mz) + data_pokaz(od) + " ) ");
        const WyborListy wb = lista(3, 26, 19, 53, S("     GRUPA TOWARÓW"_mz), w,
                                    S("ENTER:Towary grupy :F2:Wszystkie grupy :+/-:Data :F10:Koniec"), {key::F2, '+', '-'},
                                    start);
        if (wb.klawisz == '+' || wb.klawisz == '-') {
            // + or - moves the start date by one day; a date after today is refused.
            const sys::Date n = od.plus_days(wb.klawisz == '+' ? 1 : -1);
            if (n <= sys::today()) od = n;
            // The highlight stays where it was, and is never below the first row.
            start = std::max(1, wb.pozycja);
            continue;
        }
        if (wb.klawisz == key::F2) {
            // F2 passes an empty number, which PO_ILE reads as every card.
            PO_ILE("", od.text());
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        PO_ILE(g[static_cast<std::size_t>(wb.pozycja - 1)].numer, od.text());
    }
    core::REST_EK(zapis);
}

}  // namespace torva::stock
