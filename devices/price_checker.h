// The full replacement of a price checker's goods base (slots 8 and 9 of a
// shop): the cards checked first, then the checker reset, waited for and
// brought back to its speed, numbered, and given every card and additional
// barcode anew.
//
// The reset and the speed repair talk to the checker at 9600 baud through a
// configuration of their own: KONFIG_P.TXT (the checker's line of KONFIG.TXT
// at 9600, carrying the modem password, so readable by owner and group only)
// and SERWK_P.TXT (the service file naming it), both erased afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::devices {

// The checker answers the reset within this time, asked every kKrokResetu.
inline constexpr std::uint64_t kCzasResetu = 150'000;  // ms
inline constexpr std::uint64_t kKrokResetu = 2'000;    // ms

// " PODMIANA BAZY TOWAROWEJ SPRAWDZARKI" of the register menu.
void NAPRAW2_TOWARY();
bool NAPRAW_SPRAWDZARKE(int slot);
bool CZEKAJ_NA_RESET(int slot);
bool NAPRAW_PREDKOSC(int slot);

// The checker's device number as ONRKASY answers it in its output (field 1
// of the fourth line, blanks aside): digits of a number from 1 up to the
// largest an int holds; nothing for any other answer.
std::optional<std::string> numer_sprawdzarki(const std::vector<std::string>& wyjscie);

// The device line of KONFIG.TXT at 9600 baud: the speed part of its port
// field ("COM1:19200:MUX0:1") set to 9600, nothing else touched.
std::string linia_9600(std::string_view linia);
// The speed part of a device line's port field.
std::string predkosc_linii(std::string_view linia);

}  // namespace torva::devices
