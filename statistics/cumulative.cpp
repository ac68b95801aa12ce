/*
 * Compares a shop's months of sales, each month summed both up to a chosen day of the month and
 * over the whole month. When the chosen day's own figures are supplied, miesiace_narastajaco sums
 * GODZINY's day totals per month and POROWNAJ_NARASTAJACO lists the months, with percentages
 * against the month before and the same month a year earlier. From that list, Enter opens a
 * month's days and F5 a chart. Without those figures, the days of GRAFIKA/GR_DNI are compared
 * instead: picking a day number on the left recomputes every month's sales up to that day through
 * narastajaco_do. porownaj_narastajaco opens GODZINY only when it is not open, and closes only
 * what it opened.
 */
#include "statistics/cumulative.h"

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
#include "statistics/chart_file.h"
#include "statistics/shop_records.h"
#include "statistics/report_kit.h"
#include "statistics/shop_hours.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <algorithm>

namespace torva::statistics {

using namespace text::literals;
using core::Decimal;

namespace {

namespace key = console::key;


console::Attr kolor_nar(const char* k) { return console::parse_colour(k); }

// Counts months from year 0, so consecutive months differ by exactly 1 even across a year's end:
// "202312" gives 2023*12+11 = 24287 and "202401" gives 24288.
int nr_miesiaca(const std::string& rok_mc) { return std::stoi(rok_mc.substr(0, 4)) * 12 + std::stoi(rok_mc.substr(4, 2)) - 1; }

// The share of `w` in `b`, as procent_z computes it, shown through the picture "9999.99".
std::string procent_pokaz(const Decimal& w, const Decimal& b) { return devices::obraz_z(procent_z(w, b), "9999.99"); }

// P_DNI: the days of a month with their sales and customers; Enter or F5 on
// a day shows it by hour against the day before.
void dni_miesiaca(xbase::Table& g, const std::string& rok_mc) {
    // `w` and `rekordy` are filled in step, so the highlighted row's index is also the index of
    // that day's record number.
    std::vector<std::string> w;
    std::vector<std::uint32_t> rekordy;
    const int fs = g.field_or_throw("GODZINA_24"), fk = g.field_or_throw("KLIENCI_24");
    // The bounds are yyyymmdd texts; day 31 as the upper bound covers a month of any length.
    dni_godzin(g, rok_mc + "01", rok_mc + "31", [&](const sys::Date& d, const xbase::Table& t) {
        w.push_back(" " + core::pad_left(std::to_string(d.day), 2) + "  " +
                    core::DNI_T()[static_cast<std::size_t>(d.weekday())].substr(0, 3) + kK +
                    devices::obraz_z(Decimal::from_field(t, fs), "9 999 999.99") + kK +
                    devices::obraz_z(Decimal::from_field(t, fk), "999999"));
        rekordy.push_back(t.recno());
    });
    // A month with no day records draws nothing.
    if (w.empty()) return;
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(3, 22, 21, 57, ro);
    console::console().screen().put(4, 23, std::string(" Dz   D.t    Sprzedaż     Kl."_mz), kolor_nar("W+/B"));
    UkladListy u;
    u.gora = 6;
    u.lewa = 23;
    u.wierszy = 14;
    u.szerokosc = 34;
    u.klawisze = {key::Enter, key::F5};
    ListaAkcentowana l(u, w);
    for (;;) {
        core::PODPO(std::string("ENTER:Sprzedaż w godzinach  :F5:Wykres graficzny    :F10:Koniec i powrót do MENU"_mz));
        const int k = l.przegladaj();
        // Enter and F5 do the same thing here; any other key that ends the list leaves the days.
        if (k != key::Enter && k != key::F5) return;
        // The table is put on the highlighted day's record before SKLEP_W_DNIU is called with it.
        g.go(rekordy[l.biezacy()]);
        SKLEP_W_DNIU(g, core::rs().VEDUV);
    }
}

}  // namespace

// The value times 100, divided by the base to 2 places: 50 of 200 gives 5000 / 200 = 25.00.
Decimal procent_z(const Decimal& wartosc, const Decimal& baza) { return Decimal::divide(wartosc * Decimal::whole(100), baza, 2); }

std::vector<MiesiacSprzedazy> miesiace_narastajaco(const std::string& dzien, Decimal sprzedaz, Decimal klienci) {
    std::vector<MiesiacSprzedazy> out;
    xbase::Table* g = core::obszary().table("GODZINY");
    const auto wybrany = sys::Date::parse(dzien);
    // An empty result also comes from an unparsable `dzien`; POROWNAJ_NARASTAJACO relies on this
    // before it dereferences its own parse of the same text.
    if (!g || !wybrany) return out;
    const int fs = g->field_or_throw("GODZINA_24"), fk = g->field_or_throw("KLIENCI_24");
    bool dzien_jest = false;
    // The bounds "0" to "99999999" take in every date, so the whole table is read. A new month is
    // started whenever yyyymm changes, which keeps one row per month only because the days arrive
    // in date order.
    dni_godzin(*g, "0", "99999999", [&](const sys::Date& d, const xbase::Table& t) {
        const std::string data = d.text();
        const std::string rm = data.substr(0, 6);
        if (out.empty() || out.back().rok_mc != rm) {
            out.emplace_back();
            out.back().rok_mc = rm;
        }
        MiesiacSprzedazy& m = out.back();
        const Decimal s = Decimal::from_field(t, fs), k = Decimal::from_field(t, fk);
        m.caly += s;
        m.klienci_caly += k;
        // Only the day of the month is compared, so every month is cut at the same day. With a
        // chosen day of 15, a 10th adds to both sums and a 20th only to the whole month.
        if (d.day <= wybrany->day) {
            m.do_dnia += s;
            m.klienci_do_dnia += k;
        }
        if (data == dzien) dzien_jest = true;
    });
    // The supplied figures are added only when the table has no record of that day, so a day
    // already imported is never counted twice.
    if (!dzien_jest) {
        const std::string rm = dzien.substr(0, 6);
        auto it = std::find_if(out.begin(), out.end(), [&](const MiesiacSprzedazy& m) { return m.rok_mc == rm; });
        if (it == out.end()) {
            out.emplace_back();
            out.back().rok_mc = rm;
            // A month created here is placed in yyyymm order. Sorting moves the elements, so the
            // month is then looked up again rather than reached through the old iterator.
            std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.rok_mc < b.rok_mc; });
            it = std::find_if(out.begin(), out.end(), [&](const MiesiacSprzedazy& m) { return m.rok_mc == rm; });
        }
        it->do_dnia += sprzedaz;
        it->klienci_do_dnia += klienci;
        it->caly += sprzedaz;
        it->klienci_caly += klienci;
    }
    return out;
}

std::vector<DzienWykresu> dni_wykresu() {
    std::vector<DzienWykresu> out;
    xbase::Table* g = core::obszary().table("GR_DNI");
    if (!g) return out;
    const int fd = g->field_or_throw("DATA"), fr = g->field_or_throw("RAZEM");
    // The temporary order makes the scan run in date order, which narastajaco_do and
    // dni_miesiaca_wykresu need in order to group days into months. It is dropped before
    // returning.
    g->create_temporary_order("DATA");
    for (g->go_top(); !g->eof(); g->skip()) {
        if (g->deleted()) continue;
        const std::string data(g->raw(fd));
        // A record whose DATA does not parse is left out, so every returned date parses;
        // dni_miesiaca_wykresu dereferences its parse on that ground.
        if (!sys::Date::parse(data)) continue;
        out.push_back({data, Decimal::from_field(*g, fr)});
    }
    g->drop_temporary_order();
    return out;
}

std::vector<MiesiacDoDnia> narastajaco_do(const std::vector<DzienWykresu>& dni, int dzien) {
    std::vector<MiesiacDoDnia> out;
    for (const auto& d : dni) {
        const std::string rm = d.data.substr(0, 6);
        // Any day of a month creates that month's row, even one beyond `dzien`. With `dzien` 5, a
        // month whose first record is the 7th still gets a row of 0.00.
        if (out.empty() || out.back().rok_mc != rm) out.push_back({rm, Decimal(0, 2)});
        if (std::stoi(d.data.substr(6, 2)) <= dzien) out.back().sprzedaz += d.razem;
    }
    return out;
}

std::vector<std::string> dni_miesiaca_wykresu(const std::vector<DzienWykresu>& dni, const std::string& rok_mc) {
    std::vector<std::string> w;
    Decimal narastajaco(0, 2);
    for (const auto& d : dni) {
        if (d.data.substr(0, 6) != rok_mc) continue;
        const auto dd = sys::Date::parse(d.data);
        // The running total starts at the month's first listed day. That first row shows 13 blanks
        // in its place, since the total would equal the day's own sale; with days of 100 and 50,
        // the second row shows 150.00.
        narastajaco += d.razem;
        w.push_back(" " + core::pad_left(std::to_string(dd->day), 2) + "  " +
                    core::DNI_T()[static_cast<std::size_t>(dd->weekday())].substr(0, 3) + kK +
                    devices::obraz_z(d.razem, "9 999 999.99") + kK +
                    (w.empty() ? std::string(13, ' ') : devices::obraz_z(narastajaco, "99 999 999.99")));
    }
    return w;
}

namespace {

std::string wiersz_miesiaca(const MiesiacDoDnia& m) {
    // The month name is padded or cut to 13 characters so that the year and the sales line up in
    // the right-hand table.
    return core::pad_right(" " + core::NAZWA_MC(std::stoi(m.rok_mc.substr(4, 2))), 13).substr(0, 13) + " " + m.rok_mc.substr(0, 4) +
           kK + devices::obraz_z(m.sprzedaz, "9 999 999.99");
}

// The days of one month of the day comparison.
void dni_miesiaca_porownania(const std::vector<DzienWykresu>& dni, const std::string& rok_mc) {
    const std::vector<std::string> w = dni_miesiaca_wykresu(dni, rok_mc);
    if (w.empty()) return;
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(3, 36, 21, 74, ro);
    auto& e = console::console().screen();
    // The month name is trimmed for the frame's title, unlike the padded name used in the table
    // rows.
    e.put(3, 38, " " + core::ALLTRIM(core::NAZWA_MC(std::stoi(rok_mc.substr(4, 2)))) + " " + rok_mc.substr(0, 4) + " ", kolor_nar("GR+/B"));
    e.put(4, 37, std::string(" Dzień   Sprzedaż    Narastająco"_mz), kolor_nar("W+/B"));
    core::PODPO(std::string("F10 - Powrót"_mz));
    UkladListy u;
    u.gora = 6;
    u.lewa = 37;
    u.wierszy = 15;
    u.szerokosc = 37;
    ListaAkcentowana l(u, w);
    l.przegladaj();
}

// The day comparison: the day numbers on the left, the months' sales up to
// the highlighted day on the right.
void porownanie_dni() {
    const std::vector<DzienWykresu> dni = dni_wykresu();
    if (dni.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    auto& e = console::console().screen();
    e.fill({1, 0, 23, 79}, ' ', kolor_nar("W/N"));
    core::SROD(1, std::string(" PORÓWNANIE SPRZEDAŻY W DNIACH  ( NARASTAJĄCO ) "_mz), core::SrodStyle::Shadowed);
    core::RamkaOptions ro;
    ro.colour = "B/W*";
    ro.shadow = true;
    core::RAMKA(3, 2, 21, 9, ro);
    core::RAMKA(3, 12, 21, 46, ro);
    e.put(4, 3, "NR D", kolor_nar("B/W*"));
    e.put(4, 13, std::string("   MIESIĄC     ROK      SPRZEDAŻ"_mz), kolor_nar("B/W*"));
    std::vector<std::string> numery;
    // Always 31 day numbers, whatever the months' lengths; a month without a given day simply adds
    // nothing up to it.
    for (int n = 1; n <= 31; ++n) numery.push_back(" " + core::pad_left(std::to_string(n), 2) + " ");
    int dzien = 1;
    std::vector<MiesiacDoDnia> miesiace;
    // Called as the cursor moves on the left list, this recomputes `miesiace` for the highlighted
    // day and redraws the right-hand panel. When there are more than 15 months it shows the last
    // 15: with 20 months it shows the 6th to the 20th.
    auto prawa = [&](std::size_t i) {
        dzien = static_cast<int>(i) + 1;
        miesiace = narastajaco_do(dni, dzien);
        e.put(3, 14, core::pad_right(std::string(" Narastająco do "_mz) + std::to_string(dzien) + " ", 30), kolor_nar("GR+/B"));
        const std::size_t od = miesiace.size() > 15 ? miesiace.size() - 15 : 0;
        for (std::size_t r = 0; r < 15; ++r)
            e.put(6 + static_cast<int>(r), 13, core::pad_right(od + r < miesiace.size() ? wiersz_miesiaca(miesiace[od + r]) : "", 33),
                  kolor_nar("B/W*"));
    };
    UkladListy u;
    u.gora = 6;
    u.lewa = 3;
    u.wierszy = 15;
    u.szerokosc = 6;
    u.klawisze = {key::Enter};
    u.przy_ruchu = prawa;
    ListaAkcentowana lewa(u, numery);
    // The cursor starts on today's day of the month.
    lewa.na_wiersz(static_cast<std::size_t>(sys::today().day - 1));
    for (;;) {
        core::PODPO(std::string("ENTER - Tabela z prawej, F10 - Rezygnacja"_mz));
        if (lewa.przegladaj() != key::Enter) return;
        std::vector<std::string> w;
        // The right-hand table is built from `miesiace` as `prawa` last computed it, that is, for
        // the day highlighted on the left.
        for (const auto& m : miesiace) w.push_back(wiersz_miesiaca(m));
        UkladListy up;
        up.gora = 6;
        up.lewa = 13;
        up.wierszy = 15;
        up.szerokosc = 33;
        up.klawisze = {key::Enter};
        ListaAkcentowana l(up, w);
        l.na_wiersz(w.size() - 1);
        for (;;) {
            core::PODPO(std::string("ENTER - Dni tego miesiąca, F10 - Powrót do lewej tabeli"_mz));
            // Enter on a month opens its days; any other key returns to the left list, which is
            // then redrawn.
            if (l.przegladaj() != key::Enter) break;
            dni_miesiaca_porownania(dni, miesiace[l.biezacy()].rok_mc);
        }
        lewa.rysuj();
    }
}

}  // namespace

void POROWNAJ_NARASTAJACO(const std::string& dzien, std::optional<Decimal> sprzedaz_, std::optional<Decimal> klienci_) {
    // If either figure is missing, the day comparison from GR_DNI is used. The selected work area
    // is remembered and restored on every exit from this branch.
    if (!sprzedaz_ || !klienci_) {
        auto& wa = core::obszary();
        const int bylo = wa.selected();
        const std::string plik = core::rs().SCIEZKA + "GRAFIKA/GR_DNI";
        if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) {
            core::KOMUNIK({"Brak danych"});
        } else if (otworz_raport(plik, {.alias = "GR_DNI"})) {
            porownanie_dni();
            // Only the GR_DNI area opened just above is closed.
            wa.close(wa.area_of("GR_DNI"));
        }
        wa.select(bylo);
        return;
    }
    const Decimal sprzedaz = *sprzedaz_, klienci = *klienci_;
    const std::vector<MiesiacSprzedazy> m = miesiace_narastajaco(dzien, sprzedaz, klienci);
    if (m.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    // The dereference below holds because a non-empty `m` means `dzien` parsed inside
    // miesiace_narastajaco.
    const auto wybrany = sys::Date::parse(dzien);
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    auto& e = console::console().screen();
    e.fill({1, 0, 23, 79}, ' ', kolor_nar("W/N"));
    core::RamkaOptions ro;
    ro.colour = "B/W*";
    ro.shadow = true;
    core::RAMKA(1, 1, 17, 46, ro);
    core::RAMKA(1, 48, 17, 78, ro);
    e.put(1, 3, std::string(" Sprzedaż do "_mz) + std::to_string(wybrany->day) + std::string(" każdego m-ca "_mz), kolor_nar("GR+/B"));
    e.put(1, 50, std::string(" Pełne miesiące "_mz), kolor_nar("GR+/B"));
    std::vector<std::string> w;
    for (const auto& x : m) {
        const int mc = std::stoi(x.rok_mc.substr(4, 2));
        w.push_back(core::pad_right(core::NAZWA_MC(mc), 12).substr(0, 12) + " " + x.rok_mc.substr(0, 4) + kK +
                    devices::obraz_z(x.do_dnia, "9 999 999.99") + kK + devices::obraz_z(x.klienci_do_dnia, "9999999"));
    }
    // The window keeps row `i` among the 14 visible rows: for i = 20, od = 7 and rows 7 to 20 are
    // shown, with the highlighted month at the bottom in N/W. The third figure is the whole
    // month's sales per customer.
    auto pokaz = [&](std::size_t i) {
        // The whole months beside, the row's percentages under the tables.
        const std::size_t od = i >= 14 ? i - 13 : 0;
        for (std::size_t r = 0; r < 14; ++r) {
            const std::size_t j = od + r;
            std::string t;
            if (j < m.size())
                t = devices::obraz_z(m[j].caly, "9 999 999.99") + kK + devices::obraz_z(m[j].klienci_caly, "999999") +
                    kK + devices::obraz_z(Decimal::divide(m[j].caly, m[j].klienci_caly, 2), "9999.99");
            e.put(3 + static_cast<int>(r), 49, core::pad_right(t, 29), kolor_nar(j == i ? "N/W" : "B/W*"));
        }
        const MiesiacSprzedazy& x = m[i];
        auto linia = [&](const MiesiacSprzedazy* b) {
            if (!b) return std::string(40, ' ');
            return procent_pokaz(x.do_dnia, b->do_dnia) + " " + procent_pokaz(x.klienci_do_dnia, b->klienci_do_dnia) + " " +
                   procent_pokaz(x.caly, b->caly) + " " +
                   procent_pokaz(Decimal::divide(x.caly, x.klienci_caly, 2), Decimal::divide(b->caly, b->klienci_caly, 2));
        };
        // A previous month is taken only when the list entry just before is the calendar month
        // just before. With 202401 followed by 202403 (24288 against 24290) there is none, and
        // that line stays blank.
        const MiesiacSprzedazy* poprzedni = i > 0 && nr_miesiaca(m[i - 1].rok_mc) == nr_miesiaca(x.rok_mc) - 1 ? &m[i - 1] : nullptr;
        const MiesiacSprzedazy* rok = nullptr;
        // The same month a year earlier is searched across all the months, so a gap in the list
        // does not prevent it from being found.
        for (const auto& y : m)
            if (nr_miesiaca(y.rok_mc) == nr_miesiaca(x.rok_mc) - 12) rok = &y;
        e.put(19, 1, "% poprzedniego m-ca  " + linia(poprzedni), kolor_nar("GR+/N"));
        e.put(20, 1, "% poprzedniego roku  " + linia(rok), kolor_nar("GR+/N"));
    };
    e.put(18, 22, std::string(" DO DNIA   KLIENCI    PEŁNY   KOSZYK"_mz), kolor_nar("W/N"));
    UkladListy u;
    u.gora = 3;
    u.lewa = 2;
    u.wierszy = 14;
    u.szerokosc = 44;
    u.klawisze = {key::Enter, key::F5};
    u.przy_ruchu = pokaz;
    ListaAkcentowana l(u, w);
    // The list opens on the last, most recent month.
    l.na_wiersz(m.size() - 1);
    for (;;) {
        core::PODPO(std::string("ENTER:Szczegóły w dniach m-ca :F5:Wykres graficzny  :F10:Rezygnacja i powrót"_mz));
        const int k = l.przegladaj();
        if (k == key::Enter) {
            // A month's days can be shown only while GODZINY is open.
            if (xbase::Table* g = core::obszary().table("GODZINY")) dni_miesiaca(*g, m[l.biezacy()].rok_mc);
        } else if (k == key::F5) {
            // The chart's input holds header lines followed by one line per month: "mm.yyyy", the
            // whole month's sales formatted, then the raw value to 2 places and the month's
            // 1-based index, separated by colons.
            std::vector<std::string> wy{"TORVA", std::string("SPRZEDAŻ"_mz), std::to_string(m.size()), std::to_string(m.size()),
                                        std::string("SPRZEDAŻ:"_mz), "  MIESIAC     SPRZEDAZ"};
            for (std::size_t i = 0; i < m.size(); ++i)
                wy.push_back(m[i].rok_mc.substr(4, 2) + "." + m[i].rok_mc.substr(0, 4) + kK +
                             devices::obraz_z(m[i].caly, "9 999 999.99") + ":" + m[i].caly.str(12, 2) + ":" + std::to_string(i + 1) + ":");
            WYKRES(wy);
        } else {
            return;
        }
    }
}

void porownaj_narastajaco(const std::string& dzien, Decimal sprzedaz, Decimal klienci) {
    auto& wa = core::obszary();
    const int bylo = wa.selected();
    // Whether GODZINY was already open is remembered, so only a table opened here is closed
    // afterwards.
    const bool otwarta = wa.table("GODZINY") != nullptr;
    if (!otwarta) {
        // A failed open restores the selected area and shows nothing.
        if (!otworz_raport(core::rs().SCIEZKA + "GODZINY", {.alias = "GODZINY", .indeks = true})) {
            wa.select(bylo);
            return;
        }
    }
    POROWNAJ_NARASTAJACO(dzien, sprzedaz, klienci);
    if (!otwarta) wa.close(wa.area_of("GODZINY"));
    wa.select(bylo);
}

}  // namespace torva::statistics
