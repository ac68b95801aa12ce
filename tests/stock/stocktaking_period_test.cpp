// The start of a new stocktaking period: what the live stock operations,
// the archive, the shop header and the goods cards hold afterwards; the
// same date started twice; a start killed at each of its steps and
// completed by the next; a table held by another process.
#include "stock/stocktaking_period.h"

#include "tests/stock/shop_fixture.h"
#include "core/text_helpers.h"
#include "store/tag_build.h"
#include "sys/fault.h"
#include "xbase/copy.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace torva::stock::testing {
namespace {

namespace fs = std::filesystem;

struct WierszStocktakingPeriod {
    std::string kod, data, ro, ilosc;
    bool operator==(const WierszStocktakingPeriod&) const = default;
};
std::ostream& operator<<(std::ostream& o, const WierszStocktakingPeriod& w) {
    return o << w.kod << "/" << w.data << "/" << w.ro << "/" << w.ilosc;
}

// Old stocktaking 2024-01-10: older rows, the counts of that date, a
// receipt of that date, later rows.
const std::vector<WierszStocktakingPeriod> kWiersze = {
    {"1", "20231201", "p", "10.000"},  // older: archive only
    {"1", "20240110", "s", "7.000"},   // the old date's count: kept
    {"1", "20240110", "p", "2.000"},   // a receipt of that date: archive only
    {"2", "20240110", "S", "1.500"},   // upper-case count: kept
    {"1", "20240111", "r", "1.000"},   // later: kept
    {"2", "20240301", "p", "4.000"},   // later: kept
};

class NowyOkres : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        auto& ob = otworz(store::Home::Shop, "OB{n}");
        for (const auto& w : kWiersze) dopisz(ob, {{"KOD", w.kod}, {"DATA", w.data}, {"RO", w.ro}, {"ILOSC", w.ilosc}});
        // The cards as the shop indexing leaves them (with ROZNICA1 and ROZNICA2).
        const store::TableSpec& spec = *store::find_table(store::Home::Shop, "MA{n}");
        std::vector<xbase::FieldSpec> pola;
        for (const auto& f : store::structure(spec, store::Stage::Indexing, chain_, chain_.shops[0]))
            pola.push_back({f.name, f.type, static_cast<std::uint32_t>(f.length), static_cast<std::uint32_t>(f.decimals)});
        {
            auto t = xbase::Table::create("S_1/MA1.DBF", pola).table;
            store::build_tags(*t, store::tags(spec, store::Stage::Indexing, chain_.shops[0]));
        }
        auto& ma = otworz(store::Home::Shop, "MA{n}");
        dopisz(ma, {{"KOD", "1"}, {"ILOSCP2", "7"}, {"ILOSCK2", "8.5"}, {"ROZNICA2", "-1.5"}, {"ILOSCP1", "99"},
                    {"CENA_D", "12.40"}, {"CENA_Z", "9.99"}, {"CENA_ID", "1"}, {"CENA_IZ", "1"}});
        dopisz(ma, {{"KOD", "2"}, {"ILOSCP2", "1.5"}, {"ILOSCK2", "5.5"}, {"CENA_D", "3.00"}, {"CENA_Z", "2.10"}});
        auto& xx = otworz(store::Home::Shop, "XX{n}");
        xx.go_top();
        core::obszary().select("XX1");
        ASSERT_TRUE(core::CHRON_REK(1));
        xx.set_text(xx.field_or_throw("DATAR"), "20240110");
        xx.set_text(xx.field_or_throw("DATA"), "20240110");
        xx.set_text(xx.field_or_throw("POPRZEDNI"), "20230101");
        core::ODBLOK("XX1");
        // Only the header stays open, as the stocktaking holds it.
        core::obszary().close(core::obszary().area_of("OB1"));
        core::obszary().close(core::obszary().area_of("MA1"));
    }
    void TearDown() override {
        detail::krok_nowego_roku = nullptr;
        ShopTest::TearDown();
    }
    void naglowek(const char* datar, const char* data) {
        auto& xx = *core::obszary().table("XX1");
        core::obszary().select("XX1");
        xx.go_top();
        ASSERT_TRUE(core::CHRON_REK(1));
        xx.set_text(xx.field_or_throw("DATAR"), datar);
        xx.set_text(xx.field_or_throw("DATA"), data);
        core::ODBLOK("XX1");
    }
    std::string w_naglowku(const char* pole) {
        auto& xx = *core::obszary().table("XX1");
        xx.go_top();
        xx.reread();
        return xx.text(xx.field_or_throw(pole));
    }
    static std::vector<WierszStocktakingPeriod> wiersze(const fs::path& p) {
        xbase::TableOptions o;
        o.read_only = true;
        o.open_index = false;
        auto t = xbase::Table::open(p, o).table;
        EXPECT_TRUE(t) << p;
        std::vector<WierszStocktakingPeriod> w;
        if (!t) return w;
        for (t->go_top(); !t->eof(); t->skip())
            w.push_back({core::ALLTRIM(t->text(t->field_or_throw("KOD"))), t->text(t->field_or_throw("DATA")),
                         t->text(t->field_or_throw("RO")),
                         core::Decimal::from_field(*t, t->field_or_throw("ILOSC")).text()});
        return w;
    }
    static std::vector<WierszStocktakingPeriod> tylko(std::initializer_list<int> ktore) {
        std::vector<WierszStocktakingPeriod> w;
        for (int i : ktore) w.push_back(kWiersze[static_cast<std::size_t>(i)]);
        return w;
    }
    // The cards as "code: ILOSCP1 ILOSCK1 ROZNICA1 ILOSCP2 ILOSCK2 ROZNICA2 CENA_ID CENA_IZ".
    static std::vector<std::string> karty() {
        xbase::TableOptions o;
        o.read_only = true;
        o.open_index = false;
        auto t = xbase::Table::open("S_1/MA1.DBF", o).table;
        std::vector<std::string> k;
        for (t->go_top(); !t->eof(); t->skip()) {
            std::string s = core::ALLTRIM(t->text(t->field_or_throw("KOD"))) + ":";
            for (const char* p :
                 {"ILOSCP1", "ILOSCK1", "ROZNICA1", "ILOSCP2", "ILOSCK2", "ROZNICA2", "CENA_ID", "CENA_IZ"})
                s += " " + core::Decimal::from_field(*t, t->field_or_throw(p)).text();
            k.push_back(s);
        }
        return k;
    }
    static std::string plik(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    const std::vector<std::string> kKartyPo = {
        "1: 7.000 8.500 -1.500 0.000 0.000 0.000 12.40 9.99",
        "2: 1.500 5.500 0.000 0.000 0.000 0.000 3.00 2.10",
    };
};

TEST_F(NowyOkres, KeepsTheOldCountsAndLaterRowsAndMovesTheCards) {
    const std::string przed = plik("S_1/OB1.DBF");
    CzasyNowegoRoku c;
    ASSERT_TRUE(NOWYROK("20240315", &c));
    EXPECT_EQ(c.wiersze, 4u);
    EXPECT_EQ(wiersze("S_1/OB1.DBF"), tylko({1, 3, 4, 5}));
    // The archive is the table as it stood, byte for byte.
    EXPECT_EQ(plik("S_1/REMANENT/20240315.REM"), przed);
    EXPECT_EQ(w_naglowku("DATAR"), "20240315");
    EXPECT_EQ(w_naglowku("DATA"), "20240315");
    EXPECT_EQ(w_naglowku("POPRZEDNI"), "20240110");
    EXPECT_EQ(karty(), kKartyPo);
    // Every tag of the stock operations is there and serves its order.
    xbase::TableOptions o;
    auto ob = xbase::Table::open("S_1/OB1.DBF", o).table;
    std::vector<std::string> tagi;
    for (const auto& t : ob->orders()) tagi.push_back(t.name);
    EXPECT_EQ(tagi, (std::vector<std::string>{"OB1", "DATA", "SS1", "SPRZEDAZ", "DOSTAWY"}));
    ASSERT_TRUE(ob->set_order("DATA"));
    std::vector<std::string> daty;
    for (ob->go_top(); !ob->eof(); ob->skip()) daty.push_back(ob->text(ob->field_or_throw("DATA")));
    EXPECT_EQ(daty, (std::vector<std::string>{"20240110", "20240111", "20240301"}));
    EXPECT_FALSE(fs::exists("S_1/REMANENT/OB1.DBF"));
    EXPECT_FALSE(fs::exists("S_1/REMANENT/20240315.KAR"));
}

// The opening stock of a new shop dated later than the date typed: the header
// and the cards stay; the same date started again (DATAR unchanged) keeps
// the rows written since and leaves the archive as it was.
TEST_F(NowyOkres, TheSameDateStartedTwiceLosesNoRow) {
    naglowek("20240315", "20240320");  // DATAR today, DATA later than D
    const std::string przed = plik("S_1/OB1.DBF");
    ASSERT_TRUE(NOWYROK("20240316"));
    EXPECT_EQ(w_naglowku("DATAR"), "20240315");
    EXPECT_EQ(plik("S_1/REMANENT/20240316.REM"), przed);
    std::vector<std::string> karty_przed = karty();
    EXPECT_NE(karty_przed, kKartyPo);
    {
        core::OpcjeOtwarcia o;
        o.indeks = true;
        o.interaktywnie = false;
        core::obszary().select(0);
        ASSERT_TRUE(core::OTWORZ_DBF("S_1/OB1", true, 1, o));
        dopisz(*core::obszary().table("OB1"), {{"KOD", "3"}, {"DATA", "20240316"}, {"RO", "p"}, {"ILOSC", "6"}});
        core::obszary().close(core::obszary().area_of("OB1"));
    }
    ASSERT_TRUE(NOWYROK("20240316"));
    EXPECT_EQ(wiersze("S_1/OB1.DBF").back(), (WierszStocktakingPeriod{"3", "20240316", "p", "6.000"}));
    EXPECT_EQ(wiersze("S_1/OB1.DBF").size(), 1u + 0u + std::count_if(kWiersze.begin(), kWiersze.end(), [](auto& w) {
                                                        return w.data > std::string("20240315");
                                                    }));
    EXPECT_EQ(plik("S_1/REMANENT/20240316.REM"), przed);
    EXPECT_EQ(karty(), karty_przed);
}

// A date that is no longer after DATAR (another station was first) and a
// table held by another process: the box, and nothing changed.
TEST_F(NowyOkres, RefusedWithNothingChanged) {
    struct Przypadek {
        const char* nazwa;
        const char* data;
        const char* trzymana;  // a table another process holds open, or nullptr
        const char* klawisze;  // before the box
    };
    const Przypadek przypadki[] = {
        {"date not after DATAR", "20240110", nullptr, ""},
        {"stock operations held", "20240315", "S_1/OB1.DBF", "{wait 6000}n"},
        {"goods cards held", "20240315", "S_1/MA1.DBF", "{wait 6000}n"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const std::string ob = plik("S_1/OB1.DBF"), ma = plik("S_1/MA1.DBF");
        int rura[2], w_dol[2];  // the child's answer up; its end of life down
        ASSERT_EQ(::pipe(rura), 0);
        ASSERT_EQ(::pipe(w_dol), 0);
        pid_t dziecko = -1;
        if (p.trzymana) {
            dziecko = ::fork();
            ASSERT_GE(dziecko, 0);
            if (dziecko == 0) {
                auto t = xbase::Table::open(p.trzymana).table;
                char c = t ? '1' : '0';
                (void)!::write(rura[1], &c, 1);
                ::close(w_dol[1]);
                (void)!::read(w_dol[0], &c, 1);  // until the test closes its end
                ::_exit(0);
            }
            char c = 0;
            ASSERT_EQ(::read(rura[0], &c, 1), 1);
            ASSERT_EQ(c, '1');
        }
        bool komunikat = false;
        klawisze().parse(p.klawisze).then([&] { komunikat = widac("TYLKO NA JEDNYM KOMPUTERZE"); }).parse("{Enter}");
        EXPECT_FALSE(NOWYROK(p.data));
        for (int f : {rura[0], rura[1], w_dol[0], w_dol[1]}) ::close(f);
        if (dziecko > 0) ::waitpid(dziecko, nullptr, 0);
        EXPECT_TRUE(komunikat) << ekran();
        EXPECT_TRUE(klawisze().empty());
        EXPECT_EQ(plik("S_1/OB1.DBF"), ob);
        EXPECT_TRUE(fs::exists("S_1/OB1.CDX"));
        EXPECT_EQ(plik("S_1/MA1.DBF"), ma);
        EXPECT_FALSE(fs::exists("S_1/REMANENT/20240315.REM"));
        EXPECT_EQ(w_naglowku("DATAR"), "20240110");
    }
}

// A start killed at each of its steps (the rows copied, the new table whole,
// the archive made, the old index erased, the new table in place, the cards
// moved) is completed by the next start of the same date: the same rows,
// header and cards as an uninterrupted start, the archive the old table.
TEST_F(NowyOkres, AStartKilledAtAnyStepIsCompletedByTheNext) {
    const std::string przed = plik("S_1/OB1.DBF");
    const fs::path kopia = dir_ / "kopia";
    fs::copy(dir_ / "S_1", kopia, fs::copy_options::recursive);
    for (int krok = 1; krok <= 6; ++krok) {
        SCOPED_TRACE(krok);
        core::obszary().close_all();
        fs::remove_all(dir_ / "S_1");
        fs::copy(kopia, dir_ / "S_1", fs::copy_options::recursive);
        auto otworz_naglowek = [] {
            core::OpcjeOtwarcia o;
            o.interaktywnie = false;
            core::obszary().select(0);
            return core::OTWORZ_DBF("S_1/XX1", true, 1, o);
        };
        pid_t dziecko = ::fork();
        ASSERT_GE(dziecko, 0);
        if (dziecko == 0) {
            static int zabij;
            zabij = krok;
            detail::krok_nowego_roku = [](int k) {
                if (k == zabij) ::_exit(0);
            };
            if (!otworz_naglowek()) ::_exit(2);
            NOWYROK("20240315");
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(dziecko, &status, 0), dziecko);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(otworz_naglowek());
        EXPECT_EQ(w_naglowku("DATAR"), "20240110");

        ASSERT_TRUE(NOWYROK("20240315"));
        EXPECT_EQ(wiersze("S_1/OB1.DBF"), tylko({1, 3, 4, 5}));
        EXPECT_EQ(plik("S_1/REMANENT/20240315.REM"), przed);
        EXPECT_EQ(w_naglowku("DATAR"), "20240315");
        EXPECT_EQ(w_naglowku("POPRZEDNI"), "20240110");
        EXPECT_EQ(karty(), kKartyPo);
        xbase::TableOptions op;
        auto ob = xbase::Table::open("S_1/OB1.DBF", op).table;
        EXPECT_TRUE(ob->set_order("SS1"));
        EXPECT_FALSE(fs::exists("S_1/REMANENT/OB1.DBF"));
    }
}

// The archive is a copy of its own: a start killed while the copy is being
// written leaves no archive, and one killed after it, before the new table
// takes the live one's place, leaves an archive that the stations' later
// writes to the live table do not change. The next start completes both.
TEST_F(NowyOkres, TheArchiveIsACopyThatLaterWritesToTheLiveTableDoNotChange) {
    const std::string przed = plik("S_1/OB1.DBF");
    const fs::path kopia = dir_ / "kopia";
    fs::copy(dir_ / "S_1", kopia, fs::copy_options::recursive);
    for (const char* punkt : {"copy_replace:before_rename", "copy_replace:renamed"}) {
        SCOPED_TRACE(punkt);
        core::obszary().close_all();
        fs::remove_all(dir_ / "S_1");
        fs::copy(kopia, dir_ / "S_1", fs::copy_options::recursive);
        auto otworz_naglowek = [] {
            core::OpcjeOtwarcia o;
            o.interaktywnie = false;
            core::obszary().select(0);
            return core::OTWORZ_DBF("S_1/XX1", true, 1, o);
        };
        pid_t dziecko = ::fork();
        ASSERT_GE(dziecko, 0);
        if (dziecko == 0) {
            static std::string zabij;
            zabij = punkt;
            sys::set_fault_hook([](std::string_view p, const fs::path&) {
                if (p == zabij) ::_exit(0);
            });
            if (!otworz_naglowek()) ::_exit(2);
            NOWYROK("20240315");
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(dziecko, &status, 0), dziecko);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(fs::exists("S_1/REMANENT/20240315.REM"), std::string(punkt) == "copy_replace:renamed");
        if (fs::exists("S_1/REMANENT/20240315.REM")) {
            EXPECT_EQ(fs::hard_link_count("S_1/REMANENT/20240315.REM"), 1u);
            // A station sells meanwhile: its row goes to the live table only.
            auto ob = xbase::Table::open("S_1/OB1.DBF", {}).table;
            ob->append_blank();
            ob->set_text(ob->field_or_throw("KOD"), "1");
            ob->set_text(ob->field_or_throw("DATA"), "20240312");
            ob->set_text(ob->field_or_throw("RO"), "r");
            ob->close();
            EXPECT_EQ(plik("S_1/REMANENT/20240315.REM"), przed);
        }
        ASSERT_TRUE(otworz_naglowek());
        ASSERT_TRUE(NOWYROK("20240315"));
        EXPECT_EQ(plik("S_1/REMANENT/20240315.REM"), przed);
        EXPECT_EQ(w_naglowku("DATAR"), "20240315");
        for (auto& e : fs::directory_iterator("S_1/REMANENT"))
            EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    }
}

}  // namespace
}  // namespace torva::stock::testing
