// What the merge passes on to the sibling systems: the report queues moved
// into the report system's FINANSE and KASY, and the card receipts into the
// card system's RACH and BRAKI; tables whose index another program built
// rebuilt in byte order before the write, and tables held elsewhere refused
// with nothing lost.
#include "tests/exchange/exchange_fixture.h"

#include "core/station_settings.h"
#include "exchange/report_transfer.h"
#include "sales/card_system.h"
#include "sim/siblings/sibling_systems.h"
#include "sys/files.h"

namespace torva::exchange::testing {
namespace {

class ReportTransfer : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        store::create_table(dir_, *store::find_table(store::Home::Root, "RAP_KAS"), chain_);
        store::create_table(dir_, *store::find_table(store::Home::Root, "RAP_FIN"), chain_);
        core::rs().DO_RAPORTU = "RAPORT";
    }
    void fin(const char* data, const char* litera, const char* kwota) {
        dopisz("RAP_FIN.DBF", {{"DATA", data}, {"VEDUV", "SKL01"}, {"LITERA", litera}, {"KWOTA", kwota}});
    }
    void kas(const char* data, const char* kasa, const char* kwota) {
        dopisz("RAP_KAS.DBF", {{"DATA", data}, {"VEDUV", "SKL01"}, {"KASA", kasa}, {"KWOTA_22", kwota}});
    }
    std::vector<Pola> finanse() { return rekordy("RAPORT/FINANSE.DBF", {"DATA", "LITERA", "KWOTA"}); }
    // The keys of FINANSE read through its index, in the index's order.
    std::vector<std::string> klucze_indeksu() {
        std::vector<std::string> w;
        auto t = xbase::Table::open(dir_ / "RAPORT" / "FINANSE.DBF", {true, true, true}).table;
        t->set_order(1);
        for (t->go_top(); !t->eof(); t->skip()) w.push_back(t->current_key());
        t->close();
        return w;
    }
};

TEST_F(ReportTransfer, WithoutTheReportSystemTheQueuesWait) {
    fin("20261210", "A", "10.00");
    kas("20261210", "1", "12.30");
    EXPECT_TRUE(W_RAPORCIE());
    // Its directory without Q.EXE is not the report system either.
    sim::utworz_system_raportow(dir_ / "RAPORT");
    fs::remove(dir_ / "RAPORT" / "Q.EXE");
    EXPECT_TRUE(W_RAPORCIE());
    EXPECT_EQ(rekordy("RAP_FIN.DBF", {"LITERA"}).size(), 1u);
    EXPECT_EQ(rekordy("RAP_KAS.DBF", {"KASA"}).size(), 1u);
    EXPECT_TRUE(finanse().empty());
}

TEST_F(ReportTransfer, RowsOfOneKeyFillRowsInOrderAndALaterTransferOverwritesThem) {
    sim::utworz_system_raportow(dir_ / "RAPORT");
    fin("20261210", "Z", "20.00");
    fin("20261210", "Z", "30.00");
    fin("20261210", " ", "99.00");  // no letter: dropped
    fin("20261210", "A", "10.00");
    kas("20261210", "1", "12.30");
    kas("20261210", " ", "99.00");  // no register: dropped
    ASSERT_TRUE(W_RAPORCIE());
    EXPECT_EQ(finanse(), (std::vector<Pola>{{{"DATA", "20261210"}, {"LITERA", "Z"}, {"KWOTA", "20.00"}},
                                            {{"DATA", "20261210"}, {"LITERA", "Z"}, {"KWOTA", "30.00"}},
                                            {{"DATA", "20261210"}, {"LITERA", "A"}, {"KWOTA", "10.00"}}}));
    EXPECT_TRUE(bajty("RAP_FIN.DBF").empty());
    EXPECT_TRUE(bajty("RAP_KAS.DBF").empty());
    // The day merged again with other amounts: the same rows, in the same order.
    fin("20261210", "Z", "21.00");
    fin("20261210", "Z", "31.00");
    kas("20261210", "1", "15.00");
    ASSERT_TRUE(W_RAPORCIE());
    EXPECT_EQ(finanse(), (std::vector<Pola>{{{"DATA", "20261210"}, {"LITERA", "Z"}, {"KWOTA", "21.00"}},
                                            {{"DATA", "20261210"}, {"LITERA", "Z"}, {"KWOTA", "31.00"}},
                                            {{"DATA", "20261210"}, {"LITERA", "A"}, {"KWOTA", "10.00"}}}));
    EXPECT_EQ(rekordy("RAPORT/KASY.DBF", {"KASA", "KWOTA_22"}),
              (std::vector<Pola>{{{"KASA", "1"}, {"KWOTA_22", "15.00"}}}));
    const auto k = klucze_indeksu();
    EXPECT_TRUE(std::is_sorted(k.begin(), k.end()));
    EXPECT_EQ(k.size(), 3u);
}

// FINANSE whose index does not hold what its records say (written by a
// program whose keys this engine does not keep): rebuilt in byte order
// before the write. Held by another program: refused, the rows wait.
TEST_F(ReportTransfer, AForeignIndexIsRebuiltAndAHeldTableRefused) {
    sim::utworz_system_raportow(dir_ / "RAPORT");
    {
        xbase::TableOptions o;
        o.shared = false;
        o.open_index = false;
        o.write_without_index = true;
        auto t = xbase::Table::open(dir_ / "RAPORT" / "FINANSE.DBF", o).table;
        for (const char* l : {"b", "A"}) {
            t->append_blank();
            ustaw(*t, {{"DATA", "20261201"}, {"VEDUV", "SKL01"}, {"LITERA", l}, {"KWOTA", "1.00"}});
        }
        t->close();
    }
    EXPECT_TRUE(klucze_indeksu().empty());
    fin("20261210", "A", "10.00");
    {
        auto inny = xbase::Table::open(dir_ / "RAPORT" / "FINANSE.DBF", {true, false, true}).table;
        ASSERT_TRUE(inny);
        EXPECT_FALSE(W_RAPORCIE());
        inny->close();
    }
    EXPECT_EQ(rekordy("RAP_FIN.DBF", {"LITERA"}).size(), 1u);
    EXPECT_NE(czytaj(dir_ / "BLEDY" / "SCALANIE.LOG").find("FINANSE"), std::string::npos);
    ASSERT_TRUE(W_RAPORCIE());
    const auto k = klucze_indeksu();
    ASSERT_EQ(k.size(), 3u);
    EXPECT_TRUE(std::is_sorted(k.begin(), k.end()));
    EXPECT_EQ(finanse().back(), (Pola{{"DATA", "20261210"}, {"LITERA", "A"}, {"KWOTA", "10.00"}}));
}

// The card receipts of the package passed on by the merge: a known card to
// RACH with its holder's numbers, an unknown one to BRAKI, a holder
// without an ADRES row left unmarked; a shop missing from PLAC says so.
class CardTransfer : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        auto p = xbase::Table::create(dir_ / "POLSKA.DBF", core::struktura_polska()).table;
        p->append_blank();
        p->set_text(p->field_or_throw("STANOWISKO"), "TEST1");
        p->set_text(p->field_or_throw("KADRY"), "KARTA");
        p->close();
    }
    void system_kart(std::vector<std::string> placowki = {"SKL01"}) {
        sim::utworz_system_kart(dir_ / "KARTA",
                                {{100, 0, 12, "NOWAK", "JAN", {1001}}, {200, 345, 0, "KOWAL", "EWA", {1002}}},
                                placowki);
        // A holder whose ADRES row is gone.
        auto t = xbase::Table::open(dir_ / "KARTA" / "KARTY.DBF", {false, false, true}).table;
        t->append_blank();
        ustaw(*t, {{"NR_KARTY", "1003"}, {"NR_IDENT", "300"}});
        t->close();
    }
    void paragony() {
        int n = 0;
        for (const char* numer : {"2900000010015", "2900000010022", "2900000010039", "2900000099995"}) {
            ++n;
            u_sklepu("KARTY_NR", {{"DATA", "20261210"}, {"GODZINA", "1000"}, {"KASA", "1"},
                                  {"PARAGON", "   " + std::to_string(n)}, {"NUMER", numer}, {"WARTOSC", "9.00"},
                                  {"RABAT_KW", "1.00"}, {"RABAT_PR", "10"}});
        }
        paczka();
    }
    std::vector<Pola> karty_nr() { return rekordy("S_1/KARTY_NR.DBF", {"PARAGON", "STER", "PRACOWNIK", "CZLONEK"}); }
};

TEST_F(CardTransfer, TheMergePassesTheCardReceiptsOn) {
    system_kart();
    paragony();
    ASSERT_TRUE(scal());
    EXPECT_EQ(rekordy("KARTA/RACH.DBF", {"SYMBOL", "NR_KARTY", "NR_RACH", "BRUTTO", "PROCENT"}),
              (std::vector<Pola>{
                  {{"SYMBOL", "SKL01"}, {"NR_KARTY", "1001"}, {"NR_RACH", "1"}, {"BRUTTO", "10.00"}, {"PROCENT", "10"}},
                  {{"SYMBOL", "SKL01"}, {"NR_KARTY", "1002"}, {"NR_RACH", "2"}, {"BRUTTO", "10.00"}, {"PROCENT", "10"}},
                  {{"SYMBOL", "SKL01"}, {"NR_KARTY", "1003"}, {"NR_RACH", "3"}, {"BRUTTO", "10.00"}, {"PROCENT", "10"}}}));
    EXPECT_EQ(rekordy("KARTA/BRAKI.DBF", {"NR_KARTY", "NR_RACH"}),
              (std::vector<Pola>{{{"NR_KARTY", "9999"}, {"NR_RACH", "4"}}}));
    EXPECT_EQ(karty_nr(), (std::vector<Pola>{{{"PARAGON", "1"}, {"STER", "*"}, {"PRACOWNIK", "12"}, {"CZLONEK", ""}},
                                             {{"PARAGON", "2"}, {"STER", "*"}, {"PRACOWNIK", ""}, {"CZLONEK", "345"}},
                                             {{"PARAGON", "3"}, {"STER", ""}, {"PRACOWNIK", ""}, {"CZLONEK", ""}},
                                             {{"PARAGON", "4"}, {"STER", "*"}, {"PRACOWNIK", ""}, {"CZLONEK", ""}}}));
    // Passed on again (the next import's end): the rows are rewritten, not repeated.
    EXPECT_TRUE(sales::ZAPISZ_W_KARCIE("KARTA"));
    EXPECT_EQ(rekordy("KARTA/RACH.DBF", {"NR_RACH"}).size(), 3u);
}

TEST_F(CardTransfer, AShopMissingFromPlacOrAHeldRachLeavesTheReceiptsWaiting) {
    system_kart({"INNY"});
    paragony();
    ASSERT_TRUE(scal());
    EXPECT_NE(czytaj(dir_ / "BLEDY" / "KARTA.LOG").find("SKL01"), std::string::npos);
    for (const Pola& p : karty_nr()) EXPECT_EQ(p.at("STER"), "");
    // The shop known, RACH held by another program: the known cards wait,
    // the unknown one goes to BRAKI.
    fs::remove_all(dir_ / "KARTA");
    system_kart();
    {
        auto inny = xbase::Table::open(dir_ / "KARTA" / "RACH.DBF", {false, false, true}).table;
        ASSERT_TRUE(inny);
        EXPECT_FALSE(sales::ZAPISZ_W_KARCIE("KARTA"));
        inny->close();
    }
    EXPECT_NE(czytaj(dir_ / "BLEDY" / "KARTA.LOG").find("RACH"), std::string::npos);
    const auto k = karty_nr();
    EXPECT_EQ(k[0].at("STER"), "");
    EXPECT_EQ(k[3].at("STER"), "*");
    EXPECT_TRUE(sales::ZAPISZ_W_KARCIE("KARTA"));
    EXPECT_EQ(karty_nr()[0].at("STER"), "*");
}

}  // namespace
}  // namespace torva::exchange::testing
