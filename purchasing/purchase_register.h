// The purchase register of the sibling invoicing system ("FAKTURY"): the link
// to it that the supplier document screen and the manual documents check at
// their start, and the entry of a registered purchase invoice into its
// FAKTURY.DBF after the supplier is matched to its accounts and the operator
// has confirmed dates, amounts, payment and the VAT analysis.
#pragma once

#include "core/decimal.h"

#include <array>
#include <string>

namespace torva::purchasing {

// The link: the sibling's directory as the station's settings name it (empty
// when there is no active link), the operator's character there (the code of
// his record number in its OPERATOR.DBF) and its printing mode (SPOSOB.DBF).
struct LaczeFaktur {
    std::string katalog;
    char operator_ = ' ';
    std::string sposob;
    bool aktywne() const { return !katalog.empty(); }
};

// The link of the station (POLSKA.FAKTURY): active when that directory holds
// SPOSOB.DBF and an OPERATOR.DBF record whose NAZWISKO is the logged
// operator's name. A directory named without an active link is said in a
// message ("Nie ma Cię na liście operatorów" when only the operator is
// missing); `esc` tells whether such a message was closed with Esc.
LaczeFaktur LACZE_FAKTURY(bool* esc = nullptr);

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
void REJESTR_ZAKUPU(const LaczeFaktur& lacze, AnalizaVat& vat, const DokumentZakupu& dokument,
                    bool pytaj_rodzaj = true);

}  // namespace torva::purchasing
