// Manual receipts (submenu 2 item 4, the shop sales routine's code "4"):
// a new receipt typed in with its discount, an existing one completed and
// lines removed, goods found by internal code or short name, and a receipt
// saved whole or not at all while another program holds the history.
#include "tests/programs/zirezu_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using core::Decimal;

class ZirezuParagonReczny : public ZirezuTest {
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
        r.OPERATOR = 1;
        r.AUTOR = "OPERATOR - JAN KOWALSKI";
        zarejestruj_akcje_programu();
        sklep_ = dir_ / "S_1";
        store::create_table(sklep_, *store::find_table(store::Home::Shop, "KONFIG"), {}, {1, false, false});
        {
            auto t = xbase::Table::open(sklep_ / "KONFIG.DBF", {false, false});
            t.table->append_blank();
            t.table->set_text(t.table->field_or_throw("K_1"), "1");
            t.table->close();
        }
        karta("  123", "5901234567890", "MLEKO", "MLEKO 2%", "9.99", "23");
        karta("  124", "5901234567891", "MLEKO CZEK", "KAKAO", "4.50", "8");
        karta("  125", "5901234567892", "CHLEB", "CHLEB", "3.20", "5");
    }

    void karta(const char* kod, const char* kod_kasa, const char* skrot, const char* skrot2, const char* cena,
               const char* vat) {
        auto t = xbase::Table::open(sklep_ / "MA1.DBF", {false, false});
        ASSERT_TRUE(t.table);
        t.table->append_blank();
        t.table->set_text(t.table->field_or_throw("KOD"), kod);
        t.table->set_text(t.table->field_or_throw("KOD_KASA"), kod_kasa);
        t.table->set_text(t.table->field_or_throw("NAZWA"), skrot2);
        t.table->set_text(t.table->field_or_throw("SKROT"), skrot);
        t.table->set_text(t.table->field_or_throw("SKROT_2"), skrot2);
        t.table->set_text(t.table->field_or_throw("VAT"), vat);
        Decimal::parse(cena)->to_field(*t.table, t.table->field_or_throw("CENA_D"));
        t.table->close();
    }

    struct Linia {
        std::string kod, paragon, fiskalny, kasa, godzina, karta, vat;
        std::int64_t pozycja = 0;
        std::string cena, bez_rabatu, rabat, wartosc, ilosc;
    };
    std::vector<Linia> historia() {
        std::vector<Linia> out;
        auto t = xbase::Table::open(sklep_ / "HISTORIA.DBF", {true, true});
        auto tx = [&](const char* p) { return t.table->text(t.table->field_or_throw(p)); };
        auto n = [&](const char* p) { return Decimal::from_field(*t.table, t.table->field_or_throw(p)).text(); };
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            Linia l;
            l.kod = core::ALLTRIM(tx("KOD"));
            l.paragon = tx("PARAGON");
            l.fiskalny = tx("FISKALNY");
            l.kasa = tx("KASA");
            l.godzina = tx("GODZINA");
            l.karta = tx("KARTA");
            l.vat = core::ALLTRIM(tx("VAT"));
            l.pozycja = Decimal::from_field(*t.table, t.table->field_or_throw("POZYCJA")).units();
            l.cena = n("CENA");
            l.bez_rabatu = n("BEZ_RABATU");
            l.rabat = n("RABAT");
            l.wartosc = n("WARTOSC");
            l.ilosc = n("ILOSC");
            out.push_back(l);
        }
        return out;
    }
    void linia_historii(const char* paragon, int poz, const char* kod, const char* cena, const char* ilosc) {
        auto t = xbase::Table::open(sklep_ / "HISTORIA.DBF", {false, false});
        auto& h = *t.table;
        h.append_blank();
        h.set_text(h.field_or_throw("DATA"), "20260310");
        h.set_text(h.field_or_throw("KASA"), "2");
        h.set_text(h.field_or_throw("PARAGON"), paragon);
        h.set_text(h.field_or_throw("FISKALNY"), "  40");
        h.set_text(h.field_or_throw("GODZINA"), "0915");
        h.set_text(h.field_or_throw("KOD"), kod);
        h.set_text(h.field_or_throw("VAT"), "23");
        h.set_scaled(h.field_or_throw("POZYCJA"), poz);
        const Decimal c = *Decimal::parse(cena), q = *Decimal::parse(ilosc);
        c.to_field(h, h.field_or_throw("CENA"));
        c.to_field(h, h.field_or_throw("BEZ_RABATU"));
        q.to_field(h, h.field_or_throw("ILOSC"));
        (c * q).rounded(2).to_field(h, h.field_or_throw("WARTOSC"));
        h.close();
    }

    // Submenu 2 item 4 with the keys given.
    void dopisz(const std::string& keys) {
        klawisze().parse(keys);
        wykonaj(podmenu(2), 4);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        klawisze() = console::KeyScript{};
    }

    fs::path sklep_;
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// The head of receipt 15 of register 1 today: a new receipt at 12:30, with
// the discount and fiscal number given.
std::string nowy(const char* rabat) {
    return std::string("{Enter}15{Enter}1{Enter}1230") + rabat + "77{Enter}";
}

TEST_F(ZirezuParagonReczny, ANewReceiptWithADiscountIsSavedLineByLine) {
    // Line 1: internal code 123 (its register code is stored), the card's
    // price offered, 3 pieces; line 2 by its full register code (the field
    // filled moves on), price typed.
    dopisz(nowy("10") + "{Enter}123{Enter}{Enter}3{Enter}" +
           "{F5}{Enter}59012345678922.5{Enter}2{Enter}" + "{F2}{Esc}");
    auto h = historia();
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].kod, "5901234567890");
    EXPECT_EQ(h[0].cena, "8.99");
    EXPECT_EQ(h[0].bez_rabatu, "9.99");
    EXPECT_EQ(h[0].rabat, "3.00");
    EXPECT_EQ(h[0].wartosc, "26.97");
    EXPECT_EQ(h[0].karta, "R");
    EXPECT_EQ(h[0].vat, "23");
    EXPECT_EQ(h[0].paragon, "  15");
    EXPECT_EQ(h[0].fiskalny, "  77");
    EXPECT_EQ(h[0].kasa, "1");
    EXPECT_EQ(h[0].godzina, "1230");
    EXPECT_EQ(h[0].pozycja, 1);
    // 2.50 less 0.25 a piece.
    EXPECT_EQ(h[1].kod, "5901234567892");
    EXPECT_EQ(h[1].cena, "2.25");
    EXPECT_EQ(h[1].wartosc, "4.50");
    EXPECT_EQ(h[1].rabat, "0.50");
    EXPECT_EQ(h[1].vat, "5");
    EXPECT_EQ(h[1].pozycja, 2);

    // Without a discount nothing is marked.
    dopisz("{Enter}16{Enter}1{Enter}12300077{Enter}{Enter}125{Enter}{Enter}1{Enter}{F2}{Esc}");
    h = historia();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[2].cena, "3.20");
    EXPECT_EQ(h[2].wartosc, "3.20");
    EXPECT_EQ(h[2].karta, " ");
    EXPECT_EQ(h[2].rabat, "0.00");
}

TEST_F(ZirezuParagonReczny, AnExistingReceiptIsCompletedAndLinesRemoved) {
    linia_historii("   7", 1, "5901234567890", "9.99", "1");
    linia_historii("   7", 2, "5901234567892", "3.20", "2");
    klawisze().parse("{Enter}7{Enter}2{Enter}");  // today, receipt 7, register 2: its lines
    klawisze().then([&] {
        EXPECT_TRUE(widac("  1│5901234567890│..123 MLEKO 2%")) << ekran();
        EXPECT_TRUE(widac("ILOŚĆ POZ.   2")) << ekran();
        EXPECT_TRUE(widac("WARTOŚĆ      16.39")) << ekran();
    });
    // A position already on the receipt is refused (Esc then abandons the
    // line); the next free one is offered.
    klawisze().parse("{F5}2{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("TAKI NUMER POZYCJI JUŻ ISTNIEJE")) << ekran(); });
    klawisze().parse("{wait 1}{Esc}{Esc}{F5}{Enter}125{Enter}{Enter}1{Enter}");
    // Line 2 removed: its value leaves the receipt's.
    klawisze().parse("{Home}{Down}{F8}");
    klawisze().then([&] { EXPECT_TRUE(widac("WARTOŚĆ      13.19")) << ekran(); });
    dopisz("{F2}{Esc}");

    auto h = historia();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].ilosc, "1.000");
    EXPECT_EQ(h[0].wartosc, "9.99");
    EXPECT_EQ(h[1].kod, "5901234567892") << "the removed line keeps its record";
    EXPECT_EQ(h[1].ilosc, "0.000");
    EXPECT_EQ(h[1].wartosc, "0.00");
    EXPECT_EQ(h[1].cena, "0.00");
    EXPECT_EQ(h[2].kod, "5901234567892");
    EXPECT_EQ(h[2].pozycja, 3);
    EXPECT_EQ(h[2].kasa, "2");
    EXPECT_EQ(h[2].paragon, "   7");
    EXPECT_EQ(h[2].fiskalny, "  40");
    EXPECT_EQ(h[2].godzina, "0915");
    EXPECT_EQ(h[2].wartosc, "3.20");
}

TEST_F(ZirezuParagonReczny, GoodsAreFoundByShortName) {
    // "MLEKO" matches two cards: the picker, the second taken; "CH" one card;
    // "XYZ" none (refused, then Esc abandons the line and the receipt).
    klawisze().parse(nowy("00") + "{Enter}{Enter}MLEKO{Enter}");
    klawisze().then([&] {
        EXPECT_TRUE(widac("Wybierz kartotekę naciśnij ENTER")) << ekran();
        EXPECT_TRUE(widac("MLEKO CZEK")) << ekran();
    });
    klawisze().parse("{Down}{Enter}{Enter}2{Enter}");
    klawisze().parse("{F5}{Enter}{Enter}CH{Enter}{Enter}1{Enter}");
    klawisze().parse("{F5}{Enter}{Enter}XYZ{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("nie jest prawidłowa")) << ekran(); });
    klawisze().parse("{wait 1}{Esc}{Esc}");
    dopisz("{F2}{Esc}");
    auto h = historia();
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].kod, "5901234567891");
    EXPECT_EQ(h[0].wartosc, "9.00");
    EXPECT_EQ(h[0].vat, "8");
    EXPECT_EQ(h[1].kod, "5901234567892");
    EXPECT_EQ(h[1].wartosc, "3.20");
}

// While another program holds the history as a whole (an import), the
// receipt is not saved at all and the operator is told; once it is free the
// whole receipt goes in.
TEST_F(ZirezuParagonReczny, AReceiptIsSavedWholeOrNotAtAll) {
    linia_historii("   7", 1, "5901234567890", "9.99", "1");
    auto import = xbase::Table::open(sklep_ / "HISTORIA.DBF", {true, false});
    ASSERT_TRUE(import.table);
    ASSERT_EQ(import.table->lock_file(), xbase::LockStatus::Ok);

    klawisze().parse("{Enter}7{Enter}2{Enter}{F5}{Enter}125{Enter}{Enter}1{Enter}{F5}{Enter}123{Enter}{Enter}2{Enter}");
    klawisze().parse("{Home}{F8}{F2}");
    klawisze().then([&] { EXPECT_TRUE(widac("CZEKAĆ (T/N)?")) << ekran(); });
    klawisze().parse("{wait 1}n");
    klawisze().then([&] { EXPECT_TRUE(widac("Paragon nie został zapisany")) << ekran(); });
    klawisze().parse("{wait 1}{Esc}");
    // Still on the list: the import ends, F2 again.
    klawisze().then([&] {
        EXPECT_EQ(historia().size(), 1u) << "nothing written";
        import.table->unlock_all();
    });
    dopisz("{F2}{Esc}");
    auto h = historia();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].wartosc, "0.00");
    EXPECT_EQ(h[1].pozycja, 2);
    EXPECT_EQ(h[2].pozycja, 3);
    EXPECT_EQ(h[2].wartosc, "19.98");
}

}  // namespace
}  // namespace torva::zirezu::testing
