// The review of a shop's sales documents (submenu 2 items 25 and 26): the
// documents of a buyer or of a period, a document's lines, its tax-audit
// marks and the confirmation date of a correction, the lines as they should
// be (the correcting invoice), the duplicate, the buyer's delivery file and
// the history of the e-invoice sendings.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torva::invoicing {

// The document current in the review: its FAKTURY header.
struct DokumentPrzegladu {
    std::uint32_t rekord = 0;
    char rodzaj = 'V';        // CZY_V
    std::string numer;        // trimmed
    sys::Date data;
    long odbiorca = 0;
    core::Decimal razem{0, 2};
    std::string nr_ksef;
    int sposob = 0;
    sys::Date termin;
    bool laczne = false;      // saved with equal goods summed
};

// One line of the document with the values it should have ("WINNO BYĆ");
// the two sets are equal until the operator changes the line.
struct LiniaPrzegladu {
    std::string nazwa, rodzajt, jednostka, kod, sww, pkwiu, jaka_cena;
    sys::Date data;
    core::Decimal ilosc{0, 3}, cena{0, 2}, rabat{0, 2};
    std::string vat;
    core::Decimal ilosc_{0, 3}, cena_{0, 2}, rabat_{0, 2};
    std::string vat_;
    // Changed when price, quantity or rate differ.
    bool zmieniona() const { return ilosc != ilosc_ || cena != cena_ || vat != vat_; }
    void przywroc() {
        ilosc_ = ilosc;
        cena_ = cena;
        rabat_ = rabat;
        vat_ = vat;
    }
};

// PRZEGLAD: "N" by buyer, any other letter by period.
void PRZEGLAD(std::string_view tryb);

// The document's lines as SZCZEG reads them from SPRZEDAZ (alias SPRZEDAZ):
// the rows of its kind, number and year whose buyer is the document's.
std::vector<LiniaPrzegladu> linie_dokumentu(const DokumentPrzegladu& d);

// The lines merged by name and price (equal goods summed on the invoice).
std::vector<LiniaPrzegladu> scalone(const std::vector<LiniaPrzegladu>& linie);

// The net unit price of the buyer's delivery file:
// ROUND(100 * (price - discount / quantity) / (100 + rate), 2); the discount
// counts only for a quantity above 0.
core::Decimal cena_netto_dla_odbiorcy(core::Decimal cena, core::Decimal rabat, core::Decimal ilosc,
                                      std::string_view stawka);

}  // namespace torva::invoicing
