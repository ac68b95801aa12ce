// The repricing documents of the register menu (main item 5, items 9 and
// 10): a new price on a card goes to the simulated register at once, the
// day's document with its number, turnover lines and running stock.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/stock_hook.h"
#include "core/text_helpers.h"
#include "devices/posnet.h"
#include "devices/tool_files.h"
#include "sim/posnet_sim.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

using namespace torva::text::literals;
using Pola = std::map<std::string, std::string>;

class ZirezuPrzeceny : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("L");
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        core::oznacz_lacznosc(0);
        zarejestruj_akcje_programu();
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
        chain_.shops = {{1, false, false}};
        for (const char* t : {"JEDNOSTK", "ZAKRES", "MA", "KODY"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain_);
        std::filesystem::create_directories(dir_ / "S_1" / "BLEDY");
        for (const char* t : {"XX{n}", "MA{n}", "OB{n}", "DOWODY", "KODY", "PRZECENY", "P_CZESC", "NUMERY",
                              "GRAFIKA/LOG", "HISTORIA", "KONFIG"})
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain_, chain_.shops[0]);
        if (rekordy("S_1/NUMERY.DBF", {"PRZECENY"}).empty()) dopisz("S_1/NUMERY.DBF", {});
        dopisz("S_1/KONFIG.DBF", {{"K_1", "1"}});
        r.TAB_VATU.stawki = {"23", "8", "5", "4"};
        r.TAB_VATU.data_zmiany = "20110101";
        std::ofstream(dir_ / "ELZAB.FIS", std::ios::binary) << "1:VAT:23:8:0:5:4:ZW:";
        std::ofstream(dir_ / "ELZABNOW.FIS", std::ios::binary) << "1:VAT:23:8:5:0:4:ZW:";
        // The register link: a direct line, the tools' stand-in, the station's
        // record in LACZA.
        std::ofstream(dir_ / "S_1" / "TEST1.MOD", std::ios::binary) << "$1\tCOM1:9600:MUX0:1\t5\tKASA 1\t\r\n";
        std::filesystem::create_directories(dir_ / "WINEXE");
        for (const char* n : {"ZCTOWAR.EXE", "ZTOWAR.EXE", "OTOWAR.EXE", "DRUKRAP.EXE"})
            std::filesystem::create_symlink(TORVA_SIM_NARZEDZIA, dir_ / "WINEXE" / n);
        devices::TWORZ_SERWKONF("S_1/");
        auto t = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"STACJA", 'C', 8, 0}});
        t.table->append_blank();
        t.table->set_text(0, "1");
        t.table->close();
    }
    void TearDown() override {
        core::ustaw_zmiane_stanow({});
        ZirezuTest::TearDown();
    }

    void dopisz(const std::string& plik, const Pola& pola) {
        std::filesystem::path cdx = dir_ / plik;
        cdx.replace_extension(".CDX");
        auto t = xbase::Table::open(dir_ / plik, {true, false, std::filesystem::exists(cdx)});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        for (const auto& [k, v] : pola) {
            const int f = t.table->field_or_throw(k);
            const auto& fi = t.table->fields()[static_cast<std::size_t>(f)];
            t.table->set_text(f, fi.type == 'N' ? core::pad_left(v, fi.length) : v);
        }
        t.table->close();
    }
    std::vector<Pola> rekordy(const std::string& plik, std::initializer_list<const char*> pola) {
        std::vector<Pola> out;
        auto t = xbase::Table::open(dir_ / plik, {true, true});
        if (t.status != sys::OpenStatus::Ok) return out;
        t.table->set_hide_deleted(true);
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            Pola p;
            for (const char* f : pola) p[f] = core::ALLTRIM(t.table->text(t.table->field_or_throw(f)));
            out.push_back(p);
        }
        return out;
    }
    // A shop card with its stock, known to register 1 at its old price.
    void karta(const char* kod, const char* kod_kasa, const char* cena, const char* stan, const char* vat = "23") {
        dopisz("S_1/MA1.DBF", {{"KOD", core::pad_left(kod, 5)},
                               {"KOD_KASA", kod_kasa},
                               {"NAZWA", std::string("TOWAR ") + kod},
                               {"SKROT_2", std::string("TOWAR ") + kod},
                               {"VAT", vat},
                               {"JAK", "S"},
                               {"JEDNOSTKA", "SZT"},
                               {"CENA_D", cena},
                               {"CENA_KASA", cena},
                               {"CENA_Z", "5.00"},
                               {"ILOSCK2", stan}});
        dopisz("MA.DBF", {{"KOD", core::pad_left(kod, 5)}, {"KOD_KASA", kod_kasa}, {"NAZWA", "TOWAR"}});
        char linia[64];
        std::snprintf(linia, sizeof linia, "$%05d\tx\t1\t1\t0\t1\t0\t0\t%d\t0\r\n", std::atoi(kod),
                      static_cast<int>(std::atof(cena) * 100 + 0.5));
        std::filesystem::create_directories(dir_ / "S_1" / "SIM_KASY");
        std::ofstream(dir_ / "S_1" / "SIM_KASY" / "KASA1.TOW", std::ios::binary | std::ios::app) << linia;
    }
    // The price register 1 holds for a code (field 9 of its goods record).
    std::string cena_w_kasie(int kod) {
        std::ifstream f(dir_ / "S_1" / "SIM_KASY" / "KASA1.TOW", std::ios::binary);
        std::string l, wynik;
        while (std::getline(f, l))
            if (l.size() > 6 && std::atoi(l.substr(1, 5).c_str()) == kod) {
                std::size_t p = 0;
                for (int i = 0; i < 8 && p != std::string::npos; ++i) p = l.find('\t', p + 1);
                if (p != std::string::npos) wynik = l.substr(p + 1, l.find('\t', p + 1) - p - 1);
            }
        return wynik;
    }
    // One whole-card repricing through main item 5, register menu item 9:
    // the code, the margin question left, the price, the quantity; then the
    // next empty line and the list left, and the printout question.
    void przecen(const std::string& kod, const std::string& cena, const std::string& ilosc, const char* druk = "N") {
        klawisze()
            .parse("{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}")  // item 9
            .parse("{Enter}")                                                            // today
            .parse(kod + "{Enter}{Esc}" + cena + "{Enter}" + ilosc + "{Enter}")
            .parse("{Esc}{Esc}")  // the next empty line, the list
            .parse(druk);
        if (std::string(druk) == "N") klawisze().parse("{F10}");  // leave the register menu
        menu5();
        EXPECT_TRUE(klawisze().empty()) << ekran();
    }

    // Main item 5; a screen left waiting for keys is shown.
    void menu5() {
        try {
            wykonaj(menu_glowne(), 5);
        } catch (const console::ScriptEnded& e) {
            ADD_FAILURE() << e.what() << "\n" << ekran();
        }
    }

    store::Chain chain_;
};

// Register 1 of the shop either served by the tools or a Posnet register
// on the LAN (the in-process simulator in place of the network client).
struct RodzajKasy {
    const char* nazwa;
    bool posnet;
};
void PrintTo(const RodzajKasy& r, std::ostream* os) { *os << r.nazwa; }

class ZirezuPrzecenyKasy : public ZirezuPrzeceny, public ::testing::WithParamInterface<RodzajKasy> {
protected:
    void SetUp() override {
        ZirezuPrzeceny::SetUp();
        if (!GetParam().posnet) return;
        sim_ = std::make_shared<sim::PosnetSymulator>();
        kasa_ = &sim_->dodaj_kase("192.168.1.10", "6666", "1");
        devices::ustaw_biblioteke_posnet(sim_);
        auto t = xbase::Table::open(dir_ / "S_1" / "KONFIG.DBF", {false, false, false});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok);
        t.table->go_top();
        t.table->set_text(t.table->field_or_throw("SIGMA_1"), "P");
        t.table->set_text(t.table->field_or_throw("IP_1"), "192.168.001.010");
        t.table->set_text(t.table->field_or_throw("PORT_1"), "6666");
        t.table->close();
    }
    void TearDown() override {
        if (GetParam().posnet) {
            devices::ZAKONCZ_POSNET();
            devices::ustaw_biblioteke_posnet(nullptr);
        }
        ZirezuPrzeceny::TearDown();
    }
    // The price register 1 holds for a code, in grosze.
    std::string cena_w_kasie_1(int kod) {
        if (!GetParam().posnet) return cena_w_kasie(kod);
        auto p = kasa_->plu.find(kod);
        return p == kasa_->plu.end() ? "" : p->second.cena;
    }

    std::shared_ptr<sim::PosnetSymulator> sim_;
    sim::PosnetKasa* kasa_ = nullptr;
};

// A price changed with the whole-card repricing reaches the register at
// once; the card's flag clears; the repricing record, the turnover row and
// the document with its number exist.
TEST_P(ZirezuPrzecenyKasy, ANewPriceGoesToTheRegisterAndFormsTheDaysDocument) {
    karta("7", "5900000000011", "10.00", "4");
    if (GetParam().posnet) kasa_->plu[7] = sim::PosnetPlu{"TOWAR 7", "5900000000011", "1000"};  // known at the old price
    przecen("7", "12.5", "4");
    EXPECT_EQ(cena_w_kasie_1(7), "1250");
    if (GetParam().posnet) {
        EXPECT_EQ(cena_w_kasie(7), "1000") << "the tools' register file is not the Posnet register";
        EXPECT_EQ(sim_->otwarte(), 0) << "every connection closed";
    }
    auto k = rekordy("S_1/MA1.DBF", {"CENA_D", "CENA_KASA", "CENA_STARA", "K_1"});
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0], (Pola{{"CENA_D", "12.50"}, {"CENA_KASA", "12.50"}, {"CENA_STARA", "10.00"}, {"K_1", ""}}));
    const std::string dzis = sys::today().text();
    auto p = rekordy("S_1/PRZECENY.DBF", {"KOD", "DATA", "CENA_S", "CENA_N", "ILOSC_N", "STER"});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], (Pola{{"KOD", "7"}, {"DATA", dzis}, {"CENA_S", "10.00"}, {"CENA_N", "12.50"},
                          {"ILOSC_N", "4.000"}, {"STER", "*"}}));
    auto ob = rekordy("S_1/OB1.DBF", {"KOD", "TRESC", "RO", "ILOSC", "CENA_D", "CENA_Z", "DATA"});
    ASSERT_EQ(ob.size(), 1u);
    EXPECT_EQ(ob[0], (Pola{{"KOD", "7"}, {"TRESC", "ZM_CE"}, {"RO", "c"}, {"ILOSC", "4.000"}, {"CENA_D", "12.50"},
                           {"CENA_Z", "10.00"}, {"DATA", dzis}}));
    auto d = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "RO", "NUMER", "DOWOD", "TOWARY_D", "VAT_D"});
    ASSERT_EQ(d.size(), 1u);
    // 4 x 2.50 at 23 %: 10.00, of it VAT 1.87.
    EXPECT_EQ(d[0], (Pola{{"KONTRAHENT", "ZM_CE"}, {"RO", "c"}, {"NUMER", "1"}, {"DOWOD", "1"},
                          {"TOWARY_D", "10.00"}, {"VAT_D", "1.87"}}));
    EXPECT_EQ(rekordy("S_1/NUMERY.DBF", {"PRZECENY"})[0]["PRZECENY"], "1");
    EXPECT_EQ(rekordy("MA.DBF", {"CENA_D1"})[0]["CENA_D1"], "12.50") << "the common base's price of the shop";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "BLOKADA.QL")) << "leaving the menu closes the session";
}

INSTANTIATE_TEST_SUITE_P(RodzajeKas, ZirezuPrzecenyKasy,
                         ::testing::Values(RodzajKasy{"Narzedzia", false}, RodzajKasy{"Posnet", true}),
                         [](const ::testing::TestParamInfo<RodzajKasy>& i) { return std::string(i.param.nazwa); });

// A second price on the same day joins the day's document: one document,
// one number, its turnover lines rewritten in place, never doubled.
TEST_F(ZirezuPrzeceny, ASecondPriceOnTheSameDayJoinsTheDaysDocument) {
    karta("7", "5900000000011", "10.00", "4");
    karta("8", "5900000000028", "5.00", "2", "8");
    przecen("7", "12.5", "4");
    przecen("8", "4", "2");
    EXPECT_EQ(cena_w_kasie(8), "400");
    auto d = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "NUMER", "TOWARY_D", "VAT_D"});
    ASSERT_EQ(d.size(), 1u);
    // 10.00 at 23 % and 2 x -1.00 at 8 %: VAT 1.87 - 0.15.
    EXPECT_EQ(d[0], (Pola{{"KONTRAHENT", "ZM_CE"}, {"NUMER", "1"}, {"TOWARY_D", "8.00"}, {"VAT_D", "1.72"}}));
    EXPECT_EQ(rekordy("S_1/NUMERY.DBF", {"PRZECENY"})[0]["PRZECENY"], "1");
    auto ob = rekordy("S_1/OB1.DBF", {"KOD", "ILOSC"});
    ASSERT_EQ(ob.size(), 2u);
    EXPECT_EQ(ob[0]["KOD"], "7");
    EXPECT_EQ(ob[1], (Pola{{"KOD", "8"}, {"ILOSC", "2.000"}}));
}

// A shop tree without the promotion tables: the repricing makes them and
// runs; F2 on the empty code asks for a promotion, and there is none.
TEST_F(ZirezuPrzeceny, WithoutThePromotionTablesTheyAreMadeAndTheRepricingRuns) {
    karta("7", "5900000000011", "10.00", "4");
    ASSERT_FALSE(std::filesystem::exists(dir_ / "P_USTAW.DBF"));
    bool komunikat = false;
    klawisze()
        .parse("{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Enter}{F2}{wait 1}")  // the box's tone clears keys typed ahead
        .then([&] { komunikat = widac("BRAK ZDEFINIOWANYCH PROMOCJI !"); if (!komunikat) ADD_FAILURE() << ekran(); })
        .parse("{Enter}")
        .parse("7{Enter}{Esc}9{Enter}{Enter}{Esc}{Esc}N{F10}");
    menu5();
    EXPECT_TRUE(komunikat) << ekran();
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(std::filesystem::exists(dir_ / "P_USTAW.DBF"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "P_KODY.DBF"));
    EXPECT_EQ(cena_w_kasie(7), "900");
}

// T at the printout question ends the session itself and the register
// menu closes without a key; the document is printed.
TEST_F(ZirezuPrzeceny, PrintingEndsTheSessionAndClosesTheRegisterMenu) {
    karta("7", "5900000000011", "10.00", "4");
    core::rs().DRUKARKA_PORT = (dir_ / "LPT.OUT").string();
    std::ofstream(dir_ / "LPT.OUT").close();
    przecen("7", "12.5", "4", "T{Enter}");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "BLOKADA.QL"));
    std::ifstream f(dir_ / "LPT.OUT", std::ios::binary);
    std::string druk((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(druk.find(std::string("DOWÓD ZMIAN CEN TOWARÓW Nr 1 z dnia"_mz)), std::string::npos) << druk;
    EXPECT_NE(druk.find("5900000000011"), std::string::npos);
    EXPECT_NE(druk.find("R A Z E M :"), std::string::npos);
}

// The partial repricing moves a quantity to the target card at its new
// price: the day's "PRZEC" document, two turnover lines, the stocks of both
// cards; the target's new price goes to the register. Run again for the
// same day, the document keeps its number and its lines are reused, never
// doubled, and the stocks stay where the day's lines put them.
TEST_F(ZirezuPrzeceny, APartialRepricingMovesStockToTheTargetAndARerunRewritesTheDay) {
    karta("7", "5900000000011", "10.00", "4");
    karta("3900", "3900", "6.00", "0");
    const char* pozycja10 = "{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}";
    klawisze()
        .parse(pozycja10)
        .parse("{Enter}")                 // today
        .parse("{Enter}7{Enter}{Enter}")  // a new line: the card to reprice sought by its code
        .parse("2{Enter}")                // the quantity
        .parse("3900{Enter}{Enter}")      // the target card
        .parse("5{Enter}")                // the price after repricing
        .parse("{Esc}N{F10}");
    menu5();
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(cena_w_kasie(3900), "500");
    auto p = rekordy("S_1/P_CZESC.DBF", {"KOD", "NUMER", "ILOSC", "CENA_D", "PO_PRZECEN", "NOWA_CD"});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], (Pola{{"KOD", "7"}, {"NUMER", "1"}, {"ILOSC", "2.000"}, {"CENA_D", "10.00"},
                          {"PO_PRZECEN", "3900"}, {"NOWA_CD", "5.00"}}));
    auto sprawdz = [&](const char* kiedy) {
        SCOPED_TRACE(kiedy);
        auto d = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "RO", "NUMER", "TOWARY_D", "VAT_D"});
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0], (Pola{{"KONTRAHENT", "PRZEC"}, {"RO", "c"}, {"NUMER", "1"}, {"TOWARY_D", "-10.00"},
                              {"VAT_D", "-1.87"}}));
        auto ob = rekordy("S_1/OB1.DBF", {"KOD", "TRESC", "RO", "ILOSC", "CENA_D"});
        ASSERT_EQ(ob.size(), 2u);
        EXPECT_EQ(ob[0], (Pola{{"KOD", "7"}, {"TRESC", "PRZEC"}, {"RO", "p"}, {"ILOSC", "-2.000"}, {"CENA_D", "10.00"}}));
        EXPECT_EQ(ob[1], (Pola{{"KOD", "3900"}, {"TRESC", "PRZEC"}, {"RO", "p"}, {"ILOSC", "2.000"}, {"CENA_D", "5.00"}}));
        auto k = rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2", "CENA_D", "DO_PRZECEN"});
        ASSERT_EQ(k.size(), 2u);
        EXPECT_EQ(k[0], (Pola{{"KOD", "7"}, {"ILOSCK2", "2.000"}, {"CENA_D", "10.00"}, {"DO_PRZECEN", "3900"}}));
        EXPECT_EQ(k[1], (Pola{{"KOD", "3900"}, {"ILOSCK2", "2.000"}, {"CENA_D", "5.00"}, {"DO_PRZECEN", ""}}));
        EXPECT_EQ(rekordy("S_1/NUMERY.DBF", {"PRZECENY"})[0]["PRZECENY"], "1");
    };
    sprawdz("first run");
    klawisze().parse(pozycja10).parse("{Enter}{Esc}N{F10}");
    menu5();
    EXPECT_TRUE(klawisze().empty()) << ekran();
    sprawdz("the day run again");
}

// A promotion started through F2: its item's price fills the line, goes to
// the register, and the shop's price before it is kept on the item for the
// promotion's end.
TEST_F(ZirezuPrzeceny, APromotionStartTakesItsItemsAndKeepsTheShopsOldPrice) {
    karta("7", "5900000000011", "10.00", "4");
    for (const char* t : {"P_USTAW", "P_KODY"})
        store::create_table(dir_, *store::find_table(store::Home::Root, t), chain_);
    dopisz("P_USTAW.DBF", {{"NAZWA", "LATO"}, {"NUMER", "00001"}});
    dopisz("P_USTAW.DBF", {{"NAZWA", "ZABLOKOWANA"}, {"NUMER", "00002"}, {"BLOKADA", "*"}});
    dopisz("P_KODY.DBF", {{"NUMER", "00001"}, {"KOD", "5900000000011"}, {"CENA_N", "8.00"}});
    bool lista = false;
    klawisze()
        .parse("{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Enter}{F2}")
        .then([&] { lista = widac("KTÓRĄ PROMOCJĘ WYKONAĆ ?") && widac("LATO") && !widac("ZABLOKOWANA"); })
        .parse("{Enter}{Enter}")  // the promotion, its start
        .parse("{Enter}{Enter}")  // the item's price and the quantity as proposed
        .parse("{Esc}{Esc}N{F10}");
    menu5();
    EXPECT_TRUE(lista);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(cena_w_kasie(7), "800");
    auto pk = rekordy("P_KODY.DBF", {"CENA_D1"});
    ASSERT_EQ(pk.size(), 1u);
    EXPECT_EQ(pk[0]["CENA_D1"], "10.00");
    EXPECT_EQ(rekordy("S_1/PRZECENY.DBF", {"CENA_N"})[0]["CENA_N"], "8.00");
}

// A date before yesterday: without the day's document nothing can be done;
// with it the document can only be printed, and printing ends the session.
TEST_F(ZirezuPrzeceny, ADateBeforeYesterdayOnlyPrintsTheDaysDocument) {
    karta("7", "5900000000011", "10.00", "4");
    const char* pozycja9 = "{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}";
    bool odmowa = false;
    klawisze()
        .parse(pozycja9)
        .parse("20261210{wait 1}")  // the box's tone clears keys typed ahead
        .then([&] { odmowa = widac("Przecen z datą wsteczną") && widac("nie można wykonywać."); })
        .parse("{Enter}{F10}");
    menu5();
    EXPECT_TRUE(odmowa);
    EXPECT_TRUE(klawisze().empty()) << ekran();

    dopisz("S_1/DOWODY.DBF", {{"RO", "c"}, {"DATA", "20261210"}, {"KONTRAHENT", "ZM_CE"}, {"NUMER", "5"},
                              {"DOWOD", "  1"}, {"TOWARY_D", "2.00"}});
    dopisz("S_1/PRZECENY.DBF", {{"DATA", "20261210"}, {"KOD", "    7"}, {"KOD_K", "5900000000011"},
                                {"CENA_S", "10.00"}, {"CENA_N", "12.00"}, {"ILOSC_N", "1.000"}, {"STER", "*"}});
    core::rs().DRUKARKA_PORT = (dir_ / "LPT.OUT").string();
    std::ofstream(dir_ / "LPT.OUT").close();
    bool pytanie = false;
    klawisze()
        .parse(pozycja9)
        .parse("20261210")
        .then([&] { pytanie = widac("można już tylko drukować.") && widac("DRUKOWAĆ ( t/n )?"); })
        .parse("T{Enter}");
    menu5();
    EXPECT_TRUE(pytanie);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "BLOKADA.QL"));
    std::ifstream f(dir_ / "LPT.OUT", std::ios::binary);
    std::string druk((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(druk.find(std::string("DOWÓD ZMIAN CEN TOWARÓW Nr 5 z dnia 2026.12.10"_mz)), std::string::npos) << druk;
    EXPECT_EQ(rekordy("S_1/NUMERY.DBF", {"PRZECENY"})[0]["PRZECENY"], "") << "nothing written";
    EXPECT_EQ(rekordy("S_1/OB1.DBF", {"KOD"}).size(), 0u);
}

// F5 of the target picker makes the card for reduced goods: a copy of the
// card being repriced under a free code of the repricing range, new to every
// device, with no stock of its own until the day's document gives it some.
TEST_F(ZirezuPrzeceny, APartialRepricingMakesItsTargetCardWithF5) {
    karta("7", "5900000000011", "10.00", "4");
    dopisz("ZAKRES.DBF", {{"GRANICA", "4000"}});
    klawisze()
        .parse("{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Enter}")
        .parse("{Enter}7{Enter}{Enter}2{Enter}")  // the card to reprice and the quantity
        .parse("{F5}3500{Enter}")                  // a new target card: its code,
        .parse("{Enter}{Enter}4{Enter}")           // its name and receipt name kept, its price
        .parse("{Enter}")                          // the price after repricing as proposed
        .parse("{Esc}N{F10}");
    menu5();
    EXPECT_TRUE(klawisze().empty()) << ekran();
    auto k = rekordy("S_1/MA1.DBF", {"KOD", "KOD_KASA", "NAZWA", "CENA_D", "ILOSCK2", "K_1", "I_1", "DO_PRZECEN"});
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0]["DO_PRZECEN"], "3500");
    EXPECT_EQ(k[0]["ILOSCK2"], "2.000");
    EXPECT_EQ(k[1], (Pola{{"KOD", "3500"}, {"KOD_KASA", "3500"}, {"NAZWA", "TOWAR 7"}, {"CENA_D", "4.00"},
                          {"ILOSCK2", "2.000"}, {"K_1", "2"}, {"I_1", "2"}, {"DO_PRZECEN", ""}}));
    auto kody = rekordy("S_1/KODY.DBF", {"KOD_Z", "KOD_K"});
    ASSERT_EQ(kody.size(), 1u);
    EXPECT_EQ(kody[0], (Pola{{"KOD_Z", "3500"}, {"KOD_K", "3500"}}));
    EXPECT_EQ(rekordy("S_1/P_CZESC.DBF", {"PO_PRZECEN"})[0]["PO_PRZECEN"], "3500");
}

// The card box sits under the list above the hint line: its figures on its
// one inner row, the margin asked and then shown at that row's right, the
// hint line whole; nothing of it is left on the screen once the line is done.
TEST_F(ZirezuPrzeceny, TheCardBoxHoldsItsFiguresAndTheMarginAboveTheHintLine) {
    karta("7", "5900000000011", "10.00", "4");
    const std::string marza = "Marża %";
    klawisze()
        .parse("{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Enter}7{Enter}")
        .then([&] {
            EXPECT_EQ(session_->text(21, 0, 1), "┌") << ekran();
            EXPECT_EQ(session_->text(21, 79, 1), "┐");
            EXPECT_EQ(session_->text(23, 0, 1), "└");
            EXPECT_EQ(session_->text(23, 79, 1), "┘");
            EXPECT_EQ(session_->text(22, 2, 44), "Stan bieżący 4  Do przeceny 4  Marża bieżąca");
            // Nothing of "Marża nowa" left between the label and the field.
            EXPECT_EQ(session_->text(22, 61, 8), marza + " ") << ekran();
            EXPECT_NE(session_->row(24).find("Wpisz nowy procent realizowanej marży na towarze"), std::string::npos)
                << ekran();
        })
        .parse("{Esc}12.5{Enter}")
        .then([&] {
            EXPECT_EQ(session_->text(22, 61, 11), "Marża nowa ") << ekran();
            EXPECT_EQ(session_->text(22, 79, 1), "│");
        })
        .parse("4{Enter}")
        .then([&] { EXPECT_EQ(ekran().find("Stan bieżący"), std::string::npos) << ekran(); })
        .parse("{Esc}{Esc}N{F10}");
    menu5();
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(rekordy("S_1/PRZECENY.DBF", {"CENA_N"})[0]["CENA_N"], "12.50");
}

}  // namespace
}  // namespace torva::zirezu::testing
