// ZIREZU's own line link to a dock collector: the sheets of a stocktaking are
// read over a serial port with the dock's line protocol, and the modem
// transfer program LUNDIREX is waited for before the port is taken.
//
// A page line arrives as: position byte (0..9, the accepted lines modulo 10),
// data, low and high byte of the sum of every byte before them, CR; a sum
// byte 13 (CR) travels as 14. Control lines are "READ", "ACK", "NAK" and
// "OVER", each ended by CR. The dock ends each line's data with the byte 0x00;
// the reader keeps it: a full line of 108 characters stands in KOLEKTOR.RUX
// as 108 characters, 0x00, CR LF.
//
// The port is opened at 115200 8N1 whatever speed the caller passes (the
// serial layer's COM_* routines, devices/com_port.h); the UART's divisor is
// not written directly, as a DOS program did, since it only set 115200 again.
#pragma once

#include "stock/collector_sums.h"  // DODAJ_SUMY and the sum check of a line

#include <string>
#include <string_view>
#include <vector>

namespace torva::stock {

// Silence after which a reception gives up: 10 s without a byte.
inline constexpr int kCiszaKolektoraMs = 10000;

// With `proba` true: opens port COM<port>, sends "READ" and waits up to 1 s
// for any byte; true when one came (the port then stays open for the
// reception), false on a key press, a time-out or a port that does not open
// (the port closed; a key pressed stays to be read). With `proba` false:
// receives the sheets into KOLEKTOR.RUX of the shop directory (opening the
// port when no probe left it open); true when the collector ended with "OVER"
// twice; false on "NAK", on Esc or F10, and after 10 s without a byte (what came stays in the file, the port
// is closed).
bool ODCZYTAJ_KOLEKTOR(int port, int predkosc, bool proba);
// The same with the silence given (tests shorten it).
bool odczytaj_kolektor(int port, int predkosc, bool proba, int cisza_ms);

// Runs a collector's transfer program (PELDAR, PELDAR_U) in this station's
// terminal and waits for it; the screen it drew over is then shown again
// whole. Throws sys::SysError when the program does not start.
void uruchom_program_kolektora(const std::vector<std::string>& polecenie);

// How a received line stands.
enum class StanLinii { Dobra, ZlaSuma, ZlaPozycja };
// Checks the sum first, then the position byte against the expected one; a
// good line advances the expected position (after 9 comes 0).
StanLinii sprawdz_linie(std::string_view linia);
// True when the line's sum and position byte are right.
bool POLICZ_SUMY(std::string_view linia);
// Expected position 0, for a new reception.
void zeruj_pozycje_kolektora();

// Waits for LUNDIREX to release OBSLUGA.QL of the working directory and
// erases it: at once when it is free, else every 200 ms for at most 15 s
// with a notice, then 500 ms more.
void KONIEC_LUNDIREXA();

}  // namespace torva::stock
