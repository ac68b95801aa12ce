// The VAT table: the labels of the four rate slots in force on a date, and the
// rate strings that the registers' tools read.
#pragma once

#include "core/run_state.h"

#include <optional>
#include <string>
#include <string_view>

namespace torva::core {

// The date from which the new rates hold: the content of `TAB_VATU.QL` in the
// working directory when it is a valid "yyyymmdd", else "20110101".
std::string data_zmiany_vat();

// The VAT table. Without a date: the new rates when the chain switch
// ZMIANA_VAT is on, else the old ones. With a date ("yyyymmdd"): the old rates
// before the change date, the new ones from it.
TabVatu U_TAB_VATU(std::optional<std::string_view> data = std::nullopt);

// The rate of the same slot before the change ("23" -> "22"); a rate of no
// slot comes back trimmed.
std::string S_VAT_2010(std::string_view stawka);

// "T1:T2:0:T3:T4:ZW:", the register rate string.
std::string stawki_tekst(const TabVatu& t);
// Contents of ELZAB.FIS ("1:VAT:" T1 ":" T2 ":0:" T3 ...) and of ELZABNOW.FIS
// (the 0 % rate after the third slot).
std::string elzab_fis(const TabVatu& t);
std::string elzabnow_fis(const TabVatu& t);

// Sets TAB_VATU and STAWKI of the run state from today's table and writes
// ELZAB.FIS and ELZABNOW.FIS in the working directory. False when a file
// cannot be written.
bool ustaw_stawki_vat();

}  // namespace torva::core
