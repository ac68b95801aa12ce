// The editors of a goods card: the producer chooser and the extra barcodes.
#include "stock/card_producers.h"

#include "tests/stock/shop_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace torva::stock::testing {
namespace {

class CardEditors : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        ma_ = &otworz(store::Home::Shop, "MA{n}");
        karta_ = dopisz(*ma_, {{"KOD", "4100"}, {"NAZWA", "MLEKO"}, {"KOD_KASA", "5900000000017"}});
        ma_->go(karta_);
    }
    xbase::Table* ma_ = nullptr;
    std::uint32_t karta_ = 0;
};

// Two processes add the same extra barcode at once: one row.
TEST_F(CardEditors, TwoProcessesAddingOneBarcodeGiveOneRow) {
    xbase::Table& kody = otworz(store::Home::Shop, "KODY");
    dopisz(kody, {{"KOD_Z", "4100"}, {"KOD_K", "5900000000017"}});
    const auto plik = kody.path();
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t dzieci[2];
    for (pid_t& d : dzieci) {
        d = ::fork();
        if (d == 0) {
            int kod = 3;
            try {
                core::nowe_obszary();
                core::obszary().select(0);
                core::OpcjeOtwarcia o;
                o.alias = "KODY";
                o.indeks = true;
                o.interaktywnie = false;
                if (core::OTWORZ_DBF("S_1/KODY", true, 5, o)) {
                    char c;
                    (void)!::read(start[0], &c, 1);
                    auto w = dopisz_kod(*core::obszary().table("KODY"), "  5901234123457", "4100", "d");
                    kod = w == Dopisanie::Dopisany ? 0 : w == Dopisanie::Zarejestrowany ? 1 : 2;
                }
            } catch (...) {
            }
            ::_exit(kod);
        }
    }
    ASSERT_EQ(::write(start[1], "gg", 2), 2);
    int wyniki[3] = {0, 0, 0};
    for (pid_t d : dzieci) {
        int status = 0;
        ::waitpid(d, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_LT(WEXITSTATUS(status), 3);
        ++wyniki[WEXITSTATUS(status)];
    }
    EXPECT_EQ(wyniki[0], 1);  // one added it
    EXPECT_EQ(wyniki[1], 1);  // the other found it registered
    auto t = xbase::Table::open(plik).table;
    int ile = 0;
    for (t->go_top(); !t->eof(); t->skip())
        if (t->text(t->field_or_throw("KOD_K")) == "5901234123457") {
            ++ile;
            EXPECT_EQ(t->text(t->field_or_throw("W_KASIE")), "d");
        }
    EXPECT_EQ(ile, 1);
}

TEST_F(CardEditors, TheExtraBarcodesOfACard) {
    xbase::Table& kody = otworz(store::Home::Shop, "KODY");
    dopisz(kody, {{"KOD_Z", "4100"}, {"KOD_K", "5900000000017"}, {"W_KASIE", " "}});
    dopisz(kody, {{"KOD_Z", "4101"}, {"KOD_K", "5901234123457"}, {"W_KASIE", " "}});
    kody.set_order("KOD_Z");
    ma_->go(karta_);
    bool lista = false, odmowa = false, po_dopisaniu = false;
    klawisze()
        .then([&] { lista = widac("KOD ZAKŁ. 4100") && widac("5900000000017│"); })
        // another card's barcode is refused (a full field goes on by itself)
        .parse("5901234123457{Enter}{wait 1}")  // the message's tone clears the keys typed ahead
        .then([&] { odmowa = widac("Kod jest już zarejestrowany"); })
        .parse("{Enter}")
        // a new one, kept out of the registers
        .parse("9780201379624*")
        .then([&] { po_dopisaniu = widac("9780201379624│*"); })
        // F8 on the card's own barcode does nothing; on the new one it withdraws it
        .parse("{Up}{F8}{Down}{F8}{F10}");
    core::rs().ODCZYT_KAS.sekundy = 0;
    INNE_KODY();
    // each barcode entry notes the time of day it opened (the clock stands at 08:00)
    EXPECT_GE(core::rs().ODCZYT_KAS.sekundy, 8 * 3600);
    EXPECT_LE(core::rs().ODCZYT_KAS.sekundy, 8 * 3600 + 10);
    EXPECT_TRUE(lista) << ekran();
    EXPECT_TRUE(odmowa);
    EXPECT_TRUE(po_dopisaniu) << ekran();
    EXPECT_TRUE(klawisze().empty());
    EXPECT_EQ(kody.order_name(), "KOD_Z");
    ASSERT_EQ(kody.record_count(), 3u);
    EXPECT_EQ(tekst(kody, 1, "W_KASIE"), " ");
    EXPECT_EQ(tekst(kody, 1, "KOD_K"), "5900000000017");
    EXPECT_EQ(tekst(kody, 3, "KOD_Z"), "4100 ");
    EXPECT_EQ(tekst(kody, 3, "KOD_K"), "             ");
    EXPECT_EQ(tekst(kody, 3, "KOD_USUN"), "9780201379624");
    EXPECT_EQ(tekst(kody, 3, "W_KASIE"), "k");
}

TEST_F(CardEditors, TheProducerChooser) {
    xbase::Table& pr = otworz(store::Home::Root, "PRODUKT");
    core::obszary().select("PRODUKT");
    core::obszary().table()->set_order(0);
    // An empty table asks for the first producer: code 0001.
    klawisze().parse("{Enter}ZYWIEC{Enter}ZYW{Enter}{Enter}");
    EXPECT_EQ(WSKAZ_PRODUCENTA(), "0001");
    EXPECT_EQ(tekst(*ma_, karta_, "KOD_PROD"), "0001");
    // F2 adds "0002" whatever its name; typing "A" finds it; Enter returns it only.
    klawisze().parse("{F2}AGROS{Enter}AGR{Enter}A{Enter}");
    EXPECT_EQ(WSKAZ_PRODUCENTA(true), "0002");
    EXPECT_EQ(tekst(*ma_, karta_, "KOD_PROD"), "0001");
    EXPECT_EQ(pr.record_count(), 2u);
    // The window starts at the card's producer; F8 with nothing changed
    // writes nothing; F10 returns nothing.
    bool na_karcie = false;
    klawisze().then([&] { na_karcie = session_->row(3).find("ZYWIEC") != std::string::npos; })
        .parse("{F8}{Enter}{Enter}{F10}");
    EXPECT_EQ(WSKAZ_PRODUCENTA(), "");
    EXPECT_TRUE(na_karcie) << ekran();
    EXPECT_EQ(tekst(pr, 1, "NAZWA"), core::testing::pad("ZYWIEC", 20));
    EXPECT_EQ(tekst(pr, 2, "KOD"), "0002");
}

}  // namespace
}  // namespace torva::stock::testing
