// The short turnover view, opened by F9 from the goods sold of a day: its
// rows, the marks and their sum, F8, the messages, the caller's order kept.
#include "tests/sales/day_end_fixture.h"

#include "console/keys.h"
#include "programs/zirezu/dispatch.h"
#include "sales/goods_sold.h"
#include "statistics/turnover_view.h"
#include "sys/mazovia.h"

namespace torva::statistics::testing {
namespace {

using namespace torva::text::literals;
namespace key = console::key;

class ObrotSkrocony : public sales::testing::DayEndTest {
protected:
    void SetUp() override {
        DayEndTest::SetUp();
        zirezu::zarejestruj_akcje_programu();
        karty({{1, "5900000000011", "MLEKO", "23", " ", "100", "3.00", "  1"},
               {2, "5900000000028", "CHLEB", "8", " ", "100", "4.00", "  2"}});
        dopisz("DOSTAWCA", {{{"SKROT", "HURT"}, {"NAZWA", "HURTOWNIA POLNA"}}});
    }
    void obrot(int kod, const char* data, const char* ro, const char* tresc, const char* ilosc, const char* cena_d = "3.00",
               const char* cena_z = "2.00") {
        dopisz("OB1", {{{"KOD", core::pad_left(std::to_string(kod), 5)}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc},
                        {"CENA_D", cena_d}, {"CENA_Z", cena_z}, {"ILOSC", ilosc}, {"DOWOD", "  1"}}});
    }
    // The goods sold of the day with the tables the shop sales routine
    // leaves open; `klawisze` go to the list, F10 leaves it at the end.
    std::vector<std::string> z_listy(const std::string& data, const std::string& klawisze) {
        auto& r = core::rs();
        core::nowe_obszary();
        for (const std::string& t : std::vector<std::string>{"HISTORIA", "KODY", r.KARTOTEKA, r.OBROT}) {
            core::obszary().select(0);
            EXPECT_TRUE(core::OTWORZ_DBF(r.SCIEZKA + t, true, 5)) << t;
        }
        core::obszary().table(r.KARTOTEKA)->set_order(r.KODY_KASA);
        porzadek_ = core::obszary().table(r.OBROT)->order();
        std::vector<std::string> zrzuty;
        session_->script().parse(klawisze);
        session_->script().key(key::F10);
        zrzuty_ = &zrzuty;
        EXPECT_TRUE(sales::DZIENNE_TOWARY(data, {}, {}));
        EXPECT_EQ(core::obszary().table(r.OBROT)->order(), porzadek_) << "the caller's order";
        core::obszary().close_all();
        return zrzuty;
    }
    void zrzut() { zrzuty_->push_back(ekran()); }
    std::string ekran() const {
        std::string s;
        for (int i = 0; i < 25; ++i) s += session_->row(i) + "\n";
        return s;
    }
    std::string wiersz(int r) const { return session_->row(r); }
    std::vector<std::string>* zrzuty_ = nullptr;
    int porzadek_ = 0;
};

// Two sales rows of 2 and 3 give 5; unmarking the first gives 3; F8 blanks
// the sum; an issue of 4 shows -4; a delivery names its supplier; rows of
// quantity 0 or of a kind outside S, P, R are left out.
TEST_F(ObrotSkrocony, MarksSumTheSoldQuantities) {
    obrot(1, "20240301", "p", "HURT ", "10");
    obrot(1, "20240302", "c", "PRZEC", "0");
    obrot(1, "20240310", "r", "VEDUV", "2");
    obrot(1, "20240311", "R", "STRAT", "4");
    obrot(1, "20240312", "r", "VEDUV", "0");
    obrot(1, "20240313", "r", "VEDUV", "3");
    std::vector<std::string> ekrany;
    auto z = [&] { ekrany.push_back(ekran()); };
    session_->script().key(key::F9).then(z);
    // The newest row (3 sold) under the highlight: mark it, then the one of 2.
    session_->script().key(key::Enter).then(z);
    session_->script().key(key::Up).key(key::Up).key(key::Enter).then(z);
    session_->script().key(key::Down).key(key::Down).key(key::Enter).then(z);
    session_->script().key(key::F8).then(z);
    session_->script().key(key::Up).key(key::Up).key(key::Up).key(key::Up).then(z);
    session_->script().key(key::F10);
    z_listy("20240313", "");
    ASSERT_EQ(ekrany.size(), 6u);
    const std::string& e = ekrany[0];
    EXPECT_NE(e.find("MLEKO"), std::string::npos) << e;
    EXPECT_NE(e.find(" │2024.03.01│    10.000│     2.00│          │         "), std::string::npos) << e;
    EXPECT_NE(e.find(" │2024.03.10│          │         │     2.000│     3.00"), std::string::npos) << e;
    EXPECT_NE(e.find(" │2024.03.11│    -4.000│     2.00│"), std::string::npos) << e;
    EXPECT_NE(e.find(" │2024.03.13│          │         │     3.000│     3.00"), std::string::npos) << e;
    EXPECT_EQ(e.find("2024.03.02"), std::string::npos) << "a repricing";
    EXPECT_EQ(e.find("2024.03.12"), std::string::npos) << "a row of quantity 0";
    EXPECT_NE(e.find("SPRZEDAŻ"), std::string::npos);
    EXPECT_NE(ekrany[1].find("SUMA:        3.000"), std::string::npos) << ekrany[1];
    EXPECT_NE(ekrany[1].find("*│2024.03.13"), std::string::npos);
    EXPECT_NE(ekrany[2].find("SUMA:        5.000"), std::string::npos) << ekrany[2];
    EXPECT_NE(ekrany[3].find("SUMA:        2.000"), std::string::npos) << "the 3 unmarked\n" << ekrany[3];
    EXPECT_EQ(ekrany[4].find("SUMA:"), std::string::npos) << "F8 blanks the sum";
    EXPECT_EQ(ekrany[4].find("*│"), std::string::npos);
    EXPECT_NE(ekrany[5].find("HURTOWNIA POLNA"), std::string::npos) << ekrany[5];
    EXPECT_EQ(session_->backend().sounds().back().first, 3100);
    EXPECT_TRUE(session_->script().empty());
}

TEST_F(ObrotSkrocony, ACardWithOnlyZeroQuantityRowsHasNoTurnover) {
    // The day's posting left a row of quantity 0: the card is listed.
    obrot(1, "20240313", "r", "VEDUV", "0");
    bool komunikat = false;
    session_->script().key(key::F9).then([&] { komunikat = ekran().find("Brak obrotów tej kartoteki") != std::string::npos; });
    session_->script().parse("{wait 1}{Esc}");
    z_listy("20240313", "");
    EXPECT_TRUE(komunikat);
    EXPECT_TRUE(session_->script().empty());
}

}  // namespace
}  // namespace torva::statistics::testing
