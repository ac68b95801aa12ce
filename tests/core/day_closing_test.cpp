#include "core/day_closing.h"
#include "core/notices.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using namespace std::chrono;
using DayClosing = testing::TempDirTest;

Date d(int y, unsigned m, unsigned dd) { return Date{year{y}, month{m}, day{dd}}; }

TEST_F(DayClosing, DaysWithSalesButNoClosingAreFound) {
    std::filesystem::create_directories("S_1");
    xbase::TableOptions ex;
    ex.shared = false;
    {
        auto h = xbase::Table::create("S_1/HISTORIA.DBF", {{"KASA", 'C', 1, 0}, {"DATA", 'C', 8, 0}});
        for (const char* day : {"20241001", "20241002", "20241002", "20241004"}) {
            h.table->append_blank();
            h.table->set_text(1, day);
        }
        h.table->create_tag("HISTORIA", "DATA + KASA");
        auto w = xbase::Table::create("S_1/DOWODY.DBF", {{"RO", 'C', 1, 0}, {"DATA", 'C', 8, 0},
                                                         {"KONTRAHENT", 'C', 5, 0}, {"DOWOD", 'C', 3, 0}});
        struct { const char* ro; const char* day; const char* who; } docs[] = {
            {"r", "20241001", "VEDUV"},  // closed
            {"p", "20241002", "VEDUV"},  // a delivery, not a closing
            {"r", "20241004", "ABCDE"},  // an issue to someone else
        };
        for (auto& doc : docs) {
            w.table->append_blank();
            w.table->set_text(0, doc.ro);
            w.table->set_text(1, doc.day);
            w.table->set_text(2, doc.who);
        }
        w.table->create_tag("D_KONTRA", "KONTRAHENT + DATA + RO + DOWOD");
    }
    rs().SCIEZKA = "S_1/";
    std::vector<std::vector<std::string>> notices;
    ustaw_komunikaty([&](const std::vector<std::string>& l) { notices.push_back(l); });
    std::vector<Date> days;
    EXPECT_TRUE(ZAKONCZENIA(d(2024, 10, 1), d(2024, 10, 5), &days));
    ustaw_komunikaty({});
    EXPECT_EQ(days, (std::vector<Date>{d(2024, 10, 2), d(2024, 10, 4)}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0][1], " BRAK ROZLICZENIA DNIA 2024.10.02");
    EXPECT_EQ(notices[0][3], "Dla w/w dat wykonaj ponownie");
    EXPECT_EQ(obszary().table(), nullptr);
    EXPECT_FALSE(ZAKONCZENIA(d(2024, 10, 1), d(2024, 10, 1), &days));
    EXPECT_TRUE(days.empty());
}

}  // namespace
}  // namespace torva::core
