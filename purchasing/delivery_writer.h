// The delivery file for an outside recipient of an issue document: its
// lines, and their way onto a medium as DOWODY.TXT.
#pragma once

#include "core/decimal.h"

#include <string>
#include <vector>

namespace torva::purchasing {

struct PozycjaWydania {
    std::string kod;      // barcode
    std::string sww;      // SWW symbol (documents dated 2002 or earlier)
    std::string pkwiu;    // PKWiU symbol
    std::string nazwa;
    std::string rodzaj;   // "T" goods, "O" packaging
    core::Decimal cena_z, cena_d;
    std::string ilosc;    // as typed on the document
    std::string vat;
};

struct DowodWydania {
    std::string skrot_sklepu;  // the issuing shop's short code
    std::string data;          // "yyyymmdd"
    std::string numer;
    std::string rodzaj;        // the document's kind letter
    std::string odbiorca;      // the recipient's exchange code
    std::vector<PozycjaWydania> pozycje;
};

// The file's line of one position.
std::string wiersz_wydania(const DowodWydania& d, const PozycjaWydania& p);

// Asks "Kopiować na nośnik dla" / "odbiorcy ( T/N )?" and puts the
// document's lines on the medium the operator chooses (through the
// station's <station>.TXT, erased afterwards). Nothing is asked when the
// recipient is a shop of the chain. True when the file went onto the medium.
bool DOWODY_DLA_ODBIORCY(const DowodWydania& d);

}  // namespace torva::purchasing
