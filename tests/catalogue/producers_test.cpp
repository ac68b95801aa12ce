// The producer register: PRODUC's wide record, the prefix list, the offer
// import and the deliveries of a producer's goods.
#include "catalogue/producers.h"

#include "tests/catalogue/catalogue_fixture.h"

namespace torva::catalogue::testing {
namespace {

class Producers : public CatalogueTest {};

// The register is made with its 44000-character KOD; a full record (44031
// bytes with the deletion mark) goes to the file and comes back whole.
TEST_F(Producers, APRODUCRecordIsWrittenAndReadBack) {
    klawisze().parse("{Esc}");
    DOST_PROD();  // an empty register asks for its first producer; Esc leaves it empty
    ASSERT_TRUE(std::filesystem::exists(dir_ / "PRODUC.DBF"));
    std::string kod;
    for (int i = 0; kod.size() < 44000; ++i) kod += ":" + std::to_string(1000000 + i % 9000000);
    kod.resize(44000);
    {
        auto t = xbase::Table::open(dir_ / "PRODUC.DBF").table;
        EXPECT_EQ(t->header().record_length, 44031u);
        ASSERT_EQ(t->append_blank(), xbase::LockStatus::Ok);
        t->set_text(0, "PRODUCENT");
        t->set_text(1, kod);
        t->close();
    }
    auto t = xbase::Table::open(dir_ / "PRODUC.DBF").table;
    t->go(1);
    EXPECT_EQ(t->text(1), kod);
    EXPECT_EQ(core::ALLTRIM(t->text(0)), "PRODUCENT");
}

TEST_F(Producers, ThePrefixList) {
    std::vector<std::string> dziesiec;
    for (int i = 0; i < 12; ++i) dziesiec.push_back(std::to_string(5900100 + i));
    const std::string zapis = zapis_prefiksow(dziesiec);
    EXPECT_EQ(std::count(zapis.begin(), zapis.end(), ':'), 11);
    EXPECT_EQ(prefiksy(zapis).size(), 10u);
    EXPECT_EQ(zapis_prefiksow({"5900100", " ", "59001001", "5900100"}), ":5900100:59001001:");
    EXPECT_EQ(zapis_prefiksow({"", ""}), "");
    EXPECT_EQ(prefiksy(":5900100:59001001:"), (std::vector<std::string>{"5900100", "59001001"}));
    klawisze().parse("{Enter}");
    EXPECT_FALSE(DOBRY_KOD_PROD("590010"));
    EXPECT_TRUE(pokazano("Fragment kodu musi mieć"));
    EXPECT_TRUE(DOBRY_KOD_PROD(""));
    EXPECT_TRUE(DOBRY_KOD_PROD("5900100"));
}

TEST_F(Producers, TheOfferFile) {
    struct Przypadek {
        const char* nazwa;
        std::vector<std::string> linie;
        const char* producent;
        std::vector<std::string> prefiksy;
    };
    const Przypadek przypadki[] = {
        {"a name and prefixes of long barcodes, each once",
         {"OFERTA:ZAKLADY MLECZARSKIE:2024", "5900100000017:MLEKO", "5900100000024:SER", "590011:KROTKI",
          "5900200000011:JOGURT"},
         "ZAKLADY MLECZARSKIE",
         {"5900100", "5900200"}},
        {"a first line without a colon gives no name", {"ZAKLADY", "5900100000017:MLEKO"}, "", {"5900100"}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        auto o = czytaj_oferte(p.linie);
        EXPECT_EQ(o.nazwa, p.producent);
        EXPECT_EQ(o.prefiksy, p.prefiksy);
    }
    std::vector<std::string> wiele{"X:P:"};
    for (int i = 0; i < 15; ++i) wiele.push_back(std::to_string(5900100 + i) + "000001:T");
    EXPECT_EQ(czytaj_oferte(wiele).prefiksy.size(), 10u);
}

// F7 of the register imports a producer; without a name nothing is stored.
TEST_F(Producers, TheImportFromAnOfferFile) {
    std::filesystem::create_directories(dir_ / "OFERTY");
    std::ofstream(dir_ / "OFERTY" / "OFERTA.TXT") << "OFERTA:MLECZARNIA:\r\n5900100000017:MLEKO\r\n";
    klawisze()
        .parse("{Enter}ZYWIEC{Enter}5900300{Enter}{PgDn}")  // the first producer of an empty register
        .parse("{F7}OFERTY{Enter}")
        .parse("{wait 1}{F10}");
    DOST_PROD();
    auto t = xbase::Table::open(dir_ / "PRODUC.DBF").table;
    ASSERT_EQ(t->record_count(), 2u);
    t->go(2);
    EXPECT_EQ(core::ALLTRIM(t->text(0)), "MLECZARNIA");
    EXPECT_EQ(core::ALLTRIM(t->text(1)), ":5900100:");
    t->go(1);
    EXPECT_EQ(core::ALLTRIM(t->text(1)), ":5900300:");
}

// The deliveries: receipts from external suppliers within the period, of
// cards whose barcode begins with a prefix.
TEST_F(Producers, TheDeliveriesOfAProducersGoods) {
    utworz("DOSTAWCA");
    dopisz("DOSTAWCA.DBF", {{"SKROT", "00001"}, {"NAZWA", "HURT"}, {"DZIALKA", "2"}});
    dopisz("DOSTAWCA.DBF", {{"SKROT", "00002"}, {"NAZWA", "MAGAZYN"}, {"DZIALKA", "1"}});
    utworz_w_sklepie("OB{n}", 1);
    dopisz("S_1/MA1.DBF", {{"KOD", "4100"}, {"KOD_KASA", "5900100000017"}, {"NAZWA", "MLEKO"}});
    dopisz("S_1/MA1.DBF", {{"KOD", "4101"}, {"KOD_KASA", "5900200000011"}, {"NAZWA", "JOGURT"}});
    auto ob = [&](const char* kod, const char* data, const char* ro, const char* tresc, std::int64_t il, std::int64_t cz) {
        auto t = xbase::Table::open(dir_ / "S_1/OB1.DBF", {.open_index = true}).table;
        t->append_blank();
        t->set_text(t->field_or_throw("KOD"), kod);
        t->set_text(t->field_or_throw("DATA"), data);
        t->set_text(t->field_or_throw("RO"), ro);
        t->set_text(t->field_or_throw("TRESC"), tresc);
        t->set_scaled(t->field_or_throw("ILOSC"), il);
        t->set_scaled(t->field_or_throw("CENA_Z"), cz);
        t->close();
    };
    ob("4100", "20240105", "p", "00001", 10000, 199);    // 10 x 1.99
    ob("4100", "20240106", "p", "00001", 3333, 333);     // 3.333 x 3.33 = 11.09889 -> 11.10
    ob("4100", "20240107", "p", "00002", 5000, 100);     // internal supplier: left out
    ob("4100", "20240107", "r", "VEDUV", 2000, 199);     // a sale: left out
    ob("4100", "20240301", "p", "00001", 1000, 100);     // after the period
    ob("4101", "20240105", "p", "00001", 1000, 100);     // another prefix
    auto wynik = dostawy_producenta({"5900100"}, "20240101", "20240131");
    ASSERT_EQ(wynik.size(), 1u);  // shop 2 has no turnover index
    ASSERT_EQ(wynik[0].towary.size(), 1u);
    EXPECT_EQ(wynik[0].towary[0].ilosc, core::Decimal(13333, 3));
    EXPECT_EQ(wynik[0].towary[0].wartosc, core::Decimal(3100, 2));
    EXPECT_EQ(wynik[0].razem, core::Decimal(3100, 2));
    EXPECT_EQ(wynik[0].towary[0].kod_kasa, "5900100000017");
}

// Enter on a producer: its prefixes marked (F2 all), F5 asks the period and
// shows the shops' deliveries; F2 on the list removes a producer after "T".
TEST_F(Producers, TheRegistersStatementAndRemoval) {
    utworz("DOSTAWCA");
    dopisz("DOSTAWCA.DBF", {{"SKROT", "00001"}, {"NAZWA", "HURT"}, {"DZIALKA", "2"}});
    utworz_w_sklepie("OB{n}", 1);
    dopisz("S_1/MA1.DBF", {{"KOD", "4100"}, {"KOD_KASA", "5900100000017"}, {"NAZWA", "MLEKO"}});
    {
        auto t = xbase::Table::open(dir_ / "S_1/OB1.DBF", {.open_index = true}).table;
        t->append_blank();
        t->set_text(t->field_or_throw("KOD"), "4100");
        t->set_text(t->field_or_throw("DATA"), "20240105");
        t->set_text(t->field_or_throw("RO"), "p");
        t->set_text(t->field_or_throw("TRESC"), "00001");
        t->set_scaled(t->field_or_throw("ILOSC"), 10000);
        t->set_scaled(t->field_or_throw("CENA_Z"), 199);
        t->close();
    }
    utworz("PRODUC");
    dopisz("PRODUC.DBF", {{"NAZWA", "MLECZARNIA"}, {"KOD", ":5900100:5900200:"}});
    dopisz("PRODUC.DBF", {{"NAZWA", "PIEKARNIA"}, {"KOD", ":5901111:"}});
    bool zestaw = false;
    klawisze()
        .parse("{Enter}{F2}{F5}")                        // both prefixes of MLECZARNIA
        .parse("2024010120240131")  // a full date field goes on by itself
        .then([&] { zestaw = widac("MLECZARNIA") && widac("JEDEN") && widac("19.90"); })
        .parse("{F10}")
        .parse("{Down}{F2}{wait 1}T")                     // PIEKARNIA removed
        .parse("{F10}");
    DOST_PROD();
    EXPECT_TRUE(zestaw) << ekran();
    EXPECT_TRUE(klawisze().empty());
    auto t = xbase::Table::open(dir_ / "PRODUC.DBF").table;
    ASSERT_EQ(t->record_count(), 1u);
    t->go(1);
    EXPECT_EQ(core::ALLTRIM(t->text(0)), "MLECZARNIA");
}

}  // namespace
}  // namespace torva::catalogue::testing
