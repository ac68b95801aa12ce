// The goods report of the receipts menu: item 8 prints the chosen shop's
// period, item 7 shows it in the preview with its fixed header and the
// sideways shift.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <fstream>
#include <sstream>

namespace torva::zirezu::testing {
namespace {

// One shop with a stocktake on 2024-03-10, a delivery on the 12th and a VEDUV document on the
// 13th; the printer port is a plain file, so the printout can be read back.
class ZirezuRaport : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("H");
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "RADOM", false}};
        core::zbuduj_tab_s();
        r.NR_SKLEPU = 1;
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        auto home = dir_ / "S_1";
        std::filesystem::create_directories(home);
        for (const char* t : {"XX{n}", "DOWODY", "HISTORIA"})
            store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {1, false, false}, "SKL01");
        store::create_table(dir_, *store::find_table(store::Home::Root, "DOSTAWCA"), chain);
        auto xx = xbase::Table::open(home / "XX1.DBF", {false}).table;
        xx->go_top();
        // The first XX1 record gets the stocktake's date, 2024-03-10, the same date as the "s"
        // document below.
        xx->set_raw(xx->field_or_throw("DATAR"), "20240310");
        xx->close();
        // Retail values give the closing stock that the print checks: 1200 + 200 − 80 = 1320.00.
        dokument("20240310", "s", "SPIS ", "1", "900", "1200");
        dokument("20240312", "p", "DOST1", "FV2", "150", "200");
        dokument("20240313", "r", "VEDUV", "1", "0", "80");
        drukarka_ = dir_ / "drukarka.prn";
        // The file starts empty, so item 7 can be shown to print nothing by its size staying 0.
        std::ofstream(drukarka_).flush();
        r.DRUKARKA_PORT = drukarka_.string();
    }
    void dokument(const char* data, const char* ro, const char* kontr, const char* numer, const char* zakup,
                  const char* detal) {
        auto t = xbase::Table::open(dir_ / "S_1" / "DOWODY.DBF", {false}).table;
        t->append_blank();
        for (auto [f, v] : {std::pair{"DATA", data}, {"RO", ro}, {"KONTRAHENT", kontr}, {"NUMER", numer}})
            t->set_text(t->field_or_throw(f), v);
        t->set_number(t->field_or_throw("TOWARY_Z"), std::atof(zakup));
        t->set_number(t->field_or_throw("TOWARY_D"), std::atof(detal));
        t->close();
    }
    std::filesystem::path drukarka_;
};

TEST_F(ZirezuRaport, Item8PrintsThePeriod) {
    // The two eight-digit keys are the period's bounds, 2024-03-11 and 2024-03-13.
    klawisze().parse("{wait 1}2024031120240313");  // the one shop is taken without a list
    wykonaj(podmenu(1), 8);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    std::ifstream f(drukarka_, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    // The printer receives Mazovia bytes, so they are turned into UTF-8 before the searches.
    const std::string w = text::mazovia_to_utf8(s.str());
    EXPECT_NE(w.find("JEDEN"), std::string::npos) << w;
    EXPECT_NE(w.find("Okres od 2024.03.11 do 2024.03.13"), std::string::npos) << w;
    // The delivery on 12/03 is the period's first line; the stocktake on the 10th lies before the
    // period.
    EXPECT_NE(w.find("│  1│12/03│FV2"), std::string::npos) << w;
    EXPECT_NE(w.find("2024.03.13 - STAN              1320.00"), std::string::npos) << w;
}

TEST_F(ZirezuRaport, Item7ShowsThePreview) {
    std::string przed, po;
    klawisze()
        .parse("{wait 1}2024031120240313{wait 1}")
        .then([&] { przed = ekran(); })
        .parse("{Right}{Right}{wait 1}")
        .then([&] { po = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(1), 7);
    EXPECT_NE(przed.find("PODGLĄD RAPORTU"), std::string::npos) << przed;
    EXPECT_NE(przed.find("Okres od 2024.03.11 - 2024.03.13"), std::string::npos) << przed;
    EXPECT_NE(przed.find("FV2"), std::string::npos) << przed;
    EXPECT_NE(przed.find("Poziomy przesuw raportu"), std::string::npos);
    // twenty columns to the right: the header's frame and the lines move together
    EXPECT_EQ(po.find("12/03"), std::string::npos) << po;
    EXPECT_NE(po.find("│DOST1"), std::string::npos) << po;  // no supplier of that code: the code shows
    // The preview leaves the printer file empty and removes its temporary _TEST1.DBF.
    EXPECT_EQ(std::filesystem::file_size(drukarka_), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "_TEST1.DBF"));
}

}  // namespace
}  // namespace torva::zirezu::testing
