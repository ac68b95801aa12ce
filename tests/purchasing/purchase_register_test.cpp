// The entry of a purchase invoice into the sibling invoicing system's purchase
// register, over a sibling directory made by sim/siblings.
#include "purchasing/purchase_register.h"

#include "core/seals.h"
#include "sim/siblings/invoicing_system.h"
#include "tests/purchasing/delivery_fixture.h"

namespace torva::purchasing::testing {
namespace {

using core::Decimal;

class PurchaseRegisterTest : public DeliveryTest {
protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        core::rs().DO_FAKTUR = "FAKTURY";
        core::rs().NAZWISKO_OPERATORA = "JAN KOWALSKI";
        system_.operatorzy = {"ANNA NOWAK", "JAN KOWALSKI"};
        sim::DostawcaFaktur d;
        d.konto = "201 000 017";
        d.nip = "1234563218";
        d.nazwa = "HURTOWNIA SPOZYWCZA";
        d.adres = "RADOM, PRZEMYSLOWA 1";
        d.banki[0] = {"PKO BP", "12 1020 0000 0000 0000 0000 0001"};
        system_.dostawcy = {d};
    }
    void utworz() { sim::utworz_system_faktur(dir_ / "FAKTURY", system_); }

    // The own supplier HURT1 with an account and a tax number.
    void wlasny(const char* konto, const char* nip) {
        dopisz(dir_ / "DOSTAWCA.DBF", {{"SKROT", "HURT1"}, {"SKROT_2", "HURT1"}, {"NAZWA", "HURTOWNIA"},
                                       {"KONTO", konto}, {"NUMER", nip}});
    }

    // 100.00 at the first rate, 50.00 at the third, 10.00 at the fourth.
    static AnalizaVat analiza() {
        AnalizaVat a;
        a.netto[kVat1] = Decimal(10000, 2);
        a.netto[kVat3] = Decimal(5000, 2);
        a.netto[kVat4] = Decimal(1000, 2);
        return a;
    }
    static DokumentZakupu dokument(const char* data = "20241104") {
        DokumentZakupu d;
        d.numer = "FV/123";
        d.pelny_nr = "FV/123/2024/HURT";
        d.data = data;
        d.dostawca = "HURT1";
        return d;
    }
    void wpisz(const std::string& klawisze_, AnalizaVat a = analiza(), bool pytaj = true, const char* data = "20241104") {
        klawisze().parse(klawisze_);
        LaczeFaktur l = SPRAWDZ_FAKTURY().lacze;
        ASSERT_TRUE(l.aktywne()) << ekran();
        try {
            REJESTRUJ_ZAKUP(l, a, dokument(data), pytaj);
        } catch (const std::exception& e) {
            FAIL() << e.what() << "\n" << widziane_.substr(widziane_.size() > 4000 ? widziane_.size() - 4000 : 0);
        }
        EXPECT_TRUE(klawisze().empty()) << ekran();
        ostatnia_ = a;
    }
    std::vector<std::string> rejestr(std::vector<const char*> pola) { return rekordy(dir_ / "FAKTURY/FAKTURY.DBF", pola); }

    // Kind (VAT invoice highlighted), issue date, receipt date, gross, due date, days, payment,
    // the VAT window, the register and the outlet: each accepted as offered.
    static constexpr const char* kWszystkoJakJest = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{Enter}{Enter}";

    sim::SystemFaktur system_;
    AnalizaVat ostatnia_;
};

TEST_F(PurchaseRegisterTest, AnInvoiceIsEnteredWithItsRatesSealAndFirstDailyPosition) {
    system_.placowki = {"SKLEP GLOWNY", "FILIA"};
    utworz();
    wlasny("201 000 017", "");
    wpisz(kWszystkoJakJest);
    // 23 % of 100.00, 5 % of 50.00 in the third rate's fields, 4 % of 10.00 in the fourth's.
    ASSERT_EQ(rejestr({"KONTO", "DATA", "WPLYW", "KWOTA", "DO_ZAPLATY", "NUMER", "RODZAJ", "SPOSOB", "VAT_22", "V_22",
                       "VAT_17", "V_17", "VAT_12", "V_12", "VAT_7", "POZYCJA", "DATA_OPER", "DOKUMENT", "PELNY_NR",
                       "BANK_NR", "PODZIEL_P"}),
              std::vector<std::string>{"201 000 017|20241104|20241104|185.90|185.90|FV/123|T|P|100.00|23.00|50.00|2.50|"
                                       "10.00|0.40|0.00|1|20241104|M|FV/123/2024/HURT||"});
    auto t = xbase::Table::open(dir_ / "FAKTURY/FAKTURY.DBF", {true, true, false}).table;
    t->go_top();
    EXPECT_EQ(t->text(t->field_or_throw("FF")),
              core::F_F(t->text(t->field_or_throw("KONTO")), t->text(t->field_or_throw("DATA")),
                        t->text(t->field_or_throw("KWOTA")), t->text(t->field_or_throw("NUMER"))));
    EXPECT_EQ(t->text(t->field_or_throw("STER2")), std::string(1, '\x02'));  // the second operator's record
    EXPECT_EQ(t->text(t->field_or_throw("PLACOWKA")), std::string(1, '\x01'));
    EXPECT_EQ(t->text(t->field_or_throw("POZYCJA")), "   1");
    EXPECT_EQ(ostatnia_.vat[kVat3], Decimal(250, 2));
    EXPECT_TRUE(widziano("Nr pozycji w rejestrze dziennym"));
}

TEST_F(PurchaseRegisterTest, ADeliveryNoteOrAnEscapeAtTheKindEntersNothing) {
    utworz();
    wlasny("201 000 017", "");
    wpisz("{Up}{Enter}");
    wpisz("{Esc}");
    EXPECT_TRUE(rejestr({"NUMER"}).empty());
}

TEST_F(PurchaseRegisterTest, TheSameInvoiceAgainIsAskedAboutFirst) {
    utworz();
    wlasny("201 000 017", "");
    wpisz(kWszystkoJakJest);
    // N at the question leaves the dialog: the register keeps one entry.
    wpisz("{Enter}{Enter}N");
    ASSERT_EQ(rejestr({"NUMER", "POZYCJA"}), std::vector<std::string>{"FV/123|1"});
    EXPECT_TRUE(widziano("Próba powtórnej rejestracji"));
    // T enters it again, at the next daily position.
    wpisz("{Enter}{Enter}T{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{Enter}");
    EXPECT_EQ(rejestr({"NUMER", "POZYCJA"}), (std::vector<std::string>{"FV/123|1", "FV/123|2"}));
}

TEST_F(PurchaseRegisterTest, TheDueDateMovesPastWeekendsAndHolidays) {
    utworz();
    wlasny("201 000 017", "");
    struct Przypadek {
        const char* nazwa;
        const char* wystawienie;
        const char* dni;
        const char* termin;
    } przypadki[] = {
        {"Friday plus one day is Monday", "20241108", "1", "20241112"},  // Monday 11 November is a holiday
        {"Friday plus one day, no holiday", "20241115", "1", "20241118"},
        {"a working day stays", "20241104", "2", "20241106"},
        {"Saturday itself with no days", "20241109", "0", "20241112"},
        {"Christmas", "20241223", "2", "20241227"},
    };
    int n = 0;
    for (const auto& p : przypadki) {
        // The issue date typed, receipt date, gross, no due date, the days typed.
        wpisz(std::string("{Enter}") + p.wystawienie + "{Enter}{Enter}{Enter}" + p.dni + "{Enter}{Enter}{F12}{Enter}");
        auto r = rejestr({"DATA", "TERMIN"});
        ASSERT_EQ(r.size(), static_cast<std::size_t>(++n)) << p.nazwa;
        EXPECT_EQ(r.back(), std::string(p.wystawienie) + "|" + p.termin) << p.nazwa;
    }
}

TEST_F(PurchaseRegisterTest, ATypedDueDateSetsTheDaysAndDatesMoveWithPlusAndMinus) {
    system_.sposob = "1";
    utworz();
    wlasny("201 000 017", "");
    // Issue date one day back with "-", receipt date two days on with "+", a due date typed.
    wpisz("{Enter}-{Enter}++{Enter}{Enter}20241120{Enter}{Enter}{F12}{Enter}");
    EXPECT_EQ(rejestr({"DATA", "WPLYW", "TERMIN"}), std::vector<std::string>{"20241103|20241106|20241120"});
}

TEST_F(PurchaseRegisterTest, AReceiptDateBeforeTheIssueDateIsRefused) {
    utworz();
    wlasny("201 000 017", "");
    // The receipt date typed a day early: refused (a key closes the message), then corrected.
    wpisz("{Enter}{Enter}20241103{wait 1}{Enter}{Home}20241105{Enter}{Enter}{Enter}{Enter}{F12}{Enter}");
    EXPECT_TRUE(widziano("Data wpływu nie jest poprawna"));
    EXPECT_EQ(rejestr({"DATA", "WPLYW"}), std::vector<std::string>{"20241104|20241105"});
}

TEST_F(PurchaseRegisterTest, TheSupplierIsMatchedByTaxNumberAndTheAccountKept) {
    sim::DostawcaFaktur inny;
    inny.konto = "201 000 099";
    inny.nip = "7770001122";
    inny.nazwa = "INNY";
    system_.dostawcy.push_back(inny);
    utworz();
    wlasny("", "123-456-32-18");
    wpisz("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{Enter}");  // no outlets
    EXPECT_EQ(rejestr({"KONTO"}), std::vector<std::string>{"201 000 017"});
    EXPECT_EQ(rekordy(dir_ / "DOSTAWCA.DBF", {"SKROT", "KONTO"}).back(), "HURT1|201 000 017");
}

TEST_F(PurchaseRegisterTest, SeveralSuppliersOfOneTaxNumberAreChosenFrom) {
    sim::DostawcaFaktur drugi = system_.dostawcy[0];
    drugi.konto = "201 000 018";
    drugi.nip = "123-456-32-18";
    drugi.nazwa = "HURTOWNIA ODDZIAL";
    system_.dostawcy.push_back(drugi);
    utworz();
    wlasny("", "1234563218");
    // Down passes the first one's address row.
    wpisz("{Enter}{Down}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{Enter}");
    EXPECT_EQ(rejestr({"KONTO"}), std::vector<std::string>{"201 000 018"});
    EXPECT_EQ(rekordy(dir_ / "DOSTAWCA.DBF", {"KONTO"}).back(), "201 000 018");
}

TEST_F(PurchaseRegisterTest, ASupplierTheSiblingDoesNotKnowIsNotEntered) {
    struct Przypadek {
        const char* nazwa;
        const char* konto;
        const char* nip;
        const char* komunikat;
    } przypadki[] = {
        {"unknown account", "201 999 999", "", "Brak tego konta w systemie"},
        {"unknown tax number", "", "5555555555", "brak dostawcy o tym numerze NIP"},
    };
    utworz();
    for (const auto& p : przypadki) {
        std::filesystem::remove(dir_ / "DOSTAWCA.DBF");
        std::filesystem::remove(dir_ / "DOSTAWCA.CDX");
        store::Chain chain;
        chain.shops = {{1}};
        store::create_table(dir_, *store::find_table(store::Home::Root, "DOSTAWCA"), chain, chain.shops[0]);
        wlasny(p.konto, p.nip);
        widziane_.clear();
        wpisz("{Enter}");
        EXPECT_TRUE(widziano(p.komunikat)) << p.nazwa;
    }
    EXPECT_TRUE(rejestr({"NUMER"}).empty());
}

TEST_F(PurchaseRegisterTest, ASupplierWithoutAccountOrTaxNumberIsAskedForOne) {
    utworz();
    wlasny("", "");
    // Nothing typed: not entered.
    wpisz("{Enter}{Enter}");
    EXPECT_TRUE(widziano("nie zostanie zarejetrowana"));
    EXPECT_TRUE(rejestr({"NUMER"}).empty());
    // The tax number typed is kept on the supplier and matches the sibling's.
    wpisz(std::string("{Enter}1234563218{Enter}") + "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{Enter}");
    EXPECT_EQ(rekordy(dir_ / "DOSTAWCA.DBF", {"NUMER", "KONTO"}).back(), "1234563218|201 000 017");
    EXPECT_EQ(rejestr({"KONTO"}), std::vector<std::string>{"201 000 017"});
}

TEST_F(PurchaseRegisterTest, TheVatWindowCorrectsTheAnalysisAndTheValueOutsideVat) {
    utworz();
    wlasny("201 000 017", "");
    // Gross typed 200.00; in the window the first rate's net becomes 110.00 (VAT recomputed, then
    // kept), F2 puts 0.60 outside VAT: 110 + 25.30 + 50 + 2.50 + 10 + 0.40 + 0.60 = 198.80, so
    // the window says they differ; F12 enters anyway.
    wpisz("{Enter}{Enter}{Enter}200{Enter}{Enter}{Enter}{Enter}"
          "{Enter}110{Enter}{Enter}{F2}0.6{Enter}{F12}{Enter}");
    EXPECT_TRUE(widziano("RÓŻNICA"));
    EXPECT_EQ(rejestr({"KWOTA", "VAT_22", "V_22", "POZA_VAT"}), std::vector<std::string>{"200.00|110.00|25.30|0.60"});
}

TEST_F(PurchaseRegisterTest, PaymentByCashOrSplitTransferToAnotherAccount) {
    system_.dostawcy[0].banki[2] = {"MBANK", "33 1140 0000 0000 0000 0000 0003"};
    utworz();
    wlasny("201 000 017", "");
    // Cash: Left from the transfer preselected (the supplier has an account),
    // the field's hint under the choice and the item's on the hint line.
    bool podpowiedzi = false;
    klawisze().parse("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}").then([&] {
        podpowiedzi = widac("Wskaż sposób zapłaty") && widac("Jeśli zapłata przelewem naciśnij ENTER");
    });
    wpisz("{Left}{Enter}{F12}{Enter}");
    EXPECT_TRUE(podpowiedzi) << ekran();
    // MPP to the third account: F5, Down twice over the slots, Enter.
    wpisz("{Enter}{Enter}T{Enter}{Enter}{Enter}{Enter}{Right}{F5}{Down}{Down}{Enter}{Enter}{F12}{Enter}");
    EXPECT_EQ(rejestr({"SPOSOB", "PODZIEL_P", "BANK_NR"}), (std::vector<std::string>{"G||", "P|*|3"}));
}

TEST_F(PurchaseRegisterTest, CancellingTheOutletStampsTheSiblingAndEntersNothing) {
    system_.placowki = {"SKLEP GLOWNY"};
    system_.dalsze = std::vector<std::string>{"REKLAMA"};
    utworz();
    wlasny("201 000 017", "");
    wpisz("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{Enter}{Esc}");
    EXPECT_TRUE(rejestr({"NUMER"}).empty());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "FAKTURY/CONSULTS.CON"));
    // A further register of DALSZE: its code is the record number's character.
    wpisz("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{End}{Enter}{Enter}");
    auto t = xbase::Table::open(dir_ / "FAKTURY/FAKTURY.DBF", {true, true, false}).table;
    t->go_top();
    EXPECT_EQ(t->text(t->field_or_throw("RODZAJ")), std::string(1, '\x01'));
}

// The follow-up of a registered document: its VAT sums, number, full number and date.
TEST_F(PurchaseRegisterTest, ARegisteredDocumentIsEnteredWithTheRegistrationsSums) {
    utworz();
    wlasny("201 000 017", "");
    Dokument d;
    d.dostawca = "HURT1";
    d.numer = "FV/9";
    d.data = "20241105";
    Rejestracja w;
    w.zapisany = true;
    w.numer = "FV/9";
    w.pelny_nr = "FV/9/2024";
    w.netto[kVat2] = Decimal(20000, 2);
    w.netto[kVatZw] = Decimal(1000, 2);
    klawisze().parse("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{Enter}");
    REJESTRUJ_ZAKUP(SPRAWDZ_FAKTURY().lacze, d, w);
    EXPECT_EQ(rejestr({"NUMER", "PELNY_NR", "DATA", "VAT_7", "V_7", "VAT_ZW", "KWOTA"}),
              std::vector<std::string>{"FV/9|FV/9/2024|20241105|200.00|16.00|10.00|226.00"});
}

TEST_F(PurchaseRegisterTest, TheLinkNeedsTheOperatorOnTheSiblingsList) {
    system_.operatorzy = {"ANNA NOWAK"};
    utworz();
    LaczeFaktur l = SPRAWDZ_FAKTURY().lacze;
    EXPECT_FALSE(l.aktywne());
    EXPECT_TRUE(widziano("Nie ma Cię na liście operatorów"));
    core::rs().DO_FAKTUR = "BRAK";
    widziane_.clear();
    EXPECT_FALSE(SPRAWDZ_FAKTURY().lacze.aktywne());
    EXPECT_TRUE(widziano("Brak możliwości rejestracji"));
    core::rs().DO_FAKTUR = "";
    widziane_.clear();
    EXPECT_FALSE(SPRAWDZ_FAKTURY().lacze.aktywne());
    EXPECT_FALSE(widziano("FAKTURY"));
}

}  // namespace
}  // namespace torva::purchasing::testing
