// The delivery file as its three writers write it, and its way onto a
// medium for an outside recipient.
#include "purchasing/delivery_writer.h"

#include "core/carrier.h"
#include "core/delivery_line.h"
#include "tests/purchasing/delivery_fixture.h"

namespace torva::purchasing::testing {
namespace {

using namespace text::literals;

core::Decimal d_delivery_writer(const char* t) { return *core::Decimal::parse(t); }

TEST(WierszDowodu, TheThreeWritersAsGoldenLines) {
    core::RunState::reset();
    // An issue to an outside recipient: short barcodes left out, the SWW
    // symbol up to 2002, PKWiU after it, prices with two decimals.
    DowodWydania w{"SKL01", "20241231", "RW/12/2024", "R", "ODB01", {}};
    PozycjaWydania p1{"5901234123457", "SWW1", "10.51.11.0", "MLEKO", "T", d_delivery_writer("3.5"), d_delivery_writer("4.99"), "2", "23"};
    PozycjaWydania p2{"12345", "SWW2", "", "SKRZYNKA", "O", d_delivery_writer("10"), d_delivery_writer("0"), "1.5", "ZW"};
    EXPECT_EQ(wiersz_wydania(w, p1),
              "SKL01:20241231:5901234123457:10.51.11.0:MLEKO:T:3.50:4.99::2:23:RW/12/2024:+:R:ODB01:2:\r\n");
    EXPECT_EQ(wiersz_wydania(w, p2), "SKL01:20241231:::SKRZYNKA:O:10.00:0.00::1.5:ZW:RW/12/2024:+:R:ODB01:2:\r\n");
    w.data = "20021231";
    EXPECT_EQ(wiersz_wydania(w, p1),
              "SKL01:20021231:5901234123457:SWW1:MLEKO:T:3.50:4.99::2:23:RW/12/2024:+:R:ODB01:2:\r\n");

    // A sales invoice: the chain's tax number, unit and quantity with three decimals, no retail price.
    core::WierszDowodu f;
    f.nadawca = "7740001454";
    f.data = "20241231";
    f.kod = "5901234123457";
    f.symbol = "10.51.11.0";
    f.nazwa = "MLEKO";
    f.rodzaj = "T";
    f.cena_z = "3.21";
    f.jednostka = "szt";
    f.ilosc = "2.000";
    f.vat = "23";
    f.numer = "SKL01/15";
    f.kierunek = "+";
    f.rodzaj_dowodu = "V";
    f.odbiorca = "SKL02";
    f.strona_kodowa = "2";
    EXPECT_EQ(core::wiersz_dowodu(f),
              "7740001454:20241231:5901234123457:10.51.11.0:MLEKO:T:3.21::szt:2.000:23:SKL01/15:+:V:SKL02:2:\r\n");

    // An e-invoice: field 16 written empty.
    f.pkwiu = "";
    EXPECT_EQ(core::wiersz_dowodu(f),
              "7740001454:20241231:5901234123457:10.51.11.0:MLEKO:T:3.21::szt:2.000:23:SKL01/15:+:V:SKL02:2::\r\n");
}

// A ":" or a line break inside a value would shift every later field.
TEST(WierszDowodu, ColonsAndLineBreaksBecomeBlanks) {
    core::WierszDowodu f;
    f.nazwa = "SOK: JABLKO\r\nX";
    f.numer = "A:1";
    const std::string l = core::wiersz_dowodu(f);
    EXPECT_EQ(l, "::::SOK  JABLKO  X:::::::A 1:::::\r\n");
    EXPECT_EQ(std::count(l.begin(), l.end(), ':'), 16);
}

class DlaOdbiorcy : public DeliveryTest {
protected:
    DowodWydania dowod(const char* odbiorca) {
        return {"SKL01", "20241231", "RW/1", "R", odbiorca,
                {{"5901234123457", "", "10.51.11.0", "MLEKO", "T", d_delivery_writer("3.5"), d_delivery_writer("4.99"), "2", "23"}}};
    }
};

TEST_F(DlaOdbiorcy, TheFileGoesOntoTheChosenMedium) {
    core::rs().DYSKI['A'] = (dir_ / "a").string();
    std::filesystem::create_directories(dir_ / "a");
    bool pytanie = false;
    klawisze()
        .then([&] { pytanie = widac("odbiorcy ( T/N )?"); })
        .parse("T{Enter}")  // the diskette chooser of a station without drives: A
        .parse("{Enter}");  // the medium is in
    EXPECT_TRUE(DOWODY_DLA_ODBIORCY(dowod("ODB01")));
    EXPECT_TRUE(pytanie);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_EQ(czytaj(dir_ / "a" / "DOWODY.TXT"),
              "SKL01:20241231:5901234123457:10.51.11.0:MLEKO:T:3.50:4.99::2:23:RW/1:+:R:ODB01:2:\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "_TEST1.TXT"));
}

TEST_F(DlaOdbiorcy, NothingForAShopOfTheChainOrWithoutT) {
    EXPECT_FALSE(DOWODY_DLA_ODBIORCY(dowod("SKL01")));
    for (const char* k : {"N", "{Esc}", "{F10}"}) {
        klawisze().parse(k);
        EXPECT_FALSE(DOWODY_DLA_ODBIORCY(dowod("ODB01")));
        EXPECT_TRUE(klawisze().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "_TEST1.TXT"));
}

// The medium's chooser: the station's drives, or the diskette chooser when
// it names none; a cancelled choice copies nothing and waits for nothing.
TEST_F(DlaOdbiorcy, MediumChoice) {
    auto& r = core::rs();
    bool dyskietka = false;
    klawisze().then([&] { dyskietka = widac("DO KOPIOWANIA STACJA \"A\""); }).parse("{Enter}");
    EXPECT_EQ(core::WSKAZ_NOSNIK(), "A");
    EXPECT_TRUE(dyskietka);

    r.LITERY_DYSKOW = "AJ";
    r.LISTA_DYSKOW = {"J:\\", "A:\\"};
    bool gdzie = false;
    klawisze().then([&] { gdzie = widac("GDZIE ?") && widac(" DYSK J ") && widac(" DYSK A "); }).parse("{Down}{Enter}");
    EXPECT_EQ(core::WSKAZ_NOSNIK(), "A");
    EXPECT_TRUE(gdzie);

    const std::filesystem::path nowy = dir_ / "nowe.txt";
    plik(nowy, "X:\r\n");
    r.DYSKI['J'] = (dir_ / "j").string();
    widziane_.clear();
    klawisze().parse("{F10}");
    EXPECT_FALSE(core::kopiuj_dowody_na_nosnik(nowy));
    EXPECT_TRUE(klawisze().empty());
    EXPECT_FALSE(widziano("Włóż nośnik"));
}

// The wait for the medium: each ENTER looks again; Esc leaves.
TEST_F(DlaOdbiorcy, WaitForTheMedium) {
    core::rs().DYSKI['B'] = (dir_ / "b").string();
    klawisze().parse("{Enter}").then([&] { std::filesystem::create_directories(dir_ / "b"); }).parse("{Enter}");
    EXPECT_TRUE(core::czekaj_na_nosnik('B'));
    EXPECT_TRUE(klawisze().empty());
    core::rs().DYSKI['D'] = (dir_ / "d").string();
    klawisze().parse("{Enter}{Esc}");
    EXPECT_FALSE(core::czekaj_na_nosnik('D'));
    EXPECT_TRUE(klawisze().empty());
}

// A medium that holds DOWODY.TXT: append (its last line ended first),
// replace, or Esc leaving it as it was.
TEST_F(DlaOdbiorcy, AppendOrReplace) {
    core::rs().DYSKI['A'] = (dir_ / "a").string();
    const auto cel = dir_ / "a" / "DOWODY.TXT";
    plik(dir_ / "nowe.txt", "N1:\r\nN2:\r\n");
    struct Przypadek {
        const char* nazwa;
        const char* klawisze;
        bool wynik;
        const char* po;
    };
    for (const Przypadek& p : {Przypadek{"append", "{Enter}", true, "S1:\r\nS2:\r\nN1:\r\nN2:\r\n"},
                               {"replace", "{Down}{Enter}", true, "N1:\r\nN2:\r\n"},
                               {"Esc", "{Esc}", false, "S1:\r\nS2:"}}) {
        SCOPED_TRACE(p.nazwa);
        plik(cel, "S1:\r\nS2:");
        bool pytanie = false;
        klawisze().then([&] { pytanie = widac("NOŚNIK ZAWIERA DANE") && widac("MODYFIKOWANO DNIA"); }).parse(p.klawisze);
        EXPECT_EQ(core::dowody_na_nosnik(dir_ / "nowe.txt", 'A'), p.wynik);
        EXPECT_TRUE(pytanie);
        EXPECT_EQ(czytaj(cel), p.po);
    }
}

}  // namespace
}  // namespace torva::purchasing::testing
