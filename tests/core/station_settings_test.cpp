/*
 * Tests how POL_T loads this station's record of POLSKA.DBF into the run state. When the table is
 * missing, the test expects it to be created with one record for the station. When the table has
 * an older, narrower layout, it is expected to be upgraded in place, with every station's row
 * kept. The date format, drive list and printing mode are derived from the record's fields. The
 * fixture sends notices into a vector, so tests can check the messages shown. The last test covers
 * how sciezka_dysku maps Windows paths through the DYSKI drive map, and how wczytaj_instalacje
 * reads drive lines.
 */
#include "core/installation.h"
#include "core/notices.h"
#include "core/run_state.h"
#include "core/station_settings.h"
#include "core/table_access.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using xbase::Table;

class StationSettings : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The hook captures this fixture. TearDown installs an empty function, so no later message
        // reaches a destroyed fixture.
        ustaw_komunikaty([this](const std::vector<std::string>& l) { notices.push_back(l); });
        // The underscored name is the station's own name; the plain XSTACJA is the key the record
        // is found by. The created record holds it padded to the 8-character STANOWISKO field.
        rs().STACJA = "_KASA1";
        rs().XSTACJA = "KASA1";
    }
    void TearDown() override {
        ustaw_komunikaty({});
        TempDirTest::TearDown();
    }
    std::vector<std::vector<std::string>> notices;
};

TEST_F(StationSettings, NewTableGetsTheStationsRecord) {
    // In an empty directory the first call creates the table. The tests below expect the defaults
    // code page 2, printer 2, grey level 1 and one drive, A:\.
    ASSERT_TRUE(POL_T());
    EXPECT_EQ(rs().POLSKA_TYP, 2);
    EXPECT_EQ(rs().DRUKARKA_TYP, 2);
    EXPECT_EQ(rs().XSZAROSC, 1);
    EXPECT_EQ(rs().LISTA_DYSKOW, std::vector<std::string>{"A:\\"});
    // A null table from obszary() means no work area is left open after the call.
    EXPECT_EQ(obszary().table(), nullptr) << "every table closed afterwards";
    auto t = Table::open("POLSKA.DBF");
    ASSERT_EQ(t.table->record_count(), 1u);
    t.table->go_top();
    // "KASA1" fills the 8-character field with three trailing spaces.
    EXPECT_EQ(t.table->text(0), "KASA1   ");
    t.table->close();
    ASSERT_TRUE(POL_T());  // found again, not appended twice
    EXPECT_EQ(Table::open("POLSKA.DBF").table->record_count(), 1u);
}

TEST_F(StationSettings, OlderTableIsUpgradedKeepingEveryStationsSettings) {
    {
        // Only eight fields of the old layout exist here. SZAROSC and the other newer fields are
        // absent until POL_T widens the table to the 28 fields checked below.
        auto t = Table::create("POLSKA.DBF", {{"STANOWISKO", 'C', 8, 0}, {"POLSKA_TYP", 'N', 1, 0},
                                              {"DRUKARKA_T", 'N', 1, 0}, {"TRYB", 'N', 1, 0},
                                              {"DOS_WIN", 'N', 1, 0}, {"SPRZEDAZ", 'C', 500, 0},
                                              {"KADRY", 'C', 30, 0}, {"FAKTURY", 'C', 30, 0}});
        auto& x = *t.table;
        x.append_blank();
        x.set_text(0, "BIURO");
        x.set_scaled(1, 4);
        x.append_blank();
        x.set_text(0, "kasa1");  // the station's record, written in lower case long ago
        x.set_scaled(1, 3);
        x.set_text(2, " ");
        x.set_scaled(3, 3);
        x.set_scaled(4, 1);
        x.set_text(5, "C:\\KADRY");
        x.set_text(6, "C:\\KARTY");
        x.set_text(7, "C:\\FAKTURY");
        x.close();
    }
    // The upgrade rewrites the file with more fields, yet the test expects the last write time to
    // equal this value afterwards.
    auto before = std::filesystem::last_write_time("POLSKA.DBF");
    // The record "kasa1" is matched to XSTACJA "KASA1" in spite of the case.
    ASSERT_TRUE(POL_T());
    EXPECT_EQ(rs().POLSKA_TYP, 3);
    EXPECT_EQ(rs().DRUKARKA_TYP, 3);  // empty: as the code page
    EXPECT_EQ(rs()._TRYB, 3);
    EXPECT_EQ(rs().XSZAROSC, 1);      // the grey level came with the upgrade
    EXPECT_EQ(rs().DO_KADR, "C:\\KADRY");
    EXPECT_EQ(rs().DO_KARTY, "C:\\KARTY");
    EXPECT_EQ(rs().DO_FAKTUR, "C:\\FAKTURY");
    EXPECT_EQ(std::filesystem::last_write_time("POLSKA.DBF"), before);
    EXPECT_FALSE(std::filesystem::exists("POLSKA.DB"));
    auto t = Table::open("POLSKA.DBF");
    EXPECT_EQ(t.table->field_count(), 28);
    ASSERT_EQ(t.table->record_count(), 2u);
    t.table->go(1);
    EXPECT_EQ(t.table->scaled(1), 4);
    // Record 1, BIURO, keeps its code page 4 and only gets the new field's zero.
    EXPECT_EQ(t.table->scaled(t.table->field_or_throw("SZAROSC")), 0);  // only this station's record
    t.table->go(2);
    EXPECT_EQ(t.table->scaled(t.table->field_or_throw("SZAROSC")), 1);
}

TEST_F(StationSettings, DrivesDateFormatAndWindowsPrinting) {
    {
        // struktura_polska gives the current layout, so nothing is upgraded in this test.
        auto t = Table::create("POLSKA.DBF", struktura_polska());
        auto& x = *t.table;
        x.append_blank();
        x.set_text(0, "KASA1");
        x.set_scaled(x.field_or_throw("POLSKA_TYP"), 2);
        x.set_scaled(x.field_or_throw("DOS_WIN"), 2);
        x.set_scaled(x.field_or_throw("TRYB"), 4);
        x.set_scaled(x.field_or_throw("LASER"), 2);
        x.set_scaled(x.field_or_throw("PLUS_MIN"), -15);
        x.set_scaled(x.field_or_throw("DATA"), 2);
        x.set_text(x.field_or_throw("DYSKI"), " ADE ");
        x.close();
    }
    ASSERT_TRUE(POL_T());
    // DYSKI " ADE " yields the drives in reverse order with the blanks dropped: E, D, A.
    EXPECT_EQ(rs().LISTA_DYSKOW, (std::vector<std::string>{"E:\\", "D:\\", "A:\\"}));
    // DATA set to 2 selects the day-first dotted format.
    EXPECT_EQ(rs().FORMAT_DATY, "dd.mm.yyyy");
    EXPECT_TRUE(rs().XLASER);
    EXPECT_EQ(rs().XPLUS_MIN, -15);
    // No outside print program: character printing, with the message.
    EXPECT_EQ(rs().XDOS_WIN, 1);
    // While Windows printing is refused, TRYB keeps the record's 4. Once the print program is
    // found below, it becomes 1.
    EXPECT_EQ(rs()._TRYB, 4);
    ASSERT_EQ(notices.size(), 1u);
    // The fifth line of the single notice names the missing program.
    EXPECT_EQ(notices[0][4], "Brak pliku \"WYDRUK.EXE\"");

    // The program on drive C is not the one printing starts: still refused.
    rs().DYSKI['C'] = (dir_ / "c").string();
    write("c/FONTY/WYDRUK.EXE", "");
    rs().KATALOG_FONTY = (dir_ / "fonty").string();
    notices.clear();
    ASSERT_TRUE(POL_T());
    EXPECT_EQ(rs().XDOS_WIN, 1);
    EXPECT_EQ(notices.size(), 1u);

    // Found in the print-program directory: Windows printing.
    write("fonty/WYDRUK.EXE", "");
    notices.clear();
    ASSERT_TRUE(POL_T());
    EXPECT_EQ(rs().XDOS_WIN, 2);
    EXPECT_EQ(rs()._TRYB, 1);
    EXPECT_TRUE(notices.empty());
    // rs() outlives the test, so the directory is cleared before later tests run.
    rs().KATALOG_FONTY.clear();
}

TEST_F(StationSettings, WindowsPathsThroughTheDriveSetting) {
    // Drive letters map to host directories. A path's letter is looked up case-insensitively, a
    // path starting with a backslash uses drive C, an unmapped letter gives no path, and a
    // relative path only has its backslashes turned into slashes.
    rs().DYSKI = {{'C', "/srv/c"}, {'F', "dane/f"}};
    struct Case { const char* in; std::optional<std::string> want; } cases[] = {
        {"C:\\FONTY\\WYDRUK.EXE", "/srv/c/FONTY/WYDRUK.EXE"},
        {"c:\\fonty\\x.exe", "/srv/c/fonty/x.exe"},
        {"\\FONTY\\START.EXE", "/srv/c/FONTY/START.EXE"},
        {"F:\\KARTA", "dane/f/KARTA"},
        {"D:\\KOPIE", std::nullopt},
        {"S_1\\MA1.DBF", "S_1/MA1.DBF"},
    };
    for (auto& c : cases) {
        auto p = sciezka_dysku(c.in);
        if (!c.want) {
            EXPECT_FALSE(p) << c.in;
        } else {
            ASSERT_TRUE(p) << c.in;
            EXPECT_EQ(p->string(), *c.want) << c.in;
        }
    }
    // Each DYSK line is a letter, a colon and a directory. The lower-case "c" is stored under 'C'.
    write("INSTALACJA.TXT", "FIRMA:X\nDYSK:c:/srv/c\nDYSK:F:dane/f\n");
    wczytaj_instalacje();
    EXPECT_EQ(rs().DYSKI.at('C'), "/srv/c");
    // A drive of two letters, "CD", makes wczytaj_instalacje throw BladInstalacji.
    write("INSTALACJA.TXT", "FIRMA:X\nDYSK:CD:/x\n");
    EXPECT_THROW(wczytaj_instalacje(), BladInstalacji);
}

}  // namespace
}  // namespace torva::core
