#include "console/headless.h"
#include "console/keys.h"
#include "core/operators.h"
#include "core/run_state.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using testing::TempDirTest;
namespace key = console::key;

class Login : public TempDirTest {};

TEST_F(Login, FirstOperatorRegistersThenLogsIn) {
    console::HeadlessSession s;
    bool list_shown = false;
    s.script()
        .then([&] { list_shown = s.dump().find("IMIĘ I NAZWISKO OPERATORA") != std::string::npos; })
        .key(key::Enter)  // the empty line: a new operator
        .type("jan nowak").key(key::Enter)
        .type("abc").key(key::Enter)
        .key(key::Enter)  // his line
        .type("abc").key(key::Enter);
    ASSERT_TRUE(OPERA()) << s.dump();
    EXPECT_TRUE(list_shown);
    EXPECT_EQ(rs().NAZWISKO_OPERATORA, "JAN NOWAK");
    EXPECT_EQ(rs().OPERATOR, 1);
    EXPECT_EQ(rs().MOZLIWOSCI, "");  // no letters until the rights editor gives some
}

TEST_F(Login, RefusalsEndTheProgram) {
    ASSERT_EQ(przygotuj_operatorow(), StanOperatorow::Ok);
    struct Case {
        const char* name;
        std::vector<int> keys;
        bool logged_in;
    };
    const Case cases[] = {
        {"wrong password", {key::Enter, 'A', 'B', 'C', key::Enter}, false},
        {"master code", {key::Enter, 'z', 'e', 'p', '7', '1', key::Enter}, true},
        {"right password", {key::Enter, 'a', 'b', 'c', key::Enter}, true},
        {"F10 on the list", {key::F10}, false},
        {"empty password back to the list, then Esc", {key::Enter, key::Enter, key::Esc}, false},
    };
    dodaj_operatora("ANNA", "abc");
    for (const auto& c : cases) {
        console::HeadlessSession s;
        RunState::reset();
        for (int k : c.keys) s.script().key(k);
        EXPECT_EQ(OPERA(), c.logged_in) << c.name;
        EXPECT_EQ(rs().OPERATOR, c.logged_in ? 1 : 0) << c.name;
    }
}

TEST_F(Login, EscOnTheFirstNameOfANewInstallationEnds) {
    console::HeadlessSession s;
    s.script().key(key::Enter).key(key::Esc);
    EXPECT_FALSE(OPERA());
}

}  // namespace
}  // namespace torva::core
