// Two small views of a shop: the services sold in a period (the goods cards
// 5000 to 5010) and the receipts of a day above an amount, for a prize draw.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::statistics {

struct WierszUslugi {
    std::string data;
    core::Decimal ilosc{0, 3}, cena{0, 2}, wartosc{0, 2};
};
struct Usluga {
    std::string kod, nazwa;
    core::Decimal ilosc{0, 3}, wartosc{0, 2};
    std::vector<WierszUslugi> wiersze;  // with a quantity, by date
};

// The service cards (codes 5000 to 5010) of the current shop with a
// quantity in the period: each row's value is ROUND(ILOSC x CENA_D, 2).
std::optional<std::vector<Usluga>> uslugi(const sys::Date& od, const sys::Date& do_);

struct ParagonPromocji {
    std::string kasa, paragon;
    core::Decimal kwota{0, 2};
    std::uint32_t rekord = 0;  // its first history line
};

// The receipts of `dzien` in the history (consecutive lines of one register
// and receipt number) whose sum of lines with a blank STER is above `limit`,
// in register and receipt order. Nothing when the history cannot be opened.
std::optional<std::vector<ParagonPromocji>> paragony_powyzej(const sys::Date& dzien, const core::Decimal& limit);

// STATYS_USLUGI (F_USLUGI, SZCZ_US) and PROMOCJE (PROMO, ZMIENIAJ_DATE).
void STATYS_USLUGI();
void PROMOCJE();

}  // namespace torva::statistics
