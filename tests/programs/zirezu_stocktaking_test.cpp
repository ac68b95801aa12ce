// The stocktaking menu of ZIREZU: the method chosen from MM3 and from MM9,
// a stocktaking started on a date and its sheets typed, continued and
// corrected through item 2, the crews of the control strip, the lock date
// of the sheets, the import from the SPIS system.
#include "tests/programs/full_disk.h"
#include "tests/programs/kill_at_fault_point.h"
#include "tests/programs/zirezu_fixture.h"
#include "tests/tree_copy.h"

#include "tests/core/file_contents.h"
#include "tests/programs/tree_check.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/rux/rux.h"
#include "sim/collector_sheet.h"
#include "stock/recount.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "tests/tree_check/tree_check.h"
#include "sys/mazovia.h"

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <tuple>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

class ZirezuInwentaryzacja : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        zegar_ = std::make_unique<sys::FrozenClock>(sys::DateTime{{2024, 3, 15}, 9, 0, 0, 0});
        stanowisko("EGK");
        core::rs().FIRMA = "FIRMA TESTOWA";
        // A closed page with a value is printed: the printer is a file.
        drukarka_w_pliku();
        sklepy({{1, "JEDEN", true, "", false, "RADOM", false}});
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        tabele_wspolne(chain, {"JEDNOSTK", "ZAKRES", "GRUPY", "DOSTAWCA", "MA", "KODY", "PARAMETR"});
        // The cards (with ROZNICA1 and ROZNICA2) and the documents (with
        // STER) as the shop indexing leaves them.
        for (const char* t : {"MA{n}", "DOWODY"}) tabela_po_indeksowaniu(chain, chain.shops[0], t);
        tabele_sklepu(chain, chain.shops[0], {"XX{n}", "OB{n}", "KODY", "KODY_ZW"});
        dopisz("GRUPY.DBF", {{"NUMER", "1"}, {"NAZWA", "SPOZYWCZE"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "   12"}, {"KOD_KASA", "5900000000015"}, {"NAZWA", "MLEKO"}, {"VAT", "8"},
                               {"CENA_D", "3.50"}, {"CENA_Z", "2.80"}, {"ILOSCK2", "4"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "   13"}, {"NAZWA", "CHLEB"}, {"VAT", "8"}, {"CENA_D", "4.00"}, {"CENA_Z", "3.00"},
                               {"RODZAJT", "O"}});
    }
    void TearDown() override {
        zegar_.reset();
        ZirezuTest::TearDown();
    }
    std::string wydruk() const { return text::mazovia_to_utf8(torva::core::testing::contents(core::rs().DRUKARKA_PORT)); }
    // A page of three lines ended (and printed, one copy): 5 of item 12,
    // 2 of item 13, 1 of item 12.
    void strona_trzech_linii();
    std::unique_ptr<sys::FrozenClock> zegar_;
};

// A page closed with a value is printed: one copy ("1" fills the copies
// field), the fast style; the wait stops the print job's clearing of the
// keyboard from taking the keys that follow.
constexpr const char* kJednaKopia = "1{Enter}{wait 1}";

void ZirezuInwentaryzacja::strona_trzech_linii() {
    naglowek({{"DATAR", "20240315"}, {"DATA", "20240315"}, {"POPRZEDNI", "20240110"}});
    klawisze().parse("{Enter}t{F2}1{Enter}12{Enter}5{Enter}13{Enter}2{Enter}12{Enter}1{Enter}{Esc}t" +
                     std::string(kJednaKopia) + "{Esc}");
    wykonaj(podmenu(3), 2);
    ASSERT_TRUE(klawisze().empty()) << ekran();
}

// A link another station put in place of the shop's stocktaking folder
// (to a folder, to a file): the item that moves the sheets there says so in
// its box and the station goes back to the menu; nothing goes where the link
// leads, the sheets stay where they were.
TEST_F(ZirezuInwentaryzacja, ALinkAtTheStocktakingFolderIsTheItemsErrorBox) {
    fs::create_directories(dir_ / "OFIARA" / "D");
    std::ofstream(dir_ / "OFIARA" / "F") << "victim";
    std::ofstream(dir_ / "S_1" / "ARKUSZ.REM") << "sheet";
    for (bool do_folderu : {true, false}) {
        SCOPED_TRACE(do_folderu ? "to a folder" : "to a file");
        std::error_code ec;
        fs::remove_all(dir_ / "S_1" / "REMANENT", ec);
        if (do_folderu) fs::create_directory_symlink(dir_ / "OFIARA" / "D", dir_ / "S_1" / "REMANENT");
        else fs::create_symlink(dir_ / "OFIARA" / "F", dir_ / "S_1" / "REMANENT");
        std::string okno;
        klawisze().parse("{Enter}").then([&] { okno = ekran(); }).parse("{Enter}");
        wykonaj(podmenu(3), 2);
        EXPECT_NE(okno.find("REMANENT"), std::string::npos) << okno;
        EXPECT_NE(okno.find("Praca nie została zapisana."), std::string::npos) << okno;
        EXPECT_TRUE(klawisze().empty());
        EXPECT_TRUE(fs::is_empty(dir_ / "OFIARA" / "D"));
        EXPECT_EQ(torva::core::testing::contents(dir_ / "OFIARA" / "F"), "victim");
        EXPECT_TRUE(fs::exists(dir_ / "S_1" / "ARKUSZ.REM"));
    }
}

// Item 1 of MM3 and item 13 of MM9 are one routine: the markers it leaves
// for each method (without RUX: ports 1 to 4 and no collector question).
TEST_F(ZirezuInwentaryzacja, TheMethodChoiceLeavesItsMarkerFiles) {
    ::setenv("TORVA_RUX", (dir_ / "BRAK_RUX").c_str(), 1);
    struct Przypadek {
        const char* nazwa;
        const char* klawisze;  // up to the port question, if any
        const char* port;      // keys at the port question ("" when none)
        std::vector<const char*> sa, nie_ma;
        const char* cfg;  // KOLEKTOR.CFG, or "" when not checked
    };
    const Przypadek przypadki[] = {
        {"control strip", "{Home}{Enter}", "", {}, {"PELDAR.QZT", "SPIS.QZT"}, ""},
        {"collectors on COM3", "{Home}{Down}{Enter}", "{Down}{Down}{Enter}", {"PELDAR.QZT", "PASEK.QZT"},
         {"SPIS.QZT", "PT630.QL"}, "3"},
        {"collectors, Esc at the port", "{Home}{Down}{Enter}", "{Esc}", {"PELDAR.QZT"}, {"SPIS.QZT"}, "3"},
        {"SPIS", "{Home}{Down}{Down}{Enter}", "", {"SPIS.QZT", "PASEK.QZT"}, {"PELDAR.QZT"}, "3"},
    };
    for (int menu : {3, 9}) {
        for (const char* f : {"PELDAR.QZT", "SPIS.QZT", "PASEK.QZT", "KOLEKTOR.CFG", "PT630.QL"}) fs::remove(f);
        for (const auto& p : przypadki) {
            SCOPED_TRACE(std::string(p.nazwa) + " from menu " + std::to_string(menu));
            bool cztery = true;
            klawisze().parse(p.klawisze);
            if (*p.port)
                klawisze().then([&] { cztery = widac("COM_4") && !widac("COM_5") && !widac("NR COM"); }).parse(p.port);
            wykonaj(podmenu(menu), menu == 3 ? 1 : 13);
            EXPECT_TRUE(klawisze().empty()) << ekran();
            EXPECT_TRUE(cztery) << ekran();
            for (const char* f : p.sa) EXPECT_TRUE(fs::exists(f)) << f;
            for (const char* f : p.nie_ma) EXPECT_FALSE(fs::exists(f)) << f;
            if (*p.cfg) {
                EXPECT_EQ(torva::core::testing::contents("KOLEKTOR.CFG"), p.cfg);
            }
        }
    }
    ::unsetenv("TORVA_RUX");
}

// A stocktaking started on today's date from item 2: the period starts, a
// plain sheet is typed ("KOLEJNA" gives page 1), the card's counted
// quantity and book stock rise, the row's running stock is the count; the
// same date again goes straight to the sheets, where the page is continued
// and its line corrected.
TEST_F(ZirezuInwentaryzacja, APlainSheetTypedContinuedAndCorrected) {
    naglowek({{"DATAR", "20240110"}, {"DATA", "20240110"}});
    dopisz("S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", "20240201"}, {"RO", "p"}, {"ILOSC", "4"}, {"TRESC", "DOST1"}});
    bool nowy_okres = false, strona = false, sumy = false, kopie = false;
    klawisze()
        .parse("{Enter}{Enter}t")
        .then([&] { nowy_okres = widac("zostaną zlikwidowane"); })
        .parse("t{F2}{F2}12{Enter}5{Enter}13{Enter}2{Enter}")
        .then([&] { strona = widac("MLEKO") && widac("CHLEB"); })
        .parse("{Esc}")
        .then([&] { sumy = widac("SUMY KONTROLNE") && widac("7.000"); })
        .parse("t")
        .then([&] { kopie = widac("WYDRUK STRONY SPISU") && widac("ILE EGZEMPLARZY DRUKOWAĆ"); })
        .parse(std::string(kJednaKopia) + "{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(nowy_okres);
    EXPECT_TRUE(strona);
    EXPECT_TRUE(sumy);
    EXPECT_TRUE(kopie);
    std::string w = wydruk();
    EXPECT_NE(w.find("SPIS Z NATURY - 2024.03.15"), std::string::npos) << w;
    EXPECT_NE(w.find("STRONA 1"), std::string::npos) << w;
    EXPECT_NE(w.find("17.50"), std::string::npos) << w;
    EXPECT_EQ(rekordy("S_1/XX1.DBF", {"DATAR", "POPRZEDNI"})[0], (Pola{{"DATAR", "20240315"}, {"POPRZEDNI", "20240110"}}));
    EXPECT_TRUE(fs::exists("S_1/REMANENT/20240315.REM"));
    auto d = rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "RO", "NUMER", "DOWOD", "DATA", "DATA_R", "TOWARY_Z", "TOWARY_D",
                                        "OPAKOW_Z", "OPAKOW_D"});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], (Pola{{"KONTRAHENT", "SPIS"}, {"RO", "s"}, {"NUMER", "1"}, {"DOWOD", "1"}, {"DATA", "20240315"},
                          {"DATA_R", "20240315"}, {"TOWARY_Z", "14.00"}, {"TOWARY_D", "17.50"}, {"OPAKOW_Z", "6.00"},
                          {"OPAKOW_D", "8.00"}}));
    auto ob = rekordy("S_1/OB1.DBF", {"KOD", "TRESC", "RO", "ILOSC", "LP", "STAN", "DATA"});
    ASSERT_EQ(ob.size(), 3u);  // the later receipt stays in the new period
    EXPECT_EQ(ob[1], (Pola{{"KOD", "12"}, {"TRESC", "SPIS"}, {"RO", "s"}, {"ILOSC", "5.000"}, {"LP", "0001"},
                           {"STAN", "5.000"}, {"DATA", "20240315"}}));
    EXPECT_EQ(ob[2]["LP"], "0002");
    EXPECT_EQ(ob[2]["STAN"], "2.000");
    auto karty = rekordy("S_1/MA1.DBF", {"ILOSCP2", "ILOSCK2", "ILOSCK1"});
    EXPECT_EQ(karty[0], (Pola{{"ILOSCP2", "5.000"}, {"ILOSCK2", "5.000"}, {"ILOSCK1", "4.000"}}));

    // The same date: no new period; the page continued, its first line corrected to 8.
    bool poprawka = false;
    klawisze()
        .parse("{Enter}{Enter}t{F2}{Enter}{F8}")
        .then([&] { poprawka = widac("Korygowanie"); })
        .parse("{F8}8{Enter}{Esc}{Esc}t" + std::string(kJednaKopia) + "{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(poprawka);
    EXPECT_EQ(rekordy("S_1/XX1.DBF", {"POPRZEDNI"})[0]["POPRZEDNI"], "20240110");
    ob = rekordy("S_1/OB1.DBF", {"ILOSC", "STAN"});
    EXPECT_EQ(ob[1], (Pola{{"ILOSC", "8.000"}, {"STAN", "8.000"}}));
    karty = rekordy("S_1/MA1.DBF", {"ILOSCP2", "ILOSCK2"});
    EXPECT_EQ(karty[0], (Pola{{"ILOSCP2", "8.000"}, {"ILOSCK2", "8.000"}}));
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"TOWARY_D"})[0]["TOWARY_D"], "28.00");
    // The corrected page printed again, after the first printout.
    w = wydruk();
    EXPECT_NE(w.find("28.00", w.find("17.50")), std::string::npos) << w;
}

// The crews of the control strip: typed on the list's empty last line and
// stored as the characters of codes 1, 2; F2 goes on to a control-strip
// register, where the page takes the crew chosen and the line its position.
TEST_F(ZirezuInwentaryzacja, CrewsAreStoredAsTheCharactersOfTheirNumbers) {
    naglowek({{"DATAR", "20240315"}, {"DATA", "20240315"}, {"POPRZEDNI", "20240110"}});
    std::ofstream("PASEK.QZT") << "111";
    const std::string osiem = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
    bool zespol = false, braki = false;
    klawisze()
        .parse("{Enter}{Enter}t{Enter}KOWALSKI" + osiem + "{Enter}NOWAK" + osiem + "{F2}{F2}5{Enter}{Down}{Enter}")
        .then([&] { zespol = widac("SPIS Z NATURY - ZESPÓŁ NR 2"); })
        .parse("12{Enter}3{Enter}7{Enter}{Esc}")
        .then([&] { braki = widac("Brak pozycji") && widac("1 2 3 4 5 6 8 9"); })
        .parse("t" + std::string(kJednaKopia) + "{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(zespol);
    EXPECT_TRUE(braki);
    auto k = rekordy("S_1/KOMISJE.DBF", {"DATA", "STER", "NAZWISKO_1"});
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0], (Pola{{"DATA", "20240315"}, {"STER", "\x01"}, {"NAZWISKO_1", "KOWALSKI"}}));
    EXPECT_EQ(k[1], (Pola{{"DATA", "20240315"}, {"STER", "\x02"}, {"NAZWISKO_1", "NOWAK"}}));
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"KOSZTY", "NUMER"})[0], (Pola{{"KOSZTY", "\x02"}, {"NUMER", "5"}}));
    auto ob = rekordy("S_1/OB1.DBF", {"ILOSC", "LP"});
    EXPECT_EQ(ob.back(), (Pola{{"ILOSC", "3.000"}, {"LP", "0007"}}));
    EXPECT_NE(wydruk().find("PASEK KONTROLNY - 2024.03.15"), std::string::npos) << wydruk();
}

// The missing positions of a control-strip page: 1-24 used lists 25; all
// 25 or none lists nothing.
TEST_F(ZirezuInwentaryzacja, TheMissingPositionsOfAControlStripPage) {
    naglowek({{"DATAR", "20240315"}, {"DATA", "20240315"}, {"POPRZEDNI", "20240110"}});
    store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "KOMISJE"), {}, {1, false, false});
    dopisz("S_1/KOMISJE.DBF", {{"DATA", "20240315"}, {"STER", "\x01"}, {"NAZWISKO_1", "KOWALSKI"}});
    std::ofstream("PASEK.QZT") << "111";
    struct Przypadek {
        const char* nazwa;
        int pozycji;
        bool braki;
    };
    const Przypadek przypadki[] = {{"1-24", 24, true}, {"all 25", 25, false}, {"none", 0, false}};
    int strona = 0;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::string linie;
        for (int i = 1; i <= p.pozycji; ++i) linie += "12{Enter}1{Enter}" + std::to_string(i) + "{Enter}";
        bool widac_braki = true, widac_25 = true;
        klawisze()
            .parse("{Enter}{Enter}t{F2}{F2}" + std::to_string(++strona) + "{Enter}" + linie + "{Esc}")
            .then([&] {
                widac_braki = widac("Brak pozycji");
                widac_25 = ekran().find(" 25 ") != std::string::npos || ekran().find("25 ") != std::string::npos;
            })
            .parse(p.pozycji ? "t" + std::string(kJednaKopia) + "{Esc}" : std::string("t{Esc}"));
        wykonaj(podmenu(3), 2);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_EQ(widac_braki, p.braki) << ekran();
        if (p.braki) {
            EXPECT_TRUE(widac_25);
        }
    }
}

// The import from SPIS (item 4 with SPIS.QZT): PARAMETR's one-character
// SPIS switch made wide enough for the location with its record kept, the
// period of the SPIS date started, the crews, the page and its line taken,
// and the line's running stock computed; a PARAMETR open elsewhere keeps its
// structure and the typed location is used without being stored.
TEST_F(ZirezuInwentaryzacja, TheImportFromSpis) {
    naglowek({{"DATAR", "20240110"}, {"DATA", "20240110"}, {"POPRZEDNI", "20231010"}});
    std::ofstream("SPIS.QZT") << "TAK";
    const fs::path spis = dir_ / "SPISDIR";
    fs::create_directories(spis / "S_1");
    std::ofstream(spis / "SPIS.EXE") << "x";
    store::Chain chain;
    chain.shops = {{1, false, false}};
    for (const char* t : {"XX{n}", "OB{n}", "DOWODY", "KOMISJE"})
        store::create_table(spis / "S_1", *store::find_table(store::Home::Shop, t), chain, {1, false, false});
    {
        auto t = xbase::Table::open(spis / "S_1/XX1.DBF", {false}).table;
        t->go_top();
        t->set_text(t->field_or_throw("DATAR"), "20240315");
    }
    dopisz("SPISDIR/S_1/KOMISJE.DBF", {{"DATA", "20240315"}, {"STER", "\x01"}, {"NAZWISKO_1", "NOWAK"}});
    dopisz("SPISDIR/S_1/DOWODY.DBF", {{"DATA", "20240315"}, {"KONTRAHENT", "SPIS "}, {"RO", "s"}, {"NUMER", "3"},
                                      {"DOWOD", "  1"}, {"TOWARY_D", "21.00"}});
    dopisz("SPISDIR/S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", "20240315"}, {"RO", "s"}, {"TRESC", "SPIS "},
                                   {"DOWOD", "  1"}, {"LP", "0001"}, {"ILOSC", "6"}, {"CENA_D", "3.50"}});
    // PARAMETR as the start-up leaves it: SPIS a one-character switch.
    fs::remove(dir_ / "PARAMETR.DBF");
    {
        auto t = xbase::Table::create(dir_ / "PARAMETR.DBF", {{"PRODUCENT", 'C', 1, 0}, {"SPIS", 'C', 1, 0}}).table;
        t->append_blank();
        t->set_text(0, "*");
    }
    // First run: PARAMETR held open by another process.
    {
        int w_gore[2], w_dol[2];
        ASSERT_EQ(::pipe(w_gore), 0);
        ASSERT_EQ(::pipe(w_dol), 0);
        pid_t dziecko = ::fork();
        ASSERT_GE(dziecko, 0);
        if (dziecko == 0) {
            auto t = xbase::Table::open(dir_ / "PARAMETR.DBF").table;
            char c = t ? '1' : '0';
            (void)!::write(w_gore[1], &c, 1);
            ::close(w_dol[1]);
            (void)!::read(w_dol[0], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        ASSERT_EQ(::read(w_gore[0], &c, 1), 1);
        klawisze().parse("{Enter}SPISDIR{Enter}{Esc}");
        wykonaj(podmenu(3), 4);
        for (int f : {w_gore[0], w_gore[1], w_dol[0], w_dol[1]}) ::close(f);
        ::waitpid(dziecko, nullptr, 0);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        auto p = xbase::Table::open(dir_ / "PARAMETR.DBF", {true, true, false}).table;
        EXPECT_EQ(p->fields()[static_cast<std::size_t>(p->field_index("SPIS"))].length, 1u);
    }
    bool pytanie = false;
    klawisze()
        .parse("{Enter}SPISDIR{Enter}")
        .then([&] { pytanie = widac("ZOSTAŁA WYKONANA POD DATĄ") && widac("2024.03.15"); })
        .parse("tt");
    wykonaj(podmenu(3), 4);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(pytanie);
    auto p = rekordy("PARAMETR.DBF", {"PRODUCENT", "SPIS"});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], (Pola{{"PRODUCENT", "*"}, {"SPIS", "SPISDIR"}}));
    EXPECT_EQ(rekordy("S_1/XX1.DBF", {"DATAR"})[0]["DATAR"], "20240315");
    EXPECT_EQ(rekordy("S_1/KOMISJE.DBF", {"STER", "NAZWISKO_1"}),
              (std::vector<Pola>{{{"STER", "\x01"}, {"NAZWISKO_1", "NOWAK"}}}));
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"NUMER", "TOWARY_D"}),
              (std::vector<Pola>{{{"NUMER", "3"}, {"TOWARY_D", "21.00"}}}));
    auto ob = rekordy("S_1/OB1.DBF", {"KOD", "TRESC", "ILOSC", "STAN"});
    ASSERT_EQ(ob.size(), 1u);
    EXPECT_EQ(ob[0], (Pola{{"KOD", "12"}, {"TRESC", "SPIS"}, {"ILOSC", "6.000"}, {"STAN", "6.000"}}));
}

// The page-number check, on a new page and in the correction: a number the
// stocktaking date has as a sheet already is refused, whether typed
// left-aligned or stored right-aligned, "05" being page 5; "5A", a page
// moved to another date and a sheet of another date do not count.
TEST_F(ZirezuInwentaryzacja, APageNumberTheDateHasIsRefused) {
    naglowek({{"DATAR", "20240315"}, {"DATA", "20240315"}, {"POPRZEDNI", "20240110"}});
    auto strona = [&](const char* data, const char* numer, const char* dowod, const char* ster) {
        dopisz("S_1/DOWODY.DBF", {{"DATA", data}, {"RO", "s"}, {"KONTRAHENT", "SPIS "}, {"NUMER", numer},
                                  {"DOWOD", dowod}, {"STER", ster}});
    };
    // The crews list (empty: plain sheets) comes first in every run; F2 passes it.
    std::ofstream("PASEK.QZT") << "111";
    store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "KOMISJE"), {}, {1, false, false});
    strona("20240315", "5", "  1", "");
    strona("20240315", "         7", "  2", "");
    strona("20240315", "9", "  3", "*");
    strona("20240110", "6", "  1", "");
    dopisz("S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", "20240315"}, {"RO", "s"}, {"TRESC", "SPIS "}, {"DOWOD", "  2"},
                           {"LP", "0001"}, {"ILOSC", "1"}, {"CENA_D", "3.50"}, {"CENA_Z", "2.80"}});
    auto numery = [&] {
        std::vector<std::string> n;
        for (auto& d : rekordy("S_1/DOWODY.DBF", {"DATA", "NUMER"}))
            if (d["DATA"] == "20240315") n.push_back(d["NUMER"]);
        return n;
    };
    struct Przypadek {
        const char* numer;
        bool odmowa;
    };
    const Przypadek nowe[] = {{"5", true}, {"05", true}, {"7", true}, {"5A", false}, {"9", false}, {"6", false}};
    std::vector<std::string> oczekiwane = numery();
    for (const auto& p : nowe) {
        SCOPED_TRACE(std::string("new page ") + p.numer);
        bool komunikat = false;
        klawisze().parse("{Enter}t{F2}{F2}" + std::string(p.numer) + "{Enter}").then([&] {
            komunikat = widac("WPISANY NUMER STRONY") && widac("JEST JUŻ ZAREJESTROWANY");
        });
        // The message's tone clears the keyboard: the wait keeps the keys after it.
        if (p.odmowa) klawisze().parse("{wait 1}{Enter}{Esc}{Esc}");  // asked again: left
        else klawisze().parse("12{Enter}1{Enter}{Esc}t" + std::string(kJednaKopia) + "{Esc}");
        wykonaj(podmenu(3), 2);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_EQ(komunikat, p.odmowa) << ekran();
        if (!p.odmowa) oczekiwane.push_back(p.numer);
        EXPECT_EQ(numery(), oczekiwane);
    }

    // The correction of page 7 (the last sheet of the date but the new
    // ones): 5 refused, 8 taken.
    const std::string wymaz = "{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}";
    bool odmowa = false, bez_zmiany = false;
    klawisze()
        .parse("{Enter}t{F2}{Up}{Up}{Up}{Enter}{F8}{F5}" + wymaz + "5{Enter}")
        .then([&] { odmowa = widac("JEST JUŻ ZAREJESTROWANY"); })
        .parse("{wait 1}{Enter}")
        .then([&] { bez_zmiany = numery()[1] == "7"; })
        .parse("{F5}" + wymaz + "8{Enter}{Esc}{Esc}t" + std::string(kJednaKopia) + "{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(odmowa);
    EXPECT_TRUE(bez_zmiany);
    oczekiwane[1] = "8";
    EXPECT_EQ(numery(), oczekiwane);
}

// F5 in the code field opens the card picker over the goods base: a card
// the shop lacks is made in the shop with the price typed and counted, a
// card the shop has is counted at once, and a picker left adds nothing.
TEST_F(ZirezuInwentaryzacja, TheCardPickerOfTheSheet) {
    naglowek({{"DATAR", "20240315"}, {"DATA", "20240315"}, {"POPRZEDNI", "20240110"}});
    dopisz("MA.DBF", {{"KOD", "   14"}, {"NAZWA", "JOGURT"}, {"VAT", "8"}, {"CENA_Z", "1.20"}, {"CENA_D", "1.90"},
                      {"JEDNOSTKA", "SZT"}});
    dopisz("MA.DBF", {{"KOD", "   12"}, {"KOD_KASA", "5900000000015"}, {"NAZWA", "MLEKO"}, {"VAT", "8"},
                      {"CENA_Z", "2.80"}});
    core::rs().OPERATOR = 3;
    bool lista = false;
    klawisze()
        .parse("{Enter}t{F2}1{Enter}{F5}")
        .then([&] { lista = widac("JOGURT") && widac("MLEKO") && widac("F5Nowa kartoteka"); })
        .parse("{Enter}2.5{Enter}3{Enter}")  // JOGURT: made in the shop at 2.50
        .parse("{F5}{Down}{Enter}2{Enter}")   // MLEKO: the shop's card
        .parse("{F5}{Esc}")                   // left: nothing
        .parse("{Esc}t" + std::string(kJednaKopia) + "{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(lista);
    auto ob = rekordy("S_1/OB1.DBF", {"KOD", "ILOSC", "CENA_D"});
    EXPECT_EQ(ob, (std::vector<Pola>{{{"KOD", "14"}, {"ILOSC", "3.000"}, {"CENA_D", "2.50"}},
                                     {{"KOD", "12"}, {"ILOSC", "2.000"}, {"CENA_D", "3.50"}}}));
    auto karty = rekordy("S_1/MA1.DBF", {"KOD", "NAZWA", "CENA_D", "ILOSCP2"});
    ASSERT_EQ(karty.size(), 3u);
    EXPECT_EQ(karty[0]["ILOSCP2"], "2.000");
    EXPECT_EQ(karty[2], (Pola{{"KOD", "14"}, {"NAZWA", "JOGURT"}, {"CENA_D", "2.50"}, {"ILOSCP2", "3.000"}}));
    // The card made here carries its creation stamp: today and the third operator.
    auto stempel = rekordy("S_1/MA1.DBF", {"KIEDY"});
    EXPECT_EQ(stempel[2]["KIEDY"], sys::today().text() + '\x03');
    EXPECT_EQ(stempel[0]["KIEDY"], "") << "a card made elsewhere keeps its own";
}

// The lock date of the sheets: the newest daily sales document, 2024-03-01,
// puts it 21 days back on 2024-02-09; a stocktaking of that very date takes
// no new page and its page cannot be opened, and nothing is written.
TEST_F(ZirezuInwentaryzacja, APageOnTheLockDateIsRefused) {
    naglowek({{"DATAR", "20240209"}, {"DATA", "20240209"}, {"POPRZEDNI", "20231010"}});
    dopisz("S_1/DOWODY.DBF", {{"DATA", "20240301"}, {"RO", "r"}, {"KONTRAHENT", "VEDUV"}, {"NUMER", "1"},
                              {"DOWOD", "  1"}});
    dopisz("S_1/DOWODY.DBF", {{"DATA", "20240209"}, {"RO", "s"}, {"KONTRAHENT", "SPIS "}, {"NUMER", "1"},
                              {"DOWOD", "  1"}, {"TOWARY_D", "7.00"}});
    dopisz("S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", "20240209"}, {"RO", "s"}, {"TRESC", "SPIS "}, {"DOWOD", "  1"},
                           {"LP", "0001"}, {"ILOSC", "2"}, {"CENA_D", "3.50"}});
    bool nowa = false, stara = false;
    klawisze()
        .parse("{F2}t{F2}")  // the date of the last stocktaking, then a new page
        .then([&] { nowa = widac("Skoryguj datę"); })
        .parse("{wait 1}{Enter}{Enter}")
        .then([&] { stara = widac("Dostęp do danych") && widac("zablokowany"); })
        .parse("{wait 1}{Enter}{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(nowa);
    EXPECT_TRUE(stara);
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"NUMER"}).size(), 2u);
    EXPECT_EQ(rekordy("S_1/OB1.DBF", {"ILOSC"}), (std::vector<Pola>{{{"ILOSC", "2.000"}}}));
}

// A card locked by another process: the line is refused and nothing of it
// is written (no document for the new page, no row, the card's columns as
// they were); the card free again, the same line is saved.
TEST_F(ZirezuInwentaryzacja, ACardHeldElsewhereLeavesNothingOfTheLine) {
    naglowek({{"DATAR", "20240315"}, {"DATA", "20240315"}, {"POPRZEDNI", "20240110"}});
    int w_gore[2], w_dol[2];
    ASSERT_EQ(::pipe(w_gore), 0);
    ASSERT_EQ(::pipe(w_dol), 0);
    pid_t dziecko = ::fork();
    ASSERT_GE(dziecko, 0);
    if (dziecko == 0) {
        auto t = xbase::Table::open(dir_ / "S_1/MA1.DBF").table;
        char c = '0';
        if (t) {
            t->go(1);  // MLEKO, code 12
            if (t->lock_record() == xbase::LockStatus::Ok) c = '1';
        }
        (void)!::write(w_gore[1], &c, 1);
        ::close(w_dol[1]);
        (void)!::read(w_dol[0], &c, 1);
        ::_exit(0);
    }
    ::close(w_dol[0]);
    char c = 0;
    ASSERT_EQ(::read(w_gore[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    bool odmowa = false;
    std::vector<Pola> w_trakcie;
    klawisze()
        .parse("{Enter}t{F2}1{Enter}12{Enter}5{Enter}")
        .then([&] {
            odmowa = widac("POZYCJA NIE ZOSTAŁA ZAPISANA");
            w_trakcie = rekordy("S_1/OB1.DBF", {"KOD"});
            auto d = rekordy("S_1/DOWODY.DBF", {"NUMER"});
            w_trakcie.insert(w_trakcie.end(), d.begin(), d.end());
            ::close(w_dol[1]);  // the other process lets the card go
            ::waitpid(dziecko, nullptr, 0);
        })
        .parse("{wait 1}{Enter}12{Enter}5{Enter}{Esc}t" + std::string(kJednaKopia) + "{Esc}");
    wykonaj(podmenu(3), 2);
    ::close(w_gore[0]);
    ::close(w_gore[1]);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(odmowa);
    EXPECT_TRUE(w_trakcie.empty());
    EXPECT_EQ(rekordy("S_1/OB1.DBF", {"KOD", "ILOSC"}), (std::vector<Pola>{{{"KOD", "12"}, {"ILOSC", "5.000"}}}));
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"ILOSCP2", "ILOSCK2"})[0], (Pola{{"ILOSCP2", "5.000"}, {"ILOSCK2", "9.000"}}));
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"NUMER"}).size(), 1u);
}

// Another process that holds one record of the shop's stock operations
// until `pusc` is called (or the test ends).
class Trzymacz {
public:
    Trzymacz(const fs::path& tabela, std::uint32_t rekord) {
        int w_gore[2];
        if (::pipe(w_gore) != 0 || ::pipe(w_dol_) != 0) return;
        dziecko_ = ::fork();
        if (dziecko_ == 0) {
            auto t = xbase::Table::open(tabela).table;
            char c = '0';
            if (t && t->lock_record(rekord) == xbase::LockStatus::Ok) c = '1';
            (void)!::write(w_gore[1], &c, 1);
            ::close(w_dol_[1]);
            (void)!::read(w_dol_[0], &c, 1);
            ::_exit(0);
        }
        ::close(w_dol_[0]);
        char c = 0;
        trzyma_ = ::read(w_gore[0], &c, 1) == 1 && c == '1';
        ::close(w_gore[0]);
        ::close(w_gore[1]);
    }
    ~Trzymacz() { pusc(); }
    bool trzyma() const { return trzyma_; }
    void pusc() {
        if (dziecko_ <= 0) return;
        ::close(w_dol_[1]);
        ::waitpid(dziecko_, nullptr, 0);
        dziecko_ = 0;
    }

private:
    int w_dol_[2] = {-1, -1};
    pid_t dziecko_ = 0;
    bool trzyma_ = false;
};

// A page continued and its first line taken off, so that the other lines
// take new numbers, while another process holds one of their rows: the end
// of the page asks the lock dialogue, and given up it writes nothing of the
// page (numbers and values as they were) and the page stays open; the row
// free again, the page is written whole.
TEST_F(ZirezuInwentaryzacja, APageWithARowHeldElsewhereIsWrittenWholeOrNotAtAll) {
    ASSERT_NO_FATAL_FAILURE(strona_trzech_linii());
    const std::vector<Pola> pierwsza{{{"LP", "0001"}, {"ILOSC", "5.000"}},
                                     {{"LP", "0002"}, {"ILOSC", "2.000"}},
                                     {{"LP", "0003"}, {"ILOSC", "1.000"}}};
    ASSERT_EQ(rekordy("S_1/OB1.DBF", {"LP", "ILOSC"}), pierwsza);
    const Pola wartosci{{"TOWARY_Z", "16.80"}, {"TOWARY_D", "21.00"}, {"OPAKOW_Z", "6.00"}, {"OPAKOW_D", "8.00"}};
    auto dokument = [&] { return rekordy("S_1/DOWODY.DBF", {"TOWARY_Z", "TOWARY_D", "OPAKOW_Z", "OPAKOW_D"}); };
    ASSERT_EQ(dokument(), std::vector<Pola>{wartosci});

    // The second line's row (another item than the line taken off).
    Trzymacz inny(dir_ / "S_1/OB1.DBF", 2);
    ASSERT_TRUE(inny.trzyma());
    bool dialog = false, odmowa = false;
    std::vector<Pola> wiersze_w_trakcie, dokument_w_trakcie;
    klawisze()
        .parse("{Enter}t{F2}{Enter}{F8}{F8}0{Enter}{Esc}{Esc}t{wait 1}")
        .then([&] { dialog = widac("BRAK MOŻLIWOŚCI ZAPISU") && widac("CZEKAĆ (T/N)?"); })
        .parse("n{wait 1}")
        .then([&] {
            odmowa = widac("STRONA NIE ZOSTAŁA ZAPISANA");
            wiersze_w_trakcie = rekordy("S_1/OB1.DBF", {"LP", "ILOSC"});
            dokument_w_trakcie = dokument();
            inny.pusc();
        })
        .parse("{Enter}{wait 1}{Esc}t" + std::string(kJednaKopia) + "{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(dialog);
    EXPECT_TRUE(odmowa);
    // The line taken off is a row of quantity 0 at once; nothing else moved.
    EXPECT_EQ(wiersze_w_trakcie, (std::vector<Pola>{{{"LP", "0001"}, {"ILOSC", "0.000"}},
                                                    {{"LP", "0002"}, {"ILOSC", "2.000"}},
                                                    {{"LP", "0003"}, {"ILOSC", "1.000"}}}));
    EXPECT_EQ(dokument_w_trakcie, std::vector<Pola>{wartosci});
    EXPECT_EQ(rekordy("S_1/OB1.DBF", {"LP", "ILOSC"}), (std::vector<Pola>{{{"LP", "0001"}, {"ILOSC", "0.000"}},
                                                                        {{"LP", "0001"}, {"ILOSC", "2.000"}},
                                                                        {{"LP", "0002"}, {"ILOSC", "1.000"}}}));
    EXPECT_EQ(dokument(), (std::vector<Pola>{
                              {{"TOWARY_Z", "2.80"}, {"TOWARY_D", "3.50"}, {"OPAKOW_Z", "6.00"}, {"OPAKOW_D", "8.00"}}}));
}

// A page's end killed between its writes (after the first line's new
// number, after the last, before the journal goes): the stocktaking opened
// again undoes it, and the page ended again is written whole, as an
// uninterrupted end writes it.
TEST_F(ZirezuInwentaryzacja, APageEndKilledBetweenItsWritesIsUndoneAndEndedAgainWhole) {
    ASSERT_NO_FATAL_FAILURE(strona_trzech_linii());
    core::obszary().close_all();
    const torva::testing::KopiaDrzewa kopia(dir_);
    const std::vector<Pola> wiersze_po{{{"LP", "0001"}, {"ILOSC", "0.000"}},
                                       {{"LP", "0001"}, {"ILOSC", "2.000"}},
                                       {{"LP", "0002"}, {"ILOSC", "1.000"}}};
    const std::vector<Pola> dokument_po{
        {{"TOWARY_Z", "2.80"}, {"TOWARY_D", "3.50"}, {"OPAKOW_Z", "6.00"}, {"OPAKOW_D", "8.00"}}};
    struct Zabicie {
        const char* punkt;
        int ktory;
    } zabicia[] = {{"ZAPISZ_OPERACJE:lp", 1}, {"ZAPISZ_OPERACJE:lp", 2}, {"jednostka:przed_usunieciem", 1}};
    for (const auto& z : zabicia) {
        SCOPED_TRACE(std::string(z.punkt) + " " + std::to_string(z.ktory));
        core::obszary().close_all();
        kopia.przywroc();
        ASSERT_TRUE(torva::testing::zabity_w_punkcie(z.punkt, z.ktory, [&] {
            klawisze().parse("{Enter}t{F2}{Enter}{F8}{F8}0{Enter}{Esc}{Esc}t{wait 1}");
            wykonaj(podmenu(3), 2);
        })) << "not killed at its point";
        // The line taken off stays off (its own write); the page continued and ended again.
        klawisze().parse("{Enter}t{F2}{Enter}{Esc}t" + std::string(kJednaKopia) + "{Esc}");
        wykonaj(podmenu(3), 2);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_EQ(rekordy("S_1/OB1.DBF", {"LP", "ILOSC"}), wiersze_po);
        EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"TOWARY_Z", "TOWARY_D", "OPAKOW_Z", "OPAKOW_D"}), dokument_po);
        for (auto& e : fs::directory_iterator(dir_ / "S_1")) EXPECT_NE(e.path().extension(), ".JRN") << e.path();
        EXPECT_EQ(torva::testing::sprawdz_indeksy(dir_ / "S_1"), std::vector<std::string>{});
        EXPECT_EQ(torva::testing::sprawdz_stany(dir_ / "S_1", 1), std::vector<std::string>{});
    }
}

// A page's end (its lines' new numbers and the document's values) meets a
// full disk (staying full until the unit is undone) or a failing one (EIO,
// once) at each write of its unit in turn, its journal's among them:
// ZIREZU's box names the file, the item ends, and the shop's files are as
// the unit found them (the line taken off stays off: its own write, made
// before), no journal is left, the indexes and the running stock agree with
// their tables. The page continued and ended again is written whole, as an
// uninterrupted end writes it.
TEST_F(ZirezuInwentaryzacja, AFailingWriteDuringAPageEndIsAMessageAndLeavesThePageAsItWas) {
    ASSERT_NO_FATAL_FAILURE(strona_trzech_linii());
    core::obszary().close_all();
    torva::testing::PelnyDysk dysk({{dir_ / "S_1", true}, {dir_, false}}, {"LPT.OUT"});
    // Left out: the printer's output and the error log, meant to be written;
    // the index journals' side files, which every open of an index makes.
    auto pomin = [](const fs::path& p) {
        const std::string n = p.filename().string();
        return n == "LPT.OUT" || n == "VESTRAN.ERR" || p.extension() == ".CDJ";
    };
    const auto przed_calosc = dysk.pliki();
    std::string okno, potem;
    // The first line taken off (its row at quantity 0 at once), the page ended.
    auto przebieg = [&] {
        torva::testing::PelnyDysk::w_menu(
            klawisze(), "{Enter}t{F2}{Enter}{F8}{F8}0{Enter}{Esc}{Esc}t{wait 1}" + std::string(kJednaKopia) + "{Esc}",
            okno, potem, [] { wykonaj(podmenu(3), 2); }, "");
        core::obszary().close_all();
    };
    const auto zapisy = dysk.policz(przebieg);
    ASSERT_EQ(zapisy.jednostki.size(), 1u);
    const std::vector<Pola> wiersze_po{{{"LP", "0001"}, {"ILOSC", "0.000"}},
                                       {{"LP", "0001"}, {"ILOSC", "2.000"}},
                                       {{"LP", "0002"}, {"ILOSC", "1.000"}}};
    ASSERT_EQ(rekordy("S_1/OB1.DBF", {"LP", "ILOSC"}), wiersze_po);
    dysk.przypadki_zirezu(zapisy, przed_calosc, {}, pomin, przebieg, okno, potem, "", [&] {
        EXPECT_EQ(rekordy("S_1/OB1.DBF", {"LP", "ILOSC"}), (std::vector<Pola>{{{"LP", "0001"}, {"ILOSC", "0.000"}},
                                                                            {{"LP", "0002"}, {"ILOSC", "2.000"}},
                                                                            {{"LP", "0003"}, {"ILOSC", "1.000"}}}));
        EXPECT_EQ(torva::testing::sprawdz_indeksy(dir_ / "S_1"), std::vector<std::string>{});
        EXPECT_EQ(torva::testing::sprawdz_stany(dir_ / "S_1", 1), std::vector<std::string>{});
    });
    // Continued and ended again on what the last failure left.
    klawisze().parse("{Enter}t{F2}{Enter}{Esc}t" + std::string(kJednaKopia) + "{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(rekordy("S_1/OB1.DBF", {"LP", "ILOSC"}), wiersze_po);
    EXPECT_EQ(rekordy("S_1/DOWODY.DBF", {"TOWARY_Z", "TOWARY_D", "OPAKOW_Z", "OPAKOW_D"}),
              (std::vector<Pola>{
                  {{"TOWARY_Z", "2.80"}, {"TOWARY_D", "3.50"}, {"OPAKOW_Z", "6.00"}, {"OPAKOW_D", "8.00"}}}));
}

// A line whose item has a later row held by another process: the line is
// saved, the later row keeps its running stock, and the operator is told
// (the row is named in STANY.LOG).
TEST_F(ZirezuInwentaryzacja, ARunningStockLeftOnAHeldRowIsShown) {
    naglowek({{"DATAR", "20240315"}, {"DATA", "20240315"}, {"POPRZEDNI", "20240110"}});
    // Record 1 is the append semaphore: the held row is the second.
    dopisz("S_1/OB1.DBF", {{"KOD", "   13"}, {"DATA", "20240320"}, {"RO", "p"}, {"ILOSC", "1"}, {"STAN", "1"}});
    dopisz("S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", "20240320"}, {"RO", "p"}, {"ILOSC", "4"}, {"STAN", "4"}});
    Trzymacz inny(dir_ / "S_1/OB1.DBF", 2);
    ASSERT_TRUE(inny.trzyma());
    bool komunikat = false;
    klawisze()
        .parse("{Enter}t{F2}1{Enter}12{Enter}5{Enter}{wait 1}")
        .then([&] { komunikat = widac("STAN BIEŻĄCY NIE ZOSTAŁ ZAPISANY"); })
        .parse("{Enter}{Esc}t" + std::string(kJednaKopia) + "{Esc}");
    wykonaj(podmenu(3), 2);
    inny.pusc();
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(komunikat);
    EXPECT_EQ(rekordy("S_1/OB1.DBF", {"ILOSC", "STAN"}),
              (std::vector<Pola>{{{"ILOSC", "1.000"}, {"STAN", "1.000"}},
                                 {{"ILOSC", "4.000"}, {"STAN", "4.000"}},
                                 {{"ILOSC", "5.000"}, {"STAN", "5.000"}}}));
    EXPECT_NE(torva::core::testing::contents("S_1/STANY.LOG").find("OB1.DBF rekord 2 kod 12"), std::string::npos);
}

}  // namespace
}  // namespace torva::zirezu::testing

namespace torva::zirezu::testing {
namespace {

// "DATA RO ILOSC STAN" of item 12's rows in record order.
std::vector<std::string> wiersze_12() {
    std::vector<std::string> w;
    auto o = xbase::Table::open("S_1/OB1.DBF", {true, true});
    for (o.table->go_top(); !o.table->eof(); o.table->skip())
        if (core::ALLTRIM(o.table->text(o.table->field_or_throw("KOD"))) == "12")
            w.push_back(o.table->text(o.table->field_or_throw("DATA")) + " " + o.table->text(o.table->field_or_throw("RO")) +
                        " " + core::ALLTRIM(o.table->text(o.table->field_or_throw("ILOSC"))) + " " +
                        core::ALLTRIM(o.table->text(o.table->field_or_throw("STAN"))));
    return w;
}

// One item on the stocktaking date 2024.03.15: counted 10 on 2024.01.10, a
// delivery of 20, a return of 2 to the supplier and a sale of 3 on the
// count's date, a sale of 1 the day after. A count of 14 typed on a sheet,
// then a collected page of 2 more joined by RUX, then the recount. By hand:
// the closed period ends at 10 + 20 - 2 - 3 = 25; the new one starts at the
// counts, 14 and then 16, and after the next day's sale 13 and then 15.
TEST_F(ZirezuInwentaryzacja, ACountOnItsDateWithReturnsAndSameDaySales) {
    naglowek({{"DATAR", "20240315"}, {"DATA", "20240315"}, {"POPRZEDNI", "20240110"}});
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {false}).table;
        t->go(1);
        core::Decimal(-1000, 3).to_field(*t, t->field_or_throw("ILOSCK2"));
        core::Decimal(25000, 3).to_field(*t, t->field_or_throw("ILOSCK1"));
    }
    for (const auto& [data, ro, ilosc, stan, tresc] :
         {std::tuple{"20240110", "s", "10", "10", "SPIS "}, std::tuple{"20240315", "p", "20", "30", "DOST1"},
          std::tuple{"20240315", "p", "-2", "28", "DOST1"}, std::tuple{"20240315", "r", "3", "25", "VEDUV"},
          std::tuple{"20240316", "r", "1", "-1", "VEDUV"}})
        dopisz("S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", data}, {"RO", ro}, {"ILOSC", ilosc}, {"STAN", stan},
                               {"TRESC", tresc}, {"CENA_D", "3.50"}, {"CENA_Z", "2.80"}, {"DOWOD", "  1"}});
    // The typed sheet.
    klawisze().parse("{Enter}{Enter}t{F2}{F2}12{Enter}14{Enter}{Esc}t" + std::string(kJednaKopia) + "{Esc}");
    wykonaj(podmenu(3), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    klawisze() = console::KeyScript{};
    EXPECT_EQ(wiersze_12(), (std::vector<std::string>{"20240110 s 10.000 10.000", "20240315 p 20.000 30.000",
                                                           "20240315 p -2.000 28.000", "20240315 r 3.000 25.000",
                                                           "20240316 r 1.000 13.000", "20240315 s 14.000 14.000"}));
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"ILOSCP2", "ILOSCK2"})[0], (Pola{{"ILOSCP2", "14.000"}, {"ILOSCK2", "13.000"}}));

    // The collected page of the same date, joined by RUX.
    std::filesystem::create_directories("INFO");
    std::ofstream("INFO/DANE.QL") << "FIRMA\r\nSKLEP\r\n";
    if (!fs::exists("S_1/KOMISJE.DBF"))
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "KOMISJE"), {}, {1, false, false});
    dopisz("S_1/KOMISJE.DBF", {{"DATA", "20240315"}, {"STER", "\x03"}, {"NAZWISKO_1", "KOWALSKA"}});
    sim::SheetLine l;
    l.goods_code = "00012";
    l.name = "MLEKO";
    l.price_grosze = 350;
    l.quantity_thousandths = 2000;
    l.terminal = '1';
    l.crew = '3';
    l.day = 15;
    l.month = 3;
    l.year = 2024;
    l.sheet = 7;
    std::ofstream("S_1/KOLEKTOR.RUX", std::ios::binary) << sim::sheet_file({sim::sheet_line(l)});
    rux::opcje() = {};
    rux::opcje().ms_komunikatu = 0;
    rux::MAIN({"2", "2", "S_1\\", "1", "02", "20240315", "1", "TORVA"});
    core::nowe_obszary();
    EXPECT_EQ(wiersze_12().back(), "20240315 s 2.000 16.000");
    EXPECT_EQ(wiersze_12()[4], "20240316 r 1.000 15.000");

    // The recount gives the cards the same figures.
    sklepy({{1, "JEDEN", true, "", false, "RADOM", false}}, 1);
    stock::OpcjeZliczania o;
    o.listy = false;
    ASSERT_TRUE(stock::ZLICZ(o));
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"ILOSCK1", "ILOSCP2", "ILOSCK2"})[0],
              (Pola{{"ILOSCK1", "25.000"}, {"ILOSCP2", "16.000"}, {"ILOSCK2", "15.000"}}));
    EXPECT_EQ(wiersze_12(), (std::vector<std::string>{"20240110 s 10.000 10.000", "20240315 p 20.000 30.000",
                                                           "20240315 p -2.000 28.000", "20240315 r 3.000 25.000",
                                                           "20240316 r 1.000 15.000", "20240315 s 14.000 14.000",
                                                           "20240315 s 2.000 16.000"}));
    const WynikDrzewa w = sprawdz_drzewo(dir_ / "S_1", 1, false);
    EXPECT_TRUE(w.bledy.empty()) << w.raport();
}

// The import from SPIS of an item sold on the count's date, its code
// zero-padded on the other side: the count row takes the card's own code
// and the running stock starts from it; the date's sale stays in the
// closed period (10 - 2 = 8) and the next day's sale follows the count
// (6 - 1 = 5).
TEST_F(ZirezuInwentaryzacja, TheImportFromSpisOfAnItemSoldThatDay) {
    naglowek({{"DATAR", "20240110"}, {"DATA", "20240110"}, {"POPRZEDNI", "20231010"}});
    for (const auto& [data, ro, ilosc, stan, tresc] : {std::tuple{"20240110", "s", "10", "10", "SPIS "},
                                                       std::tuple{"20240315", "r", "2", "8", "VEDUV"},
                                                       std::tuple{"20240316", "r", "1", "7", "VEDUV"}})
        dopisz("S_1/OB1.DBF", {{"KOD", "   12"}, {"DATA", data}, {"RO", ro}, {"ILOSC", ilosc}, {"STAN", stan},
                               {"TRESC", tresc}, {"CENA_D", "3.50"}, {"DOWOD", "  1"}});
    std::ofstream("SPIS.QZT") << "TAK";
    const fs::path spis = dir_ / "SPISDIR";
    fs::create_directories(spis / "S_1");
    std::ofstream(spis / "SPIS.EXE") << "x";
    store::Chain chain;
    chain.shops = {{1, false, false}};
    for (const char* t : {"XX{n}", "OB{n}", "DOWODY", "KOMISJE"})
        store::create_table(spis / "S_1", *store::find_table(store::Home::Shop, t), chain, {1, false, false});
    {
        auto t = xbase::Table::open(spis / "S_1/XX1.DBF", {false}).table;
        t->go_top();
        t->set_text(t->field_or_throw("DATAR"), "20240315");
    }
    dopisz("SPISDIR/S_1/DOWODY.DBF", {{"DATA", "20240315"}, {"KONTRAHENT", "SPIS "}, {"RO", "s"}, {"NUMER", "3"},
                                      {"DOWOD", "  1"}, {"TOWARY_D", "21.00"}});
    dopisz("SPISDIR/S_1/OB1.DBF", {{"KOD", "00012"}, {"DATA", "20240315"}, {"RO", "s"}, {"TRESC", "SPIS "},
                                   {"DOWOD", "  1"}, {"LP", "0001"}, {"ILOSC", "6"}, {"STAN", "0"}, {"CENA_D", "3.50"}});
    klawisze().parse("{Enter}SPISDIR{Enter}tt");
    wykonaj(podmenu(3), 4);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(wiersze_12(), (std::vector<std::string>{"20240110 s 10.000 10.000", "20240315 r 2.000 8.000",
                                                           "20240316 r 1.000 5.000", "20240315 s 6.000 6.000"}));
    auto ob = xbase::Table::open("S_1/OB1.DBF", {true, true});
    ob.table->go(4);
    EXPECT_EQ(ob.table->text(ob.table->field_or_throw("KOD")), "   12") << "the card's own code";
}

}  // namespace
}  // namespace torva::zirezu::testing
