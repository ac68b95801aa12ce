// Supplier deliveries through ZIREZU's menus: receipts item 1 takes a
// delivery file in from a medium or from C:\DOWODY (an FA (2) e-invoice
// there converted for a shop first) when no supplier document is on disk,
// and with F5 of its table list; settings item 21 keeps the drives
// deliveries may come from.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/station_settings.h"
#include "store/creator.h"
#include "store/schema.h"
#include "tests/purchasing/fa2_document.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuDostawy : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("AK");
        core::nowe_obszary();
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "", false}, {2, "DWA", true, "SKL02", false, "", false}};
        core::zbuduj_tab_s();
        for (std::size_t i = 0; i < 2; ++i) core::oznacz_lacznosc(i);
        r.DYSKI['A'] = (dir_ / "a").string();
        r.DYSKI['C'] = (dir_ / "c").string();
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1}};
        for (const char* t : {"DOSTAWCA", "LOG_DOST", "OD_KOGO", "GRUPY", "MA", "KODY", "JEDNOSTK", "TOWARY", "MA_2",
                              "DOSTAWY", "ZAKRES", "P_USTAW", "P_KODY"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain, chain.shops[0]);
        dopisz(dir_ / "GRUPY.DBF", {{"NUMER", "1"}, {"NAZWA", "SPOZYWCZE"}});
        dopisz(dir_ / "DOSTAWCA.DBF", {{"SKROT", "DOST1"}, {"SKROT_2", "ABCDE"}, {"NAZWA", "HURTOWNIA ABC"},
                                       {"NUMER", "526-025-02-74"}});
        xbase::Table::create(dir_ / "KTO.DBF", {{"NUMER", 'C', 13, 0}, {"DOSTAWCA", 'C', 5, 0}}).table->close();
        dopisz(dir_ / "KTO.DBF", {{"NUMER", "5260250274"}, {"DOSTAWCA", "OF001"}});
        dopisz(dir_ / "OD_KOGO.DBF", {{"KOD", "5901234123457"}, {"DOSTAWCA", "OF001"}, {"CENA", "3.00"}});
        session_->backend().on_present([this](const console::Screen&) { widziane_ += ekran(); });
    }
    static void dopisz(const std::filesystem::path& plik,
                       std::initializer_list<std::pair<const char*, std::string>> pola) {
        auto t = xbase::Table::open(plik, {true, false, true}).table;
        ASSERT_TRUE(t);
        t->append_blank();
        for (auto& [n, v] : pola) t->set_text(t->field_or_throw(n), v);
        t->close();
    }
    static std::vector<std::string> kolumna(const std::filesystem::path& p, const char* pole) {
        std::vector<std::string> out;
        auto t = xbase::Table::open(p, {true, false, false}).table;
        if (!t) return out;
        for (t->go_top(); !t->eof(); t->skip()) {
            std::string v = t->text(t->field_or_throw(pole));
            out.push_back(v.substr(0, v.find_last_not_of(' ') + 1));
        }
        return out;
    }
    void zapisz(const std::filesystem::path& p, const std::string& tresc) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << tresc;
    }
    bool widziano(std::string_view t) const { return widziane_.find(t) != std::string::npos; }
    std::string widziane_;
};

// A supplier's e-invoice left in C:\DOWODY is listed, converted for the
// chosen shop and taken in with its offer marks and log lines.
TEST_F(ZirezuDostawy, AnEinvoiceFromTheInboxComesInWithItsOfferMarks) {
    purchasing::testing::Fa2 f;
    f.wiersze = {{"Mleko", "5901234123457", "", "szt", "2", "3.50", "23"}, {"Bez kodu", "", "", "szt", "1", "1.00", "8"}};
    zapisz(dir_ / "c" / "DOWODY" / "FV1.XML", purchasing::testing::fa2_xml(f));
    zapisz(dir_ / "c" / "DOWODY" / "ZLY.TXT", "krotki:wiersz\r\n");
    bool lista = false;
    klawisze()
        .parse("{F2}")
        .then([&] {
            lista = widac("FV1.XML     │20241231│FV/1/2024 │5260250274") && widac("ZLY.TXT     │ ZŁY FORMAT (2)");
        })
        .parse("{Down}{Enter}{wait 100}{Enter}")   // ZLY.TXT: no date
        .parse("{Up}{Enter}")                      // FV1.XML
        .parse("{Down}{Enter}")                    // the shop chooser: shop 2
        .parse("T")
        .parse("{Esc}");                           // the supplier document screen's table list
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(lista) << ekran();
    EXPECT_TRUE(klawisze().empty());
    EXPECT_TRUE(widziano("PLIK NIE POSIADA POPRAWNEJ STRUKTURY"));
    const auto tabela = dir_ / "DOWODY" / "ABCDECBU.DBF";
    EXPECT_EQ(kolumna(tabela, "VEDUV"), (std::vector<std::string>{"SKL02", "SKL02"}));
    EXPECT_EQ(kolumna(tabela, "ZGODNE"), (std::vector<std::string>{"1", ""}));
    EXPECT_EQ(kolumna(dir_ / "LOG_DOST.DBF", "STER"), (std::vector<std::string>{"4", "1"}));
    // The invoice and its delivery file stay in the inbox.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "c" / "DOWODY" / "FV1.XML"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "c" / "DOWODY" / "FV1.TXT"));
}

// ENTER takes the first allowed drive that holds DOWODY.TXT. With a table
// on disk the import is F5 of the table list.
TEST_F(ZirezuDostawy, TheFileFromAMedium) {
    core::rs().LISTA_DYSKOW = {"C:\\", "A:\\"};
    zapisz(dir_ / "a" / "DOWODY.TXT",
           "ABCDE:20241231:5901234123457::MLEKO:T:2.50:4.99:szt:2:23:W1:+:V:SKL01:2:\r\n");
    bool lista = false;
    klawisze().parse("{Enter}T").then([&] { lista = widac("HURTOWNIA ABC"); }).parse("{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_TRUE(lista) << ekran();
    EXPECT_EQ(kolumna(dir_ / "DOWODY" / "ABCDECBU.DBF", "DOWOD"), std::vector<std::string>{"W1"});
    std::filesystem::remove(dir_ / "a" / "DOWODY.TXT");
    widziane_.clear();
    klawisze().parse("{F5}{Enter}{wait 100}{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(widziano("Brak danych"));
    klawisze().parse("{F5}{F10}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
}

// Settings item 21: the letters typed, each once; the list runs from Z to
// A and the station's record keeps them from A to Z. Esc changes nothing.
TEST_F(ZirezuDostawy, AllowedDrives) {
    ASSERT_TRUE(core::POL_T());
    klawisze().parse("KJAK{Enter}");
    wykonaj(podmenu(9), 21);
    EXPECT_EQ(core::rs().LISTA_DYSKOW, (std::vector<std::string>{"K:\\", "J:\\", "A:\\"}));
    EXPECT_EQ(kolumna(dir_ / "POLSKA.DBF", "DYSKI"), std::vector<std::string>{"AJK"});
    klawisze().parse("Z{Esc}");
    wykonaj(podmenu(9), 21);
    EXPECT_EQ(core::rs().LISTA_DYSKOW, (std::vector<std::string>{"K:\\", "J:\\", "A:\\"}));
    EXPECT_EQ(kolumna(dir_ / "POLSKA.DBF", "DYSKI"), std::vector<std::string>{"AJK"});
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::zirezu::testing
