// The report package of a shop for a period (no menu item): each document
// of the period gives its rows by its counterpart, worked out here by hand;
// the archive opens with the password in upper case.
#include "tests/exchange/exchange_fixture.h"

#include "core/date_dialog.h"
#include "core/dates.h"
#include "exchange/report_package.h"
#include "sys/mazovia.h"
#include "sys/zip.h"

namespace torva::exchange::testing {
namespace {

using namespace torva::text::literals;

// Test fixture for the report package of shop 1 over a period. SetUp gives the shop one supplier
// with its report code and two item cards. dokument appends one DOWODY row, and the tests add
// repricings and turnover lines beside it. Each test then calls KOPIUJ_RAPORT. czlonek unpacks the
// resulting VEDUV.QL into a fresh ROZ directory with the password "TULM58" and reads one member
// back as rows.
class ReportPackage : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "SKLEP JEDEN", true, "SKL01", true, "", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        r.POLSKA_TYP = 2;
        // SKROT_2 is the code the export writes as DOSTAWCA on the supplier's rows (H0001 below).
        // The second test's HURT2 has none, and that is what stops its export.
        dopisz("S_1/DOSTAWCA.DBF", {{"SKROT", "HURT1"}, {"SKROT_2", "H0001"}, {"NAZWA", "HURTOWNIA"},
                                   {"NUMER", "1234567890"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "  101"}, {"NAZWA", "CUKIER"}});
        dopisz("S_1/MA1.DBF", {{"KOD", "  102"}, {"NAZWA", "SOL"}});
    }
    // kwoty arrives by value, so the defaults written into it never reach the caller's map.
    void dokument(const char* data, const char* kontrahent, const char* numer, const char* dowod, Pola kwoty = {}) {
        kwoty["DATA"] = data;
        kwoty["KONTRAHENT"] = kontrahent;
        kwoty["NUMER"] = numer;
        kwoty["DOWOD"] = dowod;
        // The count check comes first because operator[] would insert an empty RO. Documents are
        // sales ("r") unless the caller passes "p" for a purchase.
        kwoty["RO"] = kwoty.count("RO") ? kwoty["RO"] : "r";
        dopisz("S_1/DOWODY.DBF", kwoty);
    }
    // The package's member, unpacked with the password as the packing
    // routine set it (upper case).
    std::vector<Pola> czlonek(const char* nazwa, std::initializer_list<const char*> pola) {
        fs::remove_all(dir_ / "ROZ");
        fs::create_directories(dir_ / "ROZ");
        // ROZ is wiped on each call, so a member left by an earlier unpack cannot pass for one of
        // this package.
        sys::zip::unpack_as_written(torva() / "VEDUV.QL", dir_ / "ROZ", "TULM58");
        return rekordy(std::string("ROZ/") + nazwa, pola);
    }
};

TEST_F(ReportPackage, EachDocumentGivesTheRowsOfItsKind) {
    // The W row's DETAL is TOWARY_D plus ROZNICA: 100.00 + 0.50 = 100.50. USLUGI_D 12.00 gives a
    // separate Y row on the same day.
    dokument("20261203", "VEDUV", "1", "  1", {{"TOWARY_D", "100.00"}, {"ROZNICA", "0.50"}, {"USLUGI_D", "12.00"}});
    dokument("20261204", "VEDUV", "2", "  1", {{"TOWARY_D", "80.00"}});
    dokument("20261204", "ZWROT", "3", "  2", {{"TOWARY_D", "5.00"}});
    dokument("20261204", "KAUCJ", "4", "  3", {{"OPAKOW_D", "3.00"}});
    dokument("20261204", "SKUP ", "5", "  4", {{"OPAKOW_D", "1.20"}});
    dokument("20261204", "RABAT", "6", "  5", {{"OPAKOW_D", "0.70"}});
    // The expected DOW list has no row for this NARZU document, nor for the ZM_CE one below.
    dokument("20261204", "NARZU", "7", "  6", {{"TOWARY_D", "9.99"}});
    dokument("20261205", "ZM_CE", "8", "  7");
    dokument("20261205", "HURT1", "FV 11", "  8",
             {{"RO", "p"}, {"ZAKUP_T", "50.00"}, {"VAT_D", "11.50"}, {"TOWARY_D", "70.00"}});
    // 20261231 lies after the period end 20261207, so this row must not appear.
    dokument("20261231", "VEDUV", "9", "  1", {{"TOWARY_D", "1.00"}});  // outside the period
    // The repricing: a whole one (3.333 x 0.50 = 1.6665 -> 1.67) and a
    // partial one to a new card (2 x -1.00).
    dopisz("S_1/PRZECENY.DBF", {{"DATA", "20261205"}, {"KOD", "  101"}, {"ILOSC_S", "3.333"}, {"CENA_S", "2.00"},
                                {"CENA_N", "2.50"}, {"OBROT_D", "  7"}});
    // The partial repricing: 2 x (3.00 - 4.00) = -2.00. Added to the whole one's 1.67, this gives
    // the "*" row's -0.33 under number 8.
    dopisz("S_1/P_CZESC.DBF", {{"DATA", "20261205"}, {"NUMER", "8"}, {"KOD", "  102"}, {"ILOSC", "2"},
                               {"CENA_D", "4.00"}, {"NOWA_CD", "3.00"}});
    dopisz("S_1/OB1.DBF", {{"KOD", "  101"}, {"DATA", "20261205"}, {"RO", "p"}, {"TRESC", "HURT1"}, {"DOWOD", "  8"},
                           {"LP", "0001"}, {"ILOSC", "10"}, {"CENA_Z", "3.00"}, {"CENA_D", "4.00"}, {"VAT", "5"}});
    dopisz("S_1/OB1.DBF", {{"KOD", "  102"}, {"DATA", "20261205"}, {"RO", "p"}, {"TRESC", "HURT1"}, {"DOWOD", "  8"},
                           {"LP", "0002"}, {"ILOSC", "5"}, {"CENA_Z", "4.00"}, {"CENA_D", "6.00"}, {"VAT", "8"}});
    dopisz("S_1/OB1.DBF", {{"KOD", "  101"}, {"DATA", "20261205"}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", "  1"},
                           {"LP", "0001"}, {"ILOSC", "1"}, {"CENA_D", "4.00"}});
    // A non-default work area is selected so the check after the call shows it was restored.
    core::obszary().select(3);
    ASSERT_EQ(KOPIUJ_RAPORT(true, "20261201", "20261207"), WynikRaportu::Gotowe);
    EXPECT_EQ(core::obszary().selected(), 3) << "the caller's work area again";
    EXPECT_EQ(czlonek("VEDUV.DOW", {"RO", "VEDUV", "DATA", "DOSTAWCA", "DOWOD", "DETAL"}),
              (std::vector<Pola>{
                  {{"RO", "W"}, {"VEDUV", "SKL01"}, {"DATA", "20261203"}, {"DOSTAWCA", "--W--"}, {"DOWOD", "RAP.FISKAL"}, {"DETAL", "100.50"}},
                  {{"RO", "Y"}, {"VEDUV", "SKL01"}, {"DATA", "20261203"}, {"DOSTAWCA", "--Y--"}, {"DOWOD", "RAP.SPRZED"}, {"DETAL", "12.00"}},
                  {{"RO", "W"}, {"VEDUV", "SKL01"}, {"DATA", "20261204"}, {"DOSTAWCA", "--W--"}, {"DOWOD", "RAP.FISKAL"}, {"DETAL", "80.00"}},
                  {{"RO", "Z"}, {"VEDUV", "SKL01"}, {"DATA", "20261204"}, {"DOSTAWCA", "--Z--"}, {"DOWOD", "ZWROTY/REK"}, {"DETAL", "5.00"}},
                  {{"RO", "O"}, {"VEDUV", "SKL01"}, {"DATA", "20261204"}, {"DOSTAWCA", "--O--"}, {"DOWOD", "KAUCJE OP."}, {"DETAL", "3.00"}},
                  {{"RO", "S"}, {"VEDUV", "SKL01"}, {"DATA", "20261204"}, {"DOSTAWCA", "--S--"}, {"DOWOD", "SKUP OPAK."}, {"DETAL", "1.20"}},
                  {{"RO", "R"}, {"VEDUV", "SKL01"}, {"DATA", "20261204"}, {"DOSTAWCA", "--R--"}, {"DOWOD", "RABAT"}, {"DETAL", "0.70"}},
                  {{"RO", "p"}, {"VEDUV", "SKL01"}, {"DATA", "20261205"}, {"DOSTAWCA", "H0001"}, {"DOWOD", "FV 11"}, {"DETAL", "70.00"}},
                  {{"RO", "*"}, {"VEDUV", "SKL01"}, {"DATA", "20261205"}, {"DOSTAWCA", "--*--"}, {"DOWOD", "8"}, {"DETAL", "-0.33"}},
              }));
    const auto linie = czlonek("VEDUV.OBR", {"DOSTAWCA", "NUMER", "NAZWA", "RTOWAR", "ILOSC", "CENA_Z", "CENA_D", "VAT",
                                             "ZNAKI", "REKORD"});
    // Rows 7 and 8 are invoice 8's two purchase lines in LP order. Rows 9 and 10 are the repriced
    // cards, the whole repricing first.
    ASSERT_EQ(linie.size(), 11u);
    EXPECT_EQ(linie[0].at("NAZWA"), std::string("SPRZEDAŻ TOWARÓW"_mz));
    EXPECT_EQ(linie[4].at("VAT"), "ZW") << "the packaging rows are exempt";
    EXPECT_EQ(linie[5].at("NAZWA"), std::string("SKUP OPAKOWAŃ"_mz));
    EXPECT_EQ(linie[6].at("NAZWA"), "RABATY W KASACH");
    // NUMER comes from the supplier's NUMER and REKORD from the document's DOWOD "  8". ILOSC is
    // widened to three decimals.
    EXPECT_EQ(linie[7], (Pola{{"DOSTAWCA", "H0001"}, {"NUMER", "1234567890"}, {"NAZWA", "CUKIER"}, {"RTOWAR", "T"},
                              {"ILOSC", "10.000"}, {"CENA_Z", "3.00"}, {"CENA_D", "4.00"}, {"VAT", "5"}, {"ZNAKI", "2"},
                              {"REKORD", "8"}}));
    EXPECT_EQ(linie[8].at("NAZWA"), "SOL");
    EXPECT_EQ(linie[9].at("NAZWA"), "CUKIER") << "the repriced items";
    EXPECT_EQ(linie[10].at("NAZWA"), "SOL");
    EXPECT_EQ(czytaj(torva() / "VEDUV.TXT"), core::data_tekst(*core::STOD("20261201")) + " - " +
                                                 core::data_tekst(*core::STOD("20261207")));
    fs::remove_all(dir_ / "ROZ");
    fs::create_directories(dir_ / "ROZ");
    sys::zip::unpack_as_written(torva() / "VEDUV.QL", dir_ / "ROZ", "TULM58");
    // DATA_KOP.QL holds the period's start and end dates run together, then a 2.
    EXPECT_EQ(czytaj(dir_ / "ROZ" / "DATA_KOP.QL"), "20261201202612072");
    EXPECT_TRUE(fs::exists(dir_ / "ROZ" / "VEDUV.OB1"));
    EXPECT_TRUE(fs::exists(dir_ / "ROZ" / "VEDUV.OB2"));
    // The same password in mixed case is refused, so the password is compared case-sensitively.
    EXPECT_THROW(sys::zip::unpack_as_written(torva() / "VEDUV.QL", dir_ / "ROZ", "Tulm58"), sys::zip::ZipError);
    // The members are built in the shop directory, and none of them may be left there after
    // packing.
    for (const char* p : {"VEDUV.OBR", "VEDUV.DOW", "VEDUV.OB1", "VEDUV.OB2", "DATA_KOP.QL"})
        EXPECT_FALSE(fs::exists(dir_ / "S_1" / p)) << p;
}

TEST_F(ReportPackage, ASupplierWithoutItsReportCodeStopsTheExport) {
    // HURT2 has no SKROT_2, so its purchase document below has no report code to export.
    dopisz("S_1/DOSTAWCA.DBF", {{"SKROT", "HURT2"}, {"NAZWA", "BEZ KODU"}});
    dokument("20261205", "HURT2", "FV 1", "  1", {{"RO", "p"}, {"TOWARY_D", "1.00"}});
    std::string ekran;
    // The screen is copied as the script runs, so the message can be checked after KOPIUJ_RAPORT
    // returns.
    session_->script().then([&] {
        for (int r = 0; r < 25; ++r) ekran += session_->row(r) + "\n";
    });
    session_->script().parse("{Enter}");
    EXPECT_EQ(KOPIUJ_RAPORT(true, "20261201", "20261207"), WynikRaportu::BrakOznaczenia);
    EXPECT_NE(ekran.find("BEZ KODU"), std::string::npos) << ekran;
    EXPECT_NE(ekran.find("Brak oznaczenia stosowanego"), std::string::npos) << ekran;
    // A stopped export leaves neither the archive nor the member it had started.
    EXPECT_FALSE(fs::exists(torva() / "VEDUV.QL"));
    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "VEDUV.DOW"));

    // No documents in the period.
    session_->script().parse("{Enter}");
    // The HURT2 document is still there, but it falls outside this period, so nothing qualifies.
    EXPECT_EQ(KOPIUJ_RAPORT(true, "20270101", "20270107"), WynikRaportu::BrakDanych);
}

}  // namespace
}  // namespace torva::exchange::testing
