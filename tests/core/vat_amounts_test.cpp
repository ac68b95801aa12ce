#include "core/vat_amounts.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

Decimal d_vat_amounts(std::string_view t) { return *Decimal::parse(t); }

// The tax within a gross amount, worked out by hand: half a grosz goes away
// from zero, a return (negative gross) mirrors a sale.
TEST(VatAmounts, VatInAGrossAmount) {
    const struct {
        const char *brutto, *stawka, *vat;
    } przypadki[] = {{"3.00", "23", "0.56"},  {"1.00", "23", "0.19"},   {"-1.00", "23", "-0.19"},
                     {"0.13", "4", "0.01"},   {"-0.13", "4", "-0.01"},  {"12.30", "23", "2.30"},
                     {"10.80", "8", "0.80"},  {"5.00", "0", "0.00"},    {"5.00", "7.5", "0.35"},
                     {"5.00", "-5", "0.00"}};
    for (const auto& p : przypadki)
        EXPECT_EQ(vat_w_brutto(d_vat_amounts(p.brutto), d_vat_amounts(p.stawka)).text(), p.vat) << p.brutto << " at " << p.stawka;
}

// CENA_NETTO by the label's rate, worked out by hand; a label that is no
// number leaves the gross.
TEST(VatAmounts, NetAmountOfAGrossOne) {
    const struct {
        const char *brutto, *stawka, *netto;
    } przypadki[] = {{"12.30", "23", "10.00"}, {"12.30", "ZW", "12.30"}, {"12.30", "", "12.30"},
                     {"0.13", " 4", "0.13"},   {"1.00", "8", "0.93"}};
    for (const auto& p : przypadki)
        EXPECT_EQ(CENA_NETTO(d_vat_amounts(p.brutto), p.stawka).text(), p.netto) << p.brutto << " at " << p.stawka;
}

}  // namespace
}  // namespace torva::core
