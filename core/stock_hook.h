// The running stock of a shop's stock operations (ZMIENIAJ_STANY) belongs to
// the stock subsystem, above the folders whose routines add and change
// stock-operation rows (the readout import, repricing, the device link's
// repricing, the repairs). They call it through this hook, which a program
// installs at its start.
#pragma once

#include <functional>
#include <string>

namespace torva::core {

struct OpcjeStanow {
    // The caller holds the table or record locks already: rows are written
    // without locking.
    bool bez_blokad = false;
    std::string obrot;  // alias of the stock-operation table; "" = the current shop's (OBROT)
    std::string maga;   // alias of the shop header; "" = the current shop's (MAGA)
};

// Recomputes STAN for the goods item of the current row of the stock
// operations, from that row on. True when every row that needed a new value
// got it; false when a row could not be locked (those rows are logged).
using ZmianaStanow = std::function<bool(const OpcjeStanow&)>;
void ustaw_zmiane_stanow(ZmianaStanow zmiana);
// Calls the installed routine; throws std::logic_error when none is installed.
bool zmien_stany(const OpcjeStanow& opcje = {});

// Carries the purchase price of the current receipt row of the current
// shop's stock operations onto the item's later sales (ZMIEN_ZAKUP of the
// stock subsystem), for a registration that corrected the price.
using ZmianaZakupu = std::function<void()>;
void ustaw_zmiane_zakupu(ZmianaZakupu zmiana);
// Calls the installed routine; throws std::logic_error when none is installed.
void zmien_zakup();

}  // namespace torva::core
