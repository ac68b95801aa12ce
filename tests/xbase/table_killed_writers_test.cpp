// Writers killed while the table and its index stay in shared use: the
// stations that go on working, and the next one to open the table, find
// every tag whole and equal to a reindex, with no exclusive open between.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sys/fault.h"
#include "tests/xbase/index_check.h"
#include "tests/xbase/temp_dir.h"
#include "xbase/cdx_file.h"
#include "xbase/expr_value.h"
#include "xbase/index_key.h"
#include "xbase/table.h"

namespace torva::xbase {
namespace {

using testing::TempDir;

const std::vector<FieldSpec> kFieldsTableKilledWriters = {{"CODE", 'C', 10, 0}, {"WHO", 'C', 1, 0}, {"N", 'N', 8, 0}};

// Four tags, one with a FOR condition and one descending, as a production
// index has them.
void make_table(const std::filesystem::path& p, int records) {
    auto t = Table::create(p, kFieldsTableKilledWriters).table;
    for (int i = 0; i < records; ++i) {
        t->append_blank();
        char c[16];
        std::snprintf(c, sizeof c, "S%06d", i);
        t->set_text(0, c);
        t->set_text(1, "S");
        t->set_number(2, i % 50);
    }
    t->create_tag("CODE", "CODE");
    t->create_tag("WHO_N", "WHO+STR(N,8)");
    t->create_tag("N", "N", {.descending = true});
    t->create_tag("EVEN", "CODE", {.condition = "N > 25"});
}

// A child process running `body`; it ends with 0, or 1 when body threw.
pid_t spawn(const std::function<void()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child %d: %s\n", int(::getpid()), e.what());
            ::_exit(1);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return pid;
}

// How a child ended: "killed", "exit N".
std::string reap(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL ? "killed" : "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

// Every tag of the index file checked as a tree (links, order, high keys),
// read as another station reads it.
std::string trees_whole(const std::filesystem::path& cdx) {
    try {
        CdxOpenOptions o;
        o.read_only = true;
        // N is the one numeric key (its pad byte is 0x00, not a space).
        o.key_type_of = [](const CdxTagSpec& s) { return s.name == "N" ? KeyType::Numeric : KeyType::Character; };
        auto f = CdxFile::open(cdx.string(), o);
        for (const CdxTagSpec& s : f->tags()) f->tag(s.name).verify();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// A station: appends records (one in four times it rewrites one of its own
// instead, so that keys move in three tags), one record lock at a time;
// after each append returns it writes "recno code" to its log. Stops after
// `ops` writes (0: never).
void station(const std::filesystem::path& p, char who, unsigned seed, int ops, const std::filesystem::path& log) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) throw std::runtime_error("log");
    std::mt19937 rng(seed);
    auto t = Table::open(p, {.shared = true}).table;
    std::vector<std::uint32_t> mine;
    for (int i = 0; ops == 0 || i < ops; ++i) {
        if (!mine.empty() && rng() % 4 == 0) {
            t->go(mine[rng() % mine.size()]);
            if (t->lock_record() != LockStatus::Ok) continue;
            t->set_number(2, double(rng() % 100));
            t->unlock_all();
            continue;
        }
        while (t->append_blank() != LockStatus::Ok) {
        }
        char c[16];
        // Unique for each station and write: a fast station gets past
        // a thousand appends before it is killed.
        std::snprintf(c, sizeof c, "%c%03u%05d", who, seed % 1000, i % 100000);
        t->set_text(0, c);
        t->set_text(1, std::string(1, who));
        t->set_number(2, double(rng() % 100));
        t->unlock_all();
        mine.push_back(t->recno());
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%u %s\n", t->recno(), c);
        if (::write(out, line, std::size_t(n)) != n) throw std::runtime_error("log write");
    }
    t->close();
    ::close(out);
}

// A reader walking every order and seeking in it until killed; any error
// ends it with 1.
void reader(const std::filesystem::path& p, unsigned seed) {
    std::mt19937 rng(seed);
    for (;;) {
        auto t = Table::open(p, {.shared = true, .read_only = true}).table;
        for (const char* order : {"CODE", "WHO_N", "N", "EVEN"}) {
            t->set_order(order);
            for (t->go_top(); !t->eof(); t->skip()) {
            }
        }
        t->set_order("CODE");
        for (int i = 0; i < 20; ++i) {
            char c[16];
            std::snprintf(c, sizeof c, "S%06d", int(rng() % 300));
            if (!t->seek(c)) throw std::runtime_error(std::string("seek missed ") + c);
        }
    }
}

// Dozens of stations killed at random moments while others append, rewrite
// and read beside them. After every round a fresh shared open (the next
// station) finds every tag a whole tree equal to a reindex, and every append
// that returned is found by its code; no process that was not killed got an
// error. Nobody opens the table exclusively in between.
TEST(KilledWriters, SharedStationsKilledAtRandomLeaveEveryTagWhole) {
    TempDir dir;
    const auto p = dir / "KILL.DBF";
    const auto cdx = dir / "KILL.CDX";
    make_table(p, 300);
    const pid_t readers[] = {spawn([&] { reader(p, 1); }), spawn([&] { reader(p, 2); })};
    std::mt19937 rng(20261214);
    int kills = 0, round = 0;
    std::map<std::string, std::uint32_t> appended;  // code -> recno, from the stations' logs
    for (; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::filesystem::path> logs;
        std::vector<pid_t> doomed;
        for (int k = 0; k < 3; ++k) {
            logs.push_back(dir / ("LOG" + std::to_string(round) + "_" + std::to_string(k)));
            const unsigned seed = unsigned(round * 10 + k);
            doomed.push_back(spawn([&, k, seed] { station(p, char('A' + k), seed, 0, logs.back()); }));
        }
        // One station of the round runs to its end beside those killed.
        logs.push_back(dir / ("LOG" + std::to_string(round) + "_s"));
        const pid_t survivor = spawn([&] { station(p, 'Z', unsigned(round * 10 + 9), 60, logs.back()); });
        for (pid_t d : doomed) {
            ::usleep(useconds_t(2000 + rng() % 25000));
            ::kill(d, SIGKILL);
            EXPECT_EQ(reap(d), "killed");
            ++kills;
        }
        EXPECT_EQ(reap(survivor), "exit 0");
        for (const auto& log : logs) {
            std::ifstream in(log);
            std::uint32_t r;
            std::string c;
            while (in >> r >> c) appended[c] = r;
        }
        // The next station to open the table puts right what the dead left.
        {
            auto t = Table::open(p, {.shared = true}).table;
            t->close();
        }
        ASSERT_EQ(trees_whole(cdx), "");
        ASSERT_EQ(testing::index_against_reindex(p), "");
        auto t = Table::open(p, {.shared = true, .read_only = true}).table;
        t->set_order("CODE");
        for (const auto& [c, r] : appended) {
            ASSERT_TRUE(t->seek(c)) << c;
            ASSERT_EQ(t->recno(), r) << c;
        }
    }
    for (pid_t r : readers) {
        ::kill(r, SIGKILL);
        EXPECT_EQ(reap(r), "killed") << "a reader got an error";
    }
    std::printf("%d stations killed in %d rounds, %zu appends returned\n", kills, round, appended.size());
    EXPECT_GE(kills, 40);
    EXPECT_GE(appended.size(), 300u);
}

// --- fault points ---------------------------------------------------------

int g_stop_at = 0;
int g_seen = 0;
const char* g_point = "";

// Ends the process, as a kill would, at the n-th fault point of the kind set.
void stop_at_nth(std::string_view point, const std::filesystem::path&) {
    if (!point.starts_with(g_point)) return;
    if (++g_seen == g_stop_at) ::_exit(7);
}

std::string key_table_killed_writers(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "K%06d", n);
    return encode_char_key(b, 12);
}

// A split cut short after each of its page writes (the new page, the old
// one, its neighbour, the parent, a new root, the tag header) leaves the
// tree whole and as it was before the split, for a reader and then for a
// writer, which can go on adding keys.
TEST(KilledWriters, ASplitStoppedBetweenItsPageWritesIsUndone) {
    struct Case {
        const char* what;
        int keys;   // in the tree before the split
        int added;  // the key whose insert splits
    };
    // A single root leaf (the split makes a root), and a deeper tree where
    // a leaf in the middle splits and its parent takes a new entry.
    const Case cases[] = {{"root leaf", 0, 0}, {"inner leaf", 6000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = (dir / "S.CDX").string();
        std::vector<int> have;
        {
            auto f = CdxFile::create(path);
            CdxTag& t = f->add_tag({"K", "K", "", KeyType::Character, 12, false, false});
            for (int i = 0; i < c.keys; ++i) {
                t.insert(key_table_killed_writers(i * 2), std::uint32_t(i + 1));
                have.push_back(i * 2);
            }
        }
        // Keys go in until one insert splits a page: found by trying each
        // on a copy first, where a split shows as a bigger file and more
        // than one run of pages written.
        static int runs;
        auto count_runs = [](std::string_view point, const std::filesystem::path&) {
            if (point == "cdx:pages_written") ++runs;
        };
        int next = c.keys > 0 ? c.keys - 1 : 0;
        int split_key = -1;
        for (int tries = 0; tries < 2000 && split_key < 0; ++tries, next += 2) {
            const int k = c.keys > 0 ? next | 1 : next;
            const auto copy = dir / "T.CDX";
            std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
            const auto size = std::filesystem::file_size(copy);
            runs = 0;
            auto old = sys::set_fault_hook(count_runs);
            CdxFile::open(copy.string())->tag("K").insert(key_table_killed_writers(k), std::uint32_t(100000 + k));
            sys::set_fault_hook(old);
            if (runs > 1 && std::filesystem::file_size(copy) > size) {
                split_key = k;
            } else {
                CdxFile::open(path)->tag("K").insert(key_table_killed_writers(k), std::uint32_t(100000 + k));
                have.push_back(k);
            }
        }
        ASSERT_GE(split_key, 0);
        std::sort(have.begin(), have.end());
        int cuts = 0;
        for (int stop = 1;; ++stop) {
            pid_t pid = ::fork();
            if (pid == 0) {
                g_point = "cdx:";
                g_stop_at = stop;
                g_seen = 0;
                sys::set_fault_hook(stop_at_nth);
                auto f = CdxFile::open(path);
                f->tag("K").insert(key_table_killed_writers(split_key), std::uint32_t(100000 + split_key));
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == 0) break;  // the insert got past every page write
            ASSERT_EQ(WEXITSTATUS(status), 7);
            ++cuts;
            SCOPED_TRACE("stopped at write " + std::to_string(stop));
            // A reader first (it undoes the write with a descriptor of its own).
            {
                CdxOpenOptions o;
                o.read_only = true;
                auto f = CdxFile::open(path, o);
                CdxTag& t = f->tag("K");
                ASSERT_NO_THROW(t.verify());
                std::vector<int> walked;
                CdxCursor cur(t);
                for (bool on = cur.first(); on; on = cur.next()) walked.push_back(std::stoi(cur.key().substr(1)));
                ASSERT_EQ(walked, have);
            }
        }
        EXPECT_GE(cuts, 3) << "a split writes more than one run of pages, then the header";
        // The interrupted split's key went in at the last try, which ran to its end.
        auto f = CdxFile::open(path);
        CdxTag& t = f->tag("K");
        EXPECT_NO_THROW(t.verify());
        EXPECT_EQ(t.count(), have.size() + 1);
        EXPECT_TRUE(CdxCursor(t).go_to(key_table_killed_writers(split_key), std::uint32_t(100000 + split_key)));
        for (int i = 0; i < 500; ++i) t.insert(key_table_killed_writers(split_key + 1 + 2 * i), std::uint32_t(200000 + i));
        EXPECT_NO_THROW(t.verify());
    }
}

// A station killed after it wrote a record but before its keys went in
// (an append, and a rewrite that moves its keys): the next station's shared
// open puts the keys right, and a station that locks and writes the same
// record afterwards leaves no stale key behind.
TEST(KilledWriters, ARecordWrittenWithoutItsKeysGetsThemAtTheNextOpen) {
    TempDir dir;
    const auto p = dir / "REC.DBF";
    make_table(p, 40);
    auto killed_at_record = [&](const std::function<void(Table&)>& write) {
        pid_t pid = ::fork();
        if (pid == 0) {
            g_point = "table:record_written";
            g_stop_at = 1;
            g_seen = 0;
            sys::set_fault_hook(stop_at_nth);
            auto t = Table::open(p, {.shared = true}).table;
            write(*t);
            t->unlock_all();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // An append: the record is there with its values, its keys are not.
    ASSERT_EQ(killed_at_record([](Table& t) {
                  ASSERT_EQ(t.append_blank(), LockStatus::Ok);
                  t.set_text(0, "NEW1");
                  t.set_text(1, "X");
                  t.set_number(2, 77);
              }),
              7);
    EXPECT_NE(testing::index_against_reindex(p), "");
    {
        auto t = Table::open(p, {.shared = true}).table;
        t->set_order("CODE");
        EXPECT_TRUE(t->seek("NEW1"));
        EXPECT_EQ(t->recno(), 41u);
    }
    EXPECT_EQ(testing::index_against_reindex(p), "");
    // A rewrite: record 5 moves from N 5 to N 90, into the FOR tag too,
    // while another station has the table open. That station then locks
    // the record and writes it again before anyone opens the table: its
    // write meets the dead writer's slot first, and no stale key is left.
    auto other = Table::open(p, {.shared = true}).table;
    ASSERT_EQ(killed_at_record([](Table& t) {
                  t.go(5);
                  ASSERT_EQ(t.lock_record(), LockStatus::Ok);
                  t.set_number(2, 90);
              }),
              7);
    EXPECT_NE(testing::index_against_reindex(p), "");
    other->go(5);
    ASSERT_EQ(other->lock_record(), LockStatus::Ok);
    EXPECT_EQ(other->number(2), 90);
    other->set_number(2, 91);
    other->unlock_all();
    EXPECT_EQ(testing::index_against_reindex(p), "");
    other->set_order("N");
    EXPECT_TRUE(other->seek(Value::of_number(91)));
    EXPECT_EQ(other->recno(), 5u);
}

}  // namespace
}  // namespace torva::xbase
