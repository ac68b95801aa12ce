// The start of ZIREZU on a headless console: a fresh root, the second start,
// and the refusals.
#include "tests/programs/zirezu_fixture.h"

#include "core/presence.h"
#include "programs/zirezu/peers.h"
#include "programs/zirezu/startup.h"
#include "sys/share.h"

namespace torva::zirezu::testing {
namespace {

std::string czytaj(const std::filesystem::path& p) {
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
};

TEST_F(ZirezuStart, FirstStartSetsTheShopsUpAsksTheirCodesAndEnds) {
    instalacja({{1, "SKLEP PIERWSZY"}, {12, "SKLEP DRUGI"}});
    // Title, then shop 1 takes the proposed code; shop 12's empty answer is asked again.
    const std::string wytrzyj = "{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}";
    klawisze().parse("{Enter}{Enter}" + wytrzyj + "{Enter}" + wytrzyj + "ab{Enter}");
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(std::filesystem::exists("S_1/XX1.DBF"));
    EXPECT_TRUE(std::filesystem::exists("S_12/XX12.DBF"));
    EXPECT_TRUE(std::filesystem::is_directory("S_1/GRAFIKA"));
    EXPECT_TRUE(std::filesystem::is_directory("S_12/ODCZYTY"));
    EXPECT_EQ(czytaj("S_1/VESTRAN.QL"), "S-1  ");
    EXPECT_EQ(czytaj("S_12/VESTRAN.QL"), "AB   ");
    EXPECT_EQ(pole("S_12/XX12.DBF", "SKROT"), "AB   ");
    EXPECT_TRUE(std::filesystem::exists("MA.DBF")) << "the common tables come with the first shop";
    // It ended before the login: no presence marker was taken.
    EXPECT_FALSE(std::filesystem::exists("_TEST1.VVV"));
    EXPECT_TRUE(std::filesystem::is_directory("BLEDY"));
}

TEST_F(ZirezuStart, SecondStartReachesTheLoginAndTheMainMenuAndEndsThroughTheDialogue) {
    instalacja({{1, "SKLEP PIERWSZY"}});
    klawisze().parse("{Enter}{Enter}");
    ASSERT_EQ(start(), 0);
    operator_();
    core::RunState::reset();
    bool lista = false, menu = false, koniec = false;
    klawisze()
        .parse("{Enter}")
        .then([&] { lista = widac("IMIĘ I NAZWISKO OPERATORA") && widac("JAN KOWALSKI"); })
        .parse("{Enter}zep71{Enter}")
        .then([&] { menu = widac("M E N U    S Y S T E M U") && widac("PRZYCHODY, ROZCHODY, CENY, STANY"); })
        .parse("{Esc}")
        .then([&] { koniec = widac("KONIEC PRACY SYSTEMU \"TORVA\"") && widac("TWORZYSZ KOPIE ZAPASOWE (t/n)?"); })
        .parse("{F10}");
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(lista);
    EXPECT_TRUE(menu);
    EXPECT_TRUE(koniec);
    EXPECT_EQ(core::rs().NAZWISKO_OPERATORA, "JAN KOWALSKI");
    EXPECT_EQ(core::rs().TYMCZASOWY, "T_1");
    EXPECT_EQ(pole("LACZA.DBF", "VEDUV"), "1    ") << "the link table holds a record per shop";
    EXPECT_EQ(pole("PARAMETR.DBF", "VAT_2010"), "*");
}

TEST_F(ZirezuStart, AShopsLinkSettingsGainTheirNewColumnsAtStart) {
    instalacja({{1, "SKLEP PIERWSZY"}});
    klawisze().parse("{Enter}{Enter}");
    ASSERT_EQ(start(), 0);
    operator_();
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
        .parse("{Esc}{F10}");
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
    instalacja({{1, "SKLEP PIERWSZY"}});
    klawisze().parse("{Enter}{Enter}");
    ASSERT_EQ(start(), 0);
    operator_();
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

struct Odmowa {
    const char* nazwa;
    std::function<sys::File()> trzymaj;  // what another process holds during the start
    const char* komunikat;
};

TEST_F(ZirezuStart, RefusalsEndTheProgram) {
    const Odmowa przypadki[] = {
        {"same station running", [] {
             return sys::open_file("_TEST1.VVV", sys::Access::ReadWrite, sys::Share::Shared, true).file;
         },
         "Skorzystaj z poprzedniego uruchomienia"},
        {"indexing lock held", [] {
             std::ofstream("BLOKUJ.ABC") << "kasa2";
             return sys::open_file("BLOKUJ.ABC", sys::Access::ReadWrite, sys::Share::Shared).file;
         },
         "Stacja \"KASA2\""},
    };
    instalacja({{1, "SKLEP PIERWSZY"}});
    klawisze().parse("{Enter}{Enter}");
    ASSERT_EQ(start(), 0);
    operator_();
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        core::RunState::reset();
        sys::File trzymany = p.trzymaj();
        ASSERT_TRUE(trzymany.is_open());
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

TEST_F(ZirezuStart, AWrongPasswordAtLoginEndsTheProgram) {
    instalacja({{1, "SKLEP PIERWSZY"}});
    klawisze().parse("{Enter}{Enter}");
    ASSERT_EQ(start(), 0);
    operator_();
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
