// The stock analyses of one shop reached from the menus: the rotation of
// goods (receipts item 10, statistics item 12).
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuAnalizy : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("EFGHJK");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "RADOM", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        r.NR_SKLEPU = 1;
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        auto home = dir_ / "S_1";
        fs::create_directories(home);
        for (const char* t : {"XX{n}", "MA{n}", "KODY", "OB{n}", "DOWODY"})
            store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {1, false, false}, "SKL01");
        store::upgrade_table(home, *store::find_table(store::Home::Shop, "DOWODY"), store::Stage::Indexing, chain,
                             {1, false, false});
        for (const char* t : {"GRUPY", "DOSTAWCA"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain, {}, "");
    }
    // Appends a record to a table of the tree with the fields given as text.
    void dopisz(const fs::path& plik, std::initializer_list<std::pair<const char*, std::string>> pola) {
        auto t = xbase::Table::open(dir_ / plik).table;
        t->append_blank();
        for (auto& [n, v] : pola) {
            const int f = t->field_or_throw(n);
            if (t->fields()[f].type == 'N') t->set_number(f, std::stod(v));
            else t->set_text(f, v);
        }
        t->close();
    }
    void grupa(const char* numer, const char* nazwa) {
        dopisz("GRUPY.DBF", {{"NUMER", numer}, {"NAZWA", nazwa}, {"PELNA_NAZ", nazwa}});
    }
    void karta(const char* kod, const char* nazwa, const char* grupa, const char* dostawca = "HURT ") {
        dopisz("S_1/MA1.DBF", {{"KOD", kod}, {"NAZWA", nazwa}, {"NUMER", grupa}, {"DOSTAWCA", dostawca}});
    }
    void ruch(const char* kod, const char* data, const char* ro, const char* tresc, const char* ilosc, const char* stan,
              const char* cena = "2", const char* dowod = "") {
        dopisz("S_1/OB1.DBF", {{"KOD", kod},
                               {"DATA", data},
                               {"RO", ro},
                               {"TRESC", tresc},
                               {"ILOSC", ilosc},
                               {"STAN", stan},
                               {"CENA_D", cena},
                               {"DOWOD", dowod}});
    }
    void dokument(const char* kto, const char* data, const char* ro, const char* dowod, const char* numer,
                  const char* towary, const char* czy_v = "", const char* ster = "") {
        dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", kto},
                                  {"DATA", data},
                                  {"RO", ro},
                                  {"DOWOD", dowod},
                                  {"NUMER", numer},
                                  {"TOWARY_D", towary},
                                  {"CZY_V", czy_v},
                                  {"STER", ster}});
    }
};

// Item 10 with the one shop: the period, all groups, the groups' rotation
// with the totals, and a group's cards on Enter ("Brak sp" for stock
// without sales). The tables are closed afterwards.
TEST_F(ZirezuAnalizy, RotationOfTheShopOnItem10) {
    grupa("  1", "NABIAL");
    grupa("  2", "PIECZYWO");
    karta("    1", "MLEKO", "  1");
    karta("    2", "SER", "  1");
    karta("    3", "CHLEB", "  2");
    ruch("    1", "20240201", "p", "HURT ", "40", "40");
    ruch("    1", "20240310", "r", "VEDUV", "10", "30");
    ruch("    2", "20240201", "p", "HURT ", "5", "5", "10");
    ruch("    3", "20240201", "p", "HURT ", "3", "3");
    ruch("    3", "20240330", "r", "VEDUV", "3", "0");
    std::string zakres, grupy, karty;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}")
        .then([&] { zakres = ekran(); })
        .parse("{Enter}{wait 1}{F2}{wait 1}")
        .then([&] { grupy = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { karty = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(1), 10);
    EXPECT_NE(zakres.find("ZESTAWIENIE"), std::string::npos) << zakres;
    EXPECT_NE(zakres.find("WG GRUP TOWARÓW"), std::string::npos) << zakres;
    EXPECT_NE(grupy.find("Nazwy grupy towarów"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("  1│NABIAL                  │       20.00│      110.00│     170.5"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("  2│PIECZYWO                │        6.00│        0.00│       0.0"), std::string::npos) << grupy;
    EXPECT_NE(grupy.find("│       26.00│      110.00│     131.2"), std::string::npos) << grupy;
    EXPECT_NE(karty.find("    1│MLEKO"), std::string::npos) << karty;
    EXPECT_NE(karty.find("Brak sp"), std::string::npos) << karty;
    EXPECT_EQ(core::obszary().table("MA1"), nullptr);
    EXPECT_EQ(core::obszary().table("OB1"), nullptr);
}

// Items 12 and 13: the documents of a period with a retail value and a
// blank STER (a VAT invoice marked "F-ra "), a document's lines on Enter,
// the goods summed over the documents on F5 (receipts and issues apart); item 13 first asks the
// counterpart and lists only its documents.
TEST_F(ZirezuAnalizy, DocumentReviewOnItems12And13) {
    dopisz("DOSTAWCA.DBF", {{"SKROT", "HURT "}, {"NAZWA", "A HURTOWNIA"}});
    karta("    1", "MLEKO", "  1");
    dokument("HURT ", "20240305", "p", "  1", "FV/1", "20", "V");
    ruch("    1", "20240305", "p", "HURT ", "10", "10", "2", "  1");
    dokument("VEDUV", "20240306", "r", "  2", "S/2", "4");
    ruch("    1", "20240306", "r", "VEDUV", "2", "8", "2", "  2");
    dokument("HURT ", "20240307", "p", "  3", "ZAMIENIONY", "9", "", "*");
    dokument("KOSZT", "20240308", "r", "  4", "BEZ WART", "0");
    dokument("HURT ", "20240405", "p", "  5", "PO OKRESIE", "9");
    std::string lista, pozycje, suma;
    klawisze()
        .parse("{wait 1}2024030120240331{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] { pozycje = ekran(); })
        .parse("{F10}{wait 1}{F5}{wait 1}")
        .then([&] { suma = ekran(); })
        .parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(1), 12);
    EXPECT_NE(lista.find("OPERACJE W OKREŚLONYM CZASIE"), std::string::npos) << lista;
    EXPECT_NE(lista.find("p│2024.03.05│HURT │F-ra │FV/1      │      20.00│       0.00│"), std::string::npos) << lista;
    EXPECT_NE(lista.find("r│2024.03.06│VEDUV│     │S/2       │       0.00│       4.00│"), std::string::npos) << lista;
    for (const char* nie : {"ZAMIENIONY", "BEZ WART", "PO OKRESIE"}) EXPECT_EQ(lista.find(nie), std::string::npos) << nie;
    EXPECT_NE(pozycje.find("    1│MLEKO                       │    10.000│     0.00│     2.00│     20.00"),
              std::string::npos)
        << pozycje;
    EXPECT_NE(suma.find("    1│MLEKO                   │    10.000│     2.000│     20.00│      4.00"), std::string::npos) << suma;

    std::string kontrahenci;
    klawisze()
        .parse("{wait 1}")
        .then([&] { kontrahenci = ekran(); })
        .parse("{Enter}{wait 1}2024030120240331{wait 1}")
        .then([&] { lista = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(1), 13);
    EXPECT_NE(kontrahenci.find("A HURTOWNIA"), std::string::npos) << kontrahenci;
    EXPECT_NE(lista.find("OPERACJE Z OKREŚLONYM KONTRAHENTEM"), std::string::npos) << lista;
    EXPECT_NE(lista.find("FV/1"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("S/2"), std::string::npos) << lista;
}

}  // namespace
}  // namespace torva::zirezu::testing
