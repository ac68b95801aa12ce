// The collector files: the goods base and crew file as the transfer
// programs send them, the vendor tools' settings byte for byte, the
// collector file read line by line and by column, the archive names.
#include "tests/stock/shop_fixture.h"

#include "sim/collector_sheet.h"
#include "core/text_helpers.h"
#include "stock/collector_files.h"
#include "sys/mazovia.h"
#include "tests/core/file_contents.h"

#include <fstream>

namespace torva::stock::testing {
namespace {

using namespace text::literals;
namespace fs = std::filesystem;

class PlikiKolektora : public ShopTest {};

TEST(DopiszZero, OnlyTwelveCharactersAfterTrimmingGetTheZero) {
    struct {
        const char* kod;
        const char* wynik;
    } const przypadki[] = {
        {"590000000001", "0590000000001"},
        {" 590000000001  ", "0590000000001"},
        {"5900000000017", "5900000000017"},
        {"59000000001", "59000000001"},
        {"", ""},
    };
    for (const auto& p : przypadki) EXPECT_EQ(DOPISZ_ZERO(p.kod), p.wynik) << p.kod;
}

// Cards in the goods-code order; a 12-digit barcode with its "0"; a short
// own barcode gives its own line only; extra barcodes of 8 characters and
// more follow the card; "," and "\" become blanks, Polish letters plain;
// prices left-aligned and padded to 9; a card without a code is left out.
TEST_F(PlikiKolektora, TheGoodsBaseIsWrittenAsTheTransferProgramsSendIt) {
    auto& ma = otworz(store::Home::Shop, "MA{n}");
    dopisz(ma, {{"KOD", "   20"}, {"KOD_KASA", "590000000001"}, {"NAZWA", std::string("ŻÓŁW, MAŁY\\ZIELONY I DŁUGI"_mz)},
                {"CENA_D", "3.5"}});
    dopisz(ma, {{"KOD", "    7"}, {"KOD_KASA", "123"}, {"NAZWA", "GUMA"}, {"CENA_D", "123456.78"}});
    dopisz(ma, {{"KOD", "     "}, {"KOD_KASA", "5900000000099"}, {"NAZWA", "BEZ KODU"}, {"CENA_D", "1"}});
    auto& ko = otworz(store::Home::Shop, "KODY");
    dopisz(ko, {{"KOD_Z", "   20"}, {"KOD_K", "5901111111111"}});
    dopisz(ko, {{"KOD_Z", "   20"}, {"KOD_K", "1234567"}});
    dopisz(ko, {{"KOD_Z", "   20"}, {"KOD_K", "12345678"}});
    dopisz(ko, {{"KOD_Z", "    7"}, {"KOD_K", "5902222222222"}});
    ZrodloBazy z{ma, "KO1", &ko, true, {}};
    ASSERT_TRUE(zapisz_baze_towarowa(dir_ / "BAZA.TXT", z));
    EXPECT_EQ(core::testing::contents(dir_ / "BAZA.TXT"),
              "123,    7,GUMA                ,123456.78\r\n"
              "0590000000001,   20,ZOLW  MALY ZIELONY I,3.50     \r\n"
              "5901111111111,   20,ZOLW  MALY ZIELONY I,3.50     \r\n"
              "12345678,   20,ZOLW  MALY ZIELONY I,3.50     \r\n");

    // The price labels' base keeps the "\".
    z.bez_ukosnikow = false;
    ASSERT_TRUE(zapisz_baze_towarowa(dir_ / "BAZA.TXT", z));
    EXPECT_NE(core::testing::contents(dir_ / "BAZA.TXT").find("ZOLW  MALY\\ZIELONY I"), std::string::npos);

    EXPECT_FALSE(zapisz_baze_towarowa(dir_ / "BRAK" / "BAZA.TXT", z));
}

// A base of more cards than one hold of the index's read lock covers,
// appended against the code order: every card once, in the code order,
// across the runs.
TEST_F(PlikiKolektora, ALongGoodsBaseListsEveryCardOnceInTheCodeOrder) {
    constexpr int kKart = 2600;
    auto& ma = otworz(store::Home::Shop, "MA{n}");
    ASSERT_EQ(ma.lock_file(), xbase::LockStatus::Ok);
    for (int i = kKart; i >= 1; --i) {
        ASSERT_EQ(ma.append_blank(), xbase::LockStatus::Ok);
        ustaw(ma, "KOD", core::pad_left(std::to_string(i), 5));
        ustaw(ma, "KOD_KASA", std::to_string(5900000000000LL + i));
        ustaw(ma, "NAZWA", "T" + std::to_string(i));
        ustaw(ma, "CENA_D", "1");
    }
    ma.unlock_all();
    ZrodloBazy z{ma, "KO1", nullptr, true, {}};
    ASSERT_TRUE(zapisz_baze_towarowa(dir_ / "BAZA.TXT", z));
    std::string oczekiwany;
    for (int i = 1; i <= kKart; ++i)
        oczekiwany += std::to_string(5900000000000LL + i) + "," + core::pad_left(std::to_string(i), 5) + "," +
                      core::pad_right("T" + std::to_string(i), 20) + ",1.00     \r\n";
    EXPECT_EQ(core::testing::contents(dir_ / "BAZA.TXT"), oczekiwany);
}

TEST(PlikZespolow, OneLinePerCrewInPlainLettersAndFixedWidths) {
    const std::string w = plik_zespolow("SKLEP, \"POD LIPĄ\""_mz, "FIRMA ŁÓDŹ"_mz, "2026.12.13", 3,
                                        {{"KOWALSKA"_mz.data(), "ŻAK"_mz.data()}, {"NOWAK", ""}});
    const std::string sklep = core::pad_right("SKLEP \"POD LIPA\"", 40) + "," + core::pad_right("FIRMA LODZ", 40) + "," +
                              core::pad_right("2026.12.13", 20) + ",";
    EXPECT_EQ(w, sklep + core::pad_right("KOWALSKA", 20) + "," + core::pad_right("ZAK", 20) + "," +
                     core::pad_right("3/1", 13) + "\r\n" + sklep + core::pad_right("NOWAK", 20) + "," +
                     std::string(20, ' ') + "," + core::pad_right("3/2", 13) + "\r\n");
    EXPECT_EQ(plik_zespolow(std::string(50, 'X'), "", "", 1, {{}}).substr(0, 41), std::string(40, 'X') + ",");
}

TEST(UstawieniaNarzedzi, TheVendorToolsSettingsByteForByte) {
    EXPECT_EQ(dbf_send_ini(sciezka_narzedzi("S_1/BAZA.TXT"), 2),
              "\r\nS_1\\BAZA.TXT\r\n50\r\n1\r\n13\r\n15\r\n5\r\n2\r\n2\r\n0\r\n");
    EXPECT_EQ(read_232_ini(sciezka_narzedzi("S_1/KOLEKTOR.RUX"), 4),
              "\r\nS_1\\KOLEKTOR.RUX\r\n4\r\n4\r\n1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n0\r\n");
}

TEST_F(PlikiKolektora, TheNumberOfCollectorsDefaultsToOne) {
    const fs::path p = dir_ / "ILE_RUX.QL";
    EXPECT_EQ(ile_kolektorow(p), 1);
    zapisz_ile_kolektorow(p, 7);
    EXPECT_EQ(core::testing::contents(p), "7");
    EXPECT_EQ(ile_kolektorow(p), 7);
    std::ofstream(p, std::ios::trunc) << "0";
    EXPECT_EQ(ile_kolektorow(p), 1);
}

// PELDAR's file (108 characters, CR LF) and the line link's (the data's
// terminator byte kept: 109 + CR LF) give the same lines by column; short
// lines read blanks past their end; blank lines are dropped.
TEST(LinieKolektora, ReadLineByLineUpToCrLfAndByColumn) {
    auto strona = sim::sample_sheet(3, 42, '5', '2');
    std::string link;
    for (const auto& l : strona) link += l + std::string(1, '\0') + "\r\n";
    const auto a = linie_kolektora(sim::sheet_file(strona));
    const auto b = linie_kolektora(link + "\r\n   \r\n");
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(b[i].size(), 109u);
        const auto pa = pola_kolektora(a[i]), pb = pola_kolektora(b[i]);
        EXPECT_EQ(pa.kod, pb.kod);
        EXPECT_EQ(pa.ilosc, pb.ilosc);
        EXPECT_EQ(pa.arkusz, " 42");
        EXPECT_EQ(pb.arkusz, " 42");
        EXPECT_EQ(pb.terminal, '5');
        EXPECT_EQ(pb.zespol, '2');
        EXPECT_EQ(data_kolektora(pb.data), "20261213");
    }
    EXPECT_EQ(pola_kolektora(a[1]).kod, "00002");
    EXPECT_EQ(core::ALLTRIM(pola_kolektora(a[1]).ilosc), "2.500");
    EXPECT_EQ(core::ALLTRIM(pola_kolektora(a[1]).cena), "3.98");
    // A last line without CR LF counts; an older collector's short line with
    // its terminator reads blanks at the sheet number.
    const auto c = linie_kolektora("ABC\r\n" + std::string(95, 'x') + std::string(1, '\0'));
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(kolumny(c[1], 95, 97), "x  ");
    EXPECT_EQ(kolumny(c[1], 101, 103), "   ");
}

TEST(DataKolektora, BothDateFormsAndNothingElse) {
    struct {
        const char* tekst;
        const char* wynik;
    } const przypadki[] = {
        {"13.12.2026", "20261213"}, {"2026/12/13", "20261213"}, {"2026.12.13", "20261213"},
        {"          ", ""},         {"32.12.2026", ""},         {"13.13.2026", ""},
        {"13.12.20", ""},
    };
    for (const auto& p : przypadki) EXPECT_EQ(data_kolektora(p.tekst), p.wynik) << p.tekst;
}

// The running number continues after the day's highest archive; other
// days' archives and other names do not count.
TEST_F(PlikiKolektora, TheArchiveNumberFollowsTheDaysHighest) {
    const fs::path s = dir_ / "S_1";
    fs::create_directories(s);
    EXPECT_EQ(archiwum_kolektora(s, "20261213"), "T1213001.IN");
    for (const char* f : {"T1213004.IN", "T1213002.IN", "T1214009.IN", "T1213ABC.IN", "X1213099.IN"})
        std::ofstream(s / f) << "x";
    EXPECT_EQ(archiwum_kolektora(s, "20261213"), "T1213005.IN");
    EXPECT_EQ(archiwum_kolektora(s, "20261214"), "T1214010.IN");
}

}  // namespace
}  // namespace torva::stock::testing
