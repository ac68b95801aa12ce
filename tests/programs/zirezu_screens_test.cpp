// Screens and keys of a running ZIREZU, reached as the operator reaches them:
// the program is started on a prepared root and driven by its keys.
#include "tests/programs/zirezu_fixture.h"

#include "programs/zirezu/startup.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuEkrany : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        std::ofstream("NARZEDZIA_KAS.QL");
        std::ofstream("PLIKI_INSTALACJI.QL");
        instalacja({{1, "SKLEP PIERWSZY"}});
        klawisze().parse("{Enter}{Enter}");  // the first start sets the shop up and ends
        EXPECT_EQ(uruchom_program(), 0);
        operator_();
        core::RunState::reset();
        klawisze() = console::KeyScript{};
    }
    // Logs in with the master code; `w_menu` runs in the main menu.
    int w_menu(const std::function<void(console::KeyScript&)>& w_menu) {
        klawisze().parse("{Enter}{Enter}zep71{Enter}");
        w_menu(klawisze());
        klawisze().parse("{Esc}{F10}");
        return uruchom_program();
    }
};

TEST_F(ZirezuEkrany, AltUListsTheRunningStationsAndF2TheOpenTables) {
    bool lista = false, bazy = false, po = false;
    ASSERT_EQ(w_menu([&](console::KeyScript& k) {
                  k.parse("{Alt+U}")
                      .then([&] {
                          lista = widac("KOMPUTER") && widac("OPERATOR") && widac("TEST1") &&
                                  widac("JAN KOWALSKI") && widac("Lista aktualnie otwartych baz danych");
                      })
                      .parse("{F2}")
                      .then([&] {
bazy = widac("WSZYSTKIE BAZY GŁÓWNE SĄ POZAMYKANE !"); })
                      .parse("{wait 1}{Enter}{F10}")
                      .then([&] { po = widac("M E N U    S Y S T E M U") && !widac("KOMPUTER"); });
              }),
              0);
    EXPECT_TRUE(lista) << ekran();
    EXPECT_TRUE(bazy);
    EXPECT_TRUE(po) << ekran();
}

}  // namespace
}  // namespace torva::zirezu::testing
