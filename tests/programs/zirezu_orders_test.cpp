// Ordering goods from a supplier (receipts item 26): the proposal per shop,
// the orders kept in ZAMOW, the summary, the printout and the order file;
// and the order file's settings.
#include "tests/programs/zirezu_orders_fixture.h"

#include "core/print_job.h"
#include "purchasing/orders.h"

namespace torva::zirezu::testing {
namespace {

using core::Decimal;
using namespace text::literals;

class ZirezuZamowienia : public ZirezuZakupy {
protected:
    // The tables of shop 1 opened as the ordering opens them.
    void otworz_sklep1() {
        auto& r = core::rs();
        core::ZMIENNE(1);
        auto otworz = [](const std::string& p, const std::string& alias, const std::string& porzadek) {
            auto& o = core::obszary();
            o.select(0);
            core::OpcjeOtwarcia op;
            op.alias = alias;
            op.indeks = true;
            ASSERT_TRUE(core::OTWORZ_DBF(p, true, 5, op)) << p;
            if (!porzadek.empty()) {
                ASSERT_TRUE(o.table(alias)->set_order(porzadek)) << porzadek;
            }
        };
        if (!std::filesystem::exists(dir_ / "ZAMOW.DBF"))
            store::create_table(dir_, *store::find_table(store::Home::Root, "ZAMOW"), store::Chain{});
        otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA, "");
        otworz(r.SCIEZKA + "KODY", "KODY", "KOD_K");
        otworz(r.SCIEZKA + r.OBROT, "OBROT", r.OBROT);
        otworz("OD_KOGO", "OD_KOGO", "DOSTAWCA");
        otworz("ZAMOW", "ZAMOW", "ZAMOW");
    }
    void zamowiono(const char* kod, const char* ilosc, const char* veduv = "SKL01") {
        if (!std::filesystem::exists(dir_ / "ZAMOW.DBF"))
            store::create_table(dir_, *store::find_table(store::Home::Root, "ZAMOW"), store::Chain{});
        dopisz("ZAMOW.DBF", {{"DATA", "20261215"}, {"SKROT_2", "HUR02"}, {"KOD", kod}, {"VEDUV", veduv}, {"ILOSC", ilosc},
                             {"NAZWA", "JUZ ZAMOWIONE"}});
    }
    // A card sold 28 in the 14 days before the delivery with stock every day.
    void sprzedawany(const char* kod, const char* kreskowy, const char* nazwa, const char* stan, const char* dzisiaj = "0") {
        karta(1, kod, kreskowy, nazwa, stan, dzisiaj);
        ruch(1, kod, "20261201", "HURT ", "40", "40", "p");
        ruch(1, kod, "20261214", "VEDUV", "28", "12");
    }
};

// The proposal's rows, a case each: only a sole supplier's offer is
// proposed, a card without a day of stock in the window gets 0 (and zero
// divisors give 0), an order kept in ZAMOW wins, the stock is never below
// 0, two barcodes of one card make a collective row with its members, an
// offer without a card stays without values.
TEST_F(ZirezuZamowienia, TheProposalRows) {
    sprzedawany("1", "5900000000001", "AAA JEDYNY", "10");
    oferta("5900000000001", "A JEDYNY", "J");
    sprzedawany("2", "5900000000002", "BBB INNA OFERTA", "10");
    oferta("5900000000002", "B INNA OFERTA", "*");
    karta(1, "3", "5900000000003", "CCC BEZ STANU", "0");
    ruch(1, "3", "20261203", "VEDUV", "5", "0");
    oferta("5900000000003", "C BEZ STANU", "J");
    sprzedawany("4", "5900000000004", "DDD ZAMOWIONY", "10");
    oferta("5900000000004", "D ZAMOWIONY", "J");
    zamowiono("5900000000004", "7");
    sprzedawany("5", "5900000000005", "EEE DWA KODY", "4");
    kod_dodatkowy(1, "5", "5900000000006");
    oferta("5900000000005", "E PIERWSZY KOD", "J");
    oferta("5900000000006", "F DRUGI KOD", "J");
    oferta("5900000000009", "G BEZ KARTY", "J");
    sprzedawany("7", "5900000000007", "HHH SPRZEDANY DZIS", "5", "9");
    oferta("5900000000007", "H SPRZEDANY DZIS", "J");
    otworz_sklep1();
    purchasing::DanePropozycji d;
    d.dostawa = *sys::Date::parse("20261215");
    d.dni = 14;
    d.oferta = "OF001";
    d.skrot_2 = "HUR02";
    d.veduv = "SKL01";
    const auto w = purchasing::PROPOZYCJA(d);
    core::obszary().close_all();
    struct Oczekiwany {
        const char* nazwa;
        int fizycznie;
        char laczone, kolor;
        const char* stan;
        int ile_dni;
        const char* sprzedaz;
        const char* zamow;
        const char* rotacja_s;
        const char* rotacja_z;
        const char* rotacja_r;
    } oczekiwane[] = {
        {"A JEDYNY", 1, ' ', '2', "10", 14, "28", "18", "5", "9", "14"},
        {"B INNA OFERTA", 2, ' ', '3', "10", 14, "28", "0", "5", "0", "5"},
        {"C BEZ STANU", 3, ' ', '2', "0", 0, "5", "0", "0", "0", "0"},
        {"D ZAMOWIONY", 4, ' ', '2', "10", 14, "28", "7", "5", "3.5", "8.5"},
        {"EEE DWA KODY", 5, '*', '4', "4", 14, "28", "24", "2", "12", "14"},
        {"E PIERWSZY KOD", 5, 'L', '2', "4", 14, "28", "24", "2", "12", "14"},
        {"F DRUGI KOD", 5, 'L', '2', "4", 0, "0", "0", "0", "0", "0"},
        {"G BEZ KARTY", 8, ' ', '2', "0", 0, "0", "0", "0", "0", "0"},
        {"H SPRZEDANY DZIS", 9, ' ', '2', "0", 14, "28", "28", "0", "14", "14"},
    };
    ASSERT_EQ(w.size(), std::size(oczekiwane));
    for (std::size_t i = 0; i < w.size(); ++i) {
        const auto& o = oczekiwane[i];
        SCOPED_TRACE(o.nazwa);
        EXPECT_EQ(core::ALLTRIM(w[i].nazwa), o.nazwa);
        EXPECT_EQ(w[i].fizycznie, o.fizycznie);
        EXPECT_EQ(w[i].laczone, o.laczone);
        EXPECT_EQ(w[i].kolor, o.kolor);
        EXPECT_EQ(w[i].stan, *Decimal::parse(o.stan));
        EXPECT_EQ(w[i].ile_dni, o.ile_dni);
        EXPECT_EQ(w[i].sprzedaz, *Decimal::parse(o.sprzedaz));
        EXPECT_EQ(w[i].zamow, *Decimal::parse(o.zamow));
        EXPECT_EQ(w[i].rotacja_s, *Decimal::parse(o.rotacja_s));
        EXPECT_EQ(w[i].rotacja_z, *Decimal::parse(o.rotacja_z));
        EXPECT_EQ(w[i].rotacja_r, *Decimal::parse(o.rotacja_r));
    }
    EXPECT_TRUE(w[7].kod_z.empty() || core::ALLTRIM(w[7].kod_z).empty()) << "the offer without a card has no card code";
}

// The order file's text, byte for byte: whole numbers without decimals, one
// shop's order or several, CR LF between lines and none after the last, and
// the names in each code page.
TEST(PlikZamowien, BytesForEachCodePage) {
    using purchasing::ZamowienieTowaru;
    const std::vector<ZamowienieTowaru> towary = {
        {"5900000000001", std::string(std::string_view("MLEKO ŁACIATE"_mz)), Decimal(18000, 3), {{"SKL01", Decimal(18000, 3)}}, {}},
        {"5900000000002", "SER", Decimal(3500, 3), {{"SKL01", Decimal(1000, 3)}, {"SKL02", Decimal(2500, 3)}}, {}},
    };
    struct Przypadek {
        const char* nazwa;
        int strona;
        std::string litera_l;  // "Ł" in the file's code page
    } przypadki[] = {
        {"plain letters", 1, "L"}, {"Mazovia", 2, "\x9C"}, {"Latin II", 3, "\x9D"}, {"ISO 8859-2", 4, "\xA3"}, {"Windows 1250", 5, "\xA3"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const std::string t = purchasing::tresc_pliku_zamowien("2026.12.15", "FIRMA", towary, p.strona);
        const std::string oczekiwany = "2026.12.15    FIRMA\r\n5900000000001 MLEKO " + p.litera_l +
                                       "ACIATE                     18     SKL01    18    \r\n"
                                       "5900000000002 SER                                3.500 SKL01     1     SKL02     2.500";
        EXPECT_EQ(t, oczekiwany);
    }
}

// ZAMOW.QL's order-file name is a plain name in the working directory.
TEST(PlikZamowien, OnlyAPlainName) {
    struct Przypadek {
        const char* nazwa;
        bool dobra;
    } przypadki[] = {{"ZAMOWIEN.TXT", true}, {"  ZAM.TXT   ", true}, {"../ZAM.TXT", false}, {"..", false},
                     {"KAT/ZAM.TXT", false}, {"KAT\\ZAM.TXT", false}, {"C:ZAM.TXT", false}, {"A..B", false}, {"", false}};
    for (const auto& p : przypadki) EXPECT_EQ(purchasing::prosta_nazwa_pliku(p.nazwa), p.dobra) << p.nazwa;
}

// Item 26 over the three shops: each shop's proposal accepted (shop 1's
// order corrected with F8), the orders kept in ZAMOW, the summary and the
// order file named and coded by ZAMOW.QL.
TEST_F(ZirezuZamowienia, OrderingOverThreeShops) {
    for (int n = 1; n <= 3; ++n) {
        karta(n, "1", "5900000000001", "MLEKO", "10");
        ruch(n, "1", "20261201", "HURT ", "40", "40", "p");
        ruch(n, "1", "20261214", "VEDUV", std::to_string(14 * n).c_str(), "12");
    }
    karta(2, "2", "5900000000002", "SER", "0");
    ruch(2, "2", "20261201", "HURT ", "10", "10", "p");
    ruch(2, "2", "20261214", "VEDUV", "7", "3");
    oferta("5900000000001", "MLEKO", "J");
    oferta("5900000000002", "SER", "J");
    std::ofstream("ZAMOW.QL") << "2DOSTAWA.TXT           14";
    std::string lista1, podsumowanie;
    klawisze()
        .parse("+{Enter}")          // the delivery date: tomorrow
        .parse("{Enter}")           // the supplier
        .parse("{F2}{F5}{wait 1}")  // every shop
        .then([&] { lista1 = ekran(); })
        .parse("{F8}3{Enter}{F10}")  // shop 1: 4 -> 3
        .parse("{F10}{F10}{wait 1}")
        .then([&] { podsumowanie = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(1), 26);
    EXPECT_NE(lista1.find("DOSTAWA 2026.12.15 / JEDEN"), std::string::npos) << lista1;
    EXPECT_NE(lista1.find("+ MLEKO                         │   10.0│    4.000│    4.0│   14.0"), std::string::npos) << lista1;
    EXPECT_NE(podsumowanie.find("5900000000001│MLEKO                         │   53    "), std::string::npos) << podsumowanie;
    EXPECT_EQ(plik("DOSTAWA.TXT"),
              "2026.12.15    FIRMA TESTOWA\r\n"
              "5900000000001 MLEKO                             53     SKL01     3     SKL02    18     SKL03    32    \r\n"
              "5900000000002 SER                                7     SKL02     7    ");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "_ABCDEFGHIJKLMNOP.DBF")) << "the work table is erased";
}

// F5 prints the order: a goods of one shop carries that shop's code, one of
// several shops "Razem" and then one row per shop.
TEST_F(ZirezuZamowienia, ThePrintedOrder) {
    core::reset_druku();
    auto& r = core::rs();
    r._TRYB = 1;
    r.DRUKARKA_TYP = 3;
    r.DRUKARKA_PORT = "LPT.OUT";
    std::ofstream("LPT.OUT") << "";
    zamowiono("5900000000001", "3", "SKL01");
    zamowiono("5900000000001", "18", "SKL02");
    zamowiono("5900000000002", "7", "SKL02");
    karta(1, "1", "5900000000001", "MLEKO", "10");
    oferta("5900000000001", "MLEKO", "*");
    klawisze().parse("+{Enter}{Enter}{F5}{F10}{F10}{F5}{wait 1}{F10}");  // shops 1 and 2 marked
    wykonaj(podmenu(1), 26);
    std::ifstream f("LPT.OUT", std::ios::binary);
    const std::string druk = text::mazovia_to_utf8(std::string(std::istreambuf_iterator<char>(f), {}));
    core::reset_druku();
    EXPECT_NE(druk.find("Zamawia : FIRMA TESTOWA"), std::string::npos) << druk;
    EXPECT_NE(druk.find("ZAMÓWIENIE NA DZIEŃ 2026.12.15"), std::string::npos) << druk;
    auto wiersz = [](const char* kod, const char* nazwa, const char* sklep, const char* ilosc) {
        return "│ " + core::pad_right(kod, 13) + " " + core::pad_right(nazwa, 26) + " " + core::pad_right(sklep, 5) + " " +
               core::pad_left(ilosc, 5) + "    ";
    };
    EXPECT_NE(druk.find(wiersz("5900000000001", "MLEKO", "Razem", "21")), std::string::npos) << druk;
    EXPECT_NE(druk.find(wiersz("", "", "SKL01", "3")), std::string::npos) << druk;
    EXPECT_NE(druk.find(wiersz("", "", "SKL02", "18")), std::string::npos) << druk;
    EXPECT_NE(druk.find(wiersz("5900000000002", "JUZ ZAMOWIONE", "SKL02", "7")), std::string::npos) << druk;
    EXPECT_EQ(druk.find("SKL03"), std::string::npos) << druk;
}

// Two barcodes of one card: the collective row's order follows its members'
// corrections (F8), the members keep their own orders in ZAMOW and the
// collective row none; F8 on the collective row changes nothing; F9 names the
// cheapest other offer's supplier, or that the offer is the sole one.
TEST_F(ZirezuZamowienia, CollectiveCardAndOtherOffers) {
    sprzedawany("5", "5900000000005", "EEE DWA KODY", "4");
    kod_dodatkowy(1, "5", "5900000000006");
    oferta("5900000000005", "E PIERWSZY KOD", "J");
    oferta("5900000000006", "F DRUGI KOD", "J");
    sprzedawany("2", "5900000000002", "SER", "10");
    oferta("5900000000002", "G SER", "*");
    oferta("5900000000002", "SER INNY", "", "OF002", "0.50");
    std::string po_korekcie, zbiorcza, jedyny, inny;
    klawisze()
        .parse("+{Enter}{Enter}{Enter}{F5}{wait 1}")  // shop 1 only
        .parse("{Down}{Down}{F8}5{Enter}{wait 1}")
        .then([&] { po_korekcie = ekran(); })
        .parse("{Up}{Up}{F8}{wait 1}")
        .then([&] { zbiorcza = ekran(); })
        .parse("{Enter}{Down}{F9}{wait 1}")
        .then([&] { jedyny = ekran(); })
        .parse("{Enter}{End}{F9}{wait 1}")
        .then([&] { inny = ekran(); })
        .parse("{Enter}{F10}{wait 1}{F10}");
    wykonaj(podmenu(1), 26);
    EXPECT_NE(po_korekcie.find("<>EEE DWA KODY                  │    2.0│   29.000│   14.5│   16.5"), std::string::npos) << po_korekcie;
    EXPECT_NE(po_korekcie.find("+ F DRUGI KOD                   │       │    5.000│       │"), std::string::npos) << po_korekcie;
    EXPECT_NE(zbiorcza.find("<>EEE DWA KODY                  │    2.0│   29.000│"), std::string::npos)
        << "F8 on the collective row changes nothing\n" << zbiorcza;
    EXPECT_NE(jedyny.find("Jedyny dostawca"), std::string::npos) << jedyny;
    EXPECT_NE(inny.find("REZERWOWY DOSTAWCA"), std::string::npos) << inny;
    EXPECT_NE(inny.find("INNY HURT"), std::string::npos) << inny;
    auto z = xbase::Table::open(dir_ / "ZAMOW.DBF", {});
    std::map<std::string, std::string> zamowione;
    for (z.table->go_top(); !z.table->eof(); z.table->skip())
        zamowione[core::ALLTRIM(z.table->text(z.table->field_or_throw("KOD")))] =
            core::ALLTRIM(z.table->text(z.table->field_or_throw("ILOSC")));
    EXPECT_EQ(zamowione, (std::map<std::string, std::string>{{"5900000000005", "24.000"}, {"5900000000006", "5.000"}}));
}

// A supplier held by another station: that shop gets no proposal and
// nothing written, the others go on, and the summary names the shop.
TEST_F(ZirezuZamowienia, ASupplierHeldElsewhere) {
    for (int n = 1; n <= 2; ++n) {
        karta(n, "1", "5900000000001", "MLEKO", "10");
        ruch(n, "1", "20261201", "HURT ", "40", "40", "p");
        ruch(n, "1", "20261214", "VEDUV", "28", "12");
    }
    oferta("5900000000001", "MLEKO", "J");
    auto inny = xbase::Table::open(dir_ / "DOSTAWCA.DBF", {});
    ASSERT_EQ(inny.status, sys::OpenStatus::Ok);
    inny.table->go(5);
    ASSERT_EQ(inny.table->lock_record(), xbase::LockStatus::Ok);
    std::string komunikat, podsumowanie;
    klawisze()
        .parse("+{Enter}{Enter}{F2}{F5}{wait 1500}")
        .then([&] {
            komunikat = ekran();
            inny.table->unlock_all();  // the other station is done before the next shop
        })
        .parse("{Enter}{F10}{F10}{wait 1}")  // shops 2 and 3
        .then([&] { podsumowanie = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(1), 26);
    EXPECT_NE(komunikat.find("wykonywane jest zamówienie"), std::string::npos) << komunikat;
    EXPECT_NE(podsumowanie.find("dostawca zajęty): JEDEN"), std::string::npos) << podsumowanie;
    const std::string p = plik("ZAMOWIEN.TXT");
    EXPECT_EQ(p.find("SKL01"), std::string::npos) << p;
    EXPECT_NE(p.find("SKL02    18"), std::string::npos) << p;
}

// Without the offers system's KTO the ordering says so and ends.
TEST_F(ZirezuZamowienia, WithoutOffers) {
    std::filesystem::remove(dir_ / "KTO.DBF");
    std::filesystem::remove(dir_ / "KTO.CDX");
    std::string s;
    klawisze().parse("{wait 1}").then([&] { s = ekran(); }).parse("{Enter}");
    wykonaj(podmenu(1), 26);
    EXPECT_NE(s.find("Brakuje danych z systemu"), std::string::npos) << s;
}

// The settings: the code page chosen from the list, the name and the days
// written to ZAMOW.QL; a name with a directory asked again; Esc saves nothing.
TEST_F(ZirezuZamowienia, OrderFileSettings) {
    klawisze().parse("{Down}{Down}{Enter}ZAM.TXT{Enter}21{Enter}");
    wykonaj(podmenu(9), 24);
    EXPECT_EQ(plik("ZAMOW.QL"), "4ZAM.TXT              21");
    klawisze() = console::KeyScript{};
    klawisze().parse("{Enter}../X.TXT{Enter}{wait 1}{Enter}{Esc}");
    wykonaj(podmenu(9), 24);
    EXPECT_EQ(plik("ZAMOW.QL"), "4ZAM.TXT              21") << "nothing saved";
}

}  // namespace
}  // namespace torva::zirezu::testing
