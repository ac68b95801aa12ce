// The disk and clock box of F12 in the menus: the system date, the clock
// running while the box waits, the time correction (the computer's clock is
// never set), and the background tick back when the box closes.
#include "tests/programs/zirezu_fixture.h"

#include "core/background_tick.h"
#include "programs/zirezu/screens.h"
#include "sys/clock.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuDysk : public ZirezuTest {};

TEST_F(ZirezuDysk, TheDiskBoxShowsTheRunningClockAndRefusesToSetTheComputersClock) {
    stanowisko("I");
    sys::FrozenClock zegar({{2026, 12, 13}, 10, 0, 0, 0});
    std::filesystem::create_directories("INFO");
    core::FT_ONTICK(core::BLOKUJ_PRACE, 9);
    bool pokazana = false, biegnie = false, tick_w_okienku = true, zly = false, odmowa = false, tick_potem = false;
    klawisze()
        .parse("{F12}")
        .then([&] {
            pokazana = widac("DATA SYSTEMOWA : 2026.12.13") && widac("CZAS SYSTEMOWY : 10:00:00") &&
                       widac("F12 - ZMIANA CZASU") && widac("Wolne miejsce");
            tick_w_okienku = core::tick_dziala();
        })
        .parse("{wait 2600}")
        .then([&] { biegnie = widac("CZAS SYSTEMOWY : 10:00:0") && !widac("10:00:00"); })
        .parse("{F12}250000{Enter}")
        .then([&] { zly = widac("Podaj prawidłowy czas"); })
        .parse("{wait 10}{Enter}{Home}110000{Enter}")
        .then([&] { odmowa = widac("Czas nie został zmieniony."); })
        .parse("{wait 10}{Enter}{Esc}")
        .then([&] { std::ofstream("INFO/ODCZYT.KAS") << "ODCZYT KASY NR 1 W TOKU"; })
        .parse("{wait 1000}")
        .then([&] { tick_potem = core::tick_dziala() && session_->text(23, 0, 17) == "ODCZYT KASY NR 1 "; })
        .parse("{Esc}");
    PODMENU(16);
    core::FT_ONTICK();
    EXPECT_TRUE(pokazana) << ekran();
    EXPECT_TRUE(biegnie);
    EXPECT_FALSE(tick_w_okienku) << "the clock takes the idle time while the box is shown";
    EXPECT_TRUE(zly);
    EXPECT_TRUE(odmowa);
    EXPECT_TRUE(tick_potem) << "the background tick shows the job's progress line again";
    EXPECT_EQ(sys::clock_offset(), std::chrono::seconds(0));
    EXPECT_EQ(sys::time_text().substr(0, 5), "10:00");
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::zirezu::testing
