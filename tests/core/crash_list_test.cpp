/*
 * Tests the list of crash dumps kept as files under BLEDY in a temporary working directory.
 * wiersze_zrzutow orders dumps by their file times rather than their names and leaves out other
 * files. linie_zrzutu reads a dump up to its first empty line. WYLECIAL shows the list and a
 * scrolling full-screen view of one dump in a headless session, then gives the screen back.
 */
#include "core/crash_list.h"

#include "console/headless.h"
#include "console/keys.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace torva::core {
namespace {

namespace fs = std::filesystem;
namespace key = console::key;
using CrashList = testing::TempDirTest;

// A dump of 27 numbered lines ("<name> L01" ... "<name> L27") dated by its file time.
void zrzut(const std::string& nazwa, int godzina) {
    // Lines end in CR LF. The empty line and one more after the 27th let the tests check that
    // reading stops at the blank.
    std::string t;
    for (int i = 1; i <= 27; ++i) t += nazwa + (i < 10 ? " L0" : " L") + std::to_string(i) + "\r\n";
    t += "\r\npo pustym wierszu\r\n";
    fs::create_directories("BLEDY");
    std::ofstream(fs::path("BLEDY") / nazwa, std::ios::binary) << t;
    // tm_mon is zero-based, and tm_isdst of -1 lets mktime decide on daylight time, so the list
    // shows the given hour with zero minutes and seconds.
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 14;
    tm.tm_hour = godzina;
    tm.tm_isdst = -1;
    const ::timespec czas[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    // Access and modification times are set alike.
    ASSERT_EQ(::utimensat(AT_FDCWD, ("BLEDY/" + nazwa).c_str(), czas, 0), 0);
}

TEST_F(CrashList, NoDumpsSaySo) {
    console::HeadlessSession s;
    std::string shown;
    // The screen is captured while the notice waits, and Enter dismisses it.
    s.script().then([&] { shown = s.dump(); }).key(key::Enter);
    WYLECIAL();
    EXPECT_NE(shown.find("Brak informacji"), std::string::npos) << shown;
    EXPECT_NE(shown.find("o przerwaniach w pracy"), std::string::npos) << shown;
}

TEST_F(CrashList, DumpsSortedByTimeAndShownFullScreen) {
    zrzut("B0000002", 9);
    zrzut("B0000001", 11);  // a later file time than its number says
    zrzut("B0000003", 10);
    // This file is not a dump, so the list keeps three entries.
    write("BLEDY/START.TXT", "not a dump\r\n");
    auto wiersze = wiersze_zrzutow();
    ASSERT_EQ(wiersze.size(), 3u);
    // Takes the text from two characters before the first colon, that is, from the hour on.
    auto godzina = [](const std::string& w) { return w.substr(w.find(':') - 2); };
    EXPECT_EQ(godzina(wiersze[0]), "09:00:00 B0000002");
    EXPECT_EQ(godzina(wiersze[1]), "10:00:00 B0000003");
    EXPECT_EQ(godzina(wiersze[2]), "11:00:00 B0000001");
    EXPECT_EQ(linie_zrzutu("B0000002").size(), 27u);  // up to the first empty line

    console::HeadlessSession s;
    std::string lista, pozycja, poczatek, koniec, znow_poczatek, po_powrocie;
    s.script()
        .then([&] {
            lista = s.dump();
            pozycja = s.row(20);
        })
        .key(key::Down)
        .key(key::Enter)
        .then([&] { poczatek = s.row(0) + "|" + s.row(24); })
        .key(key::Down)
        .then([&] { koniec = s.row(0) + "|" + s.row(24); })
        .key(key::Up)
        .then([&] { znow_poczatek = s.row(0); })
        .key(key::Esc)
        .then([&] { po_powrocie = s.dump(); })
        .key(key::F10);
    WYLECIAL();
    EXPECT_NE(lista.find("PRZERWANIA PRACY SYSTEMU"), std::string::npos) << lista;
    EXPECT_NE(lista.find("DATA"), std::string::npos) << lista;
    EXPECT_NE(lista.find("GODZINA"), std::string::npos) << lista;
    EXPECT_NE(lista.find("Szczegóły tej pozycji"), std::string::npos) << lista;
    EXPECT_NE(lista.find("Koniec i powrót do MENU"), std::string::npos) << lista;
    EXPECT_NE(pozycja.find("1/3"), std::string::npos) << pozycja;
    // The second row of the list is B0000003.
    EXPECT_EQ(poczatek.substr(0, 12), "B0000003 L01");
    // The dump view shows 25 lines, L01 to L25 on rows 0 to 24. One Down brings L03 to L27, the
    // last 25 of the 27 lines.
    EXPECT_EQ(poczatek.substr(poczatek.find('|') + 1, 12), "B0000003 L25");
    EXPECT_EQ(koniec.substr(0, 12), "B0000003 L03");
    EXPECT_EQ(koniec.substr(koniec.find('|') + 1, 12), "B0000003 L27");
    EXPECT_EQ(znow_poczatek.substr(0, 12), "B0000003 L01");
    // Esc goes back to the list with the second entry still current.
    EXPECT_NE(po_powrocie.find("2/3"), std::string::npos) << po_powrocie;
    EXPECT_EQ(s.dump().find("PRZERWANIA"), std::string::npos);  // the screen is given back
}

}  // namespace
}  // namespace torva::core
