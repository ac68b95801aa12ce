// A shared table held with its whole-file lock: the same files, byte for
// byte, as the same work done under record locks; other processes kept out
// of writing while it is held and shown each batch of keys only once it is
// whole; a holder killed half way leaves nothing the next exclusive open
// does not repair.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "tests/xbase/index_check.h"
#include "tests/xbase/temp_dir.h"
#include "xbase/table.h"

namespace torva::xbase {
namespace {

using testing::TempDir;

const std::vector<FieldSpec> kFields = {{"CODE", 'C', 10, 0}, {"GRP", 'C', 2, 0}, {"N", 'N', 8, 0}};

void make_table(const std::filesystem::path& p) {
    auto t = Table::create(p, kFields).table;
    t->create_tag("CODE", "CODE");
    t->create_tag("GRP_N", "GRP+STR(N,8)");
    t->create_tag("BIG", "CODE", {.condition = "N > 500"});
}

std::string code(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "K%06d", i);
    return b;
}

std::string bytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// "" when equal, else the sizes and the first offset that differs.
std::string difference(const std::string& a, const std::string& b) {
    if (a == b) return {};
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return std::to_string(a.size()) + " and " + std::to_string(b.size()) + " bytes, first difference at " +
           std::to_string(i);
}

// A station's work: appends, changes of key fields (a key moves between
// pages, out of a FOR tag and back), a change of no key, a delete; each
// record written under its own lock or under the file lock.
void work(Table& t, bool whole_file, int n) {
    if (whole_file) {
        ASSERT_EQ(t.lock_file(), LockStatus::Ok);
    }
    t.set_order("CODE");
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(t.append_blank(), LockStatus::Ok);
        t.set_text(0, code((i * 7919) % n));
        t.set_text(1, std::string(1, char('A' + i % 5)) + "X");
        t.set_number(2, i);
        t.commit();
        if (!whole_file) t.unlock_all();
    }
    for (int i = 0; i < n; i += 3) {
        ASSERT_TRUE(t.seek(code(i)));
        ASSERT_EQ(t.lock_record(), LockStatus::Ok);
        if (i % 2) {
            t.set_number(2, t.number(2) + 1000);  // into the FOR tag, and a new GRP_N key
        } else {
            t.set_text(1, "ZZ");                  // GRP_N only
            t.set_text(0, code(i) + "X");         // CODE moves
        }
        t.commit();
        if (!whole_file) t.unlock_all();
    }
    t.go(5);
    ASSERT_EQ(t.lock_record(), LockStatus::Ok);
    t.set_text(1, t.text(1));  // no key changes
    t.delete_record();
    t.commit();
    t.unlock_all();
}

TEST(TableFileLock, TheFilesAreTheSameByteForByteAsUnderRecordLocks) {
    TempDir dir;
    const auto a = dir / "REKORDY.DBF", b = dir / "CALOSC.DBF";
    make_table(a);
    make_table(b);
    for (auto [path, whole] : {std::pair{a, false}, std::pair{b, true}}) {
        auto t = Table::open(path, {.shared = true}).table;
        work(*t, whole, 3000);
        t->close();
    }
    EXPECT_EQ(difference(bytes(a), bytes(b)), "");
    // The index differs only in its change counter (header bytes 8-11):
    // under the file lock it moves once per commit that changed keys.
    std::string ca = bytes(dir / "REKORDY.CDX"), cb = bytes(dir / "CALOSC.CDX");
    ASSERT_EQ(ca.size(), cb.size());
    ca.replace(8, 4, 4, '\0');
    cb.replace(8, 4, 4, '\0');
    EXPECT_EQ(difference(ca, cb), "");
    EXPECT_EQ(testing::index_against_reindex(b), "");
}

// A child process that reports through a pipe what it could do.
int child(const std::function<bool()>& body) {
    int p[2];
    if (::pipe(p) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        char r = '0';
        try {
            r = body() ? '1' : '0';
        } catch (...) {
            r = 'E';
        }
        if (::write(p[1], &r, 1) != 1) ::_exit(2);
        ::_exit(0);
    }
    ::close(p[1]);
    char r = '?';
    if (::read(p[0], &r, 1) != 1) r = '?';
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return r == '1' ? 1 : r == '0' ? 0 : -1;
}

TEST(TableFileLock, OthersCannotWriteWhileHeldAndSeeTheKeysWhenCommitted) {
    TempDir dir;
    const auto p = dir / "WSPOL.DBF";
    make_table(p);
    auto t = Table::open(p, {.shared = true}).table;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(t->append_blank(), LockStatus::Ok);
        t->set_text(0, code(i));
        t->unlock_all();
    }
    ASSERT_EQ(t->lock_file(), LockStatus::Ok);
    // Written but not committed: another station finds neither the new key
    // nor a half-changed tree, and cannot lock, append or take the file.
    ASSERT_EQ(t->append_blank(), LockStatus::Ok);
    t->set_text(0, code(100));
    t->set_order("CODE");
    ASSERT_FALSE(t->seek(code(55)));  // the record is written back, its keys held
    auto other = [&](const std::function<bool(Table&)>& f) {
        return child([&] {
            auto o = Table::open(p, {.shared = true}).table;
            o->set_order("CODE");
            return f(*o);
        });
    };
    struct Case {
        const char* what;
        std::function<bool(Table&)> f;
        int expected;
    };
    const Case held[] = {
        {"every old key is found", [](Table& o) {
             for (int i = 0; i < 10; ++i)
                 if (!o.seek(code(i))) return false;
             return true;
         }, 1},
        {"the held key is not yet there", [](Table& o) { return o.seek(code(100)); }, 0},
        {"record lock", [](Table& o) { o.go(1); return o.lock_record() == LockStatus::Ok; }, 0},
        {"append", [](Table& o) { return o.append_blank() == LockStatus::Ok; }, 0},
        {"file lock", [](Table& o) { return o.lock_file() == LockStatus::Ok; }, 0},
    };
    for (const Case& c : held) EXPECT_EQ(other(c.f), c.expected) << c.what;

    t->commit();
    EXPECT_EQ(other([](Table& o) { return o.seek(code(100)); }), 1) << "committed keys are seen";
    t->unlock_all();
    EXPECT_EQ(other([](Table& o) {
                  o.go(1);
                  return o.lock_record() == LockStatus::Ok;
              }),
              1)
        << "let go";
    t->close();
    EXPECT_EQ(testing::index_against_reindex(p), "");
}

// Records rewritten under the file lock are read back at once by their
// holder, and reach the file for the others when the holder commits, lets
// the lock go or closes; a rewrite of a record appended under the lock and
// of the last one too.
TEST(TableFileLock, RecordsRewrittenUnderTheLockReachTheOthersWhenCommitted) {
    struct Case {
        const char* what;
        std::function<void(Table&)> end;
    } const cases[] = {
        {"commit", [](Table& t) { t.commit(); }},
        {"unlock_all", [](Table& t) { t.unlock_all(); }},
        {"close", [](Table& t) { t.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto p = dir / "WSPOL.DBF";
        make_table(p);
        auto t = Table::open(p, {.shared = true}).table;
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(t->append_blank(), LockStatus::Ok);
            t->set_text(0, code(i));
            t->unlock_all();
        }
        ASSERT_EQ(t->lock_file(), LockStatus::Ok);
        ASSERT_EQ(t->append_blank(), LockStatus::Ok);  // record 21, appended under the lock
        t->set_text(0, code(20));
        for (std::uint32_t n : {21u, 3u, 4u, 5u, 9u, 20u, 3u}) {
            t->go(n);
            t->set_number(2, t->number(2) + n);
        }
        // Read back before anything is written: through another order too.
        auto quantities = [](Table& x) {
            std::string s;
            x.set_order(0);
            for (std::uint32_t n : {3u, 4u, 5u, 6u, 9u, 20u, 21u}) {
                x.go(n);
                s += std::to_string(std::int64_t(x.number(2))) + " ";
            }
            return s;
        };
        const std::string expected = "6 4 5 0 9 20 21 ";
        EXPECT_EQ(quantities(*t), expected);
        t->set_order("CODE");
        ASSERT_TRUE(t->seek(code(2)));  // record 3
        EXPECT_EQ(t->number(2), 6);
        c.end(*t);
        EXPECT_EQ(child([&] {
                      auto o = Table::open(p, {.shared = true}).table;
                      return quantities(*o) == expected;
                  }),
                  1);
        t.reset();
        EXPECT_EQ(testing::index_against_reindex(p), "");
    }
}

// A station that changed the index while another held the file lock
// before it (its count of writers, on opening) is not undone by the
// holder's batch, and the holder sees a change made before its hold.
TEST(TableFileLock, TheHoldStartsFromTheIndexAsOthersLeftIt) {
    TempDir dir;
    const auto p = dir / "WSPOL.DBF";
    make_table(p);
    auto t = Table::open(p, {.shared = true}).table;
    t->set_order("CODE");
    ASSERT_FALSE(t->seek(code(1)));  // the index read and cached
    ASSERT_EQ(child([&] {
                  auto o = Table::open(p, {.shared = true}).table;
                  if (o->append_blank() != LockStatus::Ok) return false;
                  o->set_text(0, code(1));
                  o->close();
                  return true;
              }),
              1);
    ASSERT_EQ(t->lock_file(), LockStatus::Ok);
    EXPECT_TRUE(t->seek(code(1)));
    ASSERT_EQ(t->append_blank(), LockStatus::Ok);
    t->set_text(0, code(2));
    // Another process opens the table (and counts itself a writer) while
    // the batch is held.
    int start[2], done[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        auto o = Table::open(p, {.shared = true}).table;
        char c = 'o';
        if (::write(done[1], &c, 1) != 1) ::_exit(2);
        if (::read(start[0], &c, 1) != 1) ::_exit(2);
        o->set_order("CODE");
        const bool found = o->seek(code(2));
        o->close();
        ::_exit(found ? 0 : 1);
    }
    char c;
    ASSERT_EQ(::read(done[0], &c, 1), 1);
    t->unlock_all();
    ASSERT_EQ(::write(start[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    t->close();
    // Both closed: no writer is left counted, so an exclusive open finds
    // nothing to rebuild, and the tags are whole.
    auto cdx = CdxFile::open((dir / "WSPOL.CDX").string());
    EXPECT_EQ(cdx->add_writers(0), 0u);
    cdx->close();
    EXPECT_EQ(testing::index_against_reindex(p), "");
}

// A holder killed with keys held back: the next exclusive open finds the
// writer left counted and builds the tags again, so every record is found.
TEST(TableFileLock, AHolderKilledWithKeysHeldBackIsRepairedOnTheNextExclusiveOpen) {
    TempDir dir;
    const auto p = dir / "WSPOL.DBF";
    make_table(p);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        auto t = Table::open(p, {.shared = true}).table;
        if (t->lock_file() != LockStatus::Ok) ::_exit(1);
        for (int i = 0; i < 200; ++i) {
            if (t->append_blank() != LockStatus::Ok) ::_exit(1);
            t->set_text(0, code(i));
            t->set_number(2, i * 10);
            if (i < 100) t->commit();
        }
        t->go(1);  // the last record written back, its keys held
        char c = 'r';
        if (::write(ready[1], &c, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    auto t = Table::open(p, {.shared = false}).table;
    ASSERT_EQ(t->record_count(), 200u);
    t->set_order("CODE");
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(t->seek(code(i))) << i;
    t->close();
    EXPECT_EQ(testing::index_against_reindex(p), "");
}

}  // namespace
}  // namespace torva::xbase
