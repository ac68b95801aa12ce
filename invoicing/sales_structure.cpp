/*
 * Builds the summary of sales by VAT rate. STRUKTURA_SPRZEDAZY asks for a period and a view,
 * copies every FAKTURY record of the period's year into DokumentSprzedazy values and closes the
 * tables. policz_strukture then sums net and tax per group and rate slot from those copies.
 * wiersze_struktury turns the sums into fixed-width text rows, which the screen frame shows and F5
 * hands to the table printer. No table is open while the sums and rows are built.
 */
#include "invoicing/sales_structure.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/error_handler.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "invoicing/invoice_dialog.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

namespace torva::invoicing {

using namespace text::literals;
using core::Decimal;
namespace key = console::key;

// The file's own helpers (the folder's sources are compiled in batches).
namespace struktura_ {
namespace {

// Width of one amount column. k pads every figure to it, and rows without VAT fill the same width
// with spaces so the column borders line up.
constexpr int kSzer = 10;

// An empty date never falls in the period. Both ends are inclusive.
bool w_okresie(const sys::Date& d, const sys::Date& od, const sys::Date& do_) { return !d.empty() && d >= od && d <= do_; }

// Adds a document's four rate slots (net and VAT) and its 0 % and exempt nets into group g, each
// multiplied by znak, so znak -1 subtracts. Rows 4 and 5 get no VAT, so s.vat[g][4] and
// s.vat[g][5] keep their starting zero.
void dodaj(StrukturaSprzedazy& s, int g, const DokumentSprzedazy& d, int znak) {
    const Decimal z = Decimal::whole(znak);
    for (int i = 0; i < 4; ++i) {
        s.netto[g][i] = s.netto[g][i] + d.netto[i] * z;
        s.vat[g][i] = s.vat[g][i] + d.vat[i] * z;
    }
    s.netto[g][4] = s.netto[g][4] + d.kwota_0 * z;
    s.netto[g][5] = s.netto[g][5] + d.kwota_zw * z;
}

// Rounds to two places before formatting, so every cell prints with exactly two decimals.
std::string k(const Decimal& d) { return d.rounded(2).str(kSzer, 2); }

}  // namespace
}  // namespace struktura_

namespace st_ = struktura_;

StrukturaSprzedazy policz_strukture(const std::vector<DokumentSprzedazy>& dok, WidokStruktury widok, const sys::Date& od,
                                    const sys::Date& do_) {
    StrukturaSprzedazy s;
    // Every cell starts as a two-place zero, so each sum keeps two decimal places.
    for (auto& g : s.netto) g.fill(Decimal(0, 2));
    for (auto& g : s.vat) g.fill(Decimal(0, 2));
    // Register view: corrections (K) are left out, as is any document that is all zeros, is
    // outside the sums or is dated outside the period. Kind U goes to group 1 and every other kind
    // to group 0.
    if (widok == WidokStruktury::Rejestr) {
        s.grupy = {"FAKTURY", "KLIENCI INDYWID."};
        for (const auto& d : dok)
            if (d.rodzaj != 'K' && d.ma_kwoty() && d.w_sumach() && st_::w_okresie(d.data, od, do_)) st_::dodaj(s, d.rodzaj == 'U' ? 1 : 0, d, 1);
    } else {
        s.grupy = {std::string("SPRZEDAŻ KAS (RO)"_mz), "FAKTURY UPROSZCZONE"};
        // Audit view: kinds V and U go to group 0 and P to group 1, both by their own date. A
        // correction counts only when its register field holds P, and then by its register date.
        // Other corrections are not counted.
        for (const auto& d : dok) {
            if (!d.w_sumach()) continue;  // in the register sales of its receipts' day
            if ((d.rodzaj == 'V' || d.rodzaj == 'U') && st_::w_okresie(d.data, od, do_)) {
                st_::dodaj(s, 0, d, 1);
            } else if (d.rodzaj == 'P' && st_::w_okresie(d.data, od, do_)) {
                st_::dodaj(s, 1, d, 1);
            } else if (d.rodzaj == 'K' && d.kasa == 'P' && st_::w_okresie(d.data_rejestru(), od, do_)) {
                // A correction of a simplified invoice leaves the register sales.
                st_::dodaj(s, 1, d, 1);
                // Example: a correction with net -100 at the first rate adds -100 to group 1 and,
                // through znak -1, +100 to group 0. The RAZEM column, the sum of both groups, is
                // therefore unchanged by it.
                st_::dodaj(s, 0, d, -1);
            }
        }
    }
    return s;
}

std::vector<std::string> wiersze_struktury(const StrukturaSprzedazy& s, const core::TabVatu& tab) {
    std::vector<std::string> w;
    // Column totals for the Razem row: 0 and 1 are group 0's net and VAT, 2 and 3 group 1's, 4 and
    // 5 the row totals.
    std::array<Decimal, 6> suma;
    suma.fill(Decimal(0, 2));
    // One row for slot i: the label padded to 7, each group's net and VAT, then the row total.
    // With z_vat false the VAT cells are blank, but the VAT sums are still added; policz_strukture
    // leaves them at zero.
    auto wiersz = [&](const std::string& etykieta, int i, bool z_vat) {
        std::string l = core::pad_right(" " + etykieta, 7);
        Decimal rn(0, 2), rv(0, 2);
        for (int g = 0; g < 2; ++g) {
            l += std::string("│"_mz);
            l += st_::k(s.netto[g][i]) + " " + (z_vat ? st_::k(s.vat[g][i]) : std::string(st_::kSzer, ' '));
            rn = rn + s.netto[g][i];
            rv = rv + s.vat[g][i];
            suma[static_cast<std::size_t>(g * 2)] = suma[static_cast<std::size_t>(g * 2)] + s.netto[g][i];
            suma[static_cast<std::size_t>(g * 2 + 1)] = suma[static_cast<std::size_t>(g * 2 + 1)] + s.vat[g][i];
        }
        suma[4] = suma[4] + rn;
        suma[5] = suma[5] + rv;
        l += std::string("│"_mz) + st_::k(rn) + " " + (z_vat ? st_::k(rv) : std::string(st_::kSzer, ' '));
        w.push_back(l);
    };
    for (int i = 0; i < 3; ++i) wiersz(core::ALLTRIM(tab.stawki[static_cast<std::size_t>(i)]) + "%", i, true);
    // Without tab.flaga the fourth rate's sums are neither shown nor added to Razem, even when
    // documents carry amounts in slot 3.
    if (tab.flaga) wiersz(core::ALLTRIM(tab.stawki[3]) + "%", 3, true);
    wiersz("0%", 4, false);
    wiersz("ZW", 5, false);
    std::string r = core::pad_right(" Razem", 7);
    for (int g = 0; g < 3; ++g)
        r += std::string("│"_mz) + st_::k(suma[static_cast<std::size_t>(g * 2)]) + " " + st_::k(suma[static_cast<std::size_t>(g * 2 + 1)]);
    w.push_back(r);
    return w;
}

void STRUKTURA_SPRZEDAZY() {
    core::Wykonywana wyk("STRUKTURA_SPRZEDAZY", __LINE__);
    auto& r = core::rs();
    auto& con = console::console();
    core::ZachowanyObszar ekran(0, 0, 24, 79);
    core::SROD(2, std::string(" STRUKTURA SPRZEDAŻY WG STAWEK VAT "_mz), core::SrodStyle::Shadowed);
    sys::Date od, do_;
    if (!okres_sprzedazy(od, do_)) return;
    const int co = core::maly_wybor(std::string("CO ZESTAWIAĆ ?"_mz),
                                    {std::string(" DANE Z REJESTRU SPRZEDAŻY "_mz), std::string(" ZESTAWIENIE POD KĄTEM JPK "_mz)});
    // 0 (no choice) ends here; 1 picks the register view and any other value the audit view.
    if (co == 0) return;
    const WidokStruktury widok = co == 1 ? WidokStruktury::Rejestr : WidokStruktury::Jpk;
    // The start date's year picks the source table. Only the audit view needs DATA_POT, for the
    // register dates of corrections.
    xbase::Table* fa = faktury_roku(od.year, widok == WidokStruktury::Jpk);
    if (!fa) return;
    auto& wa = core::obszary();
    if (fa->record_count() == 0) {
        core::KOMUNIK({"Brak danych"});
        wa.close_all();
        return;
    }
    std::vector<DokumentSprzedazy> dok;
    // Copying all records first lets every table be closed before the frame and the key loop.
    for (fa->go_top(); !fa->eof(); fa->skip()) dok.push_back(czytaj_dokument(*fa));
    wa.close_all();
    const StrukturaSprzedazy s = policz_strukture(dok, widok, od, do_);
    // The rate labels follow the VAT table in force on the period's start date.
    const core::TabVatu tab = core::U_TAB_VATU(od.text());
    const std::vector<std::string> wiersze = wiersze_struktury(s, tab);
    const std::string tytul = std::string(" STRUKTURA SPRZEDAŻY "_mz) + data_rejestru(od) + " - " + data_rejestru(do_) + " ";
    const std::string kr("│"_mz);
    const std::string glowa1 = std::string(7, ' ') + kr + core::pad_right(" " + s.grupy[0], 21) + kr +
                               core::pad_right(" " + s.grupy[1], 21) + kr + core::pad_right(" RAZEM", 21);
    const std::string glowa2 = core::pad_right(" Stawka", 7) + kr + "     Netto        VAT" + kr + "     Netto        VAT" +
                               kr + "     Netto        VAT";
    // The table on screen.
    const int gora = 8, lewa = 3, dol = gora + 4 + static_cast<int>(wiersze.size()) + 1;
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(gora, lewa, dol, lewa + 74, ro);
    core::SROD(gora - 1, tytul, core::SrodStyle::Plain);
    pisz(gora + 1, lewa + 1, glowa1, "GR+/B");
    pisz(gora + 2, lewa + 1, glowa2, "GR+/B");
    // The last row (Razem) is drawn one line lower, in the heading colour. Example: with the
    // fourth rate off there are 6 rows, so dol = 8+4+6+1 = 19 and Razem goes to row 18.
    for (std::size_t i = 0; i < wiersze.size(); ++i)
        pisz(gora + 4 + static_cast<int>(i) + (i + 1 == wiersze.size() ? 1 : 0), lewa + 1, wiersze[i],
             i + 1 == wiersze.size() ? "GR+/B" : "W+/B");
    const auto podpo = core::PODPO("F5:Wydruk zestawienia na drukarce         :F10:Rezygnacja i powrót do MENU"_mz, true, true);
    // F5 prints and returns to the loop, so the table can be printed more than once. Only F10 or
    // Esc leaves, and other keys are ignored.
    for (;;) {
        const int k = con.wait_key(-1);
        if (k == key::F10 || k == key::Esc) break;
        if (k != key::F5) continue;
        core::TabelaDoDruku t;
        t.tytul = tytul;
        t.naglowek = {{"F"}};
        // The heading gets "F", then the trimmed name of each list entry whose number equals
        // NRMAG.
        for (const auto& s2 : r.LISTA_SKLEPOW)
            if (s2.numer == r.NRMAG) t.naglowek.push_back({core::ALLTRIM(s2.nazwa)});
        t.wiersze = {glowa1, glowa2};
        for (const auto& w : wiersze) t.wiersze.push_back(w);
        t.bez_numerow = true;
        core::DRUKUJ_TAB(t);
    }
    // Puts back what PODPO saved for the hint line.
    core::REST_EK(podpo);
}

}  // namespace torva::invoicing
