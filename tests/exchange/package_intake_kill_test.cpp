// Taking in a computerised shop's package through main item 14 (the request
// over the network link answered by the shop program's simulator, the
// package unpacked, checked and merged) killed by SIGKILL in a child process
// running the item, at each point between its writes. After the recovery the
// head office holds the package whole or not at all; the next fetch (a
// repeat while BLAD.QL says one is owed) brings the tables to what one
// uninterrupted fetch gives, so stock, turnover and money move once, and the
// tree check finds the tree whole.
#include "tests/exchange/exchange_fixture.h"
#include "tests/test_paths.h"
#include "tests/programs/full_disk.h"

#include "core/unit_of_work.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/menus.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "tests/tree_check/tree_check.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace torva::exchange::testing {
namespace {

std::string g_punkt_przyjecia;
int g_ktory_przyjecia = 0;

void zabij_przyjecie(std::string_view punkt, const std::filesystem::path&) {
    if (punkt == g_punkt_przyjecia && --g_ktory_przyjecia == 0) ::kill(::getpid(), SIGKILL);
}

class IntakeKill : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        ::setenv("TORVA_SORVIK_B", torva_test_built("sim/torva_sim_sorvik_b"), 1);
        ::setenv("TORVA_SORVIK_A", torva_test_built("sim/torva_sim_sorvik_b"), 1);
        {
            auto l = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"STACJA", 'C', 8, 0}});
            l.table->append_blank();
            l.table->set_text(0, "1");
            l.table->close();
        }
        fs::remove(dir_ / "S_1" / "KONFIG.DBF");
        auto k = xbase::Table::create(dir_ / "S_1" / "KONFIG.DBF", {{"K_1", 'C', 1, 0}, {"TEST1", 'C', 20, 0}});
        k.table->append_blank();
        k.table->set_text(0, "1");
        k.table->set_text(1, "SIEC");
        k.table->close();
        auto t = xbase::Table::create(dir_ / "S_1" / "LOKALIZ.DBF", {{"STACJA", 'C', 8, 0}, {"LOKAL", 'C', 40, 0}});
        t.table->append_blank();
        t.table->set_text(0, "TEST1");
        t.table->set_text(1, "SKLEP");
        t.table->close();
        stan_zirezu();
    }
    void TearDown() override {
        for (const char* v : {"TORVA_SORVIK_A", "TORVA_SORVIK_B"}) ::unsetenv(v);
        ExchangeTest::TearDown();
    }
    static void stan_zirezu() {
        stan_przebiegu();
        auto& r = core::rs();
        r.MOZLIWOSCI = "L";
        r.LISTA_SKLEPOW = {{1, "SKLEP JEDEN", true, "SKL01", true, "", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        r.NR_SKLEPU = 1;
        zirezu::zarejestruj_akcje_programu();
    }
    // The shop's day: a card changed under a code the head office knows, a
    // new card with its delivery and its receipts, the day's takings.
    void dzien() {
        dopisz("S_1/MA1.DBF", {{"KOD", "  101"}, {"NAZWA", "STARY"}});
        dopisz("S_1/OB1.DBF", {{"KOD", "  101"}, {"DATA", "20261201"}, {"RO", "s"}, {"TRESC", "SPIS"},
                               {"DOWOD", "  1"}, {"LP", "   1"}, {"ILOSC", "5"}, {"STAN", "5"}});
        u_sklepu("MA1", {{"KOD", "  201"}, {"NAZWA", "MLEKO"}, {"CENA_D", "2.90"}, {"ILOSCK2", "6"}});
        for (int p = 1; p <= 4; ++p)
            u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", "20261210"}, {"GODZINA", "0900"}, {"KOD", "  201"},
                                  {"CENA", "2.90"}, {"ILOSC", "1"}, {"WARTOSC", "2.90"},
                                  {"PARAGON", "   " + std::to_string(p)}, {"POZYCJA", "1"}});
        u_sklepu("OB1", {{"KOD", "  201"}, {"DATA", "20261210"}, {"RO", "p"}, {"TRESC", "D0001"}, {"DOWOD", "  2"},
                         {"LP", "   1"}, {"ILOSC", "10"}, {"STAN", "10"}, {"CENA_D", "2.90"}});
        u_sklepu("GODZINY", {{"DATA", "20261210"}, {"GODZINA_9", "11.60"}});
        u_sklepu("DOBY_VAT", {{"DATA", "20261210"}, {"KASA", " 1"}, {"KWOTA_7", "11.60"}, {"VAT_7", "0.76"}});
        u_sklepu("KASA", {{"POZYCJA", "1"}, {"DATA", "20261210"}, {"TRESC", "PAPIER"}, {"ROZCHOD", "4.00"}});
    }
    std::unique_ptr<sys::ChildProgram> sklep_programu() {
        return std::make_unique<sys::ChildProgram>(
            std::vector<std::string>{torva_test_built("sim/torva_sim_sklep"), sklep().string(), "1", "--limit", "20"});
    }
    // Main item 14 for shop 1, " Bieżące dane   "; the wait for the shop
    // looks, between its keys, until the shop has taken the request.
    void pozycja_14() {
        session_->script().parse("{Enter}{Enter}");
        const fs::path start = sklep() / "TORVA" / "START.QL";
        session_->script().then([start] {
            const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < koniec) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (!fs::exists(start)) break;
            }
        });
        zirezu::wykonaj(zirezu::menu_glowne(), 14);
        core::obszary().close_all();
    }
    // A fetch with the shop program answering; killed at the `ktory`-th
    // pass of `punkt` when one is given. The result: the child's exit
    // status, or minus the signal that ended it.
    int pobierz(const char* punkt, int ktory) {
        auto s = sklep_programu();
        core::obszary().close_all();
        const pid_t pid = ::fork();
        if (pid == 0) {
            g_punkt_przyjecia = punkt ? punkt : "";
            g_ktory_przyjecia = ktory;
            if (punkt) sys::set_fault_hook(&zabij_przyjecie);
            int w = 0;
            try {
                pozycja_14();
            } catch (...) {
                w = 3;
            }
            ::_exit(w);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        s->stop();
        s->wait();
        return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    }
    void kopiuj(const fs::path& z, const fs::path& do_) {
        fs::remove_all(do_);
        fs::copy(z, do_, fs::copy_options::recursive);
    }
    void zachowaj(const fs::path& wzor) {
        for (const char* k : {"S_1", "SKLEP"}) kopiuj(dir_ / k, wzor / k);
        for (const char* p : {"PUNKTY.DBF", "PUNKTY.CDX"}) fs::copy_file(dir_ / p, wzor / p);
    }
    void przywroc(const fs::path& wzor) {
        for (const char* k : {"S_1", "SKLEP"}) kopiuj(wzor / k, dir_ / k);
        for (const char* p : {"PUNKTY.DBF", "PUNKTY.CDX"})
            fs::copy_file(wzor / p, dir_ / p, fs::copy_options::overwrite_existing);
        std::error_code ec;
        for (const char* p : {"RAP_FIN.DBF", "RAP_KAS.DBF"}) fs::remove(dir_ / p, ec);
    }
    // The tables without the report queues, which the next merge fills anew.
    std::map<std::string, std::vector<std::string>> tabele() {
        auto s = stan();
        s.erase("RAP_FIN.DBF");
        s.erase("RAP_KAS.DBF");
        return s;
    }
    bool blad_ql() const { return fs::exists(dir_ / "S_1" / "BLAD.QL"); }
};

TEST_F(IntakeKill, AKilledIntakeLeavesThePackageWholeOrAbsentAndTheNextFetchCountsItOnce) {
    dzien();
    const fs::path wzor = dir_.parent_path() / (dir_.filename().string() + "_wzor");
    fs::remove_all(wzor);
    fs::create_directories(wzor);
    zachowaj(wzor);
    const auto przed = tabele();

    // One uninterrupted fetch; a second one finds nothing new and changes nothing.
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    const auto wzorcowy = tabele();
    ASSERT_NE(wzorcowy, przed);
    EXPECT_FALSE(blad_ql());
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2"}),
              (std::vector<Pola>{{{"KOD", "101"}, {"ILOSCK2", ""}}, {{"KOD", "201"}, {"ILOSCK2", "6.000"}}}));
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(tabele(), wzorcowy);
    EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});

    struct Przypadek {
        const char* punkt;
        int ktory;
        bool scalona;  // killed after the unit ended: the package is in
    };
    const Przypadek przypadki[] = {
        {"paczka:rozpakowana", 1, false},   {"jednostka:zaczeta", 1, false}, {"scalanie:zaczete", 1, false},
        {"scalanie:rekord", 1, false},      {"scalanie:rekord", 5, false},   {"scalanie:krok", 4, false},
        {"scalanie:koniec", 1, false},      {"jednostka:przed_usunieciem", 1, false},
        {"paczka:scalona", 1, true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(std::string(p.punkt) + " #" + std::to_string(p.ktory));
        przywroc(wzor);
        EXPECT_EQ(pobierz(p.punkt, p.ktory), -SIGKILL);
        stan_zirezu();
        core::odzyskaj_jednostki(dir_ / "S_1");
        EXPECT_EQ(tabele(), p.scalona ? wzorcowy : przed);
        EXPECT_EQ(blad_ql(), !p.scalona) << "a repeat is owed exactly when the package is not in";
        // The next fetch: the shop's kept copy again, or nothing new.
        ASSERT_EQ(pobierz(nullptr, 0), 0);
        stan_zirezu();
        EXPECT_EQ(tabele(), wzorcowy) << czytaj(dir_ / "BLEDY" / "SCALANIE.LOG");
        EXPECT_FALSE(blad_ql());
        EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
    }
    fs::remove_all(wzor);
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// Fetches that fail or bring the wrong thing, through main item 14 and the
// shop program's stand-in, each compared with one clean fetch of the same
// day (`wzorcowy`, worked out by the uninterrupted run of the fixture).
class IntakeFailures : public IntakeKill {
protected:
    void SetUp() override {
        IntakeKill::SetUp();
        dzien();
        wzor_ = dir_.parent_path() / (dir_.filename().string() + "_wzor");
        fs::remove_all(wzor_);
        fs::create_directories(wzor_);
        zachowaj(wzor_);
        przed_ = stan();
        ASSERT_EQ(pobierz(nullptr, 0), 0);
        stan_zirezu();
        wzorcowy_ = stan();
        ASSERT_NE(wzorcowy_, przed_);
        przywroc(wzor_);
    }
    void TearDown() override {
        ::unsetenv("TORVA_SIM_SORVIK_PRZERWIJ");
        fs::remove_all(wzor_);
        IntakeKill::TearDown();
    }
    std::string log() const { return czytaj(dir_ / "BLEDY" / "SCALANIE.LOG"); }
    static std::size_t ile(const std::string& tekst, const std::string& co) {
        std::size_t n = 0;
        for (std::size_t at = tekst.find(co); at != std::string::npos; at = tekst.find(co, at + 1)) ++n;
        return n;
    }
    bool zachowana() const { return fs::exists(torva() / "ZIREZU.QL"); }
    fs::path wzor_;
    std::map<std::string, std::vector<std::string>> przed_, wzorcowy_;
};

// The unpacker stops after three files (status 2): nothing merged, the
// package and BLAD.QL kept, the reason (the member it stopped before) in the
// log once. The next fetch merges the kept package whole first.
TEST_F(IntakeFailures, APackageUnpackedPartWayIsNotMergedAndTheNextFetchMergesItWhole) {
    ::setenv("TORVA_SIM_SORVIK_PRZERWIJ", "3", 1);
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    ::unsetenv("TORVA_SIM_SORVIK_PRZERWIJ");
    stan_zirezu();
    EXPECT_EQ(stan(), przed_);
    EXPECT_TRUE(blad_ql());
    EXPECT_TRUE(zachowana());
    EXPECT_EQ(ile(log(), "stopped part way before"), 1u) << log();
    EXPECT_TRUE(sys::list_files(torva(), "*.DBF").empty()) << "the members that came are erased";
    EXPECT_FALSE(fs::exists(torva() / ".SORVIK_B.TMP"));
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(stan(), wzorcowy_) << log();
    EXPECT_FALSE(blad_ql());
    EXPECT_FALSE(zachowana());
    EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
}

// Two merges that fail (a table held by another station past the 5 s wait):
// the received package stays at the head office and the shop is not asked
// again meanwhile; once the table is free the kept package goes in first,
// then the shop is asked for what is new. Nothing lost, nothing twice.
TEST_F(IntakeFailures, TwoFailedMergesThenAGoodOneLoseNothing) {
    {
        auto h = xbase::Table::open(dir_ / "S_1" / "HISTORIA.DBF", {true, false, true}).table;
        ASSERT_TRUE(h);
        ASSERT_EQ(h->lock_file(), xbase::LockStatus::Ok);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE("failed merge " + std::to_string(i + 1));
            ASSERT_EQ(pobierz(nullptr, 0), 0);
            stan_zirezu();
            EXPECT_TRUE(blad_ql());
            EXPECT_TRUE(zachowana());
        }
        h->close();
    }
    EXPECT_EQ(stan(), przed_);
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(stan(), wzorcowy_) << log();
    EXPECT_FALSE(blad_ql());
    EXPECT_FALSE(zachowana());
    // The shop was asked twice: the first fetch, and after the kept package
    // went in (a plain request: nothing owed); never while one was kept.
    const std::string zapytania = czytaj(sklep() / "ZAPYTANIA.LOG");
    EXPECT_EQ(ile(zapytania, "["), 2u) << zapytania;
    EXPECT_EQ(ile(zapytania, "[2"), 0u) << zapytania;
}

// A full disk at a write of the merge (its unit's first write, one in the
// middle, its last), in this process: the merge stops with its own message
// ("Nie wszystkie dane zostały dołączone" / "Ponów proces aktualizacji
// danych", the cause in SCALANIE.LOG), the item returns to the main menu,
// the shop's tables and the root's are as before the fetch, no journal is
// left, the package stays kept and BLAD.QL owes a repeat; the tree check
// finds nothing. The next fetch then gives the clean fetch's tables.
TEST_F(IntakeFailures, AFullDiskDuringTheMergeIsItsMessageAndChangesNothing) {
    // The tree before the fetch, with the root's report tables as an earlier
    // merge's preparation made them (the saved copy goes without them).
    auto drzewo_przed = [&] {
        przywroc(wzor_);
        store::Chain siec;
        siec.shops = {{1, true, false}};
        for (const char* t : {"RAP_KAS", "RAP_FIN"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), siec);
    };
    drzewo_przed();
    torva::testing::PelnyDysk dysk({{dir_ / "S_1", true}, {dir_, false}});
    // Left out: what the intake writes before the merge begins (the link's
    // row naming this station, the intake's mark that it holds while it
    // runs, the package unpacked into TORVA with the mark that it is kept,
    // BLAD.QL owing a repeat until the merge's unit ends) and the error log,
    // all meant to be written; the index journals' side files, which every
    // open of an index makes.
    auto pomin = [&](const fs::path& p) {
        const std::string n = p.filename().string();
        return n == "LACZA.DBF" || n == "PACZKA.AKT" || n == "BLAD.QL" || n == "VESTRAN.ERR" ||
               p.extension() == ".CDJ" || p.parent_path() == torva();
    };
    const auto przed = dysk.pliki(pomin);
    // Main item 14 for shop 1 in this process, the shop program answering;
    // the keys after the request are waits, between which the merge's box
    // is seen and closed once the disk has failed.
    std::string okno;
    auto pobierz_tutaj = [&] {
        auto sklep_programu = this->sklep_programu();
        core::obszary().close_all();
        std::string czekanie;
        for (int i = 0; i < 120; ++i) czekanie += "{wait 1000}";
        torva::testing::PelnyDysk::wpisz(session_->script(), "{Enter}{Enter}", [](console::KeyScript&) {});
        const fs::path start = sklep() / "TORVA" / "START.QL";
        session_->script().then([start] {
            const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < koniec && fs::exists(start))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        torva::testing::PelnyDysk::wpisz(session_->script(), czekanie, [&](console::KeyScript& k) {
            k.then([&] { okno = torva::testing::PelnyDysk::ekran(); }).parse("{Enter}");
        });
        zirezu::wykonaj(zirezu::menu_glowne(), 14);
        session_->script() = console::KeyScript{};
        core::obszary().close_all();
        sklep_programu->stop();
        sklep_programu->wait();
        stan_zirezu();
    };
    const auto zapisy = dysk.policz(pobierz_tutaj);
    EXPECT_EQ(stan(), wzorcowy_) << log();
    ASSERT_GT(zapisy.wszystkie(), 2);
    for (const int ktory : torva::testing::PelnyDysk::przypadki(zapisy)) {
        SCOPED_TRACE("write " + std::to_string(ktory) + " of " + std::to_string(zapisy.wszystkie()) + " in " +
                     std::to_string(zapisy.jednostki.size()) + " unit(s)");
        drzewo_przed();
        okno.clear();
        ASSERT_FALSE(dysk.przy_zapisie(ktory, pobierz_tutaj).empty());
        for (const char* t : {"Nie wszystkie dane zostały dołączone", "Ponów proces aktualizacji danych"})
            EXPECT_NE(okno.find(t), std::string::npos) << t << "\n" << okno;
        EXPECT_NE(log().find("No space left on device"), std::string::npos) << log();
        EXPECT_EQ(stan(), przed_);
        for (const auto& n : dysk.zmiany(przed, pomin)) ADD_FAILURE() << n;
        EXPECT_TRUE(blad_ql());
        EXPECT_TRUE(zachowana());
        EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
    }
    // Fetched again on the tree the last failure left: the kept package goes in.
    pobierz_tutaj();
    EXPECT_EQ(stan(), wzorcowy_) << log();
    EXPECT_FALSE(blad_ql());
    // Card 201: 10 delivered less 4 sold.
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2"}),
              (std::vector<Pola>{{{"KOD", "101"}, {"ILOSCK2", ""}}, {{"KOD", "201"}, {"ILOSCK2", "6.000"}}}));
    EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
}

// A package whose header says shop 2 fetched for shop 1: refused with both
// shops named, nothing written, BLAD.QL kept, the package set aside.
TEST_F(IntakeFailures, AnotherShopsPackageIsRefused) {
    zmien("SKLEP/XX1.DBF", 1, {{"MAGAZYN", "2"}, {"SKROT", "SKL02"}});
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    auto po = stan();
    EXPECT_EQ(po, przed_);
    EXPECT_TRUE(blad_ql());
    EXPECT_TRUE(fs::exists(torva() / "OBCA.QL"));
    EXPECT_FALSE(zachowana());
    EXPECT_EQ(ile(log(), "odrzucona paczka sklepu nr 2"), 1u) << log();
    // KORVEL's merge of such a package left unpacked refuses it too.
    paczka();
    core::nowe_obszary();
    EXPECT_FALSE(scal_paczke_korvela());
    EXPECT_EQ(stan(), przed_);
}

// A blocking answer of 5 MB of one letter (about 1000:1 packed) is refused
// by the unpacker's bounds naming BLOKADA.TXT: nothing shown of it, nothing
// merged, the package and BLAD.QL kept, the reason in the log once.
TEST_F(IntakeFailures, AnOversizedBlockingAnswerIsRefusedNamingIt) {
    fs::create_directories(sklep() / "TORVA");
    std::ofstream(sklep() / "TORVA" / "BLOKADA.TXT") << std::string(5u << 20, 'x');
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(stan(), przed_);
    EXPECT_TRUE(blad_ql());
    EXPECT_TRUE(zachowana());
    EXPECT_FALSE(fs::exists(torva() / "BLOKADA.TXT"));
    EXPECT_EQ(ile(log(), "\"BLOKADA.TXT\""), 1u) << log();
}

// A merge journal of the shop in its directory, held by its living owner
// (a merge under way at another station) but not naming its station: the
// fetch asks the shop for nothing and merges nothing, the log saying why.
// (A dead one is undone before the fetch looks, which brings its BLAD.QL
// back.)
TEST_F(IntakeFailures, AMergeJournalInTheShopDirectoryStopsTheFetch) {
    const fs::path jrn = dir_ / "S_1" / "SCALANIE_ABC123.JRN";
    std::ofstream(jrn) << "TORVA JEDNOSTKA 1\r\n";
    const int fd = ::open(jrn.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // the owner's hold, as a living unit has it
    struct Zwolnij {
        int fd;
        ~Zwolnij() { ::close(fd); }
    } zwolnij{fd};
    ASSERT_FALSE(blad_ql());
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(czytaj(sklep() / "ZAPYTANIA.LOG"), "");
    EXPECT_EQ(stan(), przed_);
    EXPECT_FALSE(blad_ql());
    EXPECT_EQ(ile(log(), "scalanie w toku na innym stanowisku"), 1u) << log();
}

// Every mask of the unpacking arrives through a real fetch: the tables, the
// backup history and a device log (*.QL) and the shop program's error file.
TEST_F(IntakeFailures, EveryMaskOfTheUnpackingArrives) {
    fs::create_directories(sklep() / "INFO_KOP");
    std::ofstream(sklep() / "INFO_KOP" / "INFO_KOP.QL") << "historia";
    std::ofstream(sklep() / "VESTRAN.ERR") << "blad sklepu";
    fs::create_directories(sklep() / "TORVA");
    std::ofstream(sklep() / "TORVA" / "20261209.QL") << "dziennik";
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(czytaj(dir_ / "S_1" / "INFO_KOP" / "INFO_KOP.QL"), "historia");
    EXPECT_EQ(czytaj(dir_ / "S_1" / "VESTRAN.ERR"), "blad sklepu");
    EXPECT_EQ(czytaj(dir_ / "S_1" / "BLEDY" / "20261209.QL"), "dziennik");
    EXPECT_FALSE(blad_ql());
}

}  // namespace
}  // namespace torva::exchange::testing
