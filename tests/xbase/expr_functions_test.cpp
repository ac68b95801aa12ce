/*
 * Checks the expression language's built-in functions and the functions registered at run time.
 * Each case pairs an expression text with the value it should give when compiled and evaluated
 * against the fixture's fake table. The cases show that table's fields: NAZWA is "Chleb" padded to
 * 10 bytes, NUMER is "007", KOD is "  123", CENA is 3.5, ILOSC is -2.5, DATA is 29 February 2024,
 * DATA0 is the empty date and RECNO() is 42. The registered-function suite adds its functions
 * once, before its first test, and each later compile sees the latest registration of a name.
 */
#include <gtest/gtest.h>

#include "tests/xbase/expr_fixture.h"

namespace torva::xbase {
namespace {

using namespace testing_fixture;

// STR rounds half away from zero to the given decimals and right-aligns the result in the given
// width, which defaults to 10 with no decimals. If the rounded text is wider than the width, the
// result is that many stars: 9.99 at one decimal becomes 10.0, which fills width 4 but not width
// 3. A result that rounds to zero has no sign, width 0 gives "", negative decimals act as 0, and
// blank or starred fields read as 0.
TEST(ExprFunctions, Str) {
    check_cases({
        {"STR(5)", C("         5")},               // 10 wide, no decimals
        {"STR(CENA, 9, 2)", C("     3.50")},
        {"STR(ILOSC, 8, 1)", C("    -2.5")},
        {"STR(2.5, 3)", C("  3")},                  // half away from zero
        {"STR(-2.5, 3)", C(" -3")},
        {"STR(2.675, 5, 2)", C(" 2.68")},
        {"STR(12345, 4)", C("****")},               // does not fit
        {"STR(-123, 3)", C("***")},
        {"STR(9.99, 4, 1)", C("10.0")},
        {"STR(9.99, 3, 1)", C("***")},
        {"STR(-0.001, 6, 2)", C("  0.00")},
        {"STR(1/3, 8, 5)", C(" 0.33333")},
        {"STR(7, 0)", C("")},
        {"STR(ZERO, 5, 0)", C("    0")},
        {"STR(GWIAZDY, 3)", C("  0")},
        {"STR(1, 3, -1)", C("  1")},
        {"STR(RECNO(), 7)", C("     42")},
    });
}

// DTOS gives YYYYMMDD, or eight blanks for the empty date; YEAR, MONTH and DAY of the empty date
// are all 0. DOST->DATA reads the DATA field through the DOST alias.
TEST(ExprFunctions, Dates) {
    check_cases({
        {"DTOS(DATA)", C("20240229")},
        {"DTOS(DATA0)", C("        ")},
        {"YEAR(DATA)", N(2024)},
        {"MONTH(DATA)", N(2)},
        {"DAY(DATA)", N(29)},
        {"YEAR(DATA0)", N(0)},
        {"MONTH(DATA0)", N(0)},
        {"DAY(DATA0)", N(0)},
        {"DTOS(DOST->DATA)", C("20231231")},
    });
}

// IIF returns the chosen branch whole, so a branch keeps its own length, and the result combines
// with later operators by that branch's type: IIF(1 > 2, 1, 2) * 10 is 2 * 10.
TEST(ExprFunctions, Iif) {
    check_cases({
        {"IIF(CENA > 0, \" \", \"*\")", C(" ")},
        {"IIF(CENA > 100, \" \", \"*\") + NUMER", C("*007")},
        {"IIF(.T., \"long\", \"s\")", C("long")},
        {"IIF(.F., \"long\", \"s\")", C("s")},
        {"IIF(AKTYWNY, 1, 2)", N(1)},
        {"IIF(BRAK, DATA, DATA0)", D("        ")},
        {"IIF(.T., .F., .T.)", L(false)},
        {"IIF(1 > 2, 1, 2) * 10", N(20)},
    });
}

// CHR drops the fraction and takes the argument modulo 256, so 65.9 gives "A" and 416 - 256 gives
// 160. VAL reads blanks, a sign, digits and one period, and stops at the first other byte, so
// "1,5" gives 1. Text with no leading number gives 0.
TEST(ExprFunctions, Conversions) {
    check_cases({
        {"CHR(65)", C("A")},
        {"CHR(160) == CHR(416)", L(true)},     // taken modulo 256
        {"CHR(65.9)", C("A")},
        {"VAL(\"12.5abc\")", N(12.5)},
        {"VAL(\"  -3\")", N(-3)},
        {"VAL(\"abc\")", N(0)},
        {"VAL(\"\")", N(0)},
        {"VAL(\"1,5\")", N(1)},
        {"VAL(\".25\")", N(0.25)},
        {"VAL(\"7.\")", N(7)},
        {"VAL(KOD)", N(123)},
        {"VAL(NUMER) + 1", N(8)},
        {"UPPER(\"abc Xyz 1\")", C("ABC XYZ 1")},
        {"UPPER(NAZWA)", C("CHLEB     ")},
    });
}

TEST(ExprFunctions, UpperLeavesPolishLettersAlone) {
    // Mazovia bytes above 127 (here ą and ż) are not ASCII letters.
    FakeTable table;
    // The two escaped bytes stand apart from "abc" because a \x escape would otherwise also take
    // the hex letters a, b and c.
    table.set("", "NAZWA", "\x86\xA7" "abc     ");
    check_cases({{"UPPER(NAZWA)", C("\x86\xA7" "ABC     ")}}, table);
}

// TRIM acts as RTRIM; trimming drops blanks from one or both ends, and an all-blank field trims to
// "".
TEST(ExprFunctions, Trimming) {
    check_cases({
        {"TRIM(NAZWA)", C("Chleb")},
        {"RTRIM(\"  a b  \")", C("  a b")},
        {"LTRIM(\"  a b  \")", C("a b  ")},
        {"ALLTRIM(\"  a b  \")", C("a b")},
        {"ALLTRIM(PUSTY)", C("")},
        {"TRIM(\"\")", C("")},
        {"LTRIM(KOD)", C("123")},
        {"TRIM(NAZWA) + \"|\"", C("Chleb|")},
    });
}

// SUBSTR counts from 1 and treats a start of 0 as 1. A negative start counts back from the end: -2
// on six bytes starts at byte 5, and -9 is clamped to byte 1. A start past the end, or a length of
// 0 or less, gives "". A length that runs past the end stops at the end.
TEST(ExprFunctions, Substrings) {
    check_cases({
        {"SUBSTR(\"abcdef\", 2, 3)", C("bcd")},
        {"SUBSTR(\"abcdef\", 4)", C("def")},
        {"SUBSTR(\"abcdef\", 0, 2)", C("ab")},      // 0 counts as 1
        {"SUBSTR(\"abcdef\", 6, 5)", C("f")},
        {"SUBSTR(\"abcdef\", 7)", C("")},           // past the end
        {"SUBSTR(\"abcdef\", 99, 2)", C("")},
        {"SUBSTR(\"abcdef\", -2)", C("ef")},        // from the end
        {"SUBSTR(\"abcdef\", -9, 2)", C("ab")},
        {"SUBSTR(\"abcdef\", 2, 0)", C("")},
        {"SUBSTR(\"abcdef\", 2, -1)", C("")},
        {"SUBSTR(\"\", 1, 1)", C("")},
        {"SUBS(NAZWA, 2, 3)", C("hle")},            // four-letter abbreviation
        {"substr(nazwa, 1, 1)", C("C")},
        {"LEFT(\"abcdef\", 2)", C("ab")},
        {"LEFT(\"abc\", 10)", C("abc")},
        {"LEFT(\"abc\", -1)", C("")},
        {"RIGHT(\"abcdef\", 2)", C("ef")},
        {"RIGHT(\"abc\", 10)", C("abc")},
        {"RIGHT(\"abc\", 0)", C("")},
    });
}

// PADL and PADR fill to the width with blanks, or with the first byte of the third argument if it
// is not empty. Text longer than the width is cut on the right by both functions. The last case
// builds 13 + 9 = 22 bytes.
TEST(ExprFunctions, Padding) {
    check_cases({
        {"PADL(\"12\", 5)", C("   12")},
        {"PADR(\"12\", 5)", C("12   ")},
        {"PADL(\"12\", 5, \"0\")", C("00012")},
        {"PADR(\"12\", 4, \"*-\")", C("12**")},      // first byte of the filler
        {"PADR(\"12\", 4, \"\")", C("12  ")},
        {"PADL(\"abcdef\", 3)", C("abc")},            // too long: cut on the right
        {"PADR(\"abcdef\", 3)", C("abc")},
        {"PADR(\"ab\", 0)", C("")},
        {"PADR(\"ab\", -4)", C("")},
        {"PADR(TRIM(NAZWA), 13) + STR(CENA, 9, 2)", C("Chleb             3.50")},
    });
}

// EMPTY is true for text made only of blanks and tabs, for zero, for the empty date and for .F.
TEST(ExprFunctions, EmptyDeletedRecno) {
    check_cases({
        {"EMPTY(PUSTY)", L(true)},
        {"EMPTY(NAZWA)", L(false)},
        {"EMPTY(\"\")", L(true)},
        {"EMPTY(CHR(9) + \" \")", L(true)},
        {"EMPTY(ZERO)", L(true)},
        {"EMPTY(CENA)", L(false)},
        {"EMPTY(DATA0)", L(true)},
        {"EMPTY(DATA)", L(false)},
        {"EMPTY(BRAK)", L(true)},
        {"EMPTY(AKTYWNY)", L(false)},
        {"!EMPTY(NUMER)", L(true)},
        {"DELETED()", L(false)},
        {"RECNO()", N(42)},
        {"RECNO() * 2", N(84)},
    });
    // Setting deleted0 on a fresh FakeTable makes DELETED() true, as the cases below check.
    FakeTable deleted;
    deleted.deleted0 = true;
    check_cases({{"DELETED()", L(true)}, {"!DELETED()", L(false)}}, deleted);
}

// Built-in names match in any case and may be cut to their first four letters.
TEST(ExprFunctions, Abbreviations) {
    check_cases({
        {"ALLT(\" x \")", C("x")},
        {"DELE()", L(false)},
        {"RECN()", N(42)},
        {"UPPE(\"a\")", C("A")},
        {"Mont(DATA)", N(2)},
    });
}

// The functions that the system adds by name.
class RegisteredFunctions : public ::testing::Test {
protected:
    // Runs once for the suite. The registered names are matched in any case: test_count is later
    // called as TEST_COUNT.
    static void SetUpTestSuite() {
        // Takes one or two arguments. It reverses the first text, then resizes it with blanks to
        // the second number, so "abc" with 4 gives "cba ".
        register_function("TEST_REVERSE", 1, 2, [](std::span<const Value> args) {
            std::string s(args[0].text.rbegin(), args[0].text.rend());
            if (args.size() > 1) s.resize(static_cast<std::size_t>(args[1].number), ' ');
            return Value::of_text(s);
        });
        // Declared Numeric, so TEST_COUNT() + "a" fails at compile time. It returns its argument
        // count, 0 to 3.
        register_function("test_count", 0, 3, [](std::span<const Value> args) {
            return Value::of_number(static_cast<double>(args.size()));
        }, ValueType::Numeric);
        // Has no declared type, which the tests show defaults to Char, yet it returns a number.
        register_function("TEST_LIAR", 0, 0, [](std::span<const Value>) { return Value::of_number(1); });
        // Its exception must pass through evaluate unchanged rather than become an ExprError.
        register_function("TEST_THROWS", 0, 0, [](std::span<const Value>) -> Value {
            throw std::runtime_error("refused");
        });
    }
};

// Arguments are evaluated before the call: "ab" + "c" arrives as "abc" and 2 + 2 arrives as 4.
TEST_F(RegisteredFunctions, CalledWithEvaluatedArguments) {
    check_cases({
        {"TEST_REVERSE(NUMER)", C("700")},
        {"test_reverse(\"ab\" + \"c\", 2 + 2)", C("cba ")},
        {"TEST_REVERSE(NUMER) + NAZWA", C("700Chleb     ")},
        {"TEST_COUNT()", N(0)},
        {"TEST_COUNT(1, \"a\", DATA)", N(3)},
        {"TEST_COUNT(1) + 1", N(2)},
    });
}

TEST_F(RegisteredFunctions, TheirTypeIsKnownAtCompileTime) {
    FakeTable table;
    EXPECT_THROW(Expression::compile("TEST_COUNT() + \"a\"", table), ExprError);
    EXPECT_EQ(Expression::compile("TEST_REVERSE(\"a\")", table).result_type(), ValueType::Char);
}

// The 1..2 argument range is checked when compiling, not when evaluating.
TEST_F(RegisteredFunctions, WrongArgumentCountIsAnError) {
    FakeTable table;
    EXPECT_THROW(Expression::compile("TEST_REVERSE()", table), ExprError);
    EXPECT_THROW(Expression::compile("TEST_REVERSE(1, 2, 3)", table), ExprError);
}

// Only built-in names accept the four-letter abbreviation.
TEST_F(RegisteredFunctions, NotAbbreviated) {
    FakeTable table;
    EXPECT_THROW(Expression::compile("TEST_REV(\"a\")", table), ExprError);
}

TEST_F(RegisteredFunctions, WrongResultTypeIsReportedWhenEvaluated) {
    FakeTable table;
    Expression e = Expression::compile("TEST_LIAR()", table);
    try {
        e.evaluate(table);
        FAIL() << "no error";
    } catch (const ExprError& err) {
        // The error points at column 1, where the call begins, and its text names the function.
        EXPECT_EQ(err.column(), 1);
        EXPECT_NE(err.problem().find("TEST_LIAR"), std::string::npos) << err.what();
    }
}

TEST_F(RegisteredFunctions, TheirExceptionsReachTheCaller) {
    FakeTable table;
    Expression e = Expression::compile("TEST_THROWS()", table);
    EXPECT_THROW(e.evaluate(table), std::runtime_error);
}

// Rejected: built-in names in any case, empty names, names with a blank or a leading digit, a
// minimum above the maximum, and an empty function object.
TEST_F(RegisteredFunctions, RegistrationRules) {
    auto fn = [](std::span<const Value>) { return Value::of_text(""); };
    EXPECT_THROW(register_function("SUBSTR", 1, 1, fn), std::invalid_argument);
    EXPECT_THROW(register_function("upper", 1, 1, fn), std::invalid_argument);
    EXPECT_THROW(register_function("", 1, 1, fn), std::invalid_argument);
    EXPECT_THROW(register_function("A B", 1, 1, fn), std::invalid_argument);
    EXPECT_THROW(register_function("9LIVES", 1, 1, fn), std::invalid_argument);
    EXPECT_THROW(register_function("TEST_RANGE", 2, 1, fn), std::invalid_argument);
    EXPECT_THROW(register_function("TEST_NONE", 0, 0, ExprFunction()), std::invalid_argument);
}

// Each compile binds the function registered at that moment, so the first expression still gives
// "1" after the name is registered again.
TEST_F(RegisteredFunctions, ReRegisteringReplacesForLaterCompiles) {
    FakeTable table;
    register_function("TEST_VERSION", 0, 0, [](std::span<const Value>) { return Value::of_text("1"); });
    Expression first = Expression::compile("TEST_VERSION()", table);
    register_function("TEST_VERSION", 0, 0, [](std::span<const Value>) { return Value::of_text("2"); });
    Expression second = Expression::compile("TEST_VERSION()", table);
    EXPECT_EQ(first.evaluate(table), C("1"));
    EXPECT_EQ(second.evaluate(table), C("2"));
}

}  // namespace
}  // namespace torva::xbase
