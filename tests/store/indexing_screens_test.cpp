// The indexing routines on a headless screen: the progress bar and the
// heartbeat, the question that leaves before anything changes, the root
// skipped with its message while a table or the lock is held elsewhere,
// the lock held only during the root's run, and the journal's records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include "console/headless.h"
#include "core/presence.h"
#include "core/run_state.h"
#include "store/creators.h"
#include "store/indexing_screens.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::store {
namespace {

namespace fs = std::filesystem;

class IndexingScreens : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        root = fs::path(::testing::TempDir()) /
               ("store_idxscr_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(root);
        old = fs::current_path();
        place.root = root;
        place.chain.shops = {{4}};
        place.chain.shop_directories = {"S_4"};
        place.station = "KASA1";
        place.today = sys::Date{2026, 12, 13};
        place.current_shop = {4};
        place.current_shop_dir = root / "S_4";
        place.shop_names = {"Sklep przy rynku"};
        create_common_tables(root, place.chain);
        create_shop_tables(root, place.current_shop_dir, place.chain, place.current_shop, "SKL04");
        fs::current_path(root);
        core::RunState::reset();
        core::rs().STACJA = "KASA1";
        std::ofstream(place.current_shop_dir / "TYDZIEN.DBF") << "x";
    }
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(root);
    }
    // SCIEZKA of every journal record, in order.
    std::vector<std::string> journal_runs() {
        std::vector<std::string> runs;
        auto t = xbase::Table::open(root / "I_K.DBF", {true, true});
        if (!t.table) return runs;
        auto f = t.table->field_or_throw("SCIEZKA");
        for (std::uint32_t r = 1; r <= t.table->record_count(); ++r) {
            t.table->go(r);
            std::string s = t.table->text(f);
            while (!s.empty() && s.back() == ' ') s.pop_back();
            runs.push_back(s);
        }
        return runs;
    }
    fs::path root, old;
    IndexingPlace place;
    console::HeadlessSession session;
};

TEST_F(IndexingScreens, BarAndPercentFollowTheRecordsRead) {
    struct Case {
        std::uint64_t done, total;
        int width;
        bool percent;
        std::string colour;
        int cells;
        std::string shown;  // the percentage row, "" when none
        std::string cell_colour;
    };
    const std::vector<Case> cases = {
        {0, 10, 28, false, "", 0, "", ""},
        {5, 10, 28, false, "", 14, "", "W/N"},
        {1, 3, 20, true, "", 6, " 33.33%", "N/G"},
        {3, 3, 20, true, "", 20, "100.00%", "N/G"},
        {7, 5, 10, false, "GR/B", 10, "", "GR/B"},  // a count that grew meanwhile stays in the bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.total));
        session.screen().fill({0, 0, 24, 79}, 'x', console::parse_colour("W/N"));
        session.screen().set_cursor(10, 3);
        EXPECT_TRUE(LINIA_INDE(c.done, c.total, c.width, c.percent, false, c.colour));
        EXPECT_EQ(session.text(10, 3, c.cells), std::string(c.cells, ' '));
        EXPECT_EQ(session.text(10, 3 + c.cells, 1), "x");  // the bar ends there
        if (c.cells > 0) {
            EXPECT_EQ(session.colour(10, 3), c.cell_colour);
        }
        if (!c.shown.empty()) {
            EXPECT_EQ(session.text(11, 3, static_cast<int>(c.shown.size())), c.shown);
            EXPECT_EQ(session.colour(11, 3), "RB/W*");
        } else {
            EXPECT_EQ(session.text(11, 3, 1), "x");
        }
        // The heartbeat, the cursor back where it was.
        EXPECT_EQ(session.text(23, 0, 1), " ");
        EXPECT_EQ(session.colour(23, 0), "W+/B");
        EXPECT_EQ(session.screen().cursor_row(), 10);
        EXPECT_EQ(session.screen().cursor_col(), 3);
    }
    // Tick only: the heartbeat alone.
    session.screen().fill({0, 0, 24, 79}, 'x', console::parse_colour("W/N"));
    session.screen().set_cursor(10, 3);
    LINIA_INDE(5, 10, 28, true, true);
    EXPECT_EQ(session.text(10, 3, 1), "x");
    EXPECT_EQ(session.text(23, 0, 1), " ");
}

TEST_F(IndexingScreens, TheFrame) {
    ramka_indeksowania();
    EXPECT_EQ(session.text(0, 0, 1), "┌");
    EXPECT_EQ(session.text(7, 37, 1), "┘");
    EXPECT_NE(session.row(0).find(" INDEKSOWANIE BAZ DANYCH "), std::string::npos);
    std::string area;
    for (int i = 0; i < 28; ++i) area += "░";
    EXPECT_EQ(session.text(4, 5, 28), area);
}

TEST_F(IndexingScreens, LeavingAtTheQuestionChangesNothing) {
    for (const char* keys : {"N", "n", "{Esc}", "{F10}", "x{Esc}"}) {
        SCOPED_TRACE(keys);
        session.script().then([this] {
            EXPECT_NE(session.row(2).find("Kontynuować (T/N)?"), std::string::npos) << session.dump();
        });
        session.script().parse(keys);
        IndeS r = INDE_S(place, false, true);
        EXPECT_TRUE(r.left);
        EXPECT_FALSE(r.root_indexed);
        EXPECT_TRUE(r.shops_done.empty());
        EXPECT_TRUE(fs::exists(place.current_shop_dir / "TYDZIEN.DBF"));
        EXPECT_TRUE(journal_runs().empty());
        EXPECT_EQ(session.row(0).find("INDEKSOWANIE"), std::string::npos);  // the screen restored
    }
}

TEST_F(IndexingScreens, AnsweredYesIndexesTheRootUnderTheLockThenEveryShop) {
    // The menu's call asks once for the run and once more for the root.
    session.script().parse("t");
    session.script().then([this] {
        EXPECT_NE(session.row(2).find("Kontynuować (T/N)?"), std::string::npos) << session.dump();
        // The root's run holds the lock with this station's name.
        std::ifstream lock(root / "BLOKUJ.ABC");
        std::string who((std::istreambuf_iterator<char>(lock)), std::istreambuf_iterator<char>());
        EXPECT_EQ(who, "KASA1");
    });
    session.script().parse("T");
    IndeS r = INDE_S(place, false, true);
    EXPECT_FALSE(r.left);
    EXPECT_TRUE(r.root_indexed) << r.root_busy;
    EXPECT_EQ(r.shops_done, std::vector<int>{4});
    EXPECT_TRUE(r.busy_table.empty());
    EXPECT_FALSE(fs::exists(place.current_shop_dir / "TYDZIEN.DBF"));
    EXPECT_FALSE(fs::exists(root / "BLOKUJ.ABC"));  // released and erased
    EXPECT_TRUE(fs::exists(root / "MA.CDX"));
    EXPECT_EQ(journal_runs(), (std::vector<std::string>{"", "S_4/"}));
    EXPECT_EQ(session.text(23, 0, 1), " ");  // the heartbeat beat
}

TEST_F(IndexingScreens, CreatorsCallIndexesWithoutAQuestion) {
    // The shop-table creator's call: Esc at the chooser does not cancel it,
    // the current shop and the root are indexed.
    session.script().parse("{Esc}");
    IndeS r = INDE_S(place, true, false);
    EXPECT_TRUE(r.root_indexed);
    EXPECT_EQ(r.shops_done, std::vector<int>{4});
    EXPECT_EQ(journal_runs(), (std::vector<std::string>{"", "S_4/"}));
}

TEST_F(IndexingScreens, CurrentShopOnlyLeavesTheRootAlone) {
    IndeS r = INDE_S(place, false, true, true);
    EXPECT_FALSE(r.root_indexed);
    EXPECT_TRUE(r.root_busy.empty());
    EXPECT_EQ(r.shops_done, std::vector<int>{4});
    EXPECT_FALSE(fs::exists(place.current_shop_dir / "TYDZIEN.DBF"));
    EXPECT_EQ(journal_runs(), (std::vector<std::string>{"S_4/"}));
}

TEST_F(IndexingScreens, ARootTableInUseSkipsTheRootWithItsMessage) {
    auto other = xbase::Table::open(root / "ZAKRES.DBF", {true, true});
    ASSERT_EQ(other.status, sys::OpenStatus::Ok);
    std::string shown;
    session.script().parse("{Esc}");
    session.script().then([&] { shown = session.dump(); });
    session.script().parse("{Enter}");
    IndeS r = INDE_S(place, true, false);
    EXPECT_FALSE(r.root_indexed);
    EXPECT_EQ(r.root_busy, "ZAKRES.DBF");
    EXPECT_NE(shown.find("Pracują na innych"), std::string::npos) << shown;
    EXPECT_NE(shown.find("stanowiskach - indeksowanie"), std::string::npos);
    EXPECT_NE(shown.find("nie jest możliwe."), std::string::npos);
    EXPECT_NE(shown.find("ZAKRES.DBF"), std::string::npos);
    EXPECT_TRUE(fs::exists(root / "MA.CDX"));
    EXPECT_FALSE(fs::exists(root / "BLOKUJ.ABC"));
    EXPECT_EQ(r.shops_done, std::vector<int>{4});  // the shop still indexed
    EXPECT_EQ(journal_runs(), (std::vector<std::string>{"S_4/"}));
}

TEST_F(IndexingScreens, AShopTableInUseAsksToWaitAndEndsTheRunOnNo) {
    // The answer comes after the dialogue's beep, which drops keys typed ahead.
    auto other = std::make_unique<xbase::Table::Opened>(
        xbase::Table::open(place.current_shop_dir / "KASA.DBF", {true, true}));
    ASSERT_EQ(other->status, sys::OpenStatus::Ok);
    session.script().then([this] {
        EXPECT_NE(session.dump().find("KASA.DBF - ZBIOR ZABLOKOWANY"), std::string::npos) << session.dump();
    });
    session.script().parse("{wait 100}N");  // after the dialogue's beep
    IndeS r = INDE_S(place, false, true, true);
    EXPECT_EQ(r.busy_table, "KASA.DBF");
    EXPECT_TRUE(r.shops_done.empty());
    EXPECT_TRUE(session.script().empty());
    // Let go and wait: the pass runs again and ends.
    session.script().then([&] { other.reset(); });
    session.script().parse("{wait 100}T");
    r = INDE_S(place, false, true, true);
    EXPECT_TRUE(r.busy_table.empty()) << r.busy_table;
    EXPECT_EQ(r.shops_done, std::vector<int>{4});
}

TEST_F(IndexingScreens, TheLockHeldByAnotherStationSkipsTheRoot) {
    auto lock = core::zablokuj_indeksowanie("KASA2");
    ASSERT_TRUE(lock);
    session.script().parse("{Esc}");
    IndeS r = INDE_S(place, true, false);
    EXPECT_FALSE(r.root_indexed);
    EXPECT_EQ(r.root_busy, "BLOKUJ.ABC");
    EXPECT_EQ(r.shops_done, std::vector<int>{4});
    lock->zwolnij();
}

TEST_F(IndexingScreens, TheShopChooserSetsTheShopsAndTheRoot) {
    struct Case {
        const char* keys;
        bool computerised;
        bool left, root;
        std::vector<int> shops;
    };
    const std::vector<Case> cases = {
        {"{F2}", true, false, true, {}},      // no shop without a computer: the root alone
        {"{F2}", false, false, true, {4}},
        {"{F3}", true, false, true, {4}},
        {"{F3}", false, false, true, {}},
        {"{F4}", true, false, true, {4}},
        {"{Enter}N", true, false, false, {4}},  // the picked shop alone
        {"{Enter}T", true, false, true, {4}},
        {"{Enter}{Esc}", true, true, false, {}},
        {"{Esc}", true, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        place.chain.shops = {{4, c.computerised}};
        session.script().then([this] {
            EXPECT_NE(session.row(5).find("Sklep przy rynku"), std::string::npos) << session.dump();
            EXPECT_NE(session.dump().find("Zirezu bez komp."), std::string::npos);
        });
        session.script().parse(c.keys);
        IndeS r = INDE_S(place, true, true);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.root_indexed, c.root);
        EXPECT_EQ(r.shops_done, c.shops);
        EXPECT_TRUE(session.script().empty());
    }
}

TEST_F(IndexingScreens, TheShopLoopShowsEachShopsNameAndItsProgressAsItWorks) {
    // A second shop with a shorter name: its name replaces the longer one whole.
    place.chain.shops = {{4}, {5}};
    place.chain.shop_directories = {"S_4", "S_5"};
    place.shop_names = {"Sklep przy rynku", "Hurt"};
    create_shop_tables(root, root / "S_5", place.chain, {5}, "HURT ");
    std::vector<std::string> row0, row1, tables;
    session.backend().on_present([&](const console::Screen& s) {
        row0.push_back(text::mazovia_to_utf8(s.text_at(0, 0, 38)));
        row1.push_back(text::mazovia_to_utf8(s.text_at(1, 0, 38)));
        tables.push_back(s.row_utf8(2));
    });
    session.script().parse("{F4}");
    IndeS r = INDE_S(place, true, true);
    session.backend().on_present(nullptr);
    EXPECT_EQ(r.shops_done, (std::vector<int>{4, 5}));
    // Each name centred on the frame's first inner row, between its sides;
    // the top border keeps the title.
    auto inside = [](std::string name) {
        std::string row((36 - name.size()) / 2, ' ');
        row += name;
        row.resize(36, ' ');
        return "│" + row + "│";
    };
    EXPECT_NE(std::find(row1.begin(), row1.end(), inside("Sklep przy rynku")), row1.end());
    EXPECT_NE(std::find(row1.begin(), row1.end(), inside("Hurt")), row1.end());
    const std::string top = "┌───── INDEKSOWANIE BAZ DANYCH ──────┐";
    for (const std::string& r0 : row0)
        if (r0.find("INDEKSOWANIE") != std::string::npos) {
            EXPECT_EQ(r0, top);
        }
    // The tables went by on the screen one after another while nothing read a key.
    auto shown = [&](const char* t) {
        return std::any_of(tables.begin(), tables.end(), [&](const std::string& w) { return w.find(t) != std::string::npos; });
    };
    EXPECT_TRUE(shown("MA4.DBF"));
    EXPECT_TRUE(shown("MA5.DBF"));
}

TEST_F(IndexingScreens, TheShopChooserAndItsLegendStayInsideTheirBoxes) {
    place.chain.shops = {{4}, {5}, {6}};
    place.shop_names = {"Sklep przy rynku", "Sklep Centrum", "Hurtownia"};
    bool chooser = false, gone = false;
    session.script()
        .then([&] {
            // The list: rows 5-15, columns 1-18, inside a box of its own; the
            // third shop sits on row 7, where the frame's bottom border was.
            EXPECT_EQ(session.text(4, 0, 1), "┌");
            EXPECT_EQ(session.text(16, 19, 1), "┘");
            for (int r = 5; r <= 15; ++r) {
                EXPECT_EQ(session.text(r, 0, 1), "│") << r << "\n" << session.dump();
                EXPECT_EQ(session.text(r, 19, 1), "│") << r;
            }
            EXPECT_EQ(session.text(7, 1, 9), "Hurtownia");
            // The legend in the box under it.
            EXPECT_EQ(session.text(17, 0, 1), "┌");
            EXPECT_EQ(session.text(22, 23, 1), "┘");
            for (int r = 18; r <= 21; ++r) {
                EXPECT_EQ(session.text(r, 0, 1), "│") << r;
                EXPECT_EQ(session.text(r, 23, 1), "│") << r;
            }
            EXPECT_EQ(session.text(18, 1, 15), "ENTER Ten sklep");
            EXPECT_EQ(session.text(21, 1, 22), "F4    Wszystkie zirezu");
            chooser = true;
        })
        .parse("{Enter}")
        .then([&] {
            // The question of the root: the chooser's boxes are gone, the frame whole.
            gone = session.dump().find("Ten sklep") == std::string::npos && session.text(7, 0, 1) == "└" &&
                   session.text(8, 0, 1) != "│";
        })
        .parse("N");
    IndeS r = INDE_S(place, true, true);
    EXPECT_TRUE(chooser);
    EXPECT_TRUE(gone) << session.dump();
    EXPECT_EQ(r.shops_done, (std::vector<int>{4}));
}

TEST_F(IndexingScreens, IndeAsksUnlessToldNotTo) {
    session.script().parse("N");
    EXPECT_FALSE(INDE(place, false));
    EXPECT_TRUE(journal_runs().size() == 1u);
    session.script().parse("T");
    EXPECT_TRUE(INDE(place, false));
    EXPECT_TRUE(INDE(place, true));
    EXPECT_EQ(journal_runs().size(), 3u);
}

}  // namespace
}  // namespace torva::store
