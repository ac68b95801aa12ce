/*
 * Tests the screen lock and the start password, driving a headless console with queued keys and
 * timed waits. The fixture adds one operator with password "abc" and makes it current. `program`
 * then paints a known text, cursor, colour and Alt+B hot key and keeps a copy of the screen, so
 * `przywrocony` can check that BLOKUJ_PROGRAM puts all four back. Each script is queued before
 * BLOKUJ_PROGRAM runs, and its `then` callbacks inspect the screen while the lock is still up. The
 * StartPassword cases run HASLO_SYSTEMOWE against a freshly removed MORDIX.VOL.
 */
#include "core/screen_lock.h"

#include "console/headless.h"
#include "console/keys.h"
#include "core/operators.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/start_password.h"
#include "sys/files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using testing::TempDirTest;
namespace key = console::key;

class ScreenLock : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Operator storage is prepared before the operator is added; the 1u returned is the new
        // operator's number, which is then made current, because with OPERATOR at 0 the lock does
        // nothing.
        ASSERT_EQ(przygotuj_operatorow(), StanOperatorow::Ok);
        ASSERT_EQ(dodaj_operatora("ANNA NOWAK", "abc"), 1u);
        rs().OPERATOR = 1;
    }
    // The program's screen before the lock: a text, a colour, the cursor
    // and the hot key.
    void program(console::HeadlessSession& s) {
        s.screen().put(10, 5, "EKRAN PROGRAMU", console::parse_colour("GR+/N"));
        s.screen().set_cursor(12, 34);
        s.console().set_colour(console::parse_colour("W+/G"));
        s.console().set_hot_key(key::AltB, [] { BLOKUJ_PROGRAM(); });
        // The copy is taken after every change above, so the later comparison covers the painted
        // text and its colour too.
        before_ = s.screen();
    }
    static bool zablokowany(console::HeadlessSession& s) {
        return s.dump().find("PROGRAM ZABLOKOWANY !!!") != std::string::npos;
    }
    // Both helpers search the whole dump, and the locked picture and the password prompt can show
    // at once, so "still locked" checks for the picture without the prompt.
    static bool pyta(console::HeadlessSession& s) { return s.dump().find("Hasło kontrolne operatora") != std::string::npos; }
    void przywrocony(console::HeadlessSession& s, const char* name) {
        EXPECT_TRUE(s.screen() == before_) << name << "\n" << s.dump();
        EXPECT_EQ(s.screen().cursor_row(), 12) << name;
        EXPECT_EQ(s.screen().cursor_col(), 34) << name;
        EXPECT_EQ(s.console().colour(), console::parse_colour("W+/G")) << name;
        // A count of 1 shows Alt+B was put back after the lock removed it.
        EXPECT_EQ(s.console().hot_keys().count(key::AltB), 1u) << name;
    }
    console::Screen before_;
};

TEST_F(ScreenLock, UnlockedByOwnPasswordOrMasterCode) {
    struct Case {
        const char* name;
        const char* typed;
    };
    // The own password must match exactly ("ABC" fails in the next test), while the master code is
    // accepted in either case.
    const Case cases[] = {{"own password", "abc"}, {"master code in lower case", "zep71"}, {"master code", "ZEP71"}};
    for (const auto& c : cases) {
        console::HeadlessSession s;
        program(s);
        bool locked = false, hot_key_off = false, named = false;
        // This callback runs before any key is read, so it sees the lock's first picture with the
        // hot key already removed.
        s.script().then([&] {
            locked = zablokowany(s);
            named = s.dump().find("Operator: ANNA NOWAK") != std::string::npos;
            hot_key_off = s.console().hot_keys().count(key::AltB) == 0;
        });
        // The first Enter opens the password box, then the typed text and a second Enter submit
        // it.
        s.script().key(key::Enter).type(c.typed).key(key::Enter);
        BLOKUJ_PROGRAM();
        EXPECT_TRUE(locked) << c.name;
        EXPECT_TRUE(named) << c.name;
        EXPECT_TRUE(hot_key_off) << c.name;
        // An empty script shows the lock read every queued key and returned right after the
        // unlocking Enter.
        EXPECT_TRUE(s.script().empty()) << c.name;
        przywrocony(s, c.name);
    }
}

// Whatever does not unlock goes back to the locked picture: a wrong
// password, the password in upper case, Esc, F10 and ten seconds without a key.
TEST_F(ScreenLock, AnythingElseKeepsItLocked) {
    console::HeadlessSession s;
    program(s);
    int back = 0, asked = 0;
    // A bool adds as 0 or 1, so `back` counts the returns to the bare picture and `asked` counts
    // the times the prompt was seen.
    auto still_locked = [&] { back += zablokowany(s) && !pyta(s); };
    auto asks = [&] { asked += pyta(s); };
    s.script().key(' ').then(asks).type("abd").key(key::Enter).then(still_locked);
    s.script().key(' ').type("ABC").key(key::Enter).then(still_locked);
    s.script().key(' ').type("ab").key(key::Esc).then(still_locked);
    s.script().key(' ').key(key::F10).then(still_locked);
    // The 9999 ms pause after "ab" leaves the box open, so after "c" the prompt is still there.
    // The 10001 ms pause then closes it, making five returns and two prompts in all.
    s.script().key(' ').type("ab").wait_ms(9999).type("c").then(asks).wait_ms(10001).then(still_locked);
    // Alt+B does not lock again while locked; the correct password typed after it unlocks.
    s.script().key(key::AltB).type("abc").key(key::Enter);  // Alt+B is a plain key while locked
    BLOKUJ_PROGRAM();
    EXPECT_EQ(back, 5);
    EXPECT_EQ(asked, 2);
    przywrocony(s, "after the right password");
}

// The locked screen's picture: snakes run round the red box, a little further
// at every look, until a key brings the password box.
TEST_F(ScreenLock, ThePictureMovesRoundTheRedBoxUntilAKey) {
    console::HeadlessSession s;
    program(s);
    // The red box's edge as text: rows 7 and 15, columns 14 to 65.
    auto krawedz = [&] { return s.row(7) + s.row(15); };
    std::vector<std::string> widoki;
    bool pyta_po_klawiszu = false;
    // Three looks, 250 ms apart, each keeping rows 7 and 15.
    for (int i = 0; i < 3; ++i) s.script().wait_ms(250).then([&] { widoki.push_back(krawedz()); });
    s.script().key(key::Enter).then([&] { pyta_po_klawiszu = pyta(s); }).type("abc").key(key::Enter);
    BLOKUJ_PROGRAM();
    ASSERT_EQ(widoki.size(), 3u);
    // Every look shows the snake character, and each look differs from the one before, so the
    // picture moved between looks.
    for (const auto& w : widoki) EXPECT_NE(w.find("■"), std::string::npos) << w;
    EXPECT_NE(widoki[0], widoki[1]);
    EXPECT_NE(widoki[1], widoki[2]);
    EXPECT_TRUE(pyta_po_klawiszu);
    przywrocony(s, "after the picture");
}

TEST_F(ScreenLock, NothingWithoutAnOperator) {
    // OPERATOR 0 means no current operator.
    rs().OPERATOR = 0;
    console::HeadlessSession s;
    program(s);
    BLOKUJ_PROGRAM();  // reads no key: a script that ran dry would throw
    przywrocony(s, "no operator");
}

// The start password: stored as a hash of the trimmed upper-case text.
class StartPassword : public TempDirTest {};

TEST_F(StartPassword, StoredHashedAndCheckedInUpperCase) {
    struct Case {
        const char* name;
        const char* typed;
        int last;
        bool stored;
    };
    // The Enter case has a leading blank; the checks below show the stored value is trimmed and
    // upper-cased.
    const Case cases[] = {
        {"Enter", " tajne", key::Enter, true},
        {"Esc", "tajne", key::Esc, false},
        {"F10", "tajne", key::F10, false},
        {"nothing typed", "", key::Enter, false},
        {"blanks only", "   ", key::Enter, false},
    };
    for (const auto& c : cases) {
        // Each case starts with no password file, so jest_haslo_startowe reflects only that case.
        std::filesystem::remove("MORDIX.VOL");
        console::HeadlessSession s;
        std::string row23;
        // Row 23 is read before the last key, while the typed text would still be on screen.
        s.script().type(c.typed).then([&] { row23 = s.row(23); }).key(c.last);
        HASLO_SYSTEMOWE();
        EXPECT_NE(row23.find("WPISZ NOWE HASŁO KONTROLNE"), std::string::npos) << c.name << "\n" << row23;
        EXPECT_EQ(row23.find("tajne"), std::string::npos) << c.name << ": typed masked\n" << row23;
        EXPECT_EQ(jest_haslo_startowe(), c.stored) << c.name;
        // Every case, stored or not, plays at least one sound.
        EXPECT_FALSE(s.backend().sounds().empty()) << c.name;
        if (!c.stored) continue;
        // The file holds neither case of the text, so the password is not kept in plain form.
        std::string file = read("MORDIX.VOL");
        EXPECT_EQ(file.find("TAJNE"), std::string::npos) << c.name;
        EXPECT_EQ(file.find("tajne"), std::string::npos) << c.name;
        // Checking ignores case and a trailing blank but rejects a prefix.
        EXPECT_TRUE(sprawdz_haslo_startowe("TAJNE")) << c.name;
        EXPECT_TRUE(sprawdz_haslo_startowe("tajne ")) << c.name;
        EXPECT_FALSE(sprawdz_haslo_startowe("tajn")) << c.name;
    }
}

}  // namespace
}  // namespace torva::core
