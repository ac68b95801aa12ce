// KORVEL: the start of the run (station, rate set, shop), its progress line
// INFO/ODCZYT.KAS, the readout import of mode "F" with the turnover staged
// in OBROTY_A.DBF and applied afterwards, and the exit KORVEL$.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace torva::korvel {

// The rate set and the registers' rate string of start step 2: the current
// rates {"23", "8", "5", "4"} when PARAMETR.VAT_2010 is "*", else the old
// ones {"22", "7", "3", "4"}; the change date from TAB_VATU.QL (else
// "20110101"); "<r1>:<r2>:0:<r3>:<r4>:ZW:", or "<r1>:<r2>:<r3>:0:<r4>:ZW:"
// when the shop directory holds ZM_VAT.DBF (the registers' later layout).
struct Stawki {
    std::array<std::string, 4> stawki;
    std::string data_zmiany;
    std::string tekst;
};
Stawki stawki_korvela(bool vat_2010, bool zm_vat);

// A line of KORVEL's log BLEDY/KORVEL.LOG (date, time, the text); the run
// never shows a dialogue, so everything that goes wrong is said here.
void do_logu(std::string_view tekst);

// The whole run for the arguments {station, shop number, mode}; the exit
// status (0; 1 when the arguments or PARAMETR.DBF refuse the run).
int uruchom(const std::vector<std::string>& argumenty);

// The program: uruchom(), with an error that ends the run (a full or
// failing disk among them) told on the standard error and in the log, and
// exit status 1 for it.
int program(const std::vector<std::string>& argumenty);

}  // namespace torva::korvel
