// The shortened sales view (submenu 2 items 22 and 23), through the menus:
// every shop's day from its GODZINY.DBF, the sorting, the day keys and a
// shop's hour table.
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

class ZirezuPodglad : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GL");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false},
                           {2, "DWA", true, "", false, "", false},
                           {3, "TRZY", true, "", false, "", false}};
        core::zbuduj_tab_s();
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, false, false}, {3, false, false}};
        for (int n : {1, 2, 3}) {
            auto home = dir_ / ("S_" + std::to_string(n));
            std::filesystem::create_directories(home);
            store::create_table(home, *store::find_table(store::Home::Shop, "GODZINY"), chain, {n, false, false});
        }
    }
    // One GODZINY record: sales and customers per hour; the day's totals
    // in slot 24 are their sums.
    void dzien(int sklep, const char* data, const std::map<int, std::pair<const char*, int>>& godziny) {
        auto t = xbase::Table::open(dir_ / ("S_" + std::to_string(sklep)) / "GODZINY.DBF", {true, false, true});
        t.table->append_blank();
        t.table->set_text(t.table->field_or_throw("DATA"), data);
        core::Decimal suma;
        int klienci = 0;
        for (auto& [h, sk] : godziny) {
            auto v = *core::Decimal::parse(sk.first);
            v.to_field(*t.table, t.table->field_or_throw("GODZINA_" + std::to_string(h)));
            t.table->set_number(t.table->field_or_throw("KLIENCI_" + std::to_string(h)), sk.second);
            suma += v;
            klienci += sk.second;
        }
        suma.to_field(*t.table, t.table->field_or_throw("GODZINA_24"));
        t.table->set_number(t.table->field_or_throw("KLIENCI_24"), klienci);
        t.table->close();
    }
    // The screen row holding `tekst`, or -1.
    int wiersz(std::string_view tekst) const {
        for (int r = 0; r < 25; ++r)
            if (session_->row(r).find(tekst) != std::string::npos) return r;
        return -1;
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};  // a Tuesday
};

TEST_F(ZirezuPodglad, TheShortenedReadingIsNotAvailable) {
    klawisze().then([&] {
        EXPECT_TRUE(widac("FUNKCJA NIEDOSTĘPNA"));
        EXPECT_TRUE(widac("W TEJ WERSJI PROGRAMU !!!"));
    });
    klawisze().parse("{Esc}");
    wykonaj(podmenu(2), 22);
    EXPECT_TRUE(klawisze().empty());
}

// Each shop's day with its dynamics against the same day a year earlier;
// a shop without a record shows an empty row and sorts last; the sort
// columns and the day keys.
TEST_F(ZirezuPodglad, TheShopTableShowsEachShopsDay) {
    std::map<int, std::pair<const char*, int>> osiem_do_pietnastu;
    for (int h = 8; h < 15; ++h) osiem_do_pietnastu[h] = {"100.00", 10};
    dzien(1, "20260310", osiem_do_pietnastu);
    dzien(1, "20250310", {{10, {"350.00", 7}}});
    dzien(2, "20260310", {{9, {"1000.00", 20}}});
    dzien(2, "20260309", {{9, {"5.00", 1}}});
    klawisze().then([&] {
        // Shop-list order first.
        EXPECT_TRUE(widac("SPRZEDAŻ      KLIENT    KOSZYK  DYN.SPRZ GODZ.")) << ekran();
        EXPECT_TRUE(widac("Wtorek"));
        int jeden = wiersz(" JEDEN "), dwa = wiersz(" DWA "), trzy = wiersz(" TRZY ");
        EXPECT_LT(jeden, dwa);
        EXPECT_LT(dwa, trzy);
        EXPECT_NE(session_->row(jeden).find("│        700.00│        70│   10.00│  200.00│"), std::string::npos)
            << session_->row(jeden);
        EXPECT_NE(session_->row(dwa).find("│      1 000.00│        20│   50.00│        │"), std::string::npos)
            << session_->row(dwa);
        EXPECT_NE(session_->row(trzy).find("│              │          │        │        │"), std::string::npos)
            << session_->row(trzy);
        // The totals: 1700.00 of 90 customers, 1700 / 350 x 100.
        EXPECT_NE(session_->row(20).find("      1 700.00│        90│   18.89│  485.71"), std::string::npos)
            << session_->row(20);
    });
    // Sorted by sales: the larger first, the empty row last.
    klawisze().parse("{Right}");
    klawisze().then([&] {
        EXPECT_LT(wiersz(" DWA "), wiersz(" JEDEN "));
        EXPECT_LT(wiersz(" JEDEN "), wiersz(" TRZY "));
    });
    // By the basket; "+" on today only beeps; "-" goes to yesterday.
    klawisze().parse("{Right}{Right}+");
    klawisze().then([&] {
        EXPECT_LT(wiersz(" DWA "), wiersz(" JEDEN "));
        EXPECT_EQ(session_->backend().sounds().back().first, 300);
    });
    klawisze().parse("-");
    klawisze().then([&] {
        EXPECT_TRUE(widac("2026.03.09")) << ekran();
        EXPECT_TRUE(widac("Poniedziałek"));
        EXPECT_NE(session_->row(wiersz(" DWA ")).find("│          5.00│         1│    5.00│"), std::string::npos);
        EXPECT_NE(session_->row(wiersz(" JEDEN ")).find("│              │"), std::string::npos);
        EXPECT_LT(wiersz(" DWA "), wiersz(" JEDEN "));
    });
    klawisze().parse("{F10}");
    wykonaj(podmenu(2), 23);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_FALSE(widac("DYN.SPRZ"));
}

// A day with sales only from 8 to 15 o'clock shows the hours " 8 -  9" to
// "14 - 15", with the shares and the running sums; the hour table's "-"
// moves to the shop's previous record.
TEST_F(ZirezuPodglad, TheHourTableShowsTheHoursWithSales) {
    std::map<int, std::pair<const char*, int>> osiem_do_pietnastu;
    for (int h = 8; h < 15; ++h) osiem_do_pietnastu[h] = {"100.00", 10};
    osiem_do_pietnastu[11] = {"400.00", 20};
    dzien(1, "20260301", {{7, {"12.50", 1}}});
    dzien(1, "20260310", osiem_do_pietnastu);
    klawisze().parse("{Enter}");
    klawisze().then([&] {
        std::vector<std::string> godziny;
        for (int r = 3; r <= 15; ++r) {
            std::string w = session_->text(r, 1, 7);
            if (w.find(" - ") != std::string::npos) godziny.push_back(w);
        }
        EXPECT_EQ(godziny.size(), 7u) << ekran();
        EXPECT_EQ(godziny.front(), " 8 -  9");
        EXPECT_EQ(godziny.back(), "14 - 15");
        EXPECT_NE(session_->row(wiersz("11 - 12")).find("11 - 12│    400.00│    20│ 20.00│ 40.00"), std::string::npos)
            << ekran();
        EXPECT_NE(session_->row(17).find("RAZEM  │   1000.00│    80│ 12.50│100.00"), std::string::npos) << ekran();
        EXPECT_NE(session_->row(18).find("do 9g. │    100.00│    10│ 10.00│ 10.00"), std::string::npos) << ekran();
    });
    klawisze().parse("-");
    klawisze().then([&] {
        EXPECT_TRUE(widac("JEDEN - 20260301")) << ekran();
        EXPECT_NE(wiersz(" 7 -  8│     12.50│     1│ 12.50│100.00"), -1) << ekran();
    });
    klawisze().parse("-");  // no earlier record: a tone, the day stays
    klawisze().then([&] {
        EXPECT_TRUE(widac("JEDEN - 20260301"));
        EXPECT_EQ(session_->backend().sounds().back().first, 3100);
    });
    klawisze().parse("{F10}{F10}");
    wykonaj(podmenu(2), 23);
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::zirezu::testing
