// A shop's day of register sales that reaches the head office both ways, in
// either order, in every form a real tree meets: read from the registers by
// KORVEL "F", and sent by the shop program in its package, merged by KORVEL
// "T" from the unpacked package or fetched through ZIREZU's main item 14; the
// package's register-sales document under "  1" (the number the shop
// program's end of day gives it, as ours does) or another; the package
// carrying the day's receipts of both registers, of register 1 only, or
// none; a later day's package before earlier days that wait in the readout
// file; the same package merged twice. Whatever the order and the form, the
// day counts once: checked against the day worked out by hand.
#include "tests/exchange/fetch_fixture.h"
#include "tests/programs/program_runner.h"

#include "core/station_settings.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <map>
#include <set>

namespace torva::exchange::testing {
namespace {

using peldar::testing::built;
using peldar::testing::RunningProgram;

// The day, three days ago, on the shop's two registers (ELZAB):
//   register 1, receipt 1 at 10:00: card 101 (3.50) x 2 = 7.00, card 102 (2.90) x 1 = 2.90
//   register 1, receipt 2 at 10:05: card 101 x 1 = 3.50
//   register 2, receipt 1 at 11:00: card 102 x 3 = 8.70
// By hand: 3 pieces of 101 and 4 of 102 sold; 22.10 zł from 3 customers
// (hour 10: 13.40 from 2, hour 11: 8.70 from 1); the stock here before the
// day 10 and 10, after it 7 and 6. The earlier days, when a case has them,
// wait in register 1's file only: five days ago receipt 1 at 09:00, card
// 101 x 1 = 3.50; four days ago receipt 1 at 09:30, card 102 x 2 = 5.80.
struct Linia {
    int dzien;  // days before today
    int kasa, paragon, pozycja;
    const char *kod, *czas;
    int ilosc;
    long grosze;
};
const Linia kDzien[] = {{3, 1, 1, 1, "101", "10:00", 2, 700},
                        {3, 1, 1, 2, "102", "10:00", 1, 290},
                        {3, 1, 2, 1, "101", "10:05", 1, 350},
                        {3, 2, 1, 1, "102", "11:00", 3, 870}};
const Linia kWczesniej[] = {{5, 1, 1, 1, "101", "09:00", 1, 350}, {4, 1, 1, 1, "102", "09:30", 2, 580}};

enum class Krok {
    Odczyt,        // KORVEL "F": the registers' readout files imported
    PaczkaKorvel,  // the shop's package, unpacked in TORVA, merged by KORVEL "T"
    PaczkaZnowu,   // the same unpacked package merged by KORVEL "T" once more
    Paczka14,      // the shop's package fetched and merged through main item 14
    Powtorka14,    // a repeat asked through item 14 (BLAD.QL left): the shop's kept copy merged again
};
enum class Paragony { Obu, Kasy1, Brak };  // the receipts the package carries

class DzienObiemaDrogami : public PobranieTest {
protected:
    void SetUp() override {
        PobranieTest::SetUp();
        auto t = xbase::Table::create(dir_ / "POLSKA.DBF", core::struktura_polska()).table;
        t->append_blank();
        t->set_text(t->field_or_throw("STANOWISKO"), "TEST1");
        t->close();
    }
    static std::string data(int dni) { return sys::today().plus_days(-dni).text(); }
    static std::string kropkami(int dni) {
        const std::string d = data(dni);
        return d.substr(6, 2) + "." + d.substr(4, 2) + "." + d.substr(0, 4);
    }
    void karty(const std::string& gdzie, const char* stan101, const char* stan102) {
        const Pola k101 = {{"KOD", "  101"}, {"NAZWA", "CHLEB"}, {"KOD_KASA", "5900000000017"}, {"VAT", "23"},
                           {"CENA_D", "3.50"}, {"CENA_KASA", "3.50"}, {"ILOSCK2", stan101}};
        const Pola k102 = {{"KOD", "  102"}, {"NAZWA", "MLEKO"}, {"KOD_KASA", "5900000000024"}, {"VAT", "23"},
                           {"CENA_D", "2.90"}, {"CENA_KASA", "2.90"}, {"ILOSCK2", stan102}};
        if (gdzie == "SKLEP") {
            u_sklepu("MA1", k101);
            u_sklepu("MA1", k102);
        } else {
            dopisz(gdzie + "/MA1.DBF", k101);
            dopisz(gdzie + "/MA1.DBF", k102);
        }
    }
    // The shop's closed day: its cards after the sales, its register-sales
    // document with its lines, its hours, its registers' markers (its ports
    // list both) and the receipts the case's package carries.
    void dzien_w_sklepie(const std::string& dowod, Paragony paragony) {
        const std::string d = data(3);
        karty("SKLEP", "7", "6");
        fs::create_directories(sklep() / "ODCZYTY");
        for (const char* k : {"KASA.1", "KASA.2"}) std::ofstream(sklep() / "ODCZYTY" / k);
        u_sklepu("DOWODY", {{"RO", "r"}, {"DATA", d}, {"KONTRAHENT", "VEDUV"}, {"DOWOD", dowod}});
        u_sklepu("OB1", {{"KOD", "  101"}, {"DATA", d}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", dowod},
                         {"LP", "   1"}, {"ILOSC", "3"}, {"STAN", "7"}, {"CENA_D", "3.50"}});
        u_sklepu("OB1", {{"KOD", "  102"}, {"DATA", d}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", dowod},
                         {"LP", "   2"}, {"ILOSC", "4"}, {"STAN", "6"}, {"CENA_D", "2.90"}});
        u_sklepu("GODZINY", {{"DATA", d}, {"GODZINA_10", "13.40"}, {"KLIENCI_10", "2"}, {"GODZINA_11", "8.70"},
                             {"KLIENCI_11", "1"}, {"GODZINA_24", "22.10"}, {"KLIENCI_24", "3"}});
        for (const Linia& l : kDzien) {
            if (paragony == Paragony::Brak || (paragony == Paragony::Kasy1 && l.kasa != 1)) continue;
            const std::string czas = std::string(l.czas).substr(0, 2) + std::string(l.czas).substr(3, 2);
            u_sklepu("HISTORIA", {{"KASA", std::to_string(l.kasa)}, {"DATA", d}, {"GODZINA", czas},
                                  {"PARAGON", "   " + std::to_string(l.paragon)}, {"POZYCJA", std::to_string(l.pozycja)},
                                  {"PLU", std::string("  ") + l.kod},
                                  {"KOD", l.kod[2] == '1' ? "5900000000017" : "5900000000024"},
                                  {"ILOSC", std::to_string(l.ilosc)}, {"CENA", l.kod[2] == '1' ? "3.50" : "2.90"},
                                  {"WARTOSC", core::Decimal(l.grosze, 2).text()}});
        }
    }
    // The registers' readout files here, as the register tool writes them.
    void odczyt(bool wczesniejsze) {
        const fs::path odczyty = dir_ / "S_1" / "ODCZYTY";
        fs::create_directories(odczyty);
        std::map<int, std::string> pliki;
        auto dopisz_linie = [&](const Linia& l) {
            const std::string d = data(l.dzien);
            pliki[l.kasa] += "$0\t" + std::to_string(l.paragon) + "\t77\t" + std::to_string(l.pozycja) + "\t0\t" + l.kod +
                             "\t" + std::to_string(l.ilosc) + "\t" + std::to_string(l.grosze) + "\t" + d.substr(2, 2) +
                             "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "\t" + l.czas + "\t1\t\t\t" +
                             std::to_string(l.grosze) + "\r\n";
        };
        if (wczesniejsze)
            for (const Linia& l : kWczesniej) dopisz_linie(l);
        for (const Linia& l : kDzien) dopisz_linie(l);
        for (const auto& [k, t] : pliki) std::ofstream(odczyty / ("Z_KASY." + std::to_string(k)), std::ios::binary) << t;
    }
    int korvel(const char* tryb) {
        core::obszary().close_all();
        RunningProgram k(built("programs/korvel/korvel"), {"_TEST1", "1", tryb}, {}, (dir_ / "out.txt").string());
        return k.wait();
    }
    // Each day's sales in the turnover per item ("101" -> "3.000"), whatever its rows.
    std::map<std::string, std::map<std::string, std::string>> sprzedaz() {
        std::map<std::string, std::map<std::string, core::Decimal>> suma;
        for (const Pola& p : rekordy("S_1/OB1.DBF", {"KOD", "TRESC", "DATA", "RO", "ILOSC"}))
            if (p.at("TRESC") == "VEDUV" && p.at("RO") == "r") {
                auto [it, nowy] = suma[p.at("DATA")].try_emplace(p.at("KOD"), core::Decimal(0, 3));
                it->second = it->second + *core::Decimal::parse(p.at("ILOSC"));
            }
        std::map<std::string, std::map<std::string, std::string>> w;
        for (const auto& [d, kody] : suma)
            for (const auto& [k, v] : kody)
                if (!v.is_zero()) w[d][k] = core::ALLTRIM(v.str(10, 3));
        return w;
    }
    // The history's lines as "date register receipt position value", sorted.
    std::multiset<std::string> historia() {
        std::multiset<std::string> w;
        for (const Pola& p : rekordy("S_1/HISTORIA.DBF", {"DATA", "KASA", "PARAGON", "POZYCJA", "WARTOSC"}))
            w.insert(p.at("DATA") + " " + p.at("KASA") + " " + p.at("PARAGON") + " " + p.at("POZYCJA") + " " +
                     p.at("WARTOSC"));
        return w;
    }
    std::string log() { return czytaj(dir_ / "BLEDY" / "KORVEL.LOG") + czytaj(dir_ / "BLEDY" / "SCALANIE.LOG"); }
};

TEST_F(DzienObiemaDrogami, TheDayCountsOnceWhicheverWayAndFormItComesIn) {
    using enum Krok;
    struct Przypadek {
        const char* opis;
        std::vector<Krok> kroki;
        const char* dowod;     // the package's register-sales document number
        Paragony paragony;
        bool wczesniejsze;     // earlier days wait in register 1's file
    };
    const Przypadek przypadki[] = {
        {"the registers alone", {Odczyt}, "  1", Paragony::Obu, false},
        {"the package alone", {PaczkaKorvel}, "  5", Paragony::Obu, false},
        {"registers, then package \"  1\" with both registers' receipts", {Odczyt, PaczkaKorvel}, "  1", Paragony::Obu, false},
        {"registers, then package \"  5\" with both registers' receipts", {Odczyt, PaczkaKorvel}, "  5", Paragony::Obu, false},
        {"registers, then item 14: package \"  1\" with register 1's receipts", {Odczyt, Paczka14}, "  1", Paragony::Kasy1, false},
        {"registers, then item 14: package \"  5\" with register 1's receipts", {Odczyt, Paczka14}, "  5", Paragony::Kasy1, false},
        {"package \"  1\" with both registers' receipts, then registers", {PaczkaKorvel, Odczyt}, "  1", Paragony::Obu, false},
        {"package \"  5\" with both registers' receipts, then registers", {PaczkaKorvel, Odczyt}, "  5", Paragony::Obu, false},
        {"item 14: package \"  1\" with register 1's receipts, then registers", {Paczka14, Odczyt}, "  1", Paragony::Kasy1, false},
        {"package \"  5\" with register 1's receipts, then registers", {PaczkaKorvel, Odczyt}, "  5", Paragony::Kasy1, false},
        {"package \"  1\" without receipts, then registers", {PaczkaKorvel, Odczyt}, "  1", Paragony::Brak, false},
        {"a later day's package \"  1\" before two days that wait", {PaczkaKorvel, Odczyt}, "  1", Paragony::Obu, true},
        {"item 14: a later day's package \"  5\" before two days that wait", {Paczka14, Odczyt}, "  5", Paragony::Kasy1, true},
        {"the same package \"  1\" twice, then registers", {PaczkaKorvel, PaczkaZnowu, Odczyt}, "  1", Paragony::Obu, false},
        {"registers, then item 14 and its repeat, package \"  5\"", {Odczyt, Paczka14, Powtorka14}, "  5", Paragony::Kasy1, false},
    };
    const std::string d = data(3), d5 = data(5), d4 = data(4);
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        TearDown();
        SetUp();
        karty("S_1", "10", "10");
        dzien_w_sklepie(p.dowod, p.paragony);
        // The registers were read here before any step: their lines wait in
        // the readout files until KORVEL imports them, and a merge meets them.
        odczyt(p.wczesniejsze);
        bool paczka_byla = false, odczyt_byl = false;
        const fs::path kopia = dir_ / "PACZKA_KOPIA";
        for (const Krok k : p.kroki) {
            switch (k) {
                case Odczyt:
                    // Before any package the registers are this station's
                    // settings; a package's ports set them after.
                    if (!paczka_byla) zmien("S_1/KONFIG.DBF", 1, {{"K_2", "2"}});
                    ASSERT_EQ(korvel("F"), 0);
                    odczyt_byl = true;
                    break;
                case PaczkaKorvel:
                    paczka();
                    fs::copy(torva(), kopia, fs::copy_options::recursive);
                    ASSERT_EQ(korvel("T"), 0);
                    break;
                case PaczkaZnowu:
                    fs::copy(kopia, torva(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
                    ASSERT_EQ(korvel("T"), 0);
                    break;
                case Paczka14: {
                    // The operator is told, after the merge, the day the
                    // registers had brought and that the package's data won.
                    std::string okno;
                    ASSERT_EQ(pobierz(nullptr, 0, "przysłana w paczce", &okno), 0);
                    stan_zirezu();
                    if (odczyt_byl)
                        for (const std::string t : {"Sprzedaż kas z dnia " + kropkami(3),
                                                    std::string("wczytana z kas i przysłana w paczce:"),
                                                    std::string("liczona raz (dane z paczki)")})
                            EXPECT_NE(okno.find(t), std::string::npos) << t << "\n" << okno;
                    else
                        EXPECT_EQ(okno, "");
                    break;
                }
                case Powtorka14:
                    std::ofstream(dir_ / "S_1" / "BLAD.QL") << "BLAD";
                    ASSERT_EQ(pobierz(), 0);
                    stan_zirezu();
                    EXPECT_NE(czytaj(sklep() / "ZAPYTANIA.LOG").find("[2"), std::string::npos) << "a repeat asked";
                    break;
            }
            if (k != Odczyt) {
                paczka_byla = true;
                ASSERT_FALSE(fs::exists(dir_ / "S_1" / "BLAD.QL")) << log();
            }
        }
        const std::string w_logu = log();
        std::map<std::string, std::map<std::string, std::string>> oczekiwana{{d, {{"101", "3.000"}, {"102", "4.000"}}}};
        std::multiset<std::string> linie{d + " 1 1 1 7.00", d + " 1 1 2 2.90", d + " 1 2 1 3.50", d + " 2 1 1 8.70"};
        if (p.wczesniejsze) {
            oczekiwana[d5] = {{"101", "1.000"}};
            oczekiwana[d4] = {{"102", "2.000"}};
            linie.insert(d5 + " 1 1 1 3.50");
            linie.insert(d4 + " 1 1 1 5.80");
        }
        EXPECT_EQ(sprzedaz(), oczekiwana) << w_logu;
        EXPECT_EQ(historia(), linie) << w_logu;
        auto godziny = rekordy("S_1/GODZINY.DBF", {"DATA", "GODZINA_10", "KLIENCI_10", "GODZINA_24", "KLIENCI_24"});
        std::erase_if(godziny, [&](const Pola& g) { return g.at("DATA") != d; });
        EXPECT_EQ(godziny, (std::vector<Pola>{{{"DATA", d}, {"GODZINA_10", "13.40"}, {"KLIENCI_10", "2"},
                                               {"GODZINA_24", "22.10"}, {"KLIENCI_24", "3"}}}));
        // The cards' stock: the shop's after the day, or 10 less the day here.
        if (!p.wczesniejsze)
            EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2"}),
                      (std::vector<Pola>{{{"KOD", "101"}, {"ILOSCK2", "7.000"}}, {{"KOD", "102"}, {"ILOSCK2", "6.000"}}}));
        // The day named once it came both ways, and which way won.
        const bool obie = std::count(p.kroki.begin(), p.kroki.end(), Odczyt) > 0 && p.kroki.size() > 1;
        const std::string dzien = text::utf8_to_mazovia(" z dnia " + kropkami(3) +
                                                        " wczytana z kas i przysłana w paczce, liczona raz (z paczki)");
        EXPECT_EQ(w_logu.find(dzien) != std::string::npos, obie) << w_logu;
        if (p.wczesniejsze) {
            EXPECT_EQ(w_logu.find(text::utf8_to_mazovia(" z dnia " + kropkami(5) + " wczytana")), std::string::npos);
            EXPECT_EQ(w_logu.find(text::utf8_to_mazovia(" z dnia " + kropkami(4) + " wczytana")), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace torva::exchange::testing
