// Values the indexing works out for fields it has just added.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "store/creator.h"
#include "store/derived_values.h"
#include "sys/mazovia.h"

namespace torva::store {
namespace {

using namespace torva::text::literals;

// Gives each use its own directory under the gtest temp dir, named by process id and a counter so
// separate processes and repeated fixtures never share one. The directory is emptied on entry and
// removed on exit.
struct Shop4 {
    std::filesystem::path dir;
    Shop4() {
        static std::atomic<int> n{0};
        dir = std::filesystem::path(::testing::TempDir()) /
              ("store_derived_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(dir);
    }
    ~Shop4() { std::filesystem::remove_all(dir); }
    // Creates the named shop table for shop 4 with an empty chain and opens it exclusively. The
    // file is found through table_file with the same shop number, because the created name may
    // depend on it.
    std::unique_ptr<xbase::Table> table(const char* name) {
        const TableSpec& spec = *find_table(Home::Shop, name);
        create_table(dir, spec, {}, {4}, "SKL04");
        auto t = xbase::Table::open(table_file(dir, spec, 4), {false, false});
        EXPECT_EQ(t.status, sys::OpenStatus::Ok) << name;
        return std::move(t.table);
    }
};

// Appends one record, sets numbers through set_scaled and texts as given, then commits so the
// routine under test reads it.
void add(xbase::Table& t, std::initializer_list<std::pair<const char*, std::int64_t>> numbers,
         std::initializer_list<std::pair<const char*, const char*>> texts = {}) {
    t.append_blank();
    for (auto [f, v] : numbers) t.set_scaled(t.field_or_throw(f), v);
    for (auto [f, v] : texts) t.set_text(t.field_or_throw(f), v);
    t.commit();
}

// Moves to record n and returns one of its scaled numeric fields.
std::int64_t at(xbase::Table& t, std::uint32_t n, const char* f) {
    t.go(n);
    return t.scaled(t.field_or_throw(f));
}

TEST(StoreDerivedValues, DayTotalsOnlyWhenTheFirstDayHasNone) {
    Shop4 shop;
    auto g = shop.table("GODZINY");
    // The first day's hours sum to 100 + 250 = 350 and its client counts to 3 + 4 = 7, the totals
    // expected below.
    add(*g, {{"GODZINA_0", 100}, {"GODZINA_23", 250}, {"KLIENCI_8", 3}, {"KLIENCI_9", 4}}, {{"DATA", "20261201"}});
    // The second day already holds totals 5 and 1, yet they are expected to be recomputed from its
    // hours, giving 999 and 0. Whether to fill depends on the first record alone.
    add(*g, {{"GODZINA_12", 999}, {"GODZINA_24", 5}, {"KLIENCI_24", 1}}, {{"DATA", "20261202"}});
    EXPECT_TRUE(fill_day_totals(*g));
    EXPECT_EQ(at(*g, 1, "GODZINA_24"), 350);
    EXPECT_EQ(at(*g, 1, "KLIENCI_24"), 7);
    EXPECT_EQ(at(*g, 2, "GODZINA_24"), 999);  // every record, once the first is empty
    EXPECT_EQ(at(*g, 2, "KLIENCI_24"), 0);
    // The first day has its total now: nothing more is touched.
    g->go(2);
    // Record 2's total is set to 1 only to show that it survives the second call. That call
    // returns false because record 1 now has its total.
    g->set_scaled(g->field_or_throw("GODZINA_24"), 1);
    g->commit();
    EXPECT_FALSE(fill_day_totals(*g));
    EXPECT_EQ(at(*g, 2, "GODZINA_24"), 1);
}

TEST(StoreDerivedValues, PurchaseValueAndVatOfEachDay) {
    Shop4 shop;
    auto g = shop.table("GODZINY");
    auto doby = shop.table("DOBY");
    auto ob = shop.table("OB{n}");
    for (const char* d : {"20261201", "20261202", "20261203"}) add(*g, {}, {{"DATA", d}});
    // The day's VAT is expected to be the sum of the four VAT fields of its first DOBY record, 100
    // + 1 + 20 + 3 = 124. KWOTA_22 does not enter it.
    add(*doby, {{"VAT_22", 100}, {"VAT_17", 1}, {"VAT_7", 20}, {"VAT_3", 3}, {"KWOTA_22", 5000}}, {{"DATA", "20261201"}});
    add(*doby, {{"VAT_22", 7}}, {{"DATA", "20261201"}});  // a second record of the day is not the one
    // ILOSC in thousandths, prices in grosze.
    add(*ob, {{"ILOSC", 1500}, {"CENA_Z", 333}, {"CENA_D", 400}}, {{"DATA", "20261201"}, {"TRESC", "VEDUV"}});
    add(*ob, {{"ILOSC", 1000}, {"CENA_Z", 400}, {"CENA_D", 400}}, {{"DATA", "20261201"}, {"TRESC", "VEDUV"}});
    add(*ob, {{"ILOSC", 2000}, {"CENA_Z", 100}, {"CENA_D", 150}}, {{"DATA", "20261201"}, {"TRESC", "HURT1"}});
    // A return and an equal sale on the second day, so its purchase sum comes to -1 × 2.50 + 1 ×
    // 2.50 = 0.
    add(*ob, {{"ILOSC", -1000}, {"CENA_Z", 250}, {"CENA_D", 300}}, {{"DATA", "20261202"}, {"TRESC", "VEDUV"}});
    add(*ob, {{"ILOSC", 1000}, {"CENA_Z", 250}, {"CENA_D", 300}}, {{"DATA", "20261202"}, {"TRESC", "VEDUV"}});
    fill_purchase_values(*g, *doby, *ob);
    EXPECT_EQ(at(*g, 1, "VAT"), 124);
    EXPECT_EQ(at(*g, 1, "ZAKUP"), 500);  // 1.5 x 3.33 = 4.995 -> 5.00; equal prices and other counterparts left out
    EXPECT_EQ(at(*g, 2, "VAT"), 0);
    EXPECT_EQ(at(*g, 2, "ZAKUP"), 0);    // the sum is zero: not written
    EXPECT_EQ(at(*g, 3, "ZAKUP"), 0);
}

TEST(StoreDerivedValues, CardSalesPerDay) {
    Shop4 shop;
    auto g = shop.table("GODZINY");
    auto cards = shop.table("KARTY_NR");
    for (const char* d : {"20261201", "20261202"}) add(*g, {}, {{"DATA", d}});
    add(*cards, {{"WARTOSC", 1000}}, {{"DATA", "20261201"}});
    add(*cards, {{"WARTOSC", 250}}, {{"DATA", "20261201"}});
    // A card sale on a day that GODZINY lacks must not be counted on any other day.
    add(*cards, {{"WARTOSC", 5}}, {{"DATA", "20261130"}});
    fill_card_sales(*g, *cards);
    EXPECT_EQ(at(*g, 1, "KARTY"), 1250);
    EXPECT_EQ(at(*g, 1, "ILE_KART"), 2);
    EXPECT_EQ(at(*g, 2, "ILE_KART"), 0);
}

TEST(StoreDerivedValues, StocktakingLineNumbers) {
    Shop4 shop;
    auto ob = shop.table("OB{n}");
    struct Case {
        std::string ro, lp, expected;
    } cases[] = {{"s", std::string(1, '\x01'), "0001"}, {"s", std::string(1, '\x19'), "0025"},
                 {"s", std::string(1, '\x1A'), "\x1A"},  {"S", std::string(1, '\x05'), "\x05"},
                 {"p", std::string(1, '\x05'), "\x05"},  {"s", "0007", "0007"},
                 {"s", std::string("\x03") + "1", std::string("\x03") + "1"}};
    // Each case sets RO and LP of one record. Only a single raw byte in a lower-case "s" record is
    // expected to become a four-digit decimal, 0x19 giving 0025. Upper-case S, p, values already
    // in digits, the byte 0x1A and two-byte values are kept as they are.
    for (const Case& c : cases) add(*ob, {}, {{"RO", c.ro.c_str()}, {"LP", c.lp.c_str()}});
    renumber_stocktaking_lines(*ob);
    std::uint32_t n = 0;
    for (const Case& c : cases) {
        ob->go(++n);
        std::string lp = ob->text(ob->field_or_throw("LP"));
        lp.erase(lp.find_last_not_of(' ') + 1);
        EXPECT_EQ(lp, c.expected) << "record " << n;
    }
}

TEST(StoreDerivedValues, BuyerSearchTextPointsAndFilledTables) {
    Shop4 shop;
    auto buyers = shop.table("ODBIORCA");
    buyers->close();
    // The indexing has just added POSZUKAJ.
    auto t = xbase::Table::create(shop.dir / "ODB.DBF",
                                  {{"NAZWA", 'C', 4}, {"ADRES", 'C', 6}, {"POSZUKAJ", 'C', 10}});
    // NAZWA is four wide, so "Ala" pads to "ALA " and ADRES follows directly, filling all ten
    // places of POSZUKAJ. The address goes through the _mz literal so its letters are in the
    // table's encoding.
    const std::string address("Łódź x"_mz);
    add(*t.table, {}, {{"NAZWA", "Ala"}, {"ADRES", address.c_str()}});
    fill_buyer_search_text(*t.table);
    t.table->go(1);
    EXPECT_EQ(t.table->text(2), "ALA " + std::string("ŁÓDŹ X"_mz)) << "Polish letters upper-cased too";

    auto pkt = xbase::Table::create(shop.dir / "KONF_PKT.DBF", {{"WARTOSC", 'N', 5}, {"ILOSC_MIN", 'N', 5}});
    add(*pkt.table, {{"WARTOSC", 50}});
    // ILOSC_MIN is expected to take the same record's WARTOSC, 50.
    set_points_for_minimum(*pkt.table);
    EXPECT_EQ(at(*pkt.table, 1, "ILOSC_MIN"), 50);

    auto numery = shop.table("NUMERY");
    // fill_if_empty writes only into an empty table, so the second call returns false and NUMERY
    // keeps its one record. A DOSTAWCA made by hand with two fields receives the root spec's four
    // records.
    EXPECT_TRUE(fill_if_empty(*numery, *find_table(Home::Shop, "NUMERY")));
    EXPECT_FALSE(fill_if_empty(*numery, *find_table(Home::Shop, "NUMERY")));
    EXPECT_EQ(numery->record_count(), 1u);
    auto dostawca = xbase::Table::create(shop.dir / "DOSTAWCA.DBF", {{"SKROT", 'C', 5}, {"NAZWA", 'C', 20}});
    EXPECT_TRUE(fill_if_empty(*dostawca.table, *find_table(Home::Root, "DOSTAWCA")));
    EXPECT_EQ(dostawca.table->record_count(), 4u);
}

}  // namespace
}  // namespace torva::store
