// The start of ZIREZU on a headless console: a fresh root, the second start,
// and the refusals.
#include "tests/programs/zirezu_fixture.h"
#include "sys/mazovia.h"

#include "core/background_tick.h"
#include "core/presence.h"
#include "core/station_settings.h"
#include "programs/zirezu/startup.h"
#include "sys/share.h"
#include "tests/core/holder.h"

namespace torva::zirezu::testing {
namespace {

std::string czytaj_zirezu_start(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string pole(const std::filesystem::path& dbf, std::string_view nazwa, std::uint32_t rekord = 1) {
    auto o = xbase::Table::open(dbf, {.shared = true, .read_only = true});
    o.table->go(rekord);
    return o.table->text(o.table->field_or_throw(nazwa));
}

class ZirezuStart : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        // The tools and installation files are checked elsewhere.
        std::ofstream("NARZEDZIA_KAS.QL");
        std::ofstream("PLIKI_INSTALACJI.QL");
    }
    // Runs the program to its end and returns its exit code.
    int start() { return uruchom_program(); }
    // The tree after its first start (shop 1 set up), its operator registered.
    void po_pierwszym_starcie() {
        instalacja({{1, "SKLEP PIERWSZY"}});
        klawisze().parse("{Enter}" + nowy_sklep());
        ASSERT_EQ(start(), 0);
        operator_();
    }
};

TEST_F(ZirezuStart, FirstStartSetsTheShopsUpAsksTheirCodesAndEnds) {
    instalacja({{1, "SKLEP PIERWSZY"}, {12, "SKLEP DRUGI"}});
    // Title, then shop 1 takes the proposed code; shop 12's empty answer is asked again.
    const std::string wytrzyj = "{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}";
    klawisze().parse("{Enter}" + nowy_sklep() + wytrzyj + "{Enter}" + wytrzyj + nowy_sklep("ab"));
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(std::filesystem::exists("S_1/XX1.DBF"));
    EXPECT_TRUE(std::filesystem::exists("S_12/XX12.DBF"));
    EXPECT_TRUE(std::filesystem::is_directory("S_1/GRAFIKA"));
    EXPECT_TRUE(std::filesystem::is_directory("S_12/ODCZYTY"));
    EXPECT_EQ(czytaj_zirezu_start("S_1/VESTRAN.QL"), "S-1  ");
    EXPECT_EQ(czytaj_zirezu_start("S_12/VESTRAN.QL"), "AB   ");
    EXPECT_EQ(pole("S_12/XX12.DBF", "SKROT"), "AB   ");
    EXPECT_TRUE(std::filesystem::exists("MA.DBF")) << "the common tables come with the first shop";
    // It ended before the login: no presence marker was taken.
    EXPECT_FALSE(std::filesystem::exists("_TEST1.VVV"));
    EXPECT_TRUE(std::filesystem::is_directory("BLEDY"));
}

TEST_F(ZirezuStart, SecondStartReachesTheLoginAndTheMainMenuAndEndsThroughTheDialogue) {
    instalacja({{1, "SKLEP PIERWSZY"}});
    klawisze().parse("{Enter}" + nowy_sklep());
    ASSERT_EQ(start(), 0);
    core::RunState::reset();
    core::rs().KOD_GLOWNY.clear();  // his own password, not the master code
    bool pusta = false, lista = false, menu = false, tick = false, koniec = false;
    klawisze()
        .parse("{Enter}")  // the title
        .then([&] { pusta = widac("IMIĘ I NAZWISKO OPERATORA") && !widac("KOWALSKI"); })
        .parse("{Enter}jan kowalski{Enter}tajne{Enter}")  // the first operator registers
        .then([&] { lista = widac("JAN KOWALSKI"); })
        .parse("{Enter}tajne{Enter}")
        .then([&] {
            menu = widac("M E N U    S Y S T E M U") && widac("PRZYCHODY, ROZCHODY, CENY, STANY");
            tick = core::tick_dziala() && session_->console().idle_interval() == 500;
        })
        .parse("{Esc}")
        .then([&] { koniec = widac("KONIEC PRACY SYSTEMU \"TORVA\"") && widac("TWORZYSZ KOPIE ZAPASOWE (t/n)?"); })
        .parse("{F10}{wait 1}T");  // no copy, and "T" to ending without it
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(pusta) << "a new installation offers only the empty line";
    EXPECT_TRUE(lista);
    EXPECT_TRUE(menu);
    EXPECT_TRUE(tick) << "the background tick runs every 500 ms from the main screen on";
    EXPECT_TRUE(koniec);
    EXPECT_FALSE(core::tick_dziala()) << "and stops with the program";
    EXPECT_EQ(core::rs().NAZWISKO_OPERATORA, "JAN KOWALSKI");
    EXPECT_EQ(pole("ZMIANY_OP.DBF", "OPERACJA"), "1") << "the registration is journaled";
    // The run log: this start's line, then its end's with the end time.
    auto log = czytaj_zirezu_start("BLEDY/START.TXT");
    // Two runs: "<date>   <time>   <station>" and "... <station>   <end>",
    // besides the remark on the service code left at its public default.
    std::string starty;
    for (std::size_t p = 0, e; (e = log.find("\r\n", p)) != std::string::npos; p = e + 2)
        if (log.find("UWAGA", p) > e) starty += log.substr(p, e + 2 - p);
    EXPECT_EQ(starty.size(), 2 * (32 + 2) + 2 * (32 + 11 + 2)) << log;
    EXPECT_NE(log.find("_TEST1  "), std::string::npos);
    EXPECT_EQ(core::rs().TYMCZASOWY, "T_1");
    EXPECT_EQ(pole("LACZA.DBF", "VEDUV"), "1    ") << "the link table holds a record per shop";
    EXPECT_EQ(pole("PARAMETR.DBF", "VAT_2010"), "*");
}

// The master code, the service code and the two archive passwords at their
// public defaults (their settings unset) are said once at start: in the run
// log, before the start line, and on the main screen (two rows) to an
// operator who may change the settings. Set, nothing is said.
TEST_F(ZirezuStart, PublicDefaultCodesAreSaidAtStart) {
    ASSERT_NO_FATAL_FAILURE(po_pierwszym_starcie());
    for (bool ustawione : {false, true}) {
        SCOPED_TRACE(ustawione ? "set" : "unset");
        if (ustawione) {
            ::setenv("TORVA_KOD_GLOWNY", "ZEP71", 1);
            ::setenv("TORVA_KOD_SERWISOWY", "Tajny7", 1);
            ::setenv("TORVA_HASLO_ARCHIWUM", "Arch9", 1);
            ::setenv("TORVA_HASLO_FAKTUR", "Fakt9", 1);
        }
        std::filesystem::remove("BLEDY/START.TXT");
        core::RunState::reset();
        std::string glowny;
        klawisze().parse("{Enter}{Enter}zep71{Enter}").then([&] { glowny = ekran(); }).parse(koniec_pracy());
        const int wynik = start();
        ::unsetenv("TORVA_KOD_GLOWNY");
        for (const char* u : {"TORVA_KOD_SERWISOWY", "TORVA_HASLO_ARCHIWUM", "TORVA_HASLO_FAKTUR"}) ::unsetenv(u);
        ASSERT_EQ(wynik, 0);
        const std::string log = czytaj_zirezu_start("BLEDY/START.TXT");
        if (ustawione) {
            EXPECT_EQ(glowny.find("Publiczna"), std::string::npos) << glowny;
            EXPECT_EQ(log.find("UWAGA"), std::string::npos) << log;
            continue;
        }
        // Left of the key legend, which stays whole.
        for (const char* n : {"Publiczna wartość domyślna:", "TORVA_KOD_GLOWNY", "TORVA_KOD_SERWISOWY",
                              "TORVA_HASLO_ARCHIWUM", "TORVA_HASLO_FAKTUR"})
            EXPECT_NE(glowny.find(n), std::string::npos) << n << "\n" << glowny;
        for (const char* klawisz : {"Alt+B blokuj pr.", "Alt+U kto pracuje", "F12 dane o dysku"})
            EXPECT_NE(glowny.find(klawisz), std::string::npos) << klawisz << "\n" << glowny;
        const std::size_t w = log.find(text::utf8_to_mazovia(
            "   UWAGA: publiczna wartość domyślna, nieustawione: TORVA_KOD_GLOWNY, TORVA_KOD_SERWISOWY, "
            "TORVA_HASLO_ARCHIWUM, TORVA_HASLO_FAKTUR\r\n"));
        ASSERT_NE(w, std::string::npos) << log;
        EXPECT_EQ(w, 32u + 2 + 32) << "the start line first, then the remark with its date, time and station";
        EXPECT_EQ(log.substr(0, 32), log.substr(log.find("\r\n") + 2, 32));
    }
}

// A link another station put in place of the run log (or of its folder):
// the start tells it with the file's name, writes nothing through it, and
// the station starts and works; before, it could not start at all.
TEST_F(ZirezuStart, ALinkInPlaceOfTheRunLogIsToldAndTheStationStartsAllTheSame) {
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(po_pierwszym_starcie());
    fs::create_directories("OFIARA");
    std::ofstream("OFIARA/START.TXT") << "victim";
    struct Przypadek {
        const char* nazwa;
        const char* link;
        fs::path cel;
    };
    const Przypadek przypadki[] = {
        {"the file", "BLEDY/START.TXT", fs::absolute("OFIARA/START.TXT")},
        {"its folder", "BLEDY", fs::absolute("OFIARA")},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        fs::remove_all("BLEDY");
        if (std::string_view(p.link) != "BLEDY") fs::create_directories("BLEDY");
        fs::create_symlink(p.cel, p.link);
        core::RunState::reset();
        std::string okno, glowny;
        klawisze()
            .parse("{wait 10}")  // the box drops the keys typed ahead
            .then([&] { okno = ekran(); })
            .parse("{Enter}{Enter}{Enter}zep71{Enter}")
            .then([&] { glowny = ekran(); })
            .parse(koniec_pracy());
        EXPECT_EQ(start(), 0);
        EXPECT_NE(okno.find("Nie zapisano pliku"), std::string::npos) << okno;
        EXPECT_NE(okno.find(fs::path(p.link).filename().string()), std::string::npos) << okno;
        EXPECT_NE(glowny.find("M E N U    S Y S T E M U"), std::string::npos) << glowny;
        EXPECT_EQ(czytaj_zirezu_start("OFIARA/START.TXT"), "victim");
        EXPECT_EQ(std::distance(fs::directory_iterator("OFIARA"), fs::directory_iterator()), 1);
        EXPECT_TRUE(klawisze().empty());
    }
}

// Links another station put in place of the files the background tick reads
// (the message to the stations, the indexing's mark): the running station
// reads nothing through them, names them in the error journal and works on;
// before, the tick's refused mark of the message ended it.
TEST_F(ZirezuStart, LinksAtTheFilesOfTheTickAreLoggedAndTheStationWorksOn) {
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(po_pierwszym_starcie());
    core::RunState::reset();
    fs::create_directories("OFIARA");
    std::ofstream("OFIARA/M") << "JAN:Zebranie o 12:";
    std::ofstream("OFIARA/B") << "_INNA";
    bool podmenu = false, tick = false;
    klawisze()
        .parse("{Enter}{Enter}zep71{Enter}")
        .then([] {
            fs::create_symlink(fs::absolute("OFIARA/M"), "PRZEKAZ.INF");
            fs::create_symlink(fs::absolute("OFIARA/B"), "BLOKUJ.ABC");
        })
        .parse("{wait 1600}{Enter}")
        .then([&] { podmenu = !widac("U W A G A") && !widac("Czekaj cierpliwie"); })
        .parse("{wait 600}{Esc}")
        .then([&] { tick = core::tick_dziala(); })
        .parse(koniec_pracy());
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(podmenu) << ekran();
    EXPECT_TRUE(tick);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_EQ(czytaj_zirezu_start("OFIARA/M"), "JAN:Zebranie o 12:");
    EXPECT_EQ(czytaj_zirezu_start("OFIARA/B"), "_INNA");
    const std::string dziennik = czytaj_zirezu_start("VESTRAN.ERR");
    for (const char* n : {"BLOKUJ.ABC", "PRZEKAZ.INF"}) EXPECT_NE(dziennik.find(n), std::string::npos) << n << dziennik;
}

// The background tick runs every half second while a screen waits for a
// key: row 23 stays as each screen drew it, on the main screen (with the
// public-code notice there) and in two submenus, and the main screen has it
// whole again after each submenu.
TEST_F(ZirezuStart, TheTickLeavesRow23OfEveryScreenAsItWasDrawn) {
    ASSERT_NO_FATAL_FAILURE(po_pierwszym_starcie());
    core::RunState::reset();
    struct Wiersz {
        std::string ekran, przed, po;
    };
    std::vector<Wiersz> w;
    auto przed = [&](const char* ekran) {
        return [&, ekran] { w.push_back({ekran, session_->row(23), ""}); };
    };
    auto po = [&] { w.back().po = session_->row(23); };
    klawisze()
        .parse("{Enter}{Enter}zep71{Enter}").then(przed("main")).parse("{wait 1500}").then(po)
        .parse("{Enter}").then(przed("submenu 1")).parse("{wait 1500}").then(po)
        .parse("{Esc}").then(przed("main after 1")).parse("{wait 1500}").then(po)
        .parse("{Down}{Enter}").then(przed("submenu 2")).parse("{wait 1500}").then(po)
        .parse("{Esc}").then(przed("main after 2")).parse("{wait 1500}").then(po)
        .parse(koniec_pracy());
    ASSERT_EQ(start(), 0);
    ASSERT_EQ(w.size(), 5u);
    EXPECT_NE(w[0].przed.find("TORVA_"), std::string::npos) << w[0].przed;  // the notice's last line
    for (const Wiersz& x : w) EXPECT_EQ(x.po, x.przed) << x.ekran;
    EXPECT_EQ(w[2].przed, w[0].przed);
    EXPECT_EQ(w[4].przed, w[0].przed);
}

TEST_F(ZirezuStart, AShopsLinkSettingsGainTheirNewColumnsAtStart) {
    ASSERT_NO_FATAL_FAILURE(po_pierwszym_starcie());
    {
        auto t = xbase::Table::create(dir_ / "S_1/KONFIG.DBF", {{"TEL", 'C', 8, 0}, {"K_1", 'C', 1, 0}});
        t.table->append_blank();
        t.table->set_text(0, "COM2");
        t.table->close();
    }
    core::RunState::reset();
    bool pozycja_aktywna = false;
    klawisze()
        .parse("{Enter}{Enter}zep71{Enter}")
        .then([&] { pozycja_aktywna = core::rs().CZYNNE[1].at(0) && core::rs().CZYNNE[2].at(0); })
        .parse(koniec_pracy());
    ASSERT_EQ(start(), 0);
    EXPECT_TRUE(pozycja_aktywna) << "a TEL makes the shop reachable";
    auto o = xbase::Table::open(dir_ / "S_1/KONFIG.DBF", {.shared = true, .read_only = true});
    auto& t = *o.table;
    for (const char* p : {"SMTP", "POP3", "KONTO", "HASLO_I", "IP_5", "PORT_5", "SIGMA_5", "LUNDIREX", "K_1"})
        EXPECT_GE(t.field_index(p), 0) << p;
    EXPECT_EQ(t.fields()[t.field_index("TEL")].length, 12u);
    t.go(1);
    EXPECT_EQ(t.text(t.field_index("TEST1")), "COM2        ") << "the station's column starts as TEL";
    EXPECT_EQ(t.text(t.field_index("TEL")), "COM2        ");
}

TEST_F(ZirezuStart, F2InTheEndDialogueGoesBackToTheMenuWithTheCursorKept) {
    ASSERT_NO_FATAL_FAILURE(po_pierwszym_starcie());
    core::RunState::reset();
    int pozycja = 0;
    bool menu_znow = false;
    klawisze()
        .parse("{Enter}{Enter}zep71{Enter}{Down}{Down}{Esc}{F2}")
        .then([&] {
            pozycja = kursor().POZ;
            menu_znow = widac("M E N U    S Y S T E M U");
        })
        .parse("{Esc}n");
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(menu_znow);
    EXPECT_EQ(pozycja, 3);
}

// The end-of-work box from the main menu, each answer. "n" ends without a
// copy and without a question; "t" makes the day's copy and ends. F10 ("no
// copy" on the hint line, "back" everywhere else) asks once more: "T" ends
// without a copy, "N", Esc or F10 go back to the menu.
TEST_F(ZirezuStart, F10AtTheEndOfWorkAsksOnceMoreBeforeEndingWithoutACopy) {
    ASSERT_NO_FATAL_FAILURE(po_pierwszym_starcie());
    {
        // The station's copies go to KOPIE in the root.
        auto t = xbase::Table::create("POLSKA.DBF", core::struktura_polska());
        t.table->append_blank();
        t.table->set_text(t.table->field_index("STANOWISKO"), "TEST1");
        t.table->set_text(t.table->field_index("KOPIE"), "KOPIE");
        t.table->close();
    }
    struct Przypadek {
        const char* nazwa;
        const char* klawisze;  // at the end-of-work box
        bool pytanie;          // "end without a copy?" was asked
        bool menu;             // the main menu came back
        bool kopia;            // a day's copy was made
    } przypadki[] = {
        {"n ends at once", "n", false, false, false},
        {"t copies and ends", "t", false, false, true},
        {"F10, T ends without a copy", "{F10}{wait 1}T", true, false, false},
        {"F10, N goes back", "{F10}{wait 1}N", true, true, false},
        {"F10, Esc goes back", "{F10}{wait 1}{Esc}", true, true, false},
        {"F10, F10 goes back", "{F10}{wait 1}{F10}", true, true, false},
    };
    const std::string pytanie = "ZAKOŃCZYĆ PRACĘ BEZ KOPII ZAPASOWEJ ?";
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        core::RunState::reset();
        std::error_code ec;
        std::filesystem::remove_all("KOPIE", ec);
        std::filesystem::create_directory("KOPIE");
        bool zapytal = false, menu = false;
        session_->backend().on_present([&](const console::Screen& e) {
            for (int w = 0; w < 25; ++w) zapytal = zapytal || e.row_utf8(w).find(pytanie) != std::string::npos;
        });
        klawisze() = console::KeyScript{};
        klawisze()
            .parse("{Enter}{Enter}zep71{Enter}{Esc}")
            .parse(p.klawisze)
            .then([&] { menu = widac("M E N U    S Y S T E M U") && !widac("KONIEC PRACY SYSTEMU"); })
            .parse("{Esc}n");  // where the menu came back, the end without a copy
        int kod = -1;
        try {
            kod = start();
        } catch (const console::ScriptEnded&) {
            ADD_FAILURE() << "waits for a key:\n" << ekran();
        }
        session_->backend().on_present({});
        EXPECT_EQ(kod, 0);
        EXPECT_EQ(zapytal, p.pytanie);
        EXPECT_EQ(menu, p.menu);
        EXPECT_EQ(klawisze().empty(), p.menu) << "an end at the box leaves the keys for the menu unread";
        bool kopia = false;
        for (const auto& e : std::filesystem::directory_iterator("KOPIE"))
            kopia = kopia || std::filesystem::exists(e.path() / "GLOWNE.QL");
        EXPECT_EQ(kopia, p.kopia);
    }
}

struct Odmowa {
    const char* nazwa;
    const char* plik;  // what another process holds open during the start
    const char* tresc;
    const char* komunikat;
};

TEST_F(ZirezuStart, RefusalsEndTheProgram) {
    const Odmowa przypadki[] = {
        {"same station running", "_TEST1.VVV", "", "Skorzystaj z poprzedniego uruchomienia"},
        {"indexing lock held", "BLOKUJ.ABC", "kasa2", "Stacja \"KASA2\""},
    };
    ASSERT_NO_FATAL_FAILURE(po_pierwszym_starcie());
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        core::RunState::reset();
        std::ofstream(p.plik) << p.tresc;
        core::testing::Holder inny([&] {
            static sys::File f;
            f = sys::open_file(p.plik, sys::Access::ReadWrite, sys::Share::Shared).file;
            return f.is_open();
        });
        ASSERT_TRUE(inny.holds());
        bool widziany = false;
        klawisze()
            .parse("{Enter}{Enter}zep71{Enter}")
            .then([&] { widziany = widziany || widac(p.komunikat); })
            .parse("{Enter}")
            .then([&] { widziany = widziany || widac(p.komunikat); })
            .parse("{Enter}{Enter}{Enter}");
        EXPECT_EQ(start(), 1);
        EXPECT_TRUE(widziany) << ekran();
        klawisze() = console::KeyScript{};
    }
}

// A damaged table that a routine reads: the error escapes every routine, the
// handler journals it and the program ends as after a crash.
struct Awaria {
    const char* nazwa;
    const char* tabela;      // the table found damaged
    const char* klawisze;    // up to the routine that reads it
    const char* wywolania;   // the routines the journal names, innermost first
    const char* na_ekranie;  // what the dump shows of the screen it broke on
};

TEST_F(ZirezuStart, ADamagedTableEndsInACrashRecordNamingTheRunningRoutines) {
    const Awaria przypadki[] = {
        {"the chain switches read at start", "PARAMETR.DBF", "{Enter}", "PRZELACZNIKI START_UP MAIN", "FIRMA TESTOWA"},
        {"the operators' shops of the settings menu", "OP_SKL.DBF",
         "{Enter}{Enter}zep71{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{End}{Up}{Enter}",
         "ZIREZU_OPERATORA PODMENU PETLA_GLOWNA MAIN",
         "PARAMETRY PRACY SYSTEMU"},
    };
    ASSERT_NO_FATAL_FAILURE(po_pierwszym_starcie());
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::filesystem::remove_all("BLEDY");
        std::filesystem::create_directory("BLEDY");
        for (int i = 1; i <= 25; ++i) {  // dumps of earlier crashes
            char n[32];
            std::snprintf(n, sizeof n, "BLEDY/B%07d", i);
            std::ofstream(n) << "x\r\n";
        }
        std::filesystem::remove("VESTRAN.ERR");
        std::string zdrowa = czytaj_zirezu_start(p.tabela);  // kept to put back
        std::ofstream(p.tabela, std::ios::trunc) << "not a table, the header was overwritten";
        core::RunState::reset();
        bool alert = false, pudelko = false;
        klawisze()
            .parse(p.klawisze)
            .then([&] { alert = widac(p.tabela) && widac("Quit"); })
            .parse("Q")
            .then([&] { pudelko = widac("System przerwał pracę bo") && widac("SYSTEM pracował 00:00:"); })
            .parse("{Enter}");
        EXPECT_EQ(start(), 1);
        EXPECT_FALSE(core::tick_dziala());
        EXPECT_TRUE(alert) << ekran();
        EXPECT_TRUE(pudelko);
        if (zdrowa.empty()) std::filesystem::remove(p.tabela);
        else std::ofstream(p.tabela, std::ios::binary | std::ios::trunc) << zdrowa;

        // The journal names the table and the routines running where it failed.
        auto j = czytaj_zirezu_start("VESTRAN.ERR");
        EXPECT_EQ(j.rfind("2026.12.13  ", 0), 0u) << j;
        EXPECT_NE(j.find("  system: TORVA(W32)  wersja z dnia 20231208, stacja robocza: _TEST1\r\n     Error DBFCDX/"),
                  std::string::npos) << j;
        EXPECT_NE(j.find(p.tabela), std::string::npos) << j;
        std::string wywolania;
        for (auto w = j.find("          Called from "); w != std::string::npos; w = j.find("          Called from ", w + 1))
            wywolania += (wywolania.empty() ? "" : " ") + j.substr(w + 22, j.find('(', w) - w - 22);
        EXPECT_EQ(wywolania, p.wywolania);
        EXPECT_FALSE(czytaj_zirezu_start("error.log").empty());

        // 19 of the 25 old dumps are kept, and the new one holds the screen
        // with the handler's lines under it.
        std::vector<std::string> zrzuty;
        for (const auto& e : std::filesystem::directory_iterator("BLEDY"))
            if (e.path().filename().string()[0] == 'B') zrzuty.push_back(e.path().filename().string());
        std::sort(zrzuty.begin(), zrzuty.end());
        ASSERT_EQ(zrzuty.size(), 20u);
        EXPECT_EQ(zrzuty.front(), "B0000007");
        EXPECT_EQ(zrzuty.back(), "B0000026");
        auto zrzut = czytaj_zirezu_start("BLEDY/B0000026");
        EXPECT_EQ(zrzut.rfind("WERSJA SYSTEMU : ", 0), 0u);
        EXPECT_NE(zrzut.find(p.na_ekranie), std::string::npos) << zrzut;
        EXPECT_NE(zrzut.find("Error at " + std::string(p.wywolania).substr(0, std::string(p.wywolania).find(' ')) + "("),
                  std::string::npos) << zrzut;
        EXPECT_NE(czytaj_zirezu_start("BLEDY/START.TXT").find("   B0000026\r\n"), std::string::npos);
        EXPECT_FALSE(sys::is_held("_TEST1.VVV")) << "the station's marker is let go";
        klawisze() = console::KeyScript{};
    }
}

TEST_F(ZirezuStart, AWrongPasswordAtLoginEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(po_pierwszym_starcie());
    core::RunState::reset();
    klawisze().parse("{Enter}{Enter}zle{Enter}");
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(core::rs().OPERATOR, 0);
}

TEST_F(ZirezuStart, EscOnTheTitleEndsAndAnEmptyFirmNameStopsTheStart) {
    instalacja({{1, "SKLEP PIERWSZY"}});
    klawisze().parse("{Esc}");
    EXPECT_EQ(start(), 0);
    EXPECT_FALSE(std::filesystem::exists("S_1")) << "nothing set up before the title";

    std::ofstream("INSTALACJA.TXT", std::ios::trunc) << "FIRMA:\nSKLEP:1:A:B:\n";
    core::RunState::reset();
    EXPECT_EQ(start(), 1);
}

TEST_F(ZirezuStart, TheInstallationChecksListOnlyWhatIsMissing) {
    std::filesystem::create_directories("WINEXE");
    std::ofstream("WINEXE/KTOWAR.EXE");
    std::ofstream("NARZEDZIA_KAS.QL", std::ios::trunc) << "# tools\nWINEXE/KTOWAR.EXE\nWINEXE/ZTOWAR.EXE\n";
    EXPECT_EQ(brakujace(narzedzia_kas()), std::vector<std::string>{"WINEXE/ZTOWAR.EXE"});
    bool widziany = false;
    klawisze().then([&] { widziany = widac("NAZWA BRAKUJĄCEGO PLIKU") && widac("WINEXE/ZTOWAR.EXE") &&
                                     !widac("KTOWAR.EXE "); }).parse("{F10}");
    SPRAWDZ_EXEKI();
    EXPECT_TRUE(widziany) << ekran();

    // Without the setting the lists are the full ones.
    std::filesystem::remove("NARZEDZIA_KAS.QL");
    std::filesystem::remove("PLIKI_INSTALACJI.QL");
    EXPECT_GT(narzedzia_kas().size(), 150u);
    auto pliki = pliki_instalacji();
    EXPECT_NE(std::find(pliki.begin(), pliki.end(), "VESTRAND.EXE"), pliki.end());
}

}  // namespace
}  // namespace torva::zirezu::testing
