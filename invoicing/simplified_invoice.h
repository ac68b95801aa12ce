// The simplified invoice: one customer's receipt on which the register
// printed the customer's tax number, registered for the tax registers
// without a printout (key F3 of the invoicing screen).
#pragma once

#include <cstdint>
#include <string>

namespace torva::invoicing {

// FAKTURA_UPROSZCZONA: true when the invoice was registered.
bool FAKTURA_UPROSZCZONA();

// SPRAWDZ_PARAGON_W_FAKTURACH: an earlier simplified invoice of the date,
// number and register (FAKTURY, alias FAKTURY); its tax number is put into
// `nip` when found. Its record, or 0.
std::uint32_t SPRAWDZ_PARAGON_W_FAKTURACH(const std::string& data, const std::string& numer,
                                          const std::string& kasa, std::string& nip);

}  // namespace torva::invoicing
