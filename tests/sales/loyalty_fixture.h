// Three shops for the loyalty routines: each with its card and sales tables
// indexed as a shop in use has them (KARTY_NR with its NUMER and PLU tags),
// the chain's PUNKTY with a column pair per shop, the points switched on
// and the card balances kept by the import through STANY_KART. A headless
// console takes the routines' messages.
#pragma once

#include "console/headless.h"
#include "sales/card_balances.h"
#include "sales/menu_actions.h"
#include "store/tag_build.h"
#include "tests/sales/import_fixture.h"

#include <random>

namespace torva::sales::testing {

// Extends the one-shop import fixture to shops 1 to 3. SetUp creates every shop's tables first,
// then indexes KARTY_NR and writes each register and goods card, and sets up the points last.
class LoyaltyTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        session_ = std::make_unique<console::HeadlessSession>();
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false},
                           {2, "DWA", true, "", false, "", false},
                           {3, "TRZY", true, "", false, "", false}};
        core::zbuduj_tab_s();
        // chain_ must list all three shops before any further table is made, because utworz_w
        // passes it to create_table and upgrade_table.
        chain_.shops = {{1}, {2}, {3}};
        // Shop 1 already has these tables from ImportTest; shops 2 and 3 get them here, each with
        // its own ODCZYTY directory.
        for (int n = 2; n <= 3; ++n) {
            std::filesystem::create_directories(dir_ / ("S_" + std::to_string(n)) / "ODCZYTY");
            for (const char* t : {"HISTORIA", "GODZINY", "KARTY", "KARTY_NR", "RABATY", "RABAT_NR", "RAP_FISK",
                                  "XX{n}", "OB{n}", "MA{n}", "KONFIG", "PREZENTY", "LISTA_P"})
                utworz_w(n, store::Home::Shop, t);
        }
        // Shop 1 only lacks PREZENTY and LISTA_P.
        for (const char* t : {"PREZENTY", "LISTA_P"}) utworz_w(1, store::Home::Shop, t);
        // ImportTest made PUNKTY for a one-shop chain. It is deleted together with its CDX file
        // and made again from the three-shop chain.
        std::filesystem::remove(dir_ / "PUNKTY.DBF");
        std::filesystem::remove(dir_ / "PUNKTY.CDX");
        utworz_w(1, store::Home::Root, "PUNKTY");
        for (int n = 1; n <= 3; ++n) {
            indeksuj(n, "KARTY_NR");
            kasy_w(n);
            towar_w(n);
        }
        // The settings are a minimum of 50, 1 point per zloty above it and 10 points for reaching
        // it.
        punkty("50", 1, 10);
        ustaw_wywolania_importu();
    }
    void TearDown() override {
        session_.reset();
        ImportTest::TearDown();
    }

    std::filesystem::path sklep(int n) const { return dir_ / ("S_" + std::to_string(n)); }
    void utworz_w(int n, store::Home home, std::string_view nazwa) {
        const store::TableSpec* spec = store::find_table(home, nazwa);
        ASSERT_NE(spec, nullptr) << nazwa;
        const auto dom = home == store::Home::Shop ? sklep(n) : dir_;
        const store::Shop s{n};
        store::create_table(dom, *spec, chain_, s, "SKL0" + std::to_string(n));
        store::upgrade_table(dom, *spec, store::Stage::Indexing, chain_, s);
        // Root tables, PREZENTY and LISTA_P get their indexing tags when they are created.
        // KARTY_NR is tagged later in SetUp, once every shop has it.
        if (home == store::Home::Root || nazwa == "PREZENTY" || nazwa == "LISTA_P") indeksuj(n, nazwa, home);
    }
    // The tags the shop indexing builds.
    void indeksuj(int n, std::string_view nazwa, store::Home home = store::Home::Shop) {
        const store::TableSpec* spec = store::find_table(home, nazwa);
        const auto plik = store::table_file(home == store::Home::Shop ? sklep(n) : dir_, *spec, n);
        auto o = xbase::Table::open(plik, {.shared = false});
        ASSERT_TRUE(o.table) << plik;
        store::build_tags(*o.table, store::tags(*spec, store::Stage::Indexing, store::Shop{n}));
        o.table->close();
    }
    // Takes register 1 into shop n's KONFIG with a blank SIGMA, creating the single record if the
    // table is empty.
    void kasy_w(int n) {
        auto o = xbase::Table::open(sklep(n) / "KONFIG.DBF", {.shared = false});
        auto& t = *o.table;
        if (t.record_count() == 0) t.append_blank();
        t.go(1);
        t.set_text(t.field_or_throw("K_1"), "1");
        t.set_text(t.field_or_throw("SIGMA_1"), " ");
        t.close();
    }
    void towar_w(int n) {
        // Goods 101 is priced 1.00 on the register in that shop's MA table, so a receipt's
        // quantity equals its value in zloty.
        auto o = xbase::Table::open(sklep(n) / ("MA" + std::to_string(n) + ".DBF"), {.shared = false});
        auto& t = *o.table;
        t.append_blank();
        t.set_text(t.field_or_throw("KOD"), "  101");
        t.set_text(t.field_or_throw("KOD_KASA"), "5900000000001");
        t.set_text(t.field_or_throw("VAT"), "23");
        Decimal::parse("1.00")->to_field(t, t.field_or_throw("CENA_KASA"));
        Decimal::parse("1.00")->to_field(t, t.field_or_throw("CENA_Z"));
        t.close();
    }
    // One card receipt of `grosze` of goods 101 in shop n at a time of day.
    void paragon_w(int n, int nr, const std::string& karta, long grosze, const char* czas = "12:00") {
        // Because the price is 1.00, the quantity is the value in zloty. For example, 1250 grosze
        // gives "12.50", and 5 gives "0.05" because of the zero padding.
        const std::string ilosc =
            std::to_string(grosze / 100) + "." + core::pad_left(std::to_string(grosze % 100), 2, '0');
        // Each call appends to the shop's Z_KASY.1: the card record first, then the goods line of
        // the same receipt, dated "24-03-15".
        std::ofstream f(sklep(n) / "ODCZYTY" / "Z_KASY.1", std::ios::binary | std::ios::app);
        f << karta3(nr, karta.c_str()) << "\r\n"
          << elzab(nr, 1, 101, ilosc.c_str(), grosze, "24-03-15", czas) << "\r\n";
    }
    void importuj_w(int n) {
        // ZMIENNE(n) switches the run state to shop n before that shop's readout is imported.
        ASSERT_TRUE(core::ZMIENNE(n));
        WynikOdczytu w = ODCZYT2_PLIKOW(std::to_string(n));
        ASSERT_TRUE(w.ok()) << opis(w);
    }
    std::vector<std::map<std::string, std::string>> rekordy_w(int n, std::string_view nazwa) {
        auto o = xbase::Table::open(sklep(n) / (std::string(nazwa) + ".DBF"), {.shared = true, .read_only = true});
        std::vector<std::map<std::string, std::string>> w;
        auto& t = *o.table;
        for (std::uint32_t i = 1; i <= t.record_count(); ++i) {
            t.go(i);
            if (t.deleted()) continue;
            std::map<std::string, std::string> m;
            for (int f = 0; f < t.field_count(); ++f) m[t.fields()[f].name] = core::ALLTRIM(t.text(f));
            w.push_back(std::move(m));
        }
        return w;
    }
    // PUNKTY as KOD -> every field but KOD_K.
    std::map<std::string, std::map<std::string, std::string>> punkty_lancucha() {
        std::map<std::string, std::map<std::string, std::string>> w;
        // KOD_K is dropped and blank fields other than KOD become "0", so comparisons need not
        // care how an empty number is stored.
        for (auto r : rekordy("PUNKTY")) {
            const std::string kod = r["KOD"];
            r.erase("KOD_K");
            for (auto& [pole, wartosc] : r)
                if (pole != "KOD" && wartosc.empty()) wartosc = "0";  // a blank number is 0
            w[kod] = r;
        }
        return w;
    }
    // Makes thirteen characters: "20", the number zero-padded to five digits, then six zeros. For
    // example, 42 gives "2000042000000".
    static std::string numer_karty(int i) { return "20" + core::pad_left(std::to_string(i), 5, '0') + "000000"; }

    // Reset in TearDown before the import fixture's own teardown runs.
    std::unique_ptr<console::HeadlessSession> session_;
};

}  // namespace torva::sales::testing
