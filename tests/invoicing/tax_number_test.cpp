// The tax-number check over the forms buyers' numbers come in.
#include "invoicing/tax_number.h"

#include <gtest/gtest.h>

namespace torva::invoicing {
namespace {

TEST(TaxNumber, Cases) {
    struct Przypadek {
        const char* numer;
        const char* rodzaj;
        bool dobry;
    };
    const Przypadek przypadki[] = {
        {"5260250274", "NIP", true},
        {"5260250275", "NIP", false},        // wrong check digit
        {"1234567890", "NIP", false},        // weighted sum leaves remainder 10
        {"526-025-02-74", "NIP", true},
        {"52-60-25-0274", "NIP", true},
        {"-5260250274-", "NIP", true},
        {"526 025 02 74", "NIP", false},     // a blank between digit groups
        {"  5260250274  ", "NIP", true},     // blanks around are trimmed
        {"PL5260250274", "NIP", true},
        {"PL5260250275", "NIP", false},
        {"PL 5260250274", "NIP", false},
        {"DE", "NIP", true},
        {"DEanything at all", "NIP", true},
        {"HR12345678901", "NIP", true},
        {"XI123456789", "NIP", true},
        {"GB123456789", "NIP", true},
        {"XX5260250274", "NIP", false},
        {"QQ5260250274", "NIP", false},
        {"A5260250274", "NIP", false},      // one letter and digits
        {"P", "NIP", false},
        {"526025027", "NIP", false},         // nine digits
        {"52602502744", "NIP", false},       // eleven digits
        {"", "NIP", false},
        {"5260250274", " NIP ", true},
        {"ANYTHING", "PESEL", true},         // other kinds are not checked
        {"", "REGON", true},
    };
    for (const auto& p : przypadki)
        EXPECT_EQ(POPRAWNY_NIP(p.numer, p.rodzaj), p.dobry) << '"' << p.numer << "\" " << p.rodzaj;
    EXPECT_TRUE(POPRAWNY_NIP("5260250274"));
}

}  // namespace
}  // namespace torva::invoicing
