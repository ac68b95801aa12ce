// A shop's day of register sales that reaches the head office both ways, in
// either order, in every form a real tree meets: read from the registers by
// KORVEL "F", and sent by the shop program in its package, merged by KORVEL
// "T" from the unpacked package or fetched through ZIREZU's main item 14; the
// package's register-sales document under "  1" (the number the shop
// program's end of day gives it, as ours does) or another; the package
// carrying the day's receipts of both registers, of register 1 only, or
// none; a later day's package before earlier days that wait in the readout
// file (its cards holding their sales already); the same package merged
// twice; the end of day here (ZIREZU's submenu 2, item 11) before or after
// the package; a day posted here whose receipts and returns net to 0 before
// its later receipts are read. Whatever the order and the form, the day
// counts once: its turnover, history, hours, card stock, register-sales
// documents and the shop header's issue value checked against the day worked
// out by hand.
#include "tests/exchange/fetch_fixture.h"
#include "tests/programs/program_runner.h"

#include "core/table_rebuild.h"
#include "core/station_settings.h"
#include "core/stock_hook.h"
#include "sales/readout_import.h"
#include "stock/running_stock.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <vector>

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
// 101 x 1 = 3.50; four days ago receipt 1 at 09:30, card 102 x 2 = 5.80; the
// shop had them too, its cards holding 6 and 4 after the day.
// The day whose receipts and returns net to 0, read in three goes (`partia`):
// register 1, receipt 1 at 10:00: card 101 x 1 = 3.50; then its receipt 2 at
// 10:05: card 101 returned, x -1 = -3.50; then register 2, receipt 1 at
// 11:00: card 102 x 3 = 8.70. By hand: 101 nets to 0, 3 of 102 sold; 8.70 zł
// from 3 receipts (hour 10: 0.00 from 2, hour 11: 8.70 from 1); the stock 10
// and 7 after it.
struct Linia {
    int dzien;  // days before today
    int kasa, paragon, pozycja;
    const char *kod, *czas;
    int ilosc;    // negative: a returned line (the register's flag "1")
    long grosze;
    int partia = 0;  // the register's reading that first holds it
};
const Linia kDzien[] = {{3, 1, 1, 1, "101", "10:00", 2, 700},
                        {3, 1, 1, 2, "102", "10:00", 1, 290},
                        {3, 1, 2, 1, "101", "10:05", 1, 350},
                        {3, 2, 1, 1, "102", "11:00", 3, 870}};
const Linia kWczesniej[] = {{5, 1, 1, 1, "101", "09:00", 1, 350}, {4, 1, 1, 1, "102", "09:30", 2, 580}};
const Linia kZero[] = {{3, 1, 1, 1, "101", "10:00", 1, 350, 0},
                       {3, 1, 2, 1, "101", "10:05", -1, -350, 1},
                       {3, 2, 1, 1, "102", "11:00", 3, 870, 2}};

enum class Krok {
    Odczyt,        // KORVEL "F": the registers' readout files imported
    Dopisz,        // the registers read again: their next lines join the readout files
    Koniec,        // the end of day here of the day, through ZIREZU's submenu 2, item 11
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
        // What the shop sales routine of the end of day opens besides.
        for (const char* n : {"BANKI", "SPRZEDAZ"}) {
            const store::TableSpec& spec = *store::find_table(store::Home::Shop, n);
            store::create_table(dir_ / "S_1", spec, chain_, chain_.shops[0], "SKL01");
            store::upgrade_table(dir_ / "S_1", spec, store::Stage::Indexing, chain_, chain_.shops[0]);
        }
        store::create_table(dir_, *store::find_table(store::Home::Root, "ZAPLATY"), chain_);
        // The running stock as ZIREZU installs it at its start.
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
    }
    void TearDown() override {
        core::ustaw_zmiane_stanow({});
        PobranieTest::TearDown();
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
    // The shop's closed day: its cards after the sales (of the earlier days
    // too when it had them), its register-sales document of 22.10 with its
    // lines, the issue value its end of day put in its header, its hours,
    // its registers' markers (its ports list both) and the receipts the
    // case's package carries.
    void dzien_w_sklepie(const std::string& dowod, Paragony paragony, bool wczesniejsze) {
        const std::string d = data(3);
        karty("SKLEP", wczesniejsze ? "6" : "7", wczesniejsze ? "4" : "6");
        zmien("SKLEP/XX1.DBF", 1, {{"ROZCHOD", wczesniejsze ? "31.40" : "22.10"}});
        fs::create_directories(sklep() / "ODCZYTY");
        for (const char* k : {"KASA.1", "KASA.2"}) std::ofstream(sklep() / "ODCZYTY" / k);
        u_sklepu("DOWODY", {{"RO", "r"}, {"DATA", d}, {"KONTRAHENT", "VEDUV"}, {"DOWOD", dowod}, {"NUMER", "1"},
                            {"TOWARY_D", "22.10"}});
        u_sklepu("OB1", {{"KOD", "  101"}, {"DATA", d}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", dowod},
                         {"LP", "   1"}, {"ILOSC", "3"}, {"STAN", "7"}, {"CENA_D", "3.50"}});
        u_sklepu("OB1", {{"KOD", "  102"}, {"DATA", d}, {"RO", "r"}, {"TRESC", "VEDUV"}, {"DOWOD", dowod},
                         {"LP", "   2"}, {"ILOSC", "4"}, {"STAN", "6"}, {"CENA_D", "2.90"}});
        u_sklepu("GODZINY", {{"DATA", d}, {"GODZINA_10", "13.40"}, {"KLIENCI_10", "2"}, {"GODZINA_11", "8.70"},
                             {"KLIENCI_11", "1"}, {"GODZINA_24", "22.10"}, {"KLIENCI_24", "3"}});
        // The day's record of each register, which the package carries with
        // the day's document: the document covers both registers.
        u_sklepu("KASY", {{"DATA", d}, {"KASA", "1"}, {"GODZINA_10", "13.40"}, {"KLIENCI_10", "2"},
                          {"GODZINA_24", "13.40"}, {"KLIENCI_24", "2"}});
        u_sklepu("KASY", {{"DATA", d}, {"KASA", "2"}, {"GODZINA_11", "8.70"}, {"KLIENCI_11", "1"},
                          {"GODZINA_24", "8.70"}, {"KLIENCI_24", "1"}});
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
    // The shop's header as a shop program older than its field DATA_STAN
    // keeps it.
    void naglowek_bez_daty_stanu() {
        std::vector<xbase::FieldSpec> pola =
            xbase::Table::open(sklep() / "XX1.DBF", {true, true, false}).table->structure();
        std::erase_if(pola, [](const xbase::FieldSpec& f) { return f.name == "DATA_STAN"; });
        ASSERT_EQ(core::przebuduj_tabele(sklep() / "XX1.DBF", pola).stan, core::Przebudowa::Stan::Ok);
    }
    // The registers' readout files here, as the register tool writes them,
    // with the lines of the readings up to `partia`.
    void odczyt(const std::vector<Linia>& linie, int partia) {
        const fs::path odczyty = dir_ / "S_1" / "ODCZYTY";
        fs::create_directories(odczyty);
        std::map<int, std::string> pliki;
        for (const Linia& l : linie) {
            if (l.partia > partia) continue;
            const std::string d = data(l.dzien);
            const std::string ilosc = std::to_string(std::abs(l.ilosc)), grosze = std::to_string(std::labs(l.grosze));
            pliki[l.kasa] += "$0\t" + std::to_string(l.paragon) + "\t77\t" + std::to_string(l.pozycja) + "\t" +
                             (l.ilosc < 0 ? "1" : "0") + "\t" + l.kod + "\t" + ilosc + "\t" + grosze + "\t" +
                             d.substr(2, 2) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "\t" + l.czas +
                             "\t1\t\t\t" + grosze + "\r\n";
        }
        for (const auto& [k, t] : pliki) std::ofstream(odczyty / ("Z_KASY." + std::to_string(k)), std::ios::binary) << t;
    }
    // The end of day here of the day three days ago: submenu 2, item 11, the
    // shop, the date three days back; the day's summary to the printer file.
    void koniec_dnia() {
        core::obszary().close_all();
        std::ofstream(dir_ / "LPT.OUT");
        core::rs().DRUKARKA_PORT = "LPT.OUT";
        core::rs().MOZLIWOSCI = "LI";  // the operator's rights: item 11 needs "I"
        session_->script().parse("---{Enter}");  // one shop: straight to its date
        zirezu::wykonaj(zirezu::podmenu(2), 11);
        core::obszary().close_all();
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
        bool zero = false;     // the day is the one whose receipts and returns net to 0
        bool stary_naglowek = false;  // the shop's header has no DATA_STAN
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
        {"two earlier days and the day from the registers, then a package \"  1\"", {Odczyt, PaczkaKorvel}, "  1", Paragony::Obu, true},
        {"a later day's package \"  1\" with a header without DATA_STAN before two days that wait", {PaczkaKorvel, Odczyt},
         "  1", Paragony::Kasy1, true, false, true},
        {"the same package \"  1\" twice, then registers", {PaczkaKorvel, PaczkaZnowu, Odczyt}, "  1", Paragony::Obu, false},
        {"registers, then item 14 and its repeat, package \"  5\"", {Odczyt, Paczka14, Powtorka14}, "  5", Paragony::Kasy1, false},
        {"the registers, then the end of day here", {Odczyt, Koniec}, "  1", Paragony::Obu, false},
        {"package \"  1\", registers, then the end of day here", {PaczkaKorvel, Odczyt, Koniec}, "  1", Paragony::Obu, false},
        {"a later day's package \"  5\" before two days that wait, registers, the end of day here",
         {PaczkaKorvel, Odczyt, Koniec}, "  5", Paragony::Kasy1, true},
        {"registers, package \"  1\" with register 1's receipts, then the end of day here", {Odczyt, PaczkaKorvel, Koniec}, "  1", Paragony::Kasy1, false},
        {"registers, item 14: package \"  5\", then the end of day here", {Odczyt, Paczka14, Koniec}, "  5", Paragony::Obu, false},
        {"registers, the end of day here, then package \"  1\"", {Odczyt, Koniec, PaczkaKorvel}, "  1", Paragony::Obu, false},
        {"registers, the end of day here, then item 14: package \"  5\"", {Odczyt, Koniec, Paczka14}, "  5", Paragony::Kasy1, false},
        {"a day posted here whose receipts and returns net to 0, then its later receipts",
         {Odczyt, Koniec, Dopisz, Odczyt, Dopisz, Odczyt}, "  1", Paragony::Obu, false, true},
    };
    const std::string d = data(3);
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        TearDown();
        SetUp();
        karty("S_1", "10", "10");
        std::vector<Linia> linie(std::begin(kDzien), std::end(kDzien));
        if (p.zero) linie.assign(std::begin(kZero), std::end(kZero));
        if (p.wczesniejsze) linie.insert(linie.begin(), std::begin(kWczesniej), std::end(kWczesniej));
        if (!p.zero) dzien_w_sklepie(p.dowod, p.paragony, p.wczesniejsze);
        if (p.stary_naglowek) naglowek_bez_daty_stanu();
        // The registers were read here before any step: their lines wait in
        // the readout files until KORVEL imports them, and a merge meets them.
        int partia = 0;
        odczyt(linie, partia);
        bool paczka_byla = false, odczyt_byl = false;
        core::Decimal zaksiegowany(0, 2);  // the day's value as the end of day here last posted it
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
                case Dopisz:
                    odczyt(linie, ++partia);
                    break;
                case Koniec:
                    koniec_dnia();
                    ASSERT_FALSE(fs::exists(dir_ / "S_1" / "KONIEC.NIE")) << "the day closed\n" << session_->dump();
                    zaksiegowany = core::Decimal(0, 2);
                    for (const Linia& l : linie)
                        if (l.dzien == 3 && l.partia <= partia) zaksiegowany += core::Decimal(l.grosze, 2);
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
                        for (const std::string& t : {"Sprzedaż kas 1, 2 z dnia " + kropkami(3),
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
            if (k == PaczkaKorvel || k == PaczkaZnowu || k == Paczka14 || k == Powtorka14) {
                paczka_byla = true;
                ASSERT_FALSE(fs::exists(dir_ / "S_1" / "BLAD.QL")) << log();
            }
        }
        const std::string w_logu = log();
        // By hand from the case's lines: each day's sales per item, the
        // receipt lines, the day's hours (a receipt's value and one customer
        // in the hour of its time) and the stock of 10 less what was sold.
        std::map<std::string, std::map<std::string, core::Decimal>> suma;
        std::multiset<std::string> linie_historii;
        std::map<std::string, core::Decimal> stan{{"101", core::Decimal(10000, 3)}, {"102", core::Decimal(10000, 3)}};
        std::map<int, std::pair<core::Decimal, std::set<std::string>>> godziny_dnia;  // hour -> value, receipts
        for (const Linia& l : linie) {
            const std::string dz = data(l.dzien);
            auto [it, nowy] = suma[dz].try_emplace(l.kod, core::Decimal(0, 3));
            it->second += core::Decimal(l.ilosc * 1000, 3);
            stan[l.kod] -= core::Decimal(l.ilosc * 1000, 3);
            linie_historii.insert(dz + " " + std::to_string(l.kasa) + " " + std::to_string(l.paragon) + " " +
                                  std::to_string(l.pozycja) + " " + core::Decimal(l.grosze, 2).text());
            if (l.dzien != 3) continue;
            auto& g = godziny_dnia[std::stoi(std::string(l.czas).substr(0, 2))];
            g.first += core::Decimal(l.grosze, 2);
            g.second.insert(std::to_string(l.kasa) + "/" + std::to_string(l.paragon));
        }
        std::map<std::string, std::map<std::string, std::string>> oczekiwana;
        for (const auto& [dz, kody] : suma)
            for (const auto& [kod, il] : kody)
                if (!il.is_zero()) oczekiwana[dz][kod] = core::ALLTRIM(il.str(10, 3));
        EXPECT_EQ(sprzedaz(), oczekiwana) << w_logu;
        EXPECT_EQ(historia(), linie_historii) << w_logu;
        core::Decimal dzien24(0, 2);
        std::size_t klienci24 = 0;
        for (const auto& [h, g] : godziny_dnia) {
            dzien24 += g.first;
            klienci24 += g.second.size();
        }
        auto godziny = rekordy("S_1/GODZINY.DBF", {"DATA", "GODZINA_10", "KLIENCI_10", "GODZINA_24", "KLIENCI_24"});
        std::erase_if(godziny, [&](const Pola& g) { return g.at("DATA") != d; });
        EXPECT_EQ(godziny, (std::vector<Pola>{{{"DATA", d},
                                               {"GODZINA_10", godziny_dnia[10].first.text()},
                                               {"KLIENCI_10", std::to_string(godziny_dnia[10].second.size())},
                                               {"GODZINA_24", dzien24.text()},
                                               {"KLIENCI_24", std::to_string(klienci24)}}}))
            << w_logu;
        // The cards' stock: the shop's after its days, which the registers
        // here give too, whichever came first.
        EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2"}),
                  (std::vector<Pola>{{{"KOD", "101"}, {"ILOSCK2", stan["101"].text()}},
                                     {{"KOD", "102"}, {"ILOSCK2", stan["102"].text()}}}))
            << w_logu;
        // The day's register-sales documents hold its value once: the
        // package's, or as the end of day here last posted it; the shop
        // header's issue value is the package's header's, or what the end of
        // day here put in.
        const core::Decimal z_paczki = core::Decimal(2210, 2);
        core::Decimal dokumenty(0, 2);
        for (const Pola& dw : rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "DATA", "RO", "TOWARY_D"}))
            if (dw.at("KONTRAHENT") == "VEDUV" && dw.at("DATA") == d && dw.at("RO") == "r")
                dokumenty += *core::Decimal::parse(dw.at("TOWARY_D"));
        EXPECT_EQ(dokumenty.text(), (paczka_byla ? z_paczki : zaksiegowany).text()) << w_logu;
        const core::Decimal naglowek =
            paczka_byla ? core::Decimal(p.wczesniejsze ? 3140 : 2210, 2) : zaksiegowany;
        const auto xx = rekordy("S_1/XX1.DBF", {"ROZCHOD"});
        ASSERT_EQ(xx.size(), 1u);
        EXPECT_EQ(core::Decimal::parse(xx[0].at("ROZCHOD")).value_or(core::Decimal(0, 2)).in(2), naglowek.in(2))
            << xx[0].at("ROZCHOD");
        // The day named once it came both ways, and which way won.
        const bool obie = odczyt_byl && paczka_byla;
        const std::string dzien = text::utf8_to_mazovia(" z dnia " + kropkami(3) +
                                                        " wczytana z kas i przysłana w paczce, liczona raz (z paczki)");
        EXPECT_EQ(w_logu.find(dzien) != std::string::npos, obie) << w_logu;
        if (p.wczesniejsze) {
            EXPECT_EQ(w_logu.find(text::utf8_to_mazovia(" z dnia " + kropkami(5) + " wczytana")), std::string::npos);
            EXPECT_EQ(w_logu.find(text::utf8_to_mazovia(" z dnia " + kropkami(4) + " wczytana")), std::string::npos);
        }
    }
}

// A package the shop built before its day ended: register 1's first
// receipt of the day (101 x 2, 102 x 1) and no register-sales document, its
// cards holding 8 and 9. Whichever comes first, the registers read here or
// the package, the stock is the day's 7 and 6 (receipt 2 of register 1 and
// register 2's receipt come off the package's cards once), four receipt
// lines; the turnover the day's 101 x 3 and 102 x 4 from the readout read
// first, else the lines the package does not carry (101 x 1, 102 x 3).
TEST_F(DzienObiemaDrogami, APackageOfADayNotEndedTakesItsCardsLessTheLinesItDoesNotCarry) {
    const std::string d = data(3);
    for (bool najpierw_kasy : {true, false}) {
        SCOPED_TRACE(najpierw_kasy ? "registers, then the package" : "the package, then the registers");
        TearDown();
        SetUp();
        karty("S_1", "10", "10");
        zmien("S_1/KONFIG.DBF", 1, {{"K_2", "2"}});
        karty("SKLEP", "8", "9");
        fs::create_directories(sklep() / "ODCZYTY");
        for (const char* k : {"KASA.1", "KASA.2"}) std::ofstream(sklep() / "ODCZYTY" / k);
        u_sklepu("GODZINY", {{"DATA", d}, {"GODZINA_10", "9.90"}, {"KLIENCI_10", "1"}, {"GODZINA_24", "9.90"},
                             {"KLIENCI_24", "1"}});
        for (const Linia& l : kDzien) {
            if (l.kasa != 1 || l.paragon != 1) continue;
            const bool k101 = l.kod[2] == '1';
            u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", d}, {"GODZINA", "1000"}, {"PARAGON", "   1"},
                                  {"POZYCJA", std::to_string(l.pozycja)}, {"PLU", std::string("  ") + l.kod},
                                  {"KOD", k101 ? "5900000000017" : "5900000000024"},
                                  {"ILOSC", std::to_string(l.ilosc)}, {"CENA", k101 ? "3.50" : "2.90"},
                                  {"WARTOSC", core::Decimal(l.grosze, 2).text()}});
        }
        odczyt({std::begin(kDzien), std::end(kDzien)}, 0);
        if (najpierw_kasy) {
            ASSERT_EQ(korvel("F"), 0);
        }
        paczka();
        ASSERT_EQ(korvel("T"), 0);
        if (!najpierw_kasy) {
            ASSERT_EQ(korvel("F"), 0);
        }
        EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2"}),
                  (std::vector<Pola>{{{"KOD", "101"}, {"ILOSCK2", "7.000"}}, {{"KOD", "102"}, {"ILOSCK2", "6.000"}}}))
            << log();
        // The package first: the receipt it carries reaches the turnover
        // with the day's document, which the shop sends once its day ends.
        EXPECT_EQ(sprzedaz(), (std::map<std::string, std::map<std::string, std::string>>{
                                  {d, najpierw_kasy ? std::map<std::string, std::string>{{"101", "3.000"}, {"102", "4.000"}}
                                                    : std::map<std::string, std::string>{{"101", "1.000"}, {"102", "3.000"}}}}))
            << log();
        EXPECT_EQ(historia().size(), 4u);
    }
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// Three days of shop 1 on its two registers, whatever order their readout
// here (R), the shop's packages (P, each of its day, covering both registers
// or one), a package of an earlier day after a later one, the end of day here
// (E) and a package merged twice come in, and whatever the packages' headers
// say of DATA_STAN. Days D1, D2, D3 (five, four, three days ago):
//   D1: register 1, receipt 1 at 09:00: card 101 (3.50) x 1 = 3.50
//       register 2, receipt 1 at 09:10: card 102 (2.90) x 2 = 5.80
//   D2: register 1, receipt 1 at 10:00: card 101 x 2 = 7.00
//       register 2, receipt 1 at 10:10: card 102 x 1 = 2.90
//   D3: register 1, receipt 1 at 11:00: card 102 x 3 = 8.70
//       register 2, receipt 1 at 11:10: card 101 x 1 = 3.50
// By hand, the registers alone in date order: the stock of 10 and 10 less
// 101 x 4 and 102 x 6 = 6 and 4; the turnover D1 101 x 1, 102 x 2; D2 101 x 2,
// 102 x 1; D3 101 x 1, 102 x 3; six receipt lines in the history.
// The shop's package of day k covering registers S: its register-sales
// document "  5" of day k with the lines of S that day, their receipts, the
// registers' day records (KASY) of S and the day's hours, and its cards with
// the stock after every sale of the days before k and of S on day k:
//   both registers: P1 9 / 8, P2 7 / 7, P3 6 / 4
//   register 1 only: P1 9 / 10, P2 7 / 8, P3 6 / 7
//   register 2 only: P1 10 / 8, P2 9 / 7, P3 7 / 4
// The day's register-sales documents hold after the last of the day's P and
// E: the package's value of S (P last), or the day's receipts here when the
// end of day ran (E last): D1 both 9.30, register 1 3.50, register 2 5.80;
// D2 9.90, 7.00, 2.90; D3 12.20, 8.70, 3.50.
struct LiniaDnia {
    int dzien;  // 1 to 3
    int kasa;
    const char *kod, *czas;
    int ilosc;
    long grosze;
};
constexpr LiniaDnia kTrzyDni[] = {{1, 1, "101", "09:00", 1, 350}, {1, 2, "102", "09:10", 2, 580},
                                  {2, 1, "101", "10:00", 2, 700}, {2, 2, "102", "10:10", 1, 290},
                                  {3, 1, "102", "11:00", 3, 870}, {3, 2, "101", "11:10", 1, 350}};
constexpr int kDniWstecz[] = {0, 5, 4, 3};  // day k is kDniWstecz[k] days ago

enum class Kasy { Obie, Pierwsza, Druga };
enum class Naglowek { Rowny, Brak, Pusty, Wczesniejszy, Pozniejszy };  // the package header's DATA_STAN

class TrzyDni : public DzienObiemaDrogami {
protected:
    static bool obejmuje(Kasy k, int kasa) {
        return k == Kasy::Obie || (k == Kasy::Pierwsza ? kasa == 1 : kasa == 2);
    }
    static std::string dzien(int k) { return data(kDniWstecz[k]); }
    // The registers' readout files here holding the days up to `k`.
    void odczyt_do(int k) {
        const fs::path odczyty = dir_ / "S_1" / "ODCZYTY";
        fs::create_directories(odczyty);
        std::map<int, std::string> pliki{{1, ""}, {2, ""}};
        for (const LiniaDnia& l : kTrzyDni) {
            if (l.dzien > k) continue;
            const std::string d = dzien(l.dzien);
            pliki[l.kasa] += "$0\t1\t77\t1\t0\t" + std::string(l.kod) + "\t" + std::to_string(l.ilosc) + "\t" +
                             std::to_string(l.grosze) + "\t" + d.substr(2, 2) + "-" + d.substr(4, 2) + "-" +
                             d.substr(6, 2) + "\t" + l.czas + "\t1\t\t\t" + std::to_string(l.grosze) + "\r\n";
        }
        for (const auto& [n, t] : pliki)
            std::ofstream(odczyty / ("Z_KASY." + std::to_string(n)), std::ios::binary) << t;
    }
    // The shop's package of day k covering registers `s`, built as the shop
    // builds it after that day, kept in PACZKA_<k>.
    void paczka_dnia(int k, Kasy s, Naglowek n) {
        const std::string d = dzien(k);
        long stan101 = 10, stan102 = 10, wartosc = 0;
        for (const LiniaDnia& l : kTrzyDni) {
            if (l.dzien > k || (l.dzien == k && !obejmuje(s, l.kasa))) continue;
            (l.kod[2] == '1' ? stan101 : stan102) -= l.ilosc;
        }
        karty("SKLEP", std::to_string(stan101).c_str(), std::to_string(stan102).c_str());
        std::map<std::string, long> ilosci;
        int lp = 0;
        for (const LiniaDnia& l : kTrzyDni) {
            if (l.dzien != k || !obejmuje(s, l.kasa)) continue;
            wartosc += l.grosze;
            const std::string czas = std::string(l.czas).substr(0, 2) + std::string(l.czas).substr(3, 2);
            const bool k101 = l.kod[2] == '1';
            u_sklepu("HISTORIA", {{"KASA", std::to_string(l.kasa)}, {"DATA", d}, {"GODZINA", czas},
                                  {"PARAGON", "   1"}, {"POZYCJA", "1"}, {"PLU", std::string("  ") + l.kod},
                                  {"KOD", k101 ? "5900000000017" : "5900000000024"},
                                  {"ILOSC", std::to_string(l.ilosc)}, {"CENA", k101 ? "3.50" : "2.90"},
                                  {"WARTOSC", core::Decimal(l.grosze, 2).text()}});
            u_sklepu("KASY", {{"DATA", d}, {"KASA", std::to_string(l.kasa)},
                              {"GODZINA_24", core::Decimal(l.grosze, 2).text()}, {"KLIENCI_24", "1"}});
            u_sklepu("OB1", {{"KOD", std::string("  ") + l.kod}, {"DATA", d}, {"RO", "r"}, {"TRESC", "VEDUV"},
                             {"DOWOD", "  5"}, {"LP", core::pad_left(std::to_string(++lp), 4)},
                             {"ILOSC", std::to_string(l.ilosc)}, {"CENA_D", k101 ? "3.50" : "2.90"}});
        }
        u_sklepu("DOWODY", {{"RO", "r"}, {"DATA", d}, {"KONTRAHENT", "VEDUV"}, {"DOWOD", "  5"}, {"NUMER", "5"},
                            {"TOWARY_D", core::Decimal(wartosc, 2).text()}});
        u_sklepu("GODZINY", {{"DATA", d}, {"GODZINA_24", core::Decimal(wartosc, 2).text()}});
        fs::create_directories(sklep() / "ODCZYTY");
        for (const char* kasa : {"KASA.1", "KASA.2"}) std::ofstream(sklep() / "ODCZYTY" / kasa);
        // The header's DATA_STAN in the form of the case.
        const fs::path xx = sklep() / "XX1.DBF";
        const bool ma_pole = xbase::Table::open(xx, {true, true, false}).table->field_index("DATA_STAN") >= 0;
        if (n == Naglowek::Brak) {
            if (ma_pole) naglowek_bez_daty_stanu();
        } else {
            if (!ma_pole) {
                std::vector<xbase::FieldSpec> pola = xbase::Table::open(xx, {true, true, false}).table->structure();
                pola.push_back({"DATA_STAN", 'D', 8, 0});
                ASSERT_EQ(core::przebuduj_tabele(xx, pola).stan, core::Przebudowa::Stan::Ok);
            }
            const std::string stan = n == Naglowek::Rowny          ? d
                                     : n == Naglowek::Pusty        ? std::string()
                                     : n == Naglowek::Wczesniejszy ? data(kDniWstecz[k] + 1)
                                                                   : data(1);
            zmien("SKLEP/XX1.DBF", 1, {{"DATA_STAN", stan}});
        }
        fs::remove_all(torva());
        fs::create_directories(torva());
        paczka();
        fs::remove_all(dir_ / ("PACZKA_" + std::to_string(k)));
        fs::copy(torva(), dir_ / ("PACZKA_" + std::to_string(k)), fs::copy_options::recursive);
        fs::remove_all(torva());
        fs::create_directories(torva());
    }
    // The kept package of day k merged by KORVEL "T".
    int scal_dzien(int k) {
        fs::copy(dir_ / ("PACZKA_" + std::to_string(k)), torva(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return korvel("T");
    }
    // The end of day here of day k (submenu 2, item 11: the date k days back).
    void koniec_dnia_k(int k) {
        core::obszary().close_all();
        std::ofstream(dir_ / "LPT.OUT");
        core::rs().DRUKARKA_PORT = "LPT.OUT";
        core::rs().MOZLIWOSCI = "LI";
        session_->script().parse(std::string(static_cast<std::size_t>(kDniWstecz[k]), '-') + "{Enter}");
        zirezu::wykonaj(zirezu::podmenu(2), 11);
        core::obszary().close_all();
    }
    // The day's register-sales documents' value ("" when it has none).
    std::string dokumenty_dnia(const std::string& d) {
        core::Decimal w(0, 2);
        bool jest = false;
        for (const Pola& dw : rekordy("S_1/DOWODY.DBF", {"KONTRAHENT", "DATA", "RO", "TOWARY_D"}))
            if (dw.at("KONTRAHENT") == "VEDUV" && dw.at("DATA") == d && dw.at("RO") == "r") {
                w += *core::Decimal::parse(dw.at("TOWARY_D"));
                jest = true;
            }
        return jest ? w.text() : std::string();
    }

    struct Krok {
        char co;  // 'R' registers read up to the day by KORVEL "F", 'Z' by ZIREZU's register reading,
                  // 'P' its package merged by KORVEL "T", 'E' its end of day here
        int dzien;
    };
    // Runs the steps and checks the figures by hand. `naglowek` is the form
    // of DATA_STAN in every package's header.
    void przypadek(const std::vector<Krok>& kroki, Kasy s, Naglowek naglowek) {
        karty("S_1", "10", "10");
        zmien("S_1/KONFIG.DBF", 1, {{"K_2", "2"}});
        // The shop builds its packages day by day; the steps merge them in
        // their order.
        std::set<int> paczki;
        for (const Krok& k : kroki)
            if (k.co == 'P') paczki.insert(k.dzien);
        for (int k : paczki) paczka_dnia(k, s, naglowek);
        // The documents by hand, after each step.
        std::map<int, long> dokument;  // day -> value in grosze; absent: none
        std::set<std::pair<int, int>> w_historii;  // (day, register)
        std::size_t starsze = 0;  // packages merged after a later day's sales came here
        for (const Krok& k : kroki) {
            SCOPED_TRACE(std::string(1, k.co) + std::to_string(k.dzien));
            switch (k.co) {
                case 'R':
                case 'Z':
                    odczyt_do(k.dzien);
                    if (k.co == 'R') {
                        ASSERT_EQ(korvel("F"), 0);
                    } else {
                        core::obszary().close_all();
                        ASSERT_TRUE(sales::ODCZYT2_PLIKOW("1").ok());
                        core::obszary().close_all();
                    }
                    for (const LiniaDnia& l : kTrzyDni)
                        if (l.dzien <= k.dzien) w_historii.insert({l.dzien, l.kasa});
                    break;
                case 'P': {
                    if (!w_historii.empty() && std::prev(w_historii.end())->first > k.dzien) ++starsze;
                    ASSERT_EQ(scal_dzien(k.dzien), 0);
                    ASSERT_FALSE(fs::exists(dir_ / "S_1" / "BLAD.QL")) << log();
                    long w = 0;
                    for (const LiniaDnia& l : kTrzyDni)
                        if (l.dzien == k.dzien && obejmuje(s, l.kasa)) {
                            w += l.grosze;
                            w_historii.insert({l.dzien, l.kasa});
                        }
                    dokument[k.dzien] = w;
                    break;
                }
                case 'E': {
                    koniec_dnia_k(k.dzien);
                    ASSERT_FALSE(fs::exists(dir_ / "S_1" / "KONIEC.NIE")) << session_->dump();
                    long w = 0;
                    for (const LiniaDnia& l : kTrzyDni)
                        if (l.dzien == k.dzien && w_historii.count({l.dzien, l.kasa})) w += l.grosze;
                    dokument[k.dzien] = w;
                    break;
                }
            }
        }
        const std::string w_logu = log();
        EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2"}),
                  (std::vector<Pola>{{{"KOD", "101"}, {"ILOSCK2", "6.000"}}, {{"KOD", "102"}, {"ILOSCK2", "4.000"}}}))
            << w_logu;
        // An older package is named in the log each time.
        std::size_t w_logu_starsze = 0;
        for (std::size_t at = w_logu.find("paczka starsza"); at != std::string::npos;
             at = w_logu.find("paczka starsza", at + 1))
            ++w_logu_starsze;
        EXPECT_EQ(w_logu_starsze, starsze) << w_logu;
        EXPECT_EQ(sprzedaz(), (std::map<std::string, std::map<std::string, std::string>>{
                                  {dzien(1), {{"101", "1.000"}, {"102", "2.000"}}},
                                  {dzien(2), {{"101", "2.000"}, {"102", "1.000"}}},
                                  {dzien(3), {{"101", "1.000"}, {"102", "3.000"}}}}))
            << w_logu;
        std::multiset<std::string> linie;
        for (const LiniaDnia& l : kTrzyDni)
            linie.insert(dzien(l.dzien) + " " + std::to_string(l.kasa) + " 1 1 " + core::Decimal(l.grosze, 2).text());
        EXPECT_EQ(historia(), linie) << w_logu;
        // Each day's hours: its value and its two customers.
        for (const Pola& g : rekordy("S_1/GODZINY.DBF", {"DATA", "GODZINA_24", "KLIENCI_24"})) {
            long w = 0;
            for (const LiniaDnia& l : kTrzyDni)
                if (dzien(l.dzien) == g.at("DATA")) w += l.grosze;
            EXPECT_EQ(g.at("GODZINA_24") + " / " + g.at("KLIENCI_24"), core::Decimal(w, 2).text() + " / 2")
                << g.at("DATA") << "\n" << w_logu;
        }
        for (int k = 1; k <= 3; ++k) {
            auto it = dokument.find(k);
            EXPECT_EQ(dokumenty_dnia(dzien(k)), it == dokument.end() ? "" : core::Decimal(it->second, 2).text())
                << "day " << k << "\n" << w_logu;
        }
    }
};

// Every order × each register subset, the packages' headers giving DATA_STAN
// equal to their day.
class TrzyDniKasy : public TrzyDni, public ::testing::WithParamInterface<Kasy> {};

TEST_P(TrzyDniKasy, EveryOrderGivesTheRegistersFigures) {
    struct Sekwencja {
        const char* opis;
        std::vector<Krok> kroki;
    };
    const Sekwencja sekwencje[] = {
        {"R1 R2 R3", {{'R', 1}, {'R', 2}, {'R', 3}}},
        {"P1 P2 P3 R3", {{'P', 1}, {'P', 2}, {'P', 3}, {'R', 3}}},
        {"R1 P1 R2 P2 R3 P3", {{'R', 1}, {'P', 1}, {'R', 2}, {'P', 2}, {'R', 3}, {'P', 3}}},
        {"P1 R1 P2 R2 P3 R3", {{'P', 1}, {'R', 1}, {'P', 2}, {'R', 2}, {'P', 3}, {'R', 3}}},
        {"P2 P1 R3", {{'P', 2}, {'P', 1}, {'R', 3}}},
        {"R2 R3 P1", {{'R', 2}, {'R', 3}, {'P', 1}}},
        {"P3 R3", {{'P', 3}, {'R', 3}}},
        {"P3 P1 R3", {{'P', 3}, {'P', 1}, {'R', 3}}},
        {"P2 P2 R3", {{'P', 2}, {'P', 2}, {'R', 3}}},
        {"R1 P1 P1 R3", {{'R', 1}, {'P', 1}, {'P', 1}, {'R', 3}}},
        {"R1 E1 P1 R3", {{'R', 1}, {'E', 1}, {'P', 1}, {'R', 3}}},
        {"P1 E1 R3", {{'P', 1}, {'E', 1}, {'R', 3}}},
        {"R2 P2 E2 R3", {{'R', 2}, {'P', 2}, {'E', 2}, {'R', 3}}},
        {"P2 R1 E1 P1 R3", {{'P', 2}, {'R', 1}, {'E', 1}, {'P', 1}, {'R', 3}}},
        // The registers read by ZIREZU instead of KORVEL.
        {"Z1 P1 Z2 P2 Z3 P3", {{'Z', 1}, {'P', 1}, {'Z', 2}, {'P', 2}, {'Z', 3}, {'P', 3}}},
        {"P2 Z1 P1 Z3", {{'P', 2}, {'Z', 1}, {'P', 1}, {'Z', 3}}},
        {"P1 Z2 E2 P2 Z3", {{'P', 1}, {'Z', 2}, {'E', 2}, {'P', 2}, {'Z', 3}}},
    };
    for (const Sekwencja& q : sekwencje) {
        SCOPED_TRACE(q.opis);
        TearDown();
        SetUp();
        przypadek(q.kroki, GetParam(), Naglowek::Rowny);
    }
}

INSTANTIATE_TEST_SUITE_P(Kasy, TrzyDniKasy, ::testing::Values(Kasy::Obie, Kasy::Pierwsza, Kasy::Druga),
                         [](const ::testing::TestParamInfo<Kasy>& i) {
                             return std::string(i.param == Kasy::Obie ? "Both" : i.param == Kasy::Pierwsza ? "First" : "Second");
                         });

// Each form of the packages' DATA_STAN on the orders where the date decides
// what the cards hold: a later day's package before earlier days that wait,
// and an older package after a newer one; both registers, then register 1.
TEST_F(TrzyDni, ThePackageHeadersDataStanNeverDecides) {
    const std::vector<Krok> sekwencje[] = {{{'P', 2}, {'R', 3}}, {{'P', 2}, {'P', 1}, {'R', 3}}};
    for (Kasy s : {Kasy::Obie, Kasy::Pierwsza})
        for (Naglowek n : {Naglowek::Brak, Naglowek::Pusty, Naglowek::Wczesniejszy, Naglowek::Pozniejszy})
            for (const auto& kroki : sekwencje) {
                SCOPED_TRACE(std::to_string(static_cast<int>(n)) + " / " + std::to_string(static_cast<int>(s)) + " / " +
                             std::to_string(kroki.size()) + " steps");
                TearDown();
                SetUp();
                przypadek(kroki, s, n);
                // A header that says a later day than its last receipt is
                // corrected, and logged.
                if (n == Naglowek::Pozniejszy) {
                    EXPECT_NE(log().find("DATA_STAN"), std::string::npos) << log();
                }
            }
}

}  // namespace
}  // namespace torva::exchange::testing
