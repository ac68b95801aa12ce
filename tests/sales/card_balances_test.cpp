// The card balances of KARTY_NR kept by the import through STANY_KART, the
// shop's full recount PRZELICZ_KARTY and the chain's recount POLICZ_PUNKTY
// against what the incremental updates left.
#include "tests/sales/loyalty_fixture.h"

#include "sales/loyalty_gifts.h"
#include "sales/loyalty_points.h"
#include "sys/clock.h"

namespace torva::sales::testing {
namespace {

// Expected values of one KARTY_NR record, compared as trimmed field texts. STER_2 is "*" only on
// the record that is currently the card's last and empty on the others.
struct Saldo {
    const char* numer;
    const char* stan_p;
    const char* stan_w;
    const char* plu;
    const char* ster_2;
};

// Compares the records with the expected list, position by position. The size check is an ASSERT,
// so on a count mismatch the function returns before any field is compared, and `etap` labels
// every failure with its stage.
void sprawdz_salda(const std::vector<std::map<std::string, std::string>>& kn, const std::vector<Saldo>& oczekiwane,
                   const char* etap) {
    ASSERT_EQ(kn.size(), oczekiwane.size()) << etap;
    for (std::size_t i = 0; i < kn.size(); ++i) {
        SCOPED_TRACE(std::string(etap) + ", record " + std::to_string(i + 1));
        // A copy, because std::map::operator[] is non-const. A field the record lacks then reads
        // as an empty string.
        auto r = kn[i];
        EXPECT_EQ(r["NUMER"], oczekiwane[i].numer);
        EXPECT_EQ(r["STAN_P"], oczekiwane[i].stan_p);
        EXPECT_EQ(r["STAN_W"], oczekiwane[i].stan_w);
        EXPECT_EQ(r["PLU"], oczekiwane[i].plu);
        EXPECT_EQ(r["STER_2"], oczekiwane[i].ster_2);
    }
}

TEST_F(LoyaltyTest, EachCardRunsItsOwnBalanceAndOnlyItsLastRecordIsMarked) {
    const std::string a = numer_karty(1), b = numer_karty(2);
    paragon_w(1, 1, a, 6000);  // 10 + 10 points
    paragon_w(1, 2, a, 3000);  // below the minimum
    paragon_w(1, 3, b, 7550);  // 10 + 25
    paragon_w(1, 4, a, 5100);  // 10 + 1
    importuj_w(1);
    // Card a's running value grows even on the 30.00 receipt that earns nothing: 60.00, then
    // 90.00, then 141.00 after 51.00 adds 11 points to reach 31. Card b stands at 35 points and
    // 75.50, and each card's newest record alone carries "*".
    sprawdz_salda(rekordy_w(1, "KARTY_NR"),
                  {{a.c_str(), "20", "60.00", "00001", ""},
                   {a.c_str(), "20", "90.00", "00001", ""},
                   {b.c_str(), "35", "75.50", "00002", "*"},
                   {a.c_str(), "31", "141.00", "00001", "*"}},
                  "first import");
    // A later run goes on from the card's last record and moves its mark.
    paragon_w(1, 5, b, 5000, "13:00");
    // Card b's 50.00 adds 10 points, taking it from 35 to 45 and from 75.50 to 125.50. Its earlier
    // record loses "*", and card a's records stay as they were.
    importuj_w(1);
    sprawdz_salda(rekordy_w(1, "KARTY_NR"),
                  {{a.c_str(), "20", "60.00", "00001", ""},
                   {a.c_str(), "20", "90.00", "00001", ""},
                   {b.c_str(), "35", "75.50", "00002", ""},
                   {a.c_str(), "31", "141.00", "00001", "*"},
                   {b.c_str(), "45", "125.50", "00002", "*"}},
                  "second import");
    // The full recount finds the same balances.
    ASSERT_TRUE(core::ZMIENNE(1));
    // ZMIENNE(1) comes first so that the recount works on shop 1's tables. It must rebuild STAN_P,
    // STAN_W and the marks exactly as the two imports left them.
    ASSERT_TRUE(PRZELICZ_KARTY());
    sprawdz_salda(rekordy_w(1, "KARTY_NR"),
                  {{a.c_str(), "20", "60.00", "00001", ""},
                   {a.c_str(), "20", "90.00", "00001", ""},
                   {b.c_str(), "35", "75.50", "00002", ""},
                   {a.c_str(), "31", "141.00", "00001", "*"},
                   {b.c_str(), "45", "125.50", "00002", "*"}},
                  "recount");
}

TEST_F(LoyaltyTest, RecountsAgreeWithTheIncrementalUpdatesOfARandomSeries) {
    // A fixed seed makes the series the same on every run, so a failure can be repeated.
    std::mt19937 los(20240315);
    // Receipt numbers kept per shop, indexed 1 to 3 with slot 0 unused, so each shop's numbers
    // keep rising across all three rounds.
    std::vector<int> nr(4, 0);
    for (int przebieg = 0; przebieg < 3; ++przebieg) {
        for (int i = 0; i < 25; ++i) {
            const int s = 1 + static_cast<int>(los() % 3);
            // 1000 plus 0 to 8999 grosze gives values from 10.00 to 99.99. That range spans both
            // the 30.00 that earned nothing above and the 60.00 that did.
            const long grosze = 1000 + static_cast<long>(los() % 9000);
            // Hours 08 to 19 and minutes 00 to 59, zero-padded into the HH:MM text paragon_w
            // takes.
            const int godz = 8 + static_cast<int>(los() % 12);
            const std::string czas = core::pad_left(std::to_string(godz), 2, '0') + ":" +
                                     core::pad_left(std::to_string(los() % 60), 2, '0');
            paragon_w(s, ++nr[static_cast<std::size_t>(s)], numer_karty(1 + static_cast<int>(los() % 7)), grosze,
                      czas.c_str());
        }
        // Each round is imported before the next one is added, so later imports go on from the
        // balances the earlier ones left.
        for (int s = 1; s <= 3; ++s) importuj_w(s);
    }
    const auto punkty_przed = punkty_lancucha();
    ASSERT_FALSE(punkty_przed.empty());
    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE("shop " + std::to_string(s));
        const auto przed = rekordy_w(s, "KARTY_NR");
        ASSERT_TRUE(core::ZMIENNE(s));
        ASSERT_TRUE(PRZELICZ_KARTY());
        const auto po = rekordy_w(s, "KARTY_NR");
        // The recount must neither add nor drop records, since the records are then compared by
        // position.
        ASSERT_EQ(przed.size(), po.size());
        for (std::size_t i = 0; i < po.size(); ++i) {
            auto p = przed[i], q = po[i];
            EXPECT_EQ(p["STAN_P"], q["STAN_P"]) << "record " << i + 1;
            EXPECT_EQ(p["STAN_W"], q["STAN_W"]) << "record " << i + 1;
        }
    }
    // The chain's recount from scratch, after the points were spoiled.
    {
        // S_2 is set to 999 in every record through an exclusive open, so POLICZ_PUNKTY can only
        // match the snapshot by rebuilding that column. The table is closed before the recount
        // runs.
        auto o = xbase::Table::open(dir_ / "PUNKTY.DBF", {.shared = false});
        auto& t = *o.table;
        for (t.go_top(); !t.eof(); t.skip()) t.set_number(t.field_or_throw("S_2"), 999);
        t.close();
    }
    ASSERT_TRUE(POLICZ_PUNKTY());
    EXPECT_EQ(punkty_lancucha(), punkty_przed);
}

// Gifts and their returns in the series too: the recounts still agree with
// what the hand-outs and returns left.
TEST_F(LoyaltyTest, RecountsAgreeAfterGiftsAndReturns) {
    std::mt19937 los(7);
    std::vector<int> nr(4, 0);
    // Shop names indexed by shop number, with slot 0 unused, handed to WYDAJ_PREZENT along with
    // the card.
    const char* nazwy[] = {"", "JEDEN", "DWA", "TRZY"};
    for (int s = 1; s <= 3; ++s) {
        // Each shop's gift list gets DROBIAZG at 5 points, so the two hand-outs below cost 10,
        // which is the threshold used to pick cards.
        auto o = xbase::Table::open(sklep(s) / "LISTA_P.DBF", {.shared = false});
        o.table->append_blank();
        o.table->set_text(o.table->field_or_throw("PREZENT"), "DROBIAZG");
        o.table->set_number(o.table->field_or_throw("PUNKTY"), 5);
        o.table->close();
    }
    for (int przebieg = 0; przebieg < 2; ++przebieg) {
        for (int i = 0; i < 20; ++i) {
            const int s = 1 + static_cast<int>(los() % 3);
            // Values of 50.00 to 99.99 on four cards, each at or above the 50.00 that earned
            // points in the first test.
            paragon_w(s, ++nr[static_cast<std::size_t>(s)], numer_karty(1 + static_cast<int>(los() % 4)),
                      5000 + static_cast<long>(los() % 5000), "10:00");
        }
        for (int s = 1; s <= 3; ++s) importuj_w(s);
        // Two gifts to every card with points enough, in a random shop; the
        // second of them given back.
        for (auto& [kod, r] : punkty_lancucha()) {
            // A card with ZOSTALO below 10 cannot cover two 5-point gifts.
            if (std::stoll(r["ZOSTALO"]) < 10) continue;
            const int s = 1 + static_cast<int>(los() % 3);
            const KartaPunktow karta{kod, "20" + kod + "000000"};
            for (int g = 0; g < 2; ++g) {
                sys::advance_clock(1000);
                // The key is queued before the call, to answer the screen WYDAJ_PREZENT shows.
                session_->script().parse("{Enter}");
                ASSERT_TRUE(WYDAJ_PREZENT(1, nazwy[s], karta)) << kod;
            }
            // The last gift of the list (earlier rounds' returned ones stay listed with 0).
            session_->script().parse("{End}{F5}{wait 10}T{Esc}");
            ASSERT_TRUE(WYDAJ_PREZENT(2, nazwy[s], karta)) << kod << session_->dump();
        }
    }
    const auto punkty_przed = punkty_lancucha();
    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE("shop " + std::to_string(s));
        const auto przed = rekordy_w(s, "KARTY_NR");
        ASSERT_TRUE(core::ZMIENNE(s));
        ASSERT_TRUE(PRZELICZ_KARTY());
        const auto po = rekordy_w(s, "KARTY_NR");
        ASSERT_EQ(przed.size(), po.size());
        for (std::size_t i = 0; i < po.size(); ++i) {
            auto p = przed[i], q = po[i];
            EXPECT_EQ(p["STAN_P"], q["STAN_P"]) << "record " << i + 1;
            EXPECT_EQ(p["STAN_W"], q["STAN_W"]) << "record " << i + 1;
        }
    }
    ASSERT_TRUE(POLICZ_PUNKTY());
    EXPECT_EQ(punkty_lancucha(), punkty_przed);
}

TEST_F(LoyaltyTest, ChainRecountWithABusyShopLeavesThePointsAsTheyWere) {
    // 60.00 in shop 1 and 70.00 in shop 2 give the card 20 and 30 points, 50 in all, which are the
    // figures checked at the end.
    paragon_w(1, 1, numer_karty(1), 6000);
    paragon_w(2, 1, numer_karty(1), 7000);
    importuj_w(1);
    importuj_w(2);
    {
        auto o = xbase::Table::open(dir_ / "PUNKTY.DBF", {.shared = false});
        auto& t = *o.table;
        t.go_top();
        // The first record's S_1 is spoiled to 7, so the successful recount later has something to
        // put right.
        t.set_number(t.field_or_throw("S_1"), 7);
        t.close();
    }
    const auto przed = punkty_lancucha();
    // Holding shop 2's KARTY_NR in an exclusive open makes that shop busy for the recount. The
    // ASSERT confirms that the open succeeded.
    auto zajeta = xbase::Table::open(sklep(2) / "KARTY_NR.DBF", {.shared = false});
    ASSERT_TRUE(zajeta.table);
    std::string ekran;
    // The screen is dumped at the script step before Enter is pressed, so it holds the message the
    // recount shows.
    session_->script().then([&] { ekran = session_->dump(); }).parse("{Enter}");
    EXPECT_FALSE(POLICZ_PUNKTY());
    EXPECT_NE(ekran.find("TABELA KART JEST ZAJĘTA NA SKLEPIE"), std::string::npos) << ekran;
    EXPECT_NE(ekran.find("DWA"), std::string::npos) << ekran;
    zajeta.table->close();
    // The failed recount wrote nothing, so even the spoiled 7 is still in S_1.
    EXPECT_EQ(punkty_lancucha(), przed);
    // Free again, the recount puts the spoiled column right.
    ASSERT_TRUE(POLICZ_PUNKTY());
    EXPECT_EQ(punkty_lancucha().begin()->second["S_1"], "20");
    EXPECT_EQ(punkty_lancucha().begin()->second["S_2"], "30");
    EXPECT_EQ(punkty_lancucha().begin()->second["RAZEM"], "50");
}

}  // namespace
}  // namespace torva::sales::testing
