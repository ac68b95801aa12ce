/*
 * Checks literals, operator precedence and each operator's rules for text, numbers, dates and
 * logicals in the expression language. Each case pairs an expression text with its expected value
 * against the fixture's fake table. The last test shows that .AND., .OR. and IIF skip operands
 * they do not need.
 */
#include <gtest/gtest.h>

#include "tests/xbase/expr_fixture.h"

namespace torva::xbase {
namespace {

using namespace testing_fixture;

// Strings take either quote character, so one string can hold the other quote. Numbers may have
// leading zeros or start with a period. Logical literals take T, Y, F or N in either case between
// periods.
TEST(ExprOperators, Literals) {
    check_cases({
        {"\"abc\"", C("abc")},
        {"'a\"b'", C("a\"b")},
        {"\"\"", C("")},
        {"12.50", N(12.5)},
        {".5", N(0.5)},
        {"007", N(7)},
        {".T.", L(true)},
        {".t.", L(true)},
        {".Y.", L(true)},
        {".F.", L(false)},
        {".n.", L(false)},
    });
}

// * and / bind tighter than + and -, and each level groups left: 10 - 4 - 3 is 3 and 100 / 10 / 5
// is 2. Unary signs may stack.
TEST(ExprOperators, Arithmetic) {
    check_cases({
        {"1 + 2 * 3", N(7)},
        {"(1 + 2) * 3", N(9)},
        {"10 - 4 - 3", N(3)},          // groups to the left
        {"100 / 10 / 5", N(2)},
        {"7 / 2", N(3.5)},
        {"-3 + 5", N(2)},
        {"- -3", N(3)},
        {"+4", N(4)},
        {"2 * -3", N(-6)},
        {"CENA * 2", N(7)},
        {"ILOSC + CENA", N(1)},
        {"ZERO + 1", N(1)},             // blank field is 0
        {"GWIAZDY + 1", N(1)},          // overflow stars are 0
        {"-CENA", N(-3.5)},
    });
}

// + joins text as it is. - moves the left operand's trailing blanks to the end: "ab  " - "cd "
// becomes "ab" + "cd " + "  ", which is seven bytes.
TEST(ExprOperators, TextConcatenation) {
    check_cases({
        {"\"ab\" + \"cd\"", C("abcd")},
        {"NAZWA + NUMER", C("Chleb     007")},
        {"NUMER + NAZWA + KOD", C("007Chleb       123")},
        {"NUMER + (NAZWA + KOD)", C("007Chleb       123")},
        {"\"ab  \" - \"cd \"", C("abcd   ")},   // the left's blanks move to the end
        {"NAZWA - NUMER", C("Chleb007     ")},
        {"\"ab\" - \"cd\"", C("abcd")},
        {"\"   \" - \"x\"", C("x   ")},
        {"NAZWA - NUMER + \"|\"", C("Chleb007     |")},
        {"\"\" + \"\"", C("")},
    });
}

// A number adds to a date in either order, by whole days. A date minus a date gives signed days:
// 31 in January plus 29 in February is 60. The empty date stays empty, and a result beyond the
// year 9999 becomes empty.
TEST(ExprOperators, DateArithmetic) {
    check_cases({
        {"DATA + 1", D("20240301")},           // past a leap day
        {"1 + DATA", D("20240301")},
        {"DATA - 60", D("20231231")},
        {"DATA + 1.9", D("20240301")},         // whole days only
        {"DATA - DOST->DATA", N(60)},
        {"DOST->DATA - DATA", N(-60)},
        {"DATA0 + 5", D("        ")},          // the empty date stays empty
        {"DATA0 - 5", D("        ")},
        {"DATA + 99999999", D("        ")},    // beyond the year 9999
        {"DTOS(DATA - 365)", C("20230301")},
    });
}

// = compares only as many bytes as the right operand has, so "ABCD" = "AB" and anything = "" are
// true, while == also needs equal lengths. The orderings use the same rule, so "ABC" <= "AB" is
// true because its first two bytes match.
TEST(ExprOperators, TextComparisonsFollowTheRightOperand) {
    check_cases({
        {"\"ABCD\" = \"AB\"", L(true)},    // right side decides the length
        {"\"AB\" = \"ABCD\"", L(false)},
        {"\"ABC\" = \"\"", L(true)},
        {"\"\" = \"ABC\"", L(false)},
        {"\"ABCD\" == \"AB\"", L(false)},  // exact
        {"\"AB\" == \"AB\"", L(true)},
        {"\"AB \" == \"AB\"", L(false)},   // trailing blanks count when exact
        {"\"ABCD\" <> \"AB\"", L(false)},
        {"\"ABCD\" != \"AC\"", L(true)},
        {"\"ABCD\" # \"AC\"", L(true)},
        {"\"AB\" < \"ABC\"", L(true)},
        {"\"ABC\" < \"AB\"", L(false)},
        {"\"ABC\" <= \"AB\"", L(true)},
        {"\"ABC\" > \"AB\"", L(false)},
        {"\"ABC\" >= \"AB\"", L(true)},
        {"\"B\" > \"ABC\"", L(true)},
        {"\"a\" > \"Z\"", L(true)},         // byte order
        {"CHR(128) > \"z\"", L(true)},      // bytes above 127 are unsigned
        {"NAZWA = \"Chleb\"", L(true)},
        {"NAZWA == \"Chleb\"", L(false)},
        {"TRIM(NAZWA) == \"Chleb\"", L(true)},
    });
}

// Numbers compare by value, the empty date sorts before any real date, and .F. sorts before .T.
TEST(ExprOperators, OtherComparisons) {
    check_cases({
        {"1 = 1", L(true)},
        {"1 == 1.0", L(true)},
        {"1 <> 2", L(true)},
        {"-1 < 0", L(true)},
        {"2 <= 2", L(true)},
        {"CENA > 3.49", L(true)},
        {"CENA >= 3.5", L(true)},
        {"DATA > DOST->DATA", L(true)},
        {"DATA0 < DOST->DATA", L(true)},     // the empty date is the smallest
        {"DATA0 = DATA0", L(true)},
        {"DATA == DATA - 0", L(true)},
        {".T. = .T.", L(true)},
        {".F. < .T.", L(true)},
        {"AKTYWNY <> BRAK", L(true)},
    });
}

// $ is true when the left text occurs within the right text. An empty left text gives false.
TEST(ExprOperators, ContainedIn) {
    check_cases({
        {"\"V\" $ \"Vv\"", L(true)},
        {"\"v\" $ \"Vv\"", L(true)},
        {"\"U\" $ \"Vv\"", L(false)},
        {"\" \" $ \"Vv\"", L(false)},
        {"\"Vv\" $ \"V\"", L(false)},
        {"\"\" $ \"abc\"", L(false)},    // nothing is not contained anywhere
        {"\"leb\" $ NAZWA", L(true)},
        {"NUMER $ \"000700\"", L(true)},
    });
}

// From tightest to loosest: relations, then ! or .NOT., then .AND., then .OR.; so !1 = 2 means !(1
// = 2). A period after a digit begins .AND. in 1=1.AND.2=2 but a fraction in 1.5.
TEST(ExprOperators, Logic) {
    check_cases({
        {".T. .AND. .F.", L(false)},
        {".T. .OR. .F.", L(true)},
        {".NOT. .T.", L(false)},
        {"!.T.", L(false)},
        {"!!.T.", L(true)},
        {".T. .OR. .T. .AND. .F.", L(true)},     // .AND. binds tighter
        {"(.T. .OR. .T.) .AND. .F.", L(false)},
        {"!.F. .AND. .F.", L(false)},            // ! binds tighter than .AND.
        {"!1 = 2", L(true)},                      // relations bind tighter than !
        {"1 + 1 = 2 .and. \"a\" $ \"abc\"", L(true)},
        {"AKTYWNY .AND. !BRAK", L(true)},
        {"CENA > 0 .AND. CENA > ILOSC", L(true)},
        {"1=1.AND.2=2", L(true)},                 // no blanks around the dots
        {"1.5=1.5", L(true)},
    });
}

// Operands that are not needed are not evaluated, so a guard protects the
// other branch.
TEST(ExprOperators, ShortCircuit) {
    // Each guarded branch divides by ZERO, a field that holds 0. These results hold only if that
    // branch is never evaluated.
    check_cases({
        {".F. .AND. 1 / ZERO > 0", L(false)},
        {".T. .OR. 1 / ZERO > 0", L(true)},
        {"IIF(ZERO = 0, 0, 1 / ZERO)", N(0)},
    });
}

}  // namespace
}  // namespace torva::xbase
