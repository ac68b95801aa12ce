// F10 under the start-up's hot keys: each screen that offers it gets it as
// F10 and gives up (the lock and print waits, forms, lists).
#include "tests/programs/zirezu_fixture.h"

#include "console/chooser.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/operators.h"
#include "core/print_job.h"
#include "programs/zirezu/screens.h"
#include "programs/zirezu/startup.h"
#include "sys/share.h"
#include "tests/core/holder.h"

#include <functional>
#include <map>

namespace torva::zirezu::testing {
namespace {

namespace key = console::key;
using core::testing::Holder;

class ZirezuKeys : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        core::nowe_obszary();
        core::reset_druku();
        auto t = xbase::Table::create(dir_ / "TOWARY.DBF", {{"KOD", 'C', 6, 0}});
        for (const char* k : {"1", "2"}) {
            t.table->append_blank();
            t.table->set_text(0, k);
        }
        t.table->close();
        core::rs().STACJA = "_TEST1";
    }
    void TearDown() override {
        core::reset_druku();
        core::nowe_obszary();
        ZirezuTest::TearDown();
    }
};

// Another process holds TOWARY.DBF: exclusively, or shared with record n locked.
std::function<bool()> trzyma(std::uint32_t rekord) {
    return [rekord] {
        static xbase::Table::Opened t;
        t = xbase::Table::open("TOWARY.DBF", {.shared = rekord != 0});
        if (t.status != sys::OpenStatus::Ok) return false;
        return rekord == 0 || t.table->lock_record(rekord) == xbase::LockStatus::Ok;
    };
}

// The dialogue's "T" extends the wait to 600 s; F10 a few seconds later gives up.
console::KeyScript czekaj_potem_f10() {
    console::KeyScript s;
    s.wait_ms(100).key('T').wait_ms(2000).key(key::F10);
    return s;
}

TEST_F(ZirezuKeys, F10GivesUpWhereAScreenOffersIt) {
    klawisze_goraca();
    struct Przypadek {
        const char* nazwa;
        std::uint32_t trzymany;              // held exclusively (0), or record n locked
        bool blokada;                        // another process holds the table
        std::function<console::KeyScript()> klawisze;
        std::function<bool()> czekaj;        // true when the screen ended as given up by F10
    };
    auto wspolnie = [] { return core::OTWORZ_DBF("TOWARY", true, 5); };
    const Przypadek przypadki[] = {
        {"open wait", 0, true, czekaj_potem_f10, [] { return !core::OTWORZ_DBF("TOWARY", true, 5); }},
        {"record lock wait", 2, true, czekaj_potem_f10,
         [&] {
             if (!wspolnie()) return false;
             core::obszary().table()->go(2);
             return !core::CHRON_REK(5);
         }},
        {"table lock wait", 2, true, czekaj_potem_f10, [&] { return wspolnie() && !core::CHRON_DBF(5); }},
        {"append wait", 1, true, czekaj_potem_f10, [&] { return wspolnie() && !core::APPEND_B(5); }},
        {"print pause", 0, false,
         [] {
             console::KeyScript s;
             s.key(key::F10);
             return s;
         },
         [] {
             console::console().push_key(key::F10);
             return core::PRZERWAC();
         }},
        {"printer not ready after the pause (D_1)", 0, false, [] { return console::KeyScript{}; },
         [this] {
             std::ofstream("LPT.OUT");
             core::rs().DRUKARKA_PORT = "LPT.OUT";
             if (!core::DRUKARKA()) return false;  // drops the keys typed ahead
             core::rs().DRUKARKA_PORT = "BRAK/LPT.OUT";
             klawisze().key(key::F2).wait_ms(1000).key(key::F10);
             console::console().push_key(key::F10);
             return core::PRZERWAC();
         }},
        {"printer not ready at the start of a job", 0, false,
         [] {
             console::KeyScript s;
             s.wait_ms(1000).key(key::F10);
             return s;
         },
         [] { return !core::DRUKARKA() && console::console().last_key() == key::F10; }},
        {"form", 0, false,
         [] {
             console::KeyScript s;
             s.type("AB").key(key::F10);
             return s;
         },
         [] {
             std::string v(10, ' ');
             std::vector<console::Field> pola{console::Field::character(5, 5, v)};
             auto f = console::read_form(pola);
             return !f.saved && f.last_key == key::F10 && v == std::string(10, ' ');
         }},
        {"list", 0, false,
         [] {
             console::KeyScript s;
             s.key(key::Down).key(key::F10);
             return s;
         },
         [] {
             int w = console::list_chooser({5, 5, 8, 20}, {"jeden", "dwa", "trzy"});
             return w == 0 && console::console().last_key() == key::F10;
         }},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        core::nowe_obszary();
        core::reset_druku();
        core::rs().DRUKARKA_PORT.clear();
        std::unique_ptr<Holder> h;
        if (p.blokada) {
            h = std::make_unique<Holder>(trzyma(p.trzymany));
            ASSERT_TRUE(h->holds());
        }
        klawisze() = p.klawisze();
        session_->console().set_last_key(0);
        auto od = session_->elapsed_ms();
        bool zrezygnowano = false;
        EXPECT_NO_THROW(zrezygnowano = p.czekaj()) << ekran();  // a wait that F10 cannot end runs the script dry
        EXPECT_TRUE(zrezygnowano) << ekran();
        EXPECT_LT(session_->elapsed_ms() - od, 20000) << "F10 ends the wait, not its 600 s";
        EXPECT_TRUE(klawisze().empty());
    }
}

// Main item 18, ZMIANY HASEŁ OPERATORÓW, F8 without a printer port: the
// printer wait is left with F10, Esc or F12 (to the disk file), and the main
// screen comes back as it was.
TEST_F(ZirezuKeys, ThePrinterWaitOfTheOperatorsListIsLeftAndLeavesNothingBehind) {
    klawisze_goraca();
    zarejestruj_akcje_programu();
    stanowisko("P");
    ASSERT_EQ(core::przygotuj_operatorow(), core::StanOperatorow::Ok);
    ASSERT_EQ(core::dodaj_operatora("ANNA", "abc"), 1u);
    core::rs().FIRMA = "FIRMA TESTOWA";
    EKRAN_GLOWNY();
    const std::string glowny = ekran();
    struct Przypadek {
        const char* klawisz;
        bool na_dysk;
    };
    for (const Przypadek& p : {Przypadek{"{F10}", false}, Przypadek{"{Esc}", false}, Przypadek{"{F12}", true}}) {
        SCOPED_TRACE(p.klawisz);
        std::filesystem::remove("DYSK.TXT");
        bool czeka = false;
        std::string lista;
        klawisze()
            .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}")
            .then([&] { lista = ekran(); })
            .parse("{F8}{wait 500}")
            .then([&] { czeka = widac("W Ł Ą C Z   D R U K A R K Ę  !!") && widac("F10 - REZYGNACJA Z WYDRUKU"); })
            .parse(p.klawisz)
            .parse("{wait 1}{F10}{Esc}");
        wykonaj(menu_glowne(), 18);
        EXPECT_NE(lista.find("ZMIANY HASEŁ OPERATORÓW"), std::string::npos) << lista;
        EXPECT_TRUE(czeka) << ekran();
        EXPECT_TRUE(klawisze().empty());
        EXPECT_EQ(std::filesystem::exists("DYSK.TXT"), p.na_dysk);
        EXPECT_EQ(ekran(), glowny);
        EXPECT_EQ(ekran().find("░"), std::string::npos);
    }
}

// The cursor stands in each entry field the operator types in: the new
// shop's short code and the first operator at start, the service code of the
// rights (main item 24) and a cooperating system's location (submenu 9).
TEST_F(ZirezuKeys, EntryFieldsOnTheWayShowTheCursor) {
    // The lock tests' TOWARY.DBF is no table of the tree, and the first
    // start indexes the root with the new shop.
    std::filesystem::remove("TOWARY.DBF");
    std::ofstream("NARZEDZIA_KAS.QL");
    std::ofstream("PLIKI_INSTALACJI.QL");
    instalacja({{1, "SKLEP PIERWSZY"}});
    struct Kursor {
        bool widoczny = false;
        int w = -1, k = -1;
        std::string przed;  // the two cells before it
    };
    std::map<std::string, Kursor> widziane;
    auto zapamietaj = [&](const char* gdzie) {
        return [&, gdzie] {
            Kursor& k = widziane[gdzie];
            k.widoczny = session_->cursor_visible();
            k.w = session_->cursor_row();
            k.k = session_->cursor_col();
            if (k.k >= 2) k.przed = session_->text(k.w, k.k - 2, 2);
        };
    };
    klawisze().parse("{Enter}").then(zapamietaj("short code")).parse(nowy_sklep());
    ASSERT_EQ(uruchom_program(), 0);
    core::RunState::reset();
    core::rs().KOD_GLOWNY.clear();
    klawisze()
        .parse("{Enter}{Enter}ja")
        .then(zapamietaj("operator's name"))
        .parse("n kowalski{Enter}ta")
        .then(zapamietaj("operator's password"))
        .parse("jne{Enter}{Enter}tajne{Enter}")
        .then(zapamietaj("main menu"))
        .parse(koniec_pracy());
    ASSERT_EQ(uruchom_program(), 0);
    zarejestruj_akcje_programu();
    stanowisko("KP");
    klawisze().parse("ab").then(zapamietaj("service code")).parse("{Esc}");
    wykonaj(menu_glowne(), 24);
    klawisze().parse("{Enter}fa").then(zapamietaj("location")).parse("{Esc}{F10}");
    wykonaj(podmenu(9), 8);
    EXPECT_TRUE(klawisze().empty());

    struct Oczekiwany {
        const char* gdzie;
        bool widoczny;
        int w, k;             // -1: any
        const char* przed;    // "": not checked
    };
    const Oczekiwany oczekiwane[] = {
        {"short code", true, 2, 24, "1 "},  // at the end of the proposed "S-1  "
        {"operator's name", true, 21, 28, "JA"},
        {"operator's password", true, 22, 40, "**"},
        {"main menu", false, -1, -1, ""},
        {"service code", true, 12, 26, ""},
        {"location", true, -1, -1, "FA"},
    };
    for (const auto& o : oczekiwane) {
        SCOPED_TRACE(o.gdzie);
        ASSERT_EQ(widziane.count(o.gdzie), 1u);
        const Kursor& k = widziane[o.gdzie];
        EXPECT_EQ(k.widoczny, o.widoczny);
        if (o.w >= 0) {
            EXPECT_EQ(k.w, o.w);
        }
        if (o.k >= 0) {
            EXPECT_EQ(k.k, o.k);
        }
        if (*o.przed) {
            EXPECT_EQ(k.przed, o.przed);
        }
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
