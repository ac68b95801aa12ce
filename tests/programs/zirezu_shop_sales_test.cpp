// The shop sales routine as submenu 2 reaches it through the per-shop loop:
// its tables made and brought up to date in the same call, the operator on
// one work station at a time, the history's index waited for, the codes
// whose routines have not joined, and what it opens for the operations.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "programs/zirezu/startup.h"
#include "sales/shop_sales.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

#include <functional>
#include <set>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

// A shop made by the program's own first start (tables and indexing), then
// the run state of a logged-in operator 1 at station TEST1.
class ZirezuSklep : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        instalacja({{1, "SKLEP PIERWSZY"}});
        std::ofstream("NARZEDZIA_KAS.QL");
        std::ofstream("PLIKI_INSTALACJI.QL");
        klawisze().parse("{Enter}" + nowy_sklep());
        ASSERT_EQ(uruchom_program(), 0);
        klawisze() = console::KeyScript{};
        zaloguj();
        sklep_ = dir_ / "S_1";
        konfig();
    }
    void TearDown() override {
        for (auto& [kod, op] : zachowane_) sales::ustaw_operacje_sklepu(kod, op);
        ZirezuTest::TearDown();
    }

    void zaloguj() {
        core::RunState::reset();
        core::nowe_obszary();
        stanowisko("ABCDEFGHIJKLMNOP");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "SKLEP PIERWSZY", true, "", false, "RADOM", false}};
        core::zbuduj_tab_s();
        core::oznacz_lacznosc(0);
        r.OPERATOR = 1;
        r.NAZWISKO_OPERATORA = "JAN KOWALSKI";
        r.AUTOR = "OPERATOR - JAN KOWALSKI";
        zarejestruj_akcje_programu();
    }

    // Register 1 configured, so that the shop loop takes the shop.
    void konfig() {
        store::create_table(sklep_, *store::find_table(store::Home::Shop, "KONFIG"), {}, {1, false, false});
        auto t = xbase::Table::open(sklep_ / "KONFIG.DBF", {false, false});
        ASSERT_TRUE(t.table);
        if (t.table->record_count() == 0) t.table->append_blank();
        t.table->go(1);
        t.table->set_text(t.table->field_or_throw("K_1"), "1");
        t.table->close();
    }

    // The routine of an operation code replaced for the test (the code's
    // own one comes back at the end).
    void operacja(const std::string& kod, sales::OperacjaSklepu op) {
        auto byla = sales::ustaw_operacje_sklepu(kod, std::move(op));
        if (!zachowane_.count(kod)) zachowane_[kod] = std::move(byla);
    }

    // A history line of `data` with a returned quantity.
    void linia(const char* data, const char* paragon, const char* zwrot = "0") {
        auto t = xbase::Table::open(sklep_ / "HISTORIA.DBF", {false, false});
        ASSERT_TRUE(t.table);
        t.table->append_blank();
        t.table->set_text(t.table->field_or_throw("DATA"), data);
        t.table->set_text(t.table->field_or_throw("KASA"), "1");
        t.table->set_text(t.table->field_or_throw("PARAGON"), paragon);
        t.table->set_text(t.table->field_or_throw("KOD"), "12345");
        t.table->set_number(t.table->field_or_throw("ILOSC_ZW"), std::stod(zwrot));
        t.table->close();
    }

    std::vector<std::string> pola(const fs::path& dbf) {
        std::vector<std::string> out;
        auto t = xbase::Table::open(dbf, {true, true});
        if (!t.table) return out;
        for (const auto& f : t.table->fields()) out.push_back(f.name);
        return out;
    }
    std::uint32_t rekordy(const fs::path& dbf) {
        auto t = xbase::Table::open(dbf, {true, true});
        return t.table ? t.table->record_count() : 0;
    }
    static bool ma(const std::vector<std::string>& v, const char* n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    }

    // Submenu 2, item `pozycja`, for the chain's one shop (no chooser).
    void pozycja(int numer, const std::string& dalsze = "") {
        klawisze().parse(dalsze);
        wykonaj(podmenu(2), numer);
    }

    fs::path sklep_;
    std::map<std::string, sales::OperacjaSklepu> zachowane_;
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// What the operation finds open: the aliases and its date.
struct Stan {
    bool uruchomiona = false;
    std::string data;
    std::set<std::string> aliasy;
    bool rob_wylacznie = false;
    std::uint32_t rob_rekordy = 99;
};

sales::OperacjaSklepu zapisz_stan(Stan& s) {
    return [&s](const std::string& data) {
        s.uruchomiona = true;
        s.data = data;
        auto& wa = core::obszary();
        for (int i = 1; i < 64; ++i)
            if (wa.table(i)) s.aliasy.insert(wa.alias(i));
        if (xbase::Table* rob = wa.table("ROB")) {
            s.rob_wylacznie = !rob->shared();
            s.rob_rekordy = rob->record_count();
        }
        fs::remove(fs::path(core::rs().SCIEZKA) / "KONIEC.NIE");
    };
}

TEST_F(ZirezuSklep, TheDaySummaryOpensTheShopsTablesMakingTheMissingOnes) {
    linia("20260310", "   1");
    linia("20260309", "   2", "1.5");
    for (const char* t : {"PARAGONY", "DOBY_VAT", "STAN", "GODZINY", "DOBY", "ZWROTY", "NUMERY"}) {
        fs::remove(sklep_ / (std::string(t) + ".DBF"));
        fs::remove(sklep_ / (std::string(t) + ".CDX"));
    }
    // The operator's table of an earlier call, with a line left in it.
    {
        auto rob = xbase::Table::create(sklep_ / "ROB1.DBF", {{"NAZWA", 'C', 30, 0}});
        rob.table->append_blank();
        rob.table->close();
    }
    Stan s;
    operacja("11", zapisz_stan(s));
    pozycja(11, "{Enter}");  // the date dialogue: today
    EXPECT_TRUE(klawisze().empty()) << ekran();
    ASSERT_TRUE(s.uruchomiona) << ekran();
    EXPECT_EQ(s.data, "20260310");
    for (const char* a : {"STAN", "KASA", "DOBY_VAT", "BANKI", "ODBIORCA", "ROB", "KODY", "ZAPLATY", "NUMERY",
                          "FAKTURY", "MA1", "DOSTAWCA", "DOWODY", "HISTORIA", "GODZINY", "KASY", "DOBY", "XX1",
                          "OB1"})
        EXPECT_TRUE(s.aliasy.count(a)) << a;
    EXPECT_FALSE(s.aliasy.count("SPRZEDAZ")) << "closed again after its check";
    EXPECT_TRUE(s.rob_wylacznie);
    EXPECT_EQ(s.rob_rekordy, 0u) << "emptied at every call";
    // The operator's table has SPRZEDAZ's structure; no shared ROB.DBF.
    EXPECT_TRUE(ma(pola(sklep_ / "ROB1.DBF"), "JAKA_CENA"));
    EXPECT_FALSE(fs::exists(sklep_ / "ROB.DBF"));
    for (const char* t : {"PARAGONY", "DOBY_VAT", "STAN", "GODZINY", "DOBY", "NUMERY"})
        EXPECT_TRUE(fs::exists(sklep_ / (std::string(t) + ".DBF"))) << t;
    EXPECT_EQ(rekordy(sklep_ / "ZWROTY.DBF"), 1u) << "the history line with a return";
    EXPECT_EQ(core::obszary().table(1), nullptr) << "nothing stays open";
    EXPECT_FALSE(fs::exists(sklep_ / "KONIEC.NIE"));
}

TEST_F(ZirezuSklep, ADayWithoutReceiptsAndCodesNotBuiltRunNothing) {
    Stan s;
    operacja("11", zapisz_stan(s));
    linia("20260309", "   1");
    // Today has no receipt: nothing runs, no message; the day stays not closed.
    klawisze().parse("{Enter}");
    klawisze().then([&] { EXPECT_TRUE(widac("NIE WYKONANO")) << ekran(); });
    klawisze().parse("{Esc}");
    pozycja(11);
    EXPECT_FALSE(s.uruchomiona);
    EXPECT_TRUE(klawisze().empty()) << ekran();

    // A code whose routine has not joined says so, touching nothing.
    operacja("3", {});
    fs::remove(sklep_ / "STAN.DBF");
    klawisze().then([&] { EXPECT_TRUE(widac("Funkcja niedostępna")) << ekran(); });
    klawisze().parse("{wait 1}{Esc}");
    pozycja(3);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_FALSE(fs::exists(sklep_ / "STAN.DBF"));
}

TEST_F(ZirezuSklep, TheSameOperatorOnASecondStationIsRefused) {
    Stan s;
    operacja("11", zapisz_stan(s));
    linia("20260310", "   1");
    pozycja(11, "{Enter}");
    ASSERT_TRUE(s.uruchomiona) << ekran();

    // The first station is in the routine: it holds ROB1 exclusive.
    auto pierwsza = xbase::Table::open(sklep_ / "ROB1.DBF", {false, false});
    ASSERT_TRUE(pierwsza.table);
    s = {};
    klawisze().then([&] {
        EXPECT_TRUE(widac("JAN KOWALSKI")) << ekran();
        EXPECT_TRUE(widac("nie pracuj na kilku")) << ekran();
        EXPECT_TRUE(widac("stanowiskach jednocześnie !!")) << ekran();
    });
    klawisze().parse("{wait 1}{Esc}{Esc}");  // the message, then "NIE WYKONANO"
    wykonaj(podmenu(2), 11);
    EXPECT_FALSE(s.uruchomiona);
    EXPECT_TRUE(klawisze().empty()) << ekran();

    // Another operator works on.
    pierwsza.table->close();
    core::rs().OPERATOR = 2;
    pozycja(11, "{Enter}");
    EXPECT_TRUE(s.uruchomiona) << ekran();
    EXPECT_TRUE(fs::exists(sklep_ / "ROB2.DBF"));
}

// Tables of older structures, or copies an earlier version left, are made
// anew with their records and the operation runs in the same call.
TEST_F(ZirezuSklep, OlderTablesAreUpgradedAndTheOperationRunsInTheSameCall) {
    struct Przypadek {
        const char* nazwa;
        std::function<void(const fs::path&)> przygotuj;
        const char* tabela;  // its DBF afterwards
        const char* pole;    // a field it must have
        std::uint32_t rekordy;
    };
    auto stara = [](const fs::path& plik, std::vector<xbase::FieldSpec> p, int ile) {
        fs::remove(fs::path(plik).replace_extension(".DBF"));
        fs::remove(fs::path(plik).replace_extension(".CDX"));
        auto t = xbase::Table::create(plik, p);
        ASSERT_TRUE(t.table);
        for (int i = 0; i < ile; ++i) {
            t.table->append_blank();
            t.table->set_text(0, "20260301");
        }
        t.table->close();
    };
    const Przypadek przypadki[] = {
        {"DOBY without KWOTA_3",
         [&](const fs::path& k) {
             stara(k / "DOBY.DBF", {{"DATA", 'C', 8, 0}, {"PODSTAWA", 'C', 1, 0}, {"KASA_1", 'N', 9, 2}}, 2);
         },
         "DOBY", "KWOTA_3", 2},
        {"DOBY_VAT without NARZUT",
         [&](const fs::path& k) {
             stara(k / "DOBY_VAT.DBF", {{"DATA", 'C', 8, 0}, {"KASA", 'C', 2, 0}, {"KWOTA_3", 'N', 9, 2}}, 3);
         },
         "DOBY_VAT", "NARZUT", 3},
        {"DOBY_VAT.DB left by an earlier call",
         [&](const fs::path& k) {
             stara(k / "DOBY_VAT.DBF", {{"DATA", 'C', 8, 0}, {"KASA", 'C', 2, 0}}, 4);
             fs::rename(k / "DOBY_VAT.DBF", k / "DOBY_VAT.DB");
         },
         "DOBY_VAT", "KWOTA_3", 4},
        {"NUMERY without KW",
         [&](const fs::path& k) { stara(k / "NUMERY.DBF", {{"FAKTURA", 'N', 5, 0}}, 1); }, "NUMERY", "KW", 1},
        {"NUMERY_.DBF left by an earlier version",
         [&](const fs::path& k) {
             fs::remove(k / "NUMERY.DBF");
             stara(k / "NUMERY_.DBF", {{"FAKTURA", 'N', 5, 0}, {"KW", 'N', 5, 0}}, 1);
         },
         "NUMERY", "KORYGUJACA", 1},
        {"FAKTURY without POZA_VAT",
         [&](const fs::path& k) { stara(k / "FAKTURY.DBF", {{"CZY_V", 'C', 1, 0}, {"NUMER", 'C', 10, 0}}, 2); },
         "FAKTURY", "KWOTA_3", 2},
        {"SPRZEDAZ with a 5-character code",
         [&](const fs::path& k) {
             stara(k / "SPRZEDAZ.DBF", {{"NAZWA", 'C', 30, 0}, {"KOD", 'C', 5, 0}, {"ODBIORCA", 'N', 5, 0}}, 2);
         },
         "SPRZEDAZ", "RODZAJT", 2},
    };
    linia("20260310", "   1");
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        p.przygotuj(sklep_);
        Stan s;
        operacja("11", zapisz_stan(s));
        pozycja(11, "{Enter}");
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_TRUE(s.uruchomiona) << ekran();
        const fs::path dbf = sklep_ / (std::string(p.tabela) + ".DBF");
        EXPECT_TRUE(ma(pola(dbf), p.pole));
        EXPECT_EQ(rekordy(dbf), p.rekordy);
        EXPECT_FALSE(fs::exists(sklep_ / (std::string(p.tabela) + ".DB")));
        EXPECT_FALSE(fs::exists(sklep_ / "NUMERY_.DBF"));
        klawisze() = console::KeyScript{};
    }
    // SPRZEDAZ keeps the buyer number the invoices write, with the wider code.
    auto t = xbase::Table::open(sklep_ / "SPRZEDAZ.DBF", {true, true});
    ASSERT_TRUE(t.table);
    EXPECT_GE(t.table->field_index("ODBIORCA"), 0);
    EXPECT_EQ(t.table->fields()[t.table->field_index("KOD")].length, 13u);
}

TEST_F(ZirezuSklep, AMissingHistoryIndexIsWaitedForThenTheShopIndexingOffered) {
    Stan s;
    operacja("11", zapisz_stan(s));
    linia("20260310", "   1");
    fs::remove(sklep_ / "HISTORIA.CDX");
    // Declined: nothing runs.
    klawisze().then([&] { EXPECT_TRUE(widac("Indeksować dane sklepu  (T/N)?")) << ekran(); });
    klawisze().parse("{wait 1}n{Esc}");
    pozycja(11);
    EXPECT_FALSE(s.uruchomiona);
    EXPECT_TRUE(klawisze().empty()) << ekran();

    // Taken: the shop is indexed and the routine goes on.
    klawisze().parse("{wait 1}t{Enter}");
    wykonaj(podmenu(2), 11);
    EXPECT_TRUE(fs::exists(sklep_ / "HISTORIA.CDX"));
    EXPECT_TRUE(s.uruchomiona) << ekran();
}

}  // namespace
}  // namespace torva::zirezu::testing
