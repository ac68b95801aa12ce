// The stock file for a supplier (the statistics menu's item 19) and its
// hand-over to the mail program's stand-in, with the mail settings of the
// root KONFIG.DBF.
#include "tests/programs/zirezu_orders_fixture.h"

#include "core/table_rebuild.h"
#include "purchasing/mail_settings.h"
#include "sys/share.h"

#include <sys/stat.h>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuZapasyDlaDostawcy : public ZirezuZakupy {
protected:
    void SetUp() override {
        ZirezuZakupy::SetUp();
        ::setenv("TORVA_MERSAL_D", torva_test_built("sim/torva_sim_mersal"), 1);
        ::setenv("TORVA_RECORDER_FILE", (dir_ / "POCZTA.LOG").c_str(), 1);
        ::setenv("TORVA_RECORDER_COPY", "20261214.TXT", 1);
        scenariusz("sukces.scn");
        // Shop 2 runs its own program: its cards name the supplier "H2".
        auto& r = core::rs();
        r.LISTA_SKLEPOW[1].skomputeryzowany = true;
        core::zbuduj_tab_s();
        dopisz("S_2/KODY_DOS.DBF", {{"SKROT", "H2"}, {"SKROT_2", "HURT"}});
        for (int n = 1; n <= 3; ++n) {
            auto xx = xbase::Table::open(dir_ / sklep(n, ("XX" + std::to_string(n) + ".DBF").c_str()), {.shared = false});
            xx.table->go_top();
            xx.table->set_raw(xx.table->field_or_throw("DATAR"), "20261201");
            xx.table->close();
        }
    }
    void TearDown() override {
        for (const char* z : {"TORVA_MERSAL_D", "TORVA_RECORDER_FILE", "TORVA_RECORDER_COPY", "TORVA_MERSAL_SCENARIUSZ"}) ::unsetenv(z);
        ZirezuZakupy::TearDown();
    }
    static void scenariusz(const char* nazwa) {
        ::setenv("TORVA_MERSAL_SCENARIUSZ", (std::string(torva_test_data_dir()) + "/mersal/" + nazwa).c_str(), 1);
    }
    // The supplier's e-mail address and the mail settings.
    void adres_i_poczta() {
        auto d = xbase::Table::open(dir_ / "DOSTAWCA.DBF", {.shared = false});
        d.table->go(5);
        d.table->set_text(d.table->field_or_throw("EMAIL_1"), "zamowienia@hurt.pl");
        d.table->close();
        ASSERT_TRUE(purchasing::zaloz_konfig_poczty(dir_ / "KONFIG.DBF"));
        dopisz("KONFIG.DBF", {{"SMTP", "smtp.firma.pl"}, {"KONTO", "biuro@firma.pl"}, {"HASLO_I", "TAJNE123"}});
    }
    // Shop 1's goods of the supplier, a case each.
    void karty_sklepu1() {
        karta(1, "1", "5900000000001", "STAN PO DOSTAWIE", "0");
        ruch(1, "1", "20261201", "SPIS ", "2", "2", "s");
        ruch(1, "1", "20261205", "HURT ", "10", "12", "p");
        ruch(1, "1", "20261206", "VEDUV", "3", "9");
        ruch(1, "1", "20261215", "HURT ", "10", "19", "p");  // after the date
        karta(1, "2", "1234567", "KROTKI KOD", "0");           // a barcode under 8 characters
        ruch(1, "2", "20261205", "HURT ", "10", "10", "p");
        karta(1, "3", "5900000000003", "PRZED SPISEM", "0");
        ruch(1, "3", "20261130", "HURT ", "4", "4", "p");
        karta(1, "4", "5900000000004", "W DNIU SPISU", "0");
        ruch(1, "4", "20261201", "VEDUV", "1", "3");
        karta(1, "5", "5900000000005", "SPIS W DNIU", "0");
        ruch(1, "5", "20261201", "SPIS ", "6", "6", "s");
        karta(1, "6", "5900000000006", "UJEMNY", "0");
        ruch(1, "6", "20261203", "VEDUV", "2", "-2");
        karta(1, "7", "5900000000007", "WAGA", "0");
        ruch(1, "7", "20261203", "HURT ", "2.5", "2.5", "p");
        karta(1, "8", "5900000000008", "INNY DOSTAWCA", "0", "0", "0", "INNY ");
        ruch(1, "8", "20261203", "HURT ", "2", "2", "p");
        // Shop 2's card names the supplier by its own code.
        karta(2, "1", "5900000000001", "MLEKO", "0", "0", "0", "H2   ");
        ruch(2, "1", "20261210", "HURT ", "5", "5", "p");
    }
};

// The file's lines: barcodes under 8 characters, rows before the
// stocktaking and rows on its date other than the count are left out,
// negative stock is 0, a shop running its own program is read through its
// KODY_DOS; without e-mail addresses the file stays.
TEST_F(ZirezuZapasyDlaDostawcy, TheStockFile) {
    karty_sklepu1();
    std::string komunikat;
    klawisze().parse("{Enter}{Enter}{wait 1}").then([&] { komunikat = ekran(); }).parse("{Enter}");
    wykonaj(podmenu(6), 19);
    EXPECT_NE(komunikat.find("ZESTAWIENIE UTWORZONO DO PLIKU"), std::string::npos) << komunikat;
    EXPECT_EQ(plik("20261214.TXT"),
              "SKL01;;5900000000005;6\r\n"
              "SKL01;20261205;5900000000001;9\r\n"
              "SKL01;;5900000000006;0\r\n"
              "SKL01;20261203;5900000000007;2.5\r\n"
              "SKL02;20261210;5900000000001;5\r\n");
    EXPECT_FALSE(sys::is_held(dir_ / "20261214.TXT")) << "released once the export is done";
}

// The date of the stock: F2 takes today at once (also over a date begun),
// a typed date names the file and dates the stock, Esc gives the export up.
TEST_F(ZirezuZapasyDlaDostawcy, TheDateOfTheStock) {
    karty_sklepu1();
    struct Przypadek {
        const char* nazwa;
        const char* klawisze;
        const char* plik;      // "" none written
        const char* wiersz;    // shop 1's line of card 1
    } przypadki[] = {
        {"F2", "{F2}", "20261214.TXT", "SKL01;20261205;5900000000001;9\r\n"},
        {"F2 over a date begun", "202611{F2}", "20261214.TXT", "SKL01;20261205;5900000000001;9\r\n"},
        {"a typed date", "20261205", "20261205.TXT", "SKL01;20261205;5900000000001;12\r\n"},
        {"Esc", "{Esc}", "", ""},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::string pytanie;
        klawisze() = console::KeyScript{};
        klawisze()
            .parse("{wait 1}")
            .then([&] { pytanie = ekran(); })
            .parse(p.klawisze)
            .parse(*p.plik ? "{Enter}{wait 1}{Enter}" : "");
        wykonaj(podmenu(6), 19);
        EXPECT_NE(pytanie.find("Stan zapasów na dzień 2026.12.14"), std::string::npos) << pytanie;
        EXPECT_NE(pytanie.find("F2 - Stan na dzień 2026.12.14, F10 - Rezygnacja z przygotowania zestawienia"), std::string::npos)
            << pytanie;
        if (!*p.plik) {
            EXPECT_FALSE(fs::exists(dir_ / "20261214.TXT"));
            continue;
        }
        const std::string t = plik(p.plik);
        EXPECT_NE(t.find(p.wiersz), std::string::npos) << t;
        fs::remove(dir_ / p.plik);
    }
}

// No goods of the supplier: the message, and no file left.
TEST_F(ZirezuZapasyDlaDostawcy, NoCardsOfTheSupplier) {
    std::string komunikat;
    klawisze().parse("{Enter}{Enter}{wait 1}").then([&] { komunikat = ekran(); }).parse("{Enter}");
    wykonaj(podmenu(6), 19);
    EXPECT_NE(komunikat.find("BRAK KARTOTEK OD DOSTAWCY"), std::string::npos) << komunikat;
    EXPECT_FALSE(fs::exists(dir_ / "20261214.TXT"));
}

// Sent: the mail program gets its argument vector, reads the file while the
// export still holds it, and the file is erased after; the password never
// shows on the screen.
TEST_F(ZirezuZapasyDlaDostawcy, HandedToTheMailProgram) {
    karty_sklepu1();
    adres_i_poczta();
    std::string ustawienia;
    klawisze().parse("{Enter}{Enter}T{wait 1}").then([&] { ustawienia = ekran(); }).parse("{F2}");
    wykonaj(podmenu(6), 19);
    EXPECT_NE(ustawienia.find("KONFIGURACJA POŁĄCZENIA INTERNETOWEGO"), std::string::npos) << ustawienia;
    EXPECT_NE(ustawienia.find("smtp.firma.pl"), std::string::npos) << ustawienia;
    EXPECT_EQ(ustawienia.find("TAJNE123"), std::string::npos) << ustawienia;
    EXPECT_NE(ustawienia.find("********"), std::string::npos) << ustawienia;
    const std::string log = plik("POCZTA.LOG");
    EXPECT_EQ(log.substr(0, log.find('\n')), dir_.string() + "\tT\tDO_DOSTAWCY\t5\t2\t20261214.TXT") << log;
    EXPECT_NE(log.find("<<<\nSKL01;;5900000000005;6\r\nSKL01;20261205;5900000000001;9\r\n"), std::string::npos) << "the file as the mail program read it\n" << log;
    EXPECT_EQ(log.find("TAJNE123"), std::string::npos) << "the password is on no command line";
    EXPECT_FALSE(fs::exists(dir_ / "20261214.TXT"));
}

// The mail program fails: the operator is told and the file stays.
TEST_F(ZirezuZapasyDlaDostawcy, AFailedSendingKeepsTheFile) {
    karty_sklepu1();
    adres_i_poczta();
    scenariusz("blad.scn");
    std::string komunikat;
    klawisze().parse("{Enter}{Enter}T{F2}{wait 1}").then([&] { komunikat = ekran(); }).parse("{Enter}");
    wykonaj(podmenu(6), 19);
    EXPECT_NE(komunikat.find("PLIK NIE ZOSTAŁ WYSŁANY"), std::string::npos) << komunikat;
    EXPECT_TRUE(fs::exists(dir_ / "20261214.TXT"));
}

// F2 without the mail address and server asks for them; F10 refuses the
// sending and the file stays.
TEST_F(ZirezuZapasyDlaDostawcy, MailSettingsMustBeComplete) {
    karty_sklepu1();
    adres_i_poczta();
    {
        auto k = xbase::Table::open(dir_ / "KONFIG.DBF", {.shared = false});
        k.table->go_top();
        k.table->set_text(k.table->field_or_throw("SMTP"), "");
        k.table->close();
    }
    std::string komunikat;
    klawisze().parse("{Enter}{Enter}T{F2}{wait 1}").then([&] { komunikat = ekran(); }).parse("{Enter}{F10}");
    wykonaj(podmenu(6), 19);
    EXPECT_NE(komunikat.find("UZUPEŁNIJ DANE !"), std::string::npos) << komunikat;
    EXPECT_EQ(plik("POCZTA.LOG"), "") << "the mail program was not run";
    EXPECT_TRUE(fs::exists(dir_ / "20261214.TXT"));
}

// A stock file of the day held by another station: the export says so and
// stops, the file as the other one keeps it; the mail program's way of
// reading (no share lock) still reads it.
TEST_F(ZirezuZapasyDlaDostawcy, AHeldFileIsRefused) {
    karty_sklepu1();
    std::ofstream(dir_ / "20261214.TXT", std::ios::binary) << "INNA STACJA\r\n";
    auto inny = sys::open_file(dir_ / "20261214.TXT", sys::Access::Read, sys::Share::DenyWrite);
    ASSERT_EQ(inny.status, sys::OpenStatus::Ok);
    std::string komunikat;
    klawisze().parse("{Enter}{Enter}{wait 1}").then([&] { komunikat = ekran(); }).parse("{Enter}");
    wykonaj(podmenu(6), 19);
    EXPECT_NE(komunikat.find("jest przygotowywany na innym"), std::string::npos) << komunikat;
    EXPECT_EQ(plik("20261214.TXT"), "INNA STACJA\r\n");
}

// A file left by an earlier export (nobody holds it) is replaced; while the
// export holds its file, another export is refused and the file is readable.
TEST_F(ZirezuZapasyDlaDostawcy, ALeftFileIsReplacedAndAHeldOneReadable) {
    karty_sklepu1();
    std::ofstream(dir_ / "20261214.TXT", std::ios::binary) << "STARY PLIK Z WCZORAJ, DLUZSZY OD NOWEGO ......................................................"
                                                              "...............................................................\r\n";
    bool trzymany = false;
    std::string czytany;
    klawisze().parse("{Enter}{Enter}{wait 1}").then([&] {
        trzymany = sys::is_held(dir_ / "20261214.TXT");
        czytany = plik("20261214.TXT");
    }).parse("{Enter}");
    wykonaj(podmenu(6), 19);
    EXPECT_TRUE(trzymany);
    EXPECT_EQ(czytany.substr(0, 23), "SKL01;;5900000000005;6\r");
    EXPECT_EQ(plik("20261214.TXT").find("STARY"), std::string::npos);
}

// The root KONFIG.DBF: made readable and writable for the group only, and
// a table of an earlier version completed by the rebuild keeps its mode.
TEST_F(ZirezuZapasyDlaDostawcy, MailSettingsTableMode) {
    const mode_t stara = ::umask(022);
    ASSERT_TRUE(purchasing::zaloz_konfig_poczty(dir_ / "KONFIG.DBF"));
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "KONFIG.DBF").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, purchasing::kTrybKonfigu);
    fs::remove(dir_ / "KONFIG.DBF");
    xbase::Table::create(dir_ / "KONFIG.DBF", {{"SMTP", 'C', 20, 0}, {"KONTO", 'C', 20, 0}}).table->close();
    ::chmod((dir_ / "KONFIG.DBF").c_str(), 0660);
    dopisz("KONFIG.DBF", {{"SMTP", "smtp.firma.pl"}});
    ASSERT_TRUE(purchasing::zaloz_konfig_poczty(dir_ / "KONFIG.DBF"));
    ::umask(stara);
    ASSERT_EQ(::stat((dir_ / "KONFIG.DBF").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    auto k = xbase::Table::open(dir_ / "KONFIG.DBF", {});
    ASSERT_EQ(k.status, sys::OpenStatus::Ok);
    EXPECT_GE(k.table->field_index("HASLO_I"), 0);
    k.table->go_top();
    EXPECT_EQ(core::ALLTRIM(k.table->text(k.table->field_or_throw("SMTP"))), "smtp.firma.pl");
}

}  // namespace
}  // namespace torva::zirezu::testing
