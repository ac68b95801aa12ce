// The sheet register's rules that a table of cases shows best: the lock
// date of the sheets, a corrected quantity's move on the goods card, the
// control-strip positions and the letters of a typed code.
#include "stock/stocktaking_sheets.h"

#include "tests/stock/shop_fixture.h"

namespace torva::stock::testing {
namespace {

using core::Decimal;

class Arkusze : public ShopTest {};

// The newest "VEDUV" document before 2008-06-30 locks 80 days back, from
// that day on 21 days back; without one the lock date is 2000-01-01.
TEST_F(Arkusze, TheLockDate) {
    struct Przypadek {
        const char* nazwa;
        std::vector<std::pair<const char*, const char*>> dokumenty;  // counterpart, date
        const char* blokada;
    };
    const Przypadek przypadki[] = {
        {"no sales document", {{"DOST1", "20240301"}}, "20000101"},
        {"the day before 2008-06-30: 80 days", {{"VEDUV", "20080629"}}, "20080410"},
        {"2008-06-30: 21 days", {{"VEDUV", "20080630"}}, "20080609"},
        {"the newest counts", {{"VEDUV", "20240322"}, {"VEDUV", "20080101"}, {"DOST1", "20250101"}}, "20240301"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        core::nowe_obszary();
        std::filesystem::remove_all(dir_ / "S_1");
        auto& d = otworz(store::Home::Shop, "DOWODY");
        for (auto [k, data] : p.dokumenty) dopisz(d, {{"KONTRAHENT", k}, {"DATA", data}, {"RO", "r"}});
        EXPECT_EQ(data_blokady(), p.blokada);
    }
}

// A sheet line's quantity corrected from 5 to 8 (a rise of 3) on the card:
// rows after the stocktaking date move the book stock (a receipt up, other
// kinds down), a count on the date both counted quantity and book stock,
// anything earlier the previous period's book stock.
TEST_F(Arkusze, ACorrectedQuantityOnTheCard) {
    struct Przypadek {
        const char* nazwa;
        const char* data;
        char ro;
        const char* p2;  // ILOSCP2, ILOSCK2, ILOSCK1 after (each 10 before)
        const char* k2;
        const char* k1;
    };
    const Przypadek przypadki[] = {
        {"receipt after DATAR", "20240316", 'p', "10.000", "13.000", "10.000"},
        {"receipt after DATAR, upper case", "20240316", 'P', "10.000", "13.000", "10.000"},
        {"sale after DATAR", "20240316", 'r', "10.000", "7.000", "10.000"},
        {"count after DATAR", "20240316", 's', "10.000", "7.000", "10.000"},
        {"count on DATAR", "20240315", 's', "13.000", "13.000", "10.000"},
        {"count on DATAR, upper case", "20240315", 'S', "13.000", "13.000", "10.000"},
        {"receipt on DATAR", "20240315", 'p', "10.000", "10.000", "13.000"},
        {"row before DATAR", "20240101", 's', "10.000", "10.000", "13.000"},
    };
    auto& ma = otworz(store::Home::Shop, "MA{n}");
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        auto rek = dopisz(ma, {{"KOD", "1"}, {"ILOSCP2", "10"}, {"ILOSCK2", "10"}, {"ILOSCK1", "10"}});
        ma.go(rek);
        core::obszary().select("MA1");
        ASSERT_TRUE(core::CHRON_REK(1));
        ruch_karty(p.data, p.ro, "20240315", Decimal(5000, 3), Decimal(8000, 3));
        core::ODBLOK("MA1");
        EXPECT_EQ(liczba(ma, rek, "ILOSCP2").text(), p.p2);
        EXPECT_EQ(liczba(ma, rek, "ILOSCK2").text(), p.k2);
        EXPECT_EQ(liczba(ma, rek, "ILOSCK1").text(), p.k1);
    }
}

TEST_F(Arkusze, PositionsAndLetters) {
    std::vector<LiniaSpisu> linie(3);
    linie[0].pozycja = 1;
    linie[1].pozycja = 7;
    linie[2].pozycja = 25;
    struct Przypadek {
        int pozycja, indeks;
        bool dobra;
        const char* komunikat;
    };
    const Przypadek przypadki[] = {
        {0, -1, false, "1 - 25"}, {26, -1, false, "1 - 25"}, {7, -1, false, "JEST WYKORZYSTANY"},
        {7, 1, true, ""},         {2, -1, true, ""},         {25, 0, false, "JEST WYKORZYSTANY"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::to_string(p.pozycja) + "@" + std::to_string(p.indeks));
        bool widac_komunikat = !*p.komunikat;
        if (*p.komunikat) klawisze().then([&] { widac_komunikat = widac(p.komunikat); }).parse("{Enter}");
        EXPECT_EQ(NR_POZYCJI(p.pozycja, p.indeks, linie), p.dobra);
        EXPECT_TRUE(widac_komunikat) << ekran();
    }
    EXPECT_EQ(brakujace_pozycje(linie).size(), 22u);
    std::vector<LiniaSpisu> prawie(24);
    for (int i = 0; i < 24; ++i) prawie[static_cast<std::size_t>(i)].pozycja = i + 1;
    EXPECT_EQ(brakujace_pozycje(prawie), std::vector<int>{25});
    prawie.push_back({});
    prawie.back().pozycja = 25;
    EXPECT_TRUE(brakujace_pozycje(prawie).empty());
    EXPECT_TRUE(brakujace_pozycje({}).empty());
    for (auto [t, litera] : {std::pair{"5900000000015", false}, {"12A", true}, {"", false}, {" 12 ", false}})
        EXPECT_EQ(LITERA(t), litera) << t;
}

}  // namespace
}  // namespace torva::stock::testing
