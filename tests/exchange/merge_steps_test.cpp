// Single steps of the merge against what the head office holds: code swaps
// and removals, goods cards dropped at the shop, the suppliers of an
// unattended first run, the register ports, and packages that cannot be
// merged.
#include "tests/exchange/exchange_fixture.h"

#include "sales/readout_marker.h"
#include "store/backups.h"
#include "sys/clock.h"
#include "sys/files.h"

#include <algorithm>
#include <set>

namespace torva::exchange::testing {
namespace {

class MergeSteps : public ExchangeTest {
protected:
    // Cards 101 and (when asked) 102 at the head office, with a barcode,
    // a stock operation and a repricing of 101.
    void centrala(bool z_102) {
        dopisz("S_1/MA1.DBF", {{"KOD", "  101"}, {"NAZWA", "STARY"}, {"KOD_KASA", "5900000000017"}});
        if (z_102) dopisz("S_1/MA1.DBF", {{"KOD", "  102"}, {"NAZWA", "NOWY"}, {"KOD_KASA", "5900000000031"}});
        dopisz("S_1/KODY.DBF", {{"KOD_Z", "  101"}, {"KOD_K", "5900000000024"}, {"W_KASIE", "d"}});
        dopisz("S_1/OB1.DBF", {{"KOD", "  101"}, {"DATA", "20261201"}, {"RO", "p"}, {"TRESC", "D0001"},
                               {"DOWOD", "  7"}, {"LP", "   1"}, {"ILOSC", "5"}});
        dopisz("S_1/PRZECENY.DBF", {{"KOD", "  101"}, {"DATA", "20261202"}});
    }
    std::vector<std::string> kody(const std::string& plik, const char* pole) {
        std::vector<std::string> w;
        for (const Pola& p : rekordy(plik, {pole})) w.push_back(p.at(pole));
        return w;
    }
};

TEST_F(MergeSteps, CodeSwapsMoveEverythingOfTheOldCode) {
    struct Przypadek {
        const char* nazwa;
        bool z_102;
        const char* nowy;
        std::vector<std::string> karty;      // the cards' codes after
        std::vector<std::string> kody_z;     // the barcode rows' codes after
        std::vector<std::string> obroty;     // the stock operations' codes after
    };
    const Przypadek przypadki[] = {
        {"to a new code", false, "  102", {"102"}, {"102"}, {"102"}},
        {"to an existing card's code: the old card is blanked", true, "  102", {"", "102"}, {"102"}, {"102"}},
        {"removed from the range", false, "     ", {}, {""}, {"101"}},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        centrala(p.z_102);
        // The shop's cards after the swap (the package lists them all).
        if (std::string(p.nowy) != "     ") dopisz("SKLEP/MA1.DBF", {{"KOD", p.nowy}});
        u_sklepu("ZAMIANY", {{"KOD_STARY", "  101"}, {"KOD_NOWY", p.nowy}, {"DATA", "20261210"}});
        u_sklepu("ZAMIANY", {{"KOD_STARY", "  555"}, {"KOD_NOWY", "  556"}, {"DATA", "20261210"}});  // no such card
        paczka();
        ASSERT_TRUE(scal());
        EXPECT_EQ(kody("S_1/MA1.DBF", "KOD"), p.karty);
        EXPECT_EQ(kody("S_1/KODY.DBF", "KOD_Z"), p.kody_z);
        EXPECT_EQ(kody("S_1/OB1.DBF", "KOD"), p.obroty);
        if (std::string(p.nowy).find_first_not_of(' ') == std::string::npos) {
            EXPECT_EQ(rekordy("S_1/KODY.DBF", {"KOD_USUN", "W_KASIE", "KOD_K"}),
                      (std::vector<Pola>{{{"KOD_USUN", "5900000000024"}, {"W_KASIE", "k"}, {"KOD_K", ""}}}));
        } else {
            EXPECT_EQ(kody("S_1/PRZECENY.DBF", "KOD"), std::vector<std::string>{"102"});
        }
    }
}

// A stock operation of the old code held by another station: the merge
// fails before anything changes, the card keeps its old code; once it is
// let go, the package merged again finishes the swap.
TEST_F(MergeSteps, ASwapRowHeldElsewhereFailsTheMergeAndTheNextRunCompletesIt) {
    centrala(false);
    dopisz("SKLEP/MA1.DBF", {{"KOD", "  102"}});
    u_sklepu("ZAMIANY", {{"KOD_STARY", "  101"}, {"KOD_NOWY", "  102"}, {"DATA", "20261210"}});
    u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", "20261210"}, {"GODZINA", "0900"}, {"KOD", "  101"},
                          {"PARAGON", "   1"}, {"POZYCJA", "1"}});
    paczka();
    const auto przed = stan();
    {
        auto inny = xbase::Table::open(dir_ / "S_1" / "OB1.DBF", {.shared = true}).table;
        ASSERT_EQ(inny->lock_record(1), xbase::LockStatus::Ok);
        EXPECT_FALSE(scal());
        inny->close();
    }
    EXPECT_EQ(stan(), przed);
    EXPECT_NE(czytaj(dir_ / "BLEDY" / "SCALANIE.LOG").find("OB1.DBF"), std::string::npos);
    ASSERT_TRUE(scal());
    EXPECT_EQ(kody("S_1/MA1.DBF", "KOD"), std::vector<std::string>{"102"});
    EXPECT_EQ(kody("S_1/OB1.DBF", "KOD"), std::vector<std::string>{"102"});
    EXPECT_EQ(rekordy("S_1/HISTORIA.DBF", {"KOD"}).size(), 1u);
}

// A goods card the shop dropped keeps its record here with a blank code.
TEST_F(MergeSteps, ACardRemovedAtTheShopIsKeptWithABlankCode) {
    centrala(true);
    dopisz("SKLEP/MA1.DBF", {{"KOD", "  102"}, {"NAZWA", "NOWY"}});
    sim::OpcjePaczki o;
    o.rozpakowana = true;
    o.katalog = torva();
    sim::zbuduj_paczke(sklep(), 1, o);
    ASSERT_TRUE(scal());
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "NAZWA", "KOD_KASA"}),
              (std::vector<Pola>{{{"KOD", ""}, {"NAZWA", "STARY"}, {"KOD_KASA", ""}},
                                 {{"KOD", "102"}, {"NAZWA", "NOWY"}, {"KOD_KASA", "5900000000031"}}}));
    EXPECT_FALSE(fs::exists(torva() / "KODY_MA.DBF"));
}

// The first steps alone, as the unattended package path runs them: the
// buyers mirrored, the shop's suppliers mapped by the rules, one that no
// rule maps left unmapped and named in the log.
TEST_F(MergeSteps, UnattendedFirstStepsLeaveAnUnmappedSupplierForLater) {
    dopisz("DOSTAWCA.DBF", {{"SKROT", "WSP01"}, {"NAZWA", "HURTOWNIA"}, {"NUMER", "1234567890"}});
    dopisz("DOSTAWCA.DBF", {{"SKROT", "VEDUV"}, {"NAZWA", "SPRZEDAZ"}});
    dopisz("DOSTAWCA.DBF", {{"SKROT", "WSP02"}, {"NAZWA", "PIEKARNIA"}, {"SKROT_2", "R0002"}});
    dopisz("SKLEP/DOSTAWCA.DBF", {{"SKROT", "D0001"}, {"NAZWA", "HURT"}, {"NUMER", "123-456-78-90"}});
    dopisz("SKLEP/DOSTAWCA.DBF", {{"SKROT", "VEDUV"}, {"NAZWA", "SPRZEDAZ"}});
    dopisz("SKLEP/DOSTAWCA.DBF", {{"SKROT", "D0003"}, {"NAZWA", "PIEKARZ"}, {"SKROT_2", "R0002"}});
    dopisz("SKLEP/DOSTAWCA.DBF", {{"SKROT", "D0004"}, {"NAZWA", "NIEZNANY"}});
    u_sklepu("ODBIORCA", {{"SKROT", "ODB01"}, {"NAZWA", "KLIENT"}});
    sim::OpcjePaczki o;
    o.rozpakowana = true;
    o.katalog = torva();
    o.odbiorcy = true;
    sim::zbuduj_paczke(sklep(), 1, o);
    core::nowe_obszary();
    ASSERT_TRUE(DANE2_ZE_SKLEPU(true, true));
    EXPECT_EQ(rekordy("S_1/KODY_DOS.DBF", {"SKROT", "SKROT_2"}),
              (std::vector<Pola>{{{"SKROT", "D0001"}, {"SKROT_2", "WSP01"}},
                                 {{"SKROT", "VEDUV"}, {"SKROT_2", "VEDUV"}},
                                 {{"SKROT", "D0003"}, {"SKROT_2", "WSP02"}}}));
    EXPECT_EQ(rekordy("S_1/DOSTAWCA.DBF", {"SKROT"}).size(), 4u);
    EXPECT_NE(czytaj(dir_ / "BLEDY" / "SCALANIE.LOG").find("D0004"), std::string::npos);
    EXPECT_EQ(rekordy("S_1/ODBIORCA.DBF", {"SKROT"}), (std::vector<Pola>{{{"SKROT", "ODB01"}}}));
    EXPECT_FALSE(fs::exists(torva() / "KODY_ODB.DBF"));
    // Nothing of the later steps ran.
    EXPECT_FALSE(fs::exists(dir_ / "RAP_FIN.DBF"));
}

// The attended package path: the operator picks the common supplier of a
// shop supplier that no rule maps; the merge then runs whole, BLAD.QL goes
// and the package's files go.
TEST_F(MergeSteps, AnAttendedMergeAsksForTheSupplierNoRuleMaps) {
    dopisz("DOSTAWCA.DBF", {{"SKROT", "WSP01"}, {"NAZWA", "HURTOWNIA"}});
    dopisz("DOSTAWCA.DBF", {{"SKROT", "WSP02"}, {"NAZWA", "PIEKARNIA"}});
    dopisz("SKLEP/DOSTAWCA.DBF", {{"SKROT", "D0004"}, {"NAZWA", "PIEKARZ"}, {"NAZWAODB", "PIEKARZ Z RYNKU"}});
    u_sklepu("MA1", {{"KOD", "  201"}, {"NAZWA", "MLEKO"}});
    paczka();
    std::ofstream(dir_ / "S_1" / "BLAD.QL") << "BLAD";
    // The window lists the register by name: the operator takes the second.
    std::vector<std::pair<std::string, std::string>> po_nazwie;
    for (const Pola& p : rekordy("DOSTAWCA.DBF", {"NAZWA", "SKROT"})) po_nazwie.push_back({p.at("NAZWA"), p.at("SKROT")});
    std::sort(po_nazwie.begin(), po_nazwie.end());
    session_->script().parse("{Down}{Enter}");
    core::nowe_obszary();
    ASSERT_TRUE(scal_paczke_sklepu(false));
    EXPECT_EQ(rekordy("S_1/KODY_DOS.DBF", {"SKROT", "SKROT_2"}),
              (std::vector<Pola>{{{"SKROT", "D0004"}, {"SKROT_2", po_nazwie[1].second}}}));
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD"}), (std::vector<Pola>{{{"KOD", "201"}}}));
    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "BLAD.QL"));
    // The progress box of the last step stays until the caller's screen comes back.
    EXPECT_NE(session_->dump().find("Aktualizacja: "), std::string::npos) << session_->dump();
    for (const char* m : {"MA.DBF", "KODY.DBF", "KODY_DOS.DBF", "PORTY.DBF", "_TEST1.DBF"})
        EXPECT_FALSE(fs::exists(torva() / m)) << m;
}

// The card receipts and gifts are matched with their seconds by ZIREZU's
// merge and without them by KORVEL's: a receipt sent with other seconds is
// a new one for the first and the same one for the second.
TEST_F(MergeSteps, KorvelMatchesCardRecordsWithoutTheirSeconds) {
    struct Przypadek {
        const char* nazwa;
        bool korvel;
        std::size_t karty_nr, prezenty;
    };
    const Przypadek przypadki[] = {{"ZIREZU", false, 2, 2}, {"KORVEL", true, 1, 1}};
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        dopisz("S_1/KARTY_NR.DBF", {{"DATA", "20261210"}, {"GODZINA", "1000"}, {"KASA", "1"}, {"PARAGON", "   1"},
                                    {"SEKUNDA", "10"}, {"NUMER", "2900000012345"}});
        dopisz("S_1/PREZENTY.DBF", {{"NR_KARTY", "01234"}, {"DATA", "20261210"}, {"GODZINA", "1000"}, {"SEKUNDA", "10"}});
        u_sklepu("KARTY_NR", {{"DATA", "20261210"}, {"GODZINA", "1000"}, {"KASA", "1"}, {"PARAGON", "   1"},
                              {"SEKUNDA", "20"}, {"NUMER", "2900000012345"}});
        u_sklepu("PREZENTY", {{"NR_KARTY", "01234"}, {"DATA", "20261210"}, {"GODZINA", "1000"}, {"SEKUNDA", "20"}});
        paczka();
        core::nowe_obszary();
        ASSERT_TRUE(p.korvel ? scal_paczke_korvela() : DANE2_ZE_SKLEPU(true));
        EXPECT_EQ(rekordy("S_1/KARTY_NR.DBF", {"SEKUNDA"}).size(), p.karty_nr);
        EXPECT_EQ(rekordy("S_1/PREZENTY.DBF", {"SEKUNDA"}).size(), p.prezenty);
    }
}

// Returns and groups: a shop without them gets the member's copy with its
// tags; later the returns of a date are written over that date's records
// in order.
TEST_F(MergeSteps, ReturnsAndGroupsArriveAsCopiesThenByDate) {
    for (const char* f : {"ZWROTY.DBF", "ZWROTY.CDX", "GRUPY.DBF", "GRUPY.CDX"}) fs::remove(dir_ / "S_1" / f);
    dopisz("SKLEP/ZWROTY.DBF", {{"DATA", "20261201"}, {"DATA_ZW", "20261205"}, {"PARAGON", "   1"}, {"ILOSC_ZW", "1"}});
    dopisz("SKLEP/GRUPY.DBF", {{"NUMER", "  1"}, {"NAZWA", "PIECZYWO"}, {"PELNA_NAZ", "PIECZYWO"}});
    paczka();
    ASSERT_TRUE(scal());
    EXPECT_EQ(rekordy("S_1/ZWROTY.DBF", {"DATA_ZW", "ILOSC_ZW"}),
              (std::vector<Pola>{{{"DATA_ZW", "20261205"}, {"ILOSC_ZW", "1.000"}}}));
    EXPECT_EQ(rekordy("S_1/GRUPY.DBF", {"NAZWA"}), (std::vector<Pola>{{{"NAZWA", "PIECZYWO"}}}));
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "ZWROTY.DBF", {true, true, true}).table;
        EXPECT_TRUE(t->set_order("ZWROT_ZW"));
        t->close();
    }
    // The shop's return of 5 December corrected, and a return document of that day.
    for (const std::string& p : pliki_paczki_korvela(1, "_TEST1")) std::filesystem::remove(torva() / p);
    zmien("SKLEP/ZWROTY.DBF", 1, {{"ILOSC_ZW", "2"}});
    dopisz("SKLEP/ZWROTY.DBF", {{"DATA", "20261202"}, {"DATA_ZW", "20261205"}, {"PARAGON", "   9"}, {"ILOSC_ZW", "1"}});
    u_sklepu("DOWODY", {{"RO", "r"}, {"DATA", "20261205"}, {"KONTRAHENT", "ZWROT"}, {"DOWOD", "  3"}});
    paczka();
    ASSERT_TRUE(scal());
    EXPECT_EQ(rekordy("S_1/ZWROTY.DBF", {"PARAGON", "ILOSC_ZW"}),
              (std::vector<Pola>{{{"PARAGON", "1"}, {"ILOSC_ZW", "2.000"}}, {{"PARAGON", "9"}, {"ILOSC_ZW", "1.000"}}}));
}

// The register ports: a register the shop reads gets its marker files and
// its digit in KONFIG; one it does not loses them.
TEST_F(MergeSteps, TheRegisterPortsFollowTheShop) {
    fs::create_directories(sklep() / "ODCZYTY");
    std::ofstream(sklep() / "ODCZYTY" / "KASA.2");
    fs::create_directories(dir_ / "S_1" / "ODCZYTY");
    std::ofstream(dir_ / "S_1" / "ODCZYTY" / "KASA.1");
    std::ofstream(dir_ / "S_1" / "ODCZYTY" / "Z_KASY.1") << "stare linie\r\n";
    paczka();
    ASSERT_TRUE(scal());
    EXPECT_EQ(rekordy("S_1/KONFIG.DBF", {"K_1", "K_2", "K_3"}),
              (std::vector<Pola>{{{"K_1", ""}, {"K_2", "2"}, {"K_3", ""}}}));
    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "ODCZYTY" / "KASA.1"));
    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "ODCZYTY" / "Z_KASY.1"));
    EXPECT_TRUE(fs::exists(dir_ / "S_1" / "ODCZYTY" / "KASA.2"));
    EXPECT_EQ(fs::file_size(dir_ / "S_1" / "ODCZYTY" / "Z_KASY.2"), 0u);
}

// The register ports never reset a readout that waits for the import: the
// lines read from a register here and not yet imported are a day's sales.
// A computerised shop's driver file is not written here, so its marker
// KASA.<n> first comes with a package, while the register may already have
// been read here; and a register the shop no longer lists loses its marker.
// A file read to its end (its marker line last) or holding no record line
// is made empty or erased as the shop's ports say.
TEST_F(MergeSteps, AReadoutWaitingForTheImportIsNeverResetByThePorts) {
    const std::string l1 = "$0\t1\t77\t1\t0\t101\t1\t350\t26-12-10\t10:00\t1\t\t\t350",
                      l2 = "$0\t2\t78\t1\t0\t101\t2\t700\t26-12-10\t10:05\t1\t\t\t700";
    struct Przypadek {
        const char* opis;
        bool w_sklepie;                  // the shop's ports list register 1
        bool kasa_tutaj;                 // its marker ODCZYTY/KASA.1 is here
        std::vector<std::string> linie;  // Z_KASY.1
        int znacznik;                    // the line the import read last (-1: none)
        const char* po;                  // the file after: "same", "empty" or "gone"
    };
    const Przypadek przypadki[] = {
        {"never imported, the register's marker comes", true, false, {l1, l2}, -1, "same"},
        {"its last line waits, the register's marker comes", true, false, {l1, l2}, 0, "same"},
        {"read to its end, the register's marker comes", true, false, {l1, l2}, 1, "empty"},
        {"never imported, the register gone from the shop", false, true, {l1, l2}, -1, "same"},
        {"read to its end, the register gone from the shop", false, true, {l1, l2}, 1, "gone"},
        {"no record line, the register gone from the shop", false, true, {"stare linie"}, -1, "gone"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        TearDown();
        SetUp();
        const fs::path odczyty = dir_ / "S_1" / "ODCZYTY";
        fs::create_directories(odczyty);
        if (p.kasa_tutaj) std::ofstream(odczyty / "KASA.1");
        std::string tresc;
        for (const std::string& l : p.linie) tresc += l + "\r\n";
        std::ofstream(odczyty / "Z_KASY.1", std::ios::binary) << tresc;
        if (p.znacznik >= 0) {
            std::size_t koniec = 0;
            for (int i = 0; i <= p.znacznik; ++i) koniec += p.linie[static_cast<std::size_t>(i)].size() + 2;
            sales::zapisz_znacznik(odczyty / "Z_KASY.1", {p.linie[static_cast<std::size_t>(p.znacznik)], koniec});
        }
        if (p.w_sklepie) {
            fs::create_directories(sklep() / "ODCZYTY");
            std::ofstream(sklep() / "ODCZYTY" / "KASA.1");
        }
        paczka();
        ASSERT_TRUE(scal());
        EXPECT_EQ(rekordy("S_1/KONFIG.DBF", {"K_1"}), (std::vector<Pola>{{{"K_1", p.w_sklepie ? "1" : ""}}}));
        EXPECT_EQ(fs::exists(odczyty / "KASA.1"), p.w_sklepie);
        const std::string po = std::string(p.po);
        EXPECT_EQ(fs::exists(odczyty / "Z_KASY.1"), po != "gone");
        if (po == "same") {
            EXPECT_EQ(czytaj(odczyty / "Z_KASY.1"), tresc);
        }
        if (po == "empty") {
            EXPECT_EQ(czytaj(odczyty / "Z_KASY.1"), "");
        }
        const std::string log = czytaj(dir_ / "BLEDY" / "SCALANIE.LOG");
        EXPECT_EQ(log.find("Z_KASY.1 czeka na import") != std::string::npos, po == "same") << log;
    }
}

// The backup history the shop's program wrote arrives readable, and the
// device logs go to BLEDY.
TEST_F(MergeSteps, TheBackupHistoryAndTheDeviceLogsArrive) {
    store::dopisz_kopie((sklep() / "").string(), 'K', "10:00:00");
    fs::create_directories(sklep() / "BLEDY");
    const std::string dzis = sys::today().text();
    std::ofstream(sklep() / "BLEDY" / (dzis + ".QL")) << "dzis";
    std::ofstream(sklep() / "BLEDY" / "20200101.QL") << "dawno";
    std::ofstream(sklep() / "BLEDY" / "20200102.QL") << "potem";
    paczka();
    ASSERT_TRUE(scal());
    const auto kopie = store::POKAZ_KOPIE((dir_ / "S_1" / "").string());
    ASSERT_EQ(kopie.size(), 1u);
    EXPECT_EQ(kopie[0].substr(30, 1), "K");
    EXPECT_EQ(czytaj(dir_ / "S_1" / "BLEDY" / (dzis + ".QL")), "dzis");
    EXPECT_EQ(czytaj(dir_ / "S_1" / "BLEDY" / "20200102.QL"), "potem");
    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "BLEDY" / "20200101.QL"));
    EXPECT_FALSE(fs::exists(torva() / (dzis + ".QL")));
}

// A member damaged or cut short in transfer, or one that must be there
// and is not: the merge stops with nothing written, never a crash.
TEST_F(MergeSteps, ADamagedPackageIsNotMerged) {
    struct Przypadek {
        const char* nazwa;
        std::function<void(const fs::path&)> psuj;
    };
    const Przypadek przypadki[] = {
        {"a member's header damaged",
         [](const fs::path& t) {
             std::fstream f(t / "HISTORIA.DBF", std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(8);
             f.write("\xff\xff", 2);
         }},
        {"a member cut short", [](const fs::path& t) { fs::resize_file(t / "MA.DBF", 40); }},
        {"a member cut in its records",
         [](const fs::path& t) { fs::resize_file(t / "HISTORIA.DBF", fs::file_size(t / "HISTORIA.DBF") - 30); }},
        {"the barcodes missing", [](const fs::path& t) { fs::remove(t / "KODY.DBF"); }},
        {"the suppliers missing", [](const fs::path& t) { fs::remove(t / "KODY_DOS.DBF"); }},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        u_sklepu("MA1", {{"KOD", "  201"}, {"NAZWA", "MLEKO"}});
        u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", "20261210"}, {"GODZINA", "0900"}, {"KOD", "  201"},
                              {"PARAGON", "   1"}, {"POZYCJA", "1"}});
        paczka();
        p.psuj(torva());
        const auto przed = stan();
        EXPECT_FALSE(scal());
        EXPECT_EQ(stan(), przed);
        EXPECT_NE(czytaj(dir_ / "BLEDY" / "SCALANIE.LOG").find("przerwane"), std::string::npos);
    }
}

}  // namespace
}  // namespace torva::exchange::testing
