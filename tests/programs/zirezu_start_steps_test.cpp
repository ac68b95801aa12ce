// Steps of ZIREZU's start: the station's record and the window title, the
// name conversion of an older installation, the customer-card program, the
// diary once a day, and the LUNDIREX question when the column is new.
#include "tests/programs/zirezu_fixture.h"
#include "tests/waits.h"

#include "core/installation.h"
#include "core/notices.h"
#include "core/text_helpers.h"
#include "programs/zirezu/start_steps.h"
#include "programs/zirezu/startup.h"
#include "sys/clock.h"
#include "sys/codepage.h"
#include "sys/process.h"

#include <chrono>
#include <thread>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using namespace torva::text::literals;

// Reads the whole file as raw bytes, so line ends come back exactly as written; a file that cannot
// be opened gives an empty string.
std::string czytaj_zirezu_start_steps(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs each start step either directly or through a whole start of the program, working in the
// fixture's directory; `dir_` and relative paths are used interchangeably below.
class ZirezuKroki : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        // Empty tool and installation lists, so the start's check for missing files has nothing to
        // report and no list of missing files interrupts these starts.
        std::ofstream("NARZEDZIA_KAS.QL");
        std::ofstream("PLIKI_INSTALACJI.QL");
    }
    // The first start: the shops set up (each takes the proposed code), then
    // the operator who logs in from the second start on.
    void pierwszy_start(int sklepow) {
        // One Enter for the title screen, then one shop set-up answer per shop, in the order the
        // installation lists them.
        std::string k = "{Enter}";
        for (int i = 0; i < sklepow; ++i) k += nowy_sklep();
        klawisze().parse(k);
        // The first start ends after setting the shops up, before any login.
        ASSERT_EQ(uruchom_program(), 0);
        operator_();
        // Clears the run state so the next start reads everything afresh, as a new process would.
        core::RunState::reset();
    }
    // A start that logs in, leaves the main menu at once and ends.
    int start_do_menu(const std::string& przed_loginem = "") {
        // Enter on the title, any extra keys, Enter, the master code `zep71`, then the keys that
        // end work from the main menu.
        klawisze().parse("{Enter}" + przed_loginem + "{Enter}zep71{Enter}" + koniec_pracy());
        return uruchom_program();
    }
};

TEST_F(ZirezuKroki, TheStationsRecordIsLoadedAndAnOlderInstallationsNamesConverted) {
    instalacja({{1, "SKLEP PIERWSZY"}});
    pierwszy_start(1);
    {
        // The station prints in code page 852 and works day-first; its card
        // system lives in KARTA.
        auto o = xbase::Table::open(dir_ / "POLSKA.DBF", {.shared = true});
        auto& t = *o.table;
        ASSERT_EQ(t.record_count(), 1u) << "the first start appended the station's record";
        t.go(1);
        // The record must be locked before the shared table accepts changes.
        ASSERT_EQ(t.lock_record(), xbase::LockStatus::Ok);
        // As checked after the start, `POLSKA_TYP` is read into `SPOLSKA_TYP` while
        // `rs().POLSKA_TYP` stays 2, and `DATA` gives `dd.mm.yyyy`.
        t.set_scaled(t.field_index("POLSKA_TYP"), 3);
        t.set_scaled(t.field_index("DATA"), 2);
        t.set_text(t.field_index("KADRY"), "KARTA");
        t.set_text(t.field_index("FAKTURY"), "FAKT");
        t.commit();
    }
    // A name stored by the older installation in code page 852.
    std::string nazwa852 = text::convert_letters("Łódź żółta"_mz, text::CodePage::Mazovia, text::CodePage::Cp852);
    {
        auto o = xbase::Table::open(dir_ / "OD_KOGO.DBF", {.shared = true});
        o.table->append_blank();
        o.table->set_text(o.table->field_index("NAZWA"), nazwa852);
        o.table->commit();
    }
    // A one-column `NAZWA_P.DBF` is present before the start; the test expects the start to remove
    // it and `OD_KOGO`'s name to read back in Mazovia.
    xbase::Table::create(dir_ / "NAZWA_P.DBF", {{"A", 'C', 1, 0}}).table->close();

    ASSERT_EQ(start_do_menu(), 0);
    const auto& r = core::rs();
    EXPECT_EQ(r.SPOLSKA_TYP, 3);
    EXPECT_EQ(r.POLSKA_TYP, 2) << "the screen and tables stay in Mazovia";
    EXPECT_EQ(r.DO_KARTY, "KARTA");
    EXPECT_EQ(r.DO_FAKTUR, "FAKT");
    EXPECT_EQ(r.FORMAT_DATY, "dd.mm.yyyy");
    EXPECT_EQ(session_->backend().title(), "System TORVA - Wersja dla Linuksa (64-bitowa) z dnia 2023.12.08");
    EXPECT_FALSE(fs::exists("NAZWA_P.DBF"));
    auto o = xbase::Table::open(dir_ / "OD_KOGO.DBF", {.shared = true, .read_only = true});
    o.table->go(1);
    // `ALLTRIM` because the character field comes back padded to its width.
    EXPECT_EQ(core::ALLTRIM(o.table->text(o.table->field_index("NAZWA"))), std::string("Łódź żółta"_mz));
}

TEST_F(ZirezuKroki, TheTitleShowsTheBuildDateAndABuildOfALaterDayDoesNotRun) {
    instalacja({{1, "SKLEP PIERWSZY"}});
    // Today's text is eight digits, year first; for 20261213 the title must show "2026.12.13".
    std::string dzis = sys::today().text();
    std::string kropki = dzis.substr(0, 4) + "." + dzis.substr(4, 2) + "." + dzis.substr(6, 2);
    // `XEXE` is the build date the title shows and the start compares with today.
    core::rs().XEXE = dzis;
    bool data = false;
    // The check runs when the title waits for a key; Esc then ends the program there.
    klawisze().then([&] { data = widac("z dnia " + kropki) && widac("WERSJA 2024"); }).parse("{Esc}");
    EXPECT_EQ(uruchom_program(), 0) << "built today: the title waits for its key";
    EXPECT_TRUE(data) << ekran();

    core::RunState::reset();
    // A build date one day ahead: the start ends with 1 before anything is set up.
    core::rs().XEXE = sys::today().plus_days(1).text();
    EXPECT_EQ(uruchom_program(), 1);
    EXPECT_FALSE(fs::exists("S_1")) << "nothing set up";
}

TEST_F(ZirezuKroki, TheProgramRunsOnlyUnderItsOwnName) {
    // Judging by these cases, the base name must be zirezu in any case, with or without `.EXE`;
    // another name or a directory of a similar name is refused.
    const std::pair<const char*, bool> przypadki[] = {
        {"/opt/torva/zirezu", true}, {"ZIREZU.EXE", true}, {"./Zirezu", true},
        {"./zirezu2", false},        {"/tmp/inny", false}, {"zirezu.old/x", false},
    };
    for (const auto& [n, dobra] : przypadki) EXPECT_EQ(nazwa_programu_dobra(n), dobra) << n;
    // The real program copied under another name ends at once.
    fs::copy_file(std::string(TORVA_BINARY_DIR) + "/programs/zirezu/zirezu", "inny");
    sys::ProcessOptions o;
    o.capture_output = true;
    // Output is captured so the refusal's text stays out of the test log.
    EXPECT_EQ(sys::run_program({(dir_ / "inny").string()}, o).exit_code, 1);
    EXPECT_FALSE(fs::exists("POLSKA.DBF")) << "nothing of the start ran";
}

struct Karta {
    const char* nazwa;
    const char* katalog;    // DO_KARTY
    std::optional<std::string> kontrola;  // KARTA/KONTROLA.IND; nothing: missing
    bool launcher;          // FONTY/START.EXE exists
    // Whether `program_kart_do_startu` returns a command line.
    bool startuje;
};

TEST_F(ZirezuKroki, TheCardProgramStartsThroughTheLauncherWhenItsDayHasCome) {
    std::string dzis = sys::today().text();
    std::string wczoraj = sys::today().plus_days(-1).text();
    // A date before today in `KONTROLA.IND` makes the card program due; today's date, a missing
    // file, an empty `DO_KARTY` or a missing launcher each keep it from starting.
    const Karta przypadki[] = {
        {"a later day", "KARTA", "20200101", true, true},
        {"the last 8 characters count", "KARTA", "x" + wczoraj + "\r\n", true, true},
        {"already today", "KARTA", dzis, true, false},
        {"no control file", "KARTA", std::nullopt, true, false},
        {"no card system", "", "20000101", true, false},
        {"no launcher", "KARTA", "20000101", false, false},
    };
    fs::create_directories("FONTY");
    fs::create_directories("KARTA");
    // The launcher `START.EXE` is looked for in this directory.
    core::rs().KATALOG_FONTY = (dir_ / "FONTY").string();
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        core::rs().DO_KARTY = p.katalog;
        // Each case rebuilds the control file and the launcher from nothing, so no case sees the
        // previous one's files.
        fs::remove("KARTA/KONTROLA.IND");
        if (p.kontrola) std::ofstream("KARTA/KONTROLA.IND", std::ios::binary) << *p.kontrola;
        fs::remove("FONTY/START.EXE");
        if (p.launcher) std::ofstream("FONTY/START.EXE");
        auto argv = program_kart_do_startu();
        ASSERT_EQ(argv.has_value(), p.startuje);
        if (argv) {
            // Launcher, `/M`, the card program and its directory, all as absolute paths under
            // `dir_`.
            EXPECT_EQ(*argv, (std::vector<std::string>{(dir_ / "FONTY/START.EXE").string(), "/M",
                                                       (dir_ / "KARTA/KARTA.EXE").string(),
                                                       (dir_ / "KARTA").string()}));
        }
    }

    // The launcher really started, its arguments as given (no shell between).
    std::ofstream("FONTY/START.EXE", std::ios::trunc)
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/ARGS.tmp\"\nmv \"$(dirname \"$0\")/ARGS.tmp\" "
           "\"$(dirname \"$0\")/ARGS\"\n";
    // Owner read, write and execute, so the script can run as the launcher.
    fs::permissions("FONTY/START.EXE", fs::perms::owner_all);
    // A directory name with a semicolon and spaces; `ARGS` must still show it as whole single
    // arguments, which holds only if nothing splits the command line.
    fs::create_directories("KARTA; rm -rf x");
    std::ofstream("KARTA; rm -rf x/KONTROLA.IND") << "20000101";
    core::rs().DO_KARTY = "KARTA; rm -rf x";
    program_kart();
    // The launcher runs on its own; the script writes `ARGS.tmp` and renames it, so `ARGS` appears
    // only once complete.
    torva::testing::eventually([] { return fs::exists("FONTY/ARGS"); });
    EXPECT_EQ(czytaj_zirezu_start_steps("FONTY/ARGS"), "/M\n" + (dir_ / "KARTA; rm -rf x/KARTA.EXE").string() + "\n" +
                                         (dir_ / "KARTA; rm -rf x").string() + "\n");
}

TEST_F(ZirezuKroki, ACardProgramPathThatClimbsOutOfItsDriveIsRefusedAtTheStart) {
    instalacja({{1, "SKLEP PIERWSZY"}});
    // Maps drive `C:` to `dir_/C` for the installation.
    std::ofstream("INSTALACJA.TXT", std::ios::app) << "DYSK:C:" << (dir_ / "C").string() << "\r\n";
    pierwszy_start(1);
    {
        auto o = xbase::Table::open(dir_ / "POLSKA.DBF", {.shared = true});
        o.table->go(1);
        ASSERT_EQ(o.table->lock_record(), xbase::LockStatus::Ok);
        // A path that goes from `C:` up into `dir_`, where a due card program is set up below.
        o.table->set_text(o.table->field_index("KADRY"), "C:\\..\\KARTA");
        o.table->commit();
    }
    // Were the path taken, the card program of dir_/KARTA would be due.
    fs::create_directories("C");
    fs::create_directories("KARTA");
    std::ofstream("KARTA/KONTROLA.IND") << "20000101";
    fs::create_directories("FONTY");
    std::ofstream("FONTY/START.EXE");
    core::rs().KATALOG_FONTY = (dir_ / "FONTY").string();
    std::vector<std::string> pokazane;
    core::ustaw_komunikaty([&](const std::vector<std::string>& l) {
        for (const auto& w : l) pokazane.push_back(w);
    });
    EXPECT_EQ(start_do_menu(), 0);
    // The setting keeps the raw text, yet no command line is built from it.
    EXPECT_EQ(core::rs().DO_KARTY, "C:\\..\\KARTA");
    EXPECT_FALSE(program_kart_do_startu());
    core::ustaw_komunikaty({});
    std::string wszystko;
    // Joined with `|` so the next checks can see that the path ends a notice line.
    for (const auto& w : pokazane) wszystko += w + "|";
    EXPECT_NE(wszystko.find("KADRY (POLSKA.DBF)"), std::string::npos) << wszystko;
    EXPECT_NE(wszystko.find("C:\\..\\KARTA|"), std::string::npos) << wszystko;
}

struct Terminarz {
    const char* nazwa;
    // Holds the last day the diary was shown.
    const char* consults;     // CONSULTS.TER; nullptr: missing
    const char* notatka;      // TERMINY file with a note for today; nullptr: none
    bool pokazany;
};

// The start-up shows the diary once a day, and only on a day with a note of
// its own or a standing note of its day of the month.
TEST_F(ZirezuKroki, TheDiaryComesOnceADayOnlyOnDaysWithNotes) {
    const std::string dzis = sys::today().text();  // 2026-12-13
    // Day notes are named `B_` plus year, month and day in six digits; standing notes are named
    // `S_` plus the day of the month.
    const Terminarz przypadki[] = {
        {"a day note, first time", nullptr, "TERMINY/B_261213.", true},
        {"a standing note of the 13th, another day before", "20000101", "TERMINY/S_13.", true},
        {"a note, but shown today already", dzis.c_str(), "TERMINY/B_261213.", false},
        {"no note today", nullptr, "TERMINY/B_261214.", false},
        {"an empty note", nullptr, "TERMINY/S_13.", false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        fs::remove_all("TERMINY");
        fs::remove("CONSULTS.TER");
        fs::create_directories("TERMINY");
        if (p.consults) std::ofstream("CONSULTS.TER") << p.consults;
        // The empty-note case writes only spaces: the file exists, but the diary is not shown.
        std::ofstream(p.notatka) << (std::string(p.nazwa) == "an empty note" ? "  " : "ZADZWONIĆ DO HURTOWNI");
        bool widoczny = false;
        // The wait lets the diary draw before the screen is checked; Esc then closes it.
        klawisze().parse("{wait 10}").then([&] { widoczny = widac("SPRAWY NA DZIEŃ 2026.12.13") && widac("STAŁE SPRAWY NA 13-go"); });
        klawisze().parse("{Esc}");
        // Sounds are cleared so the check below sees only this call's sounds.
        session_->backend().clear_sounds();
        terminarz_dnia();
        EXPECT_EQ(widoczny, p.pokazany) << ekran();
        EXPECT_EQ(klawisze().empty(), p.pokazany) << "the diary waits for its keys only when it is shown";
        // A fresh script, so keys left over when the diary was not shown do not reach the next
        // case.
        klawisze() = console::KeyScript();
        EXPECT_EQ(session_->backend().sounds().empty(), !p.pokazany);
        // When shown, `CONSULTS.TER` is rewritten with today; otherwise it is left as the case
        // made it.
        if (p.pokazany)
            EXPECT_EQ(czytaj_zirezu_start_steps("CONSULTS.TER"), dzis);
        else
            EXPECT_EQ(fs::exists("CONSULTS.TER"), p.consults != nullptr);
    }
}

TEST_F(ZirezuKroki, TheLundirexColumnNewAtStartAsksWhichComputerisedShopsUseIt) {
    core::DaneInstalacji d;
    d.firma = "FIRMA TESTOWA";
    // The fifth value is true for shops 1 and 2 only, and only those two are expected in the
    // question's list.
    d.sklepy = {{1, "SKLEP KOMP", true, "", true, "RADOM", false},
                {2, "SKLEP DRUGI", true, "", true, "RADOM", false},
                {3, "SKLEP ZWYKLY", true, "", false, "RADOM", false}};
    core::zapisz_instalacje(d);
    pierwszy_start(3);
    for (const char* k : {"S_1", "S_2", "S_3"}) {
        // `KONFIG.DBF` without a `LUNDIREX` column, so the next start adds the column and asks the
        // question.
        auto t = xbase::Table::create(dir_ / k / "KONFIG.DBF", {{"TEL", 'C', 12, 0}});
        t.table->append_blank();
        t.table->close();
    }
    bool lista = false;
    // After the title comes the list: Down moves to shop 2, F5 is pressed three times there, F10
    // confirms, then the login and the end of work.
    klawisze()
        .parse("{Enter}")
        .then([&] {
            lista = widac("pomocą systemu LUNDIREX") && widac("SKLEP KOMP") && widac("SKLEP DRUGI") &&
                    !widac("SKLEP ZWYKLY");
        })
        .parse("{Down}{F5}{F5}{F5}{F10}{Enter}zep71{Enter}" + koniec_pracy());
    ASSERT_EQ(uruchom_program(), 0);
    EXPECT_TRUE(lista);
    auto lundirex = [&](const char* k) {
        auto o = xbase::Table::open(dir_ / k / "KONFIG.DBF", {.shared = true, .read_only = true});
        o.table->go(1);
        return o.table->text(o.table->field_index("LUNDIREX"));
    };
    // Shop 1 was never marked, so its new column stays blank.
    EXPECT_EQ(lundirex("S_1"), " ");
    EXPECT_EQ(lundirex("S_2"), "T");

    // The column is there now: the next start does not ask.
    core::RunState::reset();
    bool pytanie = true;
    // The check runs once the main menu is reached; a question asked earlier would still be on
    // screen or would have consumed the login keys.
    klawisze().parse("{Enter}{Enter}zep71{Enter}").then([&] { pytanie = widac("LUNDIREX"); }).parse(koniec_pracy());
    ASSERT_EQ(uruchom_program(), 0);
    EXPECT_FALSE(pytanie);
    EXPECT_EQ(lundirex("S_2"), "T");
}

}  // namespace
}  // namespace torva::zirezu::testing
