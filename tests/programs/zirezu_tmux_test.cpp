// ZIREZU end to end: the real program under tmux on the demo tree, read
// from the pane: title, login, the main menu, one submenu, and out with F10
// (and "T" to its question); a shop added to the installation set up,
// indexed and read.
#include "sys/process.h"
#include "sys/share.h"
#include "xbase/table.h"
#include "tests/store/index_check.h"
#include "tests/programs/program_runner.h"
#include "tests/core/forged_journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

torva::sys::ProcessResult run_program(const std::vector<std::string>& argv) {
    torva::sys::ProcessOptions o;
    o.capture_output = true;
    return torva::sys::run_program(argv, o);
}

class ZirezuTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (run_program({"tmux", "-V"}).exit_code != 0) GTEST_SKIP() << "no tmux";
        std::string tmpl = (fs::temp_directory_path() / "torva_e2e_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        gniazdo_ = "torva_e2e_" + std::to_string(::getpid());
        auto demo = run_program({std::string(TORVA_BINARY_DIR) + "/tools/torva_demo", (dir_ / "demo").string()});
        ASSERT_EQ(demo.exit_code, 0);
    }
    void TearDown() override {
        if (!gniazdo_.empty()) tmux({"kill-server"});
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    std::string tmux(std::vector<std::string> args) {
        std::vector<std::string> argv{"tmux", "-L", gniazdo_, "-f", "/dev/null"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv).output;
    }
    std::string pane() { return tmux({"capture-pane", "-p", "-t", okno_}); }
    // Waits until the pane shows the text (or gives up).
    bool czekaj(const std::string& tekst) {
        return torva::testing::eventually([&] { return pane().find(tekst) != std::string::npos; },
                                          torva::testing::kOnALoadedMachine, std::chrono::milliseconds(100));
    }
    // Waits until the pane no longer shows the text.
    bool czekaj_bez(const std::string& tekst) {
        return torva::testing::eventually([&] { return pane().find(tekst) == std::string::npos; },
                                          torva::testing::kOnALoadedMachine, std::chrono::milliseconds(100));
    }
    // The program's exit status, written by the pane's wrapper when it ends.
    bool skonczyl(std::string& status, const std::string& plik = "status") {
        return torva::testing::eventually(
            [&] {
                std::ifstream f(dir_ / plik);
                return f && std::getline(f, status) && !status.empty();
            },
            torva::testing::kOnALoadedMachine, std::chrono::milliseconds(100));
    }
    void klawisz(const std::string& k) { tmux({"send-keys", "-t", okno_, k}); }
    // ZIREZU in a new tmux session `okno` on the demo tree; its exit status
    // goes to the file `status`.
    // (Another program of the tree by its path under the build and its
    // arguments, with `program`; the pane then stays alive a while after it,
    // as a person's shell would, to be read.)
    void uruchom(const std::string& okno, const std::string& status, const std::vector<std::string>& program = {}) {
        okno_ = okno;
        std::vector<std::string> argv{"new-session", "-d", "-s", okno, "-x", "80", "-y", "25", "-c",
                                      (dir_ / "demo").string(), "env", "STACJA=E2E", "TERM=xterm-256color", "sh", "-c",
                                      std::string("\"$0\" \"$@\"; echo $? > \"$S.tmp\"; mv \"$S.tmp\" \"$S\"") +
                                          (program.empty() ? "" : "; sleep 60")};
        argv.insert(argv.begin() + 11, "S=" + (dir_ / status).string());
        argv.push_back(std::string(TORVA_BINARY_DIR) + "/" + (program.empty() ? "programs/zirezu/zirezu" : program[0]));
        if (!program.empty()) argv.insert(argv.end(), program.begin() + 1, program.end());
        for (const char* a : {";", "set-option", "-t", okno.c_str(), "remain-on-exit", "on"}) argv.push_back(a);
        tmux(argv);
    }

    fs::path dir_;
    std::string gniazdo_;
    std::string okno_ = "z";
};

// The collector programs started by hand with wrong arguments: what they
// say stays on the terminal after they end, not only on their screen.
TEST_F(ZirezuTmux, APeldarMessageStaysOnTheTerminalAfterItEnds) {
    struct Przypadek {
        const char* okno;
        std::vector<std::string> program;
        const char* tekst;
    } przypadki[] = {
        {"p1", {"programs/peldar/peldar"}, "Złe parametry wejściowe"},
        {"p2", {"programs/peldar/peldar_u", "7"}, "Błędny numer zadania"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.tekst);
        const std::string status_pliku = std::string("status_") + p.okno;
        uruchom(p.okno, status_pliku, p.program);
        std::string status;
        ASSERT_TRUE(skonczyl(status, status_pliku)) << pane();
        EXPECT_EQ(status, "0");
        EXPECT_TRUE(czekaj(p.tekst)) << pane();
    }
}

TEST_F(ZirezuTmux, LogsInWalksTheMenuAndOneSubmenuAndLeaves) {
    uruchom("z", "status");
    ASSERT_TRUE(czekaj("SYSTEM ZARZĄDZANIA SIECIĄ SKLEPÓW")) << pane();
    EXPECT_NE(pane().find("Użytkownik systemu : Sieć Sklepów \"Demo\""), std::string::npos);
    EXPECT_NE(pane().find("Wersja dla Linuksa (64-bitowa)"), std::string::npos) << pane();
    klawisz("Space");
    ASSERT_TRUE(czekaj("DEMO OPERATOR")) << pane();
    klawisz("Enter");
    ASSERT_TRUE(czekaj("Hasło kontrolne")) << pane();
    klawisz("zep71");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("M E N U    S Y S T E M U")) << pane();
    EXPECT_NE(pane().find("PRZYCHODY, ROZCHODY, CENY, STANY"), std::string::npos);
    EXPECT_NE(pane().find("Sieć Sklepów \"Demo\""), std::string::npos);
    // Alt+B locks the screen; the operator's password gives the menu back.
    klawisz("M-b");
    ASSERT_TRUE(czekaj("PROGRAM ZABLOKOWANY !!!")) << pane();
    EXPECT_NE(pane().find("Operator: DEMO OPERATOR"), std::string::npos) << pane();
    klawisz("Enter");
    ASSERT_TRUE(czekaj("Hasło kontrolne operatora")) << pane();
    klawisz("ZEP71");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("M E N U    S Y S T E M U")) << pane();
    EXPECT_EQ(pane().find("PROGRAM ZABLOKOWANY"), std::string::npos) << pane();
    for (int i = 0; i < 5; ++i) klawisz("Down");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("ASORTYMENT SPRZEDAŻY")) << pane();
    EXPECT_NE(pane().find("ZESTAWIENIA STATYSTYCZNE"), std::string::npos);
    klawisz("F10");
    klawisz("F10");
    ASSERT_TRUE(czekaj("KONIEC PRACY SYSTEMU \"TORVA\"")) << pane();
    klawisz("F10");
    // F10 there ends without a copy only when "T" answers the question.
    ASSERT_TRUE(czekaj("ZAKOŃCZYĆ PRACĘ BEZ KOPII ZAPASOWEJ ?")) << pane();
    klawisz("T");
    std::string status;
    ASSERT_TRUE(skonczyl(status)) << pane();
    EXPECT_EQ(status, "0");
}

// Journals that another account of the tree's group left in the root, each
// naming files outside the tree in another form: a mere login meets them at
// the start's first tables, gives nothing back of them, sets each aside as
// "<name>.ODRZUCONY", tells each once in the error journal and reaches the
// menu; the files outside are as they were.
TEST_F(ZirezuTmux, ForgedJournalsInTheRootTouchNothingOutsideTheTreeAndTheLoginWorks) {
    const fs::path obce = dir_ / "obce", korzen = fs::canonical(dir_ / "demo");
    fs::create_directories(obce);
    const std::map<std::string, std::string> obce_przed = {{"B.DAT", std::string(2000, 'b')},
                                                           {"G.DAT", std::string(3000, 'g')},
                                                           {"P.DAT", "ofiara P\r\n"},
                                                           {"USUN.DAT", "ofiara do usuniecia\r\n"}};
    for (const auto& [n, b] : obce_przed) std::ofstream(obce / n, std::ios::binary) << b;
    auto id = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino);
    };
    const auto [bd, bi] = id(obce / "B.DAT");
    const auto [gd, gi] = id(obce / "G.DAT");
    ASSERT_EQ(::symlink(obce.c_str(), (korzen / "WYJSCIE").c_str()), 0);
    using torva::core::testing::ForgedJournal;
    const std::map<std::string, ForgedJournal> dzienniki = {
        {"A_AAAAAA.JRN", ForgedJournal().head().file(1, 2000, bd, bi, obce / "B.DAT").before(1, 0, "ZZZZ")},
        {"B_AAAAAA.JRN", ForgedJournal().head().small(obce / "P.DAT", "podmiana")},
        {"C_AAAAAA.JRN", ForgedJournal().head().small(obce / "USUN.DAT", std::nullopt)},
        {"D_AAAAAA.JRN", ForgedJournal().head().file(1, 0, gd, gi, obce / "G.DAT")},
        {"E_AAAAAA.JRN", ForgedJournal().head().file(1, 0, gd, gi, korzen / ".." / "obce" / "G.DAT")},
        {"F_AAAAAA.JRN", ForgedJournal().head().file(1, 0, gd, gi, korzen / "WYJSCIE" / "G.DAT")},
    };
    for (const auto& [n, j] : dzienniki) std::ofstream(korzen / n, std::ios::binary) << j.bytes();
    uruchom("z", "status");
    ASSERT_TRUE(czekaj("SYSTEM ZARZĄDZANIA SIECIĄ SKLEPÓW")) << pane();
    klawisz("Space");
    ASSERT_TRUE(czekaj("DEMO OPERATOR")) << pane();
    klawisz("Enter");
    ASSERT_TRUE(czekaj("Hasło kontrolne")) << pane();
    klawisz("zep71");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("M E N U    S Y S T E M U")) << pane();
    std::map<std::string, std::string> obce_po;
    for (const auto& e : fs::directory_iterator(obce)) {
        std::ifstream f(e.path(), std::ios::binary);
        obce_po[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    EXPECT_EQ(obce_po, obce_przed);
    std::string bledy;
    {
        std::ifstream f(korzen / "VESTRAN.ERR", std::ios::binary);
        bledy.assign(std::istreambuf_iterator<char>(f), {});
    }
    for (const auto& [n, j] : dzienniki) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(fs::exists(korzen / n));
        std::ifstream f(korzen / (n + ".ODRZUCONY"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), j.bytes());
        std::size_t razy = 0;
        for (std::size_t at = bledy.find(n + " "); at != std::string::npos; at = bledy.find(n + " ", at + 1)) ++razy;
        EXPECT_EQ(razy, 1u) << bledy;
    }
    klawisz("F10");
    ASSERT_TRUE(czekaj("KONIEC PRACY SYSTEMU \"TORVA\"")) << pane();
    klawisz("F10");
    ASSERT_TRUE(czekaj("ZAKOŃCZYĆ PRACĘ BEZ KOPII ZAPASOWEJ ?")) << pane();
    klawisz("T");
    std::string status;
    ASSERT_TRUE(skonczyl(status)) << pane();
    EXPECT_EQ(status, "0");
}

// The screen's letters and frames need UTF-8: without any locale set ZIREZU
// takes C.UTF-8 and shows them; under a locale that is not UTF-8 it says so
// and does not start.
TEST_F(ZirezuTmux, ALocaleThatIsNotUtf8IsRefusedAndNoLocaleMeansUtf8) {
    {
        const fs::path wyjscie = dir_ / "lang_c.txt";
        torva::peldar::testing::RunningProgram z(std::string(TORVA_BINARY_DIR) + "/programs/zirezu/zirezu", {},
                                                 {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C"}, {"STACJA", "E2E"}},
                                                 wyjscie.string());
        EXPECT_EQ(z.wait(std::chrono::seconds(20)), 1);
        std::ifstream f(wyjscie);
        const std::string tekst((std::istreambuf_iterator<char>(f)), {});
        EXPECT_EQ(tekst,
                  "zirezu: ZIREZU needs a UTF-8 terminal, and the locale C is not UTF-8.\n"
                  "zirezu: start it with LANG=C.UTF-8 (or pl_PL.UTF-8) on a UTF-8 terminal.\n");
    }
    okno_ = "bez_locale";
    tmux({"new-session", "-d", "-s", okno_, "-x", "80", "-y", "25", "-c", (dir_ / "demo").string(), "env", "-u",
          "LC_ALL", "-u", "LC_CTYPE", "-u", "LANG", "STACJA=E2E", "TERM=xterm-256color",
          std::string(TORVA_BINARY_DIR) + "/programs/zirezu/zirezu"});
    EXPECT_TRUE(czekaj("SYSTEM ZARZĄDZANIA SIECIĄ SKLEPÓW")) << pane();
}

// The tmux session killed in the middle of work: ZIREZU gets SIGHUP and ends
// through its ordinary exit. The location typed into the station's locked
// record is on disk, the run log has the end of the run, the presence marker
// is free and the next start reaches the login.
TEST_F(ZirezuTmux, AHangUpEndsTheRunInOrder) {
    auto uruchom = [&] {
        tmux({"new-session", "-d", "-s", "z", "-x", "80", "-y", "25", "-c", (dir_ / "demo").string(), "env",
              "STACJA=E2E", "TERM=xterm-256color", std::string(TORVA_BINARY_DIR) + "/programs/zirezu/zirezu"});
    };
    uruchom();
    ASSERT_TRUE(czekaj("SYSTEM ZARZĄDZANIA SIECIĄ SKLEPÓW")) << pane();
    klawisz("Space");
    ASSERT_TRUE(czekaj("DEMO OPERATOR")) << pane();
    klawisz("Enter");
    ASSERT_TRUE(czekaj("Hasło kontrolne")) << pane();
    klawisz("zep71");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("M E N U    S Y S T E M U")) << pane();
    for (int i = 0; i < 8; ++i) klawisz("Down");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("LOKALIZ. SYSTEMÓW WSPÓŁPRACUJĄCYCH")) << pane();
    for (int i = 0; i < 7; ++i) klawisz("Down");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("Rejestracja/korekta")) << pane();
    klawisz("Enter");
    ASSERT_TRUE(czekaj("Wpisz / skoryguj")) << pane();
    klawisz("/tmp/fakt");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("/TMP/FAKT")) << pane();
    // The hint goes when the form has taken the Enter: the location is in the
    // record before the next key wait, where the hang-up is served.
    ASSERT_TRUE(czekaj_bez("Wpisz / skoryguj")) << pane();
    tmux({"kill-session", "-t", "z"});

    // The marker is free once the program has ended.
    const fs::path marker = dir_ / "demo" / "_E2E.VVV";
    const bool wolny = torva::testing::eventually([&] {
        return torva::sys::open_file(marker, torva::sys::Access::ReadWrite, torva::sys::Share::Exclusive).status ==
               torva::sys::OpenStatus::Ok;
    });
    EXPECT_TRUE(wolny) << "the program still holds its presence marker";
    {
        auto o = torva::xbase::Table::open(dir_ / "demo" / "POLSKA.DBF", {.shared = true, .read_only = true});
        ASSERT_EQ(o.status, torva::sys::OpenStatus::Ok);
        auto& t = *o.table;
        bool zapisany = false;
        for (t.go_top(); !t.eof(); t.skip())
            if (t.text(t.field_or_throw("STANOWISKO")).find("E2E") == 0)
                zapisany = t.text(t.field_or_throw("FAKTURY")).find("/TMP/FAKT") == 0;
        EXPECT_TRUE(zapisany) << "the record gathered before the hang-up is on disk";
    }
    std::ifstream log(dir_ / "demo" / "BLEDY" / "START.TXT");
    std::string linia, ostatnia;
    while (std::getline(log, linia))
        if (!linia.empty() && linia != "\r") ostatnia = linia;
    if (!ostatnia.empty() && ostatnia.back() == '\r') ostatnia.pop_back();
    EXPECT_EQ(ostatnia.size(), 32u + 11u) << "the run log has the end of the run: " << ostatnia;

    uruchom();
    ASSERT_TRUE(czekaj("SYSTEM ZARZĄDZANIA SIECIĄ SKLEPÓW")) << pane();
    klawisz("Space");
    EXPECT_TRUE(czekaj("DEMO OPERATOR")) << pane();
    EXPECT_EQ(pane().find("Skorzystaj z poprzedniego"), std::string::npos) << pane();
}

// A fatal signal: the terminal leaves the full-screen mode before the
// signal takes its default course.
TEST_F(ZirezuTmux, AFatalSignalPutsTheTerminalBack) {
    tmux({"new-session", "-d", "-s", "z", "-x", "80", "-y", "25", "-c", (dir_ / "demo").string(), "env",
          "STACJA=E2E", "TERM=xterm-256color", "sh", "-c", "ulimit -c 0; \"$0\"; echo $? > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"",
          std::string(TORVA_BINARY_DIR) + "/programs/zirezu/zirezu", (dir_ / "status").string(), ";", "set-option",
          "-t", "z", "remain-on-exit", "on"});
    ASSERT_TRUE(czekaj("SYSTEM ZARZĄDZANIA SIECIĄ SKLEPÓW")) << pane();
    auto format = [&](const char* f) {
        std::string v = tmux({"display-message", "-p", "-t", "z", f});
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        return v;
    };
    ASSERT_EQ(format("#{alternate_on}"), "1");
    // The program is the only child of the pane's shell.
    std::string sh = format("#{pane_pid}");
    std::ifstream dzieci("/proc/" + sh + "/task/" + sh + "/children");
    pid_t pid = 0;
    ASSERT_TRUE(dzieci >> pid);
    ASSERT_EQ(::kill(pid, SIGABRT), 0);
    std::string status;
    ASSERT_TRUE(skonczyl(status)) << pane();
    EXPECT_EQ(status, std::to_string(128 + SIGABRT)) << "the signal takes its default course";
    EXPECT_EQ(format("#{alternate_on}"), "0") << "the terminal was left in the full-screen mode";
}

// A new shop in the installation file: the start asks its short code, makes
// its tables and indexes them, and ends; the next start's main item 10
// indexes the new shop, and its goods cards are read through their tags.
TEST_F(ZirezuTmux, ANewShopIsSetUpIndexedAndBrowsed) {
    {
        std::ofstream f(dir_ / "demo" / "INSTALACJA.TXT", std::ios::binary | std::ios::app);
        f << "SKLEP:4:Sklep Nowy:Radom:\r\n";
    }
    uruchom("z", "status");
    ASSERT_TRUE(czekaj("SYSTEM ZARZĄDZANIA SIECIĄ SKLEPÓW")) << pane();
    klawisz("Space");
    ASSERT_TRUE(czekaj("PODAJ SKRÓT SKLEPU")) << pane();
    EXPECT_NE(pane().find("Sklep Nowy"), std::string::npos) << pane();
    for (int i = 0; i < 5; ++i) klawisz("BSpace");
    klawisz("NOWY");
    klawisz("Enter");
    // The new shop's indexing asks which shop, as the indexing does; the shop
    // itself is indexed whatever the answer, and the root with it.
    ASSERT_TRUE(czekaj("Ten sklep")) << pane();
    klawisz("Enter");
    std::string status;
    ASSERT_TRUE(skonczyl(status, "status")) << pane();
    EXPECT_EQ(status, "0") << "the start ends after making a new shop";
    EXPECT_TRUE(fs::exists(dir_ / "demo" / "S_4" / "XX4.DBF"));
    EXPECT_TRUE(fs::exists(dir_ / "demo" / "S_4" / "MA4.CDX")) << "the new shop's goods cards have their tags";
    {
        std::ifstream f(dir_ / "demo" / "S_4" / "VESTRAN.QL");
        std::string skrot;
        std::getline(f, skrot);
        EXPECT_EQ(skrot, "NOWY ");
    }

    uruchom("y", "status2");
    ASSERT_TRUE(czekaj("SYSTEM ZARZĄDZANIA SIECIĄ SKLEPÓW")) << pane();
    klawisz("Space");
    ASSERT_TRUE(czekaj("DEMO OPERATOR")) << pane();
    klawisz("Enter");
    ASSERT_TRUE(czekaj("Hasło kontrolne")) << pane();
    klawisz("zep71");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("M E N U    S Y S T E M U")) << pane();
    // Item 10: the new shop, fourth in the chooser, without the root.
    for (int i = 0; i < 9; ++i) klawisz("Down");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("Ten sklep")) << pane();
    EXPECT_NE(pane().find("Sklep Nowy"), std::string::npos) << pane();
    for (int i = 0; i < 3; ++i) klawisz("Down");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("Indeksować bazę główną")) << pane();
    klawisz("n");
    // The stock check after the indexing is asked in a box over the menu;
    // the menu's keys go only once the indexing's frame is gone.
    ASSERT_TRUE(czekaj("KONTROLĘ STANÓW KARTOTEKOWYCH")) << pane();
    klawisz("n");
    ASSERT_TRUE(czekaj_bez("─ INDEKSOWANIE BAZ DANYCH ─")) << pane();
    ASSERT_TRUE(czekaj("M E N U    S Y S T E M U")) << pane();
    ASSERT_TRUE(czekaj_bez("Ten sklep")) << pane();
    // The chain's code usage (main item 18, its twelfth item) reads every
    // shop's goods cards and barcodes through their index: the new shop is there.
    for (int i = 0; i < 8; ++i) klawisz("Down");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("FUNKCJE SERWISOWE")) << pane();
    for (int i = 0; i < 11; ++i) klawisz("Down");
    klawisz("Enter");
    ASSERT_TRUE(czekaj("ZAKŁADOWE")) << pane();  // the list's heads
    ASSERT_TRUE(czekaj("Sklep Nowy")) << pane();
    klawisz("F10");
    ASSERT_TRUE(czekaj_bez("ZAKŁADOWE")) << pane();
    klawisz("F10");
    ASSERT_TRUE(czekaj("M E N U    S Y S T E M U")) << pane();
    klawisz("Escape");
    ASSERT_TRUE(czekaj("KONIEC PRACY SYSTEMU \"TORVA\"")) << pane();
    klawisz("F10");
    ASSERT_TRUE(czekaj("ZAKOŃCZYĆ PRACĘ BEZ KOPII ZAPASOWEJ ?")) << pane();
    klawisz("T");
    ASSERT_TRUE(skonczyl(status, "status2")) << pane();
    EXPECT_EQ(status, "0");
    for (const char* t : {"MA4.DBF", "KODY.DBF", "OB4.DBF"})
        EXPECT_EQ(torva::store::testing::stale_tags(dir_ / "demo" / "S_4" / t), std::vector<std::string>{}) << t;
}

}  // namespace
