#include "core/goods_codes.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

// Every form of a number a field of the width may hold, whatever form it is
// asked in; a seek by each finds every card of the number.
TEST(FormyNumeru, EveryTextOfTheWidthThatIsTheNumber) {
    struct C {
        const char* tekst;
        int szer;
        std::vector<std::string> formy;
    } cases[] = {
        {"7", 3, {"  7", " 07", " 7 ", "007", "07 ", "7  "}},
        {"007", 3, {"  7", " 07", " 7 ", "007", "07 ", "7  "}},
        {" 70", 3, {" 70", "070", "70 "}},
        {"123", 3, {"123"}},
        {"0", 2, {" 0", "0 ", "00"}},
        {"AB", 3, {" AB", "AB "}},
        {"", 3, {"   "}},
        {"1234", 3, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formy_numeru(c.tekst, c.szer), c.formy) << "'" << c.tekst << "'";
        for (const auto& f : c.formy) EXPECT_TRUE(ten_sam_numer(f, c.tekst)) << "'" << f << "' of '" << c.tekst << "'";
    }
}

}  // namespace
}  // namespace torva::core
