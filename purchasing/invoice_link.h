// The link of the goods documents to the sibling invoicing system "FAKTURY":
// its directory from the station's settings, the operator's number there
// and that system's printing mode.
#pragma once

#include <optional>
#include <string>

namespace torva::purchasing {

struct LaczeFaktur {
    std::string katalog;   // the directory as the settings name it; "" = no link
    std::string operator_nr;  // one character: the code of the operator's record number there
    std::string sposob;    // SPOSOB.SPOSOB, the printing mode
    bool aktywne() const { return !katalog.empty(); }
};

// Checks the link for the logged operator: the station's FAKTURY directory
// must hold SPOSOB.DBF and OPERATOR.DBF with a record whose NAZWISKO is the
// operator's name. Not on the list: "Nie ma Cię na liście operatorów" /
// "w systemie "FAKTURY""; a named directory without an active link: "Brak
// możliwości rejestracji" / "w systemie "FAKTURY"". The link (empty when not
// active) and the key that closed a message (0 when none was shown).
struct SprawdzenieLacza {
    LaczeFaktur lacze;
    int klawisz = 0;
};
SprawdzenieLacza SPRAWDZ_FAKTURY();

}  // namespace torva::purchasing
