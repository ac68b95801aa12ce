// The ELZAB readout import: what one receipt line writes, the count-once
// guarantee across runs and whatever happened to the file or the history in
// between, receipts spread over runs, the number forms, and the run's status.
#include "tests/sales/import_fixture.h"

#include "console/headless.h"
#include "sales/readout_marker.h"
#include "store/readout_trim.h"
#include "sys/mazovia.h"

#include <csignal>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace torva::sales::testing {
namespace {

class ElzabImport : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        kasy({{1, " "}});
        towary({{101, "2.50"}, {102, "10.00", "5900000000002"}, {103, "0.50", "5900000000003", "O"}});
    }
};

TEST_F(ElzabImport, AReceiptLineReachesHistoryStockTurnoverAndHours) {
    dopisz_linie("Z_KASY.1", {"#1\tCOM1", elzab(12345, 1, 101, "2", 500, "24-03-15", "10:05", 2),
                              elzab(12345, 2, 103, "1", 50, "24-03-15", "10:06", 5),
                              elzab(12345, 3, 999, "1", 300, "24-03-15", "10:06", 1)});
    const WynikOdczytu w = importuj();
    ASSERT_TRUE(w.ok()) << opis(w);
    EXPECT_EQ(w.kasy, 1);
    EXPECT_EQ(w.linie, 3);

    auto h = rekordy("HISTORIA");
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0]["PARAGON"], "2345");
    EXPECT_EQ(h[0]["FISKALNY"], "77");
    EXPECT_EQ(h[0]["DATA"], "20240315");
    EXPECT_EQ(h[0]["GODZINA"], "1005");
    EXPECT_EQ(h[0]["KASA"], "1");
    EXPECT_EQ(h[0]["CENA"], "2.50");
    EXPECT_EQ(h[0]["ILOSC"], "2.000");
    EXPECT_EQ(h[0]["VAT"], "8");   // index 2 of "23:8:0:5:4:ZW"
    EXPECT_EQ(h[0]["KOD"], "5900000000001");
    EXPECT_EQ(h[0]["PLU"], "101");
    // Every line of a receipt carries the time of its first line.
    EXPECT_EQ(h[1]["GODZINA"], "1005");
    EXPECT_EQ(h[1]["STER"], "O");
    EXPECT_EQ(h[1]["VAT"], "ZW");
    // No goods card: stored without codes, nothing else changes.
    EXPECT_EQ(h[2]["KOD"], "");
    EXPECT_EQ(h[2]["PLU"], "");

    EXPECT_EQ(ilosck2(101), *Decimal::parse("-2"));
    EXPECT_EQ(ilosck2(103), *Decimal::parse("-1"));
    auto ob = rekordy("OB1");
    ASSERT_EQ(ob.size(), 2u);
    EXPECT_EQ(ob[0]["RO"], "r");
    EXPECT_EQ(ob[0]["TRESC"], "VEDUV");
    EXPECT_EQ(ob[0]["DOWOD"], "1");
    EXPECT_EQ(ob[0]["CENA_D"], "2.50");
    EXPECT_EQ(ob[0]["ILOSC"], "2.000");
    EXPECT_EQ(ob[0]["KOD_K"], "5900000000001");
    EXPECT_EQ(ob[0]["STAN"], "-2.000");

    // Goods 5.00 + 3.00 without the deposit, one customer, at 10.
    auto g = rekordy("GODZINY");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0]["GODZINA_10"], "8.00");
    EXPECT_EQ(g[0]["KLIENCI_10"], "1");
    EXPECT_EQ(g[0]["GODZINA_24"], "8.00");
    EXPECT_EQ(g[0]["KLIENCI_24"], "1");
    EXPECT_EQ(g[0]["GODZINA"], "1005");
}

TEST_F(ElzabImport, NumbersPricesAndSigns) {
    struct Przypadek {
        const char* nazwa;
        std::string linia;
        std::map<std::string, std::string> oczekiwane;
    };
    const Przypadek przypadki[] = {
        {"receipt 12345 keeps its last four digits, fiscal 12345 does not fit",
         elzab(12345, 1, 101, "1", 250, "24-03-15", "09:00", 1, -1, false, 12345),
         {{"PARAGON", "2345"}, {"FISKALNY", "****"}}},
        {"a short receipt number is right-aligned", elzab(7, 1, 101, "1", 250, "24-03-15", "09:01", 1),
         {{"PARAGON", "7"}, {"FISKALNY", "77"}}},
        {"a discount: the price before it and the difference",
         elzab(8, 1, 102, "2", 1800, "24-03-15", "09:02", 1, 2000),
         {{"CENA", "9.00"}, {"RABAT", "2.00"}, {"BEZ_RABATU", "10.00"}, {"WARTOSC", "18.00"}, {"KARTA", "R"}}},
        {"a negative line", elzab(9, 1, 101, "1", 250, "24-03-15", "09:03", 1, -1, true),
         {{"ILOSC", "-1.000"}, {"WARTOSC", "-2.50"}, {"CENA", "2.50"}}},
        {"a negative value on a positive quantity is stored with a negative quantity",
         elzab(10, 1, 101, "1", -250, "24-03-15", "09:04", 1),
         {{"ILOSC", "-1.000"}, {"WARTOSC", "-2.50"}}},
        {"VAT indexes 5 and 7 are exempt", elzab(11, 1, 101, "1", 250, "24-03-15", "09:05", 7), {{"VAT", "ZW"}}},
    };
    for (const auto& p : przypadki) dopisz_linie("Z_KASY.1", {p.linia});
    ASSERT_TRUE(importuj().ok());
    auto h = rekordy("HISTORIA");
    ASSERT_EQ(h.size(), std::size(przypadki));
    for (std::size_t i = 0; i < h.size(); ++i)
        for (auto& [pole, wartosc] : przypadki[i].oczekiwane)
            EXPECT_EQ(h[i][pole], wartosc) << przypadki[i].nazwa << ": " << pole;
}

// Outside numbers that do not fit: a number too long for any field, or one
// that does not fit its field of the history, leaves its line out whole (no
// history record, not even a deleted one, no stock, turnover or hourly sum)
// and the log names the line and the reason. The fields by hand: ILOSC
// N(9,3) holds at most "99999.999", CENA N(9,2) "999999.99"; a value of
// 1234567890.12 on one piece makes the price that large.
TEST_F(ElzabImport, NumbersThatDoNotFitTheirFieldWriteNothing) {
    struct Przypadek {
        const char* nazwa;
        std::string linia;
        const char* powod;  // in the log (UTF-8)
    };
    const std::string dlugie31(31, '7'), dlugie40 = "1" + std::string(39, '0');
    const Przypadek przypadki[] = {
        {"a quantity of 31 digits", elzab(21, 1, 101, dlugie31.c_str(), 250, "24-03-15", "09:00"),
         "liczba zbyt długa w polu ilości"},
        {"a value of 40 digits",
         "$0\t22\t77\t1\t0\t101\t3\t" + dlugie40 + "\t24-03-15\t09:01\t1\t\t\t" + dlugie40,
         "liczba zbyt długa w polu wartości"},
        {"a quantity wider than ILOSC", elzab(23, 1, 101, "-999999999", 250, "24-03-15", "09:02"),
         "nie mieści się w polu HISTORIA.ILOSC"},
        {"a value whose price is wider than CENA", elzab(24, 1, 101, "1", 123456789012L, "24-03-15", "09:03"),
         "nie mieści się w polu HISTORIA.CENA"},
    };
    for (const auto& p : przypadki) dopisz_linie("Z_KASY.1", {p.linia});
    dopisz_linie("Z_KASY.1", {elzab(25, 1, 101, "1", 250, "24-03-15", "09:04")});
    const WynikOdczytu w = importuj();
    ASSERT_TRUE(w.ok()) << opis(w);
    EXPECT_EQ(w.linie, 1);
    EXPECT_EQ(w.uwagi.size(), std::size(przypadki));
    {
        auto o = xbase::Table::open(tabela("HISTORIA"), {.shared = true, .read_only = true});
        EXPECT_EQ(o.table->record_count(), 1u) << "only the good line, no record of a refused one";
    }
    EXPECT_EQ(rekordy("HISTORIA")[0]["PARAGON"], "25");
    EXPECT_EQ(ilosck2(101), *Decimal::parse("-1"));
    ASSERT_EQ(rekordy("OB1").size(), 1u);
    EXPECT_EQ(rekordy("OB1")[0]["ILOSC"], "1.000");
    ASSERT_EQ(rekordy("GODZINY").size(), 1u);
    EXPECT_EQ(rekordy("GODZINY")[0]["GODZINA_24"], "2.50");

    std::ifstream f(dir_ / "S_1" / "BLEDY" / "ODCZYT.LOG", std::ios::binary);
    const std::string log = text::mazovia_to_utf8(std::string((std::istreambuf_iterator<char>(f)), {}));
    for (const auto& p : przypadki) {
        const std::size_t i = log.find(p.powod);
        ASSERT_NE(i, std::string::npos) << p.nazwa << "\n" << log;
        // The reason's log line names the line (its receipt number).
        const std::string wiersz = log.substr(i, log.find('\n', i) - i);
        const std::string paragon = std::to_string(21 + (&p - przypadki));
        EXPECT_NE(wiersz.find(paragon), std::string::npos) << p.nazwa << ": " << wiersz;
    }
}

// Whatever happens between two runs, each line of the file reaches the
// stock and the turnover once.
TEST_F(ElzabImport, EveryLineCountsOnce) {
    const std::vector<std::string> dzien1 = {elzab(1, 1, 101, "1", 250, "24-03-01", "10:00"),
                                             elzab(1, 2, 102, "1", 1000, "24-03-01", "10:00"),
                                             elzab(2, 1, 101, "3", 750, "24-03-01", "11:00")};
    const std::vector<std::string> dzien2 = {elzab(3, 1, 101, "2", 500, "24-03-15", "12:00")};
    struct Przypadek {
        const char* nazwa;
        std::function<void()> miedzy;  // what happens after the first run
        const char* sprzedane_101;     // what the card's counter and the turnover say at the end
        std::size_t linie_historii;
    };
    const Przypadek przypadki[] = {
        {"the same file again", [] {}, "4", 3},
        {"the file grew", [&] { dopisz_linie("Z_KASY.1", dzien2); }, "6", 4},
        {"the history lost its old days",
         [&] {
             auto t = xbase::Table::open(tabela("HISTORIA"), {.shared = false}).table;
             for (std::uint32_t i = 1; i <= t->record_count(); ++i) {
                 t->go(i);
                 t->delete_record();
             }
             t->pack();
         },
         "4", 0},
        {"the readout trim rewrote the file",
         [&] {
             dopisz_linie("Z_KASY.1", dzien2);
             ASSERT_TRUE(importuj().ok());
             const std::filesystem::path plik = dir_ / "S_1" / "ODCZYTY" / "Z_KASY.1";
             auto widok = [&](std::string_view l) { return linia_wczytana(plik, l); };
             ASSERT_EQ(store::trim_readout_file(plik, sys::Date{2024, 3, 10}, widok), store::TrimOutcome::Trimmed);
         },
         "6", 4},
        {"the merge made the file anew, empty, and a new line came",
         [&] {
             write(dir_ / "S_1" / "ODCZYTY" / "Z_KASY.1", "");
             dopisz_linie("Z_KASY.1", dzien2);
         },
         "6", 4},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        dopisz_linie("Z_KASY.1", dzien1);
        ASSERT_TRUE(importuj().ok());
        p.miedzy();
        const WynikOdczytu w = importuj();
        ASSERT_TRUE(w.ok()) << opis(w);
        EXPECT_EQ(ilosck2(101), -*Decimal::parse(p.sprzedane_101));
        Decimal ob(0, 3);
        for (auto& r : rekordy("OB1"))
            if (r["KOD"] == "101") ob += *Decimal::parse(r["ILOSC"]);
        EXPECT_EQ(ob, *Decimal::parse(p.sprzedane_101));
        EXPECT_EQ(rekordy("HISTORIA").size(), p.linie_historii);
    }
}

// A file imported by an earlier version has no marker: the history tells
// where to go on.
TEST_F(ElzabImport, WithoutAMarkerTheHistoryGivesTheResumePoint) {
    dopisz_linie("Z_KASY.1", {elzab(1, 1, 101, "1", 250, "24-03-15", "10:00")});
    ASSERT_TRUE(importuj().ok());
    std::filesystem::remove(plik_znacznika(dir_ / "S_1" / "ODCZYTY" / "Z_KASY.1"));
    dopisz_linie("Z_KASY.1", {elzab(2, 1, 101, "1", 250, "24-03-15", "10:30")});
    ASSERT_TRUE(importuj().ok());
    EXPECT_EQ(ilosck2(101), *Decimal::parse("-2"));
    EXPECT_EQ(rekordy("HISTORIA").size(), 2u);
}

TEST_F(ElzabImport, AReceiptSpreadOverTwoRunsIsOneCustomerAtOneTime) {
    dopisz_linie("Z_KASY.1", {elzab(5, 1, 101, "1", 250, "24-03-15", "10:59")});
    ASSERT_TRUE(importuj().ok());
    dopisz_linie("Z_KASY.1", {elzab(5, 2, 102, "1", 1000, "24-03-15", "11:00"),
                              elzab(6, 1, 102, "1", 1000, "24-03-15", "11:02")});
    ASSERT_TRUE(importuj().ok());
    auto h = rekordy("HISTORIA");
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[1]["GODZINA"], "1059");
    auto g = rekordy("GODZINY");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0]["KLIENCI_10"], "1");
    EXPECT_EQ(g[0]["GODZINA_10"], "12.50");
    EXPECT_EQ(g[0]["KLIENCI_11"], "1");
    EXPECT_EQ(g[0]["KLIENCI_24"], "2");
    EXPECT_EQ(g[0]["GODZINA"], "1102");
}

TEST_F(ElzabImport, ARepeatedLineAmongTheLastFourIsNotStoredAgain) {
    const std::string a = elzab(1, 1, 101, "1", 250, "24-03-15", "10:00");
    const std::string b = elzab(1, 2, 101, "1", 250, "24-03-15", "10:00");
    dopisz_linie("Z_KASY.1", {a, b, a, elzab(2, 1, 101, "1", 250, "24-03-15", "10:01"), b});
    ASSERT_TRUE(importuj().ok());
    EXPECT_EQ(rekordy("HISTORIA").size(), 3u);
    EXPECT_EQ(ilosck2(101), *Decimal::parse("-3"));
}

TEST_F(ElzabImport, OneTurnoverRowPerItemDayAndPrice) {
    dopisz_linie("Z_KASY.1", {elzab(1, 1, 101, "1", 250, "24-03-15", "10:00"),
                              elzab(2, 1, 101, "2", 500, "24-03-15", "10:10"),
                              elzab(3, 1, 101, "1", 300, "24-03-15", "10:20")});
    ASSERT_TRUE(importuj().ok());
    auto ob = rekordy("OB1");
    ASSERT_EQ(ob.size(), 2u);
    std::map<std::string, std::string> ilosci;
    for (auto& r : ob) ilosci[r["CENA_D"]] = r["ILOSC"];
    EXPECT_EQ(ilosci["2.50"], "3.000");
    EXPECT_EQ(ilosci["3.00"], "1.000");
}

// A table that cannot be opened, or the history held by another station,
// stops the run before anything is stored, and the result says so.
TEST_F(ElzabImport, TheRunSaysWhyItStopped) {
    dopisz_linie("Z_KASY.1", {elzab(1, 1, 101, "1", 250, "24-03-15", "10:00")});
    std::filesystem::rename(tabela("RABAT_NR"), dir_ / "S_1" / "RABAT_NR.BAK");
    WynikOdczytu w = importuj();
    EXPECT_EQ(w.stan, StanOdczytu::BrakTabeli);
    EXPECT_NE(w.tabela.find("RABAT_NR"), std::string::npos);
    EXPECT_NE(opis(w).find("RABAT_NR"), std::string::npos);
    std::filesystem::rename(dir_ / "S_1" / "RABAT_NR.BAK", tabela("RABAT_NR"));
    EXPECT_EQ(rekordy("HISTORIA").size(), 0u);

    int rura[2], koniec[2];
    ASSERT_EQ(::pipe(rura), 0);
    ASSERT_EQ(::pipe(koniec), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        auto t = xbase::Table::open(tabela("HISTORIA"), {.shared = true}).table;
        char c = t && t->lock_file() == xbase::LockStatus::Ok ? 'T' : 'N';
        (void)!::write(rura[1], &c, 1);
        (void)!::read(koniec[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(rura[0], &c, 1), 1);
    ASSERT_EQ(c, 'T');
    w = importuj();
    (void)!::write(koniec[1], "k", 1);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(w.stan, StanOdczytu::TabelaZajeta);
    EXPECT_EQ(w.tabela, "HISTORIA");
    EXPECT_EQ(rekordy("HISTORIA").size(), 0u);
    EXPECT_EQ(ilosck2(101), *Decimal::parse("0"));
}

// The goods cards and the turnover are held as whole files while the run
// writes them, so that no other station writes them meanwhile (the run's
// unit of work covers only tables held whole). A station holding a card
// longer than the run waits (5 s) stops the run before it stores anything,
// saying which table; once the card is let go, the next run stores it all.
TEST_F(ElzabImport, CardsAndTurnoverAreHeldWholeOrTheRunWaitsForThem) {
    dopisz_linie("Z_KASY.1", {elzab(11, 1, 101, "2", 500, "24-03-11", "10:05"),
                              elzab(11, 2, 101, "1", 250, "24-03-11", "10:05")});
    auto inny = xbase::Table::open(tabela("MA1"), {.shared = true}).table;
    ASSERT_EQ(inny->lock_record(2), xbase::LockStatus::Ok);
    const Decimal przed = ilosck2(101);
    WynikOdczytu w = importuj();
    EXPECT_EQ(w.stan, StanOdczytu::TabelaZajeta);
    EXPECT_EQ(w.tabela, "MA");
    EXPECT_TRUE(rekordy("HISTORIA").empty());
    EXPECT_EQ(ilosck2(101), przed);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "ODCZYTY" / "OSTATNI.1"));
    inny->unlock_record(2);

    // Could another station lock a card, a turnover row, meanwhile?
    std::vector<bool> karty, obroty;
    core::ustaw_zmiane_stanow([&](const core::OpcjeStanow& o) {
        auto ob = xbase::Table::open(tabela("OB1"), {.shared = true}).table;
        obroty.push_back(ob->lock_record(1) == xbase::LockStatus::Ok);
        karty.push_back(inny->lock_record(1) == xbase::LockStatus::Ok);
        inny->unlock_record(1);
        return stock::ZMIENIAJ_STANY(o);
    });
    w = importuj();
    ASSERT_TRUE(w.ok()) << opis(w);
    EXPECT_EQ(ilosck2(101), przed - *Decimal::parse("3"));
    // The running stock of the item is worked out once, at the run's commit point.
    ASSERT_EQ(karty.size(), 1u);
    EXPECT_FALSE(karty[0]);
    EXPECT_FALSE(obroty[0]);
    // Let go at the end.
    EXPECT_EQ(inny->lock_record(1), xbase::LockStatus::Ok);
    auto ob = xbase::Table::open(tabela("OB1"), {.shared = true}).table;
    EXPECT_EQ(ob->lock_record(1), xbase::LockStatus::Ok);
    inny->close();
    auto r = rekordy("OB1");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["ILOSC"], "3.000");
}

// The progress while a register is imported, as seen when its first
// turnover row is written: ZIREZU's frame at the top left, or the panel at
// the top right with the register's line highlighted on the row the
// caller's progress list gives; both are gone when the run ends.
TEST_F(ElzabImport, TheProgressShowsTheRegisterOnTheRowOfTheProgressList) {
    dopisz_linie("Z_KASY.1", {elzab(1, 1, 101, "1", 250, "24-03-15", "10:05")});
    struct Przypadek {
        const char* co;
        bool panel;
        int wiersz_listy;
        int wiersz;       // where the register's line stands
        int kolumna;
        const char* tekst;
        const char* kolor;
    };
    const Przypadek przypadki[] = {
        {"frame", false, 0, 1, 2, "Aktualizacja obrotów na kasie 1", "W+/B"},
        {"panel, empty list", true, 0, 2, 45, "Zapis danych z kasy 1", "B/W"},
        {"panel, two rows listed", true, 2, 4, 45, "Zapis danych z kasy 1", "B/W"},
        {"panel, a long list keeps the bar free", true, 7, 4, 45, "Zapis danych z kasy 1", "B/W"},
    };
    auto znaki = [](std::string_view t) {
        int n = 0;
        for (unsigned char c : t) n += (c & 0xC0) != 0x80;
        return n;
    };
    for (const Przypadek& p : przypadki) {
        console::HeadlessSession s;
        const std::string przed = s.dump();
        std::string linia, kolor, pasek;
        std::vector<std::string> puste;
        core::ustaw_zmiane_stanow([&](const core::OpcjeStanow& o) {
            linia = s.text(p.wiersz, p.kolumna, znaki(p.tekst));
            kolor = s.colour(p.wiersz, p.kolumna);
            for (int r = 2; r <= 4; ++r)
                if (r != p.wiersz) puste.push_back(s.text(r, 44, 27));
            pasek = s.text(5, 43, 29);
            return stock::ZMIENIAJ_STANY(o);
        });
        // Each case imports the file anew.
        std::filesystem::remove(dir_ / "S_1" / "ODCZYTY" / "OSTATNI.1");
        for (const char* t : {"HISTORIA", "OB1"}) {
            auto o = xbase::Table::open(tabela(t), {.shared = false});
            o.table->zap();
        }
        core::ZMIENNE(1);
        ASSERT_TRUE(ODCZYT2_PLIKOW("1", p.panel, p.wiersz_listy).ok()) << p.co;
        EXPECT_EQ(linia, p.tekst) << p.co;
        EXPECT_EQ(kolor, p.kolor) << p.co;
        if (p.panel) {
            // The panel's other list rows stay blank; the bar is on row 5.
            for (const std::string& r : puste) EXPECT_EQ(r, std::string(27, ' ')) << p.co;
            EXPECT_NE(pasek.find("█"), std::string::npos) << p.co;
        }
        EXPECT_EQ(s.dump(), przed) << p.co;
    }
}

}  // namespace
}  // namespace torva::sales::testing

namespace torva::sales::testing {
namespace {

// The history keeps CZAS_PAR.QL's number of days, 14 at least; the lines
// it lets go are never read in again.
TEST_F(ElzabImport, TheHistoryKeepsItsDays) {
    struct Przypadek {
        const char* nazwa;
        const char* czas_par;  // nullptr: no file
        std::vector<std::string> zostaja;
    } przypadki[] = {
        {"without the file 14 days", nullptr, {"20240301", "20240315"}},
        {"7 keeps 14 days", "7", {"20240301", "20240315"}},
        {"30 keeps 30 days", "30", {"20240214", "20240229", "20240301", "20240315"}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        if (p.czas_par) write(dir_ / "CZAS_PAR.QL", p.czas_par);
        dopisz_linie("Z_KASY.1", {elzab(9, 1, 101, "1", 250, "24-02-10", "10:00"),
                                  elzab(1, 1, 101, "1", 250, "24-02-14", "10:00"),
                                  elzab(2, 1, 101, "1", 250, "24-02-29", "10:00"),
                                  elzab(3, 1, 101, "1", 250, "24-03-01", "10:00")});
        ASSERT_TRUE(importuj().ok());
        dopisz_linie("Z_KASY.1", {elzab(4, 1, 101, "1", 250, "24-03-15", "10:00")});
        ASSERT_TRUE(importuj().ok());
        std::vector<std::string> daty;
        for (auto& r : rekordy("HISTORIA")) daty.push_back(r["DATA"]);
        std::sort(daty.begin(), daty.end());
        EXPECT_EQ(daty, p.zostaja);
        EXPECT_EQ(ilosck2(101), *Decimal::parse("-5"));
    }
}

// ZIREZU's import (the turnover written here, not staged) of two days, the
// later one's register sales already brought by the shop's package (its
// register-sales document under "  5" or "  1", the number our own end of
// day gives too, with the package's mark, 3 pieces of card 101, the card's
// stock 7 as the shop sent it), from an ELZAB or a Posnet register; the package brought, or
// not, the receipt lines of the 15th's receipt 2. By hand: the 14th's piece
// goes in as ever (a turnover row of 1, the stock 7 - 1 = 6); the 15th's
// receipt 2 (2 pieces) is here already when the package brought it and is
// passed over, its receipt 3 (1 piece), and receipt 2 when the package did
// not bring it, go to the history only, the 15th's turnover staying the
// document's 3. The result names the 15th and its register, and the
// operator reads it after the import's result.
TEST_F(ElzabImport, ADayThatAPackageBroughtGoesToTheHistoryOnlyAndIsNamed) {
    struct Przypadek {
        const char* opis;
        bool posnet;
        const char* dowod;
        bool paragon_z_paczki;  // the package brought receipt 2's line
    } przypadki[] = {
        {"ELZAB, document \"  5\"", false, "  5", false},
        {"ELZAB, document \"  1\", receipt 2 in the package", false, "  1", true},
        {"Posnet, document \"  1\"", true, "  1", false},
        {"Posnet, document \"  5\", receipt 2 in the package", true, "  5", true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        TearDown();
        SetUp();
        utworz(store::Home::Shop, "DOWODY");
        {
            auto o = xbase::Table::open(tabela("DOWODY"), {.shared = false});
            auto& t = *o.table;
            t.append_blank();
            t.set_text(t.field_or_throw("KONTRAHENT"), "VEDUV");
            t.set_text(t.field_or_throw("DATA"), "20240315");
            t.set_text(t.field_or_throw("RO"), "r");
            t.set_text(t.field_or_throw("DOWOD"), p.dowod);
            t.set_text(t.field_or_throw("STER_1"), "*");  // the change mark a package's records carry
            t.close();
            auto ob = xbase::Table::open(tabela("OB1"), {.shared = false});
            auto& b = *ob.table;
            b.append_blank();
            b.set_text(b.field_or_throw("KOD"), "  101");
            b.set_text(b.field_or_throw("DATA"), "20240315");
            b.set_text(b.field_or_throw("RO"), "r");
            b.set_text(b.field_or_throw("TRESC"), "VEDUV");
            b.set_text(b.field_or_throw("DOWOD"), p.dowod);
            b.set_text(b.field_or_throw("LP"), "   1");
            Decimal::parse("2.50")->to_field(b, b.field_or_throw("CENA_D"));
            Decimal::parse("3")->to_field(b, b.field_or_throw("ILOSC"));
            b.close();
            auto ma = xbase::Table::open(tabela("MA1"), {.shared = false});
            ma.table->go(1);
            Decimal::parse("7")->to_field(*ma.table, ma.table->field_or_throw("ILOSCK2"));
            ma.table->close();
            if (p.paragon_z_paczki) {
                auto h = xbase::Table::open(tabela("HISTORIA"), {.shared = false});
                auto& t = *h.table;
                t.append_blank();
                for (auto [pole, w] : {std::pair{"KASA", "1"}, {"DATA", "20240315"}, {"GODZINA", "1000"},
                                       {"PARAGON", "   2"}, {"PLU", "  101"}})
                    t.set_text(t.field_or_throw(pole), w);
                Decimal::whole(1).to_field(t, t.field_or_throw("POZYCJA"));
                Decimal::parse("2")->to_field(t, t.field_or_throw("ILOSC"));
                Decimal::parse("5.00")->to_field(t, t.field_or_throw("WARTOSC"));
                t.close();
            }
        }
        if (p.posnet) {
            kasy({{1, "P"}});
            dopisz_linie("Z_KASYP.1", {towar(101, 0, "250", 1000, 250), koniec(1, "2024-03-14 18:00"),
                                       towar(101, 0, "250", 2000, 500), koniec(2, "2024-03-15 10:00"),
                                       towar(101, 0, "250", 1000, 250), koniec(3, "2024-03-15 10:05")});
        } else {
            dopisz_linie("Z_KASY.1", {elzab(1, 1, 101, "1", 250, "24-03-14", "18:00"),
                                      elzab(2, 1, 101, "2", 500, "24-03-15", "10:00"),
                                      elzab(3, 1, 101, "1", 250, "24-03-15", "10:05")});
        }
        console::HeadlessSession sesja;
        const WynikOdczytu w = importuj();
        ASSERT_TRUE(w.ok());
        EXPECT_EQ(w.linie, p.paragon_z_paczki ? 2 : 3);
        EXPECT_EQ(w.dni_z_paczki, (std::map<std::string, std::set<int>>{{"20240315", {1}}}));
        EXPECT_EQ(rekordy("HISTORIA").size(), 3u);
        EXPECT_EQ(ilosck2(101), *Decimal::parse("6"));
        std::map<std::string, Decimal> dzien;
        for (auto& r : rekordy("OB1")) {
            auto [it, nowy] = dzien.try_emplace(r["DATA"], Decimal(0, 3));
            it->second += *Decimal::parse(r["ILOSC"]);
        }
        EXPECT_EQ(dzien, (std::map<std::string, Decimal>{{"20240314", *Decimal::parse("1")},
                                                         {"20240315", *Decimal::parse("3")}}));
        auto g = rekordy("GODZINY");
        std::erase_if(g, [](auto& r) { return r["DATA"] != "20240315"; });
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0]["GODZINA_24"], "7.50");
        EXPECT_EQ(g[0]["KLIENCI_24"], "2");
        std::string wynik, dzien_z_obu;
        sesja.backend().on_present([&](const console::Screen&) {
            const std::string e = sesja.dump();
            if (e.find("Odczyt kas:") != std::string::npos) wynik = e;
            if (e.find("przysłana w paczce") != std::string::npos) dzien_z_obu = e;
        });
        sesja.script().parse("{Enter}{Enter}");
        POKAZ_WYNIK_ODCZYTU(w);
        sesja.backend().on_present({});
        EXPECT_TRUE(sesja.script().empty());
        EXPECT_NE(wynik.find(p.paragon_z_paczki ? "Odczyt kas: paragonów 2, pozycji 2" : "Odczyt kas: paragonów 3, pozycji 3"),
                  std::string::npos)
            << wynik;
        for (const char* l : {"Sprzedaż kasy 1 z dnia 15.03.2024", "wczytana z kas i przysłana w paczce:",
                              "liczona raz (dane z paczki)"})
            EXPECT_NE(dzien_z_obu.find(l), std::string::npos) << l << "\n" << dzien_z_obu;
    }
}

}  // namespace
}  // namespace torva::sales::testing
