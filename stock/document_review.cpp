/*
 * Reviews a shop's documents from the DOWODY table. dokumenty_okresu picks the documents of a
 * period, optionally of one counterpart, that carry a goods or packaging value and a blank STER,
 * and sorts them by date. PRZEGL5 shows them with receipt and issue totals; ENTER opens one
 * document's lines and F5 the goods summed over every listed document. Both views read lines from
 * the turnover table through linie, which scopes the SS order to one document's key. Card names
 * come from a code-to-name map built once from the cards table.
 */
#include "stock/document_review.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>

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

using core::pole;
// A field the table lacks reads as zero, so documents from tables without TOWARY_D, OPAKOW_D or
// ROZNICA still list, with zero amounts.
Decimal kwota(const xbase::Table& t, std::string_view n) {
    const int f = t.field_index(n);
    return f < 0 ? Decimal(0, 2) : Decimal::from_field(t, f);
}

// One line of a document.
struct Linia {
    std::string kod, nazwa;
    Decimal ilosc{0, 3}, cena_z{0, 2}, cena_d{0, 2}, wartosc{0, 2};
};

// The card names by right-justified code.
std::map<std::string, std::string> nazwy(xbase::Table* ma) {
    std::map<std::string, std::string> out;
    if (!ma) return out;
    Polozenie p(*ma);
    ma->set_order(0);
    const int fk = ma->field_or_throw("KOD"), fn = ma->field_or_throw("NAZWA");
    // Keyed by the normalised code so that turnover codes, normalised the same way in linie, find
    // their names whatever their justification.
    for (ma->go_top(); !ma->eof(); ma->skip()) out[core::klucz_numeru(ma->raw(fk))] = ma->text(fn);
    return out;
}

// The turnover rows of one document (order SS: counterpart, date, kind, number, position).
std::vector<Linia> linie(xbase::Table& ob, const DokumentPrzegladu& d, const std::map<std::string, std::string>& n) {
    std::vector<Linia> out;
    Polozenie p(ob);
    // Without the SS order a document cannot be found by key, so the lines come back empty.
    if (!ob.set_order(core::rs().SS)) return out;
    // Each part is padded to its stored width (5+8+1+3 = 17 characters) so the key matches the
    // start of the index entry exactly.
    const std::string klucz = pad_right(d.kontrahent, 5) + pad_right(d.data, 8) + pad_right(d.ro, 1) + pad_right(d.dowod, 3);
    const int fk = ob.field_or_throw("KOD"), fi = ob.field_or_throw("ILOSC"), fz = ob.field_or_throw("CENA_Z"),
              fd = ob.field_or_throw("CENA_D");
    // With the same key at both ends, the scope confines the walk to this document's rows. It is
    // cleared before returning so later walks on the table see every row.
    ob.set_scope(xbase::Value::of_text(klucz), xbase::Value::of_text(klucz));
    for (ob.go_top(); !ob.eof(); ob.skip()) {
        Linia l;
        l.kod = core::klucz_numeru(ob.raw(fk));
        auto it = n.find(l.kod);
        // A code missing from the cards keeps an empty name rather than dropping the line.
        l.nazwa = it == n.end() ? std::string() : it->second;
        l.ilosc = Decimal::from_field(ob, fi);
        l.cena_z = Decimal::from_field(ob, fz);
        l.cena_d = Decimal::from_field(ob, fd);
        // Value at the retail price: 0.500 × 3.98 gives 1.99.
        l.wartosc = (l.ilosc * l.cena_d).rounded(2);
        out.push_back(std::move(l));
    }
    ob.clear_scope();
    return out;
}

std::string wiersz_linii(const Linia& l) {
    return pad_left(ALLTRIM(l.kod), 5) + kKreska + pad_right(l.nazwa, 28).substr(0, 28) + kKreska + l.ilosc.str(10, 3) +
           kKreska + l.cena_z.str(9, 2) + kKreska + l.cena_d.str(9, 2) + kKreska + l.wartosc.str(10, 2);
}

// POZ_DOWOD: the lines of one document.
void POZ_DOWOD(xbase::Table& ob, const DokumentPrzegladu& d, const std::map<std::string, std::string>& n) {
    std::vector<std::string> w;
    for (const auto& l : linie(ob, d, n)) w.push_back(wiersz_linii(l));
    // A placeholder row so the list is never shown empty.
    if (w.empty()) w.push_back(S(" Brak pozycji"));
    lista(4, 1, 21, 78, S("  KOD NAZWA TOWARU                     ILOŚĆ   CENA Z.   CENA D.   WARTOŚĆ"_mz), w,
          S("F10 - Powrót"_mz));
}

// ZEST_D: the goods of the listed documents summed per code, receipts and
// issues apart (T_SZCZ the list).
void ZEST_D(xbase::Table& ob, const std::vector<DokumentPrzegladu>& dok, const std::map<std::string, std::string>& n) {
    struct Suma {
        std::string kod, nazwa;
        Decimal il_p{0, 3}, il_r{0, 3}, w_p{0, 2}, w_r{0, 2};
    };
    std::map<std::string, Suma> suma;
    for (const auto& d : dok) {
        const char ro = d.ro.empty() ? ' ' : d.ro[0];
        // Only 'p' or 'P' counts as a receipt; every other kind, a blank included, goes to the
        // issue columns.
        const bool przychod = ro == 'p' || ro == 'P';
        for (const auto& l : linie(ob, d, n)) {
            Suma& s = suma[l.kod];
            s.kod = l.kod;
            // Overwritten by each line, so a code takes the name found for its last line.
            s.nazwa = l.nazwa;
            (przychod ? s.il_p : s.il_r) += l.ilosc;
            (przychod ? s.w_p : s.w_r) += l.wartosc;
        }
    }
    std::vector<Suma> t;
    for (auto& [k, l] : suma) t.push_back(l);
    // The map orders by code; the list is reordered by name, stable so equal names keep code
    // order.
    std::stable_sort(t.begin(), t.end(), [](const Suma& a, const Suma& b) { return a.nazwa < b.nazwa; });
    std::vector<std::string> w;
    Decimal razem_p(0, 2), razem_r(0, 2);
    for (const auto& l : t) {
        w.push_back(pad_left(ALLTRIM(l.kod), 5) + kKreska + pad_right(l.nazwa, 24).substr(0, 24) + kKreska +
                    l.il_p.str(10, 3) + kKreska + l.il_r.str(10, 3) + kKreska + l.w_p.str(10, 2) + kKreska +
                    l.w_r.str(10, 2));
        razem_p += l.w_p;
        razem_r += l.w_r;
    }
    if (w.empty()) w.push_back(S(" Brak pozycji"));
    auto& s = console::console().screen();
    // The totals line sits below the list on row 20, so that row is saved first and restored after
    // the list closes.
    core::SavedArea z = core::SAVE_EK(20, 0, 20, 79);
    s.put(20, 2, pad_right("RAZEM:", 53) + razem_p.str(10, 2) + " " + razem_r.str(10, 2), console::parse_colour("GR+/N"));
    lista(2, 1, 18, 78, S("  KOD NAZWA TOWARU              PRZYCH.IL. ROZCH.IL. PRZYCH.WAR. ROZCH.WAR."_mz), w,
          S("F10 - Powrót"_mz));
    core::REST_EK(z);
}

// WYKAZ_ODB2: the counterpart chosen from the suppliers by name (ODB_1 the
// list's keys); "" when the operator leaves.
std::string WYKAZ_ODB2() {
    TabeleAnalizy tab;
    xbase::Table* d = tab.otworz(core::ROZNICE() + "DOSTAWCA", "P_DOSTAWCA", false);
    if (!d) return {};
    struct Dost {
        std::string skrot, nazwa;
    };
    std::vector<Dost> t;
    const int fs = d->field_or_throw("SKROT"), fn = d->field_or_throw("NAZWA");
    d->set_order(0);
    for (d->go_top(); !d->eof(); d->skip())
        if (!ALLTRIM(d->raw(fs)).empty()) t.push_back({d->text(fs), d->text(fn)});
    std::stable_sort(t.begin(), t.end(), [](const Dost& a, const Dost& b) { return a.nazwa < b.nazwa; });
    std::vector<std::string> w;
    for (const auto& x : t) w.push_back(pad_right(x.nazwa, 20) + kKreska + pad_right(x.skrot, 5));
    const WyborListy wb = lista(4, 24, 20, 53, S("      KONTRAHENT"), w,
                                S("ENTER:Operacje z tym kontrahentem :F10:Rezygnacja i powrót"_mz));
    // The chosen row indexes the sorted vector, whose order the displayed rows share.
    return wb.pozycja == 0 ? std::string() : t[static_cast<std::size_t>(wb.pozycja - 1)].skrot;
}

}  // namespace

std::vector<DokumentPrzegladu> dokumenty_okresu(const std::string& od, const std::string& do_,
                                                const std::string& kontrahent) {
    std::vector<DokumentPrzegladu> out;
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* dw = tab.otworz(r.SCIEZKA + "DOWODY", "DOWODY");
    if (!dw) return out;
    Polozenie p(*dw);
    // A counterpart made only of blanks counts as none.
    const bool jeden = !ALLTRIM(kontrahent).empty();
    const std::string k5 = pad_right(kontrahent, 5);
    // When the named order cannot be set, the table is read in natural order and every record is
    // tested.
    if (!dw->set_order(jeden ? "D_KONTRA" : "D_DATA")) dw->set_order(0);
    // Soft seek to the first entry at or after od, behind the padded counterpart when one is asked
    // for, so the walk can stop at the first record out of range.
    if (dw->order() != 0) dw->seek((jeden ? k5 : std::string()) + od, true);
    else dw->go_top();
    for (; !dw->eof(); dw->skip()) {
        const std::string data = pole(*dw, "DATA");
        const std::string kto = pole(*dw, "KONTRAHENT");
        if (dw->order() != 0) {
            // In index order, a different counterpart or a date past do_ means no later record can
            // match, hence break instead of continue.
            if (jeden && pad_right(kto, 5) != k5) break;
            if (data > do_) break;
        } else if (data < od || data > do_ || (jeden && pad_right(kto, 5) != k5)) {
            continue;
        }
        // Drops an entry in the indexed walk that still dates before od.
        if (data < od) continue;
        const Decimal towary = kwota(*dw, "TOWARY_D"), opakowania = kwota(*dw, "OPAKOW_D");
        // Documents with neither a goods nor a packaging value, and any with a STER mark, are not
        // listed.
        if ((towary.is_zero() && opakowania.is_zero()) || !ALLTRIM(pole(*dw, "STER")).empty()) continue;
        DokumentPrzegladu d;
        d.rekord = dw->recno();
        d.ro = pole(*dw, "RO");
        d.data = data;
        d.kontrahent = kto;
        d.dowod = pole(*dw, "DOWOD");
        d.numer = pole(*dw, "NUMER");
        const std::string v = pole(*dw, "CZY_V");
        d.typ = v == "V" || v == "v" ? "F-ra " : v == "R" || v == "r" ? "R-k  " : "     ";
        const char ro = d.ro.empty() ? ' ' : d.ro[0];
        // The sum goes to one column by kind: 'p'/'P' to receipts, 'r'/'R' to issues. Any other
        // kind leaves both zero, but the document is still listed.
        if (ro == 'p' || ro == 'P') d.przychod = towary + opakowania;
        else if (ro == 'r' || ro == 'R') d.rozchod = towary + opakowania;
        d.zaokraglenie = kwota(*dw, "ROZNICA");
        out.push_back(std::move(d));
    }
    // Stable, so documents of one date keep the order the walk met them in.
    std::stable_sort(out.begin(), out.end(),
                     [](const DokumentPrzegladu& a, const DokumentPrzegladu& b) { return a.data < b.data; });
    return out;
}

void PRZEGL5(std::string_view tryb) {
    const bool kontrahent = tryb == "K";
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    // Mode "K" asks for a counterpart first; any other mode lists every counterpart.
    core::SROD(0, kontrahent ? S(" OPERACJE Z OKREŚLONYM KONTRAHENTEM "_mz) : S(" OPERACJE W OKREŚLONYM CZASIE "_mz));
    std::string kto;
    if (kontrahent) {
        kto = WYKAZ_ODB2();
        if (kto.empty()) {
            core::REST_EK(zapis);
            return;
        }
    }
    sys::Date od, do_;
    if (!okres(2, od, do_, " Okres od ", " do ")) {
        core::REST_EK(zapis);
        return;
    }
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    const auto dok = dokumenty_okresu(od.text(), do_.text(), kto);
    // A turnover table that cannot be opened ends the review without a message; an empty result
    // shows "Brak danych". Both restore the screen first.
    if (!ob || dok.empty()) {
        if (ob) core::KOMUNIK({"Brak danych"});
        core::REST_EK(zapis);
        return;
    }
    // ma may be null, in which case the map is empty and the lines show without names.
    const auto n = nazwy(ma);
    std::vector<std::string> w;
    Decimal przychod(0, 2), rozchod(0, 2);
    for (const auto& d : dok) {
        w.push_back(pad_right(d.ro, 1) + kKreska + data_pokaz(d.data) + kKreska + pad_right(d.kontrahent, 5) + kKreska +
                    d.typ + kKreska + pad_right(d.numer, 10) + kKreska + d.przychod.str(11, 2) + kKreska +
                    d.rozchod.str(11, 2) + kKreska + d.zaokraglenie.str(7, 2));
        przychod += d.przychod;
        rozchod += d.rozchod;
    }
    auto& s = console::console().screen();
    int start = 1;
    for (;;) {
        tlo_okresu(od, do_);
        // Redrawn on each pass, after tlo_okresu has drawn the background.
        s.put(21, 2, pad_right("RAZEM:", 46) + przychod.str(11, 2) + " " + rozchod.str(11, 2), console::parse_colour("GR+/N"));
        const WyborListy wb =
            lista(2, 1, 19, 78, S("R│   DATA   │KONTR│ TYP │  NUMER   │  PRZYCHÓD │  ROZCHÓD │ ZAOKR."_mz), w,
                  S("ENTER:Pozycje dowodu :F5:Zestawienie asortymentowe :F10:Koniec"_mz), {key::F5}, start);
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        // F5 sums over every listed document whichever row is highlighted; ENTER shows only the
        // highlighted document's lines.
        if (wb.klawisz == key::F5) ZEST_D(*ob, dok, n);
        else POZ_DOWOD(*ob, dok[static_cast<std::size_t>(wb.pozycja - 1)], n);
    }
    core::REST_EK(zapis);
}

}  // namespace torva::stock
