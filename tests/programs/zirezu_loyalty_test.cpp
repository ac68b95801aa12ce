// The loyalty points in ZIREZU: their settings (submenu 9 item 16), the
// chain's points recount (submenu 2 item 19) and the card balances worked
// out again by the shop indexing (main item 10).
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/decimal.h"
#include "core/print_job.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"
#include "sales/card_balances.h"
#include "sales/loyalty_points.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "store/upgrades.h"

#include <fstream>
#include <map>
#include <sstream>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

// Reads record n of a DBF file, opened shared and read-only, as a map from each field's name to
// its trimmed text. An empty map means the table did not open or n lies past the last record.
// Callers use that to show a record does not exist and to end their scans. Blank fields, numeric
// ones included, come back as "".
std::map<std::string, std::string> rekord(const fs::path& plik, std::uint32_t n) {
    auto o = xbase::Table::open(plik, {.shared = true, .read_only = true});
    std::map<std::string, std::string> m;
    if (!o.table || n > o.table->record_count()) return m;
    o.table->go(n);
    for (int f = 0; f < o.table->field_count(); ++f)
        m[o.table->fields()[f].name] = core::ALLTRIM(o.table->text(f));
    return m;
}

class ZirezuPunkty : public ZirezuTest {
protected:
    // The base fixture's SetUp runs first. Then the workstation is set to "GJK" and the program's
    // actions are registered, before any test drives a menu item.
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("GJK");
        zarejestruj_akcje_programu();
    }
    // Shops 1 and 2 with their card receipts' tables as the indexing leaves
    // them, and the chain's PUNKTY.
    void sklepy() {
        // Two shops, 1 and 2, go into the run state's shop list. zbuduj_tab_s rebuilds what is
        // derived from that list, and the tests that later change an entry call it again.
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "SKLEP JEDEN", true, "", false, "", false}, {2, "SKLEP DWA", true, "", false, "", false}};
        core::zbuduj_tab_s();
        // The chain handed to table creation and upgrades lists the same two shops.
        chain_.shops = {{1}, {2}};
        for (int n : {1, 2}) {
            // The shop directory has to exist before utworz can create KARTY_NR in it.
            fs::create_directories("S_" + std::to_string(n));
            utworz(store::Home::Shop, "KARTY_NR", n);
        }
        // PUNKTY lives in the current directory, so it is made with shop 0.
        utworz(store::Home::Root, "PUNKTY", 0);
        auto c = xbase::Table::create("CFGKART.DBF", {{"WZOR", 'C', 13, 0}});
        c.table->append_blank();
        c.table->set_text(0, "209DDDDRNNNNN");
        c.table->close();
    }
    // Makes a table from its schema in S_n, or in the current directory for Home::Root. It then
    // upgrades the table to the indexing stage's structure and builds that stage's tags, in that
    // order. ASSERT_NE, on a missing schema, returns from utworz only, so the calling test goes
    // on.
    void utworz(store::Home home, std::string_view nazwa, int n) {
        const store::TableSpec* spec = store::find_table(home, nazwa);
        ASSERT_NE(spec, nullptr);
        const fs::path dom = home == store::Home::Shop ? fs::path("S_" + std::to_string(n)) : fs::path(".");
        store::create_table(dom, *spec, chain_, store::Shop{n});
        store::upgrade_table(dom, *spec, store::Stage::Indexing, chain_, store::Shop{n});
        // The tags are built on an unshared open, and the table is closed again before the program
        // under test runs.
        auto o = xbase::Table::open(store::table_file(dom, *spec, n), {.shared = false});
        store::build_tags(*o.table, store::tags(*spec, store::Stage::Indexing, store::Shop{n}));
        o.table->close();
    }
    // A card receipt (register "1") or a gift (register blank) in shop n.
    void karta(int n, const char* numer, const char* kasa, int w, int s, const char* wartosc = "10.00") {
        // Each call opens the shop's KARTY_NR unshared, appends one record and closes it. Records
        // are therefore numbered in call order, and the tests address them as 1, 2, 3 and so on.
        auto o = xbase::Table::open("S_" + std::to_string(n) + "/KARTY_NR.DBF", {.shared = false});
        auto& t = *o.table;
        t.append_blank();
        t.set_text(t.field_or_throw("DATA"), "20261201");
        t.set_text(t.field_or_throw("KASA"), kasa);
        // A blank register marks a gift, whose receipt number is "PKT.". A register receipt gets "
        // 1".
        t.set_text(t.field_or_throw("PARAGON"), *kasa == ' ' ? "PKT." : "   1");
        t.set_text(t.field_or_throw("NUMER"), numer);
        // The expectations read the two point fields in two ways. For a receipt they add up: 12
        // and 3 count 15. For a gift they combine as PUNKTY_W × 10000 + PUNKTY_S: 1 and 2 make
        // 10002, and 12 and 3456 make 123456.
        t.set_number(t.field_or_throw("PUNKTY_W"), w);
        t.set_number(t.field_or_throw("PUNKTY_S"), s);
        // The value defaults to 10.00 and is written into WARTOSC through Decimal.
        core::Decimal::parse(wartosc)->to_field(t, t.field_or_throw("WARTOSC"));
        t.close();
    }
    // The chain handed to every table creation and upgrade in these tests; sklepy fills its shop
    // list.
    store::Chain chain_;
};

TEST_F(ZirezuPunkty, SettingsKeepAnOlderTableAndAddWhatItLacks) {
    // An older KONF_PKT without KOMPUTER: TAK adds the field and keeps the record.
    {
        // KONF_PKT is made with the four older fields only, so the item itself has to add KOMPUTER
        // to the existing table.
        auto t = xbase::Table::create("KONF_PKT.DBF", {{"WARTOSC", 'N', 5, 0}, {"ILOSC", 'N', 5, 0},
                                                        {"ILOSC_MIN", 'N', 5, 0}, {"OSOBY", 'C', 1, 0}});
        t.table->append_blank();
        // The fields, by index: WARTOSC 50, ILOSC 1, ILOSC_MIN 10 and OSOBY "T". The same values
        // must come back after the item has changed the table's structure.
        t.table->set_number(0, 50);
        t.table->set_number(1, 1);
        t.table->set_number(2, 10);
        t.table->set_text(3, "T");
        t.table->close();
    }
    std::string pytanie, formularz;
    // The first capture is the yes/no question, and Enter answers it with the current choice, TAK.
    // The second capture is the settings form. N is typed three rows down and PgDn ends the form.
    // Afterwards the file holds KOMPUTER "N" next to the four older values.
    klawisze()
        .then([&] { pytanie = ekran(); })
        .parse("{Enter}")
        .then([&] { formularz = ekran(); })
        .parse("{Down}{Down}{Down}N{PgDn}");
    wykonaj(podmenu(9), 16);
    EXPECT_NE(pytanie.find("SYSTEM LOJALNOŚCIOWY ?"), std::string::npos) << pytanie;
    EXPECT_NE(formularz.find("PARAMETRY SYSTEMU LOJALNOŚCIOWEGO"), std::string::npos) << formularz;
    EXPECT_NE(formularz.find("Centralne wydawanie nagród ze sklepu z komp."), std::string::npos) << formularz;
    auto k = rekord("KONF_PKT.DBF", 1);
    EXPECT_EQ(k["WARTOSC"], "50");
    EXPECT_EQ(k["ILOSC"], "1");
    EXPECT_EQ(k["ILOSC_MIN"], "10");
    EXPECT_EQ(k["OSOBY"], "T");
    EXPECT_EQ(k["KOMPUTER"], "N");

    // NIE erases the settings, and the points items then refuse.
    klawisze().parse("{Down}{Enter}");
    // Down moves the answer to NIE, and answering NIE removes KONF_PKT.DBF altogether.
    wykonaj(podmenu(9), 16);
    EXPECT_FALSE(fs::exists("KONF_PKT.DBF"));
    std::string brak;
    // Without KONF_PKT, the points recount of submenu 2 item 19 shows its refusal, and Enter
    // dismisses it.
    klawisze().then([&] { brak = ekran(); }).parse("{Enter}");
    wykonaj(podmenu(2), 19);
    EXPECT_NE(brak.find("BRAK SYSTEMU PUNKTOWEGO"), std::string::npos) << brak;

    // TAK without the file makes it with one record; Esc in the form keeps it blank.
    klawisze().parse("{Up}{Enter}{Esc}");
    // Up brings the choice back to TAK, and Esc leaves the new form at once.
    wykonaj(podmenu(9), 16);
    ASSERT_TRUE(fs::exists("KONF_PKT.DBF"));
    // A blank numeric WARTOSC reads back as "" through rekord's trimming.
    EXPECT_EQ(rekord("KONF_PKT.DBF", 1)["WARTOSC"], "");
    // The record made anew already carries the KOMPUTER field.
    EXPECT_EQ(rekord("KONF_PKT.DBF", 1).count("KOMPUTER"), 1u);
}

TEST_F(ZirezuPunkty, ItemNineteenRebuildsTheChainsPointsFromEveryShop) {
    sklepy();
    // A settings table with only WARTOSC is enough for item 19 to run. A missing one is refused,
    // as the previous test shows.
    xbase::Table::create("KONF_PKT.DBF", {{"WARTOSC", 'N', 5, 0}}).table->close();
    // Traced for card 00007: shop 1 counts 12 + 3 = 15 in S_1, and shop 2 counts 5 in S_2 plus a
    // gift of 10002 in P_2. So RAZEM is 15 + 5 = 20, PREZENTY is 10002 and ZOSTALO is 20 − 10002 =
    // −9982.
    karta(1, "2091226100007", "1", 12, 3);
    karta(2, "2091226100007", "2", 5, 0);
    karta(2, "2091226100007", " ", 1, 2);  // a gift of 10002 points
    karta(1, "2091226100042", "1", 0, 0);  // no points: no row
    karta(2, "2091226100099", "1", 4, 0);
    // No keys are queued, because the recount runs without asking anything.
    klawisze().parse("");
    wykonaj(podmenu(2), 19);
    auto o = xbase::Table::open("PUNKTY.DBF", {.shared = true, .read_only = true});
    // Three card numbers were written, but 00042 had 0 + 0 points, so there are two rows.
    ASSERT_EQ(o.table->record_count(), 2u);
    o.table->close();
    // One expected row per PUNKTY record. KOD is the last five digits of the card number and KOD_K
    // the full number. "" in a points column stands for zero.
    struct Wiersz {
        std::uint32_t rekord;
        const char *kod, *kod_k, *s1, *p1, *s2, *p2, *razem, *prezenty, *zostalo;
    } wiersze[] = {
        {1, "00007", "2091226100007", "15", "", "5", "10002", "20", "10002", "-9982"},
        {2, "00099", "2091226100099", "", "", "4", "", "4", "", "4"},
    };
    for (const auto& w : wiersze) {
        auto r = rekord("PUNKTY.DBF", w.rekord);
        // Blank numeric fields read back as "", so both sides map "" to "0", and a blank field
        // then equals an expected zero.
        auto zero = [](const std::string& v) { return v.empty() ? std::string("0") : v; };
        EXPECT_EQ(r["KOD"], w.kod);
        EXPECT_EQ(r["KOD_K"], w.kod_k);
        EXPECT_EQ(zero(r["S_1"]), zero(w.s1)) << w.kod;
        EXPECT_EQ(zero(r["P_1"]), zero(w.p1)) << w.kod;
        EXPECT_EQ(zero(r["S_2"]), zero(w.s2)) << w.kod;
        EXPECT_EQ(zero(r["P_2"]), zero(w.p2)) << w.kod;
        EXPECT_EQ(zero(r["RAZEM"]), zero(w.razem)) << w.kod;
        EXPECT_EQ(zero(r["PREZENTY"]), zero(w.prezenty)) << w.kod;
        EXPECT_EQ(zero(r["ZOSTALO"]), zero(w.zostalo)) << w.kod;
    }
}

// A new card's row keeps the full number of its earliest receipt (date and
// time) in the first shop that has it, whatever order the file holds them
// in; a deleted receipt counts for nothing.
TEST_F(ZirezuPunkty, ANewCardKeepsTheNumberOfItsEarliestReceipt) {
    sklepy();
    xbase::Table::create("KONF_PKT.DBF", {{"WARTOSC", 'N', 5, 0}}).table->close();
    // Appends one register-1 receipt to shop n's KARTY_NR and returns the table still open, so a
    // caller can delete the record before closing it.
    auto na_dzien = [](int n, const char* numer, const char* data, int w) {
        auto o = xbase::Table::open("S_" + std::to_string(n) + "/KARTY_NR.DBF", {.shared = false});
        auto& t = *o.table;
        t.append_blank();
        t.set_text(t.field_or_throw("DATA"), data);
        t.set_text(t.field_or_throw("KASA"), "1");
        t.set_text(t.field_or_throw("PARAGON"), "   1");
        t.set_text(t.field_or_throw("NUMER"), numer);
        t.set_number(t.field_or_throw("PUNKTY_W"), w);
        return std::move(o.table);
    };
    // All five numbers share code 00007. Shop 1 comes first, so its earliest live receipt, dated
    // 20261203, gives KOD_K 2091111100007. Neither the deleted 20261202 receipt nor shop 2's older
    // 20261101 one counts.
    na_dzien(2, "2090101100007", "20261101", 1)->close();  // earlier, but in the second shop
    na_dzien(1, "2091226100007", "20261205", 2)->close();
    na_dzien(1, "2091111100007", "20261203", 3)->close();
    {
        auto t = na_dzien(1, "2090505100007", "20261202", 4);
        // This record is marked deleted, so its 4 points are left out and S_1 is 2 + 3 + 5 = 10.
        t->delete_record();
        t->close();
    }
    na_dzien(1, "2091212100007", "20261204", 5)->close();
    klawisze().parse("");
    wykonaj(podmenu(2), 19);
    auto r = rekord("PUNKTY.DBF", 1);
    EXPECT_EQ(r["KOD"], "00007");
    EXPECT_EQ(r["KOD_K"], "2091111100007");
    EXPECT_EQ(r["S_1"], "10");
    EXPECT_EQ(r["S_2"], "1");
    // Every receipt belongs to code 00007, so PUNKTY holds a single row.
    EXPECT_TRUE(rekord("PUNKTY.DBF", 2).empty());
}

// The shop indexing of main item 10 works the card balances out again.
TEST_F(ZirezuPunkty, TheShopIndexingRecountsTheCardBalances) {
    // A fresh installation with one shop, plus the two empty .QL files the run is given. The first
    // program run creates the shop from nowy_sklep's keys and must exit with 0 before the card
    // rows are written.
    instalacja({{1, "SKLEP PIERWSZY"}});
    std::ofstream("NARZEDZIA_KAS.QL");
    std::ofstream("PLIKI_INSTALACJI.QL");
    klawisze().parse("{Enter}" + nowy_sklep());
    ASSERT_EQ(uruchom_program(), 0);
    operator_();
    // The run state is reset between the two program runs.
    core::RunState::reset();
    // Shop 1's four rows, in record order: a receipt of 12 + 3 worth 20.00 to 00007, a receipt of
    // 1 worth 5.00 to 00008, a gift of 10 to 00007, and a register-2 receipt of 0 + 2 worth 7.50
    // to 00007.
    karta(1, "2091226100007", "1", 12, 3, "20.00");
    karta(1, "2091226100008", "1", 1, 0, "5.00");
    karta(1, "2091226100007", " ", 0, 10);
    karta(1, "2091226100007", "2", 0, 2, "7.50");
    // Keys for the second run: after the typed text, nine Downs move from the first main item to
    // item 10, the indexing. Each of the questions that follow is answered with n, and Esc with n
    // leaves the program.
    klawisze()
        .parse("{Enter}{Enter}zep71{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}")
        .parse("{Enter}")
        .parse("n")
        .parse("{wait 10}n")
        .parse("{Esc}n");
    EXPECT_EQ(uruchom_program(), 0);
    // A running balance per card. For 00007, points go 15, then 15 − 10 = 5 after the gift, then 5
    // + 2 = 7. Its value goes 20.00, stays 20.00 through the gift, then becomes 20.00 + 7.50 =
    // 27.50. PLU numbers the cards in order of first appearance, and STER_2 "*" marks each card's
    // last record.
    struct Saldo {
        std::uint32_t rekord;
        const char *stan_p, *stan_w, *plu, *ster_2;
    } salda[] = {
        {1, "15", "20.00", "00001", ""},
        {2, "1", "5.00", "00002", "*"},
        {3, "5", "20.00", "00001", ""},
        {4, "7", "27.50", "00001", "*"},
    };
    for (const auto& s : salda) {
        auto r = rekord("S_1/KARTY_NR.DBF", s.rekord);
        EXPECT_EQ(r["STAN_P"], s.stan_p) << s.rekord;
        EXPECT_EQ(r["STAN_W"], s.stan_w) << s.rekord;
        EXPECT_EQ(r["PLU"], s.plu) << s.rekord;
        EXPECT_EQ(r["STER_2"], s.ster_2) << s.rekord;
    }
}

// Item 15 of the receipts submenu: the chosen shop indexed, its stock
// counted again and then its cards' balances; the other shop is left alone.
TEST_F(ZirezuPunkty, ReceiptsItemFifteenCountsTheStockThenTheCards) {
    // The shops get the short names SKL01 and SKL02, and the derived shop table is rebuilt after
    // the change.
    sklepy();
    auto& r = core::rs();
    r.LISTA_SKLEPOW[0].skrot = "SKL01";
    r.LISTA_SKLEPOW[1].skrot = "SKL02";
    core::zbuduj_tab_s();
    // Each shop gets its stock and turnover tables, created directly with the shop's short name
    // passed along.
    for (int n : {1, 2})
        for (const char* t : {"XX{n}", "MA{n}", "KODY", "OB{n}"})
            store::create_table("S_" + std::to_string(n), *store::find_table(store::Home::Shop, t), chain_, {n, false, false},
                                n == 1 ? "SKL01" : "SKL02");
    {
        // Shop 1's card 4001 claims 50 in stock, but its only turnover row is a receipt ("p") of
        // 6. The recount has to bring the stock to 6.000.
        auto ma = xbase::Table::open("S_1/MA1.DBF", {.shared = false});
        ma.table->append_blank();
        ma.table->set_text(ma.table->field_or_throw("KOD"), " 4001");
        ma.table->set_number(ma.table->field_or_throw("ILOSCK2"), 50);
        auto ob = xbase::Table::open("S_1/OB1.DBF", {.shared = false});
        ob.table->append_blank();
        for (auto [f, v] : {std::pair{"KOD", "4001"}, {"DATA", "20261201"}, {"RO", "p"}, {"TRESC", "DOST"}})
            ob.table->set_text(ob.table->field_or_throw(f), v);
        ob.table->set_number(ob.table->field_or_throw("ILOSC"), 6);
    }
    // Both shops get the same two rows, a receipt of 12 + 3 and a gift of 10, so a recount of the
    // wrong shop would show.
    for (int n : {1, 2}) {
        karta(n, "2091226100007", "1", 12, 3, "20.00");
        karta(n, "2091226100007", " ", 0, 10);
    }
    // Enter chooses the first shop in the chooser.
    klawisze().parse("{Enter}");
    bool zgodne = false;  // nothing missing nor repeated: said in a line
    // The message may stand only briefly, so every presented screen is checked, and the flag stays
    // set once the message has been seen.
    session_->backend().on_present([&](const console::Screen&) {
        zgodne = zgodne || widac("Brak kartotek z błędami");
    });
    wykonaj(podmenu(1), 15);
    // The callback refers to the local flag, so it is removed as soon as the item returns.
    session_->backend().on_present({});
    EXPECT_TRUE(zgodne);
    // Every queued key was used, so the item asked nothing further.
    EXPECT_TRUE(klawisze().empty());
    auto ma = rekord("S_1/MA1.DBF", 1);
    EXPECT_EQ(ma["ILOSCK2"], "6.000");
    // Shop 1 goes 15, then 15 − 10 = 5, with STER_2 on the card's last record. Shop 2's rows stay
    // blank, which shows that only the chosen shop was counted.
    struct Saldo {
        const char* plik;
        std::uint32_t rekord;
        const char *stan_p, *plu, *ster_2;
    } salda[] = {
        {"S_1/KARTY_NR.DBF", 1, "15", "00001", ""},
        {"S_1/KARTY_NR.DBF", 2, "5", "00001", "*"},
        {"S_2/KARTY_NR.DBF", 1, "", "", ""},
        {"S_2/KARTY_NR.DBF", 2, "", "", ""},
    };
    for (const auto& s : salda) {
        auto k = rekord(s.plik, s.rekord);
        EXPECT_EQ(k["STAN_P"], s.stan_p) << s.plik << " " << s.rekord;
        EXPECT_EQ(k["PLU"], s.plu) << s.plik << " " << s.rekord;
        EXPECT_EQ(k["STER_2"], s.ster_2) << s.plik << " " << s.rekord;
    }
}

}  // namespace
}  // namespace torva::zirezu::testing

namespace torva::zirezu::testing {
namespace {

// Submenu 2 item 17: the chain browser, a gift handed out and returned.
class ZirezuPrezenty : public ZirezuPunkty {
protected:
    // Each gift test starts from a chain with both shops, gift tables in each, and a settings
    // record that is blank. There are points on two cards and two gifts on shop 1's list. PUNKTY
    // and the card balances are then filled by calling the routines directly, and each call must
    // succeed.
    void SetUp() override {
        ZirezuPunkty::SetUp();
        sklepy();
        for (int n : {1, 2}) {
            utworz(store::Home::Shop, "PREZENTY", n);
            utworz(store::Home::Shop, "LISTA_P", n);
        }
        auto k = xbase::Table::create("KONF_PKT.DBF", {{"WARTOSC", 'N', 5, 0}, {"KOMPUTER", 'C', 1, 0}});
        k.table->append_blank();
        k.table->close();
        // 149999 points on card 00007, 40 on card 00042.
        karta(1, "2091226100007", "1", 99999, 0);
        karta(1, "2091226100042", "1", 40, 0);
        karta(1, "2091226100007", "1", 50000, 0);
        // LISTA_P is opened and closed again for each gift.
        for (auto [nazwa, pkt] : {std::pair{"ROWER", 123456}, std::pair{"KUBEK", 200000}}) {
            auto o = xbase::Table::open("S_1/LISTA_P.DBF", {.shared = false});
            o.table->append_blank();
            o.table->set_text(o.table->field_or_throw("PREZENT"), nazwa);
            o.table->set_number(o.table->field_or_throw("PUNKTY"), pkt);
            o.table->close();
        }
        // The routines run in this order: the PUNKTY recount, ZMIENNE(1), then the card balances.
        // An ASSERT failure here stops the test before its body runs.
        ASSERT_TRUE(sales::POLICZ_PUNKTY());
        ASSERT_TRUE(core::ZMIENNE(1));
        ASSERT_TRUE(sales::PRZELICZ_KARTY());
    }
    // Scans PUNKTY from record 1 until a record has the given KOD. If the code is missing, it
    // reaches the empty map that rekord gives past the end and returns that.
    std::map<std::string, std::string> punkty(const char* kod) {
        for (std::uint32_t i = 1;; ++i) {
            auto r = rekord("PUNKTY.DBF", i);
            if (r.empty()) return r;
            if (r["KOD"] == kod) return r;
        }
    }
};

TEST_F(ZirezuPrezenty, AGiftIsHandedOutWithinTheCardsPointsAndReturnedOnce) {
    std::string lewa, prawa, lista_prezentow, za_malo;
    // Captures the left list and, after Enter, the right part with the shops. F5 opens the gift
    // list, Down moves from KUBEK to ROWER, and Enter hands ROWER out.
    klawisze()
        .then([&] { lewa = ekran(); })
        .parse("{Enter}")
        .then([&] { prawa = ekran(); })
        .parse("{F5}")
        .then([&] { lista_prezentow = ekran(); })
        .parse("{Down}{Enter}{Esc}");  // ROWER, 123456 points: back on the left
    wykonaj(podmenu(2), 17);
    // KUBEK, 200000: more than is left.
    klawisze().parse("{Enter}{F5}{Enter}{wait 10}").then([&] { za_malo = ekran(); }).parse("{Enter}{Esc}{Esc}");
    wykonaj(podmenu(2), 17);
    EXPECT_NE(lewa.find("ZGROMADZONE PUNKTY NA KARTY"), std::string::npos) << lewa;
    EXPECT_NE(lewa.find("00007"), std::string::npos) << lewa;
    EXPECT_NE(lewa.find("149999"), std::string::npos) << lewa;
    EXPECT_NE(prawa.find("SKLEP JEDEN"), std::string::npos) << prawa;
    EXPECT_NE(lista_prezentow.find("ROWER"), std::string::npos) << lista_prezentow;
    EXPECT_NE(za_malo.find("ZA MAŁO PUNKTÓW NA KARCIE"), std::string::npos) << za_malo;

    // The gift is KARTY_NR's fourth record, after the three receipts. Its 123456 points are stored
    // split as 12 and 3456, and the card's balance becomes 26543.
    auto gift = rekord("S_1/KARTY_NR.DBF", 4);
    EXPECT_EQ(gift["KASA"], "");
    EXPECT_EQ(gift["PARAGON"], "PKT.");
    EXPECT_EQ(gift["NUMER"], "2091226100007");
    EXPECT_EQ(gift["PUNKTY_W"], "12");
    EXPECT_EQ(gift["PUNKTY_S"], "3456");
    EXPECT_EQ(gift["STAN_P"], "26543");
    EXPECT_EQ(gift["STER_2"], "*");
    EXPECT_TRUE(rekord("S_1/KARTY_NR.DBF", 5).empty()) << "the refused gift wrote nothing";
    auto p = punkty("00007");
    EXPECT_EQ(p["ZOSTALO"], "26543");
    EXPECT_EQ(p["P_1"], "123456");
    EXPECT_EQ(p["PREZENTY"], "123456");
    auto pr = rekord("S_1/PREZENTY.DBF", 1);
    EXPECT_EQ(pr["PUNKTY"], "123456");
    EXPECT_EQ(pr["PREZENT"], "ROWER");
    EXPECT_EQ(pr["NR_KARTY"], "00007");
    EXPECT_TRUE(rekord("S_1/PREZENTY.DBF", 2).empty());

    // F2 in the right part: the gifts handed out; F5 returns one, twice.
    std::string wydane, juz;
    // F2 lists the gifts handed out, and F5 with T returns ROWER. A second F5 on the same row only
    // says the item is already cancelled.
    klawisze()
        .parse("{Enter}{F2}")
        .then([&] { wydane = ekran(); })
        .parse("{F5}{wait 10}T")
        .parse("{F5}{wait 10}")
        .then([&] { juz = ekran(); })
        .parse("{Enter}{Esc}{Esc}");
    wykonaj(podmenu(2), 17);
    EXPECT_NE(wydane.find("ROWER"), std::string::npos) << wydane;
    EXPECT_NE(wydane.find("RAZEM:"), std::string::npos) << wydane;
    EXPECT_NE(juz.find("TA POZYCJA JEST JUŻ ZLIKWIDOWANA"), std::string::npos) << juz;
    // After the return the card is back at 149999. The gift's record, the PUNKTY row and the
    // PREZENTY row are zeroed, and STER_1 is marked.
    p = punkty("00007");
    EXPECT_EQ(p["ZOSTALO"], "149999");
    EXPECT_EQ(p["P_1"], "0");
    EXPECT_EQ(p["PREZENTY"], "0");
    gift = rekord("S_1/KARTY_NR.DBF", 4);
    EXPECT_EQ(gift["PUNKTY_W"], "0");
    EXPECT_EQ(gift["PUNKTY_S"], "0");
    EXPECT_EQ(gift["STAN_P"], "149999") << "the card's balance follows the return";
    EXPECT_EQ(rekord("S_1/PREZENTY.DBF", 1)["PUNKTY"], "0");
    EXPECT_EQ(rekord("S_1/PREZENTY.DBF", 1)["STER_1"], "*");
}

TEST_F(ZirezuPrezenty, AComputerisedShopsGiftNeedsTheCentralSwitch) {
    // The second shop becomes computerised and the derived shop table is rebuilt. With KOMPUTER
    // blank in the fixture's settings, a gift for that shop is refused.
    core::rs().LISTA_SKLEPOW[1].skomputeryzowany = true;
    core::zbuduj_tab_s();
    std::string komunikat;
    // The second shop's row of the right part.
    klawisze()
        .parse("{Enter}{Down}{F5}{wait 10}")
        .then([&] { komunikat = ekran(); })
        .parse("{Enter}{Esc}{Esc}");
    wykonaj(podmenu(2), 17);
    EXPECT_NE(komunikat.find("BRAK MOŻLIWOŚCI WYDANIA PREZENTU"), std::string::npos) << komunikat;
    EXPECT_NE(komunikat.find("DLA SKLEPU SKOMPUTERYZOWANEGO"), std::string::npos) << komunikat;
    // The refusal writes no gift row for shop 2.
    EXPECT_TRUE(rekord("S_2/PREZENTY.DBF", 1).empty());
}

// A card reader types the whole number: the list goes to the card's code.
TEST_F(ZirezuPrezenty, TheCardReadersNumberFindsTheCard) {
    std::string po, kolor;
    // The whole number is typed as one entry. Screen row 6 is the list's second row, and its
    // colour at column 3 is the highlight's.
    klawisze()
        .parse("2091226100042{Enter}")
        .then([&] {
            po = session_->row(6);
            kolor = session_->colour(6, 3);
        })
        .parse("{Esc}");
    wykonaj(podmenu(2), 17);
    // The second card's row is the highlighted one (second row of the list).
    EXPECT_NE(po.find("00042"), std::string::npos) << po;
    EXPECT_EQ(kolor, "N/W");
}

}  // namespace
}  // namespace torva::zirezu::testing

namespace torva::zirezu::testing {
namespace {

// Submenu 2 item 18: the points of one shop's cards up to a date.
TEST_F(ZirezuPrezenty, ItemEighteenSumsAShopsPointsUpToTheDate) {
    // Card 00007 now has 10002 given out, leaving 149999 − 10002 = 139997, and 00042 keeps 40. The
    // totals are 149999 + 40 = 150039, then 10002, then 150039 − 10002 = 140037.
    karta(1, "2091226100007", " ", 1, 2);  // a gift of 10002 points
    {
        // A receipt after the date asked for: not counted.
        auto o = xbase::Table::open("S_1/KARTY_NR.DBF", {.shared = false});
        auto& t = *o.table;
        t.append_blank();
        t.set_text(t.field_or_throw("DATA"), "20261220");
        t.set_text(t.field_or_throw("KASA"), "1");
        t.set_text(t.field_or_throw("NUMER"), "2091226100042");
        // If this row were counted, its 500 points would make 00042 show 540.
        t.set_number(t.field_or_throw("PUNKTY_W"), 500);
        t.close();
    }
    std::string lista;
    // The shop chooser (the first shop), today's date, the list.
    klawisze().parse("{Enter}{Enter}").then([&] { lista = ekran(); }).parse("{Esc}");
    wykonaj(podmenu(2), 18);
    // Returns the words after a label, up to the end of its screen line or the first box bar,
    // whichever comes first. A missing label gives no words, so the comparison fails and prints
    // the screen.
    auto slowa = [&](const std::string& od) {
        std::vector<std::string> w;
        const auto p = lista.find(od);
        if (p == std::string::npos) return w;
        std::string r = lista.substr(p + od.size());
        r = r.substr(0, r.find('\n'));
        r = r.substr(0, r.find("│"));
        std::istringstream in(r);
        for (std::string s; in >> s;) w.push_back(s);
        return w;
    };
    EXPECT_NE(lista.find("ZGROMADZONE PUNKTY NA DZIEŃ"), std::string::npos) << lista;
    EXPECT_EQ(slowa(" 00007"), (std::vector<std::string>{"149999", "10002", "139997"})) << lista;
    EXPECT_EQ(slowa(" 00042"), (std::vector<std::string>{"40", "0", "40"})) << lista;
    EXPECT_EQ(slowa("RAZEM:"), (std::vector<std::string>{"150039", "10002", "140037"})) << lista;
}

using namespace torva::text::literals;

// The gift list of item 17: F5 adds a gift, F8 corrects one; a gift of no
// points is not taken. Nothing is handed out when the list is left.
TEST_F(ZirezuPrezenty, TheGiftListTakesNewGiftsAndCorrections) {
    klawisze()
        .parse("{Enter}{F5}")                           // the right part, the shop's gift list
        .parse("{F5}PIŁKA{Enter}500{Enter}{wait 1}")    // a new gift
        .parse("{F5}ZERO{Enter}0{Enter}{F10}{wait 1}")  // no points: not taken
        .parse("{F8}{Enter}150000{Enter}{wait 1}")      // the first by name (KUBEK) corrected
        .parse("{F10}{Esc}{Esc}");
    wykonaj(podmenu(2), 17);
    // Each gift's points are joined with its STER_1 mark. "150000*" is KUBEK corrected and marked,
    // PIŁKA is new and marked, and the untouched ROWER has no mark.
    std::map<std::string, std::string> prezenty;
    for (std::uint32_t i = 1;; ++i) {
        auto r = rekord("S_1/LISTA_P.DBF", i);
        if (r.empty()) break;
        prezenty[r["PREZENT"]] = r["PUNKTY"] + r["STER_1"];
    }
    EXPECT_EQ(prezenty, (std::map<std::string, std::string>{
                            {"KUBEK", "150000*"}, {"ROWER", "123456"}, {std::string("PIŁKA"_mz), "500*"}}));
    EXPECT_TRUE(rekord("S_1/PREZENTY.DBF", 1).empty()) << "nothing handed out";
    // Record 4 of KARTY_NR would be a gift row, and none was written.
    EXPECT_TRUE(rekord("S_1/KARTY_NR.DBF", 4).empty());
}

// F5 of item 18 prints the shop's points on the date, page head and totals.
TEST_F(ZirezuPrezenty, ItemEighteenPrintsThePoints) {
    // The print state is reset before and after, so this printer setup does not reach other tests.
    core::reset_druku();
    auto& r = core::rs();
    r.FIRMA = "FIRMA TESTOWA";
    r._TRYB = 1;
    r.DRUKARKA_TYP = 3;
    r.DRUKARKA_PORT = "LPT.OUT";
    // Printing goes to LPT.OUT, emptied first and read back whole once the item ends.
    std::ofstream("LPT.OUT") << "";
    karta(1, "2091226100007", " ", 1, 2);  // a gift of 10002 points
    klawisze().parse("{Enter}{Enter}{F5}{wait 1}{Esc}");
    wykonaj(podmenu(2), 18);
    std::ifstream f("LPT.OUT", std::ios::binary);
    const std::string druk(std::istreambuf_iterator<char>(f), {});
    core::reset_druku();
    for (const char* w : {" ZGROMADZONE PUNKTY NA DZIE", "STRONA 1", "KLIENT", "ZEBRANE", "ZREALIZOWANE", "DO REALIZACJI"})
        EXPECT_NE(druk.find(w), std::string::npos) << w << "\n" << druk;
    auto slowa = [&](const std::string& od) {
        std::vector<std::string> w;
        const auto p = druk.find(od);
        if (p == std::string::npos) return w;
        // When no newline follows the label, npos minus the offsets still exceeds what is left, so
        // substr takes everything after the label.
        std::string wiersz = druk.substr(p + od.size(), druk.find('\n', p) - p - od.size());
        wiersz = wiersz.substr(0, wiersz.find('\x1B'));  // the printer's closing codes follow the last line
        std::istringstream in(wiersz);
        for (std::string s; in >> s;) w.push_back(s);
        return w;
    };
    // The same figures as on screen: 149999 − 10002 = 139997 for 00007, and totals of 150039,
    // 10002 and 140037.
    EXPECT_EQ(slowa("00007"), (std::vector<std::string>{"149999", "10002", "139997"})) << druk;
    EXPECT_EQ(slowa("00042"), (std::vector<std::string>{"40", "0", "40"})) << druk;
    EXPECT_EQ(slowa("RAZEM:"), (std::vector<std::string>{"150039", "10002", "140037"})) << druk;
}

}  // namespace
}  // namespace torva::zirezu::testing
