// The review of the sales documents (submenu 2 items 25 and 26) and the
// correcting invoice, the duplicate and the buyer's delivery file reached
// from its line view: what they write, print and refuse.
#include "tests/programs/zirezu_invoice_fixture.h"

#include "core/decimal.h"
#include "core/print_job.h"
#include "core/unit_of_work.h"
#include "invoicing/correcting_invoice.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "tests/tree_check/tree_check.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuPrzegladFaktur : public ZirezuFakturyTest {
protected:
    void SetUp() override {
        ZirezuFakturyTest::SetUp();
        sklep_pierwszy();
        firma({{"NAZWA", "SKLEP"}, {"ADRES", "00-950 WARSZAWA, DLUGA 15"}, {"NUMER", "5260250274"}});
        std::ofstream(sklep_ / "VESTRAN.QL") << "S1   ";
        dopisz(dir_ / "ODBIORCA.DBF", {{"KOD", "1"}, {"NAZWA", "JAN KOWALSKI"}, {"ADRES", "12-345 KOLNO 7"},
                                       {"IDENT", "NIP"}, {"NUMER", "526-025-02-74"}});
        dopisz(dir_ / "ODBIORCA.DBF", {{"KOD", "2"}, {"NAZWA", "ANNA NOWAK"}, {"ADRES", "00-001 WARSZAWA"}});
        licznik("0");
        core::rs().FIRMA = "FIRMA TESTOWA";
        drukarka();
    }
    std::vector<Rekord> korekty(const char* plik) {
        std::vector<Rekord> w;
        for (auto& r : rekordy(sklep_ / plik))
            if (r["CZY_V"] == "K") w.push_back(r);
        return w;
    }
    void licznik(const char* korygujaca) {
        auto t = xbase::Table::open(sklep_ / "NUMERY.DBF", {false, false}).table;
        ASSERT_TRUE(t);
        if (t->record_count() == 0) t->append_blank();
        t->go(1);
        core::Decimal::parse(korygujaca)->to_field(*t, t->field_or_throw("KORYGUJACA"));
        t->close();
    }
    std::string korygujaca() { return rekordy(sklep_ / "NUMERY.DBF")[0]["KORYGUJACA"]; }
    // A saved invoice: its header, its lines {name, quantity, price, rate,
    // discount} and one receipt link.
    struct Linia {
        const char* nazwa;
        const char* ilosc;
        const char* cena;
        const char* vat;
        const char* rabat = "0";
        const char* kod = "5900000000011";
    };
    void faktura(const char* rodzaj, const char* numer, const char* data, const char* razem,
                 const std::vector<Linia>& linie, Rekord dalej = {}) {
        Rekord h{{"CZY_V", rodzaj}, {"NUMER", numer}, {"DATA", data},  {"ODBIORCA", "1"},
                 {"RAZEM", razem},  {"SPOSOB", "1"},  {"TERMIN", data}, {"ZAPLATA", data}};
        for (auto& [p, v] : dalej) h[p] = v;
        dopisz(sklep_ / "FAKTURY.DBF", h);
        for (const Linia& l : linie)
            dopisz(sklep_ / "SPRZEDAZ.DBF",
                   {{"NAZWA", l.nazwa}, {"ILOSC", l.ilosc}, {"CENA", l.cena}, {"VAT", l.vat}, {"RABAT", l.rabat},
                    {"NUMER", numer}, {"DATA", data}, {"CZY_V", rodzaj}, {"JAKI_DOWOD", rodzaj}, {"ODBIORCA", "1"},
                    {"KOD", l.kod}, {"JEDNOSTKA", "SZT"}, {"PKWIU", "10.51"}, {"JAKA_CENA", "D"},
                    {"KASA", rodzaj == std::string("P") ? "1" : ""}});
        dopisz(sklep_ / "NUMERY_P.DBF", {{"CZY_V", rodzaj}, {"NUMER", numer}, {"ROK", std::string(data).substr(0, 4)},
                                         {"PARAG", std::string(":17 (7):") + data + ":1:          :"}});
    }
    // Item 26 (by period) with the keys given; they end by leaving it.
    void okres(const std::string& keys, int pozycja = 26) {
        klawisze().parse(keys);
        wykonaj(podmenu(2), pozycja);
        EXPECT_TRUE(klawisze().empty()) << ekran();
    }
    // The keys to the line view of the first document of March 2026.
    static std::string do_linii() { return "2026030120260331{Enter}{Enter}"; }
    // A correction from the line view: the line changed (`winno`: the keys
    // of price, quantity and rate), F2, the reason, cash, one copy,
    // confirmed; the printout's start pauses the script.
    // `przed_t`: keys given to the question "CZY DANE SĄ PRAWIDŁOWE (T/N)?"
    // before its T.
    static std::string korekta(const std::string& winno, const std::string& przed_t = "") {
        return "{Enter}" + winno + "{F2}ZWROT TOWARU{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{wait 1}" + przed_t +
               "T{wait 1}";
    }
    std::string plik(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// The period: an end before the start is asked again; the list shows the
// documents of the period without the day entries "U", each kind with its
// label; an empty period shows "Brak danych".
TEST_F(ZirezuPrzegladFaktur, PeriodList) {
    faktura("V", "S1/1", "20260305", "3.00", {{"MLEKO", "3", "1.00", "23"}});
    faktura("K", "S1/1", "20260306", "-1.00", {{"MLEKO", "-1", "1.00", "23"}});
    faktura("P", "0017/", "20260307", "2.00", {{"MLEKO", "2", "1.00", "23"}});
    faktura("U", "", "20260308", "9.00", {});
    faktura("V", "S1/2", "20260401", "5.00", {{"MLEKO", "5", "1.00", "23"}});
    std::string lista, pytanie;
    klawisze()
        .parse("2026031020260301")
        .then([&] { pytanie = ekran(); })
        .parse("2026030120260331{Enter}")
        .then([&] { lista = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_NE(pytanie.find("FAKTURY / RACHUNKI W OKRESIE CZASU"), std::string::npos) << "asked again\n" << pytanie;
    for (const char* t : {"F-RA V   S1/1        2026.03.05", "F-RA K.  S1/1        2026.03.06", "F-RA UP  0017/",
                          "OKRES OD 2026.03.01 DO 2026.03.31", "JAN KOWALSKI"})
        EXPECT_NE(lista.find(t), std::string::npos) << t << "\n" << lista;
    EXPECT_EQ(lista.find("2026.03.08"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("S1/2"), std::string::npos) << lista;
    // The cursor's buyer and marks stand inside the list's frame, not over
    // the menu beside it.
    for (const char* t : {"JAN KOWALSKI", "Oznaczenia JPK:"}) {
        const std::size_t p = lista.find(t);
        ASSERT_NE(p, std::string::npos) << t << "\n" << lista;
        const std::size_t od = lista.rfind('\n', p) + 1;
        const std::string wiersz = lista.substr(od, lista.find('\n', p) - od);
        const std::size_t w = wiersz.find(t);
        EXPECT_NE(wiersz.rfind("│", w), std::string::npos) << wiersz;
        EXPECT_NE(wiersz.find("│", w), std::string::npos) << wiersz;
    }
    bool brak = false;
    klawisze().parse("2025010120250131{Enter}").then([&] { brak = widac("Brak danych"); }).parse("{wait 1}{Enter}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(brak) << ekran();
}

// By buyer (item 25): the buyer's documents only; ENTER opens the lines; F4
// on a correction stores its confirmation date.
TEST_F(ZirezuPrzegladFaktur, BuyerListLinesAndConfirmationDate) {
    faktura("V", "S1/1", "20260305", "3.00", {{"MLEKO", "3", "1.00", "23"}});
    faktura("K", "S1/1", "20260306", "-1.00", {{"MLEKO", "-1", "1.00", "23"}});
    dopisz(sklep_ / "FAKTURY.DBF", {{"CZY_V", "V"}, {"NUMER", "S1/9"}, {"DATA", "20260305"}, {"ODBIORCA", "2"}});
    std::string lista, linie, podpowiedz;
    klawisze()
        .parse("KOWAL{Enter}{Enter}{Enter}")
        .then([&] { lista = ekran(); })
        .parse("{Enter}")
        .then([&] { linie = ekran(); })
        .parse("{F10}{Down}")
        .then([&] { podpowiedz = ekran(); })
        .parse("{F4}20260320{F10}{F10}");
    wykonaj(podmenu(2), 25);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_NE(lista.find("S1/1"), std::string::npos) << lista;
    EXPECT_EQ(lista.find("S1/9"), std::string::npos) << "another buyer's\n" << lista;
    EXPECT_NE(linie.find("MLEKO"), std::string::npos) << linie;
    EXPECT_NE(linie.find("EnterKorekta pozycji"), std::string::npos) << linie;
    EXPECT_NE(podpowiedz.find("F4Data potwierdzenia korekty"), std::string::npos) << podpowiedz;
    auto k = korekty("FAKTURY.DBF");
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0]["DATA_POT"], "20260320");
}

// F8 of the list opens the sales markings (rows 1-27) of the document and
// stores them; the list then shows their codes.
TEST_F(ZirezuPrzegladFaktur, MarkingsFromTheList) {
    faktura("V", "S1/1", "20260305", "3.00", {{"MLEKO", "3", "1.00", "23"}});
    std::string lista;
    klawisze()
        .parse("2026030120260331{Enter}{F8}{F2}{Enter}")
        .then([&] { lista = ekran(); })
        .parse("{F10}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_NE(lista.find("GTU_01"), std::string::npos) << lista;
    const auto fa = rekordy(sklep_ / "FAKTURY.DBF");
    ASSERT_EQ(fa.size(), 1u);
    EXPECT_EQ(fa[0].at("DOD_JPK"), "X");
}

// 3 to 1 at one price: the before-row -3 and the after-row 1, the header's
// difference and slot amounts, "ZMNIEJSZENIE", the counter, the hand-over
// to the e-invoice writer; the should-be values are reset afterwards.
TEST_F(ZirezuPrzegladFaktur, QuantityLowered) {
    faktura("V", "S1/1", "20260305", "3.00", {{"MLEKO", "3", "1.00", "23"}}, {{"NR_KSEF", "KSEF-123"}});
    std::string po;
    // Enter and a stray letter at "CZY DANE SĄ PRAWIDŁOWE (T/N)?" answer
    // nothing: the question stays until T.
    klawisze()
        .parse(do_linii() + korekta("{Enter}1.{Enter}{Enter}", "{Enter}{wait 1}x{wait 1}"))
        .then([&] { po = ekran(); })
        .parse("{F10}{F10}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    auto sp = korekty("SPRZEDAZ.DBF");
    ASSERT_EQ(sp.size(), 2u) << ekran();
    EXPECT_EQ(sp[0]["ILOSC"], "-3.000");
    EXPECT_EQ(sp[1]["ILOSC"], "1.000");
    for (const auto& r : sp) {
        EXPECT_EQ(r.at("NUMER"), "S1/1");
        EXPECT_EQ(r.at("DATA"), "20260310");
        EXPECT_EQ(r.at("JAKI_DOWOD"), "K");
        EXPECT_EQ(r.at("CENA"), "1.00");
        EXPECT_EQ(r.at("ODBIORCA"), "1");
        EXPECT_EQ(r.at("KASA"), "");
    }
    auto fa = korekty("FAKTURY.DBF");
    ASSERT_EQ(fa.size(), 1u);
    EXPECT_EQ(fa[0]["RAZEM"], "-2.00");
    // ROUND(-2.00 * 23 / 123, 2) = -0.37.
    EXPECT_EQ(fa[0]["VAT_22"], "-0.37");
    EXPECT_EQ(fa[0]["KWOTA_22"], "-1.63");
    EXPECT_EQ(fa[0]["ZAPLATA"], "20260310");
    EXPECT_EQ(korygujaca(), "1");
    const std::string d = wydruk();
    for (const char* t : {"FAKTURA VAT KORYGUJĄCA NR S1/1", "( DO FAKTURY VAT NR S1/1 z dnia 2026.03.05 )", "KOREKTA",
                          "PODSTAWA KOREKTY : ZWROT TOWARU", "RÓŻNICA", "ZMNIEJSZENIE : 2.00 zł", "WYPŁACONO GOTÓWKĄ",
                          "Osoba uprawniona do odbioru faktury korygującej VAT", "Data dostawy 2026.03.05"})
        EXPECT_NE(d.find(t), std::string::npos) << t << "\n" << d;
    const invoicing::DaneEfaktury& e = invoicing::ostatnia_korekta();
    ASSERT_TRUE(e.korekta.has_value());
    EXPECT_EQ(e.korekta->numer, "S1/1");
    EXPECT_EQ(e.korekta->nr_ksef, "KSEF-123");
    EXPECT_EQ(e.korekta->przyczyna, "ZWROT TOWARU");
    ASSERT_EQ(e.pozycje.size(), 2u);
    EXPECT_EQ(e.pozycje[0].ilosc.text(), "-3.000");
    EXPECT_EQ(e.pozycje[1].wartosc.text(), "1.00");
    ASSERT_EQ(e.platnosc.paragony.size(), 1u);
    EXPECT_EQ(e.platnosc.paragony[0].numer, "");
    EXPECT_EQ(po.find(" *"), std::string::npos) << "the should-be values reset\n" << po;
}

// "WINNO BYĆ" reads its price and quantity as every amount and quantity is
// read: a decimal comma is the point, a minus is refused, and keys beyond a
// field's end stay out of the fields after it (the rate among them). Each
// case is typed on the line 3 x 1.00 at 23 % and read back from the line
// view; the first is then made into a correction.
TEST_F(ZirezuPrzegladFaktur, ShouldBeFieldsReadNumbersAsEveryField) {
    faktura("V", "S1/1", "20260305", "3.00", {{"MLEKO", "3", "1.00", "23"}});
    struct Przypadek {
        const char* nazwa;
        const char* winno;  // price, quantity, rate
        const char* cena;
        const char* ilosc;
        const char* vat;
    };
    const Przypadek przypadki[] = {
        {"decimal commas", "1,5{Enter}3,50{Enter}{Enter}", "1.50", "3.500", "23"},
        {"points", "1.5{Enter}3.5{Enter}{Enter}", "1.50", "3.500", "23"},
        {"minus refused", "-2{Enter}-1{Enter}{Enter}", "2.00", "1.000", "23"},
        {"an over-long price stays in its field", "12345678912{Enter}{Enter}{Enter}", "123456.78", "3.000", "23"},
        {"an over-long quantity stays in its field", "{Enter}2,56789{Enter}8 ", "1.00", "2.567", "8"},
        {"a second comma refused", "3,5,0{Enter}1,5,{Enter}{Enter}", "3.50", "1.500", "23"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::string linia;
        klawisze().parse(do_linii() + "{Enter}" + p.winno).then([&] { linia = ekran(); }).parse("{F10}{F10}");
        try {
            wykonaj(podmenu(2), 26);
        } catch (const std::exception& e) {
            FAIL() << e.what() << "\n" << ekran();
        }
        EXPECT_TRUE(klawisze().empty()) << ekran();
        const std::string wiersz = core::pad_left(p.cena, 10) + " " + core::pad_left(p.ilosc, 10) + " " + core::pad_left(p.vat, 2);
        EXPECT_NE(linia.find("MLEKO"), std::string::npos) << linia;
        EXPECT_NE(linia.find(wiersz), std::string::npos) << "[" << wiersz << "]\n" << linia;
        EXPECT_TRUE(korekty("FAKTURY.DBF").empty());
    }
    // The correction of the first case: 3.5 x 1.50 = 5.25 for 3 x 1.00 = 3.00,
    // +2.25 of which ROUND(2.25 * 23 / 123, 2) = 0.42 is tax.
    okres(do_linii() + korekta("1,5{Enter}3,50{Enter}{Enter}") + "{F10}{F10}");
    const auto sp = korekty("SPRZEDAZ.DBF");
    ASSERT_EQ(sp.size(), 2u) << ekran();
    EXPECT_EQ(sp[0].at("ILOSC"), "-3.000");
    EXPECT_EQ(sp[0].at("CENA"), "1.00");
    EXPECT_EQ(sp[1].at("ILOSC"), "3.500");
    EXPECT_EQ(sp[1].at("CENA"), "1.50");
    EXPECT_EQ(sp[1].at("VAT"), "23");
    const auto fa = korekty("FAKTURY.DBF");
    ASSERT_EQ(fa.size(), 1u);
    EXPECT_EQ(fa[0].at("RAZEM"), "2.25");
    EXPECT_EQ(fa[0].at("VAT_22"), "0.42");
    EXPECT_EQ(fa[0].at("KWOTA_22"), "1.83");
}

// The difference box of the rate-only change, the exempt-only correction
// and a corrected simplified invoice, as a table of cases.
TEST_F(ZirezuPrzegladFaktur, DifferencesByRate) {
    struct Przypadek {
        const char* nazwa;
        const char* rodzaj;
        Linia linia;
        const char* winno;
        Rekord naglowek;
        std::vector<const char*> jest, nie_ma;
    };
    const Przypadek przypadki[] = {
        // 10.00 from 23 % to 8 %: -1.87 and +0.74 of tax, no gross change.
        {"rate only", "V", {"MLEKO", "1", "10.00", "23"}, "{Enter}{Enter}8 ",
         {{"RAZEM", "0.00"}, {"VAT_22", "-1.87"}, {"KWOTA_22", "-8.13"}, {"VAT_7", "0.74"}, {"KWOTA_7", "9.26"}, {"KASA", ""}},
         {"ZMNIEJSZENIE : 0.00 zł"}, {}},
        {"exempt only", "V", {"KSIAZKA", "2", "30.00", "ZW"}, "{Enter}1.{Enter}{Enter}",
         {{"RAZEM", "-30.00"}, {"KWOTA_ZW", "-30.00"}, {"VAT_22", "0.00"}, {"KASA", ""}},
         {}, {"ZWIĘKSZENIE", "ZMNIEJSZENIE"}},
        {"simplified", "P", {"MLEKO", "1", "1.00", "23"}, "2.{Enter}{Enter}{Enter}",
         {{"RAZEM", "1.00"}, {"VAT_22", "0.19"}, {"KASA", "P"}},
         {"ZWIĘKSZENIE : 1.00 zł", "ZAPŁACONO GOTÓWKĄ"}, {}},
    };
    int n = 0;
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const std::string numer = "S1/" + std::to_string(10 + n);
        const std::string dzien = "2026030" + std::to_string(1 + n);
        faktura(p.rodzaj, numer.c_str(), dzien.c_str(), "1.00", {p.linia});
        std::ofstream("LPT.OUT", std::ios::trunc).flush();
        // The documents are listed by date: this one is the n-th.
        std::string dol;
        for (int i = 0; i < n; ++i) dol += "{Down}";
        okres("2026030120260331{Enter}" + dol + "{Enter}" + korekta(p.winno) + "{F10}{F10}");
        auto fa = korekty("FAKTURY.DBF");
        ASSERT_EQ(fa.size(), static_cast<std::size_t>(n + 1)) << ekran();
        for (const auto& [pole, wartosc] : p.naglowek) EXPECT_EQ(fa[n].at(pole), wartosc) << pole;
        for (const auto& r : korekty("SPRZEDAZ.DBF")) {
            if (r.at("NUMER") == fa[n].at("NUMER")) {
                EXPECT_EQ(r.at("KASA"), p.naglowek.at("KASA").empty() ? "" : "P");
            }
        }
        const std::string d = wydruk();
        for (const char* t : p.jest) EXPECT_NE(d.find(t), std::string::npos) << t << "\n" << d;
        for (const char* t : p.nie_ma) EXPECT_EQ(d.find(t), std::string::npos) << t << "\n" << d;
        ++n;
    }
    EXPECT_EQ(korygujaca(), "3");
}

// Refusals that leave nothing written and the counter where it was: no
// changed line; 0 copies (asked again); a number over the 10 characters of
// NUMER; SPRZEDAZ held by another process.
TEST_F(ZirezuPrzegladFaktur, RefusalsWriteNothing) {
    faktura("V", "S1/1", "20260305", "3.00", {{"MLEKO", "3", "1.00", "23"}});
    auto nic = [&](const char* przypadek, const char* licznik_) {
        EXPECT_TRUE(korekty("FAKTURY.DBF").empty()) << przypadek;
        EXPECT_TRUE(korekty("SPRZEDAZ.DBF").empty()) << przypadek;
        EXPECT_EQ(korygujaca(), licznik_) << przypadek;
    };
    bool widziane = false;
    klawisze()
        .parse(do_linii() + "{F2}")
        .then([&] { widziane = widac("ŻADNA POZYCJA NIE ZOSTAŁA SKORYGOWANA"); })
        .parse("{wait 1}{Enter}{F10}{F10}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(widziane) << ekran();
    nic("no line changed", "0");

    // 0 copies keeps the cursor in the field; Esc there leaves.
    okres(do_linii() + "{Enter}{Enter}1.{Enter}{Enter}{F2}ZWROT{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}0{Esc}{F10}{F10}");
    nic("0 copies", "0");

    // "ABCDE/10000" has 11 characters.
    std::ofstream(sklep_ / "VESTRAN.QL", std::ios::trunc) << "ABCDE";
    licznik("9999");
    widziane = false;
    klawisze()
        .parse(do_linii() + "{Enter}{Enter}1.{Enter}{Enter}{F2}ZWROT{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{wait 1}T")
        .then([&] { widziane = widac("NUMER FAKTURY ABCDE/10000") && widac("NIE MIEŚCI SIĘ W 10 ZNAKACH !!!"); })
        .parse("{wait 1}{Enter}{F10}{F10}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(widziane) << ekran();
    nic("number too long", "9999");

    std::ofstream(sklep_ / "VESTRAN.QL", std::ios::trunc) << "S1";
    licznik("4");
    const std::size_t przed = invoicing::ostatnia_korekta().pozycje.size();
    {
        auto inna = xbase::Table::open(sklep_ / "SPRZEDAZ.DBF", {true, false});
        ASSERT_TRUE(inna.table);
        ASSERT_EQ(inna.table->lock_file(), xbase::LockStatus::Ok);
        widziane = false;
        klawisze()
            .parse(do_linii() + "{Enter}{Enter}1.{Enter}{Enter}{F2}ZWROT{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{wait 1}T")
            .parse("{wait 1}n")
            .then([&] { widziane = widac("KOREKTA NIE ZOSTAŁA ZAPISANA"); })
            .parse("{wait 1}{Enter}{F10}{F10}");
        wykonaj(podmenu(2), 26);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_TRUE(widziane) << ekran();
        inna.table->unlock_all();
    }
    nic("lines held", "4");
    EXPECT_EQ(invoicing::ostatnia_korekta().pozycje.size(), przed) << "no e-invoice";
    EXPECT_TRUE(wydruk().find("KORYGUJĄCA") == std::string::npos);
}

// The duplicate: none of a simplified invoice, none at head office of a
// computerised shop's invoice; two copies with the merged lines of an
// invoice saved with equal goods summed.
TEST_F(ZirezuPrzegladFaktur, Duplicates) {
    faktura("V", "S1/1", "20260305", "3.00", {{"MLEKO", "1", "1.00", "23"}, {"MLEKO", "2", "1.00", "23"}},
            {{"LACZNIE", "*"}});
    faktura("P", "0017/", "20260306", "1.00", {{"MLEKO", "1", "1.00", "23"}});
    bool p = false;
    klawisze()
        .parse("2026030120260331{Enter}{Down}{Enter}{F5}")
        .then([&] { p = widac("Duplikat faktury uproszczonej") && widac("trzeba wydrukować na kasie fiskalnej."); })
        .parse("{wait 1}{Enter}{F10}{F10}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(p) << ekran();

    // The seller's extra information, switched on: ENTER in its box prints it.
    std::ofstream("DOD_INF.QL") << "TAK";
    {
        auto t = xbase::Table::open(sklep_ / "FIRMA.DBF", {false, false}).table;
        t->go(1);
        t->set_text(t->field_or_throw("INFO_1"), "KONTO 11 2222 3333");
        t->close();
    }
    okres(do_linii() + "{F5}{wait 1}T{Enter}{wait 1}{wait 1}{Enter}{wait 1}{F10}{F10}");
    const std::string d = wydruk();
    std::size_t kopie = 0;
    for (std::size_t i = d.find("FAKTURA VAT NR S1/1"); i != std::string::npos; i = d.find("FAKTURA VAT NR S1/1", i + 1))
        ++kopie;
    EXPECT_EQ(kopie, 2u) << d;
    for (const char* t : {"DUPLIKAT", "Wystawiono dnia 2026.03.10", "KONTO 11 2222 3333", "Sporządzono na podstawie paragonu fiskalnego Nr 17 (7)",
                          "MLEKO                          SZT      3 "})
        EXPECT_NE(d.find(t), std::string::npos) << t << "\n" << d;
    for (const char* t : {"SZT      1 ", "SZT      2 "}) EXPECT_EQ(d.find(t), std::string::npos) << "merged\n" << d;

    core::rs().TAB_S[0].skomputeryzowany = true;
    fs::copy_file(dir_ / "ODBIORCA.DBF", sklep_ / "ODBIORCA.DBF", fs::copy_options::overwrite_existing);
    fs::remove(sklep_ / "ODBIORCA.CDX");
    bool sklep = false;
    klawisze()
        .parse(do_linii() + "{F5}")
        .then([&] { sklep = widac("DUPLIKATY FAKTUR") && widac("NALEŻY DRUKOWAĆ NA SKLEPIE"); })
        .parse("{wait 1}{Enter}{F10}{F10}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(sklep) << ekran();
}

// The buyer's delivery file: the net price after the discount, the discount
// ignored for a quantity of 0 or less, ":" in a name written as a blank;
// appended to and replacing a file on the medium; Esc while waiting for the
// medium writes nothing.
TEST_F(ZirezuPrzegladFaktur, BuyersDeliveryFile) {
    faktura("V", "S1/1", "20260305", "3.00",
            {{"MLEKO", "3", "1.00", "23", "0.30"}, {"SER: ZOLTY", "-1", "2.46", "23", "0.50", "12345"}});
    auto& r = core::rs();
    const fs::path a = dir_ / "a";
    r.DYSKI['A'] = a.string();
    const std::string linie =
        "5260250274:20260305:5900000000011:10.51:MLEKO:T:0.73::SZT:3.000:23:S1/1:+:V:ODB01:2:\r\n"
        "5260250274:20260305::10.51:SER  ZOLTY:T:2.00::SZT:-1.000:23:S1/1:+:V:ODB01:2:\r\n";
    // No medium: Esc while waiting leaves nothing anywhere.
    bool czeka = false;
    klawisze()
        .parse(do_linii() + "{F3}ODB01{Enter}")
        .then([&] { czeka = widac("Włóż dyskietkę do stacji A") && widac("i naciśnij ENTER"); })
        .parse("{wait 1}{Esc}{F10}{F10}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(czeka);
    EXPECT_FALSE(fs::exists(a / "DOWODY.TXT"));
    EXPECT_FALSE(fs::exists(dir_ / (r.STACJA + ".TXT")));

    fs::create_directories(a);
    okres(do_linii() + "{F3}ODB01{Enter}{Enter}{F10}{F10}");
    EXPECT_EQ(plik(a / "DOWODY.TXT"), linie);
    // Appended, then replaced.
    okres(do_linii() + "{F3}ODB01{Enter}{Enter}{Enter}{F10}{F10}");
    EXPECT_EQ(plik(a / "DOWODY.TXT"), linie + linie);
    okres(do_linii() + "{F3}ODB01{Enter}{Enter}{Down}{Enter}{F10}{F10}");
    EXPECT_EQ(plik(a / "DOWODY.TXT"), linie);
}

// "ANALIZA WYSYŁEK DO KSEF" needs the right letter D and opens the history
// of the period's sendings.
TEST_F(ZirezuPrzegladFaktur, EinvoiceSendings) {
    faktura("V", "S1/1", "20260305", "3.00", {{"MLEKO", "3", "1.00", "23"}});
    std::string historia;
    klawisze()
        .parse("2026030120260331{Down}{Enter}")
        .then([&] { historia = ekran(); })
        .parse("{Esc}");
    wykonaj(podmenu(2), 26);
    EXPECT_NE(historia.find("FAKTURY NIE WYSŁANE DO KSEF"), std::string::npos) << historia;
    core::rs().MOZLIWOSCI = "G";
    bool odmowa = false;
    klawisze()
        .parse("2026030120260331{Down}{Enter}")
        .then([&] { odmowa = widac("Nie posiadasz uprawnień"); })
        .parse("{wait 1}{Enter}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(odmowa) << ekran();
}

// The correction's save killed (SIGKILL in a child driving the review) at
// each point between its writes: after recovery no header, no row, no
// counter move; made again it is whole once and the tree check is clean.
TEST_F(ZirezuPrzegladFaktur, AKilledCorrectionLeavesNothing) {
    faktura("V", "S1/1", "20260305", "3.00", {{"MLEKO", "3", "1.00", "23"}});
    const std::string keys = do_linii() + korekta("{Enter}1.{Enter}{Enter}") + "{F10}{F10}";
    struct Przypadek {
        const char* punkt;
        int ktory;
    };
    const Przypadek przypadki[] = {
        {"jednostka:zaczeta", 1},   {"korekta:licznik", 1}, {"korekta:naglowek", 1},
        {"korekta:linia", 1},       {"korekta:linia", 2},   {"jednostka:przed_usunieciem", 1},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(std::string(p.punkt) + " #" + std::to_string(p.ktory));
        ASSERT_TRUE(zabity_w_punkcie(p.punkt, p.ktory, [&] {
            klawisze().parse(keys);
            wykonaj(podmenu(2), 26);
        })) << "the child was not killed at its point";
        core::nowe_obszary();
        const auto odzyskane = core::odzyskaj_jednostki(sklep_);
        ASSERT_EQ(odzyskane.size(), 1u);
        EXPECT_EQ(odzyskane[0].nazwa, "KOREKTA");
        EXPECT_TRUE(korekty("FAKTURY.DBF").empty());
        EXPECT_TRUE(korekty("SPRZEDAZ.DBF").empty());
        EXPECT_EQ(korygujaca(), "0");
        for (const auto& b : torva::testing::sprawdz_indeksy(sklep_)) ADD_FAILURE() << b;
    }
    okres(keys);
    EXPECT_EQ(korekty("FAKTURY.DBF").size(), 1u);
    EXPECT_EQ(korekty("SPRZEDAZ.DBF").size(), 2u);
    EXPECT_EQ(korygujaca(), "1");
    core::nowe_obszary();
    core::ZMIENNE(1);
    for (const auto& b : torva::testing::sprawdz_drzewo(dir_, 1)) ADD_FAILURE() << b;
}

}  // namespace
}  // namespace torva::zirezu::testing
