// The chain's current sales: the hour slots and bands, the figures from
// GODZINY and from the receipt history, the incremental refresh against a
// full recount, the next reading, the markers of other stations and the
// shop links they hold; and the monitor through submenu 2.
#include "tests/programs/zirezu_fixture.h"

#include "statistics/current_sales.h"
#include "sys/clock.h"
#include "sys/share.h"

#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace torva::statistics::testing {
namespace {

using zirezu::testing::ZirezuTest;
using core::Decimal;
using namespace torva::text::literals;

TEST(GodzinyMonitora, TheHourSlotOfAReceiptTime) {
    struct {
        const char* czas;
        int slot;
        const char* pole;
        const char* pasmo;
    } przypadki[] = {
        {"1000", 10, "GODZINA_9", " 9.01 - 10.00"},
        {"1001", 11, "GODZINA_10", "10.01 - 11.00"},
        {"0000", 1, "GODZINA_0", "   do    6.00"},
        {"0001", 1, "GODZINA_0", "   do    6.00"},
        {"0600", 6, "GODZINA_5", "   do    6.00"},
        {"0601", 7, "GODZINA_6", " 6.01 -  7.00"},
        {"2359", 24, "GODZINA_23", "23.01 - 24.00"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.czas);
        const int s = slot_godziny(p.czas);
        EXPECT_EQ(s, p.slot);
        EXPECT_EQ("GODZINA_" + std::to_string(s - 1), p.pole);
        EXPECT_EQ(etykieta_pasma(pasmo_slotu(s)), p.pasmo);
    }
}

TEST(GodzinyMonitora, TheNextReadingIsOnePeriodAfterTheLastOne) {
    // A 5-minute period: the reading ended at 1000 s.
    EXPECT_EQ(nastepny_odczyt(1000, 1010, 5), 1300);
    EXPECT_EQ(nastepny_odczyt(1000, 1300, 5), 1300);
    // The refresh ran past the next reading: 20 s after the refresh.
    EXPECT_EQ(nastepny_odczyt(1000, 1400, 5), 1420);
}

class Monitor : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GJ");
        sklepy({{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", false}});
        core::oznacz_lacznosc(0);
        core::oznacz_lacznosc(1);
        zirezu::zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1}, {2}};
        for (int n : {1, 2}) {
            const auto home = dir_ / ("S_" + std::to_string(n));
            std::filesystem::create_directories(home);
            for (const char* t : {"HISTORIA", "GODZINY"})
                store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {n, false, false});
        }
    }
    void linia(int sklep, const char* kasa, const char* godz, const char* paragon, const char* wartosc, const char* ster = "",
               const char* karta = "", const char* data = "20260310") {
        dopisz("S_" + std::to_string(sklep) + "/HISTORIA.DBF", {{"DATA", data}, {"GODZINA", godz}, {"KASA", kasa},
                                                                {"PARAGON", paragon}, {"WARTOSC", wartosc}, {"STER", ster},
                                                                {"KARTA", karta}, {"KOD", "5900000000011"}});
    }
    // The figures a fresh count gives now.
    SklepMonitora od_nowa(std::size_t i) {
        auto s = sklepy_monitora();
        odswiez_sklepy(s, "20260310");
        return s[i];
    }
    static void rowne(const SklepMonitora& a, const SklepMonitora& b) {
        EXPECT_EQ(a.sprzedaz, b.sprzedaz);
        EXPECT_EQ(a.karty, b.karty);
        EXPECT_EQ(a.klienci, b.klienci);
        EXPECT_EQ(a.ile_kart, b.ile_kart);
        EXPECT_EQ(a.godzina, b.godzina);
        EXPECT_EQ(a.sprzedaz_slotu, b.sprzedaz_slotu);
        EXPECT_EQ(a.klienci_slotu, b.klienci_slotu);
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 18, 0, 0, 0}};
};

// Customers are distinct receipts; a line with a STER adds no sales; card
// lines add to the card sales and their receipt counts one card receipt.
TEST_F(Monitor, TheFiguresFromTheReceiptHistory) {
    linia(1, "1", "1000", "   1", "10.00");
    linia(1, "1", "1000", "   1", "5.00");
    linia(1, "1", "1000", "   1", "0.50", "O");
    linia(1, "1", "1001", "   2", "7.00", "", "*");
    linia(1, "1", "1001", "   2", "3.00", "", "*");
    linia(1, "2", "0800", "   1", "1.00");
    linia(1, "2", "0800", "   1", "9.00", "", "", "20260309");
    auto s = sklepy_monitora();
    odswiez_sklepy(s, "20260310");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("26.00"));
    EXPECT_EQ(s[0].karty, *Decimal::parse("10.00"));
    EXPECT_EQ(s[0].klienci, 3);
    EXPECT_EQ(s[0].ile_kart, 1);
    EXPECT_EQ(s[0].godzina, "1001");
    EXPECT_EQ(s[0].sprzedaz_slotu[9], *Decimal::parse("15.00"));  // 10:00 in GODZINA_9
    EXPECT_EQ(s[0].sprzedaz_slotu[10], *Decimal::parse("10.00"));
    EXPECT_EQ(s[0].klienci_slotu[7], 1);                          // 08:00 in GODZINA_7
    EXPECT_FALSE(s[0].odswiez);
    const std::string w = wiersz_monitora(s[0]);
    EXPECT_EQ(w, std::string(" JEDEN              │     26.00│   10.00│      1 │     3 │   8.67│10:01"_mz) + "00001");
    // A shop without lines: blanks, the basket too.
    EXPECT_EQ(wiersz_monitora(s[1]),
              std::string(" DWA                │          │        │        │       │       │     "_mz) + "00002");
}

// Today's GODZINY record with a last receipt time is taken as it is.
TEST_F(Monitor, TheFiguresFromTodaysHourlyRecord) {
    linia(1, "1", "1000", "   1", "10.00");
    dopisz("S_1/GODZINY.DBF", {{"DATA", "20260310"}, {"GODZINA_24", "500.00"}, {"KLIENCI_24", "40"}, {"KARTY", "50.00"},
                               {"ILE_KART", "4"}, {"GODZINA", "1702"}, {"GODZINA_9", "120.00"}, {"KLIENCI_9", "7"}});
    const SklepMonitora s = od_nowa(0);
    EXPECT_EQ(s.sprzedaz, *Decimal::parse("500.00"));
    EXPECT_EQ(s.klienci, 40);
    EXPECT_EQ(s.karty, *Decimal::parse("50.00"));
    EXPECT_EQ(s.ile_kart, 4);
    EXPECT_EQ(s.godzina, "1702");
    EXPECT_EQ(s.sprzedaz_slotu[9], *Decimal::parse("120.00"));
    EXPECT_EQ(s.klienci_slotu[9], 7);
}

// Today's record is found wherever it lies: here an earlier day's readout
// came in after it, and a deleted copy of today lies before it; a record of
// today without a last receipt time leaves the count to the history.
TEST_F(Monitor, TodaysHourlyRecordAmongTheOtherDays) {
    linia(1, "1", "1000", "   1", "10.00");
    linia(2, "1", "1000", "   1", "7.00");
    dopisz("S_1/GODZINY.DBF", {{"DATA", "20260310"}, {"GODZINA_24", "1.00"}, {"KLIENCI_24", "1"}, {"GODZINA", "0900"}});
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "GODZINY.DBF", {.shared = false}).table;
        t->go(1);
        t->delete_record();
        t->close();
    }
    dopisz("S_1/GODZINY.DBF", {{"DATA", "20260308"}, {"GODZINA_24", "80.00"}, {"KLIENCI_24", "8"}, {"GODZINA", "1900"}});
    dopisz("S_1/GODZINY.DBF", {{"DATA", "20260310"}, {"GODZINA_24", "500.00"}, {"KLIENCI_24", "40"}, {"GODZINA", "1702"}});
    dopisz("S_1/GODZINY.DBF", {{"DATA", "20260309"}, {"GODZINA_24", "90.00"}, {"KLIENCI_24", "9"}, {"GODZINA", "1800"}});
    dopisz("S_2/GODZINY.DBF", {{"DATA", "20260310"}, {"GODZINA_24", "300.00"}, {"KLIENCI_24", "30"}});
    auto s = sklepy_monitora();
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("500.00"));
    EXPECT_EQ(s[0].klienci, 40);
    EXPECT_EQ(s[0].godzina, "1702");
    EXPECT_EQ(s[1].sprzedaz, *Decimal::parse("7.00"));
    EXPECT_EQ(s[1].klienci, 1);
}

// New lines, some of a register read late with earlier times, and the rest
// of a receipt read mid-import: the refresh equals a full recount.
TEST_F(Monitor, AnIncrementalRefreshEqualsAFullRecount) {
    linia(1, "1", "1000", "   1", "10.00");
    linia(1, "1", "1005", "   2", "4.00");
    auto s = sklepy_monitora();
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].klienci, 2);
    linia(1, "1", "1005", "   2", "6.00");              // the rest of receipt 2
    linia(1, "2", "0700", "   1", "1.00");              // register 2, read late
    linia(1, "2", "0900", "   2", "2.00", "", "*");
    linia(1, "1", "1100", "   3", "3.00");
    EXPECT_TRUE(oznacz_zmienione(s));
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].klienci, 5);
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("26.00"));
    rowne(s[0], od_nowa(0));
    // Nothing new: nothing flagged.
    EXPECT_FALSE(oznacz_zmienione(s));
}

// The history packed between two refreshes: the shop is counted anew.
TEST_F(Monitor, AHistoryPackedBetweenRefreshesIsRecountedInFull) {
    linia(1, "1", "0900", "   1", "9.00", "", "", "20260301");
    linia(1, "1", "0900", "   2", "8.00", "", "", "20260301");
    linia(1, "1", "1000", "   1", "10.00");
    linia(1, "1", "1100", "   2", "11.00");
    auto s = sklepy_monitora();
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].klienci, 2);
    // Retention: the old lines deleted and the table packed; then one more line.
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "HISTORIA.DBF", {.shared = false}).table;
        for (t->go_top(); !t->eof(); t->skip())
            if (t->text(t->field_or_throw("DATA")) == "20260301") t->delete_record();
        t->pack();
        t->close();
    }
    linia(1, "1", "1200", "   3", "12.00");
    s[0].odswiez = true;
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].klienci, 3);
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("33.00"));
    rowne(s[0], od_nowa(0));
}

// Packed and then filled past its old record count before the next refresh
// (the import's retention, then its new lines): the record remembered is no
// longer the last one counted, so the shop is counted anew, not from there.
TEST_F(Monitor, AHistoryPackedAndRefilledPastItsOldCountIsRecountedInFull) {
    linia(1, "1", "0900", "   1", "9.00", "", "", "20260301");
    linia(1, "1", "0900", "   2", "8.00", "", "", "20260301");
    linia(1, "1", "1000", "   1", "10.00");
    linia(1, "1", "1100", "   2", "11.00", "", "*");
    auto s = sklepy_monitora();
    odswiez_sklepy(s, "20260310");
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "HISTORIA.DBF", {.shared = false}).table;
        for (t->go_top(); !t->eof(); t->skip())
            if (t->text(t->field_or_throw("DATA")) == "20260301") t->delete_record();
        t->pack();
        t->close();
    }
    linia(1, "1", "1100", "   2", "1.00", "", "*");  // the rest of receipt 2
    linia(1, "2", "0800", "   1", "2.00");
    linia(1, "1", "1200", "   3", "12.00");
    EXPECT_TRUE(oznacz_zmienione(s));
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].klienci, 4);
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("36.00"));
    EXPECT_EQ(s[0].karty, *Decimal::parse("12.00"));
    EXPECT_EQ(s[0].ile_kart, 1);
    rowne(s[0], od_nowa(0));
}

// Another process (an import) keeps the history open with its index and
// appends line after line: each refresh reads what it appended so far, the
// rest of a receipt joining it, and the writer's index stays whole.
TEST_F(Monitor, ARefreshWhileAnotherProcessHoldsTheHistoryAndAppends) {
    linia(1, "1", "1000", "   1", "10.00");
    auto s = sklepy_monitora();
    odswiez_sklepy(s, "20260310");
    int do_dziecka[2], od_dziecka[2];
    ASSERT_EQ(::pipe(do_dziecka), 0);
    ASSERT_EQ(::pipe(od_dziecka), 0);
    const std::string sciezka = (dir_ / "S_1" / "HISTORIA.DBF").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto t = xbase::Table::open(sciezka).table;
        auto dopisz_linie = [&](const char* godz, const char* paragon, std::int64_t grosze) {
            if (t->append_blank() != xbase::LockStatus::Ok) ::_exit(1);
            t->set_text(t->field_or_throw("DATA"), "20260310");
            t->set_text(t->field_or_throw("KASA"), "1");
            t->set_text(t->field_or_throw("GODZINA"), godz);
            t->set_text(t->field_or_throw("PARAGON"), paragon);
            t->set_scaled(t->field_or_throw("WARTOSC"), grosze);
            t->commit();
        };
        char c = 0;
        dopisz_linie("1100", "   2", 500);
        (void)!::write(od_dziecka[1], "1", 1);
        (void)!::read(do_dziecka[0], &c, 1);
        dopisz_linie("1100", "   2", 250);  // the rest of receipt 2
        dopisz_linie("1200", "   3", 100);
        (void)!::write(od_dziecka[1], "2", 1);
        (void)!::read(do_dziecka[0], &c, 1);
        t->close();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(od_dziecka[0], &c, 1), 1);
    ASSERT_TRUE(oznacz_zmienione(s));
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].klienci, 2);
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("15.00"));
    ASSERT_EQ(::write(do_dziecka[1], "g", 1), 1);
    ASSERT_EQ(::read(od_dziecka[0], &c, 1), 1);
    ASSERT_TRUE(oznacz_zmienione(s));
    odswiez_sklepy(s, "20260310");
    ASSERT_EQ(::write(do_dziecka[1], "k", 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(s[0].klienci, 3);
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("18.50"));
    rowne(s[0], od_nowa(0));
    auto h = xbase::Table::open(sciezka).table;
    ASSERT_TRUE(h->set_order("HISTORIA"));
    EXPECT_TRUE(h->seek("202603101   31200"));
    for (int p : {0, 1}) {
        ::close(do_dziecka[p]);
        ::close(od_dziecka[p]);
    }
}

// A shop whose history is held exclusive by another station keeps its figures.
TEST_F(Monitor, AShopWhoseTablesDoNotOpenKeepsItsValues) {
    linia(1, "1", "1000", "   1", "10.00");
    auto s = sklepy_monitora();
    odswiez_sklepy(s, "20260310");
    linia(1, "1", "1100", "   2", "11.00");
    auto zajeta = xbase::Table::open(dir_ / "S_1" / "HISTORIA.DBF", {.shared = false}).table;
    ASSERT_TRUE(zajeta);
    s[0].odswiez = true;
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("10.00"));
    EXPECT_EQ(s[0].klienci, 1);
    zajeta->close();
}

// Another station's held marker is announced; a stale one is erased.
TEST_F(Monitor, AMarkerHeldByAnotherStationIsAnnouncedAndAStaleOneErased) {
    std::ofstream(dir_ / "_STARA.AKT") << "STARA   10:00:00";
    EXPECT_FALSE(odczyt_innej_stacji());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "_STARA.AKT"));
    auto r = sys::open_file(dir_ / "_INNA.AKT", sys::Access::ReadWrite, sys::Share::Exclusive, true);
    r.file.write_at(0, std::string_view("INNA    12:35:00"));
    sys::share_for_reading(r.file);
    const auto z = odczyt_innej_stacji();
    ASSERT_TRUE(z);
    EXPECT_EQ(z->stacja, "INNA");
    EXPECT_EQ(z->czas, "12:35:00");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "_INNA.AKT"));
}

// A shop link held by another station is found, and the probe leaves no lock.
TEST_F(Monitor, ALinkHeldByAnotherStationIsShownAndNoneLeftLocked) {
    EXPECT_FALSE(zajete_lacze());  // no LACZA.DBF
    auto l = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"STACJA", 'C', 8, 0}});
    for (const char* n : {"1", "2"}) {
        l.table->append_blank();
        l.table->set_text(0, n);
    }
    l.table->close();
    EXPECT_FALSE(zajete_lacze());  // nobody has it open
    auto inna = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true}).table;
    inna->go(2);
    ASSERT_EQ(inna->lock_record(), xbase::LockStatus::Ok);
    inna->set_text(1, "KASA7");
    inna->commit();
    const auto z = zajete_lacze();
    ASSERT_TRUE(z);
    EXPECT_EQ(z->sklep, "2");
    EXPECT_EQ(z->stacja, "KASA7");
    // Record 1 is free again: another station takes it at once.
    auto trzecia = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true}).table;
    trzecia->go(1);
    EXPECT_EQ(trzecia->lock_record(), xbase::LockStatus::Ok);
}

// A shop whose HISTORIA.CDX is missing (no hourly record of today) is left
// out of the figures and the totals, marked "!" before its name; the other
// shop is counted as ever and nothing ends the monitor.
TEST_F(Monitor, AShopWithoutItsHistoryIndexIsLeftOutMarked) {
    linia(1, "1", "1000", "   1", "10.00");
    linia(2, "1", "1000", "   1", "7.00");
    std::filesystem::remove(dir_ / "S_1" / "HISTORIA.CDX");
    auto s = sklepy_monitora();
    ASSERT_NO_THROW(odswiez_sklepy(s, "20260310"));
    EXPECT_TRUE(s[0].brak_indeksu);
    EXPECT_EQ(s[0].klienci, 0);
    EXPECT_EQ(wiersz_monitora(s[0]).substr(0, 6), "!JEDEN");
    EXPECT_FALSE(s[1].brak_indeksu);
    EXPECT_EQ(razem(s).sprzedaz, *Decimal::parse("7.00"));
    EXPECT_EQ(razem(s).klienci, 1);
}

// KORVEL's import writes today's record's time at each receipt and its sums
// at the end of each register file. Caught in between, the monitor keeps
// the last whole figures and looks again; the sums written without the
// history growing are still seen.
TEST_F(Monitor, DuringAnImportTheLastWholeFiguresAreShown) {
    auto godziny = [&](const char* godz, const char* sprzedaz, const char* klienci) {
        auto t = xbase::Table::open(dir_ / "S_1" / "GODZINY.DBF", {.shared = false}).table;
        if (t->record_count() == 0) t->append_blank();
        t->go(1);
        t->set_text(t->field_or_throw("DATA"), "20260310");
        t->set_text(t->field_or_throw("GODZINA"), godz);
        Decimal::parse(sprzedaz)->to_field(*t, t->field_or_throw("GODZINA_24"));
        Decimal::parse(klienci)->to_field(*t, t->field_or_throw("KLIENCI_24"));
        t->close();
    };
    // The first file of the day half imported: a time, no sums yet. The
    // history's two receipts (10.00 and 4.00) are the whole figures.
    linia(1, "1", "1000", "   1", "10.00");
    linia(1, "1", "1005", "   2", "4.00");
    godziny("1005", "0", "0");
    auto s = sklepy_monitora();
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("14.00"));
    EXPECT_EQ(s[0].klienci, 2);
    EXPECT_TRUE(oznacz_zmienione(s)) << "looked at again";
    // The file's end: its sums written, with the third receipt (6.00).
    linia(1, "1", "1010", "   3", "6.00");
    godziny("1010", "20.00", "3");
    EXPECT_TRUE(oznacz_zmienione(s));
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("20.00"));
    EXPECT_EQ(s[0].klienci, 3);
    // The next file: a receipt's time before its sums (3 customers, as
    // counted), then a record caught with fewer customers than counted.
    linia(1, "2", "1130", "   1", "6.00");
    godziny("1130", "20.00", "3");
    EXPECT_TRUE(oznacz_zmienione(s));
    odswiez_sklepy(s, "20260310");
    godziny("1130", "8.00", "1");
    EXPECT_TRUE(oznacz_zmienione(s));
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("20.00"));
    EXPECT_EQ(s[0].klienci, 3);
    // Its sums written with no new line in the history: seen all the same.
    godziny("1130", "26.00", "4");
    EXPECT_TRUE(oznacz_zmienione(s));
    odswiez_sklepy(s, "20260310");
    EXPECT_EQ(s[0].sprzedaz, *Decimal::parse("26.00"));
    EXPECT_EQ(s[0].klienci, 4);
    EXPECT_EQ(s[0].godzina, "1130");
}

}  // namespace
}  // namespace torva::statistics::testing

namespace torva::statistics::testing {
namespace {

// Submenu 2 item 1 for all shops: the view-only monitor, its sorting, today
// by bands (F5) and a day before today (F2).
TEST_F(Monitor, TheViewOnlyMonitorThroughTheMenu) {
    linia(1, "1", "1000", "   1", "10.00");
    linia(1, "1", "1000", "   1", "5.00");
    linia(2, "1", "1030", "   1", "40.00", "", "*");
    dopisz("S_1/GODZINY.DBF", {{"DATA", "20260309"}, {"GODZINA_9", "70.00"}, {"KLIENCI_9", "7"}, {"GODZINA_24", "70.00"},
                               {"KLIENCI_24", "7"}, {"GODZINA", "1000"}});
    std::vector<std::string> e;
    auto z = [&] { e.push_back(ekran()); };
    klawisze().parse("{Ctrl+F2}").then(z);
    klawisze().parse("{Right}").then(z);
    klawisze().parse("{F5}").then(z);
    klawisze().parse("{F10}{F2}{Enter}").then(z);
    klawisze().parse("{F10}{F10}{Esc}");
    zirezu::wykonaj(zirezu::podmenu(2), 1);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_NE(e[0].find("SPRZEDAŻ BIEŻĄCA"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find(" JEDEN              │     15.00│        │        │     1 │  15.00│10:00"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find(" DWA                │     40.00│   40.00│      1 │     1 │  40.00│10:30"), std::string::npos) << e[0];
    EXPECT_NE(e[0].find("     55.00│   40.00│      1 │     2 │  27.50"), std::string::npos) << "the totals\n" << e[0];
    EXPECT_LT(e[0].find(" JEDEN "), e[0].find(" DWA "));
    EXPECT_LT(e[1].find(" DWA "), e[1].find(" JEDEN ")) << "by sales";
    EXPECT_NE(e[2].find(" 9.01 - 10.00│       15.00│      1│  15.00"), std::string::npos) << e[2];
    EXPECT_NE(e[2].find("10.01 - 11.00│       40.00│      1│  40.00"), std::string::npos) << e[2];
    // The titles over their columns and the day's line (15.00 + 40.00, 2 customers).
    EXPECT_NE(e[2].find("  OKRES CZASU│    SPRZEDAŻ│KLIENCI│ KOSZYK"), std::string::npos) << e[2];
    EXPECT_NE(e[2].find("Dzień razem  │       55.00│      2│  27.50"), std::string::npos) << e[2];
    // Yesterday by bands from GODZINY, proposed by the date box.
    EXPECT_NE(e[3].find(" 9.01 - 10.00│       70.00│      7│  10.00"), std::string::npos) << e[3];
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::statistics::testing
