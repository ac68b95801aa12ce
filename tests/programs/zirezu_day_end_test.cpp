// The automatic end of day's items (submenu 16), through the menus: its
// settings per shop, and the settlement report.
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuKoniecDnia : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("I");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}, {2, "DWA", true, "", false, "", false}};
        core::zbuduj_tab_s();
        for (std::size_t i = 0; i < 2; ++i) core::oznacz_lacznosc(i);
        zarejestruj_akcje_programu();
        for (int n : {1, 2}) std::filesystem::create_directories(dir_ / ("S_" + std::to_string(n)) / "ODCZYTY");
    }
    std::string pole(const std::string& plik, std::uint32_t rekord, const char* nazwa) {
        auto t = xbase::Table::open(dir_ / plik, {true, true, false});
        t.table->go(rekord);
        std::string v = t.table->text(t.table->field_or_throw(nazwa));
        t.table->close();
        return v;
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 21, 0, 0, 0}};
};

// F8 on a shop's row: "*" and the minutes after closing; another value
// than "*" or blank is not taken; F10 leaves the row as it was.
TEST_F(ZirezuKoniecDnia, TheSettingsHoldEachShopsSwitchAndDelay) {
    klawisze().then([&] {
        EXPECT_TRUE(widac("NR SKL.│NAZWA")) << ekran();
        EXPECT_TRUE(widac("      1│JEDEN"));
        EXPECT_TRUE(widac("      2│DWA"));
    });
    klawisze().parse("{F8}*15{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("      1│JEDEN                         │ * │  15")) << ekran(); });
    klawisze().parse("{Down}{F8}x{Enter}{F10}{F10}");
    wykonaj(podmenu(16), 2);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(pole("PAR_KON.DBF", 1, "VEDUV"), "1    ");
    EXPECT_EQ(pole("PAR_KON.DBF", 1, "STER"), "*");
    EXPECT_EQ(pole("PAR_KON.DBF", 1, "MINUTY"), " 15");
    EXPECT_EQ(pole("PAR_KON.DBF", 2, "VEDUV"), "2    ");
    EXPECT_EQ(pole("PAR_KON.DBF", 2, "STER"), " ");
}

TEST_F(ZirezuKoniecDnia, TheReportSaysWhenNoSettlementWasMade) {
    // No table at all.
    klawisze().parse("{Enter}{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("NIE BYŁO WYKONYWANE")) << ekran(); });
    klawisze().parse("{Esc}");
    wykonaj(podmenu(16), 3);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    // A table without a row of the date.
    store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "RAPORT_K"), {}, {1, false, false});
    klawisze().parse("{Enter}{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("ROZLICZENIE DNIA Z DATĄ 2026.03.10")) << ekran();
        EXPECT_TRUE(widac("NIE ZOSTAŁO WYKONANE"));
    });
    klawisze().parse("{Esc}");
    wykonaj(podmenu(16), 3);
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

// The grid: a figure equal to the one above shows as "j.w.", a differing
// one is marked; an older table without the surcharges is upgraded first;
// the shown rows are marked viewed.
TEST_F(ZirezuKoniecDnia, TheReportGridComparesTheRegistersWithTheReceipts) {
    {
        // An older RAPORT_K: without HIST_NARZ, KASA_NARZ and STER.
        auto t = xbase::Table::create(
            dir_ / "S_1" / "RAPORT_K.DBF",
            {{"DATA", 'C', 8, 0},     {"KASA", 'C', 1, 0},     {"R_TOWARY", 'C', 1, 0}, {"R_KASY", 'C', 1, 0},
             {"R_OPAKOW", 'C', 1, 0}, {"HIST_T", 'N', 9, 2},   {"HIST_O_S", 'N', 9, 2}, {"HIST_O_K", 'N', 9, 2},
             {"KASA_T", 'N', 9, 2},   {"KASA_O_S", 'N', 9, 2}, {"KASA_O_K", 'N', 9, 2}, {"FISKALNY", 'N', 9, 2},
             {"HIST_RAB", 'N', 9, 2}, {"KASA_RAB", 'N', 9, 2}});
        auto wiersz = [&](const char* kasa, const char* fisk, const char* kasa_t, const char* hist_t) {
            t.table->append_blank();
            t.table->set_text(0, "20260310");
            t.table->set_text(1, kasa);
            t.table->set_text(2, "*");
            t.table->set_text(3, "*");
            core::Decimal::parse(fisk)->to_field(*t.table, t.table->field_index("FISKALNY"));
            core::Decimal::parse(kasa_t)->to_field(*t.table, t.table->field_index("KASA_T"));
            core::Decimal::parse(hist_t)->to_field(*t.table, t.table->field_index("HIST_T"));
            core::Decimal::parse("2.50")->to_field(*t.table, t.table->field_index("KASA_O_S"));
            core::Decimal::parse("-2.50")->to_field(*t.table, t.table->field_index("HIST_O_S"));
        };
        wiersz("1", "100.00", "100.00", "100.00");
        wiersz("3", "120.00", "119.00", "118.00");
        t.table->close();
    }
    klawisze().parse("{Enter}{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("RAPORT ROZLICZENIA DNIA: 2026.03.10")) << ekran();
        auto w = [&](const char* etykieta) {
            for (int r = 0; r < 25; ++r)
                if (session_->row(r).find(etykieta) != std::string::npos) return session_->row(r);
            return std::string();
        };
        EXPECT_NE(w("RAPORT TOWAROWY").find("+"), std::string::npos);
        EXPECT_NE(w("RAPORT OPAKOWAŃ").find("-"), std::string::npos);
        std::string sprzedaz = w("WARTOŚĆ SPRZEDAŻY"), towary = w("WARTOŚĆ TOWARÓW"),
                    paragony = w("WARTOŚĆ PARAGONÓW"), skupy = w("SKUPY Z KASY"), skupy_p = w("SKUPY Z PARAGONÓW");
        EXPECT_NE(sprzedaz.find("   100.00 ") , std::string::npos) << sprzedaz;
        EXPECT_NE(sprzedaz.find("   120.00 "), std::string::npos) << sprzedaz;
        // Register 1 agrees everywhere; register 3's goods differ from its
        // fiscal sales, its receipts from both.
        EXPECT_NE(towary.find("   100.00    "), std::string::npos) << towary;
        EXPECT_NE(towary.find("   119.00*"), std::string::npos) << towary;
        EXPECT_NE(paragony.find("   j.w.      "), std::string::npos) << paragony;
        EXPECT_NE(paragony.find("   118.00*"), std::string::npos) << paragony;
        EXPECT_NE(skupy.find("    -2.50 "), std::string::npos) << skupy;
        EXPECT_NE(skupy_p.find("   j.w.  "), std::string::npos) << skupy_p;
    });
    klawisze().parse("{Esc}");
    wykonaj(podmenu(16), 3);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 1, "STER"), "*");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 2, "STER"), "*");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 2, "HIST_T"), "   118.00");
}

}  // namespace
}  // namespace torva::zirezu::testing
