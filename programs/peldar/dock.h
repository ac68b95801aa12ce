// The dock collector's wire protocol (PELDAR).
//
// Words travel as text + CR: "CIPHER" (start block), "ACK", "NAK", "READ",
// "OVER".
//
// Line sent by the PC: the text (bytes of 0x80 and above, and a CR, which
// would end the line early, as blanks); when the
// text has 6 or more characters, the high and then the low byte of the 16-bit
// sum of its bytes; then CR. A sum byte equal to CR (0x0D) travels as 0x0E.
//
// Line received from the dock: position byte (0..9, wrapping), data, the low
// and then the high byte of the sum of the position byte and the data (0x0D
// again as 0x0E), CR. The dock ends the data with a terminator byte, which is
// not stored: the data file gets the bytes from the second up to the one
// before the last summed byte. A received line has room for 196 bytes.
//
// The dock runs at 115200 or 38400 baud; the speed is found (and a dock at
// 38400 reprogrammed to 115200) before every transfer.
#pragma once

#include "programs/peldar/session.h"

#include <string>
#include <string_view>

namespace torva::peldar {

inline constexpr std::size_t kDockLineRoom = 196;
inline constexpr int kDockTries = 5;

std::string ZBUDUJ_LINIE(std::string_view text);

enum class LineCheck { Ok, BadPosition, BadSum };
// Checks a received line (without its CR) against the expected position.
LineCheck SPRAWDZ_LINIE(std::string_view line, int expected_position);
// The bytes of a good line that go to the data file.
std::string line_data(std::string_view line);

// Finds the dock's speed and leaves port and dock at 115200.
// True when the dock echoed at either speed.
bool UZGODNIJ_PREDKOSC(Session& s);

// "CIPHER" until the dock answers "ACK" (5 tries).
bool BLOK_STARTOWY(Session& s);

// Sends the team file (task 1) or the goods base (task 3) line by line.
bool WYSLIJ_PLIK(Session& s);

// Asks the dock for a page and receives it into the data file; runs
// `s.sheet_received` after a complete page. True when the page is complete.
bool ODBIERZ_STRONE(Session& s);

}  // namespace torva::peldar
