// The pieces the statistics screens share: the sorting of the accented
// column, the list screen's keys, the run over the shops, the chart file,
// the period rules, CLOSE_DATA, WYBOR_MENU and CZEKAJ.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/close_data.h"
#include "statistics/accent_list.h"
#include "statistics/chart_file.h"
#include "statistics/choosers.h"
#include "statistics/period.h"
#include "statistics/shop_loop.h"
#include "sys/clock.h"
#include "xbase/work_area.h"

#include <fstream>

namespace torva::statistics::testing {
namespace {

using namespace torva::text::literals;

using zirezu::testing::ZirezuTest;
namespace key = console::key;

std::vector<std::size_t> po(std::initializer_list<std::size_t> l) { return l; }

// Rows of a shop list as the monitor builds them: name, sales, basket, time.
const std::vector<std::string> kSklepy{
    std::string(" JEDEN │    120.00│ 99.50│1015"_mz),
    std::string(" DWA   │  1 000.00│100.00│0930"_mz),
    std::string(" TRZY  │    120.00│  5.00│    "_mz),
    std::string(" CZTERY│          │      │1200"_mz),
};

TEST(SortowanieKolumny, EachColumnSaysItsDirectionComparisonAndTies) {
    struct {
        const char* nazwa;
        KolumnaListy k;
        std::vector<std::size_t> kolejnosc;
    } przypadki[] = {
        {"list order", {0, 7}, po({0, 1, 2, 3})},
        {"sales by text descending, ties in list order", {8, 10, Porzadek::Malejaco}, po({1, 0, 2, 3})},
        {"sales by text descending, ties in reverse list order", {8, 10, Porzadek::Malejaco, false, true}, po({1, 2, 0, 3})},
        {"basket of 100.00 above smaller ones", {19, 6, Porzadek::Malejaco}, po({1, 0, 2, 3})},
        {"basket by value ascending, a blank is 0", {19, 6, Porzadek::Rosnaco, true}, po({3, 2, 0, 1})},
        {"sales by value descending, thousands grouped", {8, 10, Porzadek::Malejaco, true}, po({1, 0, 2, 3})},
        {"time ascending, blank first", {26, 4, Porzadek::Rosnaco}, po({2, 1, 0, 3})},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        EXPECT_EQ(sortuj_wiersze(kSklepy, p.k), p.kolejnosc);
    }
    // A negative value sorts below zero by value; by text "-" sorts above digits.
    std::vector<std::string> zmiany{"   -4.00", "    2.50", "        "};
    EXPECT_EQ(sortuj_wiersze(zmiany, {0, 8, Porzadek::Rosnaco, true}), po({0, 2, 1}));
}

class Pomocnicze : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GL");
        sklepy({{1, "JEDEN", true, "", false, "", false},
                {2, "DWA", true, "", false, "", false},
                {3, "TRZY", true, "", false, "", false}},
               1);
    }
    std::string wiersz(int r) const { return session_->row(r); }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// The arrows move the accented column and sort, the cursor goes to the top;
// "<row>/<count>" and the running line follow the cursor; tones at the ends.
TEST_F(Pomocnicze, TheListScreenSortsByTheAccentedColumn) {
    UkladListy u;
    u.gora = 5;
    u.lewa = 2;
    u.wierszy = 3;
    u.szerokosc = 31;
    u.kolumny = {{0, 7}, {8, 10, Porzadek::Malejaco, true}, {19, 6, Porzadek::Malejaco}, {26, 4, Porzadek::Rosnaco}};
    u.pozycja_wiersz = 9;
    u.pozycja_kolumna = 2;
    u.do_poz_wiersz = 10;
    u.do_poz = [](const std::vector<std::size_t>& w) { return "Do poz. " + std::to_string(w.size()) + " pierwszy " + std::to_string(w.front()); };
    u.klawisze = {key::Enter};
    std::vector<std::size_t> wybrane;
    ListaAkcentowana lista(u, kSklepy);
    klawisze().parse("{Up}");
    klawisze().then([&] {
        EXPECT_EQ(session_->backend().sounds().back().first, 3100);
        EXPECT_NE(wiersz(5).find("JEDEN"), std::string::npos);
        EXPECT_NE(wiersz(9).find(" 1/4 "), std::string::npos) << wiersz(9);
    });
    klawisze().parse("{Down}{Down}");
    klawisze().then([&] {
        EXPECT_NE(wiersz(9).find(" 3/4 "), std::string::npos);
        EXPECT_NE(wiersz(10).find("Do poz. 3 pierwszy 0"), std::string::npos) << wiersz(10);
    });
    klawisze().parse("{Down}{Down}");
    klawisze().then([&] {
        EXPECT_EQ(session_->backend().sounds().back().first, 1400);
        // Four rows, three shown: the last is in view.
        EXPECT_NE(wiersz(7).find("CZTERY"), std::string::npos);
    });
    // Sales: DWA first, the cursor on the first row; the running line from it.
    klawisze().parse("{Right}");
    klawisze().then([&] {
        EXPECT_NE(wiersz(5).find("DWA"), std::string::npos) << wiersz(5);
        EXPECT_NE(wiersz(9).find(" 1/4 "), std::string::npos);
        EXPECT_NE(wiersz(10).find("Do poz. 1 pierwszy 1"), std::string::npos);
    });
    klawisze().parse("{Right}{Right}{Right}");
    klawisze().then([&] {
        EXPECT_EQ(session_->backend().sounds().back().first, 3100);
        EXPECT_NE(wiersz(5).find("TRZY"), std::string::npos) << wiersz(5);
    });
    // Back to the name column: the list order again.
    klawisze().parse("{Left}{Left}{Left}{Left}");
    klawisze().then([&] {
        EXPECT_EQ(session_->backend().sounds().back().first, 1400);
        EXPECT_NE(wiersz(5).find("JEDEN"), std::string::npos);
    });
    klawisze().parse("{Right}{Down}{Enter}");
    EXPECT_EQ(lista.przegladaj(), key::Enter);
    EXPECT_EQ(lista.biezacy(), 0u);  // DWA, then the first of the two 120.00 rows
    klawisze().parse("{F10}");
    EXPECT_EQ(lista.przegladaj(), key::F10);
    EXPECT_TRUE(klawisze().empty());
}

// CLOSE_DATA closes every area but the alias's, however many are open; the
// kept table keeps its lock.
TEST_F(Pomocnicze, CloseDataWithSixtyAreasOpenLeavesOne) {
    for (int i = 1; i <= 60; ++i) {
        auto t = xbase::Table::create(dir_ / ("T" + std::to_string(i) + ".DBF"), {{"A", 'C', 1, 0}});
        t.table->append_blank();
        t.table->close();
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF("T" + std::to_string(i), true, 1)) << i;
    }
    ASSERT_TRUE(core::obszary().select("T1"));
    ASSERT_TRUE(core::CHRON_REK(1));
    core::CLOSE_DATA("t1");
    int otwarte = 0;
    for (int i = 1; i <= 60; ++i) otwarte += core::obszary().table("T" + std::to_string(i)) != nullptr;
    EXPECT_EQ(otwarte, 1);
    ASSERT_NE(core::obszary().table("T1"), nullptr);
    // The lock is still held: another open of the file cannot take it.
    auto inny = xbase::Table::open(dir_ / "T1.DBF", {true, false, false}).table;
    ASSERT_TRUE(inny);
    inny->go_top();
    EXPECT_NE(inny->lock_record(), xbase::LockStatus::Ok);
    core::CLOSE_DATA();
    EXPECT_EQ(core::obszary().table("T1"), nullptr);
}

// The run over the shops: the three courses when a shop's table does not
// open, the progress told before each shop, the shop current at the start
// current again.
TEST_F(Pomocnicze, TheRunOverTheShopsTakesEachPartsCourse) {
    struct {
        GdyNieOtwarta gdy;
        std::vector<std::string> odwiedzone;
        bool zakonczona;
        std::vector<std::size_t> pominiete, przebyte;
    } przypadki[] = {
        {GdyNieOtwarta::Pomin, {"1", "2", "3"}, false, {1}, {}},
        {GdyNieOtwarta::Zakoncz, {"1", "2"}, true, {}, {}},
        {GdyNieOtwarta::Przejdz, {"1", "2", "3"}, false, {}, {1}},
    };
    for (const auto& p : przypadki) {
        core::ZMIENNE(3);
        std::vector<std::string> odwiedzone, postep;
        PetlaSklepow pl;
        pl.gdy_nie_otwarta = p.gdy;
        pl.postep = [&](std::size_t i, std::size_t z, const std::string& n) {
            postep.push_back(std::to_string(i) + "/" + std::to_string(z) + n);
        };
        auto w = dla_sklepow(pl, [&](const SklepPetli& s) {
            odwiedzone.push_back(s.numer);
            EXPECT_EQ(core::rs().SCIEZKA, "S_" + s.numer + "/");
            EXPECT_EQ(s.pozycja, s.i + 1);
            return s.numer != "2";
        });
        EXPECT_EQ(odwiedzone, p.odwiedzone);
        EXPECT_EQ(w.zakonczona, p.zakonczona);
        EXPECT_EQ(w.pominiete, p.pominiete);
        EXPECT_EQ(w.przebyte, p.przebyte);
        EXPECT_EQ(postep.front(), "0/3JEDEN");
        EXPECT_EQ(core::rs().NRMAG, 3);
    }
    // The communication list holds only the shops marked in list 3.
    core::oznacz_lacznosc(1);
    auto l = sklepy_listy(ListaSklepow::Lacznosc);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].nazwa, "DWA");
    EXPECT_EQ(l[0].pozycja, 2u);
}

// The chart file: the station's name + ".GRA", CR LF lines, the Polish
// letters in code page 852; a file that cannot be made skips the chart.
TEST_F(Pomocnicze, TheChartFileCarriesItsTextsToCodePage852) {
    ASSERT_TRUE(zapisz_wykres({"TORVA", std::string("ŚRODA:PIĄTEK:"_mz)}));
    std::ifstream f(dir_ / "_TEST1.GRA", std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(s, "TORVA\r\n\x97RODA:PI\xA4TEK:\r\n");
    std::filesystem::remove(dir_ / "_TEST1.GRA");
    std::filesystem::create_directory(dir_ / "_TEST1.GRA");
    EXPECT_FALSE(zapisz_wykres({"TORVA"}));
    WYKRES({"TORVA"});  // nothing runs, nothing is said
    EXPECT_FALSE(widac("WYKRESY.EXE"));
}

// The period rules: an empty end takes the start or asks again; an end
// before the start asks again or passes; the same year.
TEST_F(Pomocnicze, ThePeriodQuestionKeepsEachScreensRules) {
    struct {
        const char* nazwa;
        bool pusty_koniec, kolejnosc, ten_sam_rok;
        const char* klawisze;
        bool ok;
        const char* od;
        const char* do_;
    } przypadki[] = {
        {"an empty end takes the start", true, true, false, "20260305{Enter}", true, "20260305", "20260305"},
        {"an end before the start asks again", true, true, false, "2026030520260301{wait 1}{Esc}", false, "", ""},
        {"without the check an end before the start passes", true, false, false, "2026030520260301", true, "20260305",
         "20260301"},
        {"without the empty-end rule an empty end asks again", false, true, false, "20260305{Enter}{wait 1}{Esc}", false, "",
         ""},
        {"another year asks again", true, true, true, "2025120520260101{wait 1}{Esc}", false, "", ""},
        {"Esc leaves", true, true, false, "{Esc}", false, "", ""},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        klawisze() = console::KeyScript{};
        klawisze().parse(p.klawisze);
        ZasadyOkresu z;
        z.pusty_koniec = p.pusty_koniec;
        z.kolejnosc = p.kolejnosc;
        z.ten_sam_rok = p.ten_sam_rok;
        std::string od, do_;
        EXPECT_EQ(okres(z, od, do_), p.ok);
        EXPECT_EQ(od, p.od);
        EXPECT_EQ(do_, p.do_);
        EXPECT_TRUE(klawisze().empty());
    }
}

TEST_F(Pomocnicze, TheTitledChooserAndTheWaitBox) {
    klawisze().then([&] {
        EXPECT_NE(wiersz(1).find("RODZAJ"), std::string::npos) << ekran();
        EXPECT_NE(wiersz(3).find("PIERWSZY"), std::string::npos);
    });
    klawisze().parse("{Down}{Enter}");
    EXPECT_EQ(WYBOR_MENU(" RODZAJ", {" PIERWSZY", " DRUGI"}, 20), 2);
    EXPECT_EQ(wiersz(1).find("RODZAJ"), std::string::npos);
    klawisze().parse("{Esc}");
    EXPECT_EQ(WYBOR_MENU(" RODZAJ", {" PIERWSZY", " DRUGI"}, 20), 0);

    core::SavedArea pod = CZEKAJ();
    EXPECT_NE(wiersz(1).find("   CZEKAJ   "), std::string::npos) << ekran();
    EXPECT_EQ(session_->text(3, 1, 12), "░░░░░░░░░░░░");
    CZEKAJ_POSTEP(1, 4);
    EXPECT_EQ(session_->text(3, 1, 12), "███░░░░░░░░░");
    core::REST_EK(pod);
    EXPECT_EQ(wiersz(1).find("CZEKAJ"), std::string::npos);
}

}  // namespace
}  // namespace torva::statistics::testing
