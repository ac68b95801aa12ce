/*
 * Drives the operator login OPERA through a HeadlessSession, whose script feeds keys and runs
 * checks on the screen between them. OPERA returns true when an operator logs in, setting
 * rs().OPERATOR and NAZWISKO_OPERATORA. przygotuj_operatorow and dodaj_operatora set up the
 * operator list before the script runs. The tests cover the first operator of an empty
 * installation, refused and accepted logins, a password change by F8 with its journal record, and
 * Esc on the first name.
 */
#include "console/headless.h"
#include "console/keys.h"
#include "core/operators.h"
#include "core/run_state.h"
#include "core/text_helpers.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using testing::TempDirTest;
namespace key = console::key;

class Login : public TempDirTest {};

TEST_F(Login, FirstOperatorRegistersThenLogsIn) {
    console::HeadlessSession s;
    bool list_shown = false;
    std::string hint;
    s.script()
        .then([&] {
            list_shown = s.dump().find("IMIĘ I NAZWISKO OPERATORA") != std::string::npos &&
                         s.text(0, 0, 10) == "2026.12.13";  // the date as the station shows dates
            hint = s.row(24);
        })
        .key(key::Enter)  // the empty line: a new operator
        .type("jan nowak").key(key::Enter)
        .type("abc").key(key::Enter)
        .key(key::Enter)  // his line
        .type("abc").key(key::Enter);
    ASSERT_TRUE(OPERA()) << s.dump();
    EXPECT_TRUE(list_shown);
    // "Koniec listy" stands where a key stands, a blank before its text.
    EXPECT_NE(hint.find("Koniec listy Dodanie operatora"), std::string::npos) << hint;
    // The name typed in lower case is stored in capitals.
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
    // Passwords are compared case by case, so ABC does not open an account set with abc. The
    // second case logs in by the master code held in rs().KOD_GLOWNY.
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
        // Each case starts from a fresh run state, so OPERATOR 0 after a refusal cannot be left
        // over from an earlier login.
        RunState::reset();
        for (int k : c.keys) s.script().key(k);
        EXPECT_EQ(OPERA(), c.logged_in) << c.name;
        EXPECT_EQ(rs().OPERATOR, c.logged_in ? 1 : 0) << c.name;
    }
}

TEST_F(Login, F8ChangesThePasswordFromTheListAndJournalsIt) {
    ASSERT_EQ(przygotuj_operatorow(), StanOperatorow::Ok);
    dodaj_operatora("ANNA", "abc");
    rs().KOD_GLOWNY.clear();  // only her own passwords count here
    console::HeadlessSession s;
    bool zmienione = false;
    s.script()
        .key(key::F8)
        .type("abc").key(key::Enter)      // old
        .type("nowe1").key(key::Enter)    // new
        .type("nowe1").key(key::Enter)    // repeated
        .then([&] { zmienione = s.dump().find("Hasło operatora zostało zmienione.") != std::string::npos; })
        .wait_ms(100).key(key::Enter)     // the message (its tone drops typed keys) closes
        .key(key::Enter)                  // her line
        .type("nowe1").key(key::Enter);
    ASSERT_TRUE(OPERA()) << s.dump();
    EXPECT_TRUE(zmienione);
    EXPECT_EQ(rs().NAZWISKO_OPERATORA, "ANNA");
    // The old password no longer opens record 1.
    EXPECT_FALSE(haslo_przyjete(1, "abc"));

    auto o = xbase::Table::open("ZMIANY_OP.DBF", {.shared = true, .read_only = true});
    ASSERT_TRUE(o.table);
    auto& t = *o.table;
    // The first journal record is the addition, with OPERACJA 1; the second is the change, with 3.
    // REKORD holds the operator's record number right-aligned in three places.
    ASSERT_EQ(t.record_count(), 2u);  // "1" added, "3" changed
    t.go(2);
    EXPECT_EQ(t.text(t.field_index("OPERACJA")), "3");
    EXPECT_EQ(t.text(t.field_index("NAZWISKO")).substr(0, 4), "ANNA");
    EXPECT_EQ(t.text(t.field_index("REKORD")), "  1");
    EXPECT_EQ(ALLTRIM(t.text(t.field_index("HASLO"))), "") << "the journal keeps no password";
}

TEST_F(Login, EscOnTheFirstNameOfANewInstallationEnds) {
    console::HeadlessSession s;
    // Enter on the empty line starts a new operator; Esc in the name field then ends without a
    // login.
    s.script().key(key::Enter).key(key::Esc);
    EXPECT_FALSE(OPERA());
}

}  // namespace
}  // namespace torva::core
