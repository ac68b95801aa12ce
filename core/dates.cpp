/*
 * Converts dates to and from yyyymmdd text, finds public holidays and names weekdays and months.
 * SWIETO checks a table of fixed days, then the day's distance from Easter Sunday as computed by
 * wielkanoc; dzien_wolny adds Saturday and Sunday. krok_daty holds the rule of the "+"/"-" keys
 * and takes today from its caller, so it reads no clock.
 */
#include "core/dates.h"

#include "core/text_helpers.h"
#include "sys/mazovia.h"

#include <cstdio>

namespace torva::core {
namespace {

using namespace std::chrono;
using namespace text::literals;

std::string cased(std::string_view name, std::optional<char> wielkosc) {
    if (!wielkosc) return std::string(name);
    if (*wielkosc == 'D' || *wielkosc == 'd') return mz_upper(name);
    return mz_lower(name);
}

bool fixed_holiday(unsigned m, unsigned d, int y) {
    // Month-day pairs that are holidays in every year.
    static constexpr unsigned kFixed[][2] = {{1, 1}, {5, 1}, {5, 3}, {8, 15}, {11, 1}, {11, 11}, {12, 25}, {12, 26}};
    for (auto& f : kFixed)
        if (f[0] == m && f[1] == d) return true;
    if (m == 1 && d == 6 && y >= 2011) return true;     // Epiphany
    if (m == 12 && d == 24 && y >= 2025) return true;   // Christmas Eve
    return false;
}

}  // namespace

std::string DTOS(Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

std::optional<Date> STOD(std::string_view s) {
    // Exactly eight digits: a sign, a blank or any other length fails.
    if (s.size() != 8) return std::nullopt;
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v[i] = s[i] - '0';
    }
    Date d{year{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3]}, month{static_cast<unsigned>(v[4] * 10 + v[5])},
           day{static_cast<unsigned>(v[6] * 10 + v[7])}};
    // Digits that form no real day, such as "20240230" or month 00, fail the ok() check.
    if (!d.ok()) return std::nullopt;
    return d;
}

Date wielkanoc(int y) {
    int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
    int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    int m = (a + 11 * h + 22 * l) / 451;
    // For 2024: a 10, b 20, h 4, l 5, m 0, so h + l - 7m + 114 = 123 gives month 123 / 31 = 3 and
    // day 123 % 31 + 1 = 31, Easter on 31 March.
    int mon = (h + l - 7 * m + 114) / 31, dd = (h + l - 7 * m + 114) % 31 + 1;
    return Date{year{y}, month{static_cast<unsigned>(mon)}, day{static_cast<unsigned>(dd)}};
}

bool SWIETO(Date d) {
    // An invalid date is never a holiday, and no Easter is computed for it.
    if (!d.ok()) return false;
    int y = static_cast<int>(d.year());
    if (fixed_holiday(static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()), y)) return true;
    sys_days easter{wielkanoc(y)};
    sys_days day_{d};
    auto diff = (day_ - easter).count();
    // Day 1 after Easter is its Monday and day 60 Corpus Christi: in 2024, 1 April and 30 May.
    return diff == 0 || diff == 1 || diff == 60;
}

bool SWIETO(std::string_view s) {
    auto d = STOD(s);
    return d && SWIETO(*d);
}

std::array<std::string, 7> DNI_T(std::optional<char> wielkosc, bool mnoga) {
    static const std::array<std::string_view, 7> kOne = {"Niedziela"_mz, "Poniedziałek"_mz, "Wtorek"_mz, "Środa"_mz,
                                                         "Czwartek"_mz,  "Piątek"_mz,       "Sobota"_mz};
    static const std::array<std::string_view, 7> kMany = {"Niedziele"_mz, "Poniedziałki"_mz, "Wtorki"_mz, "Środy"_mz,
                                                           "Czwartki"_mz,  "Piątki"_mz,       "Soboty"_mz};
    std::array<std::string, 7> out;
    for (int i = 0; i < 7; ++i) out[i] = cased(mnoga ? kMany[i] : kOne[i], wielkosc);
    return out;
}

std::string NAZWA_MC(int m, std::optional<char> wielkosc, bool dopelniacz) {
    static const std::array<std::string_view, 12> kNom = {
        "Styczeń"_mz, "Luty"_mz,     "Marzec"_mz,    "Kwiecień"_mz, "Maj"_mz,      "Czerwiec"_mz,
        "Lipiec"_mz,  "Sierpień"_mz, "Wrzesień"_mz,  "Październik"_mz, "Listopad"_mz, "Grudzień"_mz};
    static const std::array<std::string_view, 12> kGen = {
        "Stycznia"_mz, "Lutego"_mz,   "Marca"_mz,     "Kwietnia"_mz,    "Maja"_mz,      "Czerwca"_mz,
        "Lipca"_mz,    "Sierpnia"_mz, "Września"_mz,  "Października"_mz, "Listopada"_mz, "Grudnia"_mz};
    // A month outside 1..12 gives an empty name rather than reading past the tables.
    if (m < 1 || m > 12) return {};
    return cased(dopelniacz ? kGen[m - 1] : kNom[m - 1], wielkosc);
}

std::string NAZWA_MC(Date d, std::optional<char> wielkosc, bool dopelniacz) {
    if (!d.ok()) return {};
    return NAZWA_MC(static_cast<int>(static_cast<unsigned>(d.month())), wielkosc, dopelniacz);
}

std::string NAZWA_MC(std::string_view s, std::optional<char> wielkosc, bool dopelniacz) {
    auto d = STOD(s);
    return d ? NAZWA_MC(*d, wielkosc, dopelniacz) : std::string{};
}

std::optional<Date> krok_daty(char key, Date current, Date today, std::optional<Date> minimum, bool future) {
    sys_days cur{current};
    if (key == '-') {
        Date next{cur - days{1}};
        // Going back is limited only by a given minimum, which itself stays reachable; without one
        // "-" always steps.
        if (minimum && sys_days{next} < sys_days{*minimum}) return std::nullopt;
        return next;
    }
    if (key == '+') {
        // Without the future flag, "+" stops once the date is today or later, so today is the
        // furthest it reaches, and a date already beyond today cannot step further.
        if (!future && cur >= sys_days{today}) return std::nullopt;
        return Date{cur + days{1}};
    }
    // Any other key gives nothing, the same as a refused step.
    return std::nullopt;
}

bool dzien_wolny(Date d) {
    weekday w{sys_days{d}};
    return w == Saturday || w == Sunday || SWIETO(d);
}

}  // namespace torva::core
