// The card check (submenu 2 item 20): the shops' card purchases completed
// with the holders' employee and member numbers from the card system made
// by the sibling systems' maker.
#include "tests/programs/zirezu_fixture.h"

#include "core/station_settings.h"
#include "sim/siblings/sibling_systems.h"
#include "statistics/card_check.h"
#include "store/tag_build.h"
#include "store/upgrades.h"

namespace torva::statistics::testing {
namespace {

namespace fs = std::filesystem;
using zirezu::testing::ZirezuTest;

TEST(NumerKarty, TheRunOfNInThePattern) {
    // The digits under the pattern's run of N make the number. "209DDDDRNNNNN" takes the last
    // five, "00101", which gives 101.
    EXPECT_EQ(numer_karty("2091226100101", "209DDDDRNNNNN"), 101);
    EXPECT_EQ(numer_karty("2091226199999", "209DDDDRNNNNN"), 99999);
    EXPECT_EQ(numer_karty("2090000000000", "209DDDDRNNNNN"), 0);
    // The run may sit anywhere in the pattern: "NNN" takes the first three characters, 209. A
    // pattern without N gives 0.
    EXPECT_EQ(numer_karty("20912NN", "NNN"), 209);
    EXPECT_EQ(numer_karty("2091226100101", "209DDDDRDDDDD"), 0);
}

// Station GJ with two shops; only S_1 gets KARTY_NR, created and indexed. The card pattern is in
// CFGKART and POLSKA.DBF points KADRY at K:\KARTA.
class Weryfikacja : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GJ");
        sklepy({{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", false}}, 1);
        zirezu::zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1}, {2}};
        const store::TableSpec* spec = store::find_table(store::Home::Shop, "KARTY_NR");
        fs::create_directories("S_1");
        fs::create_directories("S_2");
        store::create_table("S_1", *spec, chain, store::Shop{1});
        store::upgrade_table("S_1", *spec, store::Stage::Indexing, chain, store::Shop{1});
        {
            // The table is opened unshared to build the tags of the indexing stage, then closed so
            // the program can open it.
            auto o = xbase::Table::open(store::table_file("S_1", *spec, 1), {.shared = false});
            store::build_tags(*o.table, store::tags(*spec, store::Stage::Indexing, store::Shop{1}));
            o.table->close();
        }
        tabele_wspolne(chain, {"CFGKART"});
        dopisz("CFGKART.DBF", {{"WZOR", "209DDDDRNNNNN"}});
        auto p = xbase::Table::create(dir_ / "POLSKA.DBF", core::struktura_polska());
        p.table->append_blank();
        p.table->set_text(p.table->field_or_throw("STANOWISKO"), "test1");
        p.table->set_text(p.table->field_or_throw("KADRY"), "K:\\KARTA");
        p.table->close();
        // Drive K maps to dir_/dysk_k, so K:\KARTA resolves to the card system made below.
        core::rs().DYSKI = {{'K', (dir_ / "dysk_k").string()}};
        // Judged by the expected results, the second number is the member number and the third the
        // employee number, 0 meaning none. The last list gives the card numbers that the pattern's
        // NNNNN run yields.
        sim::utworz_system_kart(dir_ / "dysk_k" / "KARTA",
                                {{1, 3, 0, "WIŚNIEWSKA", "EWA", {101}},
                                 {2, 0, 0, "KLIENT", "ZWYKŁY", {102}},
                                 {3, 1, 12, "NOWAK", "ANNA", {103}},
                                 {4, 0, 7, "KOWALSKI", "JAN", {104}}});
    }
    void zakup(const char* numer, const char* pracownik = "", const char* czlonek = "") {
        // Every purchase is dated 1 March 2026; an empty employee or member number means "to be
        // completed".
        dopisz("S_1/KARTY_NR.DBF", {{"DATA", "20260301"}, {"NUMER", numer}, {"PRACOWNIK", pracownik}, {"CZLONEK", czlonek}});
    }
    // The three fields in record order, so positions match the order of zakup calls.
    std::vector<Pola> zakupy() { return rekordy("S_1/KARTY_NR.DBF", {"NUMER", "PRACOWNIK", "CZLONEK"}); }
    void uruchom() {
        // "T" answers the program's question so the check runs; all keys must be consumed.
        klawisze().parse("T");
        wykonaj(zirezu::podmenu(2), 20);
        EXPECT_TRUE(klawisze().empty());
    }
};

TEST_F(Weryfikacja, EachPurchaseGetsWhatTheHolderHas) {
    zakup("2091226100101");              // a member only
    zakup("2091226100103");              // both
    zakup("2091226100104");              // an employee only
    // Already filled, even with numbers other than the holder's, so it is not overwritten.
    zakup("2091226100103", "99", "98");  // both there: untouched
    zakup("2091226100102");              // a holder with neither
    zakup("2091226199999");              // no such card
    zakup("2091226100103");              // held by another process
    // A second shared handle locks record 7, the last purchase, so the check cannot write it and
    // must pass over it.
    auto inny = xbase::Table::open(dir_ / "S_1" / "KARTY_NR.DBF", {.shared = true}).table;
    inny->go(7);
    ASSERT_EQ(inny->lock_record(), xbase::LockStatus::Ok);
    uruchom();
    const std::vector<Pola> po{
        {{"NUMER", "2091226100101"}, {"PRACOWNIK", ""}, {"CZLONEK", "3"}},
        {{"NUMER", "2091226100103"}, {"PRACOWNIK", "12"}, {"CZLONEK", "1"}},
        {{"NUMER", "2091226100104"}, {"PRACOWNIK", "7"}, {"CZLONEK", ""}},
        {{"NUMER", "2091226100103"}, {"PRACOWNIK", "99"}, {"CZLONEK", "98"}},
        {{"NUMER", "2091226100102"}, {"PRACOWNIK", ""}, {"CZLONEK", ""}},
        {{"NUMER", "2091226199999"}, {"PRACOWNIK", ""}, {"CZLONEK", ""}},
        {{"NUMER", "2091226100103"}, {"PRACOWNIK", ""}, {"CZLONEK", ""}},
    };
    EXPECT_EQ(zakupy(), po);
    // Released, the next run completes it.
    inny->close();
    // With the lock gone, a rerun fills only record 7; the filled records and those with nothing
    // to add stay as they were.
    uruchom();
    auto drugi = po;
    drugi[6] = {{"NUMER", "2091226100103"}, {"PRACOWNIK", "12"}, {"CZLONEK", "1"}};
    EXPECT_EQ(zakupy(), drugi);
}

TEST_F(Weryfikacja, WithoutTheCardSystemOrItsPattern) {
    zakup("2091226100101");
    // Answering "N" leaves the purchases untouched.
    klawisze().parse("N");
    wykonaj(zirezu::podmenu(2), 20);
    EXPECT_EQ(zakupy()[0].at("CZLONEK"), "");
    // With the card system gone the program shows that it has no access. Esc dismisses the message
    // and the keys must all be used.
    fs::remove_all(dir_ / "dysk_k" / "KARTA");
    klawisze().parse("T");
    klawisze().then([&] { EXPECT_TRUE(widac("BRAK DOSTĘPU DO SYSTEMU \"KARTA\"")) << ekran(); });
    klawisze().parse("{Esc}");
    wykonaj(zirezu::podmenu(2), 20);
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::statistics::testing
