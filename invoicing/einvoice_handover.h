// What an invoice hands to the e-invoice writer once its header is saved:
// its lines as written, the payment and the receipts it was made from, and
// for a correcting invoice the invoice it corrects. The sales invoice and
// the correcting invoice fill it; the writer reads nothing else of them.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace torva::invoicing {

// One line of the invoice as saved. Texts in the internal code page.
struct PozycjaEfaktury {
    std::string nazwa;   // trimmed
    std::string pkwiu;
    std::string jm;      // unit
    core::Decimal ilosc{0, 3};  // negative: a line of the state before a correction
    char rodzaj_ceny = 'D';     // 'D' gross, 'Z' net
    core::Decimal cena{0, 2};   // unit price (after the discount in the discount layout)
    core::Decimal wartosc{0, 2};
    std::string vat;     // the VAT label as stored: "23", "8", "0", "ZW"...
    bool opakowanie = false;  // returnable packaging: outside the VAT sale
};

struct ParagonEfaktury {
    std::string numer;   // empty: a sale date without a receipt number
    sys::Date data;
};

struct PlatnoscEfaktury {
    bool zaplacono = false;                  // 1: paid
    sys::Date data;                          // 2: payment date, or due date; empty when none
    std::string sposob;                      // 3: payment method text
    std::string znacznik;                    // 4: "OO", "MPP" or empty
    std::vector<std::string> informacje;     // 5: extra information texts
    std::string numer;                       // 6: number override, empty as a rule
    std::vector<ParagonEfaktury> paragony;   // 7: the receipts
    long odbiorca = 0;                       // 8: 0; -1 when the buyer's two extra lines name a
                                             //    separate recipient; else that buyer's record
};

struct KorektaEfaktury {
    std::string przyczyna;
    sys::Date data;        // date of the corrected invoice
    std::string numer;     // its number
    std::string nr_ksef;   // its national e-invoice number, may be empty
};

struct DaneEfaktury {
    std::vector<PozycjaEfaktury> pozycje;      // in the order written
    PlatnoscEfaktury platnosc;
    std::optional<KorektaEfaktury> korekta;    // a correcting invoice only
};

}  // namespace torva::invoicing
