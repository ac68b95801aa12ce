// Submenu 2's item 11 over the shops: the shop sales routine's end of day of
// each shop, the day posted where it goes through and the shop whose end of
// day stopped listed as not done.
#include "tests/programs/zirezu_shop_fixture.h"

#include "core/decimal.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"
#include "sys/clock.h"
#include "xbase/table.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using Rekord = std::map<std::string, std::string>;

// Two shops made by the program's own first start, register 1 in each, an
// operator logged in at station TEST1.
class ZirezuZakonczenieDnia : public ZirezuSklepTest {
protected:
    void SetUp() override {
        ZirezuSklepTest::SetUp();
        zaloz_sklepy({{1, "SKLEP PIERWSZY"}, {2, "SKLEP DRUGI"}}, {0, 1});
        std::ofstream("LPT.OUT");
        core::rs().DRUKARKA_PORT = "LPT.OUT";
        // Register 1 configured in each shop's KONFIG.
        for (const char* s : {"S_1", "S_2"}) {
            std::vector<xbase::FieldSpec> pola{{"TEL", 'C', 12, 0}};
            for (const char* k : {"K_1", "K_2", "K_3", "K_4", "K_5"}) pola.push_back({k, 'C', 1, 0});
            auto t = xbase::Table::create(dir_ / s / "KONFIG.DBF", pola);
            t.table->append_blank();
            t.table->set_text(t.table->field_index("K_1"), "1");
            t.table->close();
        }
    }
    void dopisz(const fs::path& dbf, const Rekord& r) {
        auto t = xbase::Table::open(dbf, {false, false});
        ASSERT_TRUE(t.table) << dbf;
        t.table->append_blank();
        for (const auto& [pole, wartosc] : r) {
            const int f = t.table->field_or_throw(pole);
            if (t.table->fields()[f].type == 'N') core::Decimal::parse(wartosc)->to_field(*t.table, f);
            else t.table->set_text(f, wartosc);
        }
        t.table->close();
    }
    std::vector<Rekord> rekordy(const fs::path& dbf) {
        std::vector<Rekord> w;
        auto t = xbase::Table::open(dbf, {true, true});
        if (!t.table) return w;
        for (std::uint32_t i = 1; i <= t.table->record_count(); ++i) {
            t.table->go(i);
            Rekord m;
            for (int f = 0; f < t.table->field_count(); ++f) m[t.table->fields()[f].name] = core::ALLTRIM(t.table->text(f));
            w.push_back(std::move(m));
        }
        return w;
    }
    sys::FrozenClock zegar_{{{2026, 3, 10}, 20, 0, 0, 0}};
};

TEST_F(ZirezuZakonczenieDnia, ItemElevenOverTwoShopsListsOnlyTheShopThatFailed) {
    // Shop 1 sold a goods item it has a card for; shop 2 a code without one.
    dopisz(dir_ / "S_1" / "MA1.DBF", {{"KOD", "    1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "CHLEB"},
                                      {"VAT", "5"}, {"ILOSCK2", "10"}, {"CENA_Z", "2.00"}});
    dopisz(dir_ / "S_1" / "HISTORIA.DBF", {{"KASA", "1"}, {"DATA", "20260310"}, {"GODZINA", "0830"},
                                           {"PARAGON", "   1"}, {"POZYCJA", "1"}, {"KOD", "5900000000011"},
                                           {"ILOSC", "2"}, {"CENA", "3.50"}, {"WARTOSC", "7.00"}, {"VAT", "5"}});
    dopisz(dir_ / "S_2" / "HISTORIA.DBF", {{"KASA", "1"}, {"DATA", "20260310"}, {"GODZINA", "0900"},
                                           {"PARAGON", "   1"}, {"POZYCJA", "1"}, {"KOD", "2000000000000"},
                                           {"ILOSC", "1"}, {"CENA", "4.00"}, {"WARTOSC", "4.00"}, {"VAT", "23"}});
    bool brak_karty = false, lista = false, zamkniety = false;
    session_->backend().on_present([&](const console::Screen&) {
        brak_karty = brak_karty || (widac("BRAK KARTOTEKI DLA TOWARU") && widac("KOD: 2000000000000"));
        zamkniety = zamkniety || (widac("Zamknięto dzień 2026.03.10 w sklepie SKLEP PIERWSZY") &&
                                  widac("Zestawienie sprzedaży dnia przekazane do wydruku"));
    });
    // All shops, today's date for the first (the printout goes to the port
    // and drops the keys typed ahead, so the next ones wait); shop 2's stop
    // is said; then the list of the shops not done, and the chooser again.
    klawisze()
        .parse("{Ctrl+F2}{Enter}{wait 500}{Enter}")
        .then([&] { lista = widac("NIE WYKONANO") && widac("SKLEP DRUGI") && !widac("SKLEP PIERWSZY"); })
        .parse("{Enter}{Esc}");
    wykonaj(podmenu(2), 11);
    EXPECT_TRUE(brak_karty) << ekran();
    EXPECT_TRUE(zamkniety) << "the closing lines of the shop whose day closed and whose summary printed";
    EXPECT_TRUE(lista) << ekran();
    EXPECT_FALSE(widac("NIE WYKONANO")) << "the list gone with its key\n" << ekran();
    EXPECT_TRUE(klawisze().empty()) << ekran();

    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "KONIEC.NIE"));
    EXPECT_TRUE(fs::exists(dir_ / "S_2" / "KONIEC.NIE"));
    // Shop 1's day is posted: its sales row, the card's stock, the day.
    std::vector<Rekord> sprzedaz;
    for (auto& r : rekordy(dir_ / "S_1" / "OB1.DBF"))
        if (r["TRESC"] == "VEDUV") sprzedaz.push_back(r);
    ASSERT_EQ(sprzedaz.size(), 1u);
    EXPECT_EQ(sprzedaz[0]["ILOSC"], "2.000");
    EXPECT_EQ(sprzedaz[0]["CENA_D"], "3.50");
    EXPECT_EQ(rekordy(dir_ / "S_1" / "MA1.DBF").at(0)["ILOSCK2"], "8.000");
    auto doby = rekordy(dir_ / "S_1" / "DOBY.DBF");
    ASSERT_EQ(doby.size(), 1u);
    EXPECT_EQ(doby[0]["KASA_1"], "7.00");
    EXPECT_EQ(doby[0]["KWOTA_3"], "7.00");
    // Shop 2 posted nothing.
    for (auto& r : rekordy(dir_ / "S_2" / "OB2.DBF")) EXPECT_NE(r["TRESC"], "VEDUV");
    EXPECT_EQ(core::obszary().table(1), nullptr) << "nothing stays open";
}

}  // namespace
}  // namespace torva::zirezu::testing
