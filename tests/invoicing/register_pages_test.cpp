// The register's sheets on a character printer: pages of 45 rows (single
// sheets) or 33 (continuous paper), each as a left and a right half with
// the page's number, the closing totals on the last page only; and the
// wide pages of Windows printing.
#include "invoicing/register_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace torva::invoicing {
namespace {

Rejestr rejestr(int wierszy) {
    Rejestr r;
    r.podatnik = "PODATNIK : FIRMA";
    r.tytul = "REJESTR";
    r.lewe = {{"Lp", "", 5, true}, {"Data", "", 10}, {"Nazwa", "", 20}};
    r.prawe = {{"Lp", "", 5, true}, {"Kwota", "", 11, true}};
    for (int i = 1; i <= wierszy; ++i)
        r.wiersze.push_back({{std::to_string(i) + ".", "2026.03.01", "NAZWA " + std::to_string(i) + "\nADRES"},
                             {std::to_string(i) + ".", "1.00"}});
    r.zamkniecie = "RAZEM";
    r.od_lewej = 2;
    r.suma_lewa = {"SUMA LEWA"};
    r.suma_prawa = {std::to_string(wierszy) + ".00"};
    r.dopiski = {"DOPISEK"};
    return r;
}

int ile(const std::vector<std::string>& arkusz, const std::string& t) {
    return static_cast<int>(std::count_if(arkusz.begin(), arkusz.end(),
                                          [&](const std::string& l) { return l.find(t) != std::string::npos; }));
}

TEST(RegisterPages, HalvesByPaperKind) {
    struct Case {
        int wierszy, na_stronie;
        std::vector<int> na_arkuszach;  // rows on each page
    };
    const Case cases[] = {{50, 45, {45, 5}}, {50, 33, {33, 17}}, {45, 45, {45}}, {66, 33, {33, 33}}, {0, 45, {0}}};
    for (const auto& c : cases) {
        const auto a = arkusze_znakowe(rejestr(c.wierszy), c.na_stronie);
        ASSERT_EQ(a.size(), c.na_arkuszach.size() * 2) << c.wierszy << "/" << c.na_stronie;
        for (std::size_t s = 0; s < c.na_arkuszach.size(); ++s) {
            const auto& lewa = a[2 * s];
            const auto& prawa = a[2 * s + 1];
            const std::string nr = "STRONA " + std::to_string(s + 1);
            EXPECT_TRUE(lewa[1].ends_with(nr) && prawa[1].ends_with(nr)) << lewa[1];
            EXPECT_EQ(ile(lewa, "NAZWA "), c.na_arkuszach[s]);
            EXPECT_EQ(ile(prawa, "       1.00|"), c.na_arkuszach[s]) << "the same rows on the right half";
            // Rows are parted by rules: one fewer than the rows.
            EXPECT_EQ(ile(lewa, "|-----|"), std::max(c.na_arkuszach[s] - 1, 0));
            const bool ostatnia = s + 1 == c.na_arkuszach.size();
            EXPECT_EQ(ile(lewa, "|RAZEM"), ostatnia ? 1 : 0);
            EXPECT_EQ(ile(prawa, "DOPISEK"), ostatnia ? 1 : 0);
        }
    }
    // Name and address side by side on paper; a cell is cut to its column.
    const auto a = arkusze_znakowe(rejestr(1), 45);
    EXPECT_EQ(a[0][6], "|   1.|2026.03.01|NAZWA 1 ADRES       |");
    EXPECT_EQ(a[0][8], "|RAZEM           |SUMA LEWA           |");
    EXPECT_EQ(a[1][8], "|     |       1.00|");
}

TEST(RegisterPages, WidePagesCarryEveryColumnAndTheClosingRows) {
    const std::string d = rysunek_rejestru(rejestr(50), 46);
    EXPECT_EQ(d.substr(0, 3), "1:\r");
    std::size_t ejecty = 0;
    for (std::size_t p = 0; (p = d.find("EJECT:", p)) != std::string::npos; ++p) ++ejecty;
    EXPECT_EQ(ejecty, 1u) << "50 rows and 2 closing rows on pages of 46";
    for (const char* t : {"NAZWA 50:", "ADRES:", "RAZEM:", "DOPISEK:", "SUMA LEWA:", "50.00:", "STRONA 2"})
        EXPECT_NE(d.find(t), std::string::npos) << t;
}

}  // namespace
}  // namespace torva::invoicing
