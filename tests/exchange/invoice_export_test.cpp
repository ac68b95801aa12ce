// The purchase invoices of a shop for the invoicing system, from main item
// 23: which documents go, the dates and the slot columns as the invoicing
// system reads them, and the package opened with the configured password.
#include "tests/exchange/exchange_fixture.h"

#include "core/archives.h"
#include "exchange/invoice_export.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/menus.h"

namespace torva::exchange::testing {
namespace {

class InvoiceExport : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        ::setenv("TORVA_HASLO_FAKTUR", "Ab12", 1);
        auto& r = core::rs();
        r.MOZLIWOSCI = "M";
        r.LISTA_SKLEPOW = {{1, "SKLEP JEDEN", true, "SKL01", true, "", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        zirezu::zarejestruj_akcje_programu();
        dopisz("S_1/DOSTAWCA.DBF", {{"SKROT", "HURT1"}, {"NAZWAODB", "HURTOWNIA SA"}, {"ADRES", "POLNA 1"},
                                    {"NUMER", "123-456-78-90"}});
    }
    void TearDown() override {
        ::unsetenv("TORVA_HASLO_FAKTUR");
        ExchangeTest::TearDown();
    }
    void dokument(Pola p) {
        Pola d{{"RO", "P"}, {"CZY_V", "V"}, {"KONTRAHENT", "HURT1"}, {"DATA", "20261205"}, {"NUMER", "F/1"}};
        for (auto& [k, v] : p) d[k] = v;
        dopisz("S_1/DOWODY.DBF", d);
    }
    // Main item 23 for shop 1 (the only one: not asked) over 2026-12-01 .. 2026-12-13 (the session's
    // day), the dates moved by "-" and "+".
    void pozycja_23(const std::string& potem = "") {
        session_->script().parse(std::string(12, '-') + "{Enter}" + std::string(12, '+') + "{Enter}" + potem);
        zirezu::wykonaj(zirezu::menu_glowne(), 23);
        core::obszary().close_all();
    }
    std::string ekran() const {
        std::string s;
        for (int r = 0; r < 25; ++r) s += session_->row(r) + "\n";
        return s;
    }
};

TEST_F(InvoiceExport, TheInvoicesOfThePeriodGoWithTheirDatesAndSlots) {
    // Received in the period, with both dates and a term.
    dokument({{"DATA_FA", "20261206"}, {"DATA_FAK", "20261204"}, {"DNI", "14"}, {"PELNY_NR", "FV/1/2026"},
              {"ZAKUP_T", "100.00"}, {"ZAKUP_O", "5.00"}, {"VAT_22", "22.00"}, {"VAT_17", "1.70"},
              {"VAT_7", "0.70"}, {"VAT_3", "0.30"}, {"FAKTURA_22", "100.00"}, {"FAKTURA_17", "17.00"},
              {"FAKTURA_7", "7.00"}, {"FAKTURA_3", "3.00"}, {"FAKTURA_0", "4.00"}, {"FAKTURA_ZW", "2.00"},
              {"KWOTA_22", "999.00"}});
    // Already passed on ("*"): never again.
    dokument({{"NUMER", "F/2"}, {"DATA_FA", "20261206"}, {"STER", "*"}, {"ZAKUP_T", "50.00"}});
    // Kind "p", a correction "R", without the receipt and invoice dates.
    dokument({{"RO", "p"}, {"CZY_V", "R"}, {"NUMER", "K/3"}, {"DATA", "20261203"}, {"ZAKUP_T", "-10.00"}});
    // Received before the period; a document of another kind; a plain purchase.
    dokument({{"NUMER", "F/4"}, {"DATA_FA", "20261120"}});
    dokument({{"RO", "D"}, {"NUMER", "D/5"}});
    dokument({{"NUMER", "F/6"}, {"CZY_V", " "}});
    pozycja_23();
    EXPECT_TRUE(session_->script().empty());
    ASSERT_TRUE(fs::exists(torva() / "FAKTURY.QL"));
    EXPECT_EQ(czytaj(torva() / "FAKTURY.TXT"), "2026.12.01 - 2026.12.13");
    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "_FAKTURY.DBF"));
    // Opened with the configured password (as the invoicing system does).
    fs::create_directories(dir_ / "ODBIOR");
    ASSERT_EQ(core::R_DCMPFILE((torva() / "FAKTURY.QL").string(), {}, (dir_ / "ODBIOR").string(), {}, "Ab12"), 0);
    EXPECT_EQ(rekordy("ODBIOR/_DOST.DBF", {"NAZWA", "ADRES", "NUMER", "SKROT", "STER"}),
              (std::vector<Pola>{{{"NAZWA", "HURTOWNIA SA"}, {"ADRES", "POLNA 1"}, {"NUMER", "123-456-78-90"},
                                  {"SKROT", "HURT1"}, {"STER", "2"}}}));
    EXPECT_EQ(rekordy("ODBIOR/_FAKTURY.DBF", {"NUMER", "DATA", "WPLYW", "DATA_DOS", "TERMIN", "CZY_V", "PELNY_NR",
                                               "BRUTTO", "POZA_VAT"}),
              (std::vector<Pola>{
                  {{"NUMER", "K/3"}, {"DATA", "20261203"}, {"WPLYW", "20261203"}, {"DATA_DOS", "20261203"},
                   {"TERMIN", "20261203"}, {"CZY_V", "R"}, {"PELNY_NR", ""}, {"BRUTTO", "-10.00"},
                   {"POZA_VAT", "0.00"}},
                  {{"NUMER", "F/1"}, {"DATA", "20261204"}, {"WPLYW", "20261206"}, {"DATA_DOS", "20261205"},
                   {"TERMIN", "20261218"}, {"CZY_V", "V"}, {"PELNY_NR", "FV/1/2026"}, {"BRUTTO", "129.70"},
                   {"POZA_VAT", "5.00"}}}));
    // The slots as the invoicing system reads them: its 17 and 3 columns
    // from the 3 slot, its 12 column from the 17 slot.
    const auto f1 = rekordy("ODBIOR/_FAKTURY.DBF", {"VAT_22", "VAT_17", "VAT_12", "VAT_7", "VAT_3", "VAT_0", "VAT_ZW",
                                                    "V_22", "V_17", "V_12", "V_7", "V_3"})[1];
    EXPECT_EQ(f1, (Pola{{"VAT_22", "100.00"}, {"VAT_17", "3.00"}, {"VAT_12", "17.00"}, {"VAT_7", "7.00"},
                        {"VAT_3", "3.00"}, {"VAT_0", "4.00"}, {"VAT_ZW", "2.00"}, {"V_22", "22.00"},
                        {"V_17", "0.30"}, {"V_12", "1.70"}, {"V_7", "0.70"}, {"V_3", "0.30"}}));
    // A wrong password does not open it.
    fs::create_directories(dir_ / "INNE");
    EXPECT_NE(core::R_DCMPFILE((torva() / "FAKTURY.QL").string(), {}, (dir_ / "INNE").string(), {}, "Zz99"), 0);
}

// An end before the start is refused and asked again (the session's day
// 2026-12-13: the start one day back, the 12th; the end, starting there,
// two days back, the 10th, refused; then three days on, the 13th): the
// period 12th to 13th.
TEST_F(InvoiceExport, AnEndBeforeTheStartIsAskedAgain) {
    dokument({{"DATA_FA", "20261213"}, {"ZAKUP_T", "10.00"}});
    // The prompts stand whole in the date box, over two rows, and the title
    // and the period under it, not beneath the box.
    std::string poczatek, koniec;
    session_->script().then([&] { poczatek = ekran(); }).parse("-{Enter}");
    session_->script().then([&] { koniec = ekran(); }).parse("--{Enter}+++{Enter}");
    zirezu::wykonaj(zirezu::menu_glowne(), 23);
    core::obszary().close_all();
    EXPECT_TRUE(session_->script().empty()) << ekran();
    EXPECT_EQ(czytaj(torva() / "FAKTURY.TXT"), "2026.12.12 - 2026.12.13");
    for (const char* w : {"│  Wpisz początek okresu kopiowania   │", "│faktur do centralnego rejestru zakupu│"})
        EXPECT_NE(poczatek.find(w), std::string::npos) << w << "\n" << poczatek;
    for (const char* w : {"│  Wpisz koniec okresu do kopiowania  │", "│               faktur                │"})
        EXPECT_NE(koniec.find(w), std::string::npos) << w << "\n" << koniec;
    EXPECT_NE(poczatek.find(" KOPIOWANIE DO SYSTEMU \"FAKTURY\" "), std::string::npos) << poczatek;
    EXPECT_NE(poczatek.find(" OKRES OD            DO            "), std::string::npos) << poczatek;
}

TEST_F(InvoiceExport, NothingToExportSaysSoAndLeavesNoFiles) {
    dokument({{"NUMER", "F/2"}, {"DATA_FA", "20261206"}, {"STER", "*"}});
    bool widac = false;
    session_->script().parse("{Enter}{Enter}");
    session_->script().then([&] { widac = ekran().find("Brak danych do SYSTEMU") != std::string::npos; });
    session_->script().parse("{Enter}");
    zirezu::wykonaj(zirezu::menu_glowne(), 23);
    core::obszary().close_all();
    EXPECT_TRUE(widac) << ekran();
    EXPECT_FALSE(fs::exists(torva() / "FAKTURY.QL"));
    for (const auto& e : fs::directory_iterator(dir_ / "S_1")) {
        const std::string n = e.path().filename().string();
        EXPECT_FALSE(n.rfind("D_", 0) == 0 || n.rfind("F_", 0) == 0 || n[0] == '_') << n;
    }
}

}  // namespace
}  // namespace torva::exchange::testing
