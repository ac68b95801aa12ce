// Receipts chosen for an invoice: the operator picks a customer's receipts
// by number and register, leaves lines out, registers returns, complaints
// and cashier errors on them, and hands the selection (the run state's
// PARAGONY, REKORDY, DBF, RAZEM, XRABAT) to the invoice.
#pragma once

#include <functional>

namespace torva::sales {

// FAKTUROWANIE: the invoicing screen of the shop sales routine, on the
// layout that MALUJ_FAKTUROWANIE painted.
void FAKTUROWANIE();

// The layout of the invoicing screen: the operator's description as title,
// the table of the chosen lines, the box of the chosen receipts and the
// totals box.
void MALUJ_FAKTUROWANIE();

// The invoices the selection goes to, installed by the program: F2 the VAT
// invoice (with true when the chosen lines carry a discount), F3 the
// simplified invoice. Without them the keys say the function is not
// available.
struct Faktury {
    std::function<void(bool rabat)> faktura;
    std::function<void()> uproszczona;
};
void ustaw_faktury(Faktury f);

}  // namespace torva::sales
