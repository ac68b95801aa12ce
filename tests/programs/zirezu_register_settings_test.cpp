// The register menu's settings and label-scale items, reached through main
// item 5 with the register session open on a direct link.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "devices/tool_files.h"
#include "store/creator.h"
#include "store/schema.h"

namespace torva::zirezu::testing {
namespace {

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
        auto l = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"STACJA", 'C', 8, 0}});
        l.table->append_blank();
        l.table->set_text(0, "1");
        l.table->close();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        store::create_table(dir_, *store::find_table(store::Home::Root, "JEDNOSTK"), chain);
        std::filesystem::create_directories(dir_ / "S_1");
        for (const char* t : {"MA{n}", "KONFIG"})
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain, {1, false, false});
        auto k = xbase::Table::open(dir_ / "S_1/KONFIG.DBF", {});
        k.table->append_blank();
        k.table->set_text(k.table->field_or_throw("K_1"), "1");
        k.table->set_text(k.table->field_or_throw("K_6"), "2");
        k.table->set_text(k.table->field_or_throw("RS"), "TEST1");
        k.table->set_text(k.table->field_or_throw("DZWONKI"), "4");
        k.table->close();
        auto m = xbase::Table::open(dir_ / "S_1/MA1.DBF", {});
        m.table->append_blank();
        m.table->set_text(m.table->field_or_throw("KOD"), "7");
        m.table->set_text(m.table->field_or_throw("KOD_KASA"), "290007");
        m.table->set_text(m.table->field_or_throw("SKROT"), "SER");
        m.table->set_text(m.table->field_or_throw("CENA_D"), "    12.50");
        m.table->close();
        devices::TWORZ_SERWKONF("S_1/");
        std::ofstream(dir_ / "S_1/TEST1.MOD", std::ios::binary)
            << "$1\tCOM1:9600:MUX0:1\t5\tKASA 1\t\r\n$6\tCOM2:9600:MUX0:1\t5\tWAGA 1\t\r\n";
        std::filesystem::create_directories(dir_ / "WINEXE");
        for (const char* n : {"MODILDZW.EXE", "ZNRKASY.EXE", "ZBPTOWAR.EXE"})
            std::filesystem::create_symlink(TORVA_SIM_NARZEDZIA, dir_ / "WINEXE" / n);
    }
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
    wykonaj(menu_glowne(), 5);
    EXPECT_TRUE(pytanie);
    EXPECT_EQ(czytaj(dir_ / "S_1/SIM_KASY/KASA1.MODILDZW"), "$4\r\n");
    EXPECT_EQ(czytaj(dir_ / "S_1/SIM_KASY/KASA6.TOW"), "$00007\tSER \t1\t1\t3\t4\t0\t0000000290007\t1250\t0\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/BLOKADA.QL")) << "the session is closed on leaving";
}

}  // namespace
}  // namespace torva::zirezu::testing
