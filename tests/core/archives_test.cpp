/*
 * Tests the archive routines. R_CMPFILE packs files matched by masks into a zip, and R_DCMPFILE
 * unpacks all members or the named ones into a folder. ROZPAKUJ parses an unpack command,
 * unpacking a zip itself and handing any other archive to an outside program. M_DIRECTORY,
 * FT_DSKFREE, M_DISKTOTAL and M_DISKREADY answer folder and disk queries. Each test runs in a
 * fresh temporary folder with a headless console, so message boxes are read off the screen rows
 * and closed by scripted keys. SetUp's environment variables name the programs ROZPAKUJ may start
 * and the file the recorder writes.
 */
#include "core/archives.h"

#include "console/headless.h"
#include "console/keys.h"
#include "core/disk_queries.h"
#include "sys/files.h"
#include "sys/zip.h"
#include "tests/core/holder.h"
#include "tests/core/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/mount.h>
#include <map>

namespace torva::core::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A missing file gives an empty string, because the stream
// iterator ends at once.
std::string czytaj(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Archives : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The station name "_TEST1" is also the stem of the _TEST1.ROZ file that the first test
        // expects to stay empty.
        rs().STACJA = "_TEST1";
        // The session must exist before any routine that draws a box or waits for a key.
        session_ = std::make_unique<console::HeadlessSession>();
        ::setenv("TORVA_RECORDER_FILE", (dir_ / "RECORDER.TXT").c_str(), 1);
        ::setenv("TORVA_SORVIK_A", TORVA_RECORDER, 1);
        ::setenv("TORVA_SORVIK_B", TORVA_SIM_SORVIK_B, 1);
    }
    void TearDown() override {
        // Clears every variable these tests set, including the password set in the first test, so
        // that none carries over to the next test.
        for (const char* v : {"TORVA_RECORDER_FILE", "TORVA_SORVIK_A", "TORVA_SORVIK_B", "TORVA_HASLO_ARCHIWUM"}) ::unsetenv(v);
        session_.reset();
        TempDirTest::TearDown();
    }
    // The rows of the screen when the next message box waits; it is then closed.
    void zapamietaj_komunikat() {
        // Queued before the call under test, because that call blocks on its box. The step copies
        // all 25 rows once the box waits for a key, then Enter closes it 100 ms later.
        session_->script().then([this] {
            komunikat_.clear();
            for (int r = 0; r < 25; ++r) komunikat_ += session_->row(r) + "\n";
        }).wait_ms(100).key(console::key::Enter);
    }
    std::unique_ptr<console::HeadlessSession> session_;
    std::string komunikat_;
};

// Packs three files, one of them 70000 bytes, with the archive password. The callback sees each
// name once, in sorted order. The bar described by {20, 5, 10, "*", ...} ends with 20 '*' in row 5
// from column 10.
TEST_F(Archives, PackedFilesComeBackByNamePatternOrAllWithThePassword) {
    std::map<std::string, std::string> pliki{{"A.DBF", std::string(70000, 'a')}, {"B.DBF", "bbb"}, {"C.TXT", "ccc"}};
    for (auto& [n, c] : pliki) write("DANE/" + n, c);
    std::vector<std::string> kazdy;
    ASSERT_EQ(R_CMPFILE({"DANE\\*.DBF", "DANE\\*.TXT"}, "PACZKA.QL", {20, 5, 10, "*", "W/N"}, haslo_archiwum(),
                        [&](const std::string& n) { kazdy.push_back(n); }),
              0);
    EXPECT_EQ(kazdy, (std::vector<std::string>{"A.DBF", "B.DBF", "C.TXT"}));
    EXPECT_EQ(session_->row(5).substr(10, 20), std::string(20, '*'));
    EXPECT_EQ(sys::zip::list("PACZKA.QL").size(), 3u);

    // An empty name list unpacks every member, and a pattern selects by mask. "c.txt" still brings
    // C.TXT, and a name the archive lacks, such as BRAK.DBF, is passed over without an error code.
    struct Case {
        std::vector<std::string> nazwy;
        std::vector<std::string> oczekiwane;
    } cases[] = {
        {{}, {"A.DBF", "B.DBF", "C.TXT"}},  // no names: every member
        {{"*.DBF"}, {"A.DBF", "B.DBF"}},
        {{"c.txt", "B.DBF", "BRAK.DBF"}, {"B.DBF", "C.TXT"}},
    };
    for (const Case& c : cases) {
        // CEL is recreated for each case, so only that case's files are counted.
        fs::remove_all("CEL");
        fs::create_directory("CEL");
        ASSERT_EQ(R_DCMPFILE("PACZKA.QL", c.nazwy, "CEL", {}, "TULM58"), 0);
        std::vector<std::string> sa;
        for (auto& e : fs::directory_iterator("CEL")) sa.push_back(e.path().filename().string());
        std::sort(sa.begin(), sa.end());
        EXPECT_EQ(sa, c.oczekiwane);
        for (const auto& n : sa) EXPECT_EQ(czytaj("CEL/" + n), pliki[n]) << n;
        EXPECT_TRUE(fs::is_empty("_TEST1.ROZ"));
    }
    ::setenv("TORVA_HASLO_ARCHIWUM", "inne", 1);
    EXPECT_EQ(haslo_archiwum(), "inne");
}

// Each failure gives its own code: 5 for a missing archive, 2 for a file that is no zip, 4 for a
// bad member. Each also shows its own text in a box. CEL/MA.DBF keeps "old table" in every case.
TEST_F(Archives, UnpackingFailuresGiveTheirCodesAndLeaveTheTargetsAsTheyWere) {
    write("DANE/MA.DBF", "new table");
    ASSERT_EQ(R_CMPFILE({"DANE/*.DBF"}, "K.QL"), 0);
    write("NIE.QL", "no archive here");
    write("CEL/MA.DBF", "old table");
    // The only member is named "../MA.DBF", a path leading out of the target folder; unpacking it
    // must fail with code 4.
    sys::zip::pack("ZLE.QL", {{"../MA.DBF", "DANE/MA.DBF"}});

    struct Case {
        const char* archiwum;
        int kod;
        const char* tekst;
    } cases[] = {
        {"BRAK.QL", 5, "BRAK PLIKU DO ROZPAKOWANIA !"},
        {"NIE.QL", 2, "BŁĄD OTWARCIA PLIKU KOMPRESJI"},
        {"ZLE.QL", 4, "BŁĄD DEKOMPRESJI"},
    };
    for (const Case& c : cases) {
        zapamietaj_komunikat();
        EXPECT_EQ(R_DCMPFILE(c.archiwum, {}, "CEL"), c.kod) << c.archiwum;
        EXPECT_NE(komunikat_.find(c.tekst), std::string::npos) << c.archiwum << "\n" << komunikat_;
        EXPECT_EQ(czytaj("CEL/MA.DBF"), "old table") << c.archiwum;
    }

    // A target that another program holds is not replaced.
    {
        // The handle is kept in a static, so CEL/MA.DBF stays open for shared reading after the
        // lambda returns, for as long as h holds it.
        Holder h([] {
            static sys::OpenResult r;
            r = sys::open_file("CEL/MA.DBF", sys::Access::Read, sys::Share::Shared);
            return r.status == sys::OpenStatus::Ok;
        });
        ASSERT_TRUE(h.holds());
        zapamietaj_komunikat();
        // The held target makes the unpack fail with code 4 and a box naming MA.DBF. The old
        // content survives.
        EXPECT_EQ(R_DCMPFILE("K.QL", {}, "CEL"), 4);
        EXPECT_NE(komunikat_.find("MA.DBF"), std::string::npos) << komunikat_;
        EXPECT_EQ(czytaj("CEL/MA.DBF"), "old table");
    }
    std::vector<std::string> w_celu;
    for (auto& e : fs::directory_iterator("CEL")) w_celu.push_back(e.path().filename().string());
    // A member that could not take its place leaves no partly written file in CEL.
    EXPECT_EQ(w_celu, std::vector<std::string>{"MA.DBF"});  // no new file left behind
    // With the holder gone, the same archive unpacks and the new content replaces the old.
    EXPECT_EQ(R_DCMPFILE("K.QL", {}, "CEL"), 0);
    EXPECT_EQ(czytaj("CEL/MA.DBF"), "new table");
}

// Each malformed command or unusable archive makes ROZPAKUJ return false and show the listed
// lines. The cases are a missing first or second space, a missing comma after the archive name, a
// missing archive, a path leading out with "..\..", a two-byte file, an empty file and a folder. A
// name in double quotes parses like one in single quotes.
TEST_F(Archives, RozpakujRefusesWhatDoesNotParseOrIsNoArchiveBeforeStartingAnything) {
    write("KROTKI.QL", "PK");
    write("PUSTY.QL", "");
    fs::create_directory("KATALOG.QL");
    struct Case {
        std::string polecenie;
        std::vector<const char*> linie;
    } cases[] = {
        {"SORVIK_B.EXE", {"BŁĄD ROZPAKOWANIA !", "BRAK SPACJI 1."}},
        {"SORVIK_B.EXE 2", {"BRAK SPACJI 2."}},
        {"SORVIK_B.EXE 2 'KROTKI.QL'", {"BRAK PRZECINKA."}},
        {"SORVIK_B.EXE 2 'BRAK.QL',{},'.'", {"BRAK PLIKU DO DEKOMPRESJI.", "BRAK.QL"}},
        {"SORVIK_B.EXE 2 '..\\..\\POZA.QL',{},'.'", {"BRAK PLIKU DO DEKOMPRESJI."}},
        {"SORVIK_B.EXE 2 'KROTKI.QL',{},'.'", {"ZA MAŁO ZNAKÓW W PLIKU."}},
        {"SORVIK_B.EXE 2 \"PUSTY.QL\",{},'.'", {"ZA MAŁO ZNAKÓW W PLIKU."}},
        {"SORVIK_B.EXE 2 'KATALOG.QL',{},'.'", {"BRAK MOŻLIWOSCI OTWARCIA PLIKU."}},
    };
    for (const Case& c : cases) {
        zapamietaj_komunikat();
        EXPECT_FALSE(ROZPAKUJ(c.polecenie)) << c.polecenie;
        for (const char* l : c.linie) EXPECT_NE(komunikat_.find(l), std::string::npos) << c.polecenie << "\n" << komunikat_;
    }
    EXPECT_FALSE(fs::exists("RECORDER.TXT"));  // no program was started
}

// A reason as the box and the log show it: the text's last line, folded at
// blanks into lines of at most 70 characters, three at most; only a word
// longer than a line is cut.
TEST(PowodWLiniach, TheLastLineFoldedAtBlanks) {
    const std::string dluga_sciezka = "/srv/torva/S_1/TORVA/" + std::string(60, 'K') + ".DBF";  // 85 characters
    struct Przypadek {
        const char* opis;
        std::string tekst;
        std::vector<std::string> linie;
    } przypadki[] = {
        {"short", "SORVIK_B: stopped\n", {"SORVIK_B: stopped"}},
        {"the last line of several, its CR LF dropped",
         "reading ZIREZU.QL\r\nSORVIK_B: unpack \"HISTORIA.DBF\": CRC error\r\n",
         {"SORVIK_B: unpack \"HISTORIA.DBF\": CRC error"}},
        // The 70th character falls inside the path: the line ends before it.
        {"folded at the last blank that fits",
         "SORVIK_B: refused: the members need 918234 bytes, 4096 free, in /srv/S_1/TORVA/ZIREZU.QL",
         {"SORVIK_B: refused: the members need 918234 bytes, 4096 free, in", "/srv/S_1/TORVA/ZIREZU.QL"}},
        {"a word longer than a line is cut", "unpack " + dluga_sciezka + " failed",
         {"unpack", dluga_sciezka.substr(0, 70), dluga_sciezka.substr(70) + " failed"}},
        {"three lines at most",
         std::string(30, 'a') + " " + std::string(60, 'b') + " " + std::string(60, 'c') + " " + std::string(60, 'd') +
             " e",
         {std::string(30, 'a'), std::string(60, 'b'), std::string(60, 'c')}},
        {"blanks only", "   \r\n", {}},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        // The fold case traced: the words up to "in" make 63 characters. Adding "
        // /srv/S_1/TORVA/ZIREZU.QL" would make 88, over 70, so the line breaks at that blank. The
        // 85-character path cannot fit any line, so its first 70 characters stand alone and the
        // other 15 join " failed".
        EXPECT_EQ(powod_w_liniach(p.tekst), p.linie);
    }
}

// First a password-protected zip is unpacked by ROZPAKUJ itself, taking only BLOKADA.TXT into
// WYNIK and leaving the recorder unstarted. Then STARY.ARJ, which is no zip, goes to the program
// named by TORVA_SORVIK_A. The recorder logs the mode 2 and the rest of the command after tabs.
TEST_F(Archives, RozpakujSendsAZipToSorvikBAndAnythingElseToSorvikA) {
    write("TORVA/BLOKADA.TXT", "lock");
    write("TORVA/INNY.TXT", "other");
    ASSERT_EQ(R_CMPFILE({"TORVA\\*.TXT"}, "TORVA\\ZIREZU.QL", {}, "Tulm58"), 0);
    // With the sources gone, the files in WYNIK can only have come from the archive.
    fs::remove("TORVA/BLOKADA.TXT");
    fs::remove("TORVA/INNY.TXT");
    std::string reszta = "'TORVA\\ZIREZU.QL',{'BLOKADA.TXT'},'WYNIK',22,3,1,'.','n/w*','Tulm58'";
    EXPECT_TRUE(ROZPAKUJ("SORVIK_B.EXE 2 " + reszta));
    EXPECT_EQ(czytaj("WYNIK/BLOKADA.TXT"), "lock");
    EXPECT_FALSE(fs::exists("WYNIK/INNY.TXT"));
    EXPECT_FALSE(fs::exists("RECORDER.TXT"));

    write("STARY.ARJ", "ARJ archive");
    std::string inna = "'STARY.ARJ',{},'WYNIK',22,3,1,'.','n/w*',''";
    EXPECT_TRUE(ROZPAKUJ("SORVIK_B.EXE 2 " + inna));
    std::string zapis = czytaj("RECORDER.TXT");
    EXPECT_NE(zapis.find("\t2\t" + inna), std::string::npos) << zapis;
}

// The stand-in unpacker takes the members' space once: on a small file
// system with room for them and a third more, a package of six members of
// 40 KB each unpacks whole, and nothing else is left there (a copy of each
// member beside it before it took the member's name needed twice the room).
TEST_F(Archives, TheStandInUnpackerTakesTheMembersSpaceOnce) {
    std::vector<sys::zip::PackItem> czlonkowie;
    // A linear congruential sequence seeded with 7 fills each member from the top byte of each
    // step. The bytes look random, so packing cannot shrink them much.
    std::uint32_t x = 7;
    for (int i = 1; i <= 6; ++i) {
        std::string tresc(40 * 1024, '\0');
        for (char& c : tresc) {
            x = x * 1103515245 + 12345;
            c = static_cast<char>(x >> 24);
        }
        const std::string nazwa = "T" + std::to_string(i) + ".DBF";
        write("DANE/" + nazwa, tresc);
        czlonkowie.push_back({nazwa, "DANE/" + nazwa});
    }
    sys::zip::pack("PACZKA.QL", czlonkowie, haslo_archiwum());
    fs::create_directory("MALY");
    // Mounting needs privilege; without it the test is skipped rather than failed.
    if (::mount("tmpfs", "MALY", "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "no file system can be mounted here";
    // The destructor detaches the mount even when an assertion ends the test early.
    struct Odmontuj {
        ~Odmontuj() { ::umount2("MALY", MNT_DETACH); }
    } odmontuj;
    // Six members of 40 KB make 245760 bytes; a third more is 327680 bytes. The filler file takes
    // all free space beyond that.
    const std::uint64_t wolne = 6 * 40 * 1024 * 4 / 3;
    std::ofstream("MALY/.WYPELNIENIE", std::ios::binary) << std::string(sys::disk_space("MALY").free - wolne, 'x');
    EXPECT_TRUE(ROZPAKUJ("SORVIK_B.EXE 2 'PACZKA.QL',{'*.DBF'},'MALY',22,3,1,'.','n/w*','Tulm58'"));
    std::vector<std::string> w_celu;
    for (auto& e : fs::directory_iterator("MALY")) w_celu.push_back(e.path().filename().string());
    std::sort(w_celu.begin(), w_celu.end());
    EXPECT_EQ(w_celu, (std::vector<std::string>{".WYPELNIENIE", "T1.DBF", "T2.DBF", "T3.DBF", "T4.DBF", "T5.DBF",
                                                "T6.DBF"}));
    // Each unpacked member must equal its source byte for byte.
    for (const auto& c : czlonkowie) EXPECT_EQ(czytaj("MALY/" + c.name), czytaj(c.source)) << c.name;
}

// M_DIRECTORY matches masks without regard to case, so "b3.txt" matches "B*.TXT". It takes either
// slash, and "B*.*" also takes B001, which has no extension. The names come back in byte order,
// with upper case first. A missing folder gives an empty list.
TEST_F(Archives, FolderFilterAndDiskQueries) {
    for (const char* n : {"B001", "B002.TXT", "b3.txt", "BLAD.LOG", "A1.TXT"}) write(fs::path("BLEDY") / n, "x");
    struct Case {
        const char* maska;
        std::vector<std::string> nazwy;
    } cases[] = {
        {"BLEDY\\B*.*", {"B001", "B002.TXT", "BLAD.LOG", "b3.txt"}},
        {"BLEDY\\B*.TXT", {"B002.TXT", "b3.txt"}},
        {"BLEDY/*.LOG", {"BLAD.LOG"}},
        {"BRAK\\*.*", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> sa;
        for (const auto& e : M_DIRECTORY(c.maska)) sa.push_back(e.name);
        EXPECT_EQ(sa, c.nazwy) << c.maska;
    }
    // Drive D maps to the temp folder, and FT_DSKFREE('d') reaches it too. The unmapped letter Q
    // has no free space and is not ready.
    rs().DYSKI = {{'D', dir_.string()}};
    EXPECT_GT(FT_DSKFREE(), 0u);
    EXPECT_GT(FT_DSKFREE('d'), 0u);
    EXPECT_GE(M_DISKTOTAL('D'), FT_DSKFREE('D'));
    EXPECT_EQ(FT_DSKFREE('Q'), 0u);
    EXPECT_TRUE(M_DISKREADY('D'));
    EXPECT_FALSE(M_DISKREADY('Q'));
}

}  // namespace
}  // namespace torva::core::testing
