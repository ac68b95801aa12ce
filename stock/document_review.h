// The review of a shop's documents: those of a period, or those of a period
// with one counterpart, with their lines and the goods summed over them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/decimal.h"

namespace torva::stock {

// One document of the review.
struct DokumentPrzegladu {
    std::uint32_t rekord = 0;  // record of DOWODY
    std::string ro, data, kontrahent, dowod, numer;
    std::string typ;           // "F-ra " VAT invoice, "R-k  " bill, else blanks
    core::Decimal przychod{0, 2}, rozchod{0, 2}, zaokraglenie{0, 2};
};

// The current shop's documents dated od..do_ (of the counterpart `kontrahent`
// when it is not empty) that carry a retail value of goods or packaging and
// a blank STER, by date. DOWODY is used under its alias when open, else
// opened shared and closed again.
std::vector<DokumentPrzegladu> dokumenty_okresu(const std::string& od, const std::string& do_,
                                                const std::string& kontrahent);

// PRZEGL5: "K" asks the counterpart first (WYKAZ_ODB2), "C" the period only;
// then the documents' list with ENTER on a document's lines (POZ_DOWOD) and
// F5 the goods of the listed documents (ZEST_D).
void PRZEGL5(std::string_view tryb);

}  // namespace torva::stock
