/*
 * Drives memo_edit and alert through a HeadlessSession whose script supplies keys as the editor or
 * box reads them. Afterwards it checks the returned text, the saved flag, the last key and what
 * was left on screen. Lines in the edited text are separated by "\r\n".
 */
#include "console/memo.h"

#include <gtest/gtest.h>

#include "console/headless.h"
#include "console/keys.h"
#include "sys/mazovia.h"

namespace torva::console {
namespace {

// Worked example: in overwrite mode, "XY" replaces "pi" of "pierwsza" to give "XYerwsza". In
// insert mode the same keys shift the text, giving "XYpierwsza".
TEST(MemoEditor, EditsLinesAndSavesOrDrops) {
    struct Case {
        const char* what;
        const char* keys;
        bool insert;
        std::string expected;
        bool saved;
    } cases[] = {
        {"overwrite in the first line", "XY{Ctrl+W}", false, "XYerwsza\r\ndruga", true},
        {"insert", "XY{Ctrl+W}", true, "XYpierwsza\r\ndruga", true},
        {"enter splits", "{Right}{Right}{Enter}{Ctrl+W}", false, "pi\r\nerwsza\r\ndruga", true},
        {"backspace at the start joins", "{Down}{Backspace}{Ctrl+W}", false, "pierwszadruga", true},
        {"del at the end joins", "{End}{Del}{Ctrl+W}", false, "pierwszadruga", true},
        {"typing past the end appends", "{Down}{End}!{Ctrl+W}", false, "pierwsza\r\ndruga!", true},
        {"a save key of the caller", "{Del}{F5}", false, "ierwsza\r\ndruga", true},
        {"esc drops the changes", "XY{Esc}", false, "pierwsza\r\ndruga", false},
        {"F10 drops the changes", "XY{F10}", false, "pierwsza\r\ndruga", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessSession s;
        // The console's insert mode must be set before memo_edit starts, because it decides
        // whether typed characters replace or push the text.
        s.console().set_insert_mode(c.insert);
        // Keys are queued before the call, since memo_edit blocks until a key ends it. Ctrl+W
        // saves, while Esc and F10 end without saving.
        s.script().parse(c.keys);
        MemoOptions o;
        // F5 counts as a save key only because it is listed here. The case that sends "{Del}{F5}"
        // deletes the 'p' and keeps the change.
        o.save_keys = {key::F5};
        MemoResult r = memo_edit(Region{2, 2, 10, 40}, "pierwsza\r\ndruga", o);
        EXPECT_EQ(r.text, c.expected);
        EXPECT_EQ(r.saved, c.saved);
    }
}

TEST(MemoEditor, ReadOnlyScrollsTheView) {
    HeadlessSession s;
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "linia " + std::to_string(i) + "\r\n";
    // Each PgDn moves the view down five lines, so "linia 1" at the top becomes "linia 6". Two
    // Downs then bring "linia 8" to the top. Three more PgDns stop at "linia 17", not 23, so the
    // view does not run past the end. The leading 'x' leaves the text unchanged in read-only mode.
    s.script().parse("x{PgDn}").then([&] { EXPECT_EQ(s.text(2, 2, 8), "linia 6 "); }).parse("{Down}{Down}").then([&] {
        EXPECT_EQ(s.text(2, 2, 8), "linia 8 ");
    }).parse("{PgDn}{PgDn}{PgDn}").then([&] { EXPECT_EQ(s.text(2, 2, 8), "linia 17"); }).key(key::F10);
    MemoOptions o;
    o.read_only = true;
    MemoResult r = memo_edit(Region{2, 2, 6, 30}, text, o);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.text, text);
    // last_key reports the key that ended editing.
    EXPECT_EQ(r.last_key, key::F10);
}

TEST(AlertBox, PicksAChoice) {
    struct Case {
        const char* keys;
        int expected;
    } cases[] = {{"{Enter}", 1}, {"{Right}{Enter}", 2}, {"{Left}{Enter}", 3}, {"n", 2}, {"{Esc}", 0}, {"{F10}", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        HeadlessSession s;
        // The screen is filled with dots so that the row-12 check can prove alert restores what it
        // covered.
        s.screen().fill(Region{}, '.', 0x07);
        std::string message;
        // The callback runs while the box waits for its first key, so it sees the box on screen.
        s.script().then([&] {
            for (int r = 0; r < kRows; ++r)
                if (s.row(r).find("Zapisać zmiany?") != std::string::npos) message = s.row(r);
        }).parse(c.keys);
        EXPECT_EQ(alert({text::utf8_to_mazovia("Zapisać zmiany?")}, {"Tak", "Nie", "Anuluj"}), c.expected);
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(s.row(12), std::string(80, '.'));  // the screen comes back
    }
}

TEST(AlertBox, ALongMessageIsBrokenAtBlanksInsideTheBox) {
    HeadlessSession s;
    const std::string tekst =
        "Error DBFCDX/???  PARAMETR.DBF: header length 27746 beyond the end of the file (byte 8): PARAMETR.DBF";
    std::vector<std::string> wiersze;
    s.script().then([&] {
        for (int r = 0; r < kRows; ++r)
            if (s.row(r).find("│") != std::string::npos) wiersze.push_back(s.row(r));
    }).parse("{Enter}");
    EXPECT_EQ(alert({tekst}, {"Quit"}), 1);
    ASSERT_GE(wiersze.size(), 3u);
    std::string razem;
    for (const auto& w : wiersze) {
        // Each row is framed: the text stays between the box's sides.
        auto l = w.find("│"), r = w.rfind("│");
        ASSERT_NE(l, r) << w;
        // The offset is 3 because "│" takes three bytes in UTF-8.
        std::string srodek = w.substr(l + 3, r - l - 3);
        while (!srodek.empty() && srodek.front() == ' ') srodek.erase(0, 1);
        while (!srodek.empty() && srodek.back() == ' ') srodek.pop_back();
        // Trimmed rows are joined with single blanks, skipping empty rows and the button row. The
        // result equals the message only if wrapping breaks at blanks and loses nothing else,
        // including the double blank.
        if (!srodek.empty() && srodek != "Quit") razem += (razem.empty() ? "" : " ") + srodek;
    }
    EXPECT_EQ(razem, "Error DBFCDX/???  PARAMETR.DBF: header length 27746 beyond the end of the file (byte 8): "
                     "PARAMETR.DBF");
}

}  // namespace
}  // namespace torva::console
