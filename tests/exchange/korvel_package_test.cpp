// KORVEL in package mode, started as a program: the unattended merge of the
// unpacked package without its first steps, BLAD.QL erased on success, and
// exactly its own list of the package's files erased from TORVA in every
// case; a package whose member is damaged is not merged at all, and the
// package sent again merges whole.
#include "tests/exchange/exchange_fixture.h"
#include "tests/programs/program_runner.h"

#include "core/station_settings.h"
#include "sales/readout_marker.h"
#include "sim/siblings/sibling_systems.h"
#include "sys/files.h"

#include <set>

namespace torva::exchange::testing {
namespace {

using peldar::testing::built;
using peldar::testing::RunningProgram;

class KorvelPackage : public ExchangeTest {
protected:
    int korvel() {
        core::obszary().close_all();
        RunningProgram k(built("programs/korvel/korvel"), {"_TEST1", "1", "T"}, {}, (dir_ / "out.txt").string());
        return k.wait();
    }
    std::set<std::string> w_torva() {
        std::set<std::string> w;
        for (const auto& e : fs::directory_iterator(torva())) w.insert(e.path().filename().string());
        return w;
    }
    void dzien() {
        u_sklepu("MA1", {{"KOD", "  201"}, {"NAZWA", "MLEKO"}, {"VAT", "5"}, {"CENA_D", "2.90"}});
        u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", "20261210"}, {"GODZINA", "0900"}, {"KOD", "  201"},
                              {"CENA", "2.90"}, {"ILOSC", "1"}, {"WARTOSC", "2.90"}, {"PARAGON", "   1"},
                              {"POZYCJA", "1"}});
        u_sklepu("ODBIORCA", {{"SKROT", "ODB01"}, {"NAZWA", "KLIENT"}});
    }
};

TEST_F(KorvelPackage, TheMergeRunsAndLeavesOnlyWhatItsListKeeps) {
    dzien();
    sim::OpcjePaczki o;
    o.rozpakowana = true;
    o.katalog = torva();
    o.odbiorcy = true;
    sim::zbuduj_paczke(sklep(), 1, o);
    std::ofstream(torva() / "OBCY.TXT") << "x";
    std::ofstream(dir_ / "S_1" / "BLAD.QL") << "BLAD";
    // A package sent again after a merge that failed: kept aside here.
    fs::copy(torva(), dir_ / "KOPIA_TORVA", fs::copy_options::recursive);
    const auto przed = stan();
    // The receipt member damaged in transfer: nothing of the package is merged.
    {
        std::ofstream f(torva() / "HISTORIA.DBF", std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(8);
        f.write("\xff\xff\xff\xff", 4);
    }
    ASSERT_EQ(korvel(), 0);
    EXPECT_TRUE(fs::exists(dir_ / "S_1" / "BLAD.QL"));
    EXPECT_EQ(stan(), przed);
    EXPECT_NE(czytaj(dir_ / "BLEDY" / "KORVEL.LOG").find("paczka sklepu nie"), std::string::npos);
    // Its list goes whatever the end; what it does not name stays (the
    // buyers belong to ZIREZU's first steps, KODY_MA to the merge).
    EXPECT_EQ(w_torva(), (std::set<std::string>{"OBCY.TXT", "KODY_ODB.DBF", "KODY_MA.DBF"}));

    // The package again: merged, BLAD.QL erased, the list erased.
    fs::remove_all(torva());
    fs::copy(dir_ / "KOPIA_TORVA", torva(), fs::copy_options::recursive);
    ASSERT_EQ(korvel(), 0);
    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "BLAD.QL")) << czytaj(dir_ / "BLEDY" / "SCALANIE.LOG") << czytaj(dir_ / "out.txt");
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "NAZWA"}), (std::vector<Pola>{{{"KOD", "201"}, {"NAZWA", "MLEKO"}}}));
    EXPECT_EQ(rekordy("S_1/HISTORIA.DBF", {"KOD", "WARTOSC"}),
              (std::vector<Pola>{{{"KOD", "201"}, {"WARTOSC", "2.90"}}}));
    // KORVEL's merge leaves the buyers to ZIREZU's first steps.
    EXPECT_TRUE(rekordy("S_1/ODBIORCA.DBF", {"SKROT"}).empty());
    EXPECT_EQ(w_torva(), (std::set<std::string>{"OBCY.TXT", "KODY_ODB.DBF"}));
    EXPECT_FALSE(fs::exists(dir_ / "INFO" / "ODCZYT.KAS"));
}

// Another shop's package left unpacked in TORVA (its header XX2.DBF):
// KORVEL refuses it, merges nothing, BLAD.QL stays, and its clean-up takes
// that header with the rest of its list, so that nothing of the package
// stays behind for good.
TEST_F(KorvelPackage, AnotherShopsPackageIsRefusedAndLeavesNoHeaderBehind) {
    dzien();
    paczka();
    fs::rename(torva() / "XX1.DBF", torva() / "XX2.DBF");
    std::ofstream(dir_ / "S_1" / "BLAD.QL") << "BLAD";
    const auto przed = stan();
    ASSERT_EQ(korvel(), 0);
    EXPECT_EQ(stan(), przed);
    EXPECT_TRUE(fs::exists(dir_ / "S_1" / "BLAD.QL"));
    EXPECT_NE(czytaj(dir_ / "BLEDY" / "SCALANIE.LOG").find("odrzucona paczka sklepu nr 2"), std::string::npos);
    EXPECT_TRUE(sys::list_files(torva(), "XX*.DBF").empty());
}

// The register files that the merge makes anew: the readout file emptied by
// the package's port list, the import then taking the register's new lines
// from the start although its marker remembers an older line; and at the
// end of that import (KORVEL's mode "F") the card receipts passed on to the
// station's card system.
TEST_F(KorvelPackage, AfterTheMergeTheImportReadsTheNewFileAndPassesTheCardsOn) {
    const fs::path odczyty = dir_ / "S_1" / "ODCZYTY";
    fs::create_directories(odczyty);
    auto linia = [](int paragon, const char* czas) {
        return "$0\t" + std::to_string(paragon) + "\t77\t1\t0\t101\t2\t500\t26-03-10\t" + czas + "\t1\t\t\t500\r\n";
    };
    const std::string stara = linia(7, "09:00");
    std::ofstream(odczyty / "Z_KASY.1", std::ios::binary) << stara;
    sales::zapisz_znacznik(odczyty / "Z_KASY.1", {stara.substr(0, stara.size() - 2), stara.size()});
    fs::create_directories(sklep() / "ODCZYTY");
    std::ofstream(sklep() / "ODCZYTY" / "KASA.1");
    dopisz("S_1/MA1.DBF", {{"KOD", "  101"}, {"KOD_KASA", "5900000000017"}, {"VAT", "23"}, {"CENA_D", "2.50"},
                           {"CENA_Z", "1.80"}});
    dopisz("SKLEP/MA1.DBF", {{"KOD", "  101"}});
    paczka();
    ASSERT_EQ(korvel(), 0);
    EXPECT_EQ(fs::file_size(odczyty / "Z_KASY.1"), 0u);
    EXPECT_TRUE(fs::exists(odczyty / "KASA.1"));
    // The station's card system, and a card receipt not yet passed on.
    {
        auto p = xbase::Table::create(dir_ / "POLSKA.DBF", core::struktura_polska()).table;
        p->append_blank();
        p->set_text(p->field_or_throw("STANOWISKO"), "TEST1");
        p->set_text(p->field_or_throw("KADRY"), "KARTA");
        p->close();
    }
    sim::utworz_system_kart(dir_ / "KARTA", {{100, 0, 12, "NOWAK", "JAN", {1001}}}, {"SKL01"});
    dopisz("S_1/KARTY_NR.DBF", {{"DATA", "20261209"}, {"GODZINA", "1000"}, {"KASA", "1"}, {"PARAGON", "   5"},
                                {"NUMER", "2900000010015"}, {"WARTOSC", "9.00"}});
    // The register's new day.
    std::ofstream(odczyty / "Z_KASY.1", std::ios::binary) << linia(1, "10:00");
    core::obszary().close_all();
    RunningProgram k(built("programs/korvel/korvel"), {"_TEST1", "1", "F"}, {}, (dir_ / "out.txt").string());
    ASSERT_EQ(k.wait(), 0);
    EXPECT_EQ(rekordy("S_1/HISTORIA.DBF", {"PARAGON", "KOD"}),
              (std::vector<Pola>{{{"PARAGON", "1"}, {"KOD", "5900000000017"}}}))
        << czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
    EXPECT_EQ(rekordy("KARTA/RACH.DBF", {"NR_KARTY", "NR_RACH", "BRUTTO"}),
              (std::vector<Pola>{{{"NR_KARTY", "1001"}, {"NR_RACH", "5"}, {"BRUTTO", "9.00"}}}));
    EXPECT_EQ(rekordy("S_1/KARTY_NR.DBF", {"PARAGON", "STER", "PRACOWNIK"}),
              (std::vector<Pola>{{{"PARAGON", "5"}, {"STER", "*"}, {"PRACOWNIK", "12"}}}));
}

}  // namespace
}  // namespace torva::exchange::testing
