// Helpers shared by the loyalty routines (points, balances, gifts, the
// purchases of employees and members): their tables opened per action and
// the fields they read by name.
#pragma once

#include "core/decimal.h"
#include "xbase/table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::sales::lojalnosc {

using core::Decimal;

inline constexpr double kCzekaj = 5;  // seconds every open, lock and append may wait

// The tables one action opens, each in a work area of its own under its
// alias; every one is closed when the action ends.
class Otwarte {
public:
    Otwarte() = default;
    ~Otwarte();
    Otwarte(const Otwarte&) = delete;
    Otwarte& operator=(const Otwarte&) = delete;
    // Opens `plik` (directory and name without ".DBF") shared or exclusive,
    // with its index when its .CDX is there; `indeks` requires the index.
    // With `cicho` no dialogue and no message when it stays held. nullptr
    // when it could not be opened (the opening routine said why).
    xbase::Table* otworz(const std::string& plik, const std::string& alias, bool wspolnie, bool indeks = false,
                         bool cicho = false);
    void zamknij(const std::string& alias);

private:
    std::vector<std::string> aliasy_;
};

// A field's value by name: "" or 0 when the table has no such field.
std::string tekst(const xbase::Table& t, std::string_view pole);
Decimal liczba(const xbase::Table& t, std::string_view pole);
std::int64_t calkowita(const xbase::Table& t, std::string_view pole);
// Writes a whole number or a decimal into an N field (nothing when the
// table has no such field).
void ustaw(xbase::Table& t, std::string_view pole, std::int64_t wartosc);
void ustaw(xbase::Table& t, std::string_view pole, Decimal wartosc);
void ustaw(xbase::Table& t, std::string_view pole, std::string_view wartosc);

// A gift record of KARTY_NR: its register is blank.
bool prezent(const xbase::Table& karty_nr);
// The points of a KARTY_NR record: a gift's packed points
// (PUNKTY_W x 10000 + PUNKTY_S), a receipt's PUNKTY_W + PUNKTY_S.
std::int64_t punkty_rekordu(const xbase::Table& karty_nr);
// Gift points split into PUNKTY_W and PUNKTY_S.
void zapisz_punkty_prezentu(xbase::Table& karty_nr, std::int64_t punkty);

// Retries `proba` every 200 ms for up to `sekundy`.
bool probuj(double sekundy, const std::function<bool()>& proba);

}  // namespace torva::sales::lojalnosc
