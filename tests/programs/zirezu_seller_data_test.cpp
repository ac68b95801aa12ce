// The settings items 5 (the shops' last document numbers and short codes)
// and 6 (the seller's data of a shop), and receipts item 16 (a computerised
// shop's suppliers mapped onto the common ones).
#include "tests/programs/zirezu_fixture.h"

#include "core/key_functions.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <fstream>
#include <map>
#include <sstream>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

// Fixture for the seller-data tests: two shops, where shop 2 carries the second flag both in
// LISTA_SKLEPOW and in the chain, and is the one item 5 leaves out. It also builds the root tables
// DANE_F and DOSTAWCA and each shop's NUMERY, KODY_DOS and DOSTAWCA under S_1 and S_2.
class ZirezuUstawieniaSprzedawcy : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("KC");
        core::zarejestruj_funkcje_kluczy();
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "RADOM", false},
                           {2, "DWA", true, "SKL02", true, "RADOM", false}};
        core::zbuduj_tab_s();
        r.CZYNNE[1] = {true, false};
        // CZYNNE[3] with its second flag set is what lets item 16 find a computerised shop; the
        // test that clears it gets the "Brak sklepów skomputeryzowanych" line instead.
        r.CZYNNE[3] = {false, true};
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}, {2, true, false}};
        for (const char* t : {"DANE_F", "DOSTAWCA"}) store::create_table(dir_, *store::find_table(store::Home::Root, t), chain);
        for (int n : {1, 2}) {
            auto home = dir_ / ("S_" + std::to_string(n));
            fs::create_directories(home);
            // A table name that find_table does not know for a shop home is skipped rather than
            // dereferenced; the shop tuple repeats the chain's flags, so shop 2's tables are made
            // as for a flagged shop.
            for (const char* t : {"NUMERY", "KODY_DOS", "DOSTAWCA"})
                if (const auto* spec = store::find_table(store::Home::Shop, t))
                    store::create_table(home, *spec, chain, {n, n == 2, false});
        }
    }
    // Appends one record to a table under the root, setting each named field; numeric ('N') fields
    // get the parsed value and all others the text as given.
    void dopisz(const std::string& plik, const Pola& pola) {
        fs::path cdx = dir_ / plik;
        // "S_1/NUMERY.DBF" becomes "S_1/NUMERY.CDX"; the index is opened only when that file
        // exists, so tables made without one still open.
        cdx.replace_extension(".CDX");
        auto t = xbase::Table::open(dir_ / plik, {true, false, fs::exists(cdx)});
        // A failed ASSERT here returns from this helper only, and the calling test goes on.
        ASSERT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        for (const auto& [k, v] : pola) {
            const int f = t.table->field_or_throw(k);
            // "12" goes in as 12.0 through std::stod, which throws on text that is not a number.
            if (t.table->fields()[static_cast<std::size_t>(f)].type == 'N') t.table->set_number(f, std::stod(v));
            else t.table->set_text(f, v);
        }
        t.table->close();
    }
    // Reads only the first record, trimmed. A field the table lacks reads "(brak)", and a table
    // that will not open yields an empty map, so a comparison fails instead of crashing.
    Pola rekord(const std::string& plik, std::initializer_list<const char*> pola) {
        Pola p;
        auto t = xbase::Table::open(dir_ / plik, {true, true});
        if (t.status != sys::OpenStatus::Ok) return p;
        t.table->go_top();
        for (const char* f : pola) {
            const int i = t.table->field_index(f);
            p[f] = i < 0 ? std::string("(brak)") : core::ALLTRIM(t.table->text(i));
        }
        return p;
    }
    // The file's raw bytes; a missing file reads as an empty string.
    std::string plik(const std::string& nazwa) {
        std::ifstream f(dir_ / nazwa, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

// Item 6: FIRMA made with its newer fields, the firm name always the
// chain's, empty data taken from DANE_F, and DANE_F taking the shop's back.
TEST_F(ZirezuUstawieniaSprzedawcy, TheSellersData) {
    // DANE_F holds the address, the ident name and the number, so that item 6 can fill its empty
    // fields from it.
    dopisz("DANE_F.DBF", {{"ADRES", "UL. GLOWNA 1"}, {"IDENT", "NIP"}, {"NUMER", "123"}});
    std::string e;
    // Enter picks the shop; then the address and the ident name are kept, "SKLEP JEDEN" goes into
    // the bank, the other data stays empty, and 5250001234 becomes the number.
    klawisze()
        .parse("{Enter}{wait 1}")  // the shop
        .then([&] { e = ekran(); })
        .parse("{Enter}SKLEP JEDEN{Enter}{Enter}{Enter}5250001234{Enter}");
    wykonaj(podmenu(9), 6);
    EXPECT_NE(e.find("DANE DO FAKTUROWANIA SPRZEDAŻY"), std::string::npos) << e;
    EXPECT_NE(e.find("NAZWA  FIRMA TESTOWA"), std::string::npos) << e;
    EXPECT_EQ(rekord("S_1/FIRMA.DBF", {"NAZWA", "ADRES", "BANK", "IDENT", "NUMER", "EKOD_P", "EBDO"}),
              (Pola{{"NAZWA", "FIRMA TESTOWA"}, {"ADRES", "UL. GLOWNA 1"}, {"BANK", "SKLEP JEDEN"}, {"IDENT", "NIP"},
                    {"NUMER", "5250001234"}, {"EKOD_P", ""}, {"EBDO", ""}}));
    // The number typed for the shop is written back into DANE_F, replacing "123".
    EXPECT_EQ(rekord("DANE_F.DBF", {"ADRES", "NUMER"}), (Pola{{"ADRES", "UL. GLOWNA 1"}, {"NUMER", "5250001234"}}));
}

// Each field of item 6 shows its own hint as the cursor enters it.
TEST_F(ZirezuUstawieniaSprzedawcy, EachFieldShowsItsOwnHint) {
    std::vector<std::string> podpowiedzi;
    // Row 24 is the hint line. It is caught once on entering the first field and after each of the
    // four Enters, which gives five hints for five fields.
    auto zapisz = [&] { podpowiedzi.push_back(session_->row(24)); };
    klawisze().parse("{Enter}{wait 1}").then(zapisz);
    for (int i = 0; i < 4; ++i) klawisze().parse("{Enter}").then(zapisz);
    klawisze().parse("{Esc}");
    wykonaj(podmenu(9), 6);
    const char* oczekiwane[] = {"Pole przewidziane do wpisania adresu firmy",
                                "Miejsce do wpisania nazwy banku i nr konta bankowego",
                                "Miejsce do wpisania innych danych ( Nr telefonu, e-mail itp )",
                                "Wpisz nazwę numeru identyfikacyjnego swojej firmy",
                                "Wpisz numer identyfikacyjny swojej firmy"};
    // The size is checked fatally first so that the loop never indexes past oczekiwane.
    ASSERT_EQ(podpowiedzi.size(), std::size(oczekiwane));
    for (std::size_t i = 0; i < podpowiedzi.size(); ++i)
        EXPECT_NE(podpowiedzi[i].find(oczekiwane[i]), std::string::npos) << i << ": " << podpowiedzi[i];
}

// Item 5: one row per shop without its own computer; F8 writes the numbers
// and the short code.
TEST_F(ZirezuUstawieniaSprzedawcy, TheDocumentNumbers) {
    dopisz("S_1/NUMERY.DBF", {{"FAKTURA", "12"}, {"PRZECENY", "3"}, {"KORYGUJACA", "1"}});
    // The shop's short code is read from its VESTRAN.QL, so this file gives the SKL01 column.
    std::ofstream(dir_ / "S_1/VESTRAN.QL") << "SKL01";
    std::string przed, po;
    klawisze()
        .parse("{wait 1}")
        .then([&] { przed = ekran(); })
        .parse("{F8}{wait 1}25{Enter}4{Enter}2{Enter}AB1  {Enter}{wait 1}")
        .then([&] { po = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(9), 5);
    EXPECT_NE(przed.find(" JEDEN               │         12 │           3 │            1 │ SKL01"), std::string::npos) << przed;
    EXPECT_EQ(przed.find("DWA"), std::string::npos) << przed;
    EXPECT_NE(po.find(" JEDEN               │         25 │           4 │            2 │ AB1"), std::string::npos) << po;
    EXPECT_EQ(rekord("S_1/NUMERY.DBF", {"FAKTURA", "PRZECENY", "KORYGUJACA"}),
              (Pola{{"FAKTURA", "25"}, {"PRZECENY", "4"}, {"KORYGUJACA", "2"}}));
    EXPECT_EQ(plik("S_1/VESTRAN.QL"), "AB1");
}

// A NUMERY of the oldest form stops the screen until the shop is reindexed.
TEST_F(ZirezuUstawieniaSprzedawcy, AnOldNumberTableAsksForIndexing) {
    fs::remove(dir_ / "S_1/NUMERY.DBF");
    // Only two numeric fields and no KORYGUJACA: the oldest form, which item 5 refuses until
    // reindexing.
    xbase::Table::create(dir_ / "S_1/NUMERY.DBF", {{"FAKTURA", 'N', 5, 0}, {"PRZECENY", 'N', 5, 0}}).table->close();
    std::string e;
    klawisze().parse("{wait 1}").then([&] { e = ekran(); }).parse("{Enter}");
    wykonaj(podmenu(9), 5);
    EXPECT_NE(e.find("KONIECZNE INDEKSOWANIE"), std::string::npos) << e;
}

// Item 16: a shop supplier mapped onto a common one (a new KODY_DOS row,
// then the same row changed).
// Without a computerised shop item 16 has nothing to map: said in a line.
TEST_F(ZirezuUstawieniaSprzedawcy, TheSupplierMappingWithoutAComputerisedShop) {
    core::rs().CZYNNE[3] = {false, false};
    bool powiedziano = false;
    // The line may be gone by the time wykonaj returns, so every presented screen is checked.
    session_->backend().on_present([&](const console::Screen&) {
        powiedziano = powiedziano || widac("Brak sklepów skomputeryzowanych");
    });
    wykonaj(podmenu(1), 16);
    // Unhooked before powiedziano goes out of scope, since the hook holds a reference to it.
    session_->backend().on_present({});
    EXPECT_TRUE(powiedziano) << ekran();
}

TEST_F(ZirezuUstawieniaSprzedawcy, TheSupplierMapping) {
    dopisz("DOSTAWCA.DBF", {{"SKROT", "HURT1"}, {"NAZWA", "HURTOWNIA ALFA"}, {"NAZWAODB", "ALFA SP. Z O.O."}});
    dopisz("DOSTAWCA.DBF", {{"SKROT", "HURT2"}, {"NAZWA", "HURTOWNIA BETA"}});
    // Shop 2's own supplier, with a NIP that the mapping screen shows.
    dopisz("S_2/DOSTAWCA.DBF", {{"SKROT", "A1"}, {"NAZWA", "ALFA U NAS"}, {"NUMER", "111-22-33-444"}});
    std::string po;
    // The first F8/F2 maps A1 onto the first common supplier by name; the second moves down and
    // maps it onto HURT2.
    klawisze()
        .parse("{Enter}{wait 1}{F8}{wait 1}{F2}{wait 1}")  // HURTOWNIA ALFA, the first by name
        .then([&] { po = ekran(); })
        .parse("{F8}{wait 1}{Down}{F2}{wait 1}{F10}");
    wykonaj(podmenu(1), 16);
    EXPECT_NE(po.find("NIP: 111-22-33-444"), std::string::npos) << po;
    EXPECT_NE(po.find("ALFA SP. Z O.O."), std::string::npos) << po;
    EXPECT_NE(po.find("NAZWA SKRÓCONA: HURTOWNIA ALFA"), std::string::npos) << po;
    auto t = xbase::Table::open(dir_ / "S_2/KODY_DOS.DBF", {true, true});
    // One record shows that the second mapping changed the existing row rather than adding one.
    ASSERT_EQ(t.table->record_count(), 1u);
    EXPECT_EQ(rekord("S_2/KODY_DOS.DBF", {"SKROT", "SKROT_2"}), (Pola{{"SKROT", "A1"}, {"SKROT_2", "HURT2"}}));
}

}  // namespace
}  // namespace torva::zirezu::testing
