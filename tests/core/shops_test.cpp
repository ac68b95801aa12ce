/*
 * Tests how the shop list becomes run state. It covers the invoice prefix read from a shop's
 * VESTRAN.QL, switching the current shop with ZMIENNE, building TAB_S and its CZYNNE flag lists,
 * and loading each shop's KONFIG.DBF into the communication lists. `chain` fills LISTA_SKLEPOW,
 * and the tests call zbuduj_tab_s before oznacz_lacznosc or wczytaj_lacznosc. Those two then set
 * flags by position in TAB_S.
 */
#include "core/shops.h"
#include "core/table_access.h"
#include "xbase/table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace torva::core {
namespace {

using Shops = testing::TempDirTest;

// Shop 3 is the only inactive one, so tables built from active shops hold four entries, in the
// order 1, 12, 7, 8.
void chain() {
    rs().LISTA_SKLEPOW = {
        {1, "Pierwszy", true, "S-1", false, "Radom", false},
        {12, "Dwunasty", true, "S-12", false, "Kielce", true},
        {3, "Nieczynny", false, "", false, "", false},
        {7, "Duzy", true, "S-7", true, "Opole", false},
        {8, "Oba", true, "S-8", true, "Lublin", true},
    };
}

// VESTRAN.QL as ZIREZU writes it (the code alone), as an editor leaves it
// (with CR LF) and as nobody should: the invoice prefix is its first line.
TEST_F(Shops, TheShortCodeIsTheFirstLineOfVestranQl) {
    std::filesystem::create_directories("S_1");
    const struct {
        std::string plik;
        const char* skrot;
    } przypadki[] = {
        {"S-1", "S-1"},
        {"S-1\r\n", "S-1"},
        {"  AB  \r\nCD\r\n", "AB"},
        {"AB\nCD", "AB"},
        {"\r\nAB", ""},
        {"", ""},
        {std::string(600, 'X'), nullptr},
    };
    // The cases trim blanks around the code and end it at CR LF or LF. An empty first line gives
    // an empty code, even when text follows.
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.plik.substr(0, 20));
        write("S_1/VESTRAN.QL", p.plik);
        // The null case stands for the 600-character file, whose expected code is its first 512
        // characters.
        EXPECT_EQ(skrot_z_vestran("S_1/"), p.skrot ? std::string(p.skrot) : std::string(512, 'X'));
    }
    std::filesystem::remove("S_1/VESTRAN.QL");
    EXPECT_EQ(skrot_z_vestran("S_1/"), "") << "missing";
    // A FIFO in place of the file still gives an empty code and returns instead of blocking on the
    // read.
    ASSERT_EQ(::mkfifo("S_1/VESTRAN.QL", 0666), 0);
    EXPECT_EQ(skrot_z_vestran("S_1/"), "") << "a FIFO, never waited on";
}

TEST_F(Shops, ZmienneSetsTheShopNamesForNumberOrText) {
    chain();
    std::filesystem::create_directories("S_12");
    // Shop 12 has ZM_VAT.DBF and ends up with ZMIANA_VAT_2019 set. Shop 1 has no such file and
    // ends up with it cleared.
    write("S_12/ZM_VAT.DBF", "x");
    // The first two arguments test number text with and without blanks. The empty one selects the
    // integer overload with 12.
    for (auto arg : {std::string("12"), std::string(" 12 "), std::string()}) {
        // The whole state is restored after each pass, so every argument starts from the same run
        // state.
        RunState saved_list = rs();
        bool ok = arg.empty() ? ZMIENNE(12) : ZMIENNE(std::string_view(arg));
        ASSERT_TRUE(ok) << arg;
        const RunState& r = rs();
        EXPECT_EQ(r.SCIEZKA, "S_12/");
        EXPECT_EQ(r.KARTOTEKA, "MA12");
        EXPECT_EQ(r.OBROT, "OB12");
        EXPECT_EQ(r.MAGA, "XX12");
        // Each of the twelve names is a two-letter prefix plus the shop number, e.g. "SK" + "12".
        EXPECT_EQ(r.WG_SKROTU + r.KODY + r.KODY_KASA + r.WG_GRUP + r.ZAKUPY + r.MINUSY + r.DOSTAWCAMI + r.CENA +
                      r.MINIM + r.SS + r.K_STOISKO + r.A_STOISKO,
                  "SK12KO12KK12GG12ZA12MI12WG12CE12MM12SS12KS12KA12");
        EXPECT_EQ(r.NRMAG, 12);
        EXPECT_TRUE(r.INNY_SKLEP);
        EXPECT_EQ(r.MIASTO, "Kielce");
        EXPECT_TRUE(r.ZMIANA_VAT_2019);
        rs() = saved_list;
    }
    ASSERT_TRUE(ZMIENNE(1));
    EXPECT_FALSE(rs().ZMIANA_VAT_2019);
    EXPECT_FALSE(rs().INNY_SKLEP);
    // An unknown number fails and leaves shop 1 current; "1x" is rejected as a number.
    EXPECT_FALSE(ZMIENNE(99));
    EXPECT_EQ(rs().NRMAG, 1);  // unchanged
    EXPECT_FALSE(ZMIENNE(std::string_view("1x")));
}

TEST_F(Shops, TableOfActiveShopsAndItsFlagLists) {
    chain();
    zbuduj_tab_s();
    const RunState& r = rs();
    ASSERT_EQ(r.TAB_S.size(), 4u);
    EXPECT_EQ(r.TAB_S[1].numer, "12");
    EXPECT_EQ(r.TAB_S[1].katalog, "S_12/");
    EXPECT_EQ(r.TAB_S[2].numer, "7");
    EXPECT_TRUE(r.TAB_S[2].skomputeryzowany);
    // Computerised and other at once: only other.
    EXPECT_FALSE(r.TAB_S[3].skomputeryzowany);
    EXPECT_TRUE(r.TAB_S[3].inny);
    EXPECT_FALSE(r.LISTA_SKLEPOW[4].skomputeryzowany);
    EXPECT_EQ(r.CZYNNE[0], (std::vector<bool>{true, true, true, true}));
    // CZYNNE[3] is true only at position 2, which is shop 7.
    EXPECT_EQ(r.CZYNNE[3], (std::vector<bool>{false, false, true, false}));
    // Marking positions 0 and 2 sets both in CZYNNE[2], while CZYNNE[1] gets only position 0.
    oznacz_lacznosc(0);
    oznacz_lacznosc(2);
    EXPECT_EQ(r.CZYNNE[2], (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(r.CZYNNE[1], (std::vector<bool>{true, false, false, false}));
}

}  // namespace
}  // namespace torva::core

namespace torva::core {
namespace {

TEST_F(Shops, CommunicationConfiguredFromTheShopsSettings) {
    chain();
    zbuduj_tab_s();
    auto make = [](const char* dir, const char* tel) {
        // Each shop's KONFIG.DBF holds one record whose TEL field, 12 characters wide, is the only
        // one set.
        auto t = xbase::Table::create(std::string(dir) + "/KONFIG.DBF", {{"TEL", 'C', 12, 0}, {"K_1", 'C', 1, 0}});
        t.table->append_blank();
        t.table->set_text(0, tel);
        t.table->close();
    };
    std::filesystem::create_directories("S_1");
    std::filesystem::create_directories("S_12");
    std::filesystem::create_directories("S_7");
    make("S_1", "0221234567");
    // Shop 12's number is blank, and shop 8 has no directory.
    make("S_12", "   ");
    make("S_7", "192.168.1.7");
    wczytaj_lacznosc();
    const RunState& r = rs();
    EXPECT_EQ(r.CZYNNE[2], (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(r.CZYNNE[1], (std::vector<bool>{true, false, false, false}));  // 7 is computerised
    // Two shops land in CZYNNE_ZIREZU, the second being 7, and only shop 7 lands in DUZE_ZIREZU.
    ASSERT_EQ(r.CZYNNE_ZIREZU.size(), 2u);
    EXPECT_EQ(r.CZYNNE_ZIREZU[1].numer, "7");
    ASSERT_EQ(r.DUZE_ZIREZU.size(), 1u);
    EXPECT_EQ(r.DUZE_ZIREZU[0].numer, 7);
    // No work area is left with an open table after loading.
    EXPECT_EQ(obszary().table(), nullptr);
}

}  // namespace
}  // namespace torva::core
