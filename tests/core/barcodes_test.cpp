/*
 * Tests KOD_KRESKOWY, which validates a barcode, and KOD_ELZAB, which checks a register code.
 * Recorder catches the message lines sent through ustaw_komunikaty, so each case can check whether
 * a message came and what its first line was.
 */
#include "core/barcodes.h"
#include "core/notices.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

// The hook is installed for the object's lifetime and cleared in its destructor. One Recorder per
// case keeps each case's messages apart.
struct Recorder {
    std::vector<std::vector<std::string>> seen;
    Recorder() {
        ustaw_komunikaty([this](const std::vector<std::string>& l) { seen.push_back(l); });
    }
    ~Recorder() { ustaw_komunikaty({}); }
};

TEST(KodKreskowy, Validation) {
    // With strict, "12345" fails and shows a message even though messages is false, while an empty
    // or blank code passes. A six-character code starting with 2 also passes under strict. A
    // thirteen-digit code starting with 20 needs no check digit. One starting with 29 fails until
    // it is cut to six digits, as "291234" shows.
    struct C { const char* code; bool messages; bool strict; bool want; const char* first_line; } cases[] = {
        {"5901234123457", false, false, true, nullptr},
        {"5901234123458", true, false, false, "Kod kreskowy nie jest"},
        {"96385074", false, false, true, nullptr},            // EAN-8
        {"96385075", false, false, false, nullptr},
        {"036000291452", false, false, true, nullptr},        // UPC-A
        {"", false, true, true, nullptr},
        {"   ", false, true, true, nullptr},
        {"12345", false, false, true, nullptr},               // short internal code
        {"0000", false, false, false, nullptr},               // value 0
        {"12345", false, true, false, "TO NIE JEST KOD KRESKOWY"},
        {"212345", false, true, true, nullptr},               // 6 characters beginning with "2"
        {"2912345", true, false, false, "Dla kodu wa\xA7onego nale\xA7y"},
        {"2912345678901", false, false, false, nullptr},      // weighed goods must be cut to 6 digits
        {"291234", false, false, true, nullptr},
        {"2012345678901", false, false, true, nullptr},       // in-store code: no check digit needed
        {"59012341234X7", false, false, false, nullptr},
        {"ABCDEFGH", false, false, false, nullptr},
    };
    for (auto& c : cases) {
        Recorder r;
        EXPECT_EQ(KOD_KRESKOWY(c.code, c.messages, c.strict), c.want) << c.code;
        if (c.first_line) {
            ASSERT_EQ(r.seen.size(), 1u) << c.code;
            EXPECT_EQ(r.seen[0][0], c.first_line) << c.code;
        } else {
            EXPECT_TRUE(r.seen.empty()) << c.code;
        }
    }
}

// The register check takes digits only, whatever their count; blanks around
// them are trimmed, blanks among them are not.
TEST(KodElzab, DigitsWithBlanksAroundOnly) {
    // Unlike KOD_KRESKOWY's rejected "0000", the single digit "0" passes here. A trailing blank
    // alone is trimmed, and a sign or decimal point is refused.
    struct C { const char* code; bool want; } cases[] = {
        {"5900000000011", true}, {"  123  ", true}, {"0", true},    {"123 ", true},
        {"12-34", false},        {"12A4", false},   {"", false},    {"    ", false},
        {"12 34", false},        {"+123", false},   {"1.5", false},
    };
    for (auto& c : cases) EXPECT_EQ(KOD_ELZAB(c.code), c.want) << "'" << c.code << "'";
}

}  // namespace
}  // namespace torva::core
