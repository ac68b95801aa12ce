// " ODCZYT LISTY TOWARÓW Z KASY" of the register menu: goods read back from
// a register or price checker and compared with the shop's goods cards. One
// item or one group is read at once; the whole list of one device is handed
// to the unattended read-back program VESTRAND, whose results the background
// tick collects when the program has ended (`odbierz_odczyt`, installed by
// the device link's registration).
#pragma once

#include "core/run_state.h"

#include <string>
#include <string_view>

namespace torva::devices {

// The read; false when it was handed to VESTRAND (the register menu then
// leaves the session open for the collection), else true.
bool ODCZYT_TOW();

// Shows the differences table open in the selected work area: box "RÓŻNICE
// POMIĘDZY KASĄ NR. ..." with PLU, barcode, name and operation, the current
// row's description below. With a `sciezka` whose KASUJEMY.TXT exists, F2
// leaves and keeps the file; F10 or Esc leaves and erases it. `tryb` "2":
// the goods must be removed by hand.
void BRAKI_W_KASIE(std::string_view slot, bool flaga, std::string_view tryb = {}, const std::string& sciezka = {});

// Deletes the goods of <sciezka>KASUJEMY.TXT from the device after the
// operator agreed: the device's counters are cleared first and the deletion
// runs only when that succeeded.
void USUWAJ_ZBEDNE(const std::string& sciezka, std::string_view slot);

// Shows and erases <sciezka>KOMUNIK.QL (its text split into lines at ":");
// an empty file is only erased. True when the file was there.
bool PODAJ_KOMUNIKAT(const std::string& sciezka);

// The collection of a finished read-back by the background tick: the
// program's message (or, when it left none, that the read-back did not
// finish), the differences, the goods to delete, and the session closed.
void odbierz_odczyt(const core::RunState::ZadanieKorvel& zadanie);

// The read-back program: the setting TORVA_VESTRAND, default "vestrand"
// found on PATH.
std::string program_vestrand();

}  // namespace torva::devices
