// The views over the sales read (submenu 2 item 8, submenu 18 item 7),
// through the menus: the receipt numbers missing in the history, and the
// registers' cash report of a day.
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

// Fixture with two shops, JEDEN (1) and DWA (2). Each has its own S_<n> folder holding HISTORIA,
// KASOWY and a one-record KONFIG, all empty of sales until a test adds them.
class ZirezuParagony : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("JP");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", false}};
        // The shop table is built from LISTA_SKLEPOW before positions 0 and 1, one for each listed
        // shop, are marked with oznacz_lacznosc.
        core::zbuduj_tab_s();
        for (std::size_t i = 0; i < 2; ++i) core::oznacz_lacznosc(i);
        zarejestruj_akcje_programu();
        for (int n : {1, 2}) {
            fs::path k = dir_ / ("S_" + std::to_string(n));
            fs::create_directories(k);
            for (const char* t : {"HISTORIA", "KASOWY"})
                store::create_table(k, *store::find_table(store::Home::Shop, t), {}, {n, false, false});
            // KONFIG is created apart from the loop so that its single record can be filled right
            // after: TEL plus K_1 and K_2 set to "1" and "2".
            store::create_table(k, *store::find_table(store::Home::Shop, "KONFIG"), {}, {n, false, false});
            auto c = xbase::Table::open(k / "KONFIG.DBF", {false, false, true});
            c.table->append_blank();
            c.table->set_text(c.table->field_or_throw("TEL"), "RS 232/LAN");
            c.table->set_text(c.table->field_or_throw("K_1"), "1");
            c.table->set_text(c.table->field_or_throw("K_2"), "2");
            c.table->close();
        }
    }
    // Appends one receipt line to the given shop's HISTORIA, opening and closing the table on each
    // call.
    void paragon(int sklep, const char* data, const char* kasa, const char* numer, const char* godzina) {
        auto t = xbase::Table::open(dir_ / ("S_" + std::to_string(sklep)) / "HISTORIA.DBF", {false, false, true});
        t.table->append_blank();
        t.table->set_text(t.table->field_or_throw("DATA"), data);
        t.table->set_text(t.table->field_or_throw("KASA"), kasa);
        t.table->set_text(t.table->field_or_throw("PARAGON"), numer);
        t.table->set_text(t.table->field_or_throw("GODZINA"), godzina);
        t.table->close();
    }
    // Frozen at noon on 2026-03-10, which is the day the cash report opens on.
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// The gaps between read receipts, per shop, day and register; Enter lists
// the missing numbers with the times of the receipts around them.
TEST_F(ZirezuParagony, TheMissingReceiptsOfAPeriodAreListed) {
    // Register 1 on the 10th jumps from 2 to 5, so 3 and 4 are missing, a count of 2. The repeated
    // 5 adds no gap, and 5 to 6 is continuous. Register 2 on the 9th misses 11, a count of 1.
    for (auto [n, g] : {std::pair{"   1", "0900"}, {"   2", "0905"}, {"   5", "1002"}, {"   5", "1002"}, {"   6", "1015"}})
        paragon(1, "20260310", "1", n, g);
    paragon(1, "20260309", "2", "  10", "0800");
    paragon(1, "20260309", "2", "  12", "0830");
    paragon(1, "20260310", "2", "   7", "1100");  // alone: no gap
    // Enter picks the first shop in the list, JEDEN.
    klawisze().parse("{Enter}");        // shop 1
    klawisze().parse("2026030920260310");  // from the 9th to the 10th (each field full moves on)
    klawisze().then([&] {
        // The rows are ordered by day, so the 9th comes before the 10th.
        EXPECT_TRUE(widac("JEDEN               │ 2026.03.09 │  2  │     1")) << ekran();
        EXPECT_TRUE(widac("JEDEN               │ 2026.03.10 │  1  │     2")) << ekran();
    });
    // Down moves to the second row, the 10th's register 1. Enter lists its missing 3 and 4 between
    // receipt 2 at 09:05 and receipt 5 at 10:02.
    klawisze().parse("{Down}{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("     3 │ 09:05 - 10:02")) << ekran();
        EXPECT_TRUE(widac("     4 │ 09:05 - 10:02"));
    });
    // Every key must be consumed by the routine, or the empty check below fails and prints the
    // screen.
    klawisze().parse("{F10}{F10}");
    wykonaj(podmenu(2), 8);
    EXPECT_TRUE(klawisze().empty()) << ekran();

    // Shop 2 has no gaps: said.
    std::string pokazane;
    // Each presented screen is collected because the message may be gone by the time the routine
    // returns.
    session_->backend().on_present([&](const console::Screen&) { pokazane += ekran(); });
    // Down moves to shop DWA, whose HISTORIA has no lines.
    klawisze().parse("{Down}{Enter}{Enter}{Enter}{Esc}");
    wykonaj(podmenu(2), 8);
    // Cleared so that the callback, which holds a reference to the local string, is not called
    // later.
    session_->backend().on_present(nullptr);
    EXPECT_NE(pokazane.find("NIE MA BRAKUJĄCYCH PARAGONÓW"), std::string::npos);
    EXPECT_NE(pokazane.find("W ZADANYM OKRESIE"), std::string::npos);
}

// The cash report by register; "-" goes to the day before.
TEST_F(ZirezuParagony, TheCashReportShowsEachRegistersDay) {
    {
        // Register 1 and register 3 on the 10th, plus register 1 alone on the 9th.
        auto t = xbase::Table::open(dir_ / "S_1/KASOWY.DBF", {false, false, true});
        auto wiersz = [&](const char* data, const char* kasa, const char* godz, const char* sprzedaz, int paragony) {
            t.table->append_blank();
            t.table->set_text(t.table->field_or_throw("DATA"), data);
            t.table->set_text(t.table->field_or_throw("KASA"), kasa);
            t.table->set_text(t.table->field_or_throw("GODZ_ROZ"), godz);
            // The amount goes through Decimal::to_field, not set_text.
            core::Decimal::parse(sprzedaz)->to_field(*t.table, t.table->field_or_throw("SPRZEDAZ"));
            t.table->set_number(t.table->field_or_throw("ILOSC_PAR"), paragony);
        };
        wiersz("20260310", "1", "07:58", "1234.56", 81);
        wiersz("20260310", "3", "08:10", "99.90", 7);
        wiersz("20260309", "1", "08:01", "500.00", 40);
        t.table->close();
    }
    // Returns the first of 25 screen rows holding the label, or an empty string, so a missing
    // label makes the find below give npos.
    auto wiersz = [&](const char* etykieta) {
        for (int r = 0; r < 25; ++r)
            if (session_->row(r).find(etykieta) != std::string::npos) return session_->row(r);
        return std::string();
    };
    klawisze().parse("{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("RAPORT KASOWY NA DZIEŃ 2026.03.10")) << ekran();
        // Register 1 and register 3 stand in columns side by side on each report row.
        EXPECT_NE(wiersz("GODZINA ROZPOCZĘCIA").find("     07:58                 08:10"), std::string::npos)
            << wiersz("GODZINA ROZPOCZĘCIA");
        EXPECT_NE(wiersz("SPRZEDAŻ NA KASIE").find("   1234.56                 99.90"), std::string::npos)
            << wiersz("SPRZEDAŻ NA KASIE");
        EXPECT_NE(wiersz("ILOŚĆ PARAGONÓW").find("        81                     7"), std::string::npos)
            << wiersz("ILOŚĆ PARAGONÓW");
    });
    // Moves to the 9th, where only register 1 has a row, so register 3's 99.90 must be gone.
    klawisze().parse("-");
    klawisze().then([&] {
        EXPECT_TRUE(widac("RAPORT KASOWY NA DZIEŃ 2026.03.09")) << ekran();
        EXPECT_NE(wiersz("SPRZEDAŻ NA KASIE").find("    500.00"), std::string::npos);
        EXPECT_EQ(wiersz("SPRZEDAŻ NA KASIE").find("99.90"), std::string::npos);
    });
    klawisze().parse("{F10}");
    wykonaj(podmenu(18), 7);
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

}  // namespace
}  // namespace torva::zirezu::testing
