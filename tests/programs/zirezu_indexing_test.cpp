// Main menu item 10: the indexing of the shops and the root shows its frame
// and its shop chooser, indexes what the operator picks and shows its
// progress while it works (it reads no keys then, so nothing else would
// bring its screen to the terminal).
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "programs/zirezu/startup.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuIndeksowanie : public ZirezuTest {};

TEST_F(ZirezuIndeksowanie, ItemTenShowsTheIndexingScreenAndIndexesThePickedShop) {
    instalacja({{1, "SKLEP PIERWSZY"}, {2, "SKLEP DRUGI"}});
    std::ofstream("NARZEDZIA_KAS.QL");
    std::ofstream("PLIKI_INSTALACJI.QL");
    klawisze().parse("{Enter}" + nowy_sklep() + nowy_sklep());
    ASSERT_EQ(uruchom_program(), 0);
    operator_();
    core::RunState::reset();
    bool ramka = false, pytanie = false, menu_znow = false;
    int przed = 0, po = 0;
    // Login, down to item 10, Enter; the chooser: Enter on shop 2 (Down), no root.
    klawisze()
        .parse("{Enter}{Enter}zep71{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}")
        .then([&] {
            ramka = widac("INDEKSOWANIE BAZ DANYCH") && widac("SKLEP DRUGI") && widac("Ten sklep");
        })
        .parse("{Down}{Enter}")
        .then([&] {
            pytanie = widac("Indeksować bazę główną  (T/N)?");
            przed = session_->backend().presents();
        })
        .parse("n")
        .parse("{wait 10}n")  // no stock recount
        .then([&] {
            menu_znow = widac("M E N U    S Y S T E M U") && !widac("Ten sklep");
            po = session_->backend().presents();
        })
        .parse("{Esc}n");
    EXPECT_EQ(uruchom_program(), 0);
    EXPECT_TRUE(ramka) << ekran();
    EXPECT_TRUE(pytanie);
    EXPECT_TRUE(menu_znow);
    EXPECT_GT(po - przed, 10) << "the shop's tables and tags shown one after another, not only the menu after them";
    EXPECT_TRUE(std::filesystem::exists("S_2/I_K.DBF") || std::filesystem::exists("I_K.DBF"))
        << "the indexing journal notes the run";
}

}  // namespace
}  // namespace torva::zirezu::testing
