/*
 * Builds the chain's hour-band sales statement. sprzedaz_w_godzinach walks the active shops, opens
 * each shop's GODZINY table under its own alias, and folds the 24 hour fields of every day in the
 * period into 18 bands, both for the whole period and per weekday. SP_W_GODZINACH asks for the
 * period, loads the figures and shows one row per shop (wiersz_godzin) through a five-band window
 * that slides with the cursor column. F7 opens the band totals with each band's shops, and F5
 * charts the current shop through wykres_godzin. Enter, for a one-day period only, shows the day's
 * record from the table still open under the shop's alias, and CLOSE_DATA ends the screen.
 */
#include "statistics/hour_bands.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/close_data.h"
#include "core/dates.h"
#include "core/open_files.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "purchasing/chain_screens.h"
#include "statistics/accent_list.h"
#include "statistics/chart_file.h"
#include "statistics/choosers.h"
#include "statistics/period.h"
#include "statistics/shop_records.h"
#include "statistics/report_kit.h"
#include "statistics/shop_hours.h"
#include "statistics/shop_loop.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <algorithm>

namespace torva::statistics {

using namespace text::literals;
using core::Decimal;

// Band labels are indexed by band minus one; segment_wykresu and the header in SP_W_GODZINACH both
// read them that way.
const std::array<const char*, kPasmaHandlu> XGODZINY{"do 06", "06-07", "07-08", "08-09", "09-10", "10-11",
                                                     "11-12", "12-13", "13-14", "14-15", "15-16", "16-17",
                                                     "17-18", "18-19", "19-20", "20-21", "21-22", "po 22"};

// Hours 0-5 share band 1 and hours 22-23 share band 18. Between them hour h is band h - 4, so hour
// 6 falls in band 2 ("06-07") and hour 21 in band 17 ("21-22").
int pasmo_godziny(int h) { return h <= 5 ? 1 : h >= 22 ? kPasmaHandlu : h - 4; }

namespace {

namespace key = console::key;


console::Attr kolor_pasm(const char* k) { return console::parse_colour(k); }

// The alias carries the shop's 1-based place, so SP_W_GODZINACH can find a shop's still-open table
// again from GodzinySklepu::pozycja.
std::string alias_sklepu(std::size_t pozycja) { return "G_" + std::to_string(pozycja); }

// A nine-character amount. With the separator before it, each band takes ten characters of a row,
// and the slicing in SP_W_GODZINACH relies on that width.
std::string kwota_pasma(const Decimal& d) { return devices::obraz_z(d, "9 999 999"); }

// The point label of a band: its end hour without a leading zero.
std::string punkt_pasma(int b) { return b == kPasmaHandlu ? std::string("po 22") : std::to_string(b + 5); }

// Builds one series' piece of a chart point line, with its fields separated by colons: the label,
// the amount, its share of the series total to two places, and the raw value. Only the first
// series adds the point label. For example, 250 out of a total of 1000 gives 25.00.
std::string segment_wykresu(int b, const Decimal& v, const Decimal& suma, bool pierwszy) {
    const Decimal proc = Decimal::divide(v * Decimal::whole(100), suma, 2);
    std::string s = std::string(XGODZINY[static_cast<std::size_t>(b - 1)]) + kK + devices::obraz_z(v, " 9 999 999") +
                    kK + devices::obraz_z(proc, "999.99") + ":" + v.str(12, 2) + ":";
    return s + (pierwszy ? punkt_pasma(b) + ":" : std::string(":"));
}

}  // namespace

// Fills the statement shop by shop through dla_sklepow. The callback returns false to report a
// table that would not open, and when the loop ends that way no figures come back. zamknij false
// keeps every shop's table open after the loop, so Enter in SP_W_GODZINACH can use it.
std::optional<SprzedazWGodzinach> sprzedaz_w_godzinach(
    const std::string& od, const std::string& do_,
    const std::function<void(std::size_t, std::size_t, const std::string&)>& postep) {
    SprzedazWGodzinach w;
    w.od = od;
    w.do_ = do_;
    PetlaSklepow p;
    p.lista = ListaSklepow::Zirezu;
    p.gdy_nie_otwarta = GdyNieOtwarta::Zakoncz;
    p.zamknij = false;
    p.postep = postep;
    const WynikPetli wynik = dla_sklepow(p, [&](const SklepPetli& s) {
        auto& wa = core::obszary();
        const std::string alias = alias_sklepu(s.i + 1);
        // Closes any table left under this alias by an earlier run, so the open below does not
        // find the alias already taken.
        if (int a = wa.area_of(alias)) wa.close(a);
        xbase::Table* t = otworz_raport(core::rs().SCIEZKA + "GODZINY", {.alias = alias, .indeks = true});
        if (!t) return false;
        GodzinySklepu g;
        g.numer = s.numer;
        g.nazwa = s.nazwa;
        g.pozycja = s.i + 1;
        std::array<int, 24> pola{};
        // Field numbers are looked up once per shop. A missing GODZINA_ field throws instead of
        // skipping that hour.
        for (int h = 0; h < 24; ++h) pola[static_cast<std::size_t>(h)] = t->field_or_throw("GODZINA_" + std::to_string(h));
        PasmaHandlu sumy{};
        // dni_godzin hands over each day's record in the period. Each hour's value goes both to
        // the period sums and to the sums for that day's weekday.
        dni_godzin(*t, od, do_, [&](const sys::Date& d, const xbase::Table& r) {
            const int dzien = d.weekday();
            for (int h = 0; h < 24; ++h) {
                const Decimal v = Decimal::from_field(r, pola[static_cast<std::size_t>(h)]);
                const std::size_t b = static_cast<std::size_t>(pasmo_godziny(h) - 1);
                sumy[b] += v;
                g.dni[static_cast<std::size_t>(dzien)][b] += v;
            }
        });
        t->go_top();
        for (std::size_t b = 0; b < kPasmaHandlu; ++b) {
            // Only the period sums are rounded, to whole units. razem adds the rounded values, so
            // the totals row equals the sum of the shown amounts, while the weekday sums in dni
            // stay exact for the chart.
            g.pasma[b] = sumy[b].rounded(0);
            w.razem[b] += g.pasma[b];
        }
        w.sklepy.push_back(std::move(g));
        return true;
    });
    if (wynik.zakonczona) return std::nullopt;
    return w;
}

std::string wiersz_godzin(const GodzinySklepu& s) {
    // The name is padded and then cut to exactly 18 characters, the width that the row slicing and
    // the list's name column expect.
    std::string w = core::pad_right(s.nazwa, 18).substr(0, 18);
    for (const Decimal& d : s.pasma) w += kK + kwota_pasma(d);
    // The place comes after the 18 bands, outside the part the screen slices.
    return w + core::pad_left(std::to_string(s.pozycja), 7);
}

std::vector<std::string> wykres_godzin(const GodzinySklepu& s, bool tygodniowy) {
    std::vector<std::string> l{"TORVA", core::ALLTRIM(s.nazwa) + " - " + std::string("SPRZEDAŻ W GODZINACH"_mz), "18", "18"};
    std::vector<PasmaHandlu> serie;
    // The weekly chart has seven series taken from the unrounded weekday sums, Sunday first to
    // match the index of dni. Otherwise there is one series, the period's rounded bands.
    if (tygodniowy) {
        const std::array<std::string, 7> kDni{"NIEDZIELA", std::string("PONIEDZIAŁEK"_mz), "WTOREK", std::string("ŚRODA"_mz),
                                              "CZWARTEK", std::string("PIĄTEK"_mz), "SOBOTA"};
        std::string nazwy;
        for (const auto& d : kDni) nazwy += d + ":";
        l.push_back(nazwy);
        for (const auto& d : s.dni) serie.push_back(d);
    } else {
        l.push_back(core::ALLTRIM(s.nazwa) + ":");
        serie.push_back(s.pasma);
    }
    l.push_back(std::string("GODZ   SPRZEDAŻ   %DNIA"_mz));
    // Each series' own total is the base of its percentages, so in the weekly chart a band's share
    // is a share of that weekday's sales.
    std::vector<Decimal> sumy;
    for (const auto& z : serie) {
        Decimal suma;
        for (const Decimal& v : z) suma += v;
        sumy.push_back(suma);
    }
    // Point lines run from band 1 to band 18, and each line holds every series' segment side by
    // side.
    for (int b = 1; b <= kPasmaHandlu; ++b) {
        std::string w;
        for (std::size_t i = 0; i < serie.size(); ++i)
            w += segment_wykresu(b, serie[i][static_cast<std::size_t>(b - 1)], sumy[i], i == 0);
        l.push_back(w);
    }
    return l;
}

namespace {

// F5: the chart of the current shop, for the period or by weekdays.
void grafika(const GodzinySklepu& s) {
    // A result of 0 leaves without a chart; the second choice, 2, asks for the weekday series.
    const int w = WYBOR_MENU("   RODZAJ DANYCH", {std::string(" ŁĄCZNIE W OKRESIE "_mz), " W DNIACH TYGODNIA "}, 19);
    if (w == 0) return;
    WYKRES(wykres_godzin(s, w == 2));
}

// F7: the band totals, beside them the shops of the highlighted band (SP_GG);
// Enter lists the band's shops whole.
void pasma_razem(const SprzedazWGodzinach& d) {
    // In this view the first band is labelled 00-06 rather than "do 06".
    static const std::array<const char*, kPasmaHandlu> kEtykiety{" 00-06 ", " 06-07 ", " 07-08 ", " 08-09 ", " 09-10 ", " 10-11 ",
                                                                 " 11-12 ", " 12-13 ", " 13-14 ", " 14-15 ", " 15-16 ", " 16-17 ",
                                                                 " 17-18 ", " 18-19 ", " 19-20 ", " 20-21 ", " 21-22 ", " po 22 "};
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    auto& e = console::console().screen();
    e.fill({1, 0, 23, 79}, ' ', kolor_pasm("W/N"));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(1, 1, 22, 25, ro);
    core::RAMKA(1, 27, 22, 78, ro);
    e.put(2, 2, std::string("od - do │   SPRZEDAŻ"_mz), kolor_pasm("GR+/B"));
    e.put(2, 28, std::string("       VEDUV       │ SPRZEDAŻ"_mz), kolor_pasm("GR+/B"));
    std::vector<std::string> w;
    Decimal suma;
    for (std::size_t b = 0; b < kPasmaHandlu; ++b) {
        w.push_back(std::string(kEtykiety[b]) + kK + devices::obraz_z(d.razem[b], "99 999 999"));
        suma += d.razem[b];
    }
    e.put(21, 2, "RAZEM   " + kK + devices::obraz_z(suma, "99 999 999"), kolor_pasm("GR+/B"));
    // The rows of one band: each shop's name and its rounded amount for that band, in the
    // statement's shop order.
    auto sklepy_pasma = [&](std::size_t b) {
        std::vector<std::string> s;
        for (const auto& g : d.sklepy) s.push_back(core::pad_right(g.nazwa, 18).substr(0, 18) + kK + kwota_pasma(g.pasma[b]));
        return s;
    };
    for (;;) {
        core::PODPO(std::string("ENTER:Na listę sprzedaży sklepów w tej godzinie :F10:Powrót na poprzednią tabelę"_mz));
        UkladListy u;
        u.gora = 3;
        u.lewa = 2;
        u.wierszy = kPasmaHandlu;
        u.szerokosc = 23;
        u.klawisze = {key::Enter};
        // On each move the right panel shows the first 14 shops of the highlighted band. All 17
        // rows are written, so rows 14-16 are always blank. RAZEM sums the same 14 shops, so with
        // 20 shops the last 6 are left out.
        u.przy_ruchu = [&](std::size_t b) {
            const auto s = sklepy_pasma(b);
            Decimal razem;
            for (std::size_t i = 0; i < 17; ++i)
                e.put(3 + static_cast<int>(i), 28, core::pad_right(i < 14 && i < s.size() ? s[i] : std::string(), 30), kolor_pasm("W+/B"));
            for (std::size_t i = 0; i < s.size() && i < 14; ++i) razem += d.sklepy[i].pasma[b];
            e.put(21, 28, core::pad_right("RAZEM" + std::string(13, ' ') + kK + kwota_pasma(razem), 30), kolor_pasm("GR+/B"));
        };
        ListaAkcentowana l(u, w);
        const int k = l.przegladaj();
        // Any key other than Enter leaves the band view.
        if (k != key::Enter) return;
        core::PODPO(std::string("F10 - Powrót na zestawienie godzin sprzedaży"_mz));
        UkladListy us;
        us.gora = 3;
        us.lewa = 28;
        us.wierszy = 17;
        us.szerokosc = 30;
        // Lists every shop of the chosen band in the right panel, 17 rows at a time; leaving that
        // list goes back to the band list.
        ListaAkcentowana ls(us, sklepy_pasma(l.biezacy()));
        ls.przegladaj();
    }
}

}  // namespace

void SP_W_GODZINACH() {
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    auto& e = console::console().screen();
    core::SROD(1, std::string(" SPRZEDAŻ W GODZINACH "_mz), core::SrodStyle::Shadowed);
    ZasadyOkresu z;
    z.podpowiedz_od = std::string("Wpisz datę początkową, F10 - Powrót do MENU"_mz);
    z.podpowiedz_do = std::string("Wpisz datę końcową, F10 - Powrót do MENU"_mz);
    std::string od, do_;
    if (!okres(z, od, do_)) return;
    // A one-day period changes the title and the key hints, and it is the only case in which Enter
    // works.
    const bool jeden = od == do_;
    const auto dp = [](const std::string& s) { return core::data_tekst(*core::STOD(s)); };
    core::TYT(0, jeden ? " " + dp(od) + std::string(" - SPRZEDAŻ W GODZINACH "_mz) : "  " + dp(od) + " - " + dp(do_) + " W GODZINACH ");
    // One hourly table a shop stays open, with its index, for the whole view.
    if (!core::limit_plikow_sklepow(core::rs().CZYNNE_ZIREZU.size() * 3 + 64)) return;
    std::optional<SprzedazWGodzinach> dane;
    {
        core::ZachowanyObszar pudlo(20, 25, 24, 54);
        // The progress box stays in rows 20-24 while the figures load, and postep_sklepow is told
        // about each shop.
        dane = sprzedaz_w_godzinach(od, do_, purchasing::postep_sklepow);
    }
    // A shop whose table failed to open ends the screen, and CLOSE_DATA closes whatever the load
    // opened.
    if (!dane) {
        core::CLOSE_DATA();
        return;
    }
    // The full rows are built once, and the visible window is cut from them on every column
    // change.
    std::vector<std::string> pelne;
    for (const auto& s : dane->sklepy) pelne.push_back(wiersz_godzin(s));
    e.fill({2, 0, 23, 79}, ' ', kolor_pasm("W/N"));
    core::RamkaOptions ro;
    ro.colour = "B/W*";
    ro.shadow = true;
    core::RAMKA(6, 5, 21, 74, ro);
    const std::string strzalki = core::XCHR(26) + " i " + core::XCHR(27);
    core::PODPO(jeden ? "ENTER:Dane tego sklepu :" + strzalki + std::string(":Zmiana kolumny :F5:Grafika sklepu :F10:Powrót do MENU"_mz)
                      : core::XCHR(26) + core::XCHR(27) +
                            std::string(":Na inną kolumnę :F5:Grafika sklepu :F7:W innym układzie :F10:Konie i powrót"_mz));
    int kolumna = 1, pierwsze = 1;  // the current column (1 shop, 2-19 bands) and the first band shown
    // The rows as shown: the name and the five bands from `pierwsze`.
    auto widok = [&] {
        std::vector<std::string> w;
        for (const auto& s : pelne) {
            std::string t = s.substr(0, 18);
            // Band b starts at character 18 + (b - 1) * 10. With pierwsze 3 the window takes
            // characters 38 to 87, which are bands 3 to 7.
            for (int b = pierwsze; b < pierwsze + 5; ++b) t += s.substr(18 + static_cast<std::size_t>(b - 1) * 10, 10);
            w.push_back(t);
        }
        return w;
    };
    auto naglowek = [&] {
        std::string h = "      VEDUV       ";
        for (int b = pierwsze; b < pierwsze + 5; ++b) h += kK + "  " + XGODZINY[static_cast<std::size_t>(b - 1)] + "  ";
        e.put(7, 6, h, kolor_pasm("RB/W*"));
        std::string r = std::string(18, ' ');
        // The totals row shows razem for the same five bands as the window.
        for (int b = pierwsze; b < pierwsze + 5; ++b) r += kK + kwota_pasma(dane->razem[static_cast<std::size_t>(b - 1)]);
        e.put(19, 6, r, kolor_pasm("GR+/B"));
    };
    UkladListy u;
    u.gora = 8;
    u.lewa = 6;
    u.wierszy = 10;
    u.szerokosc = 68;
    u.kolumny.push_back({0, 18});
    // Band columns start at 19 + j * 10, one character past the separator that begins each band's
    // ten characters.
    for (int j = 0; j < 5; ++j) u.kolumny.push_back({19 + j * 10, 9, Porzadek::Malejaco, true});
    u.pozycja_wiersz = 20;
    u.pozycja_kolumna = 6;
    u.klawisze = {key::Enter, key::F5, key::F7, key::Left, key::Right};
    ListaAkcentowana lista(u, widok());
    naglowek();
    for (;;) {
        const int k = lista.przegladaj();
        if (k == key::Esc || k == key::F10) break;
        if (k == key::Right || k == key::Left) {
            // Column 19 is band 18 and column 1 is the shop name; moving past either end only
            // beeps.
            if (k == key::Right && kolumna == kPasmaHandlu + 1) {
                core::SOUND(1400, 12);
                continue;
            }
            if (k == key::Left && kolumna == 1) {
                core::SOUND(3100, 12);
                continue;
            }
            kolumna += k == key::Right ? 1 : -1;
            // Keeps the current band among the five shown. From pierwsze 1, moving to column 7
            // (band 6) gives clamp(1, 2, 6) = 2, so bands 2-6 are shown. The next clamp keeps the
            // first band shown between 1 and 14. Going back to the name column leaves the window
            // where it was.
            if (kolumna > 1) pierwsze = std::clamp(pierwsze, kolumna - 1 - 4, kolumna - 1);
            pierwsze = std::clamp(pierwsze, 1, kPasmaHandlu - 4);
            lista.wiersze(widok());
            // The list column is 1 for the name; otherwise it is the band's place in the window
            // plus one. Band 6 with pierwsze 2 is column 6.
            lista.kolumna(kolumna == 1 ? 1 : kolumna - 1 - pierwsze + 2);
            naglowek();
            continue;
        }
        if (k == key::F7) {
            // The band view draws over the list area, so the header and totals row are put again
            // afterwards.
            pasma_razem(*dane);
            naglowek();
            continue;
        }
        // Enter and F5 are about the shop under the cursor: none, nothing.
        if (dane->sklepy.empty()) continue;
        const GodzinySklepu& s = dane->sklepy[lista.biezacy()];
        if (k == key::Enter) {
            if (!jeden) {
                core::KOMUNIK({std::string("Możliwe dla zestawień"_mz), std::string("jednodniowych")});
                continue;
            }
            // Uses the shop's GODZINY table that the load left open under G_ plus its place.
            // rekord_dnia must find the day's record before SKLEP_W_DNIU can show it.
            xbase::Table* t = core::obszary().table(alias_sklepu(s.pozycja));
            if (t && rekord_dnia(*t, od)) SKLEP_W_DNIU(*t, s.nazwa);
            else core::KOMUNIK({"Brak danych"});
        } else if (k == key::F5) {
            grafika(s);
        }
    }
    // Closes the tables that the load left open.
    core::CLOSE_DATA();
}

}  // namespace torva::statistics
