// A stocktaking with collectors from end to end, through ZIREZU's menus and
// the real collector programs: item 3 sends the crews and the goods base
// through PELDAR_U to a PT630 terminal and through PELDAR to a dock
// collector (the simulators on pseudo-terminals); item 2 starts PELDAR's
// continuous collection beside the sheet register, PELDAR hands each sheet
// to RUX, which joins and prints it, and the stop file ends PELDAR with the
// register; item 4 reads a whole stocktaking over ZIREZU's own line link;
// the stock recount finds the running stock the joins left; the
// differences printout shows the surpluses and shortages of the count.
#include "tests/programs/zirezu_collector_fixture.h"

#include "tests/core/file_contents.h"
#include "tests/programs/program_runner.h"

#include "core/exit.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "sim/collector_sheet.h"
#include "sim/dock_sim.h"
#include "sim/pt630_sim.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using namespace text::literals;
using Zegar = std::chrono::steady_clock;

std::string zawartosc(const fs::path& p) { return torva::core::testing::contents(p.string()); }

class ZirezuKolektoryCalosc : public ZirezuSklepZKolektorami {
protected:
    void SetUp() override {
        ZirezuSklepZKolektorami::SetUp();
        stanowisko("EGKJ");
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.SYSTEM_ = "TORVA";
        drukarka_w_pliku();
        sklepy({{1, "JEDEN", true, "", false, "RADOM", false}}, 1);
        zarejestruj_akcje_programu();
        sklep_z_kolektorami();
        // The goods: the book quantities come from the last stocktaking of
        // 2024.01.10 and the turnover after it; CENA_ID is the retail price
        // frozen for this stocktaking (MLEKO has none yet).
        for (const auto& [kod, kasa, nazwa, cena_d, cena_id] :
             {std::tuple{"    1", "5900000000011", "TOWAR 1", "1.99", "2.00"},
              std::tuple{"    2", "5900000000028", "TOWAR 2", "3.98", "3.00"},
              std::tuple{"    3", "5900000000035", "TOWAR 3", "5.97", "4.00"},
              std::tuple{"    4", "5900000000042", "TOWAR, CZWARTY", "9.99", "10.00"},
              std::tuple{"   12", "590000000001", "MLEKO", "3.50", "0"}})
            dopisz("S_1/MA1.DBF", {{"KOD", kod}, {"KOD_KASA", kasa}, {"NAZWA", nazwa}, {"VAT", "8"}, {"CENA_D", cena_d},
                                   {"CENA_Z", "1.00"}, {"CENA_ID", cena_id}, {"RODZAJT", "T"}, {"GRUPA", "1"}});
        // item: kind, date, quantity, running stock as the books hold it
        for (const auto& [kod, ro, data, ilosc, stan] :
             {std::tuple{"    1", "s", "20240110", "4", "4"}, std::tuple{"    2", "s", "20240110", "5", "5"},
              std::tuple{"    3", "s", "20240110", "2", "2"}, std::tuple{"    3", "p", "20240201", "3", "5"},
              std::tuple{"    3", "r", "20240220", "0.5", "4.5"}, std::tuple{"    4", "s", "20240110", "2", "2"}})
            dopisz("S_1/OB1.DBF", {{"KOD", kod}, {"RO", ro}, {"DATA", data}, {"ILOSC", ilosc}, {"STAN", stan},
                                   {"TRESC", std::string(ro) == "s" ? "SPIS " : std::string(ro) == "p" ? "DOST" : "VEDUV"},
                                   {"CENA_Z", "1.00"}, {"DOWOD", "  1"}, {"LP", "0001"}});
        ::setenv("TORVA_PELDAR", peldar::testing::built("programs/peldar/peldar").c_str(), 1);
        ::setenv("TORVA_PELDAR_U", peldar::testing::built("programs/peldar/peldar_u").c_str(), 1);
        ::setenv("TORVA_RUX", peldar::testing::built("programs/rux/rux").c_str(), 1);
        // RUX prints on the station's printer (a file here), ZIREZU on its own.
        ::setenv("TORVA_DRUKARKA", (dir_ / "RUX.PRN").c_str(), 1);
        std::ofstream(dir_ / "RUX.PRN").flush();
    }
    void TearDown() override {
        // A collector program this test started and left behind (it runs
        // in this test's own directory) ends with the test.
        for (pid_t p : programy_w_katalogu()) ::kill(p, SIGKILL);
        for (const char* z : {"TORVA_PELDAR", "TORVA_PELDAR_U", "TORVA_RUX", "TORVA_DRUKARKA", "TORVA_COM2"}) ::unsetenv(z);
        ZirezuSklepZKolektorami::TearDown();
    }

    // The programs other than this one that run in this test's directory.
    std::vector<pid_t> programy_w_katalogu() const { return peldar::testing::running_in(dir_); }

    // Keys that come once `gotowe` holds (or after `limit`, the test then
    // fails on what is missing). The wait goes on in small steps between
    // the screen's own reads of the keyboard, so ZIREZU keeps working
    // (the line link probes the collector between two reads).
    void gdy(std::function<bool()> gotowe, std::string klawisze_potem,
             std::chrono::milliseconds limit = torva::testing::kOnALoadedMachine) {
        auto koniec = Zegar::now() + limit;
        auto krok = std::make_shared<std::function<void()>>();
        *krok = [this, gotowe, klawisze_potem, koniec, krok] {
            if (gotowe() || Zegar::now() > koniec) {
                klawisze().parse(klawisze_potem);
                *krok = nullptr;  // breaks the cycle of the shared step
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::function<void()> dalej = *krok;
            klawisze().wait_ms(100).then(dalej);
        };
        klawisze().then(*krok);
    }

    // "KOD RO DATA ILOSC STAN DOWOD LP" of every turnover row of the shop.
    std::vector<std::string> obroty() {
        std::vector<std::string> w;
        for (const auto& p : rekordy("S_1/OB1.DBF", {"KOD", "RO", "DATA", "ILOSC", "STAN", "DOWOD", "LP"}))
            w.push_back(p.at("KOD") + " " + p.at("RO") + " " + p.at("DATA") + " " + p.at("ILOSC") + " " + p.at("STAN") +
                        " " + p.at("DOWOD") + " " + p.at("LP"));
        return w;
    }

    // A line of terminal 2's whole stocktaking (crew 1, counted on the stocktaking date).
    static std::string linia(const char* kod, const char* nazwa, long grosze, long tysiaczne) {
        sim::SheetLine l;
        l.goods_code = kod;
        l.name = nazwa;
        l.price_grosze = grosze;
        l.quantity_thousandths = tysiaczne;
        l.terminal = '2';
        l.crew = '1';
        l.day = 15;
        l.month = 3;
        l.year = 2024;
        l.sheet = 1;
        return sim::sheet_line(l);
    }

    // A line of the differences printout from its columns (the totals line
    // has the code and name columns as one).
    static std::string wiersz_roznic(const std::string& kod, const std::string& nazwa, const std::string& cena,
                                     const std::string& spis, const std::string& wartosc_spisu, const std::string& ksiegi,
                                     const std::string& wartosc_ksiag, const std::string& roznica,
                                     const std::string& wartosc_roznicy) {
        auto lewo = [](const std::string& t, std::size_t n) { return t + std::string(n - t.size(), ' '); };
        auto prawo = [](const std::string& t, std::size_t n) { return std::string(n - t.size(), ' ') + t; };
        const std::string poczatek = nazwa.empty() && cena.empty() ? lewo(kod, 46) : lewo(kod, 5) + "|" + lewo(nazwa, 30) + "|" + prawo(cena, 9);
        return "|" + poczatek + "|" + prawo(spis, 11) + "|" + prawo(wartosc_spisu, 13) + "|" + prawo(ksiegi, 11) + "|" +
               prawo(wartosc_ksiag, 13) + "|" + prawo(roznica, 11) + "|" + prawo(wartosc_roznicy, 13) + "|";
    }

    // Item 3 of the stocktaking menu ("PROGRAMOWANIE KOLEKTORA DO SPISU"):
    // date, its confirmation, one collector.
    static constexpr const char* kDoSpisu = "{Enter}{Enter}t1{F2}";
};

// The goods base as the collectors get it, by hand: the 12-digit barcode
// with its leading "0", "," of a name turned into a blank, prices padded to 9.
const std::string kBaza =
    "5900000000011,    1,TOWAR 1             ,1.99     \r\n"
    "5900000000028,    2,TOWAR 2             ,3.98     \r\n"
    "5900000000035,    3,TOWAR 3             ,5.97     \r\n"
    "5900000000042,    4,TOWAR  CZWARTY      ,9.99     \r\n"
    "0590000000001,   12,MLEKO               ,3.50     \r\n";

// Item 3 programs terminal 1 through the real transfer program of the
// family: PT630 terminals (PT630.QL) through PELDAR_U, which stores the
// crews as KOMISJA.TXT and the base as PT630L.TXT on the terminal; dock
// collectors (a CPT-8400 chosen) through PELDAR, which sends both files
// through the dock. ZIREZU then ends to start again.
TEST_F(ZirezuKolektoryCalosc, ProgrammingSendsCrewsAndGoodsBaseThroughTheRealTransferPrograms) {
    struct Przypadek {
        const char* nazwa;
        bool pt630;
        const char* klawisze;  // from the terminal list to the end
    };
    const Przypadek przypadki[] = {
        // terminal 1, "Włącz terminal" confirmed; the list left
        {"PT630 through PELDAR_U", true, "{Enter}{Enter}{Esc}"},
        // terminal 1, CPT-8400, formatting and the terminal's option
        // confirmed, the goods base through PELDAR too (Enter, not the
        // vendor's program); the list left
        {"CPT-8400 dock through PELDAR", false, "{Enter}{Down}{Down}{Enter}{Enter}{Enter}{Enter}{Esc}"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        fs::remove("PT630.QL");
        fs::remove("S_1/BAZA.TXT");
        fs::remove("peldar.log");
        if (p.pt630) std::ofstream("PT630.QL") << "TAK";
        std::unique_ptr<sim::Pt630Simulator> terminal;
        std::unique_ptr<sim::DockSimulator> dok;
        if (p.pt630) {
            terminal = std::make_unique<sim::Pt630Simulator>();
            terminal->start();
            ::setenv("TORVA_COM2", terminal->device_path().c_str(), 1);
        } else {
            dok = std::make_unique<sim::DockSimulator>();
            dok->start();
            ::setenv("TORVA_COM2", dok->device_path().c_str(), 1);
        }
        bool koniec = false;
        klawisze()
            .parse(std::string(kDoSpisu) + p.klawisze)
            .then([&] { koniec = widac("SYSTEM MUSI SIĘ PRZEINICJOWAĆ"); })
            .parse("{Enter}");
        EXPECT_THROW(wykonaj(podmenu(3), 3), core::KoniecProgramu);
        EXPECT_TRUE(koniec) << ekran();
        EXPECT_TRUE(klawisze().empty());
        EXPECT_FALSE(fs::exists("INFO/BLAD.KOL"));

        const std::string zespoly = zawartosc("S_1/PELDAR.TXT");
        EXPECT_EQ(zespoly.substr(0, 41), core::pad_right("JEDEN", 40) + ",");
        EXPECT_NE(zespoly.find(core::pad_right("KOWALSKI", 20) + "," + core::pad_right("NOWAK", 20) + "," +
                               core::pad_right("1/1", 13) + "\r\n"),
                  std::string::npos)
            << zespoly;
        EXPECT_EQ(zawartosc("S_1/BAZA.TXT"), kBaza);
        if (p.pt630) {
            EXPECT_EQ(terminal->file("KOMISJA.TXT").value_or("(none)"), zespoly);
            EXPECT_EQ(terminal->file("PT630L.TXT").value_or("(none)"), kBaza);
            EXPECT_FALSE(fs::exists("DBF_SEND.INI"));
        } else {
            // "OVER" is not answered: the dock may still be reading it.
            EXPECT_TRUE(peldar::testing::eventually([&] { return dok->received_files().size() >= 2; }));
            EXPECT_EQ(dok->received_files(), (std::vector<std::string>{zespoly, kBaza}));
            EXPECT_EQ(zawartosc("DBF_SEND.INI"), "\r\nS_1\\BAZA.TXT\r\n50\r\n1\r\n13\r\n15\r\n5\r\n2\r\n2\r\n0\r\n");
        }
        const std::string log = zawartosc("peldar.log");
        EXPECT_NE(log.find("Port COM2 otwarty"), std::string::npos) << log;
        ::unsetenv("TORVA_COM2");
    }
}

// The count of one stocktaking from the collectors to the differences.
TEST_F(ZirezuKolektoryCalosc, CollectedSheetsAreJoinedRecountedAndTheirDifferencesPrinted) {
    sim::DockSimulator dok;
    dok.start();
    ::setenv("TORVA_COM2", dok.device_path().c_str(), 1);

    // Item 2: the register with PELDAR collecting beside it. The dock hands
    // over sheets 1 and 2 of terminal 1; PELDAR runs RUX for each, which
    // joins it into the shop's tables and prints its control strip. When
    // the register ends, the stop file ends PELDAR.
    const auto arkusz1 = sim::sample_sheet(2, 1), arkusz2 = sim::sample_sheet(3, 2);
    dok.queue_page(arkusz1);
    dok.queue_page(arkusz2);
    bool rejestr = false;
    klawisze().parse("{Enter}{Enter}t{F2}").then([&] { rejestr = widac("SPIS REMANENTOWY"); });
    // One Esc ends the register once the second sheet is archived.
    gdy([] { return fs::exists("S_1/T0315002.IN"); }, "{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(rejestr) << ekran();
    EXPECT_TRUE(klawisze().empty());
    EXPECT_TRUE(peldar::testing::eventually([&] { return programy_w_katalogu().empty(); }))
        << zawartosc("peldar.log");
    EXPECT_FALSE(fs::exists("INFO/TEST1.KOL"));
    {
        const std::string log = zawartosc("peldar.log");
        EXPECT_NE(log.find("Oczekiwanie na strony"), std::string::npos) << log;
        EXPECT_NE(log.find("Zdalne zakończenie"_mz), std::string::npos) << log;
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), std::string("Port został zamknięty\r\n"_mz).size())),
                  std::string("Port został zamknięty\r\n"_mz));
    }
    EXPECT_EQ(dok.pages_delivered(), 2);
    EXPECT_FALSE(sys::file_exists(sys::resolve_path("S_1/KOLEKTOR.RUX")));
    EXPECT_EQ(zawartosc("S_1/T0315001.IN"), sim::sheet_file(arkusz1));
    EXPECT_EQ(zawartosc("S_1/T0315002.IN"), sim::sheet_file(arkusz2));
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"RO", "DATA", "KONTRAHENT", "NUMER", "DOWOD", "DATA_R"}),
              (std::vector<Pola>{
                  {{"RO", "s"}, {"DATA", "20240315"}, {"KONTRAHENT", "SPIS"}, {"NUMER", "001\\000001"}, {"DOWOD", "1"},
                   {"DATA_R", "20261213"}},
                  {{"RO", "s"}, {"DATA", "20240315"}, {"KONTRAHENT", "SPIS"}, {"NUMER", "001\\000002"}, {"DOWOD", "2"},
                   {"DATA_R", "20261213"}},
              }));
    // The rows of both sheets with the running stock the join left: an
    // item counted on both sheets adds up.
    const std::vector<std::string> po_zbieraniu = obroty();
    std::vector<std::string> oczekiwane = {
        "1 s 20240110 4.000 4.000 1 0001",     "2 s 20240110 5.000 5.000 1 0001",
        "3 s 20240110 2.000 2.000 1 0001",     "3 p 20240201 3.000 5.000 1 0001",
        "3 r 20240220 0.500 4.500 1 0001",     "4 s 20240110 2.000 2.000 1 0001",
        "1 s 20240315 1.500 1.500 1 0001",     "2 s 20240315 2.500 2.500 1 0002",
        "1 s 20240315 1.500 3.000 2 0001",     "2 s 20240315 2.500 5.000 2 0002",
        "3 s 20240315 3.500 3.500 2 0003",
    };
    EXPECT_EQ(po_zbieraniu, oczekiwane);
    // Each sheet's control strip on the station's printer, one after the
    // other: the card's barcode and name, the sheet's quantity and price,
    // the control sums by hand, the crew.
    const std::string druk = text::mazovia_to_utf8(zawartosc("RUX.PRN"));
    const std::string strony[] = {"STRONA 1\\1", "STRONA 1\\2"};
    const std::size_t s1 = druk.find(strony[0]), s2 = druk.find(strony[1]);
    ASSERT_NE(s1, std::string::npos) << druk;
    ASSERT_NE(s2, std::string::npos) << druk;
    EXPECT_LT(s1, s2);
    struct Strona {
        std::string tekst;
        std::vector<std::string> linie;
    };
    const Strona wydrukowane[] = {
        {druk.substr(s1, s2 - s1),
         {"| 1|    1|5900000000011|TOWAR 1                       |      1.500|      1.99|",
          "| 2|    2|5900000000028|TOWAR 2                       |      2.500|      3.98|",
          "| 3|     |             |                              |           |          |",
          "|    SUMY KONTROLNE                                   |      4.000|      5.97|"}},
        {druk.substr(s2),
         {"| 1|    1|5900000000011|TOWAR 1                       |      1.500|      1.99|",
          "| 3|    3|5900000000035|TOWAR 3                       |      3.500|      5.97|",
          "|    SUMY KONTROLNE                                   |      7.500|     11.94|"}},
    };
    for (const auto& s : wydrukowane) {
        for (const std::string& l : s.linie) EXPECT_NE(s.tekst.find(l), std::string::npos) << l << "\n" << s.tekst;
        EXPECT_NE(s.tekst.find("PASEK KONTROLNY - 2024.03.15"), std::string::npos);
        EXPECT_NE(s.tekst.find("KOWALSKI....."), std::string::npos);
        EXPECT_NE(s.tekst.find("NOWAK....."), std::string::npos);
    }
    EXPECT_FALSE(fs::exists("VESTRAN.ERR")) << zawartosc("VESTRAN.ERR");

    // Item 4: the whole stocktaking of terminal 2 read over ZIREZU's own
    // line link from the dock and joined as the next sheet document; the
    // data's terminator byte stays in the archive. Esc ends the waiting
    // for the next collector.
    const std::vector<std::string> calosc = {linia("00003", "TOWAR 3", 597, 2000), linia("00012", "MLEKO", 350, 1000)};
    dok.queue_page(calosc);
    klawisze().parse("{Enter}t");
    gdy([] { return fs::exists("S_1/T0315003.IN"); }, "{Esc}");
    wykonaj(podmenu(3), 4);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_EQ(dok.pages_delivered(), 3);
    EXPECT_EQ(zawartosc("S_1/T0315003.IN"), calosc[0] + std::string(1, '\0') + "\r\n" + calosc[1] + std::string(1, '\0') + "\r\n");
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"NUMER", "DOWOD", "DATA_R"}).back(),
              (Pola{{"NUMER", "002\\000001"}, {"DOWOD", "3"}, {"DATA_R", "20240315"}}));
    oczekiwane.push_back("3 s 20240315 2.000 5.500 3 0001");
    oczekiwane.push_back("12 s 20240315 1.000 1.000 3 0002");
    const std::vector<std::string> po_odczycie = obroty();
    EXPECT_EQ(po_odczycie, oczekiwane);
    // ZIREZU prints the sheet's control strip on its own printer.
    const std::string pasek = text::mazovia_to_utf8(zawartosc("LPT.OUT"));
    EXPECT_NE(pasek.find("STRONA 2\\1"), std::string::npos) << pasek;
    EXPECT_NE(pasek.find("| 2|   12|590000000001 |MLEKO                         |      1.000|      3.50|"), std::string::npos)
        << pasek;
    EXPECT_NE(pasek.find("|    SUMY KONTROLNE                                   |      3.000|      9.47|"), std::string::npos)
        << pasek;
    std::ofstream("LPT.OUT", std::ios::trunc).flush();

    // The stock recount (receipts item 28, without reindexing) finds the
    // running stock the joins left, and puts the count and the books on
    // the cards: counted ILOSCP2, book ILOSCK1 at the stocktaking date;
    // MLEKO gets the sheet's retail price as its frozen one.
    bool pytanie = false;
    klawisze().parse("{wait 1}").then([&] { pytanie = widac("POPRZEDZIĆ INDEKSOWANIEM [T/N]?"); }).parse("n");
    wykonaj(podmenu(1), 28);
    EXPECT_TRUE(pytanie) << ekran();
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(obroty(), po_odczycie);
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCP2", "ILOSCK1", "CENA_ID"}),
              (std::vector<Pola>{
                  {{"KOD", "1"}, {"ILOSCP2", "3.000"}, {"ILOSCK1", "4.000"}, {"CENA_ID", "2.00"}},
                  {{"KOD", "2"}, {"ILOSCP2", "5.000"}, {"ILOSCK1", "5.000"}, {"CENA_ID", "3.00"}},
                  {{"KOD", "3"}, {"ILOSCP2", "5.500"}, {"ILOSCK1", "4.500"}, {"CENA_ID", "4.00"}},
                  {{"KOD", "4"}, {"ILOSCP2", "0.000"}, {"ILOSCK1", "2.000"}, {"CENA_ID", "10.00"}},
                  {{"KOD", "12"}, {"ILOSCP2", "1.000"}, {"ILOSCK1", "0.000"}, {"CENA_ID", "3.50"}},
              }));

    // Item 7: the differences at the frozen prices. Item 2 was counted as
    // the books have it; 1 and 4 are short, 3 and MLEKO over.
    klawisze().parse("{wait 1}T");
    wykonaj(podmenu(3), 7);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    const std::string roznice = text::mazovia_to_utf8(zawartosc("LPT.OUT"));
    EXPECT_NE(roznice.find("RÓŻNICE ILOŚCIOWE Z DNIA 2024.03.15"), std::string::npos) << roznice;
    // code, name, price; counted quantity and value; book quantity and value; difference of both
    // The cards in the order of their names.
    const std::vector<std::string> wiersze = {
        wiersz_roznic("   12", "MLEKO", "3.50", "1.000", "3.50", "0.000", "0.00", "1.000", "3.50"),
        wiersz_roznic("    1", "TOWAR 1", "2.00", "3.000", "6.00", "4.000", "8.00", "-1.000", "-2.00"),
        wiersz_roznic("    3", "TOWAR 3", "4.00", "5.500", "22.00", "4.500", "18.00", "1.000", "4.00"),
        wiersz_roznic("    4", "TOWAR, CZWARTY", "10.00", "0.000", "0.00", "2.000", "20.00", "-2.000", "-20.00"),
        wiersz_roznic(" RAZEM", "", "", "", "31.50", "", "46.00", "", "-14.50"),
    };
    std::size_t gdzie = 0;
    for (const std::string& w : wiersze) {
        const std::size_t n = roznice.find(w, gdzie);
        EXPECT_NE(n, std::string::npos) << w << "\n" << roznice;
        if (n != std::string::npos) gdzie = n;
    }
    EXPECT_EQ(roznice.find("|    2|"), std::string::npos) << roznice;
    ::unsetenv("TORVA_COM2");
}

}  // namespace
}  // namespace torva::zirezu::testing
