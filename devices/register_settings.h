// Small operations of the register menu on an open session of the current
// shop: the register state checks the sending operations use (an open
// receipt, the goods counters, the printer still printing), and the
// registers' units of measure, the rings and the password of the register
// modem.
#pragma once

#include "devices/goods_record.h"

#include <cstdint>
#include <string>

namespace torva::devices {

// True when a register (slots 1-5) has a receipt open; a tool error is shown
// and counts as open.
bool WYSTAWIONO_PARAGON(const ListyUrzadzen& lista);

// Clears the goods counters of every tool-served register; false after the
// first error (shown).
bool CZYSC_LICZNIKI(const ListyUrzadzen& lista);

// Waits while the register prints: 0 once the printer is free, else the
// tool's error code, or kDrukarkaZajeta (tool_errors.h) when the printer
// stayed busy for kCzasDrukarki or the operator gave up (Esc or F10).
inline constexpr std::uint64_t kCzasDrukarki = 120'000;  // ms
inline constexpr std::uint64_t kKrokDrukarki = 2'000;    // ms between two questions
int STAN_DRUKARKI(int slot);

// " KOREKTA JEDNOSTEK MIARY ": the units of JEDNOSTK to every register.
void JEDN_ELZAB();
// " ZMIANA ILOŚCI DZWONKÓW ": the shop's DZWONKI to every register modem.
void USTAW_DZWONKI();
// " ZMIANA HASŁA KONTROLNEGO ": a new password of the register modem, sent
// to the registers and written into KONFIG and every station's driver file.
void USTAW_HASLO();

}  // namespace torva::devices
