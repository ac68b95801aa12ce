// The history of the sendings to the e-invoice service: the invoices of a
// period grouped by session, each session's invoices with their status and
// national number, sending again, copying numbers and fetching a session's
// confirmations.
#pragma once

#include "sys/clock.h"

#include <string>

namespace torva::xbase {
class Table;
}

namespace torva::invoicing {

// The screen over the FAKTURY records dated od..do_ (kind "U" left out).
void EFAKTURY_ANALIZA_KSEF(xbase::Table& faktury, sys::Date od, sys::Date do_, const std::string& nip);

}  // namespace torva::invoicing
