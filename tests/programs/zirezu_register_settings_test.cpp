// The register menu's settings and label-scale items, reached through main
// item 5 with the register session open on a direct link.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "devices/tool_files.h"
#include "store/creator.h"
#include "store/schema.h"

namespace torva::zirezu::testing {
namespace {

// A shop, S_1, set up for the register menu. Its KONFIG row, goods card 7 and driver file
// TEST1.MOD describe registers 1 and 6, and the WINEXE tools are linked to the simulator, so each
// test can compare the files under S_1/SIM_KASY.
class ZirezuUstawieniaKas : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("L");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        core::oznacz_lacznosc(0);
        core::oznacz_lacznosc(1);
        zarejestruj_akcje_programu();
        ::unsetenv("TORVA_SIM_NARZEDZIA");
        // LACZA gets one record: its first field, VEDUV, is "1" and STACJA stays blank.
        auto l = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"STACJA", 'C', 8, 0}});
        l.table->append_blank();
        l.table->set_text(0, "1");
        l.table->close();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        store::create_table(dir_, *store::find_table(store::Home::Root, "JEDNOSTK"), chain);
        std::filesystem::create_directories(dir_ / "S_1");
        // MA{n} is made for shop 1, which gives the MA1.DBF filled below.
        for (const char* t : {"MA{n}", "KONFIG"})
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain, {1, false, false});
        // RS names the driver file, TEST1, written below as TEST1.MOD. DZWONKI "4" is what the
        // rings test expects back as "$4" in KASA1.MODILDZW.
        auto k = xbase::Table::open(dir_ / "S_1/KONFIG.DBF", {});
        k.table->append_blank();
        k.table->set_text(k.table->field_or_throw("K_1"), "1");
        k.table->set_text(k.table->field_or_throw("K_6"), "2");
        k.table->set_text(k.table->field_or_throw("RS"), "TEST1");
        k.table->set_text(k.table->field_or_throw("DZWONKI"), "4");
        k.table->close();
        // Card 7 comes back in KASA6.TOW in the register's form. KOD 7 becomes "$00007", KOD_KASA
        // becomes "0000000290007" (13 digits) and CENA_D 12.50 becomes 1250.
        auto m = xbase::Table::open(dir_ / "S_1/MA1.DBF", {});
        m.table->append_blank();
        m.table->set_text(m.table->field_or_throw("KOD"), "7");
        m.table->set_text(m.table->field_or_throw("KOD_KASA"), "290007");
        m.table->set_text(m.table->field_or_throw("SKROT"), "SER");
        m.table->set_text(m.table->field_or_throw("CENA_D"), "    12.50");
        m.table->close();
        devices::TWORZ_SERWKONF("S_1/");
        // One tab-separated, CRLF-ended line per register, $1 and $6, which become KASA1 and KASA6
        // in SIM_KASY.
        std::ofstream(dir_ / "S_1/TEST1.MOD", std::ios::binary)
            << "$1\tCOM1:9600:MUX0:1\t5\tKASA 1\t\r\n$6\tCOM2:9600:MUX0:1\t5\tWAGA 1\t\r\n";
        std::filesystem::create_directories(dir_ / "WINEXE");
        for (const char* n : {"MODILDZW.EXE", "ZNRKASY.EXE", "ZBPTOWAR.EXE"})
            std::filesystem::create_symlink(TORVA_SIM_NARZEDZIA, dir_ / "WINEXE" / n);
    }
    // Returns the whole file as bytes. A missing file gives an empty string, because the failed
    // stream yields no characters.
    std::string czytaj(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(ZirezuUstawieniaKas, RingsAndTheElzabScaleFromTheRegisterMenu) {
    bool pytanie = false;
    klawisze()
        .parse("{Enter}{wait 1}")                         // shop 1; the session opens
        .parse("{Down}{Down}{Down}{Down}{Enter}{wait 1}")  // item 5: rings
        .parse("{Home}")
        .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}")  // item 14
        .parse("{Down}{Down}{Down}{Enter}{wait 1}")  // item 17: the checker's base
        .then([&] { pytanie = widac("PEŁNA PODMIANA BAZY TOWAROWEJ SPRAWDZARKI."); })
        .parse("N{F10}");
    // Runs main item 5 on the keys queued above. The {wait 1} steps give each screen time to
    // appear before the next keys.
    wykonaj(menu_glowne(), 5);
    EXPECT_TRUE(pytanie);
    // Four rings from KONFIG's DZWONKI, sent to register 1 only.
    EXPECT_EQ(czytaj(dir_ / "S_1/SIM_KASY/KASA1.MODILDZW"), "$4\r\n");
    EXPECT_EQ(czytaj(dir_ / "S_1/SIM_KASY/KASA6.TOW"), "$00007\tSER \t1\t1\t3\t4\t0\t0000000290007\t1250\t0\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/BLOKADA.QL")) << "the session is closed on leaving";
}


// A password change that one of two registers refuses: that register and
// the shop's settings keep the old password, the driver line of the register
// that took it carries the new one, and the operator is told which refused.
// The same change made again completes it.
TEST_F(ZirezuUstawieniaKas, APasswordRefusedByOneOfTwoRegisters) {
    {
        auto k = xbase::Table::open(dir_ / "S_1/KONFIG.DBF", {});
        k.table->go_top();
        // The record is locked before its fields are changed and released by close.
        ASSERT_EQ(k.table->lock_record(), xbase::LockStatus::Ok);
        for (auto [pole, wartosc] : {std::pair{"K_2", "2"}, {"HASLO", "STARE"}, {"IP_1", "192.168.001.010"},
                                     {"PORT_1", "3001"}, {"IP_2", "192.168.001.011"}, {"PORT_2", "3001"}})
            k.table->set_text(k.table->field_or_throw(pole), wartosc);
        k.table->close();
    }
    // The second test's driver file has registers 1 and 2. Each line's password is the fifth
    // colon-separated field of the last column, so a change must rewrite it per register.
    std::ofstream(dir_ / "S_1/TEST1.MOD", std::ios::binary | std::ios::trunc)
        << "$1\tCOM1:9600:MUX5:1\t5\tKASA 1\tAnyString:3001:192.168.1.10:3001:STARE:10:3\r\n"
           "$2\tCOM2:9600:MUX5:1\t5\tKASA 2\tAnyString:3001:192.168.1.11:3001:STARE:10:3\r\n";
    std::filesystem::create_symlink(TORVA_SIM_NARZEDZIA, dir_ / "WINEXE" / "MODHASLO.EXE");
    std::ofstream(dir_ / "SIM_NARZEDZIA.TXT") << "MODHASLO 2 kod=39\n";  // the second register refuses
    std::string komunikat;
    // With blad set, the tool's error box takes an extra Enter before the screen is read, and
    // another before F10 leaves.
    auto zmiana = [&](bool blad) {
        klawisze()
            .parse("{Enter}{wait 1}{Down}{Down}{Down}{Down}{Down}{Enter}NOWE1{Enter}")
            .parse(blad ? "{wait 1}{Enter}" : "")  // the tool's error
            .then([&] { komunikat = ekran(); })
            .parse(blad ? "{wait 1}{Enter}{F10}" : "{F10}");
        wykonaj(menu_glowne(), 5);
        // Every queued key must be used; left-over keys would mean a screen never appeared.
        EXPECT_TRUE(klawisze().empty()) << ekran();
    };
    zmiana(true);
    EXPECT_NE(komunikat.find("NIE PRZYJĘŁY NOWEGO HASŁA KASY NR: 2"), std::string::npos) << komunikat;
    EXPECT_NE(komunikat.find("NOWE HASŁO PRZYJĘŁY KASY NR: 1"), std::string::npos) << komunikat;
    // Only register 1's line carries NOWE1; register 2's line is left as it was.
    EXPECT_EQ(czytaj(dir_ / "S_1/TEST1.MOD"),
              "$1\tCOM1:9600:MUX5:1\t5\tKASA 1\tAnyString:3001:192.168.1.10:3001:NOWE1:10:3\r\n"
              "$2\tCOM2:9600:MUX5:1\t5\tKASA 2\tAnyString:3001:192.168.1.11:3001:STARE:10:3\r\n");
    EXPECT_EQ(czytaj(dir_ / "S_1/SIM_KASY/KASA1.HAS"), "NOWE1");
    // No KASA2.HAS means nothing reached register 2.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/SIM_KASY/KASA2.HAS"));
    auto haslo = [&] {
        auto k = xbase::Table::open(dir_ / "S_1/KONFIG.DBF", {true, true});
        k.table->go_top();
        return core::ALLTRIM(k.table->text(k.table->field_or_throw("HASLO")));
    };
    // KONFIG keeps STARE while any register has refused.
    EXPECT_EQ(haslo(), "STARE");

    // Without the file, the tool accepts on both registers, so the repeated change completes.
    std::filesystem::remove(dir_ / "SIM_NARZEDZIA.TXT");
    zmiana(false);
    EXPECT_EQ(haslo(), "NOWE1");
    EXPECT_EQ(czytaj(dir_ / "S_1/SIM_KASY/KASA2.HAS"), "NOWE1");
    const std::string sterownik = czytaj(dir_ / "S_1/TEST1.MOD");
    // No STARE may remain on any line of the driver file.
    EXPECT_EQ(sterownik.find("STARE"), std::string::npos) << sterownik;
    EXPECT_NE(sterownik.find(":NOWE1:"), std::string::npos) << sterownik;
}

}  // namespace
}  // namespace torva::zirezu::testing
