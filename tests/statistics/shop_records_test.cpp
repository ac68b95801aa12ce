// The value bands of a period (PARAGONY) read by the tag for a short period
// and through the file for a long one: the same live records of the period
// either way, a day sent again after later days among them.
#include "statistics/shop_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "store/creator.h"
#include "store/schema.h"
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

}  // namespace
}  // namespace torva::statistics::testing
