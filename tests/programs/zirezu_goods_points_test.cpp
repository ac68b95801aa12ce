// F2 of the common-base browser (receipts submenu item 6): the points of the
// highlighted goods item on every shop's card, changed one shop at a time or
// all at once, written on F5 only and never on a computerised shop.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

class ZirezuPunktyTowaru : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GC");
        auto& r = core::rs();
        // shop 3 runs its own program
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false},
                           {2, "DWA", true, "", false, "", false},
                           {3, "TRZY", true, "", true, "", false}};
        core::zbuduj_tab_s();
        zarejestruj_akcje_programu();
        chain_.shops = {{1, false, false}, {2, false, false}, {3, true, false}};
        for (const char* t : {"MA", "KODY", "GRUPY", "ZAKRES", "JEDNOSTK", "OPERATOR", "BLEDY"})
            if (const auto* spec = store::find_table(store::Home::Root, t)) store::create_table(dir_, *spec, chain_);
        dopisz("GRUPY.DBF", {{"NUMER", "  1"}, {"NAZWA", "SPOZ"}, {"GRUPA", "01"}, {"VAT", "22"}, {"JAK", "S"}});
        dopisz("MA.DBF", karta(" 5001", "5900000000029", "MAKA"));
        dopisz("KODY.DBF", {{"KOD_Z", "5001"}, {"KOD_K", "5900000000029"}});
        dopisz("MA.DBF", karta(" 5003", "5900000000036", "SOL"));
        dopisz("KODY.DBF", {{"KOD_Z", "5003"}, {"KOD_K", "5900000000036"}});
        for (int n : {1, 2, 3}) {
            auto home = dir_ / ("S_" + std::to_string(n));
            fs::create_directories(home);
            for (const char* t : {"MA{n}", "KODY"}) {
                const auto* spec = store::find_table(store::Home::Shop, t);
                store::create_table(home, *spec, chain_, {n, n == 3, false});
                store::upgrade_table(home, *spec, store::Stage::Indexing, chain_, {n, n == 3, false});
            }
        }
        // shop 1 knows the flour under a code of its own, through its barcode
        Pola s1 = karta(" 5002", "5900000000029", "MAKA");
        s1["PUNKTY"] = "4";
        dopisz("S_1/MA1.DBF", karta(" 5001", "5900000000099", "CUKIER"));
        dopisz("S_1/MA1.DBF", s1);
        dopisz("S_1/KODY.DBF", {{"KOD_Z", "5002"}, {"KOD_K", "5900000000029"}});
        for (int n : {2, 3}) {
            const std::string d = "S_" + std::to_string(n) + "/";
            Pola s = karta(" 5001", "5900000000029", "MAKA");
            s["PUNKTY"] = "5";
            dopisz(d + "MA" + std::to_string(n) + ".DBF", s);
            dopisz(d + "KODY.DBF", {{"KOD_Z", "5001"}, {"KOD_K", "5900000000029"}});
        }
    }
    static Pola karta(const char* kod, const char* kreskowy, const char* nazwa) {
        return {{"KOD", kod}, {"KOD_KASA", kreskowy}, {"NAZWA", nazwa}, {"VAT", "22"}, {"JEDNOSTKA", "KG"},
                {"RODZAJT", "T"}, {"JAK", "S"}, {"NUMER", "  1"}, {"GRUPA", "01"}};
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
    // PUNKTY of the shop card of this code.
    std::string punkty(int sklep, const char* kod) {
        auto t = xbase::Table::open(dir_ / ("S_" + std::to_string(sklep)) / ("MA" + std::to_string(sklep) + ".DBF"),
                                    {true, true});
        for (t.table->go_top(); !t.table->eof(); t.table->skip())
            if (core::ALLTRIM(t.table->text(t.table->field_or_throw("KOD"))) == kod)
                return core::ALLTRIM(t.table->text(t.table->field_or_throw("PUNKTY")));
        return "?";
    }
    // The browser on the card named `nazwa`, F2 and then `klawisze_`.
    void punkty_towaru(const std::string& nazwa, const std::string& klawisze_) {
        klawisze().parse("{Enter}{wait 1}" + nazwa + "{wait 1}{F2}{wait 1}" + klawisze_ + "{wait 1}{F10}");
        wykonaj(podmenu(1), 6);
    }
    store::Chain chain_;
};

// What the keys do to the three shops' cards: shop 1's card of its own code
// is found through the barcode; shop 3 runs its own program and is never
// written; F10 drops everything.
TEST_F(ZirezuPunktyTowaru, KeysChangeTheShopsCards) {
    struct Przypadek {
        const char* nazwa;
        const char* klawisze;
        const char* s1;
        const char* s2;
    };
    const Przypadek przypadki[] = {
        {"one shop, then accepted", "{Enter}{wait 1}7{Enter}{wait 1}{F5}", "7", "5"},
        {"second shop", "{Down}{Enter}{wait 1}12{Enter}{wait 1}{F5}", "4", "12"},
        {"all at once", "{F3}{wait 1}9{Enter}{wait 1}{F5}", "9", "9"},
        {"changes dropped", "{Enter}{wait 1}7{Enter}{wait 1}{F3}{wait 1}9{Enter}{wait 1}{F10}", "4", "5"},
        {"an edit given up", "{Enter}{wait 1}7{F10}{wait 1}{F5}", "4", "5"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        for (int n : {1, 2, 3}) {
            auto t = xbase::Table::open(dir_ / ("S_" + std::to_string(n)) / ("MA" + std::to_string(n) + ".DBF"), {false, false});
            for (t.table->go_top(); !t.table->eof(); t.table->skip())
                if (core::ALLTRIM(t.table->text(t.table->field_or_throw("NAZWA"))) == "MAKA")
                    t.table->set_text(t.table->field_or_throw("PUNKTY"), n == 1 ? "  4" : "  5");
        }
        punkty_towaru("MAKA", p.klawisze);
        EXPECT_EQ(punkty(1, "5002"), p.s1);
        EXPECT_EQ(punkty(2, "5001"), p.s2);
        EXPECT_EQ(punkty(3, "5001"), "5");
        EXPECT_EQ(punkty(1, "5001"), "");  // the other card of shop 1
    }
}

// The list shows every shop's value; the computerised shop is there too.
TEST_F(ZirezuPunktyTowaru, TheListShowsEveryShop) {
    std::string pokazane;
    klawisze().parse("{Enter}{wait 1}MAKA{wait 1}{F2}{wait 1}");
    klawisze().then([&] { pokazane = ekran(); });
    klawisze().parse("{F10}{wait 1}{F10}");
    wykonaj(podmenu(1), 6);
    EXPECT_NE(pokazane.find("VEDUV│ PUNKTY"), std::string::npos) << pokazane;
    for (const char* w : {"    1│     4", "    2│     5", "    3│     5"}) EXPECT_NE(pokazane.find(w), std::string::npos) << w << "\n" << pokazane;
    EXPECT_NE(pokazane.find("F3Punkty zbiorcze"), std::string::npos) << pokazane;
}

// An item no shop has: a message, nothing else.
TEST_F(ZirezuPunktyTowaru, AnItemNoShopHas) {
    std::string pokazane;
    klawisze().parse("{Enter}{wait 1}SOL{wait 1}{F2}{wait 1}");
    klawisze().then([&] { pokazane = ekran(); });
    klawisze().parse("{Enter}{wait 1}{F10}");
    wykonaj(podmenu(1), 6);
    EXPECT_NE(pokazane.find("Brak kartoteki na sklepach"), std::string::npos) << pokazane;
}

// A shop card another station holds is said and left; the other shop is written.
TEST_F(ZirezuPunktyTowaru, AHeldCardIsNamed) {
    auto inna = xbase::Table::open(dir_ / "S_2/MA2.DBF", {true, false, true});
    ASSERT_EQ(inna.status, sys::OpenStatus::Ok);
    inna.table->go(1);
    ASSERT_EQ(inna.table->lock_record(), xbase::LockStatus::Ok);
    std::string pokazane;
    klawisze().parse("{Enter}{wait 1}MAKA{wait 1}{F2}{wait 1}{F3}{wait 1}8{Enter}{wait 1}{F5}{wait 6000}");
    klawisze().then([&] { pokazane = ekran(); });
    klawisze().parse("{Enter}{wait 1}{F10}");
    klawisze().then([&] { std::cerr << "AFTER F10\n" << ekran(); });
    klawisze().parse("{F10}");
    try { wykonaj(podmenu(1), 6); } catch (...) { ADD_FAILURE() << ekran(); }
    inna.table->close();
    EXPECT_NE(pokazane.find("NIE ZAPISANO PUNKTÓW NA SKLEPACH:"), std::string::npos) << pokazane;
    EXPECT_EQ(punkty(1, "5002"), "8");
    EXPECT_EQ(punkty(2, "5001"), "5");
}

}  // namespace
}  // namespace torva::zirezu::testing
