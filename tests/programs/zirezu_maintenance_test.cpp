// The maintenance items of the settings and service menus: the internet
// option (submenu 9, item 23) and the program versions of the shops
// (submenu 18, item 6).
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/shops.h"

namespace torva::zirezu::testing {
namespace {

namespace key = console::key;
namespace fs = std::filesystem;

// Reads a whole file in binary, so CR LF pairs stay as written. A file that cannot be opened gives
// an empty string.
std::string czytaj_zirezu_maintenance(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ZirezuMaintenance : public ZirezuTest {
protected:
    // The workstation is "KP". FIRMA is what the contact file's first line receives, and
    // KATALOG_FONTY points to the FONTY directory, where START.EXE has to be.
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("KP");
        core::rs().FIRMA = "FIRMA TESTOWA";
        core::rs().KATALOG_FONTY = (dir_ / "FONTY").string();
        zarejestruj_akcje_programu();
    }
};

TEST_F(ZirezuMaintenance, InternetOptionWritesOrErasesTheContactFile) {
    // Forty blanks are the empty telephone line as it is written to the file.
    const std::string pusty40(40, ' ');
    // Each case sets up the contact file before the run, whether START.EXE and POCZTA.EXE exist,
    // the keys to press, and the file expected afterwards.
    struct Case {
        const char* nazwa;
        const char* kontakt;  // the file before (nullptr: none)
        bool start, poczta;   // START.EXE and POCZTA.EXE there
        std::string klawisze;
        const char* po;       // the file after (nullptr: none)
    } cases[] = {
        {"NIE erases", "X\r\nmail\r\ntel\r\nSYSTEM:TORVA\r\n", true, true, "{Right}{Enter}", nullptr},
        {"Esc leaves it", "X\r\nmail\r\n", true, true, "{Right}{Esc}", "X\r\nmail\r\n"},
        {"no START.EXE", "X\r\nmail\r\ntel\r\n", false, true, "{Enter}{wait 100}{Enter}", nullptr},
        {"no POCZTA.EXE", "X\r\nmail\r\ntel\r\n", true, false, "{Enter}{wait 100}{Enter}", nullptr},
    };
    // Everything a case depends on is removed first, because the previous case may have left
    // START.EXE, POCZTA.EXE or a contact file behind.
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove_all("FONTY", ec);
        fs::remove("POCZTA.EXE", ec);
        fs::remove("KONTAKT.QL", ec);
        // With the file present, the question starts on TAK, so {Right} reaches NIE. Enter alone
        // answers TAK, and with either program missing that ends in a message and an erased file.
        if (c.kontakt) std::ofstream("KONTAKT.QL", std::ios::binary) << c.kontakt;
        if (c.start) {
            fs::create_directories("FONTY");
            std::ofstream("FONTY/START.EXE");
        }
        if (c.poczta) std::ofstream("POCZTA.EXE");
        std::string ekran_;
        klawisze().then([&] { ekran_ = ekran(); }).parse(c.klawisze);
        wykonaj(podmenu(9), 23);
        // Whatever the keys, the question with its TAK choice and its explanation must have been
        // shown.
        EXPECT_NE(ekran_.find(" TAK "), std::string::npos) << c.nazwa;
        EXPECT_NE(ekran_.find("udostępni w syste-"), std::string::npos) << c.nazwa << "\n" << ekran_;
        if (!c.po) EXPECT_FALSE(fs::exists("KONTAKT.QL")) << c.nazwa;
        else EXPECT_EQ(czytaj_zirezu_maintenance("KONTAKT.QL"), c.po) << c.nazwa;
    }
    // The written file: four lines, the fields padded to 40.
    fs::remove("KONTAKT.QL");
    // Both programs are present for the runs that write the file.
    fs::create_directories("FONTY");
    std::ofstream("FONTY/START.EXE");
    std::ofstream("POCZTA.EXE");
    klawisze().parse("{Left}{Enter}biuro@firma.pl{Enter}{Enter}");  // NIE is current without the file
    wykonaj(podmenu(9), 23);
    // The e-mail's 14 characters are padded with 26 blanks to 40. The lines are FIRMA, the e-mail,
    // blank telephones and SYSTEM:TORVA, each ended with CR LF.
    EXPECT_EQ(czytaj_zirezu_maintenance("KONTAKT.QL"), "FIRMA TESTOWA\r\n" + std::string("biuro@firma.pl") + std::string(26, ' ') + "\r\n" +
                                        pusty40 + "\r\nSYSTEM:TORVA\r\n");
    // A short file: the e-mail kept, the telephones blank.
    std::ofstream("KONTAKT.QL", std::ios::binary) << "X\r\nmail@x.pl";
    klawisze().parse("{Enter}{F10}");
    wykonaj(podmenu(9), 23);
    EXPECT_EQ(czytaj_zirezu_maintenance("KONTAKT.QL"),
              "FIRMA TESTOWA\r\nmail@x.pl" + std::string(31, ' ') + "\r\n" + pusty40 + "\r\nSYSTEM:TORVA\r\n");
}

TEST_F(ZirezuMaintenance, MissingMailProgramTellsWhyAndLeavesNoContactFile) {
    // Only START.EXE is made, so the message names the missing POCZTA.EXE, and the file present
    // before is still erased.
    std::ofstream("KONTAKT.QL", std::ios::binary) << "X\r\nmail\r\ntel\r\n";
    fs::create_directories("FONTY");
    std::ofstream("FONTY/START.EXE");
    std::string komunikat;
    // The screen is captured 100 ms after TAK, while the message stands, and the last Enter
    // dismisses it.
    klawisze().key(key::Enter).wait_ms(100).then([&] { komunikat = ekran(); }).key(key::Enter);
    wykonaj(podmenu(9), 23);
    EXPECT_NE(komunikat.find("BRAK PROGRAMU \"POCZTA.EXE\"."), std::string::npos) << komunikat;
    EXPECT_NE(komunikat.find("NIE JEST MOŻLIWA !"), std::string::npos) << komunikat;
    EXPECT_FALSE(fs::exists("KONTAKT.QL"));
}

TEST_F(ZirezuMaintenance, ProgramVersionsOfTheShopsFollowTheShopList) {
    auto& r = core::rs();
    // Both shops are in the list, but only S_1 gets a DATY_PL table, so the second shop has no
    // lines.
    r.LISTA_SKLEPOW = {{1, "SKLEP JEDEN", true, "", true, "", false}, {2, "SKLEP DWA", true, "", true, "", false}};
    core::zbuduj_tab_s();
    fs::create_directories("S_1");
    fs::create_directories("S_2");
    {
        // Each program row holds a name, a date as YYYYMMDD and a time. The window shows the date
        // as YYYY.MM.DD in bar-separated columns.
        auto t = xbase::Table::create("S_1/DATY_PL.DBF", {{"NAZWA", 'C', 12, 0}, {"DATA", 'C', 8, 0}, {"CZAS", 'C', 8, 0}});
        for (auto [n, d, c] : {std::tuple{"SKLEP.EXE", "20261130", "10:15:00"}, std::tuple{"KASA.EXE", "20260102", "08:00:00"}}) {
            t.table->append_blank();
            t.table->set_text(0, n);
            t.table->set_text(1, d);
            t.table->set_text(2, c);
        }
        t.table->close();
    }
    std::string pierwszy, drugi, okno;
    // The first capture shows the first shop's lines, and Enter opens the window captured second.
    // F10 returns to the shop window and Down moves to the second shop, whose screen lacks
    // SKLEP.EXE. The last F10 leaves.
    klawisze()
        .then([&] { pierwszy = ekran(); })
        .key(key::Enter)
        .then([&] { okno = ekran(); })
        .key(key::F10)
        .key(key::Down)
        .then([&] { drugi = ekran(); })
        .key(key::Enter)  // a shop without lines: a tone only
        .key(key::F10);
    wykonaj(podmenu(18), 6);
    EXPECT_NE(pierwszy.find("WERSJE PROGRAMÓW NA SKLEPACH"), std::string::npos) << pierwszy;
    EXPECT_NE(pierwszy.find("PROGRAM"), std::string::npos) << pierwszy;
    EXPECT_NE(pierwszy.find("SKLEP.EXE   │2026.11.30│10:15:00"), std::string::npos) << pierwszy;
    EXPECT_NE(pierwszy.find("KASA.EXE    │2026.01.02│08:00:00"), std::string::npos) << pierwszy;
    EXPECT_NE(okno.find("F10 - Rezygnacja i powrót na okno sklepów"), std::string::npos) << okno;
    EXPECT_EQ(drugi.find("SKLEP.EXE"), std::string::npos) << drugi;
    EXPECT_NE(drugi.find("SKLEP DWA"), std::string::npos) << drugi;
}

}  // namespace
}  // namespace torva::zirezu::testing
