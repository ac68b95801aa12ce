// The tax-audit markings: the codes the registers print, the description
// split, and both editors driven by keys on the headless console, with the
// review's F8 storing the sales editor's result into a FAKTURY record.
#include "invoicing/jpk_markings.h"

#include "console/headless.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace torva::invoicing {
namespace {

using namespace text::literals;

// Markings with the given positions (1-based) set.
std::string znaki(std::initializer_list<int> pozycje, std::size_t dl = kZnakiJpkSprzedazy) {
    // Starts from dl spaces and puts 'X' at each listed position, so znaki({1, 3}, 10) gives "X X"
    // followed by seven spaces; without a length it is as long as the sales markings field.
    std::string z(dl, ' ');
    // The positions are 1-based, so position 1 is index 0.
    for (int p : pozycje) z[static_cast<std::size_t>(p - 1)] = 'X';
    return z;
}

// The same marks name different codes before and after the turn of 2022, are joined by commas,
// then cut or padded to the width. For positions 1, 12, 26 and 27 the joined text
// "GTU_01,GTU_12,MPP,KPO" has 21 characters: width 15 cuts it to "GTU_01,GTU_12,M", and width 25
// adds four spaces.
TEST(JpkCodes, SalesCodesByDateAndWidth) {
    struct Case {
        const char* nazwa;
        std::string znaki;
        int szerokosc;
        const char* data;
        std::string oczekiwane;
    };
    const Case cases[] = {
        {"positions 14 and 15 on the last day of the old names", znaki({14, 15}), 15, "20211231", "SW,EE          "},
        {"the same positions a day later", znaki({14, 15}), 15, "20220101", "WSTO_EE,IED    "},
        {"cut to the register's 15", znaki({1, 12, 26, 27}), 15, "20220101", "GTU_01,GTU_12,M"},
        {"padded to the review's 25", znaki({1, 12, 26, 27}), 25, "20220101", "GTU_01,GTU_12,MPP,KPO    "},
        {"the document kinds and the vouchers", znaki({23, 24, 25, 28}), 25, "20230101", "B_SPV,B_DOS,B_MPV,RO     "},
        {"nothing set", znaki({}), 15, "20220101", std::string(15, ' ')},
        {"positions past 30 carry no marking", znaki({31, 35}), 15, "20220101", std::string(15, ' ')},
        {"a short field read as far as it goes", "X", 15, "20220101", "GTU_01         "},
        {"a lower-case mark counts", "x", 6, "20220101", "GTU_01"},
    };
    // The case's name is printed with a failure, since several cases share one width and date.
    for (const auto& c : cases) EXPECT_EQ(DANE_DLA_JPK_SPRZEDAZ(c.znaki, c.szerokosc, c.data), c.oczekiwane) << c.nazwa;
}

// The purchase marks have ten positions (1 MPP, 2 IMP, 3 WEW, 4 MK, 5 RR), joined and then cut or
// padded like the sales codes: at width 6, "MPP,IMP,WEW" becomes "MPP,IM".
TEST(JpkCodes, PurchaseCodes) {
    struct Case {
        std::string znaki;
        int szerokosc;
        std::string oczekiwane;
    };
    const Case cases[] = {
        {znaki({1, 3, 5}, 10), 10, "MPP,WEW,RR"},
        {znaki({2, 4}, 10), 15, "IMP,MK         "},
        {znaki({1, 2, 3}, 10), 6, "MPP,IM"},
        {"", 15, std::string(15, ' ')},
    };
    for (const auto& c : cases) EXPECT_EQ(DANE_DLA_JPK_ZAKUP(c.znaki, c.szerokosc), c.oczekiwane) << c.znaki;
}

// Splits on any run of whitespace, so word lists can be compared however the words are spread over
// the lines.
std::vector<std::string> slowa(std::string_view t) {
    std::vector<std::string> w;
    std::istringstream in{std::string(t)};
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// Every line of the split is at most 46 characters and the split gives exactly four lines; unused
// lines are empty.
TEST(JpkCodes, DescriptionSplitIntoFourLinesOfWholeWords) {
    // A short text: one line, the rest empty.
    auto l = PODZIEL_OPIS_JPK("Dokument wewnętrzny"_mz);
    EXPECT_EQ(l[0], std::string("Dokument wewnętrzny"_mz));
    EXPECT_TRUE(l[1].empty() && l[2].empty() && l[3].empty());

    // Every description: lines of at most 46, whole words in order; a text that
    // does not fit ends with "..." on the fourth line.
    for (int p = 1; p <= kOznaczeniaSprzedazy; ++p) {
        // Each position is checked under both the old and the new names, since the descriptions
        // differ by date.
        for (const char* data : {"20211231", "20220101"}) {
            const auto& o = oznaczenie_sprzedazy(p, data);
            const auto linie = PODZIEL_OPIS_JPK(o.opis);
            std::vector<std::string> z;
            for (const auto& li : linie) {
                EXPECT_LE(li.size(), 46u) << o.kod;
                for (auto& s : slowa(li)) z.push_back(s);
            }
            const auto wszystkie = slowa(o.opis);
            // A description counts as cut only when the fourth line ends with "...".
            const bool obciete = !linie[3].empty() && linie[3].ends_with("...");
            if (!obciete) {
                // An uncut description must give back all of its words, in order, with none split.
                EXPECT_EQ(z, wszystkie) << o.kod;
            } else {
                // A cut description gives a leading run of its words, so it cannot have more words
                // than the whole.
                ASSERT_LE(z.size(), wszystkie.size()) << o.kod;
                // The "..." is glued to the last whole word; stripping it leaves that word, or
                // nothing when "..." stood alone.
                z.back().resize(z.back().size() - 3);  // "..." after the last word whole
                if (z.back().empty()) z.pop_back();
                // What is left must match the description's first words exactly.
                EXPECT_EQ(z, std::vector<std::string>(wszystkie.begin(), wszystkie.begin() + static_cast<long>(z.size())))
                    << o.kod;
            }
        }
    }
    // The long oil description does not fit: four full lines, the last with "...".
    const auto olej = PODZIEL_OPIS_JPK(oznaczenie_sprzedazy(3, "20220101").opis);
    // The description at position 3 with the 2022 names is too long for four lines.
    EXPECT_TRUE(olej[3].ends_with("...")) << olej[3];
    // Each line is over 30 characters, so the lines are filled and not broken early.
    for (const auto& li : olej) EXPECT_GT(li.size(), 30u);

    // A single word longer than a line is cut to the line.
    const auto dlugie = PODZIEL_OPIS_JPK(std::string(60, 'A'));
    // Sixty letters with no space cannot wrap; the first line takes 46 of them.
    EXPECT_EQ(dlugie[0], std::string(46, 'A'));
}

TEST(JpkCodes, AtMostOneDateOfATaxBaseCorrection) {
    const sys::Date d{2022, 2, 10}, e{};
    // Two empty dates pass, as does exactly one set date; only both set together fail.
    EXPECT_TRUE(POPRAWNOSC_DAT_DLA_KOREKTY_PODSTAWY(e, e));
    EXPECT_TRUE(POPRAWNOSC_DAT_DLA_KOREKTY_PODSTAWY(d, e));
    EXPECT_TRUE(POPRAWNOSC_DAT_DLA_KOREKTY_PODSTAWY(e, d));
    EXPECT_FALSE(POPRAWNOSC_DAT_DLA_KOREKTY_PODSTAWY(d, d));
}

// Each test starts with the run state and screen kit reset and a fresh headless session, whose
// script supplies the keys the editors read.
class JpkEditors : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunState::reset();
        core::reset_screen_kit();
        session_ = std::make_unique<console::HeadlessSession>();
    }
    void TearDown() override {
        session_.reset();
        core::RunState::reset();
    }
    // Loads the keys into the script and runs the sales editor. If the editor asks for a key after
    // the script is used up, ScriptEnded is thrown, recorded as a failure with the screen, and an
    // empty result is returned.
    std::string sprzedaz(const std::string& klawisze, std::string_view wejscie, int rodzaj, const char* data) {
        session_->script().parse(klawisze);
        std::string w;
        try {
            w = DODATKOWE_OZNACZENIA_JPK_SPRZEDAZ(wejscie, rodzaj, data);
        } catch (const console::ScriptEnded&) {
            ADD_FAILURE() << klawisze << ": the editor waits for more keys\n" << session_->dump();
        }
        // Keys left over mean the editor closed sooner than the case expects.
        EXPECT_TRUE(session_->script().empty()) << klawisze << "\n" << session_->dump();
        return w;
    }
    std::string ekran() const { return session_->dump(); }
    std::unique_ptr<console::HeadlessSession> session_;
};

// The 16 date characters after the markings: the payment term in the first 8 and the payment date
// in the last 8, both empty here.
const std::string kBezDat(16, ' ');

TEST_F(JpkEditors, SalesEditorSetsAndClearsMarkings) {
    struct Case {
        const char* nazwa;
        const char* klawisze;
        std::string wejscie;
        int rodzaj;
        const char* data;
        std::string wynik;
    };
    // Each case starts on row 1. In "{Down}{F2}{F10}" with marks 2 and 5, Down goes to row 2, F2
    // clears it and F10 accepts, leaving only mark 5.
    const Case cases[] = {
        {"F2 on the first row, Enter accepts", "{F2}{Enter}", "", 1, "20220110", znaki({1}) + kBezDat},
        {"F2 twice leaves it as it was", "{Down}{F2}{F2}{Esc}", znaki({2}), 1, "20220110", znaki({2}) + kBezDat},
        {"F2 clears a set row, F10 accepts", "{Down}{F2}{F10}", znaki({2, 5}), 1, "20220110", znaki({5}) + kBezDat},
        {"the review offers rows 1-27 only: End is KPO, set without dates in 2021", "{End}{F2}{Enter}", "", 1,
         "20211231", znaki({27}) + kBezDat},
        {"kind 0 offers rows 28-30: End is FP", "{End}{F2}{Enter}", "", 0, "20220110", znaki({30}) + kBezDat},
        {"WEW while RO is set is refused (a key closes the message)", "{End}{Up}{Up}{F2}{Down}{F2}{wait 1}{Enter}{Enter}", "",
         0, "20220110", znaki({28}) + kBezDat},
        {"FP after clearing RO is taken", "{End}{Up}{Up}{F2}{F2}{End}{F2}{Enter}", "", 0, "20220110",
         znaki({30}) + kBezDat},
        {"KPO after 2021 with both dates empty stays unset", "{End}{F2}{Enter}{Enter}{Enter}", "", 1, "20220110",
         znaki({}) + kBezDat},
        {"KPO with the payment term", "{End}{F2}20220210{Enter}", "", 1, "20220110",
         znaki({27}) + "20220210        "},
        {"KPO with the payment date (the term left empty)", "{End}{F2}{Enter}20220205{Enter}", "", 1,
         "20220110", znaki({27}) + "        20220205"},
        {"Esc in the dates clears both and leaves KPO unset", "{End}{F2}{Esc}{Enter}", znaki({}) + "20220210        ",
         1, "20220110", znaki({}) + kBezDat},
        {"unsetting KPO clears both dates", "{End}{F2}{Enter}", znaki({27}) + "        20220205", 1, "20220110",
         znaki({}) + kBezDat},
        {"a term typed over a stored payment date is refused, the payment date dropped",
         "{End}{F2}20220210{wait 1}{Enter}{Enter}{Enter}", znaki({}) + "        20220205", 1, "20220110",
         znaki({27}) + "20220210        "},
    };
    // A new session for each case, so no screen or keys carry over from the case before.
    for (const auto& c : cases) {
        session_ = std::make_unique<console::HeadlessSession>();
        EXPECT_EQ(sprzedaz(c.klawisze, c.wejscie, c.rodzaj, c.data), c.wynik) << c.nazwa;
    }
}

// Thirteen Downs from row 1 reach row 14, which with the 2022 names is WSTO_EE, shown unticked
// together with its description and the key hint.
TEST_F(JpkEditors, SalesEditorShowsNamesDescriptionAndDates) {
    session_->script()
        .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}")
        .then([&] {
            EXPECT_NE(ekran().find("[ ]  WSTO_EE"), std::string::npos) << ekran();
            EXPECT_NE(ekran().find("Wewnątrzwspólnotowa sprzedaż na odległość"), std::string::npos) << ekran();
            EXPECT_NE(ekran().find("Zaznacz / odznacz pole dla pliku JPK"), std::string::npos) << ekran();
        })
        .parse("{End}")
        .then([&] {
            // End reaches KPO, row 27, which is ticked in the input, so its stored payment term
            // 20220210 is shown as 2022.02.10 while the payment date line stays blank.
            EXPECT_NE(ekran().find("Termin zapłaty faktury: 2022.02.10"), std::string::npos) << ekran();
            EXPECT_NE(ekran().find("Data zapłaty faktury  : "), std::string::npos) << ekran();
            EXPECT_NE(ekran().find("[X]  KPO"), std::string::npos) << ekran();
        })
        .parse("{Enter}");
    // The input carries only 8 date characters; the result comes back padded to the full 16.
    const std::string w = DODATKOWE_OZNACZENIA_JPK_SPRZEDAZ(znaki({27}) + "20220210", 1, "20220301");
    EXPECT_EQ(w, znaki({27}) + "20220210        ");
    EXPECT_TRUE(session_->script().empty());

    // A document of 2021: the old names, no dates under KPO.
    session_->script()
        .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}")
        .then([&] { EXPECT_NE(ekran().find("[ ]  SW "), std::string::npos) << ekran(); })
        .parse("{End}")
        .then([&] { EXPECT_EQ(ekran().find("Termin zapłaty faktury"), std::string::npos) << ekran(); })
        .parse("{Enter}");
    // The checks sit in the then callbacks; with 2021 names row 14 reads SW and no date lines
    // appear under KPO, so the result is not needed.
    DODATKOWE_OZNACZENIA_JPK_SPRZEDAZ("", 1, "20211231");
}

// The purchase editor's last row depends on the kind: RR for kind 0, MK for 1 and IMP for 2. WEW,
// MK and RR exclude one another, while MPP and IMP can be set together.
TEST_F(JpkEditors, PurchaseEditorRowsByKindAndExclusiveGroup) {
    struct Case {
        const char* nazwa;
        const char* klawisze;
        std::string wejscie;
        int rodzaj;
        std::string wynik;
    };
    const Case cases[] = {
        {"kind 0: End is RR", "{End}{F2}{Enter}", "", 0, znaki({5}, 10)},
        {"kind 1: End is MK", "{End}{F2}{Enter}", "", 1, znaki({4}, 10)},
        {"kind 2: End is IMP", "{End}{F2}{Enter}", "", 2, znaki({2}, 10)},
        {"MPP and IMP together", "{F2}{Down}{F2}{Enter}", "", 2, znaki({1, 2}, 10)},
        {"MK while WEW is set is refused", "{Down}{Down}{F2}{Down}{F2}{wait 1}{Enter}{Enter}", "", 0, znaki({3}, 10)},
        {"RR while MK is stored is refused", "{End}{F2}{wait 1}{Enter}{Esc}", znaki({4}, 10), 0, znaki({4}, 10)},
        {"a short field comes back padded to 10", "{Esc}", "X", 0, znaki({1}, 10)},
    };
    // Run directly, without the sales helper, but with the same checks: a script that runs out, or
    // keys left unused, count as failures.
    for (const auto& c : cases) {
        session_ = std::make_unique<console::HeadlessSession>();
        session_->script().parse(c.klawisze);
        try {
            EXPECT_EQ(DODATKOWE_OZNACZENIA_JPK_ZAKUP(c.wejscie, c.rodzaj), c.wynik) << c.nazwa;
        } catch (const console::ScriptEnded&) {
            ADD_FAILURE() << c.nazwa << ": the editor waits for more keys\n" << session_->dump();
        }
        EXPECT_TRUE(session_->script().empty()) << c.nazwa << "\n" << session_->dump();
    }
}

// Two invoices are stored, both with GTU_01 set. The keys clear GTU_01, tick KPO, leave the term
// empty and type the payment date, and the F8 routine must write this only into the current
// record.
TEST_F(JpkEditors, ReviewKeyStoresMarkingsAndDatesInTheHeader) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "torva_jpk_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path dir = tmpl;
    {
        auto t = xbase::Table::create(dir / "FAKTURY.DBF", {{"CZY_V", 'C', 1, 0},
                                                             {"NUMER", 'C', 10, 0},
                                                             {"DATA", 'D', 8, 0},
                                                             {"DOD_JPK", 'C', 35, 0},
                                                             {"DATY_JPK", 'C', 16, 0}})
                     .table;
        // Both records get the same marks, so any change to record 1 would show a write to the
        // wrong record.
        for (const char* numer : {"1/22", "2/22"}) {
            t->append_blank();
            t->set_text(0, "V");
            t->set_text(1, numer);
            t->set_text(2, "20220315");
            t->set_text(3, "X");  // GTU_01 stored, the rest of the field blank
        }
        t->close();
    }
    core::nowe_obszary();
    auto& wa = core::obszary();
    wa.select(0);
    ASSERT_TRUE(core::OTWORZ_DBF((dir / "FAKTURY").string(), true, 1));
    // Record 2 becomes current, and it is the one the routine must change.
    wa.table()->go(2);
    wa.select(0);  // another area selected: the routine works on the alias
    // F2 clears row 1, End and F2 tick KPO, Enter leaves the term empty and 20220401 is typed as
    // the payment date.
    session_->script().parse("{F2}{End}{F2}{Enter}20220401{Enter}");
    EXPECT_TRUE(OZNACZ_FAKTURE_JPK("FAKTURY"));
    EXPECT_TRUE(session_->script().empty()) << session_->dump();
    // All areas are closed before the file is opened again directly to read what was stored.
    wa.close_all();

    auto t = xbase::Table::open(dir / "FAKTURY.DBF", {true, true}).table;
    t->go(1);
    // Record 1 still holds only GTU_01.
    EXPECT_EQ(t->text(3), znaki({1})) << "the other record is untouched";
    t->go(2);
    // On record 2 GTU_01 is cleared and only KPO, position 27, is left.
    EXPECT_EQ(t->text(3), znaki({27}));
    // The term half is blank and the payment date fills the second 8 characters.
    EXPECT_EQ(t->text(4), "        20220401");
    t->close();
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing at the end of the test.
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace torva::invoicing
