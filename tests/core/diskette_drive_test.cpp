/*
 * Drives KTORA_ST through a headless console with scripted keys. The operator picks a diskette
 * drive from rs().LISTA_DYSKOW, and the test checks the letter left in rs().DROGA, which is empty
 * when the choice is cancelled. It also checks the question's wording while it is shown and that
 * the screen is restored afterwards.
 */
#include "core/diskette_drive.h"
#include "core/run_state.h"
#include "console/headless.h"
#include "console/keys.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

namespace key = console::key;

// The cursor starts on A and Down moves to B. A second Down wraps back to A. Esc or F10 cancels,
// leaving DROGA empty, and a single drive stays A.
TEST(DisketteDrive, ChoiceLeftInDroga) {
    struct C {
        std::vector<std::string> drives;
        std::vector<int> keys;
        std::string want;
    } cases[] = {
        {{"C:\\", "B:\\", "A:\\"}, {key::Enter}, "A"},
        {{"C:\\", "B:\\", "A:\\"}, {key::Down, key::Enter}, "B"},
        {{"B:\\", "A:\\"}, {key::Down, key::Down, key::Enter}, "A"},  // the list wraps round
        {{"B:\\", "A:\\"}, {key::Down, key::F10}, ""},
        {{"B:\\", "A:\\"}, {key::Esc}, ""},
        {{"A:\\"}, {key::Enter}, "A"},
        {{"A:\\"}, {key::Down, key::Enter}, "A"},
        {{"A:\\"}, {key::F10}, ""},
    };
    for (const auto& c : cases) {
        // Resetting per case keeps one case's run state from leaking into the next.
        RunState::reset();
        console::HeadlessSession session;
        rs().LISTA_DYSKOW = c.drives;
        // DROGA starts as "X", so a run that never writes it fails the check.
        rs().DROGA = "X";
        for (int k : c.keys) session.script().key(k);
        KTORA_ST();
        EXPECT_EQ(rs().DROGA, c.want) << c.drives.size() << " drives, " << c.keys.size() << " keys";
    }
}

TEST(DisketteDrive, TextsOfTheQuestionAndTheScreenComesBack) {
    RunState::reset();
    console::HeadlessSession session;
    rs().LISTA_DYSKOW = {"B:\\", "A:\\"};
    std::string screen;
    // The then callback snapshots the screen while the question waits, before Enter answers it.
    session.script().then([&] { screen = session.dump(); }).key(key::Enter);
    KTORA_ST();
    EXPECT_NE(screen.find("STACJA DO KOPIOWANIA"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" STACJA \"A\" "), std::string::npos) << screen;
    EXPECT_NE(screen.find(" STACJA \"B\" "), std::string::npos) << screen;
    // After the choice the question's box is gone from the screen.
    EXPECT_EQ(session.dump().find("STACJA"), std::string::npos) << session.dump();

    // With one drive the question takes a single-line form naming A only.
    rs().LISTA_DYSKOW = {"A:\\"};
    session.script().then([&] { screen = session.dump(); }).key(key::Enter);
    KTORA_ST();
    EXPECT_NE(screen.find(" DO KOPIOWANIA STACJA \"A\" "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\"B\""), std::string::npos) << screen;
}

}  // namespace
}  // namespace torva::core
