// The stocktaking menu's printouts and settlement (items 5, 6 and 7) through
// the menu: the shop is chosen, then the sheet printout, the settlement
// screen and the differences printout of its last stocktaking.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <fstream>
#include <sstream>

namespace torva::zirezu::testing {
namespace {

// Drives stocktaking items 5, 6 and 7 for a single shop whose tables SetUp creates and fills: the
// stocktaking date 2024-03-10 in XX1, the card MLEKO in MA1, a receipt and the stocktaking
// document 7 in DOWODY, and the stocktaking line in OB1. The printer port points at a file, and
// wydruk reads what was printed, empties the file so each printout is checked alone, and converts
// it from Mazovia to UTF-8. The single test runs the three items in order against the same data.
class ZirezuRemanent : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("E");
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "RADOM", false}};
        core::zbuduj_tab_s();
        r.NR_SKLEPU = 1;
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        auto home = dir_ / "S_1";
        std::filesystem::create_directories(home);
        for (const char* t : {"XX{n}", "DOWODY", "OB{n}", "MA{n}"})
            store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {1, false, false}, "SKL01");
        ustaw("XX1", {{"DATAR", "20240310"}});
        dopisz("MA1", {{"KOD", "    1"}, {"NAZWA", "MLEKO"}, {"VAT", "23"}, {"JEDNOSTKA", "SZT"}},
               {{"ILOSCP2", 10}, {"ILOSCK1", 8}, {"CENA_ID", 3}, {"CENA_IZ", 2}});
        dopisz("DOWODY",
               {{"DATA", "20240301"}, {"RO", "p"}, {"KONTRAHENT", "DOST1"}, {"NUMER", "FV1"}, {"DOWOD", "  1"}},
               {{"TOWARY_D", 24}, {"TOWARY_Z", 16}});
        // The "s" document of SPIS dated 03-10 with number 7 is the stocktaking that the printouts
        // report, hence the "DO PASKA NR 7" line.
        dopisz("DOWODY",
               {{"DATA", "20240310"}, {"RO", "s"}, {"KONTRAHENT", "SPIS "}, {"NUMER", "7"}, {"DOWOD", "  1"}},
               {{"TOWARY_D", 30}, {"TOWARY_Z", 20}});
        dopisz("OB1",
               {{"KOD", "    1"}, {"DATA", "20240310"}, {"RO", "s"}, {"TRESC", "SPIS "}, {"DOWOD", "  1"},
                {"VAT", "23"}, {"LP", "0001"}},
               {{"ILOSC", 10}, {"CENA_Z", 2}, {"CENA_D", 3}});
        // The printer starts as an empty file, and opening an ofstream on it truncates it again.
        drukarka_ = dir_ / "drukarka.prn";
        std::ofstream(drukarka_).flush();
        r.DRUKARKA_PORT = drukarka_.string();
    }
    void ustaw(const char* tabela, std::initializer_list<std::pair<const char*, const char*>> teksty) {
        auto t = xbase::Table::open(dir_ / "S_1" / (std::string(tabela) + ".DBF"), {false}).table;
        t->go_top();
        for (auto [f, v] : teksty) t->set_raw(t->field_or_throw(f), v);
        t->close();
    }
    void dopisz(const char* tabela, std::initializer_list<std::pair<const char*, const char*>> teksty,
                std::initializer_list<std::pair<const char*, double>> liczby) {
        auto t = xbase::Table::open(dir_ / "S_1" / (std::string(tabela) + ".DBF"), {false}).table;
        t->append_blank();
        for (auto [f, v] : teksty) t->set_text(t->field_or_throw(f), v);
        for (auto [f, v] : liczby) t->set_number(t->field_or_throw(f), v);
        t->close();
    }
    std::string wydruk() {
        std::ifstream f(drukarka_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::ofstream(drukarka_, std::ios::trunc).flush();
        return text::mazovia_to_utf8(s.str());
    }
    std::filesystem::path drukarka_;
};

TEST_F(ZirezuRemanent, PrintoutsAndSettlementThroughTheMenu) {
    // item 5: by pages, in full, fast (the one shop is taken without a list)
    klawisze().parse("{wait 1}{Enter}{Enter}{Enter}");
    wykonaj(podmenu(3), 5);
    std::string w = wydruk();
    EXPECT_NE(w.find("STAN REMANENTOWY TOWARÓW NA DZIEŃ 2024.03.10"), std::string::npos) << w;
    EXPECT_NE(w.find("DO PASKA NR 7"), std::string::npos) << w;
    EXPECT_NE(w.find("ROZLICZENIE VAT"), std::string::npos);

    // item 6: the count 30.00 against the books 24.00
    std::string e;
    klawisze().parse("{wait 1}").then([&] { e = ekran(); }).parse("{F10}");
    wykonaj(podmenu(3), 6);
    EXPECT_NE(e.find("ROZLICZENIE INWENTARYZACJI Z DNIA 2024.03.10"), std::string::npos) << e;
    // The surplus is the count 30.00 less the books 24.00 = 6.00, with no shortage.
    EXPECT_NE(e.find(" NADWYŻKI           │          6.00│          0.00│          6.00"), std::string::npos) << e;

    // item 7: the differences printout after its question
    klawisze().parse("{wait 1}T");
    wykonaj(podmenu(3), 7);
    w = wydruk();
    EXPECT_NE(w.find("RÓŻNICE ILOŚCIOWE Z DNIA 2024.03.10"), std::string::npos) << w;
    EXPECT_NE(w.find("|    1|MLEKO"), std::string::npos) << w;
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

}  // namespace
}  // namespace torva::zirezu::testing
