// The goods sold on a day, from each of its sources, and the goods sold out:
// their seven-day quantity and printout.
#include "tests/sales/day_end_fixture.h"

#include "sales/goods_sold.h"
#include "sales/sold_out.h"

namespace torva::sales::testing {
namespace {

// Fixture that adds three cards to the day-end setup, in groups "  1", "  2" and " 99". GRUPY
// lists only the first two groups and DZIALY names their department, so the group and department
// screens have sums to show and one card to leave out.
class GoodsSoldTest : public DayEndTest {
protected:
    void SetUp() override {
        DayEndTest::SetUp();
        karty({{1, "5900000000011", "MLEKO", "23", " ", "100", "3.00", "  1"},
               {2, "5900000000028", "CHLEB", "8", " ", "100", "4.00", "  2"},
               {3, "5900000000035", "BEZ GRUPY", "8", " ", "100", "1.00", " 99"}});
        // What NAPRAW_DZISIAJ last wrote on the cards: no count changes it.
        auto ma = xbase::Table::open(tabela("MA1"), {.shared = false});
        // Every MA1 card gets DZISIAJ 7.500 here. The first test then checks after each listing
        // that no listing changed that value.
        for (ma.table->go_top(); !ma.table->eof(); ma.table->skip()) {
            Decimal(7500, 3).to_field(*ma.table, ma.table->field_or_throw("DZISIAJ"));
            ma.table->commit();
        }
        ma.table->close();
        // Groups 1 and 2 exist; the third card's 99 does not.
        // Both in department "S", whose name DZIALY gives.
        auto g = xbase::Table::create(dir_ / "GRUPY.DBF",
                                      {{"NUMER", 'C', 3, 0}, {"PELNA_NAZ", 'C', 24, 0}, {"DZIAL", 'C', 2, 0}});
        // Both groups are written with department "S", the one key DZIALY holds. Group 99 gets no
        // record, so its card's row stays outside the group list.
        for (auto [n, nazwa] : {std::pair{"1", "NABIAL"}, std::pair{"2", "PIECZYWO"}}) {
            g.table->append_blank();
            g.table->set_text(0, n);
            g.table->set_text(1, nazwa);
            g.table->set_text(2, "S");
        }
        g.table->close();
        // DZIALY goes into the shop directory S_1, while GRUPY above goes into the root working
        // directory.
        auto d = xbase::Table::create(dir_ / "S_1" / "DZIALY.DBF", {{"ZNAK", 'C', 2, 0}, {"NAZWA", 'C', 20, 0}});
        d.table->append_blank();
        d.table->set_text(0, "S");
        d.table->set_text(1, "SPOZYWCZY");
        d.table->close();
    }

    // DZIENNE_TOWARY with the screen of its list kept; F10 leaves it.
    struct Wynik {
        bool pokazana = false;
        std::string ekran;
    };
    // Opens the five tables in fresh work areas, with select(0) before each, and sets the cards to
    // the KODY_KASA order. The script is queued before the call: the snapshot is taken when the
    // list first waits for a key, then F10 closes it. All areas are closed afterwards, so the next
    // call starts clean.
    Wynik dzienne_towary(const std::string& data, std::string_view kasa = {}) {
        auto& r = core::rs();
        core::nowe_obszary();
        auto& wa = core::obszary();
        for (const std::string& t : std::vector<std::string>{"HISTORIA", "KODY", r.KARTOTEKA, r.OBROT, r.MAGA}) {
            wa.select(0);
            EXPECT_TRUE(core::OTWORZ_DBF(r.SCIEZKA + t, true, 5)) << t;
        }
        wa.table(r.KARTOTEKA)->set_order(r.KODY_KASA);
        Wynik w;
        session_->script().then([&] { w.ekran = ekran(); }).key(console::key::F10);
        w.pokazana = DZIENNE_TOWARY(data, {}, kasa);
        core::obszary().close_all();
        return w;
    }
    std::string ekran() const {
        std::string s;
        // Joins the 25 console rows of the headless session, each ended by a newline, so that one
        // search matches text within a single row.
        for (int i = 0; i < 25; ++i) s += session_->row(i) + "\n";
        return s;
    }
    // Appends one OB1 record with the code padded to five columns. RO defaults to "r", which the
    // tests treat as a sale; the caller passes "p" for a record that must not count.
    void sprzedaz_w_obrocie(const std::string& data, int kod, const char* cena_d, const char* ilosc,
                            const char* roznica = "0", const char* ro = "r") {
        dopisz("OB1", {{{"KOD", core::pad_left(std::to_string(kod), 5)}, {"DATA", data}, {"RO", ro}, {"TRESC", "VEDUV"},
                        {"CENA_D", cena_d}, {"ILOSC", ilosc}, {"ROZNICA", roznica}, {"DOWOD", "  1"}}});
    }
    // Gives the DZISIAJ text of the first MA1 record whose trimmed KOD equals the bare number.
    std::string dzisiaj(int kod) { return gdzie("MA1", {{"KOD", std::to_string(kod)}})[0]["DZISIAJ"]; }
};

constexpr const char* kWczoraj = "20240314";

TEST_F(GoodsSoldTest, EachSourceGivesItsRowsAndNoCountWritesTodaysQuantity) {
    // Yesterday unposted, today unposted, and the day before posted.
    historia({{'1', "1", "1000", "5900000000011", "1", "3.00", "3.00", "0", "23", " ", kWczoraj},
              {'1', "2", "1100", "5900000000011", "2", "2.50", "5.00", "0", "23", " ", kWczoraj},
              {'2', "1", "1200", "5900000000028", "1", "4.00", "4.00", "0", "8", " ", kWczoraj},
              {'1', "3", "0900", "5900000000011", "1", "3.00", "3.00"},
              {'2', "2", "0930", "5900000000011", "2", "2.50", "5.00"},
              {'2', "3", "0940", "5900000000035", "1", "1.00", "1.00"}});
    // Posted day: 4 at 3.00 with a difference of -0.10, plus 1 at 3.00. In the last case these
    // give 5.000 pieces worth 12.00 + 3.00 - 0.10 = 14.90.
    sprzedaz_w_obrocie("20240313", 1, "3.00", "4", "-0.10");
    sprzedaz_w_obrocie("20240313", 1, "3.00", "1");
    sprzedaz_w_obrocie("20240313", 2, "4.00", "2", "0", "p");  // not a sale
    struct Przypadek {
        const char* nazwa;
        std::string data, kasa;
        std::vector<std::string> sa, nie_ma;
    } przypadki[] = {
        {"an earlier unposted day: each price its row", kWczoraj, "",
         {"5900000000011 MLEKO                              1.000       3.00",
          "5900000000011 MLEKO                              2.000       5.00",
          "5900000000028 CHLEB                              1.000       4.00"}, {}},
        {"today: one row per register code", kDzien, "",
         {"5900000000011 MLEKO                              3.000       8.00",
          "5900000000035 BEZ GRUPY                          1.000       1.00"}, {}},
        {"one register of today: its lines at their prices", kDzien, "2",
         {"5900000000011 MLEKO                              2.000       5.00"}, {"3.000", "  3.00"}},
        {"a posted day: its shop-sales rows, value with the difference", "20240313", "",
         {"5900000000011 MLEKO                              5.000      14.90"}, {"CHLEB"}},
    };
    // On today's date, the register-1 milk (1 at 3.00) and the register-2 milk (2 at 2.50, worth
    // 5.00) merge by register code into 3.000 worth 8.00. Asking for register "2" drops the first
    // line, so neither "3.000" nor its 3.00 value may appear. The earlier unposted day instead
    // keeps the 3.00 and 2.50 milk lines as two rows.
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const Wynik w = dzienne_towary(p.data, p.kasa);
        EXPECT_TRUE(w.pokazana);
        for (const std::string& s : p.sa) EXPECT_NE(w.ekran.find(s), std::string::npos) << s << "\n" << w.ekran;
        for (const std::string& s : p.nie_ma) EXPECT_EQ(w.ekran.find(s), std::string::npos) << s << "\n" << w.ekran;
        // Checked after every case: no listing, whichever source it reads, may change DZISIAJ from
        // the 7.500 that SetUp wrote.
        for (int kod : {1, 2, 3}) EXPECT_EQ(dzisiaj(kod), "7.500") << kod;
    }
    // After all the listings, the station's work table _TEST1.DBF must be gone from S_1.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "_TEST1.DBF")) << "the work table is erased";
}

// Yesterday totals 8.00, so PIECZYWO's 4.00 is 50.00 % and NABIAL's 3.00 is 37.50 %. The remaining
// 1.00 is the card of group 99, which has no GRUPY record.
TEST_F(GoodsSoldTest, F7ShowsTheGroupsWithTheirShareAndTheDepartmentsBeside) {
    historia({{'1', "1", "1000", "5900000000011", "1", "3.00", "3.00", "0", "23", " ", kWczoraj},
              {'1', "2", "1100", "5900000000028", "1", "4.00", "4.00", "0", "8", " ", kWczoraj},
              {'1', "3", "1200", "5900000000035", "1", "1.00", "1.00", "0", "8", " ", kWczoraj}});
    auto& r = core::rs();
    core::nowe_obszary();
    for (const std::string& t : std::vector<std::string>{"HISTORIA", "KODY", r.KARTOTEKA, r.OBROT, r.MAGA}) {
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF(r.SCIEZKA + t, true, 5)) << t;
    }
    core::obszary().table(r.KARTOTEKA)->set_order(r.KODY_KASA);
    std::string grupy;
    // F7 opens the groups window over the list, where the snapshot is taken. The first F10 closes
    // the groups and the second closes the list.
    session_->script()
        .key(console::key::F7)
        .then([&] { grupy = ekran(); })
        .key(console::key::F10)
        .key(console::key::F10);
    EXPECT_TRUE(DZIENNE_TOWARY(kWczoraj, {}, {}));
    core::obszary().close_all();
    EXPECT_NE(grupy.find("PIECZYWO                     4.00   50.00 %"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("NABIAL                       3.00   37.50 %"), std::string::npos) << grupy;
    // The card of group 99 counts to no department.
    EXPECT_NE(grupy.find("│SPOZYWCZY                7.00│"), std::string::npos) << grupy;
    // The department window has its own heading row, framed like the SPOZYWCZY row.
    EXPECT_NE(grupy.find("│       DZIAŁ            KWOTA│"), std::string::npos) << grupy;
}

TEST_F(GoodsSoldTest, TheGoodsOfChosenReceiptsPassThePackagingOver) {
    historia({{'1', "1", "1000", "5900000000011", "1", "3.00", "3.00", "0", "23", " ", kWczoraj},
              {'1', "1", "1000", "5900000000028", "1", "0.50", "0.50", "0", "8", " ", kWczoraj},
              {'1', "2", "1100", "5900000000035", "1", "1.00", "1.00", "0", "8", " ", kWczoraj},
              {'1', "3", "1200", "5900000000028", "1", "0.50", "0.50", "0", "8", " ", kWczoraj}});
    // The deposit lines: the first receipt's second line and the third receipt.
    auto h = xbase::Table::open(tabela("HISTORIA"), {.shared = false});
    // The numbers are natural record positions in HISTORIA, in the order historia() wrote the
    // rows. The table is opened exclusively and closed before the work areas open it again.
    for (std::uint32_t n : {2u, 4u}) {
        h.table->go(n);
        h.table->set_text(h.table->field_or_throw("STER"), "O");
        h.table->commit();
    }
    h.table->close();
    core::nowe_obszary();
    auto& r = core::rs();
    for (const std::string& t : std::vector<std::string>{"HISTORIA", "KODY", r.KARTOTEKA}) {
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF(r.SCIEZKA + t, true, 5));
    }
    core::obszary().table(r.KARTOTEKA)->set_order(r.KODY_KASA);
    std::string e;
    session_->script().then([&] { e = ekran(); }).key(console::key::F10);
    EXPECT_TRUE(TOWARY_W_PRZEDZIALACH(kWczoraj, {1}));  // the first receipt by its first line
    EXPECT_NE(e.find("MLEKO"), std::string::npos) << e;
    EXPECT_EQ(e.find("CHLEB"), std::string::npos) << "a packaging line\n" << e;
    EXPECT_EQ(e.find("BEZ GRUPY"), std::string::npos) << "another receipt\n" << e;
    // Record 4 picks receipt 3, whose only line is marked "O", so nothing is left to list and the
    // call returns false.
    EXPECT_FALSE(TOWARY_W_PRZEDZIALACH(kWczoraj, {4})) << "packaging only: nothing to show";
    core::obszary().close_all();
}

// Enter on the current row lists every receipt of the day that holds that item's code, at any
// price. Here that is receipt 1 (1 at 3.00) and receipt 7 (2 at 2.50, worth 5.00), but not receipt
// 8, which holds only bread; "Il.p 2" counts them.
TEST_F(GoodsSoldTest, EnterShowsTheReceiptsOfTheDayHoldingTheItem) {
    historia({{'1', "1", "1000", "5900000000011", "1", "3.00", "3.00", "0", "23", " ", kWczoraj},
              {'2', "7", "1130", "5900000000011", "2", "2.50", "5.00", "0", "23", " ", kWczoraj},
              {'2', "8", "1200", "5900000000028", "1", "4.00", "4.00", "0", "8", " ", kWczoraj}});
    auto& r = core::rs();
    core::nowe_obszary();
    for (const std::string& t : std::vector<std::string>{"HISTORIA", "KODY", r.KARTOTEKA, r.OBROT}) {
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF(r.SCIEZKA + t, true, 5));
    }
    core::obszary().table(r.KARTOTEKA)->set_order(r.KODY_KASA);
    std::string e;
    // The list starts on the milk at 2.50 (by code and price).
    session_->script().key(console::key::Enter).then([&] { e = ekran(); }).keys({console::key::F10, console::key::F10});
    // Only the date is passed, so the other arguments take their defaults. The two F10 keys leave
    // the receipts window and then the list.
    EXPECT_TRUE(DZIENNE_TOWARY(kWczoraj));
    core::obszary().close_all();
    EXPECT_NE(e.find("Par. Godz."), std::string::npos) << e;
    EXPECT_NE(e.find("  1    1 10:00     1.000       3.00"), std::string::npos) << e;
    EXPECT_NE(e.find("  2    7 11:30     2.000       5.00"), std::string::npos) << e;
    EXPECT_NE(e.find("Il.p 2"), std::string::npos) << "the milk's two receipts, not the bread's\n" << e;
}

// With no HISTORIA rows for the date, the routine reports that it showed nothing.
TEST_F(GoodsSoldTest, ADayWithoutSalesShowsNothing) {
    const Wynik w = dzienne_towary(kWczoraj);
    EXPECT_FALSE(w.pokazana);
}

// Drives TowaryStacji directly: ZLICZAJ_TOWARY runs once per HISTORIA record, then zapisz opens
// TOWARY_DNIA while _TEST1.DBF exists. The inner block ends ts before close_all, after which the
// file must be gone.
TEST_F(GoodsSoldTest, TheWorkTableKeepsItsOrderTagsAndGroupMarks) {
    historia({{'1', "1", "1000", "5900000000011", "1", "3.00", "3.00", "0", "23", " ", kWczoraj},
              {'1', "1", "1000", "5900000000035", "2", "1.00", "2.00", "0", "8", " ", kWczoraj}});
    core::nowe_obszary();
    auto& r = core::rs();
    for (const std::string& t : std::vector<std::string>{"HISTORIA", "KODY", r.KARTOTEKA}) {
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF(r.SCIEZKA + t, true, 5));
    }
    core::obszary().table(r.KARTOTEKA)->set_order(r.KODY_KASA);
    {
        TowaryStacji ts(kWczoraj);
        xbase::Table& h = *core::obszary().table("HISTORIA");
        for (h.go_top(); !h.eof(); h.skip()) ts.ZLICZAJ_TOWARY(h);
        ASSERT_TRUE(ts.zapisz());
        xbase::Table* t = core::obszary().table("TOWARY_DNIA");
        ASSERT_TRUE(t);
        EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1" / "_TEST1.DBF"));
        std::vector<std::string> tagi;
        for (const auto& o : t->orders()) tagi.push_back(o.name);
        // The seven order tags are expected in exactly this order.
        EXPECT_EQ(tagi, (std::vector<std::string>{"KOD", "ILOSC", "NAZWA", "WARTOSC", "NUMER", "GRUPA_I", "GRUPA_W"}));
        const auto w = ts.wiersze();
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].numer, "  1");
        EXPECT_FALSE(w[0].bez_grupy);
        EXPECT_EQ(w[1].numer, " 99");
        EXPECT_TRUE(w[1].bez_grupy) << "a group outside the list marks its row";
        // Group sums are quantity times price within each group: "  1" has 1 × 3.00 = 3.00 and "
        // 99" has 2 × 1.00 = 2.00. The group missing from GRUPY still gets its sum.
        EXPECT_EQ(ts.sumy_grup().at("  1"), Decimal(300, 2));
        EXPECT_EQ(ts.sumy_grup().at(" 99"), Decimal(200, 2));
    }
    core::obszary().close_all();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "_TEST1.DBF"));
}

// One piece is sold on each day from the 8th to the 15th. For the 15th, the window runs from the
// 9th to the 15th and gives 7.000; it leaves out the 8th, the 5 sold on the 16th and item 2's 7.
// For the 8th, only that day's 1 counts. The item is found whether its code is padded to five
// columns or bare.
TEST_F(GoodsSoldTest, SevenDaysAreTheDateAndTheSixBefore) {
    // One piece sold on each of the eight days up to the 15th.
    for (int d = 8; d <= 15; ++d) sprzedaz_w_obrocie("202403" + std::to_string(d).insert(0, d < 10 ? "0" : ""), 1, "3.00", "1");
    sprzedaz_w_obrocie("20240316", 1, "3.00", "5");  // after the date
    sprzedaz_w_obrocie("20240315", 2, "4.00", "7");  // another item
    core::nowe_obszary();
    auto& r = core::rs();
    core::obszary().select(0);
    ASSERT_TRUE(core::OTWORZ_DBF(r.SCIEZKA + r.OBROT, true, 5));
    EXPECT_EQ(sprzedaz_7_dni("    1", kDzien), Decimal(7000, 3));
    EXPECT_EQ(sprzedaz_7_dni("1", "20240308"), Decimal(1000, 3)) << "no sales in the six days before";
    core::obszary().close_all();
}

// Seven days of 2 give item 1, listed on kDzien, 14.000. Item 2 is listed under another date, so
// its DNI_7 stays blank and it is not printed.
TEST_F(GoodsSoldTest, ThePrintoutStoresEachItemsSevenDayQuantity) {
    for (int d = 9; d <= 15; ++d) sprzedaz_w_obrocie("202403" + std::to_string(d).insert(0, d < 10 ? "0" : ""), 1, "3.00", "2");
    dopisz("BRAKI_T", {{{"KOD", "    1"}, {"NAZWA", "MLEKO"}, {"DATA", kDzien}, {"DZIEN", "2"}, {"GODZINA", "18:40"},
                        {"DOSTAWCA", "MLECZARNIA"}},
                       {{"KOD", "    2"}, {"NAZWA", "CHLEB"}, {"DATA", kWczoraj}, {"DZIEN", "1"}}});
    core::nowe_obszary();
    // The printer port is pointed at a freshly emptied file in the working directory, so the
    // printout holds only this run.
    write(dir_ / "LPT.OUT", "");
    core::rs().DRUKARKA_PORT = "LPT.OUT";
    DRUKUJ_ZEROWE(kDzien, true);
    EXPECT_EQ(gdzie("BRAKI_T", {{"KOD", "1"}})[0]["DNI_7"], "14.000");
    EXPECT_EQ(gdzie("BRAKI_T", {{"KOD", "2"}})[0]["DNI_7"], "") << "another date's item stays";
    const std::string w = wydruk();
    EXPECT_NE(w.find("MLEKO"), std::string::npos) << w;
    EXPECT_NE(w.find("MLECZARNIA"), std::string::npos) << w;
    EXPECT_NE(w.find("18:40"), std::string::npos) << w;
    EXPECT_EQ(w.find("CHLEB"), std::string::npos) << w;
}

// The sold-out screens walked from the dates (the latest first) to a date's
// goods and on to an item's sales per day (the latest first).
TEST_F(GoodsSoldTest, SoldOutScreensLeadFromTheDatesToAnItemsDays) {
    // Item 1 sells 2 on kWczoraj and 1 on kDzien. These are the per-day rows of the third screen,
    // with the 15th above the 14th.
    sprzedaz_w_obrocie(kWczoraj, 1, "3.00", "2");
    sprzedaz_w_obrocie(kDzien, 1, "3.00", "1");
    dopisz("BRAKI_T", {{{"KOD", "    1"}, {"NAZWA", "MLEKO"}, {"DATA", kDzien}, {"DZIEN", "2"}, {"GODZINA", "18:40"}},
                       {{"KOD", "    2"}, {"NAZWA", "CHLEB"}, {"DATA", kWczoraj}, {"DZIEN", "1"}}});
    core::nowe_obszary();
    std::string daty, towary, dni;
    // Each snapshot is taken when a screen first waits for a key. The first shows the dates; Enter
    // on the top (latest) date shows its goods, and Enter on MLEKO shows its days. Three F10 keys
    // then close the three screens, innermost first.
    session_->script()
        .then([&] { daty = ekran(); })
        .key(console::key::Enter)
        .then([&] { towary = ekran(); })
        .key(console::key::Enter)
        .then([&] { dni = ekran(); })
        .key(console::key::F10)
        .key(console::key::F10)
        .key(console::key::F10);
    S_ZEROWE();
    core::obszary().close_all();
    EXPECT_NE(daty.find("STANY \"ZEROWE\""), std::string::npos) << daty;
    EXPECT_LT(daty.find("2024.03.15"), daty.find("2024.03.14")) << daty;
    EXPECT_NE(towary.find("WYSPRZEDAŻ DO \"ZERA\" - 2024.03.15"), std::string::npos) << towary;
    EXPECT_NE(towary.find("    1 MLEKO                              2.000 18:40"), std::string::npos) << towary;
    // CHLEB is listed under kWczoraj, so it must not appear among the goods of the 15th.
    EXPECT_EQ(towary.find("CHLEB"), std::string::npos) << towary;
    EXPECT_NE(dni.find("    DATA          ILOŚĆ"), std::string::npos) << dni;
    EXPECT_NE(dni.find(" 2024.03.15         1.000"), std::string::npos) << dni;
    EXPECT_LT(dni.find("2024.03.15         1.000"), dni.find("2024.03.14         2.000")) << dni;
}

}  // namespace
}  // namespace torva::sales::testing
