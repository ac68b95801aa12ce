// Price labels and price lists: the units in names, the drawing-command file
// of graphic labels in each mode, character labels and the price list on a
// character printer, and the choice window over the marked cards.
#include "tests/catalogue/catalogue_fixture.h"

#include "catalogue/price_labels.h"
#include "console/keys.h"
#include "core/print_job.h"

#include <fstream>
#include <iterator>

namespace torva::catalogue::testing {
namespace {

using namespace torva::text::literals;
namespace fs = std::filesystem;

std::string czytaj(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Compares with a golden file of tests/data/labels; TORVA_UPDATE_GOLDEN=1
// writes the file instead (then read it before committing).
void golden(const std::string& name, const std::string& actual) {
    fs::path p = fs::path(TORVA_TEST_DATA) / "labels" / name;
    if (std::getenv("TORVA_UPDATE_GOLDEN")) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    ASSERT_TRUE(fs::exists(p)) << "golden file missing: " << p;
    EXPECT_EQ(actual, czytaj(p)) << "differs from " << p;
}

int ile_razy(const std::string& s, std::string_view co) {
    int n = 0;
    for (std::size_t at = s.find(co); at != std::string::npos; at = s.find(co, at + 1)) ++n;
    return n;
}

TEST(UnitsInNames, TheFirstUnitAfterANumberGoesLowerCase) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"OCET 5 G", "OCET 5 g"},
        {"CUKIER 2 KG", "CUKIER 2 kg"},
        {"SOK 1 L", "SOK 1 L"},                    // litres stay
        {"WODA 500ML", "WODA 500ml"},              // no blank needed
        {"KABEL 3 M CZARNY", "KABEL 3 m CZARNY"},  // before a blank
        {"MAKA 1 KG 2 KG", "MAKA 1 kg 2 KG"},      // only the first
        {"5 MLEKO G", "5 MLEKO G"},                // "MLEKO" ends the watch
        {"MIX 2X 5 G", "MIX 2X 5 g"},              // "X" ends it, the next number watches again
        {"PIWO 0,5 L 6 G", "PIWO 0,5 L 6 g"},      // "L" ends the watch
        {"G 5", "G 5"},                            // a unit before any number
        {"SER 1,5KGX", "SER 1,5KGX"},              // not standing alone
    };
    for (const auto& c : cases) EXPECT_EQ(ZAMIEN_JEDNOSTKI(c.name), c.expected) << c.name;
}

class PriceLabels : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        auto& r = core::rs();
        r.DRUKARKA_TYP = 2;
        r._TRYB = 1;
        r.XDOS_WIN = 1;
        r.TYMCZASOWY = "T_1";
        core::reset_druku();
        core::ustaw_uruchamianie([this](const std::vector<std::string>& argv, bool) {
            uruchomione.push_back(argv);
            przekazane = czytaj(dir_ / "_TEST1.QQQ");
            return 0;
        });
    }
    void TearDown() override {
        core::ustaw_uruchamianie({});
        core::reset_druku();
        CatalogueTest::TearDown();
    }
    static Cenowka karta(std::string nazwa, const char* kod, const char* kreskowy, std::int64_t grosze,
                         const char* gram = "") {
        Cenowka c;
        c.nazwa = nazwa;
        c.kod = kod;
        c.kod_kasa = kreskowy;
        c.jednostka = "szt";
        c.gram = gram;
        c.cena = core::Decimal::grosze(grosze);
        return c;
    }
    // Three cards: a barcode card with a grammage, an internal-code card,
    // and a card whose name holds a colon and a Polish letter.
    static std::vector<Cenowka> trzy() {
        return {karta("CUKIER BIALY 1 KG", "   12", "5900000000012", 459, " 1.000K"),
                karta("BULKA", "    7", "7", 60),
                karta(std::string("SER: ŻÓŁTY 150 G"_mz), "   31", "5900000000319", 129999, " 0.150K")};
    }
    void plik(const char* nazwa, const char* tresc) { std::ofstream(dir_ / nazwa, std::ios::binary) << tresc; }

    std::vector<std::vector<std::string>> uruchomione;
    std::string przekazane;
};

// Every mode of a graphic label, against golden drawing-command files.
TEST_F(PriceLabels, GraphicLabelsInEachMode) {
    struct Case {
        const char* golden;
        std::vector<std::pair<const char*, const char*>> pliki;
    };
    const Case cases[] = {
        {"plain.txt", {}},
        {"logo.txt", {{"LOGO.QL", "FIRMA.BMP"}, {"FIRMA.BMP", "x"}}},
        {"large_price.txt", {{"D_CENA.QL", "TAK"}}},
        {"large_price_code.txt", {{"D_CENA.QL", "KOD"}, {"LOGO.QL", "FIRMA.BMP"}, {"FIRMA.BMP", "x"}}},
        {"small.txt", {{"CENOWKI.QL", " 50: 40:"}}},
        {"single.txt", {{"ETYKIETY.QL", "10:20"}}},
    };
    for (const auto& c : cases) {
        for (const char* f : {"LOGO.QL", "FIRMA.BMP", "D_CENA.QL", "CENOWKI.QL", "ETYKIETY.QL"}) fs::remove(dir_ / f);
        for (const auto& [f, t] : c.pliki) plik(f, t);
        SCOPED_TRACE(c.golden);
        golden(c.golden, rysunek_cenowek(trzy(), ustawienia_cenowek()));
    }
}

TEST_F(PriceLabels, LabelSettingsFromTheirFiles) {
    struct Case {
        const char* cenowki;  // CENOWKI.QL, nullptr: none
        int szer, wys;
    };
    const Case cases[] = {{nullptr, 65, 40},     {" 80: 50:", 80, 50},   {"100: 60:", 100, 60},
                          {" 39: 40:", 65, 40},  {" 80: 61:", 65, 40},   {"abc", 65, 40}};
    for (const auto& c : cases) {
        fs::remove(dir_ / "CENOWKI.QL");
        if (c.cenowki) plik("CENOWKI.QL", c.cenowki);
        auto u = ustawienia_cenowek();
        EXPECT_EQ(u.szerokosc, c.szer) << (c.cenowki ? c.cenowki : "none");
        EXPECT_EQ(u.wysokosc, c.wys) << (c.cenowki ? c.cenowki : "none");
    }
    // A logo named but missing leaves the plain mode.
    plik("LOGO.QL", "BRAK.BMP");
    EXPECT_EQ(ustawienia_cenowek().tryb, 0);
}

// A sheet holds floor(205 / H) x floor(275 / W) labels: 20 at 65 x 40, then
// "EJECT:"; single labels eject after each but the last.
TEST_F(PriceLabels, PagesOfLabels) {
    std::vector<Cenowka> k;
    for (int i = 0; i < 41; ++i) k.push_back(karta("TOWAR", "    1", "1", 100));
    const std::string r = rysunek_cenowek(k, ustawienia_cenowek());
    EXPECT_EQ(ile_razy(r, "EJECT:"), 2);
    EXPECT_EQ(r.rfind("1::1:\r\n", 0), 0u);
    std::vector<std::size_t> ramki;
    for (std::size_t at = r.find("RAMKA.INF"); at != std::string::npos; at = r.find("RAMKA.INF", at + 1))
        ramki.push_back(at);
    ASSERT_EQ(ramki.size(), 41u);
    // the 6th frame opens the second column, the 21st the second page
    EXPECT_EQ(r.substr(ramki[5], 18), "RAMKA.INF:  6: 66:");
    EXPECT_EQ(r.substr(ramki[20] - 8, 8), "EJECT:\r\n");
    EXPECT_EQ(r.substr(ramki[20], 18), "RAMKA.INF:  6:  1:");

    plik("ETYKIETY.QL", "3:4");
    const std::string s = rysunek_cenowek({k[0], k[1], k[2]}, ustawienia_cenowek());
    EXPECT_EQ(s.rfind("0::1:\r\n", 0), 0u);
    EXPECT_EQ(ile_razy(s, "EJECT:"), 2);
    EXPECT_EQ(ile_razy(s, "RAMKA.INF:  4:  3:"), 3);
}

// A ":" in a name would split its field: after the conversion into the
// printer's letters it becomes the byte 160 (itself a Mazovia letter, so the
// order matters).
TEST_F(PriceLabels, AColonInANameBecomesByte160AfterTheLetters) {
    core::rs().DRUKARKA_TYP = 5;
    const std::string r = rysunek_cenowek({karta(std::string("SER: ŻÓŁTY"_mz), "   31", "31", 100)}, ustawienia_cenowek());
    const std::string nazwa = std::string("SER") + char(160) + " " + char(0xAF) + char(0xD3) + char(0xA3) + "TY";
    EXPECT_NE(r.find("\r\n   " + nazwa + "   :"), std::string::npos) << r;
}

// Character labels on the station's printer from the marks of the shop
// browser: two to a row, the last row single, no barcode where it equals the
// code, a grammage line; the scratch table is gone afterwards.
TEST_F(PriceLabels, CharacterLabelsFromTheMarks) {
    auto& r = core::rs();
    r.SCIEZKA = "S_1/";
    r.KARTOTEKA = "MA1";
    r.DRUKARKA_PORT = (dir_ / "LPT.OUT").string();
    plik("LPT.OUT", "");
    for (const auto& c : trzy())
        dopisz("S_1/MA1.DBF", {{"NAZWA", c.nazwa}, {"KOD", c.kod}, {"KOD_KASA", c.kod_kasa},
                               {"CENA_D", c.cena.str(9, 2)}, {"GRAM", c.gram}});
    auto t = xbase::Table::create(dir_ / "_TEST1.DBF", {{"REKORD", 'N', 5, 0}});
    for (int n : {1, 0, 2, 3}) {
        t.table->append_blank();
        t.table->set_scaled(0, n);
    }
    t.table->close();
    klawisze()
        .then([&] {
            EXPECT_TRUE(widac("Możliwość wydruku"));
            EXPECT_TRUE(widac("CUKIER BIALY 1 KG             │      4.59"));
            EXPECT_TRUE(widac("Wydruk cenówek")) << ekran();
            EXPECT_TRUE(widac("1/3"));
            EXPECT_TRUE(fs::exists(dir_ / "S_1/T_1.DBF"));
        })
        .key(console::key::F2);
    WYDRUK_CENOWEK();
    golden("character_labels.prn", czytaj(dir_ / "LPT.OUT"));
    EXPECT_FALSE(fs::exists(dir_ / "S_1/T_1.DBF"));
}

// F8 drops a line (its REKORD becomes 0); F10 prints nothing.
TEST_F(PriceLabels, DroppedLinesAndNothingPrinted) {
    auto& r = core::rs();
    r.SCIEZKA = "S_1/";
    r.KARTOTEKA = "MA1";
    r.DRUKARKA_PORT = (dir_ / "LPT.OUT").string();
    plik("LPT.OUT", "");
    for (const auto& c : trzy()) dopisz("S_1/MA1.DBF", {{"NAZWA", c.nazwa}, {"CENA_D", c.cena.str(9, 2)}});
    auto t = xbase::Table::create(dir_ / "_TEST1.DBF", {{"REKORD", 'N', 5, 0}});
    for (int n : {1, 2}) {
        t.table->append_blank();
        t.table->set_scaled(0, n);
    }
    t.table->close();
    klawisze().key(console::key::F8).then([&] { EXPECT_FALSE(widac("CUKIER")); EXPECT_TRUE(widac("1/1")); });
    klawisze().key(console::key::F10);
    WYDRUK_CENOWEK();
    EXPECT_EQ(czytaj(dir_ / "LPT.OUT"), "");
    EXPECT_FALSE(fs::exists(dir_ / "S_1/T_1.DBF"));
    // dropping the last line closes the window as F10 does
    klawisze().key(console::key::F8).key(console::key::F8);
    auto u = xbase::Table::create(dir_ / "_TEST1.DBF", {{"REKORD", 'N', 5, 0}});
    for (int n : {1, 2}) {
        u.table->append_blank();
        u.table->set_scaled(0, n);
    }
    u.table->close();
    WYDRUK_CENOWEK();
    EXPECT_EQ(czytaj(dir_ / "LPT.OUT"), "");
}

// The price list, with and without the price per unit of grammage.
TEST_F(PriceLabels, PriceLists) {
    auto& r = core::rs();
    r.SCIEZKA = "S_1/";
    r.KARTOTEKA = "MA1";
    r.DRUKARKA_PORT = (dir_ / "LPT.OUT").string();
    for (const auto& c : trzy())
        dopisz("S_1/MA1.DBF", {{"NAZWA", c.nazwa}, {"KOD", c.kod}, {"KOD_KASA", c.kod_kasa}, {"JEDNOSTKA", "szt"},
                               {"CENA_D", c.cena.str(9, 2)}, {"GRAM", c.gram}});
    for (const char* przelicznik : {"", "TAK"}) {
        SCOPED_TRACE(przelicznik);
        fs::remove(dir_ / "CENNIK_P.QL");
        if (*przelicznik) plik("CENNIK_P.QL", przelicznik);
        plik("LPT.OUT", "");
        auto t = xbase::Table::create(dir_ / "_TEST1.DBF", {{"REKORD", 'N', 5, 0}});
        for (int n : {1, 2}) {
            t.table->append_blank();
            t.table->set_scaled(0, n);
        }
        t.table->close();
        klawisze().key(console::key::F5);
        WYDRUK_CENOWEK();
        golden(std::string("price_list") + (*przelicznik ? "_per_unit" : "") + ".prn", czytaj(dir_ / "LPT.OUT"));
    }
}

// With Windows printing F2 makes graphic labels and hands them over.
TEST_F(PriceLabels, GraphicLabelsHandedToThePrintProgram) {
    auto& r = core::rs();
    r.SCIEZKA = "S_1/";
    r.KARTOTEKA = "MA1";
    r.KATALOG_FONTY = (dir_ / "FONTY").string();
    fs::create_directories(dir_ / "FONTY");
    plik("FONTY/WYDRUK.EXE", "x");
    plik("WYDR_WIN.QL", "");
    dopisz("S_1/MA1.DBF", {{"NAZWA", "BULKA"}, {"KOD", "    7"}, {"KOD_KASA", "7"}, {"CENA_D", "0.60"}});
    auto t = xbase::Table::create(dir_ / "_TEST1.DBF", {{"REKORD", 'N', 5, 0}});
    t.table->append_blank();
    t.table->set_scaled(0, 1);
    t.table->close();
    klawisze().key(console::key::F2).key(console::key::Enter);
    WYDRUK_CENOWEK();
    ASSERT_EQ(uruchomione.size(), 1u);
    EXPECT_EQ(uruchomione[0][2], "10");
    EXPECT_EQ(przekazane, rysunek_cenowek({karta("BULKA", "    7", "7", 60)}, ustawienia_cenowek()));
}

}  // namespace
}  // namespace torva::catalogue::testing
