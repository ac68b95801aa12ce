/*
 * Tests Expression::compile against the fixture table without evaluating most results. It covers
 * the static result type of each construct, field lookup with or without an alias in any letter
 * case, keeping the source text exactly, and error reporting. Every compile error must be an
 * ExprError carrying the expression, a 1-based column and a problem message, and its what() text
 * must include the expression and "column N". Deep nesting of parentheses, unary operators,
 * multiplication or calls must be refused, while a long "+" chain must compile.
 */
#include <gtest/gtest.h>

#include "tests/xbase/expr_fixture.h"

namespace torva::xbase {
namespace {

using namespace testing_fixture;

TEST(ExprCompile, ResultTypes) {
    struct Case {
        const char* expression;
        ValueType type;
    };
    const Case cases[] = {
        {"NAZWA", ValueType::Char},
        {"CENA", ValueType::Numeric},
        {"DATA", ValueType::Date},
        {"AKTYWNY", ValueType::Logical},
        {"DTOS(DATA) + NUMER", ValueType::Char},
        {"DATA - DOST->DATA", ValueType::Numeric},
        {"DATA + 1", ValueType::Date},
        {"CENA > 0", ValueType::Logical},
        {"IIF(AKTYWNY, DATA, DATA0)", ValueType::Date},
        {"(((NUMER)))", ValueType::Char},
    };
    FakeTable table;
    for (const Case& c : cases)
        EXPECT_EQ(Expression::compile(c.expression, table).result_type(), c.type) << c.expression;
}

TEST(ExprCompile, FieldNames) {
    check_cases({
        {"nazwa", C("Chleb     ")},
        {"Numer", C("007")},
        {"DOST->SKROT", C("ABC   ")},
        {"dost->skrot", C("ABC   ")},
        {"DOST -> SKROT", C("ABC   ")},
        {"DOST->DATA", D("20231231")},
        {"DATA", D("20240229")},        // without an alias: the current table
        {"AKTYWNY", L(true)},
        {"BRAK", L(false)},
        {"CENA", N(3.5)},
        {"ILOSC", N(-2.5)},
    });
}

TEST(ExprCompile, KeepsItsText) {
    FakeTable table;
    EXPECT_EQ(Expression::compile("  NUMER + NAZWA ", table).text(), "  NUMER + NAZWA ");
}

// Every error names the expression, the column and what was wrong.
TEST(ExprCompile, ErrorsTellWhereAndWhat) {
    struct Case {
        const char* expression;
        int column;
        const char* problem;   // part of the message
    };
    // Columns are 1-based. At end of input they point one past the text: "   " gives 4 and "NAZWA
    // +" gives 8. Type mismatches point at the operator, for example column 7 for the "+" in
    // "NUMER + 1".
    const Case cases[] = {
        {"", 1, "empty expression"},
        {"   ", 4, "empty expression"},
        {"NAZWA +", 8, "unexpected end of expression"},
        {"NAZWA + + NUMER", 9, "unary + needs a number"},
        {"(NAZWA", 7, "expected \")\""},
        {"NAZWA)", 6, "unexpected \")\""},
        {"NAZWA NUMER", 7, "unexpected \"NUMER\""},
        {"\"abc", 1, "unterminated string"},
        {"'abc\"", 1, "unterminated string"},
        {"NAZWISKO", 1, "unknown field NAZWISKO"},
        {"NUMER + XX->SKROT", 9, "unknown field XX->SKROT"},
        {"DOST->", 7, "expected a field name"},
        {"FOO(1)", 1, "unknown function FOO"},
        {"SUB(\"a\", 1)", 1, "unknown function SUB"},   // under four letters
        {"SUBSTRING(\"a\", 1)", 1, "unknown function SUBSTRING"},
        {"NUMER + 1", 7, "type mismatch: C + N"},
        {"CENA - NAZWA", 6, "type mismatch: N - C"},
        {"1 - DATA", 3, "type mismatch: N - D"},
        {"DATA + DATA", 6, "type mismatch: D + D"},
        {"NAZWA * 2", 7, "type mismatch: C * N"},
        {"NAZWA = 1", 7, "type mismatch: C = N"},
        {"DATA < \"2024\"", 6, "type mismatch: D < C"},
        {"1 $ \"1\"", 3, "type mismatch: N $ C"},
        {"-NAZWA", 1, "unary - needs a number"},
        {"CENA .AND. .T.", 6, ".AND. needs a logical value"},
        {".T. .OR. 1", 5, ".OR. needs a logical value"},
        {"!NAZWA", 1, "! needs a logical value"},
        {"STR(NAZWA)", 5, "STR argument 1 must be N, not C"},
        {"SUBSTR(NAZWA, \"1\")", 15, "SUBSTR argument 2 must be N, not C"},
        {"DTOS(\"20240101\")", 6, "DTOS argument 1 must be D, not C"},
        {"IIF(1, 2, 3)", 5, "IIF argument 1 must be L, not N"},
        {"IIF(.T., 1, \"a\")", 13, "IIF branches differ in type: N and C"},
        {"STR()", 1, "STR takes 1 to 3 arguments, not 0"},
        {"STR(1, 2, 3, 4)", 1, "STR takes 1 to 3 arguments, not 4"},
        {"RECNO(1)", 1, "RECNO takes 0 arguments, not 1"},
        {"DTOS(DATA", 10, "expected \",\" or \")\""},
        {"STR(1,)", 7, "unexpected \")\""},
        {"1 @ 2", 3, "unexpected character \"@\""},
        {"NAZWA = \"a\" .XOR. .T.", 13, "unknown word \".XOR.\""},
        {"NAZWA .", 7, "unexpected \".\""},
        {"\x86", 1, "unexpected byte 0x86"},
    };
    FakeTable table;
    for (const Case& c : cases) {
        try {
            Expression::compile(c.expression, table);
            ADD_FAILURE() << "no error for \"" << c.expression << "\"";
        } catch (const ExprError& e) {
            EXPECT_EQ(e.expression(), c.expression);
            EXPECT_EQ(e.column(), c.column) << e.what();
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
            std::string what = e.what();
            EXPECT_NE(what.find(c.expression), std::string::npos) << what;
            EXPECT_NE(what.find("column " + std::to_string(c.column)), std::string::npos) << what;
        }
    }
}

TEST(ExprCompile, DeepNestingIsRefused) {
    FakeTable table;
    // Each text nests 5000 levels, or 3000 TRIM calls. Repeated "*1" counts as deep, unlike the
    // "+" chain checked below.
    const std::string texts[] = {
        std::string(5000, '(') + "1" + std::string(5000, ')'),
        std::string(5000, '-') + "1",
        std::string(5000, '!') + ".T.",
        [] {
            std::string s = "1";
            for (int i = 0; i < 5000; ++i) s += "*1";
            return s;
        }(),
        [] {
            std::string s;
            for (int i = 0; i < 3000; ++i) s += "TRIM(";
            s += "\"a\"";
            return s + std::string(3000, ')');
        }(),
    };
    for (const std::string& t : texts) {
        try {
            Expression::compile(t, table);
            // Only the first 20 characters go into the failure message, to keep it readable.
            ADD_FAILURE() << "accepted " << t.substr(0, 20);
        } catch (const ExprError& e) {
            EXPECT_NE(e.problem().find("nested too deeply"), std::string::npos) << e.problem();
        }
    }
    // A long chain of "+" is one flat node, not a deep one.
    std::string keys = "NUMER";
    for (int i = 0; i < 1000; ++i) keys += "+NUMER";
    // 1001 copies of the three-character NUMER give 3003 characters.
    EXPECT_EQ(Expression::compile(keys, table).evaluate(table).text.size(), 3003u);
}

}  // namespace
}  // namespace torva::xbase
