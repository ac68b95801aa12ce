// The small screens of the menus and the core routines the menus reach
// through the dispatch table and the hot keys.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/shops.h"
#include "programs/zirezu/screens.h"
#include "programs/zirezu/small_screens.h"

#include <vector>

namespace torva::zirezu::testing {
namespace {

namespace key = console::key;
namespace fs = std::filesystem;

class ZirezuSmall : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        auto& r = core::rs();
        r.STACJA = "_TEST1";
        r.XSTACJA = "TEST1";
        r.MOZLIWOSCI = "ABCDEFGHIJKLMNOP";
    }
};

TEST_F(ZirezuSmall, MenuItemAndHotKeyReachTheCrashListAndTheMessageDialogue) {
    zarejestruj_akcje_programu();
    bool lista = false;
    klawisze().then([&] { lista = widac("Brak informacji") && widac("o przerwaniach w pracy"); }).key(key::Enter);
    wykonaj(menu_glowne(), 13);
    EXPECT_TRUE(lista);

    EKRAN_GLOWNY();
    bool wiadomosc = false;
    klawisze().then([&] { wiadomosc = widac("Inne stacje nie pracują"); }).key(key::Enter);
    console::console().hot_keys().at(key::CtrlEnter)();
    EXPECT_TRUE(wiadomosc);
}

}  // namespace
}  // namespace torva::zirezu::testing
