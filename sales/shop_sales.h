// The shop sales routine SKLEP_: the one entry through which the menus reach
// the sales operations of the current shop (ZMIENNE done, KASA_PORT built).
// It makes the shop's sales tables that are missing, brings the outdated ones
// to their current structure in the same call, lets an operator work on one
// work station at a time (the operator's work table ROB<n>, held exclusive),
// opens what the operations read and runs the operation of a code.
//
// The operations live in the modules that build them and join through
// ustaw_operacje_sklepu; a code without a routine says that the function is
// not available.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace torva::xbase {
class Table;
}

namespace torva::sales {

// An operation of the routine, run with every table of the routine open;
// `data` is the operation's date ("yyyymmdd").
using OperacjaSklepu = std::function<void(const std::string& data)>;

// Puts in the routine of an operation code ("1" .. "11"); an empty one takes
// it out again. Returns the routine the code had.
OperacjaSklepu ustaw_operacje_sklepu(std::string_view kod, OperacjaSklepu operacja);

// The shop indexing offered when the history's index stays missing (another
// station's indexing that does not end); installed by the program. Without
// it the routine only says that the shop needs indexing.
void ustaw_indeksowanie_sklepu(std::function<void()> indeksuj);

// The e-invoice test of the seller's address at the start of the invoicing
// (code "10"), over the current record of the shop's FIRMA; installed by the
// program. Without it every address passes.
void ustaw_test_adresu_sprzedawcy(std::function<bool(const xbase::Table& firma)> test);

// SKLEP_: runs operation `kod` for the current shop. With `pytaj_date` the
// codes that work on one day ("1", "3", "5", "7", "11") ask for the date;
// otherwise they take the run state's XDATA.
void SKLEP_(std::string_view kod, bool pytaj_date);

// The menu's form of the call: "<code>,T" (ask the date) or "<code>,F".
void SKLEP_(std::string_view argument);

// The name of the operator's work table in the shop directory: "ROB" and the
// operator's number.
std::string tabela_operatora();

}  // namespace torva::sales
