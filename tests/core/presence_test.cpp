/*
 * Tests station presence: PRACUJE writes a marker file named after the station with the operator
 * in it and refuses a second start while another run holds that marker. A marker left behind is
 * taken over, and a station working with an XP server also stops the start. The indexing lock
 * BLOKUJ.ABC works the same way for the shared tables. Notices are collected through
 * ustaw_komunikaty instead of being shown, so each test can check their first line.
 */
#include "core/notices.h"
#include "core/presence.h"
#include "core/run_state.h"
#include "holder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using testing::Holder;

class Presence : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Each notice's lines are kept for the test to check.
        ustaw_komunikaty([this](const std::vector<std::string>& l) { notices.push_back(l); });
        rs().STACJA = "_KASA1";
    }
    void TearDown() override {
        // An empty callback undoes the capture before the directory goes.
        ustaw_komunikaty({});
        TempDirTest::TearDown();
    }
    std::vector<std::vector<std::string>> notices;
};

TEST_F(Presence, SecondStartOfTheSameStationIsRefusedAStaleMarkerIsNot) {
    Holder first([] {
        RunState::reset();
        rs().STACJA = "_KASA1";
        return PRACUJE("Nowak");
    });
    ASSERT_TRUE(first.holds());
    EXPECT_EQ(read("_KASA1.VVV"), "Nowak:N:  :");
    // A second start of the same station is refused, and the notice names the operator already
    // running there.
    EXPECT_FALSE(PRACUJE("Kowalski"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0][0], "Operator : Nowak");
    EXPECT_EQ(read("_KASA1.VVV"), "Nowak:N:  :");  // the running station's marker untouched

    first.let_go();  // the first run ended without removing its marker
    notices.clear();
    // After let_go the marker is still on disk but counts as stale, so the new start overwrites it
    // without a notice.
    EXPECT_TRUE(PRACUJE("Kowalski"));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(read("_KASA1.VVV"), "Kowalski:N:  :");
    EXPECT_EQ(read("SERWER.YG"), "NIE");
    // Another station sees this one running, with its operator.
    bool seen = testing::in_child([] {
        RunState::reset();
        rs().STACJA = "_BIURO";
        auto s = pracujace_stacje();
        return s.size() == 1 && s[0].plik == "_KASA1" && s[0].tresc == "Kowalski:N:  :";
    });
    EXPECT_TRUE(seen);
    zwolnij_obecnosc();
    EXPECT_TRUE(pracujace_stacje(true).empty());
}

TEST_F(Presence, StationWorkingWithAnXpServerStopsTheStart) {
    Holder xp([] {
        // static keeps the open handle alive after the lambda returns.
        static sys::OpenResult m;
        std::ofstream("ST_4.VVV") << "Adam:T:XP:";
        m = sys::open_file("ST_4.VVV", sys::Access::Read, sys::Share::DenyWrite);
        return m.status == sys::OpenStatus::Ok;
    });
    ASSERT_TRUE(xp.holds());
    // The marker's third field names an XP server, and while it is held open the start is refused
    // with its own notice.
    EXPECT_FALSE(PRACUJE("Nowak"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0][0], "Praca na tym stanowisku");
    xp.let_go();
    EXPECT_TRUE(PRACUJE("Nowak"));  // its marker is stale now
}

TEST_F(Presence, IndexingLockOfTheCommonTables) {
    EXPECT_EQ(kto_indeksuje(), std::nullopt);
    {
        Holder other([] {
            // static keeps the lock alive after the lambda returns.
            static std::optional<BlokadaIndeksowania> b;
            b = zablokuj_indeksowanie("_BIURO");
            return b.has_value();
        });
        ASSERT_TRUE(other.holds());
        EXPECT_EQ(kto_indeksuje(), "_BIURO");
        EXPECT_FALSE(zablokuj_indeksowanie("_KASA1").has_value());
        EXPECT_EQ(read("BLOKUJ.ABC"), "_BIURO");
    }
    // The station that indexed ended: its lock is stale and goes.
    EXPECT_TRUE(std::filesystem::exists("BLOKUJ.ABC"));
    // The file is still there, but no live holder is found, so the file is removed and nobody is
    // reported.
    EXPECT_EQ(kto_indeksuje(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists("BLOKUJ.ABC"));
    auto mine = zablokuj_indeksowanie("_KASA1");
    ASSERT_TRUE(mine);
    // Releasing one's own lock deletes the file.
    mine->zwolnij();
    EXPECT_FALSE(std::filesystem::exists("BLOKUJ.ABC"));
}

}  // namespace
}  // namespace torva::core
