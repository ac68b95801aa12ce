/*
 * Rebuilds a shop's day-by-day stock value from its document table and shows it as browsable
 * lists. zmiany_zapasow opens DOWODY and the shop's own table (r.MAGA) and reads the header date
 * DATAR. It then walks the documents in date order, adding to or taking from running goods and
 * packaging values. Each change of date closes a day record, and each change of month closes a
 * month record with its mean, sales and rotation. ZAPASY calls it once and shows the day list with
 * sortable columns; F2 hands the months to ZAPAS_MCE, whose F5 draws them through wykres_zapasow.
 */
#include "statistics/stock_value.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "statistics/chart_file.h"
#include "statistics/report_kit.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;

namespace {

// mc must be 1..12, since it indexes kDni directly; the Gregorian leap rule gives February 29 days
// in 2000 and 28 in 1900.
int dni_miesiaca(int rok, int mc) {
    static constexpr int kDni[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool przestepny = (rok % 4 == 0 && rok % 100 != 0) || rok % 400 == 0;
    return mc == 2 && przestepny ? 29 : kDni[mc - 1];
}

// Digits only, with no sign and no check: "07" gives 7. Callers pass only slices of yyyymmdd date
// text.
int liczba(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

std::optional<ZmianyZapasow> zmiany_zapasow() {
    const auto& r = core::rs();
    TabeleRaportu tab;
    xbase::Table* dw = tab.otworz(r.SCIEZKA + "DOWODY", "Z_DOWODY");
    xbase::Table* xx = tab.otworz(r.SCIEZKA + r.MAGA, r.MAGA, false);
    // If either table fails to open, nothing is returned and no document is read.
    if (!dw || !xx) return std::nullopt;
    std::string datar;
    {
        stock::Polozenie p(*xx);
        xx->go_top();
        // DATAR comes from the first record in the table's current order. An empty table leaves
        // datar empty, so reading starts at the first document.
        if (!xx->eof()) datar = ALLTRIM(core::pole(*xx, "DATAR"));
    }
    // STER joins the documents at the indexing: a table without it has none marked.
    const int f_ster = dw->field_index("STER"), f_data = dw->field_or_throw("DATA"), f_ro = dw->field_or_throw("RO"),
              f_kto = dw->field_or_throw("KONTRAHENT"), f_tow = dw->field_or_throw("TOWARY_D"),
              f_op = dw->field_or_throw("OPAKOW_D"), f_roz = dw->field_or_throw("ROZNICA");
    stock::Polozenie pol(*dw);
    // Falls back to order 0 when the D_DATA order is missing. The day and month grouping below
    // depends on the records arriving in date order.
    if (!dw->set_order("D_DATA")) dw->set_order(0);
    if (datar.empty()) dw->go_top();
    else dw->seek(datar, true);

    ZmianyZapasow w;
    const sys::Date dzis = sys::today();
    // towary and opakowania are never reset, so each day record holds a running level. suma,
    // sprzedaz and dni_z_dokumentami are cleared at each month close.
    Decimal towary{0, 2}, opakowania{0, 2};
    Decimal suma{0, 2}, sprzedaz{0, 2};
    int dni_z_dokumentami = 0;
    std::string pierwszy_dzien;  // the first document's date
    // zamknij_miesiac runs only after zamknij_dzien, so dni_z_dokumentami is at least 1 when it
    // divides. Example: suma 3000 over 3 document days gives a mean of 1000.00. With sales of 500
    // over 21 calendar days, rotacja = 3000×21 / (3×500) = 42.00, computed as a single division.
    auto zamknij_miesiac = [&](const std::string& data) {
        MiesiacZapasow m;
        m.rok = liczba(data.substr(0, 4));
        m.miesiac = liczba(data.substr(4, 2));
        m.przecietnie = Decimal::divide(suma, Decimal::whole(dni_z_dokumentami), 2);
        const bool biezacy = m.rok == dzis.year && m.miesiac == dzis.month;
        const int koniec = biezacy ? dzis.day : dni_miesiaca(m.rok, m.miesiac);
        // Only the month holding the first document starts its count at that document's day. For a
        // 30-day month whose first document falls on the 10th, dni = 30 − 10 + 1 = 21.
        const int poczatek = pierwszy_dzien.substr(0, 6) == data.substr(0, 6) ? liczba(pierwszy_dzien.substr(6, 2)) : 1;
        // The max keeps dni from going negative when koniec falls before poczatek, for example
        // today being earlier than the first document's day in the current month.
        m.dni = std::max(0, koniec - poczatek + 1);
        m.sprzedaz = sprzedaz;
        // mean / (sales / days), as sum x days / (days with documents x sales)
        if (sprzedaz.sign() != 0)
            m.rotacja = Decimal::divide(suma * Decimal::whole(m.dni), sprzedaz * Decimal::whole(dni_z_dokumentami), 2);
        w.miesiace.push_back(m);
        suma = Decimal{0, 2};
        sprzedaz = Decimal{0, 2};
        dni_z_dokumentami = 0;
    };
    std::string dzien;
    // Stores the levels at the end of dzien and adds them to the month's sum. It must run before
    // zamknij_miesiac so that the last day counts in its own month.
    auto zamknij_dzien = [&] {
        w.dni.push_back({dzien, towary, opakowania});
        suma += towary + opakowania;
        ++dni_z_dokumentami;
    };
    for (; !dw->eof(); dw->skip()) {
        // A field_index of −1 means the table has no STER field, so every live record passes this
        // test.
        if (dw->deleted() || (f_ster >= 0 && !ALLTRIM(dw->raw(f_ster)).empty())) continue;
        const std::string data = std::string(dw->raw(f_data));
        if (ALLTRIM(data).empty()) continue;
        const char ro = dw->raw(f_ro).empty() ? ' ' : dw->raw(f_ro)[0];
        // On the stocktaking date itself only s/S documents count, so that day's level starts from
        // the stocktaking alone.
        if (data == datar && ro != 's' && ro != 'S') continue;
        // Comparing the whole date text finds a new day. The first six characters (yyyymm) decide
        // whether the month closes as well.
        if (data != dzien) {
            if (!dzien.empty()) {
                zamknij_dzien();
                if (data.substr(0, 6) != dzien.substr(0, 6)) zamknij_miesiac(dzien);
            }
            if (pierwszy_dzien.empty()) pierwszy_dzien = data;
            dzien = data;
        }
        const Decimal tow = Decimal::from_field(*dw, f_tow), op = Decimal::from_field(*dw, f_op);
        // s, S, p, P, c and C documents add both values. Any other document takes off goods plus
        // ROZNICA: goods 100 with ROZNICA 5 lowers towary by 105.
        if (std::string_view("sSpPcC").find(ro) != std::string_view::npos) {
            towary += tow;
            opakowania += op;
            continue;
        }
        const Decimal roz = Decimal::from_field(*dw, f_roz);
        const std::string kto = ALLTRIM(dw->raw(f_kto));
        towary -= tow + roz;
        if (kto == "SKUP" || kto == "KAUCJ") opakowania += op;
        else opakowania -= op;
        // Sales count only r/R documents whose KONTRAHENT is VEDUV, with ROZNICA included.
        if ((ro == 'r' || ro == 'R') && kto == "VEDUV") sprzedaz += tow + roz;
    }
    // Closes the last open day and month. With no counted document both lists stay empty, and
    // ZAPASY reports that.
    if (!dzien.empty()) {
        zamknij_dzien();
        zamknij_miesiac(dzien);
    }
    return w;
}

namespace {

const std::string& pion() {
    static const std::string k = std::string("│"_mz);
    return k;
}

// The chart of the months' mean stock, in month order.
void wykres_zapasow(std::vector<MiesiacZapasow> m) {
    // The key year×100+month, e.g. 202311, orders first by year and then by month.
    std::stable_sort(m.begin(), m.end(), [](const MiesiacZapasow& a, const MiesiacZapasow& b) {
        return a.rok * 100 + a.miesiac < b.rok * 100 + b.miesiac;
    });
    const std::string sklep = ALLTRIM(core::rs().VEDUV);
    // These header lines and the per-month lines that follow are the input WYKRES gets, so their
    // order and separators must stay as they are.
    std::vector<std::string> l{"TORVA", sklep + std::string(" - STANY ZAPASÓW"_mz), std::to_string(m.size()),
                               std::to_string(m.size()), sklep + ":", std::string("ROK │MC│   ZAPASY"_mz)};
    for (const auto& x : m) {
        const std::string mc = core::pad_left(std::to_string(x.miesiac), 2, '0');
        l.push_back(std::to_string(x.rok) + pion() + mc + pion() + x.przecietnie.str(12, 2) + ":" + mc + ":");
    }
    WYKRES(l);
}

// ZAPAS_MCE: the months; the arrows choose the sort column, F5 draws them.
void ZAPAS_MCE(std::vector<MiesiacZapasow> m) {
    // kolumna runs 0..3; 0 and 1 both use calendar order. Right adds 1 and Left adds 3 mod 4,
    // which steps back: 0 becomes 3.
    int kolumna = 0, start = 1;
    for (;;) {
        std::stable_sort(m.begin(), m.end(), [&](const MiesiacZapasow& a, const MiesiacZapasow& b) {
            switch (kolumna) {
                case 2: return a.przecietnie > b.przecietnie;
                case 3: return a.rotacja > b.rotacja;
                default: return a.rok * 100 + a.miesiac < b.rok * 100 + b.miesiac;
            }
        });
        std::vector<std::string> w;
        for (const auto& x : m)
            w.push_back(core::pad_right(core::NAZWA_MC(x.miesiac), 12) + pion() + " " + std::to_string(x.rok) + " " +
                        pion() + x.przecietnie.str(14, 2) + pion() + x.rotacja.str(9, 2));
        const auto wb = stock::lista(3, 18, 20, 64, std::string("  MIESIĄC     ROK     PRZECIĘTNIE  ROTACJA"_mz), w,
                                     std::string("←→:Zmiana kolumny :F5:Wykres :F10:Powrót"_mz),
                                     {key::Left, key::Right, key::F5}, start);
        if (wb.klawisz == key::F5) {
            // wykres_zapasow takes a copy and sorts it by month, so the list keeps its current
            // order.
            wykres_zapasow(m);
            continue;
        }
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            kolumna = (kolumna + (wb.klawisz == key::Right ? 1 : 3)) % 4;
            start = 1;
            continue;
        }
        // pozycja 0 leaves. Any other position is kept as the cursor row for the next pass.
        if (wb.pozycja == 0) return;
        start = wb.pozycja;
    }
}

}  // namespace

void ZAPASY() {
    // The whole screen is saved here and restored on every return path.
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    auto z = zmiany_zapasow();
    if (!z) {
        core::REST_EK(zapis);
        return;
    }
    if (z->dni.empty()) {
        core::KOMUNIK({std::string("Brak danych")});
        core::REST_EK(zapis);
        return;
    }
    auto& s = console::console().screen();
    const auto dni = core::DNI_T();
    // The cursor starts on the last row, the newest day in date order.
    int kolumna = 0, start = static_cast<int>(z->dni.size());
    // The sorts work on a copy, so z->dni keeps its date order.
    auto dni_sort = z->dni;
    for (;;) {
        std::stable_sort(dni_sort.begin(), dni_sort.end(), [&](const DzienZapasow& a, const DzienZapasow& b) {
            switch (kolumna) {
                case 1: return a.towary > b.towary;
                case 2: return a.opakowania > b.opakowania;
                default: return a.data < b.data;
            }
        });
        std::vector<std::string> w;
        for (const auto& d : dni_sort) {
            const auto data = sys::Date::parse(d.data);
            // The weekday indexes DNI_T and its first three characters are shown; a date that does
            // not parse shows blanks.
            const std::string dzien = data ? dni[static_cast<std::size_t>(data->weekday())].substr(0, 3) : "   ";
            w.push_back(stock::data_pokaz(d.data) + pion() + dzien + pion() + d.towary.str(14, 2) + pion() +
                        d.opakowania.str(12, 2));
        }
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, std::string(" ZMIANY STANU ZAPASÓW "_mz));
        const auto wb = stock::lista(
            2, 18, 21, 65, std::string("    DATA    DZIEŃ    ZAPAS TOW.  ZAPAS OPAK."_mz), w,
            std::string("→:Przesuń w prawo  :←:Przesuń w lewo  :F2:W miesiącach    :F10:Koniec i powrót"_mz),
            {key::Left, key::Right, key::F2}, start);
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // Three columns: Left adds 2 mod 3, one step back, so 0 becomes 2.
            kolumna = (kolumna + (wb.klawisz == key::Right ? 1 : 2)) % 3;
            start = 1;
            continue;
        }
        if (wb.klawisz == key::F2) {
            // ZAPAS_MCE gets the months by value, so its sorting does not carry back to this
            // screen.
            ZAPAS_MCE(z->miesiace);
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
    }
    core::REST_EK(zapis);
}

}  // namespace torva::statistics
