/*
 * Lists a shop's trading days with their sales from DOBY and, for the day under the cursor, its
 * hourly sales and customers from GODZINY. uklad_dniami opens whichever of the two tables is not
 * yet open, runs UKLAD_DNIAMI, then closes only the tables it opened and reselects the earlier
 * area. UKLAD_DNIAMI builds the day rows with dni_handlu and refills the hour panel through
 * godziny_dnia on every cursor move. Enter opens all 24 hours, F2/F3 change the sort column and F5
 * charts the current day.
 */
#include "statistics/trading_hours.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "statistics/accent_list.h"
#include "statistics/hour_chart.h"
#include "statistics/shop_records.h"
#include "statistics/report_kit.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <algorithm>
#include <map>
#include <optional>

namespace torva::statistics {

using namespace text::literals;
using core::Decimal;

namespace {

namespace key = console::key;


console::Attr kolor_dni(const char* k) { return console::parse_colour(k); }

// The array is indexed by sys::Date::weekday(); dni_handlu treats 0 as Sunday and 6 as Saturday.
const std::array<std::string, 7>& skroty_dni() {
    static const std::array<std::string, 7> d{"Nie", "Pon", "Wto", std::string("Śro"_mz), "Czw", std::string("Pią"_mz), "Sob"};
    return d;
}

// Uses the formatted date when STOD accepts the text, otherwise the raw DATA text.
std::string wiersz_dnia(const DzienHandlu& d) {
    const auto sd = sys::Date::parse(d.data);
    const auto cd = core::STOD(d.data);
    return (cd ? core::data_tekst(*cd) : d.data) + kK + (sd ? skroty_dni()[static_cast<std::size_t>(sd->weekday())] : "   ") +
           kK + devices::obraz_z(d.sprzedaz, "9 999 999.99");
}

}  // namespace

std::vector<DzienHandlu> dni_handlu(const std::string& koniec, int krok, Decimal sprzedaz) {
    std::vector<DzienHandlu> out;
    xbase::Table* t = core::obszary().table("DOBY");
    const auto k = sys::Date::parse(koniec);
    if (!t || !k) return out;
    const int fd = t->field_or_throw("DATA"), ft = t->field_or_throw("TOWARY"), fu = t->field_or_throw("USLUGI");
    // The day totals up to the end, the first live record of each date.
    std::map<std::string, std::pair<Decimal, std::uint32_t>> doby;
    // try_emplace keeps the first record of each date and ignores later duplicates. Map keys are
    // raw yyyymmdd text, so iteration runs in date order.
    dni_dob(*t, "", koniec, [&](const xbase::Table& x) {
        doby.try_emplace(std::string(x.raw(fd)), Decimal::from_field(x, ft) + Decimal::from_field(x, fu), x.recno());
    });
    std::optional<sys::Date> pierwsza;
    // Takes the first key that parses as a date; keys that do not parse are skipped.
    for (auto it = doby.begin(); it != doby.end() && !pierwsza; ++it) pierwsza = sys::Date::parse(it->first);
    if (!pierwsza) return out;
    // A step below 1 is treated as 1.
    krok = std::max(krok, 1);
    sys::Date d = *pierwsza;
    // With a step above 1, the start moves forward to the end date's weekday. With krok 7, for
    // example, every listed day shares koniec's weekday.
    if (krok > 1)
        while (d.weekday() != k->weekday()) d = d.plus_days(1);
    // The loop includes koniec itself, because it stops only once d passes it.
    for (; !(*k < d); d = d.plus_days(krok)) {
        DzienHandlu x;
        x.data = d.text();
        if (auto it = doby.find(x.data); it != doby.end()) {
            x.sprzedaz = it->second.first;
            x.rekord = it->second.second;
        }
        // The caller's sales fill in only the end date, and only when DOBY has none for it; rekord
        // then stays 0.
        if (x.data == koniec && x.sprzedaz.is_zero()) x.sprzedaz = sprzedaz;
        if (x.sprzedaz.is_zero()) continue;
        const auto cd = core::STOD(x.data);
        // rodzaj is 2 for weekday 6, 3 for weekday 0 or a SWIETO date, and 1 otherwise.
        x.rodzaj = d.weekday() == 6 ? 2 : (d.weekday() == 0 || (cd && core::SWIETO(*cd))) ? 3 : 1;
        out.push_back(std::move(x));
    }
    return out;
}

std::vector<std::string> godziny_dnia(const xbase::Table* g) {
    std::vector<std::string> w;
    Decimal sprzedaz, klienci, razem_s, razem_k;
    // Gives 24 hour rows, with 23 shown as "23-24". A null table yields zero rows, and running
    // totals appear only on hours with customers.
    for (int h = 0; h < 24; ++h) {
        Decimal s, k;
        if (g) {
            s = Decimal::from_field(*g, g->field_or_throw("GODZINA_" + std::to_string(h)));
            k = Decimal::from_field(*g, g->field_or_throw("KLIENCI_" + std::to_string(h)));
        }
        razem_s += s;
        razem_k += k;
        const bool klienci_byli = !k.is_zero();
        w.push_back(core::pad_left(std::to_string(h), 2, '0') + "-" + core::pad_left(std::to_string(h + 1), 2, '0') + kK +
                    devices::obraz_z(s, "999 999.99") + kK + devices::obraz_z(k, "999999") + kK +
                    (klienci_byli ? devices::obraz_z(razem_s, "999 999.99") : std::string(10, ' ')) + kK +
                    (klienci_byli ? devices::obraz_z(razem_k, "99999") : std::string(5, ' ')));
    }
    // The RAZEM line comes from the record's GODZINA_24/KLIENCI_24 fields, not from the running
    // sums.
    if (g) {
        sprzedaz = Decimal::from_field(*g, g->field_or_throw("GODZINA_24"));
        klienci = Decimal::from_field(*g, g->field_or_throw("KLIENCI_24"));
    }
    w.push_back("RAZEM" + kK + devices::obraz_z(sprzedaz, "999 999.99") + kK + devices::obraz_z(klienci, "999999"));
    return w;
}

void UKLAD_DNIAMI(const std::string& koniec, int krok, Decimal sprzedaz) {
    const std::vector<DzienHandlu> dni = dni_handlu(koniec, krok, sprzedaz);
    if (dni.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    xbase::Table* g = core::obszary().table("GODZINY");
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    auto& e = console::console().screen();
    e.fill({1, 0, 23, 79}, ' ', kolor_dni("W/N"));
    core::SROD(0, std::string(" (413) SPRZEDAŻ NA TLE GODZIN HANDLU  "_mz), core::SrodStyle::Shadowed);
    core::RamkaOptions ro;
    ro.colour = "B/W*";
    ro.shadow = true;
    core::RAMKA(2, 1, 21, 30, ro);
    core::RAMKA(2, 32, 21, 77, ro);
    e.put(3, 2, std::string("   Data          Sprzedaż"_mz), kolor_dni("B/W*"));
    e.put(3, 33, std::string("Godz.  Sprzedaż  Klienci R-m sprz. R-m k"_mz), kolor_dni("B/W*"));
    const std::string podpowiedz =
        std::string("ENTER:Tabela godzin :F2:Wg dni sprzed.:F3:Wg wart.sprzed.:F5:Wykres graf.:F10:Koniec i powrót"_mz);
    std::vector<std::string> wiersze;
    for (const auto& d : dni) wiersze.push_back(wiersz_dnia(d));
    // The hours of the day under the cursor: 6-7 to 21-22 and the day's line.
    std::vector<std::string> godziny;
    auto pokaz_godziny = [&](std::size_t i) {
        // The GODZINY record is used only when rekord_dnia finds the day; otherwise the panel
        // shows zero rows.
        const bool jest = g && rekord_dnia(*g, dni[i].data);
        godziny = godziny_dnia(jest ? g : nullptr);
        for (int h = 6; h < 22; ++h)
            e.put(5 + h - 6, 33, core::pad_right(godziny[static_cast<std::size_t>(h)], 44), kolor_dni("B/W*"));
        e.put(20, 33, core::pad_right(godziny[24], 44), kolor_dni("GR+/B"));
    };
    UkladListy u;
    u.gora = 5;
    u.lewa = 2;
    u.wierszy = 15;
    u.szerokosc = 28;
    // The date column starts at 0 and is 10 wide, sorted ascending; the sales column starts at 15
    // and is 12 wide, sorted descending.
    u.kolumny = {{0, 10, Porzadek::Rosnaco}, {15, 12, Porzadek::Malejaco, true}};
    u.ton_gora = 3100;
    u.ton_dol = 1400;
    u.klawisze = {key::Enter, key::F2, key::F3, key::F5};
    // The row colour follows rodzaj, so Saturdays and Sundays/holidays stand out.
    u.kolor_wiersza = [&](std::size_t i) { return dni[i].rodzaj == 2 ? "RB/W*" : dni[i].rodzaj == 3 ? "R/W*" : "B/W*"; };
    u.przy_ruchu = pokaz_godziny;
    ListaAkcentowana lista(u, wiersze);
    // The cursor opens on the last day, which is the end date when it has sales.
    lista.na_wiersz(dni.size() - 1);
    for (;;) {
        core::PODPO(podpowiedz);
        const int k = lista.przegladaj();
        if (k == key::Esc || k == key::F10) break;
        const std::size_t i = lista.biezacy();
        // F2 picks column 1 and F3 column 2. Pressing the key of the current column does nothing;
        // otherwise it beeps, re-sorts and puts the cursor back at row index i.
        if (k == key::F2 || k == key::F3) {
            const int kol = k == key::F2 ? 1 : 2;
            if (lista.kolumna() == kol) continue;
            core::SOUND(300, 3);
            lista.kolumna(kol);
            lista.na_wiersz(i);
        } else if (k == key::F5) {
            if (g && rekord_dnia(*g, dni[i].data)) WYKRES_GODZINAMI(*g, false);
        } else if (k == key::Enter) {
            // NORMALNA_1: all 24 hours from 6-7, F5 the chart.
            core::PODPO(std::string("F5 - Wykres graficzny, F10 - Powrót"_mz));
            UkladListy uh;
            uh.gora = 5;
            uh.lewa = 33;
            uh.wierszy = 15;
            uh.szerokosc = 44;
            uh.kolor_kursora = "GR+/RB";
            uh.klawisze = {key::F5};
            // Passes only the 24 hour rows, without the totals line, starting the cursor at hour
            // 6-7. Afterwards pokaz_godziny redraws the panel that this list covered.
            std::vector<std::string> h(godziny.begin(), godziny.begin() + 24);
            ListaAkcentowana lh(uh, h);
            lh.na_wiersz(6);
            for (;;) {
                const int kh = lh.przegladaj();
                if (kh != key::F5) break;
                if (g && rekord_dnia(*g, dni[i].data)) WYKRES_GODZINAMI(*g, false);
            }
            pokaz_godziny(i);
        }
    }
}

void uklad_dniami(const std::string& koniec, int krok, Decimal sprzedaz) {
    auto& wa = core::obszary();
    const int bylo = wa.selected();
    std::vector<std::string> nasze;
    for (const char* n : {"DOBY", "GODZINY"}) {
        if (xbase::Table* t = wa.table(n)) {
            // A table that is already open only gets order 1 when it has none set, and it is left
            // open at the end.
            if (t->order() == 0 && !t->orders().empty()) t->set_order(1);
            continue;
        }
        // If an open fails, the tables opened so far are closed and the earlier area is selected
        // again before returning.
        if (!otworz_raport(core::rs().SCIEZKA + n, {.alias = n, .indeks = true})) {
            for (const auto& a : nasze) wa.close(wa.area_of(a));
            wa.select(bylo);
            return;
        }
        // wa.table() is the selected area's table here.
        if (wa.table()->order() == 0) wa.table()->set_order(1);
        nasze.push_back(n);
    }
    UKLAD_DNIAMI(koniec, krok, sprzedaz);
    for (const auto& a : nasze) wa.close(wa.area_of(a));
    wa.select(bylo);
}

}  // namespace torva::statistics
