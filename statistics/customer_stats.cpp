/*
 * Builds two chain-wide console reports. KLIENTAMI shows customers and sales by month, taken from
 * each shop's GODZINY table. WART_PARAGONAMI shows receipts split at a value limit, taken from
 * each shop's PARAGONY bands. Each report reads every shop once through dla_sklepow into memory:
 * SklepKlientow holds the months with prebuilt day rows, and SklepParagonow holds compact
 * per-record bands with a date index. It then browses that data in ListaAkcentowana lists without
 * reading again. Drill-down screens save the whole screen with SAVE_EK and restore it on return.
 * Rows are fixed-width strings joined by kK, so each list's column table has to match the pictures
 * used to format them.
 */
#include "statistics/customer_stats.h"

#include "statistics/accent_list.h"
#include "statistics/period.h"
#include "statistics/shop_records.h"
#include "statistics/report_kit.h"
#include "statistics/shop_loop.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/close_data.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_rows.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "purchasing/chain_screens.h"
#include "stock/analysis_kit.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <optional>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::Decimal;
using devices::obraz_z;

namespace {

// Multiplies a by kSto, divides by b at two decimal places and formats the result with the given
// picture; used for shares and for year-on-year dynamics throughout.
std::string procent(const Decimal& a, const Decimal& b, const char* obraz) {
    return obraz_z(Decimal::divide(a * kSto, b, 2), obraz);
}

// Percentages with all-zero decimals shown without them.
std::string calkowite(std::string s) {
    // Replacing the decimals instead of erasing them keeps the cell width, so the columns stay
    // aligned: "100.00" becomes "100   ".
    if (s.size() >= 3 && s.ends_with(".00")) s.replace(s.size() - 3, 3, "   ");
    return s;
}

// Sundays (weekday 0, matching "Nie" at index 0 of kDniKrotko) and days SWIETO flags get one
// colour, and Saturdays get another; a date that does not parse falls back to the plain colour.
console::Attr kolor_dnia(const std::string& yyyymmdd, const char* zwykly) {
    const auto d = sys::Date::parse(yyyymmdd);
    if (d && (d->weekday() == 0 || core::SWIETO(yyyymmdd))) return console::parse_colour("R/W*");
    if (d && d->weekday() == 6) return console::parse_colour("RB/W*");
    return console::parse_colour(zwykly);
}

// ---- customers by month ----------------------------------------------------

struct MiesiacSklepu {
    // Sales are kept at two decimals and customers as whole numbers, each summed from the GODZINY
    // records of the month.
    Decimal sprzedaz{0, 2}, klienci{0, 0};
    std::vector<std::string> dni;  // day rows, the date YYYYMMDD after column 35
};

// mce runs parallel to the month list from miesiace_klientow, so the same index means the same
// month in every shop.
struct SklepKlientow {
    std::string nazwa;
    std::vector<MiesiacSklepu> mce;
};

// UTF-8 on purpose: converted by utf8_to_mazovia where they are shown.
const std::array<const char*, 7> kDniKrotko{"Nie", "Pon", "Wto", "Śro", "Czw", "Pią", "Sob"};

// The readers of these rows cut them at 34 characters, so the date text appended at the end stays
// out of view but is still there for colouring. A day without data gets blanks of the same picture
// widths, which keeps the rows aligned.
std::string wiersz_dnia(const sys::Date& d, const Decimal* klienci, const Decimal* sprzedaz) {
    std::string w = (d.day < 10 ? "0" : "") + std::to_string(d.day) + kK +
                    text::utf8_to_mazovia(kDniKrotko[static_cast<std::size_t>(d.weekday())]) + kK;
    if (klienci)
        w += obraz_z(*klienci, "99999") + kK + obraz_z(*sprzedaz, "9 999 999.99") + kK +
             obraz_z(Decimal::divide(*sprzedaz, *klienci, 2), "99999.99");
    else
        w += std::string(5, ' ') + kK + std::string(12, ' ') + kK + std::string(8, ' ');
    return w + d.text();
}

// The day rows of a month: one per calendar day, up to today at most.
std::vector<std::string> dni_miesiaca(const std::string& rok_mc, const std::map<int, std::pair<Decimal, Decimal>>& dane) {
    std::vector<std::string> out;
    const sys::Date dzis = sys::today();
    // Stops when the date leaves rok_mc or passes today, so the current month lists only the days
    // so far; a past month of 30 days gives 30 rows.
    for (sys::Date d{std::stoi(rok_mc.substr(0, 4)), std::stoi(rok_mc.substr(4, 2)), 1};
         d.valid() && d.text().substr(0, 6) == rok_mc && d <= dzis; d = d.plus_days(1)) {
        // dane maps day of month to the pair (sales, customers), which is why second and then
        // first are passed as wiersz_dnia's customer and sales arguments.
        auto it = dane.find(d.day);
        out.push_back(it == dane.end() ? wiersz_dnia(d, nullptr, nullptr)
                                       : wiersz_dnia(d, &it->second.second, &it->second.first));
    }
    return out;
}

void pokaz_dni(const std::vector<std::string>& dni, int gora, int lewa, std::size_t ile) {
    auto& ekr = console::console().screen();
    // Clears the whole box first, so a month with fewer days than ile leaves no rows of the
    // previous month behind.
    ekr.fill({gora, lewa, gora + static_cast<int>(ile) - 1, lewa + 33}, ' ', console::parse_colour("W+/B"));
    for (std::size_t i = 0; i < dni.size() && i < ile; ++i)
        ekr.put(gora + static_cast<int>(i), lewa, dni[i].substr(0, 34), kolor_dnia(dni[i].substr(34), "W+/B"));
}

std::string mc_tytul(const std::string& rok_mc) {
    return rok_mc.substr(0, 4) + " - " + core::NAZWA_MC(std::stoi(rok_mc.substr(4, 2)));
}

// _SZCZEGOLY: a shop's months with the days of the month under the cursor.
void miesiace_sklepu(const SklepKlientow& s, const std::vector<std::string>& mce) {
    // The whole screen is saved and restored on leaving, which also undoes the frame and the
    // header drawn here.
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, " " + s.nazwa + " ");
    std::vector<std::string> w;
    for (std::size_t i = 0; i < mce.size(); ++i) {
        const auto& m = s.mce[i];
        // Each row shows month, year, sales, customers and basket (sales divided by customers).
        w.push_back(" " + mce[i].substr(4, 2) + kK + mce[i].substr(0, 4) + kK + obraz_z(m.sprzedaz, "99999 999.99") + kK +
                    obraz_z(m.klienci, "9999 999") + kK + obraz_z(Decimal::divide(m.sprzedaz, m.klienci, 2), "999.99"));
    }
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(2, 44, 19, 79, ro);
    ekr.put(3, 45, S("Dz│D.T│PARAG│    SPRZEDAŻ│  KOSZYK"_mz), tlo);
    // start begins at the last month and then follows the row chosen, so coming back from the days
    // puts the cursor where it was.
    int start = static_cast<int>(w.size());
    for (;;) {
        // The callback gets the 1-based position under the cursor and redraws that month's days in
        // the right-hand box as the cursor moves.
        const auto wb = stock::lista(2, 0, 21, 42, S(" MC│ ROK│    SPRZEDAŻ│KLIENTÓW│KOSZYK"_mz), w,
                                     S("ENTER:Dni miesiąca   :F10:Powrót"_mz), {}, start,
                                     [&](int i) { pokaz_dni(s.mce[static_cast<std::size_t>(i - 1)].dni, 4, 45, 14); });
        // Position 0 means the list was left.
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        const auto& dni = s.mce[static_cast<std::size_t>(wb.pozycja - 1)].dni;
        if (dni.empty()) continue;
        std::vector<std::string> widoczne;
        // Only the visible part is passed on; the date that follows it is dropped.
        for (const auto& d : dni) widoczne.push_back(d.substr(0, 34));
        purchasing::lista_w_ramce(2, 44, 19, 79, S("Dz│D.T│PARAG│    SPRZEDAŻ│  KOSZYK"_mz), widoczne,
                                  S("F10 - Powrót na tebelę miesięcy"_mz), static_cast<int>(widoczne.size()));
    }
    core::REST_EK(pod);
}

// F_DYN: the months from January of the shown month's year (or the list's
// first) to the shown month against the same months a year earlier.
void od_poczatku_roku(const std::vector<SklepKlientow>& sklepy, const std::vector<std::string>& mce, std::size_t m) {
    // Steps back from m while the year stays the same, so od ends at January of that year or at
    // the first month of the list.
    std::size_t od = m;
    while (od > 0 && mce[od - 1].substr(0, 4) == mce[m].substr(0, 4)) --od;
    // The beep marks a range that reached the start of the list. Because miesiace_klientow starts
    // in January, this happens for months of its first year, which have no year-earlier months.
    if (od == 0) core::SOUND(1400, 3);
    struct Suma {
        Decimal s{0, 2}, k{0, 0}, ps{0, 2}, pk{0, 0};
    };
    // Sums months od through m for one shop. mce holds consecutive months, so index i-12 is the
    // same month a year earlier; for i below 12 the year-earlier sums stay zero.
    auto suma = [&](const SklepKlientow& sk) {
        Suma w;
        for (std::size_t i = od; i <= m; ++i) {
            w.s += sk.mce[i].sprzedaz;
            w.k += sk.mce[i].klienci;
            if (i >= 12) {
                w.ps += sk.mce[i - 12].sprzedaz;
                w.pk += sk.mce[i - 12].klienci;
            }
        }
        return w;
    };
    auto komorki = [](const Suma& w) {
        return obraz_z(w.s, "999 999 999.99") + kK + obraz_z(w.k, "99 999 999") + kK +
               obraz_z(Decimal::divide(w.s, w.k, 2), "999.99") + kK + procent(w.s, w.ps, "99999.99") + kK +
               procent(w.k, w.pk, "99999.99");
    };
    std::vector<Suma> sumy;
    std::vector<std::string> w;
    Suma razem;
    for (const auto& sk : sklepy) {
        sumy.push_back(suma(sk));
        // The name is cut or padded to 18 characters so the cells start at column 19, as the
        // column table below expects.
        w.push_back(core::pad_right(sk.nazwa, 18).substr(0, 18) + kK + komorki(sumy.back()));
        razem.s += sumy.back().s;
        razem.k += sumy.back().k;
        razem.ps += sumy.back().ps;
        razem.pk += sumy.back().pk;
    }
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, " " + mc_tytul(mce[od]) + " - " + core::NAZWA_MC(std::stoi(mce[m].substr(4, 2))) + " ");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(2, 3, 21, 76, ro);
    ekr.put(3, 4, S("VEDUV             │      SPRZEDAŻ│  KLIENTÓW│KOSZYK│DYN.SPRZ│DYN.KLIE"_mz), tlo);
    ekr.put(20, 4, core::pad_right("RAZEM", 18) + kK + komorki(razem), console::parse_colour("GR+/BG"));
    UkladListy u;
    u.gora = 4;
    u.lewa = 4;
    u.wierszy = 15;
    u.szerokosc = 70;
    u.kolor = "W+/B";
    // Each column starts at the previous start plus its width plus one separator: 0+18+1=19,
    // 19+14+1=34, 34+10+1=45, 45+6+1=52, 52+8+1=61. These match the pictures in komorki.
    u.kolumny = {{0, 18},
                 {19, 14, Porzadek::Malejaco, true},
                 {34, 10, Porzadek::Malejaco, true},
                 {45, 6, Porzadek::Malejaco, true},
                 {52, 8, Porzadek::Malejaco, true},
                 {61, 8, Porzadek::Malejaco, true}};
    u.klawisze = {key::Enter};
    core::PODPO(S("ENTER:Miesiące sklepu   :F10:Powrót"_mz));
    ListaAkcentowana lista(u, w);
    for (;;) {
        const int k = lista.przegladaj();
        if (k == key::Esc || k == key::F10) break;
        // The list's rows are in sklepy order, so biezacy indexes sklepy directly.
        const SklepKlientow& sk = sklepy[lista.biezacy()];
        std::vector<std::string> wm;
        Suma r;
        for (std::size_t i = od; i <= m; ++i) {
            const auto& t = sk.mce[i];
            // The year-earlier month is used only when it is in the list; otherwise its cells are
            // blank and it adds nothing to r.ps or r.pk.
            const MiesiacSklepu* p = i >= 12 ? &sk.mce[i - 12] : nullptr;
            r.s += t.sprzedaz;
            r.k += t.klienci;
            if (p) {
                r.ps += p->sprzedaz;
                r.pk += p->klienci;
            }
            // The first column numbers the months from 1 at od.
            wm.push_back(core::pad_left(std::to_string(i - od + 1), 3) + kK + obraz_z(t.sprzedaz, "99 999 999.99") + kK +
                         obraz_z(t.klienci, "9 999 999") + kK +
                         (p ? obraz_z(p->sprzedaz, "99 999 999.99") : std::string(13, ' ')) + kK +
                         (p ? obraz_z(p->klienci, "9 999 999") : std::string(9, ' ')) + kK +
                         (p ? procent(t.sprzedaz, p->sprzedaz, "9999.99") : std::string(7, ' ')) + kK +
                         (p ? procent(t.klienci, p->klienci, "9999.99") : std::string(7, ' ')));
        }
        // Saved before the footer is drawn, so restoring removes both the footer and the framed
        // list and returns to the shop table.
        core::SavedArea p2 = core::SAVE_EK(0, 0, 24, 79);
        // rok1 labels the year-earlier total in the footer.
        const std::string rok = mce[m].substr(0, 4), rok1 = std::to_string(std::stoi(rok) - 1);
        ekr.put(21, 4,
                " ROK " + rok + " " + obraz_z(r.s, "99 999 999.99") + "  ROK " + rok1 + " " +
                    obraz_z(r.ps, "99 999 999.99") + " %DYNAMIKI " + procent(r.s, r.ps, "9999.99"),
                console::parse_colour("GR+/BG"));
        purchasing::lista_w_ramce(2, 3, 20, 76, S(" MC│     SPRZEDAŻ│ KLIENTÓW│ SPRZ.ROK WCZ│KLIE.WCZ.│ %SPRZ.│ %KLIE."_mz), wm,
                                  S(":F10:Powrót"_mz));
        core::REST_EK(p2);
    }
    core::REST_EK(pod);
}

// ---- receipts by value -------------------------------------------------------

// One PARAGONY record of the period, kept small: a year of a hundred bands
// a day over a chain is millions of them.
struct PasmoDnia {
    std::int32_t pasmo = 0;    // the band in whole złoty
    std::int32_t ilosc = 0;    // receipts
    std::int64_t wartosc = 0;  // grosze
};

// The records of one date: pasma_dni[od, do_).
struct DzienPasm {
    std::uint32_t data = 0, od = 0, do_ = 0;  // YYYYMMDD
};

struct SklepParagonow {
    std::string nazwa;
    std::map<std::string, Przedzial> pasma;  // KWOTA (right-aligned) -> totals
    std::vector<PasmoDnia> pasma_dni;        // the period's records as read
    std::vector<DzienPasm> dni;              // their dates in order (a date read in two stretches twice)
    // The bands of one day (YYYYMMDD) as a split takes them.
    std::map<std::string, Przedzial> dnia(std::uint32_t data) const {
        // Finds the first entry for the date by binary search, which needs dni sorted by date. It
        // then walks every following entry with the same date, because a date written in two
        // stretches has two entries, and sums their bands.
        std::map<std::string, Przedzial> out;
        auto it = std::lower_bound(dni.begin(), dni.end(), data, [](const DzienPasm& p, std::uint32_t d) { return p.data < d; });
        for (; it != dni.end() && it->data == data; ++it)
            for (std::uint32_t i = it->od; i < it->do_; ++i) {
                const PasmoDnia& p = pasma_dni[i];
                // Uses the same 7-wide right-aligned key as pasma, so podziel treats a day's map
                // and the period's map alike.
                Przedzial& f = out[core::pad_left(std::to_string(p.pasmo), 7)];
                f.ilosc += Decimal::whole(p.ilosc);
                f.wartosc += Decimal::grosze(p.wartosc);
            }
        return out;
    }
};

// A right-aligned whole number of the record ("   30", "-12"); 0 when blank.
std::int64_t liczba_pola(std::string_view raw) {
    // Gathers digits wherever they stand and skips every other character; any '-' makes the result
    // negative. For example "  -12" gives -12 and a blank field gives 0.
    std::int64_t v = 0;
    bool minus = false;
    for (char c : raw) {
        if (c == '-') minus = true;
        else if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    }
    return minus ? -v : v;
}

// The digits of YYYYMMDD as one number, so numeric order is date order; the sort and the
// lower_bound on DzienPasm depend on this.
std::uint32_t data_liczba(std::string_view yyyymmdd) { return static_cast<std::uint32_t>(liczba_pola(yyyymmdd)); }

long kwota_pasma(const std::string& kwota) {
    // A blank or unparsable KWOTA counts as band 0, so podziel puts it on the "up to" side.
    const std::string t = core::ALLTRIM(kwota);
    if (t.empty()) return 0;
    try {
        return std::stol(t);
    } catch (...) {
        return 0;
    }
}

std::string komorki_podzialu(const Podzial& p) {
    // The totals of both sides are the denominators for the shares of receipts and of value above
    // the limit.
    const Decimal il = p.do_il + p.pow_il, wa = p.do_wart + p.pow_wart;
    // Counts take seven digits plus a space to fill an eight-wide column, values take twelve and
    // shares six; calkowite drops ".00" from whole percentages.
    return obraz_z(p.do_il, "9999999") + " " + kK + obraz_z(p.do_wart, "999999999.99") + kK + obraz_z(p.pow_il, "9999999") +
           " " + kK + obraz_z(p.pow_wart, "999999999.99") + kK + calkowite(procent(p.pow_il, il, "999.99")) + kK +
           calkowite(procent(p.pow_wart, wa, "999.99"));
}

std::vector<KolumnaListy> kolumny_podzialu(int pierwsza, Porzadek porzadek) {
    // o is where the cells start, after the first column and its separator. Each next start adds
    // the previous width plus one: 8+1=9, 9+12+1=22, 22+8+1=31, 31+12+1=44, 44+6+1=51.
    const int o = pierwsza + 1;
    return {{0, pierwsza, porzadek},
            {o, 8, Porzadek::Malejaco, true},
            {o + 9, 12, Porzadek::Malejaco, true},
            {o + 22, 8, Porzadek::Malejaco, true},
            {o + 31, 12, Porzadek::Malejaco, true},
            {o + 44, 6, Porzadek::Malejaco, true},
            {o + 51, 6, Porzadek::Malejaco, true}};
}

void naglowek_podzialu(long granica, int wiersz, const std::string& pierwsza) {
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    // Draws two header lines: the limit captions on top, and below them the column names after the
    // first column's caption.
    ekr.fill({wiersz, 1, wiersz + 1, 78}, ' ', tlo);
    const std::string g = std::to_string(granica);
    ekr.put(wiersz, 17, core::pad_right(S("DO "_mz) + g + S(" ZŁ"_mz), 21), tlo);
    ekr.put(wiersz, 39, S("SPRZEDAŻ POWYŻEJ "_mz) + g + S(" ZŁ"_mz), tlo);
    ekr.put(wiersz + 1, 1, pierwsza + S("PARAG.    SPRZEDAŻ    PARAG.    SPRZEDAŻ   %PARAG %SPRZE"_mz), tlo);
}

// A list of split rows (one day of all shops, or one shop's days) with its
// running line; `podzialy` are the rows' splits. Returns the key that ended it.
int lista_podzialu(std::vector<std::string> w, const std::vector<Podzial>& podzialy, int szer_pierwszej, Porzadek porzadek,
                   const std::vector<int>& klawisze) {
    UkladListy u;
    u.gora = 5;
    u.lewa = 1;
    u.wierszy = 8;
    u.szerokosc = 78;
    u.kolor = "W+/B";
    u.kolumny = kolumny_podzialu(szer_pierwszej, porzadek);
    u.klawisze = klawisze;
    // The do_poz line at row 16 sums the splits of the row indices it is given. podzialy must be
    // in the same order as w for those indices to match.
    u.do_poz_wiersz = 16;
    u.do_poz_kolumna = 1;
    u.do_poz = [&](const std::vector<std::size_t>& ktore) {
        Podzial s;
        for (std::size_t i : ktore) s += podzialy[i];
        return core::pad_right("Do poz.", static_cast<std::size_t>(szer_pierwszej)) + kK + komorki_podzialu(s);
    };
    // The rows are moved into the list; the do_poz lambda reads podzialy by reference, which is
    // safe only while this call lasts.
    ListaAkcentowana lista(u, std::move(w));
    return lista.przegladaj();
}

}  // namespace

// Adds both sides field by field; used for the RAZEM and "Do poz." lines.
Podzial& Podzial::operator+=(const Podzial& p) {
    do_il += p.do_il;
    do_wart += p.do_wart;
    pow_il += p.pow_il;
    pow_wart += p.pow_wart;
    return *this;
}

// Each band goes whole to one side. With granica 30, band 30 counts as up to the limit and band 31
// as above it. The order of the map does not change the sums.
Podzial podziel(const std::map<std::string, Przedzial>& pasma, long granica) {
    Podzial p;
    for (const auto& [kwota, f] : pasma) {
        if (kwota_pasma(kwota) <= granica) {
            p.do_il += f.ilosc;
            p.do_wart += f.wartosc;
        } else {
            p.pow_il += f.ilosc;
            p.pow_wart += f.wartosc;
        }
    }
    return p;
}

// Runs from January lata years back to the current month inclusive, as YYYYMM. With lata 3 and the
// fifth month current this gives 3*12+5 = 41 months.
std::vector<std::string> miesiace_klientow(int lata) {
    const sys::Date dzis = sys::today();
    std::vector<std::string> out;
    for (int r = dzis.year - lata, m = 1; r < dzis.year || (r == dzis.year && m <= dzis.month);) {
        out.push_back(sys::Date{r, m, 1}.text().substr(0, 6));
        if (++m > 12) {
            m = 1;
            ++r;
        }
    }
    return out;
}

void KLIENTAMI() {
    if (sklepy_listy(ListaSklepow::Lacznosc).empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    // Defaults to three years. The one-digit picture allows 1 to 9, and a 0 is asked for again;
    // cancelling restores the screen and leaves.
    std::int64_t lata = 3;
    {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        core::SavedArea pudlo = core::RAMKA(3, 20, 5, 45, ro);
        core::SavedArea podp = core::PODPO(S("Wpisz ilość lat do porównania"_mz), true, true);
        for (;;) {
            std::vector<console::Field> f{console::Field::numeric(4, 21, lata, 0, "9")};
            f[0].label = S("ILE LAT OBLICZYĆ"_mz);
            if (!console::read_form(f).saved) {
                core::REST_EK(caly);
                return;
            }
            if (lata > 0) break;
        }
        core::REST_EK(podp);
        core::REST_EK(pudlo);
    }
    const std::vector<std::string> mce = miesiace_klientow(static_cast<int>(lata));
    std::map<std::string, std::size_t> indeks;
    // Maps month text to its index, so each GODZINY record finds its month slot without a scan.
    for (std::size_t i = 0; i < mce.size(); ++i) indeks[mce[i]] = i;

    std::vector<SklepKlientow> sklepy;
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    // The last cell compares customers with the previous month; the first month has nothing to
    // compare with and gets blanks.
    auto wiersz_sklepu = [&](const SklepKlientow& sk, std::size_t m) {
        const auto& t = sk.mce[m];
        return " " + core::pad_right(sk.nazwa, 18).substr(0, 18) + kK + obraz_z(t.sprzedaz, "999 999 999.99") + kK +
               obraz_z(t.klienci, "99 999 999 999") + kK + obraz_z(Decimal::divide(t.sprzedaz, t.klienci, 2), "9 999.99") +
               kK + (m == 0 ? std::string(9, ' ') : procent(t.klienci, sk.mce[m - 1].klienci, "999999.99"));
    };
    auto wiersze = [&](std::size_t m) {
        std::vector<std::string> w;
        for (const auto& sk : sklepy) w.push_back(wiersz_sklepu(sk, m));
        return w;
    };
    auto ekran_listy = [&] {
        ekr.fill({1, 0, 23, 79}, ' ', tlo);
        core::SROD(1, S(" ILOŚĆ KLIENTÓW "_mz));
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        core::RAMKA(4, 4, 21, 74, ro);
        ekr.put(5, 5, S(" VEDUV             │OBRÓT-SPRZEDAŻ│ILOŚĆ KLIENTÓW│  KOSZYK│%MCA POP."_mz), tlo);
    };
    // While counting: the current month's rows of the last ten shops done,
    // and the progress box whose bar follows the days of the shop read.
    ekran_listy();
    // Progress is counted in days. dzien0 is the first listed day and dni_listy the number of days
    // from it to today inclusive; each record reports its day's offset, clamped at zero.
    const std::int64_t dzien0 = sys::Date::parse(mce.front() + "01")->day_number(),
                       dni_listy = sys::today().day_number() - dzien0 + 1;
    PetlaSklepow p = petla_sklepow(ListaSklepow::Lacznosc, GdyNieOtwarta::Zakoncz);
    p.postep = purchasing::postep_sklepu;
    const auto wynik = dla_sklepow(p, [&](const SklepPetli& s) {
        xbase::Table* t = tabela_sklepu("GODZINY");
        if (!t) return false;
        SklepKlientow sk;
        sk.nazwa = s.nazwa;
        sk.mce.resize(mce.size());
        std::vector<std::map<int, std::pair<Decimal, Decimal>>> dane(mce.size());
        // The range covers every listed month. Records whose month is not in the index are skipped
        // below.
        dni_godzin(*t, mce.front() + "01", mce.back() + "31", [&](const sys::Date& data, const xbase::Table& g) {
            purchasing::postep_rekordow(s.i, static_cast<std::uint64_t>(std::max<std::int64_t>(data.day_number() - dzien0 + 1, 0)),
                                        static_cast<std::uint64_t>(dni_listy));
            auto it = indeks.find(data.text().substr(0, 6));
            if (it == indeks.end()) return;
            // Both figures go into the month totals and into that day's (sales, customers) pair,
            // which dni_miesiaca lays out as rows.
            const Decimal sp = pole(g, "GODZINA_24"), kl = pole(g, "KLIENCI_24");
            auto& m = sk.mce[it->second];
            m.sprzedaz += sp;
            m.klienci += kl;
            auto& dz = dane[it->second][data.day];
            dz.first += sp;
            dz.second += kl;
        });
        core::obszary().close();
        // The day rows are built once here, so browsing later never reads the table again.
        for (std::size_t i = 0; i < mce.size(); ++i) sk.mce[i].dni = dni_miesiaca(mce[i], dane[i]);
        sklepy.push_back(std::move(sk));
        // Shows at most the last ten shops done: with 13 read, shops 3 to 12 appear on screen rows
        // 6 to 15.
        const std::size_t od = sklepy.size() > 10 ? sklepy.size() - 10 : 0;
        for (std::size_t i = od; i < sklepy.size(); ++i)
            ekr.put(6 + static_cast<int>(i - od), 5, core::pad_right(wiersz_sklepu(sklepy[i], mce.size() - 1), 68), tlo);
        return true;
    });
    // An abandoned loop restores the screen without showing the list.
    if (wynik.zakonczona) {
        core::REST_EK(caly);
        return;
    }

    // Draws the month title and the RAZEM line for month m; kp sums the previous month's customers
    // for the percentage.
    auto razem = [&](std::size_t m) {
        Decimal s{0, 2}, k{0, 0}, kp{0, 0};
        for (const auto& sk : sklepy) {
            s += sk.mce[m].sprzedaz;
            k += sk.mce[m].klienci;
            if (m > 0) kp += sk.mce[m - 1].klienci;
        }
        ekr.put(3, 30, core::pad_right(" " + mc_tytul(mce[m]) + " ", 24), console::parse_colour("GR+/B"));
        ekr.put(20, 5,
                core::pad_right("RAZEM", 19) + kK + obraz_z(s, "999 999 999.99") + kK + obraz_z(k, "99 999 999 999") + kK +
                    obraz_z(Decimal::divide(s, k, 2), "9 999.99") + kK +
                    (m == 0 ? std::string(9, ' ') : procent(k, kp, "999999.99")),
                console::parse_colour("GR+/BG"));
    };
    ekran_listy();
    core::PODPO(S("ENTER:Dane sklepu  :-+:Inny m-c  :←→:Inna kolumna  :F5:Od pocz. roku  :F10:Koniec"_mz));
    // The list opens on the latest month.
    std::size_t m = mce.size() - 1;
    UkladListy u;
    u.gora = 6;
    u.lewa = 5;
    u.wierszy = 13;
    u.szerokosc = 68;
    u.kolor = "W+/B";
    // Offsets again follow start plus width plus separator: 0+19+1=20, 20+14+1=35, 35+14+1=50,
    // 50+8+1=59. The first column is 19 wide because each row starts with a space before the
    // 18-character name.
    u.kolumny = {{0, 19},
                 {20, 14, Porzadek::Malejaco, true},
                 {35, 14, Porzadek::Malejaco, true},
                 {50, 8, Porzadek::Malejaco, true},
                 {59, 9, Porzadek::Malejaco, true}};
    u.klawisze = {key::Enter, key::F5, '+', '-'};
    ListaAkcentowana lista(u, wiersze(m));
    razem(m);
    for (;;) {
        const int k = lista.przegladaj();
        if (k == key::Esc || k == key::F10) break;
        if (k == '+' || k == '-') {
            // Beeps at the ends of the list, high at the last month and low at the first.
            if ((k == '+' && m + 1 >= mce.size()) || (k == '-' && m == 0)) {
                core::SOUND(k == '+' ? 3100 : 1400, 3);
                continue;
            }
            m = k == '+' ? m + 1 : m - 1;
            // The rows are rebuilt in the same shop order, so the cursor still maps to sklepy.
            lista.wiersze(wiersze(m));
            razem(m);
            continue;
        }
        // With no shops, biezacy has nothing in sklepy to index.
        if (sklepy.empty()) continue;
        if (k == key::F5)
            od_poczatku_roku(sklepy, mce, m);
        else
            miesiace_sklepu(sklepy[lista.biezacy()], mce);
    }
    core::REST_EK(caly);
}

namespace {

// The current shop's PARAGONY browsed plainly, through an open of its own:
// the reading that was stopped for it goes on where it stood.
void przegladaj_paragony() {
    auto& wa = core::obszary();
    // Remembers the selected work area, which is selected again at the end whether or not the open
    // succeeded.
    const int bylo = wa.selected();
    // A second open under its own alias leaves the position of the table being read untouched.
    if (xbase::Table* t = otworz_raport(core::rs().SCIEZKA + "PARAGONY", {.alias = "PARAGONY_F5"})) {
        core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
        core::TableRows wiersze(*t, [](const xbase::Table& x) {
            std::string r;
            // Each record is shown as the text of all its fields joined by kK.
            for (int i = 0; i < x.field_count(); ++i) r += (i ? kK : "") + x.text(i);
            return r;
        });
        core::XCHOICE(2, 2, 22, 77, wiersze);
        core::REST_EK(pod);
        // Closes only the alias's own area.
        wa.close(wa.area_of("PARAGONY_F5"));
    }
    wa.select(bylo);
}

}  // namespace

void WART_PARAGONAMI() {
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, S(" Zestawienie wg wartości paragonów "_mz));
    ZasadyOkresu z;
    z.tekst = " Okres od            do            ";
    std::string od, do_;
    if (!okres(z, od, do_)) {
        core::REST_EK(caly);
        return;
    }
    // Defaults to 30. The picture allows up to six digits, and zero is asked for again; cancelling
    // restores the screen and leaves.
    std::int64_t granica = 30;
    {
        core::SavedArea podp = core::PODPO(S("Wpisz granicę podziału wartości paragonów"_mz), true, true);
        for (;;) {
            std::vector<console::Field> f{console::Field::numeric(5, 14, granica, 0, "@Z 999999")};
            f[0].label = S(" Granica rozdziału wartości paragonów "_mz);
            if (!console::read_form(f).saved) {
                core::REST_EK(caly);
                return;
            }
            if (granica > 0) break;
        }
        core::REST_EK(podp);
    }
    if (sklepy_listy(ListaSklepow::Lacznosc).empty()) {
        core::KOMUNIK({"Brak danych"});
        core::REST_EK(caly);
        return;
    }
    std::vector<SklepParagonow> sklepy;
    const PetlaSklepow p = petla_sklepow(ListaSklepow::Lacznosc, GdyNieOtwarta::Zakoncz);
    const auto wynik = dla_sklepow(p, [&](const SklepPetli& s) {
        xbase::Table* t = tabela_sklepu("PARAGONY");
        if (!t) return false;
        // Field indices and decimals are looked up once per shop rather than once per record.
        const int f_data = t->field_or_throw("DATA"), f_kwota = t->field_or_throw("KWOTA"),
                  f_il = t->field_or_throw("ILOSC"), f_wart = t->field_or_throw("WARTOSC");
        const int dz_il = static_cast<int>(t->fields()[static_cast<std::size_t>(f_il)].decimals),
                  dz_w = static_cast<int>(t->fields()[static_cast<std::size_t>(f_wart)].decimals);
        SklepParagonow sp;
        sp.nazwa = s.nazwa;
        // The period's records by date and band, or as the days were
        // written (a long period; the days are put in order below). The band
        // totals gather in the order the bands come within a day.
        struct Suma {
            std::int64_t ilosc = 0, wartosc = 0;
        };
        std::vector<std::pair<std::int32_t, Suma>> sumy;
        std::size_t ostatnia = 0;
        // The date of the records before, as a number.
        InnaData inna;
        // d is parsed again only when inna reports a raw date different from the one before.
        std::uint32_t d = 0;
        // Room for every record at once: a year of a shop is some tens of
        // thousands, grown step by step they would be copied and their
        // memory faulted in again at each step.
        sp.pasma_dni.reserve(t->record_count());
        pasma_dni(*t, od, do_, [&](const xbase::Table& x) {
            if (const std::string_view data = x.raw(f_data); inna(data)) d = data_liczba(data);
            // Uses each field's own decimals for scale, keeping the count as a whole number and
            // the value in grosze.
            const PasmoDnia r{static_cast<std::int32_t>(liczba_pola(x.raw(f_kwota))),
                              static_cast<std::int32_t>(Decimal(x.scaled(f_il), dz_il).in(0)),
                              Decimal(x.scaled(f_wart), dz_w).in(2)};
            // Example: a first day with bands 10, 20, 30 appends them at 0, 1, 2 and leaves
            // ostatnia at 3. The next day's band 10 misses, since 3 is past the end, and the
            // search finds it at 0; after that, 20 and 30 hit directly.
            if (ostatnia >= sumy.size() || sumy[ostatnia].first != r.pasmo) {
                ostatnia = 0;
                while (ostatnia < sumy.size() && sumy[ostatnia].first != r.pasmo) ++ostatnia;
                if (ostatnia == sumy.size()) sumy.push_back({r.pasmo, Suma{}});
            }
            sumy[ostatnia].second.ilosc += r.ilosc;
            sumy[ostatnia].second.wartosc += r.wartosc;
            ++ostatnia;
            const auto nr = static_cast<std::uint32_t>(sp.pasma_dni.size());
            // A new date entry starts only when the date differs from the previous record's, so
            // dates written in order get one entry each; do_ grows with every record.
            if (sp.dni.empty() || sp.dni.back().data != d) sp.dni.push_back({d, nr, nr});
            sp.pasma_dni.push_back(r);
            sp.dni.back().do_ = nr + 1;
        }, [] {
            // F5: the table itself, browsed plainly; the reading goes on.
            if (core::INKEY_TRAP(std::nullopt) == key::F5) przegladaj_paragony();
        });
        core::obszary().close();
        // The reserve covered the whole table. When the period used less than half of it, the
        // excess is given back.
        if (sp.pasma_dni.capacity() > 2 * sp.pasma_dni.size()) sp.pasma_dni.shrink_to_fit();
        const auto po_dacie = [](const DzienPasm& a, const DzienPasm& b) { return a.data < b.data; };
        // The stable sort keeps the stretches of one date in read order, and the lower_bound in
        // dnia needs the dates in order.
        if (!std::is_sorted(sp.dni.begin(), sp.dni.end(), po_dacie)) std::stable_sort(sp.dni.begin(), sp.dni.end(), po_dacie);
        for (const auto& [pasmo, suma] : sumy) {
            // The period totals use the same 7-wide right-aligned key as dnia.
            Przedzial& f = sp.pasma[core::pad_left(std::to_string(pasmo), 7)];
            f.ilosc += Decimal::whole(suma.ilosc);
            f.wartosc += Decimal::grosze(suma.wartosc);
        }
        sklepy.push_back(std::move(sp));
        return true;
    });
    if (wynik.zakonczona) {
        core::REST_EK(caly);
        return;
    }
    const auto d_od = *sys::Date::parse(od), d_do = *sys::Date::parse(do_);
    // The accessor chooses which band map each shop contributes, the period's or one day's; a null
    // gives an empty split. podzialy is refilled in row order.
    auto wiersze_sklepow = [&](const std::function<const std::map<std::string, Przedzial>*(const SklepParagonow&)>& pasma,
                               std::vector<Podzial>& podzialy) {
        std::vector<std::string> w;
        podzialy.clear();
        for (const auto& sk : sklepy) {
            const auto* pa = pasma(sk);
            podzialy.push_back(pa ? podziel(*pa, static_cast<long>(granica)) : Podzial{});
            w.push_back(" " + core::pad_right(sk.nazwa, 14).substr(0, 14) + kK + komorki_podzialu(podzialy.back()));
        }
        return w;
    };
    // Redraws the frame and both header lines, and shows a RAZEM line summed from all the splits
    // given.
    auto tlo_listy = [&](const std::string& tytul, const std::vector<Podzial>& podzialy, const std::string& pierwsza) {
        ekr.fill({1, 0, 23, 79}, ' ', tlo);
        core::SROD(1, tytul);
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        core::RAMKA(2, 0, 18, 79, ro);
        naglowek_podzialu(static_cast<long>(granica), 3, pierwsza);
        Podzial s;
        for (const auto& x : podzialy) s += x;
        ekr.put(20, 1, core::pad_right(" RAZEM", 15) + kK + komorki_podzialu(s), console::parse_colour("GR+/BG"));
    };
    std::vector<Podzial> podzialy;
    const std::string okres_t = " OKRES " + stock::data_pokaz(d_od) + " - " + stock::data_pokaz(d_do) + " ";
    const std::string pierwsza_sklepow = "     VEDUV       ";
    std::vector<std::string> w = wiersze_sklepow([](const SklepParagonow& s) { return &s.pasma; }, podzialy);
    tlo_listy(okres_t, podzialy, pierwsza_sklepow);
    core::PODPO(S("ENTER:Jeden dzień  :F7:Dni sklepu  :-+:Granica  :←→:Kolumna  :F10:Koniec"_mz));
    UkladListy u;
    u.gora = 5;
    u.lewa = 1;
    u.wierszy = 8;
    u.szerokosc = 78;
    u.kolor = "W+/B";
    u.kolumny = kolumny_podzialu(15, Porzadek::Lista);
    u.klawisze = {key::Enter, key::F7, '+', '-'};
    u.do_poz_wiersz = 16;
    u.do_poz_kolumna = 1;
    // Reads podzialy by reference, so after a '+' or '-' refill it sums the new splits.
    u.do_poz = [&](const std::vector<std::size_t>& ktore) {
        Podzial s;
        for (std::size_t i : ktore) s += podzialy[i];
        return core::pad_right(" Do poz.", 15) + kK + komorki_podzialu(s);
    };
    ListaAkcentowana lista(u, w);
    for (;;) {
        const int k = lista.przegladaj();
        if (k == key::Esc || k == key::F10) break;
        if (k == '+' || k == '-') {
            // The limit never goes below 1.
            if (k == '-' && granica <= 1) {
                core::SOUND(1400, 3);
                continue;
            }
            granica += k == '+' ? 1 : -1;
            lista.wiersze(wiersze_sklepow([](const SklepParagonow& s) { return &s.pasma; }, podzialy));
            tlo_listy(okres_t, podzialy, pierwsza_sklepow);
            continue;
        }
        // Saved so that either drill-down returns to the shop table as it was.
        core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
        if (k == key::Enter) {
            // D_STATYS: one day of all shops, "+" and "-" within the period.
            sys::Date dzien = d_od;
            for (;;) {
                std::vector<Podzial> pd;
                const std::string dt = dzien.text();
                std::vector<std::map<std::string, Przedzial>> dnia;
                for (const auto& sk : sklepy) dnia.push_back(sk.dnia(data_liczba(dt)));
                std::size_t ktory = 0;
                // ktory counts the calls, and wiersze_sklepow visits sklepy in the order dnia was
                // filled, so each shop gets its own day. Using pd instead of podzialy keeps the
                // main list's "Do poz." line intact.
                auto wd = wiersze_sklepow([&](const SklepParagonow&) { return &dnia[ktory++]; }, pd);
                tlo_listy(S(" DZIEŃ "_mz) + stock::data_pokaz(dzien) + " ", pd, pierwsza_sklepow);
                core::PODPO(S(":-+:Inny dzień  :←→:Kolumna  :F10:Powrót"_mz));
                std::vector<std::string> kopia = wd;
                // Any key other than '+' or '-' (Esc or F10) ends the day view.
                const int kd = lista_podzialu(kopia, pd, 15, Porzadek::Lista, {'+', '-'});
                if (kd == '+' || kd == '-') {
                    const sys::Date nowy = dzien.plus_days(kd == '+' ? 1 : -1);
                    // Moving outside the period beeps and keeps the day.
                    if (nowy < d_od || nowy > d_do)
                        core::SOUND(kd == '+' ? 3100 : 1400, 3);
                    else
                        dzien = nowy;
                    continue;
                }
                break;
            }
        } else if (!sklepy.empty()) {
            // P_SKLEP: the days of the shop under the cursor.
            const SklepParagonow& sk = sklepy[lista.biezacy()];
            std::vector<Podzial> pd;
            std::vector<std::string> wd;
            // Builds one row for every calendar day of the period; days without receipts are
            // included with empty splits.
            for (sys::Date d = d_od; d <= d_do; d = d.plus_days(1)) {
                pd.push_back(podziel(sk.dnia(data_liczba(d.text())), static_cast<long>(granica)));
                wd.push_back(stock::data_pokaz(d) + kK + komorki_podzialu(pd.back()));
            }
            tlo_listy(" " + sk.nazwa + " " + okres_t, pd, "   DATA     ");
            core::PODPO(S(":←→:Kolumna  :F10:Powrót"_mz));
            // The first column is 10 wide for the shown date and sorts ascending.
            lista_podzialu(wd, pd, 10, Porzadek::Rosnaco, {});
        }
        // Restores the main table's screen after either drill-down.
        core::REST_EK(pod);
    }
    core::REST_EK(caly);
}

}  // namespace torva::statistics
