// The shop goods-card browser on item 5 of the receipts submenu, its turnover
// card, and the best-before check on item 18.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/upgrades.h"
#include "store/schema.h"
#include "sys/clock.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

std::string dni_temu(int n) { return sys::today().plus_days(-n).text(); }

class ZirezuPrzeglad : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GJK");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        for (const char* t : {"GRUPY", "DOSTAWCA", "ZAKRES"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain);
        dopisz("GRUPY.DBF", {{"NUMER", "1"}, {"NAZWA", "SPOZYWCZE"}});
        dopisz("ZAKRES.DBF", {{"GRANICA", "4000"}});
        sklep_ = dir_ / "S_1";
        fs::create_directories(sklep_);
        for (const char* t : {"MA{n}", "KODY", "OB{n}", "XX{n}", "HISTORIA", "ZAMIANY", "PRODUKT"}) {
            const auto& spec = *store::find_table(store::Home::Shop, t);
            store::create_table(sklep_, spec, chain, {1, false, false});
            store::upgrade_table(sklep_, spec, store::Stage::Indexing, chain, chain.shops[0]);
        }
        karta({{"KOD", "   12"}, {"KOD_KASA", "12"}, {"NAZWA", "CUKIER"}, {"CENA_D", "4.00"}, {"ILOSCK2", "10"},
               {"K_1", "2"}, {"K_2", "3"}});
        karta({{"KOD", "12345"}, {"KOD_KASA", "12345"}, {"NAZWA", "DROZDZE"}, {"CENA_D", "1.00"}});
        karta({{"KOD", " 5001"}, {"KOD_KASA", "123456"}, {"NAZWA", "MAKA"}, {"CENA_D", "3.00"}, {"ILOSCK2", "-2"}});
        karta({{"KOD", " 5002"}, {"KOD_KASA", "291234"}, {"NAZWA", "SER WAGOWY"}, {"ILOSCK2", "1"}, {"TYPUJ", "*"}});
        karta({{"KOD", " 5003"}, {"KOD_KASA", "290012"}, {"NAZWA", "KIELBASA"}, {"ILOSCK2", "1"}, {"GRUPA_15", "*"}});
        karta({{"KOD", " 5004"}, {"KOD_KASA", "2912345"}, {"NAZWA", "ZLY KOD"}, {"ILOSCK2", "1"}});
        dopisz("S_1/KODY.DBF", {{"KOD_Z", " 5001"}, {"KOD_K", "123456"}});
    }

    void karta(const Pola& p) { dopisz("S_1/MA1.DBF", p); }
    void obrot(const char* kod, const std::string& data, const char* ro, const char* tresc, const char* ilosc) {
        dopisz("S_1/OB1.DBF",
               {{"KOD", kod}, {"DATA", data}, {"RO", ro}, {"TRESC", tresc}, {"ILOSC", ilosc}, {"DOWOD", "D1"}});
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
    // A field of the card with this name.
    std::string pole(const std::string& nazwa, const std::string& p) {
        auto t = xbase::Table::open(sklep_ / "MA1.DBF", {true, true, false});
        const int fn = t.table->field_or_throw("NAZWA"), f = t.table->field_or_throw(p);
        for (t.table->go_top(); !t.table->eof(); t.table->skip())
            if (core::ALLTRIM(t.table->raw(fn)) == nazwa) return core::ALLTRIM(t.table->raw(f));
        return "?";
    }
    // The highlighted line of the browser.
    std::string podswietlona() const {
        for (int r = 6; r < 19; ++r)
            if (session_->colour(r, 10) == "N/W") return session_->row(r);
        return "";
    }
    // Item 5 with selection `wybor` of " Ustal zakres ".
    void przeglad(int wybor = 1) {
        std::string k;
        for (int i = 1; i < wybor; ++i) k += "{Down}";
        klawisze().parse(k + "{Enter}");
    }
    void uruchom(int pozycja = 5) { wykonaj(podmenu(1), pozycja); }

    fs::path sklep_;
};

// A search text of 5 characters is a code, of 6 a barcode; a code that no
// card of the list has is said.
TEST_F(ZirezuPrzeglad, CodeAndBarcodeSearch) {
    przeglad();
    klawisze().then([&] { EXPECT_TRUE(widac("Kartoteki magazynowe stan na dzień")) << ekran(); });
    klawisze().parse("12345{Enter}");
    klawisze().then([&] { EXPECT_NE(podswietlona().find("DROZDZE"), std::string::npos) << ekran(); });
    klawisze().parse("123456{Enter}");
    klawisze().then([&] {
        EXPECT_NE(podswietlona().find("MAKA"), std::string::npos) << ekran();
        EXPECT_TRUE(widac("KOD KR.: 123456"));
    });
    klawisze().parse("99{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("o kodzie \"99\"")) << ekran(); });
    klawisze().parse("{wait 1}{Enter}");
    // letters seek the name
    klawisze().parse("SE");
    klawisze().then([&] { EXPECT_NE(podswietlona().find("SER WAGOWY"), std::string::npos) << ekran(); });
    klawisze().parse("{F10}");
    uruchom();
}

// The status row shows the card's margin worked out unrounded and rounded
// once for the row, in the margin mode fixed when the browser started:
// 1.00 on 0.10 at 23 % is (1.00 - 0.10 - 1.00 x 23/123) / 0.10 = 713.008 %
// on purchase (710.00 had the net price been rounded first), and
// (1.00 - 0.10 - 0.186992) / 1.00 = 71.301 % on retail.
TEST_F(ZirezuPrzeglad, StatusRowMarginInTheModeFixedAtTheStart) {
    karta({{"KOD", "12346"}, {"KOD_KASA", "12346"}, {"NAZWA", "ZAPALKI"}, {"CENA_D", "1.00"}, {"CENA_Z", "0.10"},
           {"VAT", "23"}});
    struct Przypadek {
        const char* nazwa;
        bool zakup;
        const char* marza;
    } przypadki[] = {{"purchase mode", true, "MARŻA:  713.01"}, {"retail mode", false, "MARŻA:   71.30"}};
    for (const auto& p : przypadki) {
        if (p.zakup) std::ofstream(dir_ / "C_ZAKUP.DBF") << "";
        przeglad();
        klawisze().parse("12346{Enter}");
        klawisze().then([&] {
            EXPECT_NE(session_->row(21).find(p.marza), std::string::npos) << p.nazwa << "\n" << ekran();
            // The switch file going away meanwhile changes nothing.
            fs::remove(dir_ / "C_ZAKUP.DBF");
        });
        klawisze().parse("{Down}{Up}");
        klawisze().then([&] { EXPECT_NE(session_->row(21).find(p.marza), std::string::npos) << p.nazwa; });
        klawisze().parse("{F10}");
        uruchom();
        EXPECT_TRUE(klawisze().empty()) << p.nazwa << "\n" << ekran();
    }
}

// Each selection lists its own cards.
TEST_F(ZirezuPrzeglad, Selections) {
    struct Przypadek {
        const char* nazwa;
        int wybor;
        std::vector<const char*> sa, nie;
    } przypadki[] = {
        {"minus", 2, {"MAKA"}, {"CUKIER", "DROZDZE"}},
        {"zero", 3, {"DROZDZE"}, {"CUKIER", "MAKA"}},
        {"name fragment", 11, {"CUKIER"}, {"MAKA"}},
        {"weighing scales, the whole range", 12, {"SER WAGOWY", "KIELBASA"}, {"ZLY KOD", "CUKIER"}},
        {"chosen", 13, {"SER WAGOWY"}, {"KIELBASA"}},
        {"outside discount", 15, {"KIELBASA"}, {"SER WAGOWY"}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        klawisze() = console::KeyScript{};
        przeglad(p.wybor);
        if (p.wybor == 11) klawisze().parse("UKI{Enter}");
        klawisze().then([&] {
            for (const char* n : p.sa) EXPECT_TRUE(widac(n)) << n << "\n" << ekran();
            for (const char* n : p.nie) EXPECT_FALSE(widac(n)) << n;
        });
        klawisze().parse("{F10}");
        uruchom();
    }
}

// F9 marks the card (its record number appended) and unmarks it (the entry
// kept with 0); marking again appends. The marked cards go to the labels.
TEST_F(ZirezuPrzeglad, LabelMarks) {
    auto rekordy = [&] {
        std::vector<std::int64_t> v;
        auto t = xbase::Table::open(sklep_ / "_TEST1.DBF", {true, true, false});
        EXPECT_EQ(t.status, sys::OpenStatus::Ok);
        if (!t.table) return v;
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) v.push_back(t.table->scaled(0));
        return v;
    };
    przeglad();
    // the list by name: CUKIER (record 1) first
    klawisze().parse("{F9}{Up}{F9}{Up}{F9}");
    klawisze().then([&] { EXPECT_EQ(rekordy(), (std::vector<std::int64_t>{0, 1})); });
    klawisze().parse("{F10}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("CUKIER")) << ekran();
        EXPECT_FALSE(widac("DROZDZE"));
    });
    klawisze().parse("{F10}");
    uruchom();
    EXPECT_FALSE(fs::exists(sklep_ / "_TEST1.DBF"));
}

// View 2: a minimum without a maximum leaves both 0; the hints follow the
// order switch; the days of stock use the rotation days of ZAMOW.QL.
TEST_F(ZirezuPrzeglad, MinimumAndMaximum) {
    std::ofstream("ZAMOW.QL") << std::string(22, ' ') + "70";
    for (int d = 1; d <= 3; ++d) obrot("   12", dni_temu(d), "r", "VEDUV", "2");
    przeglad();
    klawisze().parse("{F5}{Down}{Enter}{F8}");
    klawisze().then([&] { EXPECT_TRUE(widac("Wpisz / skoryguj minimalną ilość tego towaru")) << ekran(); });
    klawisze().parse("5{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("Sprzedaż w 14 dniach")) << ekran(); });
    klawisze().parse("{Enter}{Enter}");
    klawisze().then([&] {
        EXPECT_EQ(pole("CUKIER", "MINIMUM"), "0");
        EXPECT_EQ(pole("CUKIER", "MAXIMUM"), "0");
    });
    klawisze().parse("{F8}5{Enter}{Enter}9{Enter}{Enter}");
    klawisze().then([&] {
        EXPECT_EQ(pole("CUKIER", "MINIMUM"), "5");
        EXPECT_EQ(pole("CUKIER", "MAXIMUM"), "9");
    });
    // ordering by days of sales
    klawisze().then([] { core::rs().WG_ROTACJI = true; });
    klawisze().parse("{F8}");
    klawisze().then([&] { EXPECT_TRUE(widac("Wpisz / skoryguj minimalny zapas towaru w dniach")) << ekran(); });
    klawisze().parse("{Esc}{F10}");
    uruchom();
}

// View 10 sets only blank device flags; view 9 toggles the choice mark.
TEST_F(ZirezuPrzeglad, FlagViews) {
    przeglad();
    klawisze().parse("{F5}{End}{Up}{Enter}{F8}");
    klawisze().then([&] {
        EXPECT_EQ(pole("CUKIER", "GRUPA_15"), "*");
        EXPECT_EQ(pole("CUKIER", "K_1"), "2");
        EXPECT_EQ(pole("CUKIER", "K_2"), "3");
        EXPECT_EQ(pole("CUKIER", "K_3"), "1");
        EXPECT_EQ(pole("CUKIER", "K_10"), "1");
    });
    klawisze().parse("{F5}{End}{Up}{Up}{Enter}{F8}");
    klawisze().then([&] { EXPECT_EQ(pole("CUKIER", "TYPUJ"), "*"); });
    klawisze().parse("{F10}");
    uruchom();
}

// The keys ask the operator's right only when the switch ZIREZU is off.
TEST_F(ZirezuPrzeglad, RightsOfTheKeys) {
    struct Przypadek {
        bool zirezu;
        const char* prawa;
        bool zmienia;
    } przypadki[] = {{true, "G", true}, {false, "G", false}, {false, "GJ", true}};
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.prawa);
        klawisze() = console::KeyScript{};
        core::rs().ZIREZU = p.zirezu;
        stanowisko(p.prawa);
        przeglad();
        klawisze().parse("{F5}{End}{Up}{Up}{Enter}{F8}{wait 100}{Esc}{F10}");
        const std::string przed = pole("CUKIER", "TYPUJ");
        uruchom();
        EXPECT_EQ(pole("CUKIER", "TYPUJ") != przed, p.zmienia);
    }
}

// The turnover card: no rows change nothing; a wrong book stock is set from
// the rows, but not while the import holds HISTORIA or KORVEL's staged lines
// wait.
TEST_F(ZirezuPrzeglad, TurnoverCard) {
    przeglad();
    klawisze().parse("{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("Brak obrotów")) << ekran(); });
    klawisze().parse("{wait 1}{Enter}{F10}");
    uruchom();
    EXPECT_EQ(pole("CUKIER", "ILOSCK2"), "10");

    obrot("   12", dni_temu(5), "P", "DOSTA", "8");
    obrot("   12", dni_temu(2), "r", "VEDUV", "1");
    // the import holds the shop's HISTORIA
    {
        auto h = xbase::Table::open(sklep_ / "HISTORIA.DBF", {true, false, true});
        ASSERT_EQ(h.table->lock_file(), xbase::LockStatus::Ok);
        przeglad();
        klawisze().parse("{Enter}");
        klawisze().then([&] {
            EXPECT_FALSE(widac("Stwierdzono brak spójności")) << ekran();
            EXPECT_TRUE(widac("Stan aktualny       7.000")) << ekran();
        });
        klawisze().parse("{F10}{F10}");
        uruchom();
        EXPECT_EQ(pole("CUKIER", "ILOSCK2"), "10");
    }
    // a staged line of KORVEL not applied
    {
        store::Chain chain;
        chain.shops = {{1, false, false}};
        store::create_table(sklep_, *store::find_table(store::Home::Shop, "OBROTY_A"), chain, {1, false, false});
        dopisz("S_1/OBROTY_A.DBF", {{"KOD", "   12"}, {"ILOSC", "1"}});
        przeglad();
        klawisze().parse("{Enter}{F10}{F10}");
        uruchom();
        EXPECT_EQ(pole("CUKIER", "ILOSCK2"), "10");
        fs::remove(sklep_ / "OBROTY_A.DBF");
        fs::remove(sklep_ / "OBROTY_A.CDX");
    }
    przeglad();
    klawisze().parse("{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("Stwierdzono brak spójności")) << ekran();
        EXPECT_TRUE(widac("STANÓW KARTOTEKOWYCH\""));
    });
    klawisze().parse("{wait 1}{Enter}");
    klawisze().then([&] {
        // The figures stop left of the clock (row 0, column 72) and the
        // first row lies under the titles' rule, not on it.
        EXPECT_EQ(session_->text(1, 40, 33), "Sprzedaż (60 dni)          1.000 ") << ekran();
        EXPECT_EQ(session_->text(2, 40, 33), "Zapas na dni sprzedaży     420.0 ");
        EXPECT_EQ(session_->text(0, 52, 28), std::string(28, ' '));
        EXPECT_EQ(session_->text(4, 1, 12), "│   DATA   │");
        EXPECT_EQ(session_->text(5, 1, 3), "├──");
        EXPECT_EQ(session_->text(6, 12, 22), "│D1        │    8.000│") << ekran();
    });
    klawisze().parse("{F5}");
    klawisze().then([&] { EXPECT_TRUE(widac("    8.000")) << ekran(); });
    klawisze().parse("{Esc}{F10}{F10}");
    uruchom();
    EXPECT_EQ(pole("CUKIER", "ILOSCK2"), "7.000");
}

// The best-before check judges a shelf life under 14 days over 14 days of
// sales, and starts its window after the settlement date.
TEST_F(ZirezuPrzeglad, BestBefore) {
    // sugar: 7 days of life, 14 sold in the last 14 days -> 1 a day, 7 sell of 10
    dopisz("S_1/MA1.DBF", {{"KOD", "   77"}, {"NAZWA", "MLEKO"}, {"ILOSCK2", "10"}, {"TERMIN", "7"}});
    obrot("   77", dni_temu(20), "P", "DOSTA", "24");
    obrot("   77", dni_temu(13), "r", "VEDUV", "7");
    obrot("   77", dni_temu(9), "r", "VEDUV", "7");
    klawisze().then([&] {
        EXPECT_TRUE(widac("TOWARY Z MOŻLIWOŚCIĄ PRZETERMINOWANIA")) << ekran();
        EXPECT_TRUE(widac("MLEKO")) << ekran();
        EXPECT_TRUE(widac("  7│    1.000│   10.000│    3.000")) << ekran();
    });
    klawisze().parse("{F10}");
    uruchom(18);
    // settled 10 days ago: 7 sold in the 9 days after it
    {
        auto t = xbase::Table::open(sklep_ / "XX1.DBF", {true, false, false});
        t.table->go_top();
        t.table->lock_record();
        t.table->set_text(t.table->field_or_throw("DATAR"), dni_temu(10));
        t.table->close();
    }
    klawisze() = console::KeyScript{};
    klawisze().then([&] { EXPECT_TRUE(widac("  7│    0.778│   10.000│    4.554")) << ekran(); });
    klawisze().parse("{F10}");
    uruchom(18);
}

}  // namespace
}  // namespace torva::zirezu::testing
