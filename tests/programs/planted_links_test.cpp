// Links another station (or anyone who can write the tree) planted at the
// files and folders the programs write at their start and in their main
// path, each program run as a real process on the demo tree: a link to a
// file and a link to a folder at each name. No program writes where a link
// leads, none ends by a signal; each says which file it met, on its
// standard error or in its log, and ends or works on as the case says.
// ZIREZU runs on a terminal (tmux): its start names the file in a box and
// goes on, or ends with level 1 where it cannot work without the file.
#include "sys/process.h"
#include "tests/programs/program_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using torva::peldar::testing::built;
using torva::peldar::testing::RunningProgram;

std::string plik_linkow(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The demo tree made once; each case works on a copy of it.
class PlantedLinks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string tmpl = (fs::temp_directory_path() / "torva_links_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        wzor_ = tmpl;
        torva::sys::ProcessOptions o;
        o.capture_output = true;
        ASSERT_EQ(torva::sys::run_program({built("tools/torva_demo"), (wzor_ / "demo").string()}, o).exit_code, 0);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(wzor_, ec);
    }
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "torva_links_case_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A fresh copy of the demo tree, the victims outside it (a file and an
    // empty folder), and the link at `nazwa` to one of them.
    fs::path drzewo(const std::string& nazwa, bool do_folderu, const std::string& nr) {
        const fs::path d = dir_ / ("t" + nr);
        fs::copy(wzor_ / "demo", d, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const fs::path ofiara = dir_ / ("ofiara" + nr);
        fs::create_directories(ofiara / "D");
        std::ofstream(ofiara / "F") << "victim";
        std::error_code ec;
        fs::remove_all(d / nazwa, ec);
        fs::create_directories((d / nazwa).parent_path());
        if (do_folderu) fs::create_directory_symlink(ofiara / "D", d / nazwa);
        else fs::create_symlink(ofiara / "F", d / nazwa);
        return d;
    }
    // Nothing written where the links lead: the file as it was, the folder
    // empty, nothing else beside them.
    void ofiara_nietknieta(const std::string& nr) {
        const fs::path ofiara = dir_ / ("ofiara" + nr);
        EXPECT_EQ(plik_linkow(ofiara / "F"), "victim");
        EXPECT_TRUE(fs::is_empty(ofiara / "D"));
        EXPECT_EQ(std::distance(fs::directory_iterator(ofiara), fs::directory_iterator()), 2);
    }

    static fs::path wzor_;
    fs::path dir_;
};

fs::path PlantedLinks::wzor_;

// Each table's cases run in batches that ctest runs side by side: case k
// (from 1) in batch (k - 1) mod kPartie, every case once.
constexpr int kPartie = 6;
class PlantedLinksPartie : public PlantedLinks, public ::testing::WithParamInterface<int> {
protected:
    bool w_partii(int nr) const { return (nr - 1) % kPartie == GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Partie, PlantedLinksPartie, ::testing::Range(0, kPartie));

// The programs started on their own. `wyjscie` is the exit code (never a
// signal: the runner gives -1 for one); the link's last name must be in
// each of `gdzie` ("" the program's standard output and error, else a log
// of the tree). A program that meets a link where it writes its progress
// line, the consultation date or its log goes on without the file.
TEST_P(PlantedLinksPartie, UnattendedProgramsNameTheLinkAndNeverEndByASignal) {
    const std::vector<std::string> korvel = {"programs/korvel/korvel", "_E2E", "1", "F"};
    const std::vector<std::string> vestrand = {"programs/vestrand/vestrand", "3", "852", "1", "E2E", "1", "S_1"};
    const std::vector<std::string> vestrand_odmowa = {"programs/vestrand/vestrand", "7", "852", "1", "E2E", "1", "S_1"};
    const std::vector<std::string> rux = {"programs/rux/rux", "1", "2", "", "1", "1", "20261215", "1", "TORVA"};
    const std::vector<std::string> peldar = {"programs/peldar/peldar", "5", "2", "SYSTEM_SKLEP"};
    const std::vector<std::string> peldar_u = {"programs/peldar/peldar_u", "5", "2", "SYSTEM_SKLEP"};
    const std::string log_korvela = "BLEDY/KORVEL.LOG", dziennik = "VESTRAN.ERR", log_sklepu = "S_1/BLEDY/DBF.LOG";
    struct Przypadek {
        const std::vector<std::string>* program;
        const char* link;
        int wyjscie;  // for a link to a folder, when it differs: wyjscie_do_folderu
        std::vector<std::string> gdzie;
        int wyjscie_do_folderu = -2;
    };
    const Przypadek przypadki[] = {
        // KORVEL's import of shop 1's readout files (the demo has some).
        {&korvel, "INFO", 1, {"", log_korvela}},
        {&korvel, "INFO/ODCZYT.KAS", 0, {log_korvela}},
        {&korvel, "CONSULTS.CON", 0, {log_korvela}},
        {&korvel, "POLSKA.DBF", 1, {"", log_korvela}},
        {&korvel, "S_1", 1, {"", log_korvela}},
        {&korvel, "S_1/OB1.DBF", 1, {"", log_korvela}},
        {&korvel, "S_1/HISTORIA.DBF", 1, {"", log_korvela}},
        {&korvel, "S_1/OBROTY_A.DBF", 1, {"", log_korvela}},
        {&korvel, "S_1/ODCZYTY", 1, {"", log_korvela}},
        {&korvel, "S_1/ODCZYTY/OSTATNI.1", 1, {"", log_korvela}},
        // VESTRAND's read-back of register 1 (none answers) and its refusal
        // of a task it does not know.
        {&vestrand, "S_1", 1, {"", dziennik}},
        {&vestrand, "INFO", 0, {log_sklepu}},
        {&vestrand, "INFO/ODCZYT.KAS", 0, {log_sklepu}},
        {&vestrand, "S_1/KOMUNIK.QL", 1, {"", dziennik}},
        {&vestrand, "S_1/KASUJEMY.TXT", 1, {"", dziennik}},
        {&vestrand, "S_1/PWEJSCIE.TXT", 1, {"", dziennik}},
        {&vestrand_odmowa, "S_1", 1, {"", dziennik}},
        {&vestrand_odmowa, "S_1/KOMUNIK.QL", 1, {"", dziennik}},
        // RUX's join of a collected sheet.
        // (A link at INFO, to a file or to a folder: the firm's file is
        // not read through it, the sheet waits, as the journal says.)
        {&rux, "INFO", 0, {dziennik}},
        {&rux, "INFO/PELDAR.QL", 1, {"", dziennik}},
        {&rux, "VESTRAN.ERR", 0, {""}},
        // The collector programs' log.
        {&peldar, "peldar.log", 0, {""}, 1},
        {&peldar_u, "peldar.log", 0, {""}, 1},
    };
    int nr = 0;
    for (const Przypadek& p : przypadki) {
        for (bool do_folderu : {false, true}) {
            const std::string n = std::to_string(++nr);
            if (!w_partii(nr)) continue;
            SCOPED_TRACE((*p.program)[0] + " " + p.link + (do_folderu ? " -> folder" : " -> file"));
            const fs::path d = drzewo(p.link, do_folderu, n);
            // RUX reads the firm from INFO/DANE.QL; the collector programs
            // their port (one that is not there) from KOLEKTOR.CFG.
            std::error_code ec;
            if (fs::is_directory(d / "INFO", ec) && !fs::is_symlink(d / "INFO"))
                std::ofstream(d / "INFO" / "DANE.QL", std::ios::binary) << "FIRMA\r\nSKLEP\r\n";
            std::ofstream(d / "KOLEKTOR.CFG", std::ios::binary) << "9";
            std::ofstream(d / "KOLEKTOR.RUX", std::ios::binary) << "";
            const fs::path wyjscie = dir_ / ("wyjscie" + n);
            int kod = 0;
            {
                const fs::path stary = fs::current_path();
                fs::current_path(d);
                RunningProgram r(built((*p.program)[0]), {p.program->begin() + 1, p.program->end()}, {},
                                 wyjscie.string());
                fs::current_path(stary);
                kod = r.wait(std::chrono::seconds(120));
            }
            EXPECT_EQ(kod, do_folderu && p.wyjscie_do_folderu != -2 ? p.wyjscie_do_folderu : p.wyjscie)
                << plik_linkow(wyjscie);
            const std::string nazwa = fs::path(p.link).filename().string();
            for (const std::string& g : p.gdzie) {
                const std::string tekst = plik_linkow(g.empty() ? wyjscie : d / g);
                EXPECT_NE(tekst.find(nazwa), std::string::npos) << (g.empty() ? "the output" : g) << ": " << tekst;
            }
            ofiara_nietknieta(n);
        }
    }
}

// ZIREZU's start on a terminal (tmux), through the title, the operator's
// login and on to the main menu as far as it goes. Each link is named in a
// box (and in the error journal VESTRAN.ERR). The start goes on without the
// help texts, the server mark, the link table, a shop's header, settings or
// folders, and the station ends its work in order (level 0); it ends with
// level 1 on the station's settings, the chain's switches, the goods cards,
// the operators and the station's presence marker, which it cannot work
// without.
TEST_P(PlantedLinksPartie, ZirezusStartNamesTheLinkAndGoesOnWhereItCan) {
    torva::sys::ProcessOptions po;
    po.capture_output = true;
    if (torva::sys::run_program({"tmux", "-V"}, po).exit_code != 0) GTEST_SKIP() << "no tmux";
    const std::string gniazdo = "torva_links_" + std::to_string(::getpid());
    auto tmux = [&](std::vector<std::string> args) {
        std::vector<std::string> argv{"tmux", "-L", gniazdo, "-f", "/dev/null"};
        argv.insert(argv.end(), args.begin(), args.end());
        return torva::sys::run_program(argv, po).output;
    };
    struct Przypadek {
        const char* link;
        bool konczy;
        bool do_folderu = true;  // also a link to a folder (no help text is a folder)
    };
    const Przypadek przypadki[] = {
        {"OPIS001.TXT", false, false}, {"SERWER.YG", false},   {"LACZA.DBF", false},   {"S_3/KONFIG.DBF", false},
        {"S_2/XX2.DBF", false},   {"S_1/GRAFIKA", false},    {"S_3/TOWARY", false},  {"S_1/ODCZYTY", false},
        {"S_1/BLEDY", false},     {"S_1", false},            {"INFO", false},        {"NA_SKLEP", false},
        {"BLEDY", false},         {"POLSKA.DBF", true},      {"PARAMETR.DBF", true}, {"MA.DBF", true},
        {"OPERATOR.DBF", true},   {"_E2E.VVV", true},
    };
    int nr = 0;
    for (const Przypadek& p : przypadki) {
        for (bool do_folderu : {false, true}) {
            if (do_folderu && !p.do_folderu) continue;
            const std::string n = std::to_string(++nr);
            if (!w_partii(nr)) continue;
            SCOPED_TRACE(std::string(p.link) + (do_folderu ? " -> folder" : " -> file"));
            const fs::path d = drzewo(p.link, do_folderu, n);
            const fs::path status = dir_ / ("status" + n);
            const std::string okno = "z" + n;
            tmux({"new-session", "-d", "-s", okno, "-x", "80", "-y", "25", "-c", d.string(), "env", "STACJA=E2E",
                  "TERM=xterm-256color", "sh", "-c", "\"$0\"; echo $? > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"",
                  built("programs/zirezu/zirezu"), status.string(), ";", "set-option", "-t", okno,
                  "remain-on-exit", "on"});
            auto ekran = [&] { return tmux({"capture-pane", "-p", "-t", okno}); };
            auto jest = [](const std::string& e, std::string_view t) { return e.find(t) != std::string::npos; };
            const std::string nazwa = fs::path(p.link).filename().string();
            // Each screen answered once, when it shows: a box with Enter,
            // the title with Space, the operators' list with Enter, the
            // password with the demo's; until the menu or the end.
            bool skrzynka = false, menu = false;
            std::string poprzedni, e;
            auto od_zmiany = std::chrono::steady_clock::now();
            const auto koniec = std::chrono::steady_clock::now() + torva::testing::kOnALoadedMachine;
            while (std::chrono::steady_clock::now() < koniec && !fs::exists(status)) {
                // A screen is answered when it has settled (not while the
                // password's stars come), and once, unless it stays 10 s.
                // (Row 0 holds the clock, which changes by itself.)
                auto bez_zegara = [](const std::string& t) { return t.substr(t.find('\n') + 1); };
                e = ekran();
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                if (bez_zegara(ekran()) != bez_zegara(e)) continue;
                const bool stoi = bez_zegara(e) == bez_zegara(poprzedni);
                if (stoi && std::chrono::steady_clock::now() - od_zmiany < std::chrono::seconds(10)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    continue;
                }
                poprzedni = e;
                od_zmiany = std::chrono::steady_clock::now();
                if (jest(e, "Nie zapisano pliku")) {
                    if (jest(e, nazwa)) skrzynka = true;
                    tmux({"send-keys", "-t", okno, "Enter"});
                } else if (jest(e, "M E N U    S Y S T E M U")) {
                    menu = true;
                    break;
                } else if (jest(e, "Hasło kontrolne")) {
                    tmux({"send-keys", "-t", okno, "zep71", "Enter"});
                } else if (jest(e, "DEMO OPERATOR")) {
                    tmux({"send-keys", "-t", okno, "Enter"});
                } else if (jest(e, "SYSTEM ZARZĄDZANIA SIECIĄ SKLEPÓW")) {
                    tmux({"send-keys", "-t", okno, "Space"});
                }
            }
            EXPECT_TRUE(skrzynka) << e;
            EXPECT_EQ(menu, !p.konczy) << e;
            if (menu) {
                // The end of work, without a copy. (The start may still drop a
                // key typed ahead as the menu shows: asked again after a while.)
                auto ostatni = std::chrono::steady_clock::time_point{};
                EXPECT_TRUE(torva::testing::eventually([&] {
                    if (jest(ekran(), "KONIEC PRACY SYSTEMU")) return true;
                    if (std::chrono::steady_clock::now() - ostatni > std::chrono::seconds(3)) {
                        tmux({"send-keys", "-t", okno, "F10"});
                        ostatni = std::chrono::steady_clock::now();
                    }
                    return false;
                })) << ekran();
                tmux({"send-keys", "-t", okno, "F10"});
                EXPECT_TRUE(torva::testing::eventually([&] { return jest(ekran(), "BEZ KOPII ZAPASOWEJ"); }))
                    << ekran();
                tmux({"send-keys", "-t", okno, "T"});
            }
            std::string kod;
            EXPECT_TRUE(torva::testing::eventually([&] {
                std::ifstream f(status);
                return f && std::getline(f, kod) && !kod.empty();
            })) << ekran();
            EXPECT_EQ(kod, p.konczy ? "1" : "0") << ekran();
            tmux({"kill-session", "-t", okno});
            EXPECT_NE(plik_linkow(d / "VESTRAN.ERR").find(nazwa), std::string::npos);
            ofiara_nietknieta(n);
        }
    }
    tmux({"kill-server"});
}

}  // namespace
