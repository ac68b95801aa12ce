// The file housekeeping of the shop indexing.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <set>

#include "store/shop_files.h"
#include "sys/files.h"
#include "sys/share.h"
#include "tests/store/temp_dir.h"

namespace torva::store {
namespace {

// A fixed day, so every file age and name date below is counted from the same point.
const sys::Date kToday{2026, 12, 13};

// A file dated `days_ago` days before kToday, at noon local time.
void make_file(const std::filesystem::path& p, int days_ago = 0) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    std::tm tm{};
    sys::Date d = kToday.plus_days(-days_ago);
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = 12;
    // Letting mktime decide daylight saving keeps the time at local noon on both sides of a clock
    // change.
    tm.tm_isdst = -1;
    timeval times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ::utimes(p.c_str(), times);
}

// Returns an empty set for a missing directory, so a removed directory compares like an emptied
// one.
std::set<std::string> names(const std::filesystem::path& dir) {
    std::set<std::string> out;
    if (!std::filesystem::exists(dir)) return out;
    for (auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

TEST(StoreShopFiles, OldRegisterLogsGo) {
    TempDir tmp;
    // Logs dated 20 and 15 days back go, while the one 14 days back stays; the lowercase .ql and
    // the 40-day-old OLD.TXT stay too.
    make_file(tmp.path / "BLEDY" / "20261120.QL", 20);
    make_file(tmp.path / "BLEDY" / "20261128.QL", 15);
    make_file(tmp.path / "BLEDY" / "20261129.QL", 14);
    make_file(tmp.path / "BLEDY" / "20261212.ql", 1);
    make_file(tmp.path / "BLEDY" / "OLD.TXT", 40);
    EXPECT_TRUE(erase_old_register_logs(tmp.path, kToday).empty());
    EXPECT_EQ(names(tmp.path / "BLEDY"), (std::set<std::string>{"20261129.QL", "20261212.ql", "OLD.TXT"}));
}

TEST(StoreShopFiles, OldReadoutCopiesGoByTheDateInTheirName) {
    TempDir tmp;
    // 20261112 (31 days back) and 20251231.TXT go; 20261113 (30 days back) stays, as do names
    // without a date.
    for (const char* n : {"20261112.1", "20261113.2", "20261114.1", "20251231.TXT", "Z_KASY.1", "2026XX01.1"})
        make_file(tmp.path / "ODCZYTY" / n);
    EXPECT_TRUE(erase_old_readout_copies(tmp.path, kToday).empty());
    EXPECT_EQ(names(tmp.path / "ODCZYTY"),
              (std::set<std::string>{"20261113.2", "20261114.1", "Z_KASY.1", "2026XX01.1"}));
}

TEST(StoreShopFiles, IndexAndScratchFilesGoUnlessHeld) {
    TempDir tmp;
    for (const char* n : {"MA1.CDX", "ob1.cdx", "X.TMP", "MA1.DBF", "KODY.CDX"}) make_file(tmp.path / n);
    // Holding KODY.CDX open makes erase_files leave it and return its name; the lowercase ob1.cdx
    // still matches *.CDX.
    auto held = sys::open_file(tmp.path / "KODY.CDX", sys::Access::Read, sys::Share::Shared);
    ASSERT_EQ(held.status, sys::OpenStatus::Ok);
    EXPECT_EQ(erase_files(tmp.path, {"*.CDX", "*.TMP"}), (std::vector<std::string>{"KODY.CDX"}));
    EXPECT_EQ(names(tmp.path), (std::set<std::string>{"KODY.CDX", "MA1.DBF"}));
}

}  // namespace
}  // namespace torva::store
