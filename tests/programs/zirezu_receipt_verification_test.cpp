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

}  // namespace
}  // namespace torva::zirezu::testing
