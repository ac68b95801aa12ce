// Register sales as ZIREZU reaches them outside the read-back: the start
// gives every shop without a computer its record of the 2019 VAT letters,
// and main item 10 trims a readout file only where the import has read it
// to its end.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "programs/zirezu/startup.h"
#include "sales/readout_marker.h"
#include "sales/vat_2019.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace torva::zirezu::testing {
namespace {

class ZirezuSprzedaz : public ZirezuTest {};

// An ELZAB receipt line dated `dni` days before today.
std::string linia(int paragon, int dni) {
    const std::string d = sys::today().plus_days(-dni).text();
    return "$0\t" + std::to_string(paragon) + "\t1\t1\t0\t101\t1\t250\t" + d.substr(2, 2) + "-" + d.substr(4, 2) + "-" +
           d.substr(6, 2) + "\t10:00\t1\t\t\t250";
}

TEST_F(ZirezuSprzedaz, TheStartRecordsTheVatLettersAndItemTenTrimsWhatTheImportRead) {
    instalacja({{1, "SKLEP PIERWSZY"}});
    std::ofstream("NARZEDZIA_KAS.QL");
    std::ofstream("PLIKI_INSTALACJI.QL");
    klawisze().parse("{Enter}" + nowy_sklep());
    ASSERT_EQ(uruchom_program(), 0);

    // The new shop's letters changed at the end of 2019-07-31.
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "ZM_VAT.DBF", {.shared = true, .read_only = true}).table;
        ASSERT_TRUE(t);
        ASSERT_EQ(t->record_count(), 1u);
        t->go(1);
        EXPECT_EQ(t->text(0), "20190731");
        EXPECT_EQ(t->text(1), "23:59");
    }

    // Register 1's file read to its end; register 2 has a line the import has not read.
    const auto odczyty = dir_ / "S_1" / "ODCZYTY";
    const std::vector<std::string> linie = {linia(1, 40), linia(2, 35), linia(3, 2), linia(4, 1)};
    auto zapisz = [&](const char* plik, const std::string& ostatnia) {
        std::ofstream f(odczyty / plik, std::ios::binary);
        for (auto& l : linie) f << l << "\r\n";
        sales::zapisz_znacznik(odczyty / plik, {ostatnia, 0});
    };
    zapisz("Z_KASY.1", linie.back());
    zapisz("Z_KASY.2", linie[2]);

    operator_();
    core::RunState::reset();
    klawisze().parse("{Enter}{Enter}zep71{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}"
                     "{Enter}n{wait 10}n{Esc}n");
    EXPECT_EQ(uruchom_program(), 0);

    auto czytaj = [&](const char* plik) {
        std::ifstream f(odczyty / plik, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    EXPECT_EQ(czytaj("Z_KASY.1"), linie[2] + "\r\n" + linie[3] + "\r\n\r\n");
    EXPECT_EQ(czytaj("Z_KASY.2"), linie[0] + "\r\n" + linie[1] + "\r\n" + linie[2] + "\r\n" + linie[3] + "\r\n");
}

TEST_F(ZirezuSprzedaz, BeforeTheVatLetterChange) {
    core::rs().LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
    core::zbuduj_tab_s();
    std::filesystem::create_directories("S_1");
    core::ZMIENNE(1);
    EXPECT_FALSE(sales::PRZED_ZMIANA_VAT_2019("20190101")) << "no ZM_VAT: never before";
    ASSERT_TRUE(sales::NOWE_STAWKI_2019());
    EXPECT_TRUE(core::rs().ZMIANA_VAT_2019);
    struct Przypadek {
        const char* data;
        bool przed;
    } przypadki[] = {{"20190730", true}, {"20190731", true}, {"20190801", false}, {"20240101", false}};
    for (auto& p : przypadki) EXPECT_EQ(sales::PRZED_ZMIANA_VAT_2019(p.data), p.przed) << p.data;

    // A change logged in the morning: its own day is after it.
    {
        auto t = xbase::Table::open(dir_ / "S_1" / "ZM_VAT.DBF", {.shared = false}).table;
        t->go(1);
        t->set_text(1, "11:59");
        t->close();
    }
    EXPECT_FALSE(sales::PRZED_ZMIANA_VAT_2019("20190731"));
    EXPECT_TRUE(sales::PRZED_ZMIANA_VAT_2019("20190730"));
    // Made once: an existing table is left as it is.
    ASSERT_TRUE(sales::NOWE_STAWKI_2019());
    EXPECT_FALSE(sales::PRZED_ZMIANA_VAT_2019("20190731"));
}

}  // namespace
}  // namespace torva::zirezu::testing
