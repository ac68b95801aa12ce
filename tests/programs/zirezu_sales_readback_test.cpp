// The reading of the shops' sales (submenu 2 item 2), through the menus,
// with the register tools' stand-in: the shops called within their trading
// hours, each register's sales into its readout file, an emergency copy
// merged first, the fiscal memory's daily records into RAP_FISK, and the
// readout files handed to the import; a Posnet register's day verified
// again against its readout file (submenu 2 item 21).
#include "tests/programs/zirezu_fixture.h"
#include "tests/programs/program_runner.h"
#include "tests/programs/full_disk.h"
#include "tests/tree_check/tree_check.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "core/station_settings.h"
#include "core/stock_hook.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "devices/posnet.h"
#include "devices/sales_readback.h"
#include "sales/readout_import.h"
#include "sim/posnet_sim.h"
#include "statistics/current_sales.h"
#include "sys/share.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/clock.h"

#include <chrono>
#include <iterator>
#include <thread>
#include <map>
#include <set>
#include <tuple>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuOdczyt : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("L");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", false}};
        core::zbuduj_tab_s();
        for (std::size_t i = 0; i < 2; ++i) core::oznacz_lacznosc(i);
        zarejestruj_akcje_programu();
        devices::ustaw_import_odczytow([this](const std::string& s) { importy_.push_back(s); });
        ::unsetenv("TORVA_SIM_NARZEDZIA");
        fs::create_directories(dir_ / "WINEXE");
        for (const char* n : {"OPSPROZN.EXE", "REKORMAX.EXE", "ONRREKOR.EXE", "ODANEREK.EXE", "MODSTART.EXE",
                              "MODSTOP.EXE"})
            fs::create_symlink(std::string(TORVA_BINARY_DIR) + "/sim/torva_sim_narzedzia", dir_ / "WINEXE" / n);
        auto l = xbase::Table::create(dir_ / "LACZA.DBF",
                                      {{"VEDUV", 'C', 5, 0}, {"NAZWA", 'C', 20, 0}, {"STACJA", 'C', 8, 0}});
        for (const char* n : {"1", "2"}) {
            l.table->append_blank();
            l.table->set_text(0, n);
        }
        l.table->close();
        for (int n : {1, 2}) sklep(n, {{"K_1", "1"}, {"K_2", "2"}});
    }
    void TearDown() override {
        devices::ustaw_import_odczytow(nullptr);
        ZirezuTest::TearDown();
    }
    // A shop with its settings (KONFIG fields), a direct link from this
    // station, and its registers' sales buffers.
    void sklep(int n, const std::map<std::string, std::string>& pola) {
        fs::path k = dir_ / ("S_" + std::to_string(n));
        fs::create_directories(k / "ODCZYTY");
        std::error_code ec;
        fs::remove(k / "KONFIG.DBF", ec);
        store::create_table(k, *store::find_table(store::Home::Shop, "KONFIG"), {}, {n, false, false});
        auto t = xbase::Table::open(k / "KONFIG.DBF", {false, false, true});
        t.table->append_blank();
        t.table->set_text(t.table->field_or_throw("TEL"), "RS 232/LAN");
        for (const auto& [p, v] : pola) {
            int f = t.table->field_or_throw(p);
            if (t.table->fields()[static_cast<std::size_t>(f)].type == 'N')
                core::Decimal::parse(v)->to_field(*t.table, f);
            else
                t.table->set_text(f, v);
        }
        t.table->close();
        pisz(k / "TEST1.MOD", kBezposredni);
        pisz(k / "SERWKONF.TXT", "$0DH:0AH\r\n$S_" + std::to_string(n) + "/KONFIG.TXT\r\n$S_" + std::to_string(n) +
                                     "/RAPORT.TXT\r\n");
        pisz(k / "SIM_KASY" / "KASA1.BUF", "$sprzedaz kasy 1\r\n");
        pisz(k / "SIM_KASY" / "KASA2.BUF", "$sprzedaz kasy 2\r\n");
    }
    static void pisz(const fs::path& p, std::string_view s) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
    }
    static std::string czytaj(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Reads with the chooser's keys (Enter: the first shop; Ctrl+F2: all).
    void czytaj_sklepy(const char* klawisze_wyboru) {
        klawisze().parse(klawisze_wyboru);
        wykonaj(podmenu(2), 2);
        EXPECT_TRUE(klawisze().empty()) << ekran();
    }
    bool odczytany(int n) { return fs::exists(dir_ / ("S_" + std::to_string(n)) / "ODCZYTY" / "Z_KASY.1"); }
    std::vector<std::string> importy_;
    static constexpr const char* kBezposredni = "$1\tCOM1:9600:MUX5:1\t5\tKASA 1\tAnyString:3001:10.0.1.5:3001:X:10:3\r\n"
                                                "$2\tCOM1:9600:MUX5:1\t5\tKASA 2\tAnyString:3001:10.0.1.6:3001:X:10:3\r\n";
    static constexpr const char* kModem = "$1\tCOM1:9600:MUX2:1\t10\tKASA 1\tT123456:KRUMVELT:60:20:4\r\n";
};

// Every register's sales appended to its readout file, an emergency copy
// of an interrupted run appended first, the session closed, the import
// called for the shop.
TEST_F(ZirezuOdczyt, EachRegistersSalesGoIntoItsReadoutFileAndToTheImport) {
    sys::FrozenClock zegar({{2026, 3, 10}, 12, 0, 0, 0});
    pisz(dir_ / "S_1/ODCZYTY/Z_KASY.2", "$stara linia\r\n");
    pisz(dir_ / "S_1/ODCZYTY/ODC_KASY.2", "$z awarii\r\n");
    // The progress panel: each register's mark and arrow inside the frame,
    // before its text.
    std::set<std::string> wiersze_kasy_1;
    session_->backend().on_present([&](const console::Screen&) {
        if (session_->row(10).find("ODCZYT SPRZEDAŻY Z KASY 1") != std::string::npos)
            wiersze_kasy_1.insert(session_->text(10, 0, 33));
    });
    czytaj_sklepy("{Enter}");
    EXPECT_TRUE(wiersze_kasy_1.contains("│    -> ODCZYT SPRZEDAŻY Z KASY 1")) << ::testing::PrintToString(wiersze_kasy_1);
    EXPECT_TRUE(wiersze_kasy_1.contains("│ ■     ODCZYT SPRZEDAŻY Z KASY 1")) << ::testing::PrintToString(wiersze_kasy_1);
    EXPECT_EQ(czytaj(dir_ / "S_1/ODCZYTY/Z_KASY.1"), "$sprzedaz kasy 1\r\n");
    EXPECT_EQ(czytaj(dir_ / "S_1/ODCZYTY/Z_KASY.2"), "$stara linia\r\n$z awarii\r\n$sprzedaz kasy 2\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "S_1/ODCZYTY/ODC_KASY.2"));
    EXPECT_EQ(czytaj(dir_ / "S_1/SIM_KASY/KASA1.BUF"), "");
    EXPECT_FALSE(fs::exists(dir_ / "S_1/BLOKADA.QL"));
    EXPECT_EQ(importy_, std::vector<std::string>{"1"});
    EXPECT_FALSE(odczytany(2));
}

// The loop over all shops calls a shop within its trading hours widened by
// half an hour (8.00 to 20.30 here), never one excluded from the readings.
TEST_F(ZirezuOdczyt, AShopIsCalledOnlyWithinItsTradingHours) {
    struct Przypadek {
        const char* nazwa;
        sys::DateTime teraz;
        bool wolny_sklep_2;  // shop 2 excluded (CZYNNY "*")
        std::vector<std::string> importy;
    };
    const Przypadek przypadki[] = {
        {"a working day at 20:55", {{2026, 3, 10}, 20, 55, 0, 0}, false, {"1", "2"}},
        {"a working day at 21:01", {{2026, 3, 10}, 21, 1, 0, 0}, false, {"2"}},
        {"a working day at 7:31", {{2026, 3, 10}, 7, 31, 0, 0}, false, {"1", "2"}},
        {"a working day at 7:29", {{2026, 3, 10}, 7, 29, 0, 0}, false, {"2"}},
        {"a Saturday without hours", {{2026, 3, 14}, 12, 0, 0, 0}, false, {"2"}},
        {"a Sunday within the Sunday hours", {{2026, 3, 15}, 10, 0, 0, 0}, false, {"1", "2"}},
        {"an excluded shop is never read", {{2026, 3, 10}, 12, 0, 0, 0}, true, {"1"}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        sys::FrozenClock zegar(p.teraz);
        // Shop 1 has its trading hours set; shop 2 none.
        sklep(1, {{"K_1", "1"}, {"K_2", "2"}, {"STER", "*"}, {"GP_OD", "8.00"}, {"GP_DO", "20.30"},
                  {"GN_OD", "9.00"}, {"GN_DO", "14.00"}});
        sklep(2, {{"K_1", "1"}, {"CZYNNY", p.wolny_sklep_2 ? "*" : ""}});
        importy_.clear();
        czytaj_sklepy("{Ctrl+F2}");
        EXPECT_EQ(importy_, p.importy);
    }
}

// Only a shop reached through the modem needs this station's modem record.
TEST_F(ZirezuOdczyt, OnlyAModemLinkNeedsTheStationsModem) {
    sys::FrozenClock zegar({{2026, 3, 10}, 12, 0, 0, 0});
    pisz(dir_ / "S_2/TEST1.MOD", kModem);
    std::string pokazane;
    session_->backend().on_present([&](const console::Screen&) { pokazane += ekran(); });
    czytaj_sklepy("{Ctrl+F2}");
    session_->backend().on_present(nullptr);
    EXPECT_NE(pokazane.find("Z tego stanowiska odczyt"), std::string::npos);
    EXPECT_NE(pokazane.find("sprzedaży nie jest możliwy"), std::string::npos);
    EXPECT_EQ(importy_, std::vector<std::string>{"1"});
    EXPECT_TRUE(odczytany(1));
    EXPECT_FALSE(odczytany(2));
}

// The fiscal memory's daily records: at first use every record; later the
// records from the last one downwards until one of a date already stored,
// so that older records are never asked for again.
TEST_F(ZirezuOdczyt, TheFiscalRecordsStopAtTheFirstStoredDate) {
    sys::FrozenClock zegar({{2026, 3, 10}, 12, 0, 0, 0});
    sklep(1, {{"K_1", "1"}});
    auto rekord = [](int nr, const char* data, const char* kwota) {
        return "$" + std::to_string(nr) + "\t1\t" + std::to_string(100 + nr) + "\t" + data + "\t" + "12\t" + kwota +
               "\t0\t0\t0\t0\t0\t0\r\n";
    };
    auto rap_fisk = [&] {
        std::vector<std::string> w;
        auto t = xbase::Table::open(dir_ / "S_1/RAP_FISK.DBF", {true, true, false});
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            std::string s;
            for (const char* f : {"KASA", "DATA", "NR_RAP", "REKORD", "PARAGONY", "WARTOSC", "GENER"})
                s += core::ALLTRIM(t.table->text(t.table->field_or_throw(f))) + " ";
            w.push_back(s.substr(0, s.size() - 1));
        }
        t.table->close();
        return w;
    };
    // First use: every record but today's.
    pisz(dir_ / "S_1/SIM_KASY/KASA1.REK", rekord(1, "26-03-06", "10000") + rekord(2, "26-03-07", "20050") +
                                              rekord(3, "26-03-10", "500"));
    czytaj_sklepy("{Enter}");
    EXPECT_EQ(rap_fisk(), (std::vector<std::string>{"1 20260306 101 1 12 100.00 2", "1 20260307 102 2 12 200.50 2"}));
    // Three more days in the register; the reading asks records 5, 4 and
    // 3, whose date is stored, and stops there.
    pisz(dir_ / "S_1/SIM_KASY/KASA1.REK", rekord(1, "26-03-06", "10000") + rekord(2, "26-03-07", "20050") +
                                              rekord(3, "26-03-08", "300") + rekord(4, "26-03-09", "400") +
                                              rekord(5, "26-03-10", "500") + rekord(6, "26-03-11", "600"));
    pisz(dir_ / "S_1/SIM_KASY/WYWOLANIA", "");
    // The record of 26-03-08 stands for a date stored meanwhile.
    {
        auto t = xbase::Table::open(dir_ / "S_1/RAP_FISK.DBF", {false, false, true});
        t.table->append_blank();
        t.table->set_text(t.table->field_or_throw("KASA"), " 1");
        t.table->set_text(t.table->field_or_throw("DATA"), "20260308");
        t.table->close();
    }
    czytaj_sklepy("{Enter}");
    const std::string wywolania = czytaj(dir_ / "S_1/SIM_KASY/WYWOLANIA");
    EXPECT_NE(wywolania.find("ODANEREK 3"), std::string::npos) << wywolania;
    EXPECT_EQ(wywolania.find("ODANEREK 4"), std::string::npos) << wywolania;
    std::vector<std::string> w = rap_fisk();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[3], "1 20260309 104 4 12 4.00 2");  // record 5 is today's
}

// A Posnet register of the shop: its receipts read from the register's sales
// buffer into ODCZYTY/Z_KASYP.1 and imported at once (the import ZIREZU
// installs at start) into the receipt history, the goods cards' stock, the
// turnover and the hourly sales, each to the grosz of the receipts; a later
// read of the same buffer brings nothing in twice.
class ZirezuOdczytPosnet : public ZirezuOdczyt {
protected:
    void SetUp() override {
        ZirezuOdczyt::SetUp();
        const fs::path s1 = dir_ / "S_1";
        sklep(1, {{"K_1", "1"}, {"SIGMA_1", "P"}, {"IP_1", "192.168.001.010"}, {"PORT_1", "6666"}});
        store::Chain siec;
        siec.shops = {{1}};
        for (const char* t : {"HISTORIA", "GODZINY", "KARTY", "KARTY_NR", "RABATY", "RABAT_NR", "RAP_FISK", "XX{n}",
                              "OB{n}", "MA{n}"}) {
            const store::TableSpec* spec = store::find_table(store::Home::Shop, t);
            ASSERT_NE(spec, nullptr) << t;
            store::create_table(s1, *spec, siec, siec.shops[0], "SKL01");
            store::upgrade_table(s1, *spec, store::Stage::Indexing, siec, siec.shops[0]);
        }
        store::create_table(dir_, *store::find_table(store::Home::Root, "PUNKTY"), siec);
        auto polska = xbase::Table::create(dir_ / "POLSKA.DBF", core::struktura_polska());
        polska.table->append_blank();
        polska.table->set_text(polska.table->field_or_throw("STANOWISKO"), "TEST1");
        polska.table->close();
        core::TabVatu v;
        v.stawki = {"23", "8", "5", "4"};
        pisz(dir_ / "ELZAB.FIS", core::elzab_fis(v) + "\r\n");
        pisz(dir_ / "ELZABNOW.FIS", core::elzabnow_fis(v) + "\r\n");
        auto ma = xbase::Table::open(s1 / "MA1.DBF", {false, false, true});
        for (auto [kod, cena, rodzaj, vat] : {std::tuple{201, "3.33", " ", "23"}, std::tuple{202, "25.90", " ", "8"},
                                              std::tuple{203, "0.50", "O", "ZW"}}) {
            auto& t = *ma.table;
            t.append_blank();
            t.set_text(t.field_or_throw("KOD"), core::pad_left(std::to_string(kod), 5));
            t.set_text(t.field_or_throw("KOD_KASA"), "59000000" + std::to_string(kod));
            t.set_text(t.field_or_throw("RODZAJT"), rodzaj);
            t.set_text(t.field_or_throw("VAT"), vat);
            core::Decimal::parse(cena)->to_field(t, t.field_or_throw("CENA_KASA"));
            core::Decimal::parse("1.00")->to_field(t, t.field_or_throw("CENA_Z"));
        }
        ma.table->close();

        // As ZIREZU's start-up wires them.
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
        devices::ustaw_import_odczytow(
            [](const std::string& sklep) { sales::POKAZ_WYNIK_ODCZYTU(sales::ODCZYT2_PLIKOW(sklep)); });

        sim_ = std::make_shared<sim::PosnetSymulator>();
        kasa_ = &sim_->dodaj_kase("192.168.1.10", "6666", "1");
        kasa_->plu[201] = {"CHLEB", "5900000201", "333", 1, 1, 0, 0, 0};
        kasa_->plu[202] = {"SER", "5900000202", "2590", 2, 1, 1, 3, 0};
        kasa_->opakowania[2] = {"BUTELKA", "203", "50"};
        devices::ustaw_biblioteke_posnet(sim_);
    }
    void TearDown() override {
        devices::ZAKONCZ_POSNET();
        devices::ustaw_biblioteke_posnet(nullptr);
        core::ustaw_zmiane_stanow({});
        ZirezuOdczyt::TearDown();
    }
    std::vector<std::map<std::string, std::string>> rekordy(const char* tabela) {
        auto o = xbase::Table::open(dir_ / "S_1" / (std::string(tabela) + ".DBF"), {true, true});
        // Refused while a program of the tree holds the table whole.
        if (!o.table) throw std::runtime_error(std::string(tabela) + ".DBF does not open");
        std::vector<std::map<std::string, std::string>> w;
        auto& t = *o.table;
        for (std::uint32_t i = 1; i <= t.record_count(); ++i) {
            t.go(i);
            if (t.deleted()) continue;
            std::map<std::string, std::string> m;
            for (int f = 0; f < t.field_count(); ++f) m[t.fields()[f].name] = core::ALLTRIM(t.text(f));
            w.push_back(std::move(m));
        }
        return w;
    }
    core::Decimal suma(const char* tabela, const char* pole) {
        core::Decimal s(0, 2);
        for (auto& r : rekordy(tabela)) s += *core::Decimal::parse(r[pole].empty() ? "0" : r[pole]);
        return s;
    }
    std::string ilosck2(int kod) {
        for (auto& r : rekordy("MA1"))
            if (r["KOD"] == std::to_string(kod)) return r["ILOSCK2"];
        return "no card";
    }
    std::shared_ptr<sim::PosnetSymulator> sim_;
    sim::PosnetKasa* kasa_ = nullptr;
};

TEST_F(ZirezuOdczytPosnet, TheRegistersReceiptsReachTheHistoryStockAndTurnover) {
    // Two receipts: 2 x 3.33 and 0.250 kg x 25.90 (6.475 -> 6.48) with a
    // bottle sold; then 1 x 3.33 with the bottle back.
    sim::PosnetKasa::Paragon p1;
    p1.towary = {{201, 2000}, {202, 250}};
    p1.opakowania = {{2, 1000}};
    p1.data_czas = "2026-03-10 10:20";
    sim::PosnetKasa::Paragon p2;
    p2.towary = {{201, 1000}};
    p2.opakowania = {{2, -1000}};
    p2.data_czas = "2026-03-10 11:05";
    kasa_->sprzedaj(p1);
    kasa_->sprzedaj(p2);

    {
        sys::FrozenClock zegar({{2026, 3, 10}, 12, 0, 0, 0});
        czytaj_sklepy("{Enter}");
    }
    EXPECT_GT(kasa_->wywolania[devices::PosnetZadanie::RekordSprzedazy], 0);
    EXPECT_NE(czytaj(dir_ / "S_1/ODCZYTY/Z_KASYP.1").find("\t17\t"), std::string::npos);
    EXPECT_EQ(sim_->otwarte(), 0);
    EXPECT_EQ(ekran().find("NIEDOST"), std::string::npos) << ekran();

    auto sprawdz = [&] {
        auto h = rekordy("HISTORIA");
        ASSERT_EQ(h.size(), 5u);
        std::multiset<std::string> linie;
        for (auto& l : h) linie.insert(l["PARAGON"] + "/" + l["PLU"] + "/" + l["ILOSC"] + "/" + l["WARTOSC"]);
        EXPECT_EQ(linie, (std::multiset<std::string>{"1/201/2.000/6.66", "1/202/0.250/6.48", "1/203/1.000/0.50",
                                                     "2/201/1.000/3.33", "2/203/-1.000/-0.50"}));
        // The receipts' totals: 13.64 and 2.83.
        EXPECT_EQ(suma("HISTORIA", "WARTOSC"), *core::Decimal::parse("16.47"));
        EXPECT_EQ(ilosck2(201), "-3.000");
        EXPECT_EQ(ilosck2(202), "-0.250");
        EXPECT_EQ(ilosck2(203), "0.000");
        core::Decimal obrot(0, 2);
        for (auto& o : rekordy("OB1"))
            obrot += (*core::Decimal::parse(o["CENA_D"]) * *core::Decimal::parse(o["ILOSC"]))
                         .rounded(2);
        EXPECT_EQ(obrot, *core::Decimal::parse("16.47"));
        // Goods only, at 10 and 11.
        auto g = rekordy("GODZINY");
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0]["GODZINA_10"], "13.14");
        EXPECT_EQ(g[0]["GODZINA_11"], "3.33");
    };
    sprawdz();

    // The buffer read again later appends the same records: nothing twice.
    {
        sys::FrozenClock zegar({{2026, 3, 10}, 12, 30, 0, 0});
        czytaj_sklepy("{Enter}");
    }
    sprawdz();
}

// A full disk (staying full until the unit is undone) or a failing one (EIO,
// once) at each write of the import that follows the reading in turn, its
// journal's among them: the operator reads "Brak miejsca na dysku" (or "Błąd
// odczytu lub zapisu na dysku") with the file's name, the submenu takes the
// next keys,
// the shop's tables and the import's mark of how far it read are as before
// the reading, no journal is left and the tree check finds nothing. The
// reading made again brings in what a clean reading brings: the two
// receipts of 13.64 and 2.83, 16.47 in all, and 3 of goods 201 sold.
TEST_F(ZirezuOdczytPosnet, AFullDiskDuringTheImportIsAMessageAndChangesNothing) {
    kasa_->sprzedaj({{{201, 2000}, {202, 250}}, {{2, 1000}}, 0, "", "2026-03-10 10:20"});
    kasa_->sprzedaj({{{201, 1000}}, {{2, -1000}}, 0, "", "2026-03-10 11:05"});
    sys::FrozenClock zegar({{2026, 3, 10}, 12, 0, 0, 0});
    torva::testing::PelnyDysk dysk({{dir_ / "S_1", true}, {dir_, false}});
    // Left out: what the reading writes before the import begins (the
    // link's row naming this station, the session's driver file, the
    // readout file the register's records go to) and the error log, all
    // meant to be written; the index journals' side files, which every open
    // of an index makes.
    auto pomin = [](const fs::path& p) {
        const std::string n = p.filename().string();
        return n == "LACZA.DBF" || n == "KONFIG.TXT" || n == "Z_KASYP.1" || n == "VESTRAN.ERR" ||
               p.extension() == ".CDJ";
    };
    // The tree check's parts that this shop's tables make sense for.
    auto sprawdz = [&] {
        const fs::path s1 = dir_ / "S_1";
        for (const auto& b : torva::testing::sprawdz_indeksy(s1)) ADD_FAILURE() << b;
        for (const auto& b : torva::testing::sprawdz_stany(s1, 1)) ADD_FAILURE() << b;
        for (const auto& b : torva::testing::sprawdz_karty(s1, 1)) ADD_FAILURE() << b;
        for (const auto& b : torva::testing::sprawdz_historie(s1)) ADD_FAILURE() << b;
    };
    const auto przed = dysk.pliki(pomin), przed_calosc = dysk.pliki();
    // Item 2 from the submenu's first item, the first shop in the chooser.
    const std::string wybor = do_pozycji(podmenu(2), 2) + "{Enter}";
    std::string okno, potem;
    auto przebieg = [&] {
        // Two minutes of waits let the reading's pauses and its result box
        // run out by themselves (and the failure be seen in between); then
        // Esc leaves the submenu.
        std::string czekanie;
        for (int i = 0; i < 120; ++i) czekanie += "{wait 1000}";
        torva::testing::PelnyDysk::w_menu(klawisze(), wybor + czekanie + "{Esc}", okno, potem, [] { PODMENU(2); });
        core::nowe_obszary();
    };
    const auto zapisy = dysk.policz(przebieg);
    ASSERT_GT(zapisy.wszystkie(), 2);
    const auto czysty = dysk.pliki(pomin);
    ASSERT_EQ(suma("HISTORIA", "WARTOSC"), *core::Decimal::parse("16.47"));
    dysk.przypadki_zirezu(zapisy, przed_calosc, przed, pomin, przebieg, okno, potem, "PARAGONY FISK", sprawdz);
    // Read again on the tree the last failure left: the tables as the clean
    // reading left them (the import's mark names the readout file's end,
    // which grew by the records read again).
    przebieg();
    auto tabele = [&](const std::map<std::string, std::string>& pliki) {
        std::map<std::string, std::string> t;
        for (const auto& [n, b] : pliki)
            if (n.ends_with(".DBF") || n.ends_with(".CDX")) t[n] = b;
        return t;
    };
    for (const auto& n : torva::testing::PelnyDysk::roznice(tabele(czysty), tabele(dysk.pliki(pomin))))
        ADD_FAILURE() << n;
    sprawdz();
    EXPECT_EQ(suma("HISTORIA", "WARTOSC"), *core::Decimal::parse("16.47"));
    EXPECT_EQ(ilosck2(201), "-3.000");
}

// Receipt discounts: the register's goods records carry the values paid
// (the discount spread over the lines) and a discount record the receipt's
// total. The history keeps the values paid, with each line's discount
// against the card price adding up to the receipt's; the discount and card
// tables, the hourly sales and the fiscal report agree with them.
TEST_F(ZirezuOdczytPosnet, DiscountedReceiptsReachTheHistoryAtTheValuesPaid) {
    // 2 x 3.33 and 0.250 kg x 25.90 (6.48) with 1.00 off (0.51 and 0.49)
    // and a bottle; then 1 x 3.33 with a card and 0.33 off.
    kasa_->sprzedaj({{{201, 2000}, {202, 250}}, {{2, 1000}}, 100, "", "2026-03-10 10:20"});
    kasa_->sprzedaj({{{201, 1000}}, {}, 33, "9900000001234", "2026-03-10 11:05"});
    kasa_->raport_dobowy("2026-03-10");
    {
        sys::FrozenClock zegar({{2026, 3, 10}, 21, 0, 0, 0});
        czytaj_sklepy("{Enter}");
    }
    auto h = rekordy("HISTORIA");
    ASSERT_EQ(h.size(), 4u);
    std::multiset<std::string> linie;
    for (auto& l : h)
        linie.insert(l["PARAGON"] + "/" + l["PLU"] + "/" + l["ILOSC"] + "/" + l["WARTOSC"] + "/" + l["RABAT"] + "/" +
                     l["BEZ_RABATU"] + "/" + l["KARTA"]);
    EXPECT_EQ(linie, (std::multiset<std::string>{"1/201/2.000/6.15/0.51/3.33/R", "1/202/0.250/5.99/0.49/25.90/R",
                                                 "1/203/1.000/0.50/0.00/0.50/R", "2/201/1.000/3.00/0.33/3.33/*"}));
    EXPECT_EQ(suma("HISTORIA", "WARTOSC"), *core::Decimal::parse("15.64"));
    EXPECT_EQ(suma("HISTORIA", "RABAT"), *core::Decimal::parse("1.33"));

    auto rn = rekordy("RABAT_NR");
    ASSERT_EQ(rn.size(), 1u);
    EXPECT_EQ(rn[0]["WARTOSC"], "12.64");
    EXPECT_EQ(rn[0]["RABAT_KW"], "1.00");
    EXPECT_EQ(rekordy("RABATY").size(), 3u);
    auto kn = rekordy("KARTY_NR");
    ASSERT_EQ(kn.size(), 1u);
    EXPECT_EQ(kn[0]["NUMER"], "9900000001234");
    EXPECT_EQ(kn[0]["WARTOSC"], "3.00");
    EXPECT_EQ(kn[0]["RABAT_KW"], "0.33");

    // Stock and turnover go by the quantities at the register's prices.
    EXPECT_EQ(ilosck2(201), "-3.000");
    EXPECT_EQ(ilosck2(202), "-0.250");

    // The hours hold the goods paid for; the card sales their value.
    auto g = rekordy("GODZINY");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0]["GODZINA_10"], "12.14");
    EXPECT_EQ(g[0]["GODZINA_11"], "3.00");
    EXPECT_EQ(g[0]["KARTY"], "3.00");
    EXPECT_EQ(g[0]["ILE_KART"], "1");
    // The register's fiscal total of the day equals the goods in the history.
    auto r = rekordy("RAP_FISK");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["WARTOSC"], "15.14");
}

// A register that answers with another number: the read fails, the
// connection is closed, and nothing is read or imported.
TEST_F(ZirezuOdczytPosnet, ARegisterThatFailsStopsTheShopsReading) {
    kasa_->numer = "3";
    kasa_->sprzedaj({{{201, 1000}}, {}, 0, "", "2026-03-10 10:20"});
    sys::FrozenClock zegar({{2026, 3, 10}, 12, 0, 0, 0});
    klawisze().parse("{Enter}");
    wykonaj(podmenu(2), 2);
    EXPECT_EQ(sim_->otwarte(), 0);
    EXPECT_TRUE(rekordy("HISTORIA").empty());
    EXPECT_EQ(ilosck2(201), "");
    EXPECT_FALSE(fs::exists(dir_ / "S_1/ODCZYTY/Z_KASYP.1"));
}

// Submenu 2 item 14, the continuous reading, on a shop reached over the
// network from a station without a modem record: the period is asked and
// kept in CZESTO.QL; when it has passed, the registers are read quietly and
// the readout handed to KORVEL (the real program, which runs on its own
// while the monitor waits); the next reading is announced one period after
// the end of the last, in the marker this station holds meanwhile and the
// other stations read; at the next pass the rows show what KORVEL brought
// in, a receipt sold later after the pass that follows its reading; F10
// ends and the marker goes. A pass whose reading brings nothing new (the
// register hands its whole buffer over again) leaves the rows as they were,
// whenever its KORVEL ends.
TEST_F(ZirezuOdczytPosnet, TheContinuousReadingThroughTheMenu) {
    auto& r = core::rs();
    r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
    core::zbuduj_tab_s();
    core::oznacz_lacznosc(0);
    r.CZYNNE_ZIREZU = r.TAB_S;  // as the start-up lists the shops with a link
    const std::string korvel = peldar::testing::built("programs/korvel/korvel");
    ::setenv("TORVA_KORVEL", korvel.c_str(), 1);
    store::Chain siec;
    siec.shops = {{1}};
    store::create_table(dir_, *store::find_table(store::Home::Root, "PARAMETR"), siec);
    // KORVEL runs on the real date, months after the receipts' day: the
    // history keeps its lines as long as the tree says, so that KORVEL does
    // not clear them away as too old.
    pisz(dir_ / "CZAS_PAR.QL", "36500");
    kasa_->sprzedaj({{{201, 2000}, {202, 250}}, {{2, 1000}}, 0, "", "2026-03-10 10:20"});
    sys::FrozenClock zegar({{2026, 3, 10}, 12, 0, 0, 0});
    // KORVEL runs in real time beside the frozen clock of this process: the
    // one a pass started has ended before the next pass, and before the
    // tables are read. The rows are looked at only after a pass whose KORVEL
    // has nothing new to bring.
    auto czekaj_na_korvel = [&] {
        ASSERT_TRUE(peldar::testing::eventually([&] { return peldar::testing::running_in(dir_, korvel).empty(); }));
    };
    std::vector<std::string> e;
    auto z = [&] { e.push_back(ekran()); };
    std::string znacznik, odczyt_po_pierwszym, odczyt_po_czterech_minutach;
    const fs::path odczyt = dir_ / "S_1/ODCZYTY/Z_KASYP.1";
    bool trzymany = false;
    std::optional<statistics::Znacznik> widziany;
    klawisze().then(z);
    klawisze().parse("5{Enter}").then(z);
    klawisze().parse("{wait 301000}").then(z);  // the first pass
    klawisze().then([&] {
        std::ifstream f(dir_ / "_TEST1.AKT", std::ios::binary);
        znacznik = std::string(std::istreambuf_iterator<char>(f), {});
        trzymany = sys::is_held(dir_ / "_TEST1.AKT");
        widziany = statistics::odczyt_innej_stacji();
        odczyt_po_pierwszym = czytaj(odczyt);
        czekaj_na_korvel();
    });
    klawisze().parse("{wait 240000}").then(z).then([&] { odczyt_po_czterech_minutach = czytaj(odczyt); });
    klawisze().parse("{wait 61000}").then(z);  // the second: nothing new
    klawisze().then([&] {
        czekaj_na_korvel();
        kasa_->sprzedaj({{{201, 1000}}, {{2, -1000}}, 0, "", "2026-03-10 11:05"});
    });
    klawisze().parse("{wait 300000}").then(z);  // the third reads the receipt
    klawisze().then([&] { czekaj_na_korvel(); });
    klawisze().parse("{wait 300000}").then(z);  // the fourth shows it
    klawisze().parse("{F10}");
    wykonaj(podmenu(2), 14);
    ::unsetenv("TORVA_KORVEL");
    czekaj_na_korvel();
    EXPECT_TRUE(klawisze().empty()) << ekran();
    ASSERT_EQ(e.size(), 7u);
    EXPECT_NE(e[0].find("STAŁE ODCZYTY SPRZEDAŻY"), std::string::npos) << e[0];
    EXPECT_EQ(czytaj(dir_ / "CZESTO.QL"), "5");
    // Before the first reading: nothing today.
    EXPECT_NE(e[1].find(" JEDEN              │          │"), std::string::npos) << e[1];
    EXPECT_NE(e[2].find("Następny odczyt"), std::string::npos) << e[2];
    EXPECT_NE(e[2].find("o 12:10:0"), std::string::npos) << e[2];
    EXPECT_EQ(znacznik.substr(0, 14), "TEST1   12:10:") << znacznik;
    EXPECT_TRUE(trzymany);
    ASSERT_TRUE(widziany);
    EXPECT_EQ(widziany->stacja, "TEST1");
    // Four minutes on: no pass yet, nothing more read from the register.
    // Past the period: the first receipt's goods 6.66 + 6.48 of one customer
    // at 10:20 (the bottle is no sale), then the next reading announced, and
    // the one after.
    EXPECT_FALSE(odczyt_po_pierwszym.empty());
    EXPECT_EQ(odczyt_po_czterech_minutach, odczyt_po_pierwszym);
    EXPECT_NE(e[3].find("o 12:10:0"), std::string::npos) << e[3];
    EXPECT_NE(e[4].find(" JEDEN              │     13.14│        │        │     1 │  13.14│10:20"), std::string::npos) << e[4];
    EXPECT_NE(e[4].find("o 12:15:0"), std::string::npos) << e[4];
    EXPECT_NE(e[5].find("o 12:20:0"), std::string::npos) << e[5];
    // The second receipt, 3.33 of a second customer at 11:05.
    EXPECT_NE(e[6].find(" JEDEN              │     16.47│        │        │     2 │   8.24│11:05"), std::string::npos) << e[6];
    EXPECT_NE(e[6].find("o 12:25:"), std::string::npos) << e[6];
    EXPECT_FALSE(fs::exists(dir_ / "_TEST1.AKT"));
    // Every pass read the register's whole buffer again: each receipt is
    // stored and taken off stock once.
    EXPECT_EQ(suma("HISTORIA", "WARTOSC"), *core::Decimal::parse("16.47"));
    EXPECT_EQ(ilosck2(201), "-3.000");
}

// A day of a Posnet register verified against its readout file (submenu 2
// item 21): the history took a discounted receipt and a card receipt each
// without a goods line; the verification gives them their lines from the
// file, assembled as the import assembles them, and the goods cards, the
// turnover, the discount and card records and the hourly sales end as one
// import of the whole file leaves them. A receipt with a goods number no
// card has is reported and ends the reading; a second run changes nothing.
TEST_F(ZirezuOdczytPosnet, ADayVerifiedAgainstTheRegistersFile) {
    kasa_->plu[999] = {"NOWY", "5900000999", "100", 1, 1, 0, 0, 0};
    kasa_->sprzedaj({{{201, 2000}, {202, 250}}, {{2, 1000}}, 100, "", "2026-03-10 10:20"});
    kasa_->sprzedaj({{{201, 1000}, {202, 1000}}, {}, 33, "9900000001234", "2026-03-10 11:05"});
    kasa_->sprzedaj({{{999, 1000}}, {}, 0, "", "2026-03-10 11:30"});
    kasa_->sprzedaj({{{201, 1000}}, {}, 0, "", "2026-03-10 11:40"});
    sys::FrozenClock zegar({{2026, 3, 10}, 21, 0, 0, 0});
    devices::ustaw_import_odczytow([](const std::string&) {});
    czytaj_sklepy("{Enter}");
    const fs::path plik = dir_ / "S_1/ODCZYTY/Z_KASYP.1";
    const std::string caly = czytaj(plik);

    // The import had the file without the goods lines of 202.
    std::string bez_202;
    for (std::size_t p = 0; p < caly.size();) {
        const std::size_t k = caly.find('\n', p) + 1;
        const std::string l = caly.substr(p, k - p);
        if (l.rfind("$0\t10\t202\t", 0) != 0) bez_202 += l;
        p = k;
    }
    ASSERT_NE(bez_202, caly);
    pisz(plik, bez_202);
    ASSERT_TRUE(sales::ODCZYT2_PLIKOW("1").ok());
    ASSERT_EQ(rekordy("HISTORIA").size(), 3u);
    EXPECT_EQ(ilosck2(202), "");
    pisz(plik, caly);
    stanowisko("LJ");  // the right to verify receipts

    auto stan = [&] {
        std::string s;
        for (auto& l : rekordy("HISTORIA"))
            if (l["ILOSC"] != "0.000")
                s += l["PARAGON"] + "/" + l["PLU"] + "/" + l["ILOSC"] + "/" + l["WARTOSC"] + "/" + l["RABAT"] + "/" +
                     l["KARTA"] + ";";
        s += "\nstock " + ilosck2(201) + " " + ilosck2(202) + " " + ilosck2(203) + "\nturnover";
        for (auto& o : rekordy("OB1")) s += " " + o["KOD"] + ":" + o["ILOSC"] + "@" + o["CENA_D"];
        s += "\ndiscounts";
        for (auto& r : rekordy("RABAT_NR")) s += " " + r["WARTOSC"] + "/" + r["RABAT_KW"];
        s += " lines " + std::to_string(rekordy("RABATY").size()) + "\ncards";
        for (auto& r : rekordy("KARTY_NR")) s += " " + r["NUMER"] + ":" + r["WARTOSC"] + "/" + r["RABAT_KW"];
        s += " lines " + suma("KARTY", "WARTOSC").text() + "\nhours";
        for (auto& g : rekordy("GODZINY"))
            s += " " + g["GODZINA_10"] + "/" + g["KLIENCI_10"] + " " + g["GODZINA_11"] + "/" + g["KLIENCI_11"] + " " +
                 g["KARTY"] + "/" + g["ILE_KART"];
        return s;
    };
    // The shop, today's date, then the message.
    klawisze().parse("{Enter}{Enter}{wait 1}");
    klawisze().then([&] { EXPECT_TRUE(widac("BRAK KARTOTEKI DLA KODU.QL:999")) << ekran(); });
    klawisze().parse("{Enter}");
    wykonaj(podmenu(2), 21);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    const std::string po = stan();
    EXPECT_EQ(po,
              "1/201/2.000/6.15/0.51/R;1/202/0.250/5.99/0.49/R;1/203/1.000/0.50/0.00/R;"
              "2/201/1.000/3.29/0.04/*;2/202/1.000/25.61/0.29/*;\n"
              "stock -3.000 -1.250 -1.000\n"
              "turnover 201:3.000@3.33 203:1.000@0.50 202:1.250@25.90\n"
              "discounts 12.64/1.00 lines 3\n"
              "cards 9900000001234:28.90/0.33 lines 28.90\n"
              "hours 12.14/1 28.90/1 28.90/1");

    klawisze().parse("{Enter}{Enter}{wait 1}{Enter}");
    wykonaj(podmenu(2), 21);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(stan(), po);
    // Receipt 4, after the one the goods cards lack, stayed out.
    EXPECT_EQ(ilosck2(201), "-3.000");
}

}  // namespace
}  // namespace torva::zirezu::testing
