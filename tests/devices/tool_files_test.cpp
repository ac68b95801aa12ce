/*
 * Tests the helpers around the external register tools. They cover splitting TAB-separated lines,
 * reading the result code from a report, checking a goods record, building the tool's argument,
 * and writing request headers and the service file. They also test logging each report to the day
 * log and showing and logging error texts. Running a tool through URUCHOM_NARZEDZIE is tested
 * against a scenario file (SIM_NARZEDZIA.TXT) that makes the tool hang, fail, die or skip its
 * report. Each run's final code combines the exit status and the report's code, and the day log
 * records exactly one command line per run.
 */
#include "devices/goods_transfer.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "tests/devices/devices_fixture.h"
#include "sys/mazovia.h"

#include <filesystem>

namespace torva::devices {
namespace {

using namespace torva::text::literals;
using testing::DevicesTest;

TEST(Element, FieldsOfALine) {
    struct C {
        const char* linia;
        int n;
        const char* wynik;
    } cases[] = {
        {"$12\tMLEKO\t1", 1, "12"}, {"$12\tMLEKO\t1", 2, "MLEKO"}, {"$12\tMLEKO\t1", 3, "1"},
        {"$12\tMLEKO\t1", 4, ""},   {"$12", 1, "12"},              {"$a\t b \t", 2, " b "},
        {"#17\t1", 2, "1"},         {"", 1, ""},                   {"$a\t\tc", 2, ""},
    };
    // ELEMENT counts fields from 1 and drops the leading $ or # of the first field. A field past
    // the end, or an empty field between two TABs, gives "". Blanks inside a field are kept, as in
    // " b ".
    for (const auto& c : cases) EXPECT_EQ(ELEMENT(c.linia, c.n), c.wynik) << c.linia << " field " << c.n;
}

TEST(Raport, ResultCodeAfterTheSecondHash) {
    struct C {
        const char* raport;
        int kod;  // -1: no result the tools could give
    } cases[] = {
        {"#0#209\t...", 209},
        {"#1\tCOM1:9600:MUX2:1\t\t\t10:00:00\tOTOWAR\t1.00\r\n#202\tNUMER\r\n", 202},
        {"#1\tCOM\r\n#0\tOK\r\n", 0},
        {"#1\tCOM\r\n# 24 \tNAK\r\n", 24},
        {"#1\tCOM\r\n#0\r\n#ELZAB\r\n", 0},  // no TAB: the number ends with its line
        {"#1\tCOM\r\n#-999999999\tX\r\n", -1},
        {"#1\tCOM\r\n#1000\tX\r\n", -1},
        {"#1\tCOM\r\n#900\tX\r\n", -1},  // our own numbers are never a tool's
        {"#1\tCOM\r\n#12a\tX\r\n", -1},
        {"#1\tCOM\r\n#\tX\r\n", -1},
        {"brak znaku", -1},
        {"#", -1},
        {"", -1},
    };
    // kod_raportu takes the number after the second #, so "#0#209\t..." gives 209. A number that
    // is negative, 900 or above, or mixed with letters gives no value, and value_or maps that to
    // -1.
    for (const auto& c : cases) EXPECT_EQ(kod_raportu(c.raport).value_or(-1), c.kod) << c.raport;
}

TEST(OdczytTowaru, ARecordAnswersForTheCardOnlyWithItsCodeAndWholeGrosze) {
    struct C {
        const char* linia;
        const char* kod;
        bool dobry;
    } cases[] = {
        {"$00012\t12... MLEKO \t2\t2\t0\t1\t0\t0\t320\t0", "12", true},
        {"$12\tx\t2\t2\t0\t1\t0\t0\t 320 \t0", "   12", true},
        {"$00099\tx\t2\t2\t0\t1\t0\t0\t999\t0", "12", false},  // another code's record
        {"$00012\tx\t2\t2\t0\t1\t0\t0\t3.20\t0", "12", false},
        {"$00012\tx\t2\t2\t0\t1\t0\t0\t\t0", "12", false},
        {"$00012\tx\t2", "12", false},  // cut before the price
        {"$x12\tx\t2\t2\t0\t1\t0\t0\t320\t0", "12", false},
        {"#00012\tx\t2\t2\t0\t1\t0\t0\t320\t0", "12", false},
    };
    // The record's code is compared as a number, so "$00012" matches the card code "   12". The
    // ninth field must be a whole number of grosze: " 320 " passes, "3.20" and an empty field
    // fail. A line starting with # is never a record.
    for (const auto& c : cases) EXPECT_EQ(poprawny_odczyt(c.linia, c.kod), c.dobry) << c.linia;
}

TEST(Raport, DeviceNumbersOfTheReports) {
    const int oczekiwane[] = {0, 1, 2, 3, 4, 5, 21, 22, 11, 12};
    // Index 0 of the table is unused, so slot 1 reads oczekiwane[1]. Slots 1 to 5 keep their
    // numbers, and 6 to 9 map to 21, 22, 11 and 12.
    for (int slot = 1; slot <= 9; ++slot) EXPECT_EQ(numer_w_raporcie(slot), oczekiwane[slot]) << slot;
}

TEST(Narzedzia, ArgumentNamesTheFilesOfTheShop) {
    // The non-empty input and output names get the shop prefix and are joined with ';'. The shop's
    // SERWKONF.TXT comes last unless a fourth element names another service file, which is then
    // used unprefixed by the shop folder only when given as here.
    EXPECT_EQ(argument_narzedzia({"OTOWAR.EXE", "WEJSCIE.TXT", "WYJSCIE.TXT"}, "S_1/"),
              "S_1/WEJSCIE.TXT;S_1/WYJSCIE.TXT;S_1/SERWKONF.TXT");
    EXPECT_EQ(argument_narzedzia({"MODSTART.EXE", "MODSTART.TXT", ""}, "S_2/"), "S_2/MODSTART.TXT;S_2/SERWKONF.TXT");
    EXPECT_EQ(argument_narzedzia({"ZBAJTY.EXE", "WEJSCIE.TXT", "", "SERWK_P.TXT"}, "S_1/"),
              "S_1/WEJSCIE.TXT;S_1/SERWK_P.TXT");
}

TEST_F(DevicesTest, HeaderOfAnInputFile) {
    NAGLOWEK("WEJSCIE.TXT", "3", "  12\tMLEKO  ");
    // The data is trimmed at both ends and prefixed with $, and it gets no trailing CRLF.
    EXPECT_EQ(czytaj(dir_ / "S_1/WEJSCIE.TXT"), "#3\r\n#\r\n#\r\n$12\tMLEKO");
    NAGLOWEK("MODSTART.TXT", "1");
    EXPECT_EQ(czytaj(dir_ / "S_1/MODSTART.TXT"), "#1\r\n#\r\n#\r\n");
}

TEST_F(DevicesTest, ServiceConfigurationByteForByte) {
    TWORZ_SERWKONF("S_1/");
    const std::string oczekiwany =
        "$0DH:0AH\t<- separator linii w plikach\r\n"
        "$S_1/KONFIG.TXT\t<- nazwa pliku konfiguracji\r\n"
        "$S_1/RAPORT.TXT\t<- nazwa pliku raportu\r\n"
        "$WINEXE\\KOMENT.TXT\t<- nazwa pliku komentarzy\r\n"
        "$MODKONF.TXT\t<- nazwa pliku konfiguracji modemu\r\n"
        "$S_1/ECRTBUF.TXT\t<- nazwa pliku buforujacego typy kas\r\n"
        "$691528:506463\t<- numer komunikatu, identyfikator komunikatu (opcjonalnie)\r\n"
        "$0\t<- czy wlaczyc tryb DEBUG (0/1)?\r\n"
        "$0\t<- czy bezposrednio po uruchomieniu wejsc w tryb SUSPEND (0/1)?\r\n"
        "$1\t<- czy pisac w raporcie nazwe pliku powodujacego blad (0/1)?\r\n"
        "$0\t<- co ile odsylac licznik poslanych sekwencji (0 = nie odsylac automatycznie)\r\n"
        "$0\t<- co ile odsylac licznik odczytanych linii (0 = nie odsylac automatycznie)\r\n"
        "$0\t<- co ile odsylac licznik zapisanych linii (0 = nie odsylac automatycznie)\r\n"
        "$1\t<- tryb wspoldzielenia pliku wyjsciowego: (0/1/2 = nie wspoldzielony/do odczytu dla wszystkich/do "
        "odczytu i zapisu dla wszystkich)";
    // Every line but the last ends with CRLF, and the shop prefix appears only in the shop's own
    // file names.
    EXPECT_EQ(czytaj(dir_ / "S_1/SERWKONF.TXT"), oczekiwany);
    // Written only when missing.
    pisz(dir_ / "S_1/SERWKONF.TXT", "$x");
    // An existing file, even a short one, is left untouched.
    TWORZ_SERWKONF("S_1/");
    EXPECT_EQ(czytaj(dir_ / "S_1/SERWKONF.TXT"), "$x");
}

TEST_F(DevicesTest, ReportGoesIntoTheDayLog) {
    PrzebiegNarzedzia p;
    p.narzedzie = "OTOWAR";
    p.slot = 1;
    pisz(dir_ / "S_1/RAPORT.TXT", "#1\tCOM1:9600:MUX5:1\r\n#0\tOK\r\n");
    // A report whose result line is "#0" gives 0. Each report copied to the day log is followed by
    // a line of 34 dashes.
    EXPECT_EQ(ZAPISZ_RAPORT("S_1/", p), 0);
    pisz(dir_ / "S_1/RAPORT.TXT", "#0#209\tX\r\n");
    EXPECT_EQ(ZAPISZ_RAPORT("S_1/", p), 209);
    const std::string kreska(34, '-');
    EXPECT_EQ(czytaj(dir_ / "S_1/BLEDY/20261213.QL"),
              "#1\tCOM1:9600:MUX5:1\r\n#0\tOK\r\n" + kreska + "\r\n#0#209\tX\r\n" + kreska + "\r\n");
    // No report is never a success: our own report takes its place.
    std::filesystem::remove(dir_ / "S_1/RAPORT.TXT");
    // With RAPORT.TXT gone, ZAPISZ_RAPORT writes its own report with an empty COM field and code
    // 905, and returns kBrakRaportu.
    EXPECT_EQ(ZAPISZ_RAPORT("S_1/", p), kBrakRaportu);
    EXPECT_EQ(czytaj(dir_ / "S_1/RAPORT.TXT").rfind("#1\tCOM\t\t\t", 0), 0u);
    EXPECT_NE(czytaj(dir_ / "S_1/RAPORT.TXT").find("\tOTOWAR\t\r\n#905\t"), std::string::npos);
}

TEST_F(DevicesTest, ErrorTextShownAndLogged) {
    // The code picks the text. The log line holds a time stamp, the text, the procedure, and the
    // line number right-aligned in six places ("    12").
    BLEDY(21, 0, "OTOWAR_TEST", 12);
    EXPECT_NE(pokazane().find("TIMEOUT ODBIERANIA"), std::string::npos);
    EXPECT_EQ(czytaj(dir_ / "S_1/BLEDY/KOM_BL.TXT"),
              "2026.12.13  08:00:18  TIMEOUT ODBIERANIA -->PROCEDURA OTOWAR_TEST LINIA    12\r\n");
}

TEST_F(DevicesTest, ErrorNotShownIsStillLogged) {
    session_->backend().clear_sounds();
    // When the second argument equals the code, the text is expected neither on screen nor as a
    // sound, but it still goes to KOM_BL.TXT.
    BLEDY(109, 109, "ZTOWAR", 5);
    EXPECT_EQ(pokazane().find("ZA DU"), std::string::npos);
    EXPECT_TRUE(session_->backend().sounds().empty());
    EXPECT_NE(czytaj(dir_ / "S_1/BLEDY/KOM_BL.TXT").find(std::string("ZA DUŻA CENA"_mz)), std::string::npos);
}

TEST_F(DevicesTest, MakersCommentReplacesTheText) {
    // Windows-1250 "ą" is 0xB9; the text is upper-cased and wrapped under 38.
    pisz(dir_ / "WINEXE/KOMENT.TXT",
         " 23\tinna\r\n 24\tkasa odpowiedzia\xb3" "a nak - sprawdz polaczenie kabla kasy z komputerem\r\n");
    // Code 24 has an entry in WINEXE/KOMENT.TXT, so that comment replaces the built-in text for
    // both the log and the screen.
    BLEDY(24);
    std::string log = czytaj(dir_ / "S_1/BLEDY/KOM_BL.TXT");
    EXPECT_NE(log.find(std::string("KASA ODPOWIEDZIAŁA NAK - SPRAWDZ POLACZENIE KABLA KASY Z KOMPUTEREM"_mz)),
              std::string::npos)
        << log;
    std::string ekran = pokazane();
    // On screen the comment is split into two lines at a word boundary.
    EXPECT_NE(ekran.find("KASA ODPOWIEDZIAŁA NAK - SPRAWDZ"), std::string::npos) << ekran;
    EXPECT_NE(ekran.find("POLACZENIE KABLA KASY Z KOMPUTEREM"), std::string::npos) << ekran;
}

TEST(ZawinBledu, LinesShorterThanTheWidth) {
    auto l = zawin_bledu("ALA MA KOTA A KOT MA ALE I JESZCZE COS WIECEJ DO POWIEDZENIA");
    ASSERT_EQ(l.size(), 2u);
    // Each line starts with a blank. " ALA MA ... JESZCZE" is 35 characters, and adding " COS"
    // would reach 39, so the wrap falls there.
    EXPECT_EQ(l[0], " ALA MA KOTA A KOT MA ALE I JESZCZE");
    EXPECT_EQ(l[1], " COS WIECEJ DO POWIEDZENIA");
    // A word no line holds is cut, and the wrapping ends.
    auto d = zawin_bledu(std::string(80, 'X'));
    ASSERT_FALSE(d.empty());
    // An 80-character word fits no line, so it is cut into pieces shorter than 38.
    for (const auto& s : d) EXPECT_LT(s.size(), 38u);
}

TEST_F(DevicesTest, HangingToolIsStoppedAtItsTimeOut) {
    narzedzia({"OTOWAR.EXE"});
    TWORZ_SERWKONF("S_1/");
    pisz(dir_ / "S_1/KONFIG.TXT", "$1\tCOM1:9600:MUX5:1\t5\tKASA 1\t\r\n");
    pisz(dir_ / "SIM_NARZEDZIA.TXT", "OTOWAR 1 zawies\n");
    // The time-out file gives OTOWAR one second, so the hanging run is stopped quickly instead of
    // after the default.
    pisz(dir_ / "CZASY_NARZEDZI.QL", "# tool seconds\nOTOWAR 1\n");
    NAGLOWEK("WEJSCIE.TXT", "1", "12");
    // A run stopped at its time-out returns kNarzedziePrzerwane. The day log still gets one
    // report, starting with the command line and carrying code 900.
    EXPECT_EQ(URUCHOM_NARZEDZIE({"OTOWAR.EXE", "WEJSCIE.TXT", "WYJSCIE.TXT"}), kNarzedziePrzerwane);
    std::string log = czytaj(dir_ / "S_1/BLEDY/20261213.QL");
    EXPECT_EQ(log.rfind("#1\tCOM", 0), 0u) << log;
    EXPECT_NE(log.find("\tOTOWAR\t"), std::string::npos) << log;
    EXPECT_NE(log.find("#900\t"), std::string::npos) << log;
    // The next call of the same tool answers normally.
    EXPECT_EQ(URUCHOM_NARZEDZIE({"OTOWAR.EXE", "WEJSCIE.TXT", "WYJSCIE.TXT"}), 202);
}

TEST_F(DevicesTest, MissingToolIsAnErrorNotASuccess) {
    pisz(dir_ / "S_1/RAPORT.TXT", "#1\tCOM\r\n#0\tOK\r\n");  // left by an earlier run
    NAGLOWEK("WEJSCIE.TXT", "2");
    // The stale "#0 OK" report must not be read when the tool file is absent; the run returns
    // kBrakNarzedzia.
    EXPECT_EQ(URUCHOM_NARZEDZIE({"ZTOWAR.EXE", "WEJSCIE.TXT", ""}), kBrakNarzedzia);
}

// Every way a tool's run can end, with the stand-in doing it: only a tool
// that ended by itself with exit status 0 and a report saying 0 succeeds.
TEST_F(DevicesTest, EveryWayAToolRunEndsHasItsResult) {
    // Only KTOWAR.EXE is placed, and each case below changes just the scenario file.
    narzedzia({"KTOWAR.EXE"});
    TWORZ_SERWKONF("S_1/");
    pisz(dir_ / "S_1/KONFIG.TXT", "$1\tCOM1:9600:MUX5:1\t5\tKASA 1\t\r\n");
    struct C {
        const char* nazwa;
        const char* scenariusz;
        int kod;
        const char* w_dzienniku;  // in today's day log
    } cases[] = {
        {"good run", "", 0, "#0\tOK"},
        {"tool's own error", "KTOWAR * kod=24\n", 24, "#24\t"},
        {"tool's error and a non-zero exit", "KTOWAR * kod=24\nKTOWAR * wyjscie=3\n", 24, "#24\t"},
        {"non-zero exit with a good report", "KTOWAR * wyjscie=3\n", kNarzedzieBlad, "KOD WYJ"},
        {"killed after its output", "KTOWAR * zabity\n", kNarzedzieZabite, "SYGNA"},
        {"ended without a report", "KTOWAR * umiera\n", kBrakRaportu, "BRAK PLIKU RAPORT.TXT"},
        {"empty report", "KTOWAR * raport=pusty\n", kBrakRaportu, "PUSTY PLIK RAPORT.TXT"},
        {"report without a result line", "KTOWAR * raport=bez_kodu\n", kZlyRaport, "RAPORT KTOWAR"},
        {"number out of range", "KTOWAR * kod=-999999999\n", kZlyRaport, "#906\t"},
    };
    for (const auto& c : cases) {
        pisz(dir_ / "SIM_NARZEDZIA.TXT", c.scenariusz);
        // The day log is removed so each case's find and count see only this run's entry.
        std::filesystem::remove(dir_ / "S_1/BLEDY/20261213.QL");
        // A good report from an earlier run is planted. Any case that ends without writing its own
        // report would pass for a success if that report were read.
        pisz(dir_ / "S_1/RAPORT.TXT", "#1\tCOM\r\n#0\tOK\r\n");  // left by an earlier run
        NAGLOWEK("WEJSCIE.TXT", "1", "12");
        EXPECT_EQ(URUCHOM_NARZEDZIE({"KTOWAR.EXE", "WEJSCIE.TXT", ""}), c.kod) << c.nazwa;
        const std::string log = czytaj(dir_ / "S_1/BLEDY/20261213.QL");
        EXPECT_NE(log.find(c.w_dzienniku), std::string::npos) << c.nazwa << "\n" << log;
        // One command per run for the link-quality reports.
        std::size_t komendy = 0;
        // The count looks for "\tCOM" and steps one past each match, so a run that logged both a
        // tool report and its own substitute would count 2.
        for (std::size_t i = 0; (i = log.find("\tCOM", i)) != std::string::npos; ++i) ++komendy;
        EXPECT_EQ(komendy, 1u) << c.nazwa << "\n" << log;
    }
}

TEST_F(DevicesTest, AHugeReportIsLoggedByItsFirstLines) {
    narzedzia({"KTOWAR.EXE"});
    TWORZ_SERWKONF("S_1/");
    pisz(dir_ / "S_1/KONFIG.TXT", "$1\tCOM1:9600:MUX5:1\t5\tKASA 1\t\r\n");
    // The scenario makes the report over 30 MB, while the result line near its start still reads
    // 0.
    pisz(dir_ / "SIM_NARZEDZIA.TXT", "KTOWAR * raport_mb=30\n");
    NAGLOWEK("WEJSCIE.TXT", "1", "12");
    EXPECT_EQ(URUCHOM_NARZEDZIE({"KTOWAR.EXE", "WEJSCIE.TXT", ""}), 0);
    const auto dlugosc = std::filesystem::file_size(dir_ / "S_1/RAPORT.TXT");
    ASSERT_GT(dlugosc, 30'000'000u);
    const std::string log = czytaj(dir_ / "S_1/BLEDY/20261213.QL");
    // Only the report's first lines are copied. The entry stays under the kNajdluzszyWpis limit
    // with a small margin for the closing note.
    EXPECT_LT(log.size(), kNajdluzszyWpis + 200) << "the day log takes the report's start only";
    EXPECT_EQ(log.rfind("#1\tCOM", 0), 0u) << log.substr(0, 200);
    EXPECT_NE(log.find("#0\tOK"), std::string::npos);
    // The entry ends with a note giving the report's full length in bytes.
    EXPECT_NE(log.find(std::to_string(dlugosc) + std::string(" BAJTÓW)"_mz)), std::string::npos) << log.substr(log.size() - 200);
}

// The launcher setting: its program and fixed arguments come first, then the
// tool's path and its argument; a wrapper script records them and runs the tool.
TEST_F(DevicesTest, TheLauncherStartsTheTool) {
    narzedzia({"KTOWAR.EXE"});
    TWORZ_SERWKONF("S_1/");
    pisz(dir_ / "S_1/KONFIG.TXT", "$1\tCOM1:9600:MUX5:1\t5\tKASA 1\t\r\n");
    // The script records every argument it receives, drops the two fixed ones with shift 2, and
    // execs the tool with its argument.
    pisz(dir_ / "uruchom.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > ARGUMENTY.TXT\nshift 2\nexec \"$@\"\n");
    std::filesystem::permissions(dir_ / "uruchom.sh", std::filesystem::perms::owner_all);
    // Fixed arguments are separated by blanks.
    ::setenv("TORVA_URUCHAMIACZ_NARZEDZI", ((dir_ / "uruchom.sh").string() + "  --tryb  cichy").c_str(), 1);
    NAGLOWEK("WEJSCIE.TXT", "1", "12");
    // The lower-case name still finds WINEXE/KTOWAR.EXE, as the recorded arguments show.
    const int kod = URUCHOM_NARZEDZIE({"ktowar.exe", "WEJSCIE.TXT", ""});
    const std::string argumenty = czytaj(dir_ / "ARGUMENTY.TXT");
    // Without the tool in WINEXE/ the launcher is not started at all.
    std::filesystem::remove(dir_ / "ARGUMENTY.TXT");
    // ZTOWAR.EXE is not in WINEXE, so the run ends before the launcher is started, and
    // ARGUMENTY.TXT stays absent.
    const int bez = URUCHOM_NARZEDZIE({"ZTOWAR.EXE", "WEJSCIE.TXT", ""});
    ::unsetenv("TORVA_URUCHAMIACZ_NARZEDZI");
    EXPECT_EQ(kod, 0);
    EXPECT_EQ(argumenty, "--tryb\ncichy\nWINEXE/KTOWAR.EXE\nS_1/WEJSCIE.TXT;S_1/SERWKONF.TXT\n");
    EXPECT_EQ(czytaj(dir_ / "S_1/SIM_KASY/WYWOLANIA"), "KTOWAR 1\n") << "the tool ran once, through the launcher";
    EXPECT_EQ(bez, kBrakNarzedzia);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ARGUMENTY.TXT"));
}

TEST_F(DevicesTest, TimeOutsOfTheTools) {
    using std::chrono::seconds;
    // With no setting at all, every tool gets 900 seconds.
    EXPECT_EQ(czas_narzedzia("OTOWAR.EXE"), seconds(900));
    ::setenv("TORVA_CZAS_NARZEDZI", "120", 1);
    pisz(dir_ / "CZASY_NARZEDZI.QL", "TOWARMAX 3600\nzdbarkod.exe 60\nOTOWAR x\n");
    // The unreadable "OTOWAR x" line is skipped, so the environment's 120 seconds apply to OTOWAR.
    EXPECT_EQ(czas_narzedzia("OTOWAR.EXE"), seconds(120));
    EXPECT_EQ(czas_narzedzia("TOWARMAX.EXE"), seconds(3600));
    // Names in the file match without regard to case or the .EXE extension, so "zdbarkod.exe"
    // covers "ZDBARKOD".
    EXPECT_EQ(czas_narzedzia("ZDBARKOD"), seconds(60));
}

}  // namespace
}  // namespace torva::devices
