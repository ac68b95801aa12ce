// Price promotions through item 35 of the receipts submenu: numbering, the
// blocked ones, items whose card is gone, the export, the item list and the
// labels at promotion prices; the promotion tables at start.
#include "tests/programs/zirezu_fixture.h"

#include "catalogue/promotions.h"
#include "console/keys.h"
#include "core/print_job.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

class ZirezuPromocje : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("L");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", true, "", false}};
        r.TYMCZASOWY = "T_1";
        r.DRUKARKA_TYP = 2;
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, true, false}};
        for (const char* t : {"MA", "KODY"}) store::create_table(dir_, *store::find_table(store::Home::Root, t), chain);
        fs::create_directories(dir_ / "NA_SKLEP");
        ASSERT_TRUE(catalogue::P_BAZY());
        karta("   12", "5900000000012", "CUKIER", "4.59");
        karta("   13", "5900000000029", "MAKA: TORTOWA", "3.20");
        karta("    7", "7", "BULKA", "0.60");
    }
    void karta(const char* kod, const char* kreskowy, const char* nazwa, const char* cena) {
        dopisz("MA.DBF", {{"KOD", kod}, {"KOD_KASA", kreskowy}, {"NAZWA", nazwa}, {"CENA_D", cena}});
        dopisz("KODY.DBF", {{"KOD_Z", kod}, {"KOD_K", kreskowy}});
    }
    void dopisz(const std::string& plik, const Pola& pola) {
        fs::path cdx = dir_ / plik;
        cdx.replace_extension(".CDX");
        auto t = xbase::Table::open(dir_ / plik, {true, false, fs::exists(cdx)});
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
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            Pola p;
            for (const char* f : pola) p[f] = core::ALLTRIM(t.table->text(t.table->field_or_throw(f)));
            out.push_back(p);
        }
        return out;
    }
    std::string czytaj(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void promocja(const char* numer, const char* nazwa, bool zablokowana = false) {
        dopisz("P_USTAW.DBF", {{"NAZWA", nazwa}, {"NUMER", numer}, {"BLOKADA", zablokowana ? "*" : ""}});
    }
    void pozycja(const char* numer, const char* kod, const char* cena, bool usunieta = false) {
        dopisz("P_KODY.DBF", {{"NUMER", numer}, {"KOD", kod}, {"CENA_N", cena}, {"STER", usunieta ? "*" : ""}});
    }
    void edytor() { wykonaj(podmenu(1), 35); }
};

TEST_F(ZirezuPromocje, NumbersFollowTheLastRecordBlockedOnesIncluded) {
    // none yet: the entry of the first one starts at once
    klawisze().parse("lato{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("USTAWIENIA PROMOCJI CENOWYCH")); EXPECT_TRUE(widac("LATO")); });
    klawisze().parse("{F10}");
    edytor();
    auto u = rekordy("P_USTAW.DBF", {"NAZWA", "NUMER"});
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0], (Pola{{"NAZWA", "LATO"}, {"NUMER", "00001"}}));

    for (const char* n : {"00002", "00003", "00004", "00005", "00006", "00007"}) promocja(n, "STARA", true);
    klawisze().parse("{F5}ZIMA{Enter}{F10}");
    edytor();
    u = rekordy("P_USTAW.DBF", {"NAZWA", "NUMER"});
    ASSERT_EQ(u.size(), 8u);
    EXPECT_EQ(u[7], (Pola{{"NAZWA", "ZIMA"}, {"NUMER", "00008"}}));
}

// Another station appends a promotion while this one types its name: the
// number is taken under the append lock, after the other's.
TEST_F(ZirezuPromocje, TwoStationsAddingAtOnceGetTwoNumbers) {
    promocja("00001", "LATO");
    std::unique_ptr<xbase::Table> inna;
    klawisze().parse("{F5}ZIMA");
    klawisze().then([&] {
        auto t = xbase::Table::open(dir_ / "P_USTAW.DBF", {true, false, false});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok);
        inna = std::move(t.table);
        ASSERT_EQ(inna->lock_file(), xbase::LockStatus::Ok);
        ASSERT_EQ(inna->append_blank(), xbase::LockStatus::Ok);
        inna->set_text(inna->field_or_throw("NAZWA"), "INNA STACJA");
        inna->set_text(inna->field_or_throw("NUMER"), "00002");
        inna->commit();
    });
    // this station waits for the lock (the conflict dialogue, "T" waits on)
    // while the other one holds it
    klawisze().parse("{Enter}{wait 1}T");
    klawisze().then([&] { inna->unlock_all(); });
    klawisze().parse("{wait 500}{F10}");
    edytor();
    ASSERT_TRUE(inna);
    inna->close();
    auto u = rekordy("P_USTAW.DBF", {"NAZWA", "NUMER"});
    ASSERT_EQ(u.size(), 3u);
    EXPECT_EQ(u[1]["NUMER"], "00002");
    EXPECT_EQ(u[2], (Pola{{"NAZWA", "ZIMA"}, {"NUMER", "00003"}}));
}

// A blocked promotion is not listed nor among the running items; an item
// whose barcode left the common base is neither shown nor exported but kept.
TEST_F(ZirezuPromocje, BlockedPromotionsAndVanishedCards) {
    promocja("00001", "LATO");
    promocja("00002", "ZABLOKOWANA", true);
    pozycja("00001", "5900000000012", "3.99");
    pozycja("00001", "5900000000999", "1.00");  // no such card
    pozycja("00001", "5900000000029", "2.50", true);
    pozycja("00002", "5900000000029", "2.00");
    klawisze().then([&] {
        EXPECT_TRUE(widac("LATO"));
        EXPECT_FALSE(widac("ZABLOKOWANA"));
        EXPECT_TRUE(widac("5900000000012│CUKIER                          │      3.99"));
        EXPECT_FALSE(widac("5900000000999"));
        EXPECT_FALSE(widac("MAKA"));
    });
    klawisze().parse("{F6}{wait 1}{Enter}{F10}");
    edytor();
    EXPECT_EQ(czytaj(dir_ / "NA_SKLEP/PROMOCJA.POZ"), "5900000000012:CUKIER                        :      3.99:\r\n");
    EXPECT_EQ(rekordy("P_KODY.DBF", {"KOD"}).size(), 4u);

    auto w = catalogue::KODY_W_PRZECENACH();
    ASSERT_EQ(w.size(), 2u);  // the vanished card's item is still running
    EXPECT_EQ(w[0].kod, "5900000000012");
    EXPECT_EQ(w[0].cena.text(), "3.99");
    EXPECT_EQ(w[1].kod, "5900000000999");
    EXPECT_EQ(core::obszary().table("P_KODY"), nullptr);
}

// The export holds the highlighted promotion only, and a second export
// overwrites the first; a ":" of a name becomes a blank.
TEST_F(ZirezuPromocje, TheExportHoldsTheHighlightedPromotion) {
    promocja("00001", "LATO");
    promocja("00002", "ZIMA");
    pozycja("00001", "5900000000012", "3.99");
    pozycja("00002", "5900000000029", "2.50");
    klawisze().parse("{F6}{wait 1}{Enter}{Down}{F6}{wait 1}{Enter}{F10}");
    edytor();
    EXPECT_EQ(czytaj(dir_ / "NA_SKLEP/PROMOCJA.POZ"), "5900000000029:MAKA  TORTOWA                 :      2.50:\r\n");
    // none shown: nothing written
    fs::remove(dir_ / "NA_SKLEP/PROMOCJA.POZ");
    promocja("00003", "PUSTA");
    klawisze().parse("{Down}{Down}{F6}");
    klawisze().then([&] { EXPECT_TRUE(widac("BRAK POZYCJI PRZECENY")); });
    klawisze().parse("{wait 1}{Enter}{F10}");
    edytor();
    EXPECT_FALSE(fs::exists(dir_ / "NA_SKLEP/PROMOCJA.POZ"));
}

// Items through the picker: found by name and by barcode; a new item left
// without a price is marked removed; F8 corrects a price; F2 removes.
TEST_F(ZirezuPromocje, ItemsAddedPricedAndRemoved) {
    promocja("00001", "LATO");
    // Enter on an empty promotion opens the picker: "MA" finds the flour,
    // its price asked from the card's 3.20, typed 2.99
    klawisze().parse("{Enter}MA");
    klawisze().then([&] { EXPECT_TRUE(widac("KOD KRESKOWY")); });
    klawisze().parse("{Enter}2.99{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("5900000000029│MAKA: TORTOWA")); });
    // F5 and a barcode (a full field goes on by itself): the sugar, then
    // Esc at its price
    klawisze().parse("{F5}5900000000012{Enter}{Esc}");
    // the same card again is refused
    klawisze().parse("{F5}5900000000029{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("Ten towar już występuje")); });
    klawisze().parse("{wait 1}{Enter}{F10}");
    // F8: 2.49; then leave
    klawisze().parse("{F8}2.49{Enter}{F10}{F10}");
    edytor();
    auto k = rekordy("P_KODY.DBF", {"NUMER", "KOD", "CENA_N", "STER"});
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0], (Pola{{"NUMER", "00001"}, {"KOD", "5900000000029"}, {"CENA_N", "2.49"}, {"STER", ""}}));
    EXPECT_EQ(k[1], (Pola{{"NUMER", "00001"}, {"KOD", "5900000000012"}, {"CENA_N", ""}, {"STER", "*"}}));

    // F2 on the promotion removes every item and blocks it
    klawisze().parse("{F2}x{F10}");  // F10 answers no
    klawisze().parse("{F2}T");
    edytor();
    EXPECT_EQ(rekordy("P_USTAW.DBF", {"BLOKADA"})[0]["BLOKADA"], "*");
    EXPECT_EQ(rekordy("P_KODY.DBF", {"STER"})[0]["STER"], "*");
}

// F9: labels of the common cards at their promotion prices.
TEST_F(ZirezuPromocje, LabelsAtPromotionPrices) {
    promocja("00001", "LATO");
    pozycja("00001", "5900000000029", "2.50");
    pozycja("00001", "5900000000012", "3.99");
    auto& r = core::rs();
    r.KATALOG_FONTY = (dir_ / "FONTY").string();
    fs::create_directories(dir_ / "FONTY");
    std::ofstream(dir_ / "FONTY/WYDRUK.EXE") << "x";
    std::ofstream(dir_ / "WYDR_WIN.QL") << "";
    std::string przekazane;
    core::ustaw_uruchamianie([&](const std::vector<std::string>&, bool) {
        przekazane = czytaj(dir_ / "_TEST1.QQQ");
        return 0;
    });
    klawisze().then([&] {}).parse("{F9}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("MAKA: TORTOWA                 │      2.50"));
        EXPECT_TRUE(widac("CUKIER                        │      3.99"));
    });
    klawisze().parse("{F2}{Enter}{F10}");
    edytor();
    core::ustaw_uruchamianie({});
    EXPECT_NE(przekazane.find("2.50: 23.00: 27.31::24B:1:"), std::string::npos) << przekazane;
    EXPECT_NE(przekazane.find("3.99: 63.00: 27.31::24B:1:"), std::string::npos) << przekazane;
    EXPECT_NE(przekazane.find(std::string("MAKA") + char(160) + " TORTOWA"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "T_1.DBF"));
}

// The shop list gains a shop without its own program: its column joins
// P_KODY with every row kept; while another station has P_KODY open the
// change waits for the next start.
TEST_F(ZirezuPromocje, NewShopColumnsJoinAtStart) {
    pozycja("00001", "5900000000012", "3.99");
    pozycja("00001", "5900000000029", "2.50");
    auto pola = [&] {
        auto t = xbase::Table::open(dir_ / "P_KODY.DBF", {true, true});
        std::vector<std::string> n;
        for (const auto& f : t.table->fields()) n.push_back(f.name);
        return n;
    };
    EXPECT_EQ(pola(), (std::vector<std::string>{"NUMER", "KOD", "CENA_N", "STER", "CENA_D1"}));
    core::rs().LISTA_SKLEPOW.push_back({3, "TRZY", true, "", false, "", false});
    {
        auto inna = xbase::Table::open(dir_ / "P_KODY.DBF", {true, false, true});
        ASSERT_EQ(inna.status, sys::OpenStatus::Ok);
        EXPECT_TRUE(catalogue::P_BAZY());
        EXPECT_EQ(pola().size(), 5u);
    }
    EXPECT_TRUE(catalogue::P_BAZY());
    EXPECT_EQ(pola(), (std::vector<std::string>{"NUMER", "KOD", "CENA_N", "STER", "CENA_D1", "CENA_D3"}));
    EXPECT_EQ(rekordy("P_KODY.DBF", {"KOD", "CENA_N"}),
              (std::vector<Pola>{{{"KOD", "5900000000012"}, {"CENA_N", "3.99"}},
                                 {{"KOD", "5900000000029"}, {"CENA_N", "2.50"}}}));
    // the tag is there again
    auto t = xbase::Table::open(dir_ / "P_KODY.DBF", {true, true, true});
    EXPECT_TRUE(t.table->set_order("NUMER"));
}

}  // namespace
}  // namespace torva::zirezu::testing
