// The VAT invoice and the simplified invoice from receipts, through F2 and
// F3 of the invoicing screen (submenu 2 item 10): the tables they write,
// the printout, the numbers, and the faults that must leave nothing
// written.
#include "tests/programs/zirezu_invoice_fixture.h"
#include "tests/programs/full_disk.h"

#include "core/decimal.h"
#include "core/print_job.h"
#include "catalogue/contractors.h"
#include "console/chooser.h"
#include "invoicing/sales_invoice.h"
#include "sys/files.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "core/unit_of_work.h"
#include "tests/sys/https_server.h"
#include "tests/tree_check/tree_check.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuFaktura : public ZirezuFakturyTest {
protected:
    void SetUp() override {
        ZirezuFakturyTest::SetUp();
        sklep_do_faktur();
        dopisz(sklep_ / "MA1.DBF", {{"KOD", "    1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO"},
                                    {"SKROT", "MLEKO 1L"}, {"VAT", "23"}, {"JEDNOSTKA", "SZT"}, {"PKWIU", "10.51"}});
        dopisz(sklep_ / "MA1.DBF", {{"KOD", "    2"}, {"KOD_KASA", "5900000000028"}, {"NAZWA", "KSIAZKA"},
                                    {"VAT", "ZW"}, {"PKWIU", "58.11"}});
        dopisz(sklep_ / "MA1.DBF", {{"KOD", "    3"}, {"KOD_KASA", "5900000000035"}, {"NAZWA", "BUTELKA ZWROTNA"},
                                    {"VAT", "23"}, {"RODZAJT", "O"}});
        std::ofstream(sklep_ / "VESTRAN.QL") << "S1   ";
        odbiorca({{"KOD", "1"}, {"NAZWA", "JAN KOWALSKI"}, {"ADRES", "12-345 KOLNO 7"}, {"IDENT", "NIP"},
                  {"NUMER", "526-025-02-74"}});
        auto& r = core::rs();
        r.FIRMA = "FIRMA TESTOWA";
        r.DRUKARKA_TYP = 2;  // a printer with Mazovia letters
        drukarka();
    }
    void odbiorca(const Rekord& r) { dopisz(dir_ / "ODBIORCA.DBF", r); }
    void linia(const std::string& paragon, const std::string& fiskalny, int pozycja, const std::string& kod,
               const std::string& ilosc, const std::string& cena, Rekord dalej = {}) {
        const core::Decimal w = (*core::Decimal::parse(ilosc) * *core::Decimal::parse(cena)).rounded(2);
        Rekord r{{"DATA", "20260310"}, {"KASA", "1"},      {"PARAGON", paragon}, {"FISKALNY", fiskalny},
                 {"POZYCJA", std::to_string(pozycja)},     {"GODZINA", "0910"},  {"KOD", kod},
                 {"ILOSC", ilosc},      {"CENA", cena},    {"BEZ_RABATU", cena}, {"WARTOSC", w.text()}};
        for (auto& [p, v] : dalej) r[p] = v;
        dopisz(sklep_ / "HISTORIA.DBF", r);
    }
    // Item 10 with the keys given; the keys end by leaving the screen.
    void fakturowanie(const std::string& keys) {
        klawisze().parse(keys);
        wykonaj(podmenu(2), 10);
        EXPECT_TRUE(klawisze().empty()) << ekran();
    }
    // The keys of one invoice for buyer KOWAL: the number typed (empty: the
    // proposal), the first payment method, one copy; the printout's start
    // drops the keys typed ahead, so the script pauses there.
    static std::string faktura(const std::string& numer = "") {
        return "{F2}KOWAL{Enter}{Enter}{Enter}" + numer + "{Enter}{Enter}{Enter}{Enter}1{Enter}{Enter}{Enter}{wait 1}";
    }
    std::size_t ile(const char* plik) { return rekordy(sklep_ / plik).size(); }

    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// One invoice of two receipts: lines, receipt links, header, counter and
// marks, the printout with its rate box and the hand-over.
TEST_F(ZirezuFaktura, AnInvoiceIsSavedWhole) {
    linia("   7", "  17", 1, "5900000000011", "1", "1.00");
    linia("   7", "  17", 2, "5900000000011", "1", "1.00");
    linia("   8", "  18", 1, "5900000000011", "1", "1.00");
    linia("   8", "  18", 2, "5900000000028", "1", "30.00");
    linia("   8", "  18", 3, "5900000000035", "2", "0.50");
    fakturowanie("7{Enter}{Enter}+8{Enter}{Enter}" + faktura() + "{F10}");
    auto sp = rekordy(sklep_ / "SPRZEDAZ.DBF");
    ASSERT_EQ(sp.size(), 3u) << ekran();
    EXPECT_EQ(sp[0]["NAZWA"], "MLEKO");
    EXPECT_EQ(sp[0]["ILOSC"], "3.000") << "equal goods summed";
    EXPECT_EQ(sp[0]["NUMER"], "S1/1");
    EXPECT_EQ(sp[0]["CZY_V"], "V");
    EXPECT_EQ(sp[0]["JAKI_DOWOD"], "V");
    EXPECT_EQ(sp[0]["JAKA_CENA"], "D");
    EXPECT_EQ(sp[0]["ODBIORCA"], "1");
    EXPECT_EQ(sp[0]["KOD"], "5900000000011");
    EXPECT_EQ(sp[0]["PKWIU"], "10.51");
    EXPECT_EQ(sp[0]["DATA"], "20260310");
    EXPECT_EQ(sp[2]["RODZAJT"], "O");
    auto np = rekordy(sklep_ / "NUMERY_P.DBF");
    ASSERT_EQ(np.size(), 2u);
    EXPECT_EQ(np[0]["ROK"], "2026");
    EXPECT_EQ(np[0]["PARAG"], ":17 (7):20260310:1:          :");
    auto fa = rekordy(sklep_ / "FAKTURY.DBF");
    ASSERT_EQ(fa.size(), 1u);
    // 3.00 at 23 %: tax 0.56 from the slot's gross (the line taxes make 0.57).
    EXPECT_EQ(fa[0]["VAT_22"], "0.56");
    EXPECT_EQ(fa[0]["KWOTA_22"], "2.44");
    EXPECT_EQ(fa[0]["KWOTA_ZW"], "30.00");
    EXPECT_EQ(fa[0]["POZA_VAT"], "1.00");
    EXPECT_EQ(fa[0]["RAZEM"], "34.00");
    EXPECT_EQ(fa[0]["NUMER"], "S1/1");
    EXPECT_EQ(fa[0]["SPOSOB"], "1");
    EXPECT_EQ(fa[0]["ZAPLATA"], "20260310");
    EXPECT_EQ(fa[0]["LACZNIE"], "*");
    EXPECT_EQ(rekordy(sklep_ / "NUMERY.DBF")[0]["FAKTURA"], "1");
    for (const auto& h : rekordy(sklep_ / "HISTORIA.DBF")) {
        EXPECT_EQ(h.at("NUMER_FA"), "S1/1");
        EXPECT_EQ(h.at("DATA_FA"), "20260310");
        EXPECT_EQ(h.at("ODBIORCA"), "1");
        EXPECT_EQ(h.at("CZY_V"), "V");
    }
    const std::string d = wydruk();
    for (const char* t : {"FAKTURA VAT NR S1/1", "NABYWCA :  JAN KOWALSKI", "Sposób zapłaty : GOTÓWKĄ", "0.56",
                          "OPAKOWANIA ZWROTNE - KAUCJONOWANE", "DO ZAPŁATY : 34.00 zł", "ZAPŁACONO GOTÓWKĄ",
                          "Sporządzono na podstawie paragonu fiskalnego Nr 17 (7) z dnia 2026.03.10, Nr 18 (8)",
                          "Data dostawy 2026.03.10"})
        EXPECT_NE(d.find(t), std::string::npos) << t << "\n" << d;
    EXPECT_EQ(d.find("0.57"), std::string::npos) << d;
    const invoicing::DaneEfaktury& e = invoicing::ostatnia_efaktura();
    ASSERT_EQ(e.pozycje.size(), 3u);
    EXPECT_EQ(e.pozycje[0].wartosc.text(), "3.00");
    EXPECT_TRUE(e.platnosc.zaplacono);
    ASSERT_EQ(e.platnosc.paragony.size(), 2u);
    EXPECT_EQ(e.platnosc.paragony[1].numer, "18 (8)");
}


// A typed number below the counter is saved and keeps the counter; a number
// a saved invoice of the year has is refused, on the invoice's own date and
// on another; a number too long for the stored text is refused.
TEST_F(ZirezuFaktura, TypedNumbers) {
    store::create_table(sklep_, *store::find_table(store::Home::Shop, "NUMERY"), {}, {1, false, false});
    {
        auto t = xbase::Table::open(sklep_ / "NUMERY.DBF", {false, false}).table;
        if (t->record_count() == 0) t->append_blank();
        t->go(1);
        t->set_text(t->field_or_throw("FAKTURA"), "    5");
    }
    linia("   7", "  17", 1, "5900000000011", "1", "1.00");
    fakturowanie("7{Enter}{Enter}" + faktura("3") + "{F10}");
    auto fa = rekordy(sklep_ / "FAKTURY.DBF");
    ASSERT_EQ(fa.size(), 1u) << ekran();
    EXPECT_EQ(fa[0]["NUMER"], "S1/3");
    EXPECT_EQ(rekordy(sklep_ / "NUMERY.DBF")[0]["FAKTURA"], "5");

    // S1/4 saved on another day of the year.
    dopisz(sklep_ / "FAKTURY.DBF", {{"CZY_V", "V"}, {"NUMER", "S1/4"}, {"DATA", "20260301"}, {"RAZEM", "9.00"}});
    linia("   8", "  18", 1, "5900000000011", "1", "2.00");
    for (const char* numer : {"3", "4"}) {
        std::string komunikat;
        klawisze()
            .parse("8{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}" + std::string(numer) + "{Enter}")
            .then([&] { komunikat = ekran(); })
            .parse("{wait 1}{Enter}{Esc}{Esc}{F10}");
        wykonaj(podmenu(2), 10);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_NE(komunikat.find("FAKTURA NR S1/" + std::string(numer)), std::string::npos) << komunikat;
        EXPECT_NE(komunikat.find("JEST JUŻ ZAPISANA"), std::string::npos) << komunikat;
    }
    EXPECT_EQ(ile("FAKTURY.DBF"), 2u);
    EXPECT_EQ(ile("SPRZEDAZ.DBF"), 1u);

    // A prefix of five characters leaves room for four digits.
    std::ofstream(sklep_ / "VESTRAN.QL", std::ios::trunc) << "ABCDE";
    std::string komunikat;
    klawisze()
        .parse("8{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}12345{Enter}")
        .then([&] { komunikat = ekran(); })
        .parse("{wait 1}{Enter}{Esc}{Esc}{F10}");
    wykonaj(podmenu(2), 10);
    EXPECT_NE(komunikat.find("NIE MIEŚCI SIĘ W 10 ZNAKACH"), std::string::npos) << komunikat;
    EXPECT_EQ(ile("FAKTURY.DBF"), 2u);
}

// The receipt lines held by another station (a readout import holds the
// history whole), or a goods card missing: nothing is written, no header,
// no counter, no mark.
TEST_F(ZirezuFaktura, NothingIsWrittenWhenTheInvoiceCannotBeWhole) {
    linia("   7", "  17", 1, "5900000000011", "1", "1.00");
    linia("   7", "  17", 2, "5900000000028", "1", "30.00");
    auto sprawdz = [&](const char* przypadek) {
        EXPECT_EQ(ile("SPRZEDAZ.DBF"), 0u) << przypadek;
        EXPECT_EQ(ile("NUMERY_P.DBF"), 0u) << przypadek;
        EXPECT_EQ(ile("FAKTURY.DBF"), 0u) << przypadek;
        for (const auto& n : rekordy(sklep_ / "NUMERY.DBF")) EXPECT_EQ(n.at("FAKTURA"), "") << przypadek;
        for (const auto& h : rekordy(sklep_ / "HISTORIA.DBF")) EXPECT_EQ(h.at("NUMER_FA"), "") << przypadek;
    };
    {
        auto inna = xbase::Table::open(sklep_ / "HISTORIA.DBF", {true, false});
        ASSERT_TRUE(inna.table);
        ASSERT_EQ(inna.table->lock_file(), xbase::LockStatus::Ok);
        bool komunikat = false;
        klawisze()
            .parse("7{Enter}{Enter}" + faktura())
            .parse("{wait 1}n")
            .then([&] { komunikat = widac("FAKTURA NIE ZOSTAŁA ZAPISANA"); })
            .parse("{wait 1}{Enter}{wait 1}{Esc}{F10}");
        wykonaj(podmenu(2), 10);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_TRUE(komunikat);
        inna.table->unlock_all();
        sprawdz("history held");
    }
    // The exempt card goes: its line has no card.
    {
        auto ma = xbase::Table::open(sklep_ / "MA1.DBF", {false, false});
        ma.table->go(2);
        ma.table->set_text(ma.table->field_or_throw("KOD_KASA"), "5900000000999");
        ma.table->close();
    }
    bool komunikat = false;
    klawisze()
        .parse("7{Enter}{Enter}" + faktura())
        .then([&] { komunikat = widac("Konieczne indeksowanie danych"); })
        .parse("{Enter}{Esc}{F10}");
    wykonaj(podmenu(2), 10);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(komunikat) << ekran();
    sprawdz("card missing");
}

// A buyer without name and address: up to 450.00 the invoice prints, above
// it the simplified-invoice message sends the operator back to the search.
TEST_F(ZirezuFaktura, WithoutBuyerDataUpTo450) {
    odbiorca({{"KOD", "2"}, {"IDENT", "NIP"}, {"NUMER", "111-111-11-11"}});
    linia("   7", "  17", 1, "5900000000011", "1", "450.00");
    linia("   8", "  18", 1, "5900000000011", "1", "450.01");
    const std::string wybor = "{F2}{F6}1111111111{Enter}{Enter}{Enter}";
    bool odmowa = false;
    klawisze()
        .parse("8{Enter}{Enter}" + wybor)
        .then([&] { odmowa = widac("MOŻNA DRUKOWAĆ TYLKO DO KWOTY 450 ZŁ.!"); })
        .parse("{wait 1}{Enter}{Esc}{F10}");
    wykonaj(podmenu(2), 10);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(odmowa);
    EXPECT_EQ(ile("FAKTURY.DBF"), 0u);
    fakturowanie("7{Enter}{Enter}" + wybor + "{Enter}{Enter}{Enter}{Enter}1{Enter}{Enter}{Enter}{wait 1}{F10}");
    auto fa = rekordy(sklep_ / "FAKTURY.DBF");
    ASSERT_EQ(fa.size(), 1u);
    EXPECT_EQ(fa[0]["RAZEM"], "450.00");
    EXPECT_EQ(fa[0]["ODBIORCA"], "2");
}

// Receipts invoiced on a later day: the invoice carries the mark FP (its
// sale is in the individual sales of the receipts' day); the same receipts
// invoiced on their own day leave it unset.
TEST_F(ZirezuFaktura, ReceiptsOfAnEarlierDayMarkTheInvoiceFp) {
    linia("   7", "  17", 1, "5900000000011", "1", "1.00");
    fakturowanie("7{Enter}{Enter}" + faktura() + "{F10}");
    linia("   8", "  18", 1, "5900000000011", "1", "2.00", {{"DATA", "20260309"}});
    sys::freeze_clock({{2026, 3, 11}, 12, 0, 0, 0});
    // The list opens on 2026-03-11; "-" twice goes back to 2026-03-09.
    fakturowanie("--8{Enter}{Enter}" + faktura() + "{F10}");
    auto fa = rekordy(sklep_ / "FAKTURY.DBF");
    ASSERT_EQ(fa.size(), 2u) << ekran();
    EXPECT_EQ(fa[0]["DATA"], "20260310");
    EXPECT_EQ(fa[1]["DATA"], "20260311");
    EXPECT_EQ(fa[1]["RAZEM"], "2.00");
    // The marks as stored: FP is position 30 of the 35.
    auto t = xbase::Table::open(sklep_ / "FAKTURY.DBF", {true, true}).table;
    ASSERT_TRUE(t);
    t->go(1);
    EXPECT_EQ(t->text(t->field_or_throw("DOD_JPK")), std::string(35, ' '));
    t->go(2);
    EXPECT_EQ(t->text(t->field_or_throw("DOD_JPK")), std::string(29, ' ') + "X" + std::string(5, ' '));
}

// The simplified invoice: one receipt from 2021 on; its slot tax from the
// slot's gross; its buyer found or made by the tax number; no counter, no
// receipt link, no mark.
TEST_F(ZirezuFaktura, SimplifiedInvoice) {
    linia("   7", "  17", 1, "5900000000011", "1", "1.00");
    linia("   7", "  17", 2, "5900000000011", "1", "1.00");
    linia("   7", "  17", 3, "5900000000011", "1", "1.00");
    linia("   8", "  18", 1, "5900000000011", "1", "1.00");
    dopisz(sklep_ / "HISTORIA.DBF", {{"DATA", "20201231"}, {"KASA", "1"}, {"PARAGON", "   9"}, {"FISKALNY", "  19"},
                                     {"POZYCJA", "1"}, {"GODZINA", "0910"}, {"KOD", "5900000000011"}, {"ILOSC", "1"},
                                     {"CENA", "1.00"}, {"BEZ_RABATU", "1.00"}, {"WARTOSC", "1.00"}});
    struct Odmowa {
        sys::Date dzis;
        const char* klawisze;
        const char* tekst;
    };
    // Receipt 9 is of 2020-12-31: chosen on 2021-01-02, its date moved back twice.
    const Odmowa odmowy[] = {
        {{2026, 3, 10}, "7{Enter}{Enter}+8{Enter}{Enter}{F3}", "tylko jeden paragon !!!"},
        {{2021, 1, 2}, "--9{Enter}{Enter}{F3}", "dopiero od 01.01.2021 roku."},
    };
    for (const Odmowa& o : odmowy) {
        sys::freeze_clock({o.dzis, 12, 0, 0, 0});
        bool widac_ = false;
        klawisze().parse(o.klawisze).then([&] { widac_ = widac(o.tekst); }).parse("{wait 1}{Enter}{F10}");
        wykonaj(podmenu(2), 10);
        EXPECT_TRUE(widac_) << o.tekst << "\n" << ekran();
        EXPECT_TRUE(klawisze().empty()) << ekran();
    }
    sys::freeze_clock({{2026, 3, 10}, 12, 0, 0, 0});
    EXPECT_EQ(ile("FAKTURY.DBF"), 0u);
    fakturowanie("7{Enter}{Enter}{F3}{Enter}5260250274{Enter}{wait 1}T{F10}");
    auto fa = rekordy(sklep_ / "FAKTURY.DBF");
    ASSERT_EQ(fa.size(), 1u) << ekran();
    EXPECT_EQ(fa[0]["CZY_V"], "P");
    EXPECT_EQ(fa[0]["NUMER"], "0017/");
    EXPECT_EQ(fa[0]["KASA"], "1");
    EXPECT_EQ(fa[0]["NUMER_I"], "5260250274");
    EXPECT_EQ(fa[0]["RAZEM"], "3.00");
    // Three lines of 1.00 at 23 %: each line's tax 1.00 * 23 / 123 = 0.187 ->
    // 0.19; the slot's tax is their sum 0.57, its net 3.00 - 0.57 = 2.43.
    EXPECT_EQ(fa[0]["VAT_22"], "0.57");
    EXPECT_EQ(fa[0]["KWOTA_22"], "2.43");
    EXPECT_EQ(fa[0]["TERMIN"], "20260310");
    EXPECT_EQ(fa[0]["ZAPLATA"], "20260310");
    EXPECT_EQ(fa[0]["ODBIORCA"], "2") << "a new buyer, the existing one has a name";
    auto sp = rekordy(sklep_ / "SPRZEDAZ.DBF");
    ASSERT_EQ(sp.size(), 3u);
    EXPECT_EQ(sp[0]["CZY_V"], "P");
    EXPECT_EQ(sp[0]["KASA"], "1");
    EXPECT_EQ(ile("NUMERY_P.DBF"), 0u);
    for (const auto& h : rekordy(sklep_ / "HISTORIA.DBF")) EXPECT_EQ(h.at("NUMER_FA"), "");
    auto odb = rekordy(dir_ / "ODBIORCA.DBF");
    ASSERT_EQ(odb.size(), 2u);
    EXPECT_EQ(odb[1]["KOD"], "2");
    EXPECT_EQ(odb[1]["NUMER"], "5260250274");
    EXPECT_EQ(odb[1]["IDENT"], "NIP");

    // Again for the same receipt: the earlier one is found, its rows drop
    // out and its header is overwritten; the buyer is the one made before.
    fakturowanie("7{Enter}{Enter}{F3}{Enter}{Enter}{wait 1}T{F10}");
    fa = rekordy(sklep_ / "FAKTURY.DBF");
    ASSERT_EQ(fa.size(), 1u);
    EXPECT_EQ(fa[0]["ODBIORCA"], "2");
    sp = rekordy(sklep_ / "SPRZEDAZ.DBF");
    ASSERT_EQ(sp.size(), 6u);
    EXPECT_EQ(sp[0]["NUMER"], "*0017/");
    EXPECT_EQ(sp[3]["NUMER"], "0017/");
    EXPECT_EQ(rekordy(dir_ / "ODBIORCA.DBF").size(), 2u);
}


// A repeat (F2 in the number field) keeps the first invoice's date and
// number, puts "*" before the old lines' and receipt links' numbers and
// overwrites the header; the counter does not move.
TEST_F(ZirezuFaktura, RepeatOfAnInvoice) {
    linia("   7", "  17", 1, "5900000000011", "1", "1.00");
    fakturowanie("7{Enter}{Enter}" + faktura() + "{F10}");
    ASSERT_EQ(ile("FAKTURY.DBF"), 1u);
    sys::freeze_clock({{2026, 3, 12}, 12, 0, 0, 0});
    std::string pole;
    klawisze()
        .parse("--7{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}")
        .then([&] { pole = ekran(); })
        .parse("{F2}{Enter}{Enter}{Enter}2{Enter}{Enter}{Enter}{wait 1}{wait 1}{Enter}{wait 1}{F10}");
    wykonaj(podmenu(2), 10);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_NE(pole.find("F2 - Powtórka faktury, F10 - Rezygnacja i powrót"), std::string::npos) << pole;
    EXPECT_NE(pole.find("S1/1"), std::string::npos) << "the invoiced receipt listed\n" << pole;
    auto fa = rekordy(sklep_ / "FAKTURY.DBF");
    ASSERT_EQ(fa.size(), 1u);
    EXPECT_EQ(fa[0]["NUMER"], "S1/1");
    EXPECT_EQ(fa[0]["DATA"], "20260310");
    auto sp = rekordy(sklep_ / "SPRZEDAZ.DBF");
    ASSERT_EQ(sp.size(), 2u);
    EXPECT_EQ(sp[0]["NUMER"], "*S1/1");
    EXPECT_EQ(sp[1]["NUMER"], "S1/1");
    EXPECT_EQ(sp[1]["DATA"], "20260310");
    auto np = rekordy(sklep_ / "NUMERY_P.DBF");
    ASSERT_EQ(np.size(), 2u);
    EXPECT_EQ(np[0]["NUMER"], "*S1/1");
    EXPECT_EQ(np[1]["PARAG"], ":17 (7):20260310:1:S1/1      :") << "the entry as its 30 characters hold it";
    EXPECT_EQ(rekordy(sklep_ / "NUMERY.DBF")[0]["FAKTURA"], "1");
    // Two copies, the paper prompt between them.
    const std::string d = wydruk();
    std::size_t kopie = 0;
    for (std::size_t p = d.find("FAKTURA VAT NR S1/1"); p != std::string::npos; p = d.find("FAKTURA VAT NR S1/1", p + 1))
        ++kopie;
    EXPECT_EQ(kopie, 3u) << "one copy of the first run, two of the repeat";
}

// The save killed (SIGKILL in a child running the invoice through the
// screen) at each point between its writes: the next start finds no trace
// of it, no header, no line, no counter, no mark; the invoice made again is
// whole and the tree check finds nothing.
TEST_F(ZirezuFaktura, AKilledSaveLeavesNothing) {
    linia("   7", "  17", 1, "5900000000011", "2", "1.00");
    linia("   7", "  17", 2, "5900000000028", "1", "30.00");
    struct Przypadek {
        const char* punkt;
        int ktory;
    };
    const Przypadek przypadki[] = {
        {"jednostka:zaczeta", 1}, {"faktura:linia", 1},    {"faktura:linia", 2},
        {"faktura:paragon", 1},   {"faktura:naglowek", 1}, {"faktura:licznik", 1},
        {"faktura:znacznik", 1},  {"faktura:znacznik", 2}, {"jednostka:przed_usunieciem", 1},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(std::string(p.punkt) + " #" + std::to_string(p.ktory));
        ASSERT_TRUE(zabity_w_punkcie(p.punkt, p.ktory, [&] {
            klawisze().parse("7{Enter}{Enter}" + faktura() + "{F10}");
            wykonaj(podmenu(2), 10);
        })) << "the child was not killed at its point";
        core::nowe_obszary();
        const auto odzyskane = core::odzyskaj_jednostki(sklep_);
        ASSERT_EQ(odzyskane.size(), 1u);
        EXPECT_EQ(odzyskane[0].nazwa, "FAKTURA");
        EXPECT_EQ(ile("SPRZEDAZ.DBF"), 0u);
        EXPECT_EQ(ile("NUMERY_P.DBF"), 0u);
        EXPECT_EQ(ile("FAKTURY.DBF"), 0u);
        for (const auto& n : rekordy(sklep_ / "NUMERY.DBF")) EXPECT_EQ(n.at("FAKTURA"), "");
        for (const auto& h : rekordy(sklep_ / "HISTORIA.DBF")) EXPECT_EQ(h.at("NUMER_FA"), "");
        for (const auto& b : torva::testing::sprawdz_indeksy(sklep_)) ADD_FAILURE() << b;
    }
    fakturowanie("7{Enter}{Enter}" + faktura() + "{F10}");
    EXPECT_EQ(ile("SPRZEDAZ.DBF"), 2u);
    EXPECT_EQ(ile("NUMERY_P.DBF"), 1u);
    EXPECT_EQ(ile("FAKTURY.DBF"), 1u);
    EXPECT_EQ(rekordy(sklep_ / "NUMERY.DBF")[0]["FAKTURA"], "1");
    for (const auto& h : rekordy(sklep_ / "HISTORIA.DBF")) EXPECT_EQ(h.at("NUMER_FA"), "S1/1");
    core::nowe_obszary();
    core::ZMIENNE(1);
    for (const auto& b : torva::testing::sprawdz_drzewo(dir_, 1)) ADD_FAILURE() << b;
}


// The save killed part way on one station while another station, running
// all along, saves the next invoice of the shop: its first lock undoes the
// dead save whole, so its invoice takes number 1 and keeps its header, its
// line and its receipt's mark; when the first station makes its invoice
// again it takes number 2. Both invoices are whole, each receipt carries
// its own invoice's number, the counter stands at 2 and the tree check
// finds nothing.
TEST_F(ZirezuFaktura, AKilledSaveAndAnotherStationsInvoiceKeepBoth) {
    linia("   7", "  17", 1, "5900000000011", "2", "1.00");
    linia("   7", "  17", 2, "5900000000028", "1", "30.00");
    linia("   8", "  18", 1, "5900000000011", "3", "1.00");
    ASSERT_TRUE(zabity_w_punkcie("faktura:znacznik", 1, [&] {
        klawisze().parse("7{Enter}{Enter}" + faktura() + "{F10}");
        wykonaj(podmenu(2), 10);
    })) << "the child was not killed at its point";
    EXPECT_FALSE(sys::list_files(sklep_, "*.JRN").empty());
    core::nowe_obszary();
    fakturowanie("8{Enter}{Enter}" + faktura() + "{F10}");
    EXPECT_TRUE(sys::list_files(sklep_, "*.JRN").empty());
    core::nowe_obszary();
    fakturowanie("7{Enter}{Enter}" + faktura() + "{F10}");
    EXPECT_EQ(ile("FAKTURY.DBF"), 2u);
    EXPECT_EQ(ile("NUMERY_P.DBF"), 2u);
    EXPECT_EQ(ile("SPRZEDAZ.DBF"), 3u);  // receipt 8: one line; receipt 7: two
    EXPECT_EQ(rekordy(sklep_ / "NUMERY.DBF")[0]["FAKTURA"], "2");
    for (const auto& h : rekordy(sklep_ / "HISTORIA.DBF"))
        EXPECT_EQ(h.at("NUMER_FA"), core::ALLTRIM(h.at("PARAGON")) == "8" ? "S1/1" : "S1/2") << h.at("PARAGON");
    core::nowe_obszary();
    core::ZMIENNE(1);
    for (const auto& b : torva::testing::sprawdz_drzewo(dir_, 1)) ADD_FAILURE() << b;
}

// A full disk (staying full until the unit is undone) or a failing one (EIO,
// once) at each write of a save in turn, its journal's records and flushes
// among them, for each save in turn: the invoice of receipt 7 (item 10),
// then the correction of that invoice from the review of the period's
// documents (item 26), its first line's 2 lowered to 1. The operator reads
// "Brak miejsca na dysku" (or "Błąd odczytu lub zapisu na dysku") with the
// file's name, the submenu takes the next keys, every file of the shop and
// the root's tables are as before the save, no journal is left and the
// tree check finds nothing. (A failed write of the journal inside the
// save's commit used to leave 300 receipt lines marked by an invoice that
// did not exist and the shop unable to save another: the held writes
// reached the files after the undo.) Each save made again then gives what
// a clean save gives: invoice S1/1 for 2 x 1.00 + 30.00 = 32.00; its
// correction S1/1 with the rows -2 and 1 of MLEKO, -1.00 in all, of it
// -0.19 tax at 23 % (ROUND(-1.00 x 23 / 123, 2)) and -0.81 net, the
// corrections' counter at 1.
// The cases run in 3 batches, side by side.
class ZirezuFakturaDysk : public ZirezuFaktura, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Partie, ZirezuFakturaDysk, torva::testing::PelnyDysk::partie(3));

TEST_P(ZirezuFakturaDysk, AFullDiskDuringTheSaveIsAMessageAndChangesNothing) {
    const torva::testing::PelnyDysk::Partia partia(GetParam(), 3);
    linia("   7", "  17", 1, "5900000000011", "2", "1.00");
    linia("   7", "  17", 2, "5900000000028", "1", "30.00");
    // The shop has been in the invoicing screen before: its tables and the
    // operator's work table are there.
    fakturowanie("{F10}");
    core::nowe_obszary();
    torva::testing::PelnyDysk dysk({{sklep_, true}, {dir_, false}});
    // Left out: the printer's output and the error log, meant to be written;
    // the operator's work table, emptied whenever the screen opens; the
    // index journals' side files, which every open of an index makes.
    auto pomin = [](const fs::path& p) {
        const std::string n = p.filename().string();
        return n == "LPT.OUT" || n == "VESTRAN.ERR" || n == "ROB1.DBF" || p.extension() == ".CDJ";
    };
    auto korekty = [&](const char* plik) {
        std::vector<Rekord> w;
        for (auto& r : rekordy(sklep_ / plik))
            if (r["CZY_V"] == "K") w.push_back(r);
        return w;
    };
    struct Zapis {
        const char* nazwa;
        int pozycja;  // of submenu 2
        std::string klawisze;
        std::function<void()> zapisany;  // what a clean save left
    };
    const Zapis zapisy_przypadkow[] = {
        {"the invoice", 10, "7{Enter}{Enter}" + faktura() + "{F10}",
         [&] {
             const auto fa = rekordy(sklep_ / "FAKTURY.DBF");
             ASSERT_EQ(fa.size(), 1u);
             EXPECT_EQ(fa[0].at("NUMER"), "S1/1");
             EXPECT_EQ(fa[0].at("RAZEM"), "32.00");
         }},
        // The period of March, its first document; the first line's price
        // kept, its quantity 1, its rate kept; F2, the reason, cash, one
        // copy, confirmed (the printout's start pauses the keys); the line
        // view and the list left.
        {"its correction", 26,
         "2026030120260331{Enter}{Enter}{Enter}{Enter}1.{Enter}{Enter}"
         "{F2}ZWROT TOWARU{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{wait 1}T{wait 1}{F10}{F10}",
         [&] {
             const auto fa = korekty("FAKTURY.DBF");
             ASSERT_EQ(fa.size(), 1u);
             EXPECT_EQ(fa[0].at("NUMER"), "S1/1");
             EXPECT_EQ(fa[0].at("RAZEM"), "-1.00");
             EXPECT_EQ(fa[0].at("VAT_22"), "-0.19");
             EXPECT_EQ(fa[0].at("KWOTA_22"), "-0.81");
             const auto sp = korekty("SPRZEDAZ.DBF");
             ASSERT_EQ(sp.size(), 2u);
             EXPECT_EQ(sp[0].at("ILOSC"), "-2.000");
             EXPECT_EQ(sp[1].at("ILOSC"), "1.000");
             EXPECT_EQ(rekordy(sklep_ / "NUMERY.DBF").at(0).at("KORYGUJACA"), "1");
         }},
    };
    for (const Zapis& z : zapisy_przypadkow) {
        SCOPED_TRACE(z.nazwa);
        const auto przed = dysk.pliki(pomin), przed_calosc = dysk.pliki();
        const std::string wybor = do_pozycji(podmenu(2), z.pozycja);
        // The item through the submenu; once the disk has failed, the box is
        // closed and the submenu left.
        std::string okno, potem;
        auto przebieg = [&] {
            torva::testing::PelnyDysk::w_menu(klawisze(), wybor + z.klawisze + "{Esc}", okno, potem,
                                              [] { PODMENU(2); });
            core::nowe_obszary();
        };
        const auto zapisy = dysk.policz(przebieg);
        ASSERT_EQ(zapisy.jednostki.size(), 1u);
        ASSERT_GT(zapisy.wszystkie(), 2);
        const auto czysty = dysk.pliki(pomin);
        ASSERT_NO_FATAL_FAILURE(z.zapisany());
        dysk.przypadki_zirezu(zapisy, przed_calosc, przed, pomin, przebieg, okno, potem, "PARAGONY FISK", [&] {
            core::ZMIENNE(1);
            for (const auto& b : torva::testing::sprawdz_drzewo(dir_, 1)) ADD_FAILURE() << b;
        });
        // Made again on the tree the last failure left.
        przebieg();
        for (const auto& n : torva::testing::PelnyDysk::roznice(czysty, dysk.pliki(pomin))) ADD_FAILURE() << n;
        z.zapisany();
    }
}

// Two stations invoicing in one shop at the same time, each a real process
// driving its own receipts through the screen on a running clock (a station
// waits for the other's lock as a station does): every number is found and
// taken under the counter's lock, so no two invoices share a number and
// neither station loses an invoice; each receipt line carries the number of
// the invoice made from it.
TEST_F(ZirezuFaktura, TwoStationsInvoicingAtOnce) {
    constexpr int kKazda = 4;
    const int pierwsze[] = {11, 21};  // station 1 invoices receipts 11.., station 2 receipts 21..
    for (int s : pierwsze)
        for (int i = 0; i < kKazda; ++i) {
            const std::string p = core::pad_left(std::to_string(s + i), 4);
            linia(p, p, 1, "5900000000011", "1", "1.00");
        }
    auto stacja = [&](int nr) {
        int kod = 0;
        try {
            auto& r = core::rs();
            r.STACJA = "_STAC" + std::to_string(nr);
            r.XSTACJA = "STAC" + std::to_string(nr);
            r.OPERATOR = nr;
            r.TYMCZASOWY = "T_" + std::to_string(nr);
            drukarka_w_pliku(nr == 1 ? "LPT1.OUT" : "LPT2.OUT");
            // The same day and hour on a running clock.
            auto sekundy = [](const sys::DateTime& d) {
                return d.date.day_number() * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
            };
            sys::unfreeze_clock();
            sys::set_clock_offset(std::chrono::seconds(0));
            sys::set_clock_offset(std::chrono::seconds(sekundy({{2026, 3, 10}, 12, 0, 0, 0}) - sekundy(sys::now())));
            for (int i = 0; i < kKazda; ++i) {
                klawisze().parse(std::to_string(pierwsze[nr - 1] + i) + "{Enter}{Enter}" + faktura() + "{F10}");
                wykonaj(podmenu(2), 10);
                if (!klawisze().empty()) {
                    std::fprintf(stderr, "station %d, invoice %d:\n%s\n", nr, i, ekran().c_str());
                    kod = 1;
                    break;
                }
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "station %d: %s\n%s\n", nr, e.what(), ekran().c_str());
            kod = 2;
        }
        ::_exit(kod);
    };
    pid_t dzieci[2];
    for (int nr = 1; nr <= 2; ++nr) {
        dzieci[nr - 1] = ::fork();
        ASSERT_GE(dzieci[nr - 1], 0);
        if (dzieci[nr - 1] == 0) stacja(nr);
    }
    for (pid_t d : dzieci) {
        int st = 0;
        ::waitpid(d, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "station " << d << " status " << st;
    }
    // Numbers 1 to 8, each once; each invoice's line, receipt link and
    // receipt mark belong to one receipt of its own.
    const auto fa = rekordy(sklep_ / "FAKTURY.DBF");
    ASSERT_EQ(fa.size(), 2u * kKazda);
    std::set<std::string> numery;
    for (const auto& f : fa) EXPECT_TRUE(numery.insert(f.at("NUMER")).second) << "twice: " << f.at("NUMER");
    for (int n = 1; n <= 2 * kKazda; ++n) EXPECT_TRUE(numery.count("S1/" + std::to_string(n))) << n;
    EXPECT_EQ(rekordy(sklep_ / "NUMERY.DBF")[0]["FAKTURA"], std::to_string(2 * kKazda));
    std::map<std::string, std::string> paragon_faktury;  // receipt -> invoice
    for (const auto& h : rekordy(sklep_ / "HISTORIA.DBF")) {
        EXPECT_TRUE(numery.count(h.at("NUMER_FA"))) << "receipt " << h.at("PARAGON") << " unmarked";
        EXPECT_TRUE(paragon_faktury.emplace(h.at("PARAGON"), h.at("NUMER_FA")).second);
    }
    const auto np = rekordy(sklep_ / "NUMERY_P.DBF");
    ASSERT_EQ(np.size(), 2u * kKazda);
    for (const auto& n : np) {
        const std::string c = core::CZESC(n.at("PARAG"), 1);  // "fiscal (receipt)"
        const std::size_t a = c.find('('), z = c.find(')');
        ASSERT_TRUE(a != std::string::npos && z != std::string::npos) << n.at("PARAG");
        const std::string paragon = core::ALLTRIM(c.substr(a + 1, z - a - 1));
        EXPECT_EQ(paragon_faktury[paragon], n.at("NUMER")) << n.at("PARAG");
    }
    const auto sp = rekordy(sklep_ / "SPRZEDAZ.DBF");
    ASSERT_EQ(sp.size(), 2u * kKazda);
    std::set<std::string> numery_linii;
    for (const auto& l : sp) numery_linii.insert(l.at("NUMER"));
    EXPECT_EQ(numery_linii, numery);
    core::nowe_obszary();
    core::ZMIENNE(1);
    for (const auto& b : torva::testing::sprawdz_drzewo(dir_, 1)) ADD_FAILURE() << b;
}

// F5 of the new buyer's form looks the tax number up in the registry (its
// stand-in on 127.0.0.1): a firm found fills name, number and address with
// street, house and flat joined; a number the registry does not know, and a
// registry that does not answer within the time-out, change nothing.
TEST_F(ZirezuFaktura, RegistryLookUpFromTheBuyerForm) {
    fs::create_directories(dir_ / "srv");
    torva::testing::HttpsServer serwer(dir_ / "srv");
    const std::string sciezka = "/api/search/nip/1234563218?date=2026-03-10";
    serwer.put(sciezka, {R"({"result":{"subject":{"name":"FIRMA ZOLW SP. Z O.O.","nip":"1234563218",)"
                         R"("workingAddress":"UL. DŁUGA 15/3, 00-950 WARSZAWA"}}})", 0});
    serwer.put("/api/search/nip/7010000005?date=2026-03-10", {R"({"result":{"subject":null}})", 0});
    ::setenv("TORVA_CA_BUNDLE", serwer.ca().c_str(), 1);
    ::setenv("TORVA_REJESTR_NIP", serwer.url("/api/search/nip/").c_str(), 1);
    linia("   7", "  17", 1, "5900000000011", "1", "1.00");
    struct Przypadek {
        const char* nip;
        const char* komunikat;  // nullptr: found
    };
    const Przypadek przypadki[] = {{"7010000005", "NIE ZNALEZIONO TAKIEGO NUMERU NIP."},
                                   {"1234563219", "NIEPOPRAWNY NUMER NIP"},
                                   {"123-456-32-18", nullptr}};
    for (const Przypadek& p : przypadki) {
        std::string komunikat;
        klawisze().parse("7{Enter}{Enter}{F2}{F2}{F5}" + std::string(p.nip) + "{Enter}");
        if (p.komunikat) {
            klawisze().then([&] { komunikat = ekran(); }).parse("{wait 1}{Enter}{Esc}{Esc}");
        } else {
            klawisze().parse("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{wait 1}{F10}{F10}");
        }
        wykonaj(podmenu(2), 10);
        EXPECT_TRUE(klawisze().empty()) << p.nip << "\n" << ekran();
        if (p.komunikat) {
            EXPECT_NE(komunikat.find(p.komunikat), std::string::npos) << komunikat;
        }
    }
    auto odb = rekordy(dir_ / "ODBIORCA.DBF");
    ASSERT_EQ(odb.size(), 2u) << "only the firm found was registered";
    EXPECT_EQ(odb[1]["NAZWA"], "FIRMA ZOLW SP. Z O.O.");
    EXPECT_EQ(text::mazovia_to_utf8(odb[1]["ADRES"]), "00-950 WARSZAWA, DŁUGA 15/3");
    EXPECT_EQ(odb[1]["NUMER"], "123-456-32-18");
    EXPECT_EQ(odb[1]["KOD"], "2");

    // A registry that takes the connection and never answers.
    const int gluchy = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(gluchy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(gluchy, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(gluchy, reinterpret_cast<sockaddr*>(&a), &len);
    ::setenv("TORVA_REJESTR_NIP", ("https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/nip/").c_str(), 1);
    ::setenv("TORVA_CZAS_TRANSFERU", "1", 1);
    std::string komunikat;
    klawisze()
        .parse("7{Enter}{Enter}{F2}{F2}{F5}1234563218{Enter}")
        .then([&] { komunikat = ekran(); })
        .parse("{wait 1}{Enter}{Esc}{Esc}");
    wykonaj(podmenu(2), 10);
    ::close(gluchy);
    EXPECT_NE(komunikat.find("BRAK ODPOWIEDZI SERWERA"), std::string::npos) << komunikat;
    EXPECT_EQ(rekordy(dir_ / "ODBIORCA.DBF").size(), 2u);
    for (const char* z : {"TORVA_CA_BUNDLE", "TORVA_REJESTR_NIP", "TORVA_CZAS_TRANSFERU"}) ::unsetenv(z);
}


// A new buyer with the tax number of an existing one, answered N, chooses
// the existing one and appends nothing; the correction of the buyer shown
// that clears one of the two extra lines clears the recipient flag.
TEST_F(ZirezuFaktura, BuyerFormsOfTheInvoice) {
    linia("   7", "  17", 1, "5900000000011", "1", "1.00");
    bool pytanie = false;
    std::string adres_nowego, adres_korekty;  // the hint line at the address
    klawisze()
        .parse("7{Enter}{Enter}{F2}{F2}NOWY{Enter}")
        .then([&] { adres_nowego = session_->row(24); })
        .parse("{Enter}{Enter}{Enter}{Enter}52-60-25-02-74{Enter}")
        .then([&] { pytanie = widac("ISTNIEJE JUŻ ODBIORCA") && widac("Chcesz założyć tego odbiorcę [T/N] ?"); })
        .parse("{wait 1}N{F10}{F10}");
    wykonaj(podmenu(2), 10);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_TRUE(pytanie);
    EXPECT_EQ(rekordy(dir_ / "ODBIORCA.DBF").size(), 1u);

    {
        auto t = xbase::Table::open(dir_ / "ODBIORCA.DBF", {false, false}).table;
        t->go(1);
        t->set_text(t->field_or_throw("BANK"), "X");
        t->set_text(t->field_or_throw("INNE"), "Y");
        t->set_text(t->field_or_throw("CZY_ODB"), "T");
    }
    klawisze().parse("7{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{F2}{Enter}").then([&] { adres_korekty = session_->row(24); });
    fakturowanie("{Enter}{Del}{Enter}{Enter}{Enter}{Enter}{Esc}{Esc}{F10}");
    EXPECT_NE(adres_nowego.find("Wpisz adres odbiorcy ( kupującego )"), std::string::npos) << adres_nowego;
    EXPECT_NE(adres_korekty.find("Skoryguj adres odbiorcy"), std::string::npos) << adres_korekty;
    auto odb = rekordy(dir_ / "ODBIORCA.DBF");
    EXPECT_EQ(odb[0]["BANK"], "");
    EXPECT_EQ(odb[0]["INNE"], "Y");
    EXPECT_EQ(odb[0]["CZY_ODB"], "");
}


// The discount layout (F2 on lines that carry a discount): 3 x 9.99 less
// 3.00 hands over the price 8.99 and the value 26.97, while the printed
// price column stays 9.99 and the discount has its column.
TEST_F(ZirezuFaktura, DiscountLayout) {
    linia("   7", "  17", 1, "5900000000011", "3", "9.99", {{"RABAT", "3.00"}, {"WARTOSC", "26.97"}});
    fakturowanie("7{Enter}{Enter}" + faktura() + "{F10}");
    const invoicing::DaneEfaktury& e = invoicing::ostatnia_efaktura();
    ASSERT_EQ(e.pozycje.size(), 1u);
    EXPECT_EQ(e.pozycje[0].cena.text(), "8.99");
    EXPECT_EQ(e.pozycje[0].wartosc.text(), "26.97");
    auto sp = rekordy(sklep_ / "SPRZEDAZ.DBF");
    ASSERT_EQ(sp.size(), 1u);
    EXPECT_EQ(sp[0]["CENA"], "9.99");
    EXPECT_EQ(sp[0]["RABAT"], "3.00");
    EXPECT_EQ(rekordy(sklep_ / "FAKTURY.DBF")[0]["RAZEM"], "26.97");
    const std::string d = wydruk();
    EXPECT_NE(d.find("      9.99      29.97      3.00      26.97 23%"), std::string::npos) << d;
    EXPECT_NE(d.find("RABAT"), std::string::npos) << d;
}


// F5 of the new contractor's box (the contractor window's F2, an external
// contractor) fills the full name, address and tax number from the
// registry's stand-in; the number is 13 wide there.
TEST_F(ZirezuFaktura, RegistryLookUpFromTheContractorBox) {
    fs::create_directories(dir_ / "srv");
    torva::testing::HttpsServer serwer(dir_ / "srv");
    serwer.put("/api/search/nip/1234563218?date=2026-03-10",
               {R"({"result":{"subject":{"name":"BETA SP. Z O.O.","workingAddress":"RADOMSKA 7, 26-600 RADOM"}}})", 0});
    ::setenv("TORVA_CA_BUNDLE", serwer.ca().c_str(), 1);
    ::setenv("TORVA_REJESTR_NIP", serwer.url("/api/search/nip/").c_str(), 1);
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.indeks = true;
    o.interaktywnie = false;
    ASSERT_TRUE(core::OTWORZ_DBF("DOSTAWCA", true, 1, o));
    xbase::Table& t = *core::obszary().table("DOSTAWCA");
    t.set_order("NAZWADOS");
    t.go_top();
    catalogue::okno_kontrahentow() = {};
    catalogue::laduj_okno_kontrahentow();
    klawisze().parse("{F2}beta{Enter}{Down}{Enter}BETA{Enter}{F5}1234563218{Enter}{wait 1}{Enter}{Enter}{Enter}{Enter}");
    console::ListChooserOptions lo;
    lo.handler_fn = catalogue::ODB;
    const int wybor = console::list_chooser(console::Region{5, 2, 11, 30}, catalogue::okno_kontrahentow().wiersze, lo);
    EXPECT_EQ(wybor, 1) << ekran();
    EXPECT_TRUE(klawisze().empty()) << ekran();
    t.go(catalogue::okno_kontrahentow().wybrany);
    EXPECT_EQ(core::ALLTRIM(t.text(t.field_or_throw("NAZWAODB"))), "BETA SP. Z O.O.");
    EXPECT_EQ(core::ALLTRIM(t.text(t.field_or_throw("ADRES"))), "26-600 RADOM, RADOMSKA 7");
    EXPECT_EQ(core::ALLTRIM(t.text(t.field_or_throw("NUMER"))), "1234563218");
    core::obszary().close_all();
    for (const char* z : {"TORVA_CA_BUNDLE", "TORVA_REJESTR_NIP"}) ::unsetenv(z);
}


// Whole printouts against golden files worked out from the layout by hand
// (tests/data/invoicing): a plain invoice to a printer without Polish
// letters, paid in cash, and a discount invoice to an ink printer of code
// page 852 with the tax of every line and a payment term; each runs over
// two pages and carries returnable packaging and the extra information.
TEST_F(ZirezuFaktura, GoldenPrintouts) {
    using namespace text::literals;
    firma({{"NAZWA", std::string("SKLEP SPOŻYWCZY"_mz)},
           {"ADRES", "00-950 WARSZAWA, DLUGA 15"},
           {"BANK", "PKO BP 12 1020 1026 0000 1234 5678 9012"},
           {"INNE", "TEL. 22 123 45 67"},
           {"IDENT", "NIP"},
           {"NUMER", "526-025-02-74"},
           {"INFO_1", "TOWAR ODEBRANO W SKLEPIE"},
           {"INFO_3", std::string("DZIĘKUJEMY ZA ZAKUPY"_mz)}});
    {
        auto t = xbase::Table::open(dir_ / "ODBIORCA.DBF", {false, false}).table;
        t->go(1);
        t->set_text(t->field_or_throw("INNE"), "TEL. 600 100 200");
    }
    std::ofstream("DOD_INF.QL") << "TAK";
    // Receipt 7: fifty milk lines of 1.01 to 1.50, a book, two bottles.
    for (int i = 1; i <= 50; ++i) {
        char cena[16];
        std::snprintf(cena, sizeof cena, "1.%02d", i);
        linia("   7", "  17", i, "5900000000011", "1", cena);
    }
    linia("   7", "  17", 51, "5900000000028", "1", "30.00");
    linia("   7", "  17", 52, "5900000000035", "2", "0.50");
    // Receipt 8: forty-eight milk lines of 3.01 to 3.48, each 0.50 off, a book, two bottles.
    for (int i = 1; i <= 48; ++i) {
        char cena[16], wartosc[16];
        std::snprintf(cena, sizeof cena, "3.%02d", i);
        std::snprintf(wartosc, sizeof wartosc, "2.%02d", 50 + i);
        linia("   8", "  18", i, "5900000000011", "1", cena, {{"RABAT", "0.50"}, {"WARTOSC", wartosc}});
    }
    linia("   8", "  18", 49, "5900000000028", "1", "30.00");
    linia("   8", "  18", 50, "5900000000035", "2", "0.50");
    struct Przypadek {
        const char* plik;
        int drukarka;  // the printer's code page
        bool atrament;
        const char* klawisze;
    };
    const Przypadek przypadki[] = {
        {"invoice_plain.prn", 1, false,
         "7{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}ANNA NOWAK{Enter}{Enter}"
         "{Enter}{wait 1}{F10}"},
        {"invoice_discount.prn", 3, true,
         "8{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Down}{Enter}14{Enter}1{Enter}ANNA NOWAK{Enter}T"
         "{Enter}{wait 1}{F10}"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.plik);
        auto& r = core::rs();
        r.DRUKARKA_TYP = p.drukarka;
        r._TRYB = 1;
        r.TRYB_ZNANY = true;
        if (p.atrament) std::ofstream(sklep_ / "ATRAMENT.QL");
        drukarka_w_pliku();
        fakturowanie(p.klawisze);
        std::ifstream f("LPT.OUT", std::ios::binary);
        const std::string wydruk((std::istreambuf_iterator<char>(f)), {});
        const fs::path wzor = fs::path(TORVA_TEST_DATA) / "invoicing" / p.plik;
        std::ifstream g(wzor, std::ios::binary);
        ASSERT_TRUE(g) << wzor;
        const std::string oczekiwany((std::istreambuf_iterator<char>(g)), {});
        EXPECT_EQ(wydruk, oczekiwany) << "differs from " << wzor;
    }
    fs::remove("DOD_INF.QL");
}

// F10 at the paper prompt of the second copy: the invoice was saved with
// its first copy, so it still becomes an e-invoice (e-invoices on).
TEST_F(ZirezuFaktura, F10BetweenCopiesStillMakesTheEinvoice) {
    firma({{"NAZWA", "SKLEP"}, {"ADRES", "00-950 WARSZAWA, DLUGA 15"}, {"IDENT", "NIP"}, {"NUMER", "5260250274"},
           {"EKOD_P", "00-950"}, {"EMIEJSCE", "WARSZAWA"}, {"EULICA", "DLUGA"}, {"ENR_DOMU", "15"}});
    {
        auto t = xbase::Table::open(dir_ / "ODBIORCA.DBF", {false, false}).table;
        t->go(1);
        t->set_text(t->field_or_throw("NUMER"), "1234563218");
        t->set_text(t->field_or_throw("EKOD_P"), "12-345");
        t->set_text(t->field_or_throw("EMIEJSCE"), "KOLNO");
        t->set_text(t->field_or_throw("ENR_DOMU"), "7");
    }
    std::ofstream("KSEF_UST.DBF");
    linia("   7", "  17", 1, "5900000000011", "1", "1.00");
    std::string papier;
    klawisze()
        .parse("7{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{wait 1}{wait 1}")
        .then([&] { papier = ekran(); })
        .parse("{F10}{wait 1}N{wait 1}{F10}");  // N: not sent to the e-invoice service
    wykonaj(podmenu(2), 10);
    fs::remove("KSEF_UST.DBF");
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_NE(papier.find("Ustaw papier do wykonania 2"), std::string::npos) << papier;
    EXPECT_NE(papier.find("egzemplarza faktury"), std::string::npos) << papier;
    EXPECT_EQ(ile("FAKTURY.DBF"), 1u);
    bool jest = false;
    for (const auto& p : fs::recursive_directory_iterator(dir_))
        if (p.path().extension() == ".XML" && p.path().filename().string().find("S1_1") != std::string::npos) jest = true;
    EXPECT_TRUE(jest) << "the e-invoice of S1/1";
    EXPECT_FALSE(invoicing::DRUKOWANIE()) << "not printed to the end";
}


// An invoice of 70 lines runs over two pages: the first ends with the rule
// and the continuation note, the second starts with the invoice's number
// and its page number; every line is printed once.
TEST_F(ZirezuFaktura, PageBreaks) {
    for (int i = 1; i <= 70; ++i) {
        char cena[16];
        std::snprintf(cena, sizeof cena, "%d.%02d", 1 + i / 100, i % 100);
        linia("   7", "  17", i, "5900000000011", "1", cena);
    }
    fakturowanie("7{Enter}{Enter}" + faktura() + "{F10}");
    ASSERT_EQ(ile("SPRZEDAZ.DBF"), 70u);
    const std::string d = wydruk();
    const std::size_t dalej = d.find("Ciąg dalszy na następnej stronie...");
    const std::size_t strona = d.find("Ciąg dalszy faktury nr S1/1");
    ASSERT_NE(dalej, std::string::npos) << d;
    ASSERT_NE(strona, std::string::npos) << d;
    EXPECT_LT(dalej, strona);
    EXPECT_NE(d.find("Strona 2", strona), std::string::npos);
    EXPECT_NE(d.find('\f', dalej), std::string::npos) << "a form feed between the pages";
    std::size_t linii = 0;
    for (std::size_t p = d.find("10.51              MLEKO"); p != std::string::npos; p = d.find("10.51              MLEKO", p + 1))
        ++linii;
    EXPECT_EQ(linii, 70u);
    // The first page holds no more than 60 lines before its continuation note.
    const std::string pierwsza = d.substr(0, dalej);
    EXPECT_LE(std::count(pierwsza.begin(), pierwsza.end(), '\n'), 61);
}

}  // namespace
}  // namespace torva::zirezu::testing
