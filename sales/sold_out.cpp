/*
 * Lists and prints the goods that BRAKI_T records as sold out, grouped by each row's DATA.
 * S_ZEROWE collects the distinct dates. SZS lists one date's goods, and Enter on an item calls
 * sprzedaz_w_dniach, which totals that item's turnover rows per date through sprzedaz. Each entry
 * point builds a Zbior, whose Tabele member opens BRAKI_T, the goods cards and the turnover only
 * when they are not already open under their alias; on destruction it closes just those tables and
 * reselects the work area that was current before. DRUKUJ_ZEROWE can first recompute each item's
 * seven-day quantity and write it back to DNI_7 under a record lock.
 */
#include "sales/sold_out.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "sales/framed_list.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

namespace torva::sales {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::liczba;
using core::pad_left;
using core::pad_right;
using core::pole;

namespace {

std::string S(std::string_view v) { return std::string(v); }
const std::string kKreska = S("│"_mz);

// Shows a "yyyymmdd" value as data_tekst text; a value that STOD cannot parse is shown as it
// stands.
std::string data_pokaz(const std::string& d) {
    auto p = core::STOD(d);
    return p ? core::data_tekst(*p) : d;
}

// The tables the screen needs: those open under their alias are used as they
// are, the others opened shared and closed at the end.
class Tabele {
public:
    // Remembers the selected work area so that the destructor can return to it after closing the
    // tables this object opened.
    Tabele() : bylo_(core::obszary().selected()) {}
    ~Tabele() {
        auto& wa = core::obszary();
        // Only the areas recorded in nasze_ are closed, so tables the caller already had open stay
        // open.
        for (int o : nasze_) wa.close_logged(o);
        wa.select(bylo_);
    }
    Tabele(const Tabele&) = delete;
    Tabele& operator=(const Tabele&) = delete;
    // Returns the table already open under `alias` unchanged; otherwise opens `plik` shared in a
    // free area (select(0)) and records that area. Returns null when the .DBF is absent or the
    // open fails, so every caller must check the result.
    xbase::Table* otworz(const std::string& plik, const std::string& alias) {
        auto& wa = core::obszary();
        if (xbase::Table* t = wa.table(alias)) return t;
        if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) return nullptr;
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = alias;
        if (!core::OTWORZ_DBF(plik, true, 5, o)) return nullptr;
        nasze_.push_back(wa.selected());
        return wa.table();
    }

private:
    int bylo_;
    std::vector<int> nasze_;
};

// One BRAKI_T row of the chosen date. rekord keeps its record number so that DRUKUJ_ZEROWE can go
// back and update DNI_7; both quantities carry three decimals.
struct Brak {
    std::uint32_t rekord = 0;
    std::string kod, nazwa, godzina, dostawca;
    Decimal dzien{0, 3}, dni_7{0, 3};
};

// The dates that have sold-out goods, the latest first.
std::vector<std::string> daty(xbase::Table& b) {
    // std::greater makes the set descending. Because "yyyymmdd" text sorts like the date, the
    // latest date comes first, and a date found on many rows appears once.
    std::set<std::string, std::greater<>> d;
    const int f = b.field_or_throw("DATA");
    // The natural record order makes the scan visit every row whatever index was active.
    b.set_order(0);
    for (b.go_top(); !b.eof(); b.skip()) {
        if (b.deleted()) continue;
        std::string x = b.text(f);
        // Rows with a blank DATA are not offered as a date.
        if (!ALLTRIM(x).empty()) d.insert(x);
    }
    return {d.begin(), d.end()};
}

// The goods sold out on a date, by name.
std::vector<Brak> towary(xbase::Table& b, const std::string& data) {
    std::vector<Brak> out;
    const int f = b.field_or_throw("DATA");
    b.set_order(0);
    for (b.go_top(); !b.eof(); b.skip()) {
        // The raw DATA text must equal `data` exactly; deleted rows are skipped.
        if (b.deleted() || b.text(f) != data) continue;
        Brak x;
        x.rekord = b.recno();
        x.kod = pole(b, "KOD");
        x.nazwa = pole(b, "NAZWA");
        x.godzina = pole(b, "GODZINA");
        x.dostawca = pole(b, "DOSTAWCA");
        x.dzien = liczba(b, "DZIEN");
        x.dni_7 = liczba(b, "DNI_7");
        out.push_back(std::move(x));
    }
    // stable_sort keeps record order among goods that have the same name.
    std::stable_sort(out.begin(), out.end(), [](const Brak& a, const Brak& c) { return a.nazwa < c.nazwa; });
    return out;
}

// Moves a "yyyymmdd" date by `dni` days through sys_days, so month and year ends are crossed
// correctly; for example, the first of a month minus 6 days lands in the previous month. A date
// that cannot be parsed is returned unchanged.
std::string przesun(const std::string& data, int dni) {
    auto d = core::STOD(data);
    if (!d) return data;
    return core::DTOS(std::chrono::year_month_day(std::chrono::sys_days(*d) + std::chrono::days(dni)));
}

// The shop-sales rows of an internal code from `od` to `do_`: quantity per date.
std::map<std::string, Decimal> sprzedaz(const std::string& kod, const std::string& od, const std::string& do_) {
    std::map<std::string, Decimal> out;
    // Without the turnover open under rs().OBROT's alias the result is empty; sprzedaz never opens
    // the table itself.
    xbase::Table* ob = core::obszary().table(core::rs().OBROT);
    if (!ob) return out;
    // The rows carry the card's own KOD, whatever form the caller has.
    std::string k = pad_left(ALLTRIM(kod), 5);
    // When the goods cards are open, the code is looked up through the KODY order with
    // klucz_numeru and replaced by the card's KOD. The card table's order and record are then
    // restored so that the caller's position is not disturbed.
    if (xbase::Table* ma = core::obszary().table(core::rs().KARTOTEKA)) {
        const std::uint32_t rek = ma->recno();
        const int por = ma->order();
        if (ma->set_order(core::rs().KODY) && ma->seek(core::klucz_numeru(kod), false, true)) k = core::kod_karty(*ma);
        ma->set_order(por);
        // Record number 0 means there was no current record, so there is nothing to return to.
        if (rek) ma->go(rek);
    }
    const std::uint32_t byl = ob->recno();
    const int porzadek = ob->order();
    const int f_kod = ob->field_or_throw("KOD"), f_data = ob->field_or_throw("DATA"),
              f_tresc = ob->field_or_throw("TRESC");
    // Adds the row's ILOSC to its date's total, so several rows on one date are summed.
    auto wez = [&] { out[ob->text(f_data)] += liczba(*ob, "ILOSC"); };
    // With the SPRZEDAZ index, a soft seek lands on the first key at or after code+`od`, and rows
    // are read forward while the code matches and the date is within `do_`. An empty `od` starts
    // from the code's earliest row.
    if (ob->set_order("SPRZEDAZ")) {
        ob->seek(k + od, true);
        for (; !ob->eof() && ob->raw(f_kod) == k && ob->text(f_data) <= do_; ob->skip())
            if (!ob->deleted()) wez();
    } else {
        // Without that index every row is scanned. The code is compared with ten_sam_numer, and
        // only rows whose TRESC equals "VEDUV" and whose date lies in the range are counted.
        ob->set_order(0);
        for (ob->go_top(); !ob->eof(); ob->skip()) {
            const std::string d = ob->text(f_data);
            if (!ob->deleted() && core::ten_sam_numer(ob->raw(f_kod), k) && ob->raw(f_tresc) == "VEDUV" && d >= od &&
                d <= do_)
                wez();
        }
    }
    // Restores the turnover's order and record for any caller browsing it.
    ob->set_order(porzadek);
    if (byl) ob->go(byl);
    return out;
}

console::Attr kolor(std::string_view c) { return console::parse_colour(c); }

// An item's sales per day, the latest first.
void sprzedaz_w_dniach(const Brak& b, const std::string& data) {
    // Saves the whole screen and restores it on return, so the SZS list underneath reappears.
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    // An empty `od` sets no lower bound, so every sale up to `data` is listed; the ascending map
    // is walked in reverse to put the latest date first.
    const std::map<std::string, Decimal> dni = sprzedaz(b.kod, "", data);
    std::vector<std::string> rzedy;
    for (auto it = dni.rbegin(); it != dni.rend(); ++it)
        rzedy.push_back(" " + pad_right(data_pokaz(it->first), 12) + it->second.str(12, 3));
    // An item with no sales gets one placeholder row instead of an empty list.
    if (rzedy.empty()) rzedy.push_back(S(" Brak sprzedaży"_mz));
    core::SROD(1, " " + ALLTRIM(b.nazwa) + " ");
    pokaz_liste({.gora = 3, .lewa = 24, .dol = 21, .prawa = 55, .naglowek = S("    DATA          ILOŚĆ"_mz),
                 .wiersze = rzedy, .podpowiedz = S("F10 - Powrót"_mz)});
    core::REST_EK(zapis);
}

// SZS: the goods sold out on one date.
void SZS(xbase::Table& b, const std::string& data) {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    int start = 1;
    while (true) {
        // The goods are read again on every pass, so the list is rebuilt after each return from
        // the per-day screen.
        const std::vector<Brak> t = towary(b, data);
        std::vector<std::string> rzedy;
        for (const Brak& x : t)
            rzedy.push_back(pad_left(ALLTRIM(x.kod), 5) + " " + pad_right(ALLTRIM(x.nazwa), 30) + x.dzien.str(10, 3) +
                            " " + pad_right(x.godzina, 5) + x.dni_7.str(10, 3));
        console::console().screen().fill({0, 0, 23, 79}, ' ', kolor("W/N"));
        core::SROD(0, S(" WYSPRZEDAŻ DO \"ZERA\" - "_mz) + data_pokaz(data) + " ");
        const Wybor w = pokaz_liste(
            {.gora = 2, .lewa = 5, .dol = 22, .prawa = 72,
             .naglowek = S("  KOD  NAZWA                          TEGO DNIA G          7 DNI"_mz), .wiersze = rzedy,
             .podpowiedz = S("ENTER - Sprzedaż w dniach, F10 - Powrót"_mz), .start = start});
        // Any key other than Enter, or leaving without a choice (pozycja 0), ends the loop.
        // pozycja is 1-based, which is why the index below subtracts 1.
        if (w.klawisz != key::Enter || w.pozycja == 0) break;
        // Keeps the cursor on the same row when the list is drawn again.
        start = w.pozycja;
        sprzedaz_w_dniach(t[static_cast<std::size_t>(w.pozycja - 1)], data);
    }
    core::REST_EK(zapis);
}

// The tables of the sold-out goods: BRAKI_T, the goods cards and the turnover.
struct Zbior {
    Tabele tab;
    xbase::Table* braki = nullptr;
    Zbior() {
        const auto& r = core::rs();
        // braki is null when BRAKI_T does not exist. The other two tables are opened only so that
        // sprzedaz finds them under their aliases.
        braki = tab.otworz(r.SCIEZKA + "BRAKI_T", "BRAKI_T");
        tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
        tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    }
};

}  // namespace

// Sums the per-date map from six days before `data` up to `data` inclusive, which is seven
// calendar days.
Decimal sprzedaz_7_dni(const std::string& kod, const std::string& data) {
    Decimal s(0, 3);
    for (const auto& [d, q] : sprzedaz(kod, przesun(data, -6), data)) s += q;
    return s;
}

void DRUKUJ_ZEROWE(const std::string& data, bool siedem_dni) {
    Zbior z;
    // Without BRAKI_T there is nothing to print, and no message is shown.
    if (!z.braki) return;
    xbase::Table& b = *z.braki;
    std::vector<Brak> t = towary(b, data);
    if (siedem_dni) {
        auto& wa = core::obszary();
        const int bylo = wa.selected();
        // Selects BRAKI_T's area for the lock and unlock calls; the previous area is reselected
        // after the loop.
        wa.select(wa.area_of("BRAKI_T"));
        const int f = b.field_or_throw("DNI_7");
        for (Brak& x : t) {
            x.dni_7 = sprzedaz_7_dni(x.kod, data);
            b.go(x.rekord);
            // A record is rewritten only when the computed value differs from the stored one and
            // CHRON_REK(5) gets the lock. If the lock fails, the field keeps its old value while
            // the printout still shows the computed one.
            if (Decimal::from_field(b, f) == x.dni_7 || !core::CHRON_REK(5)) continue;
            x.dni_7.to_field(b, f);
            core::ODBLOK("BRAKI_T");
        }
        wa.select(bylo);
    }
    core::TabelaDoDruku d;
    d.tytul = data_pokaz(data) + S(" - WYSPRZEDAŻ DO \"ZERA\""_mz);
    for (const Brak& x : t)
        d.wiersze.push_back(pad_left(ALLTRIM(x.kod), 5) + kKreska + pad_right(ALLTRIM(x.nazwa), 30) + kKreska +
                            x.dzien.str(9, 3) + kKreska + pad_right(x.godzina, 6) + kKreska + x.dni_7.str(9, 3) + kKreska +
                            pad_right(ALLTRIM(x.dostawca), 20));
    // Six column titles, one for each │-separated field of a row.
    d.tytuly_kolumn = {{"KOD"}, {"NAZWA"}, {S("KOŃCÓWKA"_mz)}, {"G.ZERO"}, {"7 DNI"}, {"DOSTAWCA"}};
    d.naglowek = {{"F"}, {"Z"}};
    core::DRUKUJ_TAB(d);
}

void S_ZEROWE() {
    Zbior z;
    // A missing BRAKI_T is treated like an empty one.
    std::vector<std::string> d = z.braki ? daty(*z.braki) : std::vector<std::string>{};
    if (d.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    int start = 1;
    while (true) {
        std::vector<std::string> rzedy;
        for (const std::string& x : d) rzedy.push_back("  " + data_pokaz(x));
        console::console().screen().fill({0, 0, 23, 79}, ' ', kolor("W/N"));
        core::SROD(0, S(" STANY \"ZEROWE\" "_mz));
        // F5 is added to the keys that end the list, alongside Enter.
        const Wybor w = pokaz_liste(
            {.gora = 3, .lewa = 31, .dol = 20, .prawa = 48, .naglowek = "   DATA", .wiersze = rzedy,
             .podpowiedz = S("ENTER:Na listę towarów   :F5:Wydruk towarów z tego dnia :F10:Rezygnacja i powrót"_mz),
             .klawisze = {key::F5}, .start = start});
        // pozycja 0 means the list was left without a choice. F5 prints the chosen date with the
        // seven-day totals recomputed; any other ending key opens that date's goods.
        if (w.pozycja == 0) break;
        start = w.pozycja;
        const std::string& data = d[static_cast<std::size_t>(w.pozycja - 1)];
        if (w.klawisz == key::F5) DRUKUJ_ZEROWE(data, true);
        else SZS(*z.braki, data);
    }
    core::REST_EK(zapis);
}

}  // namespace torva::sales
