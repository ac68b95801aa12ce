// KORVEL: its start (arguments, rate set, progress line, exit files), and
// the staged turnover applied once whatever stops a run.
#include "tests/programs/program_runner.h"
#include "tests/programs/zirezu_fixture.h"
#include "tests/core/forged_journal.h"

#include "core/decimal.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "core/vat_table.h"
#include "programs/korvel/korvel.h"
#include "programs/korvel/staging.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/files.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace torva::zirezu::testing {
namespace {

using peldar::testing::built;
using peldar::testing::RunningProgram;

std::string czytaj(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Zapas {
    const char* kod;
    const char* data;
    const char* cena;
    const char* ilosc;
};

class Korvel : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        chain_.shops = {{1, false, false}};
        const store::TableSpec& parametr = *store::find_table(store::Home::Root, "PARAMETR");
        store::create_table(dir_, parametr, chain_);
        store::upgrade_table(dir_, parametr, store::Stage::Start, chain_);
        std::filesystem::create_directories(dir_ / "S_1");
        for (const char* t : {"OB{n}", "XX{n}"})
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain_, chain_.shops[0]);
    }
    void TearDown() override {
        korvel::ustaw_przerwanie(nullptr);
        ZirezuTest::TearDown();
    }
    void vat_2010(const char* v) {
        auto t = xbase::Table::open(dir_ / "PARAMETR.DBF", {false, false, true});
        t.table->go_top();
        t.table->set_text(t.table->field_or_throw("VAT_2010"), v);
        t.table->close();
    }
    // The staging table left by an earlier run, with these lines unapplied.
    void zapasy(std::initializer_list<Zapas> linie) {
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "OBROTY_A"), chain_, chain_.shops[0]);
        auto t = xbase::Table::open(dir_ / "S_1" / "OBROTY_A.DBF", {false, false, true});
        for (const auto& l : linie) {
            t.table->append_blank();
            t.table->set_text(t.table->field_or_throw("KOD"), l.kod);
            t.table->set_text(t.table->field_or_throw("DATA"), l.data);
            t.table->set_text(t.table->field_or_throw("RO"), "r");
            t.table->set_text(t.table->field_or_throw("TRESC"), "VEDUV");
            core::Decimal::parse(l.cena)->to_field(*t.table, t.table->field_or_throw("CENA_D"));
            core::Decimal::parse(l.ilosc)->to_field(*t.table, t.table->field_or_throw("ILOSC"));
        }
        t.table->close();
    }
    // A turnover row already there (an earlier import's).
    void obrot(const Zapas& l) {
        auto t = xbase::Table::open(dir_ / "S_1" / "OB1.DBF", {true, false, true});
        t.table->append_blank();
        t.table->set_text(t.table->field_or_throw("KOD"), l.kod);
        t.table->set_text(t.table->field_or_throw("DATA"), l.data);
        t.table->set_text(t.table->field_or_throw("RO"), "r");
        t.table->set_text(t.table->field_or_throw("TRESC"), "VEDUV");
        core::Decimal::parse(l.cena)->to_field(*t.table, t.table->field_or_throw("CENA_D"));
        core::Decimal::parse(l.ilosc)->to_field(*t.table, t.table->field_or_throw("ILOSC"));
        t.table->close();
    }
    // The turnover as "KOD DATA CENA ILOSC STAN" rows in record order.
    std::vector<std::string> obroty() {
        std::vector<std::string> w;
        auto t = xbase::Table::open(dir_ / "S_1" / "OB1.DBF", {true, true, false});
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            std::string s;
            for (const char* f : {"KOD", "DATA", "CENA_D", "ILOSC", "STAN"})
                s += core::ALLTRIM(t.table->text(t.table->field_or_throw(f))) + " ";
            w.push_back(s.substr(0, s.size() - 1));
        }
        t.table->close();
        return w;
    }
    int uruchom(std::vector<std::string> argumenty) {
        core::RunState::reset();
        core::nowe_obszary();
        int w = korvel::uruchom(argumenty);
        core::obszary().close_all();
        return w;
    }
    // The shop's sales tables (their tags as the store makes them, KO1 on
    // JUSTRIGHT(KOD) among them), register 1 and its readout: card 101
    // sold twice on 2026-03-10 at 2.50, 2 and 3 pieces.
    std::filesystem::path sklep_z_odczytem() {
        const std::filesystem::path s1 = dir_ / "S_1";
        for (const char* t : {"HISTORIA", "GODZINY", "KARTY", "KARTY_NR", "RABATY", "RABAT_NR", "RAP_FISK", "MA{n}", "KONFIG"}) {
            const store::TableSpec& spec = *store::find_table(store::Home::Shop, t);
            store::create_table(s1, spec, chain_, chain_.shops[0], "SKL01");
            store::upgrade_table(s1, spec, store::Stage::Indexing, chain_, chain_.shops[0]);
        }
        store::create_table(dir_, *store::find_table(store::Home::Root, "PUNKTY"), chain_);
        {
            auto k = xbase::Table::open(s1 / "KONFIG.DBF", {false, false, true});
            k.table->append_blank();
            k.table->set_text(k.table->field_or_throw("K_1"), "1");
            k.table->close();
            auto m = xbase::Table::open(s1 / "MA1.DBF", {false, false, true});
            m.table->append_blank();
            m.table->set_text(m.table->field_or_throw("KOD"), "  101");
            m.table->set_text(m.table->field_or_throw("KOD_KASA"), "5900000000017");
            m.table->set_text(m.table->field_or_throw("VAT"), "23");
            core::Decimal::parse("2.50")->to_field(*m.table, m.table->field_or_throw("CENA_D"));
            core::Decimal::parse("1.80")->to_field(*m.table, m.table->field_or_throw("CENA_Z"));
            m.table->close();
        }
        auto linia = [](int paragon, int poz, const char* ilosc, long wartosc, const char* czas) {
            return "$0\t" + std::to_string(paragon) + "\t77\t" + std::to_string(poz) + "\t0\t101\t" + ilosc + "\t" +
                   std::to_string(wartosc) + "\t26-03-10\t" + czas + "\t1\t\t\t" + std::to_string(wartosc) + "\r\n";
        };
        std::filesystem::create_directories(s1 / "ODCZYTY");
        std::ofstream(s1 / "ODCZYTY" / "Z_KASY.1", std::ios::binary)
            << linia(1, 1, "2", 500, "10:00") << linia(2, 1, "3", 750, "10:05");
        return s1;
    }
    store::Chain chain_;
};

// Start step 2 gives the registers' rate string of ZIREZU's rate list for the
// same settings: the switch VAT_2010 picks the set, ZM_VAT.DBF the layout.
TEST_F(Korvel, TheRateStringIsZirezusForTheSameSettings) {
    struct Przypadek {
        const char* nazwa;
        const char* vat_2010;
        bool zm_vat;
    };
    const Przypadek przypadki[] = {
        {"old rates", " ", false},
        {"current rates", "*", false},
        {"current rates in the 2019 layout", "*", true},
        {"old rates in the 2019 layout", " ", true},
    };
    std::ofstream("TAB_VATU.QL") << "20110101";
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        vat_2010(p.vat_2010);
        std::error_code ec;
        std::filesystem::remove(dir_ / "S_1" / "ZM_VAT.DBF", ec);
        if (p.zm_vat) std::ofstream(dir_ / "S_1" / "ZM_VAT.DBF");
        ASSERT_EQ(uruchom({"_KASA2", "1", "F"}), 0);
        const std::string korvela = core::rs().STAWKI;
        // ZIREZU's rate list for the same switch.
        core::RunState::reset();
        core::rs().ZMIANA_VAT = std::string(p.vat_2010) == "*";
        core::TabVatu t = core::U_TAB_VATU();
        std::string oczekiwany = p.zm_vat ? t.stawki[0] + ":" + t.stawki[1] + ":" + t.stawki[2] + ":0:" + t.stawki[3] + ":ZW:"
                                          : core::stawki_tekst(t);
        EXPECT_EQ(korvela, oczekiwany);
        EXPECT_EQ(korvel::stawki_korvela(std::string(p.vat_2010) == "*", p.zm_vat).data_zmiany, t.data_zmiany);
    }
}

// The program itself: missing arguments end it at once; a package mode
// without a package logs that it was not merged; every run ends with CONSULTS.CON and without
// INFO/ODCZYT.KAS; a shop that does not exist is said in the log.
TEST_F(Korvel, TheProgramStartsAndEndsAsItsFilesSay) {
    struct Przypadek {
        const char* nazwa;
        std::vector<std::string> argumenty;
        int wynik;
        const char* w_logu;  // nullptr: no log
        bool consults;
    };
    const Przypadek przypadki[] = {
        {"no arguments", {}, 1, "parametry wej", false},
        {"no shop", {"_KASA2"}, 1, "parametry wej", false},
        {"a shop that is not there", {"_KASA2", "7", "F"}, 1, "nie ma sklepu 7", false},
        {"a package mode without a package: the merge's stop is logged", {"_KASA2", "1", "T"}, 0, "paczka sklepu nie", true},
        {"a shop without its tables: the import's stop is logged", {"_KASA2", "1", "F"}, 0, "KONFIG", true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::error_code ec;
        std::filesystem::remove_all(dir_ / "BLEDY", ec);
        std::filesystem::remove(dir_ / "CONSULTS.CON", ec);
        std::filesystem::create_directories(dir_ / "INFO");
        RunningProgram k(built("programs/korvel/korvel"), p.argumenty, {}, (dir_ / "out.txt").string());
        EXPECT_EQ(k.wait(), p.wynik);
        const std::string log = czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
        if (p.w_logu) EXPECT_NE(log.find(p.w_logu), std::string::npos) << log;
        else EXPECT_EQ(log, "");
        EXPECT_EQ(std::filesystem::exists(dir_ / "CONSULTS.CON"), p.consults);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "INFO" / "ODCZYT.KAS"));
        EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "OBROTY_A.DBF"));
    }
    // CONSULTS.CON: the newest date of the root's tables (at least today)
    // and the time. KORVEL runs on the real clock, while this process's clock
    // stands still at the headless session's day.
    std::string c = czytaj(dir_ / "CONSULTS.CON");
    ASSERT_EQ(c.size(), 16u) << c;
    EXPECT_EQ(c.substr(0, 8), sys::local_time(std::time(nullptr)).date.text());
    EXPECT_EQ(c[10], ':');
    EXPECT_EQ(c[13], ':');
}

// Lines staged by an interrupted run are applied by the next: an existing
// turnover row gets the quantity added, a new one is appended, the running
// stock follows, and the staging table goes.
TEST_F(Korvel, StagedLinesOfAnEarlierRunAreAppliedOnce) {
    obrot({"    7", "20260310", "2.50", "1.000"});
    zapasy({{"    7", "20260310", "2.50", "3.000"}, {"    9", "20260310", "4.00", "2.000"}});
    ASSERT_EQ(uruchom({"_KASA2", "1", "F"}), 0);
    EXPECT_EQ(obroty(), (std::vector<std::string>{"7 20260310 2.50 4.000 -4.000", "9 20260310 4.00 2.000 -2.000"}));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "OBROTY_A.DBF"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "OBROTY_A.CDX"));
}

// Lines staged by an earlier run for a day whose register sales a shop
// package brought since (its register-sales document "  1" and its line of
// card 7 here, no row of the import's): the package's document holds that
// day, so they are left out and the day named in the log; the other day's
// line is applied as ever.
TEST_F(Korvel, StagedLinesOfADayAPackageBroughtSinceAreLeftOut) {
    store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "DOWODY"), chain_, chain_.shops[0]);
    {
        auto d = xbase::Table::open(dir_ / "S_1" / "DOWODY.DBF", {true, false, true});
        d.table->append_blank();
        for (auto [pole, w] : {std::pair{"KONTRAHENT", "VEDUV"}, {"DATA", "20260310"}, {"RO", "r"}, {"DOWOD", "  1"}})
            d.table->set_text(d.table->field_or_throw(pole), w);
        d.table->close();
        auto t = xbase::Table::open(dir_ / "S_1" / "OB1.DBF", {true, false, true});
        t.table->append_blank();
        for (auto [pole, w] : {std::pair{"KOD", "    7"}, {"DATA", "20260310"}, {"RO", "r"}, {"TRESC", "VEDUV"},
                               {"DOWOD", "  1"}, {"LP", "   1"}})
            t.table->set_text(t.table->field_or_throw(pole), w);
        for (auto [pole, w] : {std::pair{"CENA_D", "2.50"}, {"ILOSC", "5"}, {"STAN", "-5"}})
            core::Decimal::parse(w)->to_field(*t.table, t.table->field_or_throw(pole));
        t.table->close();
    }
    zapasy({{"    7", "20260310", "2.50", "3.000"}, {"    9", "20260311", "4.00", "2.000"}});
    ASSERT_EQ(uruchom({"_KASA2", "1", "F"}), 0);
    EXPECT_EQ(obroty(), (std::vector<std::string>{"7 20260310 2.50 5.000 -5.000", "9 20260311 4.00 2.000 -2.000"}));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "OBROTY_A.DBF"));
    const std::string log = czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
    EXPECT_NE(log.find(text::utf8_to_mazovia("sprzedaż kas z dnia 10.03.2026 wczytana z kas i przysłana w paczce")),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("11.03.2026"), std::string::npos) << log;
}

// A run stopped after part of its staged lines, at each step of a line,
// and run again: every line is applied exactly once.
TEST_F(Korvel, ARunStoppedInTheMiddleAppliesEveryLineOnceOnTheNext) {
    const std::vector<std::string> oczekiwane{"1 20260310 1.00 11.000 -11.000", "2 20260310 2.00 2.000 -2.000",
                                              "3 20260310 3.00 3.000 -3.000"};
    for (int linia = 1; linia <= 3; ++linia)
        for (int krok = 1; krok <= 2; ++krok) {
            SCOPED_TRACE("stopped at line " + std::to_string(linia) + ", step " + std::to_string(krok));
            std::error_code ec;
            std::filesystem::remove(dir_ / "S_1" / "OB1.DBF", ec);
            std::filesystem::remove(dir_ / "S_1" / "OB1.CDX", ec);
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "OB{n}"), chain_, chain_.shops[0]);
            obrot({"    1", "20260310", "1.00", "10.000"});
            zapasy({{"    1", "20260310", "1.00", "1.000"},
                    {"    2", "20260310", "2.00", "2.000"},
                    {"    3", "20260310", "3.00", "3.000"}});
            korvel::ustaw_przerwanie([&](int l, int k) {
                if (l == linia && k == krok) throw std::runtime_error("stopped");
            });
            EXPECT_THROW(uruchom({"_KASA2", "1", "F"}), std::runtime_error);
            EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1" / "OBROTY_A.DBF"));
            korvel::ustaw_przerwanie(nullptr);
            ASSERT_EQ(uruchom({"_KASA2", "1", "F"}), 0);
            EXPECT_EQ(obroty(), oczekiwane);
            EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "OBROTY_A.DBF"));
        }
}

// A turnover row held by another station past the 5 s: its line stays in
// the staging table, which is kept; the next run applies it, once.
TEST_F(Korvel, ALineWhoseTurnoverRowIsHeldStaysForTheNextRun) {
    obrot({"    4", "20260310", "1.00", "1.000"});  // record 1, the append semaphore
    obrot({"    5", "20260310", "1.00", "1.000"});
    zapasy({{"    5", "20260310", "1.00", "2.000"}, {"    6", "20260310", "1.00", "1.000"}});
    {
        auto inny = xbase::Table::open(dir_ / "S_1" / "OB1.DBF", {true, false, true});
        inny.table->go(2);
        ASSERT_EQ(inny.table->lock_record(), xbase::LockStatus::Ok);
        ASSERT_EQ(uruchom({"_KASA2", "1", "F"}), 0);
        inny.table->close();
    }
    EXPECT_EQ(obroty(), (std::vector<std::string>{"4 20260310 1.00 1.000 ", "5 20260310 1.00 1.000 ",
                                                  "6 20260310 1.00 1.000 -1.000"}));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1" / "OBROTY_A.DBF"));
    EXPECT_NE(czytaj(dir_ / "BLEDY" / "KORVEL.LOG").find("1 pozycji"), std::string::npos)
        << czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
    ASSERT_EQ(uruchom({"_KASA2", "1", "F"}), 0);
    EXPECT_EQ(obroty(), (std::vector<std::string>{"4 20260310 1.00 1.000 ", "5 20260310 1.00 3.000 -3.000",
                                                  "6 20260310 1.00 1.000 -1.000"}));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "OBROTY_A.DBF"));
}

// The readout files into the history with the turnover staged: two sales
// of one item at one price on a day give one staged line and one turnover
// row with the summed quantity; the tools' rate file is not read; a second
// run adds nothing.
TEST_F(Korvel, TheReadoutFilesGoInWithTheTurnoverStagedOnce) {
    const std::filesystem::path s1 = sklep_z_odczytem();
    for (int przebieg = 1; przebieg <= 2; ++przebieg) {
        SCOPED_TRACE("run " + std::to_string(przebieg));
        RunningProgram k(built("programs/korvel/korvel"), {"_KASA2", "1", "F"}, {}, (dir_ / "out.txt").string());
        EXPECT_EQ(k.wait(), 0);
        EXPECT_EQ(obroty(), (std::vector<std::string>{"101 20260310 2.50 5.000 -5.000"}))
            << czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
        EXPECT_FALSE(std::filesystem::exists(s1 / "OBROTY_A.DBF"));
        if (przebieg == 1) {  // (the second run may drop these days, being past the history's keep)
            auto h = xbase::Table::open(s1 / "HISTORIA.DBF", {true, true, false});
            EXPECT_EQ(h.table->record_count(), 2u);
            h.table->close();
        }
    }
}

// A staging table left by a killed run (or a line held for the next run)
// is opened, not made, so nothing registers the key functions on the way:
// the program registers them first, and the shop's tables with JUSTRIGHT
// tags open. The staged line and the readout both come in, once.
TEST_F(Korvel, TheProgramOpensTablesWithItsOwnKeyFunctionsWhenAStagingTableIsLeft) {
    const std::filesystem::path s1 = sklep_z_odczytem();
    zapasy({{"  101", "20260309", "2.50", "4.000"}});
    RunningProgram k(built("programs/korvel/korvel"), {"_KASA2", "1", "F"}, {}, (dir_ / "out.txt").string());
    EXPECT_EQ(k.wait(), 0) << czytaj(dir_ / "out.txt");
    const std::string log = czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
    EXPECT_EQ(log.find("JUSTRIGHT"), std::string::npos) << log;
    EXPECT_EQ(obroty(), (std::vector<std::string>{"101 20260309 2.50 4.000 -4.000", "101 20260310 2.50 5.000 -9.000"}))
        << log;
    EXPECT_FALSE(std::filesystem::exists(s1 / "OBROTY_A.DBF"));
}

// Files beside the tree, which no journal may reach: each file's bytes by name.
class KorvelObce : public Korvel {
protected:
    void SetUp() override {
        Korvel::SetUp();
        std::string tmpl = (std::filesystem::temp_directory_path() / "torva_obce_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        obce_ = tmpl;
        for (const auto& [n, b] : std::map<std::string, std::string>{
                 {"B.DAT", std::string(2000, 'b')}, {"G.DAT", std::string(3000, 'g')}, {"P.DAT", "ofiara P\r\n"},
                 {"USUN.DAT", "ofiara do usuniecia\r\n"}})
            std::ofstream(obce_ / n, std::ios::binary) << b;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(obce_, ec);
        Korvel::TearDown();
    }
    std::map<std::string, std::string> obce() const {
        std::map<std::string, std::string> w;
        for (const auto& e : std::filesystem::directory_iterator(obce_)) w[e.path().filename().string()] = czytaj(e.path());
        return w;
    }
    static std::pair<std::uint64_t, std::uint64_t> id(const std::filesystem::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return {st.st_dev, st.st_ino};
    }
    std::filesystem::path obce_;
};

// A journal that another account of the tree's group left in the shop's
// folder, naming files outside the tree in every form it could: KORVEL's
// import meets it at its first table of the shop, gives nothing back of it
// (neither outside the tree nor the shop's turnover, which it names rightly
// beside), sets it aside as "<name>.ODRZUCONY", logs it once and imports the
// readout as ever.
TEST_F(KorvelObce, AForgedJournalInTheShopTouchesNothingOutsideTheTreeAndTheImportRuns) {
    const std::filesystem::path s1 = sklep_z_odczytem();
    const std::filesystem::path korzen = std::filesystem::current_path(), ks1 = korzen / "S_1";
    ASSERT_EQ(::symlink(obce_.c_str(), (s1 / "WYJSCIE").c_str()), 0);
    const auto [gd, gi] = id(obce_ / "G.DAT");
    const auto [bd, bi] = id(obce_ / "B.DAT");
    const std::string obce_nazwa = obce_.filename().string();
    using core::testing::ForgedJournal;
    struct Przypadek {
        const char* nazwa;
        std::function<void(ForgedJournal&)> rekordy;
    };
    const Przypadek przypadki[] = {
        {"bytes given back to a file outside by its absolute path",
         [&](ForgedJournal& j) { j.file(2, 2000, bd, bi, obce_ / "B.DAT").before(2, 0, "ZZZZ"); }},
        {"a small file outside rewritten", [&](ForgedJournal& j) { j.small(obce_ / "P.DAT", "podmiana"); }},
        {"a small file outside removed", [&](ForgedJournal& j) { j.small(obce_ / "USUN.DAT", std::nullopt); }},
        {"the victim's device and inode, size 0", [&](ForgedJournal& j) { j.file(2, 0, gd, gi, obce_ / "G.DAT"); }},
        {"out of the tree by \"..\"",
         [&](ForgedJournal& j) { j.file(2, 0, gd, gi, ks1 / ".." / ".." / obce_nazwa / "G.DAT"); }},
        {"through a folder link", [&](ForgedJournal& j) { j.file(2, 0, gd, gi, ks1 / "WYJSCIE" / "G.DAT"); }},
        {"a malformed record", [&](ForgedJournal& j) { j.record('Z', "x"); }},
        {"a torn journal after a record outside",
         [&](ForgedJournal& j) { j.file(2, 0, gd, gi, obce_ / "G.DAT").raw(std::string("B\x10\0\0\0ab", 8)); }},
    };
    const auto obce_przed = obce();
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::filesystem::remove(dir_ / "BLEDY" / "KORVEL.LOG");
        const std::string ob1 = czytaj(s1 / "OB1.DBF");
        const auto [od, oi] = id(s1 / "OB1.DBF");
        ForgedJournal j;
        j.head("ODCZYT", "KASA9", "1").name(ks1 / "ZLY_AAAAAA.JRN").file(1, ob1.size(), od, oi, ks1 / "OB1.DBF");
        j.bound(1, ob1.size() + 65536).before(1, 0, std::string(32, '\xFF'));
        p.rekordy(j);
        std::ofstream(s1 / "ZLY_AAAAAA.JRN", std::ios::binary) << j.bytes();
        RunningProgram k(built("programs/korvel/korvel"), {"_KASA2", "1", "F"}, {}, (dir_ / "out.txt").string());
        EXPECT_EQ(k.wait(), 0) << czytaj(dir_ / "out.txt");
        const std::string log = czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
        EXPECT_EQ(obroty(), (std::vector<std::string>{"101 20260310 2.50 5.000 -5.000"})) << log;
        EXPECT_EQ(obce(), obce_przed);
        EXPECT_TRUE(sys::list_files(s1, "*.JRN").empty());
        EXPECT_EQ(czytaj(s1 / "ZLY_AAAAAA.JRN.ODRZUCONY"), j.bytes());
        std::size_t razy = 0;
        for (std::size_t at = log.find("ZLY_AAAAAA.JRN "); at != std::string::npos; at = log.find("ZLY_AAAAAA.JRN ", at + 1))
            ++razy;
        EXPECT_EQ(razy, 1u) << log;
        std::filesystem::remove(s1 / "ZLY_AAAAAA.JRN.ODRZUCONY");
    }
}

// A link planted at the readout's marker (S_1/ODCZYTY/OSTATNI.1), to a file
// outside the tree: the import's write of the marker is refused and its unit
// undone, the undo replaces the link (never writes through it) and leaves no
// journal; the next run imports the readout, and the file outside is as it was.
TEST_F(KorvelObce, ALinkAtTheReadoutsMarkerNeverBlocksTheUndoAndTheNextRunWorks) {
    const std::filesystem::path s1 = sklep_z_odczytem();
    ASSERT_EQ(::symlink((obce_ / "P.DAT").c_str(), (s1 / "ODCZYTY" / "OSTATNI.1").c_str()), 0);
    const auto obce_przed = obce();
    for (int przebieg = 1; przebieg <= 2; ++przebieg) {
        SCOPED_TRACE("run " + std::to_string(przebieg));
        RunningProgram k(built("programs/korvel/korvel"), {"_KASA2", "1", "F"}, {}, (dir_ / "out.txt").string());
        const int wynik = k.wait();
        EXPECT_TRUE(wynik == 0 || wynik == 1) << wynik;
        EXPECT_EQ(obce(), obce_przed);
        EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(s1 / "ODCZYTY" / "OSTATNI.1")));
        EXPECT_TRUE(sys::list_files(s1, "*.JRN").empty());
        EXPECT_TRUE(sys::list_files(".", "*.JRN").empty());
    }
    EXPECT_EQ(obroty(), (std::vector<std::string>{"101 20260310 2.50 5.000 -5.000"}))
        << czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
}

// A staging table left broken by an earlier run (a failing device, a run
// that died while the table was made), in the forms such a table takes:
// the index is made anew from the table's records, whose staged line then
// goes in; records that cannot be read are no staged sales any more: the
// table is set aside as OBROTY_A.USZ (named in the log) and made anew. The
// import runs clean either way, and so does the next run.
TEST_F(Korvel, ABrokenStagingTableNeverStopsTheImport) {
    namespace fs = std::filesystem;
    const fs::path s1 = dir_ / "S_1";
    auto nadpisz = [](const fs::path& p, std::uintmax_t od, auto bajt) {
        const std::uintmax_t rozmiar = fs::file_size(p);
        std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(od));
        for (std::uintmax_t i = od; i < rozmiar; ++i) f.put(static_cast<char>(bajt(i)));
    };
    auto szum = [](std::uintmax_t i) { return (i * 2654435761u >> 13) & 0xFF; };
    struct Przypadek {
        const char* nazwa;
        std::function<void()> psuj;
        bool zapas_zostaje;
    };
    const Przypadek przypadki[] = {
        {"index cut to nothing", [&] { fs::resize_file(s1 / "OBROTY_A.CDX", 0); }, true},
        {"index cut after its header", [&] { fs::resize_file(s1 / "OBROTY_A.CDX", 512); }, true},
        {"index pages zeroed (no key expression)",
         [&] { nadpisz(s1 / "OBROTY_A.CDX", 512, [](std::uintmax_t) { return 0; }); }, true},
        {"index pages of noise", [&] { nadpisz(s1 / "OBROTY_A.CDX", 512, szum); }, true},
        {"index gone", [&] { fs::remove(s1 / "OBROTY_A.CDX"); }, true},
        {"table header cut short", [&] { fs::resize_file(s1 / "OBROTY_A.DBF", 20); }, false},
        {"table of noise", [&] { nadpisz(s1 / "OBROTY_A.DBF", 0, szum); }, false},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // The shop as after SetUp, with its readout; a line of the day
        // before staged by an earlier run.
        fs::remove_all(s1);
        fs::remove_all(dir_ / "BLEDY");
        fs::create_directories(s1);
        for (const char* t : {"OB{n}", "XX{n}"})
            store::create_table(s1, *store::find_table(store::Home::Shop, t), chain_, chain_.shops[0]);
        sklep_z_odczytem();
        zapasy({{"  101", "20260309", "2.50", "4.000"}});
        p.psuj();
        for (int przebieg = 1; przebieg <= 2; ++przebieg) {
            SCOPED_TRACE("run " + std::to_string(przebieg));
            RunningProgram k(built("programs/korvel/korvel"), {"_KASA2", "1", "F"}, {}, (dir_ / "out.txt").string());
            EXPECT_EQ(k.wait(), 0) << czytaj(dir_ / "out.txt");
        }
        const std::string log = czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
        if (p.zapas_zostaje) {
            EXPECT_EQ(obroty(),
                      (std::vector<std::string>{"101 20260309 2.50 4.000 -4.000", "101 20260310 2.50 5.000 -9.000"}))
                << log;
            EXPECT_FALSE(fs::exists(s1 / "OBROTY_A.USZ"));
        } else {
            EXPECT_EQ(obroty(), (std::vector<std::string>{"101 20260310 2.50 5.000 -5.000"})) << log;
            EXPECT_TRUE(fs::exists(s1 / "OBROTY_A.USZ"));
            EXPECT_NE(log.find("OBROTY_A.USZ"), std::string::npos) << log;
        }
        EXPECT_FALSE(fs::exists(s1 / "OBROTY_A.DBF")) << "every line applied";
        EXPECT_EQ(log.find("przerwano"), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
