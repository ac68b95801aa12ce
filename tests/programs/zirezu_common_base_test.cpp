// The service views of the common goods base: the removal of the internal
// code cards that no shop uses (submenu 18 item 11) and the list of the
// additional barcodes waiting for the registers.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <set>

namespace torva::zirezu::testing {
namespace {

class ZirezuBazaWspolna : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("PH");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", true, "", false}};
        core::zbuduj_tab_s();
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, true, false}};
        for (const char* t : {"ZAKRES", "MA", "KODY"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain);
        for (int n : {1, 2}) {
            auto home = dir_ / ("S_" + std::to_string(n));
            std::filesystem::create_directories(home);
            store::create_table(home, *store::find_table(store::Home::Shop, "MA{n}"), chain, {n, n == 2, false});
        }
        xbase::TableOptions wylacznie;
        wylacznie.shared = false;
        auto z = xbase::Table::open(dir_ / "ZAKRES.DBF", wylacznie).table;
        z->go_top();
        z->set_number(z->field_or_throw("GRANICA"), 4000);
        z->close();
    }
    void dopisz(const std::string& plik, std::initializer_list<std::pair<const char*, std::string>> pola,
                bool usuniety = false) {
        auto t = xbase::Table::open(dir_ / plik).table;
        ASSERT_TRUE(t) << plik;
        t->append_blank();
        for (auto& [n, v] : pola) t->set_text(t->field_or_throw(n), v);
        if (usuniety) t->delete_record();
        t->close();
    }
    std::vector<std::string> kody(const std::string& plik, const char* pole) {
        std::vector<std::string> out;
        auto t = xbase::Table::open(dir_ / plik).table;
        for (t->go_top(); !t->eof(); t->skip()) out.push_back(core::ALLTRIM(t->text(t->field_or_throw(pole))));
        return out;
    }
    // Common cards 12 and 14 are used by a shop each, 13 and 15 by none,
    // 4001 is above the boundary; 16 is deleted already.
    void karty() {
        for (auto [k, n] : {std::pair{"12", "CHLEB"}, {"13", "SERNIK"}, {"14", "BULKA"}, {"15", "ROGAL"}, {"4001", "MLEKO"}})
            dopisz("MA.DBF", {{"KOD", k}, {"NAZWA", n}});
        dopisz("MA.DBF", {{"KOD", "16"}, {"NAZWA", "STARY"}}, true);
        for (auto [k, b] : {std::pair{"13", "5900000000015"}, {"15", "5900000000022"}, {"12", "5900000000039"}})
            dopisz("KODY.DBF", {{"KOD_Z", k}, {"KOD_K", b}});
        dopisz("S_1/MA1.DBF", {{"KOD", "12"}});
        dopisz("S_2/MA2.DBF", {{"KOD", "14"}});
        dopisz("S_2/MA2.DBF", {{"KOD", "4001"}});
    }
};

// The list holds only the unused cards below the boundary; F2 wants a mark
// first; a marked card whose record took another code meanwhile stays; the
// removed card's barcode rows go with it and the common tables are indexed.
TEST_F(ZirezuBazaWspolna, UnusedCardsAreListedMarkedAndRemovedWithTheirBarcodes) {
    karty();
    bool lista = false, bez_znaku = false, znak = false;
    klawisze()
        .parse("{wait 10}t")
        .then([&] {
            lista = widac("ZESTAWIENIE KARTOTEK DO LIKWIDACJI") && widac("   13│             │SERNIK") &&
                    widac("   15│             │ROGAL") && !widac("CHLEB") && !widac("BULKA") && !widac("MLEKO") &&
                    !widac("STARY");
        })
        .parse("{F2}")
        .then([&] { bez_znaku = widac("Nie wytypowano żadnych kartotek"); })
        .parse("{wait 10}{Enter}{Enter}{Enter}")
        .then([&] {
            znak = widac("SERNIK                        │*") && widac("ROGAL                         │*");
            // Another station gives card 15's record another code meanwhile.
            xbase::TableOptions wylacznie;
            wylacznie.shared = false;
            auto t = xbase::Table::open(dir_ / "MA.DBF", wylacznie).table;
            t->go(4);
            t->set_text(t->field_or_throw("KOD"), "4002");
            t->close();
        })
        .parse("{F2}{wait 10}t");
    wykonaj(podmenu(18), 11);
    EXPECT_TRUE(lista) << ekran();
    EXPECT_TRUE(bez_znaku);
    EXPECT_TRUE(znak);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_EQ(kody("MA.DBF", "KOD"), (std::vector<std::string>{"12", "14", "4002", "4001"}));
    EXPECT_EQ(kody("KODY.DBF", "KOD_Z"), (std::vector<std::string>{"15", "12"}));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "MA.CDX"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "MA.DB"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "KODY.DB"));

    // Nothing below the boundary is unused any more.
    dopisz("S_1/MA1.DBF", {{"KOD", "14"}});
    klawisze().parse("{wait 10}t").then([&] { EXPECT_TRUE(widac("BRAK KARTOTEK DO LIKWIDACJI")) << ekran(); }).parse("{wait 10}{Enter}");
    wykonaj(podmenu(18), 11);
    EXPECT_TRUE(klawisze().empty());
}

// Another station works with KODY: nothing is removed from either table.
TEST_F(ZirezuBazaWspolna, ATableInUseElsewhereStopsTheRemovalBeforeAnythingChanges) {
    karty();
    auto held = xbase::Table::open(dir_ / "KODY.DBF").table;
    ASSERT_TRUE(held);
    bool dialog = false;
    klawisze()
        .parse("{wait 10}t{Enter}{F2}{wait 10}t{wait 6000}")
        .then([&] { dialog = widac("KODY.DBF - ZBIOR ZABLOKOWANY"); })
        .parse("{wait 10}n");
    wykonaj(podmenu(18), 11);
    EXPECT_TRUE(dialog) << ekran();
    held.reset();
    EXPECT_EQ(kody("MA.DBF", "KOD"), (std::vector<std::string>{"12", "13", "14", "15", "4001", "16"}));
    EXPECT_EQ(kody("KODY.DBF", "KOD_Z"), (std::vector<std::string>{"13", "15", "12"}));
}

// A shop whose cards cannot be read keeps every card from the list: its
// codes may be in use.
TEST_F(ZirezuBazaWspolna, AShopWhoseCardsAreMissingOffersNothing) {
    karty();
    std::filesystem::remove(dir_ / "S_2/MA2.DBF");
    bool lista = true;
    klawisze().parse("{wait 10}t").then([&] { lista = widac("ZESTAWIENIE KARTOTEK DO LIKWIDACJI"); }).parse("{wait 10}{Enter}{Esc}");
    wykonaj(podmenu(18), 11);
    EXPECT_FALSE(lista) << ekran();
    EXPECT_EQ(kody("MA.DBF", "KOD"), (std::vector<std::string>{"12", "13", "14", "15", "4001", "16"}));
}

// The additional barcodes ("d") of the common cards, the card with the most
// first, its barcodes beside it; rows without a card or not marked "d" stay
// out.
TEST_F(ZirezuBazaWspolna, AdditionalBarcodesAreGroupedByCardMostFirst) {
    for (auto [k, n] : {std::pair{"12", "CHLEB"}, {"4001", "MLEKO"}}) dopisz("MA.DBF", {{"KOD", k}, {"NAZWA", n}});
    struct {
        const char *kod, *kasa, *znak;
    } wiersze[] = {
        {"12", "2000000000015", "d"},   {"4001", "5900000000015", "d"}, {"4001", "5900000000022", "d"},
        {"4001", "5900000000039", ""},  // on the registers already
        {"77", "5900000000046", "d"},   // no common card
        {"12", "", "d"},                // no barcode
    };
    for (auto& w : wiersze) dopisz("KODY.DBF", {{"KOD_Z", w.kod}, {"KOD_K", w.kasa}, {"W_KASIE", w.znak}});
    const auto* akcja = znajdz_akcje("POKAZ_KODY_DODATKOWE");
    ASSERT_NE(akcja, nullptr);
    bool pierwsza = false, druga = false;
    klawisze()
        .then([&] {
            const std::string e = ekran();
            pierwsza = widac("ZESTAWIENIE KODÓW DODATKOWYCH") && e.find(" 4001│MLEKO") < e.find("   12│CHLEB") &&
                       widac("   2 ") && widac(" 5900000000015 ") && widac(" 5900000000022 ") &&
                       !widac("5900000000039") && !widac("5900000000046");
        })
        .parse("{Down}")
        .then([&] { druga = widac(" 2000000000015 ") && !widac("5900000000015"); })
        .parse("{F10}");
    (*akcja)("");
    EXPECT_TRUE(pierwsza) << ekran();
    EXPECT_TRUE(druga) << ekran();

    std::filesystem::remove(dir_ / "KODY.DBF");
    store::Chain chain;
    store::create_table(dir_, *store::find_table(store::Home::Root, "KODY"), chain);
    klawisze().then([&] { EXPECT_TRUE(widac("BRAK KODÓW DODATKOWYCH")) << ekran(); }).parse("{wait 10}{Enter}");
    (*akcja)("");
}

}  // namespace
}  // namespace torva::zirezu::testing
