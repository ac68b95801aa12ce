/*
 * Builds the chain's day-based sales statements from each shop's GODZINY daily records. The date
 * helpers name and classify days: the two days before Easter, New Year's Eve, weekends and
 * holidays. WG_NETTO sums gross and net sales per shop for a period and for the same dates a year
 * earlier, shows them in a sortable list with a subtotal line, and can print them with VAT rates
 * added. DNI_ROBOCZE_WOLNE splits a period's gross sales between working and free days and can
 * print that list. Both save the whole screen first and restore it on every way out.
 */
#include "statistics/chain_rankings.h"

#include "statistics/accent_list.h"
#include "statistics/period.h"
#include "statistics/shop_records.h"
#include "statistics/report_kit.h"
#include "statistics/shop_loop.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/close_data.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "stock/analysis_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <functional>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

// A number under a picture without "@Z": a zero shows its "0.00".
std::string obraz(const Decimal& v, std::string_view p) {
    // Non-zero values use the normal "@Z" formatting.
    if (!v.is_zero()) return devices::obraz_z(v, p);
    const auto kropka = p.find('.');
    // The zero is built by hand from the picture's decimals. "99 999 999.99" has two digits after
    // the dot, so it shows "0.00" right-aligned in 13 characters; a picture without a dot gives
    // "0".
    const std::string zero = kropka == std::string_view::npos ? "0" : "0." + std::string(p.size() - kropka - 1, '0');
    return core::pad_left(zero, p.size());
}

// The shop's GODZINY opened shared with its index in the selected area;
// `dzien` is told each record from `od` to `do_` in date order.
bool czytaj_godziny(const std::string& od, const std::string& do_,
                    const std::function<void(const sys::Date&, const xbase::Table&)>& dzien) {
    xbase::Table* t = tabela_sklepu("GODZINY");
    if (!t) return false;
    // The selected area is closed after reading, so each call opens the table afresh. The result
    // is false only when the table does not open.
    dni_godzin(*t, od, do_, dzien);
    core::obszary().close();
    return true;
}

}  // namespace

sys::Date rok_wstecz(const sys::Date& d) {
    sys::Date w{d.year - 1, d.month, d.day};
    while (!w.valid() && w.day > 28) --w.day;
    return w;
}

bool WIELKA_NOC(const sys::Date& d) {
    const int dt = d.weekday();
    // Here weekday 0 is Sunday, so 5 and 6 are Friday and Saturday.
    if (dt != 5 && dt != 6) return false;
    const auto w = core::wielkanoc(d.year);
    const sys::Date poniedzialek = sys::Date{static_cast<int>(w.year()), static_cast<int>(unsigned(w.month())),
                                             static_cast<int>(unsigned(w.day()))}
                                       .plus_days(1);
    // Friday is three days before Easter Monday and Saturday is two.
    return d.plus_days(3) == poniedzialek || d.plus_days(2) == poniedzialek;
}

std::string nazwa_dnia_obrotow(const sys::Date& d) {
    // 31 December is tested first, so its name wins over any weekday name.
    if (d.month == 12 && d.day == 31) return "SYLWESTER";
    const auto i = static_cast<std::size_t>(d.weekday());
    if (WIELKA_NOC(d)) return "W. " + core::DNI_T('D')[i];
    return core::DNI_T('m')[i];
}

bool dzien_wolny_obrotow(const sys::Date& d) {
    return d.weekday() == 0 || d.weekday() == 6 || core::SWIETO(d.text());
}

void WG_NETTO() {
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    const console::Attr tlo = console::parse_colour("W+/B");
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, S(" Zestawienie sprzedaży netto "_mz));
    ZasadyOkresu z;
    z.tekst = " Okres od            do            ";
    z.ten_sam_rok = true;
    std::string od, do_;
    if (!okres(z, od, do_)) {
        core::REST_EK(caly);
        return;
    }
    const sys::Date d_od = *sys::Date::parse(od), d_do = *sys::Date::parse(do_);
    // The previous year's bounds come from rok_wstecz. ten_sam_rok keeps the period within one
    // year, so both bounds shift back together.
    const std::string p_od = rok_wstecz(d_od).text(), p_do = rok_wstecz(d_do).text();

    struct Wiersz {
        std::string nazwa;
        std::array<Decimal, 4> s{};  // gross last year, this year, net last year, this year
    };
    std::vector<Wiersz> sklepy;
    const PetlaSklepow p = petla_sklepow(ListaSklepow::Aktywne, GdyNieOtwarta::Zakoncz);
    const auto wynik = dla_sklepow(p, [&](const SklepPetli& s) {
        // A shop without GODZINY is skipped rather than stopping the loop.
        if (!sys::file_exists(sys::resolve_path(core::rs().SCIEZKA + "GODZINY.DBF"))) return true;
        Wiersz w;
        w.nazwa = s.nazwa;
        auto dodaj = [&](int rok, const xbase::Table& t) {
            // Index 0 is last year and 1 is this year. Net lands two slots later as gross minus
            // the day's VAT: gross 123.00 with VAT 23.00 adds 100.00 to s[2+rok].
            const Decimal brutto = pole(t, "GODZINA_24");
            w.s[rok] += brutto;
            w.s[2 + rok] += brutto - pole(t, "VAT");
        };
        if (!czytaj_godziny(p_od, p_do, [&](const sys::Date&, const xbase::Table& t) { dodaj(0, t); })) return false;
        if (!czytaj_godziny(od, do_, [&](const sys::Date&, const xbase::Table& t) { dodaj(1, t); })) return false;
        // Shops with nothing in either year are left out of both the list and the totals.
        if (w.s[0].is_zero() && w.s[1].is_zero() && w.s[2].is_zero() && w.s[3].is_zero()) return true;
        sklepy.push_back(std::move(w));
        return true;
    });
    // An ended loop drops the statement without showing partial results.
    if (wynik.zakonczona) {
        core::REST_EK(caly);
        return;
    }
    constexpr const char* kKw = "99999999.99";
    auto procent = [](const Decimal& a, const Decimal& b) {
        // This year as a share of last year, to one decimal: 1100 against 1000 shows 110.0.
        return devices::obraz_z(Decimal::divide(a * kSto, b, 1), "999.9");
    };
    auto komorki = [&](const std::array<Decimal, 4>& s) {
        return devices::obraz_z(s[0], kKw) + kK + devices::obraz_z(s[1], kKw) + kK + procent(s[1], s[0]) + kK +
               devices::obraz_z(s[2], kKw) + kK + devices::obraz_z(s[3], kKw) + kK + procent(s[3], s[2]);
    };
    std::vector<std::string> wiersze;
    std::array<Decimal, 4> razem{};
    for (const auto& w : sklepy) {
        // The name is cut or padded to 13 characters so the cells line up with the column offsets
        // below.
        wiersze.push_back(core::pad_right(w.nazwa, 13).substr(0, 13) + kK + komorki(w.s));
        for (int i = 0; i < 4; ++i) razem[i] += w.s[i];
    }
    const std::string y = std::to_string(d_do.year), y1 = std::to_string(d_do.year - 1);
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, " OKRES " + stock::data_pokaz(d_od) + " - " + stock::data_pokaz(d_do) + " ");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(2, 0, 22, 79, ro);
    ekr.put(3, 1,
            core::pad_right("VEDUV", 13) + kK + core::pad_left("BRUTTO " + y1, 11) + kK +
                core::pad_left("BRUTTO " + y, 11) + kK + "    %" + kK + core::pad_left("NETTO " + y1, 11) + kK +
                core::pad_left("NETTO " + y, 11) + kK + "    %",
            tlo);
    // The total row is drawn before the list, at row 20.
    ekr.put(20, 1, core::pad_right("RAZEM", 13) + kK + komorki(razem), console::parse_colour("GR+/BG"));
    if (wiersze.empty()) {
        core::KOMUNIK({"Brak danych"});
        core::REST_EK(caly);
        return;
    }
    UkladListy u;
    u.gora = 4;
    u.lewa = 1;
    u.wierszy = 15;
    u.szerokosc = 78;
    u.kolor = "W+/B";
    // The offsets and widths follow the cells komorki builds: a 13-character name, 11-character
    // amounts and 5-character percentages. Every numeric column sorts descending.
    u.kolumny = {{0, 13},
                 {14, 11, Porzadek::Malejaco, true},
                 {26, 11, Porzadek::Malejaco, true},
                 {38, 5, Porzadek::Malejaco, true},
                 {44, 11, Porzadek::Malejaco, true},
                 {56, 11, Porzadek::Malejaco, true},
                 {68, 5, Porzadek::Malejaco, true}};
    u.do_poz_wiersz = 21;
    u.do_poz_kolumna = 1;
    // The subtotal line at row 21 sums the rows listed in `ktore`. These are indices into sklepy,
    // because wiersze was built in the same order.
    u.do_poz = [&](const std::vector<std::size_t>& ktore) {
        std::array<Decimal, 4> s{};
        for (std::size_t i : ktore)
            for (int j = 0; j < 4; ++j) s[j] += sklepy[i].s[j];
        return core::pad_right("Do poz.", 13) + kK + komorki(s);
    };
    // F2 only while printing goes through the Windows print program.
    const bool windows = core::rs().XDOS_WIN == 2;
    core::PODPO(windows ? S(" :←→:Sortowanie kolumn   :F2:Wydruk   :F10:Koniec i powrót do MENU"_mz)
                        : S(" :←→:Sortowanie kolumn   :F10:Koniec i powrót do MENU"_mz));
    if (windows) u.klawisze = {key::F2};
    ListaAkcentowana lista(u, wiersze);
    for (;;) {
        const int k = lista.przegladaj();
        // Esc or F10 ends the list; any other key except F2 returns to browsing.
        if (k == key::Esc || k == key::F10) break;
        if (k != key::F2) continue;
        // The table for the print program: the VAT columns are each year's
        // (gross - net) / net x 100.
        auto vat = [](const Decimal& brutto, const Decimal& netto) {
            // Three decimals: gross 123 over net 100 gives 23.000.
            return devices::obraz_z(Decimal::divide((brutto - netto) * kSto, netto, 3), "9999.999");
        };
        auto komorki_druku = [&](const std::array<Decimal, 4>& s) {
            return komorki(s) + kK + vat(s[0], s[2]) + kK + vat(s[1], s[3]);
        };
        core::TabelaDoDruku d;
        d.tytul = S("SPRZEDAŻ W OKRESIE "_mz) + stock::data_pokaz(d_od) + " - " + stock::data_pokaz(d_do);
        d.naglowek = {{"F"}};
        d.wierszy_na_stronie = 70;
        d.tytuly_kolumn = {{"L.p"}, {S("PLACÓWKA"_mz)}, {"BRUTTO " + y1}, {"BRUTTO " + y}, {"%"},
                           {"NETTO " + y1}, {"NETTO " + y}, {"%"}, {"VAT " + y1}, {"VAT " + y}};
        // Printed rows follow the order of sklepy, numbered from 1.
        for (std::size_t i = 0; i < sklepy.size(); ++i)
            d.wiersze.push_back(core::pad_left(std::to_string(i + 1), 3) + kK +
                                core::pad_right(sklepy[i].nazwa, 13).substr(0, 13) + kK + komorki_druku(sklepy[i].s));
        std::vector<std::string> suma{"", "RAZEM"};
        const std::string r = komorki_druku(razem);
        // Splits the total cells apart again at each kK, so each amount fills its own column after
        // the empty L.p cell and "RAZEM". For example, "a" + kK + "b" gives "a" and "b".
        for (std::size_t a = 0;;) {
            const std::size_t b = r.find(kK, a);
            suma.push_back(r.substr(a, b == std::string::npos ? std::string::npos : b - a));
            if (b == std::string::npos) break;
            a = b + kK.size();
        }
        d.sumy = {suma};
        core::DRUKUJ_TAB(d);
    }
    core::REST_EK(caly);
}

void DNI_ROBOCZE_WOLNE() {
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    const console::Attr tlo = console::parse_colour("W+/B");
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, S(" Zestawienie sprzedaży w dni robocze i wolne "_mz));
    ZasadyOkresu z;
    z.tekst = " Okres od            do            ";
    std::string od, do_;
    if (!okres(z, od, do_)) {
        core::REST_EK(caly);
        return;
    }
    // Without any connected shop there is nothing to list.
    if (sklepy_listy(ListaSklepow::Lacznosc).empty()) {
        core::KOMUNIK({"Brak danych"});
        core::REST_EK(caly);
        return;
    }
    struct Wiersz {
        std::string nazwa;
        Decimal robocze{0, 2}, wolne{0, 2};
    };
    std::vector<Wiersz> sklepy;
    const PetlaSklepow p = petla_sklepow(ListaSklepow::Lacznosc, GdyNieOtwarta::Zakoncz);
    const auto wynik = dla_sklepow(p, [&](const SklepPetli& s) {
        Wiersz w;
        w.nazwa = s.nazwa;
        // Each day goes wholly to one side by dzien_wolny_obrotow. Unlike WG_NETTO, shops with no
        // sales stay in the list.
        if (!czytaj_godziny(od, do_, [&](const sys::Date& d, const xbase::Table& t) {
                (dzien_wolny_obrotow(d) ? w.wolne : w.robocze) += pole(t, "GODZINA_24");
            }))
            return false;
        sklepy.push_back(std::move(w));
        return true;
    });
    if (wynik.zakonczona) {
        core::REST_EK(caly);
        return;
    }
    constexpr const char* kKw = "99 999 999.99";
    std::vector<std::string> wiersze;
    Decimal robocze{0, 2}, wolne{0, 2};
    for (const auto& w : sklepy) {
        wiersze.push_back(core::pad_right(w.nazwa, 18).substr(0, 18) + kK + obraz(w.robocze, kKw) + kK +
                          obraz(w.wolne, kKw) + kK + obraz(w.robocze + w.wolne, kKw));
        robocze += w.robocze;
        wolne += w.wolne;
    }
    const std::string naglowek =
        S(" SPRZEDAŻ "_mz) + stock::data_pokaz(*sys::Date::parse(od)) + " - " + stock::data_pokaz(*sys::Date::parse(do_)) + " ";
    const std::vector<std::string> kolumny{"VEDUV", S("DNI ROBOCZE"_mz), "DNI WOLNE", S("OBRÓT RAZEM"_mz)};
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, naglowek);
    ekr.put(20, 10, core::pad_right("Razem:", 18) + kK + obraz(robocze, kKw) + kK + obraz(wolne, kKw) + kK +
                        obraz(robocze + wolne, kKw),
            console::parse_colour("GR+/BG"));
    std::string tytuly = core::pad_right(kolumny[0], 18) + kK + core::pad_left(kolumny[1], 13) + kK +
                         core::pad_left(kolumny[2], 13) + kK + core::pad_left(kolumny[3], 13);
    // start keeps the highlighted row when the list is entered again; a 0 from the list ends the
    // loop.
    int start = 1;
    for (;;) {
        int klawisz = 0;
        const int w = purchasing::lista_w_ramce(3, 9, 19, 70, tytuly, wiersze,
                                                S(" F8:Wydruk zestawienia   :F10:Koniec i powrót do MENU"_mz), start,
                                                {key::F8}, &klawisz);
        if (w == 0) break;
        start = w;
        if (klawisz != key::F8) continue;
        core::TabelaDoDruku d;
        d.tytul = core::ALLTRIM(naglowek);
        for (const auto& k : kolumny) d.tytuly_kolumn.push_back({k});
        d.wiersze = wiersze;
        // The printed totals use the same formatting as the screen's total row.
        d.sumy = {{"Razem:", obraz(robocze, kKw), obraz(wolne, kKw), obraz(robocze + wolne, kKw)}};
        d.naglowek = {{"F"}};
        core::DRUKUJ_TAB(d);
    }
    core::REST_EK(caly);
}

}  // namespace torva::statistics
