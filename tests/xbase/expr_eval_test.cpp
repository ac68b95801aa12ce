/*
 * Tests evaluating compiled expressions against the fixture table. An expression compiled once
 * must read the current field bytes at each evaluation, write text results into a caller's buffer
 * by replacing its contents, and give a blank record's key width. Asking for text or logical from
 * the wrong result type raises ExprError. Dividing by zero yields 0 rather than failing, and an
 * expression stays usable after being moved, including a moved-from one given a new value.
 */
#include <gtest/gtest.h>

#include "tests/xbase/expr_fixture.h"

namespace torva::xbase {
namespace {

using namespace testing_fixture;

TEST(ExprEval, TextIntoABuffer) {
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"NAZWA", "Chleb     "},
        {"NUMER + NAZWA", "007Chleb     "},
        {"NUMER + DOST->SKROT + KOD", "007ABC     123"},
        {"DTOS(DATA) + NUMER", "20240229007"},
        {"STR(CENA, 9, 2) + NAZWA", "     3.50Chleb     "},
    };
    FakeTable table;
    // The leftover text must be replaced, not appended to. Reusing one buffer across every case
    // checks this each time.
    std::string buffer = "left over from before";
    for (const Case& c : cases) {
        Expression e = Expression::compile(c.expression, table);
        e.evaluate_text(table, buffer);
        EXPECT_EQ(buffer, c.expected) << c.expression;
        EXPECT_EQ(e.evaluate(table), C(c.expected)) << c.expression;
    }
}

TEST(ExprEval, FollowsTheRecord) {
    FakeTable table;
    // Both expressions are compiled once. The set calls below change only the raw bytes they read.
    Expression key = Expression::compile("NUMER + NAZWA", table);
    Expression cond = Expression::compile("CENA > 3 .AND. !EMPTY(DATA)", table);
    std::string buf;
    key.evaluate_text(table, buf);
    EXPECT_EQ(buf, "007Chleb     ");
    EXPECT_TRUE(cond.evaluate_logical(table));

    table.set("", "NUMER", "012");
    table.set("", "NAZWA", "Mleko     ");
    // A blank date is EMPTY, so the condition turns false even though CENA is still 3.50.
    table.set("", "DATA", "        ");
    key.evaluate_text(table, buf);
    EXPECT_EQ(buf, "012Mleko     ");
    EXPECT_FALSE(cond.evaluate_logical(table));

    table.set("", "DATA", "20240101");
    table.set("", "CENA", "     2.99");
    // 2.99 is not above 3, so the condition stays false with a real date.
    EXPECT_FALSE(cond.evaluate_logical(table));
}

// The engine takes a key's width from a blank record.
TEST(ExprEval, BlankRecordGivesKeyWidths) {
    struct Case {
        const char* expression;
        std::size_t width;
    };
    const Case cases[] = {
        {"NAZWA", 10},
        {"NUMER + NAZWA", 13},
        {"STR(CENA, 9, 2) + NAZWA", 19},
        {"DTOS(DATA) + NUMER", 11},
        {"TRIM(NAZWA)", 0},
        {"IIF(CENA > 0 .AND. CENA > ILOSC, \" \", \"*\") + NUMER + NAZWA", 14},
    };
    FakeTable blank;
    const std::pair<const char*, std::size_t> widths[] = {
        {"NAZWA", 10}, {"KOD", 5}, {"NUMER", 3}, {"CENA", 9}, {"ILOSC", 10}, {"DATA", 8}};
    // Sets each field used by the cases to spaces of its own width. A blank date through DTOS
    // still gives 8 characters, and TRIM of spaces gives 0.
    for (const auto& [field, width] : widths) blank.set("", field, std::string(width, ' '));
    for (const Case& c : cases) {
        std::string buf;
        Expression::compile(c.expression, blank).evaluate_text(blank, buf);
        EXPECT_EQ(buf.size(), c.width) << c.expression << " -> \"" << buf << "\"";
    }
}

TEST(ExprEval, WrongResultKindIsAnError) {
    FakeTable table;
    std::string buf;
    // A numeric result cannot fill a text buffer, and a character result is not a logical one.
    EXPECT_THROW(Expression::compile("CENA", table).evaluate_text(table, buf), ExprError);
    EXPECT_THROW(Expression::compile("NAZWA", table).evaluate_logical(table), ExprError);
}

TEST(ExprEval, DivisionByZeroGivesZero) {
    FakeTable table;
    // ZERO holds five spaces, read as 0. The quotient is 0, not an infinity, so "> 1" is false.
    EXPECT_EQ(Expression::compile("CENA / ZERO", table).evaluate(table).number, 0.0);
    EXPECT_FALSE(Expression::compile("CENA / ZERO > 1", table).evaluate_logical(table));
    EXPECT_NE(Expression::compile("CENA / 2", table).evaluate(table).number, 0.0);
}

TEST(ExprEval, ExpressionsMoveAndEvaluateAgain) {
    FakeTable table;
    Expression a = Expression::compile("NUMER + \"x\"", table);
    Expression b = std::move(a);
    EXPECT_EQ(b.evaluate(table), C("007x"));
    // A second evaluation of the same moved-to expression must give the same result.
    EXPECT_EQ(b.evaluate(table), C("007x"));  // the value slots are reused
    // A moved-from expression can be assigned a freshly compiled one and evaluated.
    a = Expression::compile("CENA", table);
    EXPECT_EQ(a.evaluate(table), N(3.5));
}

}  // namespace
}  // namespace torva::xbase
