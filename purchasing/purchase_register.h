// The purchase register of the sibling invoicing system ("FAKTURY"): the
// entry of a registered purchase invoice into its FAKTURY.DBF after the
// supplier is matched to its accounts and the operator has confirmed dates,
// amounts, payment and the VAT analysis. The link is checked by
// SPRAWDZ_FAKTURY (purchasing/invoice_link.h).
#pragma once

#include "core/decimal.h"
#include "purchasing/document_registration.h"
#include "purchasing/invoice_link.h"

#include <array>
#include <string>

namespace torva::purchasing {

// The VAT analysis of a document: net and VAT per slot.
enum SlotVat : int { kVat1, kVat2, kVat3, kVat0, kVatZw, kPozaVat, kVat4 };
struct AnalizaVat {
    std::array<core::Decimal, 7> netto{}, vat{};
};

// The registered document the entry is made for.
struct DokumentZakupu {
    std::string numer;       // the supplier's document number
    std::string pelny_nr;    // its full number
    std::string data;        // the document date, "yyyymmdd"
    std::string dostawca;    // the own supplier's short code (SKROT)
    std::string tabela_dostawcow = "DOSTAWCA";  // its table (file without extension)
};

// The entry: the kind asked (a delivery note is never entered; without
// asking it is a VAT invoice), the supplier matched by account or tax
// number, the dialog, the VAT window (its corrections go back into `vat`),
// the register and outlet, the daily position and the due date past
// weekends and holidays. The outcome is said in a message.
void REJESTRUJ_ZAKUP(const LaczeFaktur& lacze, AnalizaVat& vat, const DokumentZakupu& dokument,
                    bool pytaj_rodzaj = true);

// The entry of a document the registration has just written: its supplier
// (from the current shop's contractors for a shop with the other-shop flag,
// else the common ones), date, number, the full number as confirmed and the
// VAT sums of the registration. The follow-up of the position editor.
void REJESTRUJ_ZAKUP(const LaczeFaktur& lacze, const Dokument& dokument, const Rejestracja& wynik,
                    bool pytaj_rodzaj = true);

}  // namespace torva::purchasing
