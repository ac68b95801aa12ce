#include "core/printout_viewer.h"

#include <gtest/gtest.h>

#include "console/headless.h"
#include "console/keys.h"
#include "core/print_job.h"
#include "core/run_state.h"
#include "temp_dir.h"

namespace torva::core {
namespace {

namespace key = console::key;

// A printout of `pages` pages of 20 lines, each page starting with its
// "STRONA n" line, as the table printer writes them.
std::string printout(int pages, int width = 60) {
    std::string t = "Naglowek wydruku\r\n";
    for (int p = 1; p <= pages; ++p) {
        t += "Firma                          STRONA " + std::to_string(p) + "\r\n";
        for (int i = 1; i < 20; ++i) {
            std::string line = "strona " + std::to_string(p) + " wiersz " + std::to_string(i);
            // Pads or cuts each body line to exactly width characters, which sets how far the
            // viewer may scroll.
            line.resize(static_cast<std::size_t>(width), '.');
            t += line + "\r\n";
        }
        t += "\f";
    }
    return t;
}

TEST(PrintoutViewer, PageCountAndScrollLimit) {
    struct Case {
        const char* name;
        std::string text;
        int pages, limit;
    };
    // 70-column lines give a limit of 15 and 40-column lines give 0; a STRONA with too few blanks
    // before it is not counted as a page mark.
    const Case cases[] = {
        {"twelve pages", printout(12, 70), 12, 15},
        {"narrow lines", printout(2, 40), 2, 0},
        {"no page marks", "a\r\nbb\r\n", 0, 0},
        {"marker needs its five blanks", "x STRONA 4\r\n", 0, 0},
    };
    for (const auto& c : cases) {
        MiaryWydruku m = USTAL_MAX(c.text);
        EXPECT_EQ(m.strony, c.pages) << c.name;
        EXPECT_EQ(m.max_kolumna, c.limit) << c.name;
    }
}

TEST(PrintoutViewer, PageLinesDoNotMistakePageOneForTwelve) {
    auto lines = linie_tekstu(printout(12));
    EXPECT_EQ(linia_strony(lines, 1), 1u);
    EXPECT_EQ(linia_strony(lines, 12), 1u + 11 * 20);
    EXPECT_EQ(linia_strony(lines, 2), 21u);
    EXPECT_FALSE(linia_strony(lines, 13));
}

class PrintoutViewerScreen : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        reset_druku();
        rs().STACJA = "_V";
    }
    void TearDown() override {
        reset_druku();
        TempDirTest::TearDown();
    }
    console::HeadlessSession s;
};

TEST_F(PrintoutViewerScreen, PageRangeGoesToTheStationFileWithTheFirstLine) {
    auto lines = linie_tekstu(printout(5));
    // The heading line plus pages 2 and 3 make 1 + 2 * 20 = 41 lines; the call returns false here
    // and true below, where the range runs to the last page.
    EXPECT_FALSE(WYDRUK_NA_EKRAN(lines, 2, 3, "_V.001"));
    auto out = linie_tekstu(read("_V.001"));
    ASSERT_EQ(out.size(), 41u);
    EXPECT_EQ(out[0], "Naglowek wydruku");
    EXPECT_NE(out[1].find("STRONA 2"), std::string::npos);
    EXPECT_EQ(out[40].substr(0, 18), "strona 3 wiersz 19");
    EXPECT_TRUE(WYDRUK_NA_EKRAN(lines, 4, 9, "_V.001"));  // to the end
    EXPECT_EQ(linie_tekstu(read("_V.001")).size(), 1u + 40 + 1);  // and the last form feed
}

TEST_F(PrintoutViewerScreen, ShowsScrollsSearchesPagesAndPrintsARange) {
    // 80-column lines leave room to scroll, and the port is a file so the printed pages can be
    // read back.
    write("WYDR.PRN", printout(3, 80));
    rs().DRUKARKA_PORT = "LPT.OUT";
    write("LPT.OUT", "");
    std::string top, after_f2, shifted, beyond;
    // F2 with 3 goes to page 3; two Rights and a Left leave the view one step right; F2 with 7
    // brings a message closed by Enter; F5, Enter, 2, Enter prints up to page 2; F10 leaves.
    s.script()
        .then([&] { top = s.row(5); })
        .key(key::F2).type("3").key(key::Enter)
        .then([&] { after_f2 = s.row(5); })
        .key(key::Right).key(key::Right).key(key::Left)
        .then([&] { shifted = s.row(6); })
        .key(key::F2).type("7").key(key::Enter).wait_ms(1)
        .then([&] { beyond = s.row(2); }).key(key::Enter)
        .key(key::F5).key(key::Enter).type("2").key(key::Enter)
        .wait_ms(1).key(key::F10);  // printing clears the keyboard first
    // The file was written under an upper-case name; the checks below only pass if this lower-case
    // name still opens it.
    TEKST_NA_EKRAN("wydr.prn");
    EXPECT_NE(top.find("Naglowek wydruku"), std::string::npos);
    EXPECT_NE(after_f2.find("STRONA 3"), std::string::npos);
    EXPECT_NE(shifted.find("iersz 1"), std::string::npos);  // 10 columns on: "strona 3 w" is gone
    EXPECT_EQ(shifted.find("strona 3"), std::string::npos);
    EXPECT_NE(beyond.find("WYDRUK NIE ZAWIERA STRONY 7"), std::string::npos);
    // Pages 1 and 2 reached the printer, page 3 did not.
    std::string printed = read("LPT.OUT");
    EXPECT_NE(printed.find("STRONA 2"), std::string::npos);
    EXPECT_EQ(printed.find("STRONA 3"), std::string::npos);
}

TEST_F(PrintoutViewerScreen, AsksForTheFileAndReportsAMissingOne) {
    std::string asked, missing;
    s.script()
        .then([&] { asked = s.row(10); })
        .type("BRAK.TXT").key(key::Enter).wait_ms(1)
        .then([&] { missing = s.row(2); }).key(key::Enter);
    // Without a name the viewer asks for one on row 10; a missing file is reported on row 2 and
    // the report closes with Enter.
    TEKST_NA_EKRAN();
    EXPECT_NE(asked.find("PODAJ NAZWĘ PLIKU DO WYŚWIETLENIA:"), std::string::npos);
    EXPECT_NE(missing.find("Brak pliku BRAK.TXT"), std::string::npos);

    s.script().key(key::Esc);
    TEKST_NA_EKRAN();  // Escape ends at once
}

}  // namespace
}  // namespace torva::core
