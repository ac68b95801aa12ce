// The repairs of the goods cards: the start-up repair of the cards listed
// in BLEDY, and the code housekeeping of the service menu (submenu 18).
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"
#include "store/creator.h"
#include "store/schema.h"

#include <map>
#include <set>

namespace torva::zirezu::testing {
namespace {

class ZirezuNaprawy : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("P");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        for (const char* t : {"ZAKRES", "MA", "KODY", "BLEDY"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain);
        auto home = dir_ / "S_1";
        std::filesystem::create_directories(home);
        for (const char* t : {"MA{n}", "KODY", "KODY_ZW"})
            store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {1, false, false});
    }
    // Appends a record with the fields given as text.
    void dopisz(const std::string& plik, std::initializer_list<std::pair<const char*, std::string>> pola) {
        auto t = xbase::Table::open(dir_ / plik).table;
        ASSERT_TRUE(t) << plik;
        t->append_blank();
        for (auto& [n, v] : pola) {
            int f = t->field_or_throw(n);
            if (t->fields()[f].type == 'N')
                t->set_number(f, std::stod(v));
            else
                t->set_text(f, v);
        }
        t->close();
    }
    std::vector<std::vector<std::string>> wiersze(const std::string& plik, std::initializer_list<const char*> pola) {
        std::vector<std::vector<std::string>> out;
        auto t = xbase::Table::open(dir_ / plik).table;
        for (t->go_top(); !t->eof(); t->skip()) {
            std::vector<std::string> w;
            for (const char* n : pola) w.push_back(core::ALLTRIM(t->text(t->field_or_throw(n))));
            out.push_back(w);
        }
        return out;
    }
};

// Submenu 18 item 2: the freed codes run from above the boundary up to
// below the highest code of the cards, and leave out the service codes and
// the codes that cards use.
TEST_F(ZirezuNaprawy, FreedCodesSkipServiceCodesAndCodesUpToTheBoundary) {
    {
        xbase::TableOptions wylacznie;
        wylacznie.shared = false;
        auto z = xbase::Table::open(dir_ / "ZAKRES.DBF", wylacznie).table;
        z->go_top();
        z->set_number(z->field_or_throw("GRANICA"), 4995);
        z->close();
    }
    for (const char* k : {"12", "4995", "4997", "5013", "5015", "25000"}) dopisz("S_1/MA1.DBF", {{"KOD", k}});
    dopisz("S_1/KODY_ZW.DBF", {{"KOD", "17"}});  // an old entry goes
    klawisze().then([&] { EXPECT_TRUE(widac("ZWOLNIONO 6 KODOW")) << ekran(); }).parse("{Enter}");
    wykonaj(podmenu(18), 2);
    std::vector<std::string> kody;
    for (auto& w : wiersze("S_1/KODY_ZW.DBF", {"KOD"})) kody.push_back(w[0]);
    EXPECT_EQ(kody, (std::vector<std::string>{"4996", "4998", "4999", "5011", "5012", "5014"}))
        << "25000 is above 20000, so 5015 is the end";
}

// Submenu 18 item 4: a pair for every barcode card from the boundary on.
TEST_F(ZirezuNaprawy, MissingBarcodePairsAreAddedForBarcodeCardsOnly) {
    dopisz("S_1/MA1.DBF", {{"KOD", "4001"}, {"KOD_KASA", "5900000000015"}});  // gets its pair
    dopisz("S_1/MA1.DBF", {{"KOD", "4002"}, {"KOD_KASA", "5900000000022"}});  // has it
    dopisz("S_1/MA1.DBF", {{"KOD", "4003"}, {"KOD_KASA", "12345"}});          // too short
    dopisz("S_1/MA1.DBF", {{"KOD", "12"}, {"KOD_KASA", "5900000000039"}});    // below the boundary
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4002"}, {"KOD_K", "5900000000022"}});
    klawisze().then([&] { EXPECT_TRUE(widac("POPRAWIONO 1 KODY KRESKOWE")) << ekran(); }).parse("{Enter}");
    wykonaj(podmenu(18), 4);
    klawisze().then([&] { EXPECT_TRUE(widac("JEST POPRAWNY")) << ekran(); }).parse("{Enter}");
    wykonaj(podmenu(18), 4);
    auto w = wiersze("S_1/KODY.DBF", {"KOD_Z", "KOD_K"});
    EXPECT_EQ(w, (std::vector<std::vector<std::string>>{{"4002", "5900000000022"}, {"4001", "5900000000015"}}));
}

// The start-up repair: a listed card missing on the shop is made from the
// common card, a differing one takes its data, the shop's barcode pairs
// follow the common ones, and each row is marked done.
TEST_F(ZirezuNaprawy, TheStartUpRepairMakesTheListedShopCardsEqualToTheCommonOnes) {
    std::filesystem::remove_all(dir_ / "S_1");
    std::filesystem::remove(dir_ / "MA.DBF");
    std::filesystem::remove(dir_ / "KODY.DBF");
    std::filesystem::remove(dir_ / "BLEDY.DBF");
    instalacja({{1, "SKLEP PIERWSZY"}});
    std::ofstream("NARZEDZIA_KAS.QL");
    std::ofstream("PLIKI_INSTALACJI.QL");
    klawisze().parse("{Enter}" + nowy_sklep());
    ASSERT_EQ(uruchom_program(), 0);
    operator_();
    dopisz("MA.DBF", {{"KOD", "4001"}, {"KOD_KASA", "5900000000015"}, {"NAZWA", "MLEKO"}, {"VAT", " 5"},
                      {"CENA_D1", "3.49"}, {"CENA_Z", "2.10"}, {"NUMER", "7"}});
    dopisz("MA.DBF", {{"KOD", "12"}, {"NAZWA", "CHLEB"}, {"CENA_D1", "4.00"}, {"CENA_Z", "3.00"}});
    dopisz("KODY.DBF", {{"KOD_Z", "4001"}, {"KOD_K", "5900000000015"}});
    dopisz("KODY.DBF", {{"KOD_Z", "4001"}, {"KOD_K", "5900000000091"}, {"W_KASIE", "d"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "12"}, {"NAZWA", "STARY"}, {"CENA_D", "1.00"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4001"}, {"KOD_K", "5900000000015"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4001"}, {"KOD_K", "5900000000077"}});  // not on the common base
    dopisz("BLEDY.DBF", {{"VEDUV", "1"}, {"KOD", "4001"}});
    dopisz("BLEDY.DBF", {{"VEDUV", "1"}, {"KOD", "12"}});
    dopisz("BLEDY.DBF", {{"VEDUV", "1"}, {"KOD", "999"}});               // no common card
    dopisz("BLEDY.DBF", {{"VEDUV", "1"}, {"KOD", "13"}, {"STER", "*"}});  // done before
    core::RunState::reset();
    klawisze().parse("{Enter}{Enter}zep71{Enter}{Esc}n");
    ASSERT_EQ(uruchom_program(), 0);

    auto karty = wiersze("S_1/MA1.DBF", {"KOD", "NAZWA", "VAT", "CENA_D", "CENA_Z", "NUMER", "KOD_KASA"});
    EXPECT_EQ(karty, (std::vector<std::vector<std::string>>{
                         {"12", "CHLEB", "", "4.00", "3.00", "", ""},
                         {"4001", "MLEKO", "5", "3.49", "2.10", "7", "5900000000015"},
                     }));
    std::multiset<std::string> pary;
    for (auto& w : wiersze("S_1/KODY.DBF", {"KOD_Z", "KOD_K", "W_KASIE"})) pary.insert(w[0] + "|" + w[1] + "|" + w[2]);
    EXPECT_EQ(pary, (std::multiset<std::string>{"4001|5900000000015|", "4001|5900000000091|d", "||"}));
    auto bl = wiersze("BLEDY.DBF", {"KOD", "STER"});
    EXPECT_EQ(bl, (std::vector<std::vector<std::string>>{{"4001", "*"}, {"12", "*"}, {"999", "*"}, {"13", "*"}}));
}

}  // namespace
}  // namespace torva::zirezu::testing

namespace torva::zirezu::testing {
namespace {

// Submenu 18 item 15: the purge of the card and discount detail up to a
// date holds all four tables first; one held elsewhere leaves every table
// as it was.
class ZirezuLikwidacjaKart : public ZirezuNaprawy {
protected:
    void SetUp() override {
        ZirezuNaprawy::SetUp();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        for (const char* t : {"KARTY_NR", "KARTY", "RABAT_NR", "RABATY"}) {
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain, {1, false, false});
            for (const char* d : {"20261209", "20261210", "20261211"})
                dopisz(std::string("S_1/") + t + ".DBF", {{"DATA", d}, {"KASA", "1"}});
        }
    }
    std::map<std::string, std::vector<std::string>> daty() {
        std::map<std::string, std::vector<std::string>> out;
        for (const char* t : {"KARTY_NR", "KARTY", "RABAT_NR", "RABATY"})
            for (auto& w : wiersze(std::string("S_1/") + t + ".DBF", {"DATA"})) out[t].push_back(w[0]);
        return out;
    }
    // The warning, three days back from today (13 December), the confirmation.
    static constexpr const char* kKlawisze = "{wait 10}t---{Enter}{wait 10}t";
};

TEST_F(ZirezuLikwidacjaKart, RecordsUpToTheDateGoFromAllFourTables) {
    bool potwierdzenie = false;
    klawisze()
        .parse("{wait 10}t---{Enter}")
        .then([&] { potwierdzenie = widac("ZAPISY DO DNIA 2026.12.10") && widac("ZOSTANĄ ZLIKWIDOWANE !"); })
        .parse("{wait 10}t");
    wykonaj(podmenu(18), 15);
    EXPECT_TRUE(potwierdzenie) << ekran();
    EXPECT_TRUE(klawisze().empty());
    const std::vector<std::string> zostaje{"20261211"};
    for (auto& [t, d] : daty()) EXPECT_EQ(d, zostaje) << t;
    for (const char* t : {"KARTY_NR", "KARTY", "RABAT_NR", "RABATY"}) {
        EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / (std::string(t) + ".DB"))) << t;
        EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1" / (std::string(t) + ".CDX"))) << t << " indexed again";
    }
}

TEST_F(ZirezuLikwidacjaKart, ATableInUseElsewhereStopsItBeforeAnythingChanges) {
    auto held = xbase::Table::open(dir_ / "S_1/RABATY.DBF").table;  // another station works with it
    ASSERT_TRUE(held);
    bool dialog = false;
    klawisze().parse(kKlawisze).parse("{wait 6000}").then([&] { dialog = widac("RABATY"); }).parse("{wait 10}n");
    wykonaj(podmenu(18), 15);
    EXPECT_TRUE(dialog) << ekran();
    const std::vector<std::string> wszystkie{"20261209", "20261210", "20261211"};
    for (auto& [t, d] : daty()) EXPECT_EQ(d, wszystkie) << t;
}

}  // namespace
}  // namespace torva::zirezu::testing

namespace torva::zirezu::testing {
namespace {

// Main item 19: the computerised shop's cards with long barcodes fill the
// auxiliary base; an entry there already takes only a missing grammage.
TEST_F(ZirezuNaprawy, TheAuxiliaryBaseTakesTheComputerisedShopsBarcodeCards) {
    auto& r = core::rs();
    r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", true, "", false}};
    core::zbuduj_tab_s();
    r.MOZLIWOSCI = "O";
    store::Chain chain;
    chain.shops = {{1, true, false}};
    store::create_table(dir_, *store::find_table(store::Home::Root, "MA_2"), chain);
    dopisz("S_1/MA1.DBF", {{"KOD", "4001"}, {"KOD_KASA", "5900000000015"}, {"NAZWA", "MLEKO"}, {"GRAM", "1.000L"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "4002"}, {"KOD_KASA", "5900000000022"}, {"NAZWA", "SER"}, {"GRAM", "0.250K"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "4003"}, {"KOD_KASA", "1234567"}, {"NAZWA", "KROTKI"}});
    dopisz("MA_2.DBF", {{"KOD_KASA", "5900000000022"}, {"NAZWA", "SER ZOLTY"}});
    wykonaj(menu_glowne(), 19);
    auto w = wiersze("MA_2.DBF", {"KOD_KASA", "NAZWA", "GRAM"});
    EXPECT_EQ(w, (std::vector<std::vector<std::string>>{{"5900000000022", "SER ZOLTY", "0.250K"},
                                                      {"5900000000015", "MLEKO", "1.000L"}}));
}

}  // namespace
}  // namespace torva::zirezu::testing

namespace torva::zirezu::testing {
namespace {

// Submenu 18 item 3: the cards whose group is not in the register get a
// group of their rate, on the common base and on the matching cards of the
// shops without a computer; a shop whose tables are missing goes to BLEDY.
TEST_F(ZirezuNaprawy, WronglyAssignedGroupsAreCorrectedOnTheCommonAndShopCards) {
    auto& r = core::rs();
    r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false},
                       {2, "DWA", true, "", false, "", false},
                       {3, "TRZY", true, "", true, "", false}};
    core::zbuduj_tab_s();
    store::Chain chain;
    chain.shops = {{1, false, false}, {2, false, false}, {3, true, false}};
    store::create_table(dir_, *store::find_table(store::Home::Root, "GRUPY"), chain);
    std::filesystem::create_directories(dir_ / "S_3");
    for (const char* t : {"MA{n}", "KODY"})
        store::create_table(dir_ / "S_3", *store::find_table(store::Home::Shop, t), chain, {3, true, false});
    dopisz("GRUPY.DBF", {{"NUMER", "1"}, {"PELNA_NAZ", "SPOZYWCZE"}, {"VAT", "23"}, {"JAK", "S"}});
    dopisz("GRUPY.DBF", {{"NUMER", "2"}, {"PELNA_NAZ", "PIECZYWO"}, {"VAT", "8"}, {"JAK", "S"}});
    dopisz("GRUPY.DBF", {{"NUMER", "3"}, {"PELNA_NAZ", "CIASTA"}, {"VAT", "8"}, {"JAK", "W"}});
    dopisz("MA.DBF", {{"KOD", "4001"}, {"KOD_KASA", "5900000000015"}, {"NAZWA", "MLEKO"}, {"VAT", "23"}, {"NUMER", "9"}});
    dopisz("MA.DBF", {{"KOD", "12"}, {"NAZWA", "SERNIK"}, {"VAT", "8"}});
    dopisz("MA.DBF", {{"KOD", "13"}, {"NAZWA", "CHLEB"}, {"VAT", "8"}, {"NUMER", "2"}});  // right: not listed
    dopisz("KODY.DBF", {{"KOD_Z", "4001"}, {"KOD_K", "5900000000015"}});
    // Shop 1 knows the barcode card under its own code; its card 4001 is
    // another article and stays as it is.
    dopisz("S_1/MA1.DBF", {{"KOD", "4101"}, {"KOD_KASA", "5900000000015"}, {"NUMER", "9"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "4001"}, {"KOD_KASA", "5900000000091"}, {"NUMER", "9"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "12"}});
    dopisz("S_1/KODY.DBF", {{"KOD_Z", "4101"}, {"KOD_K", "5900000000015"}});
    dopisz("S_3/MA3.DBF", {{"KOD", "12"}});  // a computerised shop keeps its own groups

    bool lista = false, juz = false;
    klawisze()
        .then([&] { lista = widac("BŁĘDNIE PRZYPISANE GRUPY") && widac(" 4001│MLEKO") && widac("   12│SERNIK") &&
                            !widac("   13│CHLEB"); })
        .parse("{Enter}")  // the rate's only group is taken at once
        .parse("{Enter}")
        .then([&] { juz = widac("GRUPA ZASTAŁA JUŻ POPRAWIONA"); })
        .parse("{wait 10}{Enter}")  // the message box clears the keyboard first
        .parse("{Down}{Enter}{Esc}")          // two groups of the rate: the operator gives up
        .parse("{Enter}{Down}{Enter}{Esc}");  // then takes the second
    wykonaj(podmenu(18), 3);
    EXPECT_TRUE(lista) << ekran();
    EXPECT_TRUE(juz) << ekran();
    EXPECT_TRUE(klawisze().empty());

    EXPECT_EQ(wiersze("MA.DBF", {"KOD", "NUMER"}),
              (std::vector<std::vector<std::string>>{{"4001", "1"}, {"12", "3"}, {"13", "2"}}));
    EXPECT_EQ(wiersze("S_1/MA1.DBF", {"KOD", "NUMER"}),
              (std::vector<std::vector<std::string>>{{"4101", "1"}, {"4001", "9"}, {"12", "3"}}));
    EXPECT_EQ(wiersze("S_3/MA3.DBF", {"KOD", "NUMER"}), (std::vector<std::vector<std::string>>{{"12", ""}}));
    EXPECT_EQ(wiersze("BLEDY.DBF", {"VEDUV", "KOD", "STER"}),
              (std::vector<std::vector<std::string>>{{"2", "4001", ""}, {"2", "12", ""}}));

    klawisze().then([&] { EXPECT_TRUE(widac("BRAK BŁĘDNYCH GRUP")) << ekran(); }).parse("{Enter}");
    wykonaj(podmenu(18), 3);
}

}  // namespace
}  // namespace torva::zirezu::testing
