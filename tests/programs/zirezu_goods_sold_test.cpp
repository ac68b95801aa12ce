// The shop's statements of goods sold: the goods sold out on a day through
// submenu 2 item 6 (the shop sales routine's operation "6") and statistics
// item 13, and the purchase value of sales worked out anew by service item
// 5 and the period's receipts by value of statistics item 16, on a shop made
// by the program's own first start.
#include "tests/programs/zirezu_shop_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

namespace torva::zirezu::testing {
namespace {

// Fixture for the goods-sold statements: one shop S_1 with a KONFIG table and one card, MLEKO,
// plus helpers that append a record and read back a field of the first record. Key-script
// callbacks collect screens in zrzuty_, and the clock is frozen.
class ZirezuWysprzedaz : public ZirezuSklepTest {
protected:
    void SetUp() override {
        ZirezuSklepTest::SetUp();
        zaloz_sklepy({{1, "SKLEP PIERWSZY"}});
        // KONFIG is created before anything is appended to it, because dopisz asserts that the
        // table opens.
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "KONFIG"), {}, {1, false, false});
        dopisz("S_1/KONFIG.DBF", {{"K_1", "1"}});
        // The code is space-padded to five characters. KOD_KASA is the barcode the HISTORIA rows
        // in later tests refer to.
        dopisz("S_1/MA1.DBF", {{"KOD", "    1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO"}});
    }

    // Each call appends one blank record and then fills the named fields. A name the table lacks
    // throws. If the open fails, only this helper returns, and the test goes on.
    void dopisz(const char* plik, std::initializer_list<std::pair<const char*, std::string>> pola) {
        auto t = xbase::Table::open(dir_ / plik, {});
        ASSERT_TRUE(t.table) << plik;
        t.table->append_blank();
        for (const auto& [p, w] : pola) {
            const int f = t.table->field_or_throw(p);
            // Number fields are written through Decimal rather than as raw text. Every other type
            // is stored as given.
            if (t.table->fields()[f].type == 'N') core::Decimal::parse(w)->to_field(*t.table, f);
            else t.table->set_text(f, w);
        }
        // Closing writes the record out, so the program run by wykonaj sees it.
        t.table->close();
    }
    // A field of a table's first record, trimmed.
    std::string pole(const char* plik, const char* nazwa) {
        // Both the shared and read_only options are set. The value comes from go_top's record, so
        // with several records only the first is checked.
        auto t = xbase::Table::open(dir_ / plik, {.shared = true, .read_only = true});
        t.table->go_top();
        return core::ALLTRIM(t.table->text(t.table->field_or_throw(nazwa)));
    }

    // The screens are kept in the order the callbacks ran, and each test indexes them by that
    // order.
    std::vector<std::string> zrzuty_;
    // "Today" is fixed at 2026-03-10 12:00. Rows dated 20260310 therefore count as the current
    // day.
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

TEST_F(ZirezuWysprzedaz, TheDatesThenADaysGoodsWithTheirLastSale) {
    dopisz("S_1/BRAKI_T.DBF", {{"KOD", "    1"}, {"NAZWA", "MLEKO"}, {"DATA", "20260310"}, {"DZIEN", "4"},
                               {"GODZINA", "18:40"}});
    // The bread is sold out on the 9th, so it must be missing from the 10th's list.
    dopisz("S_1/BRAKI_T.DBF", {{"KOD", "    2"}, {"NAZWA", "CHLEB"}, {"DATA", "20260309"}, {"DZIEN", "1"}});
    // The item's sales: one day of the turnover.
    dopisz("S_1/OB1.DBF", {{"KOD", "    1"}, {"DATA", "20260310"}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"ILOSC", "4"}});
    // The script captures the date list, takes the first date with Enter, captures the goods,
    // takes the milk row, and captures its sales. Three F10 presses then leave.
    klawisze()
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{Enter}")
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{Enter}")
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{F10}{F10}{F10}");
    wykonaj(podmenu(2), 6);
    // Exactly three screens prove that every callback ran before the program returned.
    ASSERT_EQ(zrzuty_.size(), 3u);
    const std::string& daty = zrzuty_[0];
    EXPECT_LT(daty.find("2026.03.10"), daty.find("2026.03.09")) << "the latest first\n" << daty;
    // The 4.000 is ILOSC of the only OB1 row of the 10th. The 18:40 comes from the BRAKI_T row.
    EXPECT_NE(zrzuty_[1].find("    1 MLEKO                              4.000 18:40"), std::string::npos) << zrzuty_[1];
    EXPECT_EQ(zrzuty_[1].find("CHLEB"), std::string::npos) << "another day's item";
    EXPECT_NE(zrzuty_[2].find("2026.03.10         4.000"), std::string::npos) << zrzuty_[2];
    // An empty script shows that every key was consumed, so no screen was left waiting.
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

TEST_F(ZirezuWysprzedaz, StatisticsItemWithNothingSoldOutSaysSo) {
    bool komunikat = false;
    // The flag is read after the first Enter. After the wait, the second Enter closes the message
    // box.
    klawisze().parse("{Enter}").then([&] { komunikat = widac("Brak danych"); }).parse("{wait 1}{Enter}");
    wykonaj(podmenu(6), 13);
    EXPECT_TRUE(komunikat) << ekran();
}

// The delivery of 10 at 2.50 sets the purchase price. The sale of 2 on the 9th must become 2 ×
// 2.50 = 5.00, replacing the stored 2.00. The sale row's own CENA_Z of 1.00 is not what is used.
TEST_F(ZirezuWysprzedaz, ServiceItemFiveWorksOutThePeriodsPurchaseValue) {
    dopisz("S_1/OB1.DBF", {{"KOD", "    1"}, {"DATA", "20260301"}, {"RO", "p"}, {"TRESC", "DOST1"}, {"ILOSC", "10"},
                           {"CENA_Z", "2.50"}});
    dopisz("S_1/OB1.DBF", {{"KOD", "    1"}, {"DATA", "20260309"}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"ILOSC", "2"},
                           {"CENA_Z", "1.00"}, {"DOWOD", "  1"}});
    dopisz("S_1/GODZINY.DBF", {{"DATA", "20260309"}, {"ZAKUP", "2.00"}});
    dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", "VEDUV"}, {"DATA", "20260309"}, {"RO", "r"}, {"DOWOD", "  1"}, {"ZAKUP_T", "2.00"}});
    klawisze().parse("20260309{Enter}");  // an empty end: the one day
    wykonaj(podmenu(18), 5);
    // Both the day's total in GODZINY and the document's ZAKUP_T are rewritten to the same 5.00.
    EXPECT_EQ(pole("S_1/GODZINY.DBF", "ZAKUP"), "5.00");
    EXPECT_EQ(pole("S_1/DOWODY.DBF", "ZAKUP_T"), "5.00");
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

TEST_F(ZirezuWysprzedaz, StatisticsItemSixteenAddsThePeriodsReceiptsByValue) {
    // The receipts fall on the 2nd, the 5th, the 5th and the 11th, so only the first three fall
    // inside the period typed below.
    dopisz("S_1/PARAGONY.DBF", {{"DATA", "20260302"}, {"KWOTA", "      5"}, {"ILOSC", "2"}, {"WARTOSC", "9.00"}});
    dopisz("S_1/PARAGONY.DBF", {{"DATA", "20260305"}, {"KWOTA", "     12"}, {"ILOSC", "1"}, {"WARTOSC", "11.50"}});
    dopisz("S_1/PARAGONY.DBF", {{"DATA", "20260305"}, {"KWOTA", "      5"}, {"ILOSC", "1"}, {"WARTOSC", "4.10"}});
    dopisz("S_1/PARAGONY.DBF", {{"DATA", "20260311"}, {"KWOTA", "      5"}, {"ILOSC", "7"}, {"WARTOSC", "30.00"}});
    std::string wolne;
    klawisze()
        .parse("2026030120260310")  // the period: from the 1st to the 10th
        .parse("10{Enter}{Enter}")
        .then([&] { wolne = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(6), 16);
    // A row is cut from its label up to the next "│" and trimmed, so the expected text loses the
    // label's leading spaces. A missing label gives an empty string, which fails the comparison.
    auto wiersz = [](const std::string& e, const std::string& etykieta) {
        const std::size_t p = e.find(etykieta);
        if (p == std::string::npos) return std::string();
        return core::ALLTRIM(e.substr(p, e.find("│", p) - p));
    };
    // 9.00 + 4.10 = 13.10 over ILOSC 2 + 1 = 3, giving 13.10 / 3 = 4.37. The 11.50 receipt falls
    // in the upper row, and the 30.00 of the 11th is left out.
    EXPECT_EQ(wiersz(wolne, "      -    10.00"), "-    10.00     3      13.10       4.37") << wolne;
    EXPECT_EQ(wiersz(wolne, "    10.01 - i więcej"), "10.01 - i więcej     1      11.50      11.50") << wolne;
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

TEST_F(ZirezuWysprzedaz, StatisticsItemSixteenWithoutReceiptsSaysSo) {
    bool komunikat = false;
    // PARAGONY is left empty here, so the period alone leads to the message.
    klawisze().parse("2026030120260310").then([&] { komunikat = widac("Brak danych"); }).parse("{wait 1}{Enter}");
    wykonaj(podmenu(6), 16);
    EXPECT_TRUE(komunikat) << ekran();
}

TEST_F(ZirezuWysprzedaz, F2OfTheDayDetailsListsTheGoodsSoldWithTheirGroups) {
    dopisz("S_1/MA1.DBF", {{"KOD", "    2"}, {"KOD_KASA", "5900000000028"}, {"NAZWA", "CHLEB"}, {"NUMER", "  2"}});
    // GRUPY is created only when missing, with the two fields this test writes.
    if (!std::filesystem::exists(dir_ / "GRUPY.DBF"))
        xbase::Table::create(dir_ / "GRUPY.DBF", {{"NUMER", 'C', 3, 0}, {"PELNA_NAZ", 'C', 24, 0}}).table->close();
    dopisz("GRUPY.DBF", {{"NUMER", "2"}, {"PELNA_NAZ", "PIECZYWO"}});
    // Today: the milk at two prices is one row of its code.
    auto linia = [&](const char* paragon, const char* kod, const char* ilosc, const char* cena, const char* wartosc) {
        // Rows are dated the frozen today, and the receipt number is left-padded to four
        // characters.
        dopisz("S_1/HISTORIA.DBF", {{"DATA", "20260310"}, {"KASA", "1"}, {"GODZINA", "1000"},
                                    {"PARAGON", core::pad_left(paragon, 4)}, {"POZYCJA", "1"}, {"KOD", kod},
                                    {"ILOSC", ilosc}, {"CENA", cena}, {"WARTOSC", wartosc}});
    };
    linia("1", "5900000000011", "1", "3.00", "3.00");
    // The milk's two receipts merge into one row: 1 + 2 = 3.000 units and 3.00 + 5.00 = 8.00.
    linia("2", "5900000000011", "2", "2.50", "5.00");
    linia("3", "5900000000028", "1", "4.00", "4.00");
    std::string towary, grupy;
    klawisze()
        .parse("{Enter}{F2}")
        .then([&] { towary = ekran(); })
        .parse("{F7}")
        .then([&] { grupy = ekran(); })
        .parse("{F10}{F10}{F10}");
    wykonaj(podmenu(2), 1);
    EXPECT_NE(towary.find("5900000000011 MLEKO                              3.000       8.00"), std::string::npos) << towary;
    EXPECT_NE(towary.find("5900000000028 CHLEB                              1.000       4.00"), std::string::npos) << towary;
    // The total is 4.00 + 8.00 = 12.00. The bread's 4.00 is 33.33 % of it, and the milk, whose
    // card has no NUMER, makes up the other 66.67 % under BEZ GRUPY.
    EXPECT_NE(grupy.find("PIECZYWO                     4.00   33.33 %"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("BEZ GRUPY                    8.00   66.67 %"), std::string::npos) << grupy;
    EXPECT_TRUE(klawisze().empty()) << ekran();
    // Leaving the details must erase the station's goods table.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "_TEST1.DBF")) << "the station's goods table is erased";
}

// The goods sold by groups (F7 of the day details' goods) with the card
// and the group register holding the group's number in each form a tree
// holds it in, the register also twice: the bread's 4.00 is PIECZYWO's,
// once, named by the register's first record; the milk's 8.00 has no group.
TEST_F(ZirezuWysprzedaz, F7OfTheDayDetailsTakesTheGroupInAnyForm) {
    dopisz("S_1/MA1.DBF", {{"KOD", "    2"}, {"KOD_KASA", "5900000000028"}, {"NAZWA", "CHLEB"}});
    auto linia = [&](const char* paragon, const char* kod, const char* cena) {
        dopisz("S_1/HISTORIA.DBF", {{"DATA", "20260310"}, {"KASA", "1"}, {"GODZINA", "1000"},
                                    {"PARAGON", core::pad_left(paragon, 4)}, {"POZYCJA", "1"}, {"KOD", kod},
                                    {"ILOSC", "1"}, {"CENA", cena}, {"WARTOSC", cena}});
    };
    linia("1", "5900000000011", "8.00");
    linia("2", "5900000000028", "4.00");
    struct Przypadek {
        // An empty druga means GRUPY gets only one row.
        const char *karta, *grupa, *druga;  // the card's NUMER, the register's rows ("": none)
    };
    // The number 2 appears zero-padded, left-justified, right-justified and space-centred. In the
    // last two cases a second register row, CHLEBY, repeats the number after PIECZYWO.
    const Przypadek przypadki[] = {
        {"002", "2", ""}, {"2  ", "  2", ""}, {"  2", "002", ""}, {"2  ", "2  ", "  2"}, {"002", " 2 ", "002"},
    };
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(std::string("[") + c.karta + "] [" + c.grupa + "] [" + c.druga + "]");
        {
            // Record 2 is the bread card. It is rewritten under a record lock before each case.
            auto t = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {});
            ASSERT_TRUE(t.table);
            t.table->go(2);
            ASSERT_EQ(t.table->lock_record(), xbase::LockStatus::Ok);
            t.table->set_text(t.table->field_or_throw("NUMER"), c.karta);
            t.table->close();
        }
        // GRUPY is rebuilt for each case, so no earlier case's rows remain.
        std::filesystem::remove(dir_ / "GRUPY.DBF");
        xbase::Table::create(dir_ / "GRUPY.DBF", {{"NUMER", 'C', 3, 0}, {"PELNA_NAZ", 'C', 24, 0}}).table->close();
        dopisz("GRUPY.DBF", {{"NUMER", c.grupa}, {"PELNA_NAZ", "PIECZYWO"}});
        if (*c.druga) dopisz("GRUPY.DBF", {{"NUMER", c.druga}, {"PELNA_NAZ", "CHLEBY"}});
        std::string grupy;
        klawisze().parse("{Enter}{F2}{F7}").then([&] { grupy = ekran(); }).parse("{F10}{F10}{F10}");
        wykonaj(podmenu(2), 1);
        EXPECT_NE(grupy.find("PIECZYWO                     4.00   33.33 %"), std::string::npos) << grupy;
        EXPECT_NE(grupy.find("BEZ GRUPY                    8.00   66.67 %"), std::string::npos) << grupy;
        // With two rows of the same number, only the first row's name may appear.
        EXPECT_EQ(grupy.find("CHLEBY"), std::string::npos) << grupy;
        EXPECT_TRUE(klawisze().empty()) << ekran();
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
