/*
 * Checks BEZ_ZER against a table of cases: without as_is a code is padded with blanks or cut to
 * exactly 13 characters, so an empty code gives 13 blanks; with as_is it comes back unchanged.
 */
#include <gtest/gtest.h>

#include "store/barcode_key.h"

namespace torva::store {
namespace {

TEST(StoreBarcodeKey, BezZerPadsOrCutsToThirteen) {
    struct Case {
        std::string code;
        bool as_is;
        std::string expected;
    } cases[] = {
        {"5900", false, "5900         "},
        {"5901234567890", false, "5901234567890"},
        {"59012345678901", false, "5901234567890"},
        {"", false, "             "},
        {"59012345678901", true, "59012345678901"},
        {"12", true, "12"},
    };
    for (const Case& c : cases) EXPECT_EQ(BEZ_ZER(c.code, c.as_is), c.expected) << c.code << " " << c.as_is;
}

}  // namespace
}  // namespace torva::store
