// A shop card made from a common card for a shop: its code, its flags and
// its code pair.
#include "catalogue/codes.h"

#include "tests/catalogue/catalogue_fixture.h"

namespace torva::catalogue::testing {
namespace {

// Each case builds a new card for shop 1 from the common card 4001 and checks the code it gets,
// the flags it carries and its code pair.
class NowaKartaSklepu : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // The checks below expect the new shop card to take this card's barcode and name.
        dopisz("MA.DBF", {{"KOD", "4001"}, {"KOD_KASA", "5900000000015"}, {"NAZWA", "KAWA"}, {"VAT", "23"}});
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF("MA", true, 5));
        core::obszary().table("MA")->go(1);
    }
    // A shop card holding only a code and a name, enough to take up that code.
    void karta_sklepu(const char* kod) { dopisz("S_1/MA1.DBF", {{"KOD", kod}, {"NAZWA", "X"}}); }
};

TEST_F(NowaKartaSklepu, TheNextCodeAboveTheShopsHighestAndTheBoundary) {
    struct {
        const char* nazwa;
        std::vector<const char*> kody;
        bool inny;
        std::vector<const char*> zwolnione;
        const char* wynik;  // "" for none
    } przypadki[] = {
        {"one above the highest", {"12", "4100"}, false, {}, "4101"},
        {"at least B+1", {"12"}, false, {}, "4001"},
        {"codes above MAX_PLU do not count", {"4100", "30000"}, false, {}, "4101"},
        {"another shop: a freed code above B first", {"4100"}, true, {"3000", "4500"}, "4500"},
        {"another shop: past the register's limit", {"20479"}, true, {}, ""},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // MA1 is closed before its files are removed, so each case starts from empty shop tables.
        core::obszary().close(core::obszary().area_of("MA1"));
        for (const char* t : {"MA1", "KODY", "KODY_ZW"}) {
            std::filesystem::remove(dir_ / "S_1" / (std::string(t) + ".DBF"));
            std::filesystem::remove(dir_ / "S_1" / (std::string(t) + ".CDX"));
        }
        for (const char* t : {"MA{n}", "KODY", "KODY_ZW"}) utworz_w_sklepie(t, 1);
        for (const char* k : p.kody) karta_sklepu(k);
        for (const char* k : p.zwolnione) dopisz("S_1/KODY_ZW.DBF", {{"KOD", k}});
        // INNY_SKLEP switches to the rules where freed codes from KODY_ZW are used first and the
        // register's limit applies.
        core::rs().INNY_SKLEP = p.inny;
        zapomnij();
        // The call succeeds exactly when a code is expected; for example, codes 12 and 4100 give
        // 4101.
        EXPECT_EQ(DOPISZ3_KOD("5900000000015", "3", "1"), *p.wynik != 0);
        auto karty = rekordy("S_1/MA1.DBF", {"KOD", "KOD_KASA", "NAZWA", "NUMER", "GRUPA", "K_1", "K_5", "K_6"});
        // On refusal no card is appended and the full-register message is shown.
        if (!*p.wynik) {
            EXPECT_EQ(karty.size(), p.kody.size());
            EXPECT_TRUE(pokazano("BRAK MIEJSCA NA KOD W KASIE"));
            continue;
        }
        ASSERT_EQ(karty.size(), p.kody.size() + 1);
        EXPECT_EQ(karty.back(), (Pola{{"KOD", p.wynik}, {"KOD_KASA", "5900000000015"}, {"NAZWA", "KAWA"}, {"NUMER", "3"},
                                      {"GRUPA", "1"}, {"K_1", "2"}, {"K_5", "2"}, {"K_6", ""}}));
        auto pary = rekordy("S_1/KODY.DBF", {"KOD_Z", "KOD_K"});
        ASSERT_EQ(pary.size(), 1u);
        EXPECT_EQ(pary[0], (Pola{{"KOD_Z", p.wynik}, {"KOD_K", "5900000000015"}}));
        // Afterwards KODY_ZW is expected empty, so 3000, which lies below the boundary, is gone as
        // well as 4500.
        if (p.inny) {
            EXPECT_TRUE(rekordy("S_1/KODY_ZW.DBF", {"KOD"}).empty());
        }
    }
}

}  // namespace
}  // namespace torva::catalogue::testing
