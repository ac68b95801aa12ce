// The register card definition KARTY.TXT, byte for byte, and the card code
// taken from a card number by the pattern.
#include "sales/customer_cards.h"

#include <gtest/gtest.h>

namespace torva::sales {
namespace {

// Each case must give exactly three "#" lines, the first carrying the shop number passed as 3,
// then its "$" line, with every line ended by CRLF. Discounts are written two wide, except digit
// 0's under bez_0, which is a bare 0.
TEST(KartyTxt, GoldenLines) {
    struct Przypadek {
        const char* nazwa;
        const char* wzor;
        std::array<int, 10> rabaty;
        bool bez_0;
        const char* linia;  // the "$" line
    };
    const Przypadek przypadki[] = {
        {"the default pattern", "209DDDDRNNNNN", {0, 5, 10, 15, 20, 25, 30, 35, 40, 45}, false,
         "$0\t3\t209\t3\t4\t7\t 0\t 5\t10\t15\t20\t25\t30\t35\t40\t45\t0\t0\t0\t0\t0\t0"},
        {"no expiry: offset and length 0", "2090RNNNNN   ", {3, 0, 0, 0, 0, 0, 0, 0, 0, 99}, false,
         "$0\t4\t2090\t0\t0\t4\t 3\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t99\t0\t0\t0\t0\t0\t0"},
        {"RABAT_0. sends digit 0 as 0 whatever RABAT1 holds", "209DDDDRNNNNN", {12, 5, 0, 0, 0, 0, 0, 0, 0, 0},
         true, "$0\t3\t209\t3\t4\t7\t0\t 5\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t0\t0\t0\t0\t0\t0"},
        {"issuer after blanks, group first", "R  44NNNNDDDD", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false,
         "$3\t2\t44\t9\t4\t0\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t0\t0\t0\t0\t0\t0"},
        {"no issuer", " DDDDRNNNNN  ", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false,
         "$0\t0\t\t1\t4\t5\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t 0\t0\t0\t0\t0\t0\t0"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        UstawieniaKart u{p.wzor, p.rabaty};
        EXPECT_EQ(tresc_karty_txt(3, u, p.bez_0), std::string("#3\r\n#\r\n#\r\n") + p.linia + "\r\n");
    }
}

// With 209DDDDRNNNNN and 2091226312345, the five N positions (characters 9 to 13) give 12345. A
// pattern without N gives an empty code, and so does a number too short to reach those positions.
TEST(KartyTxt, CardCodeIsTheNumberAtTheNPositions) {
    struct Przypadek {
        const char* wzor;
        const char* numer;
        const char* kod;
    };
    const Przypadek przypadki[] = {
        {"209DDDDRNNNNN", "2091226312345", "12345"},
        {"209NNNNNDDDDR", "2090004212263", "00042"},
        {"209DDDDR     ", "2091226312345", ""},
        {"209DDDDRNNNNN", "20912263", ""},  // a number too short for its code
    };
    // rozbierz_wzor parses the pattern, and kod_karty then reads the number at the positions that
    // result marks.
    for (const auto& p : przypadki) EXPECT_EQ(kod_karty(rozbierz_wzor(p.wzor), p.numer), p.kod) << p.wzor;
}

}  // namespace
}  // namespace torva::sales
