// The FA (2) document of an invoice: each variant written through
// EFAKTURY_TWORZ_XML, valid under the published schema, and its totals
// checked against its lines.
#include "console/headless.h"
#include "invoicing/einvoice_log.h"
#include "invoicing/einvoice_writer.h"
#include "invoicing/einvoice_xml.h"
#include "tests/invoicing/einvoice_fixture.h"

#include <functional>

namespace torva::invoicing::testing {
namespace {

// Adds to the base fixture a clock fixed at 2024-07-15 10:11:12, the same day as the invoice date
// in faktura(), and a headless console session, so every document gets the same creation time.
class EfakturyDokumentTest : public EfakturyTest {
protected:
    void SetUp() override {
        // The base SetUp runs first, so the clock and session are created inside the private
        // working directory.
        EfakturyTest::SetUp();
        zegar_ = std::make_unique<sys::FrozenClock>(sys::DateTime{{2024, 7, 15}, 10, 11, 12, 0});
        sesja_ = std::make_unique<console::HeadlessSession>();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the session and then the clock are released
        // before the base class restores the old directory and deletes the temporary one.
        sesja_.reset();
        zegar_.reset();
        EfakturyTest::TearDown();
    }
    std::unique_ptr<sys::FrozenClock> zegar_;
    std::unique_ptr<console::HeadlessSession> sesja_;
};

// The part of the document between the opening and the closing tag.
std::string blok(const std::string& xml, const std::string& nazwa) {
    // Only the plain opening tag matches, not one with attributes; the result runs from the
    // opening tag up to, but not including, the closing tag. For "<A><B/></A>" and "A" it gives
    // "<A><B/>", and an empty string when either tag is missing.
    auto a = xml.find("<" + nazwa + ">");
    auto b = xml.find("</" + nazwa + ">");
    if (a == std::string::npos || b == std::string::npos) return {};
    return xml.substr(a, b - a);
}

// Appends one gross-priced line with quantity 1, where price and value both equal wartosc, and
// adds that value to the header total. The rate slots of naglowek are left for the caller. For
// example, the packaging case adds 5.00 to 177.00, which is the P_15 of 182.00 it expects.
void dodaj_linie(WejscieEfaktury& w, const char* vat, const char* wartosc, bool opakowanie = false) {
    PozycjaEfaktury p{"Towar", "", "szt", kw("1.000"), 'D', kw(wartosc), kw(wartosc), vat};
    p.opakowanie = opakowanie;
    w.dane.pozycje.push_back(p);
    w.naglowek.razem += kw(wartosc);
}

struct Przypadek {
    const char* nazwa;
    std::function<void(WejscieEfaktury&)> zmien;
    std::vector<std::string> sa;      // fragments the document holds
    std::vector<std::string> nie_ma;  // fragments it must not hold
};

TEST_F(EfakturyDokumentTest, EveryVariantIsValidAndItsTotalsAgreeWithItsLines) {
    // Each case starts from a fresh faktura() and changes only what its lambda touches; the
    // expected fragments are the UTF-8 text of the written file.
    const Przypadek przypadki[] = {
        {"two rates", [](WejscieEfaktury&) {},
         {"<P_13_1>100.00</P_13_1>", "<P_14_1>23.00</P_14_1>", "<P_13_2>50.00</P_13_2>", "<P_14_2>4.00</P_14_2>",
          "<P_6>2024-07-15</P_6>", "<P_1M>Łódź</P_1M>", "<NIP>5260250274</NIP>", "<NIP>7740001454</NIP>",
          "<TerminPlatnosci>", "<Termin>2024-07-29</Termin>", "<FormaPlatnosci>6</FormaPlatnosci>",
          "<Nazwa>Sklep Żabka   Syn (Spółka)</Nazwa>", "<P_8B>2.000</P_8B>", "<P_9B>61.50</P_9B>",
          "<P_11A>123.00</P_11A>", "<PKWiU>10.61.21.0</PKWiU>", "<Email>biuro@example.pl</Email>"},
         {"<P_13_4>", "<StanPrzed>", "<Podmiot3>", "<Stopka>"}},
        {"packaging", [](WejscieEfaktury& w) { dodaj_linie(w, "0", "5.00", true); },
         {"<P_15>182.00</P_15>"}, {"<P_13_6_1>"}},
        {"fourth rate of 4",
         [](WejscieEfaktury& w) {
             // Slot 3 pairs with stawki[3] == "4". The line's gross value of 10.40 equals 10.00 +
             // 0.40, so the per-rate check in sprawdz_sumy holds.
             w.naglowek.netto[3] = kw("10.00");
             w.naglowek.vat[3] = kw("0.40");
             dodaj_linie(w, "4", "10.40");
         },
         {"<P_13_4>10.00</P_13_4>", "<P_14_4>0.40</P_14_4>", "<P_12>4</P_12>"}, {}},
        {"fourth rate of 7 beside 8",
         [](WejscieEfaktury& w) {
             // A rate of 7 sits beside the 8 of slot 1. The expected P_13_2 of 70.00 = 50.00 +
             // 20.00 and P_14_2 of 5.40 = 4.00 + 1.40 show both slots folded into one total, with
             // no P_13_4.
             w.stawki[3] = "7";
             w.naglowek.netto[3] = kw("20.00");
             w.naglowek.vat[3] = kw("1.40");
             dodaj_linie(w, "7", "21.40");
         },
         {"<P_13_2>70.00</P_13_2>", "<P_14_2>5.40</P_14_2>"}, {"<P_13_4>"}},
        {"correction with the corrected invoice's national number",
         [](WejscieEfaktury& w) {
             // sprawdz_sumy counts StanPrzed lines as negative, so the lines total -123.00 + 61.50
             // = -61.50. That must equal P_13_1 + P_14_1 = -50.00 - 11.50 and P_15. The expected
             // P_8B of 2.000 shows the quantity written without its sign.
             w.naglowek.czy_v = 'K';
             w.naglowek.numer = "K/7";
             w.naglowek.netto = {kw("-50.00"), kw("0"), kw("0"), kw("0")};
             w.naglowek.vat = {kw("-11.50"), kw("0"), kw("0"), kw("0")};
             w.naglowek.razem = kw("-61.50");
             w.dane.pozycje = {{"Towar", "", "kg", kw("-2.000"), 'D', kw("61.50"), kw("-123.00"), "23"},
                               {"Towar", "", "kg", kw("1.000"), 'D', kw("61.50"), kw("61.50"), "23"}};
             w.dane.korekta = KorektaEfaktury{std::string("Zwrot towaru"_mz), {2024, 7, 1}, "AB/100",
                                              "5260250274-20240701-0A1B2C-3D4E5F-6A"};
         },
         {"<RodzajFaktury>KOR</RodzajFaktury>", "<PrzyczynaKorekty>Zwrot towaru</PrzyczynaKorekty>",
          "<DataWystFaKorygowanej>2024-07-01</DataWystFaKorygowanej>", "<NrFaKorygowanej>AB/100</NrFaKorygowanej>",
          "<NrKSeF>1</NrKSeF>", "<NrKSeFFaKorygowanej>5260250274-20240701-0A1B2C-3D4E5F-6A</NrKSeFFaKorygowanej>",
          "<StanPrzed>1</StanPrzed>", "<P_8B>2.000</P_8B>", "<P_15>-61.50</P_15>"},
         {"<NrKSeFN>"}},
        {"correction without a national number",
         [](WejscieEfaktury& w) {
             w.naglowek.czy_v = 'K';
             // An empty national number gives the NrKSeFN flag in place of NrKSeF.
             w.dane.korekta = KorektaEfaktury{"Rabat", {2024, 7, 1}, "AB/100", ""};
         },
         {"<NrKSeFN>1</NrKSeFN>"}, {"<NrKSeF>"}},
        {"recipient from a buyer record",
         [](WejscieEfaktury& w) {
             OdbiorcaEfaktury inny;
             inny.nazwa = "Centrala";
             inny.adres = "ul. Szeroka 1, 00-001 Warszawa";
             // This number must pass nip_poprawny, because sprawdz_sumy checks the check digit of
             // every NIP element in the document.
             inny.numer = "5260250274";
             w.odbiorca_pozycji = inny;
             // Both the buyer and the other party are named in the document, and the buyer keeps
             // its own address.
             w.dane.platnosc.odbiorca = 7;
         },
         {"<Podmiot3>", "<Rola>2</Rola>", "<Nazwa>Centrala</Nazwa>", "<Nazwa>Hurtownia Gęś</Nazwa>",
          "<AdresL1>ul. Długa 5, 00-950 Warszawa</AdresL1>"},
         {}},
        {"recipient from the extra lines",
         [](WejscieEfaktury& w) {
             w.odbiorca.bank = "Magazyn Sp. z o.o.";
             w.odbiorca.inne = std::string("ul. Krótka 2, Kraków"_mz);
             // Without a number the third party gets BrakID.
             w.dane.platnosc.odbiorca = -1;
         },
         {"<Podmiot3>", "<Nazwa>Magazyn Sp. z o.o.</Nazwa>", "<AdresL1>ul. Krótka 2, Kraków</AdresL1>",
          "<BrakID>1</BrakID>"},
         {}},
        {"zero rate, reverse charge",
         [](WejscieEfaktury& w) {
             w.naglowek.kwota_0 = kw("30.00");
             dodaj_linie(w, "0", "30.00");
             // With the "OO" marker the zero-rate total goes to P_13_10 and P_18 is 1, and no
             // P_13_6_x is written.
             w.dane.platnosc.znacznik = "OO";
         },
         {"<P_13_10>30.00</P_13_10>", "<P_18>1</P_18>"}, {"<P_13_6_"}},
        {"zero rate, no VAT_WDT.QL",
         [](WejscieEfaktury& w) {
             w.naglowek.kwota_0 = kw("30.00");
             dodaj_linie(w, "0", "30.00");
         },
         {"<P_13_6_1>30.00</P_13_6_1>", "<P_18>2</P_18>"}, {}},
        {"zero rate, VAT_WDT.QL without 11",
         [](WejscieEfaktury& w) {
             std::ofstream("vat_wdt.ql") << "10";
             w.naglowek.kwota_0 = kw("30.00");
             dodaj_linie(w, "0", "30.00");
         },
         {"<P_13_6_2>30.00</P_13_6_2>"}, {}},
        {"zero rate, VAT_WDT.QL with 11",
         [](WejscieEfaktury& w) {
             std::ofstream("VAT_WDT.QL") << "art 11";
             w.naglowek.kwota_0 = kw("30.00");
             dodaj_linie(w, "0", "30.00");
         },
         {"<P_13_6_3>30.00</P_13_6_3>"}, {}},
        {"exempt lines with their legal basis",
         [](WejscieEfaktury& w) {
             ::setenv("TORVA_KSEF_ZWOLNIENIE", "art. 43 ust. 1 pkt 2 ustawy o VAT - dostawa używanych towarów", 1);
             w.naglowek.kwota_zw = kw("20.00");
             dodaj_linie(w, "ZW", "20.00");
         },
         {"<P_13_7>20.00</P_13_7>", "<P_19>1</P_19>",
          "<P_19A>art. 43 ust. 1 pkt 2 ustawy o VAT - dostawa używanych towarów</P_19A>", "<P_12>zw</P_12>"},
         {"<P_19N>"}},
        {"exempt lines without their legal basis",
         [](WejscieEfaktury& w) {
             w.naglowek.kwota_zw = kw("20.00");
             dodaj_linie(w, "ZW", "20.00");
         },
         {"<P_13_7>20.00</P_13_7>", "<P_19N>1</P_19N>"}, {"<P_19>"}},
        {"receipts of two days",
         [](WejscieEfaktury& w) { w.dane.platnosc.paragony.push_back({"20", {2024, 7, 12}}); },
         {"<P_6_Od>2024-07-12</P_6_Od>", "<P_6_Do>2024-07-15</P_6_Do>", "<WZ>20 "}, {"<P_6>"}},
        {"four extra texts and the registers",
         [](WejscieEfaktury& w) {
             // Only the first three texts are expected as StopkaFaktury, and "Cztery" must not
             // appear.
             w.dane.platnosc.informacje = {"Jeden", "Dwa", "Trzy", "Cztery"};
             w.firma.ekrs = "0000012345";
             w.firma.eregon = "123456785";
         },
         {"<StopkaFaktury>Jeden</StopkaFaktury>", "<StopkaFaktury>Trzy</StopkaFaktury>", "<KRS>0000012345</KRS>",
          "<REGON>123456785</REGON>"},
         {"Cztery", "<BDO>"}},
        {"buyer without a structured address", [](WejscieEfaktury& w) { w.odbiorca.enr_domu.clear(); }, {},
         {"<AdresL1>ul. Długa"}},
        {"GB buyer",
         [](WejscieEfaktury& w) {
             w.odbiorca.numer = "GB 123456789";
             w.odbiorca.adres = "1 High Street, London";
         },
         {"<KodKraju>GB</KodKraju>", "<NrID>123456789</NrID>"}, {"<KodUE>", "<NrVatUE>"}},
        {"empty town", [](WejscieEfaktury& w) { w.miasto = "   "; }, {}, {"<P_1M>"}},
        {"account with dashes and blanks",
         [](WejscieEfaktury& w) {
             // The document keeps the PL prefix and the digits and drops the dashes and blanks.
             w.firma.erach = "PL 61-1090-1014-0000-0712-1981-2874";
             w.firma.ebank = "Bank Polski";
         },
         {"<NrRB>PL61109010140000071219812874</NrRB>", "<NazwaBanku>Bank Polski</NazwaBanku>"}, {}},
        {"unpaid without a due date", [](WejscieEfaktury& w) { w.dane.platnosc.data = {}; }, {},
         {"<TerminPlatnosci>", "<Termin>"}},
        {"paid",
         [](WejscieEfaktury& w) {
             w.dane.platnosc.zaplacono = true;
             w.dane.platnosc.sposob = std::string("gotówka"_mz);
             w.dane.platnosc.data = {2024, 7, 15};
         },
         {"<Zaplacono>1</Zaplacono>", "<DataZaplaty>2024-07-15</DataZaplaty>", "<FormaPlatnosci>1</FormaPlatnosci>"},
         {"<TerminPlatnosci>"}},
        {"net prices",
         [](WejscieEfaktury& w) {
             // With 'Z' the lines carry net P_11, and sprawdz_sumy then compares them with P_13_x
             // alone: 100.00 and 50.00 match the header's net values. A price of 50.00 for 2 kg
             // gives P_9A of 50.00.
             for (auto& p : w.dane.pozycje) p.rodzaj_ceny = 'Z';
             w.dane.pozycje[0].wartosc = kw("100.00");
             w.dane.pozycje[0].cena = kw("50.00");
             w.dane.pozycje[1].wartosc = kw("50.00");
         },
         {"<P_9A>50.00</P_9A>", "<P_11>100.00</P_11>"}, {"<P_11A>"}},
    };
    // All cases share one directory and one process environment, so the rate files and the
    // exemption variable are cleared before each case.
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        std::filesystem::remove("VAT_WDT.QL");
        std::filesystem::remove("vat_wdt.ql");
        ::unsetenv("TORVA_KSEF_ZWOLNIENIE");
        WejscieEfaktury w = faktura();
        c.zmien(w);
        const WynikEfaktury r = EFAKTURY_TWORZ_XML(w, 0);
        ASSERT_TRUE(r.zapisany) << r.blad;
        const std::string xml = czytaj(r.plik);
        // Checks the written file against the FA (2) schema before looking for any fragment.
        TORVA_FA2_WAZNY(r.plik.string());
        const std::string utf8 = xml;
        // The input for firma.nazwa, "Sklep Żabka & Syn <Spółka>", is expected as "Sklep Żabka
        // Syn (Spółka)". The & becomes a blank between the two existing blanks, and the angle
        // brackets become parentheses.
        for (const auto& s : c.sa) EXPECT_NE(utf8.find(s), std::string::npos) << "missing: " << s;
        for (const auto& s : c.nie_ma) EXPECT_EQ(utf8.find(s), std::string::npos) << "present: " << s;
        sprawdz_sumy(xml);
        // These checks are tied to single cases by name, so renaming a case silently skips its
        // check.
        if (std::string(c.nazwa) == "buyer without a structured address") {
            EXPECT_EQ(blok(xml, "Podmiot2").find("<Adres>"), std::string::npos);
        }
        if (std::string(c.nazwa) == "exempt lines without their legal basis") {
            // A refused exemption basis is not an error: the document is written, but the log
            // names the variable that was missing.
            EXPECT_NE(czytaj(plik_logu_efaktur()).find("TORVA_KSEF_ZWOLNIENIE"), std::string::npos);
        }
        // Documents are named from the year, kind and number, so most cases would write to the
        // same path. Removing the file keeps each case's file its own.
        std::filesystem::remove(r.plik);
    }
}

// The layout byte for byte: declaration, one element a line, a tab a level,
// CR LF; the name of the file from the year, the kind and the number.
TEST_F(EfakturyDokumentTest, TheTwoRateInvoiceIsWrittenByteForByte) {
    const WynikEfaktury r = EFAKTURY_TWORZ_XML(faktura(), 0);
    ASSERT_TRUE(r.zapisany);
    // The year comes from 2024-07-15, the kind from 'V', and the number AB/123 appears with its
    // slash as an underscore.
    EXPECT_EQ(std::filesystem::relative(r.plik, dir_), std::filesystem::path("eFAKTURY/2024/V_AB_123.XML"));
    const std::string oczekiwany = czytaj(std::filesystem::path(TORVA_TESTS_DIR) / "golden" / "V_AB_123.XML");
    EXPECT_EQ(czytaj(r.plik), oczekiwany);
}

TEST_F(EfakturyDokumentTest, NothingIsWrittenWhileEinvoicesAreOff) {
    // SetUp creates an empty KSEF_UST.DBF. Without it nothing is written and not even the eFAKTURY
    // directory is created.
    std::filesystem::remove("KSEF_UST.DBF");
    const WynikEfaktury r = EFAKTURY_TWORZ_XML(faktura(), 0);
    EXPECT_FALSE(r.zapisany);
    EXPECT_FALSE(std::filesystem::exists("eFAKTURY"));
}

// A document whose totals would not add up, or that lacks a value the schema
// requires, is not written; the message and the day log name why.
TEST_F(EfakturyDokumentTest, RefusedDocumentsNameTheirValue) {
    struct {
        const char* nazwa;
        std::function<void(WejscieEfaktury&)> zmien;
        std::string w_komunikacie;
    } przypadki[] = {
        {"fourth rate of 12",
         [](WejscieEfaktury& w) {
             // A fourth rate of 12 with amounts in its slot has no total to go to, so the message
             // names "12%".
             w.stawki[3] = "12";
             w.naglowek.netto[3] = kw("10.00");
             w.naglowek.vat[3] = kw("1.20");
         },
         "12%"},
        {"empty seller address", [](WejscieEfaktury& w) { w.firma.adres = "  "; }, "AdresL1"},
        {"empty seller number", [](WejscieEfaktury& w) { w.firma.numer = " - "; }, "NIP"},
    };
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        WejscieEfaktury w = faktura();
        c.zmien(w);
        const WynikEfaktury r = EFAKTURY_TWORZ_XML(w, 0);
        EXPECT_FALSE(r.zapisany);
        EXPECT_NE(r.blad.find(c.w_komunikacie), std::string::npos) << r.blad;
        EXPECT_FALSE(std::filesystem::exists("eFAKTURY/2024/V_AB_123.XML"));
        // The day log holds the exact text of the refusal message.
        EXPECT_NE(czytaj(plik_logu_efaktur()).find(r.blad), std::string::npos);
    }
    // A fourth rate of 12 with nothing in its slot is no obstacle.
    WejscieEfaktury w = faktura();
    // The same rate of 12 with zero amounts in its slot is written.
    w.stawki[3] = "12";
    EXPECT_TRUE(EFAKTURY_TWORZ_XML(w, 0).zapisany);
}

TEST(EfakturyNumerKontrahenta, IdentificationOfTheBuyer) {
    struct {
        const char* numer;
        const char* wynik;
    } przypadki[] = {
        {"DE 123456789", "<KodUE>DE</KodUE>|<NrVatUE>123456789</NrVatUE>|"},
        {"PL5260250274", "<NIP>5260250274</NIP>|"},
        {"PL 526-025-02-74", "<NIP>5260250274</NIP>|"},
        {"GB123456789", "<KodKraju>GB</KodKraju>|<NrID>123456789</NrID>|"},
        {"AB12", "<NIP>AB12</NIP>|"},
        {"QQ123456", "<NrID>QQ123456</NrID>|"},
        {"526-025-02-74", "<NIP>5260250274</NIP>|"},
        {"", "<BrakID>1</BrakID>|"},
    };
    // Each case starts from an empty document and a buyer with only a number. Per this table, DE
    // gives KodUE/NrVatUE, GB gives KodKraju/NrID, a PL prefix and the dashes are dropped for a
    // NIP, "AB12" stays a NIP, and an empty number gives BrakID.
    for (const auto& c : przypadki) {
        DokumentXml x;
        OdbiorcaEfaktury o;
        o.numer = c.numer;
        DODAJ_NIP_KONTRAHENTA(x, o);
        std::string s = x.tekst();
        std::string linie;
        // Each piece before a CR LF is appended with "|" and erased together with its CR LF. Any
        // text after the last CR LF is dropped, so each expected string ends with "|".
        for (std::size_t p = 0; (p = s.find("\r\n")) != std::string::npos; s.erase(0, p + 2)) linie += s.substr(0, p) + "|";
        EXPECT_EQ(linie, c.wynik) << c.numer;
    }
}

TEST(EfakturyFormaPlatnosci, TheFirstWordFoundGivesTheForm) {
    struct {
        std::string sposob;
        const char* wynik;
    } przypadki[] = {
        {std::string("Gotówka"_mz), "<FormaPlatnosci>1</FormaPlatnosci>\r\n"},
        {"karta lub przelew", "<FormaPlatnosci>2</FormaPlatnosci>\r\n"},
        {"Bon towarowy", "<FormaPlatnosci>3</FormaPlatnosci>\r\n"},
        {"czek", "<FormaPlatnosci>4</FormaPlatnosci>\r\n"},
        {"KREDYT KUPIECKI", "<FormaPlatnosci>5</FormaPlatnosci>\r\n"},
        {"przelew 14 dni", "<FormaPlatnosci>6</FormaPlatnosci>\r\n"},
        {"Kompensata", "<PlatnoscInna>1</PlatnoscInna>\r\n<OpisPlatnosci>Kompensata</OpisPlatnosci>\r\n"},
    };
    // "karta lub przelew" gives 2 rather than the 6 of "przelew", and "KREDYT KUPIECKI" gives 5
    // despite its capitals. A word not in the table gives PlatnoscInna with the text as
    // OpisPlatnosci.
    for (const auto& c : przypadki) {
        DokumentXml x;
        EFAKTURY_FORMA_PLATNOSCI(x, c.sposob);
        EXPECT_EQ(x.tekst(), c.wynik) << c.sposob;
    }
}

TEST(EfakturyTeksty, ReplacementsLettersAndNumbers) {
    struct {
        std::string mazovia;
        const char* utf8;
    } przypadki[] = {
        {"A&B", "A B"},
        {"<x>", "(x)"},
        {"  trim  ", "trim"},
        {std::string("ĄąĆćĘęŁłŃńÓóŚśŻżŹź"_mz), "ĄąĆćĘęŁłŃńÓóŚśŻżŹź"},
        {std::string("Ü"_mz), " "},
    };
    // Mazovia input is checked as UTF-8 output: & becomes a blank, angle brackets become
    // parentheses, the ends are trimmed, the Polish letters are kept and the Mazovia Ü becomes a
    // blank.
    for (const auto& c : przypadki) EXPECT_EQ(wartosc_xml(c.mazovia), c.utf8) << c.utf8;
    // By default a number has two decimals; the second flag gives "12" with no decimals, and the
    // third gives three decimals.
    EXPECT_EQ(E_LICZBA(kw("-3.5")), "-3.50");
    EXPECT_EQ(E_LICZBA(kw("12"), true), "12");
    EXPECT_EQ(E_LICZBA(kw("1.5"), false, true), "1.500");
    EXPECT_EQ(BEZ_KRESEK_JPK(" 526-025 02-74 "), "5260250274");
}

// The time of the document's making is written in UTC.
TEST(EfakturyCzas, LocalTimeBecomesUtc) {
    ::setenv("TZ", "Europe/Warsaw", 1);
    ::tzset();
    // This test has no fixture, so it sets the Warsaw zone itself. In July the offset is two
    // hours, so 10:11:12 becomes 08:11:12Z.
    EXPECT_EQ(czas_utc({{2024, 7, 15}, 10, 11, 12, 0}), "2024-07-15T08:11:12Z");
    // In January the offset is one hour, so 00:30 local time moves back across midnight to
    // 2024-01-14T23:30:00Z.
    EXPECT_EQ(czas_utc({{2024, 1, 15}, 0, 30, 0, 0}), "2024-01-14T23:30:00Z");
}

}  // namespace
}  // namespace torva::invoicing::testing
