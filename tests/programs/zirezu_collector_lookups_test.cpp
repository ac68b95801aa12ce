// Receipts items 31 and 32: the collector's free data fetched through the
// collector program (a script here that leaves a prepared KOLEKTOR.RUX and
// notes its arguments), then price labels of the scanned goods or the stock
// check against the book stock.
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/print_job.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "sys/clock.h"

#include <sys/stat.h>

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using namespace torva::text::literals;
using Pola = std::map<std::string, std::string>;

// A free-data line of a collector: code in columns 15-19, counted quantity
// in columns 42-53.
std::string linia(const std::string& kod, const std::string& ilosc, const std::string& nazwa = "TOWAR") {
    std::string l = core::pad_right("5900000000000", 14) + core::pad_right(kod, 6) + core::pad_right(nazwa, 21);
    return l + core::pad_left(ilosc, 12);
}

class ZirezuKolektor : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        zegar_ = std::make_unique<sys::FrozenClock>(sys::DateTime{{2024, 3, 15}, 9, 0, 0, 0});
        stanowisko("A");
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.TYMCZASOWY = "T_1";
        sklepy({{1, "JEDEN", true, "SKL01", false, "RADOM", false}}, 1);
        zarejestruj_akcje_programu();
        zaloz_kartoteke(true);

        std::ofstream("KOLEKTOR.CFG") << "3";
        // The collector programs: a script that notes its arguments and
        // leaves the prepared file as the collector's data.
        skrypt("peldar.sh", "PELDAR");
        skrypt("peldar_u.sh", "PELDAR_U");
        ::setenv("TORVA_PELDAR", (dir_ / "peldar.sh").c_str(), 1);
        ::setenv("TORVA_PELDAR_U", (dir_ / "peldar_u.sh").c_str(), 1);
        ::setenv("TORVA_RUX", (dir_ / "peldar.sh").c_str(), 1);
    }
    void TearDown() override {
        for (const char* z : {"TORVA_PELDAR", "TORVA_PELDAR_U", "TORVA_RUX"}) ::unsetenv(z);
        zegar_.reset();
        ZirezuTest::TearDown();
    }

    void skrypt(const std::string& nazwa, const std::string& kto) {
        const fs::path p = dir_ / nazwa;
        std::ofstream(p) << "#!/bin/sh\n"
                         << "echo \"" << kto << " $*\" >> '" << (dir_ / "uruchomienia.txt").string() << "'\n"
                         << "[ -f '" << (dir_ / "z_kolektora.txt").string() << "' ] && cp '"
                         << (dir_ / "z_kolektora.txt").string() << "' KOLEKTOR.RUX\n"
                         << "exit 0\n";
        ::chmod(p.c_str(), 0755);
    }
    void kolektor_odda(const std::vector<std::string>& linie) {
        std::ofstream f(dir_ / "z_kolektora.txt", std::ios::binary);
        for (const auto& l : linie) f << l << "\r\n";
    }
    std::string uruchomienia() const {
        std::ifstream f(dir_ / "uruchomienia.txt");
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }

    // The shop's cards: MLEKO and CHLEB with a register price beside the sale
    // price, MASLO without one. `cena_kasa` false lays the table out as an
    // older one without the CENA_KASA field.
    void zaloz_kartoteke(bool cena_kasa) {
        store::Chain chain;
        chain.shops = {{1, false, false}};
        fs::remove(dir_ / "S_1/MA1.DBF");
        fs::remove(dir_ / "S_1/MA1.CDX");
        tabela_po_indeksowaniu(chain, chain.shops[0], "MA{n}",
                               cena_kasa ? std::set<std::string>{} : std::set<std::string>{"CENA_KASA"});
        Pola mleko = {{"KOD", "    1"}, {"NAZWA", "MLEKO"}, {"ILOSCK2", "10"}, {"DZISIAJ", "2"}, {"CENA_D", "2.50"}};
        Pola chleb = {{"KOD", "    2"}, {"NAZWA", "CHLEB"}, {"ILOSCK2", "5"}, {"CENA_D", "1.00"}};
        if (cena_kasa) {
            mleko["CENA_KASA"] = "2.40";
            chleb["CENA_KASA"] = "1.10";
        }
        dopisz("S_1/MA1.DBF", mleko);
        dopisz("S_1/MA1.DBF", chleb);
        dopisz("S_1/MA1.DBF", {{"KOD", "    3"}, {"NAZWA", "MASLO"}, {"ILOSCK2", "7"}, {"CENA_D", "6.00"}});
    }
    // The scratch table's rows (REKORD, CENA_AUTO), read in its work area
    // while the labels' window holds it.
    static std::vector<std::pair<std::string, std::string>> tymczasowa() {
        std::vector<std::pair<std::string, std::string>> out;
        xbase::Table* t = core::obszary().table("T_1");
        if (!t) return out;
        const std::uint32_t bylo = t->recno();
        for (std::uint32_t i = 1; i <= t->record_count(); ++i) {
            t->go(i);
            out.emplace_back(core::ALLTRIM(t->text(0)), core::ALLTRIM(t->text(1)));
        }
        t->go(bylo);
        return out;
    }

    std::unique_ptr<sys::FrozenClock> zegar_;
};

// Item 32: the lines of one code are added up into one row per card; a code
// without a card and a line too short for its quantity are left out.
TEST_F(ZirezuKolektor, StockCheckAddsUpOneCodesLines) {
    kolektor_odda({linia("1", "3"), linia("99999", "1"), linia("2", "5"), linia("1", "4.5"),
                   linia("2", "4").substr(0, 50)});
    std::string instrukcja, lista;
    klawisze().then([&] { instrukcja = ekran(); }).parse("{Enter}").then([&] { lista = ekran(); }).parse("{F10}");
    wykonaj(podmenu(1), 32);
    EXPECT_NE(instrukcja.find("W CELU ODEBRANIA DANYCH ZAREJESTROWANYCH W KOLEKTORZE:"), std::string::npos) << instrukcja;
    EXPECT_NE(instrukcja.find("Wejdź do punktu TRANSMISJA na kolektorze i wybierz funkcję"), std::string::npos)
        << instrukcja;
    EXPECT_EQ(uruchomienia(), "PELDAR 5 2 SYSTEM_SKLEP\n");
    EXPECT_NE(lista.find(" KONTROLA STANÓW W DNIU 2024.03.15 "), std::string::npos) << lista;
    // book 10 - 2 = 8, counted 3 + 4.5; value -0.5 x 2.50
    EXPECT_NE(lista.find("1    │MLEKO                   │         8│       7.5│      -0.5│      -1.25"), std::string::npos)
        << lista;
    EXPECT_NE(lista.find("2    │CHLEB                   │         5│         5│         0│       0.00"), std::string::npos)
        << lista;
    EXPECT_EQ(lista.find("MASLO"), std::string::npos) << lista;
    EXPECT_NE(lista.find("RAZEM:       -1.25"), std::string::npos) << lista;
}

// F5 prints the list with the total under the value column.
TEST_F(ZirezuKolektor, StockCheckPrintsItsList) {
    core::reset_druku();
    auto& r = core::rs();
    r._TRYB = 1;
    r.DRUKARKA_TYP = 3;
    r.DRUKARKA_PORT = "LPT.OUT";
    std::ofstream("LPT.OUT") << "";
    kolektor_odda({linia("1", "3"), linia("2", "6")});
    klawisze().parse("{Enter}{F5}{wait 1}{F10}{F10}{F10}");
    wykonaj(podmenu(1), 32);
    std::ifstream f("LPT.OUT", std::ios::binary);
    const std::string druk(std::istreambuf_iterator<char>(f), {});
    core::reset_druku();
    EXPECT_NE(druk.find("W DNIU 2024.03.15"), std::string::npos) << druk;
    EXPECT_NE(druk.find("JEDEN"), std::string::npos) << druk;
    EXPECT_NE(druk.find("MLEKO"), std::string::npos) << druk;
    EXPECT_NE(druk.find("-12.50"), std::string::npos) << druk;  // 3 - 8 at 2.50
    EXPECT_NE(druk.find("-11.50"), std::string::npos) << druk;  // with 1 x 1.00 of CHLEB
}

// Item 31: one scratch row per line whose code names a card, at the card's
// register price, or at its sale price where the card table is an older one
// without the register price; the collector's file is gone before the labels'
// window.
TEST_F(ZirezuKolektor, LabelsListTheScannedCardsAtTheirRegisterPrices) {
    struct Przypadek {
        const char* nazwa;
        bool cena_kasa;
        std::vector<std::pair<std::string, std::string>> wiersze;
    };
    const Przypadek przypadki[] = {
        {"register price", true, {{"2", "1.10"}, {"1", "2.40"}, {"2", "1.10"}}},
        {"no register price field: the sale price", false, {{"2", "1.00"}, {"1", "2.50"}, {"2", "1.00"}}},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        zaloz_kartoteke(p.cena_kasa);
        kolektor_odda({linia("2", "1"), linia("77777", "1"), linia("1", "1"), std::string(19, '1') + "1", linia("2", "1")});
        std::vector<std::pair<std::string, std::string>> wiersze;
        std::string okno;
        bool plik_jest = true;
        klawisze()
            .parse("{Enter}")
            .then([&] {
                wiersze = tymczasowa();
                okno = ekran();
                plik_jest = fs::exists(dir_ / "KOLEKTOR.RUX");
            })
            .parse("{F10}");
        wykonaj(podmenu(1), 31);
        EXPECT_EQ(wiersze, p.wiersze);
        EXPECT_NE(okno.find("Możliwość wydruku"), std::string::npos) << okno;
        EXPECT_NE(okno.find("MLEKO"), std::string::npos) << okno;
        EXPECT_FALSE(plik_jest);
        EXPECT_FALSE(fs::exists(dir_ / "S_1/T_1.DBF"));  // F10: nothing printed, the scratch table erased
    }
}

// Why a fetch does not happen, and what the operator sees.
TEST_F(ZirezuKolektor, FetchRefusesWithoutItsSettingsAndPrograms) {
    struct Przypadek {
        const char* nazwa;
        std::function<void()> przygotuj;
        int pozycja;
        const char* klawisze;
        const char* widac;
        const char* uruchomiono;
    };
    const Przypadek przypadki[] = {
        {"no collector setting", [] { fs::remove("KOLEKTOR.CFG"); }, 32, "{Enter}", "USTAW KOLEKTOR W PUNKCIE", ""},
        {"port outside 1-9", [] { std::ofstream("KOLEKTOR.CFG") << "0"; }, 31, "{Enter}", "ZŁA KONFIGURACJA KOLEKTORA", ""},
        {"no collector program", [] { ::setenv("TORVA_PELDAR", "./BRAK_PELDAR", 1); }, 32, "{Enter}",
         "\"BRAK_PELDAR\"", ""},
        {"no RUX", [] { ::setenv("TORVA_RUX", "./BRAK_RUX", 1); }, 31, "{Enter}", "BRAK PROGRAMU DO INWENTARYZACJI", ""},
        {"Esc under the instructions", [] {}, 32, "{Esc}", "W CELU ODEBRANIA DANYCH", ""},
        {"the collector sent nothing", [] { fs::remove("z_kolektora.txt"); }, 32, "{Enter}{Enter}",
         "DANE Z KOLEKTORA NIE ZOSTAŁY PRZESŁANE", "PELDAR 5 2 SYSTEM_SKLEP\n"},
        {"a PT630 terminal goes through PELDAR_U", [] { std::ofstream("PT630.QL") << "TAK"; }, 32, "{Enter}{Enter}",
         "Połącz kolektor z komputerem.", "PELDAR_U 5 2 SYSTEM_SKLEP\n"},
        {"no card among the labels' lines", [] {}, 31, "{Enter}{Enter}", "BRAK DANYCH DO WYDRUKU",
         "PELDAR 5 2 SYSTEM_SKLEP\n"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::ofstream("KOLEKTOR.CFG") << "3";
        fs::remove("PT630.QL");
        fs::remove("uruchomienia.txt");
        skrypt("peldar.sh", "PELDAR");
        ::setenv("TORVA_PELDAR", (dir_ / "peldar.sh").c_str(), 1);
        ::setenv("TORVA_RUX", (dir_ / "peldar.sh").c_str(), 1);
        kolektor_odda({linia("55555", "1")});
        p.przygotuj();
        bool widziano = false;
        session_->backend().on_present([&](const console::Screen&) {
            if (ekran().find(p.widac) != std::string::npos) widziano = true;
        });
        klawisze().parse(p.klawisze);
        wykonaj(podmenu(1), p.pozycja);
        session_->backend().on_present(nullptr);
        EXPECT_TRUE(widziano) << p.widac;
        EXPECT_EQ(uruchomienia(), p.uruchomiono);
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
