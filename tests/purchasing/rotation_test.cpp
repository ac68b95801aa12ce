// The order settings of ZAMOW.QL and the sales of an item in the rotation
// window.
#include "purchasing/rotation.h"

#include "core/text_helpers.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace torva::purchasing {
namespace {

namespace fs = std::filesystem;

// The cases show the line layout: a code page digit, a file name in 21 characters, then two
// characters of days. An empty line gives page 2, ZAMOWIEN.TXT and 14 days; a blank name gives
// ZAMOWIEN.TXT; 7 and 60 days are kept while 5, 70 and letters fall back to 14; page 9 falls back
// to 2.
TEST(ZamowQl, Settings) {
    struct Przypadek {
        const char* nazwa;
        std::string linia;
        int strona;
        std::string plik;
        int dni;
    } przypadki[] = {
        {"no file", "", 2, "ZAMOWIEN.TXT", 14},
        {"full line", "3ORDERS.TXT           21", 3, "ORDERS.TXT", 21},
        {"5 days", "1" + std::string(21, ' ') + " 5", 1, "ZAMOWIEN.TXT", 14},
        {"70 days", "1" + std::string(21, ' ') + "70", 1, "ZAMOWIEN.TXT", 14},
        {"7 and 60 are taken", "2" + std::string(21, ' ') + "60", 2, "ZAMOWIEN.TXT", 60},
        {"code page out of range", "9" + std::string(21, ' ') + " 7", 2, "ZAMOWIEN.TXT", 7},
        {"letters for days", "2" + std::string(21, ' ') + "AB", 2, "ZAMOWIEN.TXT", 14},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const auto u = czytaj_zamow(p.linia);
        EXPECT_EQ(u.strona, p.strona);
        EXPECT_EQ(u.plik, p.plik);
        EXPECT_EQ(u.dni, p.dni);
    }
}

// Each test gets a fresh directory with an OB1 table; wiersz fills fields by position in the order
// they are created here.
class OknoRotacji : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "torva_rotation_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself, so the name is taken from tmpl only
        // after the call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        auto t = xbase::Table::create(dir_ / "OB1.DBF", {{"KOD", 'C', 5, 0},
                                                         {"DATA", 'C', 8, 0},
                                                         {"RO", 'C', 1, 0},
                                                         {"TRESC", 'C', 5, 0},
                                                         {"ILOSC", 'N', 9, 3},
                                                         {"STAN", 'N', 12, 3}});
        ob_ = std::move(t.table);
        ob_->create_tag("OB1", "KOD + DATA");
    }
    void TearDown() override {
        // The table is released before the directory is removed; errors from remove_all are
        // ignored.
        ob_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void wiersz(const char* kod, const char* data, const char* tresc, const char* ilosc, const char* stan) {
        ob_->append_blank();
        ob_->set_text(0, kod);
        ob_->set_text(1, data);
        ob_->set_text(2, "r");
        ob_->set_text(3, tresc);
        // Numbers are padded left to the widths of ILOSC (9) and STAN (12) given in SetUp.
        ob_->set_text(4, core::pad_left(ilosc, 9));
        ob_->set_text(5, core::pad_left(stan, 12));
        ob_->commit();
    }
    fs::path dir_;
    std::unique_ptr<xbase::Table> ob_;
};

// Window of 10 days before 2026-12-11: 2026-12-01 to 2026-12-10.
TEST_F(OknoRotacji, SalesAndDaysWithStock) {
    wiersz("   12", "20261125", "VEDUV", "5", "20");     // before the window
    wiersz("   12", "20261203", "VEDUV", "2", "8");      // days 3..: 8
    wiersz("   12", "20261205", "ZWROT", "-1", "9");
    wiersz("   12", "20261206", "DOSTA", "10", "19");    // not sold
    wiersz("   12", "20261208", "VEDUV", "19", "0.004"); // rounds to 0 at two decimals
    wiersz("   12", "20261211", "VEDUV", "3", "0");      // the day itself is outside
    wiersz("   13", "20261204", "VEDUV", "7", "1");      // another item
    // The KOD + DATA order is set after the rows are written, so sprzedaz_w_oknie reads the rows
    // through it.
    ob_->set_order("OB1");
    struct Przypadek {
        const char* nazwa;
        const char* kod;
        int dni;
        int ze_stanem;
        const char* sprzedano;
        const char* stan;
    } przypadki[] = {
        {"sales summed, other counterparts not", "   12", 10, 5, "20.000", "0.004"},
        {"a window without rows", "   14", 10, 0, "0.000", "0.000"},
        {"a window of 3 days", "   12", 3, 0, "19.000", "0.004"},
    };
    // Tracing item 12 over 1 to 10 December: VEDUV 2 + ZWROT -1 + VEDUV 19 = 20, and DOSTA is left
    // out. Stock is nonzero on the 3rd to the 7th (8, 9, 19, 19), which is 5 days; 0.004 from the
    // 8th counts as 0. The 3-day window, 8 to 10 December, sums 19 with no day of stock.
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const auto w = sprzedaz_w_oknie(*ob_, p.kod, *sys::Date::parse("20261211"), p.dni);
        EXPECT_EQ(w.dni_ze_stanem, p.ze_stanem);
        EXPECT_EQ(core::ALLTRIM(w.sprzedano.str(12, 3)), p.sprzedano);
        EXPECT_EQ(core::ALLTRIM(w.ostatni_stan.str(12, 3)), p.stan);
    }
}

}  // namespace
}  // namespace torva::purchasing
