// The shop side's package as a transfer finds it: packed with the archive
// password beside its control files, the progress stages over a network or a
// serial link, a blocking package, a repeat, and records appended while the
// package is built waiting for the next one.
#include "tests/exchange/exchange_fixture.h"

#include "core/archives.h"
#include "sys/files.h"
#include "sys/zip.h"

#include <set>

namespace torva::exchange::testing {
namespace {

class ShopPackage : public ExchangeTest {
protected:
    fs::path paczki() const { return sklep() / "TORVA"; }
    std::set<std::string> pliki(const fs::path& k) {
        std::set<std::string> w;
        for (const auto& e : fs::directory_iterator(k)) w.insert(e.path().filename().string());
        return w;
    }
    std::set<std::string> w_archiwum(const fs::path& a) {
        std::set<std::string> w;
        for (const auto& m : sys::zip::list(a)) w.insert(m.name);
        return w;
    }
};

TEST_F(ShopPackage, APackedPackageHoldsItsMembersUnderThePassword) {
    u_sklepu("MA1", {{"KOD", "  201"}, {"NAZWA", "MLEKO"}});
    u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", "20261210"}, {"KOD", "  201"}, {"PARAGON", "   1"}});
    std::vector<unsigned char> bajty;
    sim::OpcjePaczki szeregowo;
    szeregowo.wyslij_bajt = [&](unsigned char b) { bajty.push_back(b); };
    ASSERT_EQ(sim::zbuduj_paczke(sklep(), 1, szeregowo), sim::WynikPaczki::Zbudowana);
    EXPECT_EQ(bajty, (std::vector<unsigned char>{0x0B, 0x0C, 0x0D, 0x0E}));
    // Only the archive, its copy and the notes stay; no progress file over a serial link.
    EXPECT_EQ(pliki(paczki()), (std::set<std::string>{"ZIREZU.QL", "KOPIA.QL", "ZIREZU.ROZ", "ZIREZU.TXT", "GOTOWE.QL"}));
    EXPECT_EQ(czytaj(paczki() / "ZIREZU.TXT"), "SA DANE");
    EXPECT_EQ(czytaj(paczki() / "GOTOWE.QL"), "111");
    EXPECT_EQ(czytaj(paczki() / "KOPIA.QL"), czytaj(paczki() / "ZIREZU.QL"));
    EXPECT_EQ(czytaj(sklep() / "INFO" / "ODCZYT.KAS"), "CENTRUM poz.5");
    const std::set<std::string> czlonkowie = w_archiwum(paczki() / "ZIREZU.QL");
    for (const char* m : {"MA.DBF", "KODY.DBF", "HISTORIA.DBF", "XX1.DBF", "KODY_DOS.DBF", "PORTY.DBF", "DATY_PL.DBF",
                          "GRUPY.DBF", "ZWROTY.DBF"})
        EXPECT_TRUE(czlonkowie.count(m)) << m;
    EXPECT_FALSE(czlonkowie.count("KODY_MA.DBF"));
    std::uint64_t rozmiar = 0;
    for (const auto& m : sys::zip::list(paczki() / "ZIREZU.QL")) rozmiar += m.size;
    const std::string roz = czytaj(paczki() / "ZIREZU.ROZ");
    EXPECT_EQ(roz.size(), 10u);
    EXPECT_EQ(core::ALLTRIM(roz), std::to_string(rozmiar));
    // Unpacked with the archive password (in upper case, as the ZIP layer sets it).
    const fs::path cel = dir_ / "ROZ";
    fs::create_directories(cel);
    EXPECT_THROW(sys::zip::unpack(paczki() / "ZIREZU.QL", cel, "INNE"), std::exception);
    sys::zip::unpack(paczki() / "ZIREZU.QL", cel, "TULM58");
    EXPECT_EQ(rekordy("ROZ/MA.DBF", {"KOD"}), (std::vector<Pola>{{{"KOD", "201"}}}));

    // Over a network link the stages go to POSTEP.QL; the last is "14".
    u_sklepu("MA1", {{"KOD", "  202"}, {"NAZWA", "SER"}});
    ASSERT_EQ(sim::zbuduj_paczke(sklep(), 1), sim::WynikPaczki::Zbudowana);
    EXPECT_EQ(czytaj(paczki() / "POSTEP.QL"), "14");
    sys::zip::unpack(paczki() / "ZIREZU.QL", cel, "TULM58");
    // The second package carries only the new card.
    EXPECT_EQ(rekordy("ROZ/MA.DBF", {"KOD"}), (std::vector<Pola>{{{"KOD", "202"}}}));
}

TEST_F(ShopPackage, ABlockingPackageAndARepeat) {
    fs::create_directories(paczki());
    std::ofstream(paczki() / "BLOKADA.TXT") << "30";
    u_sklepu("MA1", {{"KOD", "  201"}});
    ASSERT_EQ(sim::zbuduj_paczke(sklep(), 1), sim::WynikPaczki::Blokada);
    EXPECT_EQ(w_archiwum(paczki() / "ZIREZU.QL"), std::set<std::string>{"BLOKADA.TXT"});
    EXPECT_FALSE(fs::exists(paczki() / "BLOKADA.TXT"));
    // The card waits for the next package.
    ASSERT_EQ(sim::zbuduj_paczke(sklep(), 1), sim::WynikPaczki::Zbudowana);
    const std::string pierwsza = czytaj(paczki() / "KOPIA.QL");
    EXPECT_TRUE(w_archiwum(paczki() / "ZIREZU.QL").count("MA.DBF"));
    // The head office asks for a repeat: the kept copy goes again.
    fs::remove(paczki() / "ZIREZU.QL");
    ASSERT_EQ(sim::zbuduj_paczke(sklep(), 1, {}, true), sim::WynikPaczki::Powtorzona);
    EXPECT_EQ(czytaj(paczki() / "ZIREZU.QL"), pierwsza);
    EXPECT_FALSE(fs::exists(paczki() / "KOPIA.QL"));
}

// A receipt line the shop writes while the package is built, after the
// count was taken, keeps its mark and comes with the next package.
TEST_F(ShopPackage, ARecordAppendedDuringTheCopyComesNextTime) {
    u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", "20261210"}, {"PARAGON", "   1"}});
    sim::OpcjePaczki o;
    o.rozpakowana = true;
    o.katalog = torva();
    o.po_policzeniu = [&](const std::string& t) {
        if (t == "HISTORIA") u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", "20261210"}, {"PARAGON", "   2"}});
    };
    sim::zbuduj_paczke(sklep(), 1, o);
    EXPECT_EQ(rekordy("S_1/TORVA/HISTORIA.DBF", {"PARAGON"}), (std::vector<Pola>{{{"PARAGON", "1"}}}));
    EXPECT_EQ(rekordy("SKLEP/HISTORIA.DBF", {"PARAGON", "STER_1"}),
              (std::vector<Pola>{{{"PARAGON", "1"}, {"STER_1", ""}}, {{"PARAGON", "2"}, {"STER_1", "*"}}}));
    fs::remove_all(torva());
    o.po_policzeniu = {};
    sim::zbuduj_paczke(sklep(), 1, o);
    EXPECT_EQ(rekordy("S_1/TORVA/HISTORIA.DBF", {"PARAGON"}), (std::vector<Pola>{{{"PARAGON", "2"}}}));
}

// Whole dates: a changed cash-book entry sends its whole day, and the
// member holds the day once.
TEST_F(ShopPackage, AChangedDayIsSentWholeAndOnce) {
    dopisz("SKLEP/KASA.DBF", {{"POZYCJA", "1"}, {"DATA", "20261210"}, {"ROZCHOD", "1.00"}});
    dopisz("SKLEP/KASA.DBF", {{"POZYCJA", "2"}, {"DATA", "20261210"}, {"ROZCHOD", "2.00"}});
    dopisz("SKLEP/KASA.DBF", {{"POZYCJA", "1"}, {"DATA", "20261209"}, {"ROZCHOD", "3.00"}});
    sim::OpcjePaczki o;
    o.rozpakowana = true;
    o.katalog = torva();
    zmien("SKLEP/KASA.DBF", 2, {{"ROZCHOD", "2.50"}, {"STER_1", "*"}});
    sim::zbuduj_paczke(sklep(), 1, o);
    zmien("SKLEP/KASA.DBF", 1, {{"ROZCHOD", "1.50"}, {"STER_1", "*"}});
    sim::zbuduj_paczke(sklep(), 1, o);
    EXPECT_EQ(rekordy("S_1/TORVA/KASA.DBF", {"DATA", "POZYCJA", "ROZCHOD"}),
              (std::vector<Pola>{{{"DATA", "20261210"}, {"POZYCJA", "1"}, {"ROZCHOD", "1.50"}},
                                 {{"DATA", "20261210"}, {"POZYCJA", "2"}, {"ROZCHOD", "2.50"}}}));
}

}  // namespace
}  // namespace torva::exchange::testing
