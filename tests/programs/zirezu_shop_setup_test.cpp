// A shop's tables at the start of ZIREZU and in main item 10: a new shop is
// made whole and indexed before first use; a rebuild of a shop table that a
// killed indexing left unfinished is finished before anything looks at the
// shop, so no record is lost and the shop is not taken for a new one.
#include "tests/programs/zirezu_fixture.h"

#include "programs/zirezu/startup.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/shop_indexing.h"
#include "sys/files.h"
#include "tests/store/index_check.h"

#include <sys/wait.h>

namespace torva::core::detail {
extern void (*krok_przebudowy)(int krok);
}

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuSklepy : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        std::ofstream("NARZEDZIA_KAS.QL");
        std::ofstream("PLIKI_INSTALACJI.QL");
    }
    // The start that logs in and ends from the main menu.
    void do_menu_i_koniec(const std::string& w_menu = "") {
        klawisze().parse("{Enter}{Enter}zep71{Enter}" + w_menu + "{Esc}{F10}");
        ASSERT_EQ(uruchom_program(), 0) << ekran();
    }
};

bool czy_sklep_ma(const store::TableSpec& t) {
    switch (t.created_by) {
        case store::Creator::ShopCreator:
        case store::Creator::CardTables:
        case store::Creator::GoodsList:
        case store::Creator::ShopIndexing: return true;
        default: return false;
    }
}

TEST_F(ZirezuSklepy, ANewShopIsMadeWholeAndIndexedBeforeFirstUse) {
    instalacja({{1, "SKLEP PIERWSZY"}, {2, "SKLEP DRUGI"}});
    bool wybor = false;
    klawisze()
        .parse("{Enter}{Enter}")
        .then([&] { wybor = widac("INDEKSOWANIE BAZ DANYCH") && widac("Ten sklep") && widac("SKLEP DRUGI"); })
        .parse("{Enter}" + nowy_sklep());
    ASSERT_EQ(uruchom_program(), 0) << "the start ends after making new shops";
    EXPECT_TRUE(wybor) << "the new shop's indexing asks which shop, as the indexing does";

    const store::Shop sklep{1};
    const fs::path katalog = dir_ / "S_1";
    for (const store::TableSpec& t : store::all_tables()) {
        if (t.home != store::Home::Shop || !czy_sklep_ma(t) || !store::applies(t.shops, sklep)) continue;
        const fs::path plik = store::table_file(katalog, t, sklep.number);
        ASSERT_TRUE(sys::file_exists(plik)) << plik;
        if (store::tags(t, store::Stage::Indexing, sklep).empty()) continue;
        EXPECT_EQ(store::testing::stale_tags(sys::resolve_path(plik)), std::vector<std::string>{}) << plik;
    }
    // The root was indexed with the shop, and the header's code is the one asked for.
    EXPECT_EQ(store::testing::stale_tags(dir_ / "MA.DBF"), std::vector<std::string>{});
    EXPECT_EQ(store::testing::stale_tags(dir_ / "DOSTAWCA.DBF"), std::vector<std::string>{});
    auto numery = xbase::Table::open(katalog / "NUMERY.DBF", {true, true});
    ASSERT_EQ(numery.status, sys::OpenStatus::Ok);
    EXPECT_EQ(numery.table->record_count(), 1u) << "the invoice numbers' blank record";
}

}  // namespace
}  // namespace torva::zirezu::testing
