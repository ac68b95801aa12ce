/*
 * Tests table printing. The small functions are checked first: pitch and page layout by width,
 * column widths, the numbering column, table width, character sizes and colon escaping. Whole jobs
 * follow through DRUKUJ_TAB. A text printout written to a port file is compared with golden files,
 * and a Windows drawing-command file _T.QQQ is read back. The fixture replaces program launching
 * with a hook that records each argv, so the tests can check what would have been started.
 */
#include "core/table_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "console/headless.h"
#include "console/keys.h"
#include "core/print_job.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "temp_dir.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

namespace torva::core {
namespace {

using namespace torva::text::literals;
namespace key = console::key;
namespace fs = std::filesystem;

// The separator is the single byte that the code-page literal gives for the column bar, and it
// joins the cells of every row below.
const std::string kBar(1, "│"_mz[0]);

// Compares with a golden file of tests/data/printing; TORVA_UPDATE_GOLDEN=1
// writes the file instead (then look at it before committing).
void golden(const std::string& name, const std::string& actual) {
    fs::path p = fs::path(TORVA_TEST_DATA) / "printing" / name;
    if (std::getenv("TORVA_UPDATE_GOLDEN")) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    std::ifstream f(p, std::ios::binary);
    ASSERT_TRUE(f) << "golden file missing: " << p;
    // The file is read in binary, so "\r\n" endings and code-page bytes are compared exactly.
    std::string expected((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(actual, expected) << "differs from " << p;
}

class TablePrinter : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The print state is reset on the way in and on the way out, so nothing leaks between
        // tests.
        reset_druku();
        rs().STACJA = "_T";
        rs().FIRMA = "SIEC SKLEPOW \"ZIELONY\"";
        rs()._TRYB = 1;
        rs().DRUKARKA_TYP = 3;
        // Launching is replaced by a recorder that reports exit code 0 and ignores the second
        // argument.
        ustaw_uruchamianie([this](const std::vector<std::string>& argv, bool) {
            started.push_back(argv);
            return 0;
        });
    }
    void TearDown() override {
        ustaw_uruchamianie({});
        reset_druku();
        TempDirTest::TearDown();
    }
    // A goods list: code, name, quantity, value; every tenth row a group
    // line without the inner columns.
    static TabelaDoDruku towary(int n) {
        TabelaDoDruku t;
        t.tytul = std::string("STANY MAGAZYNOWE Łódź"_mz);
        t.tytuly_kolumn = {{"KOD"}, {"NAZWA"}, {std::string("ILOŚĆ"_mz)}, {std::string("WARTOŚĆ"_mz)}};
        for (int i = 1; i <= n; ++i) {
            char buf[128];
            if (i % 10 == 0) {
                // Group rows hold one text padded to 36 characters with no bars, so they carry no
                // inner columns.
                std::snprintf(buf, sizeof buf, "  Grupa %-28d", i / 10);
                t.wiersze.push_back(buf);
                continue;
            }
            std::snprintf(buf, sizeof buf, "%05d", i);
            std::string name = i == 3 ? std::string("Żółta papryka"_mz) : "Towar " + std::to_string(i);
            char q[64];
            std::snprintf(q, sizeof q, "%6d", i * 3);
            char v[64];
            // For i = 3 the quantity is "     9" and the value is "       21.03".
            std::snprintf(v, sizeof v, "%9d.%02d", i * 7, i % 100);
            name.resize(14, ' ');
            t.wiersze.push_back(std::string(buf) + kBar + name + kBar + q + kBar + v);
        }
        t.sumy = {{"RAZEM", "", "", "12345.67"}};
        t.naglowek = {{"F"}, {"Magazyn centralny"}};
        return t;
    }
    console::HeadlessSession s;
    std::vector<std::vector<std::string>> started;
};

TEST(TablePrinterPieces, PitchByWidth) {
    struct Case {
        int width;
        const char* style;
        int columns;
    };
    // Widths up to 94 use ELITE with 96 columns, 95 to 130 use WASKO with 130, and anything wider
    // uses B_WASKO with 160.
    const Case cases[] = {{10, "ELITE", 96},  {94, "ELITE", 96},    {95, "WASKO", 130},
                          {130, "WASKO", 130}, {131, "B_WASKO", 160}, {200, "B_WASKO", 160}};
    for (const auto& c : cases) {
        Pismo p = pismo_dla(c.width);
        EXPECT_EQ(p.styl, c.style) << c.width;
        EXPECT_EQ(p.kolumny, c.columns) << c.width;
    }
}

TEST(TablePrinterPieces, FontAndOrientationByWidth) {
    struct Case {
        int width;
        bool landscape;
        int size;
    };
    // 99 * 1.904 = 188.5 fits at 9; 100 needs 190.4 mm, so 8; 112 * 1.694 =
    // 189.7 still 8; 179 only in landscape (6: 227 mm); 200 in landscape at
    // 5; beyond 235 nothing fits: 5.
    const Case cases[] = {{99, false, 9}, {100, false, 8}, {112, false, 8}, {113, false, 7},
                          {178, false, 5}, {179, true, 6}, {200, true, 5},  {300, true, 5}};
    for (const auto& c : cases) {
        UkladStrony u = uklad_dla(c.width);
        EXPECT_EQ(u.poziomo, c.landscape) << c.width;
        EXPECT_EQ(u.rozmiar, c.size) << c.width;
    }
}

TEST(TablePrinterPieces, ColumnWidthsFromTheRicherOfTheFirstTwoRows) {
    const std::string b = kBar, m(1, "√"_mz[0]);
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<int> widths;
    };
    // Widths come from whichever of the first two rows has more columns, and the marker byte takes
    // no width.
    const Case cases[] = {
        {"one row", {"ab" + b + "cde"}, {2, 3}},
        {"second has more columns", {"abcdefgh", "a" + b + "bc" + b + "d"}, {1, 2, 1}},
        {"marks do not count", {m + "G" + m + "ab" + b + "cd", "ab" + m + b + "cde" + m}, {2, 3}},
        {"no rows", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(szerokosci_kolumn(c.rows), c.widths) << c.name;
}

TEST(TablePrinterPieces, NumberingColumn) {
    TabelaDoDruku t;
    t.wiersze = {"ab" + kBar + "c", "de" + kBar + "f"};
    t.tytuly_kolumn = {{"X"}, {"Y"}};
    t.sumy = {{"RAZEM", "9"}};
    // Two rows are numbered in 3 characters, the title "L.p" is added, and each sum row gets an
    // empty first cell. The row "  2", bar, "de", bar, "f" is 3 + 1 + 2 + 1 + 1 = 8 wide.
    EXPECT_TRUE(dodaj_numeracje(t));
    EXPECT_EQ(t.wiersze[1], "  2" + kBar + "de" + kBar + "f");
    EXPECT_EQ(t.tytuly_kolumn[0], TytulKolumny{"L.p"});
    EXPECT_EQ(t.sumy[0], (std::vector<std::string>{"", "RAZEM", "9"}));
    EXPECT_EQ(szerokosc_tabeli(t), 8);

    TabelaDoDruku lp;  // the caller numbers the rows itself
    lp.wiersze = {"1" + kBar + "a"};
    lp.tytuly_kolumn = {{"l.P."}, {"A"}};
    // A first title of "l.P." already counts as a numbering column, whatever its case and dots.
    // bez_numerow also turns numbering off.
    EXPECT_FALSE(dodaj_numeracje(lp));
    TabelaDoDruku off;
    off.wiersze = {"a"};
    off.bez_numerow = true;
    EXPECT_FALSE(dodaj_numeracje(off));

    TabelaDoDruku big;  // 1000 rows number in 4 characters
    for (int i = 0; i < 1000; ++i) big.wiersze.push_back("x");
    dodaj_numeracje(big);
    EXPECT_EQ(big.wiersze[0], "   1" + kBar + "x");
    EXPECT_EQ(big.wiersze[999], "1000" + kBar + "x");
    // 4 digits, a bar and "x" make 6.
    EXPECT_EQ(szerokosc_tabeli(big), 6);
}

TEST(TablePrinterPieces, WidthArgument) {
    TabelaDoDruku t;
    t.wiersze = {"abcdef", "abcdefghij"};
    // With no width given, the widest row sets the width. A positive szerokosc replaces it
    // outright.
    EXPECT_EQ(szerokosc_tabeli(t), 10);
    t.szerokosc = -2;
    EXPECT_EQ(szerokosc_tabeli(t), 4);
    t.szerokosc = 30;
    EXPECT_EQ(szerokosc_tabeli(t), 30);
}

TEST(TablePrinterPieces, CharacterWidthsAndTextTops) {
    // The results are character widths in millimetres for a font size. A size with no known width
    // gives 0.
    EXPECT_DOUBLE_EQ(WYMIAR_C(9), 1.904);
    EXPECT_DOUBLE_EQ(WYMIAR_C(24), 4.716);
    EXPECT_DOUBLE_EQ(WYMIAR_C(11), 0);  // no console: no message either
    // A 6 mm band with a 2.22 mm text: 20 + 1.89 - 1.22.
    EXPECT_NEAR(USTAL_POCZATEK(20, 6, 2.22), 20.67, 1e-9);
    // The second of two stacked texts takes the lower half.
    EXPECT_NEAR(USTAL_POCZATEK(20, 6, 2.22, 0, 1, 2), 23 + 0.39 - 1.22, 1e-9);
}

// A ":" inside a text would end its field of a drawing command early: it
// becomes the byte 160, nothing else changes and the length stays.
TEST(TablePrinterPieces, ColonsOfATextBecome160) {
    const std::string b(1, static_cast<char>(160));
    struct {
        std::string wejscie, wynik;
    } przypadki[] = {
        {"", ""},
        {"BEZ DWUKROPKA", "BEZ DWUKROPKA"},
        {"UL. POLNA 1:3", "UL. POLNA 1" + b + "3"},
        {"::", b + b},
        {std::string("ŁÓDŹ: RYNEK"_mz), std::string("ŁÓDŹ"_mz) + b + " RYNEK"},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(DWK(p.wejscie), p.wynik) << p.wejscie;
        EXPECT_EQ(DWK(p.wejscie).size(), p.wejscie.size());
    }
    // The text field of a drawing command keeps its place among the fields.
    EXPECT_EQ(linia_rysunku({DWK("A:B"), "1.00"}), "A" + b + "B:1.00:\r\n");
}

TEST_F(TablePrinter, UnknownFontSizeSaysSo) {
    bool said = false;
    // The fixture has a console, so the message is expected on row 2 and is dismissed with Enter.
    s.script().then([&] { said = s.row(2).find("Niewłaściwy wymiar") != std::string::npos; }).wait_ms(1).key(key::Enter);
    EXPECT_EQ(WYMIAR_C(11), 0);
    EXPECT_TRUE(said);
}

TEST_F(TablePrinter, TextTableOfTwoPages) {
    // The frozen clock keeps the printed date fixed, so the golden file stays comparable.
    sys::FrozenClock clock({{2026, 3, 14}, 10, 0, 0, 0});
    rs().DRUKARKA_PORT = "LPT.OUT";
    write("LPT.OUT", "");
    // Enter is set beforehand, so the check after printing shows that the job leaves Tab as the
    // last key.
    s.console().set_last_key(key::Enter);
    DRUKUJ_TAB(towary(64));
    EXPECT_EQ(s.console().last_key(), key::Tab);
    std::string out = read("LPT.OUT");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 2);  // one between the pages, one at the end
    EXPECT_NE(out.find("     STRONA 2"), std::string::npos);
    EXPECT_NE(out.find("2026.03.14"), std::string::npos);
    EXPECT_NE(out.find("\xbd\xa2\x88ta papryka"), std::string::npos);  // "Żółta" in code page 852
    golden("text_table_two_pages.prn", out);
}

// The current table printed record by record: in its index order, without
// the records its filter leaves out, and the record pointer put back.
TEST_F(TablePrinter, CurrentTableInItsOrderAndFilter) {
    sys::FrozenClock clock({{2026, 3, 14}, 10, 0, 0, 0});
    rs().DRUKARKA_PORT = "LPT.OUT";
    write("LPT.OUT", "");
    {
        // Five goods with quantities of 10 to 50 and an index on NAZWA are handed to work area 1
        // as TOWARY.
        auto c = xbase::Table::create("TOWARY.DBF", {{"KOD", 'C', 5, 0}, {"NAZWA", 'C', 14, 0}, {"ILOSC", 'N', 6, 0}});
        const char* names[] = {"Mleko", "Chleb", "Ser", "Jaja", "Dżem"};
        for (int i = 0; i < 5; ++i) {
            c.table->append_blank();
            c.table->set_text(0, "0000" + std::to_string(i + 1));
            c.table->set_text(1, i == 4 ? std::string("Dżem"_mz) : std::string(names[i]));
            c.table->set_scaled(2, (i + 1) * 10);
        }
        c.table->create_tag("NAZWA", "NAZWA");
        nowe_obszary();
        obszary().select(1);
        obszary().adopt(std::move(c.table), "TOWARY");
    }
    xbase::Table& tab = *obszary().table();
    ASSERT_TRUE(tab.set_order("NAZWA"));
    // The filter leaves out record 3, "Ser", whose quantity is 30.
    obszary().set_filter("ILOSC <> 30");
    // The pointer is parked on record 4, so the test can show that the job puts it back.
    tab.go(4);
    TabelaDoDruku t;
    t.tytul = "TOWARY WEDLUG NAZW";
    t.tytuly_kolumn = {{"KOD"}, {"NAZWA"}, {"ILOSC"}};
    // When a row function is given, these rows must not be printed.
    t.wiersze = {"not printed"};
    s.console().set_last_key(key::Enter);
    DRUKUJ_TAB(t, [&] { return tab.text(0) + kBar + tab.text(1) + kBar + tab.text(2); });
    EXPECT_EQ(tab.recno(), 4u);
    EXPECT_EQ(s.console().last_key(), key::Tab);
    std::string out = read("LPT.OUT");
    EXPECT_EQ(out.find("not printed"), std::string::npos);
    EXPECT_EQ(out.find("Ser"), std::string::npos);
    std::size_t chleb = out.find("Chleb"), jaja = out.find("Jaja"), mleko = out.find("Mleko");
    ASSERT_NE(chleb, std::string::npos);
    EXPECT_LT(chleb, jaja);
    EXPECT_LT(jaja, mleko);
    golden("text_table_current_table.prn", out);
    obszary().close_all();
}

// A heading band of its own height, shaded, with a title over the last two
// columns, a rule under it and a vertical line between them.
TEST_F(TablePrinter, GroupedTitlesOnAShadedHeadingBand) {
    Rysunek r;
    // Four rows per page, four column widths and font size 9. The frame's heading band is 10 mm
    // high and shaded.
    r.wierszy_na_stronie = 4;
    r.szerokosci = {5, 10, 8, 8};
    r.rozmiar = 9;
    r.tytuly_kolumn = {{"KOD"}, {"NAZWA"}, {"", "PLAN"}, {"", "WYKON"}};
    r.naglowek = {"FIRMA", "", "TYTUL"};
    Rysunek::Ramka f;
    f.pas_naglowka = 10;
    f.wypelnienie = true;
    r.ramka = f;
    // Three group entries, of which only the first carries a title.
    r.grupy = {{0, 2, 0.5, 3, {"SPRZEDAZ"}}, {0.5, 2, 0.5, 4, {}}, {0.5, 3, 1, 3, {}}};
    std::vector<WierszRysunku> rows(2);
    rows[0].komorki = {{"00001"}, {"Mleko"}, {"10"}, {"12"}};
    rows[1].komorki = {{"00002"}, {"Chleb"}, {"20"}, {"18"}};
    std::string out;
    Z_WZORCA(r, rows, out);
    // 15 mm bottom margin with a frame: row height (294 - 15 - 20 - 10) / 4.
    Wspolrzedne w;
    {
        // WSPOLRZEDNE works on a copy and a scratch string, so measuring the layout changes
        // neither r nor out.
        Rysunek copy = r;
        std::string scratch;
        w = WSPOLRZEDNE(copy, 2, scratch);
    }
    // 249 mm divided by 4 rows gives 62.25.
    EXPECT_DOUBLE_EQ(w.wys_wiersza, 62.25);
    EXPECT_DOUBLE_EQ(w.pas_naglowka, 10);
    // The band is one shaded box instead of the line under it.
    char left[16];
    // The left edge is formatted as the command file writes its numbers: 7 characters with 2
    // decimals.
    std::snprintf(left, sizeof left, "%7.2f", w.lewa);
    EXPECT_NE(out.find("RAMKA.INF:  20.00:" + std::string(left) + ":  10.00:"), std::string::npos);
    EXPECT_EQ(out.find("LINIA.INF:  30.00:" + std::string(left) + ":  30.00:"), std::string::npos);
    // Titles on the band carry the fill flag.
    EXPECT_NE(out.find("SPRZEDAZ:"), std::string::npos);
    EXPECT_NE(out.find(":0:9:1:\r\n"), std::string::npos);
    golden("drawing_grouped_titles.txt", out);
}

TEST_F(TablePrinter, DrawingCommandFilePortrait) {
    sys::FrozenClock clock({{2026, 3, 14}, 10, 0, 0, 0});
    // Windows printing is chosen, and the print program exists in KATALOG_FONTY, so the job writes
    // _T.QQQ and starts that program.
    rs().XDOS_WIN = 2;
    write("FONTY/WYDRUK.EXE", "x");
    rs().KATALOG_FONTY = (dir_ / "FONTY").string();
    TabelaDoDruku t = towary(12);
    t.wierszy_na_stronie = 8;
    // options: thickness 2, extra column yes, width 10, title "UWAGI"
    s.script().type("2").key(key::Enter).key(key::Enter).type("10").key(key::Enter).key(key::Enter);
    s.script().key(key::Enter);  // the print program's menu: print at once
    DRUKUJ_TAB(t);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0][2], "10");
    std::string out = read("_T.QQQ");
    // The command file starts with "0:" for a portrait page, where the landscape test below
    // expects "1:".
    EXPECT_EQ(out.substr(0, 4), "0:\r\n");
    EXPECT_NE(out.find("EJECT:\r\n"), std::string::npos);
    EXPECT_NE(out.find("STRONA 2:"), std::string::npos);
    EXPECT_NE(out.find("Wykonano 2026.03.14"), std::string::npos);
    golden("drawing_portrait.txt", out);
}

TEST_F(TablePrinter, DrawingCommandFileLandscapeWithoutExtraColumn) {
    sys::FrozenClock clock({{2026, 3, 14}, 10, 0, 0, 0});
    rs().XDOS_WIN = 2;
    write("FONTY/WYDRUK.EXE", "x");
    rs().KATALOG_FONTY = (dir_ / "FONTY").string();
    TabelaDoDruku t;
    t.tytul = "ZESTAWIENIE: SZEROKIE";
    std::string wide(180, 'w');
    // A 180-character column forces a landscape page. The second row ends with the marker byte,
    // which takes no width.
    t.wiersze = {"A" + kBar + wide, "B" + kBar + wide.substr(0, 170) + std::string(1, "√"_mz[0])};
    t.tytuly_kolumn = {{"KOD"}, {"OPIS", "DLUGI"}};
    t.sumy = {{"SUMA", "99"}};
    // bez_daty drops the "Wykonano" line, and opcja_programu turns off the extra-column question,
    // so fewer answers are scripted.
    t.bez_daty = true;
    t.opcja_programu = false;
    s.script().key(key::Enter).type("N").key(key::Enter);
    DRUKUJ_TAB(t);
    ASSERT_EQ(started.size(), 1u);
    std::string out = read("_T.QQQ");
    EXPECT_EQ(out.substr(0, 4), "1:\r\n");
    EXPECT_EQ(out.find("Wykonano"), std::string::npos);
    EXPECT_NE(out.find("ZESTAWIENIE\xa0 SZEROKIE:"), std::string::npos);  // ":" inside a text
    golden("drawing_landscape.txt", out);
}

TEST_F(TablePrinter, EscapeInTheWindowsOptionsPrintsNothing) {
    rs().XDOS_WIN = 2;
    // Each pass leaves one more of the first four option prompts with Enter before escaping, using
    // Esc and F10 in turn. No text file, no command file and no program start may follow.
    for (int escape_at = 0; escape_at < 4; ++escape_at) {
        for (int i = 0; i < escape_at; ++i) s.script().key(key::Enter);
        s.script().key(escape_at % 2 ? key::F10 : key::Esc);
        DRUKUJ_TAB(towary(3));
        EXPECT_FALSE(sys::file_exists("_T.TXT")) << escape_at;
        EXPECT_FALSE(sys::file_exists("_T.QQQ")) << escape_at;
        EXPECT_TRUE(started.empty());
    }
}

}  // namespace
}  // namespace torva::core
