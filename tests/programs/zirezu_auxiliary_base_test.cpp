// The quick goods card from the auxiliary barcode base MA_2, as the card
// browsers and the delivery entry call it with the shop's cards open under
// "MA" and MA_2 open.
#include "tests/programs/zirezu_fixture.h"

#include "catalogue/auxiliary_base.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuBazaPomocnicza : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("G");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        for (const char* t : {"ZAKRES", "MA_2"}) store::create_table(dir_, *store::find_table(store::Home::Root, t), chain);
        std::filesystem::create_directories(dir_ / "S_1");
        for (const char* t : {"MA{n}", "KODY", "KODY_ZW"})
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain, {1, false, false});
        xbase::TableOptions wylacznie;
        wylacznie.shared = false;
        auto z = xbase::Table::open(dir_ / "ZAKRES.DBF", wylacznie).table;
        z->go_top();
        z->set_number(z->field_or_throw("GRANICA"), 4000);
        z->close();
        dopisz("MA_2.DBF", {{"KOD_KASA", "5900000000015"}, {"NAZWA", "MLEKO 2%"}, {"SKROT_2", "mleko łaciate"}, {"VAT", "7"},
                            {"JEDNOSTKA", "L"}, {"NUMER", "7"}, {"GRUPA", "3"}, {"GRAM", "1.000L"}, {"JAK", "S"}});
        dopisz("MA_2.DBF", {{"KOD_KASA", "5900000000022"}, {"NAZWA", "SER"}, {"VAT", "7"}});  // no group
        core::ZMIENNE(1);
    }
    void dopisz(const std::string& plik, std::initializer_list<std::pair<const char*, std::string>> pola) {
        auto t = xbase::Table::open(dir_ / plik).table;
        ASSERT_TRUE(t) << plik;
        t->append_blank();
        for (auto& [n, v] : pola) t->set_text(t->field_or_throw(n), text::utf8_to_mazovia(v));
        t->close();
    }
    std::vector<std::vector<std::string>> wiersze(const std::string& plik, std::initializer_list<const char*> pola) {
        std::vector<std::vector<std::string>> out;
        auto t = xbase::Table::open(dir_ / plik).table;
        for (t->go_top(); !t->eof(); t->skip()) {
            std::vector<std::string> w;
            for (const char* n : pola) w.push_back(text::mazovia_to_utf8(core::ALLTRIM(t->text(t->field_or_throw(n)))));
            out.push_back(w);
        }
        return out;
    }
    // The caller's tables: the shop's cards as "MA", and MA_2.
    static void otworz() {
        core::nowe_obszary();
        core::OpcjeOtwarcia o;
        o.alias = "MA";
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF("S_1/MA1", true, 5, o));
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF("MA_2", true, 5));
    }
};

// What the entry refuses without showing anything, or with its message.
TEST_F(ZirezuBazaPomocnicza, EntriesThatCannotMakeACardAreRefused) {
    struct Przypadek {
        const char* nazwa;
        const char* kod;
        bool zmiana_vat;
        const char* data_dokumentu;
        const char* komunikat;  // nullptr: nothing shown
    } przypadki[] = {
        {"barcode shorter than 8", "5900000", false, "", nullptr},
        {"barcode not in MA_2", "5900000000039", false, "", nullptr},
        {"document before the VAT change", "5900000000015", true, "20101231", "z datą większą od 2010.12.31."},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        otworz();
        core::rs().ZMIANA_VAT = p.zmiana_vat;
        bool widziany = false;
        if (p.komunikat)
            klawisze().then([&] { widziany = widac(p.komunikat) && widac("Wykonano konwersję stawek VAT !"); }).parse("{wait 10}{Enter}");
        EXPECT_FALSE(catalogue::DOPISZ2_KOD(p.kod, false, p.data_dokumentu));
        if (p.komunikat) {
            EXPECT_TRUE(widziany) << ekran();
        }
        EXPECT_TRUE(klawisze().empty());
        core::nowe_obszary();
    }
    EXPECT_TRUE(wiersze("S_1/MA1.DBF", {"KOD"}).empty());
}

// F2 makes the card with the next code of the shop (at least the boundary
// + 1) and its barcode pair; an entry without a group is refused first.
TEST_F(ZirezuBazaPomocnicza, F2MakesTheCardWithTheNextCodeAndItsPair) {
    dopisz("S_1/MA1.DBF", {{"KOD", "12"}});
    otworz();
    bool bez_grupy = false;
    klawisze().parse("{F2}").then([&] { bez_grupy = widac("UZUPEŁNIJ GRUPĘ TOWAROWĄ"); }).parse("{wait 10}{Enter}{F10}");
    EXPECT_FALSE(catalogue::DOPISZ2_KOD("5900000000022", false));
    EXPECT_TRUE(bez_grupy) << ekran();

    bool pokazany = false;
    klawisze()
        .then([&] { pokazany = widac("TOWAR") && widac("MLEKO 2%") && widac(" 1.000 L.") && widac("SZTUKI"); })
        .parse("{F2}");
    EXPECT_TRUE(catalogue::DOPISZ2_KOD("5900000000015", false));
    EXPECT_TRUE(pokazany) << ekran();
    core::nowe_obszary();
    EXPECT_EQ(wiersze("S_1/MA1.DBF", {"KOD", "KOD_KASA", "NAZWA", "SKROT_2", "NUMER", "GRAM", "JAK", "K_1"}),
              (std::vector<std::vector<std::string>>{{"12", "", "", "", "", "", "", ""},
                                                     {"4001", "5900000000015", "MLEKO 2%", "mleko łaciat", "7", "1.000L", "S", ""}}));
    EXPECT_EQ(wiersze("S_1/KODY.DBF", {"KOD_Z", "KOD_K"}),
              (std::vector<std::vector<std::string>>{{"4001", "5900000000015"}}));
}

// Another shop: the first freed code above the boundary, flags for the
// registers; no room above the register's limit.
TEST_F(ZirezuBazaPomocnicza, AnotherShopTakesAFreedCodeAndMarksTheRegisters) {
    core::rs().INNY_SKLEP = true;
    std::filesystem::copy_file(dir_ / "ZAKRES.DBF", dir_ / "S_1/ZAKRES.DBF");  // its own boundary
    for (const char* k : {"3990", "4003"}) dopisz("S_1/KODY_ZW.DBF", {{"KOD", k}});
    otworz();
    klawisze().parse("{F2}");
    EXPECT_TRUE(catalogue::DOPISZ2_KOD("5900000000015", true));
    core::nowe_obszary();
    auto w = wiersze("S_1/MA1.DBF", {"KOD", "K_1", "K_5", "K_6"});
    EXPECT_EQ(w, (std::vector<std::vector<std::string>>{{"4003", "2", "2", ""}}));

    // The freed list is used up now.
    dopisz("S_1/MA1.DBF", {{"KOD", "20479"}});
    otworz();
    bool brak = false;
    klawisze().parse("{F2}").then([&] { brak = widac("BRAK MIEJSCA NA KOD W KASIE"); }).parse("{wait 10}{Enter}");
    EXPECT_FALSE(catalogue::DOPISZ2_KOD("5900000000015", true));
    EXPECT_TRUE(brak) << ekran();
}

// F8: the corrected entry goes back into MA_2; the register name takes its
// register form when the cursor comes to it, and the group of the rate is
// taken from the group register with its register group and sold-by mark.
TEST_F(ZirezuBazaPomocnicza, F8StoresTheCorrectedEntry) {
    store::Chain chain;
    store::create_table(dir_, *store::find_table(store::Home::Root, "GRUPY"), chain);
    dopisz("GRUPY.DBF", {{"NUMER", "9"}, {"PELNA_NAZ", "NABIAL"}, {"VAT", "7"}, {"JAK", "C"}, {"GRUPA", "4"}});
    otworz();
    // The grammage's unit is confirmed when the form is saved.
    klawisze().parse("{F8}{Ctrl+Y}MLEKO UHT{Enter}{Enter}{Enter}{Enter}{PgDn}{Enter}{F10}");
    EXPECT_FALSE(catalogue::DOPISZ2_KOD("5900000000015", false));
    EXPECT_TRUE(klawisze().empty());
    core::nowe_obszary();
    auto w = wiersze("MA_2.DBF", {"NAZWA", "SKROT_2", "NUMER", "GRUPA", "JAK", "GRAM"});
    const std::string skrot =
        text::mazovia_to_utf8(core::ALLTRIM(core::DOSTOSUJ_NAZWE(text::utf8_to_mazovia("mleko łaciat"))));
    EXPECT_NE(skrot, "mleko łaciat");
    EXPECT_EQ(w[0], (std::vector<std::string>{"MLEKO UHT", skrot, "9", "4", "C", "1.000L"}));
}

}  // namespace
}  // namespace torva::zirezu::testing
