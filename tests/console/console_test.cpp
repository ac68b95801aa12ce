#include "console/console.h"

#include <gtest/gtest.h>

#include <csignal>

#include "console/headless.h"
#include "console/keys.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

namespace torva::console {
namespace {

using namespace torva::text::literals;

TEST(Screen, WritesClipsAndReadsBackAsUtf8) {
    Screen s;
    s.put(3, 75, "Zażółć"_mz, parse_colour("W+/R"));  // runs past column 79
    EXPECT_EQ(s.text_at(3, 75, 5), "Zażół"_mz);
    EXPECT_EQ(s.row_utf8(3), std::string(75, ' ') + "Zażół");
    s.put(-1, 0, "x", 0);
    s.put(25, 0, "x", 0);
    s.put(0, -2, "abc", parse_colour("B/W"));
    EXPECT_EQ(s.at(0, 0).ch, 'c');
    EXPECT_EQ(colour_name(s.at(0, 0).attr), "B/W");
}

TEST(Screen, BoxWithFillAndSaveRestore) {
    Screen s;
    s.fill(Region{0, 0, 24, 79}, '.', kDefaultAttr);
    auto under = s.save(Region{2, 2, 5, 10});
    s.box(Region{2, 2, 5, 10}, "┌─┐│┘─└│ "_mz, parse_colour("W+/B"));
    EXPECT_EQ(text::mazovia_to_utf8(s.text_at(2, 1, 11)), ".┌───────┐.");
    EXPECT_EQ(text::mazovia_to_utf8(s.text_at(3, 1, 11)), ".│       │.");
    EXPECT_EQ(text::mazovia_to_utf8(s.text_at(5, 1, 11)), ".└───────┘.");
    // Eight characters: the inside stays as it was.
    s.box(Region{10, 10, 12, 14}, "╔═╗║╝═╚║"_mz, kDefaultAttr);
    EXPECT_EQ(text::mazovia_to_utf8(s.text_at(11, 10, 5)), "║...║");
    s.restore(Region{2, 2, 5, 10}, under);
    EXPECT_EQ(s.row_text(2), std::string(80, '.'));
}

TEST(KeyScript, ParsesNamedKeysTextAndWaits) {
    HeadlessSession s;
    s.script().parse("{F10}Zaż{wait 250}{Ctrl+P}{{{#418}");
    std::vector<int> got;
    for (int i = 0; i < 7; ++i) got.push_back(s.console().wait_key(-1));
    std::vector<int> expected{key::F10, 'Z', 'a', static_cast<unsigned char>("ż"_mz[0]), key::CtrlP, '{',
                              key::AltIns};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(s.elapsed_ms(), 250);
    EXPECT_THROW(s.script().parse("{NoSuchKey}"), std::invalid_argument);
    EXPECT_THROW(s.script().parse("{F10"), std::invalid_argument);
}

TEST(KeyWait, TimesOutAgainstTheScriptClock) {
    HeadlessSession s;
    s.script().wait_ms(3000).key('a');
    EXPECT_EQ(s.console().wait_key(1000), 0);
    EXPECT_EQ(s.elapsed_ms(), 1000);
    EXPECT_EQ(s.console().wait_key(0), 0);  // only looks
    EXPECT_EQ(s.console().wait_key(-1), 'a');
    EXPECT_EQ(s.elapsed_ms(), 3000);
    EXPECT_EQ(s.console().last_key(), 'a');
    EXPECT_THROW(s.console().wait_key(-1), ScriptEnded);
}

TEST(KeyWait, TypeAheadComesFirstAndClearDropsTypedKeysOnly) {
    HeadlessSession s;
    s.script().keys({'x', 'y'}).wait_ms(10).key('z');
    s.console().push_key('a');
    EXPECT_EQ(s.console().wait_key(-1), 'a');
    s.console().push_key('b');
    s.console().clear_keys();  // drops 'b' and the already typed x, y
    EXPECT_EQ(s.console().wait_key(-1), 'z');
}

TEST(KeyWait, ServesHotKeysAndRestartsTheWait) {
    HeadlessSession s;
    int runs = 0;
    s.console().set_hot_key(key::F1, [&] {
        ++runs;
        // A key wait inside the routine does not call the routine again.
        EXPECT_EQ(s.console().wait_key(-1), key::F1);
    });
    s.script().wait_ms(900).key(key::F1).key(key::F1).wait_ms(900).key(key::F10);
    EXPECT_EQ(s.console().wait_key(1000), key::F10);  // the limit started again after F1
    EXPECT_EQ(runs, 1);
    s.script().key(key::F1);
    EXPECT_EQ(s.console().wait_key(-1, false), key::F1);  // not served when asked so
    s.console().set_hot_key(key::F1, nullptr);
    EXPECT_TRUE(s.console().hot_keys().empty());
}

TEST(KeyWait, CallsTheIdleTaskAtItsIntervalAndKeepsTheClock) {
    HeadlessSession s;
    std::vector<std::int64_t> calls;
    s.console().set_idle_task([&] { calls.push_back(s.elapsed_ms()); }, 500);
    s.console().start_clock(0, 72, parse_colour("GR+/B"));
    EXPECT_EQ(s.text(0, 72, 8), "08:00:00");
    s.script().wait_ms(1700).then([&] { EXPECT_EQ(s.text(0, 72, 8), "08:00:01"); }).wait_ms(1400).key('k');
    EXPECT_EQ(s.console().wait_key(-1), 'k');
    EXPECT_EQ(calls, (std::vector<std::int64_t>{500, 1000, 1500, 2000, 2500, 3000}));
    EXPECT_EQ(s.colour(0, 72), "GR+/B");
    s.console().stop_clock();
    s.script().wait_ms(5000).key('k');
    s.console().wait_key(-1);
    EXPECT_EQ(s.text(0, 72, 8), "08:00:03");
}

TEST(KeyWait, ShowsTheScreenOncePerKeyAndNotInsideABatch) {
    HeadlessSession s;
    auto& scr = s.screen();
    s.script().keys({'a', 'b'});
    scr.begin_update();
    for (int i = 0; i < 20; ++i) scr.put(i, 0, "changed", kDefaultAttr);
    s.console().refresh();
    EXPECT_EQ(s.backend().presents(), 0);
    scr.end_update();
    s.console().wait_key(-1);
    EXPECT_EQ(s.backend().presents(), 1);
    EXPECT_EQ(s.backend().shown().row_text(19).substr(0, 7), "changed");
    EXPECT_EQ(s.dump().substr(0, 16), "changed\nchanged\n");
    s.console().wait_key(-1);  // nothing changed: nothing shown again
    EXPECT_EQ(s.backend().presents(), 1);
}

// A hang-up noted by the back end ends the wait it comes in: the ending
// routine runs once (it ends the run and does not come back), keys typed
// ahead are dropped, and every later wait ends at once with Esc.
TEST(KeyWait, AnEndingSignalRunsTheEndingRoutineOnce) {
    struct Ended {};
    HeadlessSession s;
    int runs = 0;
    s.console().set_ending_handler([&] {
        ++runs;
        throw Ended{};
    });
    s.console().push_key('a');
    s.script().wait_ms(100).then([&] { s.backend().end_by_signal(SIGHUP); }).key('b').key('c');
    EXPECT_EQ(s.console().wait_key(-1), 'a');
    EXPECT_THROW(s.console().wait_key(-1), Ended);
    EXPECT_EQ(runs, 1);
    s.console().push_key('d');
    EXPECT_EQ(s.console().wait_key(-1), key::Esc);  // no script needed: nothing blocks
    EXPECT_EQ(s.console().wait_key(5000), key::Esc);
    EXPECT_EQ(runs, 1);
}

TEST(KeyWaitDeathTest, WithoutAnEndingRoutineTheProgramExits) {
    EXPECT_EXIT(
        {
            HeadlessSession s;
            s.backend().end_by_signal(SIGTERM);
            s.console().wait_key(-1);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
}

// A program started without a terminal shows a message for its time and goes
// on: the wait passes on the clock (here a frozen one, which the sleep moves
// on), where asking the back end again and again would never see it pass.
TEST(KeyWait, WithoutATerminalTheWaitPassesOnTheClock) {
    sys::FrozenClock zegar({{2026, 3, 10}, 12, 0, 0, 0});
    Console c(std::make_unique<UnseenBackend>());
    const std::uint64_t od = sys::ticks_ms();
    EXPECT_EQ(c.wait_key(3000), 0);
    EXPECT_EQ(sys::ticks_ms() - od, 3000u);
    EXPECT_EQ(c.wait_key(0), 0);
    EXPECT_EQ(sys::ticks_ms() - od, 3000u) << "only looks";
}

TEST(Console, SessionsNestAndRestoreThePreviousConsole) {
    HeadlessSession outer;
    {
        HeadlessSession inner;
        EXPECT_EQ(&console(), &inner.console());
    }
    EXPECT_EQ(&console(), &outer.console());
}

}  // namespace
}  // namespace torva::console
