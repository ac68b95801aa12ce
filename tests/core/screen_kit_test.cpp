/*
 * Exercises the screen kit on a headless 80 by 25 console: KOMUNIK message boxes, the PODPO hint
 * row, saving and restoring areas, frames and titles, key reading, the barcode guard, tones and
 * the insert switch. SetUp resets the kit and the run state and fills the screen with dots in W/B,
 * so any cell a helper leaves untouched, or a restore brings back, reads as a dot in that colour.
 * Scripted keys and waits run on the session's simulated clock, which elapsed_ms() reports.
 */
#include "core/screen_kit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "console/headless.h"
#include "console/keys.h"
#include "core/frame_chars.h"
#include "core/run_state.h"
#include "sys/mazovia.h"

namespace torva::core {
namespace {

using namespace torva::text::literals;
using console::HeadlessSession;
namespace key = console::key;

class ScreenKit : public ::testing::Test {
protected:
    void SetUp() override {
        reset_screen_kit();
        RunState::reset();
        s.screen().fill(console::Region{}, '.', console::parse_colour("W/B"));
    }
    // Row r, columns from..to, as UTF-8.
    std::string cut(int r, int from, int to) { return s.text(r, from, to - from + 1); }
    HeadlessSession s;
};

TEST_F(ScreenKit, KomunikDrawsItsBoxAndClosesByItselfAfter18Seconds) {
    // A copy taken before the box opens, so the test can check the box leaves nothing behind.
    console::Screen before = s.screen();
    // These checks run while the box waits, before any key arrives.
    s.script().then([&] {
        // Three texts: a box of rows 0-8, columns 0-39, shadowed, with a footer rule.
        EXPECT_EQ(cut(0, 0, 40), "┌──────────────────────────────────────┐.");
        EXPECT_EQ(cut(2, 0, 39), "│               Pierwszy               │");
        EXPECT_EQ(cut(3, 0, 39), "│                Drugi                 │");
        EXPECT_EQ(cut(4, 0, 39), "│                 Łódź                 │");
        EXPECT_EQ(cut(5, 0, 39), "│       Naciśnij dowolny klawisz       │");
        EXPECT_EQ(cut(6, 0, 39), "├──────────────────────────────────────┤");
        EXPECT_EQ(cut(8, 0, 39), "└──────────────────────────────────────┘");
        EXPECT_EQ(cut(9, 0, 41), "..........................................");
        EXPECT_EQ(s.colour(2, 15), "W+/R");
        // The shadow is shifted: beside the box it starts on row 1, not 0, and below it starts at
        // column 2; its cells keep their dots and only change colour.
        EXPECT_EQ(s.colour(1, 40), "N+/N");  // shadow beside
        EXPECT_EQ(s.colour(9, 2), "N+/N");   // and below
        EXPECT_EQ(s.colour(0, 40), "W/B");
        EXPECT_EQ(s.colour(9, 1), "W/B");
    });
    // No key is scripted, so the box closes on its own after 18000 ms and returns 0.
    int k = KOMUNIK({"Pierwszy", "Drugi", std::string("Łódź"_mz)});
    EXPECT_EQ(k, 0);
    EXPECT_EQ(s.elapsed_ms(), 18000);
    EXPECT_TRUE(s.screen() == before);
    // The tone was given.
    EXPECT_EQ(s.backend().sounds().size(), 3u);
}

// A message longer than the box is broken at blanks, never cut; the box
// grows with the lines past eight.
TEST_F(ScreenKit, KomunikWrapsALongLineAndShowsEveryLine) {
    // The first line is wider than the 38 inner columns, so it breaks at a blank into two centred
    // lines; nine more lines push the box past eight rows.
    std::vector<std::string> lines{std::string("INSTALACJA.TXT:5: wiersz musi zaczynać się od FIRMA:, SKLEP: lub DYSK:"_mz)};
    for (int i = 1; i <= 9; ++i) lines.push_back("linia " + std::to_string(i));
    std::string shown;
    s.script().then([&] {
        for (int r = 0; r < 25; ++r) shown += s.text(r, 0, 40) + "\n";
    }).key(key::Enter);
    KOMUNIK(lines);
    EXPECT_NE(shown.find("│INSTALACJA.TXT:5: wiersz musi zaczynać│\n│   się od FIRMA:, SKLEP: lub DYSK:    │"),
              std::string::npos) << shown;
    EXPECT_NE(shown.find("linia 9                │\n│       Naciśnij dowolny klawisz"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n└──"), std::string::npos) << shown;
}

// A box that asks for particular keys does not also say "press any key"
// under them; a message, also one that names a key in passing, does.
TEST_F(ScreenKit, KomunikSaysPressAnyKeyOnlyWhereAnyKeyWillDo) {
    struct Przypadek {
        std::vector<std::string> linie;
        bool dowolny;
    };
    // A T/N question or a prompt to press a named key drops the any-key line; a key named in
    // passing, or F10 offered as a way on, keeps it.
    const Przypadek przypadki[] = {
        {{"Uwaga"}, true},
        {{std::string("Wysłać fakturę na serwer KSEF ? [T/N]"_mz)}, false},
        {{std::string("USUNĄĆ KARTOTEKI Z POWTÓRZONYM KODEM ?"_mz), "[T/N]"}, false},
        {{std::string("Kontynuować ( T/N )? "_mz)}, false},
        {{std::string(" CZY DANE SĄ PRAWIDŁOWE (t/n)? "_mz)}, false},
        {{std::string("ZAŁÓŻ NOWĄ KARTKĘ PAPIERU"_mz), "ENTER - DRUK, F10 - REZYGNACJA"}, false},
        {{std::string("USTAW KASĘ W TRYB SPRZEDAŻY"_mz), std::string("I NACIŚNIJ ENTER"_mz)}, false},
        {{"Klawiszem \"ENTER\" zaznacz", "pozycje do wydruku"}, true},
        {{std::string("LISTY TOWARÓW SĄ ZGODNE"_mz), "F10 - Kontynuacja"}, true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.linie[0]);
        std::string box;
        // box starts empty for each case, and the Enter scripted here is taken by that case's own
        // KOMUNIK call.
        s.script().then([&] {
            for (int r = 0; r < 8; ++r) box += s.text(r, 0, 40) + "\n";
        }).key(key::Enter);
        KOMUNIK(p.linie);
        EXPECT_EQ(box.find("Naciśnij dowolny klawisz") != std::string::npos, p.dowolny) << box;
        // The lines themselves are all there.
        EXPECT_NE(box.find(text::mazovia_to_utf8(p.linie.back())), std::string::npos) << box;
    }
}

TEST_F(ScreenKit, KomunikClosesOnAKeyAndIgnoresKeysTypedBeforeIt) {
    // The x is ignored, so only the Enter after 2000 ms closes the box, and it is returned.
    s.script().key('x').wait_ms(2000).key(key::Enter);
    EXPECT_EQ(KOMUNIK({"Uwaga"}, "B/W"), key::Enter);
    EXPECT_EQ(s.elapsed_ms(), 2000);
}

TEST_F(ScreenKit, KomunikServesHotKeysWhileItWaits) {
    int helped = 0;
    s.console().set_hot_key(key::F1, [&] { ++helped; });
    // F1 runs its handler without closing the box; 10 + 17000 = 17010 ms stays under the 18000 ms
    // limit, so the q closes it and is returned.
    s.script().wait_ms(10).key(key::F1).wait_ms(17000).key('q');
    EXPECT_EQ(KOMUNIK({"a"}), 'q');
    EXPECT_EQ(helped, 1);
}

TEST_F(ScreenKit, PodpoWritesKeysAndLabelsOrCentresAPlainText) {
    screen_kit().KOLOR_PODPO = {"N/GR*", "N/BG", "B"};
    // Key cells take the first colour and the label and the rest of the row the second; the key
    // and its label are joined with no blank.
    PODPO("F10:Koniec");
    EXPECT_EQ(cut(24, 0, 9), "F10Koniec ");
    EXPECT_EQ(s.colour(24, 0), "N/GR*");
    EXPECT_EQ(s.colour(24, 2), "N/GR*");
    EXPECT_EQ(s.colour(24, 3), "N/BG");
    EXPECT_EQ(s.colour(24, 79), "N/BG");

    PODPO("F10:Koniec:ENTER:Wyb=or");  // later keys after a blank, escapes expanded
    EXPECT_EQ(cut(24, 0, 21), "F10Koniec ENTERWybór  ");
    EXPECT_EQ(s.colour(24, 9), "N/BG");
    EXPECT_EQ(s.colour(24, 10), "N/GR*");
    // With false no blank separates the entries.
    PODPO("F10:Koniec:ENTER:Wyb=or", false);
    EXPECT_EQ(cut(24, 0, 20), "F10KoniecENTERWybór  ");

    // Text without a colon is centred: 13 characters start at column 33, half of 80 - 13 rounded
    // down.
    PODPO("Prosz=e czeka=c");
    std::string row = s.row(24);
    EXPECT_EQ(cut(24, 33, 45), "Proszę czekać");
    EXPECT_EQ(cut(24, 0, 32), std::string(33, ' '));
    EXPECT_EQ(s.colour(24, 40), "N/BG");
}

// A hint longer than the row is made to fit by its blanks first, then by the
// last words of its longest text; no key and no text is cut in the middle.
TEST_F(ScreenKit, PodpoFitsALongHintIntoTheRowBeforeCuttingIt) {
    struct Case {
        const char* name;
        std::string hint;
        const char* row;
    };
    const Case cases[] = {
        {"plain, 81 columns: the dash loses its blanks",
         std::string("Potwierdź lub popraw cenę detaliczną na poszczególnych sklepach, F10 - Akceptacja"_mz),
         "Potwierdź lub popraw cenę detaliczną na poszczególnych sklepach, F10-Akceptacja"},
        {"keys, 81 columns: the texts' trailing blanks go first",
         std::string("ENTER:Zaznacz dzień :F2:Wydruk :F7:Zaznacz wszystkie :F8:Odznacz wszystkie :F10:Koniec"_mz),
         "ENTERZaznacz dzień F2Wydruk F7Zaznacz wszystkie F8Odznacz wszystkie F10Koniec"},
        {"keys: the longest text loses its last words",
         "ENTER:Wybor kartoteki :F3:Wg dostawcy :F5:Nowa kartoteka :F7:Dodatkowe kody :F10:Rezygnacja",
         "ENTERWybor F3Wg dostawcy F5Nowa kartoteka F7Dodatkowe kody F10Rezygnacja"},
        {"fits: as written", "F10:Koniec", "F10Koniec"},
    };
    for (const auto& c : cases) {
        // Each hint rewrites row 24; trailing blanks are trimmed before comparing.
        PODPO(c.hint);
        std::string row = s.row(24);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        EXPECT_EQ(row, c.row) << c.name;
    }
}

TEST_F(ScreenKit, PodpoKeepsTheCursorReplacesArrowsAndSavesTheRow) {
    reset_screen_kit();  // a program that has not set the colours
    s.screen().set_cursor(5, 6);
    // The cursor stays where it was and the returned area holds the old dots of row 24; without
    // set colours the defaults GR+/N and B/W* are used, and the arrow bytes show as arrows.
    SavedArea old = PODPO(std::string("\x18\x19:wybór"_mz) , true, true);
    EXPECT_EQ(s.screen().cursor_row(), 5);
    EXPECT_EQ(s.screen().cursor_col(), 6);
    EXPECT_EQ(cut(24, 0, 6), "↑↓wybór");
    EXPECT_EQ(s.colour(24, 0), "GR+/N");
    EXPECT_EQ(s.colour(24, 3), "B/W*");
    screen_kit().BRAK_STRZALEK = true;
    PODPO(std::string("\x18\x19\x1a\x1b:wybór"_mz));
    EXPECT_EQ(cut(24, 0, 3), "^v»«");
    REST_EK(old);
    EXPECT_EQ(cut(24, 0, 3), "....");
}

// Without the tick's progress line in the status field (columns 0-16 of
// row 23) a restore brings the whole area back: what a screen wrote there
// (a submenu over row 23) does not stay. The field kept under a live
// progress line is the tick's test.
TEST_F(ScreenKit, RestEkRestoresRow23WithoutALiveProgressLine) {
    // The saved rows 20 to 24 include row 23, so the status text written there is replaced by dots
    // on restore.
    SavedArea area = SAVE_EK(20, 0, 24, 79);
    s.screen().fill(console::Region{20, 0, 24, 79}, 'x', 0x1F);
    s.screen().put(23, 0, "STATUS-FIELD-0123!", console::parse_colour("W+/R"));
    REST_EK(area);
    EXPECT_EQ(cut(23, 0, 19), "....................");
    EXPECT_EQ(cut(22, 0, 5), "......");
    EXPECT_EQ(cut(24, 0, 5), "......");
}

TEST_F(ScreenKit, SavedAreaStartsWithItsCoordinates) {
    SavedArea a = SAVE_EK(3, 4, 5, 9);
    // Four coordinate bytes, then 3 rows by 6 columns of character and attribute pairs: 4 + 36
    // bytes, with a[4] the first saved character.
    ASSERT_EQ(a.size(), 4u + 3 * 6 * 2);
    EXPECT_EQ(a.substr(0, 4), std::string("\x03\x04\x05\x09"));
    EXPECT_EQ(a[4], '.');
}

TEST_F(ScreenKit, CzyscEkranBlanksRow23WithoutALiveProgressLine) {
    s.screen().put(23, 0, "status", 0x4F);
    // Returns an empty string; the whole region, row 23 included, becomes blanks in W+/B.
    EXPECT_EQ(CZYSC_EKRAN(0, 0, 24, 79), "");
    EXPECT_EQ(cut(23, 0, 7), "        ");
    EXPECT_EQ(cut(10, 0, 3), "    ");
    EXPECT_EQ(s.colour(10, 0), "W+/B");
}

TEST_F(ScreenKit, RamkaWithRulesColumnsAndHeads) {
    std::vector<int> rules;
    RamkaOptions o;
    o.colour = "B/W";
    // The head and footer rules land on rows 4 and 8, reported through rule_rows; the ~ in the
    // template takes no cell, giving columns of 5, 4 and 4, and heads are cut to fit, so Nazwa
    // shows as Nazw.
    o.header_rule = kRuleDefault;
    o.footer_rule = kRuleDefault;
    o.columns = std::string("     │    │~    "_mz);
    o.heads = {{"Kod", "Nazwa", "Cena"}, "W+/W"};
    o.rule_rows = &rules;
    o.frame = std::string("╒═╕│╛═╘│ "_mz);  // translated to the single-line set
    RAMKA(2, 10, 10, 26, o);
    EXPECT_EQ(cut(2, 10, 26), "┌───────────────┐");
    EXPECT_EQ(cut(3, 10, 26), "│ Kod  Nazw Cena│");
    EXPECT_EQ(cut(4, 10, 26), "├─────┬────┬────┤");
    EXPECT_EQ(cut(5, 10, 26), "│     │    │    │");
    EXPECT_EQ(cut(7, 10, 26), "│     │    │    │");
    EXPECT_EQ(cut(8, 10, 26), "├─────┴────┴────┤");
    EXPECT_EQ(cut(9, 10, 26), "│               │");
    EXPECT_EQ(cut(10, 10, 26), "└───────────────┘");
    EXPECT_EQ(rules, (std::vector<int>{4, 8}));
    EXPECT_EQ(s.colour(3, 12), "W+/W");

    // Without rules the column lines run from edge to edge.
    o.header_rule = o.footer_rule = 0;
    o.heads = {};
    RAMKA(12, 10, 15, 26, o);
    EXPECT_EQ(cut(12, 10, 26), "┌─────┬────┬────┐");
    EXPECT_EQ(cut(14, 10, 26), "│     │    │    │");
    EXPECT_EQ(cut(15, 10, 26), "└─────┴────┴────┘");
}

TEST_F(ScreenKit, RamkaSavesTheAreaWithItsShadow) {
    RamkaOptions o;
    o.shadow = true;
    // The shadow adds one row and two columns, so the saved area runs from row 5, column 5 to row
    // 9, column 22.
    SavedArea area = RAMKA(5, 5, 8, 20, o);
    EXPECT_EQ(area.substr(0, 4), std::string("\x05\x05\x09\x16"));
    EXPECT_EQ(s.colour(9, 22), "N+/N");
    REST_EK(area);
    EXPECT_EQ(cut(5, 5, 22), "..................");
    EXPECT_EQ(s.colour(9, 22), "W/B");
}

TEST_F(ScreenKit, TemplatesSpansAndMarks) {
    // BEZ_TYLDY drops everything from the first marker to the last, as a#b#c#d giving ad shows;
    // FNA_CZYSTO blanks all but the column lines, and the ~ takes no cell.
    EXPECT_EQ(RAMKA(), "┌─┐│┘─└│ "_mz);
    EXPECT_EQ(FNA_CZYSTO("ab│c~d│ef"_mz), "  │  │  "_mz);
    EXPECT_EQ(BEZ_TYLDY("Cena~ netto~ zł"), "Cena zł");
    EXPECT_EQ(BEZ_TYLDY("Cena"), "Cena");
    EXPECT_EQ(BEZ_TYLDY("a#b#c#d", '#'), "ad");
    RamkaSpan span = RAMKA("Kod │ Na~zwa"_mz);
    EXPECT_EQ(span.blank_template, "    │      "_mz);
    // The 11-cell template is centred: (80 - 11) / 2 rounded down is 34, and 34 + 11 - 1 = 44; a
    // second argument sets the left column instead.
    EXPECT_EQ(span.left, 34);
    EXPECT_EQ(span.right, 44);
    EXPECT_EQ(RAMKA("abc", 7).left, 7);
    std::vector<std::array<int, 2>> spans{{0, 9}, {20, 29}};
    // The spans cover columns 0 to 29, 30 wide, so both move right by (80 - 30) / 2 = 25.
    CENTRALNIE(spans);
    EXPECT_EQ(spans, (std::vector<std::array<int, 2>>{{25, 34}, {45, 54}}));
}

TEST_F(ScreenKit, FrameCharactersFollowTheCodePage) {
    // Converting 2 to 3 turns double lines into single and 3 to 1 the reverse; 3 to 5 and 1 to 2
    // leave the text as it is, and with no arguments POLSKA_TYP is the source.
    std::string dbl(U_L("╒═╕╛╘╧╤╪╞╡│"_mz, 2, 3));
    EXPECT_EQ(dbl, "┌─┐┘└┴┬┼├┤│"_mz);
    EXPECT_EQ(U_L("┌─┐x"_mz, 3, 1), "╒═╕x"_mz);
    EXPECT_EQ(U_L("┌─┐"_mz, 3, 5), "┌─┐"_mz);
    EXPECT_EQ(U_L("╒═╕"_mz, 1, 2), "╒═╕"_mz);
    rs().POLSKA_TYP = 3;  // the run's code page when none is given
    EXPECT_EQ(U_L("┌─┐"_mz), "┌─┐"_mz);
    rs().POLSKA_TYP = 2;
    EXPECT_EQ(U_L("╒═╕"_mz), "┌─┐"_mz);
}

TEST_F(ScreenKit, TitlesAndTheStandardForm) {
    // The 9-letter title starts at column 35 with a half-block shadow beside and below; the
    // returned area lets REST_EK remove it.
    SavedArea kept = NA_KRESCE("KARTOTEKA");
    EXPECT_EQ(cut(4, 35, 44), "KARTOTEKA▄");
    EXPECT_EQ(s.colour(4, 35), "N/BG*");
    EXPECT_EQ(cut(5, 35, 45), ".▀▀▀▀▀▀▀▀▀.");
    REST_EK(kept);
    EXPECT_EQ(cut(4, 35, 44), "..........");

    TYT(2, "Tytuł"_mz);
    EXPECT_EQ(cut(2, 37, 41), "Tytuł");
    EXPECT_EQ(s.colour(2, 37), "GR+/N");
    // The second colour is the shadow's; without it the shadow is N/W.
    SROD(3, "Środek"_mz, {"W+/B", "N/W"});
    EXPECT_EQ(cut(3, 37, 43), "Środek▄");
    EXPECT_EQ(s.colour(3, 43), "N/W");
    SROD(6, "abc");
    EXPECT_EQ(s.colour(6, 38), "N/W");

    // The outer frame starts at row 7, column 7 in the given colour, the inner frame spans columns
    // 10 to 69 in W+/W, the shadow reaches row 19, column 72, and row 24 is blanked.
    WZOR("W/B");
    EXPECT_EQ(cut(7, 7, 7), "┌");
    EXPECT_EQ(cut(8, 10, 69), "┌" + [] { std::string l; for (int i = 0; i < 58; ++i) l += "─"; return l; }() + "┐");
    EXPECT_EQ(s.colour(8, 10), "W+/W");
    EXPECT_EQ(s.colour(7, 7), "B/W");
    EXPECT_EQ(s.colour(19, 72), "N+/N");
    EXPECT_EQ(cut(24, 0, 3), "    ");
}

TEST_F(ScreenKit, InkeyTrapForms) {
    int calls = 0;
    s.console().set_hot_key(key::F11, [&] { ++calls; });
    s.script().key(key::F11).key('a').wait_ms(5000).key('b');
    EXPECT_EQ(INKEY_TRAP(), 'a');            // a waiting key at once (the hot key served)
    EXPECT_EQ(INKEY_TRAP(), 0);              // none waiting
    // b is due only at 5000 ms, so the 2-second call returns 0 at 2000 ms and the unlimited call
    // then gets b.
    EXPECT_EQ(INKEYTRAP(2), 0);              // time-out
    EXPECT_EQ(s.elapsed_ms(), 2000);
    EXPECT_EQ(INKEY_TRAP(0), 'b');           // without limit
    EXPECT_EQ(calls, 1);
    SETLASTKEY(key::Esc);
    EXPECT_EQ(s.console().last_key(), key::Esc);
}

TEST_F(ScreenKit, CSetkeyKeepsOnlyTheGivenHotKeysAndReturnsTheSet) {
    s.console().set_hot_key(key::F1, [] {});
    s.console().set_hot_key(key::AltK, [] {});
    s.console().set_hot_key(key::CtrlP, [] {});
    // Only CtrlP stays set, and all three earlier hot keys come back so they can be put back
    // afterwards.
    auto saved = C_SETKEY({key::CtrlP});
    EXPECT_EQ(s.console().hot_keys().size(), 1u);
    EXPECT_TRUE(s.console().hot_keys().count(key::CtrlP));
    EXPECT_EQ(saved.size(), 3u);
    s.console().set_hot_keys(saved);
    EXPECT_EQ(s.console().hot_keys().size(), 3u);
}

TEST_F(ScreenKit, MsgOknaAndWait) {
    s.screen().put(24, 0, "legend", 0x70);
    // 1 keeps row 24 and 0 puts it back; a second 0, with nothing kept, changes nothing.
    MSG_OKNA(1);
    s.screen().put(24, 0, "message", 0x4F);
    MSG_OKNA(0);
    EXPECT_EQ(cut(24, 0, 6), "legend.");
    MSG_OKNA(0);  // nothing kept: nothing happens
    EXPECT_EQ(cut(24, 0, 6), "legend.");

    // WAIT shows its prompt at columns 43 to 79 and blanks row 24 after Enter; WAIT(true) shows
    // the F10 and ENTER prompt and returns F10.
    s.script().then([&] { EXPECT_EQ(cut(24, 43, 79), "  Naciśnij ENTER by kontynuować . .  "); }).key(key::Enter);
    EXPECT_EQ(WAIT(), key::Enter);
    EXPECT_EQ(cut(24, 0, 79), std::string(80, ' '));
    s.script().then([&] { EXPECT_EQ(cut(24, 21, 57), "F10 - Rezygnacja, ENTER - kontynuacja"); }).key(key::F10);
    EXPECT_EQ(WAIT(true), key::F10);
}

TEST_F(ScreenKit, PelneTellsOfAnEmptyValue) {
    s.script().then([&] { EXPECT_EQ(cut(2, 15, 24), "WPISZ DANE"); }).wait_ms(1).key(key::Enter);
    // An all-blank string is empty and shows the WPISZ DANE box; text or a non-zero number is
    // filled, and 0.0 is empty and shows the given lines.
    EXPECT_FALSE(PELNE("   "));
    EXPECT_TRUE(PELNE(" x "));
    EXPECT_TRUE(PELNE(3.5));
    s.script().then([&] { EXPECT_EQ(cut(3, 16, 23), "Podaj ją"); }).wait_ms(1).key(key::Enter);
    EXPECT_FALSE(PELNE(0.0, "Brak ceny", "Podaj ją"_mz));
}

TEST_F(ScreenKit, BarcodeTellsAScannerFromATypingPerson) {
    struct Case {
        const char* name;
        int wait_setting;
        std::int64_t gap_ms;  // before the second key
        bool scanner;
    } cases[] = {
        {"keys arriving fast", 5, 10, true},
        {"keys arriving slow", 5, 200, false},
        {"just inside the setting", 5, 50, true},
        {"just outside the setting", 5, 51, false},
        {"longer setting", 30, 200, true},
        {"guard switched off", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessSession t;
        reset_screen_kit();
        rs().CZAS_OCZEKIWANIA = c.wait_setting;
        bool shown = false;
        t.script().wait_ms(c.gap_ms).key('5').key('9').key('0');
        // When a scanner is detected a warning is read 300 ms later and closed with Enter.
        if (c.scanner)
            t.script()
                .wait_ms(300)
                .then([&] {
                    shown = t.text(2, 0, 40).find("Nie używaj w tym polu") != std::string::npos &&
                            t.text(3, 0, 40).find("czytnika kodów kreskowych") != std::string::npos;
                })
                .wait_ms(500)
                .key(key::Enter);
        EXPECT_EQ(BARCODE(), c.scanner);
        if (c.scanner) {
            EXPECT_TRUE(shown);
            // The guard leaves a '-' and a Backspace in the keyboard, then nothing.
            EXPECT_EQ(t.console().wait_key(0), '-');  // what the field then receives
            EXPECT_EQ(t.console().wait_key(0), key::Backspace);
            EXPECT_EQ(t.console().wait_key(0), 0);
        }
    }
}

TEST_F(ScreenKit, TonesAndArrowGlyphs) {
    struct Case {
        int pattern;
        std::vector<int> freqs;
    } cases[] = {{1, {300, 499, 700}}, {2, {3000, 2600, 2800, 2000}}, {0, {1000, 500, 1000}}, {7, {1000, 500, 1000}}};
    for (const auto& c : cases) {
        s.backend().clear_sounds();
        // A key pushed first shows that TON clears the keyboard; patterns 0 and 7 both give the
        // 1000, 500, 1000 sequence.
        s.console().push_key('x');
        EXPECT_TRUE(TON(c.pattern));
        std::vector<int> got;
        for (auto [f, d] : s.backend().sounds()) got.push_back(f);
        EXPECT_EQ(got, c.freqs);
        EXPECT_EQ(s.console().wait_key(0), 0);  // the keyboard buffer was cleared
    }
    EXPECT_EQ(XCHR(24), "\x18");
    screen_kit().BRAK_STRZALEK = true;
    // With BRAK_STRZALEK, codes 24 to 27, 16 and 17 become plain glyphs, while 65 passes through.
    std::pair<int, std::string> arrows[] = {{24, "^"}, {25, "v"}, {26, "»"}, {27, "«"}, {16, "»"}, {17, "«"}, {65, "A"}};
    for (const auto& [code, glyph] : arrows) EXPECT_EQ(text::mazovia_to_utf8(XCHR(code)), glyph) << code;
}

TEST_F(ScreenKit, InsertSwitchShowsTheMarkAndGivesTheCellBack) {
    // A directory per process and test keeps the ATR file apart from other runs.
    auto dir = std::filesystem::temp_directory_path() / ("torva_kit_" + std::to_string(::getpid()) + "_" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    screen_kit().work_dir = dir;
    rs().STACJA = "_KASA1";
    s.screen().put(0, 0, "2026.12.13", console::parse_colour("GR+/B"));
    // Turning insert on shows the mark over row 0 and writes an ATR file named after STACJA;
    // turning it off restores the cells and their colour and deletes the file.
    WSTAWIAJ();
    EXPECT_TRUE(s.console().insert_mode());
    EXPECT_EQ(cut(0, 0, 11), " WSTAWIANIE ");
    EXPECT_EQ(s.colour(0, 0), "B/BG");
    EXPECT_TRUE(std::filesystem::exists(dir / "_KASA1.ATR"));
    WSTAWIAJ();
    EXPECT_FALSE(s.console().insert_mode());
    EXPECT_EQ(cut(0, 0, 9), "2026.12.13");
    EXPECT_EQ(s.colour(0, 0), "GR+/B");
    EXPECT_FALSE(std::filesystem::exists(dir / "_KASA1.ATR"));
    // Without the kept colour the date comes back in the standard one.
    WSTAWIAJ();
    // With the file removed there is no colour to restore, so the cells come back in W+/N.
    std::filesystem::remove(dir / "_KASA1.ATR");
    WSTAWIAJ();
    EXPECT_EQ(s.colour(0, 0), "W+/N");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace torva::core
