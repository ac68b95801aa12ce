// Main item 7: completing the common goods base from a shop.
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

using Pola = std::map<std::string, std::string>;

// Fixture with one shop, JEDEN, whose home S_1 holds MA1 and KODY beside the root tables MA, KODY,
// ZAKRES, GRUPY and DOSTAWCA; each test fills the tables through dopisz, runs main item 7 with
// uruchom and reads the outcome back with rekordy.
class ZirezuBaseCompletion : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("O");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        // Kept as a member so that a test can mark shops[0] computerised and create further shop
        // tables with the same chain.
        chain_.shops = {{1}};
        for (const char* t : {"MA", "KODY", "ZAKRES", "GRUPY", "DOSTAWCA"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain_);
        std::filesystem::create_directories(dir_ / "S_1");
        for (const char* t : {"MA{n}", "KODY"})
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain_, chain_.shops[0]);
        zarejestruj_akcje_programu();
    }
    void dopisz(const std::string& plik, const Pola& pola) {
        // The index is opened so that the appended record also enters the table's keys.
        auto t = xbase::Table::open(dir_ / plik, {.open_index = true}).table;
        ASSERT_EQ(t->append_blank(), xbase::LockStatus::Ok);
        for (const auto& [k, v] : pola) {
            int f = t->field_or_throw(k);
            // Numeric fields go through Decimal::parse, so a value such as "3.50" must parse, and
            // it is stored in the field's own width and decimals.
            if (t->fields()[f].type == 'N') core::Decimal::parse(v)->to_field(*t, f);
            else t->set_text(f, v);
        }
        t->close();
    }
    // The records of a table as "field=value" texts of the fields asked, trimmed.
    std::vector<std::string> rekordy(const std::string& plik, std::initializer_list<const char*> pola) {
        std::vector<std::string> out;
        auto t = xbase::Table::open(dir_ / plik).table;
        for (t->go_top(); !t->eof(); t->skip()) {
            std::string w;
            for (const char* f : pola) w += std::string(w.empty() ? "" : " ") + core::ALLTRIM(t->text(t->field_or_throw(f)));
            out.push_back(w);
        }
        return out;
    }
    void uruchom() {
        wykonaj(menu_glowne(), 7);
        // No keys are queued, so this holds only if the run never stops for input.
        EXPECT_TRUE(klawisze().empty());
    }
    store::Chain chain_;
};

TEST_F(ZirezuBaseCompletion, AnEmptyCommonBaseTakesTheShopsGoods) {
    dopisz("S_1/MA1.DBF", {{"KOD", "4100"}, {"KOD_KASA", "5901234123457"}, {"NAZWA", "MLEKO"}, {"CENA_D", "3.50"}});
    // BULKA has no barcode, and MA later shows "12 12": its own code becomes its register code.
    dopisz("S_1/MA1.DBF", {{"KOD", "12"}, {"NAZWA", "BULKA"}, {"CENA_D", "1.20"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "15"}, {"KOD_KASA", "290015"}, {"NAZWA", "SER NA WAGE"}, {"CENA_D", "20.00"}});
    // USLUGA does not appear in the common base afterwards.
    dopisz("S_1/MA1.DBF", {{"KOD", "5005"}, {"KOD_KASA", "5900000000000"}, {"NAZWA", "USLUGA"}, {"CENA_D", "5.00"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4100"}, {"KOD_K", "5901234123457"}, {"W_KASIE", " "}});
    // The second barcode of 4100, with its "d" flag, is carried to KODY under the new code 4002.
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4100"}, {"KOD_K", "9780201379624"}, {"W_KASIE", "d"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "15"}, {"KOD_K", "290015"}, {"W_KASIE", " "}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "5005"}, {"KOD_K", "5900000000000"}, {"W_KASIE", " "}});
    uruchom();
    // The first new common code with B = 4000 is 4002; the internal-code
    // cards follow as they are, with their code as the register code.
    EXPECT_EQ(rekordy("MA.DBF", {"KOD", "KOD_KASA", "NAZWA", "CENA_D1"}),
              (std::vector<std::string>{"4002 5901234123457 MLEKO 3.50", "12 12 BULKA 1.20", "15 15 SER NA WAGE 20.00"}));
    EXPECT_EQ(rekordy("KODY.DBF", {"KOD_Z", "KOD_K", "W_KASIE"}),
              (std::vector<std::string>{"4002 5901234123457 ", "4002 9780201379624 d"}));
}

TEST_F(ZirezuBaseCompletion, CodesSkipTheServicesAndKnownBarcodesOnlyTakeThePrice) {
    dopisz("MA.DBF", {{"KOD", "4999"}, {"KOD_KASA", "5901234123457"}, {"NAZWA", "MLEKO"}});
    dopisz("KODY.DBF", {{"KOD_Z", "4999"}, {"KOD_K", "5901234123457"}});
    // Known under another code: only the price of the shop's column changes.
    dopisz("S_1/MA1.DBF", {{"KOD", "4100"}, {"KOD_KASA", "5901234123457"}, {"NAZWA", "MLEKO 2"}, {"CENA_D", "3.10"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4100"}, {"KOD_K", "5901234123457"}});
    // KSIAZKA and OLOWEK are new to the common base and receive codes 5011 and 5012, in the shop's
    // order.
    dopisz("S_1/MA1.DBF", {{"KOD", "4200"}, {"KOD_KASA", "9780201379624"}, {"NAZWA", "KSIAZKA"}, {"CENA_D", "40.00"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4200"}, {"KOD_K", "9780201379624"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "4201"}, {"KOD_KASA", "4006381333931"}, {"NAZWA", "OLOWEK"}, {"CENA_D", "1.00"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4201"}, {"KOD_K", "4006381333931"}});
    uruchom();
    EXPECT_EQ(rekordy("MA.DBF", {"KOD", "NAZWA", "CENA_D1"}),
              (std::vector<std::string>{"4999 MLEKO 3.10", "5011 KSIAZKA 40.00", "5012 OLOWEK 1.00"}));
    EXPECT_EQ(rekordy("KODY.DBF", {"KOD_Z", "KOD_K"}),
              (std::vector<std::string>{"4999 5901234123457", "5011 9780201379624", "5012 4006381333931"}));
}

// A shop with nothing the common base lacks: said in a line, nothing added.
TEST_F(ZirezuBaseCompletion, NothingNewIsSaid) {
    dopisz("MA.DBF", {{"KOD", "4999"}, {"KOD_KASA", "5901234123457"}, {"NAZWA", "MLEKO"}});
    dopisz("KODY.DBF", {{"KOD_Z", "4999"}, {"KOD_K", "5901234123457"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "4100"}, {"KOD_KASA", "5901234123457"}, {"NAZWA", "MLEKO 2"}, {"CENA_D", "3.10"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4100"}, {"KOD_K", "5901234123457"}});
    bool powiedziano = false;
    // The message is checked on every presented screen, because it may be gone from the screen by
    // the time uruchom returns.
    session_->backend().on_present([&](const console::Screen&) {
        powiedziano = powiedziano || widac("Brak nowych towarów sklepu");
    });
    uruchom();
    // The callback captures powiedziano by reference, so it is removed before that local goes out
    // of scope.
    session_->backend().on_present({});
    EXPECT_TRUE(powiedziano) << ekran();
    EXPECT_EQ(rekordy("MA.DBF", {"KOD"}), std::vector<std::string>{"4999"});
}

// A computerised shop seeds an empty group register and a contractor
// register of at most 4 records (the special contractors stay out), once.
TEST_F(ZirezuBaseCompletion, AComputerisedShopSeedsGroupsAndContractors) {
    // The flag is set both in the shop list, whose table is then rebuilt, and in chain_, which the
    // shop tables created next are given.
    core::rs().LISTA_SKLEPOW[0].skomputeryzowany = true;
    core::zbuduj_tab_s();
    chain_.shops[0].computerised = true;
    for (const char* t : {"GRUPY", "DOSTAWCA"})
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain_, chain_.shops[0]);
    dopisz("S_1/GRUPY.DBF", {{"NUMER", "1"}, {"NAZWA", "NABIAL"}});
    for (const char* skrot : {"VEDUV", "KOSZT", "ZWROT", "SPIS ", "00001"})
        dopisz("S_1/DOSTAWCA.DBF", {{"SKROT", skrot}, {"NAZWA", std::string("SKLEP ") + skrot}});
    uruchom();
    // A second run must add nothing: the group register still has one record and the contractor
    // register five.
    uruchom();
    EXPECT_EQ(rekordy("GRUPY.DBF", {"NUMER", "NAZWA"}), (std::vector<std::string>{"1 NABIAL"}));
    auto dostawcy = rekordy("DOSTAWCA.DBF", {"SKROT", "NAZWA"});
    ASSERT_EQ(dostawcy.size(), 5u);
    EXPECT_EQ(dostawcy.back(), "00001 SKLEP 00001");
}

}  // namespace
}  // namespace torva::zirezu::testing
