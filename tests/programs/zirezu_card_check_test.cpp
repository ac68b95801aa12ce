// Submenu 18 item 16: the check of the current shop's goods cards.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <utility>
#include <vector>

namespace torva::zirezu::testing {
namespace {

class ZirezuKontrolaKartotek : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("P");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        for (const char* t : {"ZAKRES", "MA", "KODY", "JEDNOSTK"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain);
        auto home = dir_ / "S_1";
        std::filesystem::create_directories(home);
        for (const char* t : {"MA{n}", "KODY"})
            store::create_table(home, *store::find_table(store::Home::Shop, t), chain, {1, false, false});
        xbase::TableOptions wylacznie;
        wylacznie.shared = false;
        auto j = xbase::Table::open(dir_ / "JEDNOSTK.DBF", wylacznie).table;
        j->zap();
        for (const char* u : {"SZT", "KG"}) {
            j->append_blank();
            j->set_text(j->field_or_throw("JEDNOSTKA"), u);
        }
        j->close();
    }
    // A shop card; the fields not given are those of a correct card.
    void karta(std::string kod, std::string vat = "22", std::string kasa = "5900000000015",
               std::string skrot_2 = "MLEKO", std::string jedn = "SZT") {
        auto t = xbase::Table::open(dir_ / "S_1/MA1.DBF").table;
        t->append_blank();
        for (auto& [n, v] : std::vector<std::pair<const char*, std::string>>{
                 {"KOD", kod}, {"NAZWA", "TOWAR " + kod}, {"VAT", vat}, {"KOD_KASA", kasa}, {"SKROT_2", skrot_2},
                 {"JEDNOSTKA", jedn}})
            t->set_text(t->field_or_throw(n), v);
        t->close();
    }
    void para(const char* kod, const char* kreskowy) {
        auto t = xbase::Table::open(dir_ / "S_1/KODY.DBF").table;
        t->append_blank();
        t->set_text(t->field_or_throw("KOD_Z"), kod);
        t->set_text(t->field_or_throw("KOD_K"), kreskowy);
        t->close();
    }
    // The list's rows as {code, barcode, error}.
    std::vector<std::vector<std::string>> lista() const {
        std::vector<std::vector<std::string>> out;
        for (int w = 4; w <= 21; ++w) {
            std::string s = session_->row(w);
            // "│" both between the columns and as the frame's sides.
            const std::string kreska = "│";
            std::vector<std::string> kol;
            std::size_t od = s.find(kreska);
            if (od == std::string::npos) continue;
            od += kreska.size();
            for (std::size_t p; (p = s.find(kreska, od)) != std::string::npos; od = p + kreska.size())
                kol.push_back(core::ALLTRIM(s.substr(od, p - od)));
            if (kol.size() < 4 || kol[0].empty()) continue;
            out.push_back({kol[0], kol[1], kol[3]});
        }
        return out;
    }
};

// Each wrong card is listed once: of the rate, the barcode and the register
// name the last failing one, a wrong unit added to it; a barcode that two
// KODY rows share (by its number) lists both rows; blanked rows share nothing.
TEST_F(ZirezuKontrolaKartotek, WrongCardsAndSharedBarcodesAreListed) {
    karta("4001");                                  // correct
    karta("4002", "4");                             // the fourth rate is not in use
    karta("4003", "4", "5900000000016");            // rate and barcode: the barcode shown
    karta("4004", "99", "5900000000016", "mleko");  // all three: the register name shown
    karta("4005", "ZW", "", "MLEKO", "XX");         // the unit only
    karta("4006", "99", "", "MLEKO", "XX");         // rate and unit
    karta("4007", "0", "5900000000022", "MLEKO 2%");
    para("4001", "5900000000015");
    para("4008", "5900000000015");
    para("4012", "0000000012345");
    para("4013", "12345");
    para("4009", "5900000000022");
    para("4010", "");
    para("4011", "");
    std::vector<std::vector<std::string>> widziane;
    klawisze()
        .then([&] {
            widziane = lista();
            EXPECT_TRUE(widac("BŁĄD NA KARTOTECE")) << ekran();
            EXPECT_TRUE(widac("F5 - Wydruk listy, F10 - Kontynuacja")) << ekran();
        })
        .parse("{F10}");
    wykonaj(podmenu(18), 16);
    EXPECT_EQ(widziane, (std::vector<std::vector<std::string>>{
                            {"4002", "5900000000015", "BŁĘDNA STAWKA VAT"},
                            {"4003", "5900000000016", "BŁĘDNY KOD KRESKOWY"},
                            {"4004", "5900000000016", "BŁĘDNA NAZWA DLA KASY"},
                            {"4005", "", "BŁĘDNA JEDNOSTKA MIARY"},
                            {"4006", "", "BŁĘDNA STAWKA VAT BŁĘDNA JEDNOSTKA MIARY"},
                            {"4007", "5900000000022", "BŁĘDNA NAZWA DLA KASY"},
                            {"4012", "0000000012345", "ZDUBLOWANY KOD KRESKOWY"},
                            {"4013", "12345", "ZDUBLOWANY KOD KRESKOWY"},
                            {"4001", "5900000000015", "ZDUBLOWANY KOD KRESKOWY"},
                            {"4008", "5900000000015", "ZDUBLOWANY KOD KRESKOWY"},
                        }))
        << ekran();
}

// With the fourth rate in use and no barcode shared, nothing is wrong.
TEST_F(ZirezuKontrolaKartotek, CorrectCardsSaySo) {
    core::rs().TAB_VATU.flaga = true;
    karta("4001", "4");
    karta("4002", "ZW", "5900000000022", "SER", "KG");
    para("4001", "5900000000015");
    para("4002", "5900000000022");
    para("4003", "");
    klawisze().then([&] { EXPECT_TRUE(widac("KARTOTEKI SĄ POPRAWNE !")) << ekran(); }).parse("{Enter}");
    wykonaj(podmenu(18), 16);
}

}  // namespace
}  // namespace torva::zirezu::testing
