// The automatic end of day's items (submenu 16), through the menus: its
// settings per shop, and the settlement report.
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "store/creator.h"
#include "store/schema.h"
#include "core/exit.h"
#include "devices/day_end.h"
#include "devices/sales_readback.h"
#include "sys/clock.h"

#include <iterator>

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

// The evening run: a shop due after its closing plus the delay is read,
// its registers' day totals taken, its counters cleared and its goods sent
// again; the settlement report compares the totals with the receipts; once
// every shop is settled ZIREZU ends with its own status. A shop not yet due
// waits, and Esc leaves without settling it.
class ZirezuRozliczenie : public ZirezuKoniecDnia {
protected:
    void SetUp() override {
        ZirezuKoniecDnia::SetUp();
        stanowisko("IL");
        namespace fs = std::filesystem;
        fs::create_directories(dir_ / "WINEXE");
        for (const char* n : {"OPSPROZN.EXE", "OOBRRAB.EXE", "REKORMAX.EXE", "ONRREKOR.EXE", "ODANEREK.EXE",
                              "MODSTART.EXE", "MODSTOP.EXE", "OTOWAR.EXE", "ZTOWAR.EXE", "ZCTOWAR.EXE", "KTOWAR.EXE", "KSPROP.EXE"})
            fs::create_symlink(std::string(TORVA_BINARY_DIR) + "/sim/torva_sim_narzedzia", dir_ / "WINEXE" / n);
        auto l = xbase::Table::create(dir_ / "LACZA.DBF",
                                      {{"VEDUV", 'C', 5, 0}, {"NAZWA", 'C', 20, 0}, {"STACJA", 'C', 8, 0}});
        l.table->append_blank();
        l.table->set_text(0, "1");
        l.table->close();
        fs::path k = dir_ / "S_1";
        for (const char* t : {"KONFIG", "HISTORIA", "MA{n}", "KODY", "OB{n}", "XX{n}"})
            store::create_table(k, *store::find_table(store::Home::Shop, t), {}, {1, false, false});
        auto c = xbase::Table::open(k / "KONFIG.DBF", {false, false, true});
        c.table->append_blank();
        for (auto [p, v] : {std::pair{"TEL", "RS 232/LAN"}, {"K_1", "1"}, {"K_2", "2"}, {"STER", "*"}})
            c.table->set_text(c.table->field_or_throw(p), v);
        core::Decimal::parse("8.00")->to_field(*c.table, c.table->field_or_throw("GP_OD"));
        core::Decimal::parse("20.30")->to_field(*c.table, c.table->field_or_throw("GP_DO"));
        c.table->close();
        pisz(k / "TEST1.MOD", "$1\tCOM1:9600:MUX5:1\t5\tKASA 1\tA:3001:10.0.1.5:3001:X:10:3\r\n"
                              "$2\tCOM1:9600:MUX5:1\t5\tKASA 2\tA:3001:10.0.1.6:3001:X:10:3\r\n");
        pisz(k / "SERWKONF.TXT", "$0DH:0AH\r\n$S_1/KONFIG.TXT\r\n$S_1/RAPORT.TXT\r\n");
        pisz(k / "SIM_KASY/KASA1.OBR", "$12000\t500\t100\r\n");
        pisz(k / "SIM_KASY/KASA2.OBR", "$3000\t0\t0\r\n");
        for (const char* r : {"SIM_KASY/KASA1.REK", "SIM_KASY/KASA2.REK"})
            pisz(k / r, "$1\t1\t1\t26-03-09\t5\t100\t0\t0\t0\t0\t0\t0\r\n");
        pisz(k / "ODCZYTY/20260310.T1", "$1\t\t11500\r\n");
        pisz(k / "ODCZYTY/20260310.O1", "$9\t\t250\r\n");
        auto h = xbase::Table::open(k / "HISTORIA.DBF", {false, false, true});
        auto linia = [&](const char* kasa, const char* wartosc, const char* rabat, const char* ster) {
            h.table->append_blank();
            h.table->set_text(h.table->field_or_throw("DATA"), "20260310");
            h.table->set_text(h.table->field_or_throw("KASA"), kasa);
            h.table->set_text(h.table->field_or_throw("STER"), ster);
            core::Decimal::parse("1")->to_field(*h.table, h.table->field_or_throw("ILOSC"));
            core::Decimal::parse(wartosc)->to_field(*h.table, h.table->field_or_throw("WARTOSC"));
            core::Decimal::parse(rabat)->to_field(*h.table, h.table->field_or_throw("RABAT"));
        };
        linia("1", "100.00", "5.00", "");
        linia("1", "-2.50", "0", "O");
        linia("2", "30.00", "0", "");
        h.table->close();
        // PAR_KON: shop 1 settled 15 minutes after closing.
        klawisze().parse("{F8}*15{Enter}{F10}");
        wykonaj(podmenu(16), 2);
        devices::ustaw_import_odczytow([this](const std::string& s) { importy_.push_back(s); });
    }
    void TearDown() override {
        devices::ustaw_import_odczytow(nullptr);
        ZirezuKoniecDnia::TearDown();
    }
    static void pisz(const std::filesystem::path& p, std::string_view t) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << t;
    }
    static std::string czytaj(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // How many times the registers' counters were cleared.
    int czyszczenia() {
        std::string w = czytaj(dir_ / "S_1/SIM_KASY/WYWOLANIA");
        auto p = w.find("KSPROP ");
        return p == std::string::npos ? 0 : std::atoi(w.c_str() + p + 7);
    }
    std::vector<std::string> importy_;
};

TEST_F(ZirezuRozliczenie, ADueShopIsSettledAndZirezuEndsWithItsStatus) {
    sys::FrozenClock zegar({{2026, 3, 10}, 20, 50, 0, 0});  // due at 20:45
    klawisze().then([&] { EXPECT_TRUE(widac("      1│JEDEN                         │ * │ 20:45")) << ekran(); });
    klawisze().parse("{F2}");
    int status = -1;
    try {
        wykonaj(podmenu(16), 1);
    } catch (const core::KoniecProgramu& k) {
        status = k.poziom;
    }
    EXPECT_EQ(status, devices::kKoniecDniaWykonany);
    EXPECT_EQ(importy_, std::vector<std::string>{"1"});
    EXPECT_EQ(czyszczenia(), 2);  // both registers, once
    EXPECT_NE(czytaj(dir_ / "S_1/ODCZYTY/20260310.S1").find("$12000\t500\t100"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1/ODCZYTY/20260310.S2"));
    // Register 1: 120.00 - 5.00 + 1.00 less the 2.50 of packaging taken back.
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 1, "KASA"), "1");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 1, "FISKALNY"), "   113.50");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 1, "KASA_T"), "   115.00");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 1, "KASA_O_S"), "     2.50");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 1, "KASA_RAB"), "     5.00");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 1, "KASA_NARZ"), "     1.00");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 1, "HIST_T"), "   100.00");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 1, "HIST_O_S"), "    -2.50");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 1, "HIST_RAB"), "     5.00");
    for (const char* f : {"R_TOWARY", "R_KASY", "R_OPAKOW"}) EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 1, f), "*") << f;
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 2, "KASA"), "2");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 2, "FISKALNY"), "    30.00");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 2, "HIST_T"), "    30.00");
    EXPECT_EQ(pole("S_1/RAPORT_K.DBF", 2, "R_TOWARY"), " ");
}

// Not yet due: the run reads the shop, waits 10 s and reads again, until
// the due time has passed; then it settles the shop, once.
TEST_F(ZirezuRozliczenie, AShopNotYetDueIsReadAgainUntilItsTime) {
    sys::FrozenClock zegar({{2026, 3, 10}, 20, 44, 0, 0});  // due at 20:45
    klawisze().parse("{F2}");
    int status = -1;
    try {
        wykonaj(podmenu(16), 1);
    } catch (const core::KoniecProgramu& k) {
        status = k.poziom;
    }
    EXPECT_EQ(status, devices::kKoniecDniaWykonany);
    EXPECT_GE(importy_.size(), 6u);  // a minute of passes 10 s apart
    EXPECT_LE(importy_.size(), 8u);
    EXPECT_EQ(czyszczenia(), 2);  // both registers, once
    EXPECT_GE(sys::now().minute, 45);
}

// F8 on the due list changes the run only: a new time, or blank, which
// takes the shop off this run; PAR_KON stays as it was.
TEST_F(ZirezuRozliczenie, TheDueListIsCorrectedForThisRunOnly) {
    sys::FrozenClock zegar({{2026, 3, 10}, 20, 50, 0, 0});
    klawisze().parse("{F8}*2359");
    klawisze().then([&] { EXPECT_TRUE(widac("      1│JEDEN                         │ * │ 23:59")) << ekran(); });
    klawisze().parse("{F8} ");
    klawisze().then([&] { EXPECT_FALSE(widac("JEDEN")) << ekran(); });
    klawisze().parse("{F2}");  // nothing left to settle: back
    wykonaj(podmenu(16), 1);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(importy_.empty());
    EXPECT_EQ(pole("PAR_KON.DBF", 1, "STER"), "*");
    EXPECT_EQ(pole("PAR_KON.DBF", 1, "MINUTY"), " 15");
}

}  // namespace
}  // namespace torva::zirezu::testing
