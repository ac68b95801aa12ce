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
//   under whatever number) carries the package's mark: STER_1 "*", the
//   change mark that every record of a package carries and that the merge
//   sets on the register-sales documents it brings; the end of day here
//   never sets it. The lines the registers give of that day then go to the
//   history only, and the end of day here posts the day into that document
//   and its lines. A merge that brings the document of a day the import has
//   read sets the import's rows of that day to 0: the package's document
//   replaces them. (A DOWODY without STER_1, which the shop indexing adds,
//   tells a package's day by the turnover holding none of the import's own
//   rows of that date with a quantity.)
// - the goods cards of a package carry the shop's stock (ILOSCK2) as the
//   shop had it when it built the package: every sale of a day before the
//   last day of sales the package carries (the latest date of its hourly
//   records and receipt lines) is in it, since the shop had read its
//   registers up to that day. The merge keeps that day in the shop header's
//   DATA_STAN (the date of the stock state); the import of an earlier day
//   stores its history, hours and turnover and leaves the card stock alone.
// The import's own rows: TRESC "VEDUV", RO "r", document "  1", no line
// number (one per item, day and price). The end of day here keeps them as
// they are and numbers only the rows it adds.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace torva::xbase {
class Table;
}

namespace torva::sales {

// True when the turnover's current record is one of the import's own rows.
bool wiersz_odczytu(const xbase::Table& obrot);

// True when the current DOWODY record is a register-sales document (counterpart
// "VEDUV", kind "r"); `oznacz_z_paczki` gives it the package's mark.
bool dokument_sprzedazy(const xbase::Table& dowody);
void oznacz_z_paczki(xbase::Table& dowody);

// The register-sales documents a shop package brought, by the rule above:
// their dates ("yyyymmdd") with the document's number (DOWOD), of `data`
// alone when it is given. From the shop's open DOWODY and its turnover
// (`obrot`, needed only for a DOWODY without STER_1); their orders and
// records are given back.
std::map<std::string, std::string> dokumenty_z_paczki(xbase::Table& dowody, xbase::Table* obrot,
                                                      const std::string& data = {});

// The same dates from the shop's DOWODY.DBF and its turnover (the OB<n>.DBF
// file). Tables that are missing or do not open hold none.
std::set<std::string> dni_sprzedazy_z_paczki(const std::filesystem::path& dowody, const std::filesystem::path& obrot);

// The day up to which the goods cards hold the register sales (DATA_STAN of
// the shop header XX<n>.DBF, "yyyymmdd"): the import of a day before it
// leaves the card stock alone. Empty when the header has none or does not open.
std::string data_stanu_kart(const std::filesystem::path& naglowek);

}  // namespace torva::sales
