// The printout of one stocktaking sheet page and control strip through the
// document printout (kinds "S" and "K"): the copies and style asked, the
// page on a character printer, the strip there and as drawing commands for
// the outside print program, and the shown page numbers.
#include "purchasing/sheet_pages.h"

#include "purchasing/document_notes.h"

#include "tests/stock/shop_fixture.h"

#include "core/print_job.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace torva::purchasing {
namespace {

using namespace torva::text::literals;
namespace fs = std::filesystem;

// Compares with a golden file of tests/data/printing; TORVA_UPDATE_GOLDEN=1
// writes the file instead (then look at it before committing).
void golden(const std::string& name, const std::string& actual) {
    fs::path p = fs::path(TORVA_TEST_DATA) / "printing" / name;
    if (std::getenv("TORVA_UPDATE_GOLDEN")) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    std::ifstream f(p, std::ios::binary);
    ASSERT_TRUE(f) << "golden file missing: " << p;
    std::string expected((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(actual, expected) << "differs from " << p;
}

std::string czytaj(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(NumerRux, CollectedPagesShowTerminalAndPage) {
    const std::pair<const char*, const char*> przypadki[] = {
        {"001\\000012", "1\\12"},  // terminal 1, page 12
        {"012\\000100", "12\\100"},
        {"000\\000000", "0\\0"},
        {"12", "12"},                // typed page: as stored
        {"12        ", "12"},
        {"0A1\\000012", "0A1\\000012"},  // not a collected number
        {"001/000012", "001/000012"},
    };
    for (auto [numer, pokaz] : przypadki) EXPECT_EQ(NUMER_RUX(numer), pokaz) << numer;
}

class StronaSpisu : public stock::testing::ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        core::reset_druku();
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.VEDUV = "SKLEP JEDEN";
        drukarka_ = dir_ / "drukarka.prn";
        std::ofstream(drukarka_).flush();
        r.DRUKARKA_PORT = drukarka_.string();
        xbase::Table& ma = otworz(store::Home::Shop, "MA{n}");
        dopisz(ma, {{"KOD", "    1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO 2%"}, {"JEDNOSTKA", "SZT"},
                    {"RODZAJT", "T"}});
        dopisz(ma, {{"KOD", "    2"}, {"KOD_KASA", "5900000000028"}, {"NAZWA", "BUTELKA ZWROTNA"},
                    {"JEDNOSTKA", "SZT"}, {"RODZAJT", "O"}});
        xbase::Table& km = otworz(store::Home::Shop, "KOMISJE");
        dopisz(km, {{"DATA", "20240310"}, {"STER", "\x01"}, {"NAZWISKO_1", "KOWALSKI"}, {"NAZWISKO_2", "NOWAK"},
                    {"NAZWISKO_3", T("WIŚNIEWSKA"_mz)}});
        xbase::Table& ob = otworz(store::Home::Shop, "OB{n}");
        linia(ob, "    1", "10", "2.00", "3.00", "0001");
        linia(ob, "    1", "0", "2.00", "3.00", "0002");  // a line taken back
        linia(ob, "    2", "5", "0.40", "0.50", "0003");
        core::nowe_obszary();
        // the documents open with the sheet current, as the register leaves them
        xbase::Table& d = otworz(store::Home::Shop, "DOWODY");
        dowod_ = dopisz(d, {{"DATA", "20240310"}, {"RO", "s"}, {"KONTRAHENT", "SPIS "}, {"NUMER", "001\\000012"},
                            {"DOWOD", "  1"}, {"KOSZTY", "\x01"}});
        d.go(dowod_);
    }
    static std::string T(std::string_view v) { return std::string(v); }
    void linia(xbase::Table& ob, const char* kod, const char* ilosc, const char* cz, const char* cd, const char* lp) {
        dopisz(ob, {{"KOD", kod}, {"DATA", "20240310"}, {"RO", "s"}, {"TRESC", "SPIS "}, {"DOWOD", "  1"},
                    {"ILOSC", ilosc}, {"CENA_Z", cz}, {"CENA_D", cd}, {"VAT", "23"}, {"LP", lp}});
    }
    fs::path drukarka_;
    std::uint32_t dowod_ = 0;
};

TEST_F(StronaSpisu, SheetPageOnACharacterPrinter) {
    std::string pytanie, styl;
    klawisze()
        .then([&] { pytanie = ekran(); })
        .parse("1")
        .then([&] { styl = ekran(); })
        .parse("{Down}{Enter}");  // one copy, box rules
    EXPECT_TRUE(JEDEN_DOWOD('S', "20240310"));
    EXPECT_NE(pytanie.find("WYDRUK STRONY SPISU"), std::string::npos) << pytanie;
    EXPECT_NE(pytanie.find("ILE EGZEMPLARZY DRUKOWAĆ"), std::string::npos) << pytanie;
    // The style's own hint, not the copies' one.
    EXPECT_NE(styl.find("ŁADNY WYDRUK"), std::string::npos) << styl;
    EXPECT_NE(styl.find("Wskaż rodzaj wydruku i naciśnij ENTER, F10 - Rezygnacja"), std::string::npos) << styl;
    EXPECT_EQ(styl.find("Wpisz liczbę określającą ilość egzemplarzy"), std::string::npos) << styl;
    const std::string w = czytaj(drukarka_);
    const std::string u = text::mazovia_to_utf8(w);
    EXPECT_NE(u.find("STRONA 1\\12"), std::string::npos) << u;
    EXPECT_NE(u.find("SPIS Z NATURY - 2024.03.10"), std::string::npos);
    EXPECT_NE(u.find("│BUTELKA ZWROTNA               │O│"), std::string::npos) << u;
    golden("sheet_page.prn", w);
}

TEST_F(StronaSpisu, ControlStripOnACharacterPrinterInTwoCopies) {
    klawisze().parse("2{Enter}");  // two copies, plain rules
    EXPECT_TRUE(JEDEN_DOWOD('K', "20240310"));
    const std::string w = czytaj(drukarka_);
    const std::string u = text::mazovia_to_utf8(w);
    EXPECT_NE(u.find("PASEK KONTROLNY - 2024.03.10"), std::string::npos) << u;
    EXPECT_NE(u.find("| 2|     |"), std::string::npos) << "a position taken back prints empty\n" << u;
    EXPECT_NE(u.find("SUMY KONTROLNE"), std::string::npos);
    EXPECT_NE(u.find("WIŚNIEWSKA............................"), std::string::npos) << u;
    EXPECT_NE(u.find("\f"), std::string::npos) << "the second copy on a page of its own";
    golden("control_strip.prn", w);
}

// Nothing is printed when the copies question is answered 0 or left.
TEST_F(StronaSpisu, NoCopiesNothingPrinted) {
    for (const char* k : {"0", "{F10}"}) {
        klawisze().parse(k);
        EXPECT_FALSE(JEDEN_DOWOD('S', "20240310")) << k;
        EXPECT_EQ(czytaj(drukarka_), "") << k;
    }
    // without the question: one fast copy (the F10 above no longer the last key)
    core::SETLASTKEY(0);
    EXPECT_TRUE(JEDEN_DOWOD('S', "20240310", false));
    EXPECT_NE(czytaj(drukarka_).find("|    1|5900000000011|MLEKO 2%"), std::string::npos) << czytaj(drukarka_);
}

TEST_F(StronaSpisu, ControlStripAsDrawingCommands) {
    auto& r = core::rs();
    r.XDOS_WIN = 2;
    fs::create_directories(dir_ / "FONTY");
    std::ofstream(dir_ / "FONTY" / "WYDRUK.EXE") << "x";
    r.KATALOG_FONTY = (dir_ / "FONTY").string();
    std::vector<std::vector<std::string>> uruchomione;
    core::ustaw_uruchamianie([&](const std::vector<std::string>& argv, bool) {
        uruchomione.push_back(argv);
        return 0;
    });
    klawisze().parse("1{Enter}");  // one copy (no style with Windows printing); the print program's menu: print at once
    EXPECT_TRUE(JEDEN_DOWOD('K', "20240310"));
    core::ustaw_uruchamianie({});
    ASSERT_EQ(uruchomione.size(), 1u);
    EXPECT_EQ(uruchomione[0][2], "10");
    const std::string w = czytaj(dir_ / "_TEST1.QQQ");
    EXPECT_EQ(w.substr(0, 4), "0:\r\n");
    EXPECT_NE(w.find("STRONA 1\\12:"), std::string::npos) << w;
    EXPECT_NE(w.find("SUMY KONTROLNE"), std::string::npos);
    // the surnames padded to an even length, then dots to 38
    EXPECT_NE(w.find("KOWALSKI..............................:243:19::8::\r\n"), std::string::npos) << w;
    EXPECT_NE(w.find("NOWAK ................................:243:126::8::\r\n"), std::string::npos) << w;
    EXPECT_NE(w.find(":253:19::8::\r\n"), std::string::npos) << w;
    golden("control_strip_drawing.txt", w);
}

}  // namespace
}  // namespace torva::purchasing
