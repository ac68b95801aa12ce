// Goods groups: the register group number, the number check, the register
// editor, the renumbering of the common base with its bounded wait, the VAT
// rate and stock limits carried to the cards, and the sales in a group.
#include "catalogue/groups.h"

#include "console/keys.h"
#include "core/table_access.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/core/holder.h"

namespace torva::catalogue::testing {
namespace {

using namespace torva::text::literals;

class Grupy : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        core::rs().TAB_VATU.stawki = {"23", "8", "5", "4"};
    }
    void grupa(const char* numer, const char* nazwa, const char* vat, const char* jak = "S") {
        dopisz("GRUPY.DBF", {{"NUMER", numer}, {"PELNA_NAZ", nazwa}, {"VAT", vat}, {"JAK", jak}});
    }
};

TEST_F(Grupy, TheRegisterGroupNumberByRateAndSaleKind) {
    struct {
        const char* vat;
        const char* jak;
        std::optional<std::string> grupa;
    } przypadki[] = {
        {"23", "S", " 1"}, {"8", "S", " 2"},  {" 8", "s", " 2"}, {"0", "S", " 3"},          {"5", "W", "12"},
        {"4", "S", " 5"},  {"ZW", "S", " 6"}, {"ZW", "W", "14"}, {"7", "S", std::nullopt}, {"", "S", std::nullopt},
    };
    for (const auto& p : przypadki) EXPECT_EQ(grupa_kasy(p.vat, p.jak), p.grupa) << p.vat << p.jak;
}

TEST_F(Grupy, AGroupNumberIsCarriedOnce) {
    grupa("1", "NABIAŁ", "23");
    grupa("2", "PIECZYWO", "8");
    core::obszary().select(0);
    ASSERT_TRUE(core::OTWORZ_DBF("GRUPY", true, 5));
    xbase::Table* g = core::obszary().table();
    g->go(1);
    EXPECT_FALSE(D_NUMER("  ", true));
    EXPECT_TRUE(pokazano("Wpisz Nr grupy towarów"));
    EXPECT_FALSE(D_NUMER("2", true));
    EXPECT_TRUE(pokazano("Ten Nr jest wykorzystany"));
    EXPECT_TRUE(D_NUMER("3", true));
    EXPECT_TRUE(D_NUMER("1", false));   // its own number
    EXPECT_FALSE(D_NUMER("2", false));  // another group's
    // A number is one number whatever its form, as the register's tag keys it.
    for (const char* inna_forma : {"02", "002", "  2", " 2 "}) EXPECT_FALSE(D_NUMER(inna_forma, true)) << inna_forma;
    EXPECT_TRUE(D_NUMER("20", true));
    EXPECT_EQ(g->recno(), 1u);
}

// A group renumbered takes every card that holds its number, in whatever
// form the card holds it; another number that merely contains it stays.
TEST_F(Grupy, RenumberingTakesTheCardsOfEveryFormOfTheNumber) {
    for (const char* n : {"1", "01", "  1", "001", "10", "11"}) dopisz("MA.DBF", {{"KOD", "4001"}, {"NUMER", n}});
    auto zostawione = przenumeruj_karty("1", "7");
    ASSERT_TRUE(zostawione);
    EXPECT_TRUE(zostawione->empty());
    std::vector<std::string> numery;
    for (auto& r : rekordy("MA.DBF", {"NUMER"})) numery.push_back(r["NUMER"]);
    EXPECT_EQ(numery, (std::vector<std::string>{"7", "7", "7", "7", "10", "11"}));
}

TEST_F(Grupy, ANewGroupInTheRegister) {
    // The register opens on its empty last line with the fields open.
    klawisze().parse("5{Enter}{wait 100}napoje{Enter}23S{Enter}{Enter}{Enter}{Esc}{F10}");
    rejestracja_grup();
    auto r = rekordy("GRUPY.DBF", {"NUMER", "PELNA_NAZ", "VAT", "JAK", "GRUPA"});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (Pola{{"NUMER", "5"}, {"PELNA_NAZ", "NAPOJE"}, {"VAT", "23"}, {"JAK", "S"}, {"GRUPA", "1"}}));
    // A rate outside the table is refused with a beep; Esc there stores nothing.
    session_->backend().clear_sounds();
    klawisze().parse("{Esc}{Down}6{Enter}soki{Enter}7{Enter}{Esc}{Esc}");
    rejestracja_grup();
    EXPECT_FALSE(session_->backend().sounds().empty());
    EXPECT_EQ(rekordy("GRUPY.DBF", {"NUMER"}).size(), 1u);
}

TEST_F(Grupy, ARegisterWithoutMarginIsUpgradedKeepingItsGroups) {
    std::filesystem::remove(dir_ / "GRUPY.DBF");
    std::filesystem::remove(dir_ / "GRUPY.CDX");
    xbase::Table::create(dir_ / "GRUPY.DBF", {{"NUMER", 'C', 3, 0}, {"NAZWA", 'C', 9, 0}, {"GRUPA", 'C', 2, 0},
                                               {"VAT", 'C', 2, 0}, {"PELNA_NAZ", 'C', 24, 0}, {"STER", 'C', 1, 0},
                                               {"JAK", 'C', 1, 0}})
        .table->close();
    grupa("1", "NABIAŁ", "23");
    klawisze().parse("{Esc}{F10}");
    rejestracja_grup();
    auto t = xbase::Table::open(dir_ / "GRUPY.DBF", {true, true});
    EXPECT_GE(t.table->field_index("MARZA"), 0);
    EXPECT_EQ(t.table->record_count(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "GRUPY.DB"));
}

TEST_F(Grupy, RenumberingTheCommonBaseNamesTheCardsItCouldNotLock) {
    for (const char* k : {"4001", "4002", "4003"}) dopisz("MA.DBF", {{"KOD", k}, {"NUMER", "1"}, {"NAZWA", k}});
    dopisz("MA.DBF", {{"KOD", "4004"}, {"NUMER", "2"}, {"NAZWA", "INNA"}});
    // Another station holds card 4002.
    core::testing::Holder inny([&] {
        auto t = xbase::Table::open(dir_ / "MA.DBF", {true, false});
        t.table->go(2);
        bool ok = t.table->lock_record() == xbase::LockStatus::Ok;
        t.table.release();  // kept open (and locked) until the process ends
        return ok;
    });
    // The bounded wait ends in the lock dialogue; "N" gives the card up.
    klawisze().parse("{wait 6000}N");
    auto zostawione = przenumeruj_karty("1", "7");
    ASSERT_TRUE(zostawione);
    EXPECT_EQ(*zostawione, std::vector<std::string>{"4002"});
    auto r = rekordy("MA.DBF", {"KOD", "NUMER"});
    EXPECT_EQ(r[0]["NUMER"], "7");
    EXPECT_EQ(r[1]["NUMER"], "1");
    EXPECT_EQ(r[2]["NUMER"], "7");
    EXPECT_EQ(r[3]["NUMER"], "2");
}

TEST_F(Grupy, ACorrectedNumberAndRateReachTheCards) {
    grupa("1", "NABIAŁ", "23");
    dopisz("MA.DBF", {{"KOD", "4001"}, {"NUMER", "1"}, {"VAT", "23"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "4001"}, {"NUMER", "3"}, {"VAT", "23"}, {"K_1", "2"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "4002"}, {"NUMER", "3"}, {"VAT", "8"}});
    // F8 on the group: number 3, rate 8, and "T" to carry the rate over.
    klawisze().parse("{Esc}{Up}{F8}3{Enter}{wait 100}{Enter}8 {Enter}{Enter}{Enter}{Enter}T{Esc}");
    rejestracja_grup();
    auto g = rekordy("GRUPY.DBF", {"NUMER", "VAT", "GRUPA"});
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0], (Pola{{"NUMER", "3"}, {"VAT", "8"}, {"GRUPA", "2"}}));
    auto ma = rekordy("MA.DBF", {"NUMER", "VAT"});
    EXPECT_EQ(ma[0], (Pola{{"NUMER", "3"}, {"VAT", "8"}}));
    auto sklep = rekordy("S_1/MA1.DBF", {"KOD", "VAT", "K_1", "K_2", "K_5", "K_6"});
    EXPECT_EQ(sklep[0], (Pola{{"KOD", "4001"}, {"VAT", "8"}, {"K_1", "2"}, {"K_2", "1"}, {"K_5", "1"}, {"K_6", ""}}));
    EXPECT_EQ(sklep[1], (Pola{{"KOD", "4002"}, {"VAT", "8"}, {"K_1", ""}, {"K_2", ""}, {"K_5", ""}, {"K_6", ""}}));
}

TEST_F(Grupy, StockLimitsFollowTheGroupUnlessTheCardHasItsOwn) {
    core::rs().WG_ROTACJI = true;
    dopisz("S_1/MA1.DBF", {{"KOD", "1"}, {"NUMER", "4"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "2"}, {"NUMER", "4"}, {"MINIMUM", "3"}, {"MAXIMUM", "9"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "3"}, {"NUMER", "4"}, {"MINIMUM", "5"}, {"MAXIMUM", "20"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "4"}, {"NUMER", "5"}});
    ZAMIEN_MIN("4", 3, 9, 7, 14);
    auto r = rekordy("S_1/MA1.DBF", {"MINIMUM", "MAXIMUM"});
    EXPECT_EQ(r[0], (Pola{{"MINIMUM", "7"}, {"MAXIMUM", "14"}}));
    EXPECT_EQ(r[1], (Pola{{"MINIMUM", "7"}, {"MAXIMUM", "14"}}));
    EXPECT_EQ(r[2], (Pola{{"MINIMUM", "5"}, {"MAXIMUM", "20"}}));
    EXPECT_EQ(r[3], (Pola{{"MINIMUM", ""}, {"MAXIMUM", ""}}));
    // Without the switch nothing moves.
    core::rs().WG_ROTACJI = false;
    ZAMIEN_MIN("4", 7, 14, 1, 2);
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"MINIMUM"})[0]["MINIMUM"], "7");
}

}  // namespace
}  // namespace torva::catalogue::testing
