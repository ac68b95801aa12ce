#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <cstring>

#include "tests/xbase/temp_dir.h"
#include "xbase/cdx_file.h"
#include "xbase/engine_log.h"
#include "xbase/expr.h"
#include "xbase/field_codec.h"
#include "xbase/index_key.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

namespace torva::xbase {
namespace {

using testing::TempDir;

const std::vector<FieldSpec> kFieldsTableOrder = {
    {"CODE", 'C', 10, 0}, {"NAME", 'C', 12, 0}, {"QTY", 'N', 8, 2}, {"DT", 'D', 8, 0}, {"FLAG", 'L', 1, 0}};
enum { CODE, NAME, QTY, DT, FLAG };

// A tag and what its entries must be: which records it holds and the key
// of each, computed here from the field values.
struct TagCase {
    const char* name;
    const char* key;
    TagOptions options;
    std::function<std::string(const Table&)> expected_key;
    std::function<bool(const Table&)> included;
};

std::string pad(std::string_view s, std::size_t n) { return encode_char_key(s, n); }

const std::vector<TagCase>& tag_cases() {
    static const std::vector<TagCase> cases = {
        {"CODE", "CODE", {}, [](const Table& t) { return std::string(t.raw(CODE)); }, nullptr},
        {"QTY", "QTY", {}, [](const Table& t) { return encode_numeric_key(t.number(QTY)); }, nullptr},
        {"DT", "DT", {}, [](const Table& t) { return encode_date_key(t.date(DT)); }, nullptr},
        {"FLAG", "FLAG", {}, [](const Table& t) { return encode_logical_key(t.logical(FLAG)); }, nullptr},
        {"MIX", "DTOS(DT)+STR(QTY,8,2)", {},
         [](const Table& t) { return std::string(t.raw(DT)) + std::string(t.raw(QTY)); }, nullptr},
        {"BIG", "NAME", {.condition = "QTY > 50"}, [](const Table& t) { return std::string(t.raw(NAME)); },
         [](const Table& t) { return t.number(QTY) > 50; }},
        {"LIVE", "CODE", {.condition = ".NOT. DELETED()"}, [](const Table& t) { return std::string(t.raw(CODE)); },
         [](const Table& t) { return !t.deleted(); }},
        {"NAMEDESC", "UPPER(NAME)", {.descending = true},
         [](const Table& t) {
             std::string s(t.raw(NAME));
             for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
             return s;
         },
         nullptr},
        {"PREFIX", "LEFT(CODE,2)", {.unique = true}, [](const Table& t) { return pad(t.raw(CODE).substr(0, 2), 2); },
         nullptr},
    };
    return cases;
}

// The records of the order, walked with the table's own navigation.
std::vector<std::uint32_t> walk(Table& t) {
    std::vector<std::uint32_t> out;
    for (t.go_top(); !t.eof(); t.skip()) out.push_back(t.recno());
    return out;
}

std::vector<std::uint32_t> walk_back(Table& t) {
    std::vector<std::uint32_t> out;
    for (t.go_bottom(); !t.bof() && !t.eof(); t.skip(-1)) out.push_back(t.recno());
    std::reverse(out.begin(), out.end());
    return out;
}

// Checks every tag against a brute-force sort of the records.
void check_tags(Table& t, bool after_rebuild) {
    const bool hide = t.hide_deleted();
    std::uint32_t count = t.record_count();
    for (std::size_t i = 0; i < tag_cases().size(); ++i) {
        const TagCase& c = tag_cases()[i];
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::uint32_t>> want;
        t.set_order(0);
        for (std::uint32_t r = 1; r <= count; ++r) {
            t.go(r);
            if (c.included && !c.included(t)) continue;
            want.emplace_back(c.expected_key(t), r);
        }
        std::sort(want.begin(), want.end());
        ASSERT_TRUE(t.set_order(c.name));
        if (c.options.unique) {
            // Each key once, held by a record that has it; right after a
            // build, by the first such record.
            std::vector<std::uint32_t> got = walk(t);
            std::map<std::string, std::uint32_t> first;
            for (auto& [k, r] : want) first.emplace(k, r);
            std::set<std::string> seen;
            for (std::uint32_t r : got) {
                t.go(r);
                std::string k = c.expected_key(t);
                EXPECT_TRUE(seen.insert(k).second) << "key twice: " << k;
                if (after_rebuild) {
                    EXPECT_EQ(first[k], r);
                }
            }
            if (after_rebuild && !hide) {
                EXPECT_EQ(seen.size(), first.size());
            }
            continue;
        }
        std::vector<std::uint32_t> expected;
        for (auto& [k, r] : want) {
            t.set_order(0);
            t.go(r);
            if (hide && t.deleted()) continue;
            expected.push_back(r);
        }
        ASSERT_TRUE(t.set_order(c.name));
        if (c.options.descending) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(walk(t), expected);
        EXPECT_EQ(walk_back(t), expected);
    }
    t.set_order(0);
}

std::string random_text(std::mt19937& rng, std::size_t max) {
    static const char letters[] = "ABCPRScprs :0129";
    std::string s(rng() % (max + 1), ' ');
    for (char& c : s) c = letters[rng() % (sizeof letters - 1)];
    return s;
}

void fill_random(Table& t, std::mt19937& rng) {
    t.set_text(CODE, random_text(rng, 4));
    t.set_text(NAME, random_text(rng, 6));
    t.set_scaled(QTY, std::int64_t(rng() % 20000) - 5000);
    t.set_date(DT, rng() % 5 == 0 ? kEmptyDate : date_from_ymd(2020 + int(rng() % 6), 1 + int(rng() % 12), 1 + int(rng() % 28)));
    t.set_logical(FLAG, rng() % 2);
}

void create_tags(Table& t) {
    for (const TagCase& c : tag_cases()) t.create_tag(c.name, c.key, c.options);
}

TEST(TableOrders, EveryKindOfTagAgainstBruteForce) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        TempDir dir;
        auto p = dir / "GOODS.DBF";
        std::mt19937 rng(shared ? 7 : 11);
        {
            auto t = Table::create(p, kFieldsTableOrder).table;
            for (int i = 0; i < 60; ++i) {
                t->append_blank();
                fill_random(*t, rng);
            }
            create_tags(*t);
            check_tags(*t, true);
        }
        auto t = Table::open(p, {.shared = shared, .open_index = true}).table;
        ASSERT_EQ(t->orders().size(), tag_cases().size());
        for (int op = 0; op < 400; ++op) {
            int what = int(rng() % 10);
            if (what < 3) {
                ASSERT_EQ(t->append_blank(), LockStatus::Ok);
                if (rng() % 4) fill_random(*t, rng);
            } else {
                t->go(1 + rng() % t->record_count());
                ASSERT_EQ(t->lock_record(), LockStatus::Ok);
                if (what < 7) fill_random(*t, rng);
                else if (what < 9) t->delete_record();
                else t->recall();
            }
            // Move through an order between writes, as a browser would.
            if (op % 50 == 0) {
                t->set_order(int(1 + rng() % t->orders().size()));
                t->skip();
                t->set_order(0);
            }
            t->unlock_all();
        }
        check_tags(*t, false);
        t->set_hide_deleted(true);
        check_tags(*t, false);
        t->set_hide_deleted(false);
        t->close();
        // What is on disk is right too, and a rebuild agrees with it.
        auto x = Table::open(p, {.shared = false, .open_index = true}).table;
        check_tags(*x, false);
        x->reindex();
        check_tags(*x, true);
        x->pack();
        check_tags(*x, true);
    }
}

TEST(TableOrders, ProductionIndexFlagAndUnnamedOrder) {
    TempDir dir;
    auto p = dir / "KODY.DBF";
    auto t = Table::create(p, kFieldsTableOrder).table;
    EXPECT_FALSE(t->header().flags & 1);
    t->create_tag("", "CODE");
    EXPECT_TRUE(t->header().flags & 1);
    EXPECT_EQ(t->order_name(), "KODY");
    EXPECT_TRUE(std::filesystem::exists(dir / "KODY.CDX"));
    EXPECT_THROW(t->create_tag("BAD", "NAME + QTY"), ExprError);
    EXPECT_THROW(t->create_tag("EMPTY", "TRIM(NAME)"), TableError);  // no length on a blank record
    EXPECT_THROW(t->set_order(5), TableError);
    EXPECT_FALSE(t->set_order("NOPE"));
    t->close();
    auto again = Table::open(p, {.shared = true, .open_index = true}).table;
    EXPECT_EQ(again->orders().size(), 1u);
    EXPECT_EQ(again->order(), 0);  // natural until asked
    EXPECT_TRUE(again->set_order("kody"));
    EXPECT_THROW(again->create_tag("X", "CODE"), TableError);  // shared
    EXPECT_EQ(Table::open(dir / "NOCDX.DBF", {.open_index = true}).status, sys::OpenStatus::NotFound);
    Table::create(dir / "NOCDX.DBF", kFieldsTableOrder).table->close();
    // A table without an index opens as it is.
    EXPECT_FALSE(Table::open(dir / "NOCDX.DBF", {.open_index = true}).table->has_production_index());
}

// scan_keys: the entries of a range of a tag, keys alone, in the tag's
// order with their records; the bounds are prefixes, an empty end runs to
// the last key; the table's order and record stay; no such tag is false.
TEST(TableOrders, AScanOfKeysTellsARangesEntriesInTheTagsOrder) {
    TempDir dir;
    auto t = Table::create(dir / "SCAN.DBF", kFieldsTableOrder).table;
    for (const char* c : {"B2", "A1", "C1", "B1", "B2", "D"}) {
        t->append_blank();
        t->set_text(CODE, c);
    }
    t->create_tag("CODE", "CODE");
    t->close();
    auto s = Table::open(dir / "SCAN.DBF", {.shared = true, .open_index = true}).table;
    s->set_order(0);
    s->go(3);
    struct {
        const char* od;
        const char* do_;
        std::vector<std::uint32_t> rekordy;
    } przypadki[] = {
        {"B", "B", {4, 1, 5}},       // "B1", then "B2" of records 1 and 5
        {"B2", "C", {1, 5, 3}},
        {"A", "", {2, 4, 1, 5, 3, 6}},
        {"", "A9", {2}},
        {"E", "", {}},
        {"C", "B", {}},
    };
    for (const auto& p : przypadki) {
        std::vector<std::uint32_t> w;
        std::vector<std::string> klucze;
        EXPECT_TRUE(s->scan_keys("code", p.od, p.do_, [&](std::string_view k, std::uint32_t n) {
            w.push_back(n);
            klucze.emplace_back(k);
        }));
        EXPECT_EQ(w, p.rekordy) << p.od << ".." << p.do_;
        EXPECT_TRUE(std::is_sorted(klucze.begin(), klucze.end())) << p.od;
    }
    EXPECT_FALSE(s->scan_keys("NOPE", "", "", [](std::string_view, std::uint32_t) { FAIL(); }));
    EXPECT_EQ(s->order(), 0);
    EXPECT_EQ(s->recno(), 3u);
}

// A damaged index reaches the caller as an error; nothing is written to
// the terminal (under the full-screen console it would land on the screen),
// and what the engine could not report goes to the sink a program sets.
TEST(TableOrders, ADamagedIndexIsAnErrorAndNothingReachesTheTerminal) {
    TempDir dir;
    auto p = dir / "BAD.DBF";
    {
        auto t = Table::create(p, kFieldsTableOrder).table;
        t->create_tag("CODE", "CODE");
    }
    std::filesystem::resize_file(dir / "BAD.CDX", 100);
    std::vector<std::string> logged;
    set_log_sink([&](std::string_view line) { logged.emplace_back(line); });
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(Table::open(p), CdxError);
    EXPECT_THROW(Table::open(p, {.shared = false}), CdxError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    set_log_sink({});
    EXPECT_TRUE(logged.empty());  // nothing was left unsaid
    // Opened for its reindexing, the table is mended.
    auto t = Table::open(p, {.shared = false, .open_index = false, .write_without_index = true}).table;
    t->begin_index_rebuild();
    t->create_tag("CODE", "CODE");
    t->finish_index_rebuild();
    t->close();
    EXPECT_TRUE(Table::open(p).table->has_production_index());
}

// The production index opens with the table by itself; a write that would
// leave it stale is refused unless the opener says the table is about to be
// reindexed.
TEST(TableOrders, WritesWithTheProductionIndexClosedAreRefused) {
    TempDir dir;
    auto p = dir / "IDX.DBF";
    {
        auto t = Table::create(p, kFieldsTableOrder).table;
        t->create_tag("CODE", "CODE");
        t->append_blank();
        t->set_text(CODE, "A");
    }
    EXPECT_TRUE(Table::open(p).table->has_production_index());
    EXPECT_TRUE(Table::open(p, {.shared = false}).table->has_production_index());

    struct Write {
        const char* what;
        bool shared;
        std::function<void(Table&)> run;
    };
    const std::vector<Write> writes = {
        {"field", true, [](Table& t) { ASSERT_EQ(t.lock_record(), LockStatus::Ok); t.set_text(CODE, "B"); }},
        {"delete", true, [](Table& t) { ASSERT_EQ(t.lock_record(), LockStatus::Ok); t.delete_record(); }},
        {"append", true, [](Table& t) { t.append_blank(); }},
        {"append exclusive", false, [](Table& t) { t.append_blank(); }},
        {"zap", false, [](Table& t) { t.zap(); }},
        {"pack", false, [](Table& t) { t.pack(); }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        {
            auto closed = Table::open(p, {.shared = w.shared, .open_index = false}).table;
            EXPECT_FALSE(closed->has_production_index());
            EXPECT_EQ(closed->record_count(), 1u);  // reading is fine
            EXPECT_THROW(w.run(*closed), TableError);
            closed->close();
        }
        auto told = Table::open(p, {.shared = w.shared, .open_index = false, .write_without_index = true}).table;
        EXPECT_NO_THROW(w.run(*told));
        told->close();
        // Put the table back as it was for the next case.
        auto t = Table::open(p, {.shared = false}).table;
        t->zap();
        t->append_blank();
        t->set_text(CODE, "A");
    }

    // An index file gone while the header still names one (erased for an
    // indexing): nothing can go stale, so the table opens and takes writes;
    // a new tag is built from every record.
    std::filesystem::remove(dir / "IDX.CDX");
    auto gone = Table::open(p, {.shared = false}).table;
    EXPECT_FALSE(gone->has_production_index());
    gone->append_blank();
    gone->set_text(CODE, "B");
    gone->create_tag("CODE", "CODE");
    EXPECT_TRUE(gone->seek("B"));
    EXPECT_TRUE(gone->seek("A"));
}

// A walk in an order that rewrites every record it passes goes on from the
// record's place: each record once, in the order, when the write changes
// none of the order's key, when it changes another tag's key, when another
// station adds keys before the walk's record between the steps (the pages
// under the walk split), and under the file lock.
TEST(TableOrders, AWalkThatRewritesItsRecordsVisitsEachOnce) {
    struct Case {
        const char* what;
        int field;           // the field rewritten
        bool other_station;  // another opener adds a key before the record at every step
        bool file_lock;
    } const cases[] = {
        {"a quantity", QTY, false, false},
        {"a quantity while another station adds keys", QTY, true, false},
        {"another tag's key", NAME, false, false},
        {"another tag's key while another station adds keys", NAME, true, false},
        {"another tag's key under the file lock", NAME, false, true},
    };
    constexpr int kRecords = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto p = dir / "WALK.DBF";
        std::vector<std::string> codes;
        {
            auto t = Table::create(p, kFieldsTableOrder).table;
            std::mt19937 rng(3);
            std::vector<int> order(kRecords);
            for (int i = 0; i < kRecords; ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), rng);
            for (int i : order) {
                t->append_blank();
                char code[16];
                std::snprintf(code, sizeof code, "K%04d", i);
                t->set_text(CODE, code);
                t->set_text(NAME, code);
                codes.push_back(pad(code, 10));
            }
            t->create_tag("CODE", "CODE");
            t->create_tag("NAME", "NAME");
        }
        std::sort(codes.begin(), codes.end());
        auto t = Table::open(p, {.shared = true}).table;
        auto other = Table::open(p, {.shared = true}).table;
        if (c.file_lock) {
            ASSERT_EQ(t->lock_file(), LockStatus::Ok);
        }
        ASSERT_TRUE(t->set_order("CODE"));
        std::vector<std::string> seen;
        int n = 0;
        for (t->go_top(); !t->eof() && seen.size() <= codes.size(); t->skip(), ++n) {
            seen.push_back(t->text(CODE));
            ASSERT_EQ(t->lock_record(), LockStatus::Ok);
            if (c.field == QTY)
                t->set_scaled(QTY, n + 1);
            else
                t->set_text(NAME, "N" + std::to_string(kRecords - n));
            if (c.other_station) {
                t->commit();
                ASSERT_EQ(other->append_blank(), LockStatus::Ok);
                other->set_text(CODE, "A" + std::to_string(n));
                other->unlock_all();
            }
        }
        EXPECT_EQ(seen, codes);
        t->unlock_all();
        t->set_order(0);
        t->go(1);
        EXPECT_NE(t->scaled(QTY) + std::int64_t(t->text(NAME)[0] == 'N'), 0) << "the records were written";
    }
    // A write that moves the record in the walk's own order: the next step
    // goes on from where the record now stands.
    TempDir dir;
    {
        auto t = Table::create(dir / "MOVE.DBF", kFieldsTableOrder).table;
        for (const char* code : {"B", "D", "F", "H"}) {
            t->append_blank();
            t->set_text(CODE, code);
        }
        t->create_tag("CODE", "CODE");
    }
    auto t = Table::open(dir / "MOVE.DBF", {.shared = true}).table;
    ASSERT_TRUE(t->set_order("CODE"));
    std::string seen;
    for (t->go_top(); !t->eof() && seen.size() < 10; t->skip()) {
        seen += t->text(CODE).substr(0, 1);
        if (t->text(CODE)[0] == 'D') {
            ASSERT_EQ(t->lock_record(), LockStatus::Ok);
            t->set_text(CODE, "G");
        }
    }
    EXPECT_EQ(seen, "BDH");
}

// Byte order of character keys, seeks exact, partial and soft, and scopes.
TEST(TableOrders, SeekAndScopes) {
    TempDir dir;
    auto t = Table::create(dir / "S.DBF", kFieldsTableOrder).table;
    const char* codes[] = {"s", "P", "c", "R", "p", "S", "r", "PA", "PB", "RA"};
    for (const char* c : codes) {
        t->append_blank();
        t->set_text(CODE, c);
        t->set_scaled(QTY, std::int64_t(std::strlen(c)) * 100);
    }
    t->create_tag("CODE", "CODE");
    auto order = [&] {
        std::string s;
        for (std::uint32_t r : walk(*t)) {
            t->go(r);
            std::string c(t->raw(CODE));
            s += c.substr(0, c.find(' ')) + " ";
        }
        return s;
    };
    EXPECT_EQ(order(), "P PA PB R RA S c p r s ");

    struct Case {
        const char* value;
        bool soft, exact;
        bool found;
        const char* lands;  // code of the record it stands on, "" = eof
    };
    const Case cases[] = {
        {"P", false, false, true, "P"},     {"PB", false, false, true, "PB"}, {"Q", false, false, false, ""},
        {"Q", true, false, false, "R"},     {"R", false, true, true, "R"},    {"PC", true, false, false, "R"},
        {"t", true, false, false, ""},      {":", true, false, false, "P"},   {"P ", false, false, true, "P"},
        {"PA", false, true, true, "PA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.soft ? " soft" : "") + (c.exact ? " exact" : ""));
        EXPECT_EQ(t->seek(c.value, c.soft, c.exact), c.found);
        EXPECT_EQ(t->found(), c.found);
        if (*c.lands) {
            ASSERT_FALSE(t->eof());
            EXPECT_EQ(t->text(CODE).substr(0, std::strlen(c.lands) + 1), std::string(c.lands) + " ");
        } else {
            EXPECT_TRUE(t->eof());
        }
    }
    // Soft seek past everything, then one step back: the last key.
    t->seek("z", true);
    t->skip(-1);
    EXPECT_EQ(t->text(CODE), "s         ");

    t->set_scope(Value::of_text("P"), Value::of_text("R"));
    EXPECT_EQ(order(), "P PA PB R RA ");
    t->go_bottom();
    EXPECT_EQ(t->text(CODE), "RA        ");
    t->skip();
    EXPECT_TRUE(t->eof());
    t->set_scope(Value::of_text("PB"), std::nullopt);
    EXPECT_EQ(order(), "PB R RA S c p r s ");
    t->clear_scope();

    // A numeric order with a descending twin.
    t->create_tag("QTY", "QTY", {.descending = true});
    EXPECT_TRUE(t->seek(Value::of_number(2)));
    EXPECT_EQ(t->text(CODE).substr(0, 2), "RA");  // equal keys run backwards too
    EXPECT_FALSE(t->seek(Value::of_number(1.5)));
    EXPECT_TRUE(t->eof());
    EXPECT_FALSE(t->seek(Value::of_number(1.5), true));  // next in descending order: 1
    EXPECT_EQ(t->number(QTY), 1.0);
    t->set_scope(Value::of_number(2), Value::of_number(2));
    EXPECT_EQ(walk(*t).size(), 3u);
    EXPECT_THROW(t->seek("x"), TableError);  // text for a numeric key
    t->set_order(0);
    EXPECT_THROW(t->seek("x"), TableError);  // no order
}

TEST(TableOrders, TemporaryOrderAndDeletedHidden) {
    TempDir dir;
    auto p = dir / "T.DBF";
    auto t = Table::create(p, kFieldsTableOrder).table;
    for (int i = 5; i >= 1; --i) {
        t->append_blank();
        t->set_scaled(QTY, i);
        if (i == 3) t->delete_record();
    }
    t->create_temporary_order("QTY", {.condition = "QTY <> 400"});
    auto files = [&] {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            n += e.path().extension() == ".CDX";
        return n;
    };
    EXPECT_EQ(files(), 1);
    EXPECT_TRUE(t->orders().back().temporary);
    auto qty = [&] {
        std::string s;
        for (t->go_top(); !t->eof(); t->skip()) s += std::to_string(t->scaled(QTY)) + " ";
        return s;
    };
    EXPECT_EQ(qty(), "1 2 3 4 5 ");
    t->set_hide_deleted(true);
    EXPECT_EQ(qty(), "1 2 4 5 ");
    EXPECT_FALSE(t->seek(Value::of_number(0.03)));  // deleted: not found
    EXPECT_TRUE(t->seek(Value::of_number(0.03), true) == false && t->scaled(QTY) == 4);
    // Writes keep the temporary order right too.
    t->set_scaled(QTY, 0);
    EXPECT_EQ(qty(), "0 1 2 5 ");
    t->drop_temporary_order();
    EXPECT_EQ(files(), 0);
    EXPECT_EQ(t->order(), 0);
    t->create_temporary_order("QTY");
    t->close();
    EXPECT_EQ(files(), 0);
}

// The indexing draws its bar from the build's progress calls.
TEST(TableOrders, BuildReportsProgress) {
    TempDir dir;
    auto t = Table::create(dir / "P.DBF", kFieldsTableOrder).table;
    std::mt19937 rng(5);
    for (int i = 0; i < 25; ++i) {
        t->append_blank();
        fill_random(*t, rng);
    }
    std::vector<std::uint64_t> calls;
    TagOptions o;
    o.progress_every = 10;
    o.progress = [&](std::uint64_t n) { calls.push_back(n); };
    t->create_tag("CODE", "CODE", o);
    EXPECT_EQ(calls, (std::vector<std::uint64_t>{10, 20, 25}));
    calls.clear();
    t->reindex(o);
    EXPECT_EQ(calls, (std::vector<std::uint64_t>{10, 20, 25}));
}

TEST(TableOrders, ZapEmptiesTags) {
    TempDir dir;
    auto p = dir / "Z.DBF";
    auto t = Table::create(p, kFieldsTableOrder).table;
    std::mt19937 rng(3);
    for (int i = 0; i < 30; ++i) {
        t->append_blank();
        fill_random(*t, rng);
    }
    create_tags(*t);
    t->zap();
    for (std::size_t i = 1; i <= t->orders().size(); ++i) {
        t->set_order(int(i));
        t->go_top();
        EXPECT_TRUE(t->eof());
    }
    t->append_blank();
    fill_random(*t, rng);
    check_tags(*t, true);
}

}  // namespace
}  // namespace torva::xbase
