/*
 * Shows one shop's sales and customer counts by hour of the day, read from GODZINY, whose records
 * each hold one day with 24 GODZINA_n and KLIENCI_n fields. godziny_okresu sums those fields over
 * a period, and wiersze_godzin_okresu turns the sums into list rows. STATYS_GODZINY asks for the
 * period and opens GODZINY when it is not already open. It then loops over a sortable list,
 * rebuilding it whenever +/- moves a one-day view to another day. dzien_godzin, OKRES_POPRZEDNI,
 * wiersze_dnia and porownanie_dnia build SKLEP_W_DNIU's one-day screen, which sets the day's
 * totals against the day before.
 */
#include "statistics/shop_hours.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_printer.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "statistics/accent_list.h"
#include "statistics/chart_file.h"
#include "statistics/cumulative.h"
#include "statistics/period.h"
#include "statistics/shop_records.h"
#include "statistics/report_kit.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

namespace torva::statistics {

using namespace text::literals;
using core::Decimal;

namespace {

namespace key = console::key;


console::Attr kolor_gg(const char* k) { return console::parse_colour(k); }

// Zero-padded to two digits, so hour 7 gives "07"; godzina_wiersza reads these two characters back
// from a row.
std::string dwie(int h) { return core::pad_left(std::to_string(h), 2, '0'); }

// The hour of a row ("HH.01 - HH+1").
int godzina_wiersza(const std::string& w) { return std::stoi(w.substr(0, 2)); }

// ZW_2: each day of the period with its sales and customers in hour `h`.
void dni_godziny(xbase::Table& g, const std::string& od, const std::string& do_, int h) {
    std::vector<std::string> w;
    // The two field numbers are looked up once, before the walk, so a table lacking either field
    // throws before anything is drawn.
    const int fs = g.field_or_throw("GODZINA_" + std::to_string(h)), fk = g.field_or_throw("KLIENCI_" + std::to_string(h));
    dni_godzin(g, od, do_, [&](const sys::Date& data, const xbase::Table& t) {
        const auto d = core::STOD(data.text());
        // A date that core::STOD rejects is shown as its raw text instead.
        w.push_back((d ? core::data_tekst(*d) : data.text()) + kK + devices::obraz_z(Decimal::from_field(t, fs), "999 999.99") +
                    kK + devices::obraz_z(Decimal::from_field(t, fk), "99999"));
    });
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(3, 24, 21, 55, ro);
    // The title shows the hour's range, so h = 9 gives " 09.01 - 10 ".
    console::console().screen().put(3, 26, " " + dwie(h) + ".01 - " + dwie(h + 1) + " ", kolor_gg("GR+/B"));
    core::PODPO(std::string("F10:Powrót"_mz));
    UkladListy u;
    u.gora = 5;
    u.lewa = 25;
    u.wierszy = 15;
    u.szerokosc = 30;
    ListaAkcentowana l(u, w);
    l.przegladaj();
}

}  // namespace

// Reads only the current record and leaves the pointer where it is. Each of the 48 hourly fields
// is looked up by name, so a missing GODZINA_n or KLIENCI_n throws.
DzienGodzin dzien_godzin(const xbase::Table& g) {
    DzienGodzin d;
    d.data = std::string(g.raw(g.field_or_throw("DATA")));
    for (std::size_t h = 0; h < 24; ++h) {
        d.sprzedaz[h] = Decimal::from_field(g, g.field_or_throw("GODZINA_" + std::to_string(h)));
        d.klienci[h] = Decimal::from_field(g, g.field_or_throw("KLIENCI_" + std::to_string(h)));
        d.razem_sprzedaz += d.sprzedaz[h];
        d.razem_klienci += d.klienci[h];
    }
    return d;
}

// rekord_dnia moves the table to the previous day's record, or past the last record when that day
// has none. The starting record is therefore saved and gone back to, but only when it lies in 1 to
// record_count.
std::optional<DzienGodzin> OKRES_POPRZEDNI(xbase::Table& g) {
    const std::uint32_t rekord = g.recno();
    const auto d = sys::Date::parse(g.raw(g.field_or_throw("DATA")));
    std::optional<DzienGodzin> out;
    // A DATA that does not parse skips the lookup, so the result stays empty. Otherwise
    // dzien_godzin reads the record rekord_dnia stopped on.
    if (d && rekord_dnia(g, d->plus_days(-1).text())) out = dzien_godzin(g);
    if (rekord != 0 && rekord <= g.record_count()) g.go(rekord);
    return out;
}

std::vector<std::string> wiersze_dnia(const DzienGodzin& d) {
    std::vector<std::string> w;
    for (std::size_t h = 0; h < 24; ++h) {
        // Hours without sales are left out. An all-zero day therefore gives no rows, which
        // SKLEP_W_DNIU reports as no data.
        if (d.sprzedaz[h].is_zero()) continue;
        // Hour labels are padded with spaces, not zeros, so hour 9 gives " 9-10".
        w.push_back(core::pad_left(std::to_string(h), 2) + "-" + core::pad_left(std::to_string(h + 1), 2) + " " + kK +
                    devices::obraz_z(d.sprzedaz[h], "999 999.99") + kK + devices::obraz_z(d.klienci[h], "999999") +
                    kK + devices::obraz_z(Decimal::divide(d.sprzedaz[h], d.klienci[h], 2), "9999.99"));
    }
    return w;
}

// Gives three lines without a previous day: the totals, a heading with the day before's date, and
// "Brak danych". With a previous day it gives four: the totals, the heading, the previous day's
// totals, and each of the day's figures as a percent of the previous day's via procent_z.
std::vector<std::string> porownanie_dnia(const DzienGodzin& d, const std::optional<DzienGodzin>& p) {
    auto sumy = [&](const std::string& etykieta, const DzienGodzin& x) {
        return etykieta + kK + devices::obraz_z(x.razem_sprzedaz, "999 999.99") + kK +
               devices::obraz_z(x.razem_klienci, "999999") + kK +
               devices::obraz_z(Decimal::divide(x.razem_sprzedaz, x.razem_klienci, 2), "9999.99");
    };
    std::vector<std::string> w{sumy("Razem ", d)};
    const auto dzien = sys::Date::parse(d.data);
    // The heading's date is worked out from the day itself, so it appears even when p is empty.
    const auto cd = dzien ? core::STOD(dzien->plus_days(-1).text()) : std::nullopt;
    w.push_back(std::string("Dzień poprzedni "_mz) + (cd ? core::data_tekst(*cd) : std::string()));
    if (!p) {
        w.push_back("      " + kK + "Brak danych");
        return w;
    }
    w.push_back(sumy("      ", *p));
    // Each basket is sales over customers at two decimals, and the two baskets are compared like
    // the totals.
    const Decimal kosz = Decimal::divide(d.razem_sprzedaz, d.razem_klienci, 2),
                  kosz_p = Decimal::divide(p->razem_sprzedaz, p->razem_klienci, 2);
    w.push_back("%     " + kK + devices::obraz_z(procent_z(d.razem_sprzedaz, p->razem_sprzedaz), "999 999.99") +
                kK + devices::obraz_z(procent_z(d.razem_klienci, p->razem_klienci), "999.99") + kK +
                devices::obraz_z(procent_z(kosz, kosz_p), "9999.99"));
    return w;
}

void SKLEP_W_DNIU(xbase::Table& t, const std::string& nazwa) {
    const DzienGodzin d = dzien_godzin(t);
    const std::vector<std::string> w = wiersze_dnia(d);
    // This check comes before the previous day is looked up, so a day with no sales never moves
    // the record pointer.
    if (w.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    // Built before the frame is drawn. OKRES_POPRZEDNI leaves the table back on this day's record.
    const std::vector<std::string> porownanie = porownanie_dnia(d, OKRES_POPRZEDNI(t));
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(3, 20, 22, 59, ro);
    auto& e = console::console().screen();
    const auto cd = core::STOD(d.data);
    e.put(3, 22, " " + core::ALLTRIM(nazwa) + " " + (cd ? core::data_tekst(*cd) + " " : std::string()), kolor_gg("GR+/B"));
    e.put(4, 21, std::string("Godz.  Sprzedaż   Klienci Koszyk"_mz), kolor_gg("W+/B"));
    // The comparison lines fill rows 17 onward, below the list's ten rows (6 to 15). Each is cut
    // or padded to the frame's inner width of 38, and the first, the day's totals, is highlighted.
    for (std::size_t i = 0; i < porownanie.size(); ++i)
        e.put(17 + static_cast<int>(i), 21, core::pad_right(porownanie[i], 38).substr(0, 38), kolor_gg(i == 0 ? "GR+/B" : "W/B"));
    core::PODPO(std::string("F10 - Powrót"_mz));
    UkladListy u;
    u.gora = 6;
    u.lewa = 21;
    u.wierszy = 10;
    u.szerokosc = 38;
    ListaAkcentowana l(u, w);
    l.przegladaj();
}

// Returns all zeros with dni 0 when GODZINY is not open in a work area; STATYS_GODZINY takes dni 0
// as no data.
GodzinyOkresu godziny_okresu(const std::string& od, const std::string& do_) {
    GodzinyOkresu out;
    xbase::Table* g = core::obszary().table("GODZINY");
    if (!g) return out;
    dni_godzin(*g, od, do_, [&](const sys::Date&, const xbase::Table& t) {
        // dni counts the day records found in the range.
        ++out.dni;
        for (std::size_t h = 0; h < 24; ++h) {
            out.sprzedaz[h] += Decimal::from_field(t, t.field_or_throw("GODZINA_" + std::to_string(h)));
            out.klienci[h] += Decimal::from_field(t, t.field_or_throw("KLIENCI_" + std::to_string(h)));
        }
    });
    // The totals are summed from the hourly sums after the walk, so they always equal the sum of
    // the 24 hours.
    for (std::size_t h = 0; h < 24; ++h) {
        out.razem_sprzedaz += out.sprzedaz[h];
        out.razem_klienci += out.klienci[h];
    }
    return out;
}

std::vector<std::string> wiersze_godzin_okresu(const GodzinyOkresu& g) {
    std::vector<std::string> w;
    const Decimal sto = Decimal::whole(100);
    for (int h = 0; h < 24; ++h) {
        const Decimal s = g.sprzedaz[static_cast<std::size_t>(h)], k = g.klienci[static_cast<std::size_t>(h)];
        // An hour without sales is skipped even if it had customers.
        if (s.is_zero()) continue;
        // Each share is the hour's figure times 100 over the period's total, at two decimals;
        // sales of 1500.00 out of 6000.00 give 25.00.
        w.push_back(dwie(h) + ".01 - " + dwie(h + 1) + kK + devices::obraz_z(s, "9 999 999.99") + kK +
                    devices::obraz_z(Decimal::divide(s * sto, g.razem_sprzedaz, 2), "999.99") + kK +
                    devices::obraz_z(k, "999999") + kK + devices::obraz_z(Decimal::divide(k * sto, g.razem_klienci, 2), "999.99") +
                    kK + devices::obraz_z(Decimal::divide(s, k, 2), "9999.99"));
    }
    return w;
}

void STATYS_GODZINY() {
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    auto& e = console::console().screen();
    core::SROD(1, std::string(" ZESTAWIENIE WG GODZIN SPRZEDAŻY "_mz), core::SrodStyle::Shadowed);
    ZasadyOkresu z;
    z.kolejnosc = false;
    std::string od, do_;
    // A cancelled period leaves before any work area is touched.
    if (!okres(z, od, do_)) return;
    auto& wa = core::obszary();
    const int bylo = wa.selected();
    // From here on, every exit restores the selected work area. GODZINY is closed at the end only
    // when this call opened it.
    const bool otwarta = wa.table("GODZINY") != nullptr;
    if (!otwarta) {
        if (!otworz_raport(core::rs().SCIEZKA + "GODZINY", {.alias = "GODZINY", .indeks = true})) {
            wa.select(bylo);
            return;
        }
    }
    xbase::Table& g = *wa.table("GODZINY");
    // Counted from 1 and kept across rebuilds of the list, so the chosen sort column survives +/-
    // moving to another day.
    int kolumna = 1;
    for (;;) {
        const GodzinyOkresu dane = godziny_okresu(od, do_);
        // A period with no day records ends the screen. The loop repeats only after +/- has picked
        // a new day.
        if (dane.dni == 0) {
            core::KOMUNIK({"Brak danych"});
            break;
        }
        // A one-day period gets the weekday and the +/- keys; a longer period gets Enter for the
        // days of an hour.
        const bool jeden = od == do_;
        const auto dp = [](const std::string& s) { return core::data_tekst(*core::STOD(s)); };
        e.fill({2, 0, 23, 79}, ' ', kolor_gg("W/N"));
        const auto sd = sys::Date::parse(od);
        const auto cd = core::STOD(od);
        if (jeden) {
            e.put(2, 2, std::string(" Sprzedaż - "_mz) + dp(od) + " ", kolor_gg("W+/B"));
            // Weekday 0 and holidays are shown in red, weekday 6 in its own colour, and other days
            // plainly.
            e.put(2, 30, core::DNI_T()[static_cast<std::size_t>(sd->weekday())],
                  kolor_gg(sd->weekday() == 0 || core::SWIETO(*cd) ? "R/W*" : sd->weekday() == 6 ? "RB/W*" : "W+/B"));
        } else {
            e.put(2, 2, std::string(" Sprzedaż "_mz) + dp(od) + " - " + dp(do_) + " ", kolor_gg("W+/B"));
        }
        core::RamkaOptions ro;
        ro.colour = "B/W*";
        ro.shadow = true;
        core::RAMKA(4, 8, 21, 71, ro);
        e.put(5, 9, std::string("  GODZINY │    SPRZEDAŻ│  %SP.│KLIENT│  %KL.│ KOSZYK"_mz), kolor_gg("B/W*"));
        // Both shares show 100.00 here, because each share column is measured against these
        // totals.
        e.put(20, 9, "  RAZEM   " + kK + devices::obraz_z(dane.razem_sprzedaz, "9 999 999.99") + kK + "100.00" +
                         kK + devices::obraz_z(dane.razem_klienci, "999999") + kK + "100.00" + kK +
                         devices::obraz_z(Decimal::divide(dane.razem_sprzedaz, dane.razem_klienci, 2), "9999.99"),
              kolor_gg("GR+/B"));
        core::PODPO(jeden ? std::string("+-:Inny dzień :F2:Wydruk :F5:Wykres :F10:Koniec"_mz)
                          : std::string("ENTER:Dni tej godziny :F2:Wydruk :F5:Wykres :F10:Koniec"_mz));
        const std::vector<std::string> w = wiersze_godzin_okresu(dane);
        // Every row between the head and the totals: a day of 14 trading
        // hours shows whole.
        UkladListy u;
        u.gora = 6;
        u.lewa = 9;
        u.wierszy = 14;
        u.szerokosc = 52;
        // Each column offset is one past the previous column's end (0+10+1 = 11, 11+12+1 = 24, and
        // so on), matching the row's fields. Every column but the hours sorts descending.
        u.kolumny = {{0, 10, Porzadek::Rosnaco}, {11, 12, Porzadek::Malejaco, true}, {24, 6, Porzadek::Malejaco, true},
                     {31, 6, Porzadek::Malejaco, true}, {38, 6, Porzadek::Malejaco, true}, {45, 7, Porzadek::Malejaco, true}};
        u.kolumna = kolumna;
        u.klawisze = {key::Enter, key::F2, key::F5, '+', '-'};
        ListaAkcentowana l(u, w);
        bool dalej = true, nowy = false;
        while (dalej && !nowy) {
            const int k = l.przegladaj();
            // Read after every browse, so a sort chosen in the list carries into the printout, the
            // chart and the next rebuild.
            kolumna = l.kolumna();
            // Esc or F10 leaves. On a longer period, Enter opens the days of the hour under the
            // cursor, taken from the row's first two characters.
            if (k == key::Esc || k == key::F10) dalej = false;
            else if (k == key::Enter && !jeden) dni_godziny(g, od, do_, godzina_wiersza(w[l.biezacy()]));
            else if (k == key::F2) {
                // The rows in the order shown, with the totals.
                core::TabelaDoDruku d;
                if (const std::string sklep = core::ALLTRIM(core::rs().VEDUV); !sklep.empty()) d.naglowek = {{sklep}};
                d.tytul = std::string("SPRZEDAŻ WG GODZIN ("_mz) + (jeden ? dp(od) : dp(od) + " - " + dp(do_)) + ")";
                d.tytuly_kolumn = {{"GODZINY"}, {std::string("SPRZEDAŻ"_mz)}, {"%SP."}, {"KLIENT"}, {"%KL."}, {"KOSZYK"}};
                // l.kolejnosc() gives the row indexes in the order shown, so the printout follows
                // the chosen sort.
                for (std::size_t i : l.kolejnosc()) d.wiersze.push_back(w[i]);
                d.sumy = {{"RAZEM", devices::obraz_z(dane.razem_sprzedaz, "9 999 999.99"), "100.00",
                           devices::obraz_z(dane.razem_klienci, "999999"), "100.00",
                           devices::obraz_z(Decimal::divide(dane.razem_sprzedaz, dane.razem_klienci, 2), "9999.99")}};
                core::DRUKUJ_TAB(d);
            } else if (k == key::F5) {
                const int c = kolumna;
                // kolumna counts from 1: columns 4 and 5 chart customers, 6 charts the basket, and
                // any other column charts sales.
                const bool klienci = c == 4 || c == 5;
                const std::string seria = c == 6 ? std::string("Średni koszyk"_mz) : klienci ? std::string("Ilość klientów"_mz) : std::string("Sprzedaż"_mz);
                std::vector<std::string> wy{"VEDUV", klienci ? std::string("ILOŚĆ KLIENTÓW"_mz) : std::string("SPRZEDAŻ W GODZINACH"_mz),
                                            "24", "24", seria + ":", std::string("  GODZ.     "_mz) + seria};
                // All 24 hours are charted, zeros included. Each row holds its label, the value's
                // image and its plain value, separated by colons, with the hours numbered from 1.
                for (std::size_t h = 0; h < 24; ++h) {
                    const Decimal v = c == 6 ? Decimal::divide(dane.sprzedaz[h], dane.klienci[h], 2) : klienci ? dane.klienci[h] : dane.sprzedaz[h];
                    wy.push_back(dwie(static_cast<int>(h)) + "-" + dwie(static_cast<int>(h) + 1) + kK + devices::obraz_z(v, "9 999 999.99") +
                                 ":" + v.str(12, 2) + ":" + std::to_string(h + 1) + ":");
                }
                WYKRES(wy);
            } else if ((k == '+' || k == '-') && jeden) {
                // The next or previous day of the table.
                const auto dzien = sys::Date::parse(od);
                std::string inny;
                if (dzien) {
                    // dni_godzin walks in date order. So for + the first day found after this one
                    // is kept, and for - the last day found up to the day before wins.
                    if (k == '+')
                        dni_godzin(g, dzien->plus_days(1).text(), "99999999", [&](const sys::Date& d, const xbase::Table&) {
                            if (inny.empty()) inny = d.text();
                        });
                    else
                        dni_godzin(g, "0", dzien->plus_days(-1).text(), [&](const sys::Date& d, const xbase::Table&) { inny = d.text(); });
                }
                // A day that is found becomes a one-day period, and the outer loop rebuilds
                // everything; if none is found, a beep sounds and the list stays.
                if (!inny.empty()) {
                    od = do_ = inny;
                    nowy = true;
                } else {
                    core::TON();
                }
            }
        }
        // Only a new day repeats the outer loop; Esc, F10 or no data ends it.
        if (!nowy) break;
    }
    if (!otwarta) wa.close(wa.area_of("GODZINY"));
    wa.select(bylo);
}

}  // namespace torva::statistics
