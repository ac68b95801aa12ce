// The stock recount that the shop indexing of main item 10 offers: the
// running stock STAN of every counted turnover line, the card's quantities
// of both stocktaking periods, and cards that repeat a code kept and logged.
#include "tests/programs/full_disk.h"
#include "tests/programs/kill_at_fault_point.h"
#include "tests/programs/zirezu_fixture.h"
#include "tests/tree_copy.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/fault.h"
#include "tests/tree_check/tree_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace torva::zirezu::testing {
namespace {

class ZirezuZliczanie : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("P");
        instalacja({{1, "JEDEN"}});
        sklepy({{1, "JEDEN", true, "SKL01", false, "RADOM", false}}, 1);
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        tabele_sklepu(chain, chain.shops[0], {"XX{n}", "MA{n}", "KODY", "OB{n}"}, "SKL01");
    }
    std::uint32_t dopisz(const std::string& plik, std::initializer_list<std::pair<const char*, std::string>> pola) {
        auto t = xbase::Table::open(dir_ / plik).table;
        EXPECT_TRUE(t) << plik;
        t->append_blank();
        for (auto& [n, v] : pola) {
            int f = t->field_or_throw(n);
            if (t->fields()[f].type == 'N')
                t->set_number(f, std::stod(v));
            else
                t->set_text(f, v);
        }
        std::uint32_t rec = t->recno();
        t->close();
        return rec;
    }
    // Every record of a table as it lies in the file: the deletion mark and
    // the fields' bytes.
    std::vector<std::string> zawartosc(const std::string& plik) {
        std::vector<std::string> out;
        auto t = xbase::Table::open(dir_ / plik, {true, true, false}).table;
        EXPECT_TRUE(t) << plik;
        if (!t) return out;
        for (std::uint32_t n = 1; n <= t->record_count(); ++n) {
            t->go(n);
            std::string r = t->deleted() ? "*" : " ";
            for (int f = 0; f < t->field_count(); ++f) r += t->raw(f);
            out.push_back(r);
        }
        return out;
    }
    std::vector<std::vector<std::string>> tabele() {
        return {zawartosc("S_1/MA1.DBF"), zawartosc("S_1/KODY.DBF"), zawartosc("S_1/OB1.DBF")};
    }
    std::string pole(const std::string& plik, std::uint32_t rec, const char* nazwa) {
        auto t = xbase::Table::open(dir_ / plik).table;
        t->go(rec);
        return core::ALLTRIM(t->text(t->field_or_throw(nazwa)));
    }
    // Two cards of one code and a third, five turnover lines, indexed by
    // the indexing alone (its upgrades of the tables are its own): the tree
    // a recount starts from. By hand, MLEKO opens at 5, takes 10 and sells
    // 3: STAN 5, 15, 12.
    void do_zliczenia() {
        {
            // The cards' field that the first recount adds (a change of the
            // structure of its own, before the unit) is there from the start.
            core::OpcjeOtwarcia o;
            o.alias = "MA_PRZED";
            core::obszary().select(0);
            ASSERT_TRUE(core::OTWORZ_DBF((dir_ / "S_1" / "MA1").string(), false, 5, o));
            ASSERT_TRUE(core::FIELDNOW({core::ZmianaPola::dodaj("PRZED_F2", 'N', 10, 3)}));
            core::nowe_obszary();
        }
        dopisz("S_1/MA1.DBF", {{"KOD", "4001"}, {"NAZWA", "MLEKO"}, {"KOD_KASA", "5900000000011"}, {"ILOSCK2", "50"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "4001"}, {"NAZWA", "MLEKO DRUGIE"}, {"ILOSCK2", "3"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "4003"}, {"NAZWA", "CUKIER"}, {"ILOSCK2", "7"}});
        const char* linie[][5] = {{"4001", "20240102", "S", "5", "2.00"}, {"4001", "20240110", "p", "10", "2.50"},
                                  {"4001", "20240115", "r", "3", "2.00"}, {"4003", "20240201", "p", "6", "1.00"},
                                  {"4003", "20240202", "r", "2", "1.00"}};
        for (const auto& l : linie)
            dopisz("S_1/OB1.DBF", {{"KOD", l[0]}, {"DATA", l[1]}, {"RO", l[2]}, {"TRESC", "DOST"}, {"ILOSC", l[3]},
                                   {"CENA_Z", l[4]}, {"STAN", "99"}});
        klawisze().parse("{Enter}n{wait 10}n");
        wykonaj(menu_glowne(), 10);
    }
    // The shop indexing of main item 10 with the recount it offers.
    static constexpr const char* kZliczanie = "{Enter}n{wait 10}t";
};

TEST_F(ZirezuZliczanie, TheRecountAfterIndexingSetsTheRunningStockOfEveryLineAndTheCards) {
    {
        xbase::TableOptions w;
        w.shared = false;
        auto xx = xbase::Table::open(dir_ / "S_1/XX1.DBF", w).table;
        xx->go_top();
        xx->set_text(xx->field_or_throw("DATAR"), "20240301");
        xx->set_text(xx->field_or_throw("POPRZEDNI"), "20240101");
        xx->close();
    }
    const std::uint32_t karta = dopisz("S_1/MA1.DBF", {{"KOD", "4001"}, {"NAZWA", "mleko"}, {"ILOSCK2", "50"},
                                                        {"CENA_Z", "1.00"}});
    const std::uint32_t powtorzona = dopisz("S_1/MA1.DBF", {{"KOD", "4001"}, {"NAZWA", "MLEKO DRUGIE"}, {"ILOSCK2", "3"}});
    const std::uint32_t stara = dopisz("S_1/MA1.DBF", {{"KOD", "4003"}, {"NAZWA", "STARY"}, {"ILOSCK2", "7"}});

    struct Linia {
        const char* kod;
        const char* data;
        const char* ro;
        const char* tresc;
        const char* ilosc;
        const char* cena_z;
        const char* stan;  // expected STAN after the recount ("99" untouched)
        const char* zakup;  // expected CENA_Z after the recount
        const char* opis;
    };
    const Linia linie[] = {
        {"4001", "20231215", "p", "DOST", "10", "1.50", "99", "1.50", "before the previous stocktaking: ignored"},
        {"4001", "20240101", "s", "SPIS", "0", "0", "99", "0.00", "no quantity: the group does not start here"},
        {"4001", "20240102", "S", "SPIS", "5", "2.00", "5", "2.00", "period-1 opening"},
        {"4001", "20240110", "p", "DOST", "10", "2.50", "15", "2.50", "receipt of period 1"},
        {"4001", "20240115", "r", "VEDUV", "3", "2.00", "12", "2.50", "register sale takes the purchase price"},
        {"4001", "20240301", "s", "SPIS", "8", "2.40", "8", "2.40", "stocktaking on DATAR opens period 2"},
        {"4001", "20240301", "r", "VEDUV", "1", "2.50", "11", "2.50", "a sale on DATAR belongs to period 1"},
        {"4001", "20240305", "p", "DOST", "4", "3.00", "12", "3.00", "receipt of period 2"},
        {"4001", "20240310", "R", "FAKT", "2", "1.00", "10", "1.00", "a sale that is no register sale keeps its price"},
        {"4003", "20231201", "p", "DOST", "6", "1.00", "99", "1.00", "only lines before the previous stocktaking"},
        {"5005", "20240201", "p", "DOST", "6", "1.00", "99", "1.00", "service codes are skipped"},
        {"4002", "20240201", "p", "DOST", "6", "1.00", "6", "1.00", "a code without a card"},
    };
    std::vector<std::uint32_t> rekordy;
    for (const auto& l : linie)
        rekordy.push_back(dopisz("S_1/OB1.DBF", {{"KOD", l.kod}, {"DATA", l.data}, {"RO", l.ro}, {"TRESC", l.tresc},
                                                 {"ILOSC", l.ilosc}, {"CENA_Z", l.cena_z}, {"STAN", "99"}}));

    bool pytanie = false;
    // The shop chooser (Enter), no root, then the recount's question (its box
    // beeps, which drops the keys typed ahead, so the answer waits a moment).
    klawisze()
        .parse("{Enter}n{wait 10}")
        .then([&] { pytanie = widac("KONTROLĘ STANÓW KARTOTEKOWYCH ?") && widac("ZDECUDUJ [T/N]"); })
        .parse("t");
    wykonaj(menu_glowne(), 10);
    EXPECT_TRUE(pytanie) << ekran();
    EXPECT_TRUE(klawisze().empty());

    for (std::size_t i = 0; i < std::size(linie); ++i) {
        SCOPED_TRACE(linie[i].opis);
        EXPECT_EQ(pole("S_1/OB1.DBF", rekordy[i], "STAN"), std::string(linie[i].stan) + ".000");
        EXPECT_EQ(pole("S_1/OB1.DBF", rekordy[i], "CENA_Z"), linie[i].zakup);
    }
    struct Pole {
        std::uint32_t rekord;
        const char* nazwa;
        const char* wartosc;
    };
    const Pole karty[] = {
        {karta, "ILOSCP1", "5.000"},   {karta, "ILOSCK1", "11.000"}, {karta, "ILOSCP2", "8.000"},
        {karta, "ILOSCK2", "10.000"},  {karta, "PRZED_F2", "50.000"}, {karta, "CENA_Z", "3.00"},
        {karta, "NAZWA", "MLEKO"},     {stara, "ILOSCK2", "0.000"},  {stara, "PRZED_F2", "7.000"},
        {powtorzona, "KOD", "4001"},   {powtorzona, "ILOSCK2", "3.000"},
    };
    for (const auto& p : karty) {
        SCOPED_TRACE(std::to_string(p.rekord) + " " + p.nazwa);
        EXPECT_EQ(pole("S_1/MA1.DBF", p.rekord, p.nazwa), p.wartosc);
    }
    std::ifstream log(dir_ / "S_1/ZLICZ.LOG");
    std::string tresc((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(tresc.find("rekord " + std::to_string(powtorzona) + " kod 4001"), std::string::npos) << tresc;
}

// The recount killed (SIGKILL in a child running it through the shop
// indexing) at each of its points: as its journal is written, after the
// card pass, within the turnover pass, at its end and before its journal
// goes. Once the dead unit is undone the cards, barcodes and turnover are
// byte for byte as before, nothing is logged, the indexes agree with their
// tables; the recount run again then gives the tables of an uninterrupted
// one.
TEST_F(ZirezuZliczanie, ARecountKilledPartWayLeavesTheTablesAsBefore) {
    do_zliczenia();
    const torva::testing::KopiaDrzewa kopia(dir_);
    auto od_nowa = [&] {
        core::nowe_obszary();
        kopia.przywroc();
    };
    auto zlicz = [&] {
        klawisze().parse(kZliczanie);
        wykonaj(menu_glowne(), 10);
    };
    const auto przed = tabele();
    zlicz();
    const auto po = tabele();
    ASSERT_NE(po, przed);
    EXPECT_EQ(pole("S_1/OB1.DBF", 3, "STAN"), "12.000");
    EXPECT_EQ(pole("S_1/MA1.DBF", 1, "ILOSCK2"), "12.000");

    struct Zabicie {
        const char* punkt;
        int ktory;
    } zabicia[] = {
        {"jednostka:zaczeta", 1}, {"ZLICZ:karty", 1}, {"ZLICZ:obrot", 1},
        {"ZLICZ:obrot", 3},       {"ZLICZ:koniec", 1}, {"jednostka:przed_usunieciem", 1},
    };
    for (const auto& z : zabicia) {
        SCOPED_TRACE(std::string(z.punkt) + " #" + std::to_string(z.ktory));
        od_nowa();
        ASSERT_TRUE(torva::testing::zabity_w_punkcie(z.punkt, z.ktory, [&] { zlicz(); })) << "not killed at its point";
        core::nowe_obszary();
        const auto cofniete = core::odzyskaj_jednostki(dir_ / "S_1");
        ASSERT_EQ(cofniete.size(), 1u);
        EXPECT_EQ(cofniete[0].nazwa, "ZLICZ");
        EXPECT_EQ(tabele(), przed);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "ZLICZ.LOG"));
        for (const auto& b : torva::testing::sprawdz_indeksy(dir_ / "S_1")) ADD_FAILURE() << b;
        zlicz();
        EXPECT_EQ(tabele(), po);
    }
}

// The recount meets a full disk (staying full until its unit is undone) or
// a failing one (EIO, once) at each write of its unit in turn, its journal's
// among them: ZIREZU's box names the file, the item returns, the cards,
// barcodes and turnover are byte for byte as before, no journal is left,
// nothing is logged and the indexes agree with their tables; the recount
// made again gives the tables of a clean one (MLEKO's running stock 12).
TEST_F(ZirezuZliczanie, AFailingWriteDuringTheRecountIsAMessageAndChangesNothing) {
    do_zliczenia();
    torva::testing::PelnyDysk dysk({{dir_ / "S_1", true}, {dir_, false}});
    // Left out: the error log and the indexing's record of its runs (I_K,
    // written before the recount), meant to be written; the index journals'
    // side files, which every open of an index makes.
    auto pomin = [](const std::filesystem::path& p) {
        return p.filename() == "VESTRAN.ERR" || p.stem() == "I_K" || p.extension() == ".CDJ";
    };
    const auto przed = dysk.pliki(pomin), przed_calosc = dysk.pliki();
    std::string okno, potem;
    auto przebieg = [&] {
        torva::testing::PelnyDysk::w_menu(klawisze(), kZliczanie, okno, potem, [] { wykonaj(menu_glowne(), 10); },
                                          "");
        core::nowe_obszary();
    };
    const auto zapisy = dysk.policz(przebieg);
    ASSERT_EQ(zapisy.jednostki.size(), 1u);
    const auto czysty = dysk.pliki(pomin);
    ASSERT_EQ(pole("S_1/OB1.DBF", 3, "STAN"), "12.000");
    dysk.przypadki_zirezu(zapisy, przed_calosc, przed, pomin, przebieg, okno, potem, "", [&] {
        EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "ZLICZ.LOG"));
        for (const auto& b : torva::testing::sprawdz_indeksy(dir_ / "S_1")) ADD_FAILURE() << b;
    });
    przebieg();
    for (const auto& n : torva::testing::PelnyDysk::roznice(czysty, dysk.pliki(pomin))) ADD_FAILURE() << n;
    EXPECT_EQ(pole("S_1/OB1.DBF", 3, "STAN"), "12.000");
}

}  // namespace
}  // namespace torva::zirezu::testing
