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
#include "programs/zirezu/startup.h"
#include "stock/running_stock.h"
#include "sys/clock.h"
#include "tools/demo_tree.h"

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
        r.OPERATOR = 1;
        r.NAZWISKO_OPERATORA = tools::kDemoOperator;
        r.AUTOR = std::string("OPERATOR - ") + tools::kDemoOperator;
        zarejestruj_akcje_programu();
        // The hooks ZIREZU's main routine installs before its start.
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
        core::ustaw_zmiane_zakupu([] { stock::ZMIEN_ZAKUP(); });
    }
    void TearDown() override {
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

}  // namespace
}  // namespace torva::zirezu::testing
