// The correcting invoice (key F2 of the review's line view): the number,
// the printout with the lines before and after and the difference per rate,
// the save of its header and lines as one unit of work, and the e-invoice.
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"
#include "invoicing/einvoice_handover.h"
#include "invoicing/invoice_lines.h"
#include "invoicing/invoice_review.h"

#include <string>
#include <vector>

namespace torva::invoicing {

// One printed and saved row of a correction.
struct WierszKorekty {
    const LiniaPrzegladu* linia = nullptr;
    core::Decimal ilosc{0, 3}, cena{0, 2}, rabat{0, 2};
    std::string vat;
    core::Decimal wartosc{0, 2};   // the value the sums take
    core::Decimal podatek{0, 2};   // the line tax
};

// The figures of a correction of the changed lines. The after-values set
// the should-be discount of each line (0 for a zero value, the value when
// the saved discount is above it, else the saved discount).
struct RozliczenieKorekty {
    std::vector<WierszKorekty> przed, po;
    Sloty roznica;                     // gross differences per slot
    core::Decimal razem{0, 2};         // the gross difference (after - before)
    core::Decimal vat(int slot, const core::TabVatu& tab) const { return roznica.vat(slot, tab); }
    core::Decimal vat_razem(const core::TabVatu& tab) const;
};
RozliczenieKorekty rozlicz_korekte(std::vector<LiniaPrzegladu>& linie, const core::TabVatu& tab);

// PISZ_KORYGUJACA: the whole correction of document `d` (its FAKTURY record
// current) over its lines; the receipts' dates give its sale date. The
// should-be values are set back afterwards.
void PISZ_KORYGUJACA(const DokumentPrzegladu& d, std::vector<LiniaPrzegladu>& linie,
                     const std::vector<sys::Date>& paragony);

// What the last saved correction handed to the e-invoice writer.
const DaneEfaktury& ostatnia_korekta();

}  // namespace torva::invoicing
