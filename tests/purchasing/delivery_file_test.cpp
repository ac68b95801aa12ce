// The delivery file as the import reads it, and the names of the supplier
// document tables.
#include "purchasing/delivery_file.h"

#include "core/run_state.h"
#include "sys/mazovia.h"

#include <gtest/gtest.h>

namespace torva::purchasing {
namespace {

using namespace text::literals;

// nazwa_tabeli_dowodow joins the supplier code, padded to five characters, with three characters
// made from the date, and data_tabeli_dowodow reads the date back, so each case checks both
// directions. Blanks, whether padding or inside the code, become the A0 byte: "A B" on 10 June
// 2024 gives A, A0, B, A0, A0 and then C59.
TEST(TabelaDowodow, NameBothWays) {
    const std::string A0 = "\xA0";
    struct Przypadek {
        const char* nazwa;
        const char* skrot;
        const char* data;
        std::string tabela;
    };
    const Przypadek przypadki[] = {
        {"31 December 2024", "ABCDE", "20241231", "ABCDECBU"},
        {"month 10, day 11", "ABCDE", "20241011", "ABCDEC9A"},
        {"first of January", "ABCDE", "20250101", "ABCDED00"},
        {"blanks in the code", "AB", "20241231", "AB" + A0 + A0 + A0 + "CBU"},
        {"blank inside the code", "A B", "20240610", "A" + A0 + "B" + A0 + A0 + "C59"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        auto n = nazwa_tabeli_dowodow(p.skrot, p.data);
        ASSERT_TRUE(n);
        EXPECT_EQ(*n, p.tabela);
        // Round trip: the name just built must give back the original date string.
        EXPECT_EQ(data_tabeli_dowodow(*n), std::string(p.data));
    }
}

// Refused here: an empty date, seven digits, a dash, month 13, 30 February, and an early year.
TEST(TabelaDowodow, DatesThatGiveNoName) {
    // Not a date, and 2004, whose year character would be "/".
    for (const char* d : {"", "2024123", "2024-12-", "20241301", "20240230", "20040105"}) {
        SCOPED_TRACE(d);
        EXPECT_FALSE(nazwa_tabeli_dowodow("ABCDE", d));
    }
    // Five characters with no date part give no date.
    EXPECT_FALSE(data_tabeli_dowodow("ABCDE"));
}

// The name is a file name: a code with a slash made "DOWODY/AB/DE..." a path
// into a directory that is not there.
TEST(TabelaDowodow, CodesAndYearsThatWouldBreakTheFileName) {
    using namespace std::string_literals;
    // The s suffix makes std::string literals, so "AB\0CD" keeps its NUL and all five characters,
    // where a plain char pointer would end after AB. A slash, backslash, tab, NUL and DEL are each
    // refused.
    for (const std::string& k : {"ABCD/"s, "A\\BCD"s, "AB\tCD"s, "AB\0CD"s, "\x7F"s}) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(nazwa_tabeli_dowodow(k, "20241231"));
    }
    // 2049: the year character would be a backslash.
    EXPECT_FALSE(nazwa_tabeli_dowodow("ABCDE", "20490105"));
    // 2050, the year after 2049, is accepted again.
    EXPECT_TRUE(nazwa_tabeli_dowodow("ABCDE", "20500105"));
    // Past the fifth character the code does not count.
    EXPECT_TRUE(nazwa_tabeli_dowodow("ABCDE/", "20241231"));
}

// czytaj_pozycje splits the colon-separated line into a PozycjaDowodu. In the whole line,
// 5901234123457 becomes both kod_pliku and kod, mleko becomes MLEKO, 3.50 and 4.99 are the prices,
// 2 is the quantity, 23 the VAT rate, and skl01 becomes SKL01.
TEST(PlikDowodow, ReaderTakesEachFieldAsTheFileLayoutSays) {
    core::RunState::reset();
    struct Przypadek {
        const char* nazwa;
        std::string wiersz;
        const char* strona;
        // expected
        std::string kod_pliku, kod, pkwiu, nazwa_t, dowod, pelny, vat, odbiorca;
        const char* cena_z;
        const char* cena_d;
        const char* ilosc;
    };
    const std::string iso_z = "\xBF";  // ż in ISO 8859-2
    // The cases show these rules: " 1.250" and " 8" lose their blanks; FV/12/ keeps its slash only
    // in pelny; FV/2024/12/0001/X gives its first ten characters as dowod; a barcode the check
    // refuses stays in kod_pliku but leaves kod empty; and an empty retail price reads as 0.
    const Przypadek przypadki[] = {
        {"whole line", "ABCDE:20241231:5901234123457:10.51.11.0:mleko:T:3.50:4.99:szt:2:23:FV/12/2024:+:V:skl01:2:", "2",
         "5901234123457", "5901234123457", "10.51.11.0", "MLEKO", "FV/12/2024", "FV/12/2024", "23", "SKL01", "3.50",
         "4.99", "2"},
        {"number ending in a slash, last colon missing, retail price empty",
         "ABCDE:20241231::::T:1.5::: 1.250: 8:FV/12/:+:V:SKL01:", "", "", "", "", "", "FV/12", "FV/12/", "8", "SKL01",
         "1.5", "0", "1.250"},
        {"long number: ten characters as the number, the whole kept",
         "ABCDE:20241231::::T:1:::1:ZW:FV/2024/12/0001/X:+:V:SKL01:", "", "", "", "", "", "FV/2024/12", "FV/2024/12/0001/X",
         "ZW", "SKL01", "1", "0", "1"},
        {"field 16 over field 3", "ABCDE:20241231::SWW123:X:T:1::::5::+:V:SKL01::15.11.12.0:", "", "", "", "15.11.12.0",
         "X", "", "", "5", "SKL01", "1", "0", "0"},
        {"a symbol without a point is no PKWiU", "ABCDE:20241231::ABC123:X:T:1::::5:1:+:V:SKL01::", "", "", "", "", "X",
         "1", "1", "5", "SKL01", "1", "0", "0"},
        {"a barcode the check refuses is kept as the file gave it only",
         "ABCDE:20241231: 5901234123458 ::X:T:1::::5:1:+:V:SKL01::", "", "5901234123458", "", "", "X", "1", "1", "5",
         "SKL01", "1", "0", "0"},
        {"six characters pass the check", "ABCDE:20241231:123456::X:T:1::::5:1:+:V:SKL01::", "", "123456", "123456", "",
         "X", "1", "1", "5", "SKL01", "1", "0", "0"},
        {"name from ISO 8859-2, upper case, 30 kept", "ABCDE:20241231:::" + iso_z + "urek bardzo dlugi napis do obciecia:T:1::::5:1:+:V:SKL01:4:",
         "4", "", "", "", std::string("ŻUREK BARDZO DLUGI NAPIS DO OBC"_mz).substr(0, 30), "1", "1", "5", "SKL01", "1",
         "0", "0"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        PozycjaDowodu d = czytaj_pozycje(p.wiersz, p.strona);
        EXPECT_EQ(d.kod_pliku, p.kod_pliku);
        EXPECT_EQ(d.kod, p.kod);
        EXPECT_EQ(d.pkwiu, p.pkwiu);
        EXPECT_EQ(d.nazwa, p.nazwa_t);
        EXPECT_EQ(d.dowod, p.dowod);
        EXPECT_EQ(d.pelny_nr, p.pelny);
        EXPECT_EQ(d.vat, p.vat);
        EXPECT_EQ(d.odbiorca, p.odbiorca);
        EXPECT_EQ(d.cena_z, *core::Decimal::parse(p.cena_z));
        EXPECT_EQ(d.cena_d, *core::Decimal::parse(p.cena_d));
        EXPECT_EQ(d.ilosc, *core::Decimal::parse(p.ilosc));
        // The cases without a quantity are read on, but the line is refused.
        EXPECT_EQ(d.liczby_dobre, std::string(p.ilosc) != "0");
    }
}

TEST(PlikDowodow, NumbersBeyondTheirFieldsAreMarked) {
    // A purchase price of 1234567.00 and a quantity of 123456 are refused, while 999999.99 and
    // -9999.999 still fit.
    EXPECT_FALSE(czytaj_pozycje("A:20241231::::T:1234567.00::::5:1:+:V:SKL01::", "").liczby_dobre);
    EXPECT_FALSE(czytaj_pozycje("A:20241231::::T:1:::123456:5:1:+:V:SKL01::", "").liczby_dobre);
    EXPECT_TRUE(czytaj_pozycje("A:20241231::::T:999999.99:::-9999.999:5:1:+:V:SKL01::", "").liczby_dobre);
}

// A number is the whole field: blanks around it, a sign, a point or a comma.
TEST(PlikDowodow, ANumberIsTheWholeField) {
    // liczba_pliku accepts a comma or a point as separator, trims outer blanks and drops a leading
    // plus and leading zeros: "0012.30" gives 12.30, ".5" gives 0.5 and "12." gives 12. Units,
    // exponents, a second separator, inner blanks, a bare sign or separator, and sixteen digits
    // give nothing.
    const struct {
        const char* pole;
        const char* liczba;  // nullptr: not a number
    } przypadki[] = {
        {"3,50", "3.50"},  {" 2,5 ", "2.5"},   {"-1.250", "-1.250"}, {"+7", "7"},      {"0", "0"},
        {".5", "0.5"},     {"12.", "12"},       {"0012.30", "12.30"}, {"3.5zl", nullptr}, {"1e3", nullptr},
        {"2szt", nullptr}, {"1,2,3", nullptr},  {"1.2.3", nullptr},   {"", nullptr},     {" ", nullptr},
        {"-", nullptr},    {",", nullptr},      {"1 000", nullptr},   {"1234567890123456", nullptr},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.pole);
        const auto l = liczba_pliku(p.pole);
        // A null expectation means the field must not parse. Every other field must equal its
        // parsed decimal.
        if (!p.liczba) {
            EXPECT_FALSE(l.has_value());
            continue;
        }
        ASSERT_TRUE(l.has_value());
        EXPECT_EQ(*l, *core::Decimal::parse(p.liczba));
    }
}

// What a line gives away of its faults: numbers, signs, its date, its length.
TEST(PlikDowodow, FaultsOfALine) {
    const std::string w = "A:20241231::::T:";
    // Letters after the price or a word as the quantity make the numbers bad. An empty quantity
    // does too, while an empty retail price reads as 0.
    EXPECT_FALSE(czytaj_pozycje(w + "3.5zl:::1:5:1:+:V:SKL01::", "").liczby_dobre);
    EXPECT_FALSE(czytaj_pozycje(w + "1:::dwa:5:1:+:V:SKL01::", "").liczby_dobre);
    EXPECT_FALSE(czytaj_pozycje(w + "1::::5:1:+:V:SKL01::", "").liczby_dobre) << "no quantity";
    EXPECT_TRUE(czytaj_pozycje(w + "1:::1:5:1:+:V:SKL01::", "").liczby_dobre) << "no retail price is 0";
    // ujemne is set by a negative purchase price or a negative retail price.
    EXPECT_TRUE(czytaj_pozycje(w + "-1:::1:5:1:+:V:SKL01::", "").ujemne);
    EXPECT_TRUE(czytaj_pozycje(w + "1:-2::1:5:1:+:V:SKL01::", "").ujemne);
    EXPECT_FALSE(czytaj_pozycje(w + "1:::1:5:1:+:V:SKL01::", "").ujemne);
    // Month 13 with day 99, or a seven-digit date, clears data_dobra.
    EXPECT_FALSE(czytaj_pozycje("A:20241399::::T:1:::1:5:1:+:V:SKL01::", "").data_dobra);
    EXPECT_FALSE(czytaj_pozycje("A:2024123::::T:1:::1:5:1:+:V:SKL01::", "").data_dobra);
    // A line of fifteen fields ending at SKL01 counts as full even without the closing colon. One
    // that stops at the quantity, the tenth field, does not.
    EXPECT_FALSE(czytaj_pozycje(w + "1:::1", "").pelny);
    EXPECT_TRUE(czytaj_pozycje(w + "1:::1:5:1:+:V:SKL01", "").pelny);
    // The VAT field is trimmed and upper-cased: " zw" gives ZW.
    EXPECT_EQ(czytaj_pozycje(w + "1:::1: zw:1:+:V:SKL01::", "").vat, "ZW");
}

TEST(PlikDowodow, FieldsOfALine) {
    // Fields are split on colons. Empty fields in the middle stay, one colon at the end adds no
    // field, and an empty line gives no fields.
    EXPECT_EQ(pola_wiersza("a:b::c"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(pola_wiersza("a:b:"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(pola_wiersza("").empty());
}

}  // namespace
}  // namespace torva::purchasing
