// The VAT invoice from receipts (key F2 of the invoicing screen): the
// summing decision, the buyer, the number under the counter's lock, the
// payment, the options, the lines, the printout of every copy, the save as
// one unit during the first copy and the hand-over to the e-invoice writer.
#pragma once

#include "core/decimal.h"
#include "invoicing/einvoice_handover.h"

#include <functional>
#include <string>
#include <vector>

namespace torva::invoicing {

// FAKTURA: the whole dialogue over the run state's DBF, REKORDY and
// PARAGONY (the invoicing screen's selection); `rabat`: the discount layout.
void FAKTURA(bool rabat);

// CZY_LACZYC: whether equal goods are summed into one line (asks when
// summing changes the total); sets XSUMA_FAKTURY.
bool CZY_LACZYC();
core::Decimal XSUMA_FAKTURY();

// DRUKOWANIE: the last invoice was printed to the end.
bool DRUKOWANIE();

// KONF_DODATKOWE_INFO: the extra information on the invoices on or off
// (DOD_INF.QL in the working directory).
void KONF_DODATKOWE_INFO();

// What the last saved invoice handed to the e-invoice writer (which runs
// once the printing ends, whatever happened to the copies after the first).
const DaneEfaktury& ostatnia_efaktura();

}  // namespace torva::invoicing
