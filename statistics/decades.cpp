/*
 * Builds a 49-month window that ends at the current month. Each communicating shop's GODZINY table
 * is read into per-month cumulative decade figures, and one month is shown at a time with
 * percentages against the month before and twelve months before. The + and - keys move the month.
 * Enter opens dni_sklepu for the highlighted shop: it switches to that shop, re-reads GODZINY for
 * the month and lists its days, with the hours of the day under the cursor in a side box.
 * dodaj_dzien fills a month's figures and godziny_dnia formats a day's hour rows; both are shared
 * helpers.
 */
#include "statistics/decades.h"

#include "statistics/accent_list.h"
#include "statistics/shop_records.h"
#include "statistics/report_kit.h"
#include "statistics/shop_loop.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/close_data.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "purchasing/chain_screens.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::Decimal;
using devices::obraz_z;

namespace {

// UTF-8 on purpose: converted by utf8_to_mazovia where they are shown.
const std::array<const char*, 7> kDni{"Nie", "Pon", "Wto", "Śro", "Czw", "Pią", "Sob"};

// A figure with its zero decimals blanked.
std::string kwota(const Decimal& v) {
    // The picture keeps a fixed width, so replacing ".00" with three blanks keeps columns aligned.
    // For example, "1 234.00" becomes "1 234" followed by three blanks.
    std::string s = obraz_z(v, "9 999 999.99");
    if (s.ends_with(".00")) s.replace(s.size() - 3, 3, "   ");
    return s;
}

// mce is indexed like DEKADAMI's mce vector, oldest month first.
struct SklepDekad {
    std::string numer, nazwa;
    std::vector<Dekady> mce;
};

// The days of one shop's month with the hours of the day under the cursor.
void dni_sklepu(const SklepDekad& sk, const std::string& rok_mc) {
    // The shop selected on entry is remembered so it can be reselected after ZMIENNE switches to
    // sk.numer. A value of 0 or less is not restored.
    const int byl = core::rs().NRMAG;
    struct Dzien {
        std::string data;
        Decimal sprzedaz{0, 2}, klienci{0, 0};
        std::array<std::pair<Decimal, Decimal>, 24> godziny{};
    };
    std::map<std::string, Dzien> zapisane;
    bool otwarta = false;
    // If the switch fails or GODZINY cannot be opened, otwarta stays false and the function
    // returns without any message.
    if (core::ZMIENNE(sk.numer)) {
        if (xbase::Table* t = tabela_sklepu("GODZINY")) {
            otwarta = true;
            // The range always ends at day 31. A date read more than once adds into the same
            // entry, because operator[] creates the entry on first use.
            dni_godzin(*t, rok_mc + "01", rok_mc + "31", [&](const sys::Date& data, const xbase::Table& g) {
                const std::string d = data.text();
                Dzien& z = zapisane[d];
                z.data = d;
                z.sprzedaz += pole(g, "GODZINA_24");
                z.klienci += pole(g, "KLIENCI_24");
                for (int h = 0; h < 24; ++h) {
                    z.godziny[static_cast<std::size_t>(h)].first += pole(g, "GODZINA_" + std::to_string(h));
                    z.godziny[static_cast<std::size_t>(h)].second += pole(g, "KLIENCI_" + std::to_string(h));
                }
            });
            // The work areas are closed before the previous shop is reselected.
            core::obszary().close();
        }
    }
    if (byl > 0) core::ZMIENNE(byl);
    if (!otwarta) return;
    // When the table was opened but held no day of the month, only a message is shown.
    if (zapisane.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    std::vector<Dzien> dni;
    std::vector<std::string> w;
    Decimal s{0, 2}, k{0, 0};
    const sys::Date dzis = sys::today();
    // Every calendar day from the 1st is listed until the month changes or today is passed. Days
    // without records appear with zero figures, so on the 15th of the current month the list has
    // 15 rows.
    for (sys::Date d{std::stoi(rok_mc.substr(0, 4)), std::stoi(rok_mc.substr(4, 2)), 1};
         d.valid() && d.text().substr(0, 6) == rok_mc && d <= dzis; d = d.plus_days(1)) {
        auto it = zapisane.find(d.text());
        Dzien z = it == zapisane.end() ? Dzien{d.text()} : it->second;
        s += z.sprzedaz;
        k += z.klienci;
        // The hidden last character is (weekday + 6) % 7, which turns Sunday's 0 into 6 and
        // Monday's 1 into 0. The width-1 column at 37 sorts by it.
        w.push_back(" " + core::pad_left(std::to_string(d.day), 2) + " " + kK +
                    text::utf8_to_mazovia(kDni[static_cast<std::size_t>(d.weekday())]) + kK + obraz_z(z.klienci, "99999") +
                    kK + obraz_z(z.sprzedaz, "9 999 999.99") + kK + obraz_z(Decimal::divide(z.sprzedaz, z.klienci, 2), "99999.99") +
                    " " + std::to_string((d.weekday() + 6) % 7));
        dni.push_back(std::move(z));
    }
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, " " + sk.nazwa + " - " + rok_mc.substr(0, 4) + " " + core::NAZWA_MC(std::stoi(rok_mc.substr(4, 2))) + " ");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(2, 0, 22, 41, ro);
    core::RAMKA(2, 43, 20, 79, ro);
    ekr.put(3, 1, S("DZIEŃ│D.T│KLIEN│    SPRZEDAŻ│  KOSZYK"_mz), tlo);
    ekr.put(3, 44, S("GODZ.│KLIEN│    SPRZEDAŻ│  KOSZYK"_mz), tlo);
    // The totals row sums every listed day, and its basket is total sales divided by total
    // customers.
    ekr.put(21, 1, S(" RAZEM"_mz) + kK + "   " + kK + obraz_z(k, "99999") + kK + obraz_z(s, "9 999 999.99") + kK +
                       obraz_z(Decimal::divide(s, k, 2), "99999.99"),
            console::parse_colour("GR+/BG"));
    UkladListy u;
    u.gora = 4;
    u.lewa = 1;
    u.wierszy = 17;
    u.szerokosc = 36;
    u.kolor = "W+/B";
    // The weekday column sorts by the weekday from Monday, kept out of sight.
    u.kolumny = {{0, 4, Porzadek::Rosnaco},
                 {37, 1, Porzadek::Rosnaco},
                 {9, 5, Porzadek::Malejaco, true},
                 {15, 12, Porzadek::Malejaco, true},
                 {28, 8, Porzadek::Malejaco, true}};
    // On each cursor move the right-hand box is cleared and refilled with the hours of dni[i]. dni
    // has the same order as w, and at most 15 hour rows fit.
    u.przy_ruchu = [&](std::size_t i) {
        ekr.fill({4, 44, 19, 78}, ' ', tlo);
        const auto g = godziny_dnia(dni[i].godziny);
        for (std::size_t r = 0; r < g.size() && r < 15; ++r) ekr.put(4 + static_cast<int>(r), 44, g[r], tlo);
    };
    core::PODPO(S(":←→:Kolumna   :F10:Powrót"_mz));
    ListaAkcentowana lista(u, w);
    // The cursor starts on the last listed day, the most recent one.
    lista.na_wiersz(w.size() - 1);
    for (;;) {
        const int kl = lista.przegladaj();
        if (kl == key::Esc || kl == key::F10) break;
    }
    core::REST_EK(pod);
}

}  // namespace

// The figures are cumulative, not separate. For example, 100 on day 5 and 50 on day 15 give {100,
// 150, 150}, and a sale on day 25 counts only in d[2].
void dodaj_dzien(Dekady& d, int dzien, const Decimal& sprzedaz) {
    if (dzien <= 10) d[0] += sprzedaz;
    if (dzien <= 20) d[1] += sprzedaz;
    d[2] += sprzedaz;
}

std::vector<std::string> godziny_dnia(const std::array<std::pair<Decimal, Decimal>, 24>& godziny) {
    // Empty hours are trimmed from the start and then from the end, while empty hours in between
    // stay. If all 24 hours are empty, pierwsza reaches 24 and no rows come out. If only hours 8
    // to 19 have figures, the rows run from " 8- 9" to "19-20".
    int pierwsza = 0, ostatnia = 23;
    auto pusta = [&](int h) {
        return godziny[static_cast<std::size_t>(h)].first.is_zero() && godziny[static_cast<std::size_t>(h)].second.is_zero();
    };
    while (pierwsza <= 23 && pusta(pierwsza)) ++pierwsza;
    while (ostatnia >= pierwsza && pusta(ostatnia)) --ostatnia;
    std::vector<std::string> out;
    for (int h = pierwsza; h <= ostatnia; ++h) {
        const auto& [s, k] = godziny[static_cast<std::size_t>(h)];
        out.push_back(core::pad_left(std::to_string(h), 2) + "-" + core::pad_left(std::to_string(h + 1), 2) + kK +
                      obraz_z(k, "9999") + " " + kK + obraz_z(s, "9 999 999.99") + kK +
                      obraz_z(Decimal::divide(s, k, 2), "99999.99"));
    }
    return out;
}

void DEKADAMI() {
    if (sklepy_listy(ListaSklepow::Lacznosc).empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    const sys::Date dzis = sys::today();
    std::vector<std::string> mce;
    std::map<std::string, std::size_t> indeks;
    // The window holds 49 months, from 48 months back to the current month, oldest first. Counting
    // months as year*12 + month - 1 makes the year wrap: from month 3, i = 3 gives month 12 of the
    // year before.
    for (int i = 48; i >= 0; --i) {
        int m = dzis.year * 12 + (dzis.month - 1) - i;
        const std::string rm = sys::Date{m / 12, m % 12 + 1, 1}.text().substr(0, 6);
        indeks[rm] = mce.size();
        mce.push_back(rm);
    }
    std::vector<SklepDekad> sklepy;
    const PetlaSklepow p = petla_sklepow(ListaSklepow::Lacznosc, GdyNieOtwarta::Zakoncz);
    // A shop whose GODZINY cannot be opened returns false and adds nothing to sklepy.
    const auto wynik = dla_sklepow(p, [&](const SklepPetli& s) {
        xbase::Table* t = tabela_sklepu("GODZINY");
        if (!t) return false;
        const int f_suma = t->field_or_throw("GODZINA_24");
        SklepDekad sk{s.numer, s.nazwa, std::vector<Dekady>(mce.size())};
        // The whole window is read in one pass, and dates whose month is not in indeks are
        // dropped.
        dni_godzin(*t, mce.front() + "01", mce.back() + "31", [&](const sys::Date& data, const xbase::Table& g) {
            auto it = indeks.find(data.text().substr(0, 6));
            if (it == indeks.end()) return;
            dodaj_dzien(sk.mce[it->second], data.day, Decimal::from_field(g, f_suma));
        });
        core::obszary().close();
        sklepy.push_back(std::move(sk));
        return true;
    });
    // If the shop loop ended early, the screen is restored and nothing is shown.
    if (wynik.zakonczona) {
        core::REST_EK(caly);
        return;
    }
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    // Each percentage is the month total times kSto divided by the compared month's total, so 1
    // 500 against 1 200 gives 125.00. When there is no compared month, an empty Decimal is shown.
    auto komorki = [&](const Dekady& d, const Dekady* pop, const Dekady* rok) {
        return kwota(d[0]) + kK + kwota(d[1]) + kK + kwota(d[2]) + kK +
               obraz_z(pop ? Decimal::divide(d[2] * kSto, (*pop)[2], 2) : Decimal{}, "999.99") + kK +
               obraz_z(rok ? Decimal::divide(d[2] * kSto, (*rok)[2], 2) : Decimal{}, "999.99");
    };
    // m starts on the last entry, the current month.
    std::size_t m = mce.size() - 1;
    auto wiersze = [&] {
        std::vector<std::string> w;
        for (const auto& sk : sklepy)
            w.push_back(" " + core::pad_right(sk.nazwa, 18).substr(0, 18) + kK +
                        komorki(sk.mce[m], m > 0 ? &sk.mce[m - 1] : nullptr, m >= 12 ? &sk.mce[m - 12] : nullptr));
        return w;
    };
    // tlo_ekranu redraws the month title and the RAZEM row summed over all shops for month m, so
    // it must run after every change of m.
    auto tlo_ekranu = [&] {
        Dekady r{}, rp{}, rr{};
        for (const auto& sk : sklepy)
            for (int i = 0; i < 3; ++i) {
                r[i] += sk.mce[m][i];
                if (m > 0) rp[i] += sk.mce[m - 1][i];
                if (m >= 12) rr[i] += sk.mce[m - 12][i];
            }
        ekr.put(3, 26, core::pad_right(" " + mce[m].substr(0, 4) + " - " + core::NAZWA_MC(std::stoi(mce[m].substr(4, 2))) + " ", 28),
                console::parse_colour("GR+/B"));
        ekr.put(20, 2, core::pad_right(" RAZEM", 19) + kK + komorki(r, m > 0 ? &rp : nullptr, m >= 12 ? &rr : nullptr),
                console::parse_colour("GR+/BG"));
    };
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, S(" SPRZEDAŻ DEKADAMI "_mz));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(4, 1, 21, 78, ro);
    ekr.put(5, 2, S(" VEDUV             │    1 DEKADA│    2 DEKADY│     MIESIĄC│%M.POP│%R.POP"_mz), tlo);
    core::PODPO(S("ENTER:Dni sklepu   :-+:Inny miesiąc   :←→:Kolumna   :F10:Koniec"_mz));
    tlo_ekranu();
    UkladListy u;
    u.gora = 6;
    u.lewa = 2;
    u.wierszy = 13;
    u.szerokosc = 72;
    u.kolor = "W+/B";
    u.kolumny = {{0, 19},
                 {20, 12, Porzadek::Malejaco, true},
                 {33, 12, Porzadek::Malejaco, true},
                 {46, 12, Porzadek::Malejaco, true},
                 {59, 6, Porzadek::Malejaco, true},
                 {66, 6, Porzadek::Malejaco, true}};
    u.klawisze = {key::Enter, '+', '-'};
    ListaAkcentowana lista(u, wiersze());
    for (;;) {
        const int k = lista.przegladaj();
        if (k == key::Esc || k == key::F10) break;
        if (k == '+' || k == '-') {
            // At either end of the window the key beeps, at a different pitch for + and -, instead
            // of moving.
            if ((k == '+' && m + 1 >= mce.size()) || (k == '-' && m == 0)) {
                core::SOUND(k == '+' ? 3100 : 1400, 3);
                continue;
            }
            m = k == '+' ? m + 1 : m - 1;
            tlo_ekranu();
            // The rows are rebuilt for the new month without recreating the list.
            lista.wiersze(wiersze());
            continue;
        }
        // Any other key returned by the list opens the days of the highlighted shop for the shown
        // month.
        if (!sklepy.empty()) dni_sklepu(sklepy[lista.biezacy()], mce[m]);
    }
    core::REST_EK(caly);
}

}  // namespace torva::statistics
