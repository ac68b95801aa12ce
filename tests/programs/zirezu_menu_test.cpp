// The menus: right letters, the shop chooser before an action, the dispatch
// table, the "not available" message, the shop link lock.
#include "tests/programs/zirezu_fixture.h"

#include "core/shop_chooser.h"
#include "devices/tool_files.h"
#include "sys/share.h"
#include "core/shops.h"
#include "core/text_helpers.h"
#include "programs/zirezu/screens.h"
#include "tests/core/file_contents.h"
#include "tests/core/holder.h"
#include "sys/fault.h"
#include "sys/error.h"
#include "xbase/work_area.h"

#include <cerrno>
#include <map>
#include <optional>
#include <vector>

namespace torva::zirezu::testing {
namespace {

class ZirezuMenu : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        auto& r = core::rs();
        r.STACJA = "_TEST1";
        r.XSTACJA = "TEST1";
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false},
                           {2, "DWA", true, "", true, "", false},
                           {3, "TRZY", true, "", false, "", false}};
        core::zbuduj_tab_s();
        core::oznacz_lacznosc(0);  // shops 1 and 2 reachable, 2 computerised, 3 without a link
        core::oznacz_lacznosc(1);
    }
    void TearDown() override {
        for (const auto& n : zarejestrowane_) wyrejestruj_akcje(n);
        ZirezuTest::TearDown();
    }
    // A stand-in routine that records its calls: "<arg>@<current shop>".
    std::vector<std::string>& zapisuj(const std::string& nazwa) {
        zarejestrowane_.push_back(nazwa);
        auto& w = wywolania_[nazwa];
        zarejestruj_akcje(nazwa, [&w](std::string_view arg) {
            w.push_back(std::string(arg) + "@" + std::to_string(core::rs().NRMAG));
        });
        return w;
    }
    std::vector<std::string> zarejestrowane_;
    std::map<std::string, std::vector<std::string>> wywolania_;
};

struct Prawo {
    int menu;          // 0 main menu, else the submenu
    int pozycja;
    const char* akcja;
    const char* litery;  // the operator's letters
    bool wolno;
};

TEST_F(ZirezuMenu, RightLettersGateTheItems) {
    const Prawo przypadki[] = {
        {0, 4, "STATYS_ZMIAN", "G", false},
        {0, 4, "STATYS_ZMIAN", "L", true},
        {0, 7, "DOLACZ_TOWARY", "ABCDEFGHIJKLMNP", false},
        {0, 7, "DOLACZ_TOWARY", "O", true},
        {0, 13, "WYLECIAL_T", "", false},
        {2, 14, "LACZNIE_ZIREZU", "G", false},
        {2, 22, "SPRZED_STATYS", "G", false},
        {2, 22, "SPRZED_STATYS", "AL", true},
        {6, 1, "ZBIORCZA_SPRZEDAZ", "G", false},
        {6, 1, "ZBIORCZA_SPRZEDAZ", "F", true},
        {9, 9, "JAKA_MARZA_T", "F", false},
        {18, 1, "BLEDNE_KODY", "O", false},
        {18, 1, "BLEDNE_KODY", "P", true},
        {18, 1, "BLEDNE_KODY", "\xA0", true},  // the letter that allows everything
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::to_string(p.menu) + "/" + std::to_string(p.pozycja) + " " + p.litery);
        auto& w = zapisuj(p.akcja);
        w.clear();
        core::rs().MOZLIWOSCI = p.litery;
        bool komunikat = false;
        klawisze().then([&] { komunikat = widac("Nie posiadasz uprawnień"); }).parse("{Enter}");
        Menu m = p.menu == 0 ? menu_glowne() : podmenu(p.menu);
        m.pozycje[p.pozycja - 1].akcja = p.akcja;
        wykonaj(m, p.pozycja);
        EXPECT_EQ(w.size(), p.wolno ? 1u : 0u);
        EXPECT_EQ(komunikat, !p.wolno);
        klawisze() = console::KeyScript{};
    }
}

TEST_F(ZirezuMenu, AnItemWithoutItsRoutineSaysItIsNotAvailable) {
    core::rs().MOZLIWOSCI = "ABCDEFGHIJKLMNOP";
    // The item's routine out of the table for this test (a test before it
    // may have filled the table with the program's routines), back after it.
    std::optional<Akcja> byla;
    if (const Akcja* a = znajdz_akcje("ASORT_SP")) byla = *a;
    wyrejestruj_akcje("ASORT_SP");
    bool komunikat = false;
    klawisze().then([&] { komunikat = widac("Funkcja niedostępna") && widac("w tej wersji programu"); }).parse("{Enter}");
    wykonaj(podmenu(6), 4);  // ASORT_SP: no shop is asked for first
    if (byla) zarejestruj_akcje("ASORT_SP", *byla);
    EXPECT_TRUE(komunikat);
    EXPECT_TRUE(klawisze().empty());
}

// The operators' items of the main and the service menu open their screens.
TEST_F(ZirezuMenu, OperatorsItemsOpenTheirScreens) {
    zarejestruj_akcje_programu();
    core::rs().MOZLIWOSCI = "P";
    struct Przypadek {
        int menu;
        int pozycja;
        const char* tekst;
        const char* klawisze;
    };
    const Przypadek przypadki[] = {
        {0, 24, "WPISZ HASŁO I NACIŚNIJ ENTER", "{Esc}"},
        {18, 14, "BRAK OPERACJI DLA OPERATORÓW", "{Enter}"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::to_string(p.menu) + "/" + std::to_string(p.pozycja));
        bool pokazany = false;
        klawisze().then([&] { pokazany = widac(p.tekst); }).parse(p.klawisze);
        wykonaj(p.menu == 0 ? menu_glowne() : podmenu(p.menu), p.pozycja);
        EXPECT_TRUE(pokazany) << ekran();
        EXPECT_TRUE(klawisze().empty());
    }
}

TEST_F(ZirezuMenu, AShopItemAsksForTheShopAndMakesItCurrent) {
    core::rs().MOZLIWOSCI = "F";
    auto& w = zapisuj("ASORT_SP");
    auto& wsz = zapisuj("SP_W_GODZINACH");
    auto& jeden = zapisuj("STATYS_GODZINY");
    // Mask 3 admits shops 1 and 2; shop 3 is greyed and skipped by the cursor.
    klawisze().parse("{Down}{Enter}");
    wykonaj(podmenu(6), 4);
    EXPECT_EQ(w, std::vector<std::string>{"A@2"});
    EXPECT_EQ(core::rs().NR_SKLEPU, 2);
    // "All shops" where the item allows it, and its own routine.
    klawisze().parse("{Ctrl+F2}");
    wykonaj(podmenu(6), 2);
    EXPECT_EQ(wsz.size(), 1u);
    EXPECT_TRUE(jeden.empty());
    // Esc in the chooser: nothing done.
    klawisze().parse("{Esc}");
    wykonaj(podmenu(6), 2);
    EXPECT_EQ(wsz.size(), 1u);
    EXPECT_TRUE(jeden.empty());
}

// Items 2-9 take a shop and move its *.REM files aside first; every choice of
// the menu, refused or not, leaves "111" in PASEK.QZT here and in the current
// shop's directory.
TEST_F(ZirezuMenu, TheStocktakingMenu) {
    namespace fs = std::filesystem;
    using torva::core::testing::contents;
    auto& bilans = zapisuj("BILANS");
    auto& daty = zapisuj("DATY_INWENTARYZACJI");
    fs::create_directories("S_2");
    std::ofstream("S_2/A.REM") << "arkusz";
    auto paski = [] {
        bool oba = contents("PASEK.QZT") == "111" && contents("S_2/PASEK.QZT") == "111";
        fs::remove("PASEK.QZT");
        fs::remove("S_2/PASEK.QZT");
        return oba;
    };

    core::rs().MOZLIWOSCI = "EG";
    klawisze().parse("{Down}{Enter}");
    wykonaj(podmenu(3), 2);
    EXPECT_EQ(bilans, std::vector<std::string>{"0@2"});
    EXPECT_EQ(contents("S_2/REMANENT/A.REM"), "arkusz");
    EXPECT_FALSE(fs::exists("S_2/A.REM"));
    EXPECT_TRUE(paski());

    wykonaj(podmenu(3), 10);  // no shop asked: the current one keeps its place
    EXPECT_EQ(daty.size(), 1u);
    EXPECT_TRUE(paski());

    core::rs().MOZLIWOSCI = "G";
    klawisze().parse("{Enter}");
    wykonaj(podmenu(3), 3);  // refused for the missing letter, still a choice
    EXPECT_EQ(bilans.size(), 1u);
    EXPECT_TRUE(paski());
}

// The main screen keeps its top rows for the screens that write over them.
TEST_F(ZirezuMenu, TheMainScreenKeepsItsTopRows) {
    core::rs().FIRMA = "HURTOWNIA POLNA";
    EKRAN_GLOWNY();
    ASSERT_TRUE(widac("HURTOWNIA POLNA"));
    console::console().screen().fill({1, 0, 5, 79}, 'x', console::parse_colour("W/N"));
    ASSERT_FALSE(widac("HURTOWNIA POLNA"));
    core::REST_EK(core::rs().EKRAN_GORA);
    EXPECT_TRUE(widac("HURTOWNIA POLNA"));
}

TEST_F(ZirezuMenu, ItemsThatCannotBeChosen) {
    // Submenu 9 item 3 can be chosen (and says it is not available); item 20 needs Windows printing or WYDR_WIN.QL.
    EXPECT_TRUE(podmenu(9).dostepne[2]);
    EXPECT_FALSE(podmenu(9).dostepne[19]);
    std::ofstream("WYDR_WIN.QL");
    EXPECT_TRUE(podmenu(9).dostepne[19]);
    EXPECT_FALSE(podmenu(3).dostepne[3]);
    std::ofstream("SPIS.QZT");
    EXPECT_TRUE(podmenu(3).dostepne[3]);
    EXPECT_EQ(podmenu(6).pozycje.size(), 23u);
    std::ofstream("KOLBAN_X.EXE");
    EXPECT_EQ(podmenu(6).pozycje.size(), 24u);
    EXPECT_EQ(menu_glowne().pozycje.size(), 25u);
    EXPECT_EQ(podmenu(1).pozycje.size(), 35u);
    EXPECT_EQ(podmenu(2).pozycje.size(), 27u);
    EXPECT_EQ(podmenu(5).pozycje.size(), 18u);
    EXPECT_EQ(podmenu(9).pozycje.size(), 27u);
    EXPECT_EQ(podmenu(18).pozycje.size(), 16u);
    for (int m : {0, 1, 2, 3, 5, 6, 9, 16, 18})
        for (const auto& p : (m ? podmenu(m) : menu_glowne()).pozycje) EXPECT_EQ(p.tekst[0], ' ');
}

// Items 15 (the employees' purchases) and 16 (the members') of submenu 2
// need the personnel system's ETAT.CDX and the card system's RACH.CDX,
// found through the drives of the installation as the station's settings
// name them (Windows paths); item 17 keeps its own test of KONF_PKT.DBF.
TEST_F(ZirezuMenu, TheCardItemsOfTheSalesMenuFindTheirSystemsThroughTheDrives) {
    namespace fs = std::filesystem;
    fs::create_directories("dysk_k/KADRY");
    fs::create_directories("dysk_c/KARTA");
    std::ofstream("dysk_k/KADRY/ETAT.CDX");
    std::ofstream("dysk_c/KARTA/RACH.CDX");
    struct Przypadek {
        const char* nazwa;
        const char* kadry;
        const char* karty;
        bool dyski;
        bool pozycja15, pozycja16;
    };
    const Przypadek przypadki[] = {
        {"drive letters mapped", "K:\\KADRY", "C:\\KARTA\\", true, true, true},
        {"a root path is on drive C", "K:\\KADRY", "\\KARTA", true, true, true},
        {"drives not mapped", "K:\\KADRY", "\\KARTA", false, false, false},
        {"settings empty", "", "  ", true, false, false},
        {"file not there", "K:\\", "C:\\", true, false, false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        auto& r = core::rs();
        r.DO_KADR = p.kadry;
        r.DO_KARTY = p.karty;
        r.DYSKI.clear();
        if (p.dyski) r.DYSKI = {{'K', (dir_ / "dysk_k").string()}, {'C', (dir_ / "dysk_c").string()}};
        Menu m = podmenu(2);
        EXPECT_EQ(m.dostepne[14], p.pozycja15);
        EXPECT_EQ(m.dostepne[15], p.pozycja16);
        EXPECT_TRUE(m.dostepne[16]);
    }
    // In the submenu the cursor reaches item 15, and Enter runs the
    // employees' report; the members' item is passed over without its system.
    core::rs().DO_KADR = "K:\\KADRY";
    core::rs().DO_KARTY = "";
    core::rs().DYSKI = {{'K', (dir_ / "dysk_k").string()}};
    core::rs().MOZLIWOSCI = "G";
    auto& karty = zapisuj("KTO_CO_NA_KARTY");
    klawisze().parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{F10}");
    PODMENU(2);
    EXPECT_EQ(karty, std::vector<std::string>{"P@0"});
}

// The help page that F1 would open on the small screens of the menus.
TEST_F(ZirezuMenu, TheSmallScreensNameTheirHelpPages) {
    zarejestruj_akcje_programu();
    core::rs().MOZLIWOSCI = "GK";
    std::filesystem::create_directories("BLEDY");
    std::ofstream("BLEDY/B0000001") << "WERSJA SYSTEMU : 2023.12.08\r\nDnia 2026.01.02 o godzinie : 10:11:12\r\n";
    struct Przypadek {
        int menu, pozycja;
        int numer;
        const char* tytul;
    };
    const Przypadek przypadki[] = {
        {3, 10, 309, " DATY INWENTARYZACJI "},
        {0, 13, 1101, " (1101) PRZERWANIA PRACY SYSTEMU  "},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::to_string(p.menu) + "/" + std::to_string(p.pozycja));
        int numer = 0;
        std::string tytul;
        klawisze()
            .then([&] {
                numer = core::rs().POMOC_NR;
                tytul = text::mazovia_to_utf8(core::rs().POMOC_TYTUL);
            })
            .parse("{Esc}");
        wykonaj(p.menu == 0 ? menu_glowne() : podmenu(p.menu), p.pozycja);
        EXPECT_EQ(numer, p.numer);
        EXPECT_EQ(tytul, p.tytul);
        klawisze() = console::KeyScript{};
    }
}

// Submenu 9 item 26 lists the operators by surname (the last word of the name).
TEST_F(ZirezuMenu, TheOperatorsShopsListOrdersBySurname) {
    zarejestruj_akcje_programu();
    core::rs().MOZLIWOSCI = "K";
    {
        auto t = xbase::Table::create(dir_ / "OPERATOR.DBF",
                                      {{"NAZWISKO", 'C', 26, 0}, {"HASLO", 'C', 10, 0}, {"XYZ", 'C', 65, 0}});
        for (const char* n : {"ADAM ZIELINSKI", "ZENON ABACKI", "BARBARA MAREK"}) {
            t.table->append_blank();
            t.table->set_text(0, n);
            t.table->set_text(2, "1");
        }
        t.table->close();
    }
    std::vector<int> wiersze;
    klawisze()
        .then([&] {
            for (const char* n : {"ZENON ABACKI", "BARBARA MAREK", "ADAM ZIELINSKI"})
                for (int w = 0; w < 25; ++w)
                    if (session_->row(w).find(n) != std::string::npos) wiersze.push_back(w);
        })
        .parse("{F10}");
    wykonaj(podmenu(9), 26);
    ASSERT_EQ(wiersze.size(), 3u) << ekran();
    EXPECT_LT(wiersze[0], wiersze[1]);
    EXPECT_LT(wiersze[1], wiersze[2]);
}

class ZirezuLacze : public ZirezuMenu {
protected:
    void SetUp() override {
        ZirezuMenu::SetUp();
        auto t = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0},
                                                           {"NAZWA", 'C', 20, 0},
                                                           {"STACJA", 'C', 8, 0},
                                                           {"KOD", 'C', 5, 0},
                                                           {"DOLADUJ", 'C', 5, 0},
                                                           {"AUTOMAT", 'C', 1, 0},
                                                           {"STER", 'C', 1, 0}});
        for (const char* n : {"1", "2", "3"}) {
            t.table->append_blank();
            t.table->set_text(0, n);
        }
        t.table->close();
        core::rs().MOZLIWOSCI = "L";
    }
};

TEST_F(ZirezuLacze, TheRegisterLinkTakesTheShopsRecordOrNamesTheStationThatHasIt) {
    auto& start = zapisuj("START_POL");
    auto& koniec = zapisuj("KONIEC_POL");
    // Another station talks to shop 1: it holds the record and wrote its name.
    auto inna = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true});
    inna.table->go(1);
    ASSERT_EQ(inna.table->lock_record(), xbase::LockStatus::Ok);
    inna.table->set_text(2, "kasa2");
    inna.table->commit();
    bool komunikat = false;
    // Shop 1 is the only one of mask 2, where the chooser starts.
    klawisze().parse("{Enter}").then([&] { komunikat = widac("Sklep połączony ze stacją kasa2"); }).parse("{Enter}");
    wykonaj(menu_glowne(), 5);
    EXPECT_TRUE(komunikat) << ekran() << "the station as the record stores it";
    EXPECT_TRUE(start.empty());

    // Free again: the record gets this station's name, the link opens, the
    // submenu runs; the record stays locked through every pass of the
    // submenu (an item done in between), so no other station takes the shop.
    inna.table->close();
    auto zajete = [&] {
        auto t = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true});
        t.table->go(1);
        return t.table->lock_record() != xbase::LockStatus::Ok;
    };
    // The session: a direct link, the shop's lock file held through the submenu.
    std::filesystem::create_directories(dir_ / "S_1");
    std::ofstream(dir_ / "S_1" / "TEST1.MOD", std::ios::binary) << "$1\tCOM1:9600:MUX0:1\t5\tKASA 1\t\r\n";
    bool podmenu_widac = false, zajete_na_poczatku = false, zajete_po_pozycji = false, sesja = false;
    klawisze()
        .parse("{Enter}{wait 1}")  // the session clears the keys typed ahead
        .then([&] {
            podmenu_widac = widac("JEDEN - KOMUNIKACJA Z KASAMI");
            zajete_na_poczatku = zajete();
            sesja = sys::is_held(dir_ / "S_1" / "BLOKADA.QL");
        })
        .parse("{Enter}{wait 1}{Enter}")  // item 1, not available here, and back
        .then([&] { zajete_po_pozycji = zajete(); })
        .parse("{F10}");
    wykonaj(menu_glowne(), 5);
    EXPECT_TRUE(podmenu_widac) << ekran();
    EXPECT_TRUE(zajete_na_poczatku);
    EXPECT_TRUE(zajete_po_pozycji);
    EXPECT_FALSE(zajete()) << "leaving the submenu lets the record go";
    EXPECT_TRUE(sesja);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "BLOKADA.QL")) << "leaving closes the session";
    EXPECT_TRUE(start.empty()) << "the session routines are called directly";
    EXPECT_TRUE(koniec.empty());
    auto t = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true, .read_only = true});
    t.table->go(1);
    EXPECT_EQ(t.table->text(2), "TEST1   ");
}

// The errno the stand-in disk gives the writes of the register routine's
// file, 0 for none.
int awaria_dzwonkow = 0;
void dysk_dzwonkow(std::string_view punkt, const std::filesystem::path& plik) {
    if (awaria_dzwonkow != 0 && punkt == "zapis" && plik.filename() == "DZWONKI.QL")
        throw sys::SysError("write", plik, awaria_dzwonkow);
}

// A routine of the register menu that fails (a link refused, a full disk,
// a failing disk) ends in its box, and the shop's record of LACZA.DBF stays
// locked for this station until the operator leaves the register menu:
// another station, a process of its own, cannot take the record in
// between (nor write its name into it); once the menu is left it can.
TEST_F(ZirezuLacze, AFailingRoutineKeepsTheShopsLinkUntilTheRegisterMenuIsLeft) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "S_1");
    std::ofstream(dir_ / "S_1" / "TEST1.MOD", std::ios::binary) << "$1\tCOM1:9600:MUX0:1\t5\tKASA 1\t\r\n";
    // Item 1 of the register menu: a routine that opens a table of the
    // shop and writes the shop's file.
    zarejestrowane_.push_back("WERYFIKACJA");
    zarejestruj_akcje("WERYFIKACJA", [this](std::string_view) {
        auto& wa = core::obszary();
        wa.select(0);
        wa.use(dir_ / "LACZA.DBF", {.shared = true, .read_only = true}, "INNE_LACZA");
        sys::write_whole(dir_ / "S_1" / "DZWONKI.QL", "3");
    });
    // Another station takes the shop's record as the register menu does.
    auto inna_stacja = [this] {
        return core::testing::in_child([this] {
            try {
                auto t = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true});
                t.table->go(1);
                if (t.table->lock_record() != xbase::LockStatus::Ok) return false;
                t.table->set_text(2, "INNA");
                t.table->commit();
                return true;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "the other station: %s\n", e.what());
                return false;
            }
        });
    };
    struct Przypadek {
        const char* nazwa;
        int awaria;  // 0: a link in place of the file
        const char* komunikat;
    };
    const Przypadek przypadki[] = {
        {"a link refused", 0, "Dowiązanie symboliczne zamiast pliku"},
        {"a full disk", ENOSPC, "Brak miejsca na dysku"},
        {"a failing disk", EIO, ""},
    };
    const sys::FaultHook byl = sys::set_fault_hook(dysk_dzwonkow);
    fs::create_directories(dir_ / "OFIARA");
    std::ofstream(dir_ / "OFIARA" / "DZWONKI.QL") << "victim";
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::error_code ec;
        fs::remove(dir_ / "S_1" / "DZWONKI.QL", ec);
        if (p.awaria == 0) fs::create_symlink(dir_ / "OFIARA" / "DZWONKI.QL", dir_ / "S_1" / "DZWONKI.QL");
        awaria_dzwonkow = p.awaria;
        std::string okno;
        bool weszla_po_bledzie = true, podmenu_po_bledzie = false;
        klawisze()
            .parse("{Enter}{wait 1}")  // the shop; the session clears the keys typed ahead
            .then([] {})
            .parse("{Enter}{wait 10}")  // item 1; its box drops the keys typed ahead
            .then([&] { okno = ekran(); })
            .parse("{Enter}")
            .then([&] {
                weszla_po_bledzie = inna_stacja();
                podmenu_po_bledzie = widac("JEDEN - KOMUNIKACJA Z KASAMI");
            })
            .parse("{F10}");
        wykonaj(menu_glowne(), 5);
        awaria_dzwonkow = 0;
        EXPECT_NE(okno.find("Praca nie została zapisana."), std::string::npos) << okno;
        EXPECT_NE(okno.find(p.komunikat), std::string::npos) << okno;
        EXPECT_NE(okno.find("DZWONKI.QL"), std::string::npos) << okno;
        EXPECT_TRUE(podmenu_po_bledzie) << "back in the register menu";
        EXPECT_FALSE(weszla_po_bledzie) << "the record stays this station's through the failed routine";
        EXPECT_TRUE(klawisze().empty());
        {
            auto t = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true, .read_only = true});
            t.table->go(1);
            EXPECT_EQ(t.table->text(2), "TEST1   ");
        }
        EXPECT_TRUE(inna_stacja()) << "leaving the register menu lets the record go";
        EXPECT_EQ(core::testing::contents(dir_ / "OFIARA" / "DZWONKI.QL"), "victim");
        // The other station's name goes: the next case takes the record again.
        auto t = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true});
        t.table->go(1);
        ASSERT_EQ(t.table->lock_record(), xbase::LockStatus::Ok);
        t.table->set_text(2, "");
        t.table->commit();
    }
    sys::set_fault_hook(byl);
}

TEST_F(ZirezuLacze, SubmenuTitleByLinkKindAndAFailedSessionGoesBack) {
    std::filesystem::create_directories(dir_ / "S_1");
    std::filesystem::create_directories(dir_ / "WINEXE");
    for (const char* n : {"MODSTART.EXE", "MODSTOP.EXE"})
        std::filesystem::create_symlink(TORVA_SIM_NARZEDZIA, dir_ / "WINEXE" / n);
    devices::TWORZ_SERWKONF("S_1/");
    struct Przypadek {
        const char* nazwa;
        const char* sterownik;  // nullptr: none
        const char* com;        // this station's modem
        const char* widac;      // during the walk
        bool podmenu;
    } przypadki[] = {
        {"no driver file", nullptr, "1", "Brak konfiguracji kas dla sklepu", false},
        {"modem link without a modem", "$1\tCOM1:9600:MUX2:1\t10\tKASA 1\tT1:X:60:20:4\r\n", "",
         "Brak ustawień modemu", false},
        {"modem link", "$1\tCOM1:9600:MUX2:1\t10\tKASA 1\tT1:X:60:20:4\r\n", "1",
         "JEDEN - KOMUNIKACJA MODEMOWA", true},
        {"direct link", "$1\tCOM1:9600:MUX5:1\t5\tKASA 1\tAnyString:3001:1.2.3.4:1:X:10:3\r\n", "",
         "JEDEN - KOMUNIKACJA Z KASAMI", true},
    };
    for (const auto& p : przypadki) {
        std::filesystem::remove(dir_ / "S_1" / "TEST1.MOD");
        std::filesystem::remove(dir_ / "KONF_MOD.DBF");
        if (p.sterownik) std::ofstream(dir_ / "S_1" / "TEST1.MOD", std::ios::binary) << p.sterownik;
        auto km = xbase::Table::create(dir_ / "KONF_MOD.DBF", {{"STACJA", 'C', 8, 0}, {"COM", 'C', 1, 0}});
        km.table->append_blank();
        km.table->set_text(0, "TEST1");
        km.table->set_text(1, p.com);
        km.table->close();
        bool widac_tekst = false, podmenu = false;
        klawisze().parse("{Enter}{wait 1}").then([&] {
            widac_tekst = widac(p.widac);
            podmenu = widac("JEDEN - KOMUNIKACJA");
        }).parse(p.podmenu ? "{F10}" : "{Enter}");
        wykonaj(menu_glowne(), 5);
        EXPECT_TRUE(widac_tekst) << p.nazwa << "\n" << ekran();
        EXPECT_EQ(podmenu, p.podmenu) << p.nazwa;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "S_1" / "BLOKADA.QL")) << p.nazwa;
        // The shop's LACZA record is free again.
        auto t = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true});
        t.table->go(1);
        EXPECT_EQ(t.table->lock_record(), xbase::LockStatus::Ok) << p.nazwa;
        t.table->close();
    }
}

struct Wybor {
    const char* nazwa;
    bool ograniczaj, wszystkie;
    int maska;
    const char* klawisze;
    int wynik;
};

TEST_F(ZirezuMenu, TheShopChooser) {
    const Wybor przypadki[] = {
        {"enter on the first", false, false, 1, "{Enter}", 1},
        {"down to the second", false, false, 1, "{Down}{Enter}", 2},
        {"greyed shop skipped", false, false, 3, "{Down}{Down}{Enter}", 2},
        {"ctrl+f2 without all does nothing", false, false, 1, "{Ctrl+F2}{Enter}", 1},
        {"ctrl+f2 with all", false, true, 1, "{Ctrl+F2}", core::kWszystkieSklepy},
        {"f10 leaves", false, false, 1, "{F10}", 0},
        {"esc leaves", false, true, 1, "{Esc}", 0},
        {"restricted to one admitted shop", true, false, 2, "", 1},
        {"restricted to the computerised shop", true, false, 4, "", 2},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        klawisze().parse(p.klawisze);
        EXPECT_EQ(core::WYBIERZ_SKLEP(p.ograniczaj, p.wszystkie, p.maska, 1), p.wynik);
        EXPECT_TRUE(klawisze().empty());
        klawisze() = console::KeyScript{};
    }
    // The keys' legends under the list, each text a blank after its key.
    std::string legenda;
    klawisze().then([&] { legenda = ekran(); }).parse("{Esc}");
    core::WYBIERZ_SKLEP(false, true, 1, 1);
    for (const char* l : {"│ ENTER  ten sklep│", "│CTRL+F2 wszystkie│", "│  F10   powrót   │"})
        EXPECT_NE(legenda.find(l), std::string::npos) << l << "\n" << legenda;
    klawisze().parse("{Down}{Enter}");
    core::WYBIERZ_SKLEP();
    EXPECT_NE(session_->row(0).find(" DWA "), std::string::npos) << "the chosen shop's name on row 0";
    // No shop the mask admits: said in a line, no chooser.
    auto& r = core::rs();
    const auto byly = r.CZYNNE[3];
    r.CZYNNE[3].assign(r.TAB_S.size(), false);
    std::string powiedziane;
    klawisze().then([&] { powiedziane = ekran(); }).parse("{Enter}");
    EXPECT_EQ(core::WYBIERZ_SKLEP(false, false, 4, 1), 0);
    r.CZYNNE[3] = byly;
    EXPECT_NE(powiedziane.find("Brak sklepów skomputeryzowanych"), std::string::npos) << powiedziane;
    EXPECT_EQ(powiedziane.find("PLACÓWKA"), std::string::npos) << powiedziane;
}

TEST_F(ZirezuMenu, AChainOfOneShop) {
    auto& r = core::rs();
    r.LISTA_SKLEPOW.resize(1);
    core::zbuduj_tab_s();
    EXPECT_EQ(core::WYBIERZ_SKLEP(), 1);
    EXPECT_EQ(core::WYBIERZ_SKLEP(true, false, 3), 0) << "the mask does not admit it";
    r.LISTA_SKLEPOW.clear();
    core::zbuduj_tab_s();
    EXPECT_EQ(core::WYBIERZ_SKLEP(), 0);
}

struct Dostawy {
    const char* nazwa;
    const char* zapisane;  // OP_ZIREZU of the operator's record; nullptr: no record
    const char* sklep;
    bool wolno;
};

TEST_F(ZirezuMenu, TheOperatorsShopsDecideWhoRegistersDeliveries) {
    EXPECT_TRUE(core::DOBRY_SKLEP_OPERATORA("1")) << "no table: everyone";
    ASSERT_TRUE(core::utworz_op_skl());
    const Dostawy przypadki[] = {
        {"no record", nullptr, "1", true},
        {"listed", ":1:3:", "3", true},
        {"number between colons only", ":11:12:", "1", false},
        {"empty list", "", "1", false},
    };
    core::rs().OPERATOR = 7;
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        {
            auto t = xbase::Table::open(dir_ / "OP_SKL.DBF", {.shared = false});
            t.table->zap();
            if (p.zapisane) {
                t.table->append_blank();
                t.table->set_text(0, "    7");
                t.table->set_text(1, p.zapisane);
            }
            t.table->close();
        }
        bool komunikat = false;
        if (!p.wolno) klawisze().then([&] { komunikat = widac("PRZYCHODY TEGO SKLEPU"); }).parse("{Enter}");
        EXPECT_EQ(core::DOBRY_SKLEP_OPERATORA(p.sklep), p.wolno);
        EXPECT_EQ(komunikat, !p.wolno);
        klawisze() = console::KeyScript{};
    }
}

TEST_F(ZirezuMenu, TheOperatorsShopsEditorStoresTheMarkedShops) {
    {
        auto t = xbase::Table::create(dir_ / "OPERATOR.DBF",
                                      {{"NAZWISKO", 'C', 26, 0}, {"HASLO", 'C', 10, 0}, {"XYZ", 'C', 65, 0}});
        for (const char* n : {"ZENON", "ADAM", "BEZ PRAW"}) {
            t.table->append_blank();
            t.table->set_text(0, n);
            t.table->set_text(2, std::string_view(n) == "BEZ PRAW" ? " " : "1");
        }
        t.table->close();
    }
    bool lista = false;
    // ADAM comes first (by name); his shop 1 goes out, then shop 3 out and in again.
    klawisze()
        .then([&] { lista = widac("ADAM") && widac("ZENON") && !widac("BEZ PRAW") && !widac("DWA"); })
        .parse("{Enter}{Enter}{Down}{Enter}{Enter}{F10}{F10}");
    core::ZIREZU_OPERATORA();
    EXPECT_TRUE(lista) << ekran();
    EXPECT_TRUE(klawisze().empty());
    auto t = xbase::Table::open(dir_ / "OP_SKL.DBF", {.shared = true, .read_only = true});
    ASSERT_EQ(t.table->record_count(), 1u) << "only the operator who was highlighted";
    t.table->go(1);
    EXPECT_EQ(t.table->text(0), "    2");
    EXPECT_EQ(core::ALLTRIM(t.table->text(1)), ":3:");
}

}  // namespace
}  // namespace torva::zirezu::testing
