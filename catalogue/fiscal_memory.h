// " ZAJĘTOŚĆ PAMIĘCI FISKALNEJ KAS" for the whole chain: from each shop's
// fiscal daily reports (RAP_FISK) the fiscal-memory records left per
// register, and on F2 the date by which each register's memory will be full
// at one record a day.
#pragma once

#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::catalogue {

// Capacity of a register's fiscal memory in records: 3018 for generation
// "1", else 2058; at most 1830 daily reports.
inline constexpr int kPamiecGeneracji1 = 3018;
inline constexpr int kPamiecInna = 2058;
inline constexpr int kLimitRaportow = 1830;

// The lines of one shop's registers from its open RAP_FISK: the latest
// report date's records, per register the smallest remaining count, as
// " " + register + " │ " + report no. + " │ " + record no. + " │ " +
// maximum + " │ " + remaining + " " (numbers 10 wide).
std::vector<std::string> linie_kas(xbase::Table& rap_fisk);

// The report over every shop of the shop list; `O_INFO_O_KASACH` is its
// shop list's key handler (redraws the frame, F2 the expected-end table).
void ZBIORCZE_INFO_O_KASACH();
int O_INFO_O_KASACH(int tryb, int pozycja, int wiersz);

}  // namespace torva::catalogue
