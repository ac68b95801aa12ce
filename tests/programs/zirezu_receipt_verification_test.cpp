// Receipt verification (submenu 2 item 21): a day of a register's readout
// file read again against the history; a receipt that lost a line gets the
// file's lines and ends, on the goods card, the turnover and the hourly
// sales, as if it had been imported once; a matching receipt is left alone;
// a second run changes nothing; a history held by an import stops it.
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"
#include "sales/readout_import.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using core::Decimal;

class ZirezuWeryfikacja : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        instalacja({{1, "SKLEP PIERWSZY"}});
        std::ofstream("NARZEDZIA_KAS.QL");
        std::ofstream("PLIKI_INSTALACJI.QL");
        klawisze().parse("{Enter}" + nowy_sklep());
        ASSERT_EQ(uruchom_program(), 0);
        klawisze() = console::KeyScript{};
        core::RunState::reset();
        core::nowe_obszary();
        stanowisko("ABCDEFGHIJKLMNOP");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "SKLEP PIERWSZY", true, "", false, "RADOM", false}};
        core::zbuduj_tab_s();
        core::oznacz_lacznosc(0);
        zarejestruj_akcje_programu();
        core::ZMIENNE(1);
        sklep_ = dir_ / "S_1";
        store::create_table(sklep_, *store::find_table(store::Home::Shop, "KONFIG"), {}, {1, false, false});
        {
            auto t = xbase::Table::open(sklep_ / "KONFIG.DBF", {false, false});
            t.table->append_blank();
            t.table->set_text(t.table->field_or_throw("K_1"), "1");
            t.table->close();
        }
        // Goods 101: its register price 2.50 makes the values; its retail
        // price on the card is another.
        auto t = xbase::Table::open(sklep_ / "MA1.DBF", {false, false});
        t.table->append_blank();
        t.table->set_text(t.table->field_or_throw("KOD"), "  101");
        t.table->set_text(t.table->field_or_throw("KOD_KASA"), "5900000000101");
        t.table->set_text(t.table->field_or_throw("VAT"), "23");
        Decimal(250, 2).to_field(*t.table, t.table->field_or_throw("CENA_KASA"));
        Decimal(240, 2).to_field(*t.table, t.table->field_or_throw("CENA_D"));
        t.table->close();
        fs::create_directories(sklep_ / "ODCZYTY");
    }

    // A receipt line of today: receipt, position, quantity, value in grosze.
    static std::string linia(int paragon, int poz, int ilosc, int grosze) {
        return "$0\t" + std::to_string(paragon) + "\t" + std::to_string(paragon) + "\t" + std::to_string(poz) +
               "\t0\t101\t" + std::to_string(ilosc) + "\t" + std::to_string(grosze) + "\t26-03-10\t10:0" +
               std::to_string(paragon) + "\t1\t\t\t" + std::to_string(grosze);
    }
    // The same with the value before discount; a card record (kind 3).
    static std::string linia_rabatu(int paragon, int poz, int ilosc, int grosze, int przed) {
        std::string l = linia(paragon, poz, ilosc, grosze);
        return l.substr(0, l.rfind('\t') + 1) + std::to_string(przed);
    }
    static std::string karta(int paragon) {
        return "$3\t" + std::to_string(paragon) + "\t" + std::to_string(paragon) + "\t10\t9900000001234";
    }
    void plik(const std::vector<std::string>& linie) {
        std::ofstream f(sklep_ / "ODCZYTY" / "Z_KASY.1", std::ios::binary | std::ios::trunc);
        for (const auto& l : linie) f << l << "\r\n";
    }

    struct Stan {
        std::uint32_t linie = 0;
        std::string stan_karty, obrot, godzina_24, klienci_24;
        std::vector<std::string> ilosci;  // the history's quantities in record order
    };
    Stan stan() {
        Stan s;
        {
            auto h = xbase::Table::open(sklep_ / "HISTORIA.DBF", {true, true});
            s.linie = h.table->record_count();
            for (h.table->go_top(); !h.table->eof(); h.table->skip())
                s.ilosci.push_back(Decimal::from_field(*h.table, h.table->field_or_throw("ILOSC")).text() + "@" +
                                   Decimal::from_field(*h.table, h.table->field_or_throw("CENA")).text());
        }
        {
            auto m = xbase::Table::open(sklep_ / "MA1.DBF", {true, true});
            m.table->go_top();
            s.stan_karty = Decimal::from_field(*m.table, m.table->field_or_throw("ILOSCK2")).text();
        }
        {
            auto o = xbase::Table::open(sklep_ / "OB1.DBF", {true, true});
            for (o.table->go_top(); !o.table->eof(); o.table->skip())
                s.obrot += core::ALLTRIM(o.table->text(o.table->field_or_throw("TRESC"))) + ":" +
                           Decimal::from_field(*o.table, o.table->field_or_throw("ILOSC")).text() + "@" +
                           Decimal::from_field(*o.table, o.table->field_or_throw("CENA_D")).text() + ";";
        }
        {
            auto g = xbase::Table::open(sklep_ / "GODZINY.DBF", {true, true});
            for (g.table->go_top(); !g.table->eof(); g.table->skip())
                if (g.table->text(g.table->field_or_throw("DATA")) == "20260310") {
                    s.godzina_24 = Decimal::from_field(*g.table, g.table->field_or_throw("GODZINA_24")).text();
                    s.klienci_24 = Decimal::from_field(*g.table, g.table->field_or_throw("KLIENCI_24")).text();
                }
        }
        return s;
    }

    // Every record of a shop table (deleted ones left out), its fields trimmed.
    std::vector<std::map<std::string, std::string>> rekordy(const fs::path& dbf) {
        std::vector<std::map<std::string, std::string>> w;
        auto o = xbase::Table::open(dbf, {true, true});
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
    // What card and discounted receipts leave: their live lines and sums.
    struct Karty {
        std::string karty_nr, karty, rabat_nr, rabaty, godziny, punkty, historia;
        bool operator==(const Karty&) const = default;
    };
    Karty karty() {
        Karty k;
        for (auto& r : rekordy(sklep_ / "KARTY_NR.DBF"))
            k.karty_nr += r["NUMER"] + ":" + r["WARTOSC"] + "/" + r["RABAT_KW"] + "/" + r["PUNKTY_W"] + ";";
        Decimal suma(0, 2);
        int zywe = 0;
        for (auto& r : rekordy(sklep_ / "KARTY.DBF")) {
            suma += *Decimal::parse(r["WARTOSC"]);
            zywe += *Decimal::parse(r["ILOSC"]) != Decimal(0, 0);
        }
        k.karty = std::to_string(zywe) + " x " + suma.text();
        for (auto& r : rekordy(sklep_ / "RABAT_NR.DBF")) k.rabat_nr += r["WARTOSC"] + "/" + r["RABAT_KW"] + ";";
        suma = Decimal(0, 2);
        zywe = 0;
        for (auto& r : rekordy(sklep_ / "RABATY.DBF")) {
            suma += *Decimal::parse(r["WARTOSC"]);
            ++zywe;
        }
        k.rabaty = std::to_string(zywe) + " x " + suma.text();
        for (auto& r : rekordy(sklep_ / "GODZINY.DBF"))
            k.godziny = r["KARTY"] + "/" + r["ILE_KART"] + "/" + r["GODZINA_24"] + "/" + r["KLIENCI_24"];
        for (auto& r : rekordy(dir_ / "PUNKTY.DBF")) k.punkty += r["KOD"] + ":" + r["RAZEM"] + ";";
        for (auto& r : rekordy(sklep_ / "HISTORIA.DBF"))
            if (r["ILOSC"] != "0.000") k.historia += r["PARAGON"] + r["KARTA"] + r["WARTOSC"] + ";";
        return k;
    }

    void weryfikuj(const std::string& keys = "{Enter}") {
        klawisze().parse(keys);
        wykonaj(podmenu(2), 21);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        klawisze() = console::KeyScript{};
    }

    fs::path sklep_;
    sys::FrozenClock zegar_{{{2026, 3, 10}, 18, 0, 0, 0}};
};

TEST_F(ZirezuWeryfikacja, AReceiptMissingALineEndsAsIfImportedOnce) {
    // The import read receipt 1 without its second line, and receipt 2 whole.
    plik({linia(1, 1, 1, 250), linia(2, 1, 1, 250)});
    ASSERT_TRUE(sales::ODCZYT2_PLIKOW("1").ok());
    const Stan po_imporcie = stan();
    ASSERT_EQ(po_imporcie.linie, 2u);
    EXPECT_EQ(po_imporcie.stan_karty, "-2.000");

    // The register's file holds it whole.
    plik({linia(1, 1, 1, 250), linia(1, 2, 2, 500), linia(2, 1, 1, 250)});
    weryfikuj();
    Stan s = stan();
    ASSERT_EQ(s.linie, 4u);
    EXPECT_EQ(s.ilosci, (std::vector<std::string>{"0.000@0.00", "1.000@2.50", "1.000@2.50", "2.000@2.50"}))
        << "receipt 1's old line kept empty, receipt 2 untouched, receipt 1's lines from the file";
    EXPECT_EQ(s.stan_karty, "-4.000");
    EXPECT_EQ(s.obrot, "VEDUV:4.000@2.50;") << "the import's price: one turnover row";
    EXPECT_EQ(s.godzina_24, "10.00");
    EXPECT_EQ(s.klienci_24, "2");

    // Verified again: nothing changes.
    weryfikuj();
    const Stan znowu = stan();
    EXPECT_EQ(znowu.linie, s.linie);
    EXPECT_EQ(znowu.ilosci, s.ilosci);
    EXPECT_EQ(znowu.stan_karty, s.stan_karty);
    EXPECT_EQ(znowu.obrot, s.obrot);
}

// A line the import refused (here its VAT index 999) is not a sale for the
// verification either: the receipt stays as the import stored it.
TEST_F(ZirezuWeryfikacja, ALineTheImportRefusedIsNotAddedBack) {
    std::string zla = linia(1, 2, 2, 500);
    zla.replace(zla.find("\t1\t\t\t"), 2, "\t999");
    plik({linia(1, 1, 1, 250), zla, linia(2, 1, 1, 250)});
    const auto w = sales::ODCZYT2_PLIKOW("1");
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.uwagi.size(), 1u);
    const Stan po_imporcie = stan();
    ASSERT_EQ(po_imporcie.linie, 2u);
    EXPECT_EQ(po_imporcie.stan_karty, "-2.000");
    weryfikuj();
    const Stan s = stan();
    EXPECT_EQ(s.linie, po_imporcie.linie);
    EXPECT_EQ(s.ilosci, po_imporcie.ilosci);
    EXPECT_EQ(s.stan_karty, "-2.000");
    EXPECT_EQ(s.obrot, po_imporcie.obrot);
}

TEST_F(ZirezuWeryfikacja, AReceiptStoredTwiceIsStoredOnce) {
    plik({linia(1, 1, 1, 250)});
    ASSERT_TRUE(sales::ODCZYT2_PLIKOW("1").ok());
    // The line stored twice, with the stock and turnover of both.
    {
        auto h = xbase::Table::open(sklep_ / "HISTORIA.DBF", {false, false});
        h.table->append_blank();
        for (int i = 0; i < h.table->field_count(); ++i) {
            h.table->go(1);
            const std::string v(h.table->raw(i));
            h.table->go(2);
            h.table->set_raw(i, v);
        }
        h.table->close();
        auto m = xbase::Table::open(sklep_ / "MA1.DBF", {false, false});
        m.table->go(1);
        Decimal(-2000, 3).to_field(*m.table, m.table->field_or_throw("ILOSCK2"));
        m.table->close();
        auto o = xbase::Table::open(sklep_ / "OB1.DBF", {false, false});
        o.table->go(1);
        Decimal(2000, 3).to_field(*o.table, o.table->field_or_throw("ILOSC"));
        o.table->close();
    }
    weryfikuj();
    const Stan s = stan();
    EXPECT_EQ(s.ilosci, (std::vector<std::string>{"0.000@0.00", "0.000@0.00", "1.000@2.50"}));
    EXPECT_EQ(s.stan_karty, "-1.000");
    EXPECT_EQ(s.obrot, "VEDUV:1.000@2.50;");
}

TEST_F(ZirezuWeryfikacja, AHistoryHeldByAnImportStopsItAndTheDateIsBounded) {
    plik({linia(1, 1, 1, 250)});
    auto import = xbase::Table::open(sklep_ / "HISTORIA.DBF", {true, false});
    ASSERT_EQ(import.table->lock_file(), xbase::LockStatus::Ok);
    klawisze().parse("{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("HISTORIA")) << ekran(); });
    weryfikuj("{wait 1}{Esc}");
    import.table->unlock_all();
    EXPECT_EQ(stan().linie, 0u);

    // Six days back is refused at the date field (Esc then leaves).
    weryfikuj("20260304{Esc}");
    EXPECT_EQ(stan().linie, 0u);
    // Today's verification of a receipt the import never read brings it in.
    weryfikuj();
    EXPECT_EQ(stan().linie, 1u);
    EXPECT_EQ(stan().stan_karty, "-1.000");
}

// A card receipt (the card record before its lines, or after them on a "+"
// register) and a discounted receipt, each imported without its last line:
// the verification leaves them with the card and discount records, the day's
// card sales and the card's points that one import of the whole file gives.
TEST_F(ZirezuWeryfikacja, CardAndDiscountedReceiptsEndAsIfImportedOnce) {
    struct Przypadek {
        const char* nazwa;
        const char* sigma;
    };
    bool pierwszy = true;
    for (const Przypadek& c : {Przypadek{"card record first", " "}, Przypadek{"card record last (+)", "+"}}) {
        SCOPED_TRACE(c.nazwa);
        if (!pierwszy) {  // a fresh tree for each case
            TearDown();
            SetUp();
        }
        pierwszy = false;
        {
            auto t = xbase::Table::open(sklep_ / "KONFIG.DBF", {false, false});
            t.table->go(1);
            t.table->set_text(t.table->field_or_throw("SIGMA_1"), c.sigma);
            t.table->close();
        }
        // Points from 5.00: 10 for reaching it and 1 a zloty above it.
        auto k = xbase::Table::create(dir_ / "KONF_PKT.DBF",
                                      {{"WARTOSC", 'N', 5, 0}, {"ILOSC", 'N', 5, 0}, {"ILOSC_MIN", 'N', 5, 0}});
        k.table->append_blank();
        Decimal::whole(5).to_field(*k.table, 0);
        Decimal::whole(1).to_field(*k.table, 1);
        Decimal::whole(10).to_field(*k.table, 2);
        k.table->close();
        auto w = xbase::Table::create(dir_ / "CFGKART.DBF", {{"WZOR", 'C', 20, 0}});
        w.table->append_blank();
        w.table->set_text(0, "XXXXXXXXNNNNN");
        w.table->close();

        const bool po = std::string(c.sigma) == "+";
        auto paragon_karty = [&](bool caly) {
            std::vector<std::string> l;
            if (!po) l.push_back(karta(3));
            l.push_back(linia(3, 1, 1, 250));
            if (caly) l.push_back(linia(3, 2, 2, 500));
            if (po) l.push_back(karta(3));
            return l;
        };
        auto pelny = paragon_karty(true), krotki = paragon_karty(false);
        pelny.insert(pelny.end(), {linia_rabatu(4, 1, 1, 225, 250), linia(4, 2, 1, 250)});
        krotki.insert(krotki.end(), {linia_rabatu(4, 1, 1, 225, 250)});

        plik(krotki);
        ASSERT_TRUE(sales::ODCZYT2_PLIKOW("1").ok());
        EXPECT_EQ(karty().karty_nr, "9900000001234:2.50/0.00/0;");
        plik(pelny);
        weryfikuj();
        const Karty s = karty();
        EXPECT_EQ(s.karty_nr, "9900000001234:7.50/0.00/12;");
        EXPECT_EQ(s.karty, "2 x 7.50") << "the old card line kept with nothing in it";
        EXPECT_EQ(s.rabat_nr, "4.75/0.25;");
        EXPECT_EQ(s.rabaty, "2 x 4.75");
        EXPECT_EQ(s.godziny, "7.50/1/12.25/2") << "card sales, card receipts, the day, its customers";
        EXPECT_EQ(s.punkty, "01234:12;");
        EXPECT_EQ(s.historia, "3*2.50;3*5.00;4R2.25;4R2.50;");
        EXPECT_EQ(stan().stan_karty, "-5.000");

        // Verified again: nothing changes.
        weryfikuj();
        EXPECT_EQ(karty(), s);
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
