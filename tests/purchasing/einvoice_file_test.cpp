// A supplier's FA (2) e-invoice: the file check and its conversion into a
// delivery file.
#include "purchasing/einvoice_file.h"

#include "tests/purchasing/delivery_fixture.h"
#include "tests/purchasing/fa2_document.h"

namespace torva::purchasing::testing {
namespace {

using namespace text::literals;

// Fixture for the e-invoice tests: each invoice is written as a file under dir_, and its path is
// passed to the check and the conversion.
class Efaktura : public DeliveryTest {
protected:
    // Writes the text under dir_ with the fixture's plik and returns the full path, so a case can
    // use the name alone or the path.
    std::filesystem::path zapisz(const std::string& nazwa, const std::string& xml) {
        auto p = dir_ / nazwa;
        plik(p, xml);
        return p;
    }
    // Renders the Fa2 with fa2_xml first, so every invoice built here goes through the same header
    // and line layout.
    std::filesystem::path zapisz(const std::string& nazwa, const Fa2& f) { return zapisz(nazwa, fa2_xml(f)); }
};

TEST_F(Efaktura, CheckCodes) {
    Fa2 f;
    f.wiersze = {{"Mleko", "5901234123457"}};
    const std::string dobry = fa2_xml(f);
    // Removes the first occurrence of an exact piece of the good XML, so each case lacks just one
    // header text.
    auto bez = [&](const std::string& tekst) {
        std::string s = dobry;
        s.replace(s.find(tekst), tekst.size(), "");
        return s;
    };
    std::string daleko = dobry;
    // Puts a comment of more than 2000 bytes before the root element, which pushes all header
    // texts past the first 2000 bytes; the case below expects code 3, as if the schema version
    // were absent.
    daleko.insert(daleko.find("<Faktura"), "<!--" + std::string(2100, 'x') + "-->\n");
    std::string zepsuty = dobry;
    // Only the closing tag of the body is damaged, and the header stays intact, so the check
    // passes and only the conversion fails.
    zepsuty.replace(zepsuty.find("</Fa>"), 5, "</Fb>");
    // A directory named like an invoice: the path exists, so the result is not code 1, but it
    // cannot be opened as a file, which gives code 2.
    std::filesystem::create_directories(dir_ / "KATALOG.XML");
    struct Przypadek {
        const char* nazwa;
        std::string plik;
        std::string tresc;  // nothing written when empty
        int kod;
        const char* komunikat;
    };
    const Przypadek przypadki[] = {
        {"a good file", "A.XML", dobry, 0, nullptr},
        {"a good header over a broken body", "B.XML", zepsuty, 0, nullptr},
        {"missing", "BRAK.XML", "", 1, "Brak pliku:"},
        {"cannot be read", "KATALOG.XML", "", 2, "Nie można otworzyć pliku:"},
        {"no schema version", "C.XML", bez(" wersjaSchemy=\"1-0E\""), 3, "Błąd odczytu wersji schemy."},
        {"no form version", "D.XML", bez(" kodSystemowy=\"FA (2)\""), 4, "Błąd odczytu wersji formularza."},
        {"no form code", "E.XML", bez(">FA</KodFormularza>"), 5, "Błąd odczytu kodu formularza."},
        {"the texts beyond the first 2000 bytes", "F.XML", daleko, 3, "Błąd odczytu wersji schemy."},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Cases with empty text write nothing, so BRAK.XML stays absent and KATALOG.XML stays a
        // directory.
        if (!p.tresc.empty()) zapisz(p.plik, p.tresc);
        EXPECT_EQ(SPRAWDZ_EFAKTURE(dir_ / p.plik, false), p.kod);
        // Clears what earlier calls showed, so the message checks below see only what the call
        // with true produced.
        widziane_.clear();
        EXPECT_EQ(SPRAWDZ_EFAKTURE(dir_ / p.plik, true), p.kod);
        if (p.komunikat) {
            EXPECT_TRUE(widziano(p.komunikat)) << widziane_;
            // Codes 3 and above are faults inside the file, and they show the structure message in
            // addition to their own.
            if (p.kod >= 3) {
                EXPECT_TRUE(widziano("Plik ma niepoprawną strukturę"));
            }
        } else {
            EXPECT_TRUE(widziane_.empty());
        }
    }
    // The broken body shows only in the conversion.
    widziane_.clear();
    // B.XML was written in the loop above; a failed conversion must leave no B.TXT behind.
    EXPECT_FALSE(EFAKTURA_NA_DOWODY(dir_ / "B.XML", "SKL01"));
    EXPECT_TRUE(widziano("BŁĘDNE DANE FAKTURY !"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "B.TXT"));
}

// Traces the first line: NIP, P_1 2024-12-31 written as 20241231, Indeks, PKWiU, P_7, T, P_9A
// 3.50, an empty field, P_8A, P_8B 2, P_12 5, P_2, then +, V, the second argument SKL01, and 2,
// ending in CRLF; Chleb's empty code fields stay as empty fields, and 1.5 is kept as written.
TEST_F(Efaktura, ThreeLinesByteForByte) {
    Fa2 f;
    f.wiersze = {{"Mleko 2%", "5901234123457", "10.51.11.0", "szt", "2", "3.50", "5"},
                 {"Chleb", "", "", "szt", "1.5", "4.20", "8"},
                 {"Woda", "5000112637922", "11.07.11.0", "l", "12", "0.99", "23"}};
    auto p = zapisz("FV1.XML", f);
    // Skips the test when the schema or xmllint is absent, so the expected file is only compared
    // for a valid invoice.
    TORVA_FA2_WAZNY(p.string());
    ASSERT_EQ(SPRAWDZ_EFAKTURE(p, false), 0);
    EXPECT_TRUE(EFAKTURA_NA_DOWODY(p, "SKL01"));
    EXPECT_EQ(czytaj(dir_ / "FV1.TXT"),
              "5260250274:20241231:5901234123457:10.51.11.0:Mleko 2%:T:3.50::szt:2:5:FV/1/2024:+:V:SKL01:2::\r\n"
              "5260250274:20241231:::Chleb:T:4.20::szt:1.5:8:FV/1/2024:+:V:SKL01:2::\r\n"
              "5260250274:20241231:5000112637922:11.07.11.0:Woda:T:0.99::l:12:23:FV/1/2024:+:V:SKL01:2::\r\n");
}

TEST_F(Efaktura, NamesInTheStationsCodePage) {
    struct Przypadek {
        const char* nazwa;
        const char* p7;  // as the XML writes it
        std::string wynik;
    };
    const Przypadek przypadki[] = {
        {"Polish letters", "Żółć gęślą jaźń", std::string("Żółć gęślą jaźń"_mz)},
        {"an entity reference", "Ser &amp; masło", std::string("Ser & masło"_mz)},
        {"a letter beyond the Polish ones", "Café", "Caf?"},
        {"a colon, which would end the field", "Sok: jabłkowy", std::string("Sok  jabłkowy"_mz)},
        {"backslash and double quote", "Kawa \\\"Złota\\\"", std::string("Kawa \"Złota\""_mz)},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        Fa2 f;
        f.wiersze = {{c.p7, "5901234123457"}};
        auto p = zapisz("N.XML", f);
        TORVA_FA2_WAZNY(p.string());
        ASSERT_TRUE(EFAKTURA_NA_DOWODY(p, "SKL01"));
        auto pola = czytaj(dir_ / "N.TXT");
        std::size_t a = 0;
        // Steps past four colons (NIP, date, Indeks, PKWiU) to the name field, which ends before
        // ":T:"; a colon in a name turns into a space, so it cannot cut the field short.
        for (int i = 0; i < 4; ++i) a = pola.find(':', a) + 1;
        EXPECT_EQ(pola.substr(a, pola.find(":T:", a) - a), c.wynik);
    }
}

// Elements with a prefix, and a line block far longer than 5000 bytes
// before two more lines: every line is converted.
TEST_F(Efaktura, PrefixAndALongBlock) {
    // The prefix gives every element "fa:" and declares xmlns:fa, so the conversion must match
    // elements by local name.
    Fa2 f;
    f.prefiks = "fa";
    f.wiersze = {{"Pierwszy", "5901234123457"}, {"Drugi", "", "", "szt", "2"}, {"Trzeci", "", "", "szt", "3"}};
    // Puts 6000 spaces inside the first line's block, so the two lines after it come only after
    // that distance.
    f.wiersze[0].odstep = 6000;
    auto p = zapisz("P.XML", f);
    TORVA_FA2_WAZNY(p.string());
    ASSERT_TRUE(EFAKTURA_NA_DOWODY(p, "SKL01"));
    const std::string t = czytaj(dir_ / "P.TXT");
    EXPECT_NE(t.find(":Pierwszy:"), std::string::npos);
    // Drugi takes the defaults for P_9A 1.00 and P_8A szt, and its own P_8B 2.
    EXPECT_NE(t.find(":Drugi:T:1.00::szt:2:"), std::string::npos);
    EXPECT_NE(t.find(":Trzeci:T:1.00::szt:3:"), std::string::npos);
}

// "zw" comes as the system's label "ZW"; "oo" and "np" stay as they are and
// their lines are named to the operator.
TEST_F(Efaktura, RatesWithoutALabel) {
    Fa2 f;
    f.wiersze = {{"A", "", "", "szt", "1", "1.00", "zw"}, {"B", "", "", "szt", "1", "1.00", "oo"},
                 {"C", "", "", "szt", "1", "1.00", "np"}, {"D", "", "", "szt", "1", "1.00", "23"}};
    auto p = zapisz("R.XML", f);
    TORVA_FA2_WAZNY(p.string());
    ASSERT_TRUE(EFAKTURA_NA_DOWODY(p, "SKL01"));
    const std::string t = czytaj(dir_ / "R.TXT");
    EXPECT_NE(t.find(":A:T:1.00::szt:1:ZW:"), std::string::npos) << t;
    EXPECT_NE(t.find(":B:T:1.00::szt:1:oo:"), std::string::npos);
    EXPECT_NE(t.find(":C:T:1.00::szt:1:np:"), std::string::npos);
    EXPECT_TRUE(widziano("w pozycjach: 2 (oo), 3 (np)"));
}

// A file above the bound (50 MB unless TORVA_EFAKTURA_MAKS_MB says less) is
// refused before any parsing, its size in the message: 60 MB of a sparse file
// (nothing in it parses) is 62914560 bytes, 60.0 MB; the bound is inclusive.
TEST_F(Efaktura, AFileAboveTheSizeBoundIsRefusedBeforeParsing) {
    Fa2 f;
    f.wiersze = {{"Mleko", "5901234123457"}};
    const auto duzy = zapisz("DUZY.XML", f);
    // Extends the file to 60 × 1024 × 1024 = 62914560 bytes with zeros, so it would fail to parse
    // if it were ever read.
    std::filesystem::resize_file(duzy, 60u * 1024 * 1024);
    EXPECT_EQ(SPRAWDZ_EFAKTURE(duzy, false), 6);
    widziane_.clear();
    EXPECT_EQ(SPRAWDZ_EFAKTURE(duzy, true), 6);
    EXPECT_TRUE(widziano("ZA DUŻY PLIK: 60.0 MB (MAKS. 50 MB)")) << widziane_;
    // The header reader refuses the oversize file too.
    EXPECT_FALSE(naglowek_efaktury(duzy));
    widziane_.clear();
    EXPECT_FALSE(EFAKTURA_NA_DOWODY(duzy, "SKL01"));
    EXPECT_TRUE(widziano("ZA DUŻY PLIK: 60.0 MB (MAKS. 50 MB)")) << widziane_;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "DUZY.TXT"));

    // A bound of 1 MB: exactly 1 MB passes the size check, one byte more not.
    ::setenv("TORVA_EFAKTURA_MAKS_MB", "1", 1);
    // With the bound at 1 MB: exactly 1048576 bytes passes, so the bound is inclusive.
    std::filesystem::resize_file(duzy, 1024 * 1024);
    EXPECT_FALSE(efaktura_za_duza(duzy));
    std::filesystem::resize_file(duzy, 1024 * 1024 + 1);
    // efaktura_za_duza returns no value within the bound. For 1048577 bytes the test expects 1.1
    // MB, not 1.0 MB, so the shown size is rounded up to a tenth.
    EXPECT_EQ(efaktura_za_duza(duzy).value_or(""), std::string("ZA DUŻY PLIK: 1.1 MB (MAKS. 1 MB)"_mz));
    ::unsetenv("TORVA_EFAKTURA_MAKS_MB");
}

TEST_F(Efaktura, WhatGivesNoFile) {
    Fa2 pusta;
    // With no rows at all, the invoice is still schema-valid, so the refusal below comes from the
    // conversion, not from the schema check.
    auto p = zapisz("PUSTA.XML", pusta);
    TORVA_FA2_WAZNY(p.string());
    // A stale output file from before; the failed conversion is expected to remove it rather than
    // leave old contents.
    plik(dir_ / "PUSTA.TXT", "stary");
    EXPECT_FALSE(EFAKTURA_NA_DOWODY(p, "SKL01"));
    EXPECT_TRUE(widziano("BRAK POZYCJI W PLIKU !"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "PUSTA.TXT"));

    Fa2 bez_nipu;
    // An empty NIP is refused by the conversion as bad invoice data.
    bez_nipu.nip = "";
    bez_nipu.wiersze = {{"A", ""}};
    widziane_.clear();
    EXPECT_FALSE(EFAKTURA_NA_DOWODY(zapisz("BEZNIP.XML", bez_nipu), "SKL01"));
    EXPECT_TRUE(widziano("BŁĘDNE DANE FAKTURY !"));

    widziane_.clear();
    // A missing file gives the conversion's own open error.
    EXPECT_FALSE(EFAKTURA_NA_DOWODY(dir_ / "NIEMA.XML", "SKL01"));
    EXPECT_TRUE(widziano("BŁĄD OTWARCIA PLIKU !"));
}

}  // namespace
}  // namespace torva::purchasing::testing
