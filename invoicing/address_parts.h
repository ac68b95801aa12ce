// The parts of an address, a bank line and a contact line that the
// e-invoices want apart, and the free lines the printed invoices use built
// from them. Texts in the internal code page.
#pragma once

#include <string>
#include <string_view>

namespace torva::xbase {
class Table;
}

namespace torva::invoicing {

struct CzesciAdresu {
    std::string kod;      // postcode "99-999"
    std::string miejsce;  // town
    std::string ulica;    // street
    std::string dom;      // house number
    std::string lokal;    // flat number
    bool operator==(const CzesciAdresu&) const = default;
};

// EWYODREBNIJ_ADRES: the five parts read from a free address line, the
// starting values of the address form. Without a postcode the whole text
// is read for the street and the house.
CzesciAdresu EWYODREBNIJ_ADRES(std::string_view tekst);

// EFAKTURY_POLACZ_ADRES: postcode, a blank, the town, then ", " and the
// street when there is one, a blank and the house number, "/" and the flat
// when there is one (every part trimmed).
std::string EFAKTURY_POLACZ_ADRES(const CzesciAdresu& c);

// The completeness rule: postcode, town and house number filled and the
// joined line equal to the free address line (trimmed).
bool adres_kompletny(const CzesciAdresu& c, std::string_view adres);

// True while the e-invoices are on: KSEF_UST.DBF in the working directory.
bool efaktury_wlaczone();

// The five parts stored in the current record of `t`: the buyer's or the
// seller's (EKOD_P ...) or with `drugi` the recipient's (EKOD_P2 ...).
// A field the table lacks reads empty.
CzesciAdresu czesci_rekordu(const xbase::Table& t, bool drugi = false);

// EFAKTURY_POPRAWNY_ADRES over the current record of `t`: true while the
// e-invoices are off, else when its structured address is complete against
// its free field `pole`; with another field than ADRES (the recipient's
// parts against it) it is EFAKTURY_POPRAWNY_ADRES2.
bool poprawny_adres_rekordu(const xbase::Table& t, std::string_view pole = "ADRES");

struct CzesciBanku {
    std::string bank;
    std::string rachunek;
    bool operator==(const CzesciBanku&) const = default;
};

// EWYODREBNIJ_BANK over a free bank line: a run of at least 20 characters
// of digits (blanks inside allowed) is the account; the bank name is the
// text before it when the account starts after the third character, else
// the text after it.
CzesciBanku EWYODREBNIJ_BANK(std::string_view tekst);

// The free bank line: the name, a blank and the account, trimmed.
std::string linia_banku(const CzesciBanku& c);

// The free "other" line: "Tel.: " and the number, ", " when both are given,
// "Email: " and the address.
std::string linia_kontaktu(std::string_view telefon, std::string_view email);

}  // namespace torva::invoicing
