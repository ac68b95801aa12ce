// The small screens of the menus and the core routines the menus reach
// through the dispatch table and the hot keys.
#include "tests/programs/zirezu_fixture.h"

#include "console/keys.h"
#include "core/shops.h"
#include "core/station_settings.h"
#include "core/text_helpers.h"
#include "xbase/dbf_file.h"
#include "programs/zirezu/screens.h"
#include "programs/zirezu/small_screens.h"

#include <vector>

namespace torva::zirezu::testing {
namespace {

namespace key = console::key;
namespace fs = std::filesystem;

// Adds to the base fixture a station set before every test and the closing of all work areas after
// it, plus helpers that write DBF tables and shop headers to disk, set the shop list, and read
// fields or screen rows back. Each test prepares files, queues keys and then checks what the
// screen routine left.
class ZirezuSmall : public ZirezuTest {
protected:
    // The base fixture is set up first, so the station is registered in the environment that
    // fixture prepares.
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("ABCDEFGHIJKLMNOP");
    }
    void TearDown() override {
        // Work areas opened by the screens, such as the shop headers, are closed before the base
        // fixture's teardown runs.
        core::obszary().close_all();
        ZirezuTest::TearDown();
    }
    // A table with its records, each value given as text (numbers right-aligned).
    static void tabela(const fs::path& p, const std::vector<xbase::FieldSpec>& pola,
                       const std::vector<std::vector<std::string>>& rekordy) {
        // Directories are made only for a path with a directory part: "S_1/XX1.DBF" creates S_1,
        // while "POLSKA.DBF" creates nothing.
        if (p.has_parent_path()) fs::create_directories(p.parent_path());
        auto t = xbase::Table::create(p, pola);
        // This ASSERT sits in a void helper, so a failure returns from the helper only and the
        // calling test goes on without the table.
        ASSERT_EQ(t.status, sys::OpenStatus::Ok) << p;
        for (const auto& rek : rekordy) {
            t.table->append_blank();
            // Values past the last field are ignored, and fields given no value keep what
            // append_blank gave them.
            for (std::size_t i = 0; i < rek.size() && i < pola.size(); ++i) {
                std::string v = rek[i];
                std::size_t w = pola[i].length;
                // Each value is padded to its field width, on the left for 'N' fields and on the
                // right for the others. For REKORD (N, 8), "1500" becomes "    1500"; for PLIK (C,
                // 8), "MA1" becomes "MA1     ". A value as wide as the field or wider gets no
                // padding, because the min makes the count zero.
                v = pola[i].type == 'N' ? std::string(w - std::min(w, v.size()), ' ') + v : v + std::string(w - std::min(w, v.size()), ' ');
                // The padded text is written raw, so a date goes in as its eight "YYYYMMDD"
                // characters and an empty date as eight spaces.
                t.table->set_raw(static_cast<int>(i), v);
            }
        }
        // The table is closed here, before the routine under test opens the file itself.
        t.table->close();
    }
    // A shop header XX<n> with its short code and stocktaking dates.
    static void naglowek(int n, const std::string& skrot, const std::string& datar = "", const std::string& poprzedni = "") {
        // Each header holds one record, in directory S_<n> and file XX<n>.DBF, with the shop's
        // number in MAGAZYN. An empty date argument is stored as blanks.
        const std::string d = "S_" + std::to_string(n);
        tabela(fs::path(d) / ("XX" + std::to_string(n) + ".DBF"),
               {{"MAGAZYN", 'N', 6, 0}, {"SKROT", 'C', 5, 0}, {"DATAR", 'D', 8, 0}, {"POPRZEDNI", 'D', 8, 0}},
               {{std::to_string(n), skrot, datar, poprzedni}});
    }
    // Shops of the shop list (and TAB_S): {number, name, computerised}.
    static void sklepy(std::initializer_list<std::tuple<int, const char*, bool>> lista) {
        auto& r = core::rs();
        // The list is replaced, not extended, so only the shops given here exist for the test.
        r.LISTA_SKLEPOW.clear();
        for (auto& [n, nazwa, komp] : lista) r.LISTA_SKLEPOW.push_back({n, nazwa, true, "", komp, "", false});
        // TAB_S is rebuilt from the new list. The short-code test reads entry 1 for shop 2, so
        // entries follow the list's order.
        core::zbuduj_tab_s();
    }
    static std::string pole(const fs::path& p, const char* nazwa, std::uint32_t rekord = 1) {
        auto t = xbase::Table::open(p);
        EXPECT_EQ(t.status, sys::OpenStatus::Ok) << p;
        // If the table does not open, the failure is recorded and an empty string is returned.
        if (t.status != sys::OpenStatus::Ok) return {};
        // Records count from 1, so the default reads the first record.
        t.table->go(rekord);
        // The value is trimmed, so it is compared without the padding that tabela added.
        return core::ALLTRIM(t.table->raw(t.table->field_index(nazwa)));
    }
    // Rows r0..r1 of the screen, one line each.
    std::string wiersze(int r0, int r1) const {
        // Both ends are included. Every row, the last one too, ends with "\n", and the line
        // splitting in the locations test relies on that.
        std::string s;
        for (int r = r0; r <= r1; ++r) s += session_->row(r) + "\n";
        return s;
    }
};

// The layout of an I_K.DBF indexing journal as these tests write it. In the expectations, an entry
// with a filled PLIK is shown and counted as a problem, and a filled SCIEZKA in any entry brings
// in the LOKALIZACJA column.
const std::vector<xbase::FieldSpec> kIK = {
    {"DATA", 'C', 8, 0}, {"GODZINA", 'C', 5, 0}, {"PLIK", 'C', 8, 0}, {"REKORD", 'N', 8, 0}, {"SCIEZKA", 'C', 20, 0}};

TEST_F(ZirezuSmall, MenuItemAndHotKeyReachTheCrashListAndTheMessageDialogue) {
    zarejestruj_akcje_programu();
    bool lista = false;
    // The callback reads the screen before the queued Enter closes the message, so the check sees
    // what item 13 showed when there are no crash records.
    klawisze().then([&] { lista = widac("Brak informacji") && widac("o przerwaniach w pracy"); }).key(key::Enter);
    wykonaj(menu_glowne(), 13);
    EXPECT_TRUE(lista);

    // The main screen is drawn again, so the hot key fires from it and not from what the menu item
    // left.
    EKRAN_GLOWNY();
    bool wiadomosc = false;
    klawisze().then([&] { wiadomosc = widac("Inne stacje nie pracują"); }).key(key::Enter);
    // The Ctrl+Enter handler is called straight from the console's hot-key table, as a key press
    // would call it.
    console::console().hot_keys().at(key::CtrlEnter)();
    EXPECT_TRUE(wiadomosc);
}

TEST_F(ZirezuSmall, LocationsOfTheCooperatingSystemsAreEditedInTheStationsRecord) {
    // Starts with an empty POLSKA.DBF of the expected structure, then adds one record for another
    // station, to show that the routine appends its own record instead of reusing this one.
    tabela("POLSKA.DBF", core::struktura_polska(), {});
    {
        auto t = xbase::Table::open("POLSKA.DBF");
        t.table->append_blank();
        t.table->set_text(t.table->field_index("STANOWISKO"), "INNA");
        t.table->set_text(t.table->field_index("RAPORT"), "RAP");
        t.table->close();
    }
    // The files made in FAKT and KARTA switch on the marks for invoicing and the card system in
    // the final list. RAPORT and KADRY get no such files and stay unmarked.
    fs::create_directories("FAKT");
    std::ofstream("FAKT/FAKTURY.EXE");
    std::ofstream("FAKT/FAKTURY.DBF");
    fs::create_directories("KARTA");
    std::ofstream("KARTA/_KARTA.DBF");
    std::string przed, w_trakcie, po;
    // Enter on the first row (FAKTURY) opens its editor, and "fakt" is typed and confirmed. Two
    // Downs and Enter open the row whose value lands in the KADRY field and DO_KARTY, which gets
    // "karta". F10 leaves. The screen is read before any key, during the first edit and after both
    // entries.
    klawisze()
        .then([&] { przed = wiersze(7, 17); })
        .key(key::Enter)
        .type("fakt")
        .then([&] { w_trakcie = ekran(); })
        .key(key::Enter)
        .key(key::Down)
        .key(key::Down)
        .key(key::Enter)
        .type("karta")
        .key(key::Enter)
        .then([&] { po = wiersze(7, 17); })
        .key(key::F10);
    LOKALIZUJ();
    EXPECT_NE(przed.find("SYSTEM"), std::string::npos) << przed;
    EXPECT_NE(przed.find("LOKALIZACJA"), std::string::npos) << przed;
    for (const char* n : {"\"FAKTURY\"", "\"RAPORT\"", "\"KARTA KLIENTA\"", "\"KADRY\""})
        EXPECT_NE(przed.find(n), std::string::npos) << n << "\n" << przed;
    EXPECT_NE(przed.find("Rejestracja/korekta"), std::string::npos) << przed;
    EXPECT_NE(przed.find("Koniec i powrót"), std::string::npos) << przed;
    EXPECT_EQ(przed.find("■"), std::string::npos) << przed;  // nothing usable yet
    EXPECT_NE(w_trakcie.find("Wpisz / skoryguj lokalizację systemu \"FAKTURY\""), std::string::npos) << w_trakcie;
    EXPECT_NE(w_trakcie.find("FAKT "), std::string::npos) << w_trakcie;  // typed in upper case

    // The station's own record was appended; the other station's is untouched.
    EXPECT_EQ(pole("POLSKA.DBF", "STANOWISKO", 2), "TEST1");
    EXPECT_EQ(pole("POLSKA.DBF", "FAKTURY", 2), "FAKT");
    EXPECT_EQ(pole("POLSKA.DBF", "KADRY", 2), "KARTA");
    // The new record does not take the other station's "RAP" in RAPORT.
    EXPECT_EQ(pole("POLSKA.DBF", "RAPORT", 2), "");
    EXPECT_EQ(pole("POLSKA.DBF", "FAKTURY", 1), "");
    // The settings in memory are updated along with the station's record.
    EXPECT_EQ(core::rs().DO_FAKTUR, "FAKT");
    EXPECT_EQ(core::rs().DO_KARTY, "KARTA");
    // The marks: invoicing and the card system usable, the others not.
    std::vector<std::string> linie;
    // Splits the captured rows at each "\n". A tail without one would be dropped, but wiersze ends
    // every row with "\n".
    for (std::size_t a = 0, b; (b = po.find('\n', a)) != std::string::npos; a = b + 1) linie.push_back(po.substr(a, b - a));
    // Returns the first row that contains the system's quoted name, or an empty string.
    auto linia = [&](const char* n) {
        for (const auto& l : linie)
            if (l.find(n) != std::string::npos) return l;
        return std::string();
    };
    EXPECT_NE(linia("\"FAKTURY\"").find("■"), std::string::npos) << po;
    EXPECT_NE(linia("\"KARTA KLIENTA\"").find("■"), std::string::npos) << po;
    EXPECT_EQ(linia("\"RAPORT\"").find("■"), std::string::npos) << po;
    EXPECT_EQ(linia("\"KADRY\"").find("■"), std::string::npos) << po;
    // After F10 the routine puts back the screen it found, so the LOKALIZACJA heading is gone.
    EXPECT_EQ(ekran().find("LOKALIZACJA"), std::string::npos);  // the screen is given back
}

TEST_F(ZirezuSmall, ShortCodesChangedWithF8AreWrittenToTheHeadersOnLeaving) {
    // Three shops that are not computerised, each with a header holding its own code.
    sklepy({{1, "JEDEN", false}, {2, "DWA", false}, {3, "TRZY", false}});
    naglowek(1, "S-1");
    naglowek(2, "S-2");
    naglowek(3, "S-3");
    std::string lista, edycja;
    // Down moves to DWA, and F8 opens its code editor. Typing "ab" over the field's "S-2" from its
    // first position gives "AB2" in upper case. Up moves to JEDEN, and F8 with five spaces is
    // refused. Esc leaves that editor and F10 leaves the list.
    klawisze()
        .then([&] { lista = ekran(); })
        .key(key::Down)
        .key(key::F8)
        .then([&] { edycja = ekran(); })
        .type("ab")
        .key(key::Enter)
        .key(key::Up)
        .key(key::F8)
        .type("     ")  // an empty code is not taken
        .key(key::Enter)
        .key(key::Esc)
        .key(key::F10);
    JAKIE_SKROTY();
    EXPECT_NE(lista.find("VEDUV"), std::string::npos) << lista;
    EXPECT_NE(lista.find("SKRÓT"), std::string::npos) << lista;
    EXPECT_NE(lista.find(" JEDEN          │ S-1   "), std::string::npos) << lista;
    EXPECT_NE(lista.find(" DWA            │ S-2   "), std::string::npos) << lista;
    EXPECT_NE(lista.find("Zmiana wskazywanego sklepu"), std::string::npos) << lista;
    EXPECT_NE(lista.find("F8"), std::string::npos) << lista;
    EXPECT_NE(edycja.find("Możliwość skorygowania skrótu określającego ten sklep w innych systemach"), std::string::npos)
        << edycja;
    // JEDEN's header keeps S-1 because the blank code was refused.
    EXPECT_EQ(pole("S_1/XX1.DBF", "SKROT"), "S-1");
    EXPECT_EQ(pole("S_2/XX2.DBF", "SKROT"), "AB2");
    EXPECT_EQ(pole("S_3/XX3.DBF", "SKROT"), "S-3");
    // Only DWA's entry in TAB_S takes the new code. JEDEN's entry stays empty, as sklepy left it,
    // even though its header holds S-1.
    EXPECT_EQ(core::rs().TAB_S[1].skrot, "AB2");
    EXPECT_EQ(core::rs().TAB_S[0].skrot, "");
    // Alias A_2 can no longer be selected once the screen is left, so the header it opened is
    // closed.
    EXPECT_FALSE(core::obszary().select("A_2"));  // the headers are closed
}

TEST_F(ZirezuSmall, StocktakingDatesSortedByTheChosenColumn) {
    sklepy({{1, "JEDEN", false}, {2, "DWA", false}, {3, "TRZY", false}, {4, "CZTERY", false}});
    naglowek(1, "S-1", "20260105", "20250601");
    naglowek(2, "S-2", "", "20240101");  // no last date: no dates shown
    naglowek(3, "S-3", "20251110", "20250101");
    // Shop 4 has no header: not listed.
    auto pierwsze = [&] {
        std::string s;
        for (int r = 0; r < 25; ++r) {
            std::string w = session_->row(r);
            for (const char* n : {"JEDEN", "DWA", "TRZY", "CZTERY"})
                if (w.find("│") != std::string::npos && w.find(std::string(n) + " ") != std::string::npos)
                    s += std::string(n) + ",";
        }
        return s;
    };
    std::vector<std::string> kolejnosci;
    std::string ekran_listy;
    auto zapisz = [&] { kolejnosci.push_back(pierwsze()); };
    // The order is read at the start, after each of three Rights, and after two Lefts.
    klawisze()
        .then([&] {
            zapisz();
            ekran_listy = ekran();
        })
        .key(key::Right)
        .then(zapisz)
        .key(key::Right)
        .then(zapisz)
        .key(key::Right)
        .then(zapisz)
        .key(key::Left)
        .key(key::Left)
        .then(zapisz)
        .key(key::F10);
    DATY_INWENTARYZACJI();
    EXPECT_NE(ekran_listy.find("PLACÓWKA"), std::string::npos) << ekran_listy;
    EXPECT_NE(ekran_listy.find("OST.REMAN."), std::string::npos) << ekran_listy;
    EXPECT_NE(ekran_listy.find("POP.REMAN"), std::string::npos) << ekran_listy;
    EXPECT_NE(ekran_listy.find("JEDEN               │2026.01.05│2025.06.01"), std::string::npos) << ekran_listy;
    EXPECT_NE(ekran_listy.find("DWA                 │          │          "), std::string::npos) << ekran_listy;
    // The last dates are JEDEN 2026.01.05, TRZY 2025.11.10 and DWA blank. The blank sorts first,
    // then TRZY, then JEDEN. The previous dates 2024.01.01, 2025.01.01 and 2025.06.01 give the
    // same order. The third Right stays on the last column, and two Lefts go back to the shops'
    // own order.
    const std::vector<std::string> oczekiwane = {
        "JEDEN,DWA,TRZY,",  // the shops' order
        "DWA,TRZY,JEDEN,",  // by the last date, the oldest first
        "DWA,TRZY,JEDEN,",  // by the previous date
        "DWA,TRZY,JEDEN,",  // Right at the last column: no change
        "JEDEN,DWA,TRZY,",
    };
    EXPECT_EQ(kolejnosci, oczekiwane);
}

TEST_F(ZirezuSmall, IndexingJournalOfTheRoot) {
    bool brak = false;
    // With no I_K.DBF, the first Enter picks the first item, and the warning is read before the
    // second Enter closes it.
    klawisze().key(key::Enter).then([&] { brak = widac("Dawno nie indeksowano"); }).key(key::Enter);
    PROCES_I();
    EXPECT_TRUE(brak) << "missing journal";

    // Three root entries: a plain one, one with only a path, and one with a file name and a record
    // number.
    tabela("I_K.DBF", kIK, {{"20261211", "10:00", "", "0", ""}, {"20261212", "09:15", "", "0", "S_1/"},
                            {"20261213", "08:00", "MA1", "1500", "S_1/"}});
    std::string menu, lista, kolory;
    // Enter opens the first item's list. Colours are taken at the date column of the 12.13 and
    // 12.11 rows, and Up moves off the entry the list opens on.
    klawisze()
        .then([&] { menu = ekran(); })
        .key(key::Enter)
        .then([&] {
            lista = ekran();
            for (int r = 0; r < 25; ++r) {
                std::string w = session_->row(r);
                if (w.find("2026.12.13") != std::string::npos && w.find("MA1") != std::string::npos)
                    kolory += "problem " + session_->colour(r, w.find("2026") ) + ";";
                if (w.find("2026.12.11") != std::string::npos) kolory += "plain " + session_->colour(r, w.find("2026")) + ";";
            }
        })
        .key(key::Up)
        .then([&] { kolory += ekran().find("Sobota") != std::string::npos ? "Sobota;" : "?;"; })
        .key(key::F10);
    PROCES_I();
    EXPECT_NE(menu.find("CO POKAZAĆ"), std::string::npos) << menu;
    EXPECT_NE(menu.find("INDEKSOWANIE \"TORVAU\""), std::string::npos) << menu;
    EXPECT_NE(menu.find("INDEKSOWANIE \"SKLEPU\""), std::string::npos) << menu;
    EXPECT_NE(menu.find("INF. ZE SKLEPÓW SKOMP."), std::string::npos) << menu;
    EXPECT_NE(lista.find("2026.12.13│08:00│MA1     │    1500│S_1/"), std::string::npos) << lista;
    EXPECT_NE(lista.find("2026.12.11│10:00│        │       0│"), std::string::npos) << lista;
    EXPECT_NE(lista.find("LOKALIZACJA"), std::string::npos) << lista;
    // The list opens on its last entry, 2026.12.13, a Sunday. Up reaches 2026.12.12, which the
    // screen names "Sobota".
    EXPECT_NE(lista.find("Niedziela"), std::string::npos) << lista;  // the current entry's weekday
    // The entry with a file name is drawn in GR+/R, and the entry without one in W+/B.
    EXPECT_EQ(kolory, "plain W+/B;problem GR+/R;Sobota;");
}

TEST_F(ZirezuSmall, IndexingJournalWithoutLocationsHasFourColumns) {
    tabela("I_K.DBF", kIK, {{"20261213", "08:00", "", "0", ""}});
    std::string lista;
    klawisze().key(key::Enter).then([&] { lista = ekran(); }).key(key::F10);
    PROCES_I();
    EXPECT_NE(lista.find("2026.12.13│08:00│        │       0"), std::string::npos) << lista;
    // No entry has a path, so the journal shows four columns and no LOKALIZACJA heading.
    EXPECT_EQ(lista.find("LOKALIZACJA"), std::string::npos) << lista;
}

TEST_F(ZirezuSmall, IndexingDaysOfTheComputerisedShops) {
    // Only DWA and TRZY are computerised, so JEDEN must not appear. TRZY has no journal at all.
    sklepy({{1, "JEDEN", false}, {2, "DWA", true}, {3, "TRZY", true}});
    tabela("S_2/I_K.DBF", kIK,
           {{"20261212", "07:00", "MA2", "10", ""}, {"20261212", "07:30", "OB2", "20", ""},
            {"20261213", "07:00", "", "0", ""}, {"20261213", "07:10", "KODY", "99", ""},
            {"20261213", "07:20", "", "0", ""}});
    std::string dzis, wczoraj, szczegoly;
    std::string kolor_dzis, kolor_wczoraj;
    // Returns the first screen row containing the text, or an empty string.
    auto wiersz = [&](const char* n) {
        for (int r = 0; r < 25; ++r)
            if (session_->row(r).find(n) != std::string::npos) return session_->row(r);
        return std::string();
    };
    // Returns the colour of the first row holding a 2026.12.1x date, which is the heading of the
    // day shown.
    auto kolor_daty = [&] {
        for (int r = 0; r < 25; ++r) {
            auto w = session_->row(r);
            auto p = w.find("2026.12.1");
            if (p != std::string::npos) return session_->colour(r, static_cast<int>(p));
        }
        return std::string();
    };
    // Two Downs and Enter open the item for the computerised shops. Enter on DWA lists that day's
    // entries and F10 returns. "-" goes back one day, "++" would go two days forward but stops at
    // today, and F10 leaves.
    klawisze()
        .key(key::Down)
        .key(key::Down)
        .key(key::Enter)
        .then([&] {
            dzis = wiersz("DWA") + "|" + wiersz("TRZY") + "|" + wiersz("PLACÓWKA");
            kolor_dzis = kolor_daty();
        })
        .key(key::Enter)  // on DWA: today's entries
        .then([&] { szczegoly = ekran(); })
        .key(key::F10)
        .type("-")
        .then([&] {
            wczoraj = wiersz("DWA");
            kolor_wczoraj = kolor_daty();
        })
        .type("++")  // not past today
        .key(key::F10);
    PROCES_I();
    // For 2026.12.13, the day these expectations treat as today, DWA has 3 entries, and only KODY
    // has a file name, giving 1 problem. TRZY shows "Brak dan…" for its missing journal.
    EXPECT_NE(dzis.find("DWA                 │        3│     1"), std::string::npos) << dzis;
    EXPECT_NE(dzis.find("TRZY                │Brak dan"), std::string::npos) << dzis;
    EXPECT_NE(dzis.find("ILE x IN."), std::string::npos) << dzis;
    EXPECT_NE(dzis.find("PROBL."), std::string::npos) << dzis;
    EXPECT_EQ(dzis.find("JEDEN"), std::string::npos) << dzis;
    EXPECT_EQ(kolor_dzis, "W+/R");  // a Sunday
    EXPECT_NE(szczegoly.find("07:10│KODY"), std::string::npos) << szczegoly;
    EXPECT_EQ(szczegoly.find("07:00│MA2"), std::string::npos) << szczegoly;
    // For 2026.12.12, the two entries MA2 and OB2 both have file names, giving 2 entries and 2
    // problems.
    EXPECT_NE(wczoraj.find("DWA                 │        2│     2"), std::string::npos) << wczoraj;
    EXPECT_EQ(kolor_wczoraj, "RB/GR");  // a Saturday
    // The queue is empty, so every queued key was used and "++" opened nothing that waited for
    // more keys.
    EXPECT_TRUE(klawisze().empty());
}

TEST_F(ZirezuSmall, ProgressBoxOverSeveralShops) {
    const std::vector<std::string> nazwy{"JEDEN", "DWA", "TRZY", "CZTERY"};
    // One drawing: step i over the four names, whether the box goes at the top, and what it should
    // show.
    struct Krok {
        int i;
        bool u_gory;
        int gora;          // the box's top row
        const char* nazwa; // centred in the box
        int pelne;         // filled cells of the bar
    };
    // The bar's 22 cells fill as 22·i/4 rounded down: i=1 gives 5 (from 5.5), i=2 gives 11 and i=4
    // gives all 22. With u_gory set, the same box starts at row 0 instead of row 7.
    const Krok kroki[] = {{1, false, 7, "JEDEN", 5}, {2, false, 7, "DWA", 11}, {4, false, 7, "CZTERY", 22},
                          {1, true, 0, "JEDEN", 5}};
    for (const auto& k : kroki) {
        SCOPED_TRACE(k.i);
        RYSUJ_ZIREZU(k.i, nazwy, k.u_gory);
        // The box spans columns 27 to 52 over five rows from its top. The name row is coloured
        // GR+/GR, and the bar sits two rows below it, starting at column 29.
        EXPECT_EQ(session_->text(k.gora, 27, 1), "┌");
        EXPECT_EQ(session_->text(k.gora + 4, 52, 1), "┘");
        EXPECT_EQ(session_->colour(k.gora + 1, 28), "GR+/GR");
        EXPECT_EQ(core::ALLTRIM(session_->text(k.gora + 1, 28, 24)), k.nazwa);
        std::string pasek = session_->text(k.gora + 3, 29, 22);
        std::string pelny;
        for (int c = 0; c < k.pelne; ++c) pelny += "█";
        for (int c = k.pelne; c < 22; ++c) pelny += "░";
        EXPECT_EQ(pasek, pelny);
    }
    std::string przed = ekran();
    // Step 5 of four names draws nothing, so the whole screen is compared before and after.
    RYSUJ_ZIREZU(5, nazwy);  // past the end: nothing
    EXPECT_EQ(ekran(), przed);
}

TEST_F(ZirezuSmall, TheProgressBoxShowsOnlyWhenTheLoopGoesOverSeveralShops) {
    sklepy({{1, "JEDEN", false}, {2, "DWA", true}, {3, "TRZY", false}});
    core::oznacz_lacznosc(0);
    core::oznacz_lacznosc(2);
    // The loop takes the shops whose link settings open.
    for (const char* k : {"S_1", "S_3"}) tabela(fs::path(k) / "KONFIG.DBF", {{"TEL", 'C', 12, 0}}, {{"COM1"}});
    std::vector<std::string> widziane;
    // For each shop, the action registered under SKLEP_ records the name on row 8 (the box's top
    // is row 7) and the bar's first and last cells, at columns 29 and 50. With two shops, the
    // first step fills 11 of 22 cells, so only the first end is full; the second step fills both.
    zarejestruj_akcje("SKLEP_", [&](std::string_view) {
        widziane.push_back(core::ALLTRIM(session_->text(8, 28, 24)) + "/" + session_->text(10, 29, 1) +
                           session_->text(10, 50, 1));
        fs::remove(fs::path(core::rs().SCIEZKA) / "KONIEC.NIE");  // the day's summary done
    });
    // All shops of the item's mask, then Esc in the chooser shown again.
    klawisze().parse("{Ctrl+F2}{Esc}");
    // Ctrl+F2 takes all shops of item 11's mask. After the loop the chooser comes back, and Esc
    // leaves it.
    wykonaj(podmenu(2), 11);
    EXPECT_EQ(widziane, (std::vector<std::string>{"JEDEN/█░", "TRZY/██"}));
    // One shop: no box.
    widziane.clear();
    // Enter picks a single shop, so no box is drawn and row 8 does not hold JEDEN.
    klawisze().parse("{Enter}");
    wykonaj(podmenu(2), 11);
    ASSERT_EQ(widziane.size(), 1u);
    EXPECT_EQ(widziane[0].find("JEDEN"), std::string::npos) << widziane[0];
    // The action is unregistered, so the closure holding this test's locals does not stay
    // registered.
    wyrejestruj_akcje("SKLEP_");
}

}  // namespace
}  // namespace torva::zirezu::testing
