// The common-base browser on item 6 of the receipts submenu: corrections
// carried to the shops' matching cards.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

class ZirezuPrzegladBazy : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GC");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", false}};
        core::zbuduj_tab_s();
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}};
        for (const char* t : {"MA", "KODY", "GRUPY", "ZAKRES", "JEDNOSTK", "OPERATOR", "BLEDY"})
            if (const auto* spec = store::find_table(store::Home::Root, t)) store::create_table(dir_, *spec, chain);
        dopisz("GRUPY.DBF", {{"NUMER", "  1"}, {"NAZWA", "SPOZ"}, {"GRUPA", "01"}, {"VAT", "22"}, {"JAK", "S"}});
        dopisz("GRUPY.DBF", {{"NUMER", "  2"}, {"NAZWA", "PIECZYWO"}, {"GRUPA", "02"}, {"VAT", "7"}, {"JAK", "S"}});
        Pola karta{{"KOD_KASA", "5900000000029"}, {"NAZWA", "MAKA"}, {"VAT", "22"}, {"JEDNOSTKA", "KG"},
                   {"RODZAJT", "T"}, {"JAK", "S"}, {"SKROT", "MAKA"}, {"NUMER", "  1"}, {"GRUPA", "01"}};
        auto z_kodem = [&](const char* kod) {
            Pola p = karta;
            p["KOD"] = kod;
            return p;
        };
        dopisz("MA.DBF", z_kodem(" 5001"));
        dopisz("KODY.DBF", {{"KOD_Z", "5001"}, {"KOD_K", "5900000000029"}});
        for (int n : {1, 2}) {
            auto home = dir_ / ("S_" + std::to_string(n));
            fs::create_directories(home);
            for (const char* t : {"MA{n}", "KODY"})
                store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {n, false, false});
        }
        // the shops know the flour under their own codes, through its barcode
        Pola s1 = z_kodem(" 5002");
        s1["K_1"] = "2";
        dopisz("S_1/MA1.DBF", s1);
        dopisz("S_1/KODY.DBF", {{"KOD_Z", "5002"}, {"KOD_K", "5900000000029"}});
        dopisz("S_2/MA2.DBF", z_kodem(" 5001"));
        dopisz("S_2/KODY.DBF", {{"KOD_Z", "5001"}, {"KOD_K", "5900000000029"}});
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
    std::string flagi(const std::string& plik) {
        auto t = xbase::Table::open(dir_ / plik, {true, true});
        t.table->go_top();
        std::string s;
        for (int i = 1; i <= 10; ++i) {
            std::string f(t.table->raw(t.table->field_or_throw("K_" + std::to_string(i))));
            s += f.empty() ? " " : f;
        }
        return s;
    }
    // F8 with the name and the rate given, every other answer kept.
    void korekta(const std::string& nazwa, const std::string& vat) {
        klawisze().parse("{Enter}{wait 1}{F8}{wait 1}");
        klawisze().parse(nazwa.empty() ? "{Enter}" : nazwa + "{Enter}");
        klawisze().parse("{wait 1}" + (vat.empty() ? std::string("{Enter}") : vat + "{Enter}"));
        // unit list, kind, sold-by, PKWiU, receipt name, group (an Enter left
        // over in the list opens the item's sales in a period, which F10
        // leaves like the list)
        for (int i = 0; i < 9; ++i) klawisze().parse("{wait 1}{Enter}");
        for (int i = 0; i < 4; ++i) klawisze().parse("{wait 1}{F10}");
        wykonaj(podmenu(1), 6);
    }
};

// A new name alone leaves the shops' device flags as they are.
TEST_F(ZirezuPrzegladBazy, ANameLeavesTheFlags) {
    korekta("MAKA TORTOWA", "");
    EXPECT_EQ(rekordy("MA.DBF", {"NAZWA"})[0]["NAZWA"], "MAKA TORTOWA");
    for (const char* p : {"S_1/MA1.DBF", "S_2/MA2.DBF"}) EXPECT_EQ(rekordy(p, {"NAZWA"})[0]["NAZWA"], "MAKA TORTOWA") << p;
    EXPECT_EQ(flagi("S_1/MA1.DBF"), "2         ");
    EXPECT_EQ(flagi("S_2/MA2.DBF"), "          ");
}

// A new rate: the group of that rate, and every flag of every matching shop
// card "1" (a "2" too).
TEST_F(ZirezuPrzegladBazy, ARateSetsEveryFlag) {
    korekta("", "7");
    EXPECT_EQ(rekordy("MA.DBF", {"VAT", "NUMER", "GRUPA"})[0], (Pola{{"VAT", "7"}, {"NUMER", "2"}, {"GRUPA", "02"}}));
    for (const char* p : {"S_1/MA1.DBF", "S_2/MA2.DBF"}) {
        EXPECT_EQ(rekordy(p, {"VAT", "NUMER"})[0], (Pola{{"VAT", "7"}, {"NUMER", "2"}})) << p;
        EXPECT_EQ(flagi(p), "1111111111") << p;
    }
}

// A shop whose card another station holds is noted in BLEDY; the others change.
TEST_F(ZirezuPrzegladBazy, ALockedShopCardIsNoted) {
    auto inna = xbase::Table::open(dir_ / "S_1/MA1.DBF", {true, false, true});
    ASSERT_EQ(inna.status, sys::OpenStatus::Ok);
    inna.table->go(1);
    ASSERT_EQ(inna.table->lock_record(), xbase::LockStatus::Ok);
    korekta("MAKA TORTOWA", "");
    inna.table->close();
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"NAZWA"})[0]["NAZWA"], "MAKA");
    EXPECT_EQ(rekordy("S_2/MA2.DBF", {"NAZWA"})[0]["NAZWA"], "MAKA TORTOWA");
    ASSERT_EQ(rekordy("BLEDY.DBF", {"KOD"}).size(), 1u);
}

// F4 corrects the grammage, carried to the shops' cards; Enter asks the
// period of the item's sales in the shops.
TEST_F(ZirezuPrzegladBazy, GrammageAndPeriodSales) {
    klawisze().parse("{Enter}{wait 1}{F4}{wait 1}01500{Enter}{wait 1}{Enter}{wait 1}");
    klawisze().then([&] { EXPECT_TRUE(widac("Gramatura:  1.500 KG")) << ekran(); });
    klawisze().parse("{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("PODAJ OKRES CZASU")) << ekran(); });
    klawisze().parse("{Esc}{F10}");
    wykonaj(podmenu(1), 6);
    EXPECT_EQ(rekordy("MA.DBF", {"GRAM"})[0]["GRAM"], "1.500K");
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"GRAM"})[0]["GRAM"], "1.500K");
}

}  // namespace
}  // namespace torva::zirezu::testing
