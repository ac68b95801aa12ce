// Sales of a period per goods group, supplier, producer or over the goods
// whose name holds a fragment, with each row's share of all sales and its
// returns.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::statistics {

enum class UkladSprzedazy { Grupy = 1, Dostawcy, Producenci, Fragment };

// A card with a sold quantity other than 0 (a line of the scratch table).
struct TowarSprzedazy {
    std::string kod, numer, dostawca, kod_prod, nazwa, kod_kasa;  // as stored on the card
    core::Decimal ilosc{0, 3}, wartosc{0, 2};
};

// A summary row: a group (NUMER), supplier (SKROT) or producer (KOD).
struct WierszSprzedazy {
    std::string klucz, nazwa;
    int pozycja = 0;  // running position (suppliers, producers)
    core::Decimal sprzedaz{0, 2}, zwroty{0, 2}, procent{0, 2};
    std::vector<TowarSprzedazy> towary;  // by value, highest first
};

struct SprzedazGrup {
    UkladSprzedazy uklad = UkladSprzedazy::Grupy;
    std::string fragment;
    std::vector<WierszSprzedazy> wiersze;  // those with sales or returns, in name order
    core::Decimal sprzedaz{0, 2}, zwroty{0, 2};
};

// The current shop's turnover from `od` to `do_`: counterpart "VEDUV" adds
// ROUND(ILOSC x CENA_D, 2) + ROZNICA to the card's value and ILOSC to its
// quantity, "ZWROT" takes ROUND(ILOSC x CENA_D, 2) off the row's returns.
// Groups of the fragment layout hold only the cards whose name has
// `fragment`. Nothing when a table cannot be opened.
std::optional<SprzedazGrup> policz_sprzedaz_grup(const sys::Date& od, const sys::Date& do_, UkladSprzedazy uklad,
                                                 const std::string& fragment = {});

// SPRZEDAZ_GRUPY: the period, the layout ("WYKONAĆ"), the summary
// (J_SPRZEDAZ), the goods of a row (POKAZ_SPRZEDAZ, TTT) and the prints
// (D_ZESTAWIENIE).
void SPRZEDAZ_GRUPY();

}  // namespace torva::statistics
