// The backup copies through the program: the daily copy from the end-of-work
// dialogue, the restore of main item 11, the settings of submenu 9, and the
// directory copy with its history.
#include "tests/programs/full_disk.h"
#include "tests/programs/kill_at_fault_point.h"
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/disk_queries.h"
#include "core/exit.h"
#include "core/station_settings.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "store/backups.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/zip.h"
#include "tests/core/holder.h"
#include "tests/store/index_check.h"
#include "tests/tree_check/tree_check.h"
#include "xbase/dbf_file.h"

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>
#include <random>
#include <stdexcept>

namespace torva::zirezu::testing {
namespace {

namespace key = console::key;
namespace fs = std::filesystem;
using core::testing::Holder;

std::string czytaj_zirezu_backup(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ZirezuBackup : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("KN");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "SKLEP JEDEN", true, "", false, "", false}, {2, "SKLEP DWA", true, "", false, "", false}};
        zarejestruj_akcje_programu();
    }
    void TearDown() override {
        sys::set_fault_hook(nullptr);
        core::ustaw_pomiar_dysku(nullptr);
        core::obszary().close_all();
        ZirezuTest::TearDown();
    }

    // POLSKA.DBF with this station's record: the copies' location and days.
    static void stacja(const std::string& kopie, int ile_dni) {
        auto t = xbase::Table::create("POLSKA.DBF", core::struktura_polska());
        t.table->append_blank();
        t.table->set_text(t.table->field_index("STANOWISKO"), "TEST1");
        t.table->set_text(t.table->field_index("KOPIE"), kopie);
        t.table->set_number(t.table->field_index("ILE_DNI"), ile_dni);
        t.table->close();
    }
    // A small table with `n` records of one text field.
    static void tabela(const fs::path& p, int n, const std::string& tekst) {
        if (p.has_parent_path()) fs::create_directories(p.parent_path());
        auto t = xbase::Table::create(p, {{"NAZWA", 'C', 20, 0}, {"ILOSC", 'N', 8, 2}});
        for (int i = 0; i < n; ++i) {
            t.table->append_blank();
            t.table->set_text(0, tekst + std::to_string(i));
            t.table->set_number(1, i * 1.5);
        }
        t.table->close();
    }
    // The tree's tables: root and two shops.
    static void drzewo() {
        stacja("KOPIE", 3);
        tabela("MA.DBF", 50, "TOWAR");
        tabela("ZAKRES.DBF", 3, "Z");
        tabela("S_1/MA1.DBF", 40, "KARTA");
        tabela("S_1/OB1.DBF", 200, "OBROT");
        tabela("S_2/MA2.DBF", 10, "INNA");
    }
    // Every .DBF of the root and the shops with its bytes.
    static std::map<std::string, std::string> stan() {
        std::map<std::string, std::string> out;
        for (const char* d : {".", "S_1", "S_2"})
            for (auto& e : fs::directory_iterator(d))
                if (e.path().extension() == ".DBF") out[(fs::path(d) / e.path().filename()).lexically_normal().string()] = czytaj_zirezu_backup(e.path());
        return out;
    }

    // The end of work with "t": the daily copy, then the program ends.
    void koniec_z_kopia(const std::function<void(console::KeyScript&)>& dalej = {}) {
        klawisze().key('t');
        if (dalej) dalej(klawisze());
        EXPECT_THROW(wykonaj(menu_glowne(), 25), core::KoniecProgramu);
    }
    // Main item 11 on the newest copy, confirmed; the indexing question
    // afterwards answered `indeksuj`.
    void odtworz(const std::function<void()>& po = {}, int indeksuj = 'N') {
        klawisze().key(key::Enter).key('T');
        if (po) klawisze().then(po);
        klawisze().key(indeksuj);
        wykonaj(menu_glowne(), 11);
    }
    // Another program that keeps the table open (shared or exclusive).
    static std::function<bool()> trzyma(std::string plik, bool wspolnie) {
        return [plik, wspolnie] {
            static xbase::Table::Opened t;
            t = xbase::Table::open(plik, {.shared = wspolnie});
            return t.status == sys::OpenStatus::Ok;
        };
    }
    static std::string dzis() { return "K_202612.13"; }
};

TEST_F(ZirezuBackup, DailyCopyAtTheEndOfWorkThenRestoreGivesTheSameBytes) {
    drzewo();
    auto przed = stan();
    koniec_z_kopia();
    ASSERT_TRUE(fs::exists("KOPIE/" + dzis() + "/GLOWNE.QL"));
    ASSERT_TRUE(fs::exists("KOPIE/" + dzis() + "/S_1/S_1.QL"));
    ASSERT_TRUE(fs::exists("KOPIE/" + dzis() + "/S_2/S_2.QL"));
    // Nothing of the work left beside the copies.
    std::vector<std::string> w_kopiach;
    for (auto& e : fs::directory_iterator("KOPIE")) w_kopiach.push_back(e.path().filename().string());
    EXPECT_EQ(w_kopiach, std::vector<std::string>{dzis()});

    // The day's work goes on: tables change, one is lost.
    tabela("MA.DBF", 7, "ZMIANA");
    tabela("S_1/OB1.DBF", 3, "ZLE");
    fs::remove("S_2/MA2.DBF");
    ASSERT_NE(stan(), przed);

    odtworz();
    EXPECT_EQ(stan(), przed);
    EXPECT_FALSE(fs::exists("_TEST1.ROZ") && !fs::is_empty("_TEST1.ROZ"));
}

// The restore killed (SIGKILL in a child restoring through main item 11)
// at each of its points: as its journal is written, before the first, the
// third and the sixth file take their places (the root's, then the shops'),
// and before its journal goes. Once the dead unit is undone (the next
// restore's start does it first) every table is as before the restore, a
// table the copy does not hold untouched; a kill after the unit (at the
// indexing question) leaves the tree as after it. The restore run again
// after each gives the copy's tables and leaves no journal or scratch
// folder behind.
TEST_F(ZirezuBackup, ARestoreKilledPartWayLeavesTheTreeAsBeforeOrAsAfter) {
    drzewo();
    auto w_kopii = stan();
    koniec_z_kopia();
    tabela("MA.DBF", 7, "ZMIANA");
    tabela("S_1/OB1.DBF", 3, "ZLE");
    tabela("S_2/MA2.DBF", 4, "INNA ZMIANA");
    tabela("S_1/NOWA.DBF", 2, "SPOZA KOPII");
    const auto przed = stan();
    w_kopii["S_1/NOWA.DBF"] = przed.at("S_1/NOWA.DBF");
    ASSERT_NE(przed, w_kopii);
    struct Zabicie {
        const char* punkt;  // "": at the indexing question
        int ktory;
    } zabicia[] = {{"jednostka:zaczeta", 1},       {"ODTWORZ_KOPIE:nowy_plik", 1}, {"ODTWORZ_KOPIE:nowy_plik", 3},
                   {"ODTWORZ_KOPIE:nowy_plik", 6}, {"jednostka:przed_usunieciem", 1}, {"", 0}};
    auto slady = [] {
        std::vector<std::string> out;
        for (const char* d : {".", "S_1", "S_2"})
            for (auto& e : fs::directory_iterator(d)) {
                const std::string n = e.path().filename().string();
                if (e.path().extension() == ".JRN" || n.rfind(".ODTWORZENIE.", 0) == 0) out.push_back(n);
            }
        return out;
    };
    for (const Zabicie& z : zabicia) {
        SCOPED_TRACE(std::string(z.punkt) + " #" + std::to_string(z.ktory));
        for (const auto& [plik, bajty] : przed) {
            std::ofstream o(plik, std::ios::binary | std::ios::trunc);
            o << bajty;
        }
        ASSERT_EQ(stan(), przed);
        ASSERT_TRUE(torva::testing::zabity_w_punkcie(z.punkt, z.ktory, [&] {
            odtworz(*z.punkt ? std::function<void()>() : [] { ::kill(::getpid(), SIGKILL); });
        })) << "not killed at its point";
        core::nowe_obszary();
        const auto cofniete = core::odzyskaj_jednostki(dir_);
        EXPECT_EQ(cofniete.size(), *z.punkt ? 1u : 0u);
        EXPECT_EQ(stan(), *z.punkt ? przed : w_kopii);
        odtworz();
        EXPECT_EQ(stan(), w_kopii);
        EXPECT_EQ(slady(), std::vector<std::string>{});
    }
}

// The restore meets a full disk (staying full until its unit is undone) or
// a failing one (EIO, once) at each write of its unit in turn: its journal's
// records of the files it replaces and their flush, each file's rename into
// place and its folder's flush. It stops with "BŁĄD DEKOMPRESJI" and the
// list of what was not restored, every file of the root and the shops is as
// before the restore, no journal or scratch folder is left; the restore
// made again gives the copy's tables.
TEST_F(ZirezuBackup, AFailingWriteDuringTheRestoreIsItsMessageAndChangesNothing) {
    drzewo();
    const auto w_kopii = stan();
    koniec_z_kopia();
    tabela("MA.DBF", 7, "ZMIANA");
    tabela("S_1/OB1.DBF", 3, "ZLE");
    tabela("S_2/MA2.DBF", 4, "INNA ZMIANA");
    torva::testing::PelnyDysk dysk({{dir_ / "S_1", true}, {dir_ / "S_2", true}, {dir_, false}});
    // Left out: the error log, meant to be written; the index journals'
    // side files, which every open of an index makes.
    auto pomin = [](const fs::path& p) { return p.filename() == "VESTRAN.ERR" || p.extension() == ".CDJ"; };
    const auto przed = dysk.pliki(pomin), przed_calosc = dysk.pliki();
    std::string okno, potem;
    auto przebieg = [&] {
        // Once the disk has failed: its box, then the list of what was not
        // restored, then the indexing question.
        torva::testing::PelnyDysk::w_menu(klawisze(), "{Enter}TN", okno, potem, [] { wykonaj(menu_glowne(), 11); },
                                          "{Enter}{wait 1}N");
        core::nowe_obszary();
    };
    const auto zapisy = dysk.policz(przebieg);
    ASSERT_EQ(zapisy.jednostki.size(), 1u);
    ASSERT_EQ(stan(), w_kopii);
    const auto czysty = dysk.pliki(pomin);
    auto braki = [](const std::string& o, const fs::path&, const torva::testing::PelnyDysk::Awaria&) {
        return o.find("BŁĄD DEKOMPRESJI") == std::string::npos ? std::vector<std::string>{"BŁĄD DEKOMPRESJI"}
                                                                : std::vector<std::string>{};
    };
    dysk.przypadki_zirezu(
        zapisy, przed_calosc, przed, pomin, przebieg, okno, potem, "Nie odtworzono w całości",
        [&] {
            for (const char* d : {".", "S_1", "S_2"})
                for (auto& e : fs::directory_iterator(d))
                    EXPECT_NE(e.path().filename().string().rfind(".ODTWORZENIE.", 0), 0u) << e.path();
        },
        braki);
    przebieg();
    for (const auto& n : torva::testing::PelnyDysk::roznice(czysty, dysk.pliki(pomin))) ADD_FAILURE() << n;
    EXPECT_EQ(stan(), w_kopii);
}

TEST_F(ZirezuBackup, RestoreListsTheCopiesAndAsksBeforeReplacing) {
    drzewo();
    koniec_z_kopia();
    fs::create_directories("KOPIE/K_202612.10/S_1");
    std::string lista, pytanie;
    tabela("MA.DBF", 1, "PO");
    auto po = stan();
    klawisze()
        .then([&] { lista = ekran(); })
        .key(key::Enter)
        .then([&] { pytanie = ekran(); })
        .key('N');
    wykonaj(menu_glowne(), 11);
    EXPECT_NE(lista.find("DANE Z DNIA"), std::string::npos) << lista;
    EXPECT_NE(lista.find("2026.12.10 │"), std::string::npos) << lista;
    EXPECT_NE(lista.find("2026.12.13 │"), std::string::npos) << lista;
    EXPECT_NE(lista.find("Odtworzenie danych z tego dnia"), std::string::npos) << lista;
    EXPECT_NE(pytanie.find("Dane bieżące zostaną zastąpione"), std::string::npos) << pytanie;
    EXPECT_EQ(stan(), po);  // "N": nothing replaced
}

TEST_F(ZirezuBackup, RestoreIsRefusedWhileATableIsOpenElsewhereAndAFailedCopyLeavesTheOldTableWhole) {
    drzewo();
    koniec_z_kopia();
    tabela("S_1/MA1.DBF", 2, "NOWSZA");
    tabela("S_1/OB1.DBF", 2, "NOWSZY");
    auto zmienione = stan();

    {
        Holder h(trzyma("S_1/OB1.DBF", true));
        ASSERT_TRUE(h.holds());
        std::string komunikat;
        klawisze().key(key::Enter).key('T').then([&] { komunikat = ekran(); }).key(key::Enter);
        wykonaj(menu_glowne(), 11);
        EXPECT_NE(komunikat.find("Ktoś pracuje na innym"), std::string::npos) << komunikat;
        EXPECT_NE(komunikat.find("OB1.DBF"), std::string::npos) << komunikat;
        EXPECT_EQ(stan(), zmienione);  // not even the root was touched
    }

    // The copy of the second shop table breaks off just before it would take its name.
    sys::set_fault_hook([](std::string_view punkt, const fs::path& plik) {
        if (punkt == "ODTWORZ_KOPIE:nowy_plik" && plik.filename() == "OB1.DBF") throw std::runtime_error("disk full");
    });
    std::string komunikat;
    klawisze().key(key::Enter).key('T').wait_ms(100).then([&] { komunikat = ekran(); }).key(key::Enter).wait_ms(100).key(key::Enter).wait_ms(100).key('N');
    wykonaj(menu_glowne(), 11);
    sys::set_fault_hook(nullptr);
    EXPECT_NE(komunikat.find("BŁĄD DEKOMPRESJI"), std::string::npos) << komunikat;
    auto po = stan();
    EXPECT_EQ(po["S_1/OB1.DBF"], zmienione["S_1/OB1.DBF"]);  // the old table, whole
    for (auto& e : fs::directory_iterator("S_1")) EXPECT_NE(e.path().extension(), ".NEW") << e.path();
}

TEST_F(ZirezuBackup, RetentionKeepsIleDniOlderCopiesBesidesTodaysAndAFailedCopyRemovesNone) {
    drzewo();
    const std::vector<std::string> starsze{"K_202612.08", "K_202612.09", "K_202612.10", "K_202612.11", "K_202612.12"};
    auto zaloz = [&] {
        for (const auto& k : starsze) {
            fs::create_directories("KOPIE/" + k + "/S_1");
            std::ofstream("KOPIE/" + k + "/GLOWNE.QL") << "x";
        }
    };
    auto obecne = [] {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator("KOPIE")) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    };

    // A shop table held exclusively elsewhere: the copy is incomplete and says which.
    zaloz();
    {
        Holder h(trzyma("S_2/MA2.DBF", false));
        ASSERT_TRUE(h.holds());
        std::string komunikat;
        // The lock dialogue after the wait: "N" gives up; then the report.
        koniec_z_kopia([&](console::KeyScript& k) {
            k.wait_ms(100).key('N').then([&] { komunikat = ekran(); }).key(key::Enter);
        });
        EXPECT_NE(komunikat.find("Kopia danych jest niekompletna"), std::string::npos) << komunikat;
        EXPECT_NE(komunikat.find("S_2/MA2.DBF"), std::string::npos) << komunikat;
    }
    std::vector<std::string> wszystkie = starsze;
    wszystkie.push_back(dzis());
    EXPECT_EQ(obecne(), wszystkie);  // none removed

    // A whole copy: three older ones stay besides today's.
    koniec_z_kopia();
    EXPECT_EQ(obecne(), (std::vector<std::string>{"K_202612.10", "K_202612.11", "K_202612.12", dzis()}));
}

TEST_F(ZirezuBackup, DailyCopyWithoutALocationSaysSoAndTheProgramStillEnds) {
    stacja("", 3);
    std::string komunikat;
    koniec_z_kopia([&](console::KeyScript& k) { k.then([&] { komunikat = ekran(); }); });
    EXPECT_NE(komunikat.find("Nie wskazano lokalizacji"), std::string::npos) << komunikat;
}

TEST_F(ZirezuBackup, SettingsOfSubmenuNineKeepTheDaysOfReceiptsAndTheCopiesLocation) {
    stacja("", 0);
    // Item 12: the days of receipt history; 7 is too few.
    klawisze().type("5").key(key::Enter).then([] {}).key(key::Esc);
    wykonaj(podmenu(9), 12);
    EXPECT_FALSE(fs::exists("CZAS_PAR.QL"));
    klawisze().type("30").key(key::Enter);
    wykonaj(podmenu(9), 12);
    EXPECT_EQ(czytaj_zirezu_backup("CZAS_PAR.QL"), "   30");
    EXPECT_EQ(store::dni_historii(), 30);

    // Item 14: the location (upper case) and the days kept, in the station's record.
    klawisze().type("kopie_x").key(key::Enter).type("5").key(key::Enter);
    wykonaj(podmenu(9), 14);
    auto t = xbase::Table::open("POLSKA.DBF");
    t.table->go_top();
    EXPECT_EQ(core::ALLTRIM(t.table->raw(t.table->field_index("KOPIE"))), "KOPIE_X");
    EXPECT_EQ(t.table->number(t.table->field_index("ILE_DNI")), 5);
    t.table->close();

    // A station without its record gets one.
    {
        auto p = xbase::Table::create("POLSKA.DBF", core::struktura_polska());
        p.table->close();
    }
    klawisze().type("d:\\kopie").key(key::Enter).type("4").key(key::Enter);
    wykonaj(podmenu(9), 14);
    auto n = xbase::Table::open("POLSKA.DBF");
    ASSERT_EQ(n.table->record_count(), 1u);
    n.table->go_top();
    EXPECT_EQ(core::ALLTRIM(n.table->raw(n.table->field_index("STANOWISKO"))), "TEST1");
    EXPECT_EQ(core::ALLTRIM(n.table->raw(n.table->field_index("KOPIE"))), "D:\\KOPIE");
    EXPECT_EQ(n.table->number(n.table->field_index("ILE_DNI")), 4);
}

// What a copy holds besides the tables of the root and the shop folders:
// its file in the tree and its bytes.
std::map<std::string, std::string> dodatki() {
    std::map<std::string, std::string> out;
    for (const char* p : {"INSTALACJA.TXT", "KOLEKTOR.CFG", "S_1/VESTRAN.QL", "S_1/T1213001.IN",
                          "S_1/REMANENT/20261101.REM", "S_1/GRAFIKA/LOG.DBF", "S_1/TOWARY/MA.DBF", "S_1/TOWARY/KODY_D.DBF"})
        out[p] = fs::exists(p) ? czytaj_zirezu_backup(p) : std::string("(brak)");
    return out;
}

// A restore into a fresh tree brings back what lies beside the tables, each
// to its place: a closed period's stock operations, the graphic price log,
// the goods list tables, a collector archive and the settings files (a
// table of a sub-folder that shares a name with a root table stays apart).
TEST_F(ZirezuBackup, ARestoreIntoAFreshTreeBringsBackAClosedPeriodAndTheFilesBesideTheTables) {
    drzewo();
    fs::create_directories("S_1/REMANENT");
    tabela("S_1/REMANENT/X.DBF", 12, "OKRES");
    fs::rename("S_1/REMANENT/X.DBF", "S_1/REMANENT/20261101.REM");
    tabela("S_1/GRAFIKA/LOG.DBF", 4, "CENA");
    tabela("S_1/TOWARY/MA.DBF", 6, "LISTA");
    tabela("S_1/TOWARY/KODY_D.DBF", 2, "KOD");
    std::ofstream("S_1/T1213001.IN") << "5900001000017;3.000\r\n";
    std::ofstream("S_1/VESTRAN.QL") << "SKL01";
    std::ofstream("INSTALACJA.TXT") << "FIRMA TESTOWA\r\n";
    std::ofstream("KOLEKTOR.CFG") << "2";
    const auto tabele = stan();
    const auto pliki = dodatki();
    koniec_z_kopia();

    // A fresh tree: only the station's settings and the copies are left.
    for (auto& e : fs::directory_iterator("."))
        if (e.path().filename() != "KOPIE" && e.path().filename() != "POLSKA.DBF") fs::remove_all(e.path());
    fs::create_directories("S_1");
    fs::create_directories("S_2");
    odtworz();
    EXPECT_EQ(stan(), tabele);
    EXPECT_EQ(dodatki(), pliki);
}

// A second copy of the day that finds a table held elsewhere is incomplete:
// it says so and the day keeps its complete copy, which the restore then
// brings back whole.
TEST_F(ZirezuBackup, AnIncompleteSecondCopyOfTheDayLeavesTheCompleteOneInPlace) {
    drzewo();
    const auto przed = stan();
    koniec_z_kopia();
    const std::string glowne = czytaj_zirezu_backup("KOPIE/" + dzis() + "/GLOWNE.QL");
    tabela("MA.DBF", 3, "PO_KOPII");
    {
        Holder h(trzyma("S_2/MA2.DBF", false));
        ASSERT_TRUE(h.holds());
        std::string komunikat;
        koniec_z_kopia([&](console::KeyScript& k) {
            k.wait_ms(100).key('N').then([&] { komunikat = ekran(); }).key(key::Enter);
        });
        EXPECT_NE(komunikat.find("Kopia danych jest niekompletna"), std::string::npos) << komunikat;
        EXPECT_NE(komunikat.find("S_2/MA2.DBF"), std::string::npos) << komunikat;
        EXPECT_NE(komunikat.find("Zostaje pełna kopia z tego dnia"), std::string::npos) << komunikat;
    }
    EXPECT_EQ(czytaj_zirezu_backup("KOPIE/" + dzis() + "/GLOWNE.QL"), glowne);
    EXPECT_FALSE(fs::exists("KOPIE/" + dzis() + "/NIEPELNA.TXT"));
    std::vector<std::string> w_kopiach;
    for (auto& e : fs::directory_iterator("KOPIE")) w_kopiach.push_back(e.path().filename().string());
    EXPECT_EQ(w_kopiach, std::vector<std::string>{dzis()});
    odtworz();
    EXPECT_EQ(stan(), przed);
}

// The restore of a shop whose stock operations have an index: a copy made,
// rows added, the copy restored with N at the indexing question. The
// restored table's index holds its rows only, and the stock recount of the
// receipts menu (item 28, without reindexing) then runs through them.
class ZirezuRestoreIndex : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("KNGHJ");
        sklepy({{1, "JEDEN", true, "SKL01", false, "RADOM", false}}, 1);
        zarejestruj_akcje_programu();
        auto t = xbase::Table::create("POLSKA.DBF", core::struktura_polska());
        t.table->append_blank();
        t.table->set_text(t.table->field_index("STANOWISKO"), "TEST1");
        t.table->set_text(t.table->field_index("KOPIE"), "KOPIE");
        t.table->set_number(t.table->field_index("ILE_DNI"), 3);
        t.table->close();
        chain_.shops = {{1, false, false}};
        tabele_sklepu(chain_, chain_.shops[0], {"XX{n}", "MA{n}", "KODY", "OB{n}"}, "SKL01");
        for (int i = 0; i < 14; ++i) wiersz(4001 + i % 3, "p", "10");
    }
    void TearDown() override {
        sys::set_fault_hook(nullptr);
        core::obszary().close_all();
        ZirezuTest::TearDown();
    }
    void wiersz(int kod, const char* ro, const char* ilosc) {
        dopisz("S_1/OB1.DBF", {{"KOD", std::to_string(kod)}, {"DATA", "20261201"}, {"RO", ro}, {"ILOSC", ilosc}});
    }
    std::uint32_t rekordy_ob() {
        auto ob = xbase::Table::open(dir_ / "S_1/OB1.DBF", {.shared = true, .read_only = true, .open_index = false});
        return ob.table->record_count();
    }
    store::Chain chain_;
};

TEST_F(ZirezuRestoreIndex, ARestoredTableGetsAnIndexOfItsOwnRowsAndTheRecountRunsThroughIt) {
    klawisze().key('t');
    EXPECT_THROW(wykonaj(menu_glowne(), 25), core::KoniecProgramu);
    for (int i = 0; i < 3; ++i) wiersz(4001, "r", "1");
    ASSERT_EQ(rekordy_ob(), 17u);

    klawisze().key(key::Enter).key('T').key('N');
    wykonaj(menu_glowne(), 11);
    EXPECT_EQ(rekordy_ob(), 14u);
    EXPECT_TRUE(store::testing::stale_tags(dir_ / "S_1/OB1.DBF").empty());
    EXPECT_TRUE(store::testing::stale_tags(dir_ / "S_1/MA1.DBF").empty());

    EXPECT_EQ(torva::testing::sprawdz_indeksy(dir_ / "S_1"), std::vector<std::string>{});
    klawisze().parse("{wait 1}n{wait 10}t{wait 10}{Esc}");
    EXPECT_NO_THROW(wykonaj(podmenu(1), 28));
    EXPECT_EQ(torva::testing::sprawdz_stany(dir_ / "S_1", 1), std::vector<std::string>{});
    const auto stany = rekordy("S_1/OB1.DBF", {"KOD", "STAN"});
    ASSERT_EQ(stany.size(), 14u);
    EXPECT_EQ(stany[12].at("STAN"), "50.000");  // the fifth receipt of 4001 (rows 1, 4, 7, 10, 13)
}

// A restore whose process ends between two of its files: the tables not yet
// replaced have lost their index (an open asks for the indexing instead of
// reading a stale one), and the restore run again leaves every table of the
// copy with an index that matches it.
TEST_F(ZirezuRestoreIndex, ARestoreKilledBetweenItsFilesLeavesNoStaleIndexAndARunAgainMendsIt) {
    klawisze().key('t');
    EXPECT_THROW(wykonaj(menu_glowne(), 25), core::KoniecProgramu);
    for (int i = 0; i < 3; ++i) wiersz(4002, "r", "1");
    for (const char* zabij : {"MA1.DBF", "OB1.DBF", "XX1.DBF"}) {
        SCOPED_TRACE(zabij);
        pid_t dziecko = ::fork();
        ASSERT_GE(dziecko, 0);
        if (dziecko == 0) {
            static std::string plik;
            plik = zabij;
            sys::set_fault_hook([](std::string_view punkt, const fs::path& p) {
                if (punkt == "ODTWORZ_KOPIE:nowy_plik" && p.filename() == plik) ::_exit(0);
            });
            klawisze().key(key::Enter).key('T').key('N');
            wykonaj(menu_glowne(), 11);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(dziecko, &status, 0), dziecko);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (const char* t : {"MA1", "OB1", "XX1", "KODY"}) {
            const fs::path cdx = dir_ / "S_1" / (std::string(t) + ".CDX");
            if (fs::exists(cdx)) {
                EXPECT_TRUE(store::testing::stale_tags(dir_ / "S_1" / (std::string(t) + ".DBF")).empty()) << t;
            }
        }
    }
    klawisze().key(key::Enter).key('T').key('N');
    wykonaj(menu_glowne(), 11);
    EXPECT_EQ(rekordy_ob(), 14u);
    for (const char* t : {"MA1", "OB1", "KODY"}) {  // the shop's tables with tags
        SCOPED_TRACE(t);
        EXPECT_TRUE(fs::exists(dir_ / "S_1" / (std::string(t) + ".CDX")));
        EXPECT_TRUE(store::testing::stale_tags(dir_ / "S_1" / (std::string(t) + ".DBF")).empty());
    }
    EXPECT_FALSE(fs::exists(dir_ / "S_1" / "XX1.CDX"));
}

class KopiaNowa : public ZirezuBackup {
protected:
    void SetUp() override {
        ZirezuBackup::SetUp();
        core::rs().DYSKI = {{'C', (dir_ / "dyskc").string()}};
        fs::create_directories("dyskc/KOPIE.QL/TORVA.BIURO");
        auto t = xbase::Table::create("KOPIE.DBF", {{"KATALOG", 'C', 8, 0}, {"CZAS", 'N', 3, 0}});
        t.table->append_blank();
        t.table->set_text(0, "BIURO");
        t.table->set_number(1, 2);
        t.table->close();
        tabela("MA.DBF", 30, "T");
        tabela("KODY.DBF", 5, "K");
    }
};

TEST_F(KopiaNowa, RefusedWhileATableIsOpenElsewhereElseCopiedAndNotedInTheHistory) {
    {
        Holder h(trzyma("KODY.DBF", true));
        ASSERT_TRUE(h.holds());
        std::string komunikat;
        klawisze().key(key::Enter).key('T').then([&] { komunikat = ekran(); }).key(key::Enter);
        EXPECT_FALSE(store::KOPIA_NOWA());
        EXPECT_NE(komunikat.find("Ktoś pracuje na innym"), std::string::npos) << komunikat;
        EXPECT_TRUE(fs::is_empty("dyskc/KOPIE.QL/TORVA.BIURO"));
        EXPECT_TRUE(store::POKAZ_KOPIE().empty());
    }
    // Older archives: with CZAS 2 one stays besides the new one.
    std::ofstream("dyskc/KOPIE.QL/TORVA.BIURO/20261201") << "old";
    std::ofstream("dyskc/KOPIE.QL/TORVA.BIURO/20261202") << "old";
    klawisze().key(key::Enter).key('T');
    EXPECT_TRUE(store::KOPIA_NOWA());
    std::vector<std::string> archiwa;
    for (auto& e : fs::directory_iterator("dyskc/KOPIE.QL/TORVA.BIURO")) archiwa.push_back(e.path().filename().string());
    std::sort(archiwa.begin(), archiwa.end());
    EXPECT_EQ(archiwa, (std::vector<std::string>{"20261202", "20261213"}));
    fs::create_directories("u");
    sys::zip::unpack("dyskc/KOPIE.QL/TORVA.BIURO/20261213", "u");
    EXPECT_EQ(czytaj_zirezu_backup("u/MA.DBF"), czytaj_zirezu_backup("MA.DBF"));
    EXPECT_EQ(czytaj_zirezu_backup("u/KODY.DBF"), czytaj_zirezu_backup("KODY.DBF"));

    auto wiersze = store::POKAZ_KOPIE();
    ASSERT_EQ(wiersze.size(), 1u);
    const std::string& w = wiersze[0];
    EXPECT_EQ(w.substr(0, 10), "2026.12.13");
    EXPECT_EQ(w.substr(11, 5), "08:00");      // the start
    EXPECT_EQ(w.substr(20, 8), "00:00:00");   // the duration (the clock stands)
    EXPECT_EQ(w[30], 'K');
    EXPECT_EQ(w.substr(w.size() - 8), "20261213");
}

TEST_F(ZirezuBackup, WithoutABackupDirectoryTheCopyGoesToDisketteWithItsLabel) {
    core::rs().DYSKI = {{'A', (dir_ / "dyskietka").string()}};
    fs::create_directories("dyskietka/STARE");
    std::ofstream("dyskietka/STARE/X.TXT") << "old";
    tabela("MA.DBF", 30, "T");
    std::string pytanie, wloz;
    klawisze()
        .key('T')
        .then([&] { pytanie = ekran(); })
        .key(key::Enter)
        .then([&] { wloz = ekran(); })
        .key(key::Enter);
    EXPECT_TRUE(store::KOPIA_NOWA());
    EXPECT_NE(pytanie.find("PRZYGOTUJ 1 DYSK."), std::string::npos) << pytanie;
    EXPECT_NE(wloz.find("Włóż dyskietkę Nr 1"), std::string::npos) << wloz;
    EXPECT_NE(wloz.find("do stacji \"A\""), std::string::npos) << wloz;
    EXPECT_FALSE(fs::exists("dyskietka/STARE/X.TXT"));  // the diskette was cleared
    EXPECT_FALSE(fs::exists("KOPIA.PAK"));
    fs::create_directories("u");
    sys::zip::unpack("dyskietka/KOPIA.001", "u");
    EXPECT_EQ(czytaj_zirezu_backup("u/MA.DBF"), czytaj_zirezu_backup("MA.DBF"));
    std::string etykieta = czytaj_zirezu_backup("dyskietka/KOPIA001");
    ASSERT_EQ(etykieta.size(), 51u);
    EXPECT_EQ(etykieta.substr(0, 31), "TORVA             001K 08:00:00");
    EXPECT_EQ(std::stoull(etykieta.substr(31)), fs::file_size("dyskietka/KOPIA.001"));
    auto h = store::POKAZ_KOPIE();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0][30], 'D');
}

// A copy larger than one diskette goes over several: each part with its
// label ("P", the last one "K"); the diskette of the part before is refused
// when it is put in again; the parts joined give the archive back.
TEST_F(ZirezuBackup, ACopyOverSeveralDiskettesRefusesTheDisketteOfThePartBefore) {
    core::rs().DYSKI = {{'A', (dir_ / "dyskietka").string()}};
    fs::create_directories("dyskietka");
    core::ustaw_pomiar_dysku([](char d) -> std::optional<sys::DiskSpace> {
        if (d != 'A') return std::nullopt;
        return sys::DiskSpace{1457664, 8192};  // a 1.44 MB diskette with 8 kB free
    });
    {
        auto t = xbase::Table::create("MA.DBF", {{"NAZWA", 'C', 200, 0}});
        std::mt19937 los(7);
        for (int i = 0; i < 100; ++i) {
            std::string s(200, ' ');
            for (auto& c : s) c = static_cast<char>('!' + los() % 90);
            t.table->append_blank();
            t.table->set_text(0, s);
        }
        t.table->close();
    }
    std::vector<std::string> czesci, etykiety;
    std::string pytanie, uzyta;
    // The diskette taken out: its part and label kept aside.
    auto wyjmij = [&] {
        const std::string n = std::to_string(czesci.size() + 1);
        const fs::path plik = "dyskietka/KOPIA.00" + n, etykieta = "dyskietka/KOPIA00" + n;
        if (!fs::exists(plik)) return;
        czesci.push_back(czytaj_zirezu_backup(plik));
        etykiety.push_back(czytaj_zirezu_backup(etykieta));
        fs::remove(plik);
        fs::remove(etykieta);
    };
    klawisze().key('T').then([&] { pytanie = ekran(); }).key(key::Enter).key(key::Enter);
    // Diskette 2 asked for while diskette 1 is still in the drive.
    klawisze().key(key::Enter).wait_ms(10).then([&] { uzyta = ekran(); }).key(key::Enter);
    for (int i = 0; i < 8; ++i) klawisze().then(wyjmij).key(key::Enter);
    EXPECT_TRUE(store::KOPIA_NOWA());
    wyjmij();
    EXPECT_NE(pytanie.find("PRZYGOTUJ 1 DYSK. 1,44 MB"), std::string::npos) << pytanie;
    EXPECT_NE(uzyta.find("Ta dyskietka była użyta"), std::string::npos) << uzyta;
    EXPECT_NE(uzyta.find("jako 1 w tym procesie kopiowania"), std::string::npos) << uzyta;
    ASSERT_GE(czesci.size(), 2u);
    std::string razem;
    for (std::size_t i = 0; i < czesci.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_LE(czesci[i].size(), 8192u);
        ASSERT_GE(etykiety[i].size(), 31u);
        EXPECT_EQ(etykiety[i][21], i + 1 == czesci.size() ? 'K' : 'P');
        razem += czesci[i];
    }
    for (const auto& e : etykiety) EXPECT_EQ(std::stoull(e.substr(31)), razem.size()) << "the whole archive's size";
    std::ofstream("razem.zip", std::ios::binary) << razem;
    fs::create_directories("u");
    sys::zip::unpack("razem.zip", "u");
    EXPECT_EQ(czytaj_zirezu_backup("u/MA.DBF"), czytaj_zirezu_backup("MA.DBF"));
}

TEST_F(ZirezuBackup, HistoryRowsInTheirColumnsAndAtMostAHundredKept) {
    EXPECT_TRUE(store::POKAZ_KOPIE().empty());
    store::dopisz_kopie("", 'D', "07:58:30");
    store::dopisz_kopie("", 'O', "07:59:00", "20261201");
    auto w = store::POKAZ_KOPIE();
    ASSERT_EQ(w.size(), 2u);
    struct Case {
        std::size_t i;
        std::string data, czas, trwanie;
        char rodzaj;
        std::string ostatnia;
    } cases[] = {
        {0, "2026.12.13", "07:58:30", "00:01:30", 'D', "20261213"},
        {1, "2026.12.13", "07:59:00", "00:01:00", ' ', "20261201"},  // a restoration
    };
    for (const Case& c : cases) {
        const std::string& r = w[c.i];
        EXPECT_EQ(r.substr(0, 10), c.data) << r;
        EXPECT_EQ(r.substr(11, 17), c.czas + " " + c.trwanie) << r;
        EXPECT_EQ(r[30], c.rodzaj) << r;
        EXPECT_EQ(r.substr(r.size() - 8), c.ostatnia) << r;
    }
    // Scrambled on disk: the date is not there in the clear.
    EXPECT_EQ(czytaj_zirezu_backup("INFO_KOP/INFO_KOP.QL").find("20261213"), std::string::npos);

    for (int i = 0; i < 99; ++i) store::dopisz_kopie("", 'K', "07:00:00");
    w = store::POKAZ_KOPIE();
    ASSERT_EQ(w.size(), 100u);
    EXPECT_EQ(w[0][30], ' ');  // the oldest ("D") went
}

}  // namespace
}  // namespace torva::zirezu::testing
