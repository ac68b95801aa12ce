// The desk tools on the start-up's hot keys: the help page (F1), the
// calendar (Alt+K), the diary (F11, Ctrl+F9) and the calculator (Alt+Ins,
// Ctrl+F8).
#include "tests/programs/zirezu_fixture.h"

#include "console/form.h"
#include "console/keys.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"
#include "sys/files.h"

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
    // The calculator's display between its frame lines, right-aligned.
    static std::string wyswietlacz(std::string_view t) {
        return "│ " + std::string(24 - t.size(), ' ') + std::string(t) + " │";
    }
    // Read by the tree's resolution of names, which ignores a trailing dot.
    static std::string czytaj(const fs::path& p) {
        std::ifstream f(sys::resolve_path(p), std::ios::binary);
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
        bool nazajutrz = false, z_powrotem = false;
        klawisze().key(klawisz).parse("{wait 10}{F4}NOTA DNIA{F4}{F5}STAŁA{F5}{Right}");
        klawisze().then([&] { nazajutrz = widac("SPRAWY NA DZIEŃ 2026.12.14") && widac("STAŁE SPRAWY NA 14-go") && !widac("NOTA DNIA"); });
        klawisze().parse("{Left}").then([&] { z_powrotem = widac("SPRAWY NA DZIEŃ 2026.12.13") && widac("NOTA DNIA") && widac("STAŁA"); });
        klawisze().parse("{Esc}{F12}");
        czekaj();
        EXPECT_TRUE(nazajutrz) << ekran();
        EXPECT_TRUE(z_powrotem) << "the notes kept are shown again on their day";
        EXPECT_NE(czytaj("TERMINY/B_261213.").find("NOTA DNIA"), std::string::npos);
        EXPECT_NE(czytaj("TERMINY/S_13.").find("STA"), std::string::npos);
    }
}

// The calculator's display line: the box opens at row 4, column 48 unless
// xy.mem keeps another place.
TEST_F(ZirezuBiurko, TheCalculatorComputesExactlyInDecimals) {
    struct Przypadek {
        const char* klawisze;
        const char* wyswietlacz;
    } przypadki[] = {
        {"12+3=", "15.00"},
        {"1234567", "1 234 567"},
        {"2,5*4{Enter}", "10.00"},
        {"10/3=", "3.33"},
        {"2/3=", "0.67"},
        {"1/8=", "0.13"},      // half away from zero, not to even
        {"1/3*3=", "0.99"},    // each step is kept to two places
        {"0.1+0.2=", "0.30"},
        {"2+3*4=", "20.00"},   // computed in the order typed
        {"5+=", "10.00"},
        {"5V*3=", "-15.00"},
        {"4*2=V", "-8.00"},
        {"123{Backspace}4", "124"},
        {"1.239", "1.23"},
        {"12345678901234567", "1 234 567 890 123 456"},
        {"7/0=", "DZIELENIE PRZEZ ZERO"},
        {"7/0=C", "0.00"},
        {"7/0=4+1=", "5.00"},
        {"9999999999999999*10=", "PRZEKROCZONY ZAKRES"},
        {"5+4{F10}", "0.00"},
        {"5+4c", "0.00"},
    };
    for (const auto& p : przypadki) {
        std::string wiersz;
        klawisze().parse(std::string("{Alt+Ins}") + p.klawisze).then([&] { wiersz = session_->row(5); });
        klawisze().parse("{Esc}{F12}");
        czekaj();
        EXPECT_NE(wiersz.find(wyswietlacz(p.wyswietlacz)), std::string::npos) << p.klawisze << "\n" << wiersz;
    }
}

TEST_F(ZirezuBiurko, TheCalculatorMovesAndKeepsItsPlace) {
    const std::string pokaz = wyswietlacz("7");
    struct Przypadek {
        const char* ruch;
        int wiersz_wyswietlacza;  // the box's top row + 1
    } przypadki[] = {{"{End}", 17}, {"{Home}", 1}, {"{Down}{Down}", 7}, {"{End}{Up}", 16}};
    for (const auto& p : przypadki) {
        fs::remove("xy.mem");
        std::string wiersz, po_powrocie;
        klawisze().parse(std::string("{Ctrl+F8}") + p.ruch + "7").then([&] { wiersz = session_->row(p.wiersz_wyswietlacza); });
        klawisze().parse("{Esc}{Ctrl+F8}7").then([&] { po_powrocie = session_->row(p.wiersz_wyswietlacza); });
        klawisze().parse("{Esc}{F12}");
        czekaj();
        EXPECT_NE(wiersz.find(pokaz), std::string::npos) << p.ruch << "\n" << ekran();
        EXPECT_NE(po_powrocie.find(pokaz), std::string::npos) << p.ruch << ": the place is kept in xy.mem";
    }
    std::string lewa, prawa;
    fs::remove("xy.mem");
    klawisze().parse("{Alt+Ins}{End}{Ctrl+Left}7").then([&] { lewa = session_->row(17); });
    klawisze().parse("{Ctrl+Right}").then([&] { prawa = session_->row(17); }).parse("{Esc}{F12}");
    czekaj();
    EXPECT_EQ(lewa.rfind("│ " + std::string(23, ' ') + "7 │", 0), 0u) << lewa;
    EXPECT_EQ(prawa.size() - prawa.rfind(pokaz), pokaz.size()) << prawa;
}

// Left with F5 from a numeric field, a positive result is typed into it;
// Esc, a result not above zero or another kind of field leave it as it was.
TEST_F(ZirezuBiurko, TheCalculatorHandsAPositiveResultToANumericField) {
    struct Przypadek {
        const char* klawisze;
        std::int64_t wartosc;  // grosze
    } przypadki[] = {
        {"12*3={F5}", 3600}, {"10/4={F5}", 250}, {"7{F5}", 700}, {"1/8={F5}", 13}, {"5V{F5}", 0}, {"7/0={F5}", 0}, {"12{Esc}", 0},
    };
    for (const auto& p : przypadki) {
        std::int64_t liczba = 0;
        std::string dalej = "   ";  // the typed result fills the field and goes on here
        std::vector<console::Field> pola{console::Field::numeric(20, 10, liczba, 2, "999999.99"),
                                         console::Field::character(21, 10, dalej)};
        klawisze().parse(std::string("{Alt+Ins}") + p.klawisze + "{PgDn}");
        console::read_form(pola);
        EXPECT_EQ(liczba, p.wartosc) << p.klawisze;
    }
    std::string tekst = "     ";
    std::vector<console::Field> pola{console::Field::character(20, 10, tekst)};
    klawisze().parse("{Alt+Ins}12{F5}{PgDn}");
    console::read_form(pola);
    EXPECT_EQ(tekst, "     ");
}

}  // namespace
}  // namespace torva::zirezu::testing
