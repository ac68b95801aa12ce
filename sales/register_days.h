// A shop's day of register sales reaches the head office two ways: read
// here from the registers (the readout import) or sent by the shop program
// in its data package (the merge), in either order, any number of times.
// One rule tells both ways whether the day's sales are already here, so
// that the day counts once:
// - a receipt line is here when the history holds its date, register,
//   receipt, time and position (whichever way brought it): it is never
//   stored again;
// - a day's stock and turnover are the package's when the shop's
//   register-sales document of that date (counterpart "VEDUV", kind "r",
//   under whatever number) is here and the turnover holds none of the
//   import's own rows of that date with a quantity: the lines the registers
//   give of that day then go to the history only. A merge that brings the
//   document of a day the import has read sets the import's rows of that
//   day to 0: the package's document replaces them.
// The import's own rows: TRESC "VEDUV", RO "r", document "  1", no line
// number (one per item, day and price). The end of day here keeps them as
// they are and numbers only the rows it adds.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace torva::xbase {
class Table;
}

namespace torva::sales {

// True when the turnover's current record is one of the import's own rows.
bool wiersz_odczytu(const xbase::Table& obrot);

// The dates ("yyyymmdd") whose register sales a shop package brought, by the
// rule above, from the shop's DOWODY.DBF and its turnover (`obrot`, the
// OB<n>.DBF file). Tables that are missing or do not open hold none.
std::set<std::string> dni_sprzedazy_z_paczki(const std::filesystem::path& dowody, const std::filesystem::path& obrot);

}  // namespace torva::sales
