// Goods and prices from ZIREZU to a shop's registers: main item 5, the
// shop's session on a direct link, the register menu's items, the register
// tools' stand-in in WINEXE/.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/stock_hook.h"
#include "core/text_helpers.h"
#include "devices/tool_files.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

using namespace torva::text::literals;
using Pola = std::map<std::string, std::string>;

class ZirezuKasy : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("L");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        core::oznacz_lacznosc(0);
        core::oznacz_lacznosc(1);
        zarejestruj_akcje_programu();
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
        std::filesystem::create_directories(dir_ / "S_1" / "BLEDY");
        store::Chain chain;
        chain.shops = {{1, false, false}};
        for (const char* t : {"JEDNOSTK", "ZAKRES"}) store::create_table(dir_, *store::find_table(store::Home::Root, t), chain);
        for (const char* t : {"XX{n}", "MA{n}", "OB{n}", "DOWODY", "KODY", "PRZECENY", "P_CZESC", "NUMERY", "KODY_ZW",
                              "GRAFIKA/LOG", "ZAMIANY"})
            store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, t), chain, {1, false, false});
        r.TAB_VATU.stawki = {"23", "8", "5", "4"};
        kasa_symulowana();
    }
    void TearDown() override {
        core::ustaw_zmiane_stanow({});
        ZirezuTest::TearDown();
    }
    void pisz(const std::string& plik, std::string_view s) {
        std::ofstream(dir_ / plik, std::ios::binary | std::ios::trunc) << s;
    }
    void karta(const Pola& pola) {
        auto t = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {true, false, true});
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
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            Pola p;
            for (const char* f : pola) p[f] = core::ALLTRIM(t.table->text(t.table->field_or_throw(f)));
            out.push_back(p);
        }
        return out;
    }
    std::string w_kasie() {
        std::ifstream f(dir_ / "S_1" / "SIM_KASY" / "KASA1.TOW", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

// A price set on a card as a delivery leaves it (CENA_D with its flags "3")
// reaches the register through item 3 of the register menu; the flag clears
// and the repricing row, the turnover row and the day's document exist.
TEST_F(ZirezuKasy, ANewPriceOfTheDayReachesTheRegisterThroughItem3) {
    karta({{"KOD", "   12"}, {"KOD_KASA", "12"}, {"NAZWA", "MLEKO"}, {"SKROT_2", "MLEKO"}, {"VAT", "8"},
           {"JAK", "S"}, {"JEDNOSTKA", "SZT"}, {"CENA_D", "3.20"}, {"CENA_KASA", "2.90"}, {"ILOSCK2", "10.000"},
           {"K_1", "3"}, {"K_6", "3"}});
    std::filesystem::create_directories(dir_ / "S_1" / "SIM_KASY");
    pisz("S_1/SIM_KASY/KASA1.TOW", "$00012\tx\t2\t2\t0\t1\t0\t0\t290\t0\r\n");
    bool lista = false;
    klawisze()
        .parse("{Enter}{wait 1}{Down}{Down}{Enter}")
        .then([&] { lista = widac("DO ZMIANY CEN"); })
        .parse("{F2}{Enter}{F10}");
    wykonaj(menu_glowne(), 5);
    EXPECT_TRUE(lista) << ekran();
    EXPECT_NE(w_kasie().find("\t320\t"), std::string::npos) << w_kasie();
    auto k = rekordy("S_1/MA1.DBF", {"K_1", "CENA_KASA"});
    EXPECT_EQ(k[0]["K_1"], "");
    EXPECT_EQ(k[0]["CENA_KASA"], "3.20");
    auto p = rekordy("S_1/PRZECENY.DBF", {"KOD", "CENA_S", "CENA_N", "ILOSC_N"});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], (Pola{{"KOD", "12"}, {"CENA_S", "2.90"}, {"CENA_N", "3.20"}, {"ILOSC_N", "10.000"}}));
    auto ob = rekordy("S_1/OB1.DBF", {"KOD", "TRESC", "RO"});
    ASSERT_EQ(ob.size(), 1u);
    EXPECT_EQ(ob[0], (Pola{{"KOD", "12"}, {"TRESC", "ZM_CE"}, {"RO", "c"}}));
    auto d = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "NUMER", "TOWARY_D"});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], (Pola{{"KONTRAHENT", "ZM_CE"}, {"NUMER", "1"}, {"TOWARY_D", "3.00"}}));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "BLOKADA.QL")) << "leaving the menu closed the session";
}

// Item 12 indexes the shop, lists the cards without stock operations and
// removes the marked ones from the register and the cards.
TEST_F(ZirezuKasy, UnusedGoodsLeaveTheRegisterThroughItem12) {
    karta({{"KOD", "   12"}, {"KOD_KASA", "12"}, {"NAZWA", "STARY TOWAR"}});
    karta({{"KOD", "   99"}, {"KOD_KASA", "99"}, {"NAZWA", "NAJWYZSZY"}});
    std::filesystem::create_directories(dir_ / "S_1" / "SIM_KASY");
    pisz("S_1/SIM_KASY/KASA1.TOW", "$00012\tx\t1\t1\t0\t1\t0\t0\t100\t0\r\n$00099\tx\t1\t1\t0\t1\t0\t0\t100\t0\r\n");
    bool lista = false;
    klawisze()
        .parse("{Enter}{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}T{wait 1}")
        .then([&] { lista = widac("STARY TOWAR"); })
        .parse("{F4}{F8}{wait 1}{F10}");
    wykonaj(menu_glowne(), 5);
    EXPECT_TRUE(lista) << ekran();
    EXPECT_EQ(w_kasie().find("$00012"), std::string::npos) << w_kasie();
    EXPECT_NE(w_kasie().find("$00099"), std::string::npos) << "the highest code stays";
    auto zw = rekordy("S_1/KODY_ZW.DBF", {"KOD"});
    ASSERT_EQ(zw.size(), 1u);
    EXPECT_EQ(zw[0]["KOD"], "12");
}


// How a register tool's run ended, the same for every tool: the scenario of
// the tools' stand-in, and the error the run must give (0: it went well).
struct WynikNarzedzia {
    const char* nazwa;
    const char* co;  // the stand-in's scenario for ZTOWAR, ZCTOWAR and OTOWAR
    int kod;
    std::string_view tekst;  // the error text shown and logged
};
void PrintTo(const WynikNarzedzia& p, std::ostream* os) { *os << p.nazwa; }

class ZirezuNarzedzia : public ZirezuKasy, public ::testing::WithParamInterface<WynikNarzedzia> {};

// Items 2, 3 and 7 of the register menu with the same outcome of their
// tool: a good run sends the new goods, the new price and reads the price
// back; any failed run shows its error and leaves the flags, the register
// price and the repricing rows as they were.
TEST_P(ZirezuNarzedzia, AFailedToolRunChangesNoCard) {
    const WynikNarzedzia& p = GetParam();
    const bool dobrze = p.kod == 0;
    auto towar = [&](const char* kod, const char* flaga, const char* cena_kasa) {
        karta({{"KOD", core::pad_left(kod, 5)}, {"KOD_KASA", kod}, {"NAZWA", "MLEKO"}, {"SKROT_2", "MLEKO"},
               {"VAT", "8"}, {"JAK", "S"}, {"JEDNOSTKA", "SZT"}, {"CENA_D", "3.20"}, {"CENA_KASA", cena_kasa},
               {"ILOSCK2", "10.000"}, {"K_1", flaga}});
    };
    towar("12", "2", "2.90");  // new goods: item 2
    towar("13", "3", "2.90");  // a new price: item 3
    towar("14", " ", "3.20");  // the register sells it at 2.90: item 7 finds it
    std::filesystem::create_directories(dir_ / "S_1" / "SIM_KASY");
    const std::string kasa_przed = "$00013\tx\t2\t2\t0\t1\t0\t0\t290\t0\r\n$00014\tx\t2\t2\t0\t1\t0\t0\t290\t0\r\n";
    pisz("S_1/SIM_KASY/KASA1.TOW", kasa_przed);
    std::string sc;
    if (*p.co)
        for (const char* n : {"ZTOWAR", "ZCTOWAR", "OTOWAR"}) sc += std::string(n) + " * " + p.co + "\n";
    pisz("SIM_NARZEDZIA.TXT", sc);
    const std::string blad = dobrze ? "" : "{wait 1}{Enter}";  // the error box
    klawisze()
        .parse("{Enter}{wait 1}")
        .parse("{Home}{Down}{Enter}" + blad)                                       // item 2
        .parse("{Home}{Down}{Down}{Enter}{F2}{Enter}" + blad)                      // item 3
        .parse("{Home}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Down}{Down}{Enter}14{Enter}{wait 1}")  // item 7
        .parse(dobrze ? "{F10}" : "{wait 1}{Enter}")  // the differences, or the error
        .parse("{F10}");
    try {
        wykonaj(menu_glowne(), 5);
    } catch (const console::ScriptEnded& e) {
        ADD_FAILURE() << e.what() << "\n" << ekran();
    }
    EXPECT_TRUE(klawisze().empty()) << ekran();
    auto k = rekordy("S_1/MA1.DBF", {"KOD", "K_1", "CENA_KASA"});
    ASSERT_EQ(k.size(), 3u);
    EXPECT_EQ(k[0], (Pola{{"KOD", "12"}, {"K_1", dobrze ? "" : "2"}, {"CENA_KASA", dobrze ? "3.20" : "2.90"}}));
    EXPECT_EQ(k[1], (Pola{{"KOD", "13"}, {"K_1", dobrze ? "" : "3"}, {"CENA_KASA", dobrze ? "3.20" : "2.90"}}));
    // Item 7: the register's price found (flag and register price), or nothing.
    EXPECT_EQ(k[2]["CENA_KASA"], dobrze ? "2.90" : "3.20");
    EXPECT_EQ(k[2]["K_1"].empty(), !dobrze);
    EXPECT_EQ(rekordy("S_1/PRZECENY.DBF", {"KOD"}).size(), dobrze ? 1u : 0u);
    EXPECT_EQ(rekordy("S_1/OB1.DBF", {"KOD"}).size(), dobrze ? 1u : 0u);
    if (dobrze) {
        EXPECT_NE(w_kasie().find("$00012\t"), std::string::npos) << w_kasie();
        EXPECT_NE(w_kasie().find("$00013\t"), std::string::npos);
        return;
    }
    // Shown and logged by each of the three items.
    std::ifstream f(dir_ / "S_1/BLEDY/KOM_BL.TXT", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(f)), {});
    for (const char* procedura : {"DO_ELZAB", "ZM_CEN", "ODCZYT_TOW"})
        EXPECT_NE(log.find(std::string(p.tekst) + " -->PROCEDURA " + procedura), std::string::npos) << procedura << "\n" << log;
    std::ifstream d(dir_ / ("S_1/BLEDY/" + sys::today().text() + ".QL"), std::ios::binary);
    const std::string dziennik((std::istreambuf_iterator<char>(d)), {});
    EXPECT_NE(dziennik.find("#" + std::to_string(p.kod) + "\t"), std::string::npos) << dziennik;
}

INSTANTIATE_TEST_SUITE_P(
    Przebiegi, ZirezuNarzedzia,
    ::testing::Values(WynikNarzedzia{"good", "", 0, ""},
                      WynikNarzedzia{"huge_report", "raport_mb=30", 0, ""},
                      WynikNarzedzia{"exit_3", "wyjscie=3", 903, "NARZĘDZIE ZAKOŃCZONE BŁĘDEM"_mz},
                      WynikNarzedzia{"killed", "zabity", 904, "NARZĘDZIE ZAKOŃCZONE SYGNAŁEM"_mz},
                      WynikNarzedzia{"no_report", "umiera", 905, "BRAK RAPORTU NARZĘDZIA"_mz},
                      WynikNarzedzia{"empty_report", "raport=pusty", 905, "BRAK RAPORTU NARZĘDZIA"_mz},
                      WynikNarzedzia{"no_hash", "raport=bez_kodu", 906, "NIEPOPRAWNY RAPORT NARZĘDZIA"_mz},
                      WynikNarzedzia{"out_of_range", "kod=-999999999", 906, "NIEPOPRAWNY RAPORT NARZĘDZIA"_mz}),
    [](const ::testing::TestParamInfo<WynikNarzedzia>& i) { return std::string(i.param.nazwa); });

// An earlier read left in WYJSCIE.TXT is never taken for the card's answer:
// a tool that writes no output for a card the register lacks leaves the
// card new goods, with its own price.
TEST_F(ZirezuKasy, AnEarlierReadIsNotTakenForTheCardsAnswer) {
    karta({{"KOD", "   12"}, {"KOD_KASA", "12"}, {"NAZWA", "MLEKO"}, {"SKROT_2", "MLEKO"}, {"VAT", "8"},
           {"JAK", "S"}, {"CENA_D", "3.20"}, {"CENA_KASA", "3.20"}});
    pisz("S_1/WYJSCIE.TXT", "#1\r\n#\r\n#\r\n$00099\t99... STARY\t2\t2\t0\t1\t0\t0\t999\t0\r\n");
    pisz("SIM_NARZEDZIA.TXT", "OTOWAR * bez_wyjscia\nOTOWAR * kod=0\n");
    klawisze()
        .parse("{Enter}{wait 1}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Down}{Down}{Enter}12{Enter}{wait 1}")
        .parse("{F10}{F10}");  // the differences: new goods; the menu
    wykonaj(menu_glowne(), 5);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    auto k = rekordy("S_1/MA1.DBF", {"K_1", "CENA_KASA"});
    EXPECT_EQ(k[0], (Pola{{"K_1", "2"}, {"CENA_KASA", "3.20"}}));
}

// A card whose rate the registers' list lacks never reaches the tool: error
// 103 names the card and the rate, the flag stays.
TEST_F(ZirezuKasy, ARateTheRegisterLacksIsRefusedBeforeTheTool) {
    karta({{"KOD", "   12"}, {"KOD_KASA", "12"}, {"NAZWA", "MLEKO"}, {"SKROT_2", "MLEKO"}, {"VAT", "7"},
           {"JAK", "S"}, {"CENA_D", "3.20"}, {"CENA_KASA", "3.20"}, {"K_1", "2"}});
    bool widac_blad = false;
    klawisze()
        .parse("{Enter}{wait 1}{Down}{Enter}")
        .then([&] { widac_blad = widac("KOD 12 - STAWKA \"7\"") && widac("BRAK TEJ STAWKI W KASIE NR 1"); })
        .parse("{wait 1}{Enter}{F10}");
    wykonaj(menu_glowne(), 5);
    EXPECT_TRUE(widac_blad) << ekran();
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"K_1"})[0].at("K_1"), "2");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1/SIM_KASY/KASA1.TOW"));
    std::ifstream f(dir_ / "S_1/BLEDY/KOM_BL.TXT", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(log.find(std::string("BŁĄD W STAWCE PODATKOWEJ TOWARU"_mz)), std::string::npos) << log;
}

}  // namespace
}  // namespace torva::zirezu::testing
