// The holiday notebook of a shop (main item 12): the chain's holidays made
// with their first rows, the years of a holiday and their notes.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace torva::zirezu::testing {
namespace {

using Wiersze = std::vector<std::vector<std::string>>;

class ZirezuNotatnik : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("C");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        zarejestruj_akcje_programu();
        std::filesystem::create_directories(dir_ / "S_1");
    }
    Wiersze wiersze(const std::string& plik, std::initializer_list<const char*> pola) {
        Wiersze out;
        auto t = xbase::Table::open(dir_ / plik).table;
        if (!t) return out;
        for (t->go_top(); !t->eof(); t->skip()) {
            std::vector<std::string> w;
            for (const char* n : pola) w.push_back(core::ALLTRIM(t->text(t->field_or_throw(n))));
            out.push_back(w);
        }
        return out;
    }
};

// A tree without the notebook gets the nine holidays and the shop's empty
// notes; F2 adds a holiday after the highest number, F8 corrects a name, and
// an empty name or F10 in the entry leaves the list as it was.
TEST_F(ZirezuNotatnik, HolidaysAreSeededAddedAndRenamed) {
    bool lista = false;
    klawisze()
        .then([&] { lista = widac("NOTATNIK ŚWIĄTECZNY") && widac("NOWY ROK") && widac("BOŻE NARODZENIE"); })
        .parse("{F2}dzien babci{Enter}")
        .parse("{F2}{Enter}")
        .parse("{F2}ZBEDNE{F10}")
        .parse("{Home}{Down}{F8}WIELKA NOC{Enter}{F10}");
    wykonaj(menu_glowne(), 12);
    EXPECT_TRUE(lista) << ekran();
    const Wiersze swieta = wiersze("SWIETA.DBF", {"NUMER", "NAZWA"});
    ASSERT_EQ(swieta.size(), 10u);
    EXPECT_EQ(swieta[0], (std::vector<std::string>{"1", "NOWY ROK"}));
    EXPECT_EQ(swieta[1], (std::vector<std::string>{"2", "WIELKA NOC"}));
    EXPECT_EQ(swieta[9], (std::vector<std::string>{"10", "DZIEN BABCI"}));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "S_1" / "SWIETA_I.DBF"));
    EXPECT_TRUE(wiersze("S_1/SWIETA_I.DBF", {"ROK"}).empty());
}

// The years of a holiday: F2 adds one, Enter edits its note (F10 keeps it),
// a year the holiday has already is refused on adding and on correcting, and
// another holiday may have the same year.
TEST_F(ZirezuNotatnik, YearsAreUniquePerHolidayAndKeepTheirNotes) {
    std::vector<std::pair<std::string, bool>> widziane;
    auto zobacz = [&](std::string co) { return [&, co] { widziane.push_back({co, widac(co)}); }; };
    klawisze()
        .parse("{Down}{Enter}")  // the years of WIELKANOC
        .then(zobacz("LATA"))
        .parse("{F2}2024{F2}2025")  // four digits end the entry
        .parse("{Enter}JAJKA I BABKA{F10}")
        .parse("{F2}2024")
        .then(zobacz("TAKI ROK JUŻ ISTNIEJE"))
        .parse("{wait 1}{Enter}")
        .parse("{Up}{F8}2025")  // 2024 corrected to 2025, which is there
        .then(zobacz("TAKI ROK JUŻ ISTNIEJE"))
        .parse("{wait 1}{Enter}")
        .parse("{F10}{Down}{Enter}{F2}2024{F10}")  // ŚWIĘTO PRACY 2024
        .parse("{F10}");
    wykonaj(menu_glowne(), 12);
    for (const auto& [co, jest] : widziane) EXPECT_TRUE(jest) << co << "\n" << ekran();
    Wiersze lata = wiersze("S_1/SWIETA_I.DBF", {"NUMER", "ROK", "INFO"});
    std::sort(lata.begin(), lata.end());
    EXPECT_EQ(lata, (Wiersze{{"2", "2024", ""}, {"2", "2025", "JAJKA I BABKA"}, {"3", "2024", ""}}));
}

}  // namespace
}  // namespace torva::zirezu::testing
