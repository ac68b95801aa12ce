// The collectors in ZIREZU's stocktaking: programming them through item 3
// (crews, goods base, the collector program's tasks 1 and 3 or the
// vendor's programs, and ZIREZU's end afterwards), the goods base for
// price labels, and the continuous collection that item 2 starts beside
// the sheet register and stops with the stop file. The collector programs
// are the recorder, which notes how it was started.
#include "tests/programs/zirezu_collector_fixture.h"

#include "tests/core/file_contents.h"
#include "tests/programs/full_disk.h"
#include "tests/programs/program_runner.h"
#include "tests/tree_check/tree_check.h"

#include "core/decimal.h"
#include "core/exit.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "sys/clock.h"
#include "sim/collector_sheet.h"
#include "sim/dock_sim.h"
#include "sys/mazovia.h"

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;
using namespace text::literals;

class ZirezuKolektory : public ZirezuSklepZKolektorami {
protected:
    void SetUp() override {
        ZirezuSklepZKolektorami::SetUp();
        stanowisko("EGK");
        core::rs().FIRMA = "FIRMA TESTOWA";
        drukarka_w_pliku();
        sklepy({{1, "JEDEN", true, "", false, "RADOM", false}});
        zarejestruj_akcje_programu();
        sklep_z_kolektorami();
        dopisz("S_1/MA1.DBF", {{"KOD", "   12"}, {"KOD_KASA", "590000000001"}, {"NAZWA", "MLEKO"}, {"VAT", "8"},
                               {"CENA_D", "3.50"}, {"CENA_Z", "2.80"}});
        ::setenv("TORVA_RUX", (dir_ / "BRAK_RUX").c_str(), 1);
        ::setenv("TORVA_RECORDER_FILE", (dir_ / "rec.txt").c_str(), 1);
        for (const char* z : {"TORVA_PELDAR", "TORVA_PELDAR_U", "TORVA_ZMODEM", "TORVA_DLOOKUP"})
            ::setenv(z, peldar::testing::built("sim/torva_recorder").c_str(), 1);
        ::setenv("TORVA_SMC_DBF", (dir_ / "SMC_DBF.DLL").c_str(), 1);
        std::ofstream(dir_ / "SMC_DBF.DLL") << "x";
    }
    void TearDown() override {
        for (const char* z : {"TORVA_RUX", "TORVA_RECORDER_FILE", "TORVA_PELDAR", "TORVA_PELDAR_U", "TORVA_ZMODEM",
                              "TORVA_DLOOKUP", "TORVA_SMC_DBF"})
            ::unsetenv(z);
        ZirezuSklepZKolektorami::TearDown();
    }
    // The recorder's lines (each the working directory and the arguments,
    // TAB between), waiting for `ile` of them (programs started on their
    // own write late).
    std::vector<std::string> nagrania(std::size_t ile = 0) {
        std::vector<std::string> w;
        torva::testing::eventually([&] {
            w.clear();
            std::ifstream f(dir_ / "rec.txt");
            for (std::string l; std::getline(f, l);) w.push_back(l);
            return w.size() >= ile;
        });
        return w;
    }
    std::string linia(std::initializer_list<const char*> argumenty) const {
        std::string l = dir_.string();
        for (const char* a : argumenty) l += std::string("\t") + a;
        return l;
    }
    // Item 3 of the stocktaking menu (one shop: no shop chooser): "PROGRAMOWANIE KOLEKTORA DO SPISU", date, confirmation.
    static constexpr const char* kDoSpisu = "{Enter}{Enter}t";
};

const std::string kBazaZirezuCollector = "0590000000001,   12,MLEKO               ,3.50     \r\n";

// PT630 terminals: two collectors; terminal 2 gets the crews (task 1) and
// the goods base (task 3) through PELDAR_U; ZIREZU ends after programming.
TEST_F(ZirezuKolektory, ProgrammingPt630TerminalsSendsCrewsAndBaseThenEnds) {
    std::ofstream("PT630.QL") << "TAK";
    // The collector program runs in ZIREZU's console and leaves its own
    // title there; ZIREZU puts its own back after each task.
    core::rs().SYSTEM_ = "TORVA";
    core::rs().XEXE = "20231208";
    session_->backend().set_title("PELDAR_U");
    bool predkosc = false, koniec = false;
    klawisze()
        .parse(std::string(kDoSpisu) + "2{F2}")
        .then([&] { predkosc = widac("PRĘDKOŚĆ TRANSMISJI 57600") && widac("TERMINAL NR 2"); })
        .parse("{Down}{Enter}")
        .parse("{Enter}{Esc}")
        .then([&] { koniec = widac("SYSTEM MUSI SIĘ PRZEINICJOWAĆ"); })
        .parse("{Enter}");
    EXPECT_THROW(wykonaj(podmenu(3), 3), core::KoniecProgramu);
    EXPECT_TRUE(predkosc) << ekran();
    EXPECT_TRUE(koniec) << ekran();
    EXPECT_EQ(session_->backend().title(), "System TORVA - Wersja dla Linuksa (64-bitowa) z dnia 2023.12.08");
    EXPECT_EQ(nagrania(), (std::vector<std::string>{linia({"1", "2", "S_1/"}), linia({"3", "2", "S_1/"})}));
    EXPECT_EQ(torva::core::testing::contents("S_1/ILE_RUX.QL"), "2");
    EXPECT_EQ(torva::core::testing::contents("S_1/BAZA.TXT"), kBazaZirezuCollector);
    const std::string z = torva::core::testing::contents("S_1/PELDAR.TXT");
    EXPECT_EQ(z.substr(0, 41), core::pad_right("JEDEN", 40) + ",");
    EXPECT_EQ(z.substr(z.size() - 2 - 13 - 42), core::pad_right("KOWALSKI", 20) + "," + core::pad_right("NOWAK", 20) + "," +
                                                   core::pad_right("2/1", 13) + "\r\n");
    EXPECT_FALSE(fs::exists("DBF_SEND.INI"));
}

// Dock collectors, CPT-8300: F2 at the goods base starts the vendor's
// download program through task 10 (through the dock) and ends ZIREZU;
// the existing base is kept with F2.
TEST_F(ZirezuKolektory, Cpt8300GetsItsBaseThroughTheVendorsDownloadProgram) {
    std::ofstream("S_1/BAZA.TXT") << "STARA";
    klawisze().parse(std::string(kDoSpisu) + "1{F2}{F2}{Enter}{Down}{Enter}{Enter}{Enter}{F2}{Down}{Enter}");
    EXPECT_THROW(wykonaj(podmenu(3), 3), core::KoniecProgramu);
    EXPECT_EQ(nagrania(2), (std::vector<std::string>{linia({"1", "2", "S_1/"}), linia({"10", "2"})}));
    EXPECT_EQ(torva::core::testing::contents("DBF_SEND.INI"),
              "\r\nS_1\\BAZA.TXT\r\n50\r\n1\r\n13\r\n15\r\n5\r\n2\r\n2\r\n0\r\n");
    EXPECT_EQ(torva::core::testing::contents("S_1/BAZA.TXT"), "STARA");
}

// CPT-720: the goods base goes through ZMODEM, which ZIREZU starts before
// it ends; F5 writes the base anew.
TEST_F(ZirezuKolektory, Cpt720GetsItsBaseThroughZmodem) {
    std::ofstream("S_1/BAZA.TXT") << "STARA";
    klawisze().parse(std::string(kDoSpisu) + "1{F2}{F5}{Enter}{Enter}{Enter}{Enter}{Enter}");
    EXPECT_THROW(wykonaj(podmenu(3), 3), core::KoniecProgramu);
    EXPECT_EQ(nagrania(2), (std::vector<std::string>{linia({"1", "2", "S_1/"}), linia({})}));
    EXPECT_EQ(torva::core::testing::contents("S_1/BAZA.TXT"), kBazaZirezuCollector);
}

// A failed crew transfer shows INFO\BLAD.KOL and stops before the goods base.
TEST_F(ZirezuKolektory, AFailedCrewTransferShowsTheFailureNote) {
    fs::create_directories("INFO");
    // The recorder cannot leave the failure note: it is there before. The
    // message clears the keyboard: the wait keeps the keys that follow.
    std::ofstream("INFO/BLAD.KOL") << "NIE PRZESŁANO KOMISJI"_mz;
    bool blad = false;
    klawisze()
        .parse(std::string(kDoSpisu) + "1{F2}{Enter}{Down}{Enter}{Enter}{Enter}")
        .then([&] { blad = widac("NIE PRZESŁANO KOMISJI"); })
        .parse("{wait 1}{Enter}{Esc}");
    EXPECT_THROW(wykonaj(podmenu(3), 3), core::KoniecProgramu);
    EXPECT_TRUE(blad) << ekran();
    EXPECT_EQ(nagrania(), (std::vector<std::string>{linia({"1", "2", "S_1/"})}));
}

// Missing settings stop before any file is written.
TEST_F(ZirezuKolektory, AMissingOrWrongPortStopsEverything) {
    struct {
        const char* nazwa;
        const char* cfg;  // nullptr: no file
        const char* komunikat;
    } const przypadki[] = {
        {"no KOLEKTOR.CFG", nullptr, "BRAK KONFIGURACJI KOLEKTORA"},
        {"port 5 without RUX", "5", "ZŁA KONFIGURACJA KOLEKTORA"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        fs::remove("KOLEKTOR.CFG");
        if (p.cfg) std::ofstream("KOLEKTOR.CFG") << p.cfg;
        bool widac_ = false;
        klawisze().parse(kDoSpisu).then([&] { widac_ = widac(p.komunikat); }).parse("{Enter}");
        wykonaj(podmenu(3), 3);
        EXPECT_TRUE(widac_) << ekran();
        EXPECT_FALSE(fs::exists("S_1/ILE_RUX.QL"));
        EXPECT_FALSE(fs::exists("S_1/BAZA.TXT"));
    }
}

// "PROGRAMOWANIE KOLEKTORA DO CENÓWEK": the base keeps "\" in names; a
// dock collector of model CPT-8400 gets it through task 3; CPT-720 is refused.
TEST_F(ZirezuKolektory, TheGoodsBaseForPriceLabels) {
    bool odmowa = false, ok = false;
    klawisze()
        .parse("{Down}{Enter}{Up}{Enter}")
        .then([&] { odmowa = widac("DLA KOLEKTORA CPT-720"); })
        .parse("{Enter}");
    wykonaj(podmenu(3), 3);
    EXPECT_TRUE(odmowa) << ekran();
    klawisze()
        .parse("{Down}{Enter}{F2}{Down}{Enter}{Enter}{Enter}")
        .then([&] { ok = widac("PRZESŁANE DO KOLEKTORA"); })
        .parse("{Enter}");
    wykonaj(podmenu(3), 3);
    EXPECT_TRUE(ok) << ekran();
    EXPECT_EQ(nagrania(), (std::vector<std::string>{linia({"3", "2", "S_1/"})}));
}

// Item 2 with collectors starts the continuous collection (task 2 with its
// eight arguments) beside the sheet register and writes the stop file when
// the register ends.
TEST_F(ZirezuKolektory, TheContinuousCollectionStartsAndStopsWithTheRegister) {
    bool rejestr = false;
    klawisze().parse("{Enter}{Enter}t{F2}").then([&] { rejestr = widac("SPIS REMANENTOWY"); }).parse("{Esc}{Esc}{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(rejestr) << ekran();
    EXPECT_EQ(nagrania(1), (std::vector<std::string>{
                               linia({"2", "2", "S_1/", "1", "01", "20240315", "1", "TORVA", "TEST1"})}));
    EXPECT_EQ(torva::core::testing::contents("INFO/TEST1.KOL"), "KONIEC");
}

// Item 4 with collectors reads whole stocktakings over ZIREZU's own line
// link from the dock on COM2 (the dock simulator on a pseudo-terminal):
// the probe every second, the reception with the data's terminator byte
// kept, the join (two pages of terminal 1) and its archive; Esc ends the
// waiting for the next read. The background tick's register read-back
// waits meanwhile and is back afterwards. A collector that never answers
// leaves nothing.
TEST_F(ZirezuKolektory, TheLineLinkReadsAndJoinsWholeStocktakings) {
    struct Przypadek {
        const char* nazwa;
        int stron;  // pages the dock holds (0: it never answers)
    };
    const Przypadek przypadki[] = {{"a silent collector", 0}, {"a stocktaking of 26 lines", 1}};

    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        sim::DockSimulator dok;
        dok.start();
        ::setenv("TORVA_COM2", dok.device_path().c_str(), 1);
        const auto arkusz = sim::sample_sheet(26);
        if (p.stron) dok.queue_page(arkusz);
        core::rs().ZADANIA_KORVEL.rodzaj = 3;
        int rodzaj_w_czasie = -1;
        session_->backend().on_present([&](const console::Screen&) {
            if (widac("ODCZYT DANYCH Z INWENTARYZATOR")) rodzaj_w_czasie = core::rs().ZADANIA_KORVEL.rodzaj;
        });
        klawisze().parse("{Enter}t{wait 3000}{Esc}");
        wykonaj(podmenu(3), 4);
        session_->backend().on_present(nullptr);
        dok.stop();
        ::unsetenv("TORVA_COM2");
        EXPECT_EQ(rodzaj_w_czasie, 0);
        EXPECT_EQ(core::rs().ZADANIA_KORVEL.rodzaj, 3);
        core::rs().ZADANIA_KORVEL.rodzaj = 0;
        EXPECT_EQ(torva::core::testing::contents("232_READ.INI"),
                  "\r\nS_1\\KOLEKTOR.RUX\r\n2\r\n4\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n0\r\n");
        EXPECT_FALSE(fs::exists("S_1/KOLEKTOR.RUX"));
        auto d = rekordy("S_1/DOWODY.DBF", {"NUMER", "DOWOD"});
        if (!p.stron) {
            EXPECT_TRUE(d.empty());
            continue;
        }
        EXPECT_EQ(dok.pages_delivered(), 1);
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0], (Pola{{"NUMER", "001\\000001"}, {"DOWOD", "1"}}));
        EXPECT_EQ(d[1], (Pola{{"NUMER", "001\\000002"}, {"DOWOD", "2"}}));
        std::string plik;
        for (const auto& l : arkusz) plik += l + std::string(1, '\0') + "\r\n";
        EXPECT_EQ(torva::core::testing::contents("S_1/T0315001.IN"), plik);
        auto ob = rekordy("S_1/OB1.DBF", {"KOD", "ILOSC", "LP", "DOWOD"});
        ASSERT_EQ(ob.size(), 26u);
        EXPECT_EQ(ob[0], (Pola{{"KOD", "1"}, {"ILOSC", "1.500"}, {"LP", "0001"}, {"DOWOD", "1"}}));
        EXPECT_EQ(ob[25], (Pola{{"KOD", "26"}, {"ILOSC", "26.500"}, {"LP", "0001"}, {"DOWOD", "2"}}));
    }
}

// A stocktaking of four lines read over the line link (item 4) meets, at
// its join, a full disk (staying full until the unit is undone) or a
// failing one (EIO, once) at each write of the join's unit in turn, its
// journal's among them: ZIREZU's box names the file, the submenu takes the
// next key, and the shop is as the join found it: no document, no count
// row, MLEKO's later receipt at its running stock of 1, the file read from
// the collector back under its name and not in the archive, no journal
// left, the indexes and the running stock agreeing with their tables. Read
// again, the stocktaking is joined as a clean run joins it: one document of
// the four lines, 1.5, 2.5 and 3.5 of items 1 to 3 (no cards) and 1 of
// MLEKO under its card's code, whose receipt after the count then stands at
// 1 + 1 = 2.
TEST_F(ZirezuKolektory, AFailingWriteDuringTheJoinIsAMessageAndLeavesTheShopAsTheJoinFoundIt) {
    sim::DockSimulator dok;
    dok.start();
    ::setenv("TORVA_COM2", dok.device_path().c_str(), 1);
    auto arkusz = sim::sample_sheet(3);
    {
        sim::SheetLine mleko;
        mleko.goods_code = "00012";
        mleko.name = "MLEKO";
        mleko.price_grosze = 350;
        mleko.quantity_thousandths = 1000;
        mleko.day = 15;
        mleko.month = 3;
        mleko.year = 2024;
        mleko.sheet = 1;
        arkusz.push_back(sim::sheet_line(mleko));
    }
    dopisz("S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", "20240320"}, {"RO", "p"}, {"ILOSC", "1"}, {"STAN", "1"}});
    core::nowe_obszary();
    torva::testing::PelnyDysk dysk({{dir_ / "S_1", true}, {dir_, false}}, {"LPT.OUT"});
    // Left out: the printer's output and the error log, meant to be written;
    // the marker every choice of the stocktaking menu leaves as it ends
    // (PASEK.QZT); the index journals' side files, which every open of an
    // index makes.
    auto pomin = [](const fs::path& p) {
        const std::string n = p.filename().string();
        return n == "LPT.OUT" || n == "VESTRAN.ERR" || n == "PASEK.QZT" || p.extension() == ".CDJ";
    };
    const auto przed_calosc = dysk.pliki();
    const std::string wybor = do_pozycji(podmenu(3), 4);
    std::string okno, potem;
    // The item, its date confirmed; once the stocktaking is in the archive,
    // Esc ends the waiting for the next collector and leaves the submenu.
    // Until then the wait goes on in small steps between the screen's reads
    // of the keyboard (the link probes the collector between two reads); a
    // failed write gives way to the keys after ZIREZU's box.
    std::function<void()> czekaj = [&] {
        if (torva::testing::PelnyDysk::zawiodl()) {
            klawisze() = console::KeyScript{};
            torva::testing::PelnyDysk::po_bledzie(okno, potem)(klawisze());
        } else if (fs::exists(dir_ / "S_1" / "T0315001.IN")) {
            klawisze().parse("{Esc}{wait 1}{Esc}");
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            klawisze().wait_ms(100).then(czekaj);
        }
    };
    auto przebieg = [&] {
        dok.queue_page(arkusz);
        torva::testing::PelnyDysk::w_menu(klawisze(), wybor + "{Enter}t", okno, potem, [&] {
            klawisze().then(czekaj);
            PODMENU(3);
        });
        core::nowe_obszary();
    };
    const auto zapisy = dysk.policz(przebieg);
    ASSERT_EQ(zapisy.jednostki.size(), 1u);
    auto dolaczony = [&] {
        EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"NUMER", "DOWOD"}),
                  (std::vector<Pola>{{{"NUMER", "001\\000001"}, {"DOWOD", "1"}}}));
        EXPECT_EQ(rekordy("S_1/OB1.DBF", {"KOD", "ILOSC", "STAN"}),
                  (std::vector<Pola>{{{"KOD", "12"}, {"ILOSC", "1.000"}, {"STAN", "2.000"}},
                                     {{"KOD", "1"}, {"ILOSC", "1.500"}, {"STAN", "1.500"}},
                                     {{"KOD", "2"}, {"ILOSC", "2.500"}, {"STAN", "2.500"}},
                                     {{"KOD", "3"}, {"ILOSC", "3.500"}, {"STAN", "3.500"}},
                                     {{"KOD", "12"}, {"ILOSC", "1.000"}, {"STAN", "1.000"}}}));
        // The data's terminator byte stays in the archive.
        std::string plik;
        for (const auto& l : arkusz) plik += l + std::string(1, '\0') + "\r\n";
        EXPECT_EQ(torva::core::testing::contents("S_1/T0315001.IN"), plik);
        EXPECT_FALSE(fs::exists(dir_ / "S_1" / "KOLEKTOR.RUX"));
    };
    dolaczony();
    const auto czysty = dysk.pliki(pomin);
    dysk.przypadki_zirezu(zapisy, przed_calosc, {}, pomin, przebieg, okno, potem, "PROGRAMOWANIE INWENTARYZATORÓW", [&] {
        EXPECT_TRUE(rekordy("S_1/DOWODY.DBF", {"NUMER"}).empty());
        EXPECT_EQ(rekordy("S_1/OB1.DBF", {"KOD", "ILOSC", "STAN"}),
                  (std::vector<Pola>{{{"KOD", "12"}, {"ILOSC", "1.000"}, {"STAN", "1.000"}}}));
        EXPECT_TRUE(fs::exists(dir_ / "S_1" / "KOLEKTOR.RUX"));
        EXPECT_FALSE(fs::exists(dir_ / "S_1" / "T0315001.IN"));
        for (const auto& b : torva::testing::sprawdz_indeksy(dir_ / "S_1")) ADD_FAILURE() << b;
        for (const auto& b : torva::testing::sprawdz_stany(dir_ / "S_1", 1)) ADD_FAILURE() << b;
    });
    // Read again on the tree the last failure left.
    przebieg();
    dok.stop();
    ::unsetenv("TORVA_COM2");
    for (const auto& n : torva::testing::PelnyDysk::roznice(czysty, dysk.pliki(pomin))) ADD_FAILURE() << n;
    dolaczony();
}

}  // namespace
}  // namespace torva::zirezu::testing
