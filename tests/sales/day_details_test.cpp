// The figures of the day sales details over a small history: receipts,
// brackets, deposits, the counts that follow the imports and the lines of
// chosen hours.
#include "sales/day_details.h"

#include "core/decimal.h"
#include "store/creator.h"
#include "store/schema.h"
#include "tests/core/temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace torva::sales::testing {
namespace {

using core::Decimal;

// One history line: register, time, receipt, position, value; the rest as given.
struct LiniaDayDetails {
    char kasa = '1';
    std::string godzina, paragon;
    int pozycja = 1;
    std::string wartosc = "0", ilosc = "1", cena = "0", ster = "", fiskalny = "";
};

class LiczenieDniaTest : public core::testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_TRUE(store::create_table(dir_, *store::find_table(store::Home::Shop, "HISTORIA"), {}, {1, false, false}));
        h_ = std::move(xbase::Table::open(dir_ / "HISTORIA.DBF", {false}).table);
        ASSERT_TRUE(h_);
    }
    // Appends a line as an import would (index kept).
    std::uint32_t dopisz(const LiniaDayDetails& l, const std::string& data = "20260310") {
        auto& t = *h_;
        t.append_blank();
        t.set_text(t.field_or_throw("DATA"), data);
        t.set_text(t.field_or_throw("KASA"), std::string(1, l.kasa));
        t.set_text(t.field_or_throw("GODZINA"), l.godzina);
        t.set_text(t.field_or_throw("PARAGON"), core::testing::pad(std::string(4 - l.paragon.size(), ' ') + l.paragon, 4));
        t.set_text(t.field_or_throw("FISKALNY"), l.fiskalny);
        t.set_scaled(t.field_or_throw("POZYCJA"), l.pozycja);
        Decimal::parse(l.wartosc)->to_field(t, t.field_or_throw("WARTOSC"));
        Decimal::parse(l.ilosc)->to_field(t, t.field_or_throw("ILOSC"));
        Decimal::parse(l.cena)->to_field(t, t.field_or_throw("CENA"));
        t.set_text(t.field_or_throw("STER"), l.ster);
        t.commit();
        return t.recno();
    }
    // The receipt's value as a verification leaves it: its lines zeroed in
    // place, the file's lines appended.
    void zeruj(std::uint32_t rekord) {
        h_->go(rekord);
        h_->set_scaled(h_->field_or_throw("WARTOSC"), 0);
        h_->set_scaled(h_->field_or_throw("ILOSC"), 0);
        h_->commit();
    }
    static Decimal zl(const char* s) { return *Decimal::parse(s); }
    std::unique_ptr<xbase::Table> h_;
};

TEST_F(LiczenieDniaTest, EachReceiptFallsInItsValueBracketAndWholeZlotyAmount) {
    struct Przypadek {
        const char* wartosc;
        int przedzial;  // 0 = up to 2, 2 = up to 10, 3 = 10.01 to 15, 11 = above 50
        long kwota;
    } przypadki[] = {
        {"10.00", 2, 10}, {"10.01", 3, 11}, {"50.01", 11, 51}, {"-3.00", 0, 0}, {"2.00", 0, 2}, {"0.01", 0, 1},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.wartosc);
        h_->zap();
        dopisz({'1', "1000", "1", 1, p.wartosc});
        LiczenieDnia d("20260310", {'1'});
        d.licz(*h_);
        EXPECT_EQ(d.przedzialy()[static_cast<std::size_t>(p.przedzial)].paragony, 1);
        EXPECT_EQ(d.przedzialy()[static_cast<std::size_t>(p.przedzial)].wartosc, zl(p.wartosc));
        ASSERT_EQ(d.kwoty().size(), 1u);
        EXPECT_EQ(d.kwoty().begin()->first, p.kwota);
    }
}

TEST_F(LiczenieDniaTest, PackagingGoesToDepositsAndBuyBackNotToSales) {
    dopisz({'1', "1005", "1", 1, "10.00"});
    dopisz({'1', "1005", "1", 2, "0.50", "1", "0.50", "O"});
    dopisz({'1', "1130", "2", 1, "-1.20", "-2", "0.60", "O"});  // a receipt of packaging bought back only
    // A line without WARTOSC is worth quantity x price, rounded to grosze.
    dopisz({'2', "1140", "7", 1, "0", "0.333", "2.50"});
    LiczenieDnia d("20260310", {'1', '2'});
    d.licz(*h_);
    const SlotGodziny& h10 = d.godziny(kSlotSklepu)[10];
    EXPECT_EQ(h10.sprzedaz, zl("10.00"));
    EXPECT_EQ(h10.kaucje, zl("0.50"));
    EXPECT_EQ(h10.paragony, 1);
    const SlotGodziny& h11 = d.godziny(kSlotSklepu)[11];
    EXPECT_EQ(h11.sprzedaz, zl("0.83"));
    EXPECT_EQ(h11.skup, zl("1.20"));
    EXPECT_EQ(h11.paragony, 2);
    EXPECT_EQ(h11.pierwszy, "   2");
    EXPECT_EQ(h11.ostatni, "   7");
    EXPECT_EQ(d.godziny(2)[24].sprzedaz, zl("0.83"));
    EXPECT_EQ(d.godziny(1)[24].paragony, 2);
    // The latest receipts carry WARTOSC of every line.
    auto o = d.ostatnie(3);
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0]->suma, zl("10.50"));
    EXPECT_EQ(o[2]->paragon, "   7");
}

TEST_F(LiczenieDniaTest, LaterCountsReadOnlyNewLinesAndMendAReceiptSplitOverTwoImports) {
    dopisz({'1', "0900", "1", 1, "5.00"});
    dopisz({'2', "0905", "1", 1, "7.00"});
    dopisz({'1', "0910", "2", 1, "3.00"});
    LiczenieDnia d("20260310", {'1', '2'});
    d.licz(*h_);
    EXPECT_EQ(d.godziny(kSlotSklepu)[24].paragony, 3);
    EXPECT_FALSE(d.licz(*h_)) << "nothing new";
    // The second import brings the rest of receipt 2 and a new receipt 3.
    dopisz({'1', "0910", "2", 2, "4.00"});
    dopisz({'1', "0930", "3", 1, "1.00"});
    EXPECT_NE(h_->record_count(), d.rekordy_przy_liczeniu());
    EXPECT_TRUE(d.licz(*h_));
    const SlotGodziny& dzien = d.godziny(kSlotSklepu)[24];
    EXPECT_EQ(dzien.paragony, 4);
    EXPECT_EQ(dzien.sprzedaz, zl("20.00"));
    EXPECT_EQ(d.przedzialy()[12].paragony, 4);
    EXPECT_EQ(d.przedzialy()[1].paragony, 1) << "receipt 2 as 7.00 whole, not as 3.00 and 4.00";
    EXPECT_EQ(d.przedzialy()[2].paragony, 2);
    EXPECT_EQ(d.kwoty().at(7).paragony, 2);
    // A new line of another day changes nothing.
    dopisz({'1', "0800", "1", 1, "9.00"}, "20260311");
    EXPECT_FALSE(d.licz(*h_));
}

TEST_F(LiczenieDniaTest, AWholeCountFillsEachRegistersBarAndALaterCountNone) {
    for (int i = 1; i <= 30; ++i) dopisz({i % 3 ? '1' : '2', "0900", std::to_string(i), 1, "1.00"});
    LiczenieDnia d("20260310", {'1', '2', '3'});
    std::map<std::size_t, std::vector<int>> paski;
    auto postep = [&](std::size_t kasa, int z) { paski[kasa].push_back(z); };
    d.licz(*h_, postep);
    // Registers 1 and 2: from empty to full, never back; register 3 has no line.
    for (std::size_t k : {0u, 1u}) {
        const std::vector<int>& p = paski[k];
        ASSERT_GE(p.size(), 3u) << k;
        EXPECT_EQ(p.front(), 0) << k;
        EXPECT_EQ(p.back(), 20) << k;
        EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << k;
    }
    EXPECT_EQ(paski.count(2), 0u);
    paski.clear();
    dopisz({'1', "1000", "31", 1, "1.00"});
    EXPECT_TRUE(d.licz(*h_, postep));
    EXPECT_TRUE(paski.empty()) << "only new lines: no bar";
}

TEST_F(LiczenieDniaTest, AReceiptVerifiedInPlaceCountsOnceWhenTheDayIsCountedAgain) {
    const std::uint32_t a = dopisz({'1', "0900", "1", 1, "5.00"});
    const std::uint32_t b = dopisz({'1', "0900", "1", 2, "2.00"});
    LiczenieDnia d("20260310", {'1'});
    d.licz(*h_);
    zeruj(a);
    zeruj(b);
    dopisz({'1', "0900", "1", 1, "5.00"});
    dopisz({'1', "0900", "1", 2, "2.50"});
    d.licz(*h_);
    d.od_nowa();
    d.licz(*h_);
    EXPECT_EQ(d.godziny(kSlotSklepu)[24].paragony, 1);
    EXPECT_EQ(d.godziny(kSlotSklepu)[24].sprzedaz, zl("7.50"));
}

TEST_F(LiczenieDniaTest, TheLinesOfAnHourTakeTheReceiptsTimedAtTheFullHourThatEndsIt) {
    const std::uint32_t r1000 = dopisz({'1', "1000", "1", 1, "1.00"});
    const std::uint32_t r1059 = dopisz({'1', "1059", "2", 1, "1.00"});
    dopisz({'1', "1059", "2", 2, "0.50", "1", "0.50", "O"});  // packaging: not a goods line
    const std::uint32_t r1100 = dopisz({'1', "1100", "3", 1, "1.00"});
    dopisz({'1', "1101", "4", 1, "1.00"});
    dopisz({'1', "0959", "5", 1, "1.00"});
    LiczenieDnia d("20260310", {'1'});
    d.licz(*h_);
    EXPECT_EQ(linie_godzin(d, {10}, "1100", *h_), (std::vector<std::uint32_t>{r1000, r1059, r1100}));
    // Marked hours take their own receipts only.
    EXPECT_EQ(linie_godzin(d, {10}, "", *h_), (std::vector<std::uint32_t>{r1000, r1059}));
}

TEST(WolneGranice, EachAmountGoesToTheFirstLimitNotBelowIt) {
    std::map<long, KwotaZlotych> kwoty{{0, {1, Decimal(-300, 2)}}, {10, {2, Decimal(1990, 2)}},
                                       {11, {1, Decimal(1050, 2)}}, {20, {1, Decimal(2000, 2)}},
                                       {35, {3, Decimal(10200, 2)}}};
    auto w = POKAZ_WARTOSCI(kwoty, {10, 20}, true);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].paragony, 3);
    EXPECT_EQ(w[0].sprzedaz, Decimal(1690, 2));
    EXPECT_EQ(w[1].paragony, 2);
    EXPECT_EQ(w[1].sprzedaz, Decimal(3050, 2));
    EXPECT_FALSE(w[2].granica.has_value()) << "the open row";
    EXPECT_EQ(w[2].paragony, 3);
    // Without the open row the amounts above the last limit are left out.
    EXPECT_EQ(POKAZ_WARTOSCI(kwoty, {10, 20}, false).size(), 2u);
}

}  // namespace
}  // namespace torva::sales::testing
