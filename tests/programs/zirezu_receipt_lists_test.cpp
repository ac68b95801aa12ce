// Submenu 2 items 3 and 5 through the shop sales routine: a register's
// receipts of a day with the fiscal numbers missing and the lines of one
// receipt, and the receipts that hold one goods item.
#include "tests/programs/zirezu_shop_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "programs/zirezu/startup.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

#include <map>
#include <tuple>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Rekord = std::map<std::string, std::string>;

// Fixture for the receipt lists: one shop whose tree lies in S_1, a KONFIG record with K_1 set,
// and two goods cards that HISTORIA lines reach through KOD_KASA. Each test writes its sale lines,
// scripts the keys, runs one submenu item and checks the screens it captured.
class ZirezuListyParagonow : public ZirezuSklepTest {
protected:
    void SetUp() override {
        ZirezuSklepTest::SetUp();
        zaloz_sklepy({{1, "SKLEP PIERWSZY"}}, {0, 1});
        sklep_ = dir_ / "S_1";
        // KONFIG is created empty and given its single record by the next line. The second test
        // also sets K_2 on that record, which makes the routine ask for the register.
        store::create_table(sklep_, *store::find_table(store::Home::Shop, "KONFIG"), {}, {1, false, false});
        dopisz(sklep_ / "KONFIG.DBF", {{"K_1", "1"}});
        // Cards are appended in this order, so MLEKO is record 1 and CHLEB record 2. The F7 test
        // moves to them by those record numbers.
        dopisz(sklep_ / "MA1.DBF", {{"KOD", "    1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO"}});
        dopisz(sklep_ / "MA1.DBF", {{"KOD", "    2"}, {"KOD_KASA", "5900000000028"}, {"NAZWA", "CHLEB"}});
    }

    // Appends one blank record and fills only the named fields. ASSERT_TRUE leaves just this
    // helper on failure, and the test then goes on.
    void dopisz(const fs::path& dbf, const Rekord& r) {
        auto t = xbase::Table::open(dbf, {false, false});
        ASSERT_TRUE(t.table) << dbf;
        t.table->append_blank();
        for (const auto& [pole, wartosc] : r) {
            const int f = t.table->field_or_throw(pole);
            // Numeric fields go through Decimal so that text such as "2.50" is stored with the
            // field's own width and decimals. The parsed value is dereferenced, so the string must
            // be a valid number.
            if (t.table->fields()[f].type == 'N') core::Decimal::parse(wartosc)->to_field(*t.table, f);
            else t.table->set_text(f, wartosc);
        }
        t.table->close();
    }
    // Writes one HISTORIA line dated 20260310, the frozen clock's day, so pressing Enter at the
    // date prompt picks it.
    void linia(const std::string& kasa, const std::string& paragon, const std::string& fiskalny, int pozycja,
               const std::string& godzina, const std::string& kod, const std::string& ilosc, const std::string& cena,
               const std::string& wartosc, Rekord dalej = {}) {
        Rekord r{{"DATA", "20260310"},   {"KASA", kasa},       {"PARAGON", paragon}, {"FISKALNY", fiskalny},
                 {"POZYCJA", std::to_string(pozycja)},          {"GODZINA", godzina}, {"KOD", kod},
                 {"ILOSC", ilosc},       {"CENA", cena},       {"WARTOSC", wartosc}};
        // std::map::insert skips keys already present, so dalej can only add fields such as
        // ILOSC_ZW or NUMER_FA, never replace the base ones.
        r.insert(dalej.begin(), dalej.end());
        dopisz(sklep_ / "HISTORIA.DBF", r);
    }

    fs::path sklep_;
    // Screen captures, pushed in order by the key script's then callbacks.
    std::vector<std::string> zrzuty_;
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// Fiscal numbers 1, 2 and 5: 3 and 4 are missing; each receipt's value,
// returns, invoice and price difference with the day's totals; Enter shows
// the receipt's lines with the receipt's amount and time.
TEST_F(ZirezuListyParagonow, TheDaysReceiptsWithTheMissingFiscalNumbers) {
    linia("1", "   1", "   1", 1, "0910", "5900000000011", "2", "2.50", "5.00");
    // Receipt 1's value is 5.00 + 0.00 = 5.00, the first list row.
    linia("1", "   1", "   1", 2, "0910", "5900000000028", "0", "4.00", "0.00");  // a line taken off
    linia("1", "   2", "   2", 1, "0930", "5900000000028", "1", "3.00", "3.00",
          {{"ILOSC_ZW", "1"}, {"NUMER_FA", "FV/7"}});
    // 3 × 0.33 = 0.99 against a value of 1.00 gives the 0.01 difference on this row and in the R-M
    // total.
    linia("1", "   5", "   5", 1, "1015", "5900000000011", "3", "0.33", "1.00");
    // Fiscal numbers 1, 2 and 5 on register 1 leave 3 and 4 missing. Register 2's receipt 9 must
    // not enter the list or its totals.
    linia("2", "   9", "   9", 1, "1100", "5900000000011", "1", "2.50", "2.50");  // another register
    // Enter takes today's date and the list is captured. Enter opens the first receipt, whose
    // lines are captured. The two F10 keys leave the receipt and then the list.
    klawisze()
        .parse("{Enter}")  // the date: today
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{Enter}")
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{F10}{F10}");
    wykonaj(podmenu(2), 3);
    // Fewer than two captures means the routine ended before reaching the receipt screen.
    ASSERT_EQ(zrzuty_.size(), 2u) << ekran();
    const std::string& l = zrzuty_[0];
    EXPECT_NE(l.find("   1    1      5.00      0.00                  0.00"), std::string::npos) << l;
    EXPECT_NE(l.find("   2    2      3.00      3.00   FV/7           0.00"), std::string::npos) << l;
    EXPECT_NE(l.find("   5    5      1.00      0.00                  0.01"), std::string::npos) << l;
    // The totals are 5.00 + 3.00 + 1.00 = 9.00, returns 3.00 from receipt 2's ILOSC_ZW, and a
    // difference of 0.01.
    EXPECT_NE(l.find("R-M:           9.00      3.00                  0.01"), std::string::npos) << l;
    EXPECT_EQ(l.find("   9    9"), std::string::npos) << "register 2's receipt";
    EXPECT_NE(l.find("BRAKUJĄCE PARAG."), std::string::npos) << l;
    EXPECT_NE(l.find("    3    4     "), std::string::npos) << l;
    const std::string& p = zrzuty_[1];
    EXPECT_NE(p.find(" PARAGON NR 1 / 1 "), std::string::npos) << p;
    EXPECT_NE(p.find("5900000000011 MLEKO                  2.000     2.50      5.00      5.00"), std::string::npos) << p;
    EXPECT_EQ(p.find("CHLEB"), std::string::npos) << "a line of quantity 0 is not shown";
    EXPECT_NE(p.find("Kwota paragonu       5.00"), std::string::npos) << p;
    EXPECT_NE(p.find("Sprzedaż o 09:10"), std::string::npos) << p;
    // Keys left over would mean the routine returned before reading them all.
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

// With two registers the register is asked; one without receipts that day
// says so.
TEST_F(ZirezuListyParagonow, TheRegisterIsAskedAndAnEmptyOneSaysSo) {
    {
        // Sets K_2 on the one KONFIG record, making two registers.
        auto t = xbase::Table::open(sklep_ / "KONFIG.DBF", {false, false});
        t.table->go(1);
        t.table->set_text(t.table->field_or_throw("K_2"), "1");
        t.table->close();
    }
    linia("2", "   9", "   9", 1, "1100", "5900000000011", "1", "2.50", "2.50");
    bool brak = false;
    // Register 1 has no lines, so its message is checked. The wait lets it show before Enter
    // clears it, and register 2 is then chosen.
    klawisze()
        .parse("{Enter}")  // the date
        .parse("1{Enter}")
        .then([&] { brak = widac("BRAK PARAGONÓW"); })
        .parse("{wait 1}{Enter}")
        .parse("2{Enter}")
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{F10}{F10}");
    wykonaj(podmenu(2), 3);
    EXPECT_TRUE(brak);
    ASSERT_EQ(zrzuty_.size(), 1u);
    EXPECT_NE(zrzuty_[0].find("   9    9      2.50"), std::string::npos) << zrzuty_[0];
    // With only receipt 9, the numbers from 1 up to 8 that are absent start with 1 2 3 4.
    EXPECT_NE(zrzuty_[0].find("    1    2    3    4"), std::string::npos) << zrzuty_[0];
}

// Goods on receipts: the receipts holding the item with its quantity and
// each receipt's whole value; "N" its sales by hour; Enter the receipt with
// the item's line; a code without a goods card is refused.
TEST_F(ZirezuListyParagonow, TheReceiptsThatHoldAGoodsItem) {
    // MLEKO appears on receipts 1, 5 and 6. Receipt 1 holds 2 of it and is worth 5.00 + 4.00 =
    // 9.00. Receipt 5 holds 1 + 1 = 2 and is worth 5.00. Receipt 6 holds 1 and is worth 2.50. That
    // makes 5 items worth 16.50 on 3 receipts. Receipt 2 holds only CHLEB.
    linia("1", "   1", "   1", 1, "0910", "5900000000011", "2", "2.50", "5.00");
    linia("1", "   1", "   1", 2, "0910", "5900000000028", "1", "4.00", "4.00");
    linia("1", "   2", "   2", 1, "0930", "5900000000028", "1", "3.00", "3.00");
    linia("1", "   5", "   5", 1, "0945", "5900000000011", "1", "2.50", "2.50");
    linia("1", "   5", "   5", 2, "0945", "5900000000011", "1", "2.50", "2.50");
    linia("1", "   6", "   6", 1, "1015", "5900000000011", "1", "2.50", "2.50");
    bool brak = false;
    // The unknown code shows BRAK KARTOTEKI. Enter dismisses it, and the right code is typed from
    // the field's start.
    klawisze()
        .parse("{Enter}")  // the date
        .parse("5999999999999")
        .then([&] { brak = widac("BRAK KARTOTEKI"); })
        .parse("{wait 1}{Enter}")
        .parse("{Home}5900000000011")
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("N")
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{F10}{Enter}")
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{F10}{F10}{F10}");
    wykonaj(podmenu(2), 5);
    EXPECT_TRUE(brak);
    ASSERT_EQ(zrzuty_.size(), 3u) << ekran();
    const std::string& l = zrzuty_[0];
    EXPECT_NE(l.find("  1    1 09:10     2.000       9.00"), std::string::npos) << l;
    EXPECT_NE(l.find("  1    5 09:45     2.000       5.00"), std::string::npos) << l;
    EXPECT_NE(l.find("  1    6 10:15     1.000       2.50"), std::string::npos) << l;
    EXPECT_EQ(l.find("  1    2 09:30"), std::string::npos) << "a receipt without the item";
    EXPECT_NE(l.find("Razem :          5.000      16.50"), std::string::npos) << l;
    EXPECT_NE(l.find("Il.p 3"), std::string::npos) << l;
    // Between 9 and 10 there are 2 + 2 = 4 items on 2 receipts. Between 10 and 11 there is 1 more,
    // for running totals of 5 items and 3 receipts.
    EXPECT_NE(zrzuty_[1].find("  9-10    4.000     4.000     2     2"), std::string::npos) << zrzuty_[1];
    EXPECT_NE(zrzuty_[1].find(" 10-11    1.000     5.000     1     3"), std::string::npos) << zrzuty_[1];
    EXPECT_NE(zrzuty_[2].find(" PARAGON NR 1 / 1 "), std::string::npos) << zrzuty_[2];
    EXPECT_NE(zrzuty_[2].find("CHLEB"), std::string::npos) << zrzuty_[2];
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

// F7 in the receipt list, named in its hint line, lists the goods that
// today's sales have sold out: MLEKO (stock 2, 2 sold today, its last line
// at 10:15), not CHLEB (stock 5, 1 sold); F10 goes back to the list.
TEST_F(ZirezuListyParagonow, F7ListsTheGoodsSoldOutToday) {
    {
        auto t = xbase::Table::open(sklep_ / "MA1.DBF", {false, false});
        // This int fs hides the namespace alias fs for the rest of the block.
        const int fs = t.table->field_or_throw("ILOSCK2"), fd = t.table->field_or_throw("DZISIAJ");
        // MLEKO gets stock 2 with 2 sold today, and CHLEB stock 5 with 1 sold today.
        for (auto [rekord, stan, dzisiaj] : {std::tuple{1u, "2", "2"}, std::tuple{2u, "5", "1"}}) {
            t.table->go(rekord);
            core::Decimal::parse(stan)->to_field(*t.table, fs);
            core::Decimal::parse(dzisiaj)->to_field(*t.table, fd);
        }
        t.table->close();
    }
    linia("1", "   1", "   1", 1, "0910", "5900000000011", "1", "2.50", "2.50");
    // MLEKO's last line is at 10:15, the time the F7 list shows.
    linia("1", "   2", "   2", 1, "1015", "5900000000011", "1", "2.50", "2.50");
    linia("1", "   2", "   2", 2, "1015", "5900000000028", "1", "3.00", "3.00");
    std::string lista, do_zera, po;
    klawisze()
        .parse("{Enter}")  // the date: today
        .then([&] { lista = ekran(); })
        .parse("{F7}")
        .then([&] { do_zera = ekran(); })
        .parse("{F10}")
        .then([&] { po = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(2), 3);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    // Row 24 of the list screen holds the hint line. at() throws if the screen has fewer rows.
    const std::string podpowiedz = wiersze_ekranu(lista).at(24);
    EXPECT_NE(podpowiedz.find("F7"), std::string::npos) << podpowiedz;
    EXPECT_NE(podpowiedz.find("Do \"zera\""), std::string::npos) << podpowiedz;
    EXPECT_NE(do_zera.find(" KOD              NAZWA              SPRZEDAŻ GODZ."), std::string::npos) << do_zera;
    EXPECT_NE(do_zera.find("    1│MLEKO                         │    2.000│10:15"), std::string::npos) << do_zera;
    EXPECT_EQ(do_zera.find("CHLEB"), std::string::npos) << do_zera;
    // Back on the list, receipt 2 is worth 2.50 + 3.00 = 5.50.
    EXPECT_NE(po.find("   2    2      5.50"), std::string::npos) << po;
}

}  // namespace
}  // namespace torva::zirezu::testing
