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
#include "sys/mazovia.h"

#include <map>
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


// A day's register sales that came both ways in the other order: the
// shop's package with the day merged first (KORVEL "T"), then the same day
// read from the registers (KORVEL "F"). The day: card 101 at 3.50 (2 pieces
// on receipt 1, 1 on receipt 2) and card 102 at 2.90 (1 piece on receipt 1);
// stock here before the day 10 and 5. Worked out by hand, as one read from
// the registers alone leaves it: 3 pieces of 101 and 1 of 102 in the
// day's sales turnover, stock 7 and 4, three receipt lines, 13.40 zł from 2
// customers in the day's hours. Whichever way the day came, the same.
class DayBothWaysInKorvel : public KorvelPackage {
protected:
    static constexpr const char* kDzien = "20261210";
    struct Linia {
        int paragon, pozycja;
        const char *kod, *ilosc, *cena, *czas;
        long grosze;
    };
    static inline const Linia kLinie[] = {{1, 1, "101", "2", "3.50", "10:00", 700},
                                          {1, 2, "102", "1", "2.90", "10:00", 290},
                                          {2, 1, "101", "1", "3.50", "10:05", 350}};
    // The two cards here ("S_1") or at the shop ("SKLEP", marked changed).
    void karty(const std::string& gdzie, const char* stan101, const char* stan102) {
        Pola k101 = {{"KOD", "  101"}, {"NAZWA", "CHLEB"}, {"KOD_KASA", "5900000000017"}, {"VAT", "23"},
                     {"CENA_D", "3.50"}, {"CENA_KASA", "3.50"}, {"ILOSCK2", stan101}};
        Pola k102 = {{"KOD", "  102"}, {"NAZWA", "MLEKO"}, {"KOD_KASA", "5900000000024"}, {"VAT", "23"},
                     {"CENA_D", "2.90"}, {"CENA_KASA", "2.90"}, {"ILOSCK2", stan102}};
        if (gdzie == "SKLEP") {
            u_sklepu("MA1", k101);
            u_sklepu("MA1", k102);
        } else {
            dopisz(gdzie + "/MA1.DBF", k101);
            dopisz(gdzie + "/MA1.DBF", k102);
        }
    }
    // The shop's closed day: its cards after the sales, its register-sales
    // document "  5" with its lines, its hours, and (when asked) its receipts.
    void dzien_w_sklepie(bool z_paragonami) {
        karty("SKLEP", "7", "4");
        fs::create_directories(sklep() / "ODCZYTY");
        std::ofstream(sklep() / "ODCZYTY" / "KASA.1");
        u_sklepu("DOWODY", {{"RO", "r"}, {"DATA", kDzien}, {"KONTRAHENT", "VEDUV"}, {"DOWOD", "  5"}});
        u_sklepu("OB1", {{"KOD", "  101"}, {"DATA", kDzien}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", "  5"},
                         {"LP", "   1"}, {"ILOSC", "3"}, {"STAN", "7"}, {"CENA_D", "3.50"}});
        u_sklepu("OB1", {{"KOD", "  102"}, {"DATA", kDzien}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", "  5"},
                         {"LP", "   2"}, {"ILOSC", "1"}, {"STAN", "4"}, {"CENA_D", "2.90"}});
        u_sklepu("GODZINY", {{"DATA", kDzien}, {"GODZINA_10", "13.40"}, {"KLIENCI_10", "2"}, {"GODZINA_24", "13.40"},
                             {"KLIENCI_24", "2"}});
        if (!z_paragonami) return;
        for (const Linia& l : kLinie) {
            const std::string czas = std::string(l.czas).substr(0, 2) + std::string(l.czas).substr(3, 2);
            u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", kDzien}, {"GODZINA", czas}, {"PARAGON", "   " + std::to_string(l.paragon)},
                                  {"POZYCJA", std::to_string(l.pozycja)}, {"PLU", std::string("  ") + l.kod},
                                  {"KOD", l.kod[2] == '1' ? "5900000000017" : "5900000000024"}, {"ILOSC", l.ilosc},
                                  {"CENA", l.cena}, {"WARTOSC", core::Decimal(l.grosze, 2).text()}});
        }
    }
    // Register 1's readout file of the day, as the register tool writes it.
    void odczyt() {
        const fs::path odczyty = dir_ / "S_1" / "ODCZYTY";
        fs::create_directories(odczyty);
        std::ofstream f(odczyty / "Z_KASY.1", std::ios::binary);
        for (const Linia& l : kLinie)
            f << "$0\t" << l.paragon << "\t77\t" << l.pozycja << "\t0\t" << l.kod << "\t" << l.ilosc << "\t" << l.grosze
              << "\t26-12-10\t" << l.czas << "\t1\t\t\t" << l.grosze << "\r\n";
    }
    int korvel_odczyt() {
        core::obszary().close_all();
        RunningProgram k(built("programs/korvel/korvel"), {"_TEST1", "1", "F"}, {}, (dir_ / "out.txt").string());
        return k.wait();
    }
    // The day's sales turnover per item ("101=3.000"), whatever its rows.
    std::map<std::string, std::string> sprzedaz_dnia() {
        std::map<std::string, core::Decimal> suma;
        for (const Pola& p : rekordy("S_1/OB1.DBF", {"KOD", "TRESC", "DATA", "RO", "ILOSC"}))
            if (p.at("TRESC") == "VEDUV" && p.at("DATA") == kDzien && p.at("RO") == "r") {
                auto [it, nowy] = suma.try_emplace(p.at("KOD"), core::Decimal(0, 3));
                it->second = it->second + *core::Decimal::parse(p.at("ILOSC"));
            }
        std::map<std::string, std::string> w;
        for (const auto& [k, v] : suma) w[k] = core::ALLTRIM(v.str(10, 3));
        return w;
    }
};

TEST_F(DayBothWaysInKorvel, TheDayCountsOnceWhicheverWayItCameFirst) {
    struct Przypadek {
        const char* opis;
        bool paczka;          // the shop's package of the day merged first
        bool z_paragonami;    // ... carrying the day's receipt lines
        bool dzien_w_logu;    // the day named as come both ways
    };
    const Przypadek przypadki[] = {
        {"the registers alone", false, false, false},
        // The import finds its lines stored: nothing of the file is new.
        {"the package with its receipts, then the registers", true, true, false},
        // The import stores the receipts; the package's document holds the day.
        {"the package without its receipts, then the registers", true, false, true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        TearDown();
        SetUp();
        {
            auto t = xbase::Table::create(dir_ / "POLSKA.DBF", core::struktura_polska()).table;
            t->append_blank();
            t->set_text(t->field_or_throw("STANOWISKO"), "TEST1");
            t->close();
        }
        karty("S_1", "10", "5");
        if (p.paczka) {
            dzien_w_sklepie(p.z_paragonami);
            paczka();
            ASSERT_EQ(korvel(), 0);
            ASSERT_FALSE(fs::exists(torva() / "MA1.DBF")) << czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
        }
        odczyt();
        ASSERT_EQ(korvel_odczyt(), 0);
        const std::string log = czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
        EXPECT_EQ(sprzedaz_dnia(), (std::map<std::string, std::string>{{"101", "3.000"}, {"102", "1.000"}})) << log;
        EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2"}),
                  (std::vector<Pola>{{{"KOD", "101"}, {"ILOSCK2", "7.000"}}, {{"KOD", "102"}, {"ILOSCK2", "4.000"}}}));
        EXPECT_EQ(rekordy("S_1/HISTORIA.DBF", {"PARAGON", "POZYCJA", "WARTOSC"}),
                  (std::vector<Pola>{{{"PARAGON", "1"}, {"POZYCJA", "1"}, {"WARTOSC", "7.00"}},
                                     {{"PARAGON", "1"}, {"POZYCJA", "2"}, {"WARTOSC", "2.90"}},
                                     {{"PARAGON", "2"}, {"POZYCJA", "1"}, {"WARTOSC", "3.50"}}}));
        EXPECT_EQ(rekordy("S_1/GODZINY.DBF", {"DATA", "GODZINA_24", "KLIENCI_24"}),
                  (std::vector<Pola>{{{"DATA", kDzien}, {"GODZINA_24", "13.40"}, {"KLIENCI_24", "2"}}}));
        const bool w_logu = log.find(text::utf8_to_mazovia("sprzedaż kas z dnia 10.12.2026 wczytana z kas i przysłana "
                                                           "w paczce, liczona raz")) != std::string::npos;
        EXPECT_EQ(w_logu, p.dzien_w_logu) << log;
    }
}

}  // namespace
}  // namespace torva::exchange::testing
