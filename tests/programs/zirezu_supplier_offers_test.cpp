// The suppliers' offers on main item 8 (" WYZNACZONEGO TOWARU ": who
// supplies a barcode; " DOPUSZCZONE TOWARY ": the admitted goods of each
// supplier) and the delivery-file errors on main item 20.
#include "tests/programs/zirezu_fixture.h"

#include "core/key_functions.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

// Fixture for main items 8 and 20: the schema tables, a hand-built KTO and OD_KOGO, four suppliers
// and four offers shared by every test here.
class ZirezuOferty : public ZirezuTest {
protected:
    // The station, key functions and program actions are set before any table exists; the tables
    // are built after them.
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("G");
        core::zarejestruj_funkcje_kluczy();
        zarejestruj_akcje_programu();
        store::Chain chain;
        for (const char* t : {"MA", "KODY", "DOSTAWCA", "OD_KOGO", "LOG_DOST"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain);
        // The offers system's tables, with the mark column it may add.
        auto k = xbase::Table::create(dir_ / "KTO.DBF", {{"NUMER", 'C', 13, 0}, {"DOSTAWCA", 'C', 5, 0}, {"NAZWA", 'C', 30, 0}});
        // KTO's NUMER holds the digits of a DOSTAWCA row's NUMER (1112223344 for 111-222-33-44);
        // the tests expect supplier names to be reached through KTO with this tag.
        k.table->create_tag("KTO", "BEZ_KRESEK(NUMER)");
        k.table->create_tag("DOSTAWCA", "DOSTAWCA");
        k.table->close();
        // The schema's OD_KOGO and its index go first, so only the table below, with STER_1 and
        // its three tags, is left.
        fs::remove(dir_ / "OD_KOGO.DBF");
        fs::remove(dir_ / "OD_KOGO.CDX");
        auto o = xbase::Table::create(dir_ / "OD_KOGO.DBF", {{"KOD", 'C', 13, 0}, {"NAZWA", 'C', 30, 0}, {"DOSTAWCA", 'C', 5, 0},
                                                              {"CENA", 'N', 8, 2}, {"STER_1", 'C', 1, 0}});
        o.table->create_tag("KOD", "KOD + DOSTAWCA");
        o.table->create_tag("DOSTAWCA", "DOSTAWCA + NAZWA");
        // Orders a barcode's offers by price: for 5900000000015, B02 at 2.10 sorts before A01 at
        // 2.50, which both tests check.
        o.table->create_tag("CENA", "KOD + STR(CENA,8,2)");
        o.table->close();
        dostawca("HURT1", "HURTOWNIA ALFA", "111-222-33-44");
        dostawca("HURT2", "BETA SPOLKA", "555-666-77-88");
        dostawca("HURT3", "GAMMA BEZ OFERT", "999-000-11-22");  // in KTO, no offers
        dostawca("HURT4", "DELTA SPOZA KTO", "123-456-78-90");  // offers, not in KTO
        // KTO gives each supplier the code its offers use in OD_KOGO.DOSTAWCA; D04 has offers but
        // no KTO row.
        dopisz("KTO.DBF", {{"NUMER", "1112223344"}, {"DOSTAWCA", "A01"}, {"NAZWA", "ALFA W KTO"}});
        dopisz("KTO.DBF", {{"NUMER", "5556667788"}, {"DOSTAWCA", "B02"}, {"NAZWA", "BETA W KTO"}});
        dopisz("KTO.DBF", {{"NUMER", "9990001122"}, {"DOSTAWCA", "C03"}, {"NAZWA", "GAMMA W KTO"}});
        // The two offers on one barcode carry different STER_1 marks, which the second test finds
        // beside the supplier names.
        oferta("5900000000015", "MLEKO ALFA", "A01", "2.50", "*");
        oferta("5900000000015", "MLEKO BETA", "B02", "2.10", "Z");
        // A second A01 offer, so HURTOWNIA ALFA counts 2 offers and BETA SPOLKA 1 in the
        // admitted-goods list.
        oferta("5900000000022", "CHLEB ALFA", "A01", "3.00", "");
        oferta("5900000000039", "SER DELTA", "D04", "9.00", "");
        // Ties internal code 5001 to the offered barcode; the offers screen is expected to show
        // this name as NASZA NAZWA MLEKO 2%.
        dopisz("MA.DBF", {{"KOD", " 5001"}, {"KOD_KASA", "5900000000015"}, {"NAZWA", "MLEKO 2%"}});
    }
    void dostawca(const char* skrot, const char* nazwa, const char* nip) {
        dopisz("DOSTAWCA.DBF", {{"SKROT", skrot}, {"SKROT_2", skrot}, {"NAZWA", nazwa}, {"NUMER", nip}});
    }
    // The price goes in as text; dopisz turns it into a number because CENA is an 'N' field.
    void oferta(const char* kod, const char* nazwa, const char* dost, const char* cena, const char* ster) {
        dopisz("OD_KOGO.DBF", {{"KOD", kod}, {"NAZWA", nazwa}, {"DOSTAWCA", dost}, {"CENA", cena}, {"STER_1", ster}});
    }
    // Appends one row per call and sets each named field. The CDX is opened only when it exists,
    // so tagged tables keep their tags current. A failed ASSERT returns from this helper, not from
    // the test.
    void dopisz(const std::string& plik, const Pola& pola) {
        fs::path cdx = dir_ / plik;
        cdx.replace_extension(".CDX");
        auto t = xbase::Table::open(dir_ / plik, {true, false, fs::exists(cdx)});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        for (const auto& [k, v] : pola) {
            const int f = t.table->field_or_throw(k);
            // Numeric fields take std::stod of the text; every other field takes the text as
            // given.
            if (t.table->fields()[static_cast<std::size_t>(f)].type == 'N') t.table->set_number(f, std::stod(v));
            else t.table->set_text(f, v);
        }
        t.table->close();
    }
};

// A barcode's offers cheapest first with the supplier's name from the
// supplier table through KTO, and the name of the common base; an
// internal code and a barcode without offers.
TEST_F(ZirezuOferty, WhoSuppliesABarcode) {
    std::string krotki, oferty, brak;
    // The keys are queued before wykonaj runs item 8; each then captures the screen at that point
    // of the script.
    klawisze()
        .parse("{Enter}{wait 1}5001{Enter}{wait 1}")
        .then([&] { krotki = ekran(); })
        .parse("5900000000015{Enter}{wait 1}")
        .then([&] { oferty = ekran(); })
        .parse("5900000000046{Enter}{wait 1}")
        .then([&] { brak = ekran(); })
        .parse("{Enter}{wait 1}{Esc}{wait 1}{Esc}");
    wykonaj(menu_glowne(), 8);
    // an internal code is asked again without a look-up
    EXPECT_EQ(krotki.find("Brak oferty"), std::string::npos) << krotki;
    EXPECT_EQ(krotki.find("NASZA NAZWA"), std::string::npos) << krotki;
    const auto beta = oferty.find("5900000000015│ BETA SPOLKA          │ MLEKO BETA");
    // The second offer of a barcode is expected with its barcode column left blank.
    const auto alfa = oferty.find("             │ HURTOWNIA ALFA       │ MLEKO ALFA");
    ASSERT_NE(beta, std::string::npos) << oferty;
    ASSERT_NE(alfa, std::string::npos) << oferty;
    EXPECT_LT(beta, alfa);  // cheaper first
    EXPECT_NE(oferty.find("NASZA NAZWA MLEKO 2%"), std::string::npos) << oferty;
    // 5900000000046 has no offer in OD_KOGO.
    EXPECT_NE(brak.find("Brak oferty"), std::string::npos) << brak;
}

// Only suppliers in KTO with offers are admitted; a supplier's offers show
// the other suppliers of the highlighted barcode with their marks.
TEST_F(ZirezuOferty, TheAdmittedGoodsOfEachSupplier) {
    std::string dostawcy, towary;
    // Down selects the second choice of item 8, the suppliers with admitted goods.
    klawisze()
        .parse("{Down}{Enter}{wait 1}")
        .then([&] { dostawcy = ekran(); })
        .parse("{Enter}{wait 1}")  // BETA's offers, the first by name
        .then([&] { towary = ekran(); })
        .parse("{F10}{wait 1}{F10}{wait 1}{Esc}");
    wykonaj(menu_glowne(), 8);
    EXPECT_NE(dostawcy.find("BETA SPOLKA         │    1"), std::string::npos) << dostawcy;
    EXPECT_NE(dostawcy.find("HURTOWNIA ALFA      │    2"), std::string::npos) << dostawcy;
    // GAMMA has a KTO row but no offers, and DELTA has offers but no KTO row; neither is listed.
    EXPECT_EQ(dostawcy.find("GAMMA"), std::string::npos) << dostawcy;
    EXPECT_EQ(dostawcy.find("DELTA"), std::string::npos) << dostawcy;
    EXPECT_NE(towary.find("Tylko awaryjnie - jeli inni nie mają"), std::string::npos) << towary;
    const auto a = towary.find(" A BETA SPOLKA"), p = towary.find(" + HURTOWNIA ALFA");
    ASSERT_NE(a, std::string::npos) << towary;
    ASSERT_NE(p, std::string::npos) << towary;
    EXPECT_LT(a, p);  // cheapest first
}

// Main item 20: the log of a period with each error kind's text; the
// highest-price error names the difference; a period without errors.
TEST_F(ZirezuOferty, TheDeliveryErrorsOfAPeriod) {
    // Price 2.80 against offer 2.50 is the 0.30 difference expected on the second screen; HURT1 is
    // expected to show as HURTOWNIA ALFA.
    dopisz("LOG_DOST.DBF", {{"DATA", "20250302"}, {"DOWOD", "FV 12"}, {"DOSTAWCA", "HURT1"}, {"KOD", "5900000000015"},
                            {"NAZWA", "MLEKO"}, {"CENA", "2.80"}, {"C_OFERTA", "2.50"}, {"VEDUV", "SKL01"}, {"STER", "4"}});
    // Supplier NIKT has no DOSTAWCA row and is expected to show as BRAK.
    dopisz("LOG_DOST.DBF", {{"DATA", "20250301"}, {"DOWOD", "FV 11"}, {"DOSTAWCA", "NIKT "}, {"KOD", "123"},
                            {"NAZWA", "CHLEB"}, {"CENA", "3.00"}, {"VEDUV", "SKL01"}, {"STER", "2"}});
    // Dated April, outside the March period typed below.
    dopisz("LOG_DOST.DBF", {{"DATA", "20250401"}, {"DOWOD", "FV 13"}, {"DOSTAWCA", "HURT1"}, {"NAZWA", "POZA OKRESEM"},
                            {"STER", "1"}});
    std::string pierwszy, drugi, pusty;
    klawisze()
        .parse("2025030120250331{wait 1}")
        .then([&] { pierwszy = ekran(); })
        .parse("{Down}{wait 1}")
        .then([&] { drugi = ekran(); })
        .parse("{F10}{wait 1}");
    wykonaj(menu_glowne(), 20);
    EXPECT_NE(pierwszy.find(" 2025.03.01 BRAK  FV 11      SKL01 CHLEB                     BŁĘDNY KOD"), std::string::npos)
        << pierwszy;
    EXPECT_NE(pierwszy.find("NIEPOPRAWNY KOD KRESKOWY NA DYSKIETCE"), std::string::npos) << pierwszy;
    EXPECT_NE(pierwszy.find(" 2025.03.02 HURT1 FV 12      SKL01 MLEKO                     WYŻSZA CENA"), std::string::npos)
        << pierwszy;
    EXPECT_EQ(pierwszy.find("POZA OKRESEM"), std::string::npos) << pierwszy;
    EXPECT_NE(drugi.find("CENA WYŻSZA O 0.30 ZŁ. W STOSUNKU DO OFERTY"), std::string::npos) << drugi;
    EXPECT_NE(drugi.find("DOSTAWCA:HURTOWNIA ALFA"), std::string::npos) << drugi;

    // A period from May holds no log rows, which gives the no-errors message.
    klawisze().parse("20250501{Enter}{wait 1}").then([&] { pusty = ekran(); }).parse("{Enter}");
    wykonaj(menu_glowne(), 20);
    EXPECT_NE(pusty.find("BRAK BŁĘDÓW W DOSTAWACH"), std::string::npos) << pusty;
}

}  // namespace
}  // namespace torva::zirezu::testing
