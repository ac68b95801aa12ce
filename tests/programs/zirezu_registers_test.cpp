// The VAT registers through the main menu (items 21 and 22) and the sales
// structure by rate (submenu 2 item 27), over a shop whose documents hold the
// cases that matter: a rate-only correction with a zero total, a correction
// confirmed in the next month, a corrected simplified invoice, documents
// whose amounts are all zero, a document of the year before; purchase
// invoices whose own net is zero, marked or without purchase values.
// Printouts (in the printer's code page: plain letters here) are compared
// whole with the files under tests/data/registers
// (TORVA_UPDATE_GOLDEN=1 writes them); the figures checked besides were
// worked out by hand from the documents below.
#include "tests/programs/zirezu_invoice_fixture.h"

#include "core/decimal.h"
#include "core/print_job.h"
#include "invoicing/purchase_vat_register.h"
#include "invoicing/sales_register.h"
#include "invoicing/sales_structure.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

#include <fstream>
#include <sstream>
#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

void golden(const std::string& name, const std::string& actual) {
    const fs::path p = fs::path(TORVA_TEST_DATA) / "registers" / name;
    if (std::getenv("TORVA_UPDATE_GOLDEN")) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    std::ifstream f(p, std::ios::binary);
    ASSERT_TRUE(f) << "golden file missing: " << p;
    const std::string expected((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(actual, expected) << "differs from " << p;
}

class ZirezuRejestry : public ZirezuFakturyTest {
protected:
    void SetUp() override {
        ZirezuFakturyTest::SetUp();
        sklep_pierwszy({0});
        for (const char* t : {"FAKTURY", "DOWODY"}) {
            fs::remove(sklep_ / (std::string(t) + ".DBF"));
            fs::remove(sklep_ / (std::string(t) + ".CDX"));
            tabela_po_indeksowaniu({}, {1, false, false}, t);
        }
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        drukarka();
        odbiorca({{"KOD", "1"}, {"NAZWA", "JAN KOWALSKI"}, {"ADRES", "12-345 KOLNO 7"}, {"NUMER", "526-025-02-74"}});
        odbiorca({{"KOD", "2"}, {"NAZWA", "ZAKLAD USLUGOWY BETA SPOLKA Z OGRANICZONA ODPOWIEDZIALNOSCIA"},
                  {"ADRES", "00-950 WARSZAWA, DLUGA 15 LOKAL 4 PIETRO 2"}, {"NUMER", "PL5260250274"}});
        // The sales documents.
        faktura({{"CZY_V", "V"}, {"NUMER", "1/26"}, {"DATA", "20260302"}, {"ODBIORCA", "1"}, {"RAZEM", "177.00"},
                 {"KWOTA_22", "100.00"}, {"VAT_22", "23.00"}, {"KWOTA_7", "50.00"}, {"VAT_7", "4.00"},
                 {"DOD_JPK", "X" + std::string(24, ' ') + "X"}});
        faktura({{"CZY_V", "P"}, {"NUMER", "2/26"}, {"DATA", "20260305"}, {"ODBIORCA", "2"}, {"RAZEM", "31.50"},
                 {"KWOTA_3", "20.00"}, {"VAT_3", "1.00"}, {"KWOTA_ZW", "10.00"}, {"POZA_VAT", "0.50"}});
        faktura({{"CZY_V", "U"}, {"DATA", "20260305"}, {"RAZEM", "1235.00"}, {"KWOTA_22", "1000.00"},
                 {"VAT_22", "230.00"}, {"KWOTA_0", "5.00"}});
        faktura({{"CZY_V", "V"}, {"NUMER", "3/26"}, {"DATA", "20260310"}, {"ODBIORCA", "1"}});  // all zero
        // A line moved from 23 % to 8 %: the total stays 0; confirmed on 2 April.
        faktura({{"CZY_V", "K"}, {"NUMER", "K1/26"}, {"DATA", "20260328"}, {"DATA_POT", "20260402"},
                 {"ODBIORCA", "1"}, {"RAZEM", "0.00"}, {"KWOTA_22", "-100.00"}, {"VAT_22", "-23.00"},
                 {"KWOTA_7", "113.89"}, {"VAT_7", "9.11"}});
        // A correction of the simplified invoice 2/26.
        faktura({{"CZY_V", "K"}, {"NUMER", "K2/26"}, {"DATA", "20260315"}, {"ODBIORCA", "2"}, {"KASA", "P"},
                 {"RAZEM", "-12.30"}, {"KWOTA_22", "-10.00"}, {"VAT_22", "-2.30"}});
        faktura({{"CZY_V", "V"}, {"NUMER", "9/25"}, {"DATA", "20251231"}, {"ODBIORCA", "1"}, {"RAZEM", "12.30"},
                 {"KWOTA_22", "10.00"}, {"VAT_22", "2.30"}});
        faktura({{"CZY_V", "K"}, {"NUMER", "K3/26"}, {"DATA", "20260320"}, {"ODBIORCA", "1"}});  // all zero
    }
    void faktura(const Rekord& r) { dopisz(sklep_ / "FAKTURY.DBF", r); }
    void odbiorca(const Rekord& r) { dopisz(dir_ / "ODBIORCA.DBF", r); }
    void dowod(const Rekord& r) { dopisz(sklep_ / "DOWODY.DBF", r); }
    void dostawca(const Rekord& r) { dopisz(dir_ / "DOSTAWCA.DBF", r); }
    std::string plik(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return text::mazovia_to_utf8(std::string(std::istreambuf_iterator<char>(f), {}));
    }
    // The drawing-command file as written (Windows-1250).
    static std::string surowy(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Main item 21 or 22 with the keys given.
    void glowne(int pozycja, const std::string& keys) {
        klawisze().parse(keys);
        wykonaj(menu_glowne(), pozycja);
        EXPECT_TRUE(klawisze().empty()) << keys << "\n" << ekran();
    }
    // The sales register of a period on single sheets without a title page:
    // invoices (1) or corrections (2).
    static std::string sprzedaz(int co, const std::string& od, const std::string& do_) {
        return std::string(co == 2 ? "{Down}" : "") + "{Enter}" + od + do_ + "{Enter}{wait 1}N{wait 1}{Enter}{wait 1}{Enter}";
    }
};

TEST_F(ZirezuRejestry, SalesRegisterInHalves) {
    glowne(21, sprzedaz(1, "20260301", "20260331"));
    const std::string d = wydruk();
    golden("sales_halves.txt", d);
    // Every rule of a half spans its table, the closing "=" one too: as wide
    // as the head's rule above it.
    {
        std::istringstream in(d);
        std::size_t szer = 0;
        int reguly = 0;
        for (std::string l; std::getline(in, l);) {
            const auto p = l.find_first_of("+|");
            if (p == std::string::npos || l.find("-+-", p) == std::string::npos) {
                if (p != std::string::npos && l.compare(p, 2, "+=") == 0) {
                    const std::string r = l.substr(p, l.find_last_of('+') + 1 - p);
                    EXPECT_EQ(r.size(), szer) << r;
                    ++reguly;
                }
                continue;
            }
            szer = l.find_last_of('+') + 1 - p;
        }
        EXPECT_EQ(reguly, 2);
    }
    // Worked out from the three documents of March with amounts:
    // 177.00 + 31.50 + 1235.00; net 10 + 5 + 20 + 50 + 1100, tax 1 + 4 + 253.
    for (const char* t : {"PODATNIK : FIRMA TESTOWA SKLEP PIERWSZY", "REJESTR SPRZEDAZY  (2026.03.01 - 2026.03.31)",
                          "STRONA 1", "F-RA 1/26", "F-RA UP.2/26", "KLIENCI INDYWID.", "177.00", "31.50", "1235.00",
                          "O  G  O  L  E  M", "1443.50", "1100.00", "253.00", "RAZEM NETTO :        1185.00",
                          "RAZEM VAT   :         258.00", "GTU_01,MPP", "JAN KOWALSKI", "526-025-02-74",
                          "ZAKLAD USLUGOWY BETA SPOLKA Z"})
        EXPECT_NE(d.find(t), std::string::npos) << t << "\n" << d;
    EXPECT_EQ(d.find("3/26"), std::string::npos) << "a document whose amounts are all zero";
    EXPECT_EQ(d.find("9/25"), std::string::npos) << "a document of the year before";
    EXPECT_EQ(d.find("K1/26"), std::string::npos) << "corrections have a register of their own";
    // The fourth rate is off: 23, 8 and 5 % only.
    EXPECT_EQ(d.find("4%"), std::string::npos);
    EXPECT_NE(d.find("23%"), std::string::npos);
}

// Single sheets with the title page: its title, the register, the period
// and the firm's name, then the halves, a new-sheet prompt before each sheet.
TEST_F(ZirezuRejestry, TitlePageOnSingleSheets) {
    glowne(21, "{Enter}2026030120260331{Enter}{wait 1}T{wait 1}MARZEC 2026{Enter}{wait 1}{Enter}{wait 1}{Enter}"
               "{wait 1}{Enter}");
    const std::string d = wydruk();
    const auto tytul = d.find("MARZEC 2026");
    ASSERT_NE(tytul, std::string::npos) << d;
    for (const char* t : {"REJESTR SPRZEDAZY", "OKRES OD 2026.03.01 - 2026.03.31", "FIRMA TESTOWA"})
        EXPECT_NE(d.find(t, tytul), std::string::npos) << t << "\n" << d;
    EXPECT_LT(tytul, d.find("PODATNIK : ")) << "the title page comes first";
    EXPECT_NE(d.find("1443.50"), std::string::npos);
}

TEST_F(ZirezuRejestry, CorrectionRegistersByConfirmationMonth) {
    // March: the correction of the simplified invoice; the rate-only one is
    // confirmed in April; the one with no amounts never appears.
    glowne(21, sprzedaz(2, "20260301", "20260331"));
    std::string d = wydruk();
    EXPECT_NE(d.find("REJESTR FAKTUR KORYGUJACYCH  (2026.03.01 - 2026.03.31)"), std::string::npos) << d;
    EXPECT_NE(d.find("F-RA K2/26"), std::string::npos) << d;
    EXPECT_NE(d.find("-12.30"), std::string::npos) << d;
    EXPECT_EQ(d.find("K1/26"), std::string::npos) << d;
    EXPECT_EQ(d.find("K3/26"), std::string::npos) << d;

    fs::remove("LPT.OUT");
    drukarka_w_pliku();
    glowne(21, sprzedaz(2, "20260401", "20260430"));
    d = wydruk();
    golden("corrections_april.txt", d);
    // Its total is 0: it is there, registered on its confirmation date, with
    // its two rates moved.
    for (const char* t : {"F-RA K1/26", "2026.04.02", "-100.00", "-23.00", "113.89", "9.11"})
        EXPECT_NE(d.find(t), std::string::npos) << t << "\n" << d;
}

TEST_F(ZirezuRejestry, PeriodOverTwoYearsAskedAgainAndEmptyPeriod) {
    bool pytane = false;
    klawisze()
        .parse("{Enter}2025120120260131")
        .then([&] { pytane = widac("UWZGLĘDNIĆ OKRES OD"); })
        .parse("{Esc}");
    wykonaj(menu_glowne(), 21);
    EXPECT_TRUE(pytane) << ekran();
    EXPECT_TRUE(klawisze().empty());
    EXPECT_TRUE(wydruk().empty());

    bool brak = false;
    klawisze()
        .parse("{Enter}2026060120260630{wait 1}")
        .then([&] { brak = widac("Brak danych"); })
        .parse("{wait 1}{Enter}");
    wykonaj(menu_glowne(), 21);
    EXPECT_TRUE(brak) << ekran();
    EXPECT_TRUE(wydruk().empty());
}

TEST_F(ZirezuRejestry, YearCopyPreferred) {
    // The year copy holds a document the shop's table does not.
    fs::create_directories(sklep_ / "ROK_2026");
    fs::copy_file(sklep_ / "FAKTURY.DBF", sklep_ / "ROK_2026" / "FAKTURY.DBF");
    fs::copy_file(sklep_ / "FAKTURY.CDX", sklep_ / "ROK_2026" / "FAKTURY.CDX");
    dopisz(sklep_ / "ROK_2026" / "FAKTURY.DBF", {{"CZY_V", "V"}, {"NUMER", "77/26"}, {"DATA", "20260303"},
                                                 {"ODBIORCA", "1"}, {"RAZEM", "1.23"}, {"KWOTA_22", "1.00"},
                                                 {"VAT_22", "0.23"}});
    glowne(21, sprzedaz(1, "20260301", "20260331"));
    EXPECT_NE(wydruk().find("F-RA 77/26"), std::string::npos) << wydruk();

    // Without its index the copy is not taken.
    fs::remove("LPT.OUT");
    drukarka_w_pliku();
    fs::remove(sklep_ / "ROK_2026" / "FAKTURY.CDX");
    glowne(21, sprzedaz(1, "20260301", "20260331"));
    EXPECT_EQ(wydruk().find("77/26"), std::string::npos);
    EXPECT_NE(wydruk().find("F-RA 1/26"), std::string::npos);
}

TEST_F(ZirezuRejestry, SalesRegisterAsWidePages) {
    core::rs().XDOS_WIN = 2;
    core::rs().I_WIERSZY = core::rs().II_WW;
    // The print program's menu (print now), then where the file waits.
    glowne(21, "{Enter}2026030120260331{wait 1}{Enter}{wait 1}{Enter}");
    const fs::path qqq = core::rs().STACJA + ".QQQ";
    ASSERT_TRUE(fs::exists(qqq)) << ekran();
    const std::string d = surowy(qqq);
    golden("sales_wide.txt", d);
    EXPECT_EQ(d.substr(0, 3), "1:\r") << "landscape";
    EXPECT_EQ(d.find("EJECT:"), std::string::npos) << "three rows make one page";
    for (const char* t : {"1443.50", "1100.00", "F-RA UP.2/26", "KLIENCI INDYWID."})
        EXPECT_NE(d.find(t), std::string::npos) << t;
}

class ZirezuRejestrZakupu : public ZirezuRejestry {
protected:
    void SetUp() override {
        ZirezuRejestry::SetUp();
        if (!fs::exists(dir_ / "DOSTAWCA.DBF")) tabele_wspolne({}, {"DOSTAWCA"});
        dostawca({{"SKROT", "HURT"}, {"NAZWA", "HURT"}, {"NAZWAODB", "HURTOWNIA ALFA SP. Z O.O."},
                  {"ADRES", "00-001 WARSZAWA, POLNA 1"}, {"NUMER", "5260250274"}});
        dostawca({{"SKROT", "  ZET"}, {"NAZWA", "ZET"}, {"NAZWAODB", "ZET S.A."}, {"ADRES", "KRAKOW"},
                  {"NUMER", "6760000000"}});
        // Its own 23 % net is 0: the computed 100.00 is printed; the 8 % net is its own 50.00.
        dowod({{"RO", "p"}, {"DATA", "20260305"}, {"DATA_FA", "20260307"}, {"KONTRAHENT", "HURT"}, {"CZY_V", "V"},
               {"NUMER", "FV/1"}, {"ZAKUP_T", "150.00"}, {"KWOTA_22", "100.00"}, {"VAT_22", "23.00"},
               {"KWOTA_7", "49.99"}, {"FAKTURA_7", "50.00"}, {"VAT_7", "4.00"}, {"DOD_JPK", "X"}});
        dowod({{"RO", "p"}, {"DATA", "20260306"}, {"KONTRAHENT", "HURT"}, {"CZY_V", "V"}, {"NUMER", "FV/ZERO"},
               {"KWOTA_22", "1.00"}, {"VAT_22", "0.23"}});  // no purchase values
        dowod({{"RO", "p"}, {"DATA", "20260306"}, {"KONTRAHENT", "HURT"}, {"CZY_V", "V"}, {"NUMER", "FV/STER"},
               {"STER", "*"}, {"ZAKUP_T", "1.00"}, {"KWOTA_22", "1.00"}, {"VAT_22", "0.23"}});
        dowod({{"RO", "p"}, {"DATA", "20260307"}, {"KONTRAHENT", "HURT"}, {"CZY_V", "D"}, {"NUMER", "WZ/1"},
               {"ZAKUP_T", "1.00"}, {"KWOTA_22", "1.00"}, {"VAT_22", "0.23"}});  // a delivery note
        dowod({{"RO", "p"}, {"DATA", "20260320"}, {"KONTRAHENT", "ZET"}, {"CZY_V", "V"}, {"NUMER", "FV/2"},
               {"ZAKUP_O", "6.15"}, {"FAKTURA_22", "5.00"}, {"VAT_22", "1.15"}, {"DOD_JPK", "    X"}});
        dowod({{"RO", "p"}, {"DATA", "20260401"}, {"KONTRAHENT", "HURT"}, {"CZY_V", "V"}, {"NUMER", "FV/APR"},
               {"ZAKUP_T", "1.00"}, {"KWOTA_22", "1.00"}, {"VAT_22", "0.23"}});
    }
};

TEST_F(ZirezuRejestrZakupu, PurchaseRegisterInHalvesAndWide) {
    glowne(22, "2026030120260331{wait 1}{Enter}{wait 1}{Enter}{wait 1}N{wait 1}{Enter}{wait 1}{Enter}");
    const std::string d = wydruk();
    golden("purchase_halves.txt", d);
    // 100.00 + 50.00 + 23.00 + 4.00 and 5.00 + 1.15.
    for (const char* t : {"REJESTR ZAKUPU  ( 2026.03.01 - 2026.03.31 )", "dostawy", "wplywu", "VAT FV/1", "VAT FV/2",
                          "HURTOWNIA ALFA SP. Z O.O.", "00-001 WARSZAWA, POLNA 1", "5260250274", "ZET S.A.",
                          "2026.03.07", "177.00", "6.15", "183.15", "105.00", "24.15", "MPP", "RR",
                          "O  G  O  L  E  M"})
        EXPECT_NE(d.find(t), std::string::npos) << t << "\n" << d;
    for (const char* t : {"FV/ZERO", "FV/STER", "WZ/1", "FV/APR", "49.99"})
        EXPECT_EQ(d.find(t), std::string::npos) << t << "\n" << d;

    core::rs().XDOS_WIN = 2;
    core::rs().I_WIERSZY = core::rs().II_WW;
    glowne(22, "2026030120260331{wait 1}{Enter}{wait 1}{Enter}{wait 1}{Enter}");
    const std::string w = surowy(core::rs().STACJA + ".QQQ");
    golden("purchase_wide.txt", w);
    EXPECT_NE(w.find("183.15"), std::string::npos);
}

// The register's documents are listed before the printout: F8 on FV/1 (MPP
// set) opens the purchase-mark editor, IMP is set beside it, and the list's
// column and DOWODY.DOD_JPK show both; F10 leaves without printing.
TEST_F(ZirezuRejestrZakupu, PurchaseMarksSetFromTheRegistersList) {
    std::string przed, po;
    klawisze()
        .parse("2026030120260331{wait 1}")
        .then([&] { przed = ekran(); })
        .parse("{F8}{Down}{F2}{Enter}{wait 1}")
        .then([&] { po = ekran(); })
        .parse("{F10}");
    wykonaj(menu_glowne(), 22);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_NE(przed.find(" FV/1 "), std::string::npos) << przed;
    EXPECT_NE(przed.find("MPP"), std::string::npos) << przed;
    EXPECT_NE(przed.find("ENTERWydruk rejestru"), std::string::npos) << przed;
    EXPECT_NE(po.find("MPP,IMP"), std::string::npos) << po;
    std::string marks;
    for (const auto& r : rekordy(sklep_ / "DOWODY.DBF"))
        if (r.at("NUMER") == "FV/1") marks = r.at("DOD_JPK");
    EXPECT_EQ(marks, "XX");
    EXPECT_EQ(wydruk().find("REJESTR ZAKUPU"), std::string::npos) << "nothing printed";
}

TEST(RejestrZakupu, KindsAndDateHeading) {
    // The firm VESTRAN registers delivery notes too; the rule is kept in one place.
    struct Case {
        char rodzaj;
        const char* firma;
        bool bierze;
    };
    const Case cases[] = {{'V', "FIRMA", true},        {'D', "FIRMA", false}, {'D', "Vestran sp. j.", true},
                          {'D', "PHU VESTRAN", true}, {'v', "FIRMA", false}, {' ', "VESTRAN", false}};
    for (const auto& c : cases)
        EXPECT_EQ(invoicing::rodzaj_rejestru_zakupu(c.rodzaj, c.firma), c.bierze) << c.rodzaj << " " << c.firma;
    // Up to 2013 the first date is the invoice's.
    const core::TabVatu tab;
    EXPECT_EQ(invoicing::rejestr_zakupu({}, {}, {2013, 12, 1}, {2013, 12, 31}, tab, "").lewe[1].dol, "faktury");
    EXPECT_EQ(invoicing::rejestr_zakupu({}, {}, {2014, 1, 1}, {2014, 1, 31}, tab, "").lewe[1].dol, "dostawy");
}

TEST(RejestrSprzedazy, FourthRateColumnsOnlyWhileEnabled) {
    invoicing::DokumentSprzedazy d;
    d.rodzaj = 'V';
    d.data = {2026, 3, 1};
    d.netto[3] = core::Decimal(1000, 2);
    d.vat[3] = core::Decimal(40, 2);
    core::TabVatu tab;
    tab.stawki = {"23", "8", "5", "4"};
    tab.flaga = false;
    auto r = invoicing::rejestr_sprzedazy({d}, {}, invoicing::RejestrSprzedazy::Faktury, d.data, d.data, tab, "");
    auto ma = [](const invoicing::Rejestr& x, const char* st) {
        for (const auto& k : x.prawe)
            if (k.dol == st) return true;
        return false;
    };
    EXPECT_FALSE(ma(r, "4%"));
    EXPECT_EQ(r.prawe.size(), 11u);  // Lp, outside, exempt, 0 %, three rates' two, the marks
    tab.flaga = true;
    r = invoicing::rejestr_sprzedazy({d}, {}, invoicing::RejestrSprzedazy::Faktury, d.data, d.data, tab, "");
    EXPECT_TRUE(ma(r, "4%"));
    ASSERT_EQ(r.prawe.size(), 13u);
    EXPECT_EQ(core::ALLTRIM(r.wiersze[0].prawe[8]), "10.00");  // the fourth rate between the second and the first
    EXPECT_EQ(core::ALLTRIM(r.wiersze[0].prawe[9]), "0.40");
}

TEST_F(ZirezuRejestry, StructureBothViewsAndPrintout) {
    // The register view: the correction left out; bills and simplified
    // invoices with the invoices.
    bool widziane = false;
    klawisze()
        .parse("2026030120260331{Enter}")
        .then([&] {
            widziane = true;
            EXPECT_TRUE(widac("FAKTURY")) << ekran();
            EXPECT_TRUE(widac("KLIENCI INDYWID.")) << ekran();
            // 23 %: invoices 100.00 / 23.00, individual 1000.00 / 230.00, total 1100.00 / 253.00.
            EXPECT_TRUE(widac(" 23%   │    100.00      23.00│   1000.00     230.00│   1100.00     253.00")) << ekran();
            EXPECT_TRUE(widac(" 5%    │     20.00       1.00│      0.00       0.00│     20.00       1.00")) << ekran();
            EXPECT_TRUE(widac(" ZW    │     10.00           │      0.00           │     10.00")) << ekran();
        })
        .parse("{F5}{wait 1}")
        .parse("{F10}");
    wykonaj(podmenu(2), 27);
    EXPECT_TRUE(widziane);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    const std::string d = wydruk();
    // The printer takes plain letters here.
    EXPECT_NE(d.find("STRUKTURA SPRZEDAZY 2026.03.01 - 2026.03.31"), std::string::npos) << d;
    EXPECT_NE(d.find("SKLEP PIERWSZY"), std::string::npos) << d;
    EXPECT_NE(d.find("1100.00"), std::string::npos) << d;

    // The tax-audit view: the correction of the simplified invoice (23 %:
    // -10.00 / -2.30) moves from the register sales to the simplified
    // invoices; the other correction is not there.
    widziane = false;
    klawisze()
        .parse("2026030120260331{Down}{Enter}")
        .then([&] {
            widziane = true;
            EXPECT_TRUE(widac("SPRZEDAŻ KAS (RO)")) << ekran();
            EXPECT_TRUE(widac("FAKTURY UPROSZCZONE")) << ekran();
            EXPECT_TRUE(widac(" 23%   │   1110.00     255.30│    -10.00      -2.30│   1100.00     253.00")) << ekran();
            EXPECT_TRUE(widac(" 8%    │     50.00       4.00│      0.00       0.00│     50.00       4.00")) << ekran();
        })
        .parse("{F10}");
    wykonaj(podmenu(2), 27);
    EXPECT_TRUE(widziane);
}

// A month in which receipts are invoiced on their own day and on a later day.
// 2026-12-10: one register sells 4277.56 at 23 %, VAT 4277.56 * 23 / 123 =
// 799.869 -> 799.87, net 3477.69; nothing invoiced that day, so the whole day
// is individual sales. 2026-12-15: receipts of the 10th invoiced as 84.59
// (VAT 15.82, net 68.77) and 119.90 (VAT 22.42, net 97.48), both marked FP;
// that day's register sells 500.00 (VAT 93.496 -> 93.50), of which 123.00
// (net 100.00, VAT 23.00) invoiced the same day: individual sales 377.00,
// net 500.00 - 93.50 - 100.00 = 306.50, VAT 93.50 - 23.00 = 70.50.
// Sold in the month 4277.56 + 500.00 = 4777.56, net 3477.69 + 406.50 =
// 3884.19, VAT 799.87 + 93.50 = 893.37: the register, the structure and the
// tax-audit view each give these figures, the FP invoices listed in the
// register with their mark and left out of its totals (84.59 + 119.90 =
// 204.49 beside them).
TEST_F(ZirezuRejestry, ASaleIsCountedOnceWhenItsReceiptsAreInvoicedLater) {
    const std::string fp = std::string(29, ' ') + "X";
    faktura({{"CZY_V", "U"}, {"DATA", "20261210"}, {"RAZEM", "4277.56"}, {"KWOTA_22", "3477.69"}, {"VAT_22", "799.87"}});
    faktura({{"CZY_V", "V"}, {"NUMER", "10/26"}, {"DATA", "20261215"}, {"ODBIORCA", "1"}, {"RAZEM", "84.59"},
             {"KWOTA_22", "68.77"}, {"VAT_22", "15.82"}, {"DOD_JPK", fp}});
    faktura({{"CZY_V", "V"}, {"NUMER", "11/26"}, {"DATA", "20261215"}, {"ODBIORCA", "2"}, {"RAZEM", "119.90"},
             {"KWOTA_22", "97.48"}, {"VAT_22", "22.42"}, {"DOD_JPK", fp}});
    faktura({{"CZY_V", "V"}, {"NUMER", "12/26"}, {"DATA", "20261215"}, {"ODBIORCA", "1"}, {"RAZEM", "123.00"},
             {"KWOTA_22", "100.00"}, {"VAT_22", "23.00"}});
    faktura({{"CZY_V", "U"}, {"DATA", "20261215"}, {"RAZEM", "377.00"}, {"KWOTA_22", "306.50"}, {"VAT_22", "70.50"}});

    glowne(21, sprzedaz(1, "20261201", "20261231"));
    const std::string d = wydruk();
    for (const char* t : {"F-RA 10/26", "F-RA 11/26", "F-RA 12/26", "KLIENCI INDYWID.", "84.59", "119.90", "FP",
                          "4777.56", "RAZEM NETTO :        3884.19", "RAZEM VAT   :         893.37", "POZA SUMAMI: 204.49"})
        EXPECT_NE(d.find(t), std::string::npos) << t << "\n" << d;
    EXPECT_EQ(d.find("4982.05"), std::string::npos) << "the FP invoices added a second time\n" << d;

    // The structure. Register view: invoices 100.00 / 23.00, individual sales
    // 3477.69 + 306.50 = 3784.19 / 799.87 + 70.50 = 870.37. Tax-audit view:
    // every register sale once in "SPRZEDAŻ KAS (RO)", 3884.19 / 893.37.
    const struct {
        const char *klawisze, *wiersz;
    } widoki[] = {
        {"2026120120261231{Enter}", " 23%   │    100.00      23.00│   3784.19     870.37│   3884.19     893.37"},
        {"2026120120261231{Down}{Enter}", " 23%   │   3884.19     893.37│      0.00       0.00│   3884.19     893.37"},
    };
    for (const auto& v : widoki) {
        bool widziane = false;
        klawisze().parse(v.klawisze).then([&] { widziane = widac(v.wiersz); }).parse("{F10}");
        wykonaj(podmenu(2), 27);
        EXPECT_TRUE(widziane) << v.wiersz << "\n" << ekran();
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
