// Ordering from one supplier across three shops, end to end through the
// menus: the proposal in each shop, a correction, the summary, the printed
// order and the order file (receipts item 26); the supplier's stock exported
// and handed to the mail program (statistics item 19); then the rotation of
// the group, the value of the deliveries and the consistency of the
// documents shown over the three shops (receipts items 10, 12 and 27).
#include "tests/programs/zirezu_orders_fixture.h"

#include "core/print_job.h"
#include "purchasing/mail_settings.h"
#include "tests/test_paths.h"

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuZamawianieOdKoncaDoKonca : public ZirezuZakupy {
protected:
    void SetUp() override {
        ZirezuZakupy::SetUp();
        ::setenv("TORVA_MERSAL_D", torva_test_built("sim/torva_sim_mersal"), 1);
        ::setenv("TORVA_RECORDER_FILE", (dir_ / "POCZTA.LOG").c_str(), 1);
        ::setenv("TORVA_RECORDER_COPY", "20261214.TXT", 1);
        ::setenv("TORVA_MERSAL_SCENARIUSZ", (std::string(torva_test_data_dir()) + "/mersal/sukces.scn").c_str(), 1);
        core::reset_druku();
        auto& r = core::rs();
        r._TRYB = 1;
        r.DRUKARKA_TYP = 3;
        r.DRUKARKA_PORT = "LPT.OUT";
        std::ofstream("LPT.OUT") << "";
    }
    void TearDown() override {
        core::reset_druku();
        for (const char* z : {"TORVA_MERSAL_D", "TORVA_RECORDER_FILE", "TORVA_RECORDER_COPY", "TORVA_MERSAL_SCENARIUSZ"}) ::unsetenv(z);
        ZirezuZakupy::TearDown();
    }
    // A card of shop n in group 1 from the supplier, with its stock.
    void towar(int n, const char* kod, const char* kreskowy, const char* nazwa, const char* stan) {
        dopisz(sklep(n, ("MA" + std::to_string(n) + ".DBF").c_str()),
               {{"KOD", core::pad_left(kod, 5)}, {"KOD_KASA", kreskowy}, {"NAZWA", nazwa}, {"ILOSCK2", stan},
                {"NUMER", "  1"}, {"DOSTAWCA", "HURT "}});
    }
    // A turnover row of shop n at retail price `cena`, a line of document `dowod`.
    void wiersz(int n, const char* kod, const char* data, const char* ro, const char* tresc, const char* dowod,
                const char* ilosc, const char* stan, const char* cena) {
        dopisz(sklep(n, ("OB" + std::to_string(n) + ".DBF").c_str()),
               {{"KOD", core::pad_left(kod, 5)}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc}, {"DOWOD", dowod},
                {"LP", "0001"}, {"ILOSC", ilosc}, {"STAN", stan}, {"CENA_D", cena}});
    }
    static std::string ilosc(int n) { return core::pad_left(std::to_string(n), 5) + "    "; }
};

TEST_F(ZirezuZamawianieOdKoncaDoKonca, ThreeShopsFromTheOrderToTheAnalyses) {
    // Each shop took 60 MLEKO from the supplier on 2026.12.01 and sold 42, 49
    // and 56 of it on 2026.12.10; shop 2 also took 20 SER and sold 14.
    const int sprzedane[] = {42, 49, 56};
    for (int n = 1; n <= 3; ++n) {
        const int s = sprzedane[n - 1];
        towar(n, "1", "5900000000001", "MLEKO", std::to_string(60 - s).c_str());
        wiersz(n, "1", "20261201", "p", "HURT ", "001", "60", "60", "2.00");
        wiersz(n, "1", "20261210", "r", "VEDUV", "001", std::to_string(s).c_str(), std::to_string(60 - s).c_str(), "2.00");
    }
    towar(2, "2", "5900000000002", "SER", "6");
    wiersz(2, "2", "20261201", "p", "HURT ", "001", "20", "20", "5.00");
    wiersz(2, "2", "20261210", "r", "VEDUV", "001", "14", "6", "5.00");
    // The delivery documents; shop 2's header disagrees with its lines (220.00).
    for (int n = 1; n <= 3; ++n)
        dopisz(sklep(n, "DOWODY.DBF"), {{"KONTRAHENT", "HURT "}, {"DATA", "20261201"}, {"RO", "p"}, {"DOWOD", "001"},
                                        {"NUMER", "FV/" + std::to_string(n)}, {"TOWARY_Z", n == 2 ? "150" : "90"},
                                        {"TOWARY_D", n == 2 ? "200" : "120"}});
    oferta("5900000000001", "MLEKO", "J");
    oferta("5900000000002", "SER", "J");
    store::create_table(dir_, *store::find_table(store::Home::Root, "GRUPY"), store::Chain{});
    dopisz("GRUPY.DBF", {{"NUMER", "  1"}, {"PELNA_NAZ", "NABIAL"}});
    {
        auto d = xbase::Table::open(dir_ / "DOSTAWCA.DBF", {.shared = false});
        d.table->go(5);
        d.table->set_text(d.table->field_or_throw("EMAIL_1"), "zamowienia@hurt.pl");
        d.table->close();
    }
    ASSERT_TRUE(purchasing::zaloz_konfig_poczty(dir_ / "KONFIG.DBF"));
    dopisz("KONFIG.DBF", {{"SMTP", "smtp.firma.pl"}, {"KONTO", "biuro@firma.pl"}, {"HASLO_I", "TAJNE123"}});

    // 1. The order for 2026.12.15 over the three shops; shop 1's MLEKO corrected to 30.
    std::string propozycja1, propozycja2, podsumowanie;
    klawisze()
        .parse("+{Enter}{Enter}{F2}{F5}{wait 1}")
        .then([&] { propozycja1 = ekran(); })
        .parse("{F8}30{Enter}{F10}{wait 1}")
        .then([&] { propozycja2 = ekran(); })
        .parse("{F10}{F10}{wait 1}")
        .then([&] { podsumowanie = ekran(); })
        .parse("{F5}{wait 1}{F10}");
    wykonaj(podmenu(1), 26);
    // Sold 42 in the 14 days with stock on each: 3 a day, 18 in stock = 6 days; 14 days' sales less the stock.
    EXPECT_NE(propozycja1.find("DOSTAWA 2026.12.15 / JEDEN"), std::string::npos) << propozycja1;
    EXPECT_NE(propozycja1.find("+ MLEKO                         │    6.0│   24.000│    8.0│   14.0"), std::string::npos)
        << propozycja1;
    EXPECT_NE(propozycja1.find("   ***   "), std::string::npos) << "shop 1 has no SER card\n" << propozycja1;
    EXPECT_NE(propozycja2.find("+ MLEKO                         │    3.1│   38.000│"), std::string::npos) << propozycja2;
    EXPECT_NE(propozycja2.find("+ SER                           │    6.0│    8.000│    8.0│   14.0"), std::string::npos)
        << propozycja2;
    EXPECT_NE(podsumowanie.find("5900000000001│MLEKO                         │  120    "), std::string::npos) << podsumowanie;
    EXPECT_NE(podsumowanie.find("5900000000002│SER                           │    8    "), std::string::npos) << podsumowanie;
    EXPECT_EQ(plik("ZAMOWIEN.TXT"),
              "2026.12.15    FIRMA TESTOWA\r\n"
              "5900000000001 " + core::pad_right("MLEKO", 30) + " " + ilosc(120) + " SKL01 " + ilosc(30) + " SKL02 " + ilosc(38) +
                  " SKL03 " + ilosc(52) + "\r\n"
              "5900000000002 " + core::pad_right("SER", 30) + " " + ilosc(8) + " SKL02 " + ilosc(8));
    {
        std::ifstream f("LPT.OUT", std::ios::binary);
        const std::string druk = text::mazovia_to_utf8(std::string(std::istreambuf_iterator<char>(f), {}));
        auto pozycja = [](const char* kod, const char* nazwa, const char* sklep, int il) {
            return "│ " + core::pad_right(kod, 13) + " " + core::pad_right(nazwa, 26) + " " + core::pad_right(sklep, 5) + " " +
                   core::pad_left(std::to_string(il), 5) + "    ";
        };
        EXPECT_NE(druk.find("ZAMÓWIENIE NA DZIEŃ 2026.12.15"), std::string::npos) << druk;
        for (const auto& w : {pozycja("5900000000001", "MLEKO", "Razem", 120), pozycja("", "", "SKL01", 30),
                              pozycja("", "", "SKL02", 38), pozycja("", "", "SKL03", 52), pozycja("5900000000002", "SER", "SKL02", 8)})
            EXPECT_NE(druk.find(w), std::string::npos) << w << "\n" << druk;
    }

    // 2. The supplier's stock of today (F2) in every shop, mailed to it.
    klawisze() = console::KeyScript{};
    klawisze().parse("{F2}{Enter}T{wait 1}{F2}{wait 1}");
    wykonaj(podmenu(6), 19);
    const std::string log = plik("POCZTA.LOG");
    EXPECT_EQ(log.substr(0, log.find('\n')), dir_.string() + "\tT\tDO_DOSTAWCY\t5\t2\t20261214.TXT") << log;
    for (const char* w : {"SKL01;20261201;5900000000001;18\r\n", "SKL02;20261201;5900000000001;11\r\n",
                          "SKL02;20261201;5900000000002;6\r\n", "SKL03;20261201;5900000000001;4\r\n"})
        EXPECT_NE(log.find(w), std::string::npos) << w << "\n" << log;
    EXPECT_FALSE(fs::exists(dir_ / "20261214.TXT")) << "erased once sent";

    // 3. Over the three shops: the group's rotation, the deliveries' value, the documents' consistency.
    std::string rotacja, dostawy, zgodnosc;
    klawisze() = console::KeyScript{};
    klawisze().parse("{Ctrl+F2}2026120120261214{Enter}{wait 1}").then([&] { rotacja = ekran(); }).parse("{F10}");
    wykonaj(podmenu(1), 10);
    klawisze() = console::KeyScript{};
    klawisze().parse("{Ctrl+F2}2026120120261214{Enter}{wait 1}").then([&] { dostawy = ekran(); }).parse("{F10}{F10}");
    wykonaj(podmenu(1), 12);
    klawisze() = console::KeyScript{};
    klawisze().parse("2026120120261214{wait 1}").then([&] { zgodnosc = ekran(); }).parse("{F10}");
    wykonaj(podmenu(1), 27);
    // 14 days; shop 2: 98.00 + 70.00 sold, 22.00 + 30.00 in stock.
    for (const char* w : {" JEDEN               │        84.00│        36.00│     6.0│    1",
                          " DWA                 │       168.00│        52.00│     4.3│    2",
                          " TRZY                │       112.00│         8.00│     1.0│    1",
                          " RAZEM               │       364.00│        96.00│     3.7"})
        EXPECT_NE(rotacja.find(w), std::string::npos) << w << "\n" << rotacja;
    for (const char* w : {" SKL01 │     1 │        90.00 ", " SKL02 │     1 │       150.00 ", " SKL03 │     1 │        90.00 "})
        EXPECT_NE(dostawy.find(w), std::string::npos) << w << "\n" << dostawy;
    EXPECT_NE(zgodnosc.find(" DWA                 │             1  │"), std::string::npos) << zgodnosc;
    EXPECT_NE(zgodnosc.find(" JEDEN               │             ■"), std::string::npos) << zgodnosc;
    EXPECT_NE(zgodnosc.find(" TRZY                │             ■"), std::string::npos) << zgodnosc;
}

}  // namespace
}  // namespace torva::zirezu::testing
