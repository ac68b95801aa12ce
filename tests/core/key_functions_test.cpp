/*
 * Checks the key functions that tag expressions call. After zarejestruj_funkcje_kluczy,
 * expressions compiled through obszary() evaluate JUSTRIGHT, BEZ_KRESEK and USTAW_ against the
 * fields of one blank record, appended by APPEND_B to F.DBF opened in area 1.
 */
#include "core/key_functions.h"
#include "core/table_access.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using KeyFunctions = testing::TempDirTest;

TEST_F(KeyFunctions, KeysOfTagsComputeThroughTheRegisteredFunctions) {
    zarejestruj_funkcje_kluczy();
    zarejestruj_funkcje_kluczy();  // a second call changes nothing
    auto t = xbase::Table::create("F.DBF", {{"KOD", 'C', 5, 0}, {"NUMER", 'C', 14, 0}, {"CZY_V", 'C', 1, 0}});
    t.table->close();
    ASSERT_TRUE(OTWORZ_DBF("F", true, 1));
    // KOD is 5 wide and NUMER 14, yet BEZ_KRESEK and USTAW_ give 10 characters. USTAW_ with CZY_V
    // "V", or with no second argument, keeps the part after "/" right-aligned; with "P" the text
    // stays as typed, padded on the right.
    struct C { const char* kod; const char* numer; const char* kind; const char* expr; std::string want; } cases[] = {
        {"123", "", "V", "JUSTRIGHT(KOD)", "  123"},
        {"12/3", "", "V", "JUSTRIGHT(KOD)", "12/3 "},
        {"", "", "V", "JUSTRIGHT(KOD)", "     "},  // a blank record gives the key's length
        {"7", "", "V", "JUSTRIGHT(KOD, 3)", "  7"},
        {"", "526-000-12-46", "V", "BEZ_KRESEK(NUMER)", "5260001246"},
        {"", "", "V", "BEZ_KRESEK(NUMER)", "          "},
        {"", "FV/17", "V", "USTAW_(NUMER, CZY_V)", "        17"},
        {"", "FV/17", "P", "USTAW_(NUMER, CZY_V)", "FV/17     "},
        {"", "FV/17", "V", "USTAW_(NUMER)", "        17"},
        {"", "", "U", "USTAW_(NUMER, CZY_V)", "          "},
    };
    xbase::Table* tab = obszary().table();
    ASSERT_TRUE(APPEND_B(1));
    for (auto& c : cases) {
        tab->set_text(0, c.kod);
        tab->set_text(1, c.numer);
        tab->set_text(2, c.kind);
        auto e = obszary().compile(c.expr);
        EXPECT_EQ(obszary().evaluate(e).text, c.want) << c.expr << " on '" << c.kod << c.numer << "'";
    }
    ODBLOK();
    // A number where a field is expected throws, either at compile or at evaluation.
    EXPECT_ANY_THROW(obszary().evaluate(obszary().compile("JUSTRIGHT(1)")));
}

}  // namespace
}  // namespace torva::core
