// Natural losses of a shop: loss groups (UBYTKI, each with its percent of
// the sales value), the goods groups assigned to them (STER1 of GRUPY) and
// the settlement of a period.
#pragma once

#include "core/decimal.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::stock {

struct GrupaUbytkow {
    std::string nazwa;
    core::Decimal procent{0, 4};
    core::Decimal sprzedaz{0, 2};
    core::Decimal kwota{0, 2};  // sprzedaz x procent / 100, to the grosz
};

struct KosztUbytkow {  // a cost document charged to natural losses
    std::string data, numer;
    core::Decimal zakup{0, 2}, detal{0, 2};
};

struct RozliczenieUbytkow {
    std::vector<GrupaUbytkow> grupy;  // in the order of UBYTKI
    core::Decimal sprzedaz{0, 2}, kwota{0, 2};
    std::vector<std::string> bez_grupy;  // codes of the cards sold without a goods group
    std::vector<KosztUbytkow> koszty;
    core::Decimal koszty_zakup{0, 2};
};

// The settlement of od..do_ ("yyyymmdd") for the current shop: the sales
// and returns rows (VEDUV, ZWROT) of the period summed per goods group into
// its loss group, and the cost documents (KOSZT) whose cost kind counts as
// natural losses. Nothing when a table cannot be opened.
std::optional<RozliczenieUbytkow> rozlicz_ubytki(const std::string& od, const std::string& do_);

// The current shop's loss groups (UBYTKI.DBF, made when missing) and the
// goods groups (GR_ROZNICE + GRUPY, STER1 added when missing) opened; an
// assignment pointing past the last loss group is cleared. False when a
// table cannot be opened or upgraded.
bool przygotuj_ubytki();

// POKAZ_UBYTKI: the period asked, the settlement shown, F5 prints it.
void POKAZ_UBYTKI();

// UBYTKI: the loss groups' list with their goods groups, adding and
// correcting loss groups, the cards without a known group and the settlement.
void UBYTKI();

}  // namespace torva::stock
