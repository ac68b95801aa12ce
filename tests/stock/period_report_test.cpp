// The periodic goods report: which documents a period takes around the last
// and the previous stocktaking, the periods refused, base stocks, days with
// receipts but no day's issue document, the summary's figures, and the
// counting mode the settlement reads.
#include "stock/period_report.h"

#include "tests/stock/shop_fixture.h"

#include "core/text_helpers.h"
#include "sys/mazovia.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace torva::stock::testing {
namespace {

using Pola = std::initializer_list<std::pair<const char*, std::string>>;

class Raport : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.VEDUV = "JEDEN";
        drukarka_ = dir_ / "drukarka.prn";
        std::ofstream(drukarka_).flush();
        r.DRUKARKA_PORT = drukarka_.string();
        otworz(store::Home::Shop, "XX{n}");
        otworz(store::Home::Shop, "DOWODY");
        otworz(store::Home::Shop, "HISTORIA");
        xbase::Table& d = otworz(store::Home::Root, "DOSTAWCA");
        dopisz(d, {{"SKROT", "DOST1"}, {"NAZWA", "HURTOWNIA POLNA"}});
        core::nowe_obszary();
    }

    // The shop header's stocktaking dates ("" = none).
    void daty(const std::string& datar, const std::string& poprzedni) {
        auto t = xbase::Table::open(dir_ / "S_1" / "XX1.DBF", {false, false});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok);
        t.table->go_top();
        t.table->set_raw(t.table->field_or_throw("DATAR"), core::pad_right(datar, 8));
        t.table->set_raw(t.table->field_or_throw("POPRZEDNI"), core::pad_right(poprzedni, 8));
        t.table->close();
    }
    void dokument(const char* data, const char* ro, const char* kontr, const char* numer, Pola wartosci = {}) {
        xbase::Table& t = otworz_istniejaca("S_1/DOWODY");
        std::uint32_t n = dopisz(t, {{"DATA", data}, {"RO", ro}, {"KONTRAHENT", kontr}, {"NUMER", numer}});
        core::obszary().select(core::obszary().area_of("DOWODY"));
        t.go(n);
        ASSERT_TRUE(core::CHRON_REK(1));
        for (auto& [p, v] : wartosci) ustaw(t, p, v);
        core::ODBLOK();
        core::nowe_obszary();
    }
    void paragon(const char* data) {
        xbase::Table& t = otworz_istniejaca("S_1/HISTORIA");
        dopisz(t, {{"DATA", data}, {"KASA", "1"}, {"ILOSC", "1"}});
        core::nowe_obszary();
    }
    xbase::Table& otworz_istniejaca(const std::string& plik) {
        core::obszary().select(0);
        core::OpcjeOtwarcia o;
        o.indeks = true;
        o.interaktywnie = false;
        EXPECT_TRUE(core::OTWORZ_DBF(plik, true, 1, o)) << plik;
        return *core::obszary().table();
    }

    // The fixture of most cases: previous stocktaking on 31 January, the last
    // one on 10 March, goods and packaging moving between and after them.
    void sklep() {
        daty("20240310", "20240131");
        dokument("20240131", "s", "SPIS ", "1", {{"TOWARY_Z", "800"}, {"TOWARY_D", "1000"}, {"OPAKOW_D", "50"}});
        dokument("20240205", "p", "DOST1", "FV1",
                 {{"TOWARY_Z", "400"}, {"TOWARY_D", "500"}, {"VAT_D", "50"}, {"ZAKUP_T", "410"}});
        dokument("20240210", "r", "VEDUV", "1", {{"TOWARY_D", "300"}, {"OPAKOW_D", "10"}});
        dokument("20240310", "r", "VEDUV", "1", {{"TOWARY_D", "100"}});
        dokument("20240310", "s", "SPIS ", "1", {{"TOWARY_Z", "900"}, {"TOWARY_D", "1200"}, {"OPAKOW_D", "30"}});
        dokument("20240312", "p", "DOST1", "FV2", {{"TOWARY_Z", "150"}, {"TOWARY_D", "200"}, {"VAT_D", "20"}});
        dokument("20240313", "r", "VEDUV", "1", {{"TOWARY_D", "80"}, {"USLUGI_D", "5"}, {"USLUGI_VAT", "1"}});
    }

    // Prints the report of the period typed as keys; the printout as UTF-8.
    std::string drukuj(const std::string& od, const std::string& do_) {
        std::ofstream(drukarka_, std::ios::trunc).flush();
        klawisze().parse(od + do_);
        RAPORT(true, "JEDEN", false);
        std::ifstream f(drukarka_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return text::mazovia_to_utf8(s.str());
    }
    // The figures of the summary row that begins with `etykieta`.
    static std::vector<std::string> liczby(const std::string& wydruk, const std::string& etykieta) {
        std::istringstream in(wydruk);
        std::string l;
        while (std::getline(in, l)) {
            auto p = l.find(etykieta);
            if (p == std::string::npos) continue;
            std::istringstream w(l.substr(p + etykieta.size()));
            std::vector<std::string> out;
            for (std::string x; w >> x;) out.push_back(x);
            return out;
        }
        return {"(no line " + etykieta + ")"};
    }

    std::filesystem::path drukarka_;
};

// Periods around the stocktakings: the opening stock, the deliveries, the
// sales and the closing stock of goods and packaging.
TEST_F(Raport, PeriodsTakeTheDocumentsAroundTheStocktakings) {
    sklep();
    struct Przypadek {
        const char* nazwa;
        const char* od;
        const char* do_;
        std::vector<std::string> poczatek, dostawy, sprzedaz, koniec;
    };
    const Przypadek przypadki[] = {
        // after the stocktaking: the count of 10 March is the opening stock
        {"after D", "20240311", "20240313", {"1230.00", "1200.00", "30.00"}, {"200.00", "200.00", "0.00"},
         {"80.00", "80.00", "0.00"}, {"1350.00", "1320.00", "30.00"}},
        // ending on the stocktaking date: from the previous count, without the sheets of D
        {"ending on D", "20240201", "20240310", {"1050.00", "1000.00", "50.00"}, {"500.00", "500.00", "0.00"},
         {"410.00", "400.00", "10.00"}, {"1140.00", "1100.00", "40.00"}},
        // starting the day after: the sheets of D only as the opening stock
        {"the day after D", "20240311", "20240311", {"1230.00", "1200.00", "30.00"}, {"0.00", "0.00", "0.00"},
         {"0.00", "0.00", "0.00"}, {"1230.00", "1200.00", "30.00"}},
    };
    for (const auto& p : przypadki) {
        // the day after has no document of its own: a delivery of nothing in it keeps it printable
        if (std::string(p.nazwa) == "the day after D")
            dokument("20240311", "p", "DOST1", "FV0", {{"TOWARY_Z", "1"}});
        const std::string w = drukuj(p.od, p.do_);
        EXPECT_EQ(liczby(w, "STAN POCZĄTKOWY"), p.poczatek) << p.nazwa << "\n" << w;
        EXPECT_EQ(liczby(w, "DOSTAWY/PRZERZUTY"), p.dostawy) << p.nazwa;
        EXPECT_EQ(liczby(w, "S P R Z E D A Ż"), p.sprzedaz) << p.nazwa;
        EXPECT_EQ(liczby(w, " - STAN"), p.koniec) << p.nazwa;
    }
}

// The goods lines of a period: the supplier's name, the invoice difference,
// the margin column and the totals; the takings and services sections.
TEST_F(Raport, GoodsLinesTakingsAndServices) {
    sklep();
    const std::string w = drukuj("20240201", "20240310");
    EXPECT_NE(w.find("HURTOWNIA POLNA"), std::string::npos) << w;
    // purchase 400, difference 410 - 400, retail 500, VAT 50, margin 500 - 400 - 10 - 50
    EXPECT_NE(w.find("│    400.00│   10.00│    500.00│   50.00│    40.00│"), std::string::npos) << w;
    EXPECT_NE(w.find("RAZEM KASY FISKAL"), std::string::npos);
    EXPECT_EQ(liczby(w, "MARŻA - "), (std::vector<std::string>{"8.00", "%", "40.00"}));
    EXPECT_EQ(liczby(w, "PODATEK VAT (zakup)"), (std::vector<std::string>{"50.00"}));
    EXPECT_NE(w.find("Okres od 2024.02.01 do 2024.03.10"), std::string::npos);
    EXPECT_EQ(w.find("USŁUGI"), std::string::npos) << "no services in the period";

    // a day of sales only: services listed, retail 0 leaves the margin percent empty
    const std::string u = drukuj("20240313", "20240313");
    EXPECT_NE(u.find("RAZEM USŁUGI"), std::string::npos) << u;
    EXPECT_NE(u.find("RAZEM SPRZEDAŻ ( - usługi )"), std::string::npos);
    EXPECT_EQ(liczby(u, "WARTOŚĆ USŁUG"), (std::vector<std::string>{"5.00"}));
    EXPECT_EQ(liczby(u, "MARŻA - "), (std::vector<std::string>{"%", "4.00"})) << u;
}

// Periods across a stocktaking and starts before the base stocks are refused
// with nothing printed.
TEST_F(Raport, RefusedPeriods) {
    sklep();
    struct Przypadek {
        const char* nazwa;
        const char* od;
        const char* do_;
        const char* komunikat;
    };
    const Przypadek przypadki[] = {
        {"across D", "20240301", "20240312", "Raport musi być wykonany"},
        {"across P", "20240115", "20240205", "Raport musi być wykonany"},
    };
    for (const auto& p : przypadki) {
        std::string ekran_w;
        klawisze().parse(std::string(p.od) + p.do_).then([&] { ekran_w = ekran(); }).parse("{Enter}");
        std::ofstream(drukarka_, std::ios::trunc).flush();
        RAPORT(true, "JEDEN", false);
        EXPECT_NE(ekran_w.find(p.komunikat), std::string::npos) << p.nazwa << "\n" << ekran_w;
        EXPECT_EQ(std::filesystem::file_size(drukarka_), 0u) << p.nazwa;
    }
    // without a previous stocktaking the message is worded as the shop's first
    daty("20240310", "");
    std::string ekran_w;
    klawisze().parse("2024030120240312").then([&] { ekran_w = ekran(); }).parse("{Enter}");
    RAPORT(true, "JEDEN", false);
    EXPECT_NE(ekran_w.find("Raport musi być wykonywany"), std::string::npos) << ekran_w;
}

// Base stocks dated after the last stocktaking: the earliest start is the
// day after them, and the report starts from them.
TEST_F(Raport, BaseStocksMoveTheEarliestStart) {
    sklep();
    {
        auto t = xbase::Table::create(dir_ / "S_1" / "STAN_P.DBF",
                                      {{"DATA", 'D', 8, 0}, {"TOWARY", 'N', 10, 2}, {"OPAKOWANIA", 'N', 10, 2}});
        t.table->append_blank();
        t.table->set_text(0, "20240312");
        t.table->set_text(1, "   5000.00");
        t.table->set_text(2, "    100.00");
        t.table->close();
    }
    std::string ekran_w;
    klawisze().parse("2024031220240313").then([&] { ekran_w = ekran(); }).parse("{Enter}");
    RAPORT(true, "JEDEN", false);
    EXPECT_NE(ekran_w.find("od dnia 2024.03.13"), std::string::npos) << ekran_w;

    const std::string w = drukuj("20240313", "20240313");
    EXPECT_EQ(liczby(w, "STAN POCZĄTKOWY"), (std::vector<std::string>{"5100.00", "5000.00", "100.00"})) << w;
    EXPECT_EQ(liczby(w, " - STAN"), (std::vector<std::string>{"5020.00", "4920.00", "100.00"}));
}

// A shop that never took stock reports from its first document.
TEST_F(Raport, ShopWithoutStocktakingFromItsFirstDocument) {
    dokument("20240105", "p", "DOST1", "A1", {{"TOWARY_Z", "80"}, {"TOWARY_D", "100"}});
    dokument("20240110", "r", "VEDUV", "1", {{"TOWARY_D", "30"}});
    dokument("20240120", "p", "DOST1", "A2", {{"TOWARY_Z", "40"}, {"TOWARY_D", "50"}});
    const std::string w = drukuj("20240115", "20240120");
    EXPECT_EQ(liczby(w, "STAN POCZĄTKOWY"), (std::vector<std::string>{"70.00", "70.00", "0.00"})) << w;
    EXPECT_EQ(liczby(w, " - STAN"), (std::vector<std::string>{"120.00", "120.00", "0.00"}));
}

// Days with receipts in the history but no day's issue document are listed
// and the report is refused; today-to-today is not checked.
TEST_F(Raport, DaysWithReceiptsButNoDaysIssue) {
    sklep();
    paragon("20240311");
    paragon("20240313");  // settled by its "VEDUV" document
    std::string ekran_w;
    klawisze().parse("2024031120240313").then([&] { ekran_w = ekran(); }).parse("{Enter}");
    RAPORT(true, "JEDEN", false);
    EXPECT_NE(ekran_w.find("WYKRYTE BŁĘDY"), std::string::npos) << ekran_w;
    EXPECT_NE(ekran_w.find("BRAK ROZLICZENIA DNIA 2024.03.11"), std::string::npos);
    EXPECT_EQ(ekran_w.find("BRAK ROZLICZENIA DNIA 2024.03.13"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(drukarka_), 0u);

    // today (the frozen 15 March) with receipts and no document: not checked
    paragon("20240315");
    dokument("20240315", "p", "DOST1", "FV9", {{"TOWARY_Z", "10"}, {"TOWARY_D", "12"}});
    const std::string w = drukuj("20240315", "20240315");
    EXPECT_NE(w.find("FV9"), std::string::npos) << w;
}

// The counting mode of the settlement: the count at the start of the day
// after the stocktaking, and the books at the end of the stocktaking day.
TEST_F(Raport, CountingModeGivesTheStocksAroundTheStocktaking) {
    sklep();
    ASSERT_TRUE(RAPORT(1));
    EXPECT_EQ(TAB_ROZLICZ().towary, core::Decimal(120000, 2));
    EXPECT_EQ(TAB_ROZLICZ().opakowania, core::Decimal(3000, 2));
    ASSERT_TRUE(RAPORT(2));
    EXPECT_EQ(TAB_ROZLICZ().towary, core::Decimal(110000, 2));
    EXPECT_EQ(TAB_ROZLICZ().opakowania, core::Decimal(4000, 2));
}

// F2 in the period question keeps the base stocks; an empty date removes them.
TEST_F(Raport, BaseStocksTypedAndRemoved) {
    klawisze().parse("{F2}20240301").parse("1234.5{Enter}").parse("12{Enter}").parse("{F10}");
    RAPORT(true, "JEDEN", false);
    auto t = xbase::Table::open(dir_ / "S_1" / "STAN_P.DBF", {true, true});
    ASSERT_EQ(t.status, sys::OpenStatus::Ok);
    t.table->go_top();
    EXPECT_EQ(t.table->text(t.table->field_or_throw("DATA")), "20240301");
    EXPECT_EQ(core::ALLTRIM(t.table->text(t.table->field_or_throw("TOWARY"))), "1234.50");
    EXPECT_EQ(core::ALLTRIM(t.table->text(t.table->field_or_throw("OPAKOWANIA"))), "12.00");
    t.table->close();
    klawisze().parse("{F2}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Enter}{Enter}{Enter}").parse("{F10}");
    RAPORT(true, "JEDEN", false);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "STAN_P.DBF"));
}

}  // namespace
}  // namespace torva::stock::testing
