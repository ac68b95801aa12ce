// The receipt and issue notes of a registered document, printed to a
// character printer's port file and compared with golden printouts.
#include "purchasing/document_notes.h"

#include "console/keys.h"
#include "core/print_job.h"
#include "core/text_helpers.h"
#include "tests/stock/shop_fixture.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <cstdlib>
#include <fstream>

namespace torva::purchasing::testing {
namespace {

using namespace text::literals;
namespace fs = std::filesystem;
using core::Decimal;

// Compares with a golden file of tests/data/printing; TORVA_UPDATE_GOLDEN=1
// writes the file instead (then look at it before committing).
void golden(const std::string& name, const std::string& actual) {
    // Golden files are found under the TORVA_TEST_DATA root, not the working directory, which the
    // fixture uses for its relative LPT.OUT port file.
    fs::path p = fs::path(TORVA_TEST_DATA) / "printing" / name;
    // Only the variable's presence is tested, so any value, even 0 or empty, rewrites the golden
    // file and skips the comparison.
    if (std::getenv("TORVA_UPDATE_GOLDEN")) {
        // Binary mode keeps the printout's CR LF line ends, form feeds and Mazovia bytes exactly
        // as printed.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << actual;
        return;
    }
    std::ifstream f(p, std::ios::binary);
    // A failed ASSERT in this helper returns only from golden(); the calling test goes on, with
    // the failure recorded.
    ASSERT_TRUE(f) << "golden file missing: " << p;
    std::string expected((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(actual, expected) << "differs from " << p;
}

// A shop fixture with the print state reset, named firm and shop, a port file as printer, and the
// card, turnover, document, repricing, supplier and cost tables opened and stocked.
class DocumentNotesTest : public stock::testing::ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        // reset_druku runs in both SetUp and TearDown, so no print state crosses from one test to
        // the next.
        core::reset_druku();
        auto& r = core::rs();
        r.FIRMA = "SIEC SKLEPOW \"ZIELONY\"";
        r.VEDUV = "SKLEP PRZY RYNKU";
        // The printer port is a plain file, created empty just below, so wydruk() returns only
        // what the current test printed.
        r.DRUKARKA_PORT = "LPT.OUT";
        r._TRYB = 1;
        r.DRUKARKA_TYP = 2;
        // The temporary stream creates or truncates LPT.OUT and closes at the end of the
        // statement.
        std::ofstream("LPT.OUT");
        karty_ = &otworz(store::Home::Shop, "MA{n}");
        obrot_ = &otworz(store::Home::Shop, "OB{n}");
        dowody_ = &otworz(store::Home::Shop, "DOWODY");
        przeceny_ = &otworz(store::Home::Shop, "PRZECENY");
        dostawcy_ = &otworz(store::Home::Root, "DOSTAWCA");
        koszty_ = &otworz(store::Home::Root, "KOSZTY");
        dopisz(*dostawcy_, {{"SKROT", "HURT1"}, {"SKROT_2", "HURT1"}, {"NAZWA", "HURTOWNIA SPOZYWCZA"}});
        // RUCH1 carries the second code PRASA and is the supplier of the press-delivery test.
        dopisz(*dostawcy_, {{"SKROT", "RUCH1"}, {"SKROT_2", "PRASA"}, {"NAZWA", "KOLPORTER PRASY"}});
        karta("00101", "5900000000101", "MLEKO 2% 1L", "SZT", "23", "T", "2.10");
        karta("00102", "5900000000102", "MASLO EXTRA", "SZT", "23", "T", "6.50");
        // SKRZYNKA is the only card of kind O; the issue test expects it printed apart as
        // packaging. The two 977 cards at 8 % serve the press test.
        karta("00103", "5900000000103", "SKRZYNKA", "SZT", "23", "O", "0");
        karta("00104", "977000000104", "GAZETA CODZIENNA", "SZT", "8", "T", "0");
        karta("00105", "977000000105", "TYGODNIK", "SZT", "8", "T", "0");
    }
    void TearDown() override {
        core::reset_druku();
        ShopTest::TearDown();
    }
    void karta(const char* kod, const char* kod_kasa, const char* nazwa, const char* jm, const char* vat,
               const char* rodzaj, const char* cena_stara) {
        dopisz(*karty_, {{"KOD", kod}, {"KOD_KASA", kod_kasa}, {"NAZWA", nazwa}, {"JEDNOSTKA", jm}, {"VAT", vat},
                         {"RODZAJT", rodzaj}, {"CENA_STARA", cena_stara}});
    }
    void wiersz(const char* tresc, const char* ro, const char* kod, const char* ilosc, const char* cena_z,
                const char* cena_d, const char* vat, const char* lp) {
        // Every line is dated 20240314 and belongs to document "  1", the DOWOD value each header
        // below repeats.
        dopisz(*obrot_, {{"KOD", kod}, {"TRESC", tresc}, {"DATA", "20240314"}, {"RO", ro}, {"DOWOD", "  1"},
                         {"ILOSC", ilosc}, {"CENA_Z", cena_z}, {"CENA_D", cena_d}, {"VAT", vat}, {"LP", lp}});
    }
    // The header, left current.
    void naglowek(std::initializer_list<std::pair<const char*, std::string>> pola) {
        dopisz(*dowody_, pola);
        dowody_->go_bottom();
    }
    std::string wydruk() {
        // An empty string means nothing reached the port since SetUp.
        std::ifstream f("LPT.OUT", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    }
    bool drukuj(char rodzaj, const std::string& klawisze_) {
        klawisze().parse(klawisze_);
        // The last key is preset to Enter, so each call starts from the same console state
        // whatever an earlier call left.
        session_->console().set_last_key(console::key::Enter);
        return JEDEN_DOWOD(rodzaj);
    }

    xbase::Table *karty_ = nullptr, *obrot_ = nullptr, *dowody_ = nullptr, *przeceny_ = nullptr,
                 *dostawcy_ = nullptr, *koszty_ = nullptr;
};

// One rate: the summary lists 23 % alone, the difference row, and only the
// summary rows that are not zero; a line repriced by this very delivery takes
// its previous price from the repricing log and is marked "*".
TEST_F(DocumentNotesTest, AReceiptNoteOfOneRate) {
    wiersz("HURT1", "p", "00101", "12", "2.00", "2.99", "23", "   1");
    wiersz("HURT1", "p", "00102", "3.5", "5.10", "7.49", "23", "   2");
    wiersz("HURT1", "p", "00102", "0", "5.10", "7.49", "23", "   3");  // a zero row is left out
    // DATA, OBROT_D and DOSTAWCA match the delivery's date, document and supplier, tying this
    // repricing of card 00101 to this very delivery.
    dopisz(*przeceny_, {{"DATA", "20240314"}, {"KOD", "00101"}, {"CENA_S", "2.79"}, {"OBROT_D", "  1"},
                        {"DOSTAWCA", "HURT1"}});
    // Totals agree with the lines: TOWARY_Z 12×2.00 + 3.5×5.10 = 41.85; TOWARY_D 12×2.99 +
    // 3.5×7.49 = 62.095, about 62.10; VAT_D 62.10×23/123 = 11.61.
    naglowek({{"RO", "p"}, {"DATA", "20240314"}, {"KONTRAHENT", "HURT1"}, {"CZY_V", "V"}, {"NUMER", "FV/77"},
              {"DOWOD", "  1"}, {"DATA_R", "20240315"}, {"ZAKUP_T", "42.00"}, {"TOWARY_Z", "41.85"},
              {"TOWARY_D", "62.10"}, {"VAT_D", "11.61"}, {"FAKTURA_22", "42.00"}});
    ASSERT_TRUE(drukuj('p', "{Enter}{Down}{Enter}"));
    const std::string out = wydruk();
    EXPECT_NE(out.find("Na dowodzie dostawy 23 %"), std::string::npos);
    // No line is at 8 %, so no 8 % row may appear; no kind-O card, so no packaging section.
    EXPECT_EQ(out.find(" 8 % "), std::string::npos);
    EXPECT_EQ(out.find("Opakowania"), std::string::npos);
    golden("note_receipt_one_rate.prn", out);
}

TEST_F(DocumentNotesTest, AnIssueToCostsNamesTheAccountAndPrintsPackagingApart) {
    dopisz(*koszty_, {{"NAZWA", "REPREZENTACJA"}, {"KONTO", "402010"}});
    wiersz("KOSZT", "r", "00102", "1", "5.10", "7.49", "23", "   1");
    // Only the goods line counts in TOWARY_Z (1×5.10); the packaging line's 2×4.00 stays out.
    // VAT_D is 7.49×23/123 = 1.40.
    wiersz("KOSZT", "r", "00103", "2", "4.00", "4.00", "23", "   2");
    naglowek({{"RO", "r"}, {"DATA", "20240314"}, {"KONTRAHENT", "KOSZT"}, {"CZY_V", "D"}, {"NUMER", "RW/3"},
              {"DOWOD", "  1"}, {"KOSZTY", std::string(1, '\x01')}, {"ZAKUP_T", "5.10"}, {"TOWARY_Z", "5.10"}, {"TOWARY_D", "7.49"},
              {"VAT_D", "1.40"}});
    ASSERT_TRUE(drukuj('R', "{Enter}{Enter}"));
    const std::string out = wydruk();
    // The first cost record's account 402010 prints grouped as "402 010" in parentheses, followed
    // by its name.
    EXPECT_NE(out.find("( 402 010     ) - REPREZENTACJA"), std::string::npos);
    golden("note_issue_costs.prn", out);
}

// A press delivery: each title's return on the line of its delivery.
TEST_F(DocumentNotesTest, APressDeliveryWithItsReturns) {
    wiersz("RUCH1", "p", "00104", "20", "2.10", "3.00", "8", "   1");
    // The negative line is GAZETA's return of 5, expected beside its delivery of 20 in the golden
    // printout.
    wiersz("RUCH1", "p", "00104", "-5", "2.10", "3.00", "8", "   2");
    wiersz("RUCH1", "p", "00105", "10", "4.50", "6.20", "8", "   3");
    wiersz("RUCH1", "p", "00105", "0", "0", "0", "8", "   4");
    naglowek({{"RO", "p"}, {"DATA", "20240314"}, {"KONTRAHENT", "RUCH1"}, {"CZY_V", "V"}, {"NUMER", "P/14"},
              {"DOWOD", "  1"}});
    ASSERT_TRUE(drukuj('P', "{Enter}{Down}{Enter}"));
    golden("note_press_delivery.prn", wydruk());
}

// A long note: each page ends with the closing rule, the next one starts
// with the header and the heads again, and the totals follow the last line.
TEST_F(DocumentNotesTest, ALongNoteBreaksIntoPagesWithClosedColumns) {
    // Odd i gives card 00101, even 00102; quantity is i, and LP is padded to four like "   1", so
    // 40 lines overflow one page.
    for (int i = 1; i <= 40; ++i)
        wiersz("HURT1", "p", i % 2 ? "00101" : "00102", std::to_string(i).c_str(), "1.00", "2.00", "23",
               core::pad_left(std::to_string(i), 4).c_str());
    naglowek({{"RO", "p"}, {"DATA", "20240314"}, {"KONTRAHENT", "HURT1"}, {"CZY_V", "V"}, {"NUMER", "FV/80"},
              {"DOWOD", "  1"}});
    ASSERT_TRUE(drukuj('P', "{Enter}{Down}{Enter}"));
    const std::string out = wydruk();
    std::vector<std::string> strony;
    // Pages are split at form feeds; when no feed follows, b becomes the size and the loop ends,
    // since a then passes it.
    for (std::size_t a = 0, b; a < out.size(); a = b + 1) {
        b = out.find('\f', a);
        if (b == std::string::npos) b = out.size();
        // Only segments naming STRONA count as pages, dropping any text before the first or after
        // the last feed.
        if (out.substr(a, b - a).find("STRONA") != std::string::npos) strony.push_back(out.substr(a, b - a));
    }
    ASSERT_GE(strony.size(), 2u);
    // A page's last line is the three-space margin followed by the bottom-left corner in the
    // printer's code page.
    const std::string zamkniecie = "\r\n   " + std::string("└"_mz);
    for (std::size_t i = 0; i + 1 < strony.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string& s = strony[i];
        const std::size_t ostatnia = s.rfind("\r\n   ");
        ASSERT_NE(ostatnia, std::string::npos);
        EXPECT_EQ(s.compare(ostatnia, zamkniecie.size(), zamkniecie), 0) << "the page ends with the closing rule";
        // No page may hold more lines than the first entry of I_WIERSZY allows.
        EXPECT_LE(std::count(s.begin(), s.end(), '\n'), core::rs().I_WIERSZY[0]);
        // Index i is zero-based, so the page after it is printed as STRONA i + 2.
        EXPECT_NE(strony[i + 1].find("STRONA " + std::to_string(i + 2)), std::string::npos);
        EXPECT_NE(strony[i + 1].find(std::string("N A Z W A")), std::string::npos);
    }
    EXPECT_NE(out.find("R A Z E M :"), std::string::npos);
    EXPECT_NE(out.find(std::string("Podpisy osób"_mz)), std::string::npos);
}

// Windows printing: no style asked, box-drawing rules, margin 5, each copy
// from a new page, the file handed over to the print program.
TEST_F(DocumentNotesTest, ThroughWindowsPrintingEachCopyStartsANewPage) {
    core::rs().XDOS_WIN = 2;
    wiersz("HURT1", "p", "00101", "12", "2.00", "2.99", "23", "   1");
    naglowek({{"RO", "p"}, {"DATA", "20240314"}, {"KONTRAHENT", "HURT1"}, {"CZY_V", "R"}, {"NUMER", "R/5"},
              {"DOWOD", "  1"}, {"ZAKUP_T", "24.00"}, {"TOWARY_Z", "24.00"}, {"TOWARY_D", "35.88"}, {"VAT_D", "6.71"}});
    // Two copies; the print program's menu (Enter) after the job.
    ASSERT_TRUE(drukuj('P', "2{wait 1}{Enter}"));
    // The job goes to _TEST1.QQQ for the print program, which is why the port file must stay
    // empty.
    std::ifstream f("_TEST1.QQQ", std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(f)), {});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(wydruk(), "");
    std::size_t strony = 0;
    // The single line fits on one page, so each of the two copies contributes exactly one STRONA
    // 1.
    for (std::size_t p = out.find("STRONA 1"); p != std::string::npos; p = out.find("STRONA 1", p + 1)) ++strony;
    EXPECT_EQ(strony, 2u);
    EXPECT_NE(out.find("\f"), std::string::npos);
    EXPECT_NE(out.find(std::string("RACHUNKU NR R/5")), std::string::npos);
    // Rules start after five spaces here, against three on the port printer.
    EXPECT_NE(out.find("\r\n     " + std::string("┌"_mz)), std::string::npos);
}

TEST_F(DocumentNotesTest, NothingIsPrintedWithoutLinesOrCopies) {
    wiersz("HURT1", "p", "00101", "0", "2.00", "2.99", "23", "   1");
    naglowek({{"RO", "p"}, {"DATA", "20240314"}, {"KONTRAHENT", "HURT1"}, {"NUMER", "FV/78"}, {"DOWOD", "  1"}});
    std::string widziane;
    // Each presented screen is appended, so a message shown only briefly is still caught.
    session_->backend().on_present([&](const console::Screen&) { widziane += ekran(); });
    // The only line has quantity zero, so there is nothing to print and the call returns false.
    EXPECT_FALSE(drukuj('P', ""));
    EXPECT_NE(widziane.find("Brak danych"), std::string::npos);
    wiersz("HURT1", "p", "00101", "1", "2.00", "2.99", "23", "   2");
    // With a printable line added, zero copies still prints nothing.
    EXPECT_FALSE(drukuj('P', "0"));
    EXPECT_EQ(wydruk(), "");
}

TEST(UproszczonyVat, VatInAHundredOfGross) {
    struct Przypadek {
        const char* stawka;
        const char* wynik;
    } przypadki[] = {{"23", "18.70"}, {"8", "7.41"}, {"5", "4.76"}, {"0", "0.00"}};
    // Each expected value is rate/(100 + rate)×100 at two decimals: 23/123 gives 18.699, so 18.70;
    // 8/108 gives 7.41; 5/105 gives 4.76; 0 gives 0.00, padded left to six like str(6, 2).
    for (const auto& p : przypadki)
        EXPECT_EQ(UPROSC_VAT(*Decimal::parse(p.stawka)).str(6, 2), core::pad_left(p.wynik, 6)) << p.stawka;
}

}  // namespace
}  // namespace torva::purchasing::testing
