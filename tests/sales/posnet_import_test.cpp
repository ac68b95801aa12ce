// The Posnet readout import: receipts gathered up to their end record,
// goods before packaging, the discount spread over the lines with its
// rounding remainder on the last, the fiscal reports, a receipt of today
// with an unknown goods number, and entries that do not fit; a run killed
// between its writes.
#include "tests/sales/import_fixture.h"

#include "sys/fault.h"
#include "tests/tree_check/tree_check.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include "sys/mazovia.h"

#include <fstream>

namespace torva::sales::testing {
namespace {

std::string opakowanie(int typ, int numer, long ilosc_tys, long wartosc) {
    return linia_posnet(typ, {"", core::pad_left(std::to_string(numer), 5), std::to_string(ilosc_tys),
                        std::to_string(wartosc)});
}
std::string rabat(long grosze, const std::string& karta = "") {
    return linia_posnet(21, {"", "", "", std::to_string(grosze), karta});
}
std::string raport(const char* data, int nr, int paragony, std::vector<long> kwoty) {
    std::vector<std::string> p = {data, std::to_string(nr), std::to_string(paragony), ""};
    for (long k : kwoty) p.push_back(std::to_string(k));
    return linia_posnet(16, p);
}

class PosnetImport : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        kasy({{1, "P"}, {2, "P"}});
        towary({{201, "3.33"}, {202, "4.00", "5900000000202"}, {203, "0.50", "5900000000203", "O", "0", "ZW"}});
    }
};

// Entries and end records whose fields are not what a register writes are
// refused and named in BLEDY/ODCZYT.LOG: a bad end record drops its receipt,
// a bad entry leaves the rest of its receipt to be stored; the receipts
// after them go in. The stock counts only what was stored.
TEST_F(PosnetImport, BadEntriesAndEndRecordsAreRefusedAndNamed) {
    const Decimal przed201 = ilosck2(201), przed202 = ilosck2(202);
    dopisz_linie("Z_KASYP.1", {towar(201, 0, "333", 1000, 333), koniec(1, "2024-13-45 10:20"),  // no date
                               towar(201, 0, "333", 1000, 333), koniec(2, "2024-03-15 25:61"),  // no time
                               towar(201, 9, "333", 1000, 333), towar(202, 0, "400", 1000, 400),
                               koniec(3, "2024-03-15 10:30"),                                    // VAT 9 refused
                               linia_posnet(10, {"  2O1", "0", "", "333", "1000", "333"}),
                               towar(202, 0, "400", 2000, 800), koniec(4, "2024-03-15 10:40"),  // goods "2O1"
                               linia_posnet(10, {"  201", "0", "", "333", "1 000", "333"}),
                               koniec(5, "2024-03-15 10:50"),                                    // quantity
                               towar(201, 0, "333", 3000, 999), koniec(6, "2024-03-15 11:00")});
    const WynikOdczytu w = importuj();
    ASSERT_TRUE(w.ok()) << opis(w);
    std::vector<std::string> paragony;
    for (auto& r : rekordy("HISTORIA")) paragony.push_back(r["PARAGON"] + ":" + r["PLU"]);
    EXPECT_EQ(paragony, (std::vector<std::string>{"3:202", "4:202", "6:201"}));
    EXPECT_EQ(ilosck2(201), przed201 - *Decimal::parse("3"));
    EXPECT_EQ(ilosck2(202), przed202 - *Decimal::parse("3"));
    std::ifstream f(dir_ / "S_1" / "BLEDY" / "ODCZYT.LOG", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(f)), {});
    for (const char* t : {"błędna data, linia pominięta: $0\t19", "błędny czas, linia pominięta: $0\t19",
                          "błędny indeks stawki VAT, linia pominięta: $0\t10\t  201\t9",
                          "błędny numer towaru, linia pominięta: $0\t10\t  2O1", "błędne liczby"})
        EXPECT_NE(log.find(text::utf8_to_mazovia(t)), std::string::npos) << t << "\n" << log;
    EXPECT_EQ(w.uwagi.size(), 5u);
}

TEST_F(PosnetImport, AReceiptIsStoredAtItsEndGoodsBeforePackaging) {
    dopisz_linie("Z_KASYP.1", {opakowanie(0, 203, 2000, 100), towar(201, 0, " ", 2000, 666),
                               towar(202, 4, "400", 1500, 600), koniec(12345, "2024-03-15 10:20", 12345),
                               raport("2024-03-15", 17, 1, {600, 666, 0, 0, 100})});
    const WynikOdczytu w = importuj();
    ASSERT_TRUE(w.ok()) << opis(w);
    auto h = rekordy("HISTORIA");
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0]["PLU"], "201");
    EXPECT_EQ(h[0]["POZYCJA"], "1");
    EXPECT_EQ(h[0]["VAT"], "23");     // index 0: the first label
    EXPECT_EQ(h[0]["CENA"], "3.33");  // no price on the line: the card's makes the value
    EXPECT_EQ(h[0]["ILOSC"], "2.000");
    EXPECT_EQ(h[0]["PARAGON"], "2345");
    EXPECT_EQ(h[0]["FISKALNY"], "****");
    EXPECT_EQ(h[0]["GODZINA"], "1020");
    EXPECT_EQ(h[1]["VAT"], "ZW");     // index 4
    EXPECT_EQ(h[1]["CENA"], "4.00");
    EXPECT_EQ(h[2]["POZYCJA"], "3");  // the packaging last
    EXPECT_EQ(h[2]["STER"], "O");
    EXPECT_EQ(h[2]["VAT"], "ZW");     // the card's
    EXPECT_EQ(ilosck2(201), *Decimal::parse("-2"));
    EXPECT_EQ(ilosck2(203), *Decimal::parse("-2"));

    auto r = rekordy("RAP_FISK");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["DATA"], "20240315");
    EXPECT_EQ(r[0]["KASA"], "1");
    EXPECT_EQ(r[0]["NR_RAP"], "17");
    EXPECT_EQ(r[0]["REKORD"], "68");
    EXPECT_EQ(r[0]["WARTOSC"], "13.66");
    EXPECT_EQ(r[0]["GENER"], "2");

    auto g = rekordy("GODZINY");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0]["GODZINA_10"], "12.66");
    EXPECT_EQ(g[0]["KLIENCI_10"], "1");

    // Again, and with the file grown by a receipt: each once.
    dopisz_linie("Z_KASYP.1", {towar(202, 1, "400", 1000, 400), koniec(12346, "2024-03-15 10:30")});
    ASSERT_TRUE(importuj().ok());
    ASSERT_TRUE(importuj().ok());
    EXPECT_EQ(rekordy("HISTORIA").size(), 4u);
    EXPECT_EQ(rekordy("RAP_FISK").size(), 1u);
    EXPECT_EQ(ilosck2(202), *Decimal::parse("-2.5"));
}

// The register hands its whole buffer over at every read: the same receipt
// appended again (with a later read time) is stored once; a new receipt
// after it still comes in.
TEST_F(PosnetImport, AReceiptReadFromTheRegisterAgainIsStoredOnce) {
    auto paragon = [](const char* czas_odczytu, int nr, const char* kiedy) {
        std::vector<std::string> l = {towar(201, 0, "333", 2000, 666), koniec(nr, kiedy)};
        for (auto& x : l) x.replace(x.size() - 8, 8, czas_odczytu);
        return l;
    };
    dopisz_linie("Z_KASYP.1", paragon("12:00:00", 1, "2024-03-15 10:20"));
    ASSERT_TRUE(importuj().ok());
    dopisz_linie("Z_KASYP.1", paragon("12:30:00", 1, "2024-03-15 10:20"));
    dopisz_linie("Z_KASYP.1", paragon("12:30:00", 2, "2024-03-15 12:10"));
    ASSERT_TRUE(importuj().ok());
    std::multiset<std::string> zapisane;
    for (auto& l : rekordy("HISTORIA")) zapisane.insert(l["PARAGON"] + "/" + l["WARTOSC"]);
    EXPECT_EQ(zapisane, (std::multiset<std::string>{"1/6.66", "2/6.66"}));
    EXPECT_EQ(ilosck2(201), *Decimal::parse("-4"));
}

TEST_F(PosnetImport, TheDiscountRemainderGoesToTheLastLine) {
    // Three lines of 3.33 sold for 3.00 each and a receipt discount of 1.00:
    // 0.33 + 0.33 + 0.34.
    dopisz_linie("Z_KASYP.1", {towar(201, 0, "300", 1000, 300), towar(201, 0, "300", 1000, 300),
                               towar(201, 0, "300", 1000, 300), rabat(-100), koniec(7, "2024-03-15 12:00")});
    ASSERT_TRUE(importuj().ok());
    auto h = rekordy("HISTORIA");
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0]["RABAT"], "0.33");
    EXPECT_EQ(h[1]["RABAT"], "0.33");
    EXPECT_EQ(h[2]["RABAT"], "0.34");
    for (auto& l : h) {
        EXPECT_EQ(l["BEZ_RABATU"], "3.33");
        EXPECT_EQ(l["KARTA"], "R");
    }
    auto rn = rekordy("RABAT_NR");
    ASSERT_EQ(rn.size(), 1u);
    EXPECT_EQ(rn[0]["RABAT_KW"], "1.00");
    EXPECT_EQ(rn[0]["WARTOSC"], "9.00");
    EXPECT_EQ(rekordy("RABATY").size(), 3u);
}

TEST_F(PosnetImport, AnUnknownGoodsNumberTodayStopsItsOwnRegisterOnly) {
    dopisz_linie("Z_KASYP.1", {towar(201, 0, "333", 1000, 333), koniec(1, "2024-03-15 09:00"),
                               towar(999, 0, "100", 1000, 100), koniec(2, "2024-03-15 09:10"),
                               towar(202, 0, "400", 1000, 400), koniec(3, "2024-03-15 09:20")});
    dopisz_linie("Z_KASYP.2", {towar(202, 0, "400", 1000, 400), koniec(1, "2024-03-15 09:05"),
                               towar(999, 0, "100", 1000, 100), koniec(2, "2024-03-14 19:05")});
    WynikOdczytu w = importuj();
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(read(dir_ / "BRAK_KAR.QL"), "9991");
    ASSERT_EQ(w.uwagi.size(), 1u);
    EXPECT_NE(w.uwagi[0].find("kasa 1"), std::string::npos);
    std::multiset<std::string> zapisane;
    for (auto& l : rekordy("HISTORIA")) zapisane.insert(l["KASA"] + "/" + l["PARAGON"] + "/" + l["PLU"]);
    // Register 1 stopped at receipt 2; register 2 went on, and its receipt
    // of yesterday with the unknown number is stored without codes.
    EXPECT_EQ(zapisane, (std::multiset<std::string>{"1/1/201", "2/1/202", "2/2/"}));
    EXPECT_NE(read(dir_ / "S_1" / "BLEDY" / "ODCZYT.LOG").find("999"), std::string::npos);

    // Once the card is there, the stopped receipts follow.
    towary({{999, "1.00"}});
    ASSERT_TRUE(importuj().ok());
    zapisane.clear();
    for (auto& l : rekordy("HISTORIA")) zapisane.insert(l["KASA"] + "/" + l["PARAGON"] + "/" + l["PLU"]);
    EXPECT_EQ(zapisane, (std::multiset<std::string>{"1/1/201", "1/2/999", "1/3/202", "2/1/202", "2/2/"}));
}

TEST_F(PosnetImport, EntriesThatDoNotFitAreLeftOutAndLogged) {
    dopisz_linie("Z_KASYP.1", {towar(201, 0, "333", 100000000, 333), towar(202, 0, "400", 1000, 400),
                               koniec(1, "2024-03-15 09:00")});
    WynikOdczytu w = importuj();
    ASSERT_TRUE(w.ok());
    auto h = rekordy("HISTORIA");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0]["PLU"], "202");
    EXPECT_EQ(h[0]["POZYCJA"], "1");
    ASSERT_EQ(w.uwagi.size(), 1u);
    EXPECT_NE(opis(w).find("1"), std::string::npos);
    EXPECT_NE(read(dir_ / "S_1" / "BLEDY" / "ODCZYT.LOG").find("100000000"), std::string::npos);
}

std::string g_punkt_posnet_import;
int g_ktory_posnet_import = 0;
void zabij_w_punkcie_posnet_import(std::string_view punkt, const std::filesystem::path&) {
    if (punkt == g_punkt_posnet_import && --g_ktory_posnet_import == 0) ::kill(::getpid(), SIGKILL);
}

// Two Posnet registers, a card receipt with a discount and a fiscal report
// each, the import killed (SIGKILL) at points between its writes and run
// again: the tables come out as one uninterrupted run leaves them.
TEST_F(PosnetImport, AKilledRunLeavesWhatAnUninterruptedOneDoes) {
    for (const char* plik : {"Z_KASYP.1", "Z_KASYP.2"})
        dopisz_linie(plik, {towar(201, 0, " ", 2000, 666), towar(202, 4, "400", 1500, 600), rabat(100, "2900000123456"),
                            koniec(12, "2024-03-15 10:20"), towar(202, 4, "400", 1000, 400),
                            koniec(13, "2024-03-15 10:40"), raport("2024-03-15", 17, 2, {1000, 666, 0, 0, 0})});
    auto stan = [&] {
        std::map<std::string, std::vector<std::map<std::string, std::string>>> s;
        for (const char* t : {"HISTORIA", "MA1", "OB1", "GODZINY", "KARTY", "KARTY_NR", "RAP_FISK", "RABATY", "RABAT_NR"})
            s[t] = rekordy(t);
        return s;
    };
    const std::filesystem::path wzor = dir_.parent_path() / (dir_.filename().string() + "_wzor");
    std::filesystem::copy(dir_, wzor, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(importuj().ok());
    core::nowe_obszary();
    const auto wzorcowy = stan();
    struct Przypadek {
        const char* punkt;
        int ktory;
    };
    for (const Przypadek& p : {Przypadek{"jednostka:zaczeta", 1}, Przypadek{"odczyt:jednostka", 2},
                               Przypadek{"odczyt:zatwierdzony", 1}, Przypadek{"jednostka:przed_usunieciem", 2},
                               Przypadek{"write_whole:before_rename", 1}}) {
        SCOPED_TRACE(std::string(p.punkt) + " #" + std::to_string(p.ktory));
        core::nowe_obszary();
        std::filesystem::current_path(wzor.parent_path());
        std::filesystem::remove_all(dir_);
        std::filesystem::copy(wzor, dir_, std::filesystem::copy_options::recursive);
        std::filesystem::current_path(dir_);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_punkt_posnet_import = p.punkt;
            g_ktory_posnet_import = p.ktory;
            sys::set_fault_hook(&zabij_w_punkcie_posnet_import);
            importuj();
            ::_exit(0);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFSIGNALED(st));
        ASSERT_TRUE(importuj().ok());
        core::nowe_obszary();
        EXPECT_EQ(stan(), wzorcowy);
        core::ZMIENNE(1);
        for (const auto& b : torva::testing::sprawdz_indeksy(dir_ / "S_1")) ADD_FAILURE() << b;
        for (const auto& b : torva::testing::sprawdz_stany(dir_ / "S_1", 1)) ADD_FAILURE() << b;
        for (const auto& b : torva::testing::sprawdz_historie(dir_ / "S_1")) ADD_FAILURE() << b;
    }
    std::filesystem::remove_all(wzor);
}

}  // namespace
}  // namespace torva::sales::testing
