// A shop's day of register sales reaches the head office two ways: read
// here from the registers (the readout import) or sent by the shop program
// in its data package (the merge), in either order, any number of times,
// and the end of day here may post it in between. The rules below tell
// every way (the merge, ZIREZU's register reading and KORVEL's, KORVEL's
// staged turnover, the end of day) what is already here, so that each sale
// counts once in the card stock, the turnover and the documents:
//
// - A receipt line is here when the history holds its date, register,
//   receipt, time and position (whichever way brought it): it is never
//   stored again.
//
// - A day is the package's per register. The shop's register-sales
//   document of a date (counterpart "VEDUV", kind "r", under whatever
//   number) that a package brought holds the sales of the registers the
//   package covers that day: those of its receipt lines and of its
//   registers' day records (KASY, DOBY_VAT) of the date; a package that
//   shows none covers every register. The merge marks the document in
//   STER_1 (the change mark every record of a package carries; the end of
//   day here never sets it): "*" for every register, else the letter "@"
//   plus the registers 1 to 5 as bits (1 = "A", 2 = "B", 1 and 2 = "C").
//   The lines the registers give of a covered register go to the history
//   only. The other registers' lines of that day come in as any day's do:
//   the import's own rows of the day hold their sales alone (the merge
//   sets them to what the history holds of those registers, KORVEL's
//   staged turnover likewise), and the end of day here posts the whole day
//   into the package's document and lines, taking those rows over. (A
//   DOWODY without STER_1, which the shop indexing adds, tells a package's
//   day, for every register, by the turnover holding none of the import's
//   own rows of that date with a quantity.)
//
// - The card stock (ILOSCK2) is known here per shop up to a date: the shop
//   header's DATA_STAN, the last day of sales of the last package whose
//   cards were taken. A package's goods cards carry the stock as the shop
//   had it when it built the package: after every sale of the days before
//   its last day of sales (the latest date of its receipt lines, else of its
//   hourly records) and that day's sales of the registers it covers (with
//   whatever else the shop did to its stock). They are newer than what is
//   known here when that day is not before DATA_STAN; then they are taken,
//   less what the history here holds sold after them (the lines of later
//   days, and of that day the lines of the registers the package does not
//   cover, or, when it carries the day's receipts without its document,
//   the day's lines its receipts do not hold), and DATA_STAN becomes that
//   day (never what a package's header says beyond it: such a header is
//   corrected, and logged). An older package's cards keep the stock here
//   (a card new here takes the package's) and DATA_STAN stays: its days are
//   all before DATA_STAN, so their sales are in the stock here once
//   already, and its documents and receipts come in as any do. A package
//   whose last day is before the last day of sales here is named to the
//   operator and in the log.
//   A receipt line read here of a day before DATA_STAN, or of a register
//   the package's day covers, leaves the card stock alone; any other lowers
//   it (the end of day here moves it by what its posting changes).
//
// The import's own rows: TRESC "VEDUV", RO "r", document "  1", no line
// number (one per item, day and price). The end of day here keeps them as
// they are and numbers only the rows it adds.
#pragma once

#include "core/decimal.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace torva::xbase {
class Table;
}

namespace torva::sales {

// True when the turnover's current record is one of the import's own rows.
bool wiersz_odczytu(const xbase::Table& obrot);

// True when the current DOWODY record is a register-sales document (counterpart
// "VEDUV", kind "r"); `oznacz_z_paczki` gives it the package's mark.
bool dokument_sprzedazy(const xbase::Table& dowody);
void oznacz_z_paczki(xbase::Table& dowody, const std::set<int>& kasy = {});

// The registers a day of a package is the package's for.
struct DzienPaczki {
    std::string dowod;       // the register-sales document's number (DOWOD)
    bool wszystkie = true;   // every register
    std::set<int> kasy;      // else these (1 to 5)
    bool obejmuje(int kasa) const { return wszystkie || kasy.count(kasa) > 0; }
};
using DniPaczki = std::map<std::string, DzienPaczki>;  // by date "yyyymmdd"

// True when the line of register `kasa` of `data` is the package's.
bool z_paczki(const DniPaczki& dni, const std::string& data, int kasa);

// The package's mark for the registers covered (none: every register), and
// the registers a document's STER_1 names (nothing when it is no package's).
std::string znak_paczki(const std::set<int>& kasy);
std::optional<DzienPaczki> dzien_ze_znaku(std::string_view znak);
// The register a history record's KASA names (its last digit, "0" = 10).
int numer_kasy(std::string_view kasa);

// The register-sales documents a shop package brought, by the rule above,
// by date, of `data` alone when it is given. From the shop's open DOWODY
// and its turnover (`obrot`, needed only for a DOWODY without STER_1);
// their orders and records are given back.
DniPaczki dokumenty_z_paczki(xbase::Table& dowody, xbase::Table* obrot, const std::string& data = {});

// The same days from the shop's DOWODY.DBF and its turnover (the OB<n>.DBF
// file). Tables that are missing or do not open hold none.
DniPaczki dni_sprzedazy_z_paczki(const std::filesystem::path& dowody, const std::filesystem::path& obrot);

// The day up to which the goods cards hold the register sales (DATA_STAN of
// the shop header XX<n>.DBF, "yyyymmdd"). Empty when the header has none or
// does not open.
std::string data_stanu_kart(const std::filesystem::path& naglowek);

// The last day of sales here for the shop: the later of DATA_STAN and the
// latest date of the shop's open history (its order and record given back).
std::string ostatni_dzien_sprzedazy_tutaj(xbase::Table& historia, const std::string& data_stanu);

// True when a package whose last day of sales is `dzien_paczki` brings
// cards newer than what is known here (`data_stanu`, DATA_STAN).
bool karty_paczki_nowsze(const std::string& dzien_paczki, const std::string& data_stanu);

// What the history here holds sold after a package's cards of `dzien` that
// cover the registers of `pokrycie`, by card code (KOD trimmed): the lines
// of later days, and of that day those of the registers not covered; when
// the package carries the day's receipts without its register-sales
// document (built before the shop's day ended), those of that day's lines
// that its receipts (`linie`, by klucz_linii) do not hold. From the shop's open history (its order and
// record given back).
std::map<std::string, core::Decimal> sprzedaz_po_kartach_paczki(xbase::Table& historia, const std::string& dzien,
                                                                 const DzienPaczki& pokrycie,
                                                                 const std::set<std::string>* linie = nullptr);
// A receipt line's identity (date, register, receipt, time, position) from
// the current record of a history table.
std::string klucz_linii(const xbase::Table& historia);

// True when a receipt line of register `kasa` of `data` is in the card stock
// already (DATA_STAN later, or the package's day for that register).
bool sprzedaz_w_kartach(const std::string& data, int kasa, const std::string& data_stanu, const DniPaczki& dni);

// What the history holds of `data` for the registers the package's day does
// not cover: quantities of the lines with a goods card by card code and
// price (KOD as the turnover holds it, right-aligned in 5, + CENA as
// STR(CENA,8,2)); the registers seen. From the shop's open history (its
// order and record given back).
struct SprzedazKas {
    std::map<std::string, core::Decimal> ilosci;
    std::set<int> kasy;
};
SprzedazKas sprzedaz_kas_spoza_paczki(xbase::Table& historia, const std::string& data, const DzienPaczki& dzien);

}  // namespace torva::sales
