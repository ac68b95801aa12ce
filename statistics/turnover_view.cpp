/*
 * Reads one goods card's turnover rows and shows them in a seven-row scrolling window, where sale
 * rows can be marked and their quantities summed. ruchy_karty walks the turnover table in its code
 * order from the card's code, and StanObrotu puts the table's order, scope and record back
 * afterwards. OBROT_SKROCONY reads the code off the card table, builds the rows once, formats each
 * one with wiersz_ruchu and keeps the marks in a Typowania. obrot_skrocony_karty opens both
 * tables, finds the card by a scan and hands over to OBROT_SKROCONY, which reads whichever card
 * record is current.
 */
#include "statistics/turnover_view.h"

#include "statistics/report_kit.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "stock/analysis_kit.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <algorithm>

namespace torva::statistics {

using namespace text::literals;

namespace {

// Gives the field's text, or an empty string when the table has no such field, so tables lacking a
// column still read.
std::string pole_obrotu(const xbase::Table& t, const char* nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 ? std::string() : t.text(f);
}

// Works like pole_obrotu for numbers: a default Decimal when the field is absent.
core::Decimal liczba_obrotu(const xbase::Table& t, const char* nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 ? core::Decimal() : core::Decimal::from_field(t, f);
}

// The turnover table's order, scope and record, put back when it goes.
struct StanObrotu {
    xbase::Table& t;
    int porzadek;
    xbase::Table::ScopeKeys zakres;
    std::uint32_t rekord;
    explicit StanObrotu(xbase::Table& tab) : t(tab), porzadek(tab.order()), zakres(tab.scope()), rekord(tab.recno()) {}
    ~StanObrotu() {
        t.set_order(porzadek);
        t.restore_scope(zakres);
        // The record is visited again only when it still lies within the table; record 0 (no
        // record) is left alone.
        if (rekord != 0 && rekord <= t.record_count()) t.go(rekord);
    }
};

// Builds one window row under the header's columns DATA, PRZYCH/ROZ, CENA Z., SPRZEDAŻ and CENA
// D., starting with "*" when the row is marked and showing the date as text, or raw when it does
// not parse. Receipts and issues fill the first two number columns and sales the last two, and the
// unused ones are blanked so the columns stay aligned.
std::string wiersz_ruchu(const RuchKarty& r, bool znak) {
    const std::string k("│"_mz);
    std::string w = std::string(znak ? "*" : " ") + k;
    const auto d = core::STOD(r.data);
    w += core::pad_right(d ? core::data_tekst(*d) : core::ALLTRIM(r.data), 10) + k;
    if (!r.sprzedaz()) {
        // An issue (kind R or r) shows its quantity negated; the purchase price is blanked when
        // the run state hides purchase prices.
        const bool rozchod = r.ro == "r" || r.ro == "R";
        w += devices::obraz_z(rozchod ? -r.ilosc : r.ilosc, "999999.999") + k;
        w += (core::rs().UKRYJ_ZAKUP ? std::string(9, ' ') : devices::obraz_z(r.cena_z, "999999.99")) + k;
        w += std::string(10, ' ') + k + std::string(9, ' ');
    } else {
        w += std::string(10, ' ') + k + std::string(9, ' ') + k;
        w += devices::obraz_z(r.ilosc, "999999.999") + k + devices::obraz_z(r.cena_d, "999999.99");
    }
    return w;
}

// The supplier's name of a counterpart code, from the shop's supplier table.
std::string nazwa_dostawcy(const std::string& skrot) {
    // Uses the table's current order when it has one. When that seek misses, or there is no order,
    // the table is scanned comparing trimmed SKROT values, and the trimmed code itself is returned
    // when nothing matches or the table does not open.
    TabeleRaportu tab;
    xbase::Table* d = tab.otworz(core::ROZNICE() + "DOSTAWCA", "DOST_OBR");
    if (!d) return core::ALLTRIM(skrot);
    if (d->order() > 0 ? d->seek(skrot) : false) return core::ALLTRIM(pole_obrotu(*d, "NAZWA"));
    const int f = d->field_index("SKROT");
    if (f < 0) return core::ALLTRIM(skrot);
    for (d->go_top(); !d->eof(); d->skip())
        if (core::ALLTRIM(d->text(f)) == core::ALLTRIM(skrot)) return core::ALLTRIM(pole_obrotu(*d, "NAZWA"));
    return core::ALLTRIM(skrot);
}

}  // namespace

std::vector<RuchKarty> ruchy_karty(const std::string& kod) {
    std::vector<RuchKarty> out;
    auto& r = core::rs();
    xbase::Table* t = core::obszary().table(r.OBROT);
    if (!t) return out;
    StanObrotu stan(*t);
    t->clear_scope();
    // Falls back to the table's first order when the order named like the table is missing; with
    // no orders at all nothing can be sought.
    if (!t->set_order(r.OBROT)) {
        if (t->orders().empty()) return out;
        t->set_order(1);
    }
    const int f_kod = t->field_or_throw("KOD");
    // The code as the card holds it (the turnover holds it the same way);
    // a shorter text right-aligned.
    const std::string klucz = kod.size() == 5 ? kod : core::pad_left(core::ALLTRIM(kod), 5);
    // For example, "123" is sought as "  123". The walk stops at the first record whose raw code
    // differs, so it relies on the order keeping one code's rows together.
    for (bool jest = t->seek(klucz, true); jest && !t->eof() && t->raw(f_kod) == klucz; t->skip()) {
        if (t->deleted()) continue;
        RuchKarty m;
        m.rekord = t->recno();
        m.ro = pole_obrotu(*t, "RO");
        m.ilosc = liczba_obrotu(*t, "ILOSC");
        if (m.ilosc.is_zero() || m.ro.empty() || std::string("SsPpRr").find(m.ro[0]) == std::string::npos) continue;
        m.data = pole_obrotu(*t, "DATA");
        m.tresc = pole_obrotu(*t, "TRESC");
        m.cena_z = liczba_obrotu(*t, "CENA_Z");
        m.cena_d = liczba_obrotu(*t, "CENA_D");
        out.push_back(std::move(m));
    }
    return out;
}

// An existing mark is overwritten with record 0 and a zero quantity, so it drops out of
// zaznaczony, suma and puste while the vector keeps its length; toggling the same row again
// appends a fresh pair.
bool Typowania::przelacz(std::uint32_t rekord, core::Decimal ilosc) {
    for (auto& p : pary_)
        if (p.first == rekord) {
            p = {0, core::Decimal()};
            return false;
        }
    pary_.emplace_back(rekord, ilosc);
    return true;
}

bool Typowania::zaznaczony(std::uint32_t rekord) const {
    // Record 0 never counts as marked, which keeps emptied pairs from matching.
    return rekord != 0 && std::any_of(pary_.begin(), pary_.end(), [&](const auto& p) { return p.first == rekord; });
}

core::Decimal Typowania::suma() const {
    // The sum starts at scale 3, the scale of RuchKarty's quantity.
    core::Decimal s(0, 3);
    for (const auto& p : pary_) s += p.second;
    return s;
}

bool Typowania::puste() const {
    return std::none_of(pary_.begin(), pary_.end(), [](const auto& p) { return p.first != 0; });
}

void OBROT_SKROCONY() {
    namespace key = console::key;
    auto& r = core::rs();
    auto& wa = core::obszary();
    // The area selected on entry is noted, so it can be selected again after reading the rows and
    // when the view closes.
    const int bylo = wa.selected();
    xbase::Table* ma = wa.table(r.KARTOTEKA);
    // Nothing happens without a card table positioned on a record or without an open turnover
    // table.
    if (!ma || ma->eof() || !wa.table(r.OBROT)) return;
    const std::string kod = pole_obrotu(*ma, "KOD"), nazwa = core::ALLTRIM(pole_obrotu(*ma, "NAZWA"));
    const std::vector<RuchKarty> ruchy = ruchy_karty(kod);
    wa.select(bylo);
    if (ruchy.empty()) {
        core::KOMUNIK({std::string("Brak obrotów tej kartoteki"_mz)});
        return;
    }
    auto& ekran = console::console().screen();
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(5, 8, 18, 71, ro);
    ekran.put(5, 10, " " + nazwa.substr(0, 56) + " ", console::parse_colour("GR+/B"));
    ekran.put(6, 9, std::string(" │   DATA   │PRZYCH/ROZ│ CENA Z. │ SPRZEDAŻ │ CENA D. "_mz), console::parse_colour("W+/B"));
    ekran.put(7, 9, std::string(61, '-'), console::parse_colour("W+/B"));
    core::PODPO(std::string("ENTER:Typowanie do sumowania  :F8:Likwidacja typowań    :F10:Koniec i powrót"_mz));
    constexpr std::size_t kWidac = 7;
    const std::size_t n = ruchy.size();
    // Starts on the newest row with the window showing the last seven; with 10 rows, for example,
    // biez is 9 and pierwszy is 3.
    std::size_t biez = n - 1, pierwszy = n > kWidac ? n - kWidac : 0;
    Typowania typ;
    bool pokaz_sume = false;
    for (;;) {
        // Keeps the current row inside the window. With pierwszy 3, moving biez to 10 makes
        // pierwszy 4, and moving it to 2 makes pierwszy 2.
        if (biez < pierwszy) pierwszy = biez;
        if (biez >= pierwszy + kWidac) pierwszy = biez + 1 - kWidac;
        for (std::size_t i = 0; i < kWidac; ++i) {
            const std::size_t j = pierwszy + i;
            const int w = 8 + static_cast<int>(i);
            // Rows past the end are blanked, so a short list leaves no earlier text behind.
            if (j >= n) {
                ekran.put(w, 9, std::string(61, ' '), console::parse_colour("W+/B"));
                continue;
            }
            const RuchKarty& m = ruchy[j];
            // The current row is drawn in N/W and stocktaking rows (kind S or s) in GR+/B.
            const char* kol = j == biez ? "N/W" : m.remanent() ? "GR+/B" : "W+/B";
            ekran.put(w, 9, core::pad_right(wiersz_ruchu(m, typ.zaznaczony(m.rekord)), 61), console::parse_colour(kol));
        }
        const RuchKarty& m = ruchy[biez];
        // The line below the window names the counterpart: a sale, a stocktaking (TRESC "SPIS"),
        // or otherwise the supplier looked up from TRESC.
        const std::string kto = m.sprzedaz() ? std::string("SPRZEDAŻ"_mz) : core::ALLTRIM(m.tresc) == "SPIS" ? "REMANENT" : nazwa_dostawcy(m.tresc);
        ekran.put(16, 10, core::pad_right(kto.substr(0, 30), 30), console::parse_colour("GR+/B"));
        ekran.put(16, 44, pokaz_sume ? "SUMA: " + typ.suma().str(12, 3) : std::string(18, ' '), console::parse_colour("GR+/B"));
        console::console().refresh();
        const int k = core::INKEY_TRAP(0.0);
        if (k == key::Esc || k == key::F10) break;
        switch (k) {
            case key::Up:
                // Beeps at either end instead of moving, with a higher tone at the top and a lower
                // one at the bottom.
                if (biez == 0) core::SOUND(3100, 3);
                else --biez;
                break;
            case key::Down:
                if (biez + 1 >= n) core::SOUND(1400, 3);
                else ++biez;
                break;
            case key::Enter:
                // Enter marks or unmarks a sale row and shows the sum from then on; on any other
                // row it acts like Down.
                if (m.sprzedaz()) {
                    typ.przelacz(m.rekord, m.ilosc);
                    pokaz_sume = true;
                } else if (biez + 1 < n) {
                    ++biez;
                } else {
                    core::SOUND(1400, 3);
                }
                break;
            case key::F8:
                // F8 drops all marks and hides the sum until the next mark.
                typ.wyczysc();
                pokaz_sume = false;
                break;
            default:
                break;
        }
    }
    wa.select(bylo);
}

void obrot_skrocony_karty(const std::string& kod) {
    const auto& r = core::rs();
    TabeleRaportu tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    if (!ma || !ob) return;
    // The card table's order, scope and record are put back only when this function returns, after
    // the view has read the card found here.
    StanObrotu stan(*ma);
    ma->clear_scope();
    ma->set_order(0);
    const int f_kod = ma->field_or_throw("KOD");
    const std::string szukany = core::ALLTRIM(kod);
    bool jest = false;
    // Scans in natural order (order 0) for the first non-deleted card whose trimmed code matches,
    // and the loop leaves the table on that record.
    for (ma->go_top(); !ma->eof() && !jest; ) {
        jest = !ma->deleted() && core::ALLTRIM(ma->raw(f_kod)) == szukany;
        if (!jest) ma->skip();
    }
    if (!jest) {
        core::KOMUNIK({"Brak kartoteki", "o kodzie \"" + szukany + "\""});
        return;
    }
    OBROT_SKROCONY();
}

}  // namespace torva::statistics
