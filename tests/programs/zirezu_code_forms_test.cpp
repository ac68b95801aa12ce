// One goods code in each form a tree holds it in (left-aligned as the card
// form writes it, zero-padded as older trees hold it, right-aligned as some
// writers make it), through the program's own paths: the readout import
// with a discounted line, the receipt verification (submenu 2 item 21), the
// end of day and its posting (submenu 2 item 11), a collected stocktaking
// page joined by RUX and the stock recount; each ends with the check of the
// tree against the rows and with figures worked out by hand.
#include "tests/programs/tree_check.h"
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/rux/rux.h"
#include "programs/zirezu/startup.h"
#include "sales/readout_import.h"
#include "sim/collector_sheet.h"
#include "stock/recount.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using core::Decimal;

struct Forma {
    const char* nazwa;
    const char* kod;  // card 101 as the cards hold it
};

class ZirezuFormyKodu : public ZirezuTest, public ::testing::WithParamInterface<Forma> {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        instalacja({{1, "SKLEP PIERWSZY"}});
        std::ofstream("NARZEDZIA_KAS.QL");
        std::ofstream("PLIKI_INSTALACJI.QL");
        klawisze().parse("{Enter}" + nowy_sklep());
        ASSERT_EQ(uruchom_program(), 0);
        klawisze() = console::KeyScript{};
        core::RunState::reset();
        core::nowe_obszary();
        stanowisko("ABCDEFGHIJKLMNOP");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "SKLEP PIERWSZY", true, "", false, "RADOM", false}};
        core::zbuduj_tab_s();
        core::oznacz_lacznosc(0);
        r.OPERATOR = 1;
        r.NAZWISKO_OPERATORA = "JAN KOWALSKI";
        zarejestruj_akcje_programu();
        core::ZMIENNE(1);
        drukarka_w_pliku();
        sklep_ = dir_ / "S_1";
        store::create_table(sklep_, *store::find_table(store::Home::Shop, "KONFIG"), {}, {1, false, false});
        dopisz("S_1/KONFIG.DBF", {{"K_1", "1"}});
        // Card 101 in the case's form: register price 2.50, opening stock 20
        // counted on 2026-03-01.
        dopisz("S_1/MA1.DBF", {{"KOD", GetParam().kod}, {"KOD_KASA", "5900000000101"}, {"NAZWA", "MLEKO"},
                               {"VAT", "23"}, {"CENA_KASA", "2.50"}, {"CENA_D", "2.50"}, {"CENA_Z", "1.00"},
                               {"ILOSCP2", "20"}, {"ILOSCK2", "20"}, {"RODZAJT", "T"}});
        dopisz("S_1/KODY.DBF", {{"KOD_Z", GetParam().kod}, {"KOD_K", "5900000000101"}});
        dopisz("S_1/OB1.DBF", {{"KOD", GetParam().kod}, {"DATA", "20260301"}, {"RO", "s"}, {"TRESC", "SPIS "},
                               {"DOWOD", "  1"}, {"LP", "0001"}, {"ILOSC", "20"}, {"STAN", "20"}, {"CENA_D", "2.50"},
                               {"CENA_Z", "1.00"}});
        naglowek({{"DATAR", "20260301"}, {"DATA", "20260301"}, {"WARTOSCP", "50.00"}, {"WARTOSCK", "50.00"},
                  {"PRAWDA", "50.00"}});
        fs::create_directories(sklep_ / "ODCZYTY");
    }

    // A receipt line of 2026-03-10 of goods 101: quantity, value in grosze
    // and the value before discount.
    static std::string linia(int paragon, int poz, int ilosc, int grosze, int przed = -1) {
        return "$0\t" + std::to_string(paragon) + "\t" + std::to_string(paragon) + "\t" + std::to_string(poz) +
               "\t0\t101\t" + std::to_string(ilosc) + "\t" + std::to_string(grosze) + "\t26-03-10\t10:0" +
               std::to_string(paragon) + "\t1\t\t\t" + std::to_string(przed < 0 ? grosze : przed);
    }
    void plik(const std::vector<std::string>& linie) {
        std::ofstream f(sklep_ / "ODCZYTY" / "Z_KASY.1", std::ios::binary | std::ios::trunc);
        for (const auto& l : linie) f << l << "\r\n";
    }
    std::map<std::string, std::string> karta() {
        auto r = rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2", "ILOSCP2"});
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? std::map<std::string, std::string>{} : r[0];
    }
    // "TRESC ILOSC@CENA_D" of the sales rows, with their KOD exactly as stored.
    std::vector<std::string> sprzedaz() {
        std::vector<std::string> w;
        auto o = xbase::Table::open(sklep_ / "OB1.DBF", {true, true});
        for (o.table->go_top(); !o.table->eof(); o.table->skip())
            if (o.table->text(o.table->field_or_throw("RO")) == "r")
                w.push_back("[" + o.table->text(o.table->field_or_throw("KOD")) + "] " +
                            Decimal::from_field(*o.table, o.table->field_or_throw("ILOSC")).text() + "@" +
                            Decimal::from_field(*o.table, o.table->field_or_throw("CENA_D")).text());
        return w;
    }
    void sprawdz_drzewo_sklepu() {
        const WynikDrzewa w = sprawdz_drzewo(sklep_, 1);
        EXPECT_TRUE(w.bledy.empty()) << w.raport();
    }

    fs::path sklep_;
    sys::FrozenClock zegar_{{{2026, 3, 10}, 20, 0, 0, 0}};
};

// Import, verification, end of day and posting: the sale comes off the
// card once, the rows carry the card's own code, the header takes the day.
//   receipt 1: 2 x 2.50 = 5.00 (its second line, 1 x 2.50, lost by the import)
//   receipt 2: 1 x 2.50 less 0.25 discount = 2.25
//   stock 20 - 2 - 1 - 1 = 16; posted value 4 x 2.50 = 10.00
TEST_P(ZirezuFormyKodu, ImportVerificationEndOfDayAndPosting) {
    const std::string kod = core::pad_right(GetParam().kod, 5);
    plik({linia(1, 1, 2, 500), linia(2, 1, 1, 225, 250)});
    ASSERT_TRUE(sales::ODCZYT2_PLIKOW("1").ok());
    EXPECT_EQ(karta()["ILOSCK2"], "17.000");

    // The register's file holds receipt 1 whole: the verification adds the line.
    plik({linia(1, 1, 2, 500), linia(1, 2, 1, 250), linia(2, 1, 1, 225, 250)});
    klawisze().parse("{Enter}");
    wykonaj(podmenu(2), 21);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    klawisze() = console::KeyScript{};
    EXPECT_EQ(karta()["ILOSCK2"], "16.000");
    // The import's rows: the discounted line at its paid price.
    EXPECT_EQ(sprzedaz(), (std::vector<std::string>{"[" + kod + "] 3.000@2.50", "[" + kod + "] 1.000@2.25"}));

    // The end of day and its posting.
    bool brak = false;
    session_->backend().on_present([&](const console::Screen&) { brak = brak || widac("BRAK KARTOTEKI"); });
    klawisze().parse("{Enter}{Enter}{wait 500}{Esc}");
    wykonaj(podmenu(2), 11);
    session_->backend().on_present({});
    EXPECT_FALSE(brak) << ekran();
    EXPECT_FALSE(fs::exists(sklep_ / "KONIEC.NIE")) << ekran();
    EXPECT_EQ(karta()["ILOSCK2"], "16.000") << "the posting takes no sale off twice";
    // The posting's row at the price before discount; the import's row of
    // the discounted line emptied.
    EXPECT_EQ(sprzedaz(), (std::vector<std::string>{"[" + kod + "] 4.000@2.50", "[" + kod + "] 0.000@2.25"}));
    auto x = rekordy("S_1/XX1.DBF", {"ROZCHOD", "WARTOSCK"});
    EXPECT_EQ(x[0]["ROZCHOD"], "10.00");
    EXPECT_EQ(x[0]["WARTOSCK"], "40.00");
    sprawdz_drzewo_sklepu();
}

// The card's register code changed between the sale and the end of day:
// the end of day finds the card by the register's goods number, and so
// does the posting, which takes the sale off stock and into the day's
// document and header: 2 x 2.50 = 5.00, stock 20 - 2 = 18.
TEST_P(ZirezuFormyKodu, ARegisterCodeChangedBeforeTheEndOfDay) {
    const std::string kod = core::pad_right(GetParam().kod, 5);
    plik({linia(1, 1, 2, 500)});
    ASSERT_TRUE(sales::ODCZYT2_PLIKOW("1").ok());
    for (const char* plik_kodu : {"MA1.DBF", "KODY.DBF"}) {
        auto t = xbase::Table::open(sklep_ / plik_kodu, {false, false});
        t.table->go(1);
        t.table->set_text(t.table->field_or_throw(std::string(plik_kodu) == "MA1.DBF" ? "KOD_KASA" : "KOD_K"),
                          "5900000000999");
        t.table->close();
    }
    bool brak = false;
    session_->backend().on_present([&](const console::Screen&) { brak = brak || widac("BRAK KARTOTEK"); });
    klawisze().parse("{Enter}{Enter}{wait 500}{Esc}");
    wykonaj(podmenu(2), 11);
    session_->backend().on_present({});
    EXPECT_FALSE(brak) << ekran();
    EXPECT_FALSE(fs::exists(sklep_ / "KONIEC.NIE"));
    EXPECT_EQ(karta()["ILOSCK2"], "18.000");
    EXPECT_EQ(sprzedaz(), (std::vector<std::string>{"[" + kod + "] 2.000@2.50"}));
    std::string vedu;
    for (auto& d : rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "DATA", "TOWARY_D"}))
        if (d["KONTRAHENT"] == "VEDUV" && d["DATA"] == "20260310") vedu = d["TOWARY_D"];
    EXPECT_EQ(vedu, "5.00");
    EXPECT_EQ(rekordy("S_1/XX1.DBF", {"ROZCHOD"})[0]["ROZCHOD"], "5.00");
    sprawdz_drzewo_sklepu();
}

// A day closed, then more of its lines imported (one discounted) and the
// day closed again: the header ends as one run over all the lines leaves
// it. By hand: 2 x 2.50, then 1 x 2.50 less 0.25 and 1 x 2.50; posted at
// the price before discount 4 x 2.50 = 10.00; stock 20 - 4 = 16.
TEST_P(ZirezuFormyKodu, ARepeatedDayWithALateDiscountedLine) {
    const std::string kod = core::pad_right(GetParam().kod, 5);
    // A repeat shows the register totals that change and goes on with F2.
    auto koniec_dnia = [&](bool powtorka) {
        bool zmiana = false;
        klawisze().parse("{Enter}{Enter}{wait 500}");
        if (powtorka)
            klawisze().then([&] { zmiana = widac("zmieni wartości rozchodów") && widac("9.75"); }).parse("{F2}{wait 500}");
        klawisze().parse("{Esc}");
        wykonaj(podmenu(2), 11);
        klawisze() = console::KeyScript{};
        EXPECT_EQ(zmiana, powtorka);
        EXPECT_FALSE(fs::exists(sklep_ / "KONIEC.NIE")) << ekran();
    };
    plik({linia(1, 1, 2, 500)});
    ASSERT_TRUE(sales::ODCZYT2_PLIKOW("1").ok());
    koniec_dnia(false);
    EXPECT_EQ(rekordy("S_1/XX1.DBF", {"ROZCHOD"})[0]["ROZCHOD"], "5.00");

    plik({linia(1, 1, 2, 500), linia(2, 1, 1, 225, 250), linia(3, 1, 1, 250)});
    ASSERT_TRUE(sales::ODCZYT2_PLIKOW("1").ok());
    koniec_dnia(true);
    EXPECT_EQ(karta()["ILOSCK2"], "16.000");
    EXPECT_EQ(sprzedaz(), (std::vector<std::string>{"[" + kod + "] 4.000@2.50", "[" + kod + "] 0.000@2.25"}));
    auto x = rekordy("S_1/XX1.DBF", {"ROZCHOD", "WARTOSCK", "PRAWDA"});
    EXPECT_EQ(x[0], (Pola{{"ROZCHOD", "10.00"}, {"WARTOSCK", "40.00"}, {"PRAWDA", "40.00"}}));
    sprawdz_drzewo_sklepu();
}

// A collected page counts 14 of item 101 on the stocktaking date, which
// also had a delivery of 10, a return of 2 to the supplier and a sale of 1
// before the count, and a sale of 3 the next day. RUX joins the page; then
// the recount. By hand: the closed period 20 + 10 - 2 - 1 = 27 at the
// count's date; the new one starts at the count: 14, after the sale 11.
TEST_P(ZirezuFormyKodu, ACollectedPageAndTheRecount) {
    naglowek({{"DATAR", "20260312"}, {"POPRZEDNI", "20260301"}});
    for (const auto& [ro, data, ilosc, tresc] :
         {std::tuple{"p", "20260312", "10", "DOST "}, std::tuple{"p", "20260312", "-2", "DOST "},
          std::tuple{"r", "20260312", "1", "VEDUV"}, std::tuple{"r", "20260313", "3", "VEDUV"}})
        dopisz("S_1/OB1.DBF", {{"KOD", GetParam().kod}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc},
                               {"ILOSC", ilosc}, {"CENA_D", "2.50"}, {"CENA_Z", "1.00"}, {"DOWOD", "  2"}});
    if (!fs::exists(sklep_ / "KOMISJE.DBF"))
        store::create_table(sklep_, *store::find_table(store::Home::Shop, "KOMISJE"), {}, {1, false, false});
    dopisz("S_1/KOMISJE.DBF", {{"DATA", "20260312"}, {"STER", std::string(1, '\3')}, {"NAZWISKO_1", "KOWALSKA"}});
    fs::create_directories("INFO");
    std::ofstream("INFO/DANE.QL") << "FIRMA\r\nSKLEP\r\n";
    sim::SheetLine l;
    l.goods_code = "00101";
    l.name = "MLEKO";
    l.price_grosze = 250;
    l.quantity_thousandths = 14000;
    l.terminal = '1';
    l.crew = '3';
    l.day = 12;
    l.month = 3;
    l.year = 2026;
    l.sheet = 1;
    {
        std::ofstream f(sklep_ / "KOLEKTOR.RUX", std::ios::binary);
        f << sim::sheet_file({sim::sheet_line(l)});
    }
    rux::opcje() = {};
    rux::opcje().ms_komunikatu = 0;
    rux::MAIN({"2", "2", "S_1\\", "1", "02", "20260312", "1", "TORVA"});
    core::nowe_obszary();
    // The count row joins the item's chain under the card's own code.
    std::vector<std::string> spis;
    for (auto& r : rekordy("S_1/OB1.DBF", {"KOD", "RO", "ILOSC", "STAN", "DATA"}))
        if (r["DATA"] == "20260312" && r["RO"] == "s") spis.push_back(r["ILOSC"] + " " + r["STAN"]);
    EXPECT_EQ(spis, (std::vector<std::string>{"14.000 14.000"}));

    // The recount (the indexing's stock control) over the same rows.
    core::ZMIENNE(1);
    stock::OpcjeZliczania o;
    o.listy = false;
    ASSERT_TRUE(stock::ZLICZ(o));
    auto k = karta();
    EXPECT_EQ(k["ILOSCP2"], "14.000");
    EXPECT_EQ(k["ILOSCK2"], "11.000");
    std::vector<std::string> stany;
    for (auto& r : rekordy("S_1/OB1.DBF", {"RO", "ILOSC", "STAN", "DATA"}))
        stany.push_back(r["DATA"] + " " + r["RO"] + " " + r["ILOSC"] + " " + r["STAN"]);
    EXPECT_EQ(stany, (std::vector<std::string>{"20260301 s 20.000 20.000", "20260312 p 10.000 30.000",
                                               "20260312 p -2.000 28.000", "20260312 r 1.000 27.000",
                                               "20260313 r 3.000 11.000", "20260312 s 14.000 14.000"}));
    const WynikDrzewa w = sprawdz_drzewo(sklep_, 1, false);
    EXPECT_TRUE(w.bledy.empty()) << w.raport();
}

INSTANTIATE_TEST_SUITE_P(Formy, ZirezuFormyKodu,
                         ::testing::Values(Forma{"LeftAligned", "101"}, Forma{"ZeroPadded", "00101"},
                                           Forma{"RightAligned", "  101"}),
                         [](const ::testing::TestParamInfo<Forma>& i) { return std::string(i.param.nazwa); });

}  // namespace
}  // namespace torva::zirezu::testing
