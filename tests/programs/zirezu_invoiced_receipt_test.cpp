// A receipt invoiced again through ZIREZU's menus (submenu 2 item 10): a
// second VAT invoice with a new number, a simplified invoice (F3) of a
// VAT-invoiced receipt, a VAT invoice of a receipt with a simplified
// invoice. Before each the operator is told on which invoice the receipt
// is and answers T or N; what is made is FP, outside the registers' sums,
// and says so. A repeat of the invoice (its own number) asks nothing. The
// day's end of day and the month's sales register then hold each sale once,
// as worked out by hand.
#include "tests/programs/zirezu_invoice_fixture.h"

#include "core/decimal.h"
#include "sys/clock.h"

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuParagonZafakturowany : public ZirezuFakturyTest {
protected:
    void SetUp() override {
        ZirezuFakturyTest::SetUp();
        sklep_mleko_chleb();
    }
    void linia(int paragon, const char* kod, const char* vat, const char* ilosc, const char* cena) {
        const core::Decimal w = (*core::Decimal::parse(ilosc) * *core::Decimal::parse(cena)).rounded(2);
        const std::string p = core::pad_left(std::to_string(paragon), 4);
        dopisz(sklep_ / "HISTORIA.DBF", {{"DATA", "20261126"}, {"KASA", "1"}, {"PARAGON", p},
                                         {"FISKALNY", core::pad_left(std::to_string(100 + paragon), 4)},
                                         {"POZYCJA", "1"}, {"GODZINA", "1000"}, {"KOD", kod}, {"ILOSC", ilosc},
                                         {"CENA", cena}, {"BEZ_RABATU", cena}, {"WARTOSC", w.text()}, {"VAT", vat}});
    }
    // The FP mark of the last header, as stored (position 30 of DOD_JPK).
    bool fp_ostatniej() {
        auto t = xbase::Table::open(sklep_ / "FAKTURY.DBF", {true, true});
        if (!t.table || t.table->record_count() == 0) return false;
        t.table->go(t.table->record_count());
        const std::string jpk = t.table->text(t.table->field_or_throw("DOD_JPK"));
        return jpk.size() > 29 && jpk[29] == 'X';
    }
    sys::FrozenClock zegar_{{{2026, 11, 26}, 12, 0, 0, 0}};
};

// 26.11, register 1: r1 MLEKO 3 x 3.70 = 11.10 at 23 % (VAT 11.10 x 23 /
// 123 = 2.0756 -> 2.08, net 9.02), r2 CHLEB 7 x 0.99 = 6.93 at 8 % (VAT
// 0.5133 -> 0.51, net 6.42). The first invoice of each receipt holds its
// sale (S1/1 of r1, the simplified 0102/ of r2, both made before the end
// of day, which takes them off: the day's individual sales are 18.03 -
// 11.10 - 6.93 = 0.00); every later one is FP. The month: net 9.02 + 6.42
// = 15.44, VAT 2.08 + 0.51 = 2.59; outside the sums S1/2 11.10, 0101/
// 11.10 and S1/3 6.93 = 29.13.
TEST_F(ZirezuParagonZafakturowany, TheOperatorIsToldAndTheSaleCountsOnce) {
    linia(1, "5900000000011", "23", "3", "3.70");
    linia(2, "5900000000042", "8", "7", "0.99");
    // Up to the number of a VAT invoice of receipt `nr` (buyer KOWAL), and
    // from the number on (the proposed payment, terms, one copy).
    auto vat_do_numeru = [](int nr) { return std::to_string(nr) + "{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}"; };
    const std::string vat_dalej = "{Enter}{Enter}{Enter}1{Enter}{Enter}{Enter}";
    // A simplified invoice of receipt `nr`: the proposed number, the NIP.
    auto f3 = [](int nr) { return std::to_string(nr) + "{Enter}{Enter}{F3}{Enter}5260250274{Enter}{wait 1}"; };
    struct Krok {
        const char* nazwa;
        std::string klawisze;
        const char* pytanie;  // the invoice the operator is told of ("": no question)
        const char* numer;    // the header made ("": none)
        bool fp;
    };
    const Krok kroki[] = {
        {"a VAT invoice of r1", vat_do_numeru(1) + "{Enter}" + vat_dalej + "{wait 1}{F10}", "", "S1/1", false},
        {"a second VAT invoice of r1, N", vat_do_numeru(1) + "{Enter}{wait 1}N{wait 1}{F10}{wait 1}{Esc}{wait 1}{F10}",
         "F-RA VAT S1/1", "", false},
        {"the repeat of S1/1 asks nothing", vat_do_numeru(1) + "{F2}" + vat_dalej + "{wait 1}{F10}", "", "", false},
        {"a second VAT invoice of r1, T", vat_do_numeru(1) + "{Enter}{wait 1}T" + vat_dalej + "{wait 1}{Enter}{wait 1}{F10}",
         "F-RA VAT S1/1", "S1/2", true},
        {"a simplified invoice of the VAT-invoiced r1", f3(1) + "T{wait 1}{Enter}{wait 1}{F10}", "F-RA VAT S1/2", "0101/",
         true},
        {"a simplified invoice of r2", f3(2) + "T{wait 1}{F10}", "", "0102/", false},
        {"a VAT invoice of r2 with a simplified one, N", vat_do_numeru(2) + "{Enter}{wait 1}N{wait 1}{F10}{wait 1}{Esc}{wait 1}{F10}",
         "F-RA UPR. 0102/", "", false},
        {"a VAT invoice of r2 with a simplified one, T",
         vat_do_numeru(2) + "{Enter}{wait 1}T" + vat_dalej + "{wait 1}{Enter}{wait 1}{F10}", "F-RA UPR. 0102/", "S1/3", true},
    };
    for (const Krok& k : kroki) {
        SCOPED_TRACE(k.nazwa);
        const std::size_t bylo = rekordy(sklep_ / "FAKTURY.DBF").size();
        bool pytal = false, powiedzial = false;
        session_->backend().on_present([&](const console::Screen&) {
            if (widac("PARAGON JEST JUŻ NA FAKTURZE")) pytal = pytal || widac(k.pytanie);
            if (widac("JEST POZA SUMAMI REJESTRÓW (FP):") && widac("PARAGON JEST NA FAKTURZE")) powiedzial = true;
        });
        klawisze().parse(k.klawisze);
        wykonaj(podmenu(2), 10);
        session_->backend().on_present({});
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_EQ(pytal, *k.pytanie != '\0');
        EXPECT_EQ(powiedzial, k.fp);
        const auto fa = rekordy(sklep_ / "FAKTURY.DBF");
        if (!*k.numer) {
            EXPECT_EQ(fa.size(), bylo);
            continue;
        }
        ASSERT_EQ(fa.size(), bylo + 1);
        EXPECT_EQ(fa.back().at("NUMER"), k.numer);
        EXPECT_EQ(fp_ostatniej(), k.fp);
    }

    klawisze().parse("{Enter}");
    wykonaj(podmenu(2), 11);
    ASSERT_FALSE(fs::exists(sklep_ / "KONIEC.NIE")) << ekran();
    int u = 0;
    for (const auto& f : rekordy(sklep_ / "FAKTURY.DBF"))
        if (f.at("CZY_V") == "U") {
            ++u;
            EXPECT_EQ(f.at("RAZEM"), "0.00");
            EXPECT_EQ(f.at("KWOTA_22"), "0.00");
            EXPECT_EQ(f.at("VAT_22"), "0.00");
            EXPECT_EQ(f.at("KWOTA_7"), "0.00");
            EXPECT_EQ(f.at("VAT_7"), "0.00");
        }
    EXPECT_EQ(u, 1);

    drukarka();
    klawisze().parse("{Enter}2026110120261130{Enter}{wait 1}N{wait 1}{Enter}{wait 1}{Enter}");
    wykonaj(menu_glowne(), 21);
    const std::string r = wydruk();
    for (const std::string& t : {"RAZEM NETTO : " + core::Decimal::parse("15.44")->str(14, 2),
                                 "RAZEM VAT   : " + core::Decimal::parse("2.59")->str(14, 2),
                                 std::string("POZA SUMAMI: 29.13")})
        EXPECT_NE(r.find(t), std::string::npos) << t << "\n" << r;
}

}  // namespace
}  // namespace torva::zirezu::testing
