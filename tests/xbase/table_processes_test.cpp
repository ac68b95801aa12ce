// Two processes appending to one shared table with its tags open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "tests/xbase/temp_dir.h"
#include "xbase/expr_value.h"
#include "xbase/table.h"

namespace torva::xbase {
namespace {

using testing::TempDir;

constexpr int kPerProcess = 10000;

std::string code(char who, int i) {
    char b[16];
    std::snprintf(b, sizeof b, "%c%06d", who, i);
    return b;
}

// Appends under the append lock, one record lock at a time, as stations do.
int appender(const std::filesystem::path& p, char who, int start_fd) {
    char go;
    if (::read(start_fd, &go, 1) != 1) return 2;
    try {
        auto t = Table::open(p, {.shared = true, .open_index = true}).table;
        for (int i = 0; i < kPerProcess; ++i) {
            while (t->append_blank() != LockStatus::Ok) {
            }
            t->set_text(0, code(who, i));
            t->set_text(1, std::string(1, who));
            t->set_number(2, i);
            t->unlock_all();
        }
        t->close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%c: %s\n", who, e.what());
        return 1;
    }
    return 0;
}

TEST(TableProcesses, TwoAppendersEveryRecordInEveryTag) {
    TempDir dir;
    auto p = dir / "WSPOL.DBF";
    {
        auto t = Table::create(p, {{"CODE", 'C', 10, 0}, {"WHO", 'C', 1, 0}, {"N", 'N', 8, 0}}).table;
        t->create_tag("CODE", "CODE");
        t->create_tag("WHO_N", "WHO+STR(N,8)");
        t->create_tag("N", "N", {.descending = true});
    }
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = ::fork();
        if (kids[k] == 0) {
            ::close(start[1]);
            ::_exit(appender(p, k ? 'B' : 'A', start[0]));
        }
    }
    ::close(start[0]);
    // Both start together.
    ASSERT_EQ(::write(start[1], "gg", 2), 2);
    ::close(start[1]);
    for (pid_t kid : kids) {
        int status = 0;
        ASSERT_EQ(::waitpid(kid, &status, 0), kid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    auto t = Table::open(p, {.shared = false, .open_index = true}).table;
    ASSERT_EQ(t->record_count(), std::uint32_t(2 * kPerProcess));
    // Every record is found through every tag, and each tag holds each record once.
    for (const char* tag : {"CODE", "WHO_N", "N"}) {
        SCOPED_TRACE(tag);
        ASSERT_TRUE(t->set_order(tag));
        std::set<std::uint32_t> seen;
        for (t->go_top(); !t->eof(); t->skip()) EXPECT_TRUE(seen.insert(t->recno()).second);
        EXPECT_EQ(seen.size(), std::size_t(2 * kPerProcess));
    }
    t->set_order("CODE");
    for (char who : {'A', 'B'})
        for (int i = 0; i < kPerProcess; ++i) {
            ASSERT_TRUE(t->seek(code(who, i))) << code(who, i);
            ASSERT_EQ(t->number(2), double(i));
        }
    t->set_order("WHO_N");
    char b[16];
    std::snprintf(b, sizeof b, "B%8d", kPerProcess - 1);
    EXPECT_TRUE(t->seek(b));
}

}  // namespace
}  // namespace torva::xbase
