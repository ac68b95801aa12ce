// The statistical-group chooser, reached through the common-base browser of
// the receipts submenu (item 6, " Wg grup statystyczn. "): the groups by
// name with their rate marks, the list scoped to the chosen group, a group
// without cards refused.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Pola = std::map<std::string, std::string>;

class ZirezuGrupyStatystyczne : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GC");
        zarejestruj_akcje_programu();
        store::Chain chain;
        for (const char* t : {"MA", "KODY", "GRUPY", "ZAKRES", "JEDNOSTK", "OPERATOR", "BLEDY"})
            if (const auto* spec = store::find_table(store::Home::Root, t)) store::create_table(dir_, *spec, chain);
        grupa("1  ", "SPOŻYWCZE", "23", "");
        grupa("2  ", "ALKOHOLE", "8", "O");
        grupa("3  ", "BILETY", "ZW", "");
        grupa("4  ", "EKSPORT", "0", "");
        karta(" 5001", "MAKA", "1  ");
        karta(" 5002", "CUKIER", "1  ");
        karta(" 5003", "WINO", "2  ");
    }
    void grupa(const char* numer, const char* nazwa, const char* vat, const char* ster) {
        dopisz("GRUPY.DBF", {{"NUMER", numer}, {"NAZWA", "X"}, {"PELNA_NAZ", nazwa}, {"VAT", vat}, {"STER", ster}, {"JAK", "S"}});
    }
    void karta(const char* kod, const char* nazwa, const char* numer) {
        dopisz("MA.DBF", {{"KOD", kod}, {"NAZWA", nazwa}, {"VAT", "23"}, {"NUMER", numer}, {"RODZAJT", "T"}, {"JAK", "S"}});
    }
    void dopisz(const std::string& plik, const Pola& pola) {
        fs::path cdx = dir_ / plik;
        cdx.replace_extension(".CDX");
        auto t = xbase::Table::open(dir_ / plik, {true, false, fs::exists(cdx)});
        ASSERT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        for (const auto& [k, v] : pola) t.table->set_text(t.table->field_or_throw(k), text::utf8_to_mazovia(v));
        t.table->close();
    }
    // Item 6, the range by groups, then the keys of the group list.
    void przez_grupy(const std::string& klucze) {
        klawisze().parse("{Down}{Enter}{wait 1}" + klucze);
        wykonaj(podmenu(1), 6);
    }
};

// The groups stand by name, each with its rate, package mark and the last
// column: 100 less the rate, "■■" exempt, "──" rate 0; the arrows sort by
// number and back. The hint names the keys.
TEST_F(ZirezuGrupyStatystyczne, TheGroupsByNameWithTheirRateMarks) {
    std::string lista, po_numerach;
    klawisze()
        .parse("{Down}{Enter}{wait 1}")
        .then([&] { lista = ekran(); })
        .key(console::key::Right)
        .key(console::key::Home)
        .then([&] { po_numerach = ekran(); })
        .parse("{Esc}");
    wykonaj(podmenu(1), 6);
    struct {
        const char* wiersz;
    } wiersze[] = {
        {"  2│ALKOHOLE                │ 8│O│92"},
        {"  3│BILETY                  │ZW│ │■■"},
        {"  4│EKSPORT                 │ 0│ │──"},
        {"  1│SPOŻYWCZE               │23│ │77"},
    };
    std::size_t poprzedni = 0;
    for (const auto& w : wiersze) {
        const std::size_t gdzie = lista.find(w.wiersz);
        ASSERT_NE(gdzie, std::string::npos) << w.wiersz << "\n" << lista;
        EXPECT_GT(gdzie, poprzedni) << w.wiersz;  // name order
        poprzedni = gdzie;
    }
    EXPECT_NE(lista.find("ENTERAkceptacja grupy  →Przesuń w  prawo  ←Przesuń w lewo  F10Koniec i powrót"),
              std::string::npos)
        << lista;
    EXPECT_LT(po_numerach.find("  1│SPOŻYWCZE"), po_numerach.find("  2│ALKOHOLE")) << po_numerach;
}

// The chosen group scopes the browser to its cards, under the group's
// title, and card creation is refused there.
TEST_F(ZirezuGrupyStatystyczne, TheChosenGroupScopesTheList) {
    std::string lista, f5;
    klawisze()
        .parse("{Down}{Enter}{wait 1}{End}{Enter}{wait 1}")  // SPOŻYWCZE, the last by name
        .then([&] { lista = ekran(); })
        .parse("{F5}{wait 1}")
        .then([&] { f5 = ekran(); })
        .parse("{wait 1}{Enter}{wait 1}{F10}");
    wykonaj(podmenu(1), 6);
    EXPECT_NE(lista.find(" KARTOTEKI-SPOŻYWCZE "), std::string::npos) << lista;
    EXPECT_NE(lista.find("MAKA"), std::string::npos) << lista;
    EXPECT_NE(lista.find("CUKIER"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("WINO"), std::string::npos) << lista;
    EXPECT_NE(f5.find("jest możliwa tylko w przeglądzie"), std::string::npos) << f5;
}

// A group without cards is refused and the list is offered again.
TEST_F(ZirezuGrupyStatystyczne, AGroupWithoutCardsIsRefused) {
    std::string komunikat, lista;
    klawisze()
        .parse("{Down}{Enter}{wait 1}{Down}{Down}{Enter}{wait 1}")  // EKSPORT
        .then([&] { komunikat = ekran(); })
        .parse("{Enter}{wait 1}{Home}{Enter}{wait 1}")  // ALKOHOLE
        .then([&] { lista = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(1), 6);
    EXPECT_NE(komunikat.find("Brak kartotek w tej grupie"), std::string::npos) << komunikat;
    EXPECT_NE(lista.find(" KARTOTEKI-ALKOHOLE "), std::string::npos) << lista;
    EXPECT_NE(lista.find("WINO"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("MAKA"), std::string::npos) << lista;
}

// Esc in the group list leaves the browser without a list.
TEST_F(ZirezuGrupyStatystyczne, EscapeLeaves) {
    klawisze().parse("{Down}{Enter}{wait 1}{Esc}");
    wykonaj(podmenu(1), 6);
    EXPECT_FALSE(widac("KARTOTEKI-"));
    EXPECT_FALSE(widac("PRZEGLĄD KARTOTEK"));
}

}  // namespace
}  // namespace torva::zirezu::testing
