// Dates: public holidays, weekday and month names, the "+"/"-" date keys.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace torva::core {

using Date = std::chrono::year_month_day;

// "yyyymmdd" of a date, and back (nothing for a text that is no valid date).
std::string DTOS(Date d);
std::optional<Date> STOD(std::string_view yyyymmdd);

// Easter Sunday of a year (Gregorian computus).
Date wielkanoc(int year);

// Is the day a public holiday? Fixed days, Epiphany (from 2011), Christmas Eve
// (from 2025), Easter Sunday and Monday and Corpus Christi of any year.
bool SWIETO(Date d);
bool SWIETO(std::string_view yyyymmdd);  // false for a text that is no date

// Weekday names from Sunday. Case "D"/"d": upper case; another letter: lower
// case; none: as written. `mnoga`: the plural forms.
std::array<std::string, 7> DNI_T(std::optional<char> wielkosc = std::nullopt, bool mnoga = false);

// Month name ("" without a month); `dopelniacz`: genitive ("Stycznia").
std::string NAZWA_MC(int month, std::optional<char> wielkosc = std::nullopt, bool dopelniacz = false);
std::string NAZWA_MC(Date d, std::optional<char> wielkosc = std::nullopt, bool dopelniacz = false);
std::string NAZWA_MC(std::string_view yyyymmdd, std::optional<char> wielkosc = std::nullopt,
                     bool dopelniacz = false);

// One "+" or "-" key on a date entry: the new date, or nothing when the key
// must beep and leave the date (below the minimum, or past today without the
// future flag).
std::optional<Date> krok_daty(char key, Date current, Date today, std::optional<Date> minimum, bool future);

// Is the day shown in the holiday colour (Saturday, Sunday or a holiday)?
bool dzien_wolny(Date d);

}  // namespace torva::core
