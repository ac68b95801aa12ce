// The document check of a shop (each document of a period against the
// turnover rows that carry its lines) and the consistency view over the
// shops on item 27 of the receipts submenu.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "purchasing/document_checks.h"
#include "store/creator.h"
#include "store/schema.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

class ZirezuZgodnoscDowodow : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("J");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "RADOM", false}};
        core::zbuduj_tab_s();
        r.CZYNNE_ZIREZU = r.TAB_S;
        core::ZMIENNE(1);
        r.NR_SKLEPU = 1;
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        auto home = dir_ / "S_1";
        fs::create_directories(home);
        for (const char* t : {"XX{n}", "MA{n}", "OB{n}"})
            store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {1, false, false}, "SKL01");
        // The documents with the flag column that the indexing adds.
        auto d = xbase::Table::create(home / "DOWODY.DBF", {{"RO", 'C', 1, 0}, {"DATA", 'C', 8, 0}, {"KONTRAHENT", 'C', 5, 0},
                                                           {"NUMER", 'C', 10, 0}, {"DOWOD", 'C', 3, 0}, {"TOWARY_D", 'N', 9, 2},
                                                           {"OPAKOW_D", 'N', 9, 2}, {"USLUGI_D", 'N', 9, 2}, {"STER", 'C', 1, 0}});
        d.table->create_tag("D_DATA", "DATA + RO + JUSTRIGHT(NUMER) + KONTRAHENT");
        d.table->create_tag("D_KONTRA", "KONTRAHENT + DATA + RO + DOWOD");
        d.table->close();
    }
    std::uint32_t dopisz(const std::string& plik, const Pola& pola) {
        auto t = xbase::Table::open(dir_ / plik, {true, false, true});
        EXPECT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        t.table->append_blank();
        for (const auto& [k, v] : pola) {
            const int f = t.table->field_or_throw(k);
            if (t.table->fields()[static_cast<std::size_t>(f)].type == 'N') t.table->set_number(f, std::stod(v));
            else t.table->set_text(f, v);
        }
        const std::uint32_t rek = t.table->recno();
        t.table->close();
        return rek;
    }
    // A document with its header values (goods, packaging, services).
    std::uint32_t dokument(const char* kontr, const char* data, const char* ro, const char* dowod, const char* towary,
                           const char* opak = "0", const char* uslugi = "0", const char* ster = "") {
        return dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", kontr}, {"DATA", data}, {"RO", ro}, {"DOWOD", dowod},
                                         {"NUMER", std::string("N") + dowod}, {"TOWARY_D", towary}, {"OPAKOW_D", opak},
                                         {"USLUGI_D", uslugi}, {"STER", ster}});
    }
    void linia(const char* kontr, const char* data, const char* ro, const char* dowod, const char* lp, const char* ilosc,
               const char* cena_d, const char* cena_z = "0") {
        dopisz("S_1/OB1.DBF", {{"KOD", " 5001"}, {"TRESC", kontr}, {"DATA", data}, {"RO", ro}, {"DOWOD", dowod}, {"LP", lp},
                               {"ILOSC", ilosc}, {"CENA_D", cena_d}, {"CENA_Z", cena_z}});
    }
};

// Which documents disagree: the rules of the day's discount, deposits and
// buy-back, price changes, replaced documents and the period, each a case.
TEST_F(ZirezuZgodnoscDowodow, TheDocumentsThatDisagree) {
    // The day's sales agree with the day's discount met before them.
    dokument("RABAT", "20250301", "r", "001", "10");
    dokument("VEDUV", "20250301", "r", "001", "85", "3", "2");
    linia("VEDUV", "20250301", "r", "001", "0001", "10", "10");
    // The next day's sales do not take that discount.
    dokument("VEDUV", "20250302", "r", "001", "95");
    linia("VEDUV", "20250302", "r", "001", "0001", "10", "10");
    // Deposits and buy-back agree with minus their lines.
    dokument("KAUCJ", "20250303", "r", "001", "0", "-5");
    linia("KAUCJ", "20250303", "r", "001", "0001", "10", "0.50");
    dokument("SKUP ", "20250303", "p", "002", "0", "-4");
    linia("SKUP ", "20250303", "p", "002", "0001", "8", "0.50");
    // A line of kind "c" counts quantity x (new - old price); the lines of
    // a repricing are sought as kind "p" whatever the header's kind.
    dokument("ZMIAN", "20250304", "c", "003", "12");
    linia("ZMIAN", "20250304", "c", "003", "0001", "2", "10", "4");
    dokument("PRZEC", "20250304", "r", "003", "20");
    linia("PRZEC", "20250304", "p", "003", "0001", "2", "10", "4");
    dokument("PRZEC", "20250304", "c", "004", "20");
    linia("PRZEC", "20250304", "c", "004", "0001", "2", "10", "4");
    // A receipt whose lines are worth less than its header.
    const std::uint32_t rozny = dokument("HURT ", "20250305", "p", "005", "50");
    linia("HURT ", "20250305", "p", "005", "0001", "4", "10");
    // A starred document replaced by a newer one is passed over; one
    // without a newer one is listed; one without lines agrees.
    dokument("HURT ", "20250306", "p", "006", "30", "0", "0", "*");
    linia("HURT ", "20250306", "p", "006", "0001", "3", "10");
    dokument("HURT ", "20250306", "p", "006", "30");
    const std::uint32_t gwiazdka = dokument("HURT ", "20250307", "p", "007", "30", "0", "0", "*");
    linia("HURT ", "20250307", "p", "007", "0001", "3", "10");
    dokument("HURT ", "20250308", "p", "008", "0", "0", "0", "*");
    // A document without lines; one outside the period.
    const std::uint32_t pusty = dokument("HURT ", "20250309", "p", "009", "7");
    dokument("HURT ", "20250401", "p", "010", "99");

    auto wynik = purchasing::SPRAWDZ_DOWODY("20250301", "20250331", true);
    ASSERT_TRUE(wynik);
    std::vector<std::string> wiersze;
    for (const auto& w : *wynik) wiersze.push_back(text::mazovia_to_utf8(w));
    auto rek = [](std::uint32_t r) { return core::pad_left(std::to_string(r), 8); };
    EXPECT_EQ(wiersze, (std::vector<std::string>{
                           "2025.03.02│VEDUV│r│N001      │     95.00│    100.00│ │" + rek(3),
                           "2025.03.04│PRZEC│c│N004      │     20.00│      0.00│ │" + rek(8),
                           "2025.03.05│HURT │p│N005      │     50.00│     40.00│ │" + rek(rozny),
                           "2025.03.07│HURT │p│N007      │      0.00│     30.00│*│" + rek(gwiazdka),
                           "2025.03.09│HURT │p│N009      │      7.00│      0.00│ │" + rek(pusty),
                       }));
    // Nothing left open, no index file left beside the tables.
    EXPECT_EQ(core::obszary().table("DOWODY"), nullptr);
    for (const auto& e : fs::directory_iterator(dir_ / "S_1")) {
        const std::string n = e.path().filename().string();
        const bool indeks = e.path().extension() == ".CDX" || e.path().extension() == ".cdx";
        EXPECT_TRUE(!indeks || n == "OB1.CDX" || n == "DOWODY.CDX" || n == "MA1.CDX" || n == "XX1.CDX") << n;
    }
}

// The result stops at 1000 rows.
TEST_F(ZirezuZgodnoscDowodow, AtMostAThousandRows) {
    {
        auto t = xbase::Table::open(dir_ / "S_1/DOWODY.DBF", {true, false, true});
        for (int i = 0; i < 1005; ++i) {
            t.table->append_blank();
            t.table->set_text(t.table->field_or_throw("KONTRAHENT"), "HURT ");
            t.table->set_text(t.table->field_or_throw("DATA"), "20250310");
            t.table->set_text(t.table->field_or_throw("RO"), "p");
            t.table->set_text(t.table->field_or_throw("DOWOD"), core::pad_left(std::to_string(i % 1000), 3));
            t.table->set_number(t.table->field_or_throw("TOWARY_D"), 1);
        }
        t.table->close();
    }
    auto wynik = purchasing::SPRAWDZ_DOWODY("20250310", "20250310", false);
    ASSERT_TRUE(wynik);
    EXPECT_EQ(wynik->size(), 1000u);
}

// Item 27: the shops with the number of differing documents, a shop
// without differences with "■", and the differing documents on Enter.
TEST_F(ZirezuZgodnoscDowodow, TheConsistencyViewOnItem27) {
    dokument("HURT ", "20250305", "p", "005", "50");
    linia("HURT ", "20250305", "p", "005", "0001", "4", "10");
    std::string lista, dowody;
    klawisze()
        .parse("2025030120250331{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { dowody = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(1), 27);
    EXPECT_NE(lista.find("ZGODNOŚĆ DOWODÓW 2025.03.01 - 2025.03.31 różnice w dowodach"), std::string::npos) << lista;
    EXPECT_NE(lista.find(" JEDEN               │             1  │"), std::string::npos) << lista;
    EXPECT_NE(dowody.find("2025.03.05│HURT │p│N005      │     50.00│     40.00│ │"), std::string::npos) << dowody;
}

// A shop whose documents cannot be opened is shown as not checked, never as agreeing.
TEST_F(ZirezuZgodnoscDowodow, AShopNotCheckedIsShownSo) {
    dokument("HURT ", "20250305", "p", "005", "40");
    linia("HURT ", "20250305", "p", "005", "0001", "4", "10");
    xbase::TableOptions wylacznie;
    wylacznie.shared = false;
    auto inna = xbase::Table::open(dir_ / "S_1/DOWODY.DBF", wylacznie);
    ASSERT_EQ(inna.status, sys::OpenStatus::Ok);
    std::string lista;
    klawisze()
        .parse("20250301{Enter}")
        .parse("{wait 6000}N{wait 1}")  // the open dialogue: do not wait longer
        .then([&] { lista = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(1), 27);
    EXPECT_NE(lista.find("NIE SPRAWDZONO"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("■"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("Dowody zgodne"), std::string::npos) << lista;
}

}  // namespace
}  // namespace torva::zirezu::testing
