// Two processes appending to one shared table with its tags open.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <random>
#include <set>
#include <thread>

#include "sys/range_lock.h"
#include "tests/xbase/index_check.h"
#include "tests/xbase/temp_dir.h"
#include "xbase/expr_value.h"
#include "xbase/lock_scheme.h"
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

const std::vector<FieldSpec> kKillFields = {{"CODE", 'C', 10, 0}, {"WHO", 'C', 1, 0}, {"N", 'N', 8, 0}};

void make_kill_table(const std::filesystem::path& p) {
    auto t = Table::create(p, kKillFields).table;
    t->create_tag("CODE", "CODE");
    t->create_tag("WHO_N", "WHO+STR(N,8)");
    t->create_tag("N", "N", {.descending = true});
    t->create_tag("EVEN", "CODE", {.condition = "N > 5"});
}

pid_t spawn_table_processes(const std::function<void()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return pid;
}

void kill_and_reap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A reader that walks the table in an order and seeks in it until killed.
void reader(const std::filesystem::path& p) {
    std::mt19937 rng(7);
    for (;;) {
        auto t = Table::open(p, {.shared = true, .read_only = true}).table;
        t->set_order("CODE");
        for (int i = 0; i < 50; ++i) t->seek(code('R', int(rng() % 2000)));
        for (t->go_top(); !t->eof(); t->skip()) {
        }
    }
}

// Stations killed at random moments of their shared appends (between the
// append and the keys, inside a write, anywhere), with a reader working
// beside them: when the table is next opened exclusively every record is in
// every tag, and each tag equals a fresh reindex.
TEST(TableProcesses, AppendsKilledAtRandomLeaveNoRecordWithoutItsKeys) {
    TempDir dir;
    auto p = dir / "KILL.DBF";
    make_kill_table(p);
    pid_t watcher = spawn_table_processes([&] { reader(p); });
    std::mt19937 rng(20261213);
    int kills = 0;
    auto appended = [&] { return Table::open(p, {.shared = true, .read_only = true}).table->record_count(); };
    // Several kills and a few hundred appends, however busy the machine: a
    // round ends only after its station got at least one append through, so
    // a slow machine takes more rounds, never fewer records.
    for (int round = 0; round < 2000 && (round < 6 || appended() < 300); ++round) {
        const auto before = appended();
        pid_t station = spawn_table_processes([&] {
            auto t = Table::open(p, {.shared = true}).table;
            for (int i = 0;; ++i) {
                while (t->append_blank() != LockStatus::Ok) {
                }
                t->set_text(0, code('R', int(t->recno())));
                t->set_text(1, std::string(1, char('A' + round % 26)));
                t->set_number(2, i);
                t->unlock_all();
            }
        });
        ::usleep(useconds_t(5000 + rng() % 60000));
        for (int wait = 0; wait < 10000 && appended() <= before; ++wait) ::usleep(1000);
        kill_and_reap(station);
        ++kills;
    }
    kill_and_reap(watcher);

    std::uint32_t count;
    {
        auto t = Table::open(p, {.shared = false}).table;
        count = t->record_count();
        t->close();
    }
    EXPECT_GE(count, 300u);
    EXPECT_EQ(testing::index_against_reindex(p), "") << count << " records, " << kills << " kills";
    // Every record is found by its code.
    auto t = Table::open(p, {.shared = true, .read_only = true}).table;
    t->set_order("CODE");
    for (std::uint32_t r = 1; r <= count; ++r) {
        t->go(r);
        std::string c(t->raw(0));
        if (c == std::string(10, ' ')) continue;  // appended, killed before its values
        ASSERT_TRUE(t->seek(c)) << r;
    }
}

// An indexing killed at random moments leaves every table openable, with
// its old index or its new one whole.
TEST(TableProcesses, AnIndexBuildKilledAtRandomLeavesTheOldIndexOrTheNew) {
    TempDir dir;
    auto p = dir / "BUILD.DBF";
    make_kill_table(p);
    {
        auto t = Table::open(p, {.shared = false}).table;
        for (int i = 0; i < 20000; ++i) {
            t->append_blank();
            t->set_text(0, code('B', i));
            t->set_text(1, "X");
            t->set_number(2, i);
        }
    }
    std::mt19937 rng(1213);
    for (int round = 0; round < 8; ++round) {
        pid_t indexing = spawn_table_processes([&] {
            for (;;) {
                auto t = Table::open(p, {.shared = false, .open_index = false, .write_without_index = true}).table;
                t->begin_index_rebuild();
                t->create_tag("CODE", "CODE");
                t->create_tag("WHO_N", "WHO+STR(N,8)");
                t->create_tag("N", "N", {.descending = true});
                t->create_tag("EVEN", "CODE", {.condition = "N > 5"});
                t->finish_index_rebuild();
                t->close();
            }
        });
        ::usleep(useconds_t(2000 + rng() % 150000));
        kill_and_reap(indexing);
        SCOPED_TRACE(round);
        auto t = Table::open(p, {.shared = true, .read_only = true});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok);
        EXPECT_TRUE(t.table->has_production_index());
        EXPECT_EQ(t.table->orders().size(), 4u);
        t.table->close();
        EXPECT_EQ(testing::index_against_reindex(p), "");
    }
}

// Closing a shared table rewrites the header's count under the append
// lock: while another holder has that lock (an append in progress, which
// writes the count itself) the close waits, so it can never put back a
// count the append has already passed.
TEST(TableProcesses, ASharedCloseRewritesTheCountUnderTheAppendLock) {
    TempDir dir;
    auto p = dir / "NAGL.DBF";
    {
        auto t = Table::create(p, kKillFields).table;
        t->append_blank();
    }
    auto t = Table::open(p, {.shared = true}).table;
    t->go(1);
    ASSERT_EQ(t->lock_record(), LockStatus::Ok);
    t->set_text(0, "CHANGED");
    t->unlock_all();  // the header is now due for a rewrite at close

    const int other = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    const DbfHeader& h = t->header();
    const LockRange a = TableLockLayout{lock_scheme(), false, h.header_length, h.record_length}.append();
    ASSERT_TRUE(sys::try_lock_range(other, a.offset, a.length, sys::LockKind::Exclusive));
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        t->close();
        closed = true;
    });
    ::usleep(200000);
    EXPECT_FALSE(closed) << "the close rewrote the header without the append lock";
    sys::unlock_range(other, a.offset, a.length);
    closer.join();
    ::close(other);
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace torva::xbase
