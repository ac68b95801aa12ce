// Submenu 2 items 15 and 16: the employees' and the members' purchases on
// customer cards, over the sibling systems' directories made by sim/.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/decimal.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "sales/staff_purchases.h"
#include "sim/siblings/sibling_systems.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "store/upgrades.h"

#include <sstream>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

// The words after `nazwa` on its screen row, up to the frame's edge.
std::vector<std::string> po(const std::string& ekran, const std::string& nazwa) {
    // Only the first occurrence of the name is used. The rest of its row is cut at the first "│",
    // then at the first "║", and split at whitespace. For example, "SKLEP DWA   1   12.50 │" gives
    // {"1", "12.50"}. A name not on the screen gives an empty vector.
    std::vector<std::string> w;
    const auto p = ekran.find(nazwa);
    if (p == std::string::npos) return w;
    std::string reszta = ekran.substr(p + nazwa.size());
    reszta = reszta.substr(0, reszta.find('\n'));
    for (const char* brzeg : {"│", "║"}) reszta = reszta.substr(0, reszta.find(brzeg));
    std::istringstream in(reszta);
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}
using Slowa = std::vector<std::string>;

// Each test starts with two shops whose KARTY_NR tables are created, brought to the indexing stage
// and given that stage's tags. The personnel and card systems are built under dysk_k in the test
// directory.
class ZirezuZakupyKart : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("G");
        zarejestruj_akcje_programu();
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "SKLEP JEDEN", true, "", false, "", false}, {2, "SKLEP DWA", true, "", false, "", false}};
        core::zbuduj_tab_s();
        store::Chain chain;
        chain.shops = {{1}, {2}};
        const store::TableSpec* spec = store::find_table(store::Home::Shop, "KARTY_NR");
        for (int n : {1, 2}) {
            const fs::path dom = "S_" + std::to_string(n);
            fs::create_directories(dom);
            store::create_table(dom, *spec, chain, store::Shop{n});
            store::upgrade_table(dom, *spec, store::Stage::Indexing, chain, store::Shop{n});
            auto o = xbase::Table::open(store::table_file(dom, *spec, n), {.shared = false});
            store::build_tags(*o.table, store::tags(*spec, store::Stage::Indexing, store::Shop{n}));
            o.table->close();
        }
        // Drive K stands for dysk_k in the test directory, so K:\KADRY and K:\KARTA lead into the
        // directories made below.
        r.DYSKI = {{'K', (dir_ / "dysk_k").string()}};
        r.DO_KADR = "K:\\KADRY";
        r.DO_KARTY = "K:\\KARTA";
        // Three employees: 12, 7 and 30. The third carries two extra dates and is left out of the
        // bonus list. The personnel system's password is "Tajne".
        sim::utworz_kadry(dir_ / "dysk_k" / "KADRY",
                          {{12, "NOWAK", "ANNA MARIA", "SKL1", 6}, {7, "KOWALSKI", "JAN", "SKL2", 8},
                           {30, "ZWOLNIONY", "PIOTR", "SKL1", 8, "20200101", "20250101"}},
                          std::string("Tajne"));
        // Three cards. The tests show NOWAK ANNA and WIŚNIEWSKA EWA listed as members, and KLIENT
        // ZWYKŁY not listed.
        sim::utworz_system_kart(dir_ / "dysk_k" / "KARTA",
                                {{1, 3, 0, "WIŚNIEWSKA", "EWA", {101}}, {2, 0, 0, "KLIENT", "ZWYKŁY", {102}},
                                 {3, 1, 12, "NOWAK", "ANNA", {103}}},
                                {"SKL01"});
    }
    // A card purchase in shop n of an employee (`pracownik`) or a member.
    void zakup(int n, const char* data, const char* wartosc, int pracownik, int czlonek) {
        // The table is opened exclusively, one record is appended per call, and the table is
        // closed again before the screen opens it.
        auto o = xbase::Table::open("S_" + std::to_string(n) + "/KARTY_NR.DBF", {.shared = false});
        auto& t = *o.table;
        t.append_blank();
        t.set_text(t.field_or_throw("DATA"), data);
        t.set_text(t.field_or_throw("KASA"), "1");
        t.set_text(t.field_or_throw("NUMER"), "2091226100007");
        // WARTOSC is written through Decimal from its text, for example "12.50".
        core::Decimal::parse(wartosc)->to_field(t, t.field_or_throw("WARTOSC"));
        // A zero leaves the field blank. Otherwise the number is right-aligned, four wide for an
        // employee and five wide for a member, so 12 becomes "  12".
        if (pracownik) t.set_text(t.field_or_throw("PRACOWNIK"), core::pad_left(std::to_string(pracownik), 4));
        if (czlonek) t.set_text(t.field_or_throw("CZLONEK"), core::pad_left(std::to_string(czlonek), 5));
        t.close();
    }
};

TEST_F(ZirezuZakupyKart, AWrongPasswordLeavesWithoutAWord) {
    struct Przypadek {
        const char* nazwa;
        int pozycja;
        const char* haslo;
        bool dalej;  // the period is asked
    } przypadki[] = {
        {"employees, the personnel system's password in another case", 15, "TAJNE", true},
        {"employees, a wrong one", 15, "tajny", false},
        {"members, the default", 16, "qv", true},
        {"members, a wrong one", 16, "qw", false},
    };
    // "TAJNE" is accepted against the system's "Tajne", so the password is compared regardless of
    // case. A near miss leaves before the period prompt.
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        bool okres = false;
        // The password is typed and confirmed. The callback records whether the period prompt came
        // up, and F10 leaves.
        klawisze().type(p.haslo).parse("{Enter}").then([&] { okres = widac("OKRES OD"); }).parse("{F10}");
        wykonaj(podmenu(2), p.pozycja);
        EXPECT_EQ(okres, p.dalej) << ekran();
        // The queue is cleared, so keys left over after a refused password do not run into the
        // next case.
        klawisze() = {};
    }
}

TEST_F(ZirezuZakupyKart, WithoutThePeersFileTheEmployeesNeedTheSetting) {
    // Without the personnel system's VESTRAN. file, the employees' item needs the control password
    // to be set; until then any typed password ends in the message.
    fs::remove(dir_ / "dysk_k" / "KADRY" / "VESTRAN.");
    std::string komunikat;
    klawisze().parse("cokolwiek{Enter}{wait 10}").then([&] { komunikat = ekran(); }).parse("{Enter}");
    wykonaj(podmenu(2), 15);
    EXPECT_NE(komunikat.find("NIE USTALONO HASŁA KONTROLNEGO"), std::string::npos) << komunikat;
    // Set, it lets in its own password only.
    sales::ustaw_haslo_kontrolne('P', "Zmiana1");
    bool okres = false;
    klawisze().parse("zmiana1{Enter}").then([&] { okres = widac("OKRES OD"); }).parse("{F10}");
    wykonaj(podmenu(2), 15);
    EXPECT_TRUE(okres) << ekran();
}

TEST_F(ZirezuZakupyKart, APersonsPurchasesInEachShopOfThePeriod) {
    zakup(1, "20261201", "10.00", 0, 3);
    zakup(1, "20261202", "20.00", 0, 3);
    zakup(2, "20261202", "12.50", 0, 3);
    zakup(2, "20261130", "99.00", 0, 3);  // before the period
    zakup(2, "20261202", "5.00", 0, 1);
    std::string ekran_;
    klawisze()
        .parse("qv{Enter}2026120120261210")
        .then([&] { ekran_ = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(2), 16);
    // Members by name: NOWAK ANNA first, WIŚNIEWSKA EWA second; the cursor on the first.
    EXPECT_NE(ekran_.find("CZŁONKOWIE"), std::string::npos) << ekran_;
    EXPECT_NE(ekran_.find("SKLEP DWA"), std::string::npos) << ekran_;
    EXPECT_EQ(ekran_.find("KLIENT ZWYKŁY"), std::string::npos) << "not a member";
    std::string drugi;
    klawisze()
        .parse("qv{Enter}2026120120261210{Down}")
        .then([&] { drugi = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(2), 16);
    // The row after Down holds member 3's purchases from 2026.12.01 to 2026.12.10. Shop one has
    // 10.00 + 20.00 = 30.00 in 2 purchases and shop two 12.50 in 1. The 99.00 of 2026.11.30 falls
    // outside the period, and member 1's 5.00 is not in this row, giving totals of 3 and 42.50.
    EXPECT_EQ(po(drugi, "SKLEP JEDEN"), (Slowa{"2", "30.00"})) << drugi;
    EXPECT_EQ(po(drugi, "SKLEP DWA"), (Slowa{"1", "12.50"})) << drugi;
    EXPECT_EQ(po(drugi, "RAZEM"), (Slowa{"3", "42.50"})) << drugi;
}

TEST_F(ZirezuZakupyKart, TheBonusIsAWholeNumberOfTheWorkingTimesShare) {
    zakup(1, "20261201", "600.00", 12, 0);
    zakup(2, "20261205", "400.00", 12, 0);
    zakup(1, "20261203", "1234.56", 7, 0);
    zakup(1, "20261203", "50.00", 30, 0);  // no longer employed: not listed
    struct Przypadek {
        const char* procent;
        const char* osoba;
        Slowa wiersz;  // purchases, value, basket, bonus, working time
    } przypadki[] = {
        {"3", "NOWAK ANNA", {"2", "1000.00", "500.00", "23", "6/8"}},
        {"2", "KOWALSKI JAN", {"1", "1234.56", "1234.56", "25", "8/8"}},
        {"2", "NOWAK ANNA", {"2", "1000.00", "500.00", "15", "6/8"}},
    };
    // NOWAK (employee 12) spent 600 + 400 = 1000.00 in 2 purchases, a basket of 500.00. At 3 %,
    // 30.00 × 6/8 = 22.5 shows as 23; at 2 %, 20.00 × 6/8 = 15. KOWALSKI's 1234.56 × 2 % = 24.69
    // at 8/8 shows as 25.
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.osoba) + " at " + p.procent + " %");
        std::string lista;
        // Password, then the period 2026.12.01 to 2026.12.31, F5 for those with purchases, the
        // percent, and two Enters. Two F10 leave the list and then the screen.
        klawisze()
            .parse("tajne{Enter}2026120120261231{F5}")
            .type(p.procent)
            .parse("{Enter}{Enter}")
            .then([&] { lista = ekran(); })
            .parse("{F10}{F10}");
        wykonaj(podmenu(2), 15);
        EXPECT_EQ(po(lista, p.osoba), p.wiersz) << lista;
        EXPECT_EQ(lista.find("ZWOLNIONY"), std::string::npos);
        klawisze() = {};
    }
    // Above an amount nobody: "Brak danych".
    std::string brak;
    // 5000 is entered after the percent. No one spent that much (the most is 1234.56), so "Brak
    // danych" comes up.
    klawisze()
        .parse("tajne{Enter}2026120120261231{F5}3{Enter}5000{Enter}{wait 10}")
        .then([&] { brak = ekran(); })
        .parse("{Enter}{F10}");
    wykonaj(podmenu(2), 15);
    EXPECT_NE(brak.find("Brak danych"), std::string::npos) << brak;
}

// F2 keeps one organisational unit on the list; F4 lists the people of the
// list without purchases, F5 with them.
TEST_F(ZirezuZakupyKart, TheUnitAndThePeopleWithAndWithoutPurchases) {
    // Only NOWAK ANNA (employee 12, unit SKL1) has a purchase in the period.
    zakup(1, "20261201", "600.00", 12, 0);
    struct Przypadek {
        const char* nazwa;
        const char* komorka;  // typed after F2 ("" no F2)
        const char* lista;    // F4 or F5 ("" only the names)
        std::vector<const char*> sa, nie;
    } przypadki[] = {
        {"unit SKL1 on the left", "SKL1", "", {"NOWAK ANNA"}, {"KOWALSKI JAN"}},
        {"unit SKL2 on the left", "SKL2", "", {"KOWALSKI JAN"}, {"NOWAK ANNA"}},
        {"without purchases", "", "{F4}", {"KOWALSKI JAN"}, {"NOWAK ANNA"}},
        {"with purchases", "", "{F5}{Enter}{Enter}", {"NOWAK ANNA"}, {"KOWALSKI JAN"}},
        {"without purchases within SKL2", "SKL2", "{F4}", {"KOWALSKI JAN"}, {"NOWAK ANNA"}},
        {"without purchases within SKL1: nobody", "SKL1", "{F4}{wait 10}", {"Brak danych"}, {"KOWALSKI JAN"}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::string widok;
        klawisze().parse("tajne{Enter}2026120120261231");
        // F2 and the unit are typed only when the case gives a unit.
        if (*p.komorka) klawisze().parse("{F2}").type(p.komorka).parse("{Enter}");
        // Three F10 back out of however many screens the case opened, and any keys left over are
        // cleared below.
        klawisze().parse(p.lista).then([&] { widok = ekran(); }).parse("{F10}{F10}{F10}");
        wykonaj(podmenu(2), 15);
        for (const char* w : p.sa) EXPECT_NE(widok.find(w), std::string::npos) << w << "\n" << widok;
        for (const char* w : p.nie) EXPECT_EQ(widok.find(w), std::string::npos) << w << "\n" << widok;
        klawisze() = {};
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
