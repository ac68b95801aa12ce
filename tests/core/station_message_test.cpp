/*
 * Tests finding the other running stations and sending them a message with POINFORMUJ. A station
 * counts as running while its .VVV marker is held open with writes denied. Markers nobody holds
 * are stale and deleted, and the station's own marker is kept but not listed. PRZEKAZ.INF is
 * erased 2 s after it is written, so `keep_message` copies it into SENT.INF at the rename fault
 * point. TearDown clears that hook before closing the held markers.
 */
#include "core/station_message.h"

#include "console/headless.h"
#include "console/keys.h"
#include "core/background_tick.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/share.h"
#include "file_contents.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>

namespace torva::core {
namespace {

namespace fs = std::filesystem;
namespace key = console::key;
using testing::contents;

class StationMessage : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // STACJA matches the own marker "_TEST1.VVV"; the operator name starts every sent message.
        rs().STACJA = "_TEST1";
        rs().XSTACJA = "TEST1";
        rs().NAZWISKO_OPERATORA = "JAN";
    }
    void TearDown() override {
        sys::set_fault_hook(nullptr);
        FT_ONTICK();
        markers_.clear();
        TempDirTest::TearDown();
    }
    // A presence marker held open as a running station holds it.
    void station(const std::string& name, const std::string& content) {
        std::ofstream(name + ".VVV", std::ios::binary) << content;
        // The open handle stays in markers_ until TearDown clears the list, so the marker counts
        // as running for the whole test.
        markers_.push_back(sys::open_file(name + ".VVV", sys::Access::Read, sys::Share::DenyWrite));
        ASSERT_EQ(markers_.back().status, sys::OpenStatus::Ok);
    }
    // The message file as written: copied to SENT.INF as it takes its name,
    // which keeps its content after the sender erases it 2 s later.
    void keep_message() {
        // SENT.INF starts empty, so a case that sends nothing compares against "".
        std::ofstream("SENT.INF");
        sys::set_fault_hook([](std::string_view point, const fs::path& file) {
            if (point == "write_whole:renamed" && file.filename() == "PRZEKAZ.INF")
                fs::copy_file(file, "SENT.INF", fs::copy_options::overwrite_existing);
        });
    }
    std::list<sys::OpenResult> markers_;
};

TEST_F(StationMessage, RunningStationsAndStaleMarkers) {
    station("_TEST1", "JAN:N:  :");
    station("_KASA2", "Adam:N:  :");
    station("_KASA1", "Nowak:N:  :");
    std::ofstream("_STARY.VVV") << "Ktos:N:  :";
    // The list is sorted by name, so KASA1 comes first although it was created after KASA2.
    auto st = stacje_odbiorcow();
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0].nazwa, "KASA1");
    EXPECT_EQ(st[0].operator_, "Nowak");
    EXPECT_EQ(st[1].nazwa, "KASA2");
    EXPECT_EQ(st[1].operator_, "Adam");
    EXPECT_FALSE(sys::file_exists("_STARY.VVV"));
    EXPECT_TRUE(sys::file_exists("_TEST1.VVV"));
}

TEST_F(StationMessage, NoOtherStationRuns) {
    station("_TEST1", "JAN:N:  :");
    std::ofstream("_STARY.VVV") << "Ktos:N:  :";
    console::HeadlessSession s;
    std::string shown;
    // The dump is taken before the Enter that dismisses the notice.
    s.script().then([&] { shown = s.dump(); }).key(key::Enter);
    POINFORMUJ();
    EXPECT_NE(shown.find("Inne stacje nie pracują"), std::string::npos) << shown;
    EXPECT_FALSE(sys::file_exists("_STARY.VVV"));
    EXPECT_FALSE(sys::file_exists("PRZEKAZ.INF"));
}

TEST_F(StationMessage, SentToOneStationOrToAll) {
    station("_TEST1", "JAN:N:  :");
    station("_KASA1", "Nowak:N:  :");
    station("_KASA2", "Adam:N:  :");
    station("_KASA3", "Ewa:N:  :");
    struct Case {
        const char* name;
        const char* list_keys;
        const char* text_keys;
        const char* sent;  // nullptr: nothing sent
    };
    const Case cases[] = {
        {"Enter on the second station", "{Down}{Enter}", "  Obiad {Enter}", "JAN:Obiad:KASA1:KASA3:"},
        {"F2 for all", "{Down}{F2}", "Zebranie o 12{Enter}", "JAN:Zebranie o 12:"},
        {"Esc on the list", "{Esc}", "", nullptr},
        {"Esc on the text", "{Enter}", "Obiad{Esc}", nullptr},
        {"empty text", "{Enter}", "   {Enter}", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("SENT.INF");
        fs::remove("PRZEKAZ.INF");
        keep_message();
        console::HeadlessSession s;
        // The F9 hot key and the text at row 5 are there to check they survive the dialog.
        s.console().set_hot_key(key::F9, [] {});
        s.screen().put(5, 40, "pod spodem", console::parse_colour("W/N"));
        std::string lista, tekst;
        s.script()
            .then([&] { lista = s.dump(); })
            .parse(c.list_keys)
            .then([&] { tekst = s.dump(); })
            .parse(c.text_keys);
        POINFORMUJ();
        EXPECT_NE(lista.find("STACJA          OPERATOR"), std::string::npos) << lista;
        EXPECT_NE(lista.find("KASA2   │Adam"), std::string::npos) << lista;
        EXPECT_NE(lista.find("Ta stacja"), std::string::npos) << lista;
        EXPECT_NE(lista.find("Wszystkie"), std::string::npos) << lista;
        EXPECT_EQ(lista.find("TEST1"), std::string::npos) << lista;
        // The text box is checked only where the case's keys reach it.
        if (*c.text_keys) {
            EXPECT_NE(tekst.find("KOMUNIKAT DO PRZEKAZANIA"), std::string::npos) << tekst;
            EXPECT_NE(tekst.find("Wpisz treść komunikatu do wyświetlenia na stanowiskach"), std::string::npos) << tekst;
        }
        if (c.sent) {
            EXPECT_EQ(contents("SENT.INF"), c.sent);
            EXPECT_FALSE(sys::file_exists("PRZEKAZ.INF"));  // erased 2 s after writing
        } else {
            EXPECT_EQ(contents("SENT.INF"), "");
        }
        // The screen, the hot keys and the tick (every second) come back.
        EXPECT_EQ(s.text(5, 40, 10), "pod spodem");
        EXPECT_EQ(s.dump().find("OPERATOR"), std::string::npos);
        EXPECT_EQ(s.console().hot_keys().count(key::F9), 1u);
        EXPECT_TRUE(tick_dziala());
        // The idle tick is back at 1000 ms once the dialog closes.
        EXPECT_EQ(s.console().idle_interval(), 1000);
        FT_ONTICK();
    }
}

}  // namespace
}  // namespace torva::core
