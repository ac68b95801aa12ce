// The contractor register: symbol rules, the next contractor number, the
// registration of a contractor from the contractor window.
#include "catalogue/contractors.h"

#include "console/chooser.h"
#include "tests/catalogue/catalogue_fixture.h"

namespace torva::catalogue::testing {
namespace {

class Contractors : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        utworz("DOSTAWCA");
        core::obszary().select(0);
        core::OpcjeOtwarcia o;
        o.indeks = true;
        o.interaktywnie = false;
        ASSERT_TRUE(core::OTWORZ_DBF("DOSTAWCA", true, 1, o));
        t_ = core::obszary().table("DOSTAWCA");
        okno_kontrahentow() = {};
    }
    void kontrahent(const char* skrot, const char* nazwa, const char* symbol, const char* dzialka = "2") {
        core::obszary().select("DOSTAWCA");
        ASSERT_TRUE(core::APPEND_B(1));
        t_->set_text(t_->field_or_throw("SKROT"), skrot);
        t_->set_text(t_->field_or_throw("NAZWA"), nazwa);
        t_->set_text(t_->field_or_throw("SKROT_2"), symbol);
        t_->set_text(t_->field_or_throw("DZIALKA"), dzialka);
        core::ODBLOK("DOSTAWCA");
    }
    xbase::Table* t_ = nullptr;
};

TEST_F(Contractors, TheCharactersOfASymbol) {
    struct Przypadek {
        const char* symbol;
        bool dobry;
        const char* komunikat;
    };
    const Przypadek przypadki[] = {
        {"AB_1-", true, ""},   {"  AB ", true, ""},         {"", true, ""},
        {"A B", false, "\"SPACJA\" nie jest dopusczalna"},
        {"ABQ", false, "ten znak nie może być użyty"},
        {"ab", false, "ten znak nie może być użyty"},
        {"AB.1", false, "ten znak nie może być użyty"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.symbol);
        zapomnij();
        klawisze().parse("{Enter}");
        EXPECT_EQ(LEGALNE(p.symbol), p.dobry);
        EXPECT_EQ(pokazano(p.komunikat), true);
        if (p.dobry) {
            EXPECT_FALSE(pokazano("Naciśnij dowolny klawisz"));
        }
        klawisze() = {};
    }
}

TEST_F(Contractors, ASymbolHeldByAnotherContractorAndTheNextNumber) {
    // The register starts with the four special contractors (VEDUV, ZWROT, KOSZT, "SPIS ").
    EXPECT_EQ(nastepny_kontrahent(), "00001");
    kontrahent("00007", "HURTOWNIA A", "HURTA");
    const std::uint32_t hurta = t_->recno();
    kontrahent("00012", "HURTOWNIA B", "HURTB");
    EXPECT_EQ(nastepny_kontrahent(), "00013");
    t_->go(hurta);
    EXPECT_TRUE(DOBRY_SKROT("HURTA"));  // its own symbol
    zapomnij();
    klawisze().parse("{Enter}");
    EXPECT_FALSE(DOBRY_SKROT("HURTB"));
    EXPECT_TRUE(pokazano("Ten skrót posiada") && pokazano("HURTOWNIA B"));
    EXPECT_EQ(t_->recno(), hurta);
    klawisze().parse("{Enter}");
    EXPECT_FALSE(DOBRY_SKROT("HURTA", true));  // a new contractor may not take it
    EXPECT_TRUE(DOBRY_SKROT("NOWY", true));
}

// F2 in the window registers an external contractor: name, kind, symbol,
// then the full data, where F5 says that the function is not available while
// no registry look-up is installed (ZIREZU installs the invoicing's).
TEST_F(Contractors, F2RegistersAContractor) {
    kontrahent("00003", "ALFA", "ALFA", "1");
    t_->set_order("NAZWADOS");
    t_->go_top();
    laduj_okno_kontrahentow();
    auto& o = okno_kontrahentow();
    bool gus = false;
    klawisze()
        .parse("{F2}beta{Enter}{Down}{Enter}BETA{Enter}")
        .parse("{F5}{wait 1}")
        .then([&] { gus = pokazano("Funkcja niedostępna"); })
        .parse("{Enter}BETA SP. Z O.O.{Enter}RADOM{Enter}7960000000{Enter}")
        .parse("{Enter}");
    console::ListChooserOptions lo;
    lo.handler_fn = ODB;
    int wybor = console::list_chooser(console::Region{5, 2, 11, 30}, o.wiersze, lo);
    EXPECT_TRUE(gus);
    EXPECT_EQ(wybor, 1);
    t_->go(o.wybrany);
    EXPECT_EQ(core::ALLTRIM(t_->text(t_->field_or_throw("NAZWA"))), "BETA");
    EXPECT_EQ(t_->text(t_->field_or_throw("SKROT")), "00004");
    EXPECT_EQ(t_->record_count(), 6u);
    EXPECT_EQ(t_->text(t_->field_or_throw("DZIALKA")), "2");
    EXPECT_EQ(core::ALLTRIM(t_->text(t_->field_or_throw("SKROT_2"))), "BETA");
    EXPECT_EQ(core::ALLTRIM(t_->text(t_->field_or_throw("NAZWAODB"))), "BETA SP. Z O.O.");
    EXPECT_EQ(core::ALLTRIM(t_->text(t_->field_or_throw("NUMER"))), "7960000000");
}

// The window's keys: moving past its bottom reads the next contractor in,
// a letter finds the first name beginning with it, F8 corrects the name and
// the symbol, Enter on an external contractor without a tax number warns.
TEST_F(Contractors, TheWindowKeys) {
    for (const char* n : {"AGATA", "BOLEK", "CEZAR", "DOREK", "EWA", "FELEK", "GUCIO", "HENIO"})
        kontrahent(("0000" + std::string(1, n[0] - 'A' + '1')).c_str(), n, "", "1");
    kontrahent("00009", "ZENON", "ZEN");
    t_->set_order("NAZWADOS");
    t_->go_top();
    laduj_okno_kontrahentow();
    auto& o = okno_kontrahentow();
    EXPECT_NE(o.wiersze[0].find("AGATA"), std::string::npos);
    bool przewiniete = false, brak_nipu = false;
    klawisze()
        .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}")
        .then([&] { przewiniete = o.wiersze[0].find("BOLEK") != std::string::npos; })
        .parse("z")                                      // ZENON
        .parse("{F8}ZENEK{Enter}ZENO{Enter}")            // name and symbol corrected
        .parse("{Enter}{Esc}")                           // the full data box left as it was
        .parse("{Enter}{wait 1}")
        .then([&] { brak_nipu = pokazano("Brak zarejestrowanego") && pokazano("numeru NIP dostawcy"); })
        .parse("{Enter}");
    console::ListChooserOptions lo;
    lo.handler_fn = ODB;
    int wybor = console::list_chooser(console::Region{5, 2, 11, 30}, o.wiersze, lo);
    EXPECT_TRUE(przewiniete);
    EXPECT_TRUE(brak_nipu);
    EXPECT_EQ(wybor, 1);
    t_->go(o.wybrany);
    EXPECT_EQ(core::ALLTRIM(t_->text(t_->field_or_throw("NAZWA"))), "ZENEK");
    EXPECT_EQ(core::ALLTRIM(t_->text(t_->field_or_throw("SKROT_2"))), "ZENO");
}

}  // namespace
}  // namespace torva::catalogue::testing
