// The figures of a sales invoice made from receipts: the chosen receipt
// lines as the invoicing screen hands them over, the summing decision, the
// VAT slots with their taxes, the sale-date line and the invoice number.
// No screen and no table here.
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"
#include "sys/clock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::invoicing {

// One chosen receipt line: a DBF line with its history record.
struct LiniaParagonu {
    std::string paragon;          // columns 1-4
    bool wylaczona = false;       // "*" in column 5: left out everywhere
    std::string kod;              // columns 7-18, the register code as shown
    std::string skrot;            // columns 20-31
    core::Decimal ilosc{0, 3};    // columns 33-42
    core::Decimal cena{0, 2};     // columns 44-53: the unit price before discount
    core::Decimal rabat{0, 2};    // the last 9 columns
    std::uint32_t rekord = 0;     // the HISTORIA record
    core::Decimal wartosc() const { return (ilosc * cena).rounded(2); }
};

// The lines of the run state's DBF and REKORDY, in their order.
std::vector<LiniaParagonu> linie_paragonow(const std::vector<std::string>& dbf,
                                           const std::vector<std::uint32_t>& rekordy);

// The summing decision: the sum of the lines' rounded values against the sum
// of the rounded values of the groups of equal code and price.
struct Sumowanie {
    core::Decimal linie{0, 2};
    core::Decimal grupy{0, 2};
    bool rozne() const { return linie != grupy; }
};
Sumowanie porownaj_sumowanie(const std::vector<LiniaParagonu>& linie);

// The tax within a gross amount at the rate of a VAT label:
// ROUND(gross * rate / (100 + rate), 2) (core::vat_w_brutto); none for an
// exempt or empty label.
core::Decimal podatek(core::Decimal brutto, std::string_view stawka);

// The slots of the invoice's rates: 0..3 the VAT table's four rates, 4 the
// zero rate, 5 exempt; kBrak for an empty label (in the total only).
enum Slot : int { kStawka1 = 0, kStawka2, kStawka3, kStawka4, kZero, kZwolniona, kBrak };
// The slot of a VAT label: matched trimmed against the first, second,
// fourth and third rate, then "0"; a label holding "Z" is exempt.
Slot slot_stawki(std::string_view etykieta, const core::TabVatu& tab);

struct Sloty {
    std::array<core::Decimal, 6> brutto{core::Decimal(0, 2), core::Decimal(0, 2), core::Decimal(0, 2),
                                        core::Decimal(0, 2), core::Decimal(0, 2), core::Decimal(0, 2)};
    // The sums of the lines' own taxes, ROUND(rate * value / (100 + rate), 2)
    // each, per slot of the four rates.
    std::array<core::Decimal, 4> podatki_linii{core::Decimal(0, 2), core::Decimal(0, 2), core::Decimal(0, 2),
                                               core::Decimal(0, 2)};
    core::Decimal razem{0, 2};  // every value, empty labels included
    // The simplified invoice's slot taxes are the sums of its line taxes; a
    // VAT invoice's are taken from the slots' gross sums.
    bool vat_z_linii = false;
    void dodaj(std::string_view etykieta, core::Decimal wartosc, const core::TabVatu& tab);
    // The slot's tax (zero and exempt: 0).
    core::Decimal vat(int slot, const core::TabVatu& tab) const;
    core::Decimal netto(int slot, const core::TabVatu& tab) const { return brutto[slot] - vat(slot, tab); }
};

// The slots of the rate box in their printed order, those with a gross sum:
// first rate, the fourth when above 7, second, the fourth when below 7,
// third, zero, exempt.
std::vector<int> kolejnosc_ramki(const Sloty& s, const core::TabVatu& tab);

// SP_CIAGLA: the sale-date line from the receipts' dates.
std::string SP_CIAGLA(sys::Date faktura, const std::vector<sys::Date>& paragony);

// The dates of the run state's PARAGONY entries (part 2, "yyyymmdd").
std::vector<sys::Date> daty_paragonow(const std::vector<std::string>& paragony);

// The invoice number: the prefix (trimmed), "/" and the number; nullopt
// when it does not fit the 10 characters of the stored number.
std::optional<std::string> numer_faktury(std::string_view prefiks, long numer);

// "yyyy.mm.dd".
std::string data_kropki(sys::Date d);

}  // namespace torva::invoicing
