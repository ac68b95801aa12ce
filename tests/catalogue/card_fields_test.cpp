// The field routines of the goods-card forms, on the headless console.
#include "catalogue/card_fields.h"

#include "console/keys.h"
#include "tests/catalogue/catalogue_fixture.h"

namespace torva::catalogue::testing {
namespace {

using core::Decimal;
using namespace torva::text::literals;
namespace key = console::key;

// The rows put in GRUPY give rate 23 two groups (1 and 3), rate 8 one (2) and rate 5 none; the
// GRUPA_STATYSTYCZNA tests below rely on these counts and on the JAK and GRUPA values of each row.
class PolaKarty : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        dopisz("GRUPY.DBF", {{"NUMER", "1"}, {"PELNA_NAZ", std::string("NABIAŁ"_mz)}, {"VAT", "23"}, {"JAK", "S"}, {"GRUPA", " 1"}});
        dopisz("GRUPY.DBF", {{"NUMER", "2"}, {"PELNA_NAZ", "PIECZYWO"}, {"VAT", "8"}, {"JAK", "s"}, {"GRUPA", " 2"}});
        dopisz("GRUPY.DBF", {{"NUMER", "3"}, {"PELNA_NAZ", "SERY"}, {"VAT", "23"}, {"JAK", "W"}, {"GRUPA", " 9"}});
        otworz("GRUPY");
    }
    void otworz(const std::string& plik) {
        core::obszary().select(0);
        // ASSERT_TRUE in a void helper only returns from the helper, so a failed open is reported
        // but the calling test goes on.
        ASSERT_TRUE(core::OTWORZ_DBF(plik, true, 5));
    }
    // Reads GRUPY by alias and trims the value, so it shows the group record that the routine
    // under test left current, whatever area is selected.
    std::string numer_grupy() {
        xbase::Table* g = core::obszary().table("GRUPY");
        return core::ALLTRIM(g->text(g->field_or_throw("NUMER")));
    }
};

// Each row gives the name typed, the old-format flag, the name expected after the check and the
// result. For example, "ser--żółty  " comes back as "SER ŻÓŁTY   " with the same length and false.
// The row "MLEKO 2     " shows that a name already normalised passes unchanged.
TEST_F(PolaKarty, RegisterNamesAreNormalisedOnce) {
    struct {
        const char* nazwa;
        bool stara;
        const char* po;
        bool wynik;
    } przypadki[] = {
        {"Mleko 2%    ", false, "MLEKO 2     ", false},
        {"MLEKO 2     ", false, "MLEKO 2     ", true},
        {"ser--żółty  ", false, "SER ŻÓŁTY   ", false},
        {"mleko=2%          ", true, "MLEKO 2%          ", false},
        {"MLEKO 2%          ", true, "MLEKO 2%          ", true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Clears the sounds on each pass, so the check of a rejected name sees only that case's
        // beeps.
        session_->backend().clear_sounds();
        std::string n = text::utf8_to_mazovia(p.nazwa);
        EXPECT_EQ(SPRAWDZ_SKROT(n, p.stara), p.wynik);
        EXPECT_EQ(n, text::utf8_to_mazovia(p.po));
        // Only rejected names are checked for sounds; the accepted rows make no claim about
        // silence.
        if (!p.wynik) {
            EXPECT_EQ(session_->backend().sounds(), (std::vector<std::pair<int, int>>{{300, 1}, {1000, 1}}));
        }
    }
}

// The rows show that blanks around a rate are ignored (" 8", "5 ") and that "0" and "ZW" pass
// though they are not in the table. "4" passes only with flaga set, while "7" and "" fail with the
// message.
TEST_F(PolaKarty, VatTextsOfTheCurrentRates) {
    core::rs().TAB_VATU.stawki = {"23", "8", "5", "4"};
    struct {
        const char* vat;
        bool flaga;
        bool wynik;
    } przypadki[] = {
        {" 8", false, true}, {"23", false, true}, {"0", false, true}, {"ZW", false, true}, {"5 ", false, true},
        {"4", false, false}, {"4", true, true},   {"7", false, false}, {"", false, false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.vat);
        core::rs().TAB_VATU.flaga = p.flaga;
        // The screen log is cleared on each pass, so the message check sees only this case.
        zapomnij();
        EXPECT_EQ(SPR_V(p.vat), p.wynik);
        EXPECT_EQ(pokazano("Brak poprawnej stawki VAT !"), !p.wynik);
    }
    // With Up as the last key, the invalid "7" passes: moving back up the form skips the check.
    session_->console().set_last_key(key::Up);
    EXPECT_TRUE(SPR_V("7"));
}

TEST_F(PolaKarty, EmptyFieldsAndShortNames) {
    EXPECT_FALSE(PELNY("   "));
    EXPECT_TRUE(pokazano("Pole nie może pozostać puste"));
    EXPECT_TRUE(PELNY("X"));
    // The empty short name is filled from the start of the full name and cut to the 12 characters
    // of the buffer; a short name that is not blank is left alone.
    std::string skrot(12, ' ');
    EXPECT_TRUE(U_SKROT("CZEKOLADA GORZKA 100G", skrot));
    EXPECT_EQ(skrot, "CZEKOLADA GO");
    skrot = "WLASNY      ";
    U_SKROT("INNA", skrot);
    EXPECT_EQ(skrot, "WLASNY      ");
}

TEST_F(PolaKarty, TheStatisticalGroupOfTheRate) {
    Decimal marza;
    std::string jak;
    // One group of the rate: taken at once, no list, no key read.
    EXPECT_FALSE(GRUPA_STATYSTYCZNA("8", marza, 3, 10, "", jak));
    EXPECT_EQ(numer_grupy(), "2");
    EXPECT_EQ(jak, "SZTUKI");
    // The chosen group's name is written at row 3, column 10.
    EXPECT_EQ(session_->text(3, 10, 8), "PIECZYWO");
    // Two: the list opens on the current group; the other is picked.
    klawisze().parse("{Down}{Enter}");
    EXPECT_FALSE(GRUPA_STATYSTYCZNA("23", marza, 3, 10, "1", jak));
    EXPECT_EQ(numer_grupy(), "3");
    EXPECT_EQ(jak, "CZĘŚCI"_mz);
    // A typed number finds its group.
    klawisze().parse("1{Enter}{Enter}");
    // The return value is not checked here; only the group found by the typed number is.
    GRUPA_STATYSTYCZNA("23", marza, 3, 10, "3", jak);
    EXPECT_EQ(numer_grupy(), "1");
    EXPECT_EQ(jak, "SZTUKI");
    // Esc leaves the list and abandons the form.
    klawisze().parse("{Esc}");
    EXPECT_FALSE(GRUPA_STATYSTYCZNA("23", marza, 3, 10, "1", jak));
    // The Esc that closed the list is pushed back as a pending key, so the form that called the
    // routine also ends.
    EXPECT_TRUE(session_->console().key_waiting());
    EXPECT_EQ(session_->console().wait_key(0), key::Esc);
    // Esc as the last key ends the picker at once.
    EXPECT_TRUE(GRUPA_STATYSTYCZNA("23", marza, 3, 10, "1", jak));
    // No group of the rate: the message, and the form is abandoned.
    session_->console().set_last_key(0);
    EXPECT_TRUE(GRUPA_STATYSTYCZNA("5", marza, 3, 10, "", jak));
    EXPECT_TRUE(pokazano("ze stawką 5"));
    EXPECT_EQ(session_->console().wait_key(0), key::Esc);
}

TEST_F(PolaKarty, TheSupplierGivesTheMargin) {
    // Runs only while GRUPY from SetUp is still open; the margin comes from the current DOSTAWCA
    // record, which here is its only row.
    dopisz("DOSTAWCA.DBF", {{"SKROT", "ABC"}, {"MARZA", "25.50"}});
    otworz("DOSTAWCA");
    core::obszary().table("DOSTAWCA")->go_bottom();
    Decimal marza;
    std::string jak;
    GRUPA_STATYSTYCZNA("8", marza, 3, 10, "", jak);
    EXPECT_EQ(marza, *Decimal::parse("25.50"));
}

TEST_F(PolaKarty, PiecesOrPartsAndTheGrammageUnit) {
    std::string jak = "SZTUKI";
    struct {
        const char* klawisze;
        const char* wynik;
    } przypadki[] = {{"{Enter}", "SZTUKI"}, {"{Down}{Enter}", "CZĘŚCI"}, {"{Esc}", "CZĘŚCI"}};
    for (const auto& p : przypadki) {
        jak = "SZTUKI";
        klawisze().parse(p.klawisze);
        // The result is false in all three cases; as the rows show, Esc also leaves CZĘŚCI.
        EXPECT_FALSE(JAK_SPRZEDAWAC(jak));
        EXPECT_EQ(jak, text::utf8_to_mazovia(p.wynik)) << p.klawisze;
    }
    std::string j = "KG";
    // A negative value is refused. Zero is accepted at once and sets the unit to a blank. A
    // positive value opens a list, where two Downs pick "M ".
    EXPECT_FALSE(WSKAZ_JEDN(*Decimal::parse("-1"), j));
    EXPECT_TRUE(WSKAZ_JEDN(Decimal(), j));
    EXPECT_EQ(j, " ");
    j = "KG";
    klawisze().parse("{Down}{Down}{Enter}");
    EXPECT_TRUE(WSKAZ_JEDN(*Decimal::parse("0.5"), j));
    EXPECT_EQ(j, "M ");
}

TEST_F(PolaKarty, UnitsAndDepartments) {
    otworz("JEDNOSTK");
    std::string j = "SZT";
    klawisze().parse("{Down}{Enter}");
    EXPECT_FALSE(OKRESL_JED(j));
    EXPECT_EQ(j, "KG ");
    // Esc keeps the unit chosen before and queues an Esc for the form.
    klawisze().parse("{Esc}");
    OKRESL_JED(j);
    EXPECT_EQ(j, "KG ");
    EXPECT_EQ(session_->console().wait_key(0), key::Esc);

    // One department: taken at once and typed on.
    session_->console().set_last_key(0);
    std::string s;
    // With one department it is taken without a list, and its number is also queued as a typed
    // key.
    EXPECT_TRUE(OKRESL_STOISKO(s, 5, 10));
    EXPECT_EQ(s, "1");
    EXPECT_EQ(session_->console().wait_key(0), '1');
    // Two: the list until Enter.
    dopisz("STOISKA.DBF", {{"NR", "2"}, {"NAZWA", "WARZYWA"}});
    // The leading Esc does not close the list; only Enter ends it, here on department 2.
    klawisze().parse("{Esc}{Down}{Enter}");
    EXPECT_FALSE(OKRESL_STOISKO(s, 5, 10));
    EXPECT_EQ(s, "2");
    // No STOISKA.DBF at all: department 1.
    std::filesystem::remove(dir_ / "STOISKA.DBF");
    s.clear();
    EXPECT_TRUE(OKRESL_STOISKO(s, 5, 10));
    EXPECT_EQ(s, "1");
}

TEST_F(PolaKarty, RegisterNamesAndGroupOfAShopCardWithTheGroupChangeLogged) {
    core::rs().NAZWISKO_OPERATORA = "JAN KOWALSKI";
    dopisz("S_1/MA1.DBF", {{"KOD", "7"}, {"NAZWA", "SER GOUDA"}, {"VAT", "23"}, {"NUMER", "1"}, {"GRUPA", "1"}});
    otworz("S_1/MA1");
    core::obszary().table("MA1")->go(1);
    // The log file does not exist yet, so the first group change must create it.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ZM_GRUP.DBF"));
    // The first name starts from the card's name; the second is typed with a
    // "%" that the check turns into a blank once.
    klawisze().parse("{Enter}{wait 100}Gouda 45%{Enter}{wait 100}{Enter}{wait 100}{Down}{Enter}");
    W_KASIE();
    auto karta = rekordy("S_1/MA1.DBF", {"SKROT", "SKROT_2", "GRUPA", "NUMER"});
    EXPECT_EQ(karta[0], (Pola{{"SKROT", "SER GOUDA"}, {"SKROT_2", "GOUDA 45"}, {"GRUPA", "9"}, {"NUMER", "3"}}));
    auto log = rekordy("ZM_GRUP.DBF", {"VEDUV", "DATA", "TOWAR", "STARA_G", "NOWA_G", "GODZINA", "OPERATOR"});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (Pola{{"VEDUV", "1"}, {"DATA", "20261213"}, {"TOWAR", "SER GOUDA"}, {"STARA_G", "1"},
                            {"NOWA_G", "3"}, {"GODZINA", "08:00:00"}, {"OPERATOR", "JAN KOWALSKI"}}));
    // The same group again: nothing logged.
    klawisze().parse("{Enter}{wait 100}{Enter}{wait 100}{Enter}");
    // Keeping the same group writes no second log row.
    W_KASIE();
    EXPECT_EQ(rekordy("ZM_GRUP.DBF", {"NOWA_G"}).size(), 1u);
}

}  // namespace
}  // namespace torva::catalogue::testing
