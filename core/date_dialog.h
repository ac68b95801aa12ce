// The date dialog and the "+"/"-" keys of a date entry.
#pragma once

#include "core/dates.h"

#include <optional>
#include <string>
#include <string_view>

namespace torva::core {

// The date as the station shows it (FORMAT_DATY: "yyyy.mm.dd" or "dd.mm.yyyy").
std::string data_tekst(Date d);
std::optional<Date> data_z_tekstu(std::string_view text);

struct OpcjePlusData {
    std::string kolor_swieta = "R/W*";  // weekends and holidays
    std::string kolor = "B/W*";
    std::optional<Date> minimum;
    bool przyszlosc = false;            // "+" may pass today
    int wiersz = 3, kolumna = 14;       // where the date is written
};

// A "+" or "-" key on the date entry of the run state's XDATA: one day on or
// back (a beep and no change past today without the future flag, or below
// the minimum), then the date and its weekday name are written again.
// False for any other key.
bool PLUS_DATA(int key, const OpcjePlusData& opcje = {});

// The date dialog: a box with the title, the date entry ("+"/"-" change it
// by a day, digits overwrite) and its weekday name, red for free days.
// Enter takes the date into `data` (true); F10 or Esc leave it (false, and
// the caller sees Esc as the last key).
bool USTAL_DATE(Date& data, std::string_view tytul, bool przyszlosc = false);

}  // namespace torva::core
