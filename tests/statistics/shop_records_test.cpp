// The value bands of a period (PARAGONY) read by the tag for a short period
// and through the file for a long one, and the register sales of chosen
// cards (OB<n>) read by the cards' ranges for many rows a card and through
// the file for few: the same live records of the period either way, a day
// sent again after later days among them; the cards of chosen groups read
// through a small register and by the group order of a large one.
#include "statistics/shop_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/run_state.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "tests/xbase/temp_dir.h"
#include "xbase/table.h"

namespace torva::statistics::testing {
namespace {

class PasmaDni : public ::testing::Test {
protected:
    void SetUp() override {
        store::Chain chain;
        chain.shops = {{1, false, false}};
        store::create_table(dir_.path(), *store::find_table(store::Home::Shop, "PARAGONY"), chain, {1, false, false});
        t_ = xbase::Table::open(dir_ / "PARAGONY.DBF", {.shared = true}).table;
        ASSERT_TRUE(t_);
        // Eight days of bands 10 and 20 as written day by day; band 20 of
        // the 3rd deleted; the 2nd sent again after the 8th with band 30.
        for (int d = 1; d <= 8; ++d)
            for (const char* b : {"     10", "     20"}) dopisz(dzien(d), b, d == 3 && b[5] == '2');
        dopisz(dzien(2), "     30", false);
    }
    static std::string dzien(int d) { return "2026060" + std::to_string(d); }
    void dopisz(const std::string& data, const char* pasmo, bool usuniety) {
        ASSERT_EQ(t_->append_blank(), xbase::LockStatus::Ok);
        t_->set_text(t_->field_or_throw("DATA"), data);
        t_->set_text(t_->field_or_throw("KWOTA"), pasmo);
        t_->set_scaled(t_->field_or_throw("ILOSC"), 1);
        if (usuniety) t_->delete_record();
        t_->unlock_all();
    }
    // The records told, as "date band".
    std::vector<std::string> czytaj(std::string_view od, std::string_view do_, int* przerwy = nullptr) {
        std::vector<std::string> out;
        const int f_d = t_->field_or_throw("DATA"), f_k = t_->field_or_throw("KWOTA");
        pasma_dni(
            *t_, od, do_,
            [&](const xbase::Table& x) { out.push_back(std::string(x.raw(f_d)) + " " + std::string(x.raw(f_k)).substr(5)); },
            [&] {
                if (przerwy) ++*przerwy;
            });
        return out;
    }

    xbase::testing::TempDir dir_;
    std::unique_ptr<xbase::Table> t_;
};

TEST_F(PasmaDni, ShortAndLongPeriodsTellTheLiveRecordsOfThePeriod) {
    struct Przypadek {
        const char* od;
        const char* do_;
        std::vector<std::string> oczekiwane;  // in the order told
    };
    const Przypadek przypadki[] = {
        // One day of eight: by the tag, the bands in order.
        {"20260602", "20260602", {"20260602 10", "20260602 20", "20260602 30"}},
        {"20260603", "20260603", {"20260603 10"}},
        // Six days of eight: through the file, as the days were written.
        {"20260602", "20260607",
         {"20260602 10", "20260602 20", "20260603 10", "20260604 10", "20260604 20", "20260605 10", "20260605 20",
          "20260606 10", "20260606 20", "20260607 10", "20260607 20", "20260602 30"}},
        // Past the table's days on both sides.
        {"20260101", "20261231",
         {"20260601 10", "20260601 20", "20260602 10", "20260602 20", "20260603 10", "20260604 10", "20260604 20",
          "20260605 10", "20260605 20", "20260606 10", "20260606 20", "20260607 10", "20260607 20", "20260608 10",
          "20260608 20", "20260602 30"}},
        // No day of the table.
        {"20260701", "20260731", {}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.od) + "-" + p.do_);
        t_->set_order(0);
        int przerwy = 0;
        EXPECT_EQ(czytaj(p.od, p.do_, &przerwy), p.oczekiwane);
        EXPECT_GE(przerwy, 1) << "the operator's pause before the walk";
        EXPECT_EQ(t_->order(), 0) << "the controlling order given back";
    }
}


// OB<n> as the shop indexing leaves it (SPRZEDAZ, DATA and the main order),
// made anew in a folder of its own for each case.
class SprzedazKart : public ::testing::Test {
protected:
    // Rows as "code date kind counterpart quantity", written in that order;
    // a "*" before the code deletes the row.
    void zapisz(const std::string& folder, const std::vector<std::string>& wiersze) {
        store::Chain chain;
        const store::Shop s{1, false, false};
        chain.shops = {s};
        const store::TableSpec* spec = store::find_table(store::Home::Shop, "OB{n}");
        ASSERT_NE(spec, nullptr);
        const auto dom = dir_ / folder;
        std::filesystem::create_directories(dom);
        store::create_table(dom, *spec, chain, s);
        plik_ = store::table_file(dom, *spec, 1);
        auto t = xbase::Table::open(plik_, {.shared = false}).table;
        ASSERT_TRUE(t);
        const int f_k = t->field_or_throw("KOD"), f_d = t->field_or_throw("DATA"), f_r = t->field_or_throw("RO"),
                  f_t = t->field_or_throw("TRESC"), f_i = t->field_or_throw("ILOSC");
        for (const auto& w : wiersze) {
            const bool usuniety = w[0] == '*';
            const std::string x = usuniety ? w.substr(1) : w;
            ASSERT_EQ(t->append_blank(), xbase::LockStatus::Ok);
            t->set_text(f_k, x.substr(0, 5));
            t->set_text(f_d, x.substr(6, 8));
            t->set_text(f_r, x.substr(15, 1));
            t->set_text(f_t, x.substr(17, 5));
            t->set_scaled(f_i, std::stoll(x.substr(23)) * 1000);
            if (usuniety) t->delete_record();
        }
        store::build_tags(*t, store::tags(*spec, store::Stage::Indexing, s));
        t->close();
    }
    // The quantities told to each place of `kody`, and the dates told, in order.
    std::pair<std::vector<long long>, std::vector<std::string>> czytaj(const std::vector<std::string>& kody,
                                                                       std::string_view od, std::string_view do_) {
        auto t = xbase::Table::open(plik_, {.shared = true}).table;
        EXPECT_TRUE(t);
        if (!t) return {};
        t->set_hide_deleted(true);
        std::vector<long long> ile(kody.size());
        std::vector<std::string> daty;
        const int f_d = t->field_or_throw("DATA"), f_i = t->field_or_throw("ILOSC");
        sprzedaz_kart(*t, kody, od, do_, [&](std::size_t k, const xbase::Table& x) {
            ile[k] += x.scaled(f_i) / 1000;
            daty.emplace_back(x.raw(f_d));
        }, kart_);
        EXPECT_EQ(t->order(), 0) << "the controlling order given back";
        t->close();
        return {ile, daty};
    }

    xbase::testing::TempDir dir_;
    std::filesystem::path plik_;
    std::size_t kart_ = 0;  // the cards of the register the codes come from
};

// Cards "    1" and "   22" (the first chosen twice) over 3 to 7 June of
// ten days written day by day: a row before and after the period, the 5th's
// first row deleted, a delivery, another card's rows and the 4th sent again
// after the 10th. By hand: places 0 and 2 get 2 + 512 + 128 = 642, place 1
// gets 16. Read through the file as they stand; with the card "    9"'s 400
// rows of the 6th among them, over kWierszyNaKarte for each of the three
// places, by the cards' ranges; and with the three cards a good share of a
// register of 20, through the file again: the same rows.
TEST_F(SprzedazKart, FewAndManyRowsACardTellTheSameSalesOfThePeriod) {
    ASSERT_LT(3 * kWierszyNaKarte, 400u);
    ASSERT_GT(3 * kWierszyNaKarte, 20u);
    ASSERT_GE(3 * kCzescKart, 20u);
    const std::vector<std::string> kody{"    1", "   22", "    1"};
    for (const std::size_t przypadek : {0, 1, 2}) {
        const bool wiele = przypadek > 0;
        kart_ = przypadek == 2 ? 20 : 0;
        SCOPED_TRACE(przypadek == 0 ? "through the file" : przypadek == 1 ? "by the ranges" : "a share of the register");
        std::vector<std::string> w{"    1 20260601 r VEDUV 1024", "    1 20260602 r VEDUV 1",
                                   "    1 20260603 r VEDUV 2",    "    9 20260604 r VEDUV 64",
                                   "*    1 20260605 r VEDUV 4",   "    1 20260605 p HURT  8",
                                   "    1 20260605 r VEDUV 512"};
        if (wiele)
            for (int i = 0; i < 400; ++i) w.push_back("    9 20260606 r VEDUV 1");
        for (const char* x : {"   22 20260607 r VEDUV 16", "   22 20260608 r VEDUV 32", "    9 20260610 r VEDUV 256",
                              "    1 20260604 r VEDUV 128"})
            w.push_back(x);
        zapisz("przypadek" + std::to_string(przypadek), w);
        const auto [ile, daty] = czytaj(kody, "20260603", "20260607");
        EXPECT_EQ(ile, (std::vector<long long>{642, 16, 642}));
        // In record order, a row for each of its places.
        EXPECT_EQ(daty, (std::vector<std::string>{"20260603", "20260603", "20260605", "20260605", "20260607", "20260604",
                                                  "20260604"}));
        // From the 5th, whose first row is deleted: its later rows count.
        EXPECT_EQ(czytaj(kody, "20260605", "20260607").first, (std::vector<long long>{512, 16, 512}));
        // A period without rows, and one past the table's days on both sides.
        EXPECT_EQ(czytaj(kody, "20260701", "20260731").first, (std::vector<long long>{0, 0, 0}));
        EXPECT_EQ(czytaj(kody, "20260101", "20261231").first,
                  (std::vector<long long>{1024 + 1 + 2 + 512 + 128, 16 + 32, 1024 + 1 + 2 + 512 + 128}));
    }
}

// MA<n> with its orders as the shop indexing leaves them: cards "code
// group" in that order, a "*" before the code deleting the card, and
// `dopelnienie` cards of group 9 after them.
std::map<std::uint32_t, std::size_t> karty_grup_rejestru(const std::filesystem::path& dom,
                                                         const std::vector<std::string>& karty,
                                                         std::uint32_t dopelnienie,
                                                         const std::vector<std::string>& grupy) {
    store::Chain chain;
    const store::Shop s{1, false, false};
    chain.shops = {s};
    const store::TableSpec* spec = store::find_table(store::Home::Shop, "MA{n}");
    EXPECT_NE(spec, nullptr);
    if (!spec) return {};
    std::filesystem::create_directories(dom);
    store::create_table(dom, *spec, chain, s);
    const auto plik = store::table_file(dom, *spec, 1);
    {
        auto t = xbase::Table::open(plik, {.shared = false}).table;
        EXPECT_TRUE(t);
        if (!t) return {};
        const int f_k = t->field_or_throw("KOD"), f_n = t->field_or_throw("NUMER"), f_z = t->field_or_throw("NAZWA");
        auto dopisz = [&](std::string_view kod, std::string_view numer, bool usuniety) {
            EXPECT_EQ(t->append_blank(), xbase::LockStatus::Ok);
            t->set_text(f_k, kod);
            t->set_text(f_n, numer);
            t->set_text(f_z, "KARTA " + std::string(kod));
            if (usuniety) t->delete_record();
        };
        for (const auto& k : karty) {
            const bool usuniety = k[0] == '*';
            const std::string x = usuniety ? k.substr(1) : k;
            dopisz(x.substr(0, 5), x.substr(6, 3), usuniety);
        }
        for (std::uint32_t i = 0; i < dopelnienie; ++i) dopisz("90000", "  9", false);
        store::build_tags(*t, store::tags(*spec, store::Stage::Indexing, s));
        t->close();
    }
    auto t = xbase::Table::open(plik, {.shared = true}).table;
    EXPECT_TRUE(t);
    if (!t) return {};
    std::map<std::uint32_t, std::size_t> out;  // record -> group's place
    karty_grup(*t, grupy, [&](std::size_t i, const xbase::Table& x) {
        EXPECT_TRUE(out.emplace(x.recno(), i).second) << "card " << x.recno() << " told twice";
    });
    EXPECT_EQ(t->order(), 0) << "the controlling order given back";
    t->close();
    return out;
}

// Group 1 held right-aligned, left-aligned and zero-padded, a deleted card
// of it, group 12 (not 1 with more digits), group 2 unchosen; group 1 asked
// for twice ("1" and "001"), group 3 once. By hand: records 1, 2 and 3 in
// place 0, record 7 in place 1. Read through a register of seven cards and
// by the group order of one past kKartPrzez: the same cards.
TEST(KartyGrup, SmallAndLargeRegistersTellTheSameCards) {
    core::rs().WG_GRUP = "GG1";
    xbase::testing::TempDir dir;
    const std::vector<std::string> karty{"    1   1", "    2 1  ", "    3 001", "    4   2",
                                         "*    5   1", "    6  12", "    7   3"};
    const std::map<std::uint32_t, std::size_t> oczekiwane{{1, 0}, {2, 0}, {3, 0}, {7, 1}};
    const std::vector<std::string> grupy{"1", "  3", "001"};
    EXPECT_EQ(karty_grup_rejestru(dir / "maly", karty, 0, grupy), oczekiwane);
    EXPECT_EQ(karty_grup_rejestru(dir / "duzy", karty, kKartPrzez, grupy), oczekiwane);
}

}  // namespace
}  // namespace torva::statistics::testing
