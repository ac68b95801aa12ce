// One day's card receipts: submenu 2 item 7, through the shop sales routine
// (operation "7"), on a shop made by the program's own first start.
#include "tests/programs/zirezu_shop_fixture.h"

#include "core/shops.h"
#include "programs/zirezu/startup.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

// The shop is made by zaloz_sklepy. Its card goods MLEKO carries the barcode used in the HISTORIA
// and KARTY rows, so a receipt's lines can show the goods name.
class ZirezuKartyDnia : public ZirezuSklepTest {
protected:
    // Register 1 is enabled in KONFIG, and CFGKART gets the default pattern. The single HISTORIA
    // row exists only so that the day counts as a day with sales.
    void SetUp() override {
        ZirezuSklepTest::SetUp();
        zaloz_sklepy({{1, "SKLEP PIERWSZY"}});
        sklep_ = dir_ / "S_1";
        store::create_table(sklep_, *store::find_table(store::Home::Shop, "KONFIG"), {}, {1, false, false});
        dopisz("S_1/KONFIG.DBF", {{"K_1", "1"}});
        store::create_table(dir_, *store::find_table(store::Home::Root, "CFGKART"), {});
        dopisz("CFGKART.DBF", {{"WZOR", "209DDDDRNNNNN"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO"}});
        // A receipt of the day in the history: the routine works on days with sales.
        dopisz("S_1/HISTORIA.DBF", {{"DATA", "20260310"}, {"KASA", "1"}, {"PARAGON", "   1"}, {"KOD", "5900000000011"}});
    }

    // Opens a table under dir_ and appends one record with the given text fields. A table that
    // cannot be opened fails the test and names the file.
    void dopisz(const char* plik, std::initializer_list<std::pair<const char*, std::string>> pola) {
        auto t = xbase::Table::open(dir_ / plik, {});
        ASSERT_TRUE(t.table) << plik;
        t.table->append_blank();
        for (const auto& [p, w] : pola) t.table->set_text(t.table->field_or_throw(p), w);
        t.table->close();
    }

    fs::path sklep_;
    std::vector<std::string> zrzuty_;
    // Frozen at 2026-03-10 12:00, so pressing Enter on the date dialog picks the day of the rows.
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// Two receipts fall on the 10th and one on the 9th. The list shows the last five digits of NUMER,
// so 2091226300042 becomes "00042", and GODZINA "1000" becomes "10:00". The totals are 100.00 +
// 20.50 = 120.50 and 5.00 + 1.00 = 6.00. The receipt dated the 9th is left out.
TEST_F(ZirezuKartyDnia, TheDaysCardReceiptsWithTheirLines) {
    dopisz("S_1/KARTY_NR.DBF", {{"DATA", "20260310"}, {"GODZINA", "1000"}, {"KASA", "1"}, {"PARAGON", "   1"},
                                {"NUMER", "2091226300042"}, {"WARTOSC", "100.00"}, {"RABAT_PR", "5"},
                                {"RABAT_KW", "5.00"}});
    dopisz("S_1/KARTY.DBF", {{"DATA", "20260310"}, {"GODZINA", "1000"}, {"KASA", "1"}, {"PARAGON", "   1"},
                             {"KOD", "5900000000011"}, {"ILOSC", "2"}, {"WARTOSC", "100.00"}, {"RABAT_KW", "5.00"},
                             {"POZYCJA", "1"}});
    dopisz("S_1/KARTY_NR.DBF", {{"DATA", "20260310"}, {"GODZINA", "1130"}, {"KASA", "2"}, {"PARAGON", "   7"},
                                {"NUMER", "2091226300007"}, {"WARTOSC", "20.50"}, {"RABAT_KW", "1.00"}});
    dopisz("S_1/KARTY_NR.DBF", {{"DATA", "20260309"}, {"GODZINA", "0900"}, {"KASA", "1"}, {"PARAGON", "   9"},
                                {"NUMER", "2091226300099"}, {"WARTOSC", "9.99"}, {"RABAT_KW", "0.00"}});
    // The first Enter takes today's date and shows the receipt list. The next Enter opens the
    // highlighted first receipt's lines. F10, Down and Enter open the second receipt, which has no
    // KARTY rows. The last Enter dismisses that message.
    klawisze()
        .parse("{Enter}")  // the date: today
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{Enter}")
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{F10}{Down}{Enter}")
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{wait 1}{Enter}{F10}");
    wykonaj(podmenu(2), 7);
    ASSERT_EQ(zrzuty_.size(), 3u);
    const std::string& l = zrzuty_[0];
    EXPECT_NE(l.find("00042 10:00  100.00    5.00"), std::string::npos) << l;
    EXPECT_NE(l.find("00007 11:30   20.50    1.00"), std::string::npos) << l;
    EXPECT_NE(l.find("RAZEM        120.50    6.00"), std::string::npos) << l;
    EXPECT_EQ(l.find("00099"), std::string::npos) << "another day's receipt";
    EXPECT_NE(zrzuty_[1].find("MLEKO"), std::string::npos) << zrzuty_[1];
    EXPECT_NE(zrzuty_[1].find("    2.000    100.00"), std::string::npos) << zrzuty_[1];
    EXPECT_NE(zrzuty_[1].find("5 %                        5.00"), std::string::npos) << zrzuty_[1];
    EXPECT_NE(zrzuty_[2].find("Brak szczegółów tego"), std::string::npos) << "the second receipt has no lines";
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

// With no KARTY_NR rows, the message names the chosen day in the form 2026.03.10.
TEST_F(ZirezuKartyDnia, ADayWithoutCardReceiptsSaysSo) {
    bool komunikat = false;
    klawisze()
        .parse("{Enter}")
        .then([&] { komunikat = widac("2026.03.10 - brak sprzedaży") && widac("na karty klienta"); })
        .parse("{wait 1}{Enter}");
    wykonaj(podmenu(2), 7);
    EXPECT_TRUE(komunikat) << ekran();
}

}  // namespace
}  // namespace torva::zirezu::testing
