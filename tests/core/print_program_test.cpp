// The hand-over to a real print program process: the stand-in of sim/ holds
// the hand-over file while it prints, and a second job waits for it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "console/headless.h"
#include "core/print_job.h"
#include "core/run_state.h"
#include "sys/files.h"
#include "sys/share.h"
#include "temp_dir.h"
#include "tests/waits.h"

namespace torva::core {
namespace {

namespace fs = std::filesystem;

// The other process signals through files.
using torva::testing::eventually;

class PrintProgram : public testing::TempDirTest {
protected:
    // Copies the sim print program into FONTY under the name the print call looks for and points
    // KATALOG_FONTY there, so DRUK_WIN starts a real process; the environment setting names
    // ZWOLNIJ, the file the test writes to let that process release the hand-over file.
    void SetUp() override {
        TempDirTest::SetUp();
        reset_druku();
        ustaw_uruchamianie({});
        rs().STACJA = "_P";
        rs().DRUKARKA_TYP = 3;
        fs::create_directories("FONTY");
        fs::copy_file(TORVA_SIM_WYDRUK, "FONTY/WYDRUK.EXE");
        rs().KATALOG_FONTY = (dir_ / "FONTY").string();
        ::setenv("TORVA_SIM_WYDRUK_TRZYMAJ", "ZWOLNIJ", 1);
    }
    void TearDown() override {
        write("ZWOLNIJ", "");  // never leave a stand-in waiting
        // Waits until _P.QQQ is gone before the directory is removed, so no process still holds
        // it.
        eventually([] { return !sys::file_exists("_P.QQQ"); });
        ::unsetenv("TORVA_SIM_WYDRUK_TRZYMAJ");
        TempDirTest::TearDown();
    }
    console::HeadlessSession s;
};

TEST_F(PrintProgram, SecondJobWaitsUntilTheFirstIsPrinted) {
    write("_P.TXT", "first printout");
    // With 0 as the second argument the log shows 3, the DRUKARKA_TYP set above; the second job
    // passes 10 and logs 10 in that place.
    ASSERT_EQ(DRUK_WIN(false, 0, 60), Przekazanie::Przekazano);
    ASSERT_TRUE(eventually([] { return sys::file_exists("SIM_WYDRUK.LOG"); }));
    EXPECT_EQ(read("SIM_WYDRUK.LOG"), "WYDRUK.EXE\t_P.QQQ\t3\t0\t0\t60\n");
    EXPECT_EQ(read("SIM_WYDRUK.OUT"), "first printout");
    // The running program still holds _P.QQQ, so the next job must wait for it.
    EXPECT_TRUE(sys::is_held("_P.QQQ"));

    write("_P.TXT", "second printout");
    bool waited = false;
    // One second into the second DRUK_WIN call, checks that _P.TXT is not yet taken and _P.QQQ
    // still has the first text, then releases the first print.
    s.script().wait_ms(1000).then([&] {
        waited = sys::file_exists("_P.TXT") && read("_P.QQQ") == "first printout";
        write("ZWOLNIJ", "");
        eventually([] { return !sys::file_exists("_P.QQQ"); });
    });
    ASSERT_EQ(DRUK_WIN(false, 10), Przekazanie::Przekazano);
    EXPECT_TRUE(waited);
    // The first log line is 27 bytes, so more than 40 means the second job's line has been
    // written.
    ASSERT_TRUE(eventually([&] { return read("SIM_WYDRUK.LOG").size() > 40; }));
    EXPECT_EQ(read("SIM_WYDRUK.LOG"), "WYDRUK.EXE\t_P.QQQ\t3\t0\t0\t60\nWYDRUK.EXE\t_P.QQQ\t10\t0\n");
    EXPECT_EQ(read("SIM_WYDRUK.OUT"), "second printout");
    EXPECT_TRUE(eventually([] { return !sys::file_exists("_P.QQQ"); }));
}

}  // namespace
}  // namespace torva::core
