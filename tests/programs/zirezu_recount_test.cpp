// The stock recount that the shop indexing of main item 10 offers: the
// running stock STAN of every counted turnover line, the card's quantities
// of both stocktaking periods, and cards that repeat a code kept and logged.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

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
    std::string pole(const std::string& plik, std::uint32_t rec, const char* nazwa) {
        auto t = xbase::Table::open(dir_ / plik).table;
        t->go(rec);
        return core::ALLTRIM(t->text(t->field_or_throw(nazwa)));
    }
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

}  // namespace
}  // namespace torva::zirezu::testing
