// The demo tree on a newcomer's first day: its registers' readouts import
// with KORVEL and each of its days closes and posts through ZIREZU's end of
// day (submenu 2 item 11), with no indexing by hand; the stock, the running
// stock and the shop header then agree with the rows.
#include "tests/programs/program_runner.h"
#include "tests/programs/tree_check.h"
#include "tests/programs/zirezu_fixture.h"

#include "core/installation.h"
#include "core/shops.h"
#include "core/stock_hook.h"
#include "core/vat_table.h"
#include "devices/sales_readback.h"
#include "sales/readout_import.h"
#include "programs/zirezu/startup.h"
#include "stock/running_stock.h"
#include "sys/clock.h"
#include "purchasing/delivery_file.h"
#include "tools/demo_tree.h"

#include <map>
#include <set>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;
using peldar::testing::built;
using peldar::testing::RunningProgram;

class ZirezuDemo : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        // Made in the headless run's root, as `./dev run` makes it.
        tools::zrob_demo(dir_, {.towary = 30, .dni = 2});
    }
    // ZIREZU's run state for the demo operator at this station, the shops of
    // the installation with their links, as after the login.
    void po_zalogowaniu() {
        core::RunState::reset();
        core::nowe_obszary();
        stanowisko("ABCDEFGHIJKLMNOP");
        auto& r = core::rs();
        r.LISTA_SKLEPOW.clear();
        for (const auto& s : core::czytaj_instalacje(dir_ / "INSTALACJA.TXT").sklepy)
            r.LISTA_SKLEPOW.push_back({s.numer, s.nazwa, true, "", false, "RADOM", false});
        core::zbuduj_tab_s();
        for (std::size_t i = 0; i < r.LISTA_SKLEPOW.size(); ++i) core::oznacz_lacznosc(i);
        r.DYSKI = core::czytaj_instalacje(dir_ / "INSTALACJA.TXT").dyski;
        // The chain's rates as the start reads them (PARAMETR's 2010 switch).
        r.ZMIANA_VAT = true;
        core::ustaw_stawki_vat();
        r.OPERATOR = 1;
        r.NAZWISKO_OPERATORA = tools::kDemoOperator;
        r.AUTOR = std::string("OPERATOR - ") + tools::kDemoOperator;
        zarejestruj_akcje_programu();
        // The hooks ZIREZU's main routine installs before its start.
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
        core::ustaw_zmiane_zakupu([] { stock::ZMIEN_ZAKUP(); });
    }
    void TearDown() override {
        devices::ustaw_import_odczytow({});
        core::ustaw_zmiane_stanow({});
        core::ustaw_zmiane_zakupu({});
        ZirezuTest::TearDown();
    }
    std::vector<std::string> dni_odczytow(const fs::path& sklep) {
        std::set<std::string> dni;
        auto h = xbase::Table::open(sklep / "HISTORIA.DBF", {true, true});
        for (h.table->go_top(); !h.table->eof(); h.table->skip()) dni.insert(h.table->text(h.table->field_or_throw("DATA")));
        return {dni.begin(), dni.end()};
    }
};

TEST_F(ZirezuDemo, ItsOwnDaysImportCloseAndPostWithoutIndexingByHand) {
    const fs::path sklep = dir_ / "S_1";
    RunningProgram k(built("programs/korvel/korvel"), {"_TEST1", "1", "F"}, {}, (dir_ / "korvel.txt").string());
    ASSERT_EQ(k.wait(), 0);
    const std::vector<std::string> dni = dni_odczytow(sklep);
    ASSERT_EQ(dni.size(), 2u) << "both days of both registers imported";
    {
        std::ifstream log(dir_ / "BLEDY" / "KORVEL.LOG");
        std::string l((std::istreambuf_iterator<char>(log)), {});
        EXPECT_EQ(l.find("RAP_FISK"), std::string::npos) << l;
    }

    po_zalogowaniu();
    drukarka_w_pliku();
    for (const std::string& d : dni) {
        SCOPED_TRACE(d);
        sys::FrozenClock zegar({*sys::Date::parse(d), 21, 0, 0, 0});
        bool odmowa = false;
        session_->backend().on_present([&](const console::Screen&) {
            odmowa = odmowa || widac("indeksowanie") || widac("BRAK KARTOTEKI") || widac("RAP_FISK");
        });
        // The first shop, the day proposed; the printout goes to the port file.
        klawisze().parse("{Enter}{Enter}{wait 500}{Esc}");
        wykonaj(podmenu(2), 11);
        session_->backend().on_present({});
        EXPECT_FALSE(odmowa) << ekran();
        EXPECT_FALSE(fs::exists(sklep / "KONIEC.NIE")) << "the day is closed";
        klawisze() = console::KeyScript{};
        // The day's sales document.
        bool dokument = false;
        auto dw = xbase::Table::open(sklep / "DOWODY.DBF", {true, true});
        for (dw.table->go_top(); !dw.table->eof(); dw.table->skip())
            dokument = dokument || (dw.table->text(dw.table->field_or_throw("KONTRAHENT")) == "VEDUV" &&
                                    dw.table->text(dw.table->field_or_throw("DATA")) == d);
        EXPECT_TRUE(dokument);
    }
    const WynikDrzewa w = sprawdz_drzewo(sklep, 1);
    EXPECT_TRUE(w.bledy.empty()) << w.raport();
    EXPECT_GT(w.rozchod, core::Decimal(0, 2)) << "the days' sales are in the header";
}


// A readout line of the demo as an independent reader takes it.
struct LiniaOdczytu {
    int kasa = 0;
    std::string paragon, data, towar;
    std::int64_t wartosc = 0;  // grosze
};
std::vector<LiniaOdczytu> linie_odczytow(const fs::path& sklep) {
    std::vector<LiniaOdczytu> out;
    for (int kasa = 1; kasa <= 2; ++kasa) {
        std::ifstream f(sklep / "ODCZYTY" / ("Z_KASY." + std::to_string(kasa)), std::ios::binary);
        for (std::string l; std::getline(f, l);) {
            if (l.rfind("$0\t", 0) != 0) continue;
            std::vector<std::string> p;
            for (std::size_t a = 0;;) {
                const std::size_t b = l.find('\t', a);
                p.push_back(l.substr(a, b == std::string::npos ? std::string::npos : b - a));
                if (b == std::string::npos) break;
                a = b + 1;
            }
            out.push_back({kasa, p[1], "20" + p[8].substr(0, 2) + p[8].substr(3, 2) + p[8].substr(6, 2), p[5],
                           std::stoll(p[7])});
        }
    }
    return out;
}

// The demo's registers are set up for the station that made the tree, so
// item 8 of the register submenu reads them and the import says what it
// stored: the receipts, the lines and the days of the registers' files.
// Each line then carries its card's rate: the demo's groups 1-4 and 6 are
// 5 %, group 5 (household chemicals) 23 %, and no goods of the demo is 0 %;
// the 5 % and 23 % sums of the history are those of the files' lines by
// their cards' groups.
TEST_F(ZirezuDemo, ItsRegistersAreReadAndTheImportSaysWhatItStoredAtTheCardsRates) {
    const fs::path sklep = dir_ / "S_1";
    ASSERT_TRUE(fs::exists(sklep / "ZM_VAT.DBF")) << "the rate order the first start gives the shop";
    ASSERT_TRUE(fs::exists(sklep / "TEST1.MOD")) << "the registers set up for the station";

    const std::vector<LiniaOdczytu> plik = linie_odczytow(sklep);
    std::set<std::string> paragony, dni;
    for (const LiniaOdczytu& l : plik) {
        paragony.insert(std::to_string(l.kasa) + "/" + l.data + "/" + l.paragon);
        dni.insert(l.data.substr(0, 4) + "." + l.data.substr(4, 2) + "." + l.data.substr(6, 2));
    }
    ASSERT_EQ(dni.size(), 2u);
    // ZIREZU as `./dev run` starts it: the title, the demo operator's
    // login, then main item 5 (the first shop), item 8 of its submenu.
    std::string powiedziane;
    std::vector<std::string> ekrany;
    session_->backend().on_present([&](const console::Screen&) {
        if (widac("Odczyt kas")) powiedziane = ekran();
    });
    auto zapisz = [&] { ekrany.push_back(ekran()); };
    klawisze()
        .parse("{Enter}{Enter}ZEP71{Enter}{wait 1}").then(zapisz)
        .parse("{Down}{Down}{Down}{Down}{Enter}{wait 1}").then(zapisz)
        .parse("{Enter}{wait 1}").then(zapisz)
        .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1500}").then(zapisz)
        .parse("{Enter}{wait 1}{F10}{wait 1}{Esc}{wait 1}{F10}{wait 1}T");
    try {
        EXPECT_EQ(uruchom_program(), 0);
    } catch (const console::ScriptEnded&) {
        ADD_FAILURE() << "waits for a key:\n" << ekran();
    }
    session_->backend().on_present({});
    const std::string kroki = [&] {
        std::string t;
        for (const auto& e : ekrany) t += e + "=====\n";
        return t;
    }();
    EXPECT_NE(powiedziane.find("Odczyt kas: paragonów " + std::to_string(paragony.size()) + ", pozycji " +
                               std::to_string(plik.size())),
              std::string::npos)
        << powiedziane << kroki;
    EXPECT_NE(powiedziane.find("z dni " + *dni.begin() + " - " + *dni.rbegin() + " (2)"), std::string::npos)
        << powiedziane;

    // The cards' groups and the rates by hand.
    const std::map<std::string, std::string> stawka_grupy = {{"1", "5"}, {"2", "5"}, {"3", "5"},
                                                             {"4", "5"}, {"5", "23"}, {"6", "5"}};
    std::map<std::string, std::string> grupa_towaru;  // the register's goods number -> group
    {
        auto ma = xbase::Table::open(sklep / "MA1.DBF", {true, true});
        for (ma.table->go_top(); !ma.table->eof(); ma.table->skip()) {
            const std::string kod = core::ALLTRIM(ma.table->text(ma.table->field_or_throw("KOD")));
            grupa_towaru[std::to_string(std::stoi(kod))] = core::ALLTRIM(ma.table->text(ma.table->field_or_throw("NUMER")));
        }
    }
    std::map<std::string, std::int64_t> z_plikow, z_historii;
    for (const LiniaOdczytu& l : plik) z_plikow[stawka_grupy.at(grupa_towaru.at(l.towar))] += l.wartosc;
    {
        auto h = xbase::Table::open(sklep / "HISTORIA.DBF", {true, true});
        for (h.table->go_top(); !h.table->eof(); h.table->skip()) {
            const std::string vat = core::ALLTRIM(h.table->text(h.table->field_or_throw("VAT")));
            const std::string plu = core::ALLTRIM(h.table->text(h.table->field_or_throw("PLU")));
            EXPECT_EQ(vat, stawka_grupy.at(grupa_towaru.at(std::to_string(std::stoi(plu))))) << plu;
            z_historii[vat] += core::Decimal::from_field(*h.table, h.table->field_or_throw("WARTOSC")).in(2);
        }
    }
    EXPECT_EQ(z_historii, z_plikow);
    EXPECT_EQ(z_historii.count("0"), 0u) << "no demo goods is sold at 0 %";
    EXPECT_GT(z_historii["5"], 0);
    EXPECT_GT(z_historii["23"], 0);
}

// The delivery waiting in C:\DOWODY (the installation's DYSK line) is listed
// by F2 of item 1.1 and taken in: the dairy's table of the day holds its lines.
TEST_F(ZirezuDemo, ItsDeliveryFileIsReadThroughTheInbox) {
    ASSERT_TRUE(fs::exists(dir_ / "C" / "DOWODY" / "DOWODY.TXT"));
    std::size_t linie = 0;
    {
        std::ifstream f(dir_ / "C" / "DOWODY" / "DOWODY.TXT", std::ios::binary);
        for (std::string l; std::getline(f, l);) linie += l.rfind("DMLEC:", 0) == 0;
    }
    ASSERT_EQ(linie, 4u);
    // ZIREZU as `./dev run` starts it; main item 1, its item 1, F2.
    std::vector<std::string> ekrany;
    auto zapisz = [&] { ekrany.push_back(ekran()); };
    klawisze()
        .parse("{Enter}{Enter}ZEP71{Enter}{wait 1}{Enter}{wait 1}{Enter}{wait 1}").then(zapisz)
        .parse("{F2}{wait 1}").then(zapisz)
        .parse("{Enter}{wait 1}").then(zapisz)
        .parse("T{wait 300}").then(zapisz)
        .parse("{Esc}{wait 1}{Esc}{wait 1}{Esc}{wait 1}{Esc}{wait 1}{F10}");
    try {
        EXPECT_EQ(uruchom_program(), 0);
    } catch (const console::ScriptEnded&) {
        ADD_FAILURE() << "waits for a key:\n" << ekran();
    }
    std::string kroki;
    for (const auto& e : ekrany) kroki += e + "=====\n";
    ASSERT_GE(ekrany.size(), 2u) << kroki;
    EXPECT_NE(ekrany[1].find("DOWODY.TXT"), std::string::npos) << kroki;
    const auto nazwa = purchasing::nazwa_tabeli_dowodow("DMLEC", sys::today().text());
    ASSERT_TRUE(nazwa);
    auto t = xbase::Table::open(dir_ / "DOWODY" / (*nazwa + ".DBF"), {true, true});
    ASSERT_TRUE(t.table) << *nazwa << "\n" << kroki;
    std::size_t wiersze = 0;
    for (t.table->go_top(); !t.table->eof(); t.table->skip()) ++wiersze;
    EXPECT_EQ(wiersze, linie);
}

}  // namespace
}  // namespace torva::zirezu::testing
