/*
 * Builds a period's assortment report, either sales by goods group or issues into costs by cost
 * kind, and lets the user browse it. policz_asortyment reads the goods cards, the period's
 * turnover rows and, for costs, the cost kinds and cost documents. It sums each item into a
 * PozycjaAsortymentu and each group or kind into a SlotAsortymentu that keeps its items' indexes.
 * asortyment_okresu writes the items into an indexed work table, shows the item list (AS) and then
 * the group or kind list (GR_STAT), where Enter opens AS again on one slot's items. ASORT_SP
 * checks the needed files and starts the period choice.
 */
#include "statistics/assortment.h"

#include "catalogue/codes.h"
#include "catalogue/prices.h"
#include "console/form.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "statistics/choosers.h"
#include "statistics/cost_documents.h"
#include "statistics/report_kit.h"
#include "statistics/station_table.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "sys/files.h"
#include "sys/mazovia.h"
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

namespace {

// Gives the value of the leading digits after trimming. Reading stops at the first other
// character, so "12A" gives 12, while "A12" or "" gives 0.
int wartosc_liczby(std::string_view s) {
    int v = 0;
    bool cyfry = false;
    for (char c : ALLTRIM(s)) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        cyfry = true;
    }
    return cyfry ? v : 0;
}

}  // namespace

std::optional<Asortyment> policz_asortyment(bool koszty, const sys::Date& od, const sys::Date& do_) {
    const auto& r = core::rs();
    TabeleRaportu tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    // nullopt means a table could not be opened; a period with no turnover still gives an
    // Asortyment, just with no items.
    if (!ma || !ob) return std::nullopt;
    Asortyment a;
    a.koszty = koszty;

    // The slots: group names by number, or the cost kinds by record.
    std::map<int, SlotAsortymentu> sloty;
    // In the cost mode a slot's key is the record number of its KOSZTY record. Its name is padded
    // to 20 and then 4 more blanks, so it fills the 24-character name column of wiersz_slotu.
    if (koszty) {
        xbase::Table* k = tab.otworz("KOSZTY", "AS_KOSZTY", false);
        if (!k) return std::nullopt;
        stock::Polozenie p(*k);
        k->set_order(0);
        for (k->go_top(); !k->eof(); k->skip())
            sloty[static_cast<int>(k->recno())].nazwa = pad_right(ALLTRIM(core::pole(*k, "NAZWA")), 20) + "    ";
    } else {
        xbase::Table* g = tab.otworz(core::GR_ROZNICE() + "GRUPY", "AS_GRUPY", false);
        if (!g) return std::nullopt;
        stock::Polozenie p(*g);
        g->set_order(0);
        for (g->go_top(); !g->eof(); g->skip()) {
            const int n = wartosc_liczby(core::pole(*g, "NUMER"));
            // Only live groups numbered 1 to 999 are taken, and the first record of a number wins
            // over later duplicates.
            if (n >= 1 && n <= 999 && !g->deleted() && !sloty.count(n)) sloty[n].nazwa = core::pole(*g, "PELNA_NAZ");
        }
    }
    // The kinds of the cost documents of the period: date + number -> kind.
    std::unordered_map<std::string, int> rodzaje;
    if (koszty) {
        xbase::Table* dw = tab.otworz(r.SCIEZKA + "DOWODY", "AS_DOWODY", false);
        if (!dw) return std::nullopt;
        const int f_k = dw->field_or_throw("KONTRAHENT"), f_d = dw->field_or_throw("DATA"),
                  f_ro = dw->field_or_throw("RO"), f_nr = dw->field_or_throw("DOWOD"),
                  f_ko = dw->field_or_throw("KOSZTY");
        stock::Polozenie p(*dw);
        dw->set_order(0);
        for (dw->go_top(); !dw->eof(); dw->skip()) {
            // Every live document with contractor "KOSZT" and RO "r" is mapped. The key joins the
            // raw date and the raw number, exactly as the turnover loop builds it for the lookup.
            if (dw->deleted() || dw->raw(f_k) != "KOSZT" || dw->raw(f_ro) != "r") continue;
            const std::string_view k = dw->raw(f_ko);
            // The kind is the first byte of the KOSZTY field, read as unsigned and used as a slot
            // key, that is, a KOSZTY record number. A blank field, or a kind with no slot, maps to
            // slot 0.
            const int rodzaj = k.empty() ? 0 : static_cast<unsigned char>(k[0]);
            rodzaje[std::string(dw->raw(f_d)) + std::string(dw->raw(f_nr))] = sloty.count(rodzaj) ? rodzaj : 0;
        }
    }
    struct Karta {
        std::string kod, nazwa, vat, numer;
        bool opakowanie = false;
    };
    std::unordered_map<std::string, Karta> karty;
    {
        const int f_kod = ma->field_or_throw("KOD"), f_n = ma->field_or_throw("NAZWA"), f_v = ma->field_or_throw("VAT"),
                  f_num = ma->field_or_throw("NUMER"), f_rt = ma->field_or_throw("RODZAJT");
        stock::Polozenie p(*ma);
        ma->set_order(0);
        for (ma->go_top(); !ma->eof(); ma->skip()) {
            if (ma->deleted()) continue;
            // RODZAJT "O" or "o" marks a packaging item, which the sales report leaves out.
            const std::string_view rt = ma->raw(f_rt);
            // Keyed by the raw code so the turnover rows' raw codes find it; on a duplicate code
            // the first card stays.
            karty.emplace(std::string(ma->raw(f_kod)), Karta{ma->text(f_kod), ma->text(f_n), ma->text(f_v),
                                                             ma->text(f_num), rt == "O" || rt == "o"});
        }
    }
    {
        const int f_kod = ob->field_or_throw("KOD"), f_data = ob->field_or_throw("DATA"), f_ro = ob->field_or_throw("RO"),
                  f_il = ob->field_or_throw("ILOSC"), f_cd = ob->field_or_throw("CENA_D"),
                  f_cz = ob->field_or_throw("CENA_Z"), f_vat = ob->field_or_throw("VAT"),
                  f_nr = ob->field_or_throw("DOWOD"), f_roz = ob->field_index("ROZNICA");
        stock::Polozenie p(*ob);
        xbase::TagOptions warunek;
        // The temporary order sorts the rows by code and also filters them to the report's kind,
        // the period and non-zero quantities, so each item's rows arrive together.
        warunek.condition = std::string("TRESC = \"") + (koszty ? "KOSZT" : "VEDUV") + "\" .AND. DATA >= \"" +
                            od.text() + "\" .AND. DATA <= \"" + do_.text() + "\" .AND. ILOSC <> 0";
        ob->create_temporary_order("KOD", warunek);
        std::string biezacy;
        for (ob->go_top(); !ob->eof(); ob->skip()) {
            const std::string kod(ob->raw(f_kod));
            auto k = karty.find(kod);
            if (!koszty && k != karty.end() && k->second.opakowanie) continue;
            const std::string_view ro = ob->raw(f_ro);
            if (ro != "r" && ro != "R") continue;
            // Rows arrive in code order, so a change of code starts a new item. A code with no
            // card gets an item carrying only the code.
            if (a.pozycje.empty() || kod != biezacy) {
                biezacy = kod;
                PozycjaAsortymentu poz;
                if (k != karty.end()) poz = {k->second.kod, k->second.nazwa, k->second.vat, k->second.numer};
                else poz.kod = kod;
                a.pozycje.push_back(poz);
            }
            PozycjaAsortymentu& poz = a.pozycje.back();
            const Decimal il = Decimal::from_field(*ob, f_il);
            // The sale value is quantity times CENA_D rounded to 2 places, plus ROZNICA when the
            // table has that field; for example 2 × 12.30 gives 24.60. The purchase value is
            // quantity times CENA_Z, rounded the same way.
            Decimal w = (il * Decimal::from_field(*ob, f_cd)).rounded(2);
            if (f_roz >= 0) w += Decimal::from_field(*ob, f_roz);
            const Decimal z = (il * Decimal::from_field(*ob, f_cz)).rounded(2);
            std::string vat = ALLTRIM(ob->raw(f_vat));
            // A row without its own VAT code uses the card's.
            if (vat.empty()) vat = ALLTRIM(poz.vat);
            const Decimal v = catalogue::wartosc_vat(vat);
            // The margin is the sale value brought to net with the rate from
            // catalogue::wartosc_vat, as w·kSto/(kSto+v) to 2 places, less the purchase value.
            const Decimal m = Decimal::divide(w * kSto, kSto + v, 2) - z;
            poz.ilosc += il;
            poz.wartosc += w;
            poz.zakup += z;
            poz.marza += m;
            SlotAsortymentu* s = nullptr;
            if (koszty) {
                auto it = rodzaje.find(std::string(ob->raw(f_data)) + std::string(ob->raw(f_nr)));
                // A row whose document is not among the mapped cost documents goes to slot 0,
                // which sloty[] creates on first use.
                const int n = it == rodzaje.end() ? 0 : it->second;
                s = &sloty[n];
                // For a cost kind the second sum is the purchase value.
                s->druga += z;
                // An item's rows are consecutive, so checking the slot's last goods entry is
                // enough. Each item gets one entry per kind, holding the sums of only that kind's
                // rows.
                if (s->towary.empty() || s->towary.back().kod != poz.kod) {
                    PozycjaAsortymentu t;
                    t.kod = poz.kod;
                    t.nazwa = poz.nazwa;
                    t.vat = poz.vat;
                    t.numer = poz.numer;
                    s->towary.push_back(std::move(t));
                }
                PozycjaAsortymentu& t = s->towary.back();
                t.ilosc += il;
                t.wartosc += w;
                t.zakup += z;
                t.marza += m;
            } else {
                // An item's group is its card NUMER, with no number or 0 counted as group 1. A
                // number without a GRUPY record still gets a slot through sloty[].
                const int n = std::max(1, wartosc_liczby(poz.numer));
                s = &sloty[n];
                // For a group the second sum is the margin.
                s->druga += m;
            }
            s->wartosc += w;
            const std::size_t i = a.pozycje.size() - 1;
            // Each slot lists each item index only once, for the same consecutive-rows reason.
            if (s->pozycje.empty() || s->pozycje.back() != i) s->pozycje.push_back(i);
        }
        ob->drop_temporary_order();
    }
    for (auto& [n, s] : sloty) {
        // Slots with a zero value are left out of both the result and its totals.
        if (s.wartosc.is_zero()) continue;
        s.numer = n;
        // Slot 0 only arises in the cost mode, for issues without a known kind.
        if (n == 0) s.nazwa = pad_right(std::string("BEZ RODZAJU KOSZTÓW"_mz), 24);
        a.wartosc += s.wartosc;
        a.druga += s.druga;
        a.sloty.push_back(std::move(s));
    }
    // Each slot's share is its value times kSto divided by the total, to 6 places.
    for (auto& s : a.sloty) s.udzial = Decimal::divide(s.wartosc * kSto, a.wartosc, 6);
    return a;
}

namespace {

// Two goods codes are one code when their numbers are (" 12", "00012",
// "12   "); texts without a number compare trimmed.
bool ten_sam_kod(std::string_view a, std::string_view b) {
    const int x = catalogue::wartosc_kodu(a), y = catalogue::wartosc_kodu(b);
    if (x > 0 || y > 0) return x == y;
    return ALLTRIM(a) == ALLTRIM(b);
}

// A barcode without its blanks and leading zeros (a GTIN padded to 13 and
// the same one unpadded are one barcode).
std::string kreskowy_bez_zer(std::string_view k) {
    std::string t = ALLTRIM(k);
    const auto n = t.find_first_not_of('0');
    return n == std::string::npos ? std::string() : t.substr(n);
}

}  // namespace

// Up to 5 characters are taken as a goods code. Longer input is a barcode, compared without blanks
// and leading zeros against every live KOD_K in KODY, and each match adds its KOD_Z. The first of
// those codes, in KODY's order, that matches an item wins; among items the first in list order
// wins. The result is an index into pozycje.
std::optional<std::size_t> szukaj_pozycji(const std::vector<PozycjaAsortymentu>& pozycje, const std::string& wpisany) {
    const std::string t = ALLTRIM(wpisany);
    if (t.empty()) return std::nullopt;
    std::vector<std::string> kody;
    if (t.size() <= 5) {
        kody.push_back(t);
    } else {
        const auto& r = core::rs();
        TabeleRaportu tab;
        xbase::Table* k = tab.otworz(r.SCIEZKA + "KODY", "AS_KODY", false);
        // Without KODY no barcode can be resolved, so nothing is found.
        if (!k) return std::nullopt;
        const int f_z = k->field_or_throw("KOD_Z"), f_k = k->field_or_throw("KOD_K");
        const std::string szukany = kreskowy_bez_zer(t);
        stock::Polozenie p(*k);
        k->set_order(0);
        for (k->go_top(); !k->eof(); k->skip())
            if (!k->deleted() && !szukany.empty() && kreskowy_bez_zer(k->raw(f_k)) == szukany)
                kody.push_back(k->text(f_z));
    }
    for (const auto& kod : kody)
        for (std::size_t i = 0; i < pozycje.size(); ++i)
            if (ten_sam_kod(pozycje[i].kod, kod)) return i;
    return std::nullopt;
}

namespace {

std::string wiersz_pozycji(const Asortyment& a, const PozycjaAsortymentu& p) {
    // Row layout: the code right-aligned in 5, the name cut to 30, the quantity with 3 decimals,
    // then purchase and sale values for costs, or value and margin for sales. The headers in AS
    // follow these widths.
    std::string w = pad_left(ALLTRIM(p.kod), 5) + kK + pad_right(p.nazwa, 30).substr(0, 30) + kK + p.ilosc.str(10, 3) +
                    kK;
    if (a.koszty) return w + p.zakup.str(11, 2) + kK + p.wartosc.str(11, 2);
    return w + p.wartosc.str(11, 2) + kK + p.marza.str(11, 2);
}

std::string wiersz_slotu(const Asortyment& a, const SlotAsortymentu& s) {
    // Costs show purchase then sale value; sales show value, share and margin.
    std::string w = pad_right(std::to_string(s.numer), 3) + kK + pad_right(s.nazwa, 24).substr(0, 24) + kK;
    if (a.koszty) return w + s.druga.str(12, 2) + kK + s.wartosc.str(12, 2);
    return w + s.wartosc.str(12, 2) + kK + s.udzial.str(7, 2) + kK + s.druga.str(12, 2);
}

// TOWAR_DNI: the item's turnover rows of the period with a quantity:
// "VEDUV" or "ZWROT" (sales), "KOSZT" (costs).
void TOWAR_DNI(const Asortyment& a, const PozycjaAsortymentu& p, const sys::Date& od, const sys::Date& do_) {
    const auto& r = core::rs();
    struct Dzien {
        std::string data;
        int dzien = 0;
        Decimal ilosc{0, 3}, cena{0, 2};
    };
    std::vector<Dzien> dni;
    {
        TabeleRaportu tab;
        xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
        if (!ob) return;
        stock::Polozenie pol(*ob);
        ob->set_order(0);
        const int f_kod = ob->field_or_throw("KOD"), f_d = ob->field_or_throw("DATA"), f_t = ob->field_or_throw("TRESC"),
                  f_il = ob->field_or_throw("ILOSC"), f_cd = ob->field_or_throw("CENA_D");
        const std::string k_od = od.text(), k_do = do_.text();
        for (ob->go_top(); !ob->eof(); ob->skip()) {
            // Every turnover row is read with order 0 and matched by trimmed code.
            if (ALLTRIM(ob->raw(f_kod)) != ALLTRIM(p.kod)) continue;
            const std::string_view t = ob->raw(f_t), d = ob->raw(f_d);
            // Unlike policz_asortyment, sales days here also take "ZWROT" rows.
            if (a.koszty ? t != "KOSZT" : (t != "VEDUV" && t != "ZWROT")) continue;
            // The period is tested by comparing the raw date text with od.text() and do_.text().
            if (d < k_od || d > k_do) continue;
            const Decimal il = Decimal::from_field(*ob, f_il);
            if (il.is_zero()) continue;
            const auto data = sys::Date::parse(d);
            // An unreadable date counts as weekday 0 when the day name is picked.
            dni.push_back({std::string(d), data ? data->weekday() : 0, il, Decimal::from_field(*ob, f_cd)});
        }
    }
    const auto nazwy = core::DNI_T();
    int kolumna = 0, start = 1;
    for (;;) {
        // The sort is stable over the previous order, so ties keep the order of the last column
        // shown. Column 0 sorts by date ascending, 1 by weekday, 2 by quantity and 3 by price,
        // both descending.
        std::stable_sort(dni.begin(), dni.end(), [&](const Dzien& x, const Dzien& y) {
            switch (kolumna) {
                case 1: return x.dzien < y.dzien;
                case 2: return x.ilosc > y.ilosc;
                case 3: return x.cena > y.cena;
                default: return x.data < y.data;
            }
        });
        std::vector<std::string> w;
        for (const auto& d : dni)
            w.push_back(stock::data_pokaz(d.data) + kK + nazwy[static_cast<std::size_t>(d.dzien)].substr(0, 3) + kK +
                        d.ilosc.str(10, 3) + kK + d.cena.str(9, 2));
        core::SROD(3, " " + ALLTRIM(p.nazwa) + " ");
        const auto wb = stock::lista(4, 20, 20, 60, S("   DATA         ILOŚĆ      CENA"_mz), w,
                                     S("←→:Zmiana kolumny :F10:Powrót"_mz), {key::Left, key::Right}, start);
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // Left adds 3, which is one step back modulo 4: from column 0 it goes to 3.
            kolumna = (kolumna + (wb.klawisz == key::Right ? 1 : 3)) % 4;
            start = 1;
            continue;
        }
        // A position of 0 leaves; Enter on a row only redraws, with that row kept.
        if (wb.pozycja == 0) return;
        start = wb.pozycja;
    }
}

// The code field at the top of the item list, `pierwszy` its first
// character: the typed code, or nothing on Esc or an empty field.
std::optional<std::string> pole_kodu(int pierwszy) {
    auto& con = console::console();
    // The top line and the bottom prompt are saved before drawing and restored in reverse order
    // afterwards.
    core::SavedArea gora = core::SAVE_EK(0, 0, 0, 79);
    core::SavedArea pod = core::PODPO(S("Wpisz kod zakładowy lub kreskowy poszukiwanego towaru i naciśnij ENTER"_mz), true, true);
    con.screen().put(0, 0, std::string(80, ' '), console::parse_colour("W+/B"));
    con.screen().put(0, 20, S(" KOD TOWARU "), console::parse_colour("W+/B"));
    std::string pole(13, ' ');
    std::vector<console::Field> f{console::Field::character(0, 33, pole, "9999999999999")};
    // The key that opened the field is queued, so it becomes the field's first character.
    con.push_key(pierwszy);
    const bool ok = console::read_form(f).saved;
    core::REST_EK(pod);
    core::REST_EK(gora);
    // Esc and a field left blank both give no code.
    if (!ok || ALLTRIM(pole).empty()) return std::nullopt;
    return ALLTRIM(pole);
}

// AS: the items; the arrows choose the sort column, Enter the item's days.
// A digit opens the code field; a letter (or Backspace) searches by name,
// the list in name order and the typed beginning in the column header.
void AS(const Asortyment& a, std::vector<std::size_t> indeksy, const std::string& naglowek, const sys::Date& od,
        const sys::Date& do_) {
    int kolumna = 1, start = 1;
    std::string szukane;                      // the name search under way
    constexpr std::size_t kBrak = static_cast<std::size_t>(-1);
    std::size_t na_pozycje = kBrak;           // the item the list restarts at
    std::vector<int> klawisze{key::Left, key::Right, key::F2, key::Backspace};
    // Every key from 32 to 255 except Ctrl+Backspace comes back from the list, so typed characters
    // reach the search below.
    for (int c = 32; c < 256; ++c)
        if (c != key::CtrlBackspace) klawisze.push_back(c);
    for (;;) {
        // Column 0 compares codes trimmed and right-aligned to 5, so " 12" comes before "123".
        // Column 1, name order, is the default.
        std::stable_sort(indeksy.begin(), indeksy.end(), [&](std::size_t i, std::size_t j) {
            const auto &x = a.pozycje[i], &y = a.pozycje[j];
            switch (kolumna) {
                case 0: return pad_left(ALLTRIM(x.kod), 5) < pad_left(ALLTRIM(y.kod), 5);
                case 2: return x.ilosc > y.ilosc;
                case 3: return a.koszty ? x.zakup > y.zakup : x.wartosc > y.wartosc;
                case 4: return a.koszty ? x.wartosc > y.wartosc : x.marza > y.marza;
                default: return x.nazwa < y.nazwa;
            }
        });
        // After a search the list restarts on the found item's 1-based place in the new order.
        if (na_pozycje != kBrak) {
            const auto it = std::find(indeksy.begin(), indeksy.end(), na_pozycje);
            if (it != indeksy.end()) start = static_cast<int>(it - indeksy.begin()) + 1;
            na_pozycje = kBrak;
        }
        std::vector<std::string> w;
        Decimal s1{0, 2}, s2{0, 2};
        for (std::size_t i : indeksy) {
            w.push_back(wiersz_pozycji(a, a.pozycje[i]));
            // The RAZEM line sums only the items shown, in the two money columns of the mode.
            s1 += a.koszty ? a.pozycje[i].zakup : a.pozycje[i].wartosc;
            s2 += a.koszty ? a.pozycje[i].wartosc : a.pozycje[i].marza;
        }
        auto& s = console::console().screen();
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, naglowek);
        s.put(20, 3, pad_right("RAZEM", 48) + kK + s1.str(11, 2) + kK + s2.str(11, 2), console::parse_colour("GR+/N"));
        std::string glowka = a.koszty ? S(" KOD             NAZWA                 ILOŚĆ   WART.ZAKUP WART.DETAL"_mz)
                                      : S(" KOD             NAZWA                 ILOŚĆ     WARTOŚĆ    MARŻA"_mz);
        // A name search under way is shown in place of the header's name part.
        if (!szukane.empty()) glowka = glowka.substr(0, 6) + pad_right(szukane, 31).substr(0, 31) + glowka.substr(37);
        const auto wb = stock::lista(
            2, 2, 18, 76, glowka, w,
            S("ENTER:Układ dniami:→:Przesuń w prawo :←:Przesuń w lewo :F2:Wydruk zest.:F10:Koniec"_mz), klawisze, start);
        const int k = wb.klawisz;
        if (k == key::Backspace || (k >= 32 && k < 256 && k != key::CtrlBackspace)) {
            // The list's place is kept, so a search that finds nothing leaves the cursor where it
            // was.
            if (wb.pozycja > 0) start = wb.pozycja;
            // A digit opens the code field only while no name search is under way; during a search
            // it joins the typed text.
            if (szukane.empty() && k >= '0' && k <= '9') {
                // The code field: the item, in code order, or a message.
                const auto kod = pole_kodu(k);
                if (!kod) continue;
                const auto i = szukaj_pozycji(a.pozycje, *kod);
                // An item that is found but is not in this list, such as one outside the group
                // shown, is reported as missing.
                if (!i || std::find(indeksy.begin(), indeksy.end(), *i) == indeksy.end()) {
                    core::KOMUNIK({S("Brak kartoteki"), S("o kodzie \"") + *kod + "\""});
                    continue;
                }
                // Switches to code order with the cursor on the item.
                kolumna = 0;
                na_pozycje = *i;
                continue;
            }
            std::string nowe = szukane;
            if (k == key::Backspace) {
                if (!nowe.empty()) nowe.pop_back();
            } else if (k != ' ' || !nowe.empty()) {
                nowe += core::mz_upper(std::string(1, static_cast<char>(k)));
            }
            if (nowe == szukane) continue;
            // Backspace over the last character ends the search and leaves the cursor where it is.
            if (nowe.empty()) {
                szukane.clear();
                continue;
            }
            // The first item in name order whose name begins with it.
            std::optional<std::size_t> pierwszy;
            // Of the names beginning with the text, the smallest one is taken, which is the one
            // name order puts first.
            for (std::size_t i : indeksy)
                if (core::mz_upper(ALLTRIM(a.pozycje[i].nazwa)).rfind(nowe, 0) == 0 &&
                    (!pierwszy || a.pozycje[i].nazwa < a.pozycje[*pierwszy].nazwa))
                    pierwszy = i;
            if (!pierwszy) {
                // No match beeps and keeps the previous text and place.
                core::SOUND(300, 1);
                continue;
            }
            szukane = nowe;
            kolumna = 1;
            na_pozycje = *pierwszy;
            continue;
        }
        // Any other key ends the name search.
        szukane.clear();
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // Five columns: Left adds 4, one step back modulo 5.
            kolumna = (kolumna + (wb.klawisz == key::Right ? 1 : 4)) % 5;
            start = 1;
            continue;
        }
        if (wb.klawisz == key::F2) {
            core::TabelaDoDruku d;
            d.naglowek = {{"Z"}};
            d.tytul = naglowek;
            d.wierszy_na_stronie = 60;
            d.tytuly_kolumn = {{"KOD"}, {"NAZWA"}, {S("ILOŚĆ"_mz)},
                               {a.koszty ? S("WART.ZAKUP") : S("WARTOŚĆ"_mz)},
                               {a.koszty ? S("WART.DETAL") : S("MARŻA"_mz)}};
            // The printed rows and totals are the ones on screen, in the current order.
            d.wiersze = w;
            d.sumy = {{"RAZEM", "", s1.str(11, 2), s2.str(11, 2)}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        if (wb.pozycja == 0) return;
        start = wb.pozycja;
        // wb.pozycja counts from 1.
        TOWAR_DNI(a, a.pozycje[indeksy[static_cast<std::size_t>(wb.pozycja - 1)]], od, do_);
    }
}

// GR_STAT: the groups or cost kinds; Enter on a group lists its items (A_G).
void GR_STAT(Asortyment& a, const std::string& okres, const sys::Date& od, const sys::Date& do_) {
    int kolumna = 0, start = 1;
    auto& s = console::console().screen();
    for (;;) {
        // This sorts a.sloty itself, stably from its previous order. The slot order therefore
        // persists, and Enter reads the slot at the place shown.
        std::stable_sort(a.sloty.begin(), a.sloty.end(), [&](const SlotAsortymentu& x, const SlotAsortymentu& y) {
            switch (kolumna) {
                case 1: return x.nazwa < y.nazwa;
                case 2: return a.koszty ? x.druga > y.druga : x.wartosc > y.wartosc;
                case 3: return a.koszty ? x.wartosc > y.wartosc : x.udzial > y.udzial;
                case 4: return x.druga > y.druga;
                default: return x.numer < y.numer;
            }
        });
        std::vector<std::string> w;
        for (const auto& x : a.sloty) w.push_back(wiersz_slotu(a, x));
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, a.koszty ? S(" KOSZTY WG RODZAJÓW "_mz) : S(" SPRZEDAŻ W GRUPACH TOWARÓW "_mz));
        const std::string razem = a.koszty ? pad_right("RAZEM", 28) + kK + a.druga.str(12, 2) + kK + a.wartosc.str(12, 2)
                                           : pad_right("RAZEM", 28) + kK + a.wartosc.str(12, 2) + kK + " 100.00" + kK +
                                                 a.druga.str(12, 2);
        s.put(20, 9, razem, console::parse_colour("GR+/N"));
        const auto wb = stock::lista(
            2, 8, 18, 72,
            a.koszty ? S("NR  NAZWA KOSZTÓW              WART.ZAKUP   WART.DETAL"_mz)
                     : S("NR  GRUPA TOWARÓW                 WARTOŚĆ     %         MARŻA"_mz),
            w, S("ENTER:Lista towarów :→:Przesuń w prawo :←:Przesuń w lewo :F2:Wydruk zest.:F10:Koniec"_mz),
            {key::Left, key::Right, key::F2}, start);
        // Costs show four columns and sales five, so case 4 of the sort is reached only for sales.
        const int kolumn = a.koszty ? 4 : 5;
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // Left adds kolumn - 1, which is one step back.
            kolumna = (kolumna + (wb.klawisz == key::Right ? 1 : kolumn - 1)) % kolumn;
            start = 1;
            continue;
        }
        if (wb.klawisz == key::F2) {
            core::TabelaDoDruku d;
            d.naglowek = {{"Z"}};
            d.tytul = (a.koszty ? S("KOSZTY ") : S("SPRZEDAZ ")) + okres;
            d.wierszy_na_stronie = 60;
            d.tytuly_kolumn = a.koszty ? std::vector<core::TytulKolumny>{{"NR"}, {S("KOSZTY")}, {"WART.ZAKUP"}, {"WART.DETAL"}}
                                       : std::vector<core::TytulKolumny>{{"NR"}, {S("GRUPA TOWARÓW"_mz)}, {S("WARTOŚĆ"_mz)}, {"%"}, {S("MARŻA"_mz)}};
            d.wiersze = w;
            d.sumy = {a.koszty ? std::vector<std::string>{"RAZEM", a.druga.str(12, 2), a.wartosc.str(12, 2)}
                               : std::vector<std::string>{"RAZEM", a.wartosc.str(12, 2), "100.00", a.druga.str(12, 2)}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        if (wb.pozycja == 0) return;
        start = wb.pozycja;
        const auto& slot = a.sloty[static_cast<std::size_t>(wb.pozycja - 1)];
        if (a.koszty) {
            // The goods of a cost kind: each item with its issues of this kind.
            Asortyment rodzaj;
            rodzaj.koszty = true;
            rodzaj.pozycje = slot.towary;
            std::vector<std::size_t> wszystkie(rodzaj.pozycje.size());
            for (std::size_t i = 0; i < wszystkie.size(); ++i) wszystkie[i] = i;
            AS(rodzaj, wszystkie, " " + ALLTRIM(slot.nazwa) + " " + okres + " ", od, do_);
            continue;
        }
        // A group's items are indexes into the whole report's items.
        AS(a, slot.pozycje, " " + ALLTRIM(slot.nazwa) + " ", od, do_);
    }
}

}  // namespace

namespace {

// The report over its period (the opening puts the screen back).
void asortyment_okresu(bool koszty, const sys::Date& od, const sys::Date& do_) {
    // pod_czekaj wraps the computation; a nullopt result ends the report without a message.
    std::optional<Asortyment> a = pod_czekaj(12, "CZEKAJ", [&] { return policz_asortyment(koszty, od, do_); });
    if (!a) return;
    if (a->pozycje.empty()) {
        core::KOMUNIK({S("Brak danych")});
        return;
    }

    TabelaStacji robocza({{"KOD", 'C', 5, 0},
                          {"NAZWA", 'C', 30, 0},
                          {"ILOSC", 'N', 10, 3},
                          {"WARTOSC", 'N', 12, 2},
                          {"VAT", 'C', 2, 0},
                          {"W_ZAKUPIE", 'N', 12, 2},
                          {"MARZA", 'N', 12, 2},
                          {"NUMER", 'C', 3, 0}});
    // A result table that cannot be made ends the report.
    if (!robocza.tabela()) return;
    // The fields are filled by position, 0 to 7, in the order the work table was declared.
    if (xbase::Table* t = robocza.tabela()) {
        for (const auto& p : a->pozycje) {
            t->append_blank();
            t->set_text(0, p.kod);
            t->set_text(1, p.nazwa);
            p.ilosc.to_field(*t, 2);
            p.wartosc.to_field(*t, 3);
            t->set_text(4, p.vat);
            p.zakup.to_field(*t, 5);
            p.marza.to_field(*t, 6);
            t->set_text(7, p.numer);
        }
        xbase::TagOptions malejaco;
        malejaco.descending = true;
        // KOD is indexed by its numeric value. The other tags sort by value descending, with ZAKUP
        // for costs or MARZA for sales.
        t->create_tag("KOD", "STR(VAL(KOD),5)");
        t->create_tag("ILOSC", "ILOSC", malejaco);
        t->create_tag("WARTOSC", "WARTOSC", malejaco);
        if (koszty) t->create_tag("ZAKUP", "W_ZAKUPIE", malejaco);
        else t->create_tag("MARZA", "MARZA", malejaco);
        t->create_tag("NUMER", "NUMER");
        t->create_tag("NAZWA", "NAZWA");
        robocza.zamknij();
    }
    const std::string okres = stock::data_pokaz(od) + " - " + stock::data_pokaz(do_);
    std::vector<std::size_t> wszystkie(a->pozycje.size());
    for (std::size_t i = 0; i < wszystkie.size(); ++i) wszystkie[i] = i;
    AS(*a, wszystkie, (koszty ? S(" KOSZTY ") : S(" SPRZEDAŻ "_mz)) + okres + " ", od, do_);
    // The group or kind list follows once the item list is left.
    GR_STAT(*a, okres, od, do_);
}

}  // namespace


void ASORT_SP(std::string_view rodzaj) {
    const auto& r = core::rs();
    // Only "K" means costs; any other value gives the sales report.
    const bool koszty = rodzaj == "K";
    // Sales need the groups file and costs need the cost kinds file, each checked before any
    // period is asked for.
    if (!koszty && !sys::file_exists(sys::resolve_path("GRUPY.DBF"))) {
        core::KOMUNIK({S("Brak pliku z grupami statystycznymi")});
        return;
    }
    if (koszty) {
        if (!sys::file_exists(sys::resolve_path(r.SCIEZKA + "KOSZTY.DBF"))) {
            core::KOMUNIK({S("Brak pliku z rodzajami kosztów"_mz)});
            return;
        }
        const int w = WYBOR_MENU("ZESTAWIENIE", {S(" WG ASORTYMENTU TOW."), S(" WG DOWODÓW"_mz)}, 20);
        // 0 leaves, 2 shows the cost documents instead, and 1 goes on to the assortment.
        if (w == 0) return;
        if (w == 2) {
            DOWODY_KOSZTOWE();
            return;
        }
    }
    // The callback receives the period's first and last date.
    stock::analiza_okresu(koszty ? S(" ASORTYMENT ROZCHODÓW W KOSZTY "_mz) : S(" ASORTYMENT SPRZEDAŻY "_mz),
                          [&](const sys::Date& od, const sys::Date& do_) { asortyment_okresu(koszty, od, do_); });
}

}  // namespace torva::statistics
