// One goods card to one device: the goods record or the new price written
// through the register tools (ZTOWAR, ZCTOWAR), read back with OTOWAR when
// the verification switch is on, up to three attempts, with the tools'
// error texts and the sending's own messages.
#pragma once

#include "devices/goods_record.h"

#include <functional>
#include <string>
#include <vector>

namespace torva::devices {

enum class WynikWysylki {
    Przyjete,   // the device took the card (and gave it back alike)
    Pominiete,  // not taken; the flag stays and the next device goes on
    Stop,       // an error that ends the operation
};

// The verification switch: the file SPRAWDZ. in the working directory.
bool weryfikacja_wlaczona();

// Writes an input file anew in the shop directory: the header of the device
// slot, then each line (CRLF after every line).
// False when the file could not be written.
bool plik_wejscia(const std::string& katalog, const std::string& plik, int slot,
                  const std::vector<std::string>& linie);

// Reads the code's record back from a tool-served device (WEJSCIE2.TXT,
// OTOWAR.EXE into WYJSCIE.TXT, emptied first). 0 with the "$" line in
// `linia`; 202 or -1 (no "$" line) when the device does not have it;
// kZlyOdczyt when the line is not this code's record or its price cannot be
// read; another result of the run else. The sending's verification, the
// removal's check and the register menu's read all read through here.
int odczytaj_towar(const UrzadzenieKasowe& u, std::string_view kod, std::string& linia, const std::string& katalog);

// Is `linia` a goods record of `kod` (field 1 the same number) with a price
// (field 9) of whole grosze?
bool poprawny_odczyt(std::string_view linia, std::string_view kod);

// The new price of a card (its goods record in `rekord`) to one device.
// Shows its own messages; anything but Przyjete ends the price change.
WynikWysylki wyslij_cene(const UrzadzenieKasowe& u, const KartaKasy& k, const std::string& rekord,
                         const KontekstRekordu& kx, const std::string& katalog);

// The whole goods record to one device (items 1 and 2 of the register menu).
WynikWysylki wyslij_towar(const UrzadzenieKasowe& u, const KartaKasy& k, const std::string& rekord,
                          const KontekstRekordu& kx, const std::string& katalog);

// Deletes the goods of the codes from a tool-served device, one KTOWAR.EXE
// run a code, under the box "KASOWANIE TOWARÓW NA KASIE NR n". False after
// the first error (shown).
bool usun_towary(const UrzadzenieKasowe& u, const std::vector<std::string>& kody, const std::string& katalog);

// The deletion report of a tool-served register (DRUKRAP.EXE). A register in
// a receipt, with a printer problem, for no known reason or with another
// code is tried again up to five times, the operator stopping with Esc; one
// not in sale mode waits for Enter. False when it ends without the report.
bool raport_skasowan(const UrzadzenieKasowe& u, const std::string& katalog);
// The same for every tool-served register of the list.
bool raporty_skasowan(const ListyUrzadzen& l, const std::string& katalog);

// What follows a card sent to the registers: the label scales' part hooks
// in here (the current card is the shop's goods card under rs().KARTOTEKA).
void ustaw_wysylke_do_wag(std::function<void()> wysylka);
void po_wysylce_karty();

}  // namespace torva::devices
