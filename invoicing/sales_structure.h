// The sales structure by VAT rate (submenu 2 item 27): the net and tax sums
// of the current shop's sales documents of a period per rate, in two groups,
// either as the sales register counts them (invoices, individual customers)
// or as the tax-audit file does (register sales, simplified invoices).
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"
#include "invoicing/sales_register.h"

#include <array>
#include <string>
#include <vector>

namespace torva::invoicing {

enum class WidokStruktury { Rejestr, Jpk };

// The sums: [group][row] with rows 0 first rate, 1 second, 2 third,
// 3 fourth, 4 "0", 5 "ZW".
struct StrukturaSprzedazy {
    std::array<std::array<core::Decimal, 6>, 2> netto{}, vat{};
    std::array<std::string, 2> grupy;
};

// Sums the documents of the period into the view's two groups.
StrukturaSprzedazy policz_strukture(const std::vector<DokumentSprzedazy>& dokumenty, WidokStruktury widok,
                                    const sys::Date& od, const sys::Date& do_);

// The table rows as the screen and the printout show them (rate, the two
// groups' net and VAT, the total's net and VAT; the fourth rate's row only
// while the VAT table enables it), then the "Razem" row.
std::vector<std::string> wiersze_struktury(const StrukturaSprzedazy& s, const core::TabVatu& tab);

// STRUKTURA_SPRZEDAZY: the dialogue, the table on screen and F5 printing.
void STRUKTURA_SPRZEDAZY();

}  // namespace torva::invoicing
