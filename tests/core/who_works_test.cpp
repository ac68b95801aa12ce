/*
 * Tests the running-stations list. A station counts as running while its *.VVV marker is held open
 * through testing::Holder, and its text up to the first ':' gives the operator.
 * kto_pracuje_wiersze builds one line per held marker, naming a shop from POLSKA.DBF or the marker
 * name. KTO_TERAZ_PRACUJE draws that list, with F2 leading to the open-tables view, and is driven
 * here by a scripted headless console. With no markers held, a message is shown instead.
 */
#include "core/run_state.h"
#include "core/station_settings.h"
#include "core/who_works.h"
#include "console/headless.h"
#include "console/keys.h"
#include "holder.h"
#include "sys/share.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <fstream>

namespace torva::core {
namespace {

using WhoWorks = testing::TempDirTest;

// Writes the marker and opens it for reading while denying writes. The OpenResult is static, so
// the handle outlives the lambda and keeps the file held. That hold is what separates these
// markers from the unheld _STARY.VVV.
std::function<bool()> station(const char* file, const char* content) {
    return [file, content] {
        static sys::OpenResult m;
        std::ofstream(file) << content;
        m = sys::open_file(file, sys::Access::Read, sys::Share::DenyWrite);
        return m.status == sys::OpenStatus::Ok;
    };
}

TEST_F(WhoWorks, RunningStationsWithTheirOperators) {
    {
        // Two shop rows; ST_2.VVV is later shown as MAGAZYN, the second row, while underscore
        // markers show their own name without the underscore.
        auto t = xbase::Table::create("POLSKA.DBF", struktura_polska());
        for (const char* n : {"BIURO", "MAGAZYN"}) {
            t.table->append_blank();
            t.table->set_text(0, n);
        }
        t.table->close();
    }
    std::ofstream("_STARY.VVV") << "Ktos:N:  :";  // a stale marker: not listed
    testing::Holder a(station("_KASA1.VVV", "Nowak:N:  :"));
    testing::Holder b(station("ST_2.VVV", "Adam:T:  :"));
    testing::Holder c(station("_PUSTY.VVV", ""));
    ASSERT_TRUE(a.holds() && b.holds() && c.holds());
    // Only the three held markers appear. ST_2 sorts before _KASA1 because 'S' is below '_'. Names
    // are padded to 15 characters before the \xB3 separator, and an empty marker shows "Brak
    // danych".
    auto lines = kto_pracuje_wiersze();
    ASSERT_EQ(lines.size(), 3u);
    // In the order of the marker names.
    EXPECT_EQ(lines[0], "MAGAZYN        \xB3" "Adam");
    EXPECT_EQ(lines[1], "KASA1          \xB3Nowak");
    EXPECT_EQ(lines[2], "PUSTY          \xB3" "Brak danych");

    // The table is held open through the same static trick, so otwarte_bazy reports it.
    testing::Holder table([] {
        static xbase::Table::Opened t;
        t = xbase::Table::open("POLSKA.DBF");
        return t.status == sys::OpenStatus::Ok;
    });
    ASSERT_TRUE(table.holds());
    EXPECT_EQ(otwarte_bazy(), std::vector<std::string>{"POLSKA.DBF"});

    console::HeadlessSession session;
    std::string list, open_tables;
    // Rows 6, 7 and 24 of the list screen are captured, F2 opens the open-tables view, and its
    // rows 3 and 5 are captured. The two F10 presses leave that view and then the list.
    session.script()
        .then([&] { list = session.row(6) + session.row(7) + session.row(24); })
        .key(console::key::F2)
        .then([&] { open_tables = session.row(3) + session.row(5); })
        .key(console::key::F10)
        .key(console::key::F10);
    KTO_TERAZ_PRACUJE();
    EXPECT_NE(list.find("PUSTY"), std::string::npos) << list;
    EXPECT_NE(list.find("Rezygnacja z funkcji i powrót"), std::string::npos) << list;
    EXPECT_NE(open_tables.find("OTWARTE BAZY"), std::string::npos) << open_tables;
    EXPECT_NE(open_tables.find("POLSKA.DBF"), std::string::npos) << open_tables;
}

TEST_F(WhoWorks, NobodyRunning) {
    // No markers at all: the list is empty and the screen shows only the message, dismissed with
    // Enter.
    EXPECT_TRUE(kto_pracuje_wiersze().empty());
    console::HeadlessSession session;
    std::string shown;
    session.script().then([&] { shown = session.row(2); }).key(console::key::Enter);
    KTO_TERAZ_PRACUJE();
    EXPECT_NE(shown.find("W TEJ CHWILI NIKT NIE PRACUJE !"), std::string::npos) << shown;
}

}  // namespace
}  // namespace torva::core
