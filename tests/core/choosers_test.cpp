/*
 * Drives the screen-kit choosers through a headless console session. Each test first queues keys,
 * pauses and checks on the session script, then calls a chooser. The chooser uses those keys as if
 * they were typed and returns the chosen row number, or 0 when left. Checks inside then() run
 * while the chooser is still waiting, so they see the screen it drew. Checks after the call see
 * what it left behind. Handlers and user functions are registered as named routines and looked up
 * by the name stored in the options.
 */
#include "core/choosers.h"

#include <gtest/gtest.h>

#include "console/chooser.h"
#include "console/headless.h"
#include "console/keys.h"
#include "console/routines.h"
#include "sys/mazovia.h"

namespace torva::core {
namespace {

using namespace torva::text::literals;
using console::HeadlessSession;
namespace key = console::key;

// Rows are held in Mazovia bytes, one byte per character, so byte offsets such as the six-byte
// name column match screen columns.
std::string mz(std::string_view utf8) { return text::utf8_to_mazovia(utf8); }

// Rows "name│qty│date" as screens build them.
std::vector<std::string> goods() {
    // Column widths are 6, 4 and 10 cells, 22 in all with the two separators. The quantities 12,
    // 5, 120, 30 and 7 all differ, so every numeric sort has a single answer.
    return {mz("Chleb │  12│03.01.2025"), mz("Masło │   5│15.12.2024"), mz("Cukier│ 120│01.02.2025"),
            mz("Jajka │  30│20.11.2024"), mz("Ćma   │   7│05.05.2025")};
}

class Choosers : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset runs before registration, so each test starts from fresh kit state while the
        // kit's named routines stay available to choosers that look them up.
        reset_screen_kit();
        register_screen_kit_routines();
    }
    // Reads 22 cells from column 10, which is exactly one goods row (6 + 1 + 4 + 1 + 10) in
    // windows whose left edge is column 10.
    std::string row(int r) { return s.text(r, 10, 22); }
    HeadlessSession s;
};

TEST_F(Choosers, XchoiceEmptyArrayTellsAndReturnsZero) {
    std::vector<std::string> none;
    // The check runs once the chooser waits for a key, so the message must already be on row 2;
    // Enter then dismisses it.
    s.script().then([&] { EXPECT_NE(s.row(2).find("Tablica nie zawiera elementów"), std::string::npos); })
        .wait_ms(1).key(key::Enter);
    // With nothing to choose the result is 0, the same value as leaving.
    EXPECT_EQ(XCHOICE(5, 10, 15, 40, none), 0);
}

TEST_F(Choosers, XchoiceMovesSelectsAndLeaves) {
    auto rows = goods();
    XchoiceOptions o;
    // Without enter_selects, Enter returns no row, as the last call of this test shows.
    o.enter_selects = true;
    // Two Downs from row 1 reach row 3, which Enter returns.
    s.script().parse("{Down}{Down}{Enter}");
    EXPECT_EQ(XCHOICE(5, 10, 7, 31, rows, o), 3);
    EXPECT_EQ(s.colour(5, 10), "B/W");
    // End jumps to row 5, where Down cannot move and beeps once; Enter then returns 5.
    s.script().parse("{End}{Down}{Enter}");  // a beep at the end, then select the last
    // Sounds are cleared after the script is queued but before the call, so the count covers only
    // this call.
    s.backend().clear_sounds();
    EXPECT_EQ(XCHOICE(5, 10, 7, 31, rows, o), 5);
    EXPECT_EQ(s.backend().sounds().size(), 1u);
    // The window spans rows 5 to 7, three lines for five rows, so after End the last row sits on
    // the bottom line, row 7.
    EXPECT_EQ(row(7), "Ćma   │   7│05.05.2025");
    EXPECT_EQ(s.colour(7, 10), "RB/W*");
    // F10 leaves with 0 even after the highlight has moved.
    s.script().parse("{Down}{F10}");
    EXPECT_EQ(XCHOICE(5, 10, 7, 31, rows, o), 0);
    o.enter_selects = false;
    // Here Enter only passes through and Esc leaves, giving 0.
    s.script().parse("{Enter}{Esc}");
    EXPECT_EQ(XCHOICE(5, 10, 7, 31, rows, o), 0);
}

TEST_F(Choosers, XchoiceSortSpecsReorderTheArray) {
    struct Case {
        const char* name;
        SortSpec spec;
        std::vector<std::string> first_names;
    } cases[] = {
        {"number, positive: descending by value", SortSpec{2}, {"Cukier", "Jajka ", "Chleb ", "Ćma   ", "Masło "}},
        {"number, negative: ascending by value", SortSpec{-2}, {"Masło ", "Ćma   ", "Chleb ", "Jajka ", "Cukier"}},
        {"text: descending", SortSpec{std::string("1")}, {"Ćma   ", "Masło ", "Jajka ", "Cukier", "Chleb "}},
        {"text with minus: ascending", SortSpec{std::string("\"-1\"")}, {"Chleb ", "Cukier", "Jajka ", "Masło ", "Ćma   "}},
        {"day-first date, ascending", SortSpec{std::string("-3D")}, {"Jajka ", "Masło ", "Chleb ", "Cukier", "Ćma   "}},
        {"two columns", SortSpec{std::string("-2:1")}, {"Masło ", "Ćma   ", "Chleb ", "Jajka ", "Cukier"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new copy, because XCHOICE reorders the vector it is given and the
        // checks read that order afterwards.
        auto rows = goods();
        XchoiceOptions o;
        // The list holds ascending text on column 1 first and the case's spec second. The scripted
        // Right before Enter switches to the second, which is what the expected orders follow. For
        // example, SortSpec{2} orders the quantities 120, 30, 12, 7, 5, giving Cukier, Jajka,
        // Chleb, Ćma, Masło.
        o.sort_list = {SortSpec{std::string("-1")}, c.spec};
        o.enter_selects = true;
        s.script().parse("{Right}{Enter}");
        XCHOICE(5, 10, 9, 31, rows, o);
        std::vector<std::string> names;
        // The first six bytes are the name column; converting them back to UTF-8 lets them compare
        // with the literals. Ćma ends ascending text orders because its first Mazovia byte lies
        // above the ASCII letters.
        for (const auto& r : rows) names.push_back(text::mazovia_to_utf8(r.substr(0, 6)));
        std::vector<std::string> expected;
        for (const auto& n : c.first_names) expected.push_back(n);
        EXPECT_EQ(names, expected);
    }
}

TEST_F(Choosers, XchoiceLetterJumpSearchesOnWithTheSameLetter) {
    auto rows = goods();
    XchoiceOptions o;
    o.enter_selects = true;
    // Each case runs on the unsorted rows. One c goes to Chleb (1) and a second to Cukier (3). A
    // third wraps past Ćma, whose first letter is not c, back to Chleb (1).
    struct Case {
        const char* keys;
        std::int64_t expected;
    } cases[] = {
        {"c{Enter}", 1}, {"cc{Enter}", 3}, {"ccc{Enter}", 1}, {"j{Enter}", 4}, {"m{Enter}", 2},
        {"{Down}{Down}{Down}c{Enter}", 1},  // a new letter searches from the top
        {"x{Enter}", 1},                    // no such row: stays
    };
    // The same rows serve all cases, because without a sort list the array keeps its order between
    // calls.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        s.script().parse(c.keys);
        EXPECT_EQ(XCHOICE(5, 10, 9, 31, rows, o), c.expected);
    }
    // The sort column's first character counts.
    o.sort_list = {SortSpec{2}};
    // Only Jajka's quantity, 30, holds a 3, so with column 2 as the sort column the jump lands on
    // Jajka, row 4 of the unchanged array.
    s.script().parse("3{Enter}");
    EXPECT_EQ(XCHOICE(5, 10, 9, 31, rows, o), 4);
}

TEST_F(Choosers, XchoiceCtrlF7JumpsToATypedPosition) {
    auto rows = goods();
    XchoiceOptions o;
    o.enter_selects = true;
    // CtrlF7 opens a prompt that states the row count, 5. Typing 4 and Enter makes the jump, and
    // the second Enter selects row 4.
    s.script()
        .key(key::CtrlF7)
        .then([&] { EXPECT_NE(s.row(10).find("( maksymalnie 5 )"), std::string::npos) << s.row(10); })
        .parse("4{Enter}{Enter}");
    EXPECT_EQ(XCHOICE(5, 10, 9, 31, rows, o), 4);
    // 9 exceeds the five rows, so the highlight stays on row 1.
    s.script().key(key::CtrlF7).parse("9{Enter}{Enter}");  // beyond the last: no jump
    EXPECT_EQ(XCHOICE(5, 10, 9, 31, rows, o), 1);
    // Esc drops the typed 2, so row 1 is still returned.
    s.script().key(key::CtrlF7).parse("2{Esc}{Enter}");
    EXPECT_EQ(XCHOICE(5, 10, 9, 31, rows, o), 1);
}

TEST_F(Choosers, XchoiceUserFunctionSeesThePositionAndCanFinish) {
    auto rows = goods();
    std::vector<std::int64_t> seen;
    // The routine is registered in upper case but named in lower case in the options, so the
    // lookup by name ignores case.
    console::register_routine<std::optional<int>(XchoiceState&)>("TEST_XCH", [&](XchoiceState& st) -> std::optional<int> {
        seen.push_back(st.position);
        if (st.position == 3) st.finish = true;
        // At position 1 the routine returns Down, which moves to 2 without reading input. At 2 it
        // returns nothing, so the scripted Down is read and moves to 3. At 3 it sets finish and
        // XCHOICE returns 3, leaving seen as 1, 2, 3.
        if (st.position == 1) return key::Down;  // taken as the key
        return std::nullopt;
    });
    XchoiceOptions o;
    o.user_function = "test_xch";
    s.script().parse("{Down}");
    EXPECT_EQ(XCHOICE(5, 10, 9, 31, rows, o), 3);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(Choosers, XchoiceHeadsScrollTheColumnsAndMarksShowMoreRows) {
    auto rows = goods();
    // Filling with dots makes every cell the chooser did not draw read as ".", so a missing scroll
    // mark shows as a dot.
    s.screen().fill(console::Region{}, '.', 0x07);
    XchoiceOptions o;
    o.heads = XchoiceHeads{{"Nazwa", mz("Ilość"), "Data"}, {}, 1, "W+/B"};
    o.counter = true;
    o.enter_selects = true;
    s.script()
        .then([&] {
            // Heads take row 4, the window's top, so the data rows start at row 5. Ilość is cut to
            // the four cells of the quantity column.
            EXPECT_EQ(s.text(4, 10, 22), "Nazwa │Iloś│Data      ");  // cut to the column
            EXPECT_EQ(s.colour(4, 10), "W+/B");
            EXPECT_EQ(row(5), "Chleb │  12│03.01.2025");
            // Column 32 lies just right of the 22-cell rows that start at column 10; row 5 carries
            // the up mark and row 7 the down mark.
            EXPECT_EQ(s.text(5, 32, 1), ".");   // nothing above
            EXPECT_EQ(s.text(7, 32, 1), "↓");   // more below
            // The counter is drawn on row 8, below the window's last line.
            EXPECT_EQ(s.text(8, 28, 3), "1/5");
        })
        .key(key::Right)
        .then([&] {
            // The first column stays, the others move left by one.
            EXPECT_EQ(s.text(4, 10, 17), "Nazwa │Data      ");
            // After Right the quantity column is hidden and the date follows the name directly.
            EXPECT_EQ(s.text(5, 10, 17), "Chleb │03.01.2025");
        })
        .parse("{Left}{End}")
        .then([&] {
            EXPECT_EQ(s.text(5, 32, 1), "↑");
            EXPECT_EQ(s.text(7, 32, 1), ".");
            // After End the fifth row is current, so only the up mark shows.
            EXPECT_EQ(s.text(8, 28, 3), "5/5");
        })
        .key(key::Enter);
    // Rows 4 to 7 give one head line and three data lines.
    EXPECT_EQ(XCHOICE(4, 10, 7, 31, rows, o), 5);
}

TEST_F(Choosers, AchoiceTabTellsNumberColumnsFromTextAndDates) {
    std::vector<std::string> rows{mz("Zeszyt  │  1.50│2025.01.03│B-12"), mz("Atrament│ 12.00│2024.12.31│A-7 "),
                                  mz("Ołówek  │  0.80│2025.02.11│C-1 ")};
    struct Case {
        const char* keys;
        std::string spec;
        int expected;  // row number in the given array
    } cases[] = {
        {"{Enter}", "", 2},                         // text column: ascending
        {"{Right}{Enter}", "", 2},                  // numbers: descending
        {"{Right}{Enter}", ",2,", 3},               // ",n," makes it ascending
        {"{Right}{Right}{Enter}", "", 2},           // dates sort as text, ascending
        {"{Right}{Right}{Right}{Enter}", "", 2},    // "-" and digits with letters: text
        {"{Right}{Right}{Right}{Down}{Enter}", "", 1},
        {"{Right}{Right}{Right}{Esc}", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " " + c.spec);
        s.script().parse(c.keys);
        // The result is the row number in the given array, not in the sorted order. For example,
        // sorting prices in descending order puts Atrament (12.00) first, which is row 2.
        EXPECT_EQ(ACHOICE_TAB(5, 10, 9, 50, rows, 0, false, c.spec), c.expected);
    }
    // ",-n," sorts from that column to the end of the row.
    std::vector<std::string> tied{mz("b│1│x"), mz("a│1│a"), mz("c│1│m")};
    s.script().parse("{Right}{Enter}");
    EXPECT_EQ(ACHOICE_TAB(5, 10, 9, 50, tied, 0, false, ",-2,"), 2);
    s.script().parse("{Right}{Down}{Enter}");
    EXPECT_EQ(ACHOICE_TAB(5, 10, 9, 50, tied, 0, false, ",-2,"), 3);
}

TEST_F(Choosers, ListChooserCallsItsHandlerByName) {
    std::vector<std::string> items{"Pierwsza", "Druga", "Trzecia"};
    std::vector<std::tuple<int, int, int>> calls;
    // Registered in upper case and named in lower case in the options, as with the user function
    // above.
    console::register_routine<int(int, int, int)>("MOJA_TEST", [&](int mode, int item, int row) {
        calls.emplace_back(mode, item, row);
        // Calls outside exception mode return 2 and the chooser runs on. In exception mode Enter's
        // 1 selects, as the result 3 shows.
        if (mode != console::chooser::Exception) return 2;
        int k = console::console().last_key();
        if (k == key::Enter) return 1;
        if (k == key::F10) return 0;
        return 2;
    });
    console::ListChooserOptions o;
    o.handler = "moja_test";
    s.script().parse("{Down}{Down}{Down}x{Enter}");
    EXPECT_EQ(console::list_chooser(console::Region{3, 5, 4, 20}, items, o), 3);
    using T = std::tuple<int, int, int>;
    // Each call records mode, item and line of the two-line region. Moves report mode 0, the Down
    // past the last item reports mode 2, and x and Enter report mode 3, the exception mode. The
    // line stays 1 once item 2 reaches the region's second line.
    EXPECT_EQ(calls, (std::vector<T>{T{0, 1, 0}, T{0, 2, 1}, T{0, 3, 1}, T{2, 3, 1}, T{3, 3, 1}, T{3, 3, 1}}));
    o.handler = "NO_SUCH";
    // A name with no registered routine throws instead of running without a handler.
    EXPECT_THROW(console::list_chooser(console::Region{3, 5, 4, 20}, items, o), std::invalid_argument);
}

TEST_F(Choosers, PustaBeepsAtTheEdgesAndLeavesOnEscOrF10) {
    std::vector<std::string> items{"a", "b"};
    console::ListChooserOptions o;
    o.handler = "PUSTA";
    // Up on the first item and the second Down on the last each beep. Enter neither selects nor
    // beeps, and Esc leaves with 0.
    s.script().parse("{Up}{Down}{Down}{Enter}{Esc}");
    EXPECT_EQ(console::list_chooser(console::Region{3, 5, 4, 20}, items, o), 0);
    // One tone for each edge, in key order: the Up first, then the Down.
    std::vector<std::pair<int, int>> tones{{2000, 1}, {300, 1}};
    EXPECT_EQ(s.backend().sounds(), tones);
    s.script().parse("{F10}");
    // F10 also leaves with 0.
    EXPECT_EQ(console::list_chooser(console::Region{3, 5, 4, 20}, items, o), 0);
}

// Unlike the chooser without a handler, the plain handler neither leaves on
// Left or Right nor jumps to a typed letter.
TEST_F(Choosers, PlainHandlerSelectsOnEnterAndLeavesOnEscOrF10Only) {
    const std::vector<std::string> items{"alfa", "beta", "gamma"};
    const struct {
        const char* keys;
        int chosen;
    } cases[] = {{"{Down}{Enter}", 2}, {"{Esc}", 0}, {"{Down}{F10}", 0}, {"{Left}{Right}{Enter}", 1}, {"g{Enter}", 1}};
    for (const auto& c : cases) {
        console::ListChooserOptions o;
        // handler_fn hands the routine over directly instead of naming it.
        o.handler_fn = wybor_albo_wyjscie;
        s.script().parse(c.keys);
        EXPECT_EQ(console::list_chooser(console::Region{3, 5, 5, 20}, items, o), c.chosen) << c.keys;
    }
}

TEST_F(Choosers, XxchoiceMessagesAndDrawing) {
    // Zero items give one message and an empty routine name another. Each is dismissed with Enter
    // and the call returns 0.
    s.script().then([&] { EXPECT_NE(s.row(2).find("Brak ilości elementów"), std::string::npos); }).wait_ms(1).key(key::Enter);
    EXPECT_EQ(XXCHOICE(0, "X"), 0);
    s.script().then([&] { EXPECT_NE(s.row(2).find("Brak funkcji użytkownika"), std::string::npos); }).wait_ms(1).key(key::Enter);
    EXPECT_EQ(XXCHOICE(5, ""), 0);
    console::register_routine<void(int, int, bool)>("RYSUJ_TEST", [&](int item, int row, bool current) {
        // The routine draws window line `row` at screen row 10 + row, bright white on red when
        // current, so the checks below show where and how item 5 was drawn.
        s.screen().put(10 + row, 0, "poz " + std::to_string(item), current ? 0x4F : 0x07);
    });
    s.script().parse("{PgDn}{Down}{Enter}");
    EXPECT_EQ(XXCHOICE(50, "RYSUJ_TEST", 3, true), 5);
    EXPECT_EQ(s.text(12, 0, 5), "poz 5");
    EXPECT_EQ(s.colour(12, 0), "W+/R");
}

TEST_F(Choosers, AMacierzJumpsByHundredsAndThousands) {
    std::vector<std::string> items;
    for (int i = 1; i <= 2500; ++i) items.push_back("pozycja " + std::to_string(i));
    // Ctrl+Right adds 100 (1 to 101). Two Ctrl+Down add 2000 and Ctrl+Left takes 100 off, giving
    // 1901. A third Ctrl+Down stops at the last item, 2500, and Ctrl+Up from 2500 gives 1500.
    struct Case {
        const char* keys;
        int expected;
    } cases[] = {
        {"{Ctrl+Right}{Enter}", 101},
        {"{Ctrl+Down}{Ctrl+Down}{Ctrl+Left}{Enter}", 1901},
        {"{Ctrl+Down}{Ctrl+Down}{Ctrl+Down}{Enter}", 2500},
        {"{End}{Ctrl+Up}{Enter}", 1500},
        {"{Ctrl+F7}777{Enter}{Enter}", 777},
        {"{Down}{Esc}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        s.script().parse(c.keys);
        EXPECT_EQ(A_MACIERZ(5, 10, 15, 40, items, true), c.expected);
    }
}

TEST_F(Choosers, NowaWspRedrawsAroundTheItemAndAnswersKeys) {
    // ACHOICE_DANE is shared kit state that NOWA_WSP reads, so it is filled before the calls.
    auto& d = screen_kit().ACHOICE_DANE;
    d = AchoiceDane{5, 10, 7, 12, {"jeden", "dwa", "trzy", "cztery"}, "B/W", true, false};
    EXPECT_EQ(NOWA_WSP(console::chooser::Idle, 3, 1), 2);
    EXPECT_EQ(s.text(5, 10, 5), "dwa  ");
    EXPECT_EQ(s.text(6, 10, 5), "trzy ");
    EXPECT_EQ(s.colour(6, 10), "W+/B");
    EXPECT_EQ(s.text(8, 17, 5), " 3/4 ");
    s.console().set_last_key(key::F10);
    // Exception calls act on the console's last key: F10 gives 0.
    EXPECT_EQ(NOWA_WSP(console::chooser::Exception, 3, 1), 0);
    s.console().set_last_key(key::End);
    // End gives 2 and puts CtrlPgDn into the key input, which the next wait_key returns.
    EXPECT_EQ(NOWA_WSP(console::chooser::Exception, 3, 1), 2);
    EXPECT_EQ(s.console().wait_key(0), key::CtrlPgDn);
}

TEST_F(Choosers, BieganieRunsUntilAKey) {
    // The dots let the check at the end see that the drawn edge was restored.
    s.screen().fill(console::Region{}, '.', 0x07);
    int frames = 0;
    s.script().wait_ms(250).then([&] {
        // Counts the cells of row 5, columns 10 to 20, that hold the first byte of the Mazovia
        // block glyph, cast to unsigned char for the comparison.
        for (int c = 10; c <= 20; ++c) frames += s.screen().at(5, c).ch == static_cast<unsigned char>("■"_mz[0]);
    }).key('k');
    // BIEGANIE returns the key that stopped it.
    EXPECT_EQ(BIEGANIE(5, 10, 8, 20, 2, 3, "W+/R"), 'k');
    EXPECT_GT(frames, 0);
    EXPECT_EQ(s.text(5, 10, 11), "...........");  // the edge is given back
}

}  // namespace
}  // namespace torva::core
