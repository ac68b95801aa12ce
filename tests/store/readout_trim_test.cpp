// The trim of the registers' readout files: old receipt lines leave the
// front of a file that the import has read to its end, and nothing leaves a
// file that it has not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>

#include "store/readout_trim.h"
#include "sys/share.h"

namespace torva::store {
namespace {

// An ELZAB readout line of `kind` for a receipt on a "yy-mm-dd" date.
std::string line(int kind, const std::string& yymmdd, int receipt) {
    // The receipt number goes into the second tab-separated field and the date into the ninth. Two
    // lines of the same kind and date therefore still differ by receipt, and stay separate entries
    // in a History set.
    return "$" + std::to_string(kind) + "\t" + std::to_string(receipt) + "\t0001\t1\t0\t5\t1.000\t250\t" +
           yymmdd + "\t10:15\t1\t\t\t250";
}

// The cases below treat a line dated on this day as old: 26-11-13 is cut, and 26-11-14 is the
// first recent day.
const sys::Date kCutoff{2026, 11, 13};  // today 2026-12-13 minus 30 days

// The set of whole lines the import is taken to have stored, matched exactly, with no trimming or
// parsing of fields.
struct History {
    std::set<std::string> lines;
    InHistory holds() const {
        // The predicate captures this, so the History must outlive it. A temporary such as
        // History{}.holds() is only safe because the call that uses it ends within the same full
        // expression.
        return [this](std::string_view l) { return lines.count(std::string(l)) > 0; };
    }
};

// Every line of each case is in the history, so only the dates and the kinds of lines decide the
// plan.
TEST(StoreReadoutTrim, PlanFollowsTheDatesOfAFileReadToItsEnd) {
    const std::string old1 = line(0, "26-10-01", 1), old2 = line(1, "26-11-13", 2);
    const std::string recent = line(0, "26-11-14", 3), later = line(0, "26-12-12", 4);
    // A $3 record has no date field. The case with "#1" and card lines shows that such lines are
    // passed over, both when looking for the first recent line and when choosing where to cut.
    const std::string card = "$3\t3\t0001\t10\t2090000012345";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        TrimAction action;
        // Index of the first line that stays after a Cut; the Keep and Erase cases expect 0.
        std::size_t first_kept;
    } cases[] = {
        {"first examined line recent: unchanged", {recent, old1, later}, TrimAction::Keep, 0},
        {"cut at the first recent line, older ones after it stay", {old1, old2, recent, old1, later},
         TrimAction::Cut, 2},
        {"the cutoff day itself is old", {old2, recent}, TrimAction::Cut, 1},
        {"lines that are not receipt lines are not examined", {"#1", card, old1, card, recent},
         TrimAction::Cut, 4},
        {"no recent line: erased", {old1, card, old2}, TrimAction::Erase, 0},
        {"no receipt line at all: erased", {"#1", card}, TrimAction::Erase, 0},
    };
    // Example: {old1, old2, recent, old1, later}. old1 (26-10-01) and old2 (26-11-13, the cutoff
    // day) are old, and recent (26-11-14) is the first recent line at index 2, so the plan is Cut
    // at 2. The old1 after it stays.
    for (const Case& c : cases) {
        History h;  // the import has read every line
        h.lines.insert(c.lines.begin(), c.lines.end());
        TrimPlan p = plan_readout_trim(c.lines, kCutoff, h.holds());
        EXPECT_EQ(p.action, c.action) << c.name;
        EXPECT_EQ(p.first_kept, c.first_kept) << c.name;
    }
}

// Whatever the dates, a plan is Keep unless the history holds every line up to the file's end,
// card records included.
TEST(StoreReadoutTrim, AFileNotReadToItsEndIsKept) {
    const std::string old1 = line(0, "26-10-01", 1), old2 = line(0, "26-10-02", 2);
    const std::string recent = line(0, "26-12-01", 3), last = line(0, "26-12-02", 4);
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::set<std::string> stored;
    } cases[] = {
        {"old lines never imported", {old1, old2}, {}},
        {"old lines, the last one not imported", {old1, old2}, {old1}},
        {"the newest line not imported yet", {old1, recent, last}, {old1, recent}},
        {"a card record after the last receipt line not read yet",
         {old1, old2, "$3\t2\t0001\t10\t2090000012345"}, {old1, old2}},
    };
    // The third case shows that an unread newest line keeps the file whole, even though old1 at
    // its front is old enough to cut.
    for (const Case& c : cases) {
        History h{c.stored};
        // Only the action is checked, since first_kept has no meaning for a file that stays as it
        // is.
        EXPECT_EQ(plan_readout_trim(c.lines, kCutoff, h.holds()).action, TrimAction::Keep) << c.name;
    }
}

// The process id and a counter shared by all instances make each directory distinct. Anything left
// by an earlier run is removed before creating it, and the destructor removes it again.
struct TempDirReadoutTrim {
    std::filesystem::path path;
    TempDirReadoutTrim() {
        static std::atomic<int> n{0};
        path = std::filesystem::path(::testing::TempDir()) /
               ("store_trim_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDirReadoutTrim() { std::filesystem::remove_all(path); }
};

// Binary mode with explicit CRLF keeps the bytes identical on every platform, so read() can
// compare exact file contents.
void write(const std::filesystem::path& p, const std::vector<std::string>& lines) {
    std::ofstream out(p, std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
}

// Binary mode so that CRLF pairs come back unchanged for the byte comparisons.
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One file goes through every outcome in turn. Each step depends on the state the previous step
// left.
TEST(StoreReadoutTrim, TheFileIsCutErasedOrLeftAlone) {
    TempDirReadoutTrim tmp;
    const auto file = tmp.path / "Z_KASY.1";
    const std::string old1 = line(0, "26-10-01", 1), recent = line(1, "26-12-01", 2);
    History all{{old1, recent}};

    // The first receipt line, old1, is old and recent is the first recent one. The "#1" header and
    // old1 before the cut go, while the trailing old1 stays.
    write(file, {"#1", old1, recent, old1});
    EXPECT_EQ(trim_readout_file(file, kCutoff, all.holds()), TrimOutcome::Trimmed);
    EXPECT_EQ(read(file), recent + "\r\n" + old1 + "\r\n\r\n");  // and a final empty line
    // The trim leaves no AAA.AAA behind in the directory.
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "AAA.AAA"));

    // After the cut the first receipt line is recent, so a second trim changes nothing.
    EXPECT_EQ(trim_readout_file(file, kCutoff, all.holds()), TrimOutcome::Unchanged);

    write(file, {old1});
    // An empty history means old1 was never imported, so the file stays even though it holds no
    // recent line.
    EXPECT_EQ(trim_readout_file(file, kCutoff, History{}.holds()), TrimOutcome::Unchanged);
    // Once old1 is in the history and no recent line remains, the file is removed rather than cut
    // to nothing.
    EXPECT_EQ(trim_readout_file(file, kCutoff, all.holds()), TrimOutcome::Erased);
    EXPECT_FALSE(std::filesystem::exists(file));
    // A missing file is reported as such, not treated as an error or as an empty file.
    EXPECT_EQ(trim_readout_file(file, kCutoff, all.holds()), TrimOutcome::Missing);
}

// Dates and history alone would erase this file, since old1 is imported and old. The open handle
// is what keeps it.
TEST(StoreReadoutTrim, AFileInUseIsNotTouched) {
    TempDirReadoutTrim tmp;
    const auto file = tmp.path / "Z_KASY.2";
    const std::string old1 = line(0, "26-10-01", 1);
    write(file, {old1});
    const std::string before = read(file);
    // A register reading appending to the file holds it.
    auto reader = sys::open_file(file, sys::Access::ReadWrite, sys::Share::Shared);
    // The handle stays open until the end of the test, across both the trim and the read that
    // follow.
    ASSERT_EQ(reader.status, sys::OpenStatus::Ok);
    EXPECT_EQ(trim_readout_file(file, kCutoff, History{{old1}}.holds()), TrimOutcome::Busy);
    EXPECT_EQ(read(file), before);
}

}  // namespace
}  // namespace torva::store
