/*
 * Drives the printer settings dialogs with scripted keys on a headless console and checks both the
 * run state and the station's row in POLSKA.DBF. Each test starts from fresh work areas for
 * station KASA1, and POL_T must succeed before any dialog runs. stored() reopens the table
 * directly, so it sees only what the dialogs actually wrote.
 */
#include "core/printer_settings.h"

#include <gtest/gtest.h>

#include "console/headless.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/station_settings.h"
#include "core/table_access.h"
#include "xbase/table.h"
#include "temp_dir.h"

namespace torva::core {
namespace {

namespace key = console::key;

class PrinterSettings : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        nowe_obszary();
        rs().STACJA = "_KASA1";
        rs().XSTACJA = "KASA1";
        ASSERT_TRUE(POL_T());
    }
    void TearDown() override {
        nowe_obszary();
        TempDirTest::TearDown();
    }
    // A field of the station's stored record.
    double stored(const char* field) {
        // Scans from the top for the first record whose STANOWISKO begins with KASA1; -1 means no
        // such record.
        auto opened = xbase::Table::open(dir_ / "POLSKA.DBF");
        auto& t = *opened.table;
        for (t.go_top(); !t.eof(); t.skip())
            if (t.text(t.field_or_throw("STANOWISKO")).rfind("KASA1", 0) == 0) return t.number(t.field_or_throw(field));
        return -1;
    }
    // Searches all 25 screen rows for the UTF-8 text.
    bool screen_has(std::string_view utf8) {
        for (int r = 0; r < 25; ++r)
            if (s.row(r).find(utf8) != std::string::npos) return true;
        return false;
    }
    console::HeadlessSession s;
};

TEST_F(PrinterSettings, PolishLettersAreStoredUnlessLeftWithEscape) {
    // End then Enter picks the last choice, which stores 3 both in the table and in DRUKARKA_TYP;
    // Home with Esc below leaves the stored 3 unchanged.
    s.script().key(key::End).key(key::Enter);
    ZMIEN_PO(801);
    EXPECT_EQ(stored("DRUKARKA_T"), 3);
    EXPECT_EQ(rs().DRUKARKA_TYP, 3);
    s.script().key(key::Home).key(key::Esc);
    ZMIEN_PO(801);
    EXPECT_EQ(stored("DRUKARKA_T"), 3);

    // With XDOS_WIN at 2 the dialog shows a windows-printer warning before it takes Enter.
    rs().XDOS_WIN = 2;
    bool said = false;
    s.script().wait_ms(1).then([&] { said = screen_has("Wskazano drukarkę WINDOWSOWĄ"); }).key(key::Enter);
    ZMIEN_PO(801);
    EXPECT_TRUE(said);
}

TEST_F(PrinterSettings, WindowsKindNeedsThePrintProgram) {
    bool said = false;
    // Down then Enter picks the second kind; with no WYDRUK.EXE in KATALOG_FONTY a warning appears
    // and XDOS_WIN stays 1, with 60 lines in both entries.
    s.script().key(key::Down).key(key::Enter).wait_ms(1).then([&] { said = screen_has("Brak systemu WYDRUK.EXE"); })
        .key(key::Enter);
    ZMIEN_DRUKARKE();
    EXPECT_TRUE(said);
    EXPECT_EQ(rs().XDOS_WIN, 1);
    EXPECT_EQ(rs().I_WIERSZY, (std::array<int, 2>{60, 60}));

    // Once the file exists, the same keys set XDOS_WIN to 2, _TRYB to 1 and I_WIERSZY to II_WW,
    // while the stored DOS_WIN stays 0.
    write("FONTY/WYDRUK.EXE", "x");
    rs().KATALOG_FONTY = (dir_ / "FONTY").string();
    s.script().key(key::Down).key(key::Enter);
    ZMIEN_DRUKARKE();
    EXPECT_EQ(rs().XDOS_WIN, 2);
    EXPECT_EQ(rs()._TRYB, 1);
    EXPECT_EQ(rs().I_WIERSZY, rs().II_WW);
    EXPECT_EQ(stored("DOS_WIN"), 0);  // for this run only
}

TEST_F(PrinterSettings, PrinterModeIsStoredWithHewlettPackardOnlyWhenAsked) {
    bool hp = true;
    // The capture after the first Enter checks that the spaced-letter title screen is absent
    // without a second argument; with 1 the same keys store 4 instead of 3.
    s.script().key(key::Enter).then([&] { hp = screen_has("H E W L E T T"); }).key(key::End).key(key::Enter);
    ZMIEN_TR(802);
    EXPECT_FALSE(hp);
    EXPECT_EQ(stored("TRYB"), 3);
    EXPECT_EQ(stored("DOS_WIN"), 1);
    EXPECT_EQ(rs()._TRYB, 3);

    s.script().key(key::Enter).key(key::End).key(key::Enter);
    ZMIEN_TR(802, 1);
    EXPECT_EQ(stored("TRYB"), 4);

    // Windows printing: grey level, offset and laser.
    s.script().key(key::Down).key(key::Enter).type("3").key(key::Enter).type("-1.5").key(key::Enter)
        .key(key::Down).key(key::Enter);
    // The typed 3 becomes SZAROSC, -1.5 becomes PLUS_MIN and the laser choice stores 2; the run
    // state keeps the offset as -15, ten times the stored value.
    ZMIEN_TR(802);
    EXPECT_EQ(stored("DOS_WIN"), 2);
    EXPECT_EQ(stored("TRYB"), 1);
    EXPECT_EQ(stored("SZAROSC"), 3);
    EXPECT_DOUBLE_EQ(stored("PLUS_MIN"), -1.5);
    EXPECT_EQ(stored("LASER"), 2);
    EXPECT_EQ(rs().XPLUS_MIN, -15);
    EXPECT_TRUE(rs().XLASER);
}

}  // namespace
}  // namespace torva::core
