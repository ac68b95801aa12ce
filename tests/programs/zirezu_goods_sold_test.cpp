// The shop's statements of goods sold: the goods sold out on a day through
// submenu 2 item 6 (the shop sales routine's operation "6") and statistics
// item 13, and the purchase value of sales worked out anew by service item
// 5, on a shop made by the program's own first start.
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuWysprzedaz : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        instalacja({{1, "SKLEP PIERWSZY"}});
        std::ofstream("NARZEDZIA_KAS.QL");
        std::ofstream("PLIKI_INSTALACJI.QL");
        klawisze().parse("{Enter}" + nowy_sklep());
        ASSERT_EQ(uruchom_program(), 0);
        klawisze() = console::KeyScript{};
        core::RunState::reset();
        core::nowe_obszary();
        stanowisko("ABCDEFGHIJKLMNOP");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "SKLEP PIERWSZY", true, "", false, "RADOM", false}};
        core::zbuduj_tab_s();
        core::oznacz_lacznosc(0);
        r.OPERATOR = 1;
        r.NAZWISKO_OPERATORA = "JAN KOWALSKI";
        r.AUTOR = "OPERATOR - JAN KOWALSKI";
        zarejestruj_akcje_programu();
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "KONFIG"), {}, {1, false, false});
        dopisz("S_1/KONFIG.DBF", {{"K_1", "1"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "    1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO"}});
    }

    void dopisz(const char* plik, std::initializer_list<std::pair<const char*, std::string>> pola) {
        auto t = xbase::Table::open(dir_ / plik, {});
        ASSERT_TRUE(t.table) << plik;
        t.table->append_blank();
        for (const auto& [p, w] : pola) {
            const int f = t.table->field_or_throw(p);
            if (t.table->fields()[f].type == 'N') core::Decimal::parse(w)->to_field(*t.table, f);
            else t.table->set_text(f, w);
        }
        t.table->close();
    }
    // A field of a table's first record, trimmed.
    std::string pole(const char* plik, const char* nazwa) {
        auto t = xbase::Table::open(dir_ / plik, {.shared = true, .read_only = true});
        t.table->go_top();
        return core::ALLTRIM(t.table->text(t.table->field_or_throw(nazwa)));
    }

    std::vector<std::string> zrzuty_;
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

TEST_F(ZirezuWysprzedaz, TheDatesThenADaysGoodsWithTheirLastSale) {
    dopisz("S_1/BRAKI_T.DBF", {{"KOD", "    1"}, {"NAZWA", "MLEKO"}, {"DATA", "20260310"}, {"DZIEN", "4"},
                               {"GODZINA", "18:40"}});
    dopisz("S_1/BRAKI_T.DBF", {{"KOD", "    2"}, {"NAZWA", "CHLEB"}, {"DATA", "20260309"}, {"DZIEN", "1"}});
    // The item's sales: one day of the turnover.
    dopisz("S_1/OB1.DBF", {{"KOD", "    1"}, {"DATA", "20260310"}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"ILOSC", "4"}});
    klawisze()
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{Enter}")
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{Enter}")
        .then([&] { zrzuty_.push_back(ekran()); })
        .parse("{F10}{F10}{F10}");
    wykonaj(podmenu(2), 6);
    ASSERT_EQ(zrzuty_.size(), 3u);
    const std::string& daty = zrzuty_[0];
    EXPECT_LT(daty.find("2026.03.10"), daty.find("2026.03.09")) << "the latest first\n" << daty;
    EXPECT_NE(zrzuty_[1].find("    1 MLEKO                              4.000 18:40"), std::string::npos) << zrzuty_[1];
    EXPECT_EQ(zrzuty_[1].find("CHLEB"), std::string::npos) << "another day's item";
    EXPECT_NE(zrzuty_[2].find("2026.03.10         4.000"), std::string::npos) << zrzuty_[2];
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

TEST_F(ZirezuWysprzedaz, StatisticsItemWithNothingSoldOutSaysSo) {
    bool komunikat = false;
    klawisze().parse("{Enter}").then([&] { komunikat = widac("Brak danych"); }).parse("{wait 1}{Enter}");
    wykonaj(podmenu(6), 13);
    EXPECT_TRUE(komunikat) << ekran();
}

TEST_F(ZirezuWysprzedaz, ServiceItemFiveWorksOutThePeriodsPurchaseValue) {
    dopisz("S_1/OB1.DBF", {{"KOD", "    1"}, {"DATA", "20260301"}, {"RO", "p"}, {"TRESC", "DOST1"}, {"ILOSC", "10"},
                           {"CENA_Z", "2.50"}});
    dopisz("S_1/OB1.DBF", {{"KOD", "    1"}, {"DATA", "20260309"}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"ILOSC", "2"},
                           {"CENA_Z", "1.00"}, {"DOWOD", "  1"}});
    dopisz("S_1/GODZINY.DBF", {{"DATA", "20260309"}, {"ZAKUP", "2.00"}});
    dopisz("S_1/DOWODY.DBF", {{"KONTRAHENT", "VEDUV"}, {"DATA", "20260309"}, {"RO", "r"}, {"DOWOD", "  1"}, {"ZAKUP_T", "2.00"}});
    klawisze().parse("20260309{Enter}");  // an empty end: the one day
    wykonaj(podmenu(18), 5);
    EXPECT_EQ(pole("S_1/GODZINY.DBF", "ZAKUP"), "5.00");
    EXPECT_EQ(pole("S_1/DOWODY.DBF", "ZAKUP_T"), "5.00");
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

}  // namespace
}  // namespace torva::zirezu::testing
