// A shop's trading hours from its KONFIG.DBF: the day's opening and closing
// (working days, Saturdays, Sundays and holidays), and whether the shop may
// be called now.
#pragma once

#include "sys/clock.h"

#include <optional>
#include <string>

namespace torva::xbase {
class Table;
}

namespace torva::devices {

// An hour hh.mm of the settings (N5.2, "20.30") as seconds of the day: the
// whole hours x 3600 plus the fraction x 6000.
int sekundy_godziny(const xbase::Table& konfig, const char* pole);

struct GodzinyHandlu {
    int od = 0, do_ = 0;  // seconds of the day
};

// The trading hours of a day from the current record of an open KONFIG:
// GN_* on Sundays and holidays, GS_* on Saturdays, GP_* otherwise. Nothing
// when the trading hours were never set (STER not "*") or the day has no
// closing hour.
std::optional<GodzinyHandlu> godziny_handlu(const xbase::Table& konfig, sys::Date dzien);
// Whether the trading hours were set on the hours screen (STER "*").
bool godziny_ustawione(const xbase::Table& konfig);

// LACZYC_SKLEP: may the shop of the directory ("S_1/") be called now. True
// unless its trading hours are set and now lies outside the day's hours
// widened by 30 minutes on both sides, or the day has none. A shop whose
// KONFIG does not open may be called (the session then says why not).
bool LACZYC_SKLEP(const std::string& katalog);

}  // namespace torva::devices
