// The shop's goods-card browser " PRZEGLĄD KARTOTEK ": the cards of one shop
// chosen by one of fifteen selections, moved through 13 lines at a time,
// sought by code, barcode or name, shown in eleven views that each let one
// more card field be corrected, marked for price labels, and opened on their
// turnover card. Also the days of stock that a minimum or maximum covers and
// the supplier chooser.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::catalogue {

// Sales of an item in the window of `dni` days before a date.
struct OknoSprzedazy {
    int dni_ze_stanem = 0;
    core::Decimal sprzedano;
};

// What the browser takes from the subsystems above the catalogue; the
// program installs them. An empty entry is a function not available.
struct UslugiPrzegladu {
    std::function<int()> dni_sprzedazy;  // the sales period of the order settings
    std::function<OknoSprzedazy(xbase::Table& obrot, std::string_view kod, sys::Date data, int dni)> sprzedaz;
    std::function<std::string(bool tylko_zwroc)> producent;  // the producer chooser (writes KOD_PROD unless tylko_zwroc)
    std::function<void()> inne_kody;        // the card's extra barcodes
    std::function<bool()> blokada_cen;      // a price change waits for the current card (told to the operator)
    std::function<void()> analiza_marzy;    // selection 9
    std::function<void()> bez_sprzedazy;    // selection 14
};
void ustaw_uslugi_przegladu(UslugiPrzegladu u);
const UslugiPrzegladu& uslugi_przegladu();

// PRZEGL1: the browser of the current shop (ZMIENNE done). `dostawcy_sklepu`:
// the suppliers of the shop's directory, else the root's.
void PRZEGL1(bool dostawcy_sklepu = true);

// NA_ILE_DNI: the entry check of a minimum or maximum of the card `kod`
// (the turnover open under rs().OBROT): a negative quantity is refused, 0
// taken as it is; otherwise the days of sales that it covers are shown.
bool NA_ILE_DNI(std::string_view kod, core::Decimal ilosc, bool minimum);

// LISTA_DOSTAWCOW: the supplier chooser over the area DOSTAWCA; the chosen
// supplier stays current. False when the operator leaves.
bool LISTA_DOSTAWCOW();

// NA_DOLE: a selection item's hint on row 24 and its shaded title.
void NA_DOLE(int wiersz, int kolumna, int szerokosc, std::string_view tytul, std::string_view podpowiedz);

}  // namespace torva::catalogue
