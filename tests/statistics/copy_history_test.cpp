// The copy history (service item 9): each computerised shop's copy of a day
// from the histories the shop-side writer leaves, and one shop's history.
#include "tests/programs/zirezu_fixture.h"

#include "store/backups.h"
#include "sys/clock.h"

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;

class Kopie : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GLP");
        sklepy({{1, "JEDEN", true, "", true, "", false},
                {2, "DWA", true, "", true, "", false},
                {3, "TRZY", true, "", false, "", false}},
               1);
        zirezu::zarejestruj_akcje_programu();
        for (const char* k : {"S_1", "S_2", "S_3"}) std::filesystem::create_directories(dir_ / k);
    }
    // A copy written by the shop-side writer, ended at `koniec`.
    static void kopia(const char* katalog, sys::DateTime koniec, char rodzaj, const char* start, const char* odtworzona = "") {
        sys::freeze_clock(koniec);
        store::dopisz_kopie(katalog, rodzaj, start, odtworzona);
    }
};

TEST_F(Kopie, TheDaysCopiesAndAShopsHistory) {
    kopia("S_1/", {{2026, 3, 8}, 21, 0, 0, 0}, 'K', "20:45:00");
    kopia("S_1/", {{2026, 3, 9}, 21, 30, 0, 0}, 'K', "21:00:00");
    kopia("S_1/", {{2026, 3, 9}, 22, 0, 0, 0}, 'O', "21:50:00", "20260308");
    kopia("S_3/", {{2026, 3, 9}, 21, 0, 0, 0}, 'K', "20:00:00");  // not computerised
    sys::FrozenClock zegar{{{2026, 3, 10}, 12, 0, 0, 0}};
    klawisze().parse("{wait 1}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("KOPIOWANIE DANYCH")) << ekran();
        EXPECT_TRUE(widac(" Poniedziałek ")) << ekran();
        EXPECT_TRUE(widac("JEDEN               │ 21:50:00│00:10:00")) << ekran();
        EXPECT_TRUE(widac("DWA                 │         │        ")) << ekran();
        EXPECT_FALSE(widac("TRZY"));
    });
    klawisze().parse("+");
    klawisze().then([&] { EXPECT_EQ(session_->backend().sounds().back().first, 3100); });
    klawisze().parse("-");
    klawisze().then([&] { EXPECT_TRUE(widac("JEDEN               │ 20:45:00│00:15:00")) << ekran(); });
    // The history: the cursor on the last row, a restoration.
    klawisze().parse("{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("ODTWORZONO KOPIE Z  ")) << ekran(); });
    klawisze().parse("{Esc}{Down}{Enter}{wait 1}");
    klawisze().then([&] { EXPECT_TRUE(widac("Brak danych o kopiowaniach")) << ekran(); });
    klawisze().parse("{Esc}{F10}");
    wykonaj(zirezu::podmenu(18), 9);
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::statistics::testing
