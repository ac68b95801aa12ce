// The readout files as KORVEL takes them in: a line whose date, time, VAT
// index or goods number is not one is refused and named in the shop's
// BLEDY/ODCZYT.LOG (the good lines around it still go in), an over-long line
// is passed over without being read whole, and a file without one usable
// line says so in KORVEL's log. The stock of the item is checked before and
// after each run.
#include "tests/programs/full_disk.h"
#include "tests/programs/kill_at_fault_point.h"
#include "tests/programs/program_runner.h"
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "programs/korvel/korvel.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "tests/tree_check/tree_check.h"
#include "xbase/cdx_format.h"
#include "xbase/engine_log.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace torva::zirezu::testing {
namespace {

using peldar::testing::built;
using peldar::testing::eventually;
using peldar::testing::RunningProgram;
using peldar::testing::eventually;

std::string tresc(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A receipt line of goods 101 (2.50) on 10 March 2026.
std::string linia(int paragon, const char* ilosc, long wartosc, std::string_view data = "26-03-10",
                  std::string_view czas = "10:00", std::string_view vat = "1", std::string_view towar = "101") {
    return "$0\t" + std::to_string(paragon) + "\t77\t1\t0\t" + std::string(towar) + "\t" + ilosc + "\t" +
           std::to_string(wartosc) + "\t" + std::string(data) + "\t" + std::string(czas) + "\t" + std::string(vat) +
           "\t\t\t" + std::to_string(wartosc) + "\r\n";
}

class KorvelLinie : public ZirezuTest {
protected:
    // Shop 1 with register 1 and goods 101 at 2.50, its sales so far none.
    void sklep() {
        std::filesystem::remove_all(dir_ / "S_1");
        std::filesystem::remove_all(dir_ / "BLEDY");
        store::Chain chain;
        chain.shops = {{1, false, false}};
        const store::TableSpec& parametr = *store::find_table(store::Home::Root, "PARAMETR");
        if (!std::filesystem::exists(dir_ / "PARAMETR.DBF")) {
            store::create_table(dir_, parametr, chain);
            store::upgrade_table(dir_, parametr, store::Stage::Start, chain);
            store::create_table(dir_, *store::find_table(store::Home::Root, "PUNKTY"), chain);
        }
        const auto s1 = dir_ / "S_1";
        std::filesystem::create_directories(s1 / "ODCZYTY");
        for (const char* t : {"OB{n}", "XX{n}"})
            store::create_table(s1, *store::find_table(store::Home::Shop, t), chain, chain.shops[0]);
        for (const char* t : {"HISTORIA", "GODZINY", "KARTY", "KARTY_NR", "RABATY", "RABAT_NR", "RAP_FISK", "MA{n}", "KONFIG"}) {
            const store::TableSpec& spec = *store::find_table(store::Home::Shop, t);
            store::create_table(s1, spec, chain, chain.shops[0], "SKL01");
            store::upgrade_table(s1, spec, store::Stage::Indexing, chain, chain.shops[0]);
        }
        auto k = xbase::Table::open(s1 / "KONFIG.DBF", {false, false, true});
        k.table->append_blank();
        k.table->set_text(k.table->field_or_throw("K_1"), "1");
        k.table->close();
        auto m = xbase::Table::open(s1 / "MA1.DBF", {false, false, true});
        m.table->append_blank();
        m.table->set_text(m.table->field_or_throw("KOD"), "  101");
        m.table->set_text(m.table->field_or_throw("KOD_KASA"), "5900000000017");
        m.table->set_text(m.table->field_or_throw("VAT"), "23");
        core::Decimal::parse("2.50")->to_field(*m.table, m.table->field_or_throw("CENA_D"));
        core::Decimal::parse("2.50")->to_field(*m.table, m.table->field_or_throw("CENA_KASA"));
        m.table->close();
    }
    // The item's stock as the turnover's running stock of its last row and
    // the card's register sales: "STAN/ILOSCK2".
    std::string zapas() {
        std::string stan = "0";
        auto o = xbase::Table::open(dir_ / "S_1" / "OB1.DBF", {true, true, false});
        for (o.table->go_top(); !o.table->eof(); o.table->skip())
            stan = core::ALLTRIM(o.table->text(o.table->field_or_throw("STAN")));
        o.table->close();
        auto m = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {true, true, false});
        m.table->go_top();
        const std::string k2 = core::ALLTRIM(m.table->text(m.table->field_or_throw("ILOSCK2")));
        m.table->close();
        return stan + "/" + (k2.empty() ? "0" : k2);
    }
    // A journal of a unit in the shop's folder.
    bool dziennik() const {
        for (const auto& e : std::filesystem::directory_iterator(dir_ / "S_1"))
            if (e.path().extension() == ".JRN") return true;
        return false;
    }
    // The other station's history line: register 2, of today (the import's
    // retention of the history keeps it), left under its record lock.
    static void linia_innej_stacji(xbase::Table& h) {
        ASSERT_EQ(h.append_blank(), xbase::LockStatus::Ok);
        h.set_text(h.field_or_throw("KASA"), "2");
        h.set_text(h.field_or_throw("DATA"), sys::today().text());
        h.set_text(h.field_or_throw("GODZINA"), "1200");
        h.set_text(h.field_or_throw("PARAGON"), "9999");
        h.set_text(h.field_or_throw("KOD"), "999");
    }
    std::uint32_t historia() {
        auto h = xbase::Table::open(dir_ / "S_1" / "HISTORIA.DBF", {true, true, false});
        const std::uint32_t n = h.table->record_count();
        h.table->close();
        return n;
    }
};

TEST_F(KorvelLinie, BadLinesAreRefusedAndNamedAndTheGoodOnesStillGoIn) {
    const std::string dluga = "$0\t9\t77\t1\t0\t101\t1\t250\t26-03-10\t10:00\t1" + std::string(3u << 20, 'x') + "\r\n";
    struct Przypadek {
        const char* nazwa;
        std::string plik;
        std::uint32_t linie;                     // history lines stored
        const char* zapas;                       // "STAN/ILOSCK2" after the run
        std::vector<std::string> w_odczyt_log;   // BLEDY/ODCZYT.LOG of the shop
        std::vector<std::string> w_korvel_log;   // BLEDY/KORVEL.LOG of the root
    };
    const std::vector<Przypadek> przypadki = {
        {"a good line", linia(1, "2", 500), 1, "-2.000/-2.000", {}, {}},
        {"date 99-99-99 and time 99:99 beside a good line",
         linia(1, "2", 500, "99-99-99", "99:99") + linia(2, "1", 250), 1, "-1.000/-1.000",
         {"kasa 1: błędna data, linia pominięta: $0\t1\t77"}, {"pominięto 1"}},
        {"a time of 24:00", linia(1, "2", 500, "26-03-10", "24:00") + linia(2, "1", 250), 1, "-1.000/-1.000",
         {"błędny czas"}, {}},
        {"30 February", linia(1, "2", 500, "26-02-30") + linia(2, "1", 250), 1, "-1.000/-1.000", {"błędna data"}, {}},
        {"VAT index 999 and 0", linia(1, "2", 500, "26-03-10", "10:00", "999") +
             linia(2, "2", 500, "26-03-10", "10:00", "0") + linia(3, "1", 250),
         1, "-1.000/-1.000", {"błędny indeks stawki VAT"}, {"pominięto 2"}},
        {"a goods number that is not a number",
         linia(1, "2", 500, "26-03-10", "10:00", "1", "1O1") + linia(2, "1", 250), 1, "-1.000/-1.000",
         {"błędny numer towaru"}, {}},
        {"a quantity that is not a number", linia(1, "dwa", 500) + linia(2, "1", 250), 1, "-1.000/-1.000",
         {"błędne liczby"}, {}},
        {"a 3 MB line", linia(1, "2", 500) + dluga + linia(2, "1", 250), 2, "-3.000/-3.000",
         {"linia za długa (" + std::to_string(dluga.size() - 2) + " bajtów), pominięta: $0\t9\t77"}, {}},
        {"a file of garbage", "to nie jest plik kasy\r\nani linia $ w nim\r\n\x01\x02\x03\r\n", 0, "0/0",
         {"kasa 1: plik odczytu bez żadnej poprawnej linii (3 nowych linii)"},
         {"kasa 1: plik bez poprawnych linii"}},
        {"a file of bad record lines only", linia(1, "2", 500, "99-99-99") + "$abc\tdef\r\n", 0, "0/0",
         {"nieznany rodzaj linii", "plik odczytu bez żadnej poprawnej linii"}, {"plik bez poprawnych linii"}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        sklep();
        ASSERT_EQ(zapas(), "0/0");
        std::ofstream(dir_ / "S_1" / "ODCZYTY" / "Z_KASY.1", std::ios::binary) << p.plik;
        RunningProgram k(built("programs/korvel/korvel"), {"_KASA2", "1", "F"}, {}, (dir_ / "out.txt").string());
        EXPECT_EQ(k.wait(), 0);
        const std::string odczyt = tresc(dir_ / "S_1" / "BLEDY" / "ODCZYT.LOG"),
                          korvel = tresc(dir_ / "BLEDY" / "KORVEL.LOG");
        EXPECT_EQ(historia(), p.linie) << korvel;
        EXPECT_EQ(zapas(), p.zapas) << korvel;
        for (const auto& t : p.w_odczyt_log) {
            EXPECT_NE(odczyt.find(text::utf8_to_mazovia(t)), std::string::npos) << t << "\n" << odczyt.substr(0, 2000);
        }
        for (const auto& t : p.w_korvel_log) {
            EXPECT_NE(korvel.find(text::utf8_to_mazovia(t)), std::string::npos) << t << "\n" << korvel;
        }
        if (p.w_odczyt_log.empty()) {
            EXPECT_EQ(odczyt, "");
        }
        EXPECT_LT(odczyt.size(), 4000u) << "an over-long line is not copied whole";
    }
}

// KORVEL killed part way through a readout while another station goes on
// working on the shop: it edits the goods card, or appends a line of
// another register to the history. The other station's first lock undoes
// the dead import whole, so its own write lands on the tables as they were
// before the import; KORVEL's next run then stores every line once. Worked
// out from the file: 9,000 receipts of one unit of goods 101 each, so the
// stock ends at -9000.000 and the history holds 9,000 lines (one more with
// the other station's line, of today: the import's retention of the
// history keeps it), whatever the moment of the kill.
TEST_F(KorvelLinie, AKilledReadoutAndAnotherStationsWriteKeepBoth) {
    constexpr int kLinie = 9000;
    std::string plik;
    for (int i = 0; i < kLinie; ++i) plik += linia(1 + i, "1", 250, "26-03-10", "10:00");
    struct Przypadek {
        const char* nazwa;
        bool karta;  // the card edited; else a history line appended
        int zwloka_ms;
    };
    const Przypadek przypadki[] = {
        {"card edit, kill at the journal", true, 0},
        {"card edit, kill later", true, 10},
        {"history line, kill at the journal", false, 0},
        {"history line, kill later", false, 10},
    };
    const auto s1 = dir_ / "S_1";
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        sklep();
        std::ofstream(s1 / "ODCZYTY" / "Z_KASY.1", std::ios::binary) << plik;
        {
            RunningProgram k(built("programs/korvel/korvel"), {"_KASA2", "1", "F"}, {}, (dir_ / "out.txt").string());
            ASSERT_TRUE(eventually([&] { return dziennik(); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(p.zwloka_ms));
            k.kill_now();
        }
        // The other station, through the table layer as every routine.
        if (p.karta) {
            auto m = xbase::Table::open(s1 / "MA1.DBF", {true, false, true}).table;
            m->go(1);
            ASSERT_EQ(m->lock_record(), xbase::LockStatus::Ok);
            m->set_text(m->field_or_throw("NAZWA"), "EDYTOWANA NA STACJI 2");
            m->close();
        } else {
            auto h = xbase::Table::open(s1 / "HISTORIA.DBF", {true, false, true}).table;
            linia_innej_stacji(*h);
            h->close();
        }
        EXPECT_FALSE(dziennik());
        // The dead import is gone whole, the other station's line stays.
        EXPECT_EQ(historia(), p.karta ? 0u : 1u);
        RunningProgram k(built("programs/korvel/korvel"), {"_KASA2", "1", "F"}, {}, (dir_ / "out.txt").string());
        EXPECT_EQ(k.wait(), 0) << tresc(dir_ / "BLEDY" / "KORVEL.LOG");
        // Every line of the file stored once, and the other station's line.
        EXPECT_EQ(historia(), std::uint32_t(kLinie) + (p.karta ? 0 : 1));
        EXPECT_EQ(zapas(), "-9000.000/-9000.000");
        auto m = xbase::Table::open(s1 / "MA1.DBF", {true, true, true}).table;
        m->set_order(1);
        m->go_top();
        ASSERT_FALSE(m->eof());
        EXPECT_EQ(core::ALLTRIM(m->text(m->field_or_throw("NAZWA"))), p.karta ? "EDYTOWANA NA STACJI 2" : "");
        m->close();
        EXPECT_FALSE(dziennik());
    }
}

// A station that opened the history before KORVEL began a readout, and took
// its view of it (the count, the order, the record it stands on), keeps it
// open while KORVEL is killed part way, its lines and some of their keys
// written. Its next look at the files (the count, a seek of the import's
// day, the order walked from the top, a skip past the last record it knew)
// undoes the dead import first: it never shows a line or a key of it, and
// the history is the station's own line, byte for byte as before. In the
// last two cases the station counted the history while the import lived
// (the import's lines so far); then its skip undoes the import, or another
// station undid it before: the skip takes the count from the file again and
// ends there.
TEST_F(KorvelLinie, AReaderFromBeforeAKilledReadoutNeverSeesItsHalf) {
    // The import gathers its keys and writes them when many have gathered
    // (about 29,000 lines' worth): twice that leaves time to kill it after.
    constexpr int kLinie = 60000;
    std::string plik;
    for (int i = 0; i < kLinie; ++i) plik += linia(1 + i, "1", 250, "26-03-10", "10:00");
    enum class Pierwsze { Liczba, Szukanie, OdGory, Dalej };
    struct Przypadek {
        const char* nazwa;
        Pierwsze co;
        bool liczona_w_trakcie = false;  // the history counted while the import lived
        bool cofa_inna = false;          // the import undone by another station before
    };
    const Przypadek przypadki[] = {
        {"the count", Pierwsze::Liczba},
        {"a seek of the import's day", Pierwsze::Szukanie},
        {"the order walked from the top", Pierwsze::OdGory},
        {"a skip past the last record it knew", Pierwsze::Dalej},
        {"a skip past a count taken during the import", Pierwsze::Dalej, true},
        {"a skip past a count taken during the import, undone by another station", Pierwsze::Dalej, true, true},
    };
    const auto s1 = dir_ / "S_1";
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        sklep();
        auto h = xbase::Table::open(s1 / "HISTORIA.DBF", {true, false, true}).table;
        linia_innej_stacji(*h);
        h->unlock_all();
        if (p.co == Pierwsze::Dalej) {
            h->go(1);
        } else {
            ASSERT_TRUE(h->set_order("HISTORIA"));
            h->go_top();
        }
        ASSERT_EQ(h->record_count(), 1u);
        const std::string dbf = tresc(s1 / "HISTORIA.DBF"), cdx = tresc(s1 / "HISTORIA.CDX");
        std::ofstream(s1 / "ODCZYTY" / "Z_KASY.1", std::ios::binary) << plik;
        {
            RunningProgram k(built("programs/korvel/korvel"), {"_KASA2", "1", "F"}, {}, (dir_ / "out.txt").string());
            // Killed once thousands of its lines, and keys, are in the files.
            ASSERT_TRUE(eventually([&] {
                std::error_code e;
                const auto d = std::filesystem::file_size(s1 / "HISTORIA.DBF", e);
                const auto c = std::filesystem::file_size(s1 / "HISTORIA.CDX", e);
                return !e && d >= dbf.size() + 3000 * 100 && c > cdx.size();
            }));
            if (p.liczona_w_trakcie) {
                EXPECT_GT(h->record_count(), 3000u);
            }
            k.kill_now();
        }
        ASSERT_TRUE(dziennik()) << "the import ended before the kill";
        if (p.cofa_inna) {
            const pid_t inna = ::fork();
            if (inna == 0) {
                const bool otwarta = bool(xbase::Table::open(s1 / "HISTORIA.DBF", {true, true, false}).table);
                ::_exit(otwarta ? 0 : 1);
            }
            int st = 0;
            ::waitpid(inna, &st, 0);
            ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
            ASSERT_FALSE(dziennik());
        }
        switch (p.co) {
            case Pierwsze::Liczba:
                EXPECT_EQ(h->record_count(), 1u);
                break;
            case Pierwsze::Szukanie:
                EXPECT_FALSE(h->seek("20260310"));
                break;
            case Pierwsze::OdGory: {
                int n = 0;
                for (h->go_top(); !h->eof(); h->skip()) ++n;
                EXPECT_EQ(n, 1);
                break;
            }
            case Pierwsze::Dalej:
                h->skip();
                EXPECT_TRUE(h->eof());
                break;
        }
        EXPECT_FALSE(dziennik());
        EXPECT_TRUE(tresc(s1 / "HISTORIA.DBF") == dbf);
        // Its index as before, but for the count of processes writing it:
        // the killed KORVEL's stays (the engine's rule).
        std::string cdx_po = cdx;
        for (std::size_t i = xbase::cdx::kHdrWriters; i < xbase::cdx::kHdrWriters + 4; ++i)
            if (++cdx_po[i] != 0) break;
        EXPECT_TRUE(tresc(s1 / "HISTORIA.CDX") == cdx_po);
        h->close();
    }
}

// KORVEL killed just past the end of its import's unit (its journal gone,
// its tables not yet closed): every table of the shop has its header's
// record count written inside the unit, so a reader that trusts the header
// (any xBase program) sees every record the file holds: the history's 3.
TEST_F(KorvelLinie, AKillJustPastTheImportsEndLeavesEveryHeaderCountingItsRecords) {
    sklep();
    const auto s1 = dir_ / "S_1";
    std::ofstream(s1 / "ODCZYTY" / "Z_KASY.1", std::ios::binary)
        << linia(1, "2", 500) + linia(2, "1", 250) + linia(3, "3", 750);
    ASSERT_TRUE(torva::testing::zabity_w_punkcie("jednostka:zakonczona", 1, [] {
        core::RunState::reset();
        core::nowe_obszary();
        korvel::program({"_KASA2", "1", "F"});
    })) << "the child was not killed at its point";
    auto le = [](const std::string& b, std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
        return v;
    };
    int tabele = 0;
    for (const auto& e : std::filesystem::directory_iterator(s1)) {
        if (e.path().extension() != ".DBF") continue;
        const std::string b = tresc(e.path());
        ASSERT_GE(b.size(), 32u) << e.path();
        const std::uint32_t naglowek = le(b, 4, 4), dlugosc = le(b, 8, 2), rekord = le(b, 10, 2);
        EXPECT_EQ(naglowek, (b.size() - dlugosc) / rekord) << e.path().filename();
        ++tabele;
    }
    EXPECT_GT(tabele, 5);
    EXPECT_EQ(historia(), 3u);
}

// KORVEL, a real process, meets a full disk (staying full until the unit is
// undone) or a failing one (EIO, once) at each write of its import's unit in
// turn, its journal's among them (counted in a dry run): it ends with exit
// status 1 and its error on the standard error and in BLEDY/KORVEL.LOG (never
// std::terminate, which a second failing write in the import's clean-up gave
// before), every file of the shop and the root's tables byte for byte as
// before the run, no journal left, the shop's indexes, stock and history
// whole. Its next run (the program as the tick starts it) gives what a clean
// run gives: 3 lines, 6 of goods 101 sold.
TEST_F(KorvelLinie, AFailingWriteDuringTheImportIsItsErrorAndChangesNothing) {
    sklep();
    const auto s1 = dir_ / "S_1";
    std::ofstream(s1 / "ODCZYTY" / "Z_KASY.1", std::ios::binary)
        << linia(1, "2", 500) + linia(2, "1", 250) + linia(3, "3", 750);
    // The turnover's staging table, as an earlier run left it.
    {
        store::Chain chain;
        chain.shops = {{1, false, false}};
        store::create_table(s1, *store::find_table(store::Home::Shop, "OBROTY_A"), chain, chain.shops[0]);
    }
    torva::testing::PelnyDysk dysk({{s1, true}, {dir_, false}});
    // Left out: what the program's start makes before the import (the
    // station's settings table) and what it writes at its end (its exit
    // file) or meanwhile (its output), all meant to be written; the index
    // journals' side files, which every open of an index makes.
    auto pomin = [](const std::filesystem::path& p) {
        const std::string n = p.filename().string();
        return n == "CONSULTS.CON" || n == "out.txt" || n == "POLSKA.DBF" || p.extension() == ".CDJ";
    };
    const auto przed_calosc = dysk.pliki(), przed = dysk.pliki(pomin);
    auto korvel = [] {
        core::RunState::reset();
        core::nowe_obszary();
        const int w = korvel::program({"_KASA2", "1", "F"});
        core::obszary().close_all();
        return w;
    };
    const auto zapisy = dysk.policz([&] { EXPECT_EQ(korvel(), 0); });
    xbase::set_log_sink(nullptr);
    const auto czysty = dysk.pliki(pomin);
    ASSERT_EQ(historia(), 3u);
    ASSERT_EQ(zapas(), "-6.000/-6.000");
    ASSERT_GT(zapisy.wszystkie(), 2);
    const auto log = dir_ / "BLEDY" / "KORVEL.LOG";
    for (const int ktory : torva::testing::PelnyDysk::przypadki(zapisy))
        for (const auto& a : torva::testing::PelnyDysk::awarie()) {
            SCOPED_TRACE(torva::testing::PelnyDysk::przypadek(zapisy, ktory, a));
            dysk.przywroc(przed_calosc);
            std::filesystem::remove(log);
            const auto w = dysk.w_procesie(ktory, a, korvel);
            EXPECT_EQ(w.kod, 1) << w.blad;
            ASSERT_FALSE(w.plik.empty());
            EXPECT_NE(w.blad.find(std::strerror(a.blad)), std::string::npos) << w.blad;
            EXPECT_NE(tresc(log).find(std::strerror(a.blad)), std::string::npos) << tresc(log);
            for (const auto& n : dysk.zmiany(przed, pomin)) ADD_FAILURE() << n;
            for (const auto& b : torva::testing::sprawdz_indeksy(s1)) ADD_FAILURE() << b;
            for (const auto& b : torva::testing::sprawdz_stany(s1, 1)) ADD_FAILURE() << b;
            for (const auto& b : torva::testing::sprawdz_historie(s1)) ADD_FAILURE() << b;
        }
    // Run again on what the last failure left, as the tick starts it.
    RunningProgram k(built("programs/korvel/korvel"), {"_KASA2", "1", "F"}, {}, (dir_ / "out.txt").string());
    EXPECT_EQ(k.wait(), 0) << tresc(log);
    for (const auto& n : torva::testing::PelnyDysk::roznice(czysty, dysk.pliki(pomin))) ADD_FAILURE() << n;
    EXPECT_EQ(historia(), 3u);
    EXPECT_EQ(zapas(), "-6.000/-6.000");
}

}  // namespace
}  // namespace torva::zirezu::testing
