// The desk tools on the start-up's hot keys: the help page (F1), the
// calendar (Alt+K) and the diary (F11, Ctrl+F9).
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"

#include <sstream>

namespace torva::zirezu::testing {
namespace {

namespace key = console::key;
namespace fs = std::filesystem;

class ZirezuBiurko : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        klawisze_goraca();
    }
    // A key wait of a screen, which serves the hot keys; the script's last
    // key ends it.
    void czekaj() { console::console().wait_key(-1); }
    static std::string czytaj(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::ostringstream o;
        o << f.rdbuf();
        return o.str();
    }
};

TEST_F(ZirezuBiurko, F1ShowsTheScreensPageAndOffersTheEditorForAMissingOne) {
    std::ofstream("OPIS5.TXT") << "STRONA PIĄTA";
    core::rs().POMOC_NR = 170;
    core::rs().POMOC_TYTUL = " ( 170 )  FUNKCJE SERWISOWE  ";
    bool edytor = false, widok = false;
    klawisze().parse("{F1}").then([&] { edytor = widac("F5 - Rejestracja, ESC - Bez zapisu"); }).parse("KRÓTKI{F5}");
    klawisze().parse("{F1}ZADZWOŃ DO SERWISU{F5}");
    klawisze()
        .parse("{F1}")
        .then([&] { widok = widac("ZADZWOŃ DO SERWISU") && widac("F10 - Powrót") && widac("( 170 ) FUNKCJE SERWISOWE"); })
        .parse("{Esc}{F12}");
    czekaj();
    EXPECT_TRUE(edytor) << ekran();
    EXPECT_TRUE(widok) << ekran();
    EXPECT_TRUE(fs::exists("HELPY/OPIS5.TXT")) << "the loose pages move into HELPY";
    EXPECT_FALSE(fs::exists("OPIS5.TXT"));
    EXPECT_NE(czytaj("HELPY/OPIS170.TXT").find("ZADZWO"), std::string::npos) << "a text of 10 characters or fewer is not kept";

    core::rs().POMOC_NR = 0;
    bool bez_numeru = false;
    klawisze().parse("{F1}{wait 10}").then([&] { bez_numeru = widac("NIEZDEFINIOWANY NR PODPOWIEDZI"); }).parse("{Enter}{F12}");
    czekaj();
    EXPECT_TRUE(bez_numeru) << ekran();
}

TEST_F(ZirezuBiurko, AltKShowsTheMonthsSheetMovedByMonthsAndYears) {
    std::vector<std::string> widoki;
    auto patrz = [&] { widoki.push_back(session_->row(1)); };
    klawisze().parse("{Alt+K}").then(patrz).parse("+").then(patrz).parse("{PgUp}").then(patrz).parse("{Left}{Left}").then(patrz);
    bool naglowek = false;
    klawisze().then([&] { naglowek = widac(" Pon Wto Śro Czw Pią Sob Nie"); }).parse("{Esc}{F12}");
    czekaj();
    ASSERT_EQ(widoki.size(), 4u);
    const char* oczekiwane[] = {"GRUDZIEŃ 2026", "STYCZEŃ 2027", "STYCZEŃ 2026", "LISTOPAD 2025"};
    for (int i = 0; i < 4; ++i) EXPECT_NE(widoki[i].find(oczekiwane[i]), std::string::npos) << widoki[i];
    EXPECT_TRUE(naglowek) << ekran();
}

TEST_F(ZirezuBiurko, TheDiaryKeepsDayAndStandingNotes) {
    for (int klawisz : {key::F11, key::CtrlF9}) {
        fs::remove_all("TERMINY");
        bool nazajutrz = false;
        klawisze().key(klawisz).parse("{wait 10}{F4}NOTA DNIA{F4}{F5}STAŁA{F5}{Right}");
        klawisze().then([&] { nazajutrz = widac("SPRAWY NA DZIEŃ 2026.12.14") && widac("STAŁE SPRAWY NA 14-go") && !widac("NOTA DNIA"); });
        klawisze().parse("{Esc}{F12}");
        czekaj();
        EXPECT_TRUE(nazajutrz) << ekran();
        EXPECT_NE(czytaj("TERMINY/B_261213.").find("NOTA DNIA"), std::string::npos);
        EXPECT_NE(czytaj("TERMINY/S_13.").find("STA"), std::string::npos);
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
