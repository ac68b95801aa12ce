// The join of a collector file to the stocktaking: pages of 25 lines, the
// page documents numbered terminal\page, a page collected again keeping
// its internal number, the old collectors' single page asking its number,
// the archive of the joined file, and the running stock of every item whose
// rows were written or overwritten.
#include "tests/stock/shop_fixture.h"

#include "core/text_helpers.h"
#include "sim/collector_sheet.h"
#include "stock/collector_join.h"
#include "tests/core/file_contents.h"
#include "tests/core/holder.h"

#include <fstream>
#include <map>

#include "sys/fault.h"
#include "tests/tree_check/tree_check.h"

#include <sys/wait.h>

#include <unistd.h>

namespace torva::stock::testing {
namespace {

namespace fs = std::filesystem;
constexpr const char* kData = "20261213";

struct Wiersz {
    std::string kod, data, ro, dowod, lp, ilosc, cena_d, cena_z, stan;
    bool operator==(const Wiersz&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Wiersz& w) {
    return o << w.kod << '|' << w.data << '|' << w.ro << '|' << w.dowod << '|' << w.lp << '|' << w.ilosc << '|'
              << w.cena_d << '|' << w.cena_z << '|' << w.stan;
}
struct Dokument {
    std::string numer, dowod, data_r, koszty, towary_z, towary_d, opakow_z, opakow_d;
    bool operator==(const Dokument&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Dokument& d) {
    return o << d.numer << '|' << d.dowod << '|' << d.data_r << '|' << int(d.koszty.empty() ? 0 : d.koszty[0]) << '|'
              << d.towary_z << '|' << d.towary_d << '|' << d.opakow_z << '|' << d.opakow_d;
}

class ZlaczenieKolektora : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        auto& r = core::rs();
        r.DT = kData;
        r.DRUKARKA_PORT = (dir_ / "LPT.OUT").string();
        std::ofstream(r.DRUKARKA_PORT).flush();
        auto& ma = otworz(store::Home::Shop, "MA{n}");
        for (int i = 1; i <= 30; ++i)
            dopisz(ma, {{"KOD", core::pad_left(std::to_string(i), 5)},
                        {"NAZWA", "TOWAR " + std::to_string(i)},
                        {"CENA_Z", "1.00"},
                        {"VAT", "23"},
                        {"RODZAJT", i == 2 ? "O" : "T"}});
        auto& xx = otworz(store::Home::Shop, "XX{n}");
        xx.go_top();
        if (xx.eof()) dopisz(xx, {});
        xx.go_top();
        ASSERT_EQ(xx.lock_record(), xbase::LockStatus::Ok);
        ustaw(xx, "DATAR", kData);
        ustaw(xx, "DATA", kData);
        xx.commit();
        xx.unlock_all();
        auto& ob = otworz(store::Home::Shop, "OB{n}");
        // Item 1: received before the stocktaking, sold after it.
        dopisz(ob, {{"KOD", "    1"}, {"DATA", "20261201"}, {"RO", "p"}, {"TRESC", "DOST1"}, {"ILOSC", "10"}, {"STAN", "10"}});
        dopisz(ob, {{"KOD", "    1"}, {"DATA", "20261214"}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"ILOSC", "2"}, {"STAN", "8"}});
        otworz(store::Home::Shop, "DOWODY");
        core::obszary().close_all();
    }
    void TearDown() override {
        core::obszary().close_all();
        ShopTest::TearDown();
    }
    fs::path rux() const { return dir_ / "S_1" / "KOLEKTOR.RUX"; }
    void kolektor(const std::string& tresc) { std::ofstream(rux(), std::ios::binary | std::ios::trunc) << tresc; }
    bool dolacz() {
        bool ok = INWE_DO_BAZ();
        EXPECT_EQ(core::obszary().area_of("IOBROT"), 0) << "the join closes its tables";
        return ok;
    }
    std::unique_ptr<xbase::Table> tabela(const char* plik) {
        return xbase::Table::open(dir_ / "S_1" / plik, {true, false, false}).table;
    }
    std::vector<Wiersz> wiersze() {
        std::vector<Wiersz> w;
        auto t = tabela("OB1.DBF");
        auto p = [&](const char* n) { return core::ALLTRIM(t->text(t->field_or_throw(n))); };
        for (t->go_top(); !t->eof(); t->skip())
            w.push_back({p("KOD"), p("DATA"), p("RO"), p("DOWOD"), p("LP"), p("ILOSC"), p("CENA_D"), p("CENA_Z"), p("STAN")});
        return w;
    }
    std::vector<Dokument> dokumenty() {
        std::vector<Dokument> w;
        auto t = tabela("DOWODY.DBF");
        auto p = [&](const char* n) { return core::ALLTRIM(t->text(t->field_or_throw(n))); };
        for (t->go_top(); !t->eof(); t->skip()) {
            EXPECT_EQ(p("RO"), "s");
            EXPECT_EQ(p("KONTRAHENT"), "SPIS");
            EXPECT_EQ(p("DATA"), kData);
            w.push_back({p("NUMER"), p("DOWOD"), p("DATA_R"), std::string(t->raw(t->field_or_throw("KOSZTY")).substr(0, 1)),
                         p("TOWARY_Z"), p("TOWARY_D"), p("OPAKOW_Z"), p("OPAKOW_D")});
        }
        return w;
    }
    // The sheet rows of a document (in table order).
    std::vector<Wiersz> wiersze_dowodu(const std::string& dowod) {
        std::vector<Wiersz> w;
        for (const auto& x : wiersze())
            if (x.ro == "s" && x.dowod == dowod) w.push_back(x);
        return w;
    }
};

std::string linia(int kod, long ilosc_tys, int arkusz, char terminal = '1', char zespol = '3') {
    sim::SheetLine l;
    char k[8];
    std::snprintf(k, sizeof k, "%05d", kod);
    l.goods_code = k;
    l.name = "TOWAR";
    l.price_grosze = 250;
    l.quantity_thousandths = ilosc_tys;
    l.terminal = terminal;
    l.crew = zespol;
    l.day = 12;
    l.month = 12;
    l.year = 2026;
    l.sheet = arkusz;
    return sim::sheet_line(l);
}

// 26 lines make pages 7 (25 lines) and 8 (1 line) of terminal 1, the
// first with internal number 1, the second 2; positions 0001..0025 and
// 0001; crew 3 as the character of code 3; packaging (item 2) apart; the
// file is archived after the day's highest archive.
TEST_F(ZlaczenieKolektora, TwentySixLinesMakeTwoPagesAndTheFileIsArchived) {
    std::ofstream(dir_ / "S_1" / "T1213004.IN") << "x";
    std::vector<std::string> l;
    for (int i = 1; i <= 26; ++i) l.push_back(linia(i, 1000, 7));
    kolektor(sim::sheet_file(l));
    ASSERT_TRUE(dolacz());
    EXPECT_FALSE(fs::exists(rux()));
    EXPECT_EQ(core::testing::contents(dir_ / "S_1" / "T1213005.IN"), sim::sheet_file(l));
    auto d = dokumenty();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], (Dokument{"001\\000007", "1", "20261212", "\x03", "24.00", "60.00", "1.00", "2.50"}));
    EXPECT_EQ(d[1], (Dokument{"001\\000008", "2", "20261212", "\x03", "1.00", "2.50", "0.00", "0.00"}));
    auto w1 = wiersze_dowodu("1");
    ASSERT_EQ(w1.size(), 25u);
    EXPECT_EQ(w1[0], (Wiersz{"1", kData, "s", "1", "0001", "1.000", "2.50", "1.00", "1.000"}));
    EXPECT_EQ(w1[24].lp, "0025");
    EXPECT_EQ(w1[24].kod, "25");
    auto w2 = wiersze_dowodu("2");
    ASSERT_EQ(w2.size(), 1u);
    EXPECT_EQ(w2[0], (Wiersz{"26", kData, "s", "2", "0001", "1.000", "2.50", "1.00", "1.000"}));
    // The sheet number came with the file: both pages go out as control strips.
    const std::string druk = core::testing::contents(core::rs().DRUKARKA_PORT);
    EXPECT_NE(druk.find("STRONA 1\\7"), std::string::npos) << druk;
    EXPECT_NE(druk.find("STRONA 1\\8"), std::string::npos) << druk;
    // Item 1's sale after the stocktaking now stands on its count.
    auto w = wiersze();
    EXPECT_EQ(w[1].ro, "r");
    EXPECT_EQ(w[1].stan, "-1.000");
}

// The same page through PELDAR's file and through the line link's (the
// terminator byte after each 108 characters) joins alike.
TEST_F(ZlaczenieKolektora, PeldarsFileAndTheLineLinksFileJoinAlike) {
    std::vector<std::string> l;
    for (int i = 1; i <= 30; ++i) l.push_back(linia(i, 500L * i, 2, '4', '1'));
    kolektor(sim::sheet_file(l));
    ASSERT_TRUE(dolacz());
    const auto w = wiersze();
    const auto d = dokumenty();
    std::string link;
    for (const auto& x : l) link += x + std::string(1, '\0') + "\r\n";
    fs::remove(dir_ / "S_1" / "OB1.DBF");
    fs::remove(dir_ / "S_1" / "OB1.CDX");
    fs::remove(dir_ / "S_1" / "DOWODY.DBF");
    fs::remove(dir_ / "S_1" / "DOWODY.CDX");
    otworz(store::Home::Shop, "OB{n}");
    auto& ob = *core::obszary().table();
    dopisz(ob, {{"KOD", "    1"}, {"DATA", "20261201"}, {"RO", "p"}, {"TRESC", "DOST1"}, {"ILOSC", "10"}, {"STAN", "10"}});
    dopisz(ob, {{"KOD", "    1"}, {"DATA", "20261214"}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"ILOSC", "2"}, {"STAN", "8"}});
    otworz(store::Home::Shop, "DOWODY");
    core::obszary().close_all();
    kolektor(link);
    ASSERT_TRUE(dolacz());
    EXPECT_EQ(wiersze(), w);
    EXPECT_EQ(dokumenty(), d);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].numer, "004\\000002");
    EXPECT_EQ(d[1].numer, "004\\000003");
    EXPECT_TRUE(fs::exists(dir_ / "S_1" / "T1213002.IN"));
}

// Page 5 collected again: the document keeps its internal number, its rows
// are overwritten position by position (the first now holds item 9); item 1,
// which the overwritten row held, and item 9 get their running stock anew,
// as a full recount from the stocktaking gives it.
TEST_F(ZlaczenieKolektora, APageCollectedAgainKeepsItsNumberAndOverwritesByPosition) {
    kolektor(sim::sheet_file({linia(3, 1000, 4)}));
    ASSERT_TRUE(dolacz());  // another page first: internal number 1
    kolektor(sim::sheet_file({linia(1, 5000, 5), linia(2, 1000, 5)}));
    ASSERT_TRUE(dolacz());
    ASSERT_EQ(wiersze()[1].stan, "3.000");  // item 1: counted 5, sold 2 after
    kolektor(sim::sheet_file({linia(9, 4000, 5), linia(2, 7000, 5)}));
    ASSERT_TRUE(dolacz());
    auto d = dokumenty();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].numer, "001\\000005");
    EXPECT_EQ(d[1].dowod, "2");
    EXPECT_EQ(d[1].towary_d, "10.00");
    EXPECT_EQ(d[1].opakow_d, "17.50");
    auto w = wiersze_dowodu("2");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], (Wiersz{"9", kData, "s", "2", "0001", "4.000", "2.50", "1.00", "4.000"}));
    EXPECT_EQ(w[1], (Wiersz{"2", kData, "s", "2", "0002", "7.000", "2.50", "1.00", "7.000"}));
    // Item 1 is no longer counted: its later sale stands on nothing.
    EXPECT_EQ(wiersze()[1].stan, "-2.000");
    EXPECT_TRUE(fs::exists(dir_ / "S_1" / "T1213003.IN"));
}

// An old collector's single page has no sheet number: the number is
// asked; Esc fails the join and keeps the file with nothing written.
TEST_F(ZlaczenieKolektora, AnOldCollectorsSinglePageAsksItsNumber) {
    const std::string plik = sim::sheet_file({linia(4, 2000, 0, '2'), linia(5, 1000, 0, '2')});
    kolektor(plik);
    bool pyta = false;
    klawisze().then([&] { pyta = widac("PODAJ NUMER WCZYTYWANEGO ARKUSZA") && widac("starą wersję"); }).parse("{Esc}");
    EXPECT_FALSE(dolacz());
    EXPECT_TRUE(pyta) << ekran();
    EXPECT_EQ(core::testing::contents(rux()), plik);
    EXPECT_TRUE(dokumenty().empty());
    EXPECT_EQ(wiersze().size(), 2u);

    klawisze().parse("12{Enter}");
    ASSERT_TRUE(dolacz());
    auto d = dokumenty();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].numer, "002\\000012");
    EXPECT_EQ(wiersze_dowodu("1").size(), 2u);
    EXPECT_FALSE(fs::exists(rux()));
}

// A whole stocktaking from an old collector (more than one page, no sheet
// numbers) counts its pages from 1 without asking.
TEST_F(ZlaczenieKolektora, AWholeOldStocktakingCountsPagesFromOne) {
    std::vector<std::string> l;
    for (int i = 1; i <= 27; ++i) l.push_back(linia(i, 1000, 0));
    kolektor(sim::sheet_file(l));
    ASSERT_TRUE(dolacz());
    auto d = dokumenty();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].numer, "001\\000001");
    EXPECT_EQ(d[1].numer, "001\\000002");
    EXPECT_EQ(core::testing::contents(core::rs().DRUKARKA_PORT), "") << "pages counted from 1 are not printed";
}

// A join takes the stock operations' table lock for a page when it can
// have it at once, and writes row by row under record locks when another
// station holds a row: both leave the same files byte for byte (the
// index's change counter apart), new pages and a page collected again alike.
// The bytes of the join's tables, the index header's change counter and
// count of writing processes (a killed writer's stays) left out.
std::map<std::string, std::string> pliki_zlaczenia(const fs::path& sklep) {
    std::map<std::string, std::string> w;
    for (const char* plik : {"OB1.DBF", "OB1.CDX", "DOWODY.DBF", "DOWODY.CDX"}) {
        std::string a = core::testing::contents(sklep / plik);
        if (fs::path(plik).extension() == ".CDX" && a.size() > 484) {
            a.replace(8, 4, 4, '\0');
            a.replace(480, 4, 4, '\0');
        }
        w[plik] = a;
    }
    return w;
}

// A row of the stock operations held by another station: the join waits
// in the lock dialogue and, given up, joins nothing and leaves the file; the
// row let go, the file joins whole, to the same bytes as without the hold.
TEST_F(ZlaczenieKolektora, ARowHeldElsewhereJoinsNothingUntilItIsLetGo) {
    {
        // A row nobody counts, for the other station to hold.
        auto& ob = otworz(store::Home::Shop, "OB{n}");
        dopisz(ob, {{"KOD", "   99"}, {"DATA", "20261210"}, {"RO", "p"}, {"TRESC", "DOST1"}, {"ILOSC", "1"}, {"STAN", "1"}});
        core::obszary().close_all();
    }
    const fs::path sklep = dir_ / "S_1", przed = dir_ / "PRZED";
    fs::copy(sklep, przed, fs::copy_options::recursive);
    std::vector<std::string> l;
    for (int i = 1; i <= 30; ++i) l.push_back(linia(i, 700L * i, 3));
    kolektor(sim::sheet_file(l));
    ASSERT_TRUE(dolacz());
    const auto bez_blokady = pliki_zlaczenia(sklep);
    fs::remove_all(sklep);
    fs::copy(przed, sklep, fs::copy_options::recursive);
    const auto nic = pliki_zlaczenia(sklep);
    kolektor(sim::sheet_file(l));
    {
        core::testing::Holder inna_stacja([&] {
            auto t = xbase::Table::open(sklep / "OB1.DBF", {.shared = true, .open_index = false}).table;
            t->go(3);
            const bool trzyma = t->lock_record() == xbase::LockStatus::Ok;
            t.release();  // the lock stays with the process until it ends
            return trzyma;
        });
        ASSERT_TRUE(inna_stacja.holds());
        bool dialog = false, komunikat = false;
        klawisze()
            .wait_ms(1000)
            .then([&] { dialog = widac("BRAK MOŻLIWOŚCI ZAPISU"); })
            .parse("N{wait 1}")
            .then([&] { komunikat = widac("DANE TERMINALA NIE ZOSTAŁY DOŁĄCZONE"); })
            .parse("{Enter}");
        EXPECT_FALSE(dolacz());
        EXPECT_TRUE(dialog);
        EXPECT_TRUE(komunikat);
        EXPECT_TRUE(fs::exists(rux()));
        EXPECT_EQ(pliki_zlaczenia(sklep), nic);
    }
    ASSERT_TRUE(dolacz());
    EXPECT_FALSE(fs::exists(rux()));
    EXPECT_EQ(pliki_zlaczenia(sklep), bez_blokady);
}

// A join killed between its writes (after each page, after the file went to
// its archive, before the journal goes): the next join undoes it first and
// joins the file, which is back in place, to the bytes of an uninterrupted
// join, with one archive of it.
TEST_F(ZlaczenieKolektora, AJoinKilledBetweenItsWritesLeavesNothingAndJoinsAgainWhole) {
    const fs::path sklep = dir_ / "S_1", przed = dir_ / "PRZED";
    fs::copy(sklep, przed, fs::copy_options::recursive);
    std::vector<std::string> l;
    for (int i = 1; i <= 30; ++i) l.push_back(linia(i, 700L * i, 3));
    kolektor(sim::sheet_file(l));
    ASSERT_TRUE(dolacz());
    const auto caly = pliki_zlaczenia(sklep);
    const auto archiwa = [&] {
        std::vector<std::string> w;
        for (auto& e : fs::directory_iterator(sklep))
            if (e.path().extension() == ".IN") w.push_back(e.path().filename().string());
        return w;
    };
    const auto archiwa_po = archiwa();
    ASSERT_EQ(archiwa_po.size(), 1u);
    struct Zabicie {
        const char* punkt;
        int ktory;
    } zabicia[] = {{"INWE_DO_BAZ:strona", 1}, {"INWE_DO_BAZ:strona", 2}, {"INWE_DO_BAZ:archiwum", 1},
                   {"jednostka:przed_usunieciem", 1}};
    for (const auto& z : zabicia) {
        SCOPED_TRACE(std::string(z.punkt) + " " + std::to_string(z.ktory));
        core::obszary().close_all();
        fs::remove_all(sklep);
        fs::copy(przed, sklep, fs::copy_options::recursive);
        kolektor(sim::sheet_file(l));
        pid_t dziecko = ::fork();
        ASSERT_GE(dziecko, 0);
        if (dziecko == 0) {
            static const Zabicie* zz;
            static int razy;
            zz = &z;
            razy = 0;
            sys::set_fault_hook([](std::string_view punkt, const fs::path&) {
                if (punkt == zz->punkt && ++razy == zz->ktory) ::_exit(0);
            });
            INWE_DO_BAZ();
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(dziecko, &status, 0), dziecko);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(dolacz());
        EXPECT_FALSE(fs::exists(rux()));
        EXPECT_EQ(pliki_zlaczenia(sklep), caly);
        EXPECT_EQ(archiwa(), archiwa_po);
        EXPECT_EQ(torva::testing::sprawdz_indeksy(sklep), std::vector<std::string>{});
        EXPECT_EQ(torva::testing::sprawdz_stany(sklep, 1), std::vector<std::string>{});
        for (auto& e : fs::directory_iterator(sklep)) EXPECT_NE(e.path().extension(), ".JRN") << e.path();
    }
}

TEST_F(ZlaczenieKolektora, AMissingFileIsSaidAndNothingIsJoined) {
    bool komunikat = false;
    klawisze().then([&] { komunikat = widac("NIEMOŻLIWE OTWARCIE PLIKU"); }).parse("{Enter}");
    EXPECT_FALSE(dolacz());
    EXPECT_TRUE(komunikat) << ekran();
    EXPECT_TRUE(dokumenty().empty());
}

}  // namespace
}  // namespace torva::stock::testing
