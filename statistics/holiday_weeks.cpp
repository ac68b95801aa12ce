/*
 * Compares shop takings over the "WIELKI TYDZIEŃ" week ('W') or the "BOŻE CIAŁO" week of a chosen
 * year and the two years before. W_TYDZIEN finds each year's seven dates from the holiday
 * calendar. WIELKI_TYDZIEN reads every active shop's GODZINA_24 value for the 21 dates. It then
 * shows a day list whose cursor redraws the per-shop lines built by linie_tygodnia, wartosci and
 * linia. Each line shows the three years' values and two growth percentages. Enter opens the lines
 * as a sortable browser, and F2 prints them.
 */
#include "statistics/holiday_weeks.h"

#include "statistics/accent_list.h"
#include "statistics/shop_records.h"
#include "statistics/report_kit.h"
#include "statistics/shop_loop.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/close_data.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

// Pictures for the sums and the growth shares, passed to obraz_z.
constexpr const char* kKwota = "9 999 999.99";
constexpr const char* kProcent = "9999.99";

// Gives a as a percentage of b, to 2 decimals. For example, 1100.00 against 1000.00 gives 110.00,
// so 100 means no change.
std::string procent(const Decimal& a, const Decimal& b) {
    return devices::obraz_z(Decimal::divide(a * kSto, b, 2), kProcent);
}

// The label, the three values and the two growths, as one line.
std::string linia(const std::string& etykieta, const std::array<Decimal, 3>& w) {
    // The label is cut or padded to 14 characters. The columns that follow are year-2, year-1,
    // year-1 as a share of year-2, year, and year as a share of year-1.
    return core::pad_right(etykieta, 14).substr(0, 14) + kK + devices::obraz_z(w[0], kKwota) + kK +
           devices::obraz_z(w[1], kKwota) + kK + procent(w[1], w[0]) + kK + devices::obraz_z(w[2], kKwota) + kK +
           procent(w[2], w[1]);
}

// dni is indexed by year (0 is the oldest) and by day. Days 0-6 take that one day, and 7 sums each
// year's seven days.
std::array<Decimal, 3> wartosci(const SklepTygodnia& s, int dzien) {
    std::array<Decimal, 3> w{};
    for (int r = 0; r < 3; ++r) {
        if (dzien < 7) {
            w[r] = s.dni[r][dzien];
        } else {
            for (const Decimal& d : s.dni[r]) w[r] += d;
        }
    }
    return w;
}

}  // namespace

// 'W' or 'w' searches 10 March to 30 April for a holiday whose weekday() is 1. Any other rodzaj
// searches 10 May to 30 June for weekday() 4. The first match ends the search, and no match gives
// an empty list.
std::vector<sys::Date> W_TYDZIEN(int rok, char rodzaj) {
    const bool wielki = rodzaj == 'W' || rodzaj == 'w';
    sys::Date d{rok, wielki ? 3 : 5, 10};
    const sys::Date koniec{rok, wielki ? 4 : 6, 30};
    for (; d <= koniec; d = d.plus_days(1)) {
        if (!core::SWIETO(d.text())) continue;
        if (d.weekday() != (wielki ? 1 : 4)) continue;
        std::vector<sys::Date> w;
        // For 'W' the week starts 8 days before the holiday, so it ends the day before it.
        // Otherwise it starts 3 days before, making the holiday the fourth day, which matches the
        // day labels in WIELKI_TYDZIEN.
        const sys::Date start = d.plus_days(wielki ? -8 : -3);
        for (int i = 0; i < 7; ++i) w.push_back(start.plus_days(i));
        return w;
    }
    return {};
}

std::vector<std::string> linie_tygodnia(const std::vector<SklepTygodnia>& sklepy, int dzien) {
    std::vector<std::string> out;
    for (const auto& s : sklepy) {
        const auto w = wartosci(s, dzien);
        // For a single day, shops with nothing in all three years are left out. The whole-week
        // view (7) keeps every shop.
        if (dzien < 7 && w[0].is_zero() && w[1].is_zero() && w[2].is_zero()) continue;
        out.push_back(linia(s.etykieta, w));
    }
    return out;
}

void WIELKI_TYDZIEN(char rodzaj) {
    const bool wielki = rodzaj == 'W' || rodzaj == 'w';
    auto& ekr = console::console().screen();
    // The whole screen is saved so that every exit can restore it.
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);

    // The year.
    std::int64_t rok = sys::today().year;
    {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        core::SavedArea pudlo = core::RAMKA(0, 0, 2, 11, ro);
        for (;;) {
            std::vector<console::Field> f{console::Field::numeric(1, 1, rok, 0, "9999")};
            f[0].label = "ROK";
            const auto w = console::read_form(f);
            if (!w.saved) {
                core::REST_EK(caly);
                return;
            }
            // Years up to 2000 are refused and the form is asked again. Leaving the form ends
            // without output.
            if (rok > 2000) break;
        }
        core::REST_EK(pudlo);
    }
    const int y = static_cast<int>(rok);
    std::array<std::vector<sys::Date>, 3> tygodnie{W_TYDZIEN(y - 2, rodzaj), W_TYDZIEN(y - 1, rodzaj),
                                                   W_TYDZIEN(y, rodzaj)};
    // All three years need a found week; otherwise the message names the first year missing one.
    for (int r = 0; r < 3; ++r)
        if (tygodnie[r].empty()) {
            core::KOMUNIK({S("Nie znaleziono tygodnia w roku "_mz) + std::to_string(y - 2 + r)});
            core::REST_EK(caly);
            return;
        }

    // Each shop's 21 days.
    std::vector<SklepTygodnia> sklepy;
    std::array<Decimal, 3> razem{};
    PetlaSklepow p;
    p.lista = ListaSklepow::Aktywne;
    p.gdy_nie_otwarta = GdyNieOtwarta::Zakoncz;
    const auto wynik = dla_sklepow(p, [&](const SklepPetli& s) {
        xbase::Table* t = tabela_sklepu("GODZINY");
        if (!t) return false;
        const int f = t->field_or_throw("GODZINA_24");
        SklepTygodnia st;
        st.etykieta = "VEDUV " + core::pad_left(s.numer, 3);
        // rekord_dnia looks up each of the 21 dates, and a date without a record stays zero. razem
        // gathers each year's total over all shops.
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 7; ++i)
                if (rekord_dnia(*t, tygodnie[r][i].text())) {
                    st.dni[r][i] = Decimal::from_field(*t, f);
                    razem[r] += st.dni[r][i];
                }
        core::obszary().close();
        sklepy.push_back(std::move(st));
        return true;
    });
    // An ended loop restores the screen and shows nothing.
    if (wynik.zakonczona) {
        core::REST_EK(caly);
        return;
    }

    // The frame and its columns.
    const console::Attr tlo = console::parse_colour("W+/B");
    ekr.fill({6, 0, 24, 79}, ' ', tlo);
    constexpr int lewa = 4, prawa = 74;
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(6, lewa, 21, prawa, ro);
    const std::array<std::string, 6> kolumny{"VEDUV",
                                             "ROK " + std::to_string(y - 2),
                                             "ROK " + std::to_string(y - 1),
                                             "% DYN.",
                                             "ROK " + std::to_string(y),
                                             "% DYN."};
    // The browser's column offsets below are these widths, each plus one separator character,
    // added up.
    const std::array<int, 6> szer{14, 12, 12, 7, 12, 7};
    std::string naglowek;
    for (std::size_t i = 0; i < kolumny.size(); ++i)
        naglowek += (i ? kK : "") + core::pad_right(" " + kolumny[i], static_cast<std::size_t>(szer[i]));
    ekr.put(8, lewa + 1, naglowek, tlo);
    ekr.put(18, lewa + 1, std::string(static_cast<std::size_t>(prawa - lewa - 1), S("─"_mz)[0]), tlo);
    const console::Attr suma = console::parse_colour("GR+/RB");
    // linia is used only for its 14-character label. The figures come from razem, the whole week's
    // totals over all shops.
    ekr.put(20, lewa + 1,
            linia(S("TYDZIEŃ"_mz), razem).substr(0, 14) + kK + devices::obraz_z(razem[0], kKwota) + kK +
                devices::obraz_z(razem[1], kKwota) + kK + procent(razem[1], razem[0]) + kK +
                devices::obraz_z(razem[2], kKwota) + kK + procent(razem[2], razem[1]),
            suma);
    const std::string tytul = wielki ? S(" \"WIELKI TYDZIEŃ\" "_mz) : S(" OKRES BOŻEGO CIAŁA "_mz);
    const std::string tytul_druku = wielki ? S("\"WIELKI TYDZIEŃ\""_mz) : S("OKRES BOŻEGO CIAŁA"_mz);
    ekr.put(6, (80 - static_cast<int>(tytul.size())) / 2, tytul, tlo);

    const std::vector<std::string> dni =
        wielki ? std::vector<std::string>{S(" NIEDZIELA PALMOWA"_mz), S(" PONIEDZIAŁEK"_mz), S(" WTOREK"_mz),
                                          S(" ŚRODA"_mz), S(" WIELKI CZWARTEK"_mz), S(" WIELKI PIĄTEK"_mz),
                                          S(" WIELKA SOBOTA"_mz), S(" CAŁY TYDZIEŃ"_mz)}
               : std::vector<std::string>{S(" PONIEDZIAŁEK"_mz), S(" WTOREK"_mz), S(" ŚRODA"_mz),
                                          S(" BOŻE CIAŁO"_mz), S(" PIĄTEK"_mz), S(" SOBOTA"_mz),
                                          S(" NIEDZIELA"_mz), S(" CAŁY TYDZIEŃ"_mz)};
    // Red-marked day rows: index 0 for 'W', otherwise indexes 3 and 6.
    std::vector<bool> czerwone(8, false);
    if (wielki) {
        czerwone[0] = true;
    } else {
        czerwone[3] = czerwone[6] = true;
    }
    core::RamkaOptions rd;
    rd.colour = "W+/B";
    core::RAMKA(0, 0, 7, 20, rd);
    ekr.put(0, 8, S("DZIEŃ"_mz), tlo);
    core::PODPO(S("ENTER:Na listę sklepów   :F2:Wydruk zestawienia   :F10:Koniec i powrót do MENU"_mz));

    std::vector<std::string> linie;
    int dzien = 0;
    // WIELKIE_DNI: the lines of the day under the cursor.
    auto pokaz_dzien = [&](int d) {
        dzien = d;
        linie = linie_tygodnia(sklepy, d);
        // Rows 9-17 and 19 are cleared first, so a shorter list leaves no old lines behind.
        ekr.fill({19, lewa + 1, 19, prawa - 1}, ' ', tlo);
        ekr.fill({9, lewa + 1, 17, prawa - 1}, ' ', tlo);
        // For the whole week, row 19 stays blank because row 20 already holds the week totals.
        if (d < 7) {
            std::array<Decimal, 3> s{};
            for (const auto& sk : sklepy) {
                const auto w = wartosci(sk, d);
                for (int r = 0; r < 3; ++r) s[r] += w[r];
            }
            ekr.put(19, lewa + 1, linia(core::pad_right(dni[d], 14).substr(0, 14), s),
                    console::parse_colour("GR+/BG"));
        }
        // At most nine lines fit; the browser reaches the rest.
        for (std::size_t i = 0; i < linie.size() && i < 9; ++i)
            ekr.put(9 + static_cast<int>(i), lewa + 1, linie[i], tlo);
    };

    int start = 1;
    for (;;) {
        console::ListChooserOptions lo;
        lo.start = start;
        lo.colours = "W+/B,N/W,,,R/W*";
        lo.marked = czerwone;
        int klawisz = 0;
        // Idle redraws for the 1-based item under the cursor, hence item - 1. Enter and F2 select,
        // and Esc and F10 leave. klawisz keeps the key so the caller can tell Enter from F2.
        lo.handler_fn = [&](int tryb, int item, int) {
            if (tryb == console::chooser::Idle) {
                pokaz_dzien(item - 1);
                return static_cast<int>(console::chooser::GoOn);
            }
            if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
            klawisz = console::console().last_key();
            if (klawisz == key::Enter || klawisz == key::F2) return static_cast<int>(console::chooser::Select);
            if (klawisz == key::Esc || klawisz == key::F10) return static_cast<int>(console::chooser::Leave);
            return static_cast<int>(console::chooser::GoOn);
        };
        // Inside the box: rows 1-6, the list scrolling to the eighth day.
        const int w = console::list_chooser({1, 1, 6, 19}, dni, lo);
        // 0 means the day list was left.
        if (w == 0) break;
        start = w;
        if (klawisz == key::F2) {
            core::TabelaDoDruku d;
            // dzien is the day last drawn, which is the one under the cursor when F2 was pressed.
            std::string nazwa = core::ALLTRIM(dni[static_cast<std::size_t>(dzien)].substr(0, 19));
            d.tytul = tytul_druku + " - " + nazwa;
            for (const auto& k : kolumny) d.tytuly_kolumn.push_back({k});
            d.wiersze = linie;
            // The sums are rebuilt for the printed day; for the whole week they equal razem.
            std::array<Decimal, 3> s{};
            for (const auto& sk : sklepy) {
                const auto v = wartosci(sk, dzien);
                for (int r = 0; r < 3; ++r) s[r] += v[r];
            }
            d.sumy = {{"", devices::obraz_z(s[0], kKwota), devices::obraz_z(s[1], kKwota), procent(s[1], s[0]),
                       devices::obraz_z(s[2], kKwota), procent(s[2], s[1])}};
            d.naglowek = {{"F"}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        // A day without any shop line has nothing to browse.
        if (linie.empty()) continue;
        // The lines as a browser sorted by any column.
        UkladListy u;
        u.gora = 9;
        u.lewa = lewa + 1;
        u.wierszy = 9;
        u.szerokosc = prawa - lewa - 1;
        u.kolor = "W+/B";
        // Names sort ascending and the figures descending.
        u.kolumny = {{0, 14, Porzadek::Rosnaco},           {15, 12, Porzadek::Malejaco, true},
                     {28, 12, Porzadek::Malejaco, true},  {41, 7, Porzadek::Malejaco, true},
                     {49, 12, Porzadek::Malejaco, true},  {62, 7, Porzadek::Malejaco, true}};
        core::SavedArea podp = core::PODPO(S("F10 - Powrót na tabelę dni tygodnia"_mz), true, true);
        ListaAkcentowana lista(u, linie);
        for (;;) {
            // The browser runs until F10 or Esc, then the day list returns.
            const int k = lista.przegladaj();
            if (k == key::F10 || k == key::Esc) break;
        }
        core::REST_EK(podp);
    }
    core::REST_EK(caly);
}

}  // namespace torva::statistics
