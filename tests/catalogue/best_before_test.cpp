// The best-before check's rows: each card's window of register sales worked
// out from rows that come in file order, one card's among another's.
#include "catalogue/best_before.h"

#include "tests/catalogue/catalogue_fixture.h"

namespace torva::catalogue::testing {
namespace {

class Nadwyzki : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        utworz_w_sklepie("OB{n}", 1);
    }
    static std::string dni_temu(int n) { return sys::today().plus_days(-n).text(); }
    void karta(const char* kod, const char* termin, const char* stan) {
        dopisz("S_1/MA1.DBF", {{"KOD", kod}, {"NAZWA", std::string("KARTA") + kod}, {"TERMIN", termin}, {"ILOSCK2", stan}});
    }
    void obrot(const char* kod, int dni, const char* ro, const char* tresc, const char* ilosc) {
        dopisz("S_1/OB1.DBF", {{"KOD", kod}, {"DATA", dni_temu(dni)}, {"RO", ro}, {"TRESC", tresc}, {"ILOSC", ilosc}});
    }
    std::map<std::string, std::string> policz(const std::string& datar = {}) {
        auto& r = core::rs();
        for (const std::string& t : {r.KARTOTEKA, r.OBROT}) {
            core::obszary().select(0);
            core::OpcjeOtwarcia o;
            o.alias = t;
            EXPECT_TRUE(core::OTWORZ_DBF(r.SCIEZKA + t, true, 5, o)) << t;
        }
        std::map<std::string, std::string> out;
        for (const auto& n : LADUJ_LINIE(datar, sys::today()))
            out[core::ALLTRIM(n.kod)] = core::ALLTRIM(n.dziennie.str(9, 3)) + " " + core::ALLTRIM(n.nadwyzka.str(9, 3));
        core::obszary().close_all();
        return out;
    }
};

TEST_F(Nadwyzki, EachCardsWindowFromRowsInFileOrder) {
    karta("   10", "7", "10");   // 14 sold over 14 days: 1 a day, 7 of 10 sell
    karta("   11", "30", "5");   // first row 10 days ago: 1 sold over 10 days
    karta("   12", "10", "2");   // only sales outside the window, of today, or returns
    karta("   13", "0", "50");   // no shelf life
    karta("   14", "7", "0");    // no stock
    karta("   15", "7", "3");    // sells 1 a day: nothing left over
    karta("   16", "7", "3");    // its first row today: no window
    obrot("   10", 20, "P", "DOST1", "24");
    obrot("   10", 13, "r", "VEDUV", "7");
    obrot("   11", 10, "P", "DOST1", "6");
    obrot("   12", 20, "r", "VEDUV", "100");
    obrot("   15", 14, "r", "VEDUV", "14");
    obrot("   10", 9, "r", "VEDUV", "7");
    obrot("   12", 10, "r", "ZWROT", "10");
    obrot("   11", 5, "r", "VEDUV", "1");
    obrot("   12", 0, "r", "VEDUV", "50");
    obrot("   16", 0, "P", "DOST1", "3");
    obrot("   10", 0, "r", "VEDUV", "40");
    EXPECT_EQ(policz(), (std::map<std::string, std::string>{
                            {"10", "1.000 3.000"}, {"11", "0.100 2.000"}, {"12", "0.000 2.000"}}));
    // settled 11 days ago: the first card's window is the last 10 days (7 sold)
    EXPECT_EQ(policz(dni_temu(11))["10"], "0.700 5.100");
}

}  // namespace
}  // namespace torva::catalogue::testing
