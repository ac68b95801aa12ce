// The price-change buffer: which entries keep a goods item in the registers.
#include "stock/price_buffer.h"

#include "tests/stock/shop_fixture.h"

namespace torva::stock::testing {
namespace {

// Checks when the price-change buffer blocks a price change for the current goods card. Each case
// rewrites BUFOR with its own entries and compares BLOKOWAC_ZMIANE_CEN with the expected answer. A
// second test reads the warning shown for an ordinary change and for a removal. SetUp adds cards
// 12 and 120 and three stock-operation rows of card 12, and takes row 2 as the current one. wpisz
// must run before each check, because it is what leaves MA on the card and OB on that row.
struct Wpis {
    const char* ster;
    const char* kod;
    int rekord_ob;  // 0: the current stock-operation row
    const char* ilosc;
};

struct Przypadek {
    const char* nazwa;
    std::vector<Wpis> wpisy;
    bool blokuje;
};

class PriceBuffer : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        ma_ = &otworz(store::Home::Shop, "MA{n}");
        ob_ = &otworz(store::Home::Shop, "OB{n}");
        ASSERT_TRUE(OTWORZ_BUFOR());
        bufor_ = core::obszary().table("BUFOR");
        karta_ = dopisz(*ma_, {{"KOD", "12"}, {"NAZWA", "  MLEKO 2%"}});
        dopisz(*ma_, {{"KOD", "120"}, {"NAZWA", "SER"}});
        for (int i = 0; i < 3; ++i) dopisz(*ob_, {{"KOD", "12"}, {"DATA", "20240301"}, {"RO", "p"}});
        // Row 2 has rows 1 and 3 of the same card on either side, and the cases use those as other
        // rows' entries.
        wiersz_ = 2;
    }
    void wpisz(const std::vector<Wpis>& wpisy) {
        core::obszary().select("BUFOR");
        ASSERT_TRUE(core::CHRON_DBF(1));  // the earlier cases' entries are carried out
        bufor_->set_order(0);
        // The whole table is locked because every record is rewritten, and the lock is released
        // before new entries are appended.
        for (bufor_->go_top(); !bufor_->eof(); bufor_->skip()) bufor_->set_text(0, "X");
        core::ODBLOK("BUFOR");
        // REKORD_OB is written right-aligned in seven characters, so row 2 becomes six spaces
        // followed by "2"; a rekord_ob of 0 stands for wiersz_.
        for (const auto& w : wpisy)
            dopisz(*bufor_, {{"STER", w.ster}, {"KOD", w.kod},
                             {"REKORD_OB", core::testing::pad("", 7 - std::to_string(w.rekord_ob ? w.rekord_ob : wiersz_).size()) +
                                               std::to_string(w.rekord_ob ? w.rekord_ob : wiersz_)},
                             {"ILOSC", w.ilosc}, {"CENA_D", "9.99"}});
        // Appending moves the positions, so the card and the current row are selected again before
        // the check.
        ma_->go(karta_);
        ob_->go(wiersz_);
    }
    xbase::Table *ma_ = nullptr, *ob_ = nullptr, *bufor_ = nullptr;
    std::uint32_t karta_ = 0, wiersz_ = 0;
};

TEST_F(PriceBuffer, WhichEntriesBlock) {
    const Przypadek przypadki[] = {
        {"an empty buffer", {}, false},
        {"entries of the card with quantity 0", {{" ", "12", 1, "0"}, {" ", "12", 3, "0.000"}}, false},
        {"the current row's own entry", {{" ", "12", 0, "5"}}, false},
        {"an entry carried out already", {{"*", "12", 1, "5"}}, false},
        {"another card's entry", {{" ", "120", 1, "5"}, {" ", "1", 1, "5"}}, false},
        {"a waiting entry of another row", {{" ", "12", 0, "5"}, {" ", "12", 3, "0"}, {" ", "12", 1, "-2"}}, true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        wpisz(p.wpisy);
        EXPECT_EQ(BLOKOWAC_ZMIANE_CEN(), p.blokuje);
        EXPECT_EQ(ob_->recno(), wiersz_);
    }
    // Only the last case's entries, including its waiting entry from row 1, remain in the buffer
    // when the price change is run.
    EXPECT_TRUE(WYKONAC_PRZECENE());
}

TEST_F(PriceBuffer, TheWarningNamesTheGoodsAndTheKindOfChange) {
    wpisz({{" ", "12", 1, "5"}});
    for (bool likwidacja : {false, true}) {
        bool widac_komunikat = false;
        klawisze().then([&] {
            widac_komunikat = widac("TOWAR: MLEKO 2%") && widac("PRZECENY WYNIKAJĄCEJ Z PRZYJĘCIA") &&
                              widac(likwidacja ? "LIKWIDACJA Z KASY JEST" : "ZMIANA CENY W KASIE JEST") &&
                              widac("TERAZ NIEMOŻLIWA !");
        }).parse("{Enter}");
        // Row 1 holds a waiting quantity of 5, so the answer is true for both kinds of change.
        EXPECT_TRUE(BLOKOWAC_ZMIANE_CEN(true, likwidacja));
        EXPECT_TRUE(widac_komunikat) << ekran();
    }
}

}  // namespace
}  // namespace torva::stock::testing
