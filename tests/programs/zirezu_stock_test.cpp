// The stock routines of the menus: the chain switches of producer handling
// and of retail prices during receipts (submenu 9, items 17 and 18).
#include "tests/programs/zirezu_fixture.h"

#include "store/creator.h"
#include "store/schema.h"

namespace torva::zirezu::testing {
namespace {

// Checks the two receipt switches of submenu 9, items 17 and 18. Each shows an explanation with
// TAK and NIE buttons, then stores the answer both in PARAMETR.DBF's single record and in a flag
// of rs(). pole reads a field of that first record back for comparison.
class ZirezuStock : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("K");
        zarejestruj_akcje_programu();
    }
    std::string pole(const char* nazwa) {
        auto t = xbase::Table::open(dir_ / "PARAMETR.DBF").table;
        t->go_top();
        return t->text(t->field_or_throw(nazwa));
    }
};

TEST_F(ZirezuStock, TheSwitchesOfProducersAndPricesDuringReceipts) {
    struct Przypadek {
        int pozycja;
        const char* pole;
        const char* objasnienie;
        const char* klawisze;
        const char* zapisane;
        bool flaga;
    };
    // The cases run in order on the same PARAMETR, so each starts from what the previous one
    // stored: Esc in the second case keeps the "*" chosen in the first, and a lone Enter on the
    // blank BEZ_CEN stores NIE.
    const Przypadek przypadki[] = {
        {17, "PRODUCENT", "wymusi przypisanie", "{Left}{Enter}", "*", true},
        {17, "PRODUCENT", "kową statystykę", "{Esc}", "*", true},
        {17, "PRODUCENT", "centa, dając dodat-", "{Right}{Enter}", " ", false},
        {18, "BEZ_CEN", "zablokuje mozliwość", "{Enter}", " ", false},  // NIE highlighted on a blank field
        {18, "BEZ_CEN", "nywania przychodów.", "{Right}{Enter}", "*", true},
    };
    // An empty PARAMETR gets its one record first.
    {
        auto t = xbase::Table::create(dir_ / "PARAMETR.DBF", {{"PRODUCENT", 'C', 1, 0}, {"BEZ_CEN", 'C', 1, 0}}).table;
        t->close();
    }
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.pole) + " " + p.klawisze);
        bool pokazane = false;
        // The explanation snippet and both buttons must already be visible when the keys start
        // being read.
        klawisze().then([&] { pokazane = widac(p.objasnienie) && widac("Wskazanie    \"TAK\"") && widac(" TAK ") && widac(" NIE "); })
            .parse(p.klawisze);
        wykonaj(podmenu(9), p.pozycja);
        EXPECT_TRUE(pokazane) << ekran();
        EXPECT_TRUE(klawisze().empty());
        // TAK is stored as "*" and NIE as a single blank.
        EXPECT_EQ(pole(p.pole), p.zapisane);
        EXPECT_EQ(p.pozycja == 17 ? core::rs().PRODUCENT : core::rs().BEZ_CEN, p.flaga);
    }
    auto t = xbase::Table::open(dir_ / "PARAMETR.DBF").table;
    EXPECT_EQ(t->record_count(), 1u);
}

}  // namespace
}  // namespace torva::zirezu::testing
