// The purchase price carried onto later sales, the offer check of a
// receipt row and today's sold quantities of the goods cards.
#include "stock/running_stock.h"

#include "tests/stock/shop_fixture.h"

namespace torva::stock::testing {
namespace {

using core::Decimal;

// Tests three stock routines on small tables built by hand. The purchase-price fixture gives card
// 7 two receipts, four sales and a later receipt, with per-day purchase totals in GODZINY and
// DOWODY. ZMIEN_ZAKUP, run from the chosen receipt row, is expected to rewrite sale prices, day
// totals and the card price; zmien edits a row before a rerun. The offer fixture makes 00001 the
// current supplier and turns offers on, so BLEDY_DOSTAW marks a receipt row from OFERTY. The last
// test has NAPRAW_DZISIAJ recount the cards' DZISIAJ from HISTORIA.
Decimal d(const char* s) { return *Decimal::parse(s); }

class PurchasePrice : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        ob_ = &otworz(store::Home::Shop, "OB{n}");
        otworz(store::Home::Shop, "XX{n}");
        ma_ = &otworz(store::Home::Shop, "MA{n}");
        godziny_ = &otworz(store::Home::Shop, "GODZINY");
        dowody_ = &otworz(store::Home::Shop, "DOWODY");
        karta_ = dopisz(*ma_, {{"KOD", "7"}, {"CENA_Z", "2.00"}});
        auto w = [&](const char* data, const char* ro, const char* tresc, const char* il, const char* cz) {
            return dopisz(*ob_, {{"KOD", "7"}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc}, {"ILOSC", il}, {"CENA_Z", cz}});
        };
        w("20240301", "p", "DOST1", "10", "2.00");
        R_ = w("20240305", "p", "DOST1", "10", "2.50");
        s1_ = w("20240306", "r", "VEDUV", "2", "2.00");
        s2_ = w("20240307", "r", "VEDUV", "1", "2.00");
        nast_ = w("20240310", "p", "DOST2", "5", "3.00");
        s3_ = w("20240310", "r", "VEDUV", "1", "2.00");
        s4_ = w("20240311", "r", "VEDUV", "1", "3.00");
        for (const char* data : {"20240306", "20240307"}) {
            // Day 6 sold 2 at 2.00 and day 7 sold 1 at 2.00, hence 4.00 and 2.00; the eighth
            // character of the date picks the day.
            dopisz(*godziny_, {{"DATA", data}, {"ZAKUP", data[7] == '6' ? "4.00" : "2.00"}});
            dopisz(*dowody_, {{"KONTRAHENT", "VEDUV"}, {"DATA", data}, {"RO", "r"},
                              {"TOWARY_Z", data[7] == '6' ? "4.00" : "2.00"}});
        }
    }
    // The record is locked through the area named OB1 for the two writes and unlocked afterwards.
    void zmien(std::uint32_t rekord, const char* il, const char* cz) {
        ob_->go(rekord);
        core::obszary().select("OB1");
        ASSERT_TRUE(core::CHRON_REK(1));
        ustaw(*ob_, "ILOSC", il);
        ustaw(*ob_, "CENA_Z", cz);
        core::ODBLOK("OB1");
    }
    // ceny follows s1, s2, s3 and s4 in that order; in GODZINY and DOWODY, record 1 is day 6 and
    // record 2 is day 7, the order in which SetUp appended them.
    void sprawdz(std::initializer_list<const char*> ceny, const char* zakup6, const char* zakup7, const char* karta) {
        std::vector<std::uint32_t> rek{s1_, s2_, s3_, s4_};
        std::size_t i = 0;
        // i is already incremented when the message is built, so a failure names the sale counted
        // from 1.
        for (const char* c : ceny) EXPECT_EQ(liczba(*ob_, rek[i++], "CENA_Z"), d(c)) << "sale " << i;
        EXPECT_EQ(liczba(*godziny_, 1, "ZAKUP"), d(zakup6));
        EXPECT_EQ(liczba(*godziny_, 2, "ZAKUP"), d(zakup7));
        EXPECT_EQ(liczba(*dowody_, 1, "TOWARY_Z"), d(zakup6));
        EXPECT_EQ(liczba(*dowody_, 2, "TOWARY_Z"), d(zakup7));
        EXPECT_EQ(liczba(*ma_, karta_, "CENA_Z"), d(karta));
    }
    xbase::Table *ob_ = nullptr, *ma_ = nullptr, *godziny_ = nullptr, *dowody_ = nullptr;
    std::uint32_t karta_ = 0, R_ = 0, s1_ = 0, s2_ = 0, nast_ = 0, s3_ = 0, s4_ = 0;
};

TEST_F(PurchasePrice, ANewPriceGoesOntoTheSalesUpToTheNextReceipt) {
    ob_->go(R_);
    // ZMIEN_ZAKUP works from the current OB row and must leave OB on it; with R at 2.50, day 6
    // totals 2 x 2.50 = 5.00.
    ZMIEN_ZAKUP();
    EXPECT_EQ(ob_->recno(), R_);
    // Sales on the date of the next receipt keep their price; the card too.
    sprawdz({"2.50", "2.50", "2.00", "3.00"}, "5.00", "2.50", "2.00");

    // The line removed: the previous receipt's price comes back.
    zmien(R_, "0", "2.50");
    ob_->go(R_);
    ZMIEN_ZAKUP();
    // With the line's quantity at 0, the sales fall back to the 2.00 of the 20240301 receipt, and
    // day 6 returns to 2 x 2.00 = 4.00.
    sprawdz({"2.00", "2.00", "2.00", "3.00"}, "4.00", "2.00", "2.00");

    // Without a later receipt every sale up to tomorrow and the card take it.
    zmien(nast_, "0", "3.00");
    zmien(R_, "10", "2.75");
    ob_->go(R_);
    ZMIEN_ZAKUP();
    // Day 6 now totals 2 x 2.75 = 5.50, and s4, dated after the removed receipt, also takes 2.75.
    sprawdz({"2.75", "2.75", "2.75", "2.75"}, "5.50", "2.75", "2.75");
}

class OfferCheck : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        ob_ = &otworz(store::Home::Shop, "OB{n}");
        ma_ = &otworz(store::Home::Shop, "MA{n}");
        kody_ = &otworz(store::Home::Shop, "KODY");
        oferty_ = &otworz(store::Home::Root, "OFERTY");
        {
            // KTO holds one supplier, 00001, whose offers count as the supplier's own in the cases
            // below, while 00002 stands for another supplier.
            auto t = xbase::Table::create(dir_ / "KTO.DBF", {{"DOSTAWCA", 'C', 5, 0}}).table;
            t->append_blank();
            t->set_text(0, "00001");
            t->close();
        }
        core::obszary().select(0);
        core::OpcjeOtwarcia o;
        o.interaktywnie = false;
        ASSERT_TRUE(core::OTWORZ_DBF("KTO", true, 1, o));
        // KTO is left on its only record, 00001.
        core::obszary().table("KTO")->go_top();
        core::rs().JEST_OFERTA = true;
    }
    xbase::Table *ob_ = nullptr, *ma_ = nullptr, *kody_ = nullptr, *oferty_ = nullptr;
};

struct Oferta {
    const char* kod;
    const char* dostawca;
    const char* cena;
    const char* ster_1;
};
struct Sprawdzenie {
    const char* nazwa;
    const char* wczytany;      // the barcode read for the line
    const char* kod_kasa;      // the card's barcode
    std::vector<Oferta> oferty;
    const char* znak;          // STER expected ("x" = left as it was)
    const char* roznica;
};

TEST_F(OfferCheck, TheMarksOfAReceiptRow) {
    const char* k1 = "5901234123457";
    const Sprawdzenie przypadki[] = {
        {"the supplier offers it cheaper", k1, "", {{k1, "00001", "1.80", " "}, {k1, "00002", "1.50", " "}}, "W", "0.20"},
        {"the supplier's offer is not cheaper", k1, "", {{k1, "00001", "2.00", " "}}, " ", "0"},
        {"a marked offer: the cheapest of any supplier", k1, "", {{k1, "00001", "2.10", "Z"}, {k1, "00002", "1.50", " "}},
         "Z", "0.50"},
        {"only another supplier, cheaper", k1, "", {{k1, "00002", "1.50", " "}}, "K", "0"},
        {"only another supplier, dearer", k1, "", {{k1, "00002", "2.50", " "}}, " ", "0"},
        {"nobody offers it", k1, "", {}, "K", "0"},
        {"nothing read and a short card barcode: unchanged", "", "290015", {{k1, "00001", "1.00", " "}}, "x", "9.99"},
        {"nothing read: a barcode of the card that the supplier offers", "", k1, {{k1, "00001", "1.80", " "}}, "W", "0.20"},
        {"nothing read and nothing offered", "", "9780201379624", {{k1, "00002", "1.80", " "}}, "B", "0"},
    };
    int n = 0;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Each case gets its own card code, starting at 101, so cards, barcodes and rows of
        // earlier cases do not match.
        const std::string kod = std::to_string(100 + ++n);
        core::obszary().select("OFERTY");
        ASSERT_TRUE(core::CHRON_DBF(1));
        oferty_->set_order(0);
        // The table is locked as a whole while every offer is rewritten.
        for (oferty_->go_top(); !oferty_->eof(); oferty_->skip()) oferty_->set_text(0, "");  // earlier cases' offers gone
        core::ODBLOK("OFERTY");
        for (const auto& o : p.oferty)
            dopisz(*oferty_, {{"KOD", o.kod}, {"DOSTAWCA", o.dostawca}, {"CENA", o.cena}, {"STER_1", o.ster_1}});
        const auto karta = dopisz(*ma_, {{"KOD", kod}, {"KOD_KASA", p.kod_kasa}});
        // A KODY pair is written only when the card has a barcode, as in the cases where nothing
        // is read.
        if (*p.kod_kasa) dopisz(*kody_, {{"KOD_Z", kod}, {"KOD_K", p.kod_kasa}});
        // STER "x" and ROZNICA 9.99 are markers that remain when BLEDY_DOSTAW leaves the row
        // alone.
        const auto wiersz = dopisz(*ob_, {{"KOD", kod}, {"DATA", "20240301"}, {"RO", "p"}, {"ILOSC", "1"},
                                          {"CENA_Z", "2.00"}, {"STER", "x"}, {"ROZNICA", "9.99"}});
        ma_->go(karta);
        ob_->go(wiersz);
        core::rs().KOD_WCZYTANY = p.wczytany;
        // In the first case, the own supplier's 1.80 against CENA_Z 2.00 gives W and 0.20; a
        // Z-marked offer is compared with the cheapest of any supplier, 1.50, giving 0.50.
        BLEDY_DOSTAW();
        EXPECT_EQ(tekst(*ob_, wiersz, "STER"), p.znak);
        EXPECT_EQ(liczba(*ob_, wiersz, "ROZNICA"), d(p.roznica));
    }
    core::rs().JEST_OFERTA = false;
    core::rs().KOD_WCZYTANY = "5901234123457";
    const auto wiersz = dopisz(*ob_, {{"KOD", "999"}, {"RO", "p"}, {"STER", "x"}});
    ob_->go(wiersz);
    BLEDY_DOSTAW();  // no offers at work: nothing is checked
    EXPECT_EQ(tekst(*ob_, wiersz, "STER"), "x");
}

TEST_F(OfferCheck, TodaysSoldQuantities) {
    otworz(store::Home::Shop, "HISTORIA");
    core::nowe_obszary();  // the routine opens its own tables
    {
        // The table is opened with its index so the appended cards are indexed too.
        auto t = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {.open_index = true}).table;
        auto karta = [&](const char* kod, const char* kasa, std::int64_t dzisiaj) {
            t->append_blank();
            t->set_text(t->field_or_throw("KOD"), kod);
            t->set_text(t->field_or_throw("KOD_KASA"), kasa);
            t->set_scaled(t->field_or_throw("DZISIAJ"), dzisiaj);
        };
        // DZISIAJ values are scaled by 1000, so 9000 holds 9 and card 3's 4000 holds 4.
        karta("1", "5901234123457", 9000);
        karta("2", "9780201379624", 0);
        karta("3", "4006381333931", 4000);
        t->close();
    }
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "HISTORIA.DBF", {.open_index = true}).table;
        auto sprzedaz = [&](const char* data, const char* kod, const char* godz, std::int64_t il) {
            t->append_blank();
            t->set_text(t->field_or_throw("DATA"), data);
            t->set_text(t->field_or_throw("KOD"), kod);
            t->set_text(t->field_or_throw("GODZINA"), godz);
            t->set_scaled(t->field_or_throw("ILOSC"), il);
        };
        sprzedaz("20240315", "5901234123457", "0900", 1500);
        sprzedaz("20240315", "9780201379624", "0930", 1000);
        sprzedaz("20240315", "5901234123457", "1000", 2000);
        // The 20240314 row is left out, so card 1 sums 1.5 + 2.0 = 3.5, not 10.5.
        sprzedaz("20240314", "5901234123457", "1000", 7000);
        t->close();
    }
    auto dzisiaj = [&] {
        std::vector<Decimal> out;
        auto t = xbase::Table::open(dir_ / "S_1" / "MA1.DBF").table;
        for (t->go_top(); !t->eof(); t->skip()) out.push_back(Decimal::from_field(*t, t->field_or_throw("DZISIAJ")));
        return out;
    };
    // Card 2 rises from 0 to its single sale of 1; card 3, with no sale dated 20240315, keeps 4
    // when the argument is false.
    NAPRAW_DZISIAJ(false);
    EXPECT_EQ(dzisiaj(), (std::vector<Decimal>{d("3.5"), d("1"), d("4")}));
    // With true, card 3 drops to 0 while cards 1 and 2 keep the same sums.
    NAPRAW_DZISIAJ(true);
    EXPECT_EQ(dzisiaj(), (std::vector<Decimal>{d("3.5"), d("1"), d("0")}));
    // The routine leaves no area named DZIS_MA open.
    EXPECT_EQ(core::obszary().area_of("DZIS_MA"), 0);
}

}  // namespace
}  // namespace torva::stock::testing
