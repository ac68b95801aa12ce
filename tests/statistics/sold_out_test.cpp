// The goods that today's sales have sold out: a card whose stock less
// today's sold quantity is zero, with the time of its last line today.
#include "tests/programs/zirezu_fixture.h"

#include "statistics/sold_out.h"
#include "sys/clock.h"

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;

// Fixture with one shop JEDEN whose MA1 and HISTORIA tables are made empty, and a clock frozen at
// 18:00 on 2026-03-10, the day the tests ask about.
class DoZera : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("G");
        sklepy({{1, "JEDEN", true, "", false, "", false}}, 1);
        store::Chain chain;
        chain.shops = {{1}};
        tabele_sklepu(chain, {1, false, false}, {"MA{n}", "HISTORIA"});
    }
    void TearDown() override {
        // Work areas left open by DO_ZERA are closed before the base fixture's teardown.
        core::obszary().close_all();
        ZirezuTest::TearDown();
    }
    // Writes a card whose stock is ILOSCK2 and whose quantity sold today is DZISIAJ, both as text.
    void karta(const char* kod, const char* kod_kasa, const char* nazwa, const char* stan, const char* dzisiaj) {
        dopisz("S_1/MA1.DBF", {{"KOD", kod}, {"KOD_KASA", kod_kasa}, {"NAZWA", nazwa}, {"ILOSCK2", stan}, {"DZISIAJ", dzisiaj}});
    }
    // Writes one history line keyed by the card's KOD_KASA, not its KOD.
    void linia(const char* data, const char* kod_kasa, const char* godz) {
        dopisz("S_1/HISTORIA.DBF", {{"DATA", data}, {"KOD", kod_kasa}, {"GODZINA", godz}, {"KASA", "1"}, {"ILOSC", "1"}});
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 18, 0, 0, 0}};
};

// Stock less today's sales: CHLEB 3-3=0, MASLO 5-2=3 (left out), SER 0-0 (left out, nothing sold),
// MLEKO 1.5-1.5=0 and JAJA -2-(-2)=0. CHLEB's hour is 1415, the later of its two lines today; the
// 1600 line is dated the 11th.
TEST_F(DoZera, TheCardsSoldOutToday) {
    karta("  101", "5900000000101", "CHLEB", "3", "3");     // sold out: lines at 9:30 and 14:15
    karta("  102", "5900000000102", "MASLO", "5", "2");     // stock left
    karta("  103", "5900000000103", "SER", "0", "0");       // nothing sold
    karta("  104", "5900000000104", "MLEKO", "1.5", "1.5"); // sold out, no line today
    karta("  105", "5900000000105", "JAJA", "-2", "-2");    // a return that empties the stock
    linia("20260310", "5900000000101", "1415");
    linia("20260310", "5900000000101", "0930");
    linia("20260311", "5900000000101", "1600");  // not today
    linia("20260310", "5900000000102", "1700");
    // Results come in code order with the code's leading spaces trimmed.
    const auto t = towary_do_zera("20260310");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].kod, "101");
    EXPECT_EQ(t[0].godzina, "1415");
    EXPECT_EQ(t[1].kod, "104");
    EXPECT_EQ(t[1].godzina, "");
    EXPECT_EQ(t[2].kod, "105");

    std::string e;
    // The screen is captured before F10 leaves the list.
    klawisze().then([&] { e = ekran(); });
    klawisze().parse("{F10}");
    DO_ZERA();
    EXPECT_NE(e.find(" KOD              NAZWA              SPRZEDAŻ GODZ."), std::string::npos) << e;
    EXPECT_NE(e.find("  101│CHLEB                         │    3.000│14:15"), std::string::npos) << e;
    EXPECT_NE(e.find("  104│MLEKO                         │    1.500│     "), std::string::npos) << e;
    // The bar code and the "1/3" position belong to the first row, CHLEB.
    EXPECT_NE(e.find("Kod kreskowy: 5900000000101"), std::string::npos) << e;
    EXPECT_NE(e.find("1/3"), std::string::npos) << e;
    EXPECT_EQ(e.find("MASLO"), std::string::npos) << e;
    EXPECT_TRUE(klawisze().empty());
}

TEST_F(DoZera, NoneSaysSo) {
    karta("  102", "5900000000102", "MASLO", "5", "2");
    bool komunikat = false;
    // The pause lets the message show before the screen is checked.
    klawisze().parse("{wait 1}").then([&] { komunikat = widac("Brak takich towarów"); });
    klawisze().parse("{Esc}");
    DO_ZERA();
    EXPECT_TRUE(komunikat) << ekran();
}

}  // namespace
}  // namespace torva::statistics::testing
