/*
 * Compares each shop's figures for a period with the same dates a year earlier, as a sortable list
 * showing one of eight measures, and as a day-by-day view of one shop. The shop loop reads each
 * shop's GODZINY day records from 24 months back into a SklepPorownania. Card figures come from
 * KARTY_NR only for the days the shown periods need, and those days are marked so they are read
 * once; moving the period reads whatever days still lack them. sumuj_okres sums a date range of
 * day records and miara turns the sums into the chosen measure. The screen lambdas share the
 * period od and do_, the measure n, and the per-shop sums teraz and wtedy.
 */
#include "statistics/year_comparison.h"

#include "statistics/accent_list.h"
#include "statistics/shop_records.h"
#include "statistics/report_kit.h"
#include "statistics/shop_loop.h"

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
#include "purchasing/chain_screens.h"
#include "stock/analysis_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <optional>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::Decimal;
using devices::obraz_z;

namespace {

// UTF-8 on purpose: converted by utf8_to_mazovia where they are shown.
const std::array<const char*, 8> kMiary{"Sprzedaż", "Klienci", "Marża", "Koszyk", "%Marży", "Sp./karty", "Ile kart", "Kosz/kart"};
// Month abbreviations, used when a period spans more than one month.
const std::array<const char*, 12> kSkroty{"Styc.", "Luty ", "Marz.", "Kwie.", "Maj  ", "Czer.",
                                          "Lipi.", "Sier.", "Wrze.", "Paźd.", "List.", "Grud."};

// Measures 2 (Klienci) and 7 (Ile kart) are counts and are shown without decimals.
bool cala(int n) { return n == 2 || n == 7; }

std::string wartosc(const Decimal& v, int n) {
    // Whole counts get three trailing spaces, so both pictures take the same 14 characters and the
    // columns line up.
    return cala(n) ? obraz_z(v, "999 999 999") + "   " : obraz_z(v, "999 999 999.99");
}

struct SklepPorownania {
    std::string nazwa;
    std::vector<DzienPorownania> dni;
    std::vector<bool> karty;  // per day record: its card figures are read
};

// The shop's day records from `od` on, without their card figures.
bool czytaj_sklep(const std::string& od, SklepPorownania& sk) {
    xbase::Table* g = tabela_sklepu("GODZINY");
    if (!g) return false;
    const int f_sp = g->field_index("GODZINA_24"), f_kl = g->field_index("KLIENCI_24"), f_za = g->field_index("ZAKUP"),
              f_vat = g->field_index("VAT");
    // Reads every day record from `od` up to the upper bound "99999999". The margin is sales less
    // purchases and VAT.
    dni_godzin(*g, od, "99999999", [&](const sys::Date& data, const xbase::Table& t) {
        DzienPorownania d;
        d.data = data.text();
        d.sprzedaz = pole(t, f_sp);
        d.klienci = pole(t, f_kl);
        d.marza = d.sprzedaz - pole(t, f_za) - pole(t, f_vat);
        sk.dni.push_back(std::move(d));
    });
    // Card figures start unread for every day, and all work areas are closed once the table has
    // been read.
    sk.karty.assign(sk.dni.size(), false);
    core::obszary().close();
    return true;
}

// The day records (places in sk.dni) from `od` to `do_` whose card figures
// are not read yet.
std::vector<std::size_t> bez_kart(const SklepPorownania& sk, const std::string& od, const std::string& do_) {
    std::vector<std::size_t> out;
    // lower_bound relies on sk.dni being in ascending date order. The dates compare as text, which
    // stays chronological in the YYYYMMDD form the day labels below cut from.
    auto it = std::lower_bound(sk.dni.begin(), sk.dni.end(), od,
                               [](const DzienPorownania& d, const std::string& v) { return d.data < v; });
    for (; it != sk.dni.end() && it->data <= do_; ++it) {
        const auto i = static_cast<std::size_t>(it - sk.dni.begin());
        if (!sk.karty[i]) out.push_back(i);
    }
    return out;
}

// The card figures of the day records `dni` (places in sk.dni, in date
// order) from the current shop's KARTY_NR: the sum of WARTOSC and the number
// of its records of each date, only the dates asked read (by the table's
// date order, or the table read through without it). The progress box's
// bar follows the reading of the shop at place `sklep` of the run. False
// when the table does not open; a shop without the card system has none.
bool czytaj_karty(SklepPorownania& sk, const std::vector<std::size_t>& dni, std::size_t sklep) {
    // Days are marked read before the table is opened, so a shop without KARTY_NR.DBF keeps zero
    // card figures and is not asked again; they also stay marked when the table fails to open.
    for (std::size_t i : dni) sk.karty[i] = true;
    if (!sys::file_exists(sys::resolve_path(core::rs().SCIEZKA + "KARTY_NR.DBF"))) return true;
    xbase::Table* k = tabela_sklepu("KARTY_NR");
    if (!k) return false;
    const int k_data = k->field_or_throw("DATA"), k_wart = k->field_or_throw("WARTOSC");
    // The WARTOSC field's decimal count, which turns the summed scaled integers back into a
    // Decimal.
    const int skala = static_cast<int>(k->fields()[static_cast<std::size_t>(k_wart)].decimals);
    std::map<std::string, std::size_t> indeks, kolejny;  // date -> its day; its place among the days asked
    for (std::size_t i : dni) {
        // kolejny gives each asked date its 0-based place in the order of dni, which drives the
        // progress bar; indeks maps the date to its place in sk.dni.
        kolejny[sk.dni[i].data] = indeks.size();
        indeks[sk.dni[i].data] = i;
    }
    std::vector<std::int64_t> wartosc(sk.dni.size()), ile(sk.dni.size());
    // The record's date as it was last looked up, and its day (kBrak: none asked).
    constexpr std::size_t kBrak = static_cast<std::size_t>(-1);
    std::string ostatnia;
    std::size_t dzien = kBrak;
    // Looks the date up only when it differs from the previous record's, so a run of records with
    // one date costs one map lookup and one progress update; records of dates not asked are
    // skipped.
    auto rekord = [&](const xbase::Table& x) {
        const std::string_view d = x.raw(k_data);
        if (d != ostatnia) {
            ostatnia.assign(d);
            auto it = indeks.find(ostatnia);
            dzien = it == indeks.end() ? kBrak : it->second;
            if (dzien != kBrak) purchasing::postep_rekordow(sklep, kolejny[ostatnia] + 1, indeks.size());
        }
        if (dzien == kBrak) return;
        wartosc[dzien] += x.scaled(k_wart);
        ++ile[dzien];
    };
    // Each run of consecutive asked dates from its first one on.
    std::vector<Zakres> zakresy;
    // Merges consecutive dates into ranges: the 1st, 2nd, 3rd and 10th of a month give the ranges
    // 1st–3rd and 10th–10th.
    for (auto it = indeks.begin(); it != indeks.end();) {
        const std::string& od = it->first;
        std::string do_ = od;
        for (++it; it != indeks.end() && it->first == sys::Date::parse(do_)->plus_days(1).text(); ++it) do_ = it->first;
        zakresy.push_back({od, do_});
    }
    karty_dni(*k, zakresy, rekord);
    core::obszary().close();
    for (std::size_t i : dni) {
        // Every asked day gets figures, which are zero when the table had no record of that date.
        sk.dni[i].karty = Decimal(wartosc[i], skala);
        sk.dni[i].ile_kart = Decimal::whole(ile[i]);
    }
    return true;
}

}  // namespace

SumyOkresu& SumyOkresu::operator+=(const SumyOkresu& s) {
    sprzedaz += s.sprzedaz;
    klienci += s.klienci;
    marza += s.marza;
    karty += s.karty;
    ile_kart += s.ile_kart;
    return *this;
}

// Sums the range from `od` to `do_`, both ends included; a range with no day records gives zero
// sums.
SumyOkresu sumuj_okres(const std::vector<DzienPorownania>& dni, const std::string& od, const std::string& do_) {
    SumyOkresu s;
    auto it = std::lower_bound(dni.begin(), dni.end(), od,
                               [](const DzienPorownania& d, const std::string& v) { return d.data < v; });
    for (; it != dni.end() && it->data <= do_; ++it) {
        s.sprzedaz += it->sprzedaz;
        s.klienci += it->klienci;
        s.marza += it->marza;
        s.karty += it->karty;
        s.ile_kart += it->ile_kart;
    }
    return s;
}

// Measure 4 is sales per client, 5 is margin as a percentage of sales, and 8 is card value per
// card; any n outside 1 to 8 gives a default Decimal.
Decimal miara(const SumyOkresu& s, int n) {
    switch (n) {
        case 1: return s.sprzedaz;
        case 2: return s.klienci;
        case 3: return s.marza;
        case 4: return Decimal::divide(s.sprzedaz, s.klienci, 2);
        case 5: return Decimal::divide(s.marza * kSto, s.sprzedaz, 2);
        case 6: return s.karty;
        case 7: return s.ile_kart;
        case 8: return Decimal::divide(s.karty, s.ile_kart, 2);
        default: return {};
    }
}

// Counts months from year × 12, then lowers the day towards 28 until the date is valid: the 31st
// of March moved back one month gives the 29th of February in a leap year and the 28th otherwise.
sys::Date przesun_miesiace(const sys::Date& d, int miesiecy) {
    int m = d.year * 12 + (d.month - 1) + miesiecy;
    sys::Date w{m / 12, m % 12 + 1, d.day};
    while (!w.valid() && w.day > 28) --w.day;
    return w;
}

std::string opis_okresu(const sys::Date& od, const sys::Date& do_) {
    auto dd = [](int d) { return std::string(d < 10 ? "0" : "") + std::to_string(d); };
    // Within one month the text reads "01 - 15 " and the month's name; across months each end gets
    // its own day and abbreviation.
    if (od.year == do_.year && od.month == do_.month) return dd(od.day) + " - " + dd(do_.day) + " " + core::NAZWA_MC(od.month);
    return dd(od.day) + " " + text::utf8_to_mazovia(kSkroty[static_cast<std::size_t>(od.month - 1)]) + " - " + dd(do_.day) +
           " " + text::utf8_to_mazovia(kSkroty[static_cast<std::size_t>(do_.month - 1)]);
}

void POROWNANIE_ROK_DO_ROKU() {
    const sys::Date dzis = sys::today(), wczoraj = dzis.plus_days(-1);
    // By default the period runs from the first of yesterday's month up to yesterday.
    sys::Date od{wczoraj.year, wczoraj.month, 1}, do_ = wczoraj;
    if (sklepy_listy(ListaSklepow::Lacznosc).empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    // Day records are read from the first of the month 24 months back, which covers both the
    // current period and the year-earlier one as first shown.
    const std::string start = przesun_miesiace(sys::Date{dzis.year, dzis.month, 1}, -24).text();
    std::vector<SklepPorownania> sklepy;
    PetlaSklepow p = petla_sklepow(ListaSklepow::Lacznosc, GdyNieOtwarta::Zakoncz);
    p.postep = purchasing::postep_sklepu;
    // The day records of the period and of the same dates a year earlier
    // that lack their card figures; those are gathered up to yesterday only.
    const std::string wczoraj_t = wczoraj.text();
    auto do_policzenia = [&](const SklepPorownania& sk) {
        std::vector<std::size_t> dni;
        for (int lat : {0, -12}) {
            // Caps the end of the period, and of the period shifted back 12 months, at yesterday,
            // and skips a range that becomes empty.
            const std::string a = przesun_miesiace(od, lat).text(), b = std::min(przesun_miesiace(do_, lat).text(), wczoraj_t);
            if (a <= b)
                for (std::size_t i : bez_kart(sk, a, b)) dni.push_back(i);
        }
        // Sorting and deduplicating are needed because the two ranges overlap when the period is
        // longer than a year, and czytaj_karty takes the places in date order.
        std::sort(dni.begin(), dni.end());
        dni.erase(std::unique(dni.begin(), dni.end()), dni.end());
        return dni;
    };
    const auto wynik = dla_sklepow(p, [&](const SklepPetli& s) {
        SklepPorownania sk;
        sk.nazwa = s.nazwa;
        // A shop joins sklepy only when both its day records and its card figures were read.
        if (!czytaj_sklep(start, sk) || !czytaj_karty(sk, do_policzenia(sk), s.i)) return false;
        sklepy.push_back(std::move(sk));
        return true;
    });
    // When the loop ended early, the screen is put back and nothing is shown.
    if (wynik.zakonczona) {
        core::REST_EK(caly);
        return;
    }
    // A new period: the card figures it lacks, read shop by shop under the
    // progress box; false when a shop's table does not open (the statement ends).
    auto karty_okresu = [&] {
        bool trzeba = false;
        // Checks every shop first, so the progress box only appears when some day actually lacks
        // its card figures.
        for (const auto& sk : sklepy) trzeba = trzeba || !do_policzenia(sk).empty();
        if (!trzeba) return true;
        core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
        const auto w = dla_sklepow(p, [&](const SklepPetli& s) {
            // Takes s.i as the shop's place in sklepy, which relies on this run visiting the shops
            // in the same order as the first; places past the list are passed over.
            if (s.i >= sklepy.size()) return true;
            const auto dni = do_policzenia(sklepy[s.i]);
            return dni.empty() || czytaj_karty(sklepy[s.i], dni, s.i);
        });
        core::REST_EK(pod);
        return !w.zakonczona;
    };

    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    int n = 1;
    std::vector<SumyOkresu> teraz, wtedy;
    // Fills the sums in the order of sklepy, so teraz[i] and wtedy[i] belong to sklepy[i].
    auto policz = [&] {
        teraz.clear();
        wtedy.clear();
        const std::string a = od.text(), b = do_.text();
        const std::string pa = przesun_miesiace(od, -12).text(), pb = przesun_miesiace(do_, -12).text();
        for (const auto& sk : sklepy) {
            teraz.push_back(sumuj_okres(sk.dni, a, b));
            wtedy.push_back(sumuj_okres(sk.dni, pa, pb));
        }
    };
    // Gives the cells: last year's value, this year's value, this year as a percentage of last
    // year, and the difference; 200 against 250 gives 125.00 and 50.
    auto komorki = [&](const Decimal& w, const Decimal& t) {
        return wartosc(w, n) + kK + wartosc(t, n) + kK + obraz_z(Decimal::divide(t * kSto, w, 2), "9999.99") + kK +
               wartosc(t - w, n);
    };
    auto wiersze = [&] {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < sklepy.size(); ++i)
            out.push_back(" " + core::pad_right(sklepy[i].nazwa, 14).substr(0, 14) + kK +
                          komorki(miara(wtedy[i], n), miara(teraz[i], n)) + core::pad_left(std::to_string(i + 1), 5));
        return out;
    };
    // Totals of the rows `ktore`: measures 4, 5 and 8 from the summed parts
    // (the running line sums the shown card baskets, as the totals do not).
    auto suma = [&](const std::vector<std::size_t>& ktore, bool razem) {
        // Shops with 100 in sales from 10 clients and 300 from 10 clients give, from the summed
        // parts, a basket of 400/20 = 20.00, whereas adding their baskets would give 40.
        if (n == 4 || n == 5 || (n == 8 && razem)) {
            SumyOkresu a, b;
            for (std::size_t i : ktore) {
                a += wtedy[i];
                b += teraz[i];
            }
            return komorki(miara(a, n), miara(b, n));
        }
        Decimal a, b;
        for (std::size_t i : ktore) {
            a += miara(wtedy[i], n);
            b += miara(teraz[i], n);
        }
        return komorki(a, b);
    };
    auto tlo_ekranu = [&] {
        ekr.fill({1, 0, 23, 79}, ' ', tlo);
        core::SROD(1, " " + opis_okresu(od, do_) + " ");
        // Lays out the eight measures in two columns of four, marking the chosen one with "=> ".
        for (int i = 0; i < 8; ++i)
            ekr.put(2 + i % 4, 16 + (i / 4) * 24,
                    std::string(i + 1 == n ? "=> " : "   ") + std::to_string(i + 1) + " " + text::utf8_to_mazovia(kMiary[static_cast<std::size_t>(i)]),
                    console::parse_colour(i + 1 == n ? "GR+/B" : "W+/B"));
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        core::RAMKA(6, 0, 22, 79, ro);
        ekr.put(7, 1,
                core::pad_right(" VEDUV", 15) + kK + core::pad_left("ROK " + std::to_string(do_.year - 1), 14) + kK +
                    core::pad_left("ROK " + std::to_string(do_.year), 14) + kK + S("%DYNAM."_mz) + kK +
                    core::pad_left(S("RÓŻNICA"_mz), 14),
                tlo);
        std::vector<std::size_t> wszystkie(sklepy.size());
        for (std::size_t i = 0; i < wszystkie.size(); ++i) wszystkie[i] = i;
        ekr.put(21, 1, core::pad_right(" RAZEM", 15) + kK + suma(wszystkie, true), console::parse_colour("GR+/BG"));
    };
    policz();
    tlo_ekranu();
    core::PODPO(S("1-8:Miara  :-+:Rok  :^/Alt -+:Miesiąc  :F8:Okres  :W:Wydruk  :F10:Koniec"_mz));
    UkladListy u;
    u.gora = 8;
    u.lewa = 1;
    u.wierszy = 11;
    u.szerokosc = 73;
    u.kolor = "W+/B";
    u.kolumny = {{0, 15},
                 {16, 14, Porzadek::Malejaco},
                 {31, 14, Porzadek::Malejaco},
                 {46, 7, Porzadek::Malejaco},
                 {54, 14, Porzadek::Malejaco, true}};
    u.do_poz_wiersz = 20;
    u.do_poz_kolumna = 1;
    u.do_poz = [&](const std::vector<std::size_t>& ktore) { return core::pad_right(" Do poz.", 15) + kK + suma(ktore, false); };
    u.klawisze = {key::Enter, key::F8, '+', '-', 'W', 'w', key::CtrlKpPlus, key::CtrlKpMinus, key::AltKpPlus,
                  key::AltKpMinus};
    for (char c = '1'; c <= '8'; ++c) u.klawisze.push_back(c);
    ListaAkcentowana lista(u, wiersze());
    // Reads any missing card figures first, then recomputes, redraws and reloads the list; it
    // returns false when a shop's card table failed to open, and the caller then ends the
    // statement.
    auto odswiez = [&] {
        if (!karty_okresu()) return false;
        policz();
        tlo_ekranu();
        lista.wiersze(wiersze());
        return true;
    };
    for (;;) {
        const int k = lista.przegladaj();
        if (k == key::Esc || k == key::F10) break;
        if (k >= '1' && k <= '8') {
            // Choosing the measure already shown only beeps.
            if (k - '0' == n) {
                core::SOUND(1400, 3);
                continue;
            }
            n = k - '0';
            tlo_ekranu();
            lista.wiersze(wiersze());
            continue;
        }
        if (k == '+' || k == '-') {
            // '+' is refused once the period's end year reaches the current year, so the period
            // never moves past this year.
            if (k == '+' && do_.year >= dzis.year) {
                core::SOUND(3100, 3);
                continue;
            }
            od = przesun_miesiace(od, k == '+' ? 12 : -12);
            do_ = przesun_miesiace(do_, k == '+' ? 12 : -12);
            if (!odswiez()) break;
            continue;
        }
        if (k == key::CtrlKpPlus || k == key::CtrlKpMinus || k == key::AltKpPlus || k == key::AltKpMinus) {
            // The Ctrl and Alt keypad keys both move the period one month, forward on plus and
            // back on minus.
            const int o = (k == key::CtrlKpPlus || k == key::AltKpPlus) ? 1 : -1;
            od = przesun_miesiace(od, o);
            do_ = przesun_miesiace(do_, o);
            if (!odswiez()) break;
            continue;
        }
        if (k == key::F8) {
            core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
            core::RamkaOptions ro;
            ro.colour = "W+/B";
            core::RAMKA(9, 20, 13, 59, ro);
            ekr.put(9, 33, S(" OKRES CZASU "_mz), tlo);
            sys::Date a = od, b = do_;
            bool ok = false;
            for (;;) {
                core::PODPO(S("Wpisz początek okresu zestawienia"_mz));
                std::vector<console::Field> f{console::Field::day(11, 22, a)};
                if (!console::read_form(f).saved) break;
                core::PODPO(S("Wpisz koniec okresu zestawienia"_mz));
                std::vector<console::Field> g{console::Field::day(11, 42, b)};
                if (!console::read_form(g).saved) break;
                // An empty end date becomes the start date. A start left empty, or an end before
                // the start, asks for both again, and leaving either form without saving keeps the
                // old period.
                if (b.empty()) b = a;
                if (!a.empty() && !(b < a)) {
                    ok = true;
                    break;
                }
            }
            core::REST_EK(pod);
            if (ok) {
                od = a;
                do_ = b;
                if (!odswiez()) break;
            }
            continue;
        }
        if (k == 'W' || k == 'w') {
            core::TabelaDoDruku d;
            d.tytul = text::utf8_to_mazovia(kMiary[static_cast<std::size_t>(n - 1)]) + " " + opis_okresu(od, do_);
            d.tytuly_kolumn = {{"VEDUV"}, {"ROK " + std::to_string(do_.year - 1)}, {"ROK " + std::to_string(do_.year)},
                               {S("%DYNAM."_mz)}, {S("RÓŻNICA"_mz)}};
            for (const auto& w : lista.wiersze()) d.wiersze.push_back(w.substr(0, 68));
            std::vector<std::size_t> wszystkie(sklepy.size());
            for (std::size_t i = 0; i < wszystkie.size(); ++i) wszystkie[i] = i;
            // The total row is split into cells at each kK separator, after the label "RAZEM".
            const std::string r = suma(wszystkie, true);
            std::vector<std::string> sumy{"RAZEM"};
            std::size_t a = 0;
            for (std::size_t b = r.find(kK); ; b = r.find(kK, a)) {
                sumy.push_back(r.substr(a, b == std::string::npos ? std::string::npos : b - a));
                if (b == std::string::npos) break;
                a = b + kK.size();
            }
            d.sumy = {sumy};
            d.naglowek = {{"F"}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        // Any other key returned, such as Enter, opens the day-by-day view of the shop on the
        // current row.
        if (sklepy.empty()) continue;
        // DYNAMIKA_DNIAMI: the shop's days of the period against a year before.
        const SklepPorownania& sk = sklepy[lista.biezacy()];
        std::vector<std::pair<Decimal, Decimal>> dni;
        std::vector<std::string> w;
        // Pairs each day of the period with the same date a year earlier through przesun_miesiace,
        // so the 29th of February of a leap year is paired with the 28th.
        for (sys::Date d = od; d <= do_; d = d.plus_days(1)) {
            const std::string t = d.text(), pt = przesun_miesiace(d, -12).text();
            const Decimal b = miara(sumuj_okres(sk.dni, t, t), n), a = miara(sumuj_okres(sk.dni, pt, pt), n);
            dni.push_back({a, b});
            // The day label " DD.MM " is cut from the date text, day from positions 6–7 and month
            // from positions 4–5.
            w.push_back(" " + t.substr(6, 2) + "." + t.substr(4, 2) + " " + kK + wartosc(a, n) + kK + wartosc(b, n) + kK +
                        obraz_z(Decimal::divide(b * kSto, a, 2), "9999.99"));
        }
        core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
        ekr.fill({1, 0, 23, 79}, ' ', tlo);
        core::SROD(1, " " + sk.nazwa + " - " + text::utf8_to_mazovia(kMiary[static_cast<std::size_t>(n - 1)]) + " ");
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        core::RAMKA(2, 14, 22, 65, ro);
        ekr.put(3, 15, core::pad_right(S(" DZIEŃ"_mz), 7) + kK + core::pad_left(std::to_string(do_.year - 1), 14) + kK +
                          core::pad_left(std::to_string(do_.year), 14) + kK + S("%DYNAM."_mz), tlo);
        UkladListy ud;
        ud.gora = 4;
        ud.lewa = 15;
        ud.wierszy = 16;
        ud.szerokosc = 45;
        ud.kolor = "W+/B";
        ud.kolumny = {{0, 7, Porzadek::Rosnaco},
                      {8, 14, Porzadek::Malejaco, true},
                      {23, 14, Porzadek::Malejaco, true},
                      {38, 7, Porzadek::Malejaco, true}};
        ud.do_poz_wiersz = 21;
        ud.do_poz_kolumna = 15;
        ud.do_poz = [&](const std::vector<std::size_t>& ktore) {
            Decimal a, b;
            for (std::size_t i : ktore) {
                a += dni[i].first;
                b += dni[i].second;
            }
            // The running line is labelled with the date of the last row counted, taken from that
            // row's label; it is blank when no row is counted.
            const std::string t = ktore.empty() ? std::string(5, ' ') : w[ktore.back()].substr(1, 5);
            return "do " + t + kK + wartosc(a, n) + kK + wartosc(b, n) + kK +
                   obraz_z(Decimal::divide(b * kSto, a, 2), "9999.99");
        };
        core::PODPO(S(":←→:Kolumna   :F10:Powrót"_mz));
        ListaAkcentowana ld(ud, w);
        // The per-day view only ends on Esc or F10; any other key returned continues browsing.
        for (;;) {
            const int kd = ld.przegladaj();
            if (kd == key::Esc || kd == key::F10) break;
        }
        core::REST_EK(pod);
    }
    core::REST_EK(caly);
}

}  // namespace torva::statistics
