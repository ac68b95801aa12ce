/*
 * Tests print jobs: DRUKARKA picks a target from the run state and the last key (a port file,
 * DYSK.TXT, a CUPS queue through lp, a background file, the printout archive or a Windows
 * hand-over). druk_at, druk_kod and druk_margines place text and codes, and KDRUK finishes the
 * job. DRUK_WIN moves _T.TXT to _T.QQQ and starts a print program from the FONTY directory. The
 * file also covers pausing, screen prints, copying files to the printer and archive numbering. The
 * fixture swaps the program starter for a recorder, so nothing is run: each command line and its
 * wait flag is kept, and lp returns lp_exit.
 */
#include "core/print_job.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "console/headless.h"
#include "console/keys.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/share.h"
#include "temp_dir.h"

namespace torva::core {
namespace {

using namespace torva::text::literals;
namespace key = console::key;
namespace fs = std::filesystem;

class PrintJob : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        reset_druku();
        rs().STACJA = "_T";
        rs()._TRYB = 1;
        rs().DRUKARKA_TYP = 2;
        ustaw_uruchamianie([this](const std::vector<std::string>& argv, bool czekaj) {
            started.push_back(argv);
            waited.push_back(czekaj);
            // lp's file is read when the call is made, because after a successful queue the file
            // is deleted.
            if (argv[0] == "lp") lp_content = read(argv.back());
            return argv[0] == "lp" ? lp_exit : 0;
        });
    }
    void TearDown() override {
        ustaw_uruchamianie({});
        reset_druku();
        TempDirTest::TearDown();
    }
    // Points KATALOG_FONTY at a temporary FONTY directory and creates the print program, plus the
    // PDF and spreadsheet converters only when asked. Only their presence matters, not their
    // content.
    void fonty(bool pdf, bool xls) {
        rs().KATALOG_FONTY = (dir_ / "FONTY").string();
        write(dir_ / "FONTY" / "WYDRUK.EXE", "x");
        if (pdf) write(dir_ / "FONTY" / "ZELK_PDF.EXE", "x");
        if (xls) write(dir_ / "FONTY" / "ZELK_XLS.EXE", "x");
    }
    // Scans all 25 rows of the headless screen for the text.
    bool screen_has(std::string_view utf8) {
        for (int r = 0; r < 25; ++r)
            if (s.row(r).find(utf8) != std::string::npos) return true;
        return false;
    }
    console::HeadlessSession s;
    std::vector<std::vector<std::string>> started;
    std::vector<bool> waited;
    std::string lp_content;
    // The exit status the recorder returns for lp; 1 makes the queue refuse the job.
    int lp_exit = 0;
};

// A single ESC byte for building the expected printer codes.
const std::string kEsc(1, 27);

TEST_F(PrintJob, PositionsRowsAndColumnsWithMarginAndEject) {
    rs().DRUKARKA_PORT = "LPT.OUT";
    write("LPT.OUT", "");
    s.console().set_last_key(key::Enter);
    ASSERT_TRUE(DRUKARKA());
    EXPECT_EQ(cel_druku(), CelDruku::Port);
    druk_at(0, 2, "AB");
    druk_kod(EMUL("GRUBO"));  // codes take no column
    druk_at(0, 6, "C");
    druk_at(2, 1, "D");
    druk_at(2, 0, "E");  // a column to the left: back to the line's start
    druk_margines(3);
    druk_at(3, 1, "F");
    druk_at(1, 0, "G");  // a row above: next page
    KDRUK();
    std::string expected = kEsc + "@" + kEsc + "6" + "  AB" + kEsc + "E" + "  C\r\n\r\n D\rE\r\n    F\f" + "G" + "\f" +
                           kEsc + "@" + kEsc + "6" + EMUL("ELITE");
    // G is written on row 1 of the new page
    expected = kEsc + "@" + kEsc + "6" + "  AB" + kEsc + "E" + "  C\r\n\r\n D\rE\r\n    F\f\r\n   G\f" + kEsc + "@" +
               kEsc + "6" + EMUL("ELITE");
    // Trace: the job opens with ESC @ and ESC 6, and "AB" at column 2 follows two spaces. The code
    // takes no column, so "C" at column 6 needs two more spaces after "AB". Row 2 gives two CRLFs,
    // then " D". Column 0 is to the left, so only CR comes before "E". With margin 3, "F" at
    // column 1 follows four spaces. Row 1 is above row 3, so a form feed starts a page, and "G"
    // comes after one CRLF and the margin. The end is a form feed, the opening codes again and
    // ELITE.
    EXPECT_EQ(read("LPT.OUT"), expected);
    // KDRUK leaves no target open.
    EXPECT_EQ(cel_druku(), CelDruku::Brak);
}

// With no port named, F12 sends the job to DYSK.TXT, framed as a port job is.
TEST_F(PrintJob, F12PrintsToTheDiskFile) {
    rs().DRUKARKA_PORT = "";  // no printer at all
    s.console().set_last_key(key::F12);
    ASSERT_TRUE(DRUKARKA());
    druk_at(0, 0, "Raport");
    KDRUK();
    EXPECT_EQ(read("DYSK.TXT"), kEsc + "@" + kEsc + "6" + "Raport\f" + kEsc + "@" + kEsc + "6" + EMUL("ELITE"));
}

// The port lies in a directory that does not exist, so the not-ready box stays up. F10 gives up
// and returns false with the screen put back, while F12 switches to the disk file.
TEST_F(PrintJob, NotReadyPrinterWaitsUntilF10OrF12) {
    rs().DRUKARKA_PORT = (dir_ / "brak" / "lp0").string();
    s.console().set_last_key(key::Enter);
    s.script().wait_ms(500).then([&] { EXPECT_TRUE(screen_has("W Ł Ą C Z   D R U K A R K Ę  !!")); }).key(key::F10);
    EXPECT_FALSE(DRUKARKA());
    EXPECT_EQ(s.console().last_key(), key::F10);
    EXPECT_FALSE(screen_has("D R U K A R K Ę"));  // the screen came back

    s.console().set_last_key(key::Enter);
    s.script().wait_ms(300).key(key::F12);
    ASSERT_TRUE(DRUKARKA());
    EXPECT_EQ(cel_druku(), CelDruku::Dysk);
    KDRUK();
}

TEST_F(PrintJob, PrinterBecomingReadyDuringTheWait) {
    rs().DRUKARKA_PORT = "LPT.OUT";
    s.console().set_last_key(key::Enter);
    // The port file appears about 420 ms into the wait; DRUKARKA notices it and goes on without a
    // key.
    s.script().wait_ms(420).then([&] { write("LPT.OUT", ""); }).wait_ms(420);
    ASSERT_TRUE(DRUKARKA());
    druk_at(0, 0, "x");
    KDRUK();
    // The first five bytes are the two opening codes, four bytes, followed by the one printed
    // letter.
    EXPECT_EQ(read("LPT.OUT").substr(0, 5), kEsc + "@" + kEsc + "6" + "x");
}

// A "lp:" port spools to _T.LPR, and lp starts only at KDRUK, raw, with the program waiting for
// it. The file is deleted once the queue takes the job.
TEST_F(PrintJob, CupsQueueGetsTheJobRawAtTheEnd) {
    rs().DRUKARKA_PORT = "lp:BIURO";
    s.console().set_last_key(key::Enter);
    ASSERT_TRUE(DRUKARKA());
    druk_at(0, 0, "Linia");
    EXPECT_TRUE(started.empty());
    KDRUK();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"lp", "-d", "BIURO", "-o", "raw", "_T.LPR"}));
    EXPECT_TRUE(waited[0]);
    // Offset 4 skips the two opening codes.
    EXPECT_EQ(lp_content.substr(4, 5), "Linia");
    EXPECT_FALSE(sys::file_exists("_T.LPR"));

    // A queue that refuses the job: the file stays and a message says where.
    lp_exit = 1;
    s.console().set_last_key(key::Enter);
    ASSERT_TRUE(DRUKARKA());
    druk_at(0, 0, "Druga");
    bool said = false;
    s.script().then([&] { said = screen_has("nie przyjęła wydruku") && screen_has("_T.LPR"); }).wait_ms(1).key(key::Enter);
    KDRUK();
    EXPECT_TRUE(said);
    EXPECT_NE(read("_T.LPR").find("Druga"), std::string::npos);
}

// With TLO set the job goes to KORVEL.PRN under SCIEZKA. The port stays empty until KDRUK copies
// the file there and deletes it.
TEST_F(PrintJob, BackgroundFileGoesToThePrinterAtTheEnd) {
    rs().DRUKARKA_PORT = "LPT.OUT";
    write("LPT.OUT", "");
    fs::create_directories("S_3");
    rs().SCIEZKA = "S_3/";
    rs().TLO = true;
    s.console().set_last_key(key::Enter);
    ASSERT_TRUE(DRUKARKA());
    EXPECT_EQ(cel_druku(), CelDruku::Tlo);
    druk_at(0, 0, "W tle");
    EXPECT_EQ(read("LPT.OUT"), "");
    KDRUK();
    EXPECT_NE(read("LPT.OUT").find("W tle"), std::string::npos);
    EXPECT_FALSE(sys::file_exists("S_3/KORVEL.PRN"));
}

TEST_F(PrintJob, ArchivedPrintoutIsShownAfterTheJob) {
    s.console().set_last_key(key::Enter);
    // A title starts an archived printout: the job goes to the next W file and the title to the O
    // file with the same number. At KDRUK the W file is shown under its name, and F10 leaves the
    // view.
    ASSERT_TRUE(DRUKARKA(std::string("Zestawienie")));
    EXPECT_EQ(rs().TLO_NAZWA, "WYDRUKI/W0000001.PRN");
    EXPECT_EQ(read("WYDRUKI/O0000001.PRN"), "Zestawienie");
    druk_at(0, 0, "Tresc archiwum");
    bool shown = false;
    s.script().then([&] { shown = screen_has("<< WYDRUKI/W0000001.PRN >>") && screen_has("Tresc archiwum"); })
        .key(key::F10);
    KDRUK();
    EXPECT_TRUE(shown);
    EXPECT_NE(read("WYDRUKI/W0000001.PRN").find("Tresc archiwum"), std::string::npos);
}

// The next number is one above the highest W file, here 7, so 8. The lower-case name and the name
// that is not a number do not change the result.
TEST_F(PrintJob, ArchiveNumberIsOneMoreThanTheHighest) {
    write("WYDRUKI/W0000007.PRN", "");
    write("WYDRUKI/w0000003.prn", "");
    write("WYDRUKI/W0000001.PRN", "");
    write("WYDRUKI/WXYZ.PRN", "");
    EXPECT_EQ(ZAPISZ_WYDRUK("a"), "WYDRUKI/W0000008.PRN");
    EXPECT_EQ(ZAPISZ_WYDRUK("b"), "WYDRUKI/W0000009.PRN");
    EXPECT_EQ(read("WYDRUKI/O0000009.PRN"), "b");
}

// Four processes each take fifteen numbers at once; all 60 must be distinct, and each W file must
// have its O partner.
TEST_F(PrintJob, TwoStationsRacingForArchiveNumbersNeverShareOne) {
    constexpr int kStations = 4, kEach = 15;
    std::vector<pid_t> kids;
    for (int i = 0; i < kStations; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int k = 0; k < kEach; ++k) ZAPISZ_WYDRUK("stacja " + std::to_string(i));
            // _exit ends the child at once, so the parent's test machinery never runs a second
            // time in it.
            _exit(0);
        }
        kids.push_back(pid);
    }
    for (pid_t p : kids) {
        int st = 0;
        ASSERT_EQ(waitpid(p, &st, 0), p);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    auto files = sys::list_files("WYDRUKI", "W???????.PRN");
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kStations * kEach));
    EXPECT_EQ(files.back().name, "W0000060.PRN");
    for (const auto& f : files) EXPECT_TRUE(sys::file_exists("WYDRUKI/O" + f.name.substr(1)));
}

// --- the hand-over ------------------------------------------------------------

TEST_F(PrintJob, HandOverRefusesAnAlmostEmptyFile) {
    // Files shorter than ten bytes, or missing, are refused with a message that waits for a key,
    // and no _T.QQQ is made. Nine bytes is refused, ten passes.
    fonty(false, false);
    struct Case {
        const char* name;
        std::optional<std::string> content;
        bool refused;
    };
    const Case cases[] = {{"missing", std::nullopt, true},
                          {"empty", "", true},
                          {"nine bytes", "123456789", true},
                          {"ten bytes", "1234567890", false}};
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove("_T.TXT", ec);
        fs::remove("_T.QQQ", ec);
        if (c.content) write("_T.TXT", *c.content);
        bool message = false;
        // Enter is scripted only for refused cases, because only they wait for a key.
        if (c.refused) s.script().then([&] { message = screen_has("Brak danych do wydruku"); }).wait_ms(1).key(key::Enter);
        Przekazanie p = DRUK_WIN(false);
        EXPECT_EQ(p == Przekazanie::BrakDanych, c.refused) << c.name;
        EXPECT_EQ(message, c.refused) << c.name;
        EXPECT_EQ(sys::file_exists("_T.QQQ"), !c.refused) << c.name;
    }
}

// While the previous _T.QQQ is held exclusively, a busy box waits and both files stay as they are.
// Once the handle closes, _T.TXT replaces _T.QQQ and the program starts without a wait.
TEST_F(PrintJob, HandOverWaitsWhileThePreviousJobIsHeld) {
    fonty(false, false);
    write("_T.QQQ", "previous job");
    write("_T.TXT", "the new printout");
    auto held = sys::open_file("_T.QQQ", sys::Access::Read, sys::Share::Exclusive);
    ASSERT_EQ(held.status, sys::OpenStatus::Ok);
    bool box = false, untouched = false;
    s.script().wait_ms(1000).then([&] {
        box = screen_has("Drukarka zajęta") && screen_has("ESC - Rezygnuję");
        untouched = read("_T.QQQ") == "previous job" && sys::file_exists("_T.TXT");
        // Closing the handle lifts the exclusive share, and the hand-over goes on.
        held.file.close();  // the print program is done
    }).wait_ms(200);
    EXPECT_EQ(DRUK_WIN(false), Przekazanie::Przekazano);
    EXPECT_TRUE(box);
    EXPECT_TRUE(untouched);
    EXPECT_EQ(read("_T.QQQ"), "the new printout");
    EXPECT_FALSE(sys::file_exists("_T.TXT"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_FALSE(waited[0]);  // the print program runs on its own
}

// Esc in the busy box gives up: both files stay as they were and nothing starts.
TEST_F(PrintJob, EscapeGivesUpWhileThePreviousJobPrints) {
    fonty(false, false);
    write("_T.QQQ", "previous job");
    write("_T.TXT", "the new printout");
    auto held = sys::open_file("_T.QQQ", sys::Access::Read, sys::Share::Exclusive);
    s.script().wait_ms(600).key(key::Esc);
    EXPECT_EQ(DRUK_WIN(false), Przekazanie::Zrezygnowano);
    EXPECT_EQ(read("_T.QQQ"), "previous job");
    EXPECT_EQ(read("_T.TXT"), "the new printout");
    EXPECT_TRUE(started.empty());
}

// Arguments: the program (a converter for items 2 and 3), _T.QQQ, the printer type or "10" for a
// drawing file, and the menu item. Other modes then add the mode and, when given, the line count.
// A drawing file stops after the item, so its 80 lines are not passed.
TEST_F(PrintJob, CommandLinesOfThePrintModes) {
    fonty(true, true);
    const std::string f = (dir_ / "FONTY").string() + "/";
    struct Case {
        const char* name;
        bool menu;
        int downs;  // menu item: 0 print, 1 preview, 2 PDF, 3 spreadsheet
        int tryb;
        std::optional<int> lines;
        std::vector<std::string> argv;
    };
    const Case cases[] = {
        {"print", true, 0, 0, std::nullopt, {f + "WYDRUK.EXE", "_T.QQQ", "2", "0", "0"}},
        {"preview", true, 1, 0, std::nullopt, {f + "WYDRUK.EXE", "_T.QQQ", "2", "1", "0"}},
        {"pdf", true, 2, 0, std::nullopt, {f + "ZELK_PDF.EXE", "_T.QQQ", "2", "2", "0"}},
        {"spreadsheet", true, 3, 0, std::nullopt, {f + "ZELK_XLS.EXE", "_T.QQQ", "2", "3", "0"}},
        {"mode and lines", false, 0, 1, 66, {f + "WYDRUK.EXE", "_T.QQQ", "2", "0", "1", "66"}},
        {"drawing file", true, 1, 10, std::nullopt, {f + "WYDRUK.EXE", "_T.QQQ", "10", "1"}},
        {"drawing file to pdf", true, 2, 10, 80, {f + "ZELK_PDF.EXE", "_T.QQQ", "10", "2"}},
    };
    for (const auto& c : cases) {
        started.clear();
        write("_T.TXT", "some printout text");
        // Down presses move the menu to the case's item, and Enter chooses it. Without the menu no
        // key is scripted.
        for (int i = 0; i < c.downs; ++i) s.script().key(key::Down);
        if (c.menu) s.script().wait_ms(1).key(key::Enter);
        EXPECT_EQ(DRUK_WIN(c.menu, c.tryb, c.lines), Przekazanie::Przekazano) << c.name;
        ASSERT_EQ(started.size(), 1u) << c.name;
        EXPECT_EQ(started[0], c.argv) << c.name;
        fs::remove("_T.QQQ");
    }
}

// PDF is offered only when its converter exists, and the spreadsheet item only when both
// converters exist, as the third case shows. F10 leaves _T.QQQ in place and starts nothing.
TEST_F(PrintJob, MenuOffersTheConvertersOnlyWhenPresent) {
    struct Case {
        bool pdf, xls;
        bool shows_pdf, shows_xls;
    };
    for (const Case c : {Case{false, false, false, false}, Case{true, false, true, false}, Case{false, true, false, false},
                         Case{true, true, true, true}}) {
        // Clears the previous case's program files.
        fs::remove_all("FONTY");
        fonty(c.pdf, c.xls);
        write("_T.TXT", "some printout text");
        bool pdf = false, xls = false, hint = false;
        s.script().then([&] {
            pdf = screen_has("KONWERTUJ DO PLIKU \"PDF\"");
            xls = screen_has("KONWERTUJ DO PLIKU \"XLS\"");
            hint = s.row(24).find("Wskaż co wykonać i naciśnij ENTER") != std::string::npos;
        }).key(key::F10);
        EXPECT_EQ(DRUK_WIN(true), Przekazanie::Zrezygnowano);
        EXPECT_EQ(pdf, c.shows_pdf);
        EXPECT_EQ(xls, c.shows_xls);
        EXPECT_TRUE(hint);
        EXPECT_TRUE(sys::file_exists("_T.QQQ"));  // F10 leaves the file
        EXPECT_TRUE(started.empty());
    }
}

TEST_F(PrintJob, WithoutAPrintProgramTheFileStaysAndAMessageSaysWhere) {
    write("_T.TXT", "some printout text");
    bool said = false;
    s.script().then([&] { said = screen_has("Wydruk czeka w pliku") && screen_has("_T.QQQ"); }).wait_ms(1).key(key::Enter);
    // With no program directory named, the printout is left in _T.QQQ and a message says so.
    EXPECT_EQ(DRUK_WIN(false), Przekazanie::Pozostawiono);
    EXPECT_TRUE(said);
    EXPECT_EQ(read("_T.QQQ"), "some printout text");
    EXPECT_TRUE(started.empty());

    rs().KATALOG_FONTY = (dir_ / "FONTY").string();  // named, but WYDRUK.EXE is not there
    write("_T.TXT", "some printout text");
    fs::remove("_T.QQQ");
    s.script().then([&] { said = screen_has("Brak pliku WYDRUK.EXE") && screen_has("Wydruk nie jest możliwy"); })
        .wait_ms(1).key(key::Enter);
    // A directory that lacks WYDRUK.EXE is a different outcome, with its own message.
    EXPECT_EQ(DRUK_WIN(false), Przekazanie::BrakProgramu);
    EXPECT_TRUE(said);
}

// XDOS_WIN 2 selects the Windows target, and KDRUK's line count goes last on the command line. The
// file holds codes from EMUL for the printer kind w: PICA, a CRLF for row 1, the row, ELITE and a
// form feed.
TEST_F(PrintJob, WindowsPrintingJobEndsInTheHandOver) {
    fonty(false, false);
    rs().XDOS_WIN = 2;
    ASSERT_TRUE(DRUKARKA());
    EXPECT_EQ(cel_druku(), CelDruku::Windows);
    druk_at(1, 0, "Wiersz");
    KDRUK(false, 0, 72);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].back(), "72");
    RodzajDrukarki w{1, true, 2};
    EXPECT_EQ(read("_T.QQQ"), EMUL("PICA", w) + "\r\nWiersz" + EMUL("ELITE", w) + "\f");
}

// --- stopping ----------------------------------------------------------------

TEST_F(PrintJob, F10PausesAndF2ContinuesOrF10Stops) {
    rs().DRUKARKA_PORT = "LPT.OUT";
    write("LPT.OUT", "");
    EXPECT_FALSE(PRZERWAC());  // nothing waiting
    s.console().push_key('a');
    EXPECT_FALSE(PRZERWAC());  // another key stays for later
    EXPECT_EQ(s.console().wait_key(0), 'a');

    s.console().push_key(key::F10);
    bool paused = false;
    s.script().then([&] { paused = screen_has("PRZESYŁANIE DANYCH DO WYDRUKU ZOSTAŁO WSTRZYMANE"); }).key(key::F2);
    EXPECT_FALSE(PRZERWAC());
    EXPECT_TRUE(paused);

    s.console().push_key(key::F10);
    s.script().key(key::Enter).key(key::F10);
    EXPECT_TRUE(PRZERWAC());
}

// --- screen print and files ---------------------------------------------------

TEST_F(PrintJob, TwoScreenPrintsShareOnePage) {
    rs().DRUKARKA_PORT = "LPT.OUT";
    write("LPT.OUT", "");
    s.screen().put(0, 0, "Ekran ██ pierwszy"_mz, 0x1f);
    EKRAN_DR();
    std::string first = read("LPT.OUT");
    EXPECT_EQ(first.find('\f'), std::string::npos);
    EXPECT_NE(first.find("        Ekran    pierwszy\r\n"), std::string::npos);  // margin 8, blocks blank
    EKRAN_DR();
    std::string both = read("LPT.OUT");
    EXPECT_EQ(std::count(both.begin(), both.end(), '\f'), 1);
    EXPECT_EQ(both.back(), '\f');
    EXPECT_FALSE(sys::file_exists("KORVEL.PRN"));
}

// With no printer, Enter in the box writes nothing, while F12 writes the screen to DYSK.TXT.
TEST_F(PrintJob, ScreenPrintWithoutAPrinterGoesToDiskOnlyAfterF12) {
    s.screen().put(3, 2, "Zawartość"_mz, 0x1f);
    s.script().wait_ms(1).key(key::Enter);
    EKRAN_DR();
    EXPECT_FALSE(sys::file_exists("DYSK.TXT"));
    s.script().wait_ms(1).key(key::F12);
    EKRAN_DR();
    EXPECT_NE(read("DYSK.TXT").find("Zawarto\x9e\x8d"), std::string::npos);  // Mazovia printer letters
}

// On Windows a screen print goes through the hand-over with 60 lines. The file opens with the
// margin and ELITE, and a footer line set in the B_WASKO code comes later.
TEST_F(PrintJob, WindowsScreenPrintFile) {
    fonty(false, false);
    rs().XDOS_WIN = 2;
    s.screen().put(0, 0, "Pierwszy wiersz", 0x1f);
    EKRAN_DR();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].back(), "60");
    EXPECT_EQ(started[0][4], "0");
    std::string q = read("_T.QQQ");
    RodzajDrukarki w{1, true, 2};
    EXPECT_EQ(q.rfind("        " + EMUL("ELITE", w) + "\r\n        Pierwszy wiersz", 0), 0u);
    EXPECT_NE(q.find(EMUL("B_WASKO", w) + "SYSTEM \"TORVA\" Vestran" + EMUL("ELITE", w) + "\r\n"), std::string::npos);
    EXPECT_EQ(q.back(), '\f');
}

// A missing file gives a message and sends nothing. SPOOLADD finds RAPORT.TXT from a lower-case
// name, copies it whole, and leaves no spool active.
TEST_F(PrintJob, CopyingAFileToThePrinter) {
    rs().DRUKARKA_PORT = "LPT.OUT";
    write("LPT.OUT", "");
    bool said = false;
    s.script().then([&] { said = screen_has("NIE MOŻNA DRUKOWAĆ Z PLIKU"); }).wait_ms(1).key(key::Enter);
    KOPIUJ_DO_DRUKARKI("PUSTY.TXT");
    EXPECT_TRUE(said);
    EXPECT_EQ(read("LPT.OUT"), "");
    write("RAPORT.TXT", "Gotowy tekst\r\n");
    s.console().set_last_key(key::Enter);
    SPOOLADD("raport.txt");
    EXPECT_NE(read("LPT.OUT").find("Gotowy tekst\r\n"), std::string::npos);
    EXPECT_FALSE(SPOOLACTIV());
}

// Without WYKRESY.EXE a message is shown and nothing starts. With it, the program runs on the
// station's .GRA file and the caller waits.
TEST_F(PrintJob, ChartProgramRunsOnTheStationsChartFile) {
    bool said = false;
    s.script().then([&] { said = screen_has("Brak pliku WYKRESY.EXE"); }).wait_ms(1).key(key::Enter);
    P_WYKRES();
    EXPECT_TRUE(said);
    EXPECT_TRUE(started.empty());
    fonty(false, false);
    write(dir_ / "FONTY" / "WYKRESY.EXE", "x");
    P_WYKRES();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{(dir_ / "FONTY" / "WYKRESY.EXE").string(), "_T.GRA"}));
    EXPECT_TRUE(waited[0]);
}

// CSETDATE follows FORMAT_DATY at each call and maps each format to its own code.
TEST_F(PrintJob, DateFormatCode) {
    rs().FORMAT_DATY = "yyyy.mm.dd";
    EXPECT_EQ(CSETDATE(), 2);
    rs().FORMAT_DATY = "dd.mm.yyyy";
    EXPECT_EQ(CSETDATE(), 5);
}

}  // namespace
}  // namespace torva::core
