/*
 * Tests the view of the operator password journal: the lines built from ZMIANY_OP.DBF records, the
 * browser screen with its cursor and colours, the message for an empty journal, and printing with
 * F8. The fixture resets the open work areas and the print state before and after each test, so an
 * area or print job left by one test cannot reach the next. dziennik writes a known journal under
 * a frozen clock, so each line's time is exact.
 */
#include "core/password_journal.h"

#include "console/headless.h"
#include "console/keys.h"
#include "core/operators.h"
#include "core/print_job.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "sys/clock.h"
#include "sys/codepage.h"
#include "sys/mazovia.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using namespace torva::text::literals;
using testing::TempDirTest;
namespace key = console::key;

class PasswordJournal : public TempDirTest {
protected:
    // The temporary directory is set up first, so the areas and print state are reset inside it.
    void SetUp() override {
        TempDirTest::SetUp();
        nowe_obszary();
        reset_druku();
    }
    // Undoes SetUp in reverse order; the directory goes last, after anything that still uses it.
    void TearDown() override {
        reset_druku();
        nowe_obszary();
        TempDirTest::TearDown();
    }
    // ANNA added at 08:05, a wrong old password at 09:10, changed at 09:11;
    // JAN added the next day; one record of an operation the view ignores.
    void dziennik() {
        ASSERT_EQ(przygotuj_operatorow(), StanOperatorow::Ok);
        {
            // Each frozen clock sits in its own block, so each call sees only its own time.
            sys::FrozenClock clock({{2026, 3, 14}, 8, 5, 0, 0});
            ASSERT_EQ(dodaj_operatora("ANNA", "abc"), 1u);
        }
        {
            // The clock stands 59 seconds into the minute, so advancing 60000 ms moves it one
            // minute on and the change is journaled at 09:11, not 09:10.
            sys::FrozenClock clock({{2026, 3, 14}, 9, 10, 59, 0});
            EXPECT_EQ(zmien_haslo(1, "abd", "", ""), ZmianaHasla::BledneStare);
            sys::advance_clock(60000);
            EXPECT_EQ(zmien_haslo(1, "abc", "nowe", "nowe"), ZmianaHasla::Zmienione);
        }
        {
            // A raw record with operation "4" is appended directly; the view must skip it.
            auto o = xbase::Table::open("ZMIANY_OP.DBF");
            o.table->append_blank();
            o.table->set_text(o.table->field_or_throw("DATA"), "20260314");
            o.table->set_text(o.table->field_or_throw("OPERACJA"), "4");
            o.table->commit();
        }
        // This clock is frozen for the rest of the function, covering the second operator's
        // addition.
        sys::FrozenClock clock({{2026, 3, 15}, 7, 0, 0, 0});
        ASSERT_EQ(dodaj_operatora("JAN KOWALSKI", "xyz"), 2u);
    }
    // Builds an expected line: date, time, name padded to 26, then the operation text, each pair
    // joined by the Mazovia box character.
    static std::string linia(const char* data, const char* godz, const char* kto, std::string_view op) {
        const std::string k("│"_mz);
        return std::string(data) + k + godz + k + testing::pad(kto, 26) + k + std::string(op);
    }
};

TEST_F(PasswordJournal, LinesOfTheThreeOperations) {
    dziennik();
    auto o = xbase::Table::open("ZMIANY_OP.DBF");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> postep;
    // Collects the two counts of each progress call.
    auto linie = linie_zmian_operatorow(*o.table, [&](std::uint64_t g, std::uint64_t n) { postep.emplace_back(g, n); });
    const std::vector<std::string> expected = {
        linia("2026.03.14", "08:05", "ANNA", "Dodanie operatora "_mz),
        linia("2026.03.14", "09:10", "ANNA", "Próba zmiany hasła"_mz),
        linia("2026.03.14", "09:11", "ANNA", "Zmiana hasła      "_mz),
        linia("2026.03.15", "07:00", "JAN KOWALSKI", "Dodanie operatora "_mz),
    };
    EXPECT_EQ(linie, expected);
    // The journal holds five records, counting the skipped one, and progress is reported once for
    // each.
    ASSERT_EQ(postep.size(), 5u);
    EXPECT_EQ(postep.back(), std::make_pair(std::uint64_t{5}, std::uint64_t{5}));
}

TEST_F(PasswordJournal, ViewShowsTheLinesWithTheCursorOnTheNewest) {
    dziennik();
    console::HeadlessSession s;
    std::string screen, cursor_colour, first_colour;
    s.script().then([&] {
        screen = s.dump();
        // Rows 8 and 5 are the fourth and first journal lines in the browser layout, so the
        // colours show where the cursor stands.
        cursor_colour = s.colour(8, 9);
        first_colour = s.colour(5, 9);
    });
    s.script().key(key::F10);
    POKAZ_ZMIANY_OPERATOROW();
    EXPECT_NE(screen.find(" ZMIANY HASEŁ OPERATORÓW "), std::string::npos) << screen;
    for (const char* head : {"DATA", "GODZ.", "OPERATOR", "OPERACJA"})
        EXPECT_NE(screen.find(head), std::string::npos) << head;
    EXPECT_NE(screen.find("Ilość zarejestrowanych operacji:4"), std::string::npos) << screen;
    EXPECT_NE(screen.find("2026.03.15│07:00│JAN KOWALSKI"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Próba zmiany hasła"), std::string::npos);
    EXPECT_NE(screen.find("F8") , std::string::npos);
    EXPECT_NE(screen.find("Koniec zestawienia i powrót do MENU"), std::string::npos);
    EXPECT_EQ(cursor_colour, "N/W");  // the fourth line, JAN's
    EXPECT_EQ(first_colour, "W+/B");
    // After F10 the screen is put back and the journal table is closed.
    EXPECT_EQ(s.dump().find("ZMIANY HASEŁ"), std::string::npos);  // the screen is put back
    EXPECT_EQ(obszary().area_of("ZMIANY_OP"), 0);
}

// A missing file, an empty table and a table holding only ignored operations all give the same
// message and no count line.
TEST_F(PasswordJournal, NothingToShow) {
    struct Case {
        const char* name;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"no journal", [] {}},
        {"an empty journal", [] { xbase::Table::create("ZMIANY_OP.DBF", struktura_zmian_op()); }},
        {"only other operations",
         [] {
             auto c = xbase::Table::create("ZMIANY_OP.DBF", struktura_zmian_op());
             c.table->append_blank();
             c.table->set_text(c.table->field_or_throw("OPERACJA"), "5");
             c.table->commit();
         }},
    };
    for (const auto& c : cases) {
        // Removed before each setup so the previous case's file does not remain.
        std::filesystem::remove("ZMIANY_OP.DBF");
        c.setup();
        console::HeadlessSession s;
        std::string screen;
        s.script().then([&] { screen = s.dump(); }).key(key::Enter);
        POKAZ_ZMIANY_OPERATOROW();
        EXPECT_NE(screen.find("BRAK OPERACJI DLA OPERATORÓW"), std::string::npos) << c.name << "\n" << screen;
        EXPECT_EQ(screen.find("Ilość"), std::string::npos) << c.name;
    }
}

// F8 prints through the port file with printer type 3. The firm name, the title, the column heads
// and the lines must all reach the output.
TEST_F(PasswordJournal, F8PrintsTheListWithTheFirmAndTheTitleForThePrinter) {
    dziennik();
    rs().STACJA = "_T";
    rs().FIRMA = "SIEC SKLEPOW \"ZIELONY\"";
    rs()._TRYB = 1;
    rs().DRUKARKA_TYP = 3;
    rs().DRUKARKA_PORT = "LPT.OUT";
    write("LPT.OUT", "");
    console::HeadlessSession s;
    s.script().key(key::F8).wait_ms(1).key(key::F10);  // the print job drops the keys typed ahead
    POKAZ_ZMIANY_OPERATOROW();
    std::string out = read("LPT.OUT");
    // Converts Mazovia text to code page 852, the form the printed letters are expected in.
    auto drukarka = [](std::string_view mz) {
        return text::convert_letters(mz, text::CodePage::Mazovia, text::CodePage::Cp852);
    };
    EXPECT_NE(out.find("SIEC SKLEPOW \"ZIELONY\""), std::string::npos) << out;
    EXPECT_NE(out.find(drukarka("ZMIANY HASEŁ OPERATORÓW"_mz)), std::string::npos) << out;
    // The Mazovia form of the title is absent, so the letters were converted, not copied.
    EXPECT_EQ(out.find(std::string("ZMIANY HASEŁ OPERATORÓW"_mz)), std::string::npos);
    for (const char* head : {"DATA", "GODZ.", "OPERATOR", "OPERACJA"}) EXPECT_NE(out.find(head), std::string::npos);
    EXPECT_NE(out.find(drukarka("2026.03.14" + std::string("│"_mz) + "09:10")), std::string::npos) << out;
    EXPECT_NE(out.find(drukarka("Próba zmiany hasła"_mz)), std::string::npos);
    EXPECT_NE(out.find("JAN KOWALSKI"), std::string::npos);
}

}  // namespace
}  // namespace torva::core
