// A deleted record counts in no report: every statistics report, and the
// views under it, shows on a tree with records of every table it reads
// marked deleted exactly the screens of the same tree with those records
// packed away. The same tree with the records recalled must show something
// else, or the case would not reach the records it is about.
//
// The guard for the next report: a report that reads a table of its own
// gets a case here, with deleted records of that table in the fixture.
#include "tests/programs/zirezu_shop_fixture.h"

#include "core/close_data.h"
#include "sys/clock.h"
#include "tests/tree_copy.h"

#include <cctype>
#include <functional>
#include <set>

namespace torva::statistics::testing {
namespace {

namespace fs = std::filesystem;
using zirezu::testing::ZirezuSklepTest;

// One report: how the program reaches it, and the keys of each of its
// screens (the screen is taken when its keys have run), then the keys
// that leave it.
struct Raport {
    // The name shown in failures, and by nazwa_przypadku, in the generated test name.
    const char* nazwa;
    // Opens the report; it runs until the queued keys leave it.
    std::function<void()> wywolaj;
    // One entry per screen captured. ekrany queues each entry's keys and takes the screen once
    // they have run.
    std::vector<std::string> ekrany;
    // Keys queued after all screen keys, to close the report so wywolaj returns.
    std::string koniec;
};
// Lets gtest print a parameter by its name alone.
void PrintTo(const Raport& r, std::ostream* os) { *os << r.nazwa; }

// Builds one shared tree with live and deleted records. It adds a way to pack those tables or to
// recall their deleted records.
class UsunieteRekordy : public ZirezuSklepTest {
protected:
    void SetUp() override {
        ZirezuSklepTest::SetUp();
        // Two shops, numbered 1 and 2. ekrany later gives both shops communication again on every
        // run.
        zaloz_sklepy({{1, "JEDEN"}, {2, "DWA"}}, {0, 1});
        stanowisko("ABCDEFGHIJKLMNOP");
        drzewo();
    }
    // The work areas are closed before the base teardown, so no report leaves a table open over
    // the removed tree.
    void TearDown() override {
        core::obszary().close_all();
        ZirezuSklepTest::TearDown();
    }

    // A live row, and a row marked deleted, of a table of the tree.
    void zywy(const std::string& plik, const Pola& pola) { dopisz(plik, pola); }
    // Appends the row, then reopens the table to mark its last record, the row just appended, as
    // deleted. The file name is remembered so spakuj and przywroc_usuniete reach every such table.
    void usuniety(const std::string& plik, const Pola& pola) {
        dopisz(plik, pola);
        auto t = xbase::Table::open(dir_ / plik, {true, false, true}).table;
        ASSERT_TRUE(t);
        t->go(t->record_count());
        // A failed lock ends the helper before anything is deleted.
        ASSERT_EQ(t->lock_record(), xbase::LockStatus::Ok);
        t->delete_record();
        t->close();
        z_usunietymi_.insert(plik);
    }

    // The tree: two shops with communication, today 10 March 2026 (a
    // Tuesday). Each table a report reads holds live records and, among
    // them, deleted ones: copies of live records with other figures, records
    // of dates or codes no live record has, a deleted card whose code a live
    // card took over, deleted group and supplier names.
    void drzewo() {
        // The deleted group "  7" is written before the live one with the same number. A lookup
        // that stops at the first record with that key would meet the deleted name first.
        zywy("GRUPY.DBF", {{"NUMER", "  8"}, {"PELNA_NAZ", "PIECZYWO"}, {"NAZWA", "PIECZYWO"}});
        usuniety("GRUPY.DBF", {{"NUMER", "  7"}, {"PELNA_NAZ", "STARY NABIAL"}, {"NAZWA", "STARY NABIAL"}});
        zywy("GRUPY.DBF", {{"NUMER", "  7"}, {"PELNA_NAZ", "NABIAL"}, {"NAZWA", "NABIAL"}});
        // Group "  9" exists only as a deleted record. The deleted card SER in each shop points to
        // it.
        usuniety("GRUPY.DBF", {{"NUMER", "  9"}, {"PELNA_NAZ", "USUNIETA"}, {"NAZWA", "USUNIETA"}});
        // Supplier AB repeats the groups' pattern: the deleted record comes first under the key
        // the live one uses.
        usuniety("DOSTAWCA.DBF", {{"SKROT", "AB"}, {"NAZWA", "STARA HURTOWNIA"}, {"SKROT_2", "A0001"}});
        zywy("DOSTAWCA.DBF", {{"SKROT", "AB"}, {"NAZWA", "HURTOWNIA AB"}, {"SKROT_2", "A0001"}});
        zywy("DOSTAWCA.DBF", {{"SKROT", "XY"}, {"NAZWA", "PIEKARNIA XY"}, {"SKROT_2", "X0001"}});
        zywy("KOSZTY.DBF", {{"NAZWA", "MATERIALY"}});
        // The posts of February of both shops; a deleted record of a month
        // the shop has none of, and of one it has.
        zywy("ETATY.DBF", {{"SKROT", "AAA"}, {"ROK_MC", "202602"}, {"ETATY", "2"}});
        usuniety("ETATY.DBF", {{"SKROT", "AAA"}, {"ROK_MC", "202601"}, {"ETATY", "7"}});
        usuniety("ETATY.DBF", {{"SKROT", "BBB"}, {"ROK_MC", "202602"}, {"ETATY", "9"}});
        zywy("ETATY.DBF", {{"SKROT", "BBB"}, {"ROK_MC", "202602"}, {"ETATY", "3"}});
        // Each shop gets the same rows under its own S_n/ directory.
        for (int n : {1, 2}) sklep(n);
        // Shop 1's two registers.
        store::Chain chain;
        chain.shops = {{1}, {2}};
        // The register table is created from the shop table's definition for a chain of shops 1
        // and 2.
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "KONFIG"), chain, {1, false, false});
        zywy("S_1/KONFIG.DBF", {{"K_1", "1"}, {"K_2", "1"}});
        // The kinds of costs where the issues to costs look for them.
        fs::copy_file(dir_ / "KOSZTY.DBF", dir_ / "S_1" / "KOSZTY.DBF");
    }

    void sklep(int n) {
        // For n = 2 the files are S_2/MA2.DBF and S_2/OB2.DBF.
        const std::string s = "S_" + std::to_string(n) + "/", ma = s + "MA" + std::to_string(n) + ".DBF",
                          ob = s + "OB" + std::to_string(n) + ".DBF";
        // pierwszy only shifts shop 2's daily sales up by 50. On day 3, shop 1 records 300.00 and
        // shop 2 records 350.00.
        const bool pierwszy = n == 1;
        // Cards: MLEKO took over the code of a removed card.
        usuniety(ma, {{"KOD", "    1"}, {"NAZWA", "STARE MLEKO"}, {"NUMER", "  8"}, {"DOSTAWCA", "XY"},
                      {"KOD_KASA", "5900000000011"}, {"CENA_D", "9.99"}, {"ILOSCK2", "1"}, {"DZISIAJ", "1"}});
        zywy(ma, {{"KOD", "    1"}, {"NAZWA", "MLEKO"}, {"NUMER", "  7"}, {"DOSTAWCA", "AB"}, {"KOD_KASA", "5900000000011"},
                  {"CENA_D", "2.50"}, {"CENA_Z", "2.00"}, {"VAT", "23"}, {"ILOSCK2", "3"}, {"DZISIAJ", "3"}});
        zywy(ma, {{"KOD", "    2"}, {"NAZWA", "CHLEB"}, {"NUMER", "  8"}, {"DOSTAWCA", "XY"}, {"KOD_KASA", "5900000000028"},
                  {"CENA_D", "3.00"}, {"CENA_Z", "2.40"}, {"VAT", "8"}, {"ILOSCK2", "5"}, {"DZISIAJ", "1"}});
        // SER is deleted with no live card under code "    3" or its register code. Today's
        // receipt 4 sells that register code.
        usuniety(ma, {{"KOD", "    3"}, {"NAZWA", "SER"}, {"NUMER", "  9"}, {"DOSTAWCA", "AB"}, {"KOD_KASA", "5900000000035"},
                      {"CENA_D", "7.00"}, {"ILOSCK2", "2"}, {"DZISIAJ", "2"}});
        // A card with code " 5001" but no register code or supplier. The turnover below books it
        // on 5 March.
        zywy(ma, {{"KOD", " 5001"}, {"NAZWA", "USLUGA"}, {"NUMER", "  8"}, {"CENA_D", "4.00"}});

        // The days of March up to yesterday, and two days of the year before.
        for (int d = 1; d <= 9; ++d) {
            // d never reaches 10 in this loop, so the "0" is always added; d = 5 gives "20260305".
            const std::string data = "202603" + std::string(d < 10 ? "0" : "") + std::to_string(d);
            const std::string sp = std::to_string(100 * d + (pierwszy ? 0 : 50)) + ".00";
            // On 5 March a deleted 999.00 hour record comes before the day's live one. A report
            // that keeps the first or last record of a date would differ from the packed tree.
            if (d == 5) godziny(s, data, "999.00", "99", true);
            // 7 March has only a deleted hour record, so the live tree has no hours for that day.
            if (d != 7) godziny(s, data, sp, std::to_string(10 + d), false);
            else godziny(s, data, "777.00", "77", true);
            // The day totals repeat the hours' pattern: a deleted duplicate before 5 March, and a
            // deleted record alone on 7 March.
            if (d == 5) zywy_lub(s + "DOBY.DBF", {{"DATA", data}, {"TOWARY", "999.00"}}, true);
            zywy_lub(s + "DOBY.DBF", {{"DATA", data}, {"TOWARY", sp}, {"USLUGI", "1.00"}}, d == 7);
        }
        // Around 5 March 2025 the live record is on the 5th and a deleted one on the 6th. On 18
        // April 2025 a deleted record precedes a live one. February 2026 has one live day and one
        // deleted day.
        godziny(s, "20250305", "80.00", "8", false);
        godziny(s, "20250306", "800.00", "88", true);
        godziny(s, "20250418", "666.00", "66", true);
        godziny(s, "20250418", "60.00", "6", false);
        godziny(s, "20260215", "40.00", "4", false);
        godziny(s, "20260216", "444.00", "44", true);
        godziny(s, "20260310", "555.00", "55", true);  // today's record, deleted: the monitor counts the receipts

        // Today's receipts and a deleted one; a deleted line inside a receipt.
        linia(s, "0910", "   1", "5900000000011", "2", "2.50", "5.00", false);
        linia(s, "0910", "   1", "5900000000028", "4", "3.00", "12.00", true);
        linia(s, "0910", "   1", "5900000000028", "1", "3.00", "3.00", false);
        // Receipt 2 mixes a card line marked "*" with a line whose STER is "O".
        linia(s, "1015", "   2", "5900000000011", "1", "2.50", "2.50", false, "*");
        linia(s, "1015", "   2", "5900000000099", "1", "0.50", "0.50", false, "", "O");
        // Receipt 3 has only a deleted line, so it disappears whole once packed.
        linia(s, "1100", "   3", "5900000000011", "10", "2.50", "25.00", true, "*");
        linia(s, "1230", "   4", "5900000000035", "2", "7.00", "14.00", false);
        // Receipt lines on earlier days: live on the 9th and the 5th, deleted on the 7th.
        linia(s, "0800", "   1", "5900000000011", "1", "2.50", "2.50", false, "", "", "20260309");
        linia(s, "0800", "   1", "5900000000011", "1", "2.50", "2.50", false, "", "", "20260305");
        linia(s, "0830", "   2", "5900000000028", "6", "3.00", "18.00", true, "", "", "20260307");

        // Receipts by value bands.
        for (const char* data : {"20260303", "20260304"}) {
            // Each of the two days has two live receipts of 55.00 and 30.50.
            zywy(s + "PARAGONY.DBF", {{"DATA", data}, {"KWOTA", "     30"}, {"ILOSC", "2"}, {"WARTOSC", "55.00"}});
            zywy(s + "PARAGONY.DBF", {{"DATA", data}, {"KWOTA", "     31"}, {"ILOSC", "1"}, {"WARTOSC", "30.50"}});
        }
        // One deleted receipt sits in a band that live receipts use. The other, band 90 on the
        // 5th, is one no live receipt has.
        usuniety(s + "PARAGONY.DBF", {{"DATA", "20260303"}, {"KWOTA", "     30"}, {"ILOSC", "9"}, {"WARTOSC", "250.00"}});
        usuniety(s + "PARAGONY.DBF", {{"DATA", "20260305"}, {"KWOTA", "     90"}, {"ILOSC", "3"}, {"WARTOSC", "270.00"}});

        // Card receipts of the comparison's days.
        for (const char* data : {"20260305", "20250305"}) {
            // Each day has a live card receipt of 12.00 beside a deleted one of 90.00, so a count
            // or sum that took the deleted record would change.
            zywy(s + "KARTY_NR.DBF", {{"DATA", data}, {"GODZINA", "1000"}, {"KASA", "1"}, {"PARAGON", "   1"}, {"WARTOSC", "12.00"}});
            usuniety(s + "KARTY_NR.DBF", {{"DATA", data}, {"GODZINA", "1100"}, {"KASA", "1"}, {"PARAGON", "   2"}, {"WARTOSC", "90.00"}});
        }

        // The turnover: sales, a delivery and a return to the supplier,
        // customers' returns, a reduction's pair of lines, an automatic
        // reduction, an issue to costs, packaging; deleted rows among them.
        for (const char* data : {"20260302", "20260306", "20260310"}) {
            obrot(ob, "VEDUV", data, "r", "  3", "0001", "    1", "3", "2.50", "2.00", false);
            obrot(ob, "VEDUV", data, "r", "  3", "0002", "    2", "1", "3.00", "2.40", false);
            obrot(ob, "VEDUV", data, "r", "  3", "0003", "    1", "40", "2.50", "2.00", true);
        }
        // The service card " 5001" sells 2 live and 9 deleted on 5 March.
        obrot(ob, "VEDUV", "20260305", "r", "  3", "0004", " 5001", "2", "4.00", "0", false);
        obrot(ob, "VEDUV", "20260305", "r", "  3", "0005", " 5001", "9", "4.00", "0", true);
        // Delivery document 8 is live. Document 9 is deleted here, as is its DOWODY record FA/9
        // below.
        obrot(ob, "AB   ", "20260303", "p", "  8", "0001", "    1", "10", "2.50", "2.00", false);
        obrot(ob, "AB   ", "20260304", "p", "  9", "0001", "    1", "90", "2.50", "2.00", true);
        // The return to supplier AB on 8 March is live. Document 11 holds the customers' returns,
        // one live line and one deleted.
        obrot(ob, "AB   ", "20260308", "r", " 10", "0001", "    1", "2", "2.50", "2.00", false);
        obrot(ob, "ZWROT", "20260308", "r", " 11", "0001", "    1", "-1", "2.50", "2.00", false);
        obrot(ob, "ZWROT", "20260308", "r", " 11", "0002", "    2", "-5", "3.00", "2.40", true);
        obrot(ob, "PRZEC", "20260306", "p", "  2", "0001", "    1", "-4", "5.00", "2.00", false);
        obrot(ob, "PRZEC", "20260306", "p", "  2", "0002", "    1", "4", "4.50", "2.00", false);
        obrot(ob, "PRZEC", "20260306", "p", "  2", "0003", "    2", "-9", "9.00", "2.40", true);
        obrot(ob, "PRZEC", "20260306", "p", "  2", "0004", "    2", "9", "1.00", "2.40", true);
        // The automatic reduction, the issue to costs and the packaging each keep one live line
        // and one deleted line in the same document.
        obrot(ob, "PAUTO", "20260305", "c", "  1", "0001", "    1", "10", "4.00", "5.00", false);
        obrot(ob, "PAUTO", "20260305", "c", "  1", "0002", "    2", "7", "1.00", "5.00", true);
        obrot(ob, "KOSZT", "20260307", "r", "  4", "0001", "    2", "1", "3.00", "2.40", false);
        obrot(ob, "KOSZT", "20260307", "r", "  4", "0002", "    1", "8", "2.50", "2.00", true);
        obrot(ob, "KAUCJ", "20260310", "r", "  5", "0001", "    1", "1", "0.50", "0", false);
        obrot(ob, "KAUCJ", "20260310", "r", "  5", "0002", "    1", "6", "0.50", "0", true);

        // The documents of the turnover, and deleted ones.
        dowod(s, "PRZEC", "20260306", "p", "  2", "PR/2", "-2.00", false);
        dowod(s, "PRZEC", "20260306", "p", " 12", "PR/12", "-50.00", true);
        dowod(s, "ZM_CE", "20260307", "c", "  6", "ZC/6", "3.00", false);
        dowod(s, "ZM_CE", "20260308", "c", " 13", "ZC/13", "40.00", true);
        dowod(s, "PAUTO", "20260305", "c", "  1", "PA/1", "-10.00", false);
        dowod(s, "PAUTO", "20260305", "c", " 14", "PA/14", "-70.00", true);
        dowod(s, "ZWROT", "20260308", "r", " 11", "ZW/11", "-2.50", false);
        dowod(s, "ZWROT", "20260308", "r", " 15", "ZW/15", "-99.00", true);
        // The KOSZTY field is filled only for the issues to costs; every other document leaves it
        // empty.
        dowod(s, "KOSZT", "20260307", "r", "  4", "KO/4", "3.00", false, "\x01");
        dowod(s, "KOSZT", "20260307", "r", " 16", "KO/16", "33.00", true, "\x01");
        dowod(s, "AB   ", "20260303", "p", "  8", "FA/8", "25.00", false);
        dowod(s, "AB   ", "20260304", "p", "  9", "FA/9", "225.00", true);

        // The repricing logs.
        zywy(s + "PRZECENY.DBF", {{"DATA", "20260307"}, {"KOD", "    1"}, {"CENA_S", "5.00"}, {"ILOSC_S", "3"},
                                  {"CENA_N", "6.00"}, {"ILOSC_N", "3"}});
        usuniety(s + "PRZECENY.DBF", {{"DATA", "20260307"}, {"KOD", "    2"}, {"CENA_S", "1.00"}, {"ILOSC_S", "5"},
                                      {"CENA_N", "9.00"}, {"ILOSC_N", "5"}});
        zywy(s + "P_CZESC.DBF", {{"DATA", "20260306"}, {"KOD", "    1"}, {"ILOSC", "1"}, {"CENA_D", "3.00"}, {"NOWA_CD", "2.00"}});
        usuniety(s + "P_CZESC.DBF", {{"DATA", "20260306"}, {"KOD", "    2"}, {"ILOSC", "7"}, {"CENA_D", "9.00"}, {"NOWA_CD", "1.00"}});

        // Returned receipt lines.
        zywy(s + "ZWROTY.DBF", {{"DATA", "20260308"}, {"DATA_ZW", "20260308"}, {"KASA", "1"}, {"PARAGON", "   7"},
                                {"KOD", "5900000000011"}, {"CENA", "2.50"}, {"ILOSC", "1"}, {"ILOSC_ZW", "1"}});
        usuniety(s + "ZWROTY.DBF", {{"DATA", "20260308"}, {"DATA_ZW", "20260308"}, {"KASA", "1"}, {"PARAGON", "   8"},
                                    {"KOD", "5900000000028"}, {"CENA", "3.00"}, {"ILOSC", "9"}, {"ILOSC_ZW", "9"}});

        // The registers' daily fiscal reports.
        zywy(s + "RAP_FISK.DBF", {{"DATA", "20260305"}, {"KASA", "1"}, {"NR_RAP", "10"}, {"PARAGONY", "5"}, {"WARTOSC", "100.00"}});
        usuniety(s + "RAP_FISK.DBF", {{"DATA", "20260305"}, {"KASA", "1"}, {"NR_RAP", "11"}, {"PARAGONY", "9"}, {"WARTOSC", "900.00"}});
    }

    // One switch lets each row builder write either a live or a deleted record.
    void zywy_lub(const std::string& plik, const Pola& pola, bool usun) {
        if (usun) usuniety(plik, pola);
        else zywy(plik, pola);
    }
    // Writes the same sales figure and customer count into both the _24 and _9 fields. ZAKUP gets
    // half the sales, VAT a tenth and KARTY a quarter, each to two places and trimmed. For 999.00
    // that gives 499.50, 99.90 and 249.75.
    void godziny(const std::string& s, const std::string& data, const std::string& sprzedaz, const std::string& klienci,
                 bool usun) {
        const auto v = *core::Decimal::parse(sprzedaz);
        auto czesc = [&](int dzielnik) { return core::ALLTRIM(core::Decimal::divide(v, core::Decimal::whole(dzielnik), 2).str(12, 2)); };
        zywy_lub(s + "GODZINY.DBF",
                 {{"DATA", data}, {"GODZINA_24", sprzedaz}, {"KLIENCI_24", klienci}, {"GODZINA_9", sprzedaz},
                  {"KLIENCI_9", klienci}, {"ZAKUP", czesc(2)}, {"VAT", czesc(10)}, {"KARTY", czesc(4)}, {"ILE_KART", "1"},
                  {"GODZINA", "1700"}},
                 usun);
    }
    // Each line is on register 1, with its fiscal number equal to its receipt number. The date is
    // today unless given.
    void linia(const std::string& s, const char* godz, const char* paragon, const char* kod, const char* ilosc,
               const char* cena, const char* wartosc, bool usun, const char* karta = "", const char* ster = "",
               const char* data = "20260310") {
        zywy_lub(s + "HISTORIA.DBF",
                 {{"DATA", data}, {"KASA", "1"}, {"GODZINA", godz}, {"PARAGON", paragon}, {"FISKALNY", paragon},
                  {"KOD", kod}, {"ILOSC", ilosc}, {"CENA", cena}, {"WARTOSC", wartosc}, {"KARTA", karta}, {"STER", ster}},
                 usun);
    }
    // Every turnover row gets VAT "23"; only the fields passed vary.
    void obrot(const std::string& ob, const char* tresc, const char* data, const char* ro, const char* dowod,
               const char* lp, const char* kod, const char* ilosc, const char* cena_d, const char* cena_z, bool usun) {
        zywy_lub(ob,
                 {{"TRESC", tresc}, {"DATA", data}, {"RO", ro}, {"DOWOD", dowod}, {"LP", lp}, {"KOD", kod},
                  {"ILOSC", ilosc}, {"CENA_D", cena_d}, {"CENA_Z", cena_z}, {"VAT", "23"}},
                 usun);
    }
    // The document's value goes into both TOWARY_D and TOWARY_Z.
    void dowod(const std::string& s, const char* kontrahent, const char* data, const char* ro, const char* dowod,
               const char* numer, const char* wartosc, bool usun, const char* koszty = "") {
        zywy_lub(s + "DOWODY.DBF",
                 {{"KONTRAHENT", kontrahent}, {"DATA", data}, {"RO", ro}, {"DOWOD", dowod}, {"NUMER", numer},
                  {"TOWARY_D", wartosc}, {"TOWARY_Z", wartosc}, {"KOSZTY", koszty}},
                 usun);
    }

    // The tables with deleted records: packed (the records gone), or the
    // records recalled (alive again).
    void spakuj() {
        for (const auto& plik : z_usunietymi_) {
            auto t = xbase::Table::open(dir_ / plik, {false, false, true}).table;
            ASSERT_TRUE(t) << plik;
            t->pack();
            t->close();
        }
    }
    // Walks every record of each such table by number and recalls the deleted ones. The recalled
    // rows become live where they were written.
    void przywroc_usuniete() {
        for (const auto& plik : z_usunietymi_) {
            auto t = xbase::Table::open(dir_ / plik, {false, false, true}).table;
            ASSERT_TRUE(t) << plik;
            for (std::uint32_t r = 1; r <= t->record_count(); ++r) {
                t->go(r);
                if (t->deleted()) t->recall();
            }
            t->close();
        }
    }

    // The screens of a report's run on the tree as it stands.
    std::vector<std::string> ekrany(const Raport& r) {
        core::RunState::reset();
        core::nowe_obszary();
        core::reset_screen_kit();
        session_ = std::make_unique<console::HeadlessSession>();
        stanowisko("ABCDEFGHIJKLMNOP");
        auto& rs = core::rs();
        rs.LISTA_SKLEPOW = {{1, "JEDEN", true, "AAA", false, "RADOM", false}, {2, "DWA", true, "BBB", false, "RADOM", false}};
        core::zbuduj_tab_s();
        core::oznacz_lacznosc(0);
        core::oznacz_lacznosc(1);
        zirezu::sklepy_z_lacznoscia();
        rs.OPERATOR = 1;
        rs.NAZWISKO_OPERATORA = "JAN KOWALSKI";
        zirezu::zarejestruj_akcje_programu();
        std::vector<std::string> e;
        // Every screen's keys are queued, each with a callback that captures the screen once its
        // keys have run. The leaving keys follow, all before the report starts reading them.
        for (const auto& k : r.ekrany) klawisze().parse(k).then([&] { e.push_back(ekran()); });
        klawisze().parse(r.koniec);
        r.wywolaj();
        // Unread keys or a missing screen mean the report took a different path. The comparison
        // would then mean nothing.
        EXPECT_TRUE(klawisze().empty()) << r.nazwa << ": the keys did not all run\n" << ekran();
        EXPECT_EQ(e.size(), r.ekrany.size()) << r.nazwa;
        // The tables are closed so the caller can restore, recall or pack the files next.
        core::obszary().close_all();
        return e;
    }

    // A set, so a table with several deleted rows is packed or walked once.
    std::set<std::string> z_usunietymi_;
    // The clock is frozen at noon on 10 March 2026, so rows dated 20260310 are today's and the
    // March days 1 to 9 lie in the past on every run.
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

// The statistics submenu's item `n` (for a shop-bound item, the first shop
// is chosen by its first key).
std::function<void()> statystyki(int n) { return [n] { zirezu::wykonaj(zirezu::podmenu(6), n); }; }
// Items of submenus 2 and 1, reached the same way as the statistics items.
std::function<void()> sprzedaz(int n) { return [n] { zirezu::wykonaj(zirezu::podmenu(2), n); }; }
std::function<void()> paragony(int n) { return [n] { zirezu::wykonaj(zirezu::podmenu(1), n); }; }
// The combined sales menu's item `n`.
std::string rodzaj(int n) {
    std::string k;
    // Puts n - 1 Downs before Enter; rodzaj(3) gives "{Down}{Down}{Enter}", and n of 1 or less
    // gives Enter alone.
    for (int i = 1; i < n; ++i) k += "{Down}";
    return k + "{Enter}";
}

// Every report of the table: the screens with the deleted records are those
// of the packed tree, and the recalled records show.
class KazdyRaport : public UsunieteRekordy, public ::testing::WithParamInterface<Raport> {};

// One tree runs the report three times. First the tree as built, with deleted records. Then the
// restored copy with those records recalled. Last the restored copy packed. Restoring between runs
// means each variant starts from the built tree, whatever the previous run wrote.
TEST_P(KazdyRaport, ShowsThePackedTreesScreens) {
    const Raport& r = GetParam();
    torva::testing::KopiaDrzewa kopia(dir_);
    const std::vector<std::string> usuniete = ekrany(r);
    kopia.przywroc();
    przywroc_usuniete();
    const std::vector<std::string> zywe = ekrany(r);
    kopia.przywroc();
    spakuj();
    const std::vector<std::string> spakowane = ekrany(r);
    // Equal counts are asserted first, so the loop can index both lists.
    ASSERT_EQ(usuniete.size(), spakowane.size());
    for (std::size_t i = 0; i < usuniete.size(); ++i)
        EXPECT_EQ(usuniete[i], spakowane[i]) << r.nazwa << ", screen " << i + 1 << ": with the deleted records\n"
                                             << usuniete[i] << "packed away\n"
                                             << spakowane[i];
    // If the recalled records looked like the packed tree, the report never read them. Passing the
    // first check would then prove nothing.
    EXPECT_TRUE(zywe != spakowane) << r.nazwa << ": the recalled records change nothing, the case does not reach them";
}

// Period prompts are typed as two dates, from 1 to 10 March 2026. Some entries reach the same
// submenu item by other keys, so distinct views under it are each compared.
const Raport kRaporty[] = {
    {"price reductions", paragony(19),
     {"2026030120260310{wait 1}", "{Enter}", "{Enter}", "{F10}{F10}{F4}", "{Enter}", "{F10}{F10}{F5}", "{Enter}"},
     "{F10}{F10}{F10}"},
    {"price changes", paragony(20),
     {"2026030120260310{wait 1}", "{Enter}", "{Enter}", "{F10}{F10}{F4}", "{Enter}", "{F10}{F10}{F5}", "{Enter}"},
     "{F10}{F10}{F10}"},
    {"automatic reductions", paragony(21),
     {"2026030120260310{wait 1}", "{Enter}", "{Enter}", "{F10}{F10}{F4}", "{Enter}", "{F10}{F10}{F5}", "{Enter}"},
     "{F10}{F10}{F10}"},
    {"customers by month", statystyki(9), {"{Enter}", "-", "+{Enter}", "{F10}{F5}", "{Enter}"}, "{F10}{F10}{F10}"},
    {"receipts by value", statystyki(16),
     {"{Ctrl+F2}2026030120260310{Enter}{wait 1}", "{Enter}", "+++", "{F10}{F7}"}, "{F10}{F10}"},
    {"ten-day layout", statystyki(1), {rodzaj(1), "-", "{Enter}"}, "{F10}{F10}{Esc}"},
    {"comparison with the year before", statystyki(1), {rodzaj(2), "6", "7", "3", "{Enter}"}, "{F10}{F10}{Esc}"},
    {"daily ranking", statystyki(1), {rodzaj(3) + "{wait 1}"}, "{F10}{Esc}"},
    {"monthly ranking", statystyki(1), {rodzaj(4) + "{wait 1}"}, "{F10}{Esc}"},
    {"net sales", statystyki(1), {rodzaj(5) + "2026030120260310{wait 1}"}, "{F10}{Esc}"},
    {"holy week", statystyki(1), {rodzaj(7) + "2025", "{Down}{Down}{Down}{Down}{Down}"}, "{F10}{Esc}"},
    {"working and free days", statystyki(1), {rodzaj(9) + "2026030120260310"}, "{F10}{Esc}"},
    {"hour bands of the chain", statystyki(2), {"{Ctrl+F2}{wait 1}20260305{Enter}", "{Enter}"}, "{F10}{F10}"},
    {"combined statement, groups", statystyki(20),
     {"{wait 1}{Enter}{wait 1}{Enter}{wait 1}{Down}{Enter}{wait 1}{F2}{wait 1}2026030120260310{wait 1}"}, "{F10}"},
    {"combined statement, suppliers", statystyki(20),
     {"{wait 1}{Down}{Enter}{wait 1}{Enter}{wait 1}{F2}{wait 1}2026030120260310{wait 1}"}, "{F10}"},
    {"current sales", sprzedaz(1), {"{Ctrl+F2}", "{F5}", "{F10}{F2}{Enter}", "--", "--", "{Enter}"}, "{F10}{F10}{F10}{Esc}"},
    {"returns", sprzedaz(9), {"{Enter}2026030120260310", "{Enter}"}, "{F10}{F10}"},
    {"receipts against issues", sprzedaz(12), {"{Enter}"}, "{F10}"},
    {"sales up to an hour", sprzedaz(13), {"{Enter}{wait 1}1200{Enter}"}, "{F10}"},
    {"fiscal reports", sprzedaz(24), {"{Enter}2026030120260310"}, "{F10}"},
    {"days against the hours", statystyki(3), {"{Enter}{wait 1}", "{Up}{Up}"}, "{F10}"},
    {"assortment", statystyki(4), {"{Enter}{wait 1}2026030120260310{wait 1}", "{Down}{Enter}{wait 1}"}, "{F10}{wait 1}{F10}{wait 1}{F10}"},
    {"sales by groups", statystyki(5), {"{Enter}{wait 1}2026030120260310{wait 1}{Enter}{wait 1}", "{Enter}{wait 1}"},
     "{F10}{wait 1}{F10}"},
    {"passive goods", statystyki(10), {"{Enter}{wait 1}30{Enter}{wait 1}{Enter}{wait 1}", "{Enter}{wait 1}"}, "{F10}{wait 1}{F10}"},
    {"stock value", statystyki(11), {"{Enter}{wait 1}", "{F2}{wait 1}"}, "{F10}{wait 1}{F10}"},
    {"issues to costs", statystyki(14), {"{Enter}{wait 1}{Enter}{wait 1}2026030120260310{wait 1}"}, "{F10}{wait 1}{F10}"},
    {"issues to costs by documents", statystyki(14),
     {"{Enter}{wait 1}{Down}{Enter}{wait 1}2026030120260310{wait 1}", "{Down}{Enter}{wait 1}", "{Enter}{wait 1}"},
     "{F10}{wait 1}{F10}{wait 1}{F10}"},
    {"promotions", statystyki(15), {"{Enter}{wait 1}20260310{Enter}0000500{Enter}{wait 1}", "{F7}{wait 1}", "{Enter}{wait 1}"},
     "{Esc}{wait 1}{F10}"},
    {"labour productivity", statystyki(18), {"{Home}{Enter}{wait 1}", "{Enter}{wait 1}"}, "{F10}{F10}{Esc}"},
    {"deliveries of goods", statystyki(23),
     {"{Enter}{wait 1}2026030120260310{wait 1}{Enter}{wait 1}{F2}{wait 1}", "{Enter}{wait 1}", "{Enter}{wait 1}"},
     "{F10}{wait 1}{F10}{wait 1}{F10}"},
    {"goods sold out today", sprzedaz(3), {"{Enter}{wait 1}{Enter}{wait 1}1{Enter}{wait 1}", "{F7}{wait 1}"}, "{F10}{F10}{Esc}"},
    {"a day's receipts by value", sprzedaz(3), {"{Enter}{wait 1}{Enter}{wait 1}{F5}{wait 1}", "{F5}{wait 1}"}, "{F10}{Esc}"},
    {"cumulative comparison", sprzedaz(1), {"{Enter}{wait 1}-----{Enter}{wait 1}{F9}{wait 1}", "{Enter}{wait 1}"},
     "{F10}{F10}{F10}"},
    {"days of the weekday against the hours", sprzedaz(1), {"{Enter}{wait 1}-----{Enter}{wait 1}{F8}{wait 1}"}, "{F10}{F10}"},
    {"short turnover view of a card", sprzedaz(1), {"{Enter}{wait 1}-----{Enter}{wait 1}{F2}{wait 1}{F9}{wait 1}"},
     "{F10}{F10}{F10}"},
    {"hour bands of a shop", statystyki(2), {"{Enter}{wait 1}20260305{Enter}{wait 1}", "++{wait 1}"}, "{F10}"},
    {"day details", sprzedaz(1),
     {"{Enter}{wait 1}{Enter}{wait 1}", "S{wait 1}", "{F9}{wait 1}", "{F10}{F10}{F3}{Down}{Down}{Enter}{wait 1}",
      "{Enter}{wait 1}"},
     "{Esc}{Esc}{F10}"},
    {"realised margin", statystyki(8), {"{Enter}{wait 1}2026030120260310{wait 1}{Enter}{wait 1}{F2}{wait 1}", "{Enter}{wait 1}"},
     "{F10}{wait 1}{F10}"},
};

// Builds a gtest-safe name from the report's name: letters and digits are kept, the first after
// any other character is capitalised, and the rest are dropped. "a day's receipts by value"
// becomes "ADaySReceiptsByValue".
std::string nazwa_przypadku(const ::testing::TestParamInfo<Raport>& p) {
    std::string n;
    bool wielka = true;
    for (char c : std::string(p.param.nazwa)) {
        // Casting through unsigned char keeps isalnum and toupper defined for characters above
        // 127.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            n += wielka ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            wielka = false;
        } else {
            wielka = true;
        }
    }
    return n;
}

// Creates one ShowsThePackedTreesScreens test per entry of kRaporty.
INSTANTIATE_TEST_SUITE_P(Statystyki, KazdyRaport, ::testing::ValuesIn(kRaporty), nazwa_przypadku);

}  // namespace
}  // namespace torva::statistics::testing
