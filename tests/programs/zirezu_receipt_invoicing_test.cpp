// Submenu 2 item 10 through the shop sales routine: receipts chosen for an
// invoice, lines left out, and returns, complaints and cashier errors
// registered on the chosen lines (the history line and its ZWROTY copy).
#include "tests/programs/zirezu_invoice_fixture.h"

#include "core/decimal.h"
#include "core/print_job.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuFakturowanie : public ZirezuFakturyTest {
protected:
    void SetUp() override {
        ZirezuFakturyTest::SetUp();
        sklep_do_faktur();
        dopisz(sklep_ / "MA1.DBF", {{"KOD", "    1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO"},
                                    {"SKROT", "MLEKO 1L"}, {"VAT", "5"}});
        dopisz(sklep_ / "MA1.DBF", {{"KOD", "    2"}, {"KOD_KASA", "5900000000028"}, {"NAZWA", "KSIAZKA"},
                                    {"VAT", "ZW"}});
        dopisz(sklep_ / "MA1.DBF", {{"KOD", "    3"}, {"KOD_KASA", "5900000000035"}, {"NAZWA", "BUTELKA"},
                                    {"VAT", "23"}});
    }

    // The shop's seller data with the structured address fields.
    void firma(const Rekord& r) {
        fs::remove(sklep_ / "FIRMA.DBF");
        auto t = xbase::Table::create(sklep_ / "FIRMA.DBF", {{"NAZWA", 'C', 64, 0}, {"ADRES", 'C', 64, 0},
                                                             {"EKOD_P", 'C', 6, 0}, {"EMIEJSCE", 'C', 30, 0},
                                                             {"ENR_DOMU", 'C', 6, 0}});
        t.table->close();
        dopisz(sklep_ / "FIRMA.DBF", r);
    }
    void linia(const std::string& paragon, const std::string& fiskalny, int pozycja, const std::string& kod,
               const std::string& ilosc, const std::string& cena, Rekord dalej = {}) {
        const core::Decimal w = (*core::Decimal::parse(ilosc) * *core::Decimal::parse(cena)).rounded(2);
        Rekord r{{"DATA", "20260310"}, {"KASA", "1"},      {"PARAGON", paragon}, {"FISKALNY", fiskalny},
                 {"POZYCJA", std::to_string(pozycja)},     {"GODZINA", "0910"},  {"KOD", kod},
                 {"ILOSC", ilosc},      {"CENA", cena},    {"BEZ_RABATU", cena}, {"WARTOSC", w.text()}};
        for (auto& [p, v] : dalej) r[p] = v;
        dopisz(sklep_ / "HISTORIA.DBF", r);
    }
    // Runs item 10 with the keys given, ending with F10 on the lines.
    void fakturowanie(const std::string& keys) {
        klawisze().parse(keys);
        wykonaj(podmenu(2), 10);
        EXPECT_TRUE(klawisze().empty()) << ekran();
    }

    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// The seller's data must be there and, with the e-invoices on, its
// structured address complete; otherwise the invoicing does not start.
TEST_F(ZirezuFakturowanie, SellerDataIsCheckedFirst) {
    struct Przypadek {
        const char* nazwa;
        Rekord firma;
        bool ksef;
        const char* komunikat;  // nullptr: the invoicing screen opens
    };
    const Przypadek przypadki[] = {
        {"no address", {{"NAZWA", "SKLEP"}}, false, "Należy uzupełnić dane \"sprzedawcy\""},
        {"address, e-invoices off", {{"ADRES", "KOLNO"}}, false, nullptr},
        {"e-invoices on, no house number",
         {{"ADRES", "12-345 KOLNO"}, {"EKOD_P", "12-345"}, {"EMIEJSCE", "KOLNO"}}, true,
         "Należy poprawić dane \"sprzedawcy\""},
        {"e-invoices on, parts not the address line",
         {{"ADRES", "12-345 KOLNO, DLUGA 7"}, {"EKOD_P", "12-345"}, {"EMIEJSCE", "KOLNO"}, {"ENR_DOMU", "7"}}, true,
         "Należy poprawić dane \"sprzedawcy\""},
        {"e-invoices on, complete",
         {{"ADRES", "12-345 KOLNO 7"}, {"EKOD_P", "12-345"}, {"EMIEJSCE", "KOLNO"}, {"ENR_DOMU", "7"}}, true, nullptr},
    };
    for (const auto& p : przypadki) {
        firma(p.firma);
        if (p.ksef) std::ofstream("KSEF_UST.DBF");
        else fs::remove("KSEF_UST.DBF");
        bool widac_komunikat = false, widac_ekran = false;
        klawisze()
            .then([&] {
                widac_komunikat = p.komunikat && widac(p.komunikat);
                widac_ekran = widac("Data paragonu  Nr parag  Kasa");
            })
            .parse(p.komunikat ? "{wait 1}{Enter}" : "{F10}");
        wykonaj(podmenu(2), 10);
        EXPECT_EQ(widac_komunikat, p.komunikat != nullptr) << p.nazwa << "\n" << ekran();
        EXPECT_EQ(widac_ekran, p.komunikat == nullptr) << p.nazwa << "\n" << ekran();
        EXPECT_TRUE(klawisze().empty()) << p.nazwa;
    }
    // Without FIRMA.DBF at all.
    fs::remove(sklep_ / "FIRMA.DBF");
    bool widac_komunikat = false;
    klawisze().then([&] { widac_komunikat = widac("Należy uzupełnić dane"); }).parse("{wait 1}{Enter}");
    wykonaj(podmenu(2), 10);
    EXPECT_TRUE(widac_komunikat);
}

// Receipt 12345 finds receipt 2345 of the day and stands as 12345 in both
// places of its entry; the lines go into the selection at their prices
// before discount, the discount share with them; F8 leaves a line out (and
// takes it in again); an invoice already on a receipt comes with it.
TEST_F(ZirezuFakturowanie, ReceiptsChosenForTheInvoice) {
    linia("2345", "  17", 1, "5900000000011", "2", "4.00", {{"RABAT", "1.00"}, {"WARTOSC", "7.00"}});
    linia("2345", "  17", 2, "5900000000035", "1", "3.50");
    linia("   8", "  18", 1, "5900000000035", "3", "1.00", {{"NUMER_FA", "FV/12"}, {"DATA_FA", "20260311"}});
    fakturowanie("12345{Enter}{Enter}+8{Enter}{Enter}{Home}{Down}{F8}{F8}{F8}{F10}");
    const auto& r = core::rs();
    ASSERT_EQ(r.PARAGONY.size(), 2u);
    EXPECT_EQ(r.PARAGONY[0], ":12345 (12345):20260310:1:          :        ");
    EXPECT_EQ(r.PARAGONY[1], ":18 (8):20260310:1:FV/12     :20260311");
    ASSERT_EQ(r.DBF.size(), 3u);
    // The barcode whole (13), the name in 11.
    EXPECT_EQ(r.DBF[0], "2345  5900000000011 MLEKO 1L         2.000       4.00       8.00     1.00");
    EXPECT_EQ(r.DBF[1].substr(0, 6), "2345* ") << "left out by F8, in again, out again";
    EXPECT_EQ(r.DBF[2].substr(0, 6), "   8  ");
    EXPECT_EQ(r.RAZEM.text(), "11.00");
    EXPECT_EQ(r.XRABAT.text(), "1.00");
    EXPECT_EQ(r.RAZEM_PARAGON.text(), "3.00");
    EXPECT_EQ(r.REKORDY, (std::vector<std::uint32_t>{1, 2, 3}));
}

// The messages of the receipt entry.
TEST_F(ZirezuFakturowanie, UnknownAndRepeatedReceiptsAreRefused) {
    linia("   8", "  18", 1, "5900000000035", "3", "1.00");
    bool brak = false, juz = false;
    klawisze()
        .parse("9{Enter}{Enter}")
        .then([&] { brak = widac("Brak paragonu"); })
        .parse("{wait 1}{Enter}8{Enter}{Enter}+8{Enter}{Enter}")
        .then([&] { juz = widac("Ten paragon jest już") && widac("wytypowany"); })
        .parse("{wait 1}{Enter}{Esc}{F10}");
    wykonaj(podmenu(2), 10);
    EXPECT_TRUE(brak);
    EXPECT_TRUE(juz);
    EXPECT_EQ(core::rs().DBF.size(), 1u);
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

// One receipt number under two fiscal numbers (two reports) that day: the
// "RAPORT" / "WARTOŚĆ" choice takes the lines of the one chosen.
TEST_F(ZirezuFakturowanie, OneReceiptNumberUnderTwoReports) {
    linia("   4", "   1", 1, "5900000000011", "1", "4.00");
    linia("   4", "   2", 1, "5900000000035", "2", "3.00");
    std::string wybor, podpowiedz_numeru, podpowiedz_kasy;
    klawisze()
        .then([&] { podpowiedz_numeru = session_->row(24); })
        .parse("4{Enter}")
        .then([&] { podpowiedz_kasy = session_->row(24); })
        .parse("{Enter}")
        .then([&] { wybor = ekran(); })
        .parse("{Down}{Enter}{F10}");
    wykonaj(podmenu(2), 10);
    // Each field's own hint.
    EXPECT_NE(podpowiedz_numeru.find("Wpisz nr paragonu"), std::string::npos) << podpowiedz_numeru;
    EXPECT_NE(podpowiedz_kasy.find("Wpisz nr kasy"), std::string::npos) << podpowiedz_kasy;
    EXPECT_NE(wybor.find("RAPORT     WARTOŚĆ"), std::string::npos) << wybor;
    EXPECT_NE(wybor.find("       1          4.00"), std::string::npos) << wybor;
    EXPECT_NE(wybor.find("       2          6.00"), std::string::npos) << wybor;
    const auto& r = core::rs();
    ASSERT_EQ(r.DBF.size(), 1u);
    // The barcode whole, as the invoice reads it back.
    EXPECT_EQ(r.DBF[0].substr(6, 13), "5900000000035");
    EXPECT_EQ(r.PARAGONY[0].substr(0, 6), ":2 (4)");
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

// An exempt card without PKWiU/CN on a receipt after 2002: fewer than 4
// characters leave the line out, 4 or more are stored on the card.
TEST_F(ZirezuFakturowanie, PkwiuOfAnExemptCard) {
    linia("   5", "   5", 1, "5900000000028", "1", "30.00");
    linia("   6", "   6", 1, "5900000000028", "1", "30.00");
    std::string pytanie;
    klawisze()
        .parse("5{Enter}{Enter}")
        .then([&] { pytanie = ekran(); })
        .parse("581{Enter}")
        .parse("+6{Enter}{Enter}58.1{Enter}{F10}");
    wykonaj(podmenu(2), 10);
    EXPECT_NE(pytanie.find("PKWiU / CN"), std::string::npos) << pytanie;
    EXPECT_NE(pytanie.find("Jeśli nie zarejestrujesz PKWiU/CN, pozycja zostanie pominięta"), std::string::npos);
    const auto& r = core::rs();
    ASSERT_EQ(r.DBF.size(), 1u) << "the first receipt's line was left out";
    EXPECT_EQ(r.REKORDY[0], 2u);
    EXPECT_EQ(r.PARAGONY.size(), 2u);
    EXPECT_EQ(rekordy(sklep_ / "MA1.DBF")[1]["PKWIU"], "58.1");
}

// Returns on the chosen lines, each as a case on a fresh receipt: the
// history line and its ZWROTY record change together, the invoice takes
// what remains; 0 on a line never returned makes no record; more than was
// sold is refused; packaging is refused.
TEST_F(ZirezuFakturowanie, ReturnsOnTheChosenLines) {
    linia("   1", "   1", 1, "5900000000011", "3", "4.00");
    // A return of 1 of 3 as a cashier error, dated the day before.
    fakturowanie("1{Enter}{Enter}{F5}202603091{Enter}T{F10}");
    auto h = rekordy(sklep_ / "HISTORIA.DBF");
    EXPECT_EQ(h[0]["ILOSC_ZW"], "1.000");
    EXPECT_EQ(h[0]["DATA_ZW"], "20260309");
    auto z = rekordy(sklep_ / "ZWROTY.DBF");
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0]["ILOSC_ZW"], "1.000");
    EXPECT_EQ(z[0]["KOD"], "5900000000011");
    EXPECT_EQ(z[0]["PARAGON"], "1");
    EXPECT_EQ(z[0]["POMYLKA"], "*");
    const auto& r = core::rs();
    EXPECT_EQ(r.DBF[0].substr(32, 10), "     2.000");
    EXPECT_EQ(r.RAZEM.text(), "8.00");

    // Chosen again: the invoice takes the 2 left; the return is changed to
    // 2, no longer an error, and the record follows.
    fakturowanie("1{Enter}{Enter}{F5}{Enter}2{Enter}N{F10}");
    EXPECT_EQ(core::rs().RAZEM.text(), "4.00");
    z = rekordy(sklep_ / "ZWROTY.DBF");
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0]["ILOSC_ZW"], "2.000");
    EXPECT_EQ(z[0]["POMYLKA"], "");

    // More than sold: the quantity is refused, nothing changes.
    fakturowanie("1{Enter}{Enter}{F5}{Enter}4{Enter}{Esc}{F10}");
    EXPECT_EQ(rekordy(sklep_ / "HISTORIA.DBF")[0]["ILOSC_ZW"], "2.000");
    EXPECT_EQ(rekordy(sklep_ / "ZWROTY.DBF")[0]["ILOSC_ZW"], "2.000");

    // 0 on a line never returned: no ZWROTY record.
    linia("   2", "   2", 1, "5900000000011", "1", "4.00");
    fakturowanie("2{Enter}{Enter}{F5}{Enter}0{Enter}{Enter}{F10}");
    EXPECT_EQ(rekordy(sklep_ / "ZWROTY.DBF").size(), 1u);
    EXPECT_EQ(rekordy(sklep_ / "HISTORIA.DBF")[1]["DATA_ZW"], "20260310");

    // Packaging is returned at the register.
    linia("   3", "   3", 1, "5900000000035", "1", "0.50", {{"STER", "O"}});
    bool opakowanie = false;
    klawisze()
        .parse("3{Enter}{Enter}{F5}")
        .then([&] {
            opakowanie = widac("Zwroty opakowań należy") && widac("rejestrować na kasie fiskalnej");
            if (!opakowanie) ADD_FAILURE() << ekran();
        })
        .parse("{wait 1}{Enter}{F10}");
    wykonaj(podmenu(2), 10);
    EXPECT_TRUE(opakowanie) << ekran();
    EXPECT_EQ(rekordy(sklep_ / "ZWROTY.DBF").size(), 1u);
}

// While another station holds ZWROTY, a return changes neither the history
// nor ZWROTY, and the operator is told.
TEST_F(ZirezuFakturowanie, AReturnWhileZwrotyIsHeldChangesNothing) {
    linia("   1", "   1", 1, "5900000000011", "3", "4.00");
    // ZWROTY is made by the first call.
    fakturowanie("{F10}");
    auto inna = xbase::Table::open(sklep_ / "ZWROTY.DBF", {true, false});
    ASSERT_TRUE(inna.table);
    ASSERT_EQ(inna.table->lock_file(), xbase::LockStatus::Ok);
    bool komunikat = false;
    klawisze()
        .parse("1{Enter}{Enter}{F5}{Enter}1{Enter}{Enter}")
        .parse("{wait 1}n")
        .then([&] { komunikat = widac("Zwrot nie został zarejestrowany"); })
        .parse("{wait 1}{Enter}{F10}");
    wykonaj(podmenu(2), 10);
    EXPECT_TRUE(komunikat) << ekran();
    inna.table->unlock_all();
    EXPECT_EQ(rekordy(sklep_ / "HISTORIA.DBF")[0]["ILOSC_ZW"], "") << "never written";
    EXPECT_EQ(rekordy(sklep_ / "HISTORIA.DBF")[0]["DATA_ZW"], "");
    EXPECT_TRUE(rekordy(sklep_ / "ZWROTY.DBF").empty());
    EXPECT_EQ(core::rs().RAZEM.text(), "12.00");
    EXPECT_TRUE(klawisze().empty()) << ekran();
}

// The returns printout of a period in its three layouts, through operation
// "9" of the shop sales routine: returns and complaints, cashier errors, or
// all, each with its VAT and net totals; records outside the period and
// returns taken back to 0 are not printed.
TEST_F(ZirezuFakturowanie, ReturnsPrintoutInThreeLayouts) {
    fakturowanie("{F10}");  // makes ZWROTY
    auto zwrot = [&](const char* data, const char* kasa, const char* paragon, const char* kod, const char* ilosc,
                     const char* cena, const char* vat, const char* pomylka) {
        dopisz(sklep_ / "ZWROTY.DBF", {{"DATA", "20260301"}, {"DATA_ZW", data}, {"KASA", kasa}, {"PARAGON", paragon},
                                       {"KOD", kod}, {"ILOSC_ZW", ilosc}, {"CENA", cena}, {"VAT", vat},
                                       {"POMYLKA", pomylka}, {"NUMER_FA", "FV/1"}});
    };
    zwrot("20260309", "1", "   1", "5900000000011", "2", "4.00", "23", " ");
    zwrot("20260310", "0", "   2", "5900000000035", "1", "10.80", "8", "*");
    zwrot("20260301", "1", "   3", "5900000000011", "5", "4.00", "23", " ");  // before the period
    zwrot("20260308", "1", "   4", "5900000000011", "0", "4.00", "23", " ");  // taken back
    struct Przypadek {
        const char* klawisze;  // the layout chosen
        std::vector<const char*> sa, nie_ma;
        const char *razem, *vat, *netto;
    };
    const Przypadek przypadki[] = {
        {"{Enter}", {"MLEKO", "2026.03.09"}, {"BUTELKA", "ZWROTY, REKLAMACJE, POMY"}, "8.00", "1.50", "6.50"},
        {"{Down}{Enter}", {"BUTELKA", "2026.03.10", "10"}, {"MLEKO"}, "10.80", "0.80", "10.00"},
        {"{Down}{Down}{Enter}", {"MLEKO", "BUTELKA"}, {"2026.03.01", "2026.03.08"}, "18.80", "2.30", "16.50"},
    };
    auto& r = core::rs();
    for (const auto& p : przypadki) {
        core::reset_druku();
        r.FIRMA = "FIRMA TESTOWA";
        r._TRYB = 1;
        r.DRUKARKA_TYP = 3;
        r.DRUKARKA_PORT = "LPT.OUT";
        std::ofstream("LPT.OUT") << "";
        core::ZMIENNE("1");
        r.KASA_PORT = {{"", "1", false}};
        klawisze().parse(std::string("20260305{Enter}") + p.klawisze);
        (*znajdz_akcje("SKLEP_"))("9,F");
        std::ifstream f("LPT.OUT", std::ios::binary);
        const std::string druk(std::istreambuf_iterator<char>(f), {});
        core::reset_druku();
        for (const char* t : p.sa) EXPECT_NE(druk.find(t), std::string::npos) << p.klawisze << " " << t << "\n" << druk;
        for (const char* t : p.nie_ma) EXPECT_EQ(druk.find(t), std::string::npos) << p.klawisze << " " << t << "\n" << druk;
        for (const char* t : {p.razem, p.vat, p.netto}) EXPECT_NE(druk.find(t), std::string::npos) << t << "\n" << druk;
        EXPECT_NE(druk.find("NETTO"), std::string::npos) << druk;
        EXPECT_TRUE(klawisze().empty()) << p.klawisze << "\n" << ekran();
        klawisze() = console::KeyScript{};
    }
    // A period without returns.
    core::ZMIENNE("1");
    bool brak = false;
    klawisze()
        .parse("2026020120260205{Enter}")
        .then([&] { brak = widac("BRAK DANYCH"); })
        .parse("{wait 1}{Enter}");
    (*znajdz_akcje("SKLEP_"))("9,F");
    EXPECT_TRUE(brak) << ekran();
}

}  // namespace
}  // namespace torva::zirezu::testing
