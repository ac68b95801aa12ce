// Helpers shared by the loyalty routines (points, balances, gifts, the
// purchases of employees and members): their tables opened per action and
// the fields they read by name.
#pragma once

#include "core/decimal.h"
#include "core/table_fields.h"
#include "sales/customer_cards.h"
#include "xbase/table.h"

#include <cstdint>
#include <functional>
#include <optional>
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
    ~Otwarte() noexcept(false);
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

// A field's whole number by name (cut toward zero; 0 when the table has no
// such field). The other field readers and writers are core/table_fields.h.
std::int64_t calkowita(const xbase::Table& t, std::string_view pole);

// The chain's card pattern taken apart; nothing without a readable CFGKART.
std::optional<WzorKarty> wzor_kart();
// A card number's code as the code column KOD of PUNKTY holds it (`szer` wide).
std::string kod_w_polu(const WzorKarty& w, std::string_view numer, std::size_t szer);

// A gift record of KARTY_NR: its register is blank.
bool prezent(const xbase::Table& karty_nr);
// The points of a KARTY_NR record: a gift's packed points
// (PUNKTY_W x 10000 + PUNKTY_S), a receipt's PUNKTY_W + PUNKTY_S.
std::int64_t punkty_rekordu(const xbase::Table& karty_nr);
// Gift points split into PUNKTY_W and PUNKTY_S.
void zapisz_punkty_prezentu(xbase::Table& karty_nr, std::int64_t punkty);

// A framed list at rows top..bottom, columns left..right: the heads on the
// first row inside, the rows under them, `stopka` (a totals row) on the
// last row inside. Returns the key that ended it, one of `klawisze` or
// Esc/F10, with the chosen row (0-based) in `wybor`; 0 for a key of
// `klawisze` on an empty list.
int lista(int top, int left, int bottom, int right, const std::string& naglowek,
          const std::vector<std::string>& wiersze, int& wybor, const std::vector<int>& klawisze,
          const std::string& stopka = "", const std::string& kolor = "W+/B");

// A question of message lines answered "T" (true) or anything else.
bool tak(const std::vector<std::string>& linie);

// Retries `proba` every 200 ms for up to `sekundy`.
bool probuj(double sekundy, const std::function<bool()>& proba);

}  // namespace torva::sales::lojalnosc
