// The end of day (submenu 2 item 11) while another station, a process of
// its own, holds a table the end of day waits for: every such table, held
// as a station holds it (locked whole, or open so that it cannot be had
// exclusively), and every answer of the operator at the wait ("BRAK
// MOŻLIWOŚCI ZAPISU / CZEKAĆ (T/N)?"): N, F10, T and then F10 while it
// waits, T and the other station letting go while it waits. An end of day
// that gives up leaves nothing of the day (no day totals, no individual
// sales, no posting), says so and leaves the day marked not ended; the next
// one, with the table free, ends it whole. Afterwards the month's sales
// register holds every sale once, as worked out by hand.
#include "tests/core/holder.h"
#include "tests/programs/zirezu_invoice_fixture.h"

#include "core/decimal.h"
#include "sys/clock.h"

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

// A table the end of day waits for and how the other station holds it.
struct Trzymana {
    const char* plik;  // from the shop's folder
    enum { Blokada, Otwarta, Wylacznie } jak;
    // What the end of day says when it gives up; nullptr: the table is no
    // record of the day and the end of day goes on without it.
    const char* komunikat;
    // It gives up in the posting, after the day's individual-sales record
    // is written (outside the end of day's unit, so that invoices of other
    // stations do not wait through the posting): the record stays, with
    // the day's figures, and the next end of day writes it again.
    bool po_podsumowaniu = false;
};
void PrintTo(const Trzymana& t, std::ostream* os) {
    *os << t.plik << (t.jak == Trzymana::Blokada ? " locked" : t.jak == Trzymana::Otwarta ? " open" : " exclusive");
}

class ZirezuKoniecDniaTrzymana : public ZirezuFakturyTest, public ::testing::WithParamInterface<Trzymana> {
protected:
    void SetUp() override {
        ZirezuFakturyTest::SetUp();
        sklep_mleko_chleb();
        // The transmissions' mark as an earlier end of day left it.
        if (!fs::exists(sklep_ / "TRANS.QL")) xbase::Table::create(sklep_ / "TRANS.QL", {{"STER", 'C', 1, 0}});
        // The chain's phone top-up settings, none automatic.
        if (!fs::exists(dir_ / "LACZA.DBF"))
            xbase::Table::create(dir_ / "LACZA.DBF",
                                 {{"VEDUV", 'C', 3, 0}, {"AUTOMAT", 'C', 1, 0}, {"KOD", 'C', 13, 0}, {"DOLADUJ", 'C', 5, 0}});
    }
    // A receipt line of register 1.
    void linia(const std::string& data, int paragon, const char* kod, const char* vat, const char* ilosc,
               const char* cena) {
        const core::Decimal w = (*core::Decimal::parse(ilosc) * *core::Decimal::parse(cena)).rounded(2);
        const std::string p = core::pad_left(std::to_string(paragon), 4);
        dopisz(sklep_ / "HISTORIA.DBF", {{"DATA", data}, {"KASA", "1"}, {"PARAGON", p},
                                         {"FISKALNY", core::pad_left(std::to_string(100 + paragon), 4)},
                                         {"POZYCJA", "1"}, {"GODZINA", "1000"}, {"KOD", kod}, {"ILOSC", ilosc},
                                         {"CENA", cena}, {"BEZ_RABATU", cena}, {"WARTOSC", w.text()}, {"VAT", vat}});
    }
    // Today's end of day with the keys `odpowiedz` at the wait. When it is
    // to give up (`poddaje`), its box is read and closed, then the list of
    // the shops not ended (after its tone, which drops keys typed ahead).
    // The screen of the box, else empty.
    std::string koniec_dnia(const std::string& odpowiedz, bool poddaje, const std::function<void()>& przy_czekaniu = {}) {
        std::string okno;
        klawisze().parse("{Enter}");
        if (!odpowiedz.empty()) {
            klawisze().parse("{wait 1}").then([&] { czekal_ = widac("CZEKAĆ (T/N)?"); }).parse(odpowiedz);
            if (przy_czekaniu) klawisze().then(przy_czekaniu);
        }
        // (An end of day that gave up unasked would wait at its box for a
        // key that never comes.)
        if (poddaje) klawisze().parse("{wait 1}").then([&] { okno = ekran(); }).parse("{Enter}{wait 500}{Esc}");
        wykonaj(podmenu(2), 11);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        return okno;
    }
    // Records of `dbf` of the date.
    std::vector<Rekord> z_dnia(const fs::path& dbf, const std::string& data) {
        std::vector<Rekord> w;
        for (auto& r : rekordy(dbf))
            if (r.at("DATA") == data) w.push_back(r);
        return w;
    }
    // Holds the table as the case says, in a process of its own.
    std::unique_ptr<core::testing::Holder> trzymaj(const Trzymana& t) {
        const fs::path plik = sklep_ / t.plik;
        const bool blokada = t.jak == Trzymana::Blokada, wspolnie = t.jak != Trzymana::Wylacznie;
        return std::make_unique<core::testing::Holder>([plik, blokada, wspolnie] {
            static xbase::Table::Opened trzymana;
            trzymana = xbase::Table::open(plik, {.shared = wspolnie});
            if (!trzymana.table) return false;
            return !blokada || trzymana.table->lock_file() == xbase::LockStatus::Ok;
        });
    }

    bool czekal_ = false;
    sys::FrozenClock zegar_{{{2026, 11, 23}, 12, 0, 0, 0}};
};

// Each day 23.11 to 26.11, register 1: r1 MLEKO 3 x 3.49 = 10.47 at 23 %
// (VAT 10.47 x 23 / 123 = 1.9578 -> 1.96, net 8.51), r2 CHLEB 7 x 0.99 =
// 6.93 at 8 % (VAT 6.93 x 8 / 108 = 0.5133 -> 0.51, net 6.42). On 23.11 r1
// is invoiced (S1/1, 10.47: 8.51 / 1.96) before the end of day, which takes
// it off: that day's individual sales are 6.93 (23 %: 0.00 / 0.00, 8 %:
// 6.42 / 0.51); the other days' 17.40 (8.51 / 1.96, 6.42 / 0.51). The month:
// net 4 x 8.51 + 4 x 6.42 = 59.72, VAT 4 x 1.96 + 4 x 0.51 = 9.88.
TEST_P(ZirezuKoniecDniaTrzymana, TheDayIsEndedWholeOrNotAtAll) {
    const Trzymana& t = GetParam();
    struct Odpowiedz {
        const char* nazwa;
        std::string klawisze;
        bool puszcza;  // the other station lets go while the end of day waits
    };
    const Odpowiedz odpowiedzi[] = {
        {"N", "N", false},
        {"F10", "{F10}", false},
        {"T, then F10 while it waits", "T{wait 1}{F10}", false},
        {"T, then the other station lets go", "T", true},
    };
    int dzien = 23;
    for (const Odpowiedz& o : odpowiedzi) {
        SCOPED_TRACE(o.nazwa);
        const sys::Date d{2026, 11, dzien++};
        const bool z_faktura = d.day == 23;
        sys::freeze_clock({d, 12, 0, 0, 0});
        const std::string data = d.text();
        // The day's individual-sales record, as worked out by hand.
        auto sprzedaz_indywidualna = [&] {
            std::vector<Rekord> u;
            for (const auto& f : z_dnia(sklep_ / "FAKTURY.DBF", data))
                if (f.at("CZY_V") == "U") u.push_back(f);
            if (u.size() != 1u) return u.size();
            EXPECT_EQ(u[0].at("RAZEM"), z_faktura ? "6.93" : "17.40");
            EXPECT_EQ(u[0].at("KWOTA_22"), z_faktura ? "0.00" : "8.51");
            EXPECT_EQ(u[0].at("VAT_22"), z_faktura ? "0.00" : "1.96");
            EXPECT_EQ(u[0].at("KWOTA_7"), "6.42");
            EXPECT_EQ(u[0].at("VAT_7"), "0.51");
            return u.size();
        };
        linia(data, 1, "5900000000011", "23", "3", "3.49");
        linia(data, 2, "5900000000042", "8", "7", "0.99");
        if (z_faktura) {
            klawisze().parse("1{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}{Enter}"
                             "{Enter}{wait 1}{F10}");
            wykonaj(podmenu(2), 10);
            ASSERT_EQ(z_dnia(sklep_ / "FAKTURY.DBF", data).size(), 1u) << ekran();
        }
        auto h = trzymaj(t);
        ASSERT_TRUE(h->holds());
        czekal_ = false;
        const bool poddaje = !o.puszcza && t.komunikat;
        const std::string okno = koniec_dnia(o.klawisze, poddaje,
                                             o.puszcza ? std::function<void()>([&] { h->let_go(); }) : std::function<void()>());
        EXPECT_TRUE(czekal_) << "the end of day did not wait for " << t.plik << "\n" << ekran();
        if (poddaje) {
            // Nothing of the day: no totals, no individual sales, no posting.
            EXPECT_NE(okno.find(t.komunikat), std::string::npos) << okno;
            EXPECT_TRUE(fs::exists(sklep_ / "KONIEC.NIE"));
            EXPECT_TRUE(z_dnia(sklep_ / "DOBY.DBF", data).empty());
            EXPECT_EQ(sprzedaz_indywidualna(), t.po_podsumowaniu ? 1u : 0u);
            EXPECT_TRUE(z_dnia(sklep_ / "OB1.DBF", data).empty());
            h->let_go();
            EXPECT_EQ(koniec_dnia("", false), "");
        } else {
            EXPECT_EQ(okno, "");
        }
        h->let_go();
        EXPECT_FALSE(fs::exists(sklep_ / "KONIEC.NIE")) << ekran();
        // The day whole: its totals, its individual sales, its posting.
        const auto doby = z_dnia(sklep_ / "DOBY.DBF", data);
        ASSERT_EQ(doby.size(), 1u);
        EXPECT_EQ(doby[0].at("KASA_1"), "17.40");
        EXPECT_EQ(sprzedaz_indywidualna(), 1u);
        EXPECT_EQ(z_dnia(sklep_ / "OB1.DBF", data).size(), 2u);
    }
    const auto karty = rekordy(sklep_ / "MA1.DBF");
    EXPECT_EQ(karty.at(0).at("ILOSCK2"), "88.000");  // 100 - 4 x 3
    EXPECT_EQ(karty.at(1).at("ILOSCK2"), "72.000");  // 100 - 4 x 7

    drukarka();
    klawisze().parse("{Enter}2026110120261130{Enter}{wait 1}N{wait 1}{Enter}{wait 1}{Enter}");
    wykonaj(menu_glowne(), 21);
    const std::string r = wydruk();
    EXPECT_NE(r.find("RAZEM NETTO : " + core::Decimal::parse("59.72")->str(14, 2)), std::string::npos) << r;
    EXPECT_NE(r.find("RAZEM VAT   : " + core::Decimal::parse("9.88")->str(14, 2)), std::string::npos) << r;
    const auto p = r.find("F-RA S1/1 ");
    EXPECT_NE(p, std::string::npos) << r;
    EXPECT_EQ(r.find("F-RA S1/1 ", p + 1), std::string::npos) << r;
}

const Trzymana kTrzymane[] = {
    {"DOBY_VAT.DBF", Trzymana::Blokada, "Tabela DOBY_VAT jest zajęta"},
    {"DOWODY.DBF", Trzymana::Blokada, "Tabela DOWODY jest zajęta"},
    {"MA1.DBF", Trzymana::Blokada, "Tabela MA1 jest zajęta"},
    {"OB1.DBF", Trzymana::Blokada, "Tabela OB1 jest zajęta"},
    {"XX1.DBF", Trzymana::Blokada, "Tabela XX1 jest zajęta"},
    {"GODZINY.DBF", Trzymana::Blokada, "Tabela GODZINY jest zajęta"},
    {"KASY.DBF", Trzymana::Blokada, "Tabela KASY jest zajęta"},
    {"DOBY.DBF", Trzymana::Blokada, "Tabela DOBY jest zajęta"},
    {"FAKTURY.DBF", Trzymana::Blokada, "Tabela FAKTURY jest zajęta"},
    {"BRAKI_T.DBF", Trzymana::Blokada, "brak dostępu do BRAKI_T", true},
    {"PARAGONY.DBF", Trzymana::Otwarta, "PARAGONY są otwarte", true},
    {"OB1.DBF", Trzymana::Otwarta, "Obroty sklepu są otwarte", true},
    {"ZWROTY.DBF", Trzymana::Wylacznie, "Zakończenie dnia nie zostało"},
    {"../LACZA.DBF", Trzymana::Wylacznie, "brak dostępu do LACZA", true},
    // The transmissions' mark: the discount documents are written under
    // the day tables' locks whether or not the mark is had.
    {"TRANS.QL", Trzymana::Otwarta, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Tabele, ZirezuKoniecDniaTrzymana, ::testing::ValuesIn(kTrzymane),
                         [](const ::testing::TestParamInfo<Trzymana>& p) { return std::to_string(p.index); });

}  // namespace
}  // namespace torva::zirezu::testing
