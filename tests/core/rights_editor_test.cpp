/*
 * Tests KTO_UPRAWNIONY, the editor of operators' letter rights, on a headless console against
 * OPERATOR.DBF in a temporary directory. dwoje() registers two operators and gives the first the
 * letters A, B and C. Each test types the service code, moves through the operator list and the
 * 16-letter box, and checks the outcome through CO_MOZE, the raw XYZ field and the login list.
 * przelacz_prawo, which toggles one letter, is checked on its own at the end.
 */
#include "core/rights_editor.h"

#include "console/headless.h"
#include "console/keys.h"
#include "core/operators.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "sys/mazovia.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using namespace torva::text::literals;
using testing::TempDirTest;
namespace key = console::key;

// The mark character in the program's single-byte encoding, which znaki() looks for beside each
// letter.
const std::string kZnak("■"_mz);

class RightsEditor : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        nowe_obszary();
    }
    void TearDown() override {
        nowe_obszary();
        TempDirTest::TearDown();
    }
    // ANNA holds A, B and C; JAN was just registered and holds nothing.
    void dwoje() {
        ASSERT_EQ(przygotuj_operatorow(), StanOperatorow::Ok);
        ASSERT_EQ(dodaj_operatora("ANNA", "abc"), 1u);
        ASSERT_EQ(dodaj_operatora("JAN", "xyz"), 2u);
        ASSERT_TRUE(nadaj_prawa(1, "ABC"));
    }
    // The marks shown in the letters box, as letters.
    std::string znaki(console::HeadlessSession& s) {
        // Reads one cell in column 41 for each row from row 5 down, so row 5 + i stands for letter
        // A + i, from A to P.
        std::string out;
        for (int i = 0; i < 16; ++i)
            if (s.screen().text_at(5 + i, 41, 1) == kZnak) out += static_cast<char>('A' + i);
        return out;
    }
    // Opens the table anew and returns the record's whole XYZ field, trailing blanks included.
    static std::string xyz(std::uint32_t rekord) {
        auto o = xbase::Table::open("OPERATOR.DBF");
        o.table->go(rekord);
        return std::string(o.table->raw(o.table->field_or_throw("XYZ")));
    }
};

TEST_F(RightsEditor, OpensOnlyForTheServiceCodeEndedByEnter) {
    dwoje();
    struct Case {
        const char* name;
        const char* firma;
        const char* typed;
        int last;
        bool opens;
    };
    // The general code opens the editor only when ended with Enter and only for a firm without a
    // code of its own; such a firm accepts only its own code.
    const Case cases[] = {
        {"the code", "SKLEPY", "27053918", key::Enter, true},
        {"a wrong code", "SKLEPY", "27053919", key::Enter, false},
        {"the code left with Esc", "SKLEPY", "27053918", key::Esc, false},
        {"the code left with F10", "SKLEPY", "27053918", key::F10, false},
        {"an empty code", "SKLEPY", "", key::Enter, false},
        {"the general code for the firm with its own", "Selvira Sp. z o.o.", "27053918", key::Enter, false},
        {"the firm's own code", "Selvira Sp. z o.o.", "Kel29Vant74", key::Enter, true},
    };
    for (const auto& c : cases) {
        console::HeadlessSession s;
        rs().FIRMA = c.firma;
        bool opened = false, echoed = true;
        s.script().type(c.typed);
        // For the empty code echoed is false at once; otherwise it is true if the typed code shows
        // anywhere on screen, and every case expects false.
        s.script().then([&] { echoed = *c.typed && s.dump().find(c.typed) != std::string::npos; }).key(c.last);
        s.script().then([&] { opened = s.dump().find("UPRAWNIONY DO") != std::string::npos; }).key(key::F10);
        KTO_UPRAWNIONY();
        EXPECT_EQ(opened, c.opens) << c.name;
        EXPECT_FALSE(echoed) << c.name;
        // However the attempt ends, the rights given by dwoje() stay as they were.
        EXPECT_EQ(CO_MOZE(1), "ABC") << c.name;
        EXPECT_EQ(CO_MOZE(2), "") << c.name;
    }
}

TEST_F(RightsEditor, MarksFollowTheOperatorAndToggledLettersAreStored) {
    dwoje();
    console::HeadlessSession s;
    std::string marks_anna, marks_jan, marks_jan_after;
    int help_code = 0, help_editor = 0;
    // The help number is captured at the code prompt and again inside the editor; it is 0 once the
    // editor has closed.
    s.script().then([&] { help_code = rs().POMOC_NR; }).type("27053918").key(key::Enter);
    s.script().then([&] {
        marks_anna = znaki(s);
        help_editor = rs().POMOC_NR;
    });
    s.script().key(key::Down);
    s.script().then([&] { marks_jan = znaki(s); });
    // JAN: A and C marked (Enter marks and moves down, Down skips B).
    s.script().key(key::Enter).key(key::Enter).key(key::Down).key(key::Enter).key(key::F10);
    s.script().then([&] { marks_jan_after = znaki(s); });
    // ANNA: her three letters taken away.
    s.script().key(key::Up).key(key::Enter).key(key::Enter).key(key::Enter).key(key::Enter).key(key::Esc);
    // ANNA's box is left with Esc rather than F10, yet the removals are still stored, as the
    // checks below show.
    s.script().key(key::F10);
    KTO_UPRAWNIONY();
    EXPECT_EQ(help_code, 851);
    EXPECT_EQ(help_editor, 852);
    EXPECT_EQ(rs().POMOC_NR, 0);
    EXPECT_EQ(marks_anna, "ABC");
    EXPECT_EQ(marks_jan, "");
    EXPECT_EQ(marks_jan_after, "AC");
    EXPECT_EQ(CO_MOZE(2), "AC");
    EXPECT_EQ(CO_MOZE(1), "");
    EXPECT_EQ(xyz(1), std::string(65, ' '));  // a single blank: no rights at all
    auto lista = lista_operatorow();
    ASSERT_EQ(lista.size(), 1u);  // ANNA left the login list
    EXPECT_EQ(lista[0].rekord, 2u);
    EXPECT_EQ(obszary().area_of("OPERATOR"), 0);  // the editor's table is closed again
}

TEST_F(RightsEditor, RecordHeldElsewhereKeepsItsLetters) {
    dwoje();
    // A second handle locks ANNA's record before the editor starts; Enter opens her box, three
    // Downs reach D and Enter toggles it, but the record keeps ABC.
    auto other = xbase::Table::open("OPERATOR.DBF");
    other.table->go(1);
    ASSERT_EQ(other.table->lock_record(), xbase::LockStatus::Ok);
    console::HeadlessSession s;
    std::string marks;
    s.script().type("27053918").key(key::Enter);
    s.script().key(key::Enter).key(key::Down).key(key::Down).key(key::Down).key(key::Enter).key(key::F10);
    s.script().then([&] { marks = znaki(s); }).key(key::F10);
    KTO_UPRAWNIONY();
    EXPECT_EQ(CO_MOZE(1), "ABC");
    EXPECT_EQ(marks, "ABC");  // the editor shows what the record holds
}

TEST_F(RightsEditor, TableWithoutRightsGetsTheField) {
    {
        // A table without XYZ: the editor adds the field with 65 characters, keeps the one record,
        // and stores the B toggled with Down and Enter.
        auto c = xbase::Table::create("OPERATOR.DBF", {{"NAZWISKO", 'C', 26}, {"HASLO", 'C', 10}});
        c.table->append_blank();
        c.table->set_text(0, "ANNA");
        c.table->commit();
    }
    console::HeadlessSession s;
    s.script().type("27053918").key(key::Enter);
    s.script().key(key::Enter).key(key::Down).key(key::Enter).key(key::F10).key(key::F10);
    KTO_UPRAWNIONY();
    auto o = xbase::Table::open("OPERATOR.DBF");
    ASSERT_EQ(o.status, sys::OpenStatus::Ok);
    int x = o.table->field_index("XYZ");
    ASSERT_GE(x, 0);
    EXPECT_EQ(o.table->structure()[static_cast<std::size_t>(x)].length, 65u);
    EXPECT_EQ(o.table->record_count(), 1u);
    EXPECT_EQ(CO_MOZE(1), "B");
}

TEST(RightsToggle, LettersKeepTheEditorsOrder) {
    struct Case {
        const char* held;
        char letter;
        const char* result;
    };
    // A missing letter is inserted in alphabetical order and a present one is removed; the empty
    // string simply takes the letter.
    const Case cases[] = {{"", 'A', "A"}, {"A", 'A', ""}, {"BP", 'A', "ABP"}, {"ABP", 'B', "AP"}, {"AC", 'B', "ABC"}};
    for (const auto& c : cases) EXPECT_EQ(przelacz_prawo(c.held, c.letter), c.result) << c.held << " " << c.letter;
}

}  // namespace
}  // namespace torva::core
