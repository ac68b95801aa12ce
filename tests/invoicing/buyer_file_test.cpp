// The net unit price of the buyer's delivery file, rounded once.
#include "invoicing/invoice_review.h"

#include <gtest/gtest.h>

namespace torva::invoicing {
namespace {

core::Decimal kwota_(const char* s) { return *core::Decimal::parse(s); }

TEST(BuyerFile, NetPriceAfterDiscountIsRoundedOnce) {
    struct Przypadek {
        const char *cena, *rabat, *ilosc, *stawka, *netto;
    } przypadki[] = {
        // 100 * (4.10 - 0.01 / 7) / 108 = 2869 / 756 = 3.79497 -> 3.79 (the
        // discount share cut to 0.0014 first would give 3.795 -> 3.80).
        {"4.10", "0.01", "7", "8", "3.79"},
        // 100 * (10.00 - 1.00 / 4) / 123 = 7.92683 -> 7.93.
        {"10.00", "1.00", "4", "23", "7.93"},
        // No discount: 100 * 12.30 / 123 = 10.00.
        {"12.30", "0", "2", "23", "10.00"},
        // A quantity of 0 or less ignores the discount: 100 * 10.80 / 108 = 10.00.
        {"10.80", "5.00", "-1", "8", "10.00"},
        // Exempt: no rate, 100 * (5.00 - 0.50 / 3) / 100 = 4.8333 -> 4.83.
        {"5.00", "0.50", "3", "ZW", "4.83"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.cena);
        EXPECT_EQ(cena_netto_dla_odbiorcy(kwota_(p.cena), kwota_(p.rabat), kwota_(p.ilosc), p.stawka), kwota_(p.netto));
    }
}

}  // namespace
}  // namespace torva::invoicing
