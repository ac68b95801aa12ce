/*
 * Totals packaging deposits and buy-backs over a period and shows them. dni_opakowan walks the
 * documents table in D_KONTRA order, once per counterpart, and sums each day's OPAKOW_D.
 * pozycje_opakowan walks the turnover table by TRESC in the same way, groups rows per goods code
 * and price, and names them from the card table. RUCH_OPAKOWAN asks for the period and lists the
 * days with a totals line. ENTER or F2 hands one day or the whole period to SZCZ_OP for its item
 * list.
 */
#include "stock/packaging_movements.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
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
using core::pad_right;
using core::pole;

namespace {

std::string S(std::string_view v) { return std::string(v); }
const std::string kKreska = S("│"_mz);
// Both counterpart keys are five characters long. The trailing space of kSkup lets the seek key
// built from it, and the raw comparison with the counterpart or TRESC field, match.
const char* const kKaucje = "KAUCJ";
const char* const kSkup = "SKUP ";

}  // namespace

std::vector<DzienOpakowan> dni_opakowan(const std::string& od, const std::string& do_) {
    // Keyed by the date text, so a day found under both counterparts merges into one entry, and
    // days come out sorted by that text.
    std::map<std::string, DzienOpakowan> dni;
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* dw = tab.otworz(r.SCIEZKA + "DOWODY", "DOWODY");
    if (!dw) return {};
    Polozenie p(*dw);
    // Without the D_KONTRA order the seek below would not land on counterpart plus date, so the
    // result is empty instead.
    if (!dw->set_order("D_KONTRA")) return {};
    const int fd = dw->field_or_throw("DATA"), fk = dw->field_or_throw("KONTRAHENT"), fo = dw->field_or_throw("OPAKOW_D");
    for (const std::string kto : {kKaucje, kSkup}) {
        // Soft seek to the first key at or after counterpart plus od. The walk stops at the first
        // row of another counterpart or dated after do_.
        for (dw->seek(kto + od, true); !dw->eof() && dw->raw(fk) == kto && dw->text(fd) <= do_; dw->skip()) {
            DzienOpakowan& d = dni[dw->text(fd)];
            d.data = dw->text(fd);
            const Decimal v = Decimal::from_field(*dw, fo);
            // Deposits are subtracted. A day with 10.00 of deposits and 4.00 of buy-back holds
            // kaucje -10.00 and skup 4.00, and the shown difference is 14.00.
            if (kto == kKaucje) d.kaucje -= v;
            else d.skup += v;
        }
    }
    std::vector<DzienOpakowan> out;
    for (auto& [data, d] : dni)
        if (!d.kaucje.is_zero() || !d.skup.is_zero()) out.push_back(d);
    return out;
}

std::vector<PozycjaOpakowan> pozycje_opakowan(const std::string& od, const std::string& do_) {
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    // Only the turnover table is required; without the card table the items keep empty names.
    if (!ob) return {};
    std::map<std::string, std::string> nazwy;
    if (ma) {
        Polozenie p(*ma);
        ma->set_order(0);
        // Names are keyed by klucz_numeru of the card code, the same normalisation applied below
        // to the turnover rows' codes.
        for (ma->go_top(); !ma->eof(); ma->skip()) nazwy[core::klucz_numeru(pole(*ma, "KOD"))] = pole(*ma, "NAZWA");
    }
    Polozenie p(*ob);
    if (!ob->set_order(r.SS)) return {};
    const int fk = ob->field_or_throw("KOD"), fd = ob->field_or_throw("DATA"), ft = ob->field_or_throw("TRESC"),
              fi = ob->field_or_throw("ILOSC"), fc = ob->field_or_throw("CENA_D");
    std::map<std::pair<std::string, std::string>, PozycjaOpakowan> poz;
    for (const std::string kto : {kKaucje, kSkup}) {
        for (ob->seek(kto + od, true); !ob->eof() && ob->raw(ft) == kto && ob->text(fd) <= do_; ob->skip()) {
            const std::string kod = core::klucz_numeru(ob->raw(fk));
            const Decimal cena = Decimal::from_field(*ob, fc), il = Decimal::from_field(*ob, fi);
            // Grouped by code and price text, so one item sold at two prices gives two rows.
            PozycjaOpakowan& x = poz[{kod, cena.text()}];
            x.kod = kod;
            x.cena = cena;
            auto n = nazwy.find(kod);
            if (n != nazwy.end()) x.nazwa = n->second;
            // Each row's value is rounded to two places before it is added, e.g. 3 at 0.35 gives
            // 1.05.
            const Decimal w = (il * cena).rounded(2);
            if (kto == kKaucje) {
                x.kaucje_il -= il;
                x.kaucje_w -= w;
            } else {
                x.skup_il += il;
                x.skup_w += w;
            }
        }
    }
    std::vector<PozycjaOpakowan> out;
    for (auto& [k, x] : poz) out.push_back(x);
    // Stable, so rows with equal names, empty ones included, keep the map's code-and-price order.
    std::stable_sort(out.begin(), out.end(),
                     [](const PozycjaOpakowan& a, const PozycjaOpakowan& b) { return a.nazwa < b.nazwa; });
    return out;
}

namespace {

// SZCZ_OP: the packaging items of a day or of the period.
void SZCZ_OP(const std::string& od, const std::string& do_) {
    const auto p = pozycje_opakowan(od, do_);
    if (p.empty()) {
        core::KOMUNIK({S("Brak danych szczegółowych"_mz)});
        return;
    }
    std::vector<std::string> w;
    // Names are padded and cut to exactly 20 columns so the later columns stay under the header.
    for (const auto& x : p)
        w.push_back(pad_right(x.nazwa, 20).substr(0, 20) + kKreska + x.cena.str(7, 2) + kKreska + x.kaucje_il.str(8, 0) +
                    kKreska + x.kaucje_w.str(8, 2) + kKreska + x.skup_il.str(8, 0) + kKreska + x.skup_w.str(8, 2) +
                    kKreska + (x.skup_w - x.kaucje_w).str(8, 2));
    lista(4, 2, 20, 77, S("       NAZWA          CENA  KAUC.IL. KAUC.W.  SKUP IL.  SKUP W. RÓŻNICA"_mz), w,
          S("F10 - Powrót"_mz));
}

}  // namespace

void RUCH_OPAKOWAN() {
    analiza_okresu(S(" KAUCJE I SKUP OPAKOWAŃ "_mz), [](const sys::Date& od, const sys::Date& do_) {
        const auto dni = dni_opakowan(od.text(), do_.text());
        if (dni.empty()) {
            core::KOMUNIK({"Brak danych"});
            return;
        }
        std::vector<std::string> w;
        Decimal kaucje(0, 2), skup(0, 2);
        for (const auto& d : dni) {
            w.push_back(data_pokaz(d.data) + kKreska + d.kaucje.str(12, 2) + kKreska + d.skup.str(12, 2) + kKreska +
                        (d.skup - d.kaucje).str(12, 2));
            kaucje += d.kaucje;
            skup += d.skup;
        }
        // The day list reopens on the last chosen row when a detail view returns.
        int start = 1;
        for (;;) {
            tlo_okresu(od, do_);
            console::console().screen().put(21, 15,
                                            pad_right("RAZEM:", 10) + kKreska + kaucje.str(12, 2) + kKreska +
                                                skup.str(12, 2) + kKreska + (skup - kaucje).str(12, 2),
                                            console::parse_colour("GR+/N"));
            // RUCH_OP: ENTER the day's items, F2 the period's.
            const WyborListy wb = lista(3, 14, 19, 65, S("   DATA   │    KAUCJE  │      SKUP  │ SKUP-KAUCJE"_mz), w,
                                        S("ENTER:Szczegóły dnia :F2:Szczegóły okresu :F10:Koniec"_mz), {key::F2}, start);
            // Position 0 means the list was left. Positions are 1-based, hence the -1 when
            // indexing the days.
            if (wb.pozycja == 0) break;
            start = wb.pozycja;
            if (wb.klawisz == key::F2) SZCZ_OP(od.text(), do_.text());
            else {
                const std::string& d = dni[static_cast<std::size_t>(wb.pozycja - 1)].data;
                SZCZ_OP(d, d);
            }
        }
    }, " Okres od ", " do ");
}

}  // namespace torva::stock
