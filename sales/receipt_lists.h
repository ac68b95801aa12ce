// The receipt views of one shop over its receipt history HISTORIA, run by
// the shop sales routine with the history, the goods cards and the code
// table open: a register's receipts of a day with the gaps in their fiscal
// numbering, the receipts that hold one goods item, and the lines of one
// receipt. The line of the history and the small helpers the invoicing and
// the returns share are here too.
#pragma once

#include "core/decimal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::sales {

// LISTA_PARAGONOW: the receipts of a register on the date (yyyymmdd), with
// the day's totals and the fiscal numbers missing; Enter shows a receipt.
void LISTA_PARAGONOW(const std::string& data);

// TOWAR_PARAGON: the receipts of the date that hold one goods item, asked
// by its code; Enter shows a receipt, "N" the item's sales by hour.
void TOWAR_PARAGON(const std::string& data);
// The same for an item given by its register code (the goods lists' Enter):
// its receipts of the date at once, with the history open (alias HISTORIA).
void TOWAR_PARAGON(const std::string& data, const std::string& kod_kasy);

// ELEMENTY_PARAGONU: the lines of the receipt of the history's current
// record (alias HISTORIA), that line highlighted.
void ELEMENTY_PARAGONU();

// One receipt line of the history (or of ZWROTY, which has its structure).
struct LiniaParagonu {
    std::uint32_t rekord = 0;
    std::string data, kasa, paragon, fiskalny, godzina, kod, plu, ster, numer_fa, data_fa, data_zw, vat;
    int pozycja = 0;
    core::Decimal ilosc{0, 3}, cena{0, 2}, wartosc{0, 2}, rabat{0, 2}, bez_rabatu{0, 2}, ilosc_zw{0, 3};
};
LiniaParagonu linia_historii(const xbase::Table& h);

// The lines of one receipt (date, register digit, receipt number as stored),
// in the order of the history's tag HISTORIA; with `fiskalny` only those of
// that fiscal number.
std::vector<LiniaParagonu> linie_paragonu(xbase::Table& h, const std::string& data, const std::string& kasa,
                                          const std::string& paragon, const std::string* fiskalny = nullptr);

// A register digit as the screens show it: "0" is register 10.
std::string kasa_pokaz(const std::string& kasa);
// A date "yyyymmdd" as the station shows it.
std::string data_pokaz(const std::string& data);

// A list in a window (rows gora..dol, columns lewa..prawa): Enter and the
// keys named end it with the item under the cursor; Esc and F10 end it
// with the key and the item too. An empty list shows one blank row.
struct WyborListy {
    int pozycja = 0;
    int klawisz = 0;
};
WyborListy wybierz_z_listy(int gora, int lewa, int dol, int prawa, const std::vector<std::string>& wiersze, int start,
                           const std::vector<int>& klawisze = {});

}  // namespace torva::sales
