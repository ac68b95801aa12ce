/*
 * Exercises WorkAreas, meaning numbered areas with aliases, filters and expressions that reach
 * into other areas, and the copy helpers, on small DBF tables made in a fresh TempDir. make_goods
 * writes a fixed five-row GOODS table, and codes lists the records a table's own navigation
 * reaches. The last test installs a fault hook that makes writes to one file fail. With it, the
 * test checks how a failed close comes out of a scope guard, both with and without another
 * exception already leaving the scope.
 */
#include "xbase/work_area.h"

#include <gtest/gtest.h>

#include "tests/xbase/temp_dir.h"
#include "xbase/copy.h"
#include "sys/error.h"
#include "sys/fault.h"
#include "xbase/engine_log.h"
#include "xbase/table_error.h"

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace torva::xbase {
namespace {

using testing::TempDir;

// GOODS: KOD, NAZWA, CENA; five rows, the fourth deleted.
void make_goods(const std::filesystem::path& p) {
    // Each FieldSpec is name, type, length, decimals; create hands back a result whose table
    // member is taken here.
    auto t = Table::create(p, {{"KOD", 'C', 5, 0}, {"NAZWA", 'C', 20, 0}, {"CENA", 'N', 9, 2}}).table;
    const struct {
        const char* kod;
        const char* nazwa;
        double cena;
    } rows[] = {{"001", "MLEKO", 2.5}, {"002", "CHLEB", 4}, {"003", "MASLO", 7.99}, {"004", "SER", 12},
                {"005", "JAJA", 0.8}};
    for (const auto& r : rows) {
        t->append_blank();
        t->set_text(0, r.kod);
        t->set_text(1, r.nazwa);
        t->set_number(2, r.cena);
    }
    // Records are numbered from 1, so go(4) lands on "004". delete_record only marks the row,
    // which is why later listings show "004*" and counts still include it.
    t->go(4);
    t->delete_record();
    t->close();
}

std::string codes(Table& t) {
    std::string s;
    // The loop runs from go_top to eof, so any filter or hidden-deleted setting on the table
    // decides which codes appear; "*" marks a deleted row.
    for (t.go_top(); !t.eof(); t.skip()) s += std::string(t.raw(0).substr(0, 3)) + (t.deleted() ? "*" : "") + " ";
    return s;
}

TEST(WorkAreas, AliasesSelectionAndClose) {
    TempDir dir;
    make_goods(dir / "goods.dbf");
    make_goods(dir / "OTHER.DBF");
    WorkAreas w;
    // A new WorkAreas starts with area 1 selected.
    EXPECT_EQ(w.selected(), 1);
    // With no alias given, the alias comes from the file name without extension, uppercased:
    // "goods.dbf" gives "GOODS".
    ASSERT_EQ(w.use(dir / "goods.dbf"), sys::OpenStatus::Ok);
    EXPECT_EQ(w.alias(), "GOODS");
    // select(0) moves to a free area; with only area 1 in use that is area 2.
    w.select(0);
    EXPECT_EQ(w.selected(), 2);
    // The expected "SECOND" shows the alias is reduced to its last path part and uppercased.
    ASSERT_EQ(w.use(dir / "OTHER.DBF", {}, "dir/Second"), sys::OpenStatus::Ok);
    EXPECT_EQ(w.alias(), "SECOND");
    // The comparison ignores case, so "goods" clashes with area 1's "GOODS" and use throws instead
    // of opening.
    EXPECT_THROW(w.use(dir / "OTHER.DBF", {}, "goods"), TableError);  // alias of area 1
    EXPECT_TRUE(w.select("goods"));
    EXPECT_EQ(w.selected(), 1);
    EXPECT_FALSE(w.select("nobody"));
    // Lookup by alias ignores case and gives the same table as lookup by number.
    EXPECT_EQ(w.table("second"), w.table(2));
    EXPECT_EQ(w.use(dir / "MISSING.DBF"), sys::OpenStatus::NotFound);
    // A failed use still leaves the selected area empty.
    EXPECT_EQ(w.table(), nullptr);  // the area was closed before the attempt
    w.close_all();
    EXPECT_EQ(w.table(2), nullptr);
    // close_all empties every area and reselects area 1.
    EXPECT_EQ(w.selected(), 1);
}

TEST(WorkAreas, FiltersAndExpressionsAcrossAreas) {
    TempDir dir;
    make_goods(dir / "GOODS.DBF");
    make_goods(dir / "PRICES.DBF");
    WorkAreas w;
    w.use(dir / "GOODS.DBF", {.shared = false});
    w.select(2);
    w.use(dir / "PRICES.DBF", {.shared = false});
    w.select(1);
    struct Case {
        const char* filter;
        const char* expected;
    };
    // Worked values: prices above 3 are 4, 7.99 and 12, giving 002, 003 and 004*. Names containing
    // 'A' are MASLO and JAJA. PRICES sits on its record with CENA 2.5, so the third filter holds
    // for every GOODS row. An empty filter clears the filter.
    const Case cases[] = {
        {"CENA > 3", "002 003 004* "},
        {"'A' $ NAZWA .AND. .NOT. DELETED()", "003 005 "},
        {"PRICES->CENA = 2.5", "001 002 003 004* 005 "},  // the other area's current record
        {"", "001 002 003 004* 005 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        w.set_filter(c.filter);
        // filter() returns the text exactly as it was set.
        EXPECT_EQ(w.filter(), c.filter);
        EXPECT_EQ(codes(*w.table()), c.expected);
    }
    EXPECT_THROW(w.set_filter("NOSUCH > 1"), ExprError);
    // set_filter rejects the expression at compile time, both for an unknown field and for an
    // expression that is not logical.
    EXPECT_THROW(w.set_filter("CENA + 1"), ExprError);  // not a condition
    w.table()->go(3);
    // TRIM drops NAZWA's padding, while KOD is C(5), so "003" keeps two trailing spaces.
    Value v = w.evaluate(w.compile("TRIM(NAZWA) + '/' + GOODS->KOD"));
    EXPECT_EQ(v.text, "MASLO/003  ");
}

TEST(Copying, AppendFromAndCopyToByNameWithCondition) {
    TempDir dir;
    make_goods(dir / "GOODS.DBF");
    auto src = Table::open(dir / "GOODS.DBF", {.shared = false}).table;
    // Target: CENA wider with more decimals, NAZWA narrower, KOD missing, an
    // extra field, and a same-named field of another type.
    auto dst = Table::create(dir / "DST.DBF", {{"NAZWA", 'C', 4, 0},
                                               {"CENA", 'N', 12, 3},
                                               {"UWAGI", 'C', 5, 0},
                                               {"KOD", 'N', 5, 0}})
                   .table;
    // The predicate sees the source record. Prices under 10 are 2.5, 4, 7.99 and 0.8, giving 4
    // rows; 004 at 12 fails the test.
    EXPECT_EQ(append_from(*dst, *src, [](const Table& t) { return t.number(2) < 10; }), 4u);
    std::string got;
    for (dst->go_top(); !dst->eof(); dst->skip())
        got += std::string(dst->raw(0)) + "|" + std::string(dst->raw(1)) + "|" + std::string(dst->raw(2)) + "|" +
               std::string(dst->raw(3)) + "\n";
    // Fields are matched by name. NAZWA is cut to 4 characters and CENA is rewritten as N(12,3),
    // so 2.5 becomes "2.500". UWAGI has no source, and KOD has another type, so both stay blank.
    EXPECT_EQ(got,
              "MLEK|       2.500|     |     \n"
              "CHLE|       4.000|     |     \n"
              "MASL|       7.990|     |     \n"
              "JAJA|       0.800|     |     \n");
    // Deleted rows come along, marked, unless the source hides them.
    EXPECT_EQ(copy_to(*src, dir / "ALL.DBF"), 5u);
    src->set_hide_deleted(true);
    // Names match regardless of case ("cena" becomes "CENA") and keep the given order; hiding
    // deleted rows leaves 4.
    EXPECT_EQ(copy_to(*src, dir / "SOME.DBF", {"cena", "KOD"}), 4u);
    auto all = Table::open(dir / "ALL.DBF").table;
    EXPECT_EQ(codes(*all), "001 002 003 004* 005 ");
    auto some = Table::open(dir / "SOME.DBF").table;
    ASSERT_EQ(some->field_count(), 2);
    EXPECT_EQ(some->fields()[0].name, "CENA");
    EXPECT_EQ(some->fields()[1].name, "KOD");
    EXPECT_EQ(some->record_count(), 4u);
    EXPECT_THROW(copy_to(*src, dir / "X.DBF", {"NOPE"}), TableError);
}

TEST(Copying, StructureExtendedRoundTrip) {
    TempDir dir;
    const std::vector<FieldSpec> fields = {
        {"KOD", 'C', 13, 0}, {"OPIS", 'C', 2000, 0}, {"ILOSC", 'N', 10, 3}, {"DATA", 'D', 8, 0}, {"OK", 'L', 1, 0}};
    // Each field becomes one record of the structure table, so 5 records result.
    copy_structure_extended(fields, dir / "CLIP.DBF");
    auto clip = Table::open(dir / "CLIP.DBF").table;
    ASSERT_EQ(clip->record_count(), 5u);
    clip->go(2);
    EXPECT_EQ(clip->text(0), "OPIS      ");
    // 2000 does not fit one byte, so it is split into length 2000 % 256 = 208 and decimals 2000 /
    // 256 = 7; read_structure_extended puts it back together.
    EXPECT_EQ(clip->scaled(2), 2000 % 256);
    EXPECT_EQ(clip->scaled(3), 2000 / 256);
    auto back = read_structure_extended(*clip);
    ASSERT_EQ(back.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(back[i].name, fields[i].name);
        EXPECT_EQ(back[i].type, fields[i].type);
        EXPECT_EQ(back[i].length, fields[i].length);
        EXPECT_EQ(back[i].decimals, fields[i].decimals);
    }
    // And a table made from it has the same structure.
    auto made = Table::create(dir / "MADE.DBF", back).table;
    // The deletion byte plus the field widths gives 2033.
    EXPECT_EQ(made->header().record_length, 1u + 13 + 2000 + 10 + 8 + 1);
}

// The guard of a scope closes the areas it opened. A close that fails (the
// disk refuses the held record of GOODS) is thrown when the scope ends
// normally, after the other area is closed too; while another error is on its
// way out of the scope it is logged and the first error arrives unchanged,
// also from a guard that closes by the plain close of every area.
std::filesystem::path g_refused;
// Used as the fault hook. At the "zapis" point for the chosen file it throws SysError with ENOSPC,
// standing for a disk that refuses the write.
void refuse_goods(std::string_view point, const std::filesystem::path& file) {
    if (point == "zapis" && file == g_refused) throw sys::SysError("write", file, ENOSPC);
}

TEST(WorkAreas, AScopesGuardThrowsAFailedCloseOnlyWhenNoErrorIsOnItsWay) {
    struct Straz {
        WorkAreas& w;
        // noexcept(false) lets a close failure leave the destructor as an exception.
        ~Straz() noexcept(false) { w.close_each({1, 2}); }
    };
    struct ZwyklaStraz {
        WorkAreas& w;
        // This destructor is implicitly noexcept; the plain guard is run only while an error is
        // already on its way.
        ~ZwyklaStraz() { w.close_all(); }
    };
    const struct {
        const char* nazwa;
        bool unwinding, plain;
    } cases[] = {{"at a normal end", false, false},
                 {"while an error is on its way", true, false},
                 {"while an error is on its way, by the plain close", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nazwa);
        TempDir dir;
        make_goods(dir / "GOODS.DBF");
        make_goods(dir / "OTHER.DBF");
        g_refused = dir / "GOODS.DBF";
        std::vector<std::string> log;
        set_log_sink([&](std::string_view l) { log.emplace_back(l); });
        WorkAreas w;
        TableOptions alone;
        alone.shared = false;
        ASSERT_EQ(w.use(dir / "GOODS.DBF", alone), sys::OpenStatus::Ok);
        w.select(0);
        ASSERT_EQ(w.use(dir / "OTHER.DBF"), sys::OpenStatus::Ok);
        // The previous hook is kept so it can be restored after each case.
        const auto before = sys::set_fault_hook(&refuse_goods);
        std::string arrived;
        try {
            auto praca = [&] {
                w.table(1)->go(1);
                // The change to record 1 leaves a record that closing GOODS must write, which is
                // the write the hook refuses.
                w.table(1)->set_text(1, "KEFIR");
                if (c.unwinding) throw std::runtime_error("the first error");
            };
            if (c.plain) {
                ZwyklaStraz z{w};
                praca();
            } else {
                Straz s{w};
                praca();
            }
        } catch (const sys::SysError& e) {
            arrived = "close: " + std::string(e.what());
        } catch (const std::runtime_error& e) {
            arrived = e.what();
        }
        // Hook and sink are restored before any checks, so later cases and tests start clean.
        sys::set_fault_hook(before);
        set_log_sink({});
        // Both areas end closed in every case, even GOODS, whose close failed.
        EXPECT_EQ(w.table(1), nullptr);
        EXPECT_EQ(w.table(2), nullptr);
        if (c.unwinding) {
            EXPECT_EQ(arrived, "the first error");
            // While unwinding, the close failure is logged exactly once, naming the file, and is
            // not thrown.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_NE(log[0].find("GOODS.DBF"), std::string::npos) << log[0];
        } else {
            EXPECT_NE(arrived.find("close: "), std::string::npos) << arrived;
            EXPECT_NE(arrived.find("GOODS.DBF"), std::string::npos) << arrived;
            EXPECT_EQ(log, std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace torva::xbase
