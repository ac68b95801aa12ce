/*
 * Checks the console's entry routines driven by a HeadlessSession key script: read_form edits a
 * vector of Field objects, each built over a caller's variable that it writes back, numbers as
 * scaled integers with a fixed count of decimals, dates, and text through a picture. field_display
 * shows a value through its picture without a session. read_password reads masked or silent text,
 * and every entry routine shows the cursor at the next input position and restores the program's
 * cursor shape when it ends.
 */
#include "console/form.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/headless.h"
#include "console/memo.h"
#include "console/keys.h"
#include "sys/mazovia.h"

namespace torva::console {
namespace {

using namespace torva::text::literals;

TEST(EntryForm, PicturesShowValues) {
    // The values are named variables because each Field refers to the variable it shows and edits.
    std::string nip = "1234 678 90 ", name = "abc  ";
    // Numbers are scaled integers: 123456 with 2 decimals is 1234.56, and 1234567 with 0 decimals
    // does not fit "9999", so four stars are shown.
    std::int64_t price = 123456, zero = 0, neg = -550, big = 1234567;
    // A default date shows as blanks around the points.
    sys::Date d{2026, 1, 5}, none{};
    struct Case {
        const char* what;
        Field field;
        std::string shown;
    } cases[] = {
        {"money", Field::numeric(0, 0, price, 2, "999999.99"), "  1234.56"},
        {"@Z zero", Field::numeric(0, 0, zero, 2, "@Z 999.99"), "      "},
        {"zero", Field::numeric(0, 0, zero, 2, "999.99"), "  0.00"},
        {"negative", Field::numeric(0, 0, neg, 2, "999.99"), " -5.50"},
        {"too large", Field::numeric(0, 0, big, 0, "9999"), "****"},
        {"default number", Field::numeric(0, 0, price, 2), "   1234.56"},
        {"time", Field::character(0, 0, *new std::string("123456"), "99:99:99"), "12:34:56"},
        {"grouped digits", Field::character(0, 0, nip, "9999 999 999"), "1234 678 90 "},
        {"plain text", Field::character(0, 0, name), "abc  "},
        {"date", Field::day(0, 0, d), "2026.01.05"},
        {"empty date", Field::day(0, 0, none), "    .  .  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(field_display(c.field), c.shown);
    }
}

// One character-field case: picture, starting value, key script, insert mode and the expected
// value in UTF-8.
struct Typing {
    const char* what;
    std::string picture;
    std::string start;
    const char* keys;
    bool insert;
    std::string expected;
};

TEST(EntryForm, CharacterFieldsTakeKeysThroughTheirPicture) {
    // Insert keeps the value's length, so "XY" pushes "de" off; "99:99:99" stores its colons only
    // in an eight-character value, a six-character one gets digits alone.
    Typing cases[] = {
        {"overwrite", "", "abcde", "XY{Enter}", false, "XYcde"},
        {"insert", "", "abcde", "XY{Enter}", true, "XYabc"},
        {"@K clears on the first character", "@K", "abcde", "XY{Enter}", false, "XY   "},
        {"@K keeps after a cursor key", "@K", "abcde", "{Right}XY{Enter}", false, "aXYde"},
        {"@! upper case, Polish letters too", "@!", "     ", "zażó{Enter}", false, "ZAŻÓ "},
        {"! in the template", "!XX", "   ", "ąbc", false, "Ąbc"},
        {"9 takes digits only", "999", "   ", "1a2b3", false, "123"},
        {"literals stand in a value as long as the template", "99:99:99", "        ", "123456", false, "12:34:56"},
        {"a shorter value keeps the typed characters only", "99:99:99", "      ", "123456", false, "123456"},
        {"backspace and delete", "", "abcde", "{End}{Backspace}{Home}{Del}{Enter}", false, "bce  "},
        {"esc keeps the value", "", "abcde", "XY{Esc}", false, "abcde"},
        {"F10 keeps the value", "", "abcde", "XY{F10}", false, "abcde"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessSession s;
        s.console().set_insert_mode(c.insert);
        // Values are held in Mazovia, so the start is converted in and the result out before
        // comparing Polish letters.
        std::string v = text::utf8_to_mazovia(c.start);
        std::vector<Field> f{Field::character(2, 3, v, c.picture)};
        s.script().parse(c.keys);
        // Esc and F10 leave the variable as it was; Enter stores the edit.
        read_form(f);
        EXPECT_EQ(text::mazovia_to_utf8(v), c.expected);
    }
}

// Two decimals: 99900 is 999.00, "12" gives 12.00 = 1200; leaving at once or after a cursor key
// keeps the old value instead of clearing it.
TEST(EntryForm, NumbersAndDates) {
    struct Case {
        const char* what;
        const char* keys;
        std::int64_t expected;
    } cases[] = {
        {"typed whole", "12{Enter}", 1200},
        {"typed with the point", "12.5{Enter}", 1250},
        {"negative", "-3.25{Enter}", -325},
        {"kept when left at once", "{Enter}", 99900},
        {"cursor key keeps the value", "{Right}{Enter}", 99900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessSession s;
        std::int64_t v = 99900;
        std::vector<Field> f{Field::numeric(1, 1, v, 2, "99999.99")};
        s.script().parse(c.keys);
        EXPECT_TRUE(read_form(f).saved);
        EXPECT_EQ(v, c.expected);
    }
    HeadlessSession s;
    sys::Date d{2026, 1, 5};
    std::vector<Field> f{Field::day(1, 1, d)};
    // A date typed to its last digit leaves the only field, so the form ends saved without Enter.
    s.script().parse("20261231");  // typed to the end: the form ends
    EXPECT_TRUE(read_form(f).saved);
    EXPECT_EQ(d, (sys::Date{2026, 12, 31}));
    // An impossible date is refused and the form stays; Home goes back to retype, and only
    // 2025.02.28 is stored.
    s.script().parse("20261331{Home}20260230{Home}20250228");  // no 13th month, no 30 February
    read_form(f);
    EXPECT_EQ(d, (sys::Date{2025, 2, 28}));
}

// A number typed into a price, a quantity and a rate beside them: the
// comma is the point, a minus only where the field takes one, and nothing
// beyond a field's width is taken or carried into the next field.
TEST(EntryForm, NumbersAreReadAsWrittenAndStayInTheirField) {
    struct Case {
        const char* what;
        const char* keys;
        std::int64_t price, quantity;  // 2 and 3 decimals
        const char* rate;
    };
    // "1,2,3" keeps 1.23 = 123, and in the three-decimal quantity "1.2.3" gives 1.230 = 1230.
    // "1234567891" fills six integer digits, goes on to 123456.78 and refuses 9 and 1; the long
    // line of nines stops at 999999.99, and its surplus digits are not carried over, so quantity
    // stays 0 and rate "23".
    const Case cases[] = {
        {"a decimal comma is the point", "1,5{Enter}3,50{Enter}{Enter}", 150, 3500, "23"},
        {"a decimal point", "1.5{Enter}3.50{Enter}{Enter}", 150, 3500, "23"},
        {"whole numbers", "12{Enter}2{Enter}{Enter}", 1200, 2000, "23"},
        {"a comma first", ",5{Enter},125{Enter}{Enter}", 50, 125, "23"},
        {"a second point refused", "1,2,3{Enter}1.2.3{Enter}{Enter}", 123, 1230, "23"},
        {"a minus refused where the field has no sign", "-2{Enter}-1{Enter}{Enter}", 200, 1000, "23"},
        {"digits go on after the point, then are refused", "1234567891{Enter}123456789{Enter}{Enter}", 12345678, 12345678,
         "23"},
        {"a point after the integer part", "123456,89{Enter}1{Enter}{Enter}", 12345689, 1000, "23"},
        {"over-long decimals stay in the field", "1,23456{Enter}1,23456{Enter}{Enter}", 123, 1234, "23"},
        {"over-long input never reaches the next fields", "9999999999998{Enter}{Enter}{Enter}", 99999999, 0, "23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessSession s;
        std::int64_t price = 0, quantity = 0;
        std::string rate = "23";
        std::vector<Field> f{Field::numeric(1, 1, price, 2, "999999.99"), Field::numeric(2, 1, quantity, 3, "99999.999"),
                             Field::character(3, 1, rate, "@!")};
        // Without a sign the minus is refused: "-2" gives 2.00 = 200 and "-1" gives 1.000 = 1000.
        f[0].sign = f[1].sign = false;
        s.script().parse(c.keys);
        EXPECT_TRUE(read_form(f).saved);
        // Every key was taken by these three fields; none is left over.
        EXPECT_TRUE(s.script().empty());
        EXPECT_EQ(price, c.price);
        EXPECT_EQ(quantity, c.quantity);
        EXPECT_EQ(rate, c.rate);
    }
    // A field with a sign takes a minus; one without decimals no point.
    HeadlessSession s;
    // v keeps its sign, so -3.25 is -325; n has no decimals, so the comma is refused and "1,5" is
    // 15.
    std::int64_t v = 0, n = 0;
    std::vector<Field> f{Field::numeric(1, 1, v, 2, "99999.99"), Field::numeric(2, 1, n, 0, "999")};
    s.script().parse("-3,25{Enter}1,5{Enter}");
    EXPECT_TRUE(read_form(f).saved);
    EXPECT_EQ(v, -325);
    EXPECT_EQ(n, 15);
}

TEST(EntryForm, WhenSkipsValidHoldsAndKeysMove) {
    HeadlessSession s;
    std::string a = "aa", b = "bb", c = "cc";
    bool allow_b = false;
    int valid_calls = 0;
    std::vector<Field> f{Field::character(1, 1, a), Field::character(2, 1, b), Field::character(3, 1, c)};
    f[0].label = "Pierwsze:";
    f[1].when = [&] { return allow_b; };
    f[2].valid = [&] {
        ++valid_calls;
        return c != "no";
    };
    // a -> (b skipped) -> c: "no" is refused, "ok" ends the form.
    s.script().parse("{Enter}no{Home}ok");  // typing past the end leaves the field
    FormResult r = read_form(f);
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(c, "ok");
    EXPECT_EQ(valid_calls, 2);
    // The label is drawn before the value with one space; the value itself is in W+/B.
    EXPECT_EQ(s.text(1, 1, 12), "Pierwsze: aa");
    EXPECT_EQ(s.colour(1, 11), "W+/B");

    // Up goes back; Esc ends cancelled, the fields left so far keep their values.
    allow_b = true;
    // Trace: "x" over a gives "xa", Down to b (now allowed) gives "yb", Up to a gives "za", then
    // Down twice reaches c and Esc cancels; updated is true though nothing was saved.
    s.script().parse("x{Down}y{Up}z{Down}{Down}{Esc}");
    r = read_form(f);
    EXPECT_FALSE(r.saved);
    EXPECT_TRUE(r.updated);
    EXPECT_EQ(r.last_key, key::Esc);
    EXPECT_EQ(a, "za");
    EXPECT_EQ(b, "yb");
    // PgDn ends saved from any field.
    s.script().parse("{PgDn}");
    EXPECT_TRUE(read_form(f).saved);
}

// Without a hot key, Ins switches the console into insert mode, so "X" gives "Xab" with the length
// kept at three.
TEST(EntryForm, InsHotKeyOrTheFormSwitchesInsertMode) {
    HeadlessSession s;
    std::string v = "abc";
    std::vector<Field> f{Field::character(1, 1, v)};
    s.script().parse("{Ins}X{Enter}");
    read_form(f);
    EXPECT_EQ(v, "Xab");
    int served = 0;
    s.console().set_hot_key(key::Ins, [&] {
        ++served;
        s.console().set_insert_mode(!s.console().insert_mode());
    });
    // The insert mode set by the first form stays in the console; the hot key runs instead and
    // switches it off, so "Y" overwrites.
    s.script().parse("{Ins}Y{Enter}");  // back to overwrite through the hot key
    read_form(f);
    EXPECT_EQ(v, "Yab");
    EXPECT_EQ(served, 1);
}

TEST(PasswordEntry, MaskedOrSilent) {
    struct Case {
        const char* what;
        char mask;
        const char* keys;
        int max;
        std::string text;
        int last;
        std::string shown;
    } cases[] = {
        {"one star per key", '*', "tajne{Enter}", 10, "tajne", key::Enter, "*****     "},
        {"ends at the length", '*', "abcdefghijkl", 10, "abcdefghij", 'j', "**********"},
        {"no editing keys", '*', "ab{Backspace}{Left}c{Enter}", 10, "abc", key::Enter, "***       "},
        {"without echo", 0, "sekret{Esc}", 12, "sekret", key::Esc, "          "},
        {"F10", '*', "x{F10}", 10, "x", key::F10, "*         "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessSession s;
        s.screen().fill(Region{}, ' ', 0x07);
        s.script().parse(c.keys);
        // Arguments are row, column, maximum length and mask character; mask 0 echoes nothing.
        // Reaching the maximum ends the entry with the last character as last key, and Backspace
        // and Left edit nothing.
        PasswordResult r = read_password(19, 20, c.max, c.mask);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.last_key, c.last);
        EXPECT_EQ(s.text(19, 20, 10), c.shown);
    }
    HeadlessSession s;
    s.script().parse("ab{wait 11000}c");
    // The 11000 ms pause passes the 10000 ms limit, so the entry ends with "ab" and last key 0;
    // the colour string sets the field's colour.
    PasswordResult r = read_password(0, 0, 10, '*', "GR+/N", 10000);
    EXPECT_EQ(r.text, "ab");
    EXPECT_EQ(r.last_key, 0);
    EXPECT_EQ(s.colour(0, 0), "GR+/N");
}


// Entry routines show the cursor where the next key goes, whatever shape the
// program set, and put that shape back when they end.
TEST(EntryCursor, VisibleWhileTypingAndPutBackAfter) {
    struct Case {
        const char* what;
        std::function<void()> entry;
        int row, col;            // the cursor after "ab" was typed
        CursorShape shape;       // and its shape
        bool insert = false;     // insert mode on
    };
    std::string text(10, ' ');
    auto form = [&] {
        text.assign(10, ' ');
        std::vector<Field> f{Field::character(5, 10, text)};
        read_form(f);
    };
    // Expected positions: the form and the masked password move two columns past their start after
    // "ab", the silent password stays at its start column, and the editor starts two columns into
    // its region.
    const Case cases[] = {
        {"form", form, 5, 12, CursorShape::Normal},
        {"form in insert mode", form, 5, 12, CursorShape::Insert, true},
        {"masked password", [] { read_password(7, 20, 10); }, 7, 22, CursorShape::Normal},
        {"password without echo", [] { read_password(7, 20, 10, '\0'); }, 7, 20, CursorShape::Normal},
        {"text editor", [] { memo_edit({3, 4, 8, 40}, ""); }, 3, 6, CursorShape::Normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessSession s;
        s.console().set_insert_mode(c.insert);
        // The shape is hidden first so the check proves the routine shows the cursor itself and
        // puts Hidden back afterwards.
        s.screen().set_cursor_shape(CursorShape::Hidden);
        bool seen = false;
        // The check runs after "ab" while the routine is still waiting; Esc then ends it, and seen
        // confirms the check ran.
        s.script().type("ab").then([&] {
            seen = true;
            EXPECT_TRUE(s.cursor_visible());
            EXPECT_EQ(s.cursor_shape(), c.shape);
            EXPECT_EQ(s.cursor_row(), c.row);
            EXPECT_EQ(s.cursor_col(), c.col);
        }).key(key::Esc);
        c.entry();
        EXPECT_TRUE(seen);
        EXPECT_EQ(s.screen().cursor_shape(), CursorShape::Hidden);
    }
}

}  // namespace
}  // namespace torva::console
