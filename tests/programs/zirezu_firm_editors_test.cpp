// The seller's data (settings item 6) while e-invoices are on: entering the
// address, bank and other lines opens their editors, and the registry
// numbers are asked after the form; Esc in an editor leaves the record as
// it was.
#include "tests/programs/zirezu_fixture.h"

#include "core/key_functions.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <fstream>
#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

// Fixture with one shop whose seller record in S_1/FIRMA.DBF holds a free-text address, a bank
// line and a NIP number, plus an empty KSEF_UST.DBF in the current directory, whose presence is
// what the third test removes to type the lines as before.
class ZirezuEdytoryFirmy : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("KC");
        core::zarejestruj_funkcje_kluczy();
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "RADOM", false}};
        // Rebuilds the active-shop table from LISTA_SKLEPOW, so it must come after the list is set
        // and before CZYNNE is filled for shop 1.
        core::zbuduj_tab_s();
        r.CZYNNE[1] = {true, false};
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        store::create_table(dir_, *store::find_table(store::Home::Root, "DANE_F"), chain);
        fs::create_directories(dir_ / "S_1");
        // FIRMA gets the indexing-stage structure and tags, so the E-prefixed part fields exist
        // for the editors to fill.
        tabela_po_indeksowaniu(chain, {1, false, false}, "FIRMA");
        auto t = xbase::Table::open(dir_ / "S_1/FIRMA.DBF", {false, false}).table;
        t->append_blank();
        // One free line that the first test expects split into postcode 00-950, town WARSZAWA,
        // street DLUGA, house 15 and flat 3, with "UL." dropped.
        t->set_text(t->field_or_throw("ADRES"), "00-950 WARSZAWA, UL. DLUGA 15/3");
        t->set_text(t->field_or_throw("BANK"), "PKO BP 12 1020 1026 0000 1102 0012 3456");
        t->set_text(t->field_or_throw("IDENT"), "NIP");
        t->set_text(t->field_or_throw("NUMER"), "5260250274");
        t->close();
        // The temporary stream only creates the empty file in the test's temp root; nothing is
        // written to it.
        std::ofstream("KSEF_UST.DBF");
    }
    // Reads only the listed fields of the first record, trimmed, so IDENT and NUMER never take
    // part in the comparisons.
    Pola firma() {
        Pola p;
        auto t = xbase::Table::open(dir_ / "S_1/FIRMA.DBF", {true, true}).table;
        t->go_top();
        for (const char* f : {"ADRES", "BANK", "INNE", "EKOD_P", "EMIEJSCE", "EULICA", "ENR_DOMU", "ELOKAL", "EBANK",
                              "ERACH", "ETEL", "EMAIL", "EBDO", "EREGON", "EKRS"})
            p[f] = core::ALLTRIM(t->text(t->field_or_throw(f)));
        return p;
    }
};

TEST_F(ZirezuEdytoryFirmy, EditorsTakeOverTheFreeLines) {
    std::string adres, bank;
    // The two captures catch the address editor before any key and the bank editor after five
    // Enters; then phone and email, and the three registry numbers asked after the form.
    klawisze()
        .parse("{wait 1}")  // one shop: no chooser
        .then([&] { adres = ekran(); })
        .parse("{Enter}{Enter}{Enter}{Enter}{Enter}{wait 1}")
        .then([&] { bank = ekran(); })
        .parse("{Enter}{Enter}22 1234567{Enter}a@b.pl{Enter}{Enter}{Enter}")
        .parse("123{Enter}456{Enter}789{Enter}");
    wykonaj(podmenu(9), 6);
    // An empty script proves every key was read, so no prompt was skipped or added.
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_NE(adres.find("DANE ADRESOWE"), std::string::npos) << adres;
    EXPECT_NE(adres.find("Kod pocztowy: 00-950"), std::string::npos) << adres;
    EXPECT_NE(adres.find("Miejscowość : WARSZAWA"), std::string::npos) << adres;
    EXPECT_NE(bank.find("Nr rachunku : 12 1020 1026 0000 1102 0012 3456"), std::string::npos) << bank;
    // ADRES is rebuilt from the parts as "postcode town, street house/flat", and INNE joins phone
    // and email as "Tel.: …, Email: …".
    EXPECT_EQ(firma(), (Pola{{"ADRES", "00-950 WARSZAWA, DLUGA 15/3"},
                             {"BANK", "PKO BP 12 1020 1026 0000 1102 0012 3456"},
                             {"INNE", "Tel.: 22 1234567, Email: a@b.pl"},
                             {"EKOD_P", "00-950"},
                             {"EMIEJSCE", "WARSZAWA"},
                             {"EULICA", "DLUGA"},
                             {"ENR_DOMU", "15"},
                             {"ELOKAL", "3"},
                             {"EBANK", "PKO BP"},
                             {"ERACH", "12 1020 1026 0000 1102 0012 3456"},
                             {"ETEL", "22 1234567"},
                             {"EMAIL", "a@b.pl"},
                             {"EBDO", "123"},
                             {"EREGON", "456"},
                             {"EKRS", "789"}}));
}

TEST_F(ZirezuEdytoryFirmy, EscLeavesTheRecordUntouched) {
    const Pola przed = firma();
    // One Esc per editor or prompt; the script must still be used up.
    klawisze().parse("{Esc}{Esc}{Esc}{Esc}");
    wykonaj(podmenu(9), 6);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(firma(), przed);
}

// With e-invoices off the lines are typed as before.
TEST_F(ZirezuEdytoryFirmy, OffTheFieldsAreTyped) {
    // Removing the file turns off the editors, so item 6 takes typed lines again.
    fs::remove("KSEF_UST.DBF");
    klawisze().parse("12-345 KOLNO 7{Enter}{Enter}{Enter}{Enter}{Enter}");
    wykonaj(podmenu(9), 6);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    const Pola p = firma();
    // Only the first 14 characters are checked because the typed text overwrites the start of the
    // old line and the rest is not asserted.
    EXPECT_EQ(p.at("ADRES").substr(0, 14), "12-345 KOLNO 7") << "typed over the old text";
    // With no editor run, the part fields stay empty.
    EXPECT_EQ(p.at("EKOD_P"), "");
}


// Settings item 25 switches the extra information on the invoices: " TAK "
// writes DOD_INF.QL, " NIE " erases it; the chooser starts on the state now.
TEST_F(ZirezuEdytoryFirmy, ExtraInformationSwitch) {
    // The chooser starts on " NIE " while DOD_INF.QL is absent, so Up reaches " TAK ".
    klawisze().parse("{Up}{Enter}");
    wykonaj(podmenu(9), 25);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    std::ifstream f("DOD_INF.QL");
    std::string t;
    // Reading one word drops the spaces around TAK.
    f >> t;
    EXPECT_EQ(t, "TAK");
    // Now the chooser starts on " TAK "; Down picks " NIE ", which erases the file.
    klawisze().parse("{Down}{Enter}");
    wykonaj(podmenu(9), 25);
    EXPECT_FALSE(fs::exists("DOD_INF.QL"));
}

}  // namespace
}  // namespace torva::zirezu::testing
