/*
 * Checks EMUL, which turns a style name and a printer kind into the control bytes that select that
 * style, and RAMKA_DRUK, which builds the lines of a printed table frame. Results are compared
 * through show(), so the escape and shift bytes read as text. Styles that begin by resetting the
 * printer are listed apart, with each kind's reset prefix spelled out.
 */
#include "core/printer_styles.h"

#include <gtest/gtest.h>

#include "core/run_state.h"
#include "sys/mazovia.h"

namespace torva::core {
namespace {

using namespace torva::text::literals;

// Readable control text: ESC as "~", SI as "<SI>", DC2 as "<DC2>".
std::string show(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == 27) out += "~";
        else if (c == 15) out += "<SI>";
        else if (c == 18) out += "<DC2>";
        else out += c;
    }
    return out;
}

// Each kind is a language number, a windows flag and a third value; with 3 instead of 2 as the
// third value, START for language 4 gains a leading sequence.
const RodzajDrukarki kEpson{1, false, 2};
const RodzajDrukarki kIbm{2, false, 2};
const RodzajDrukarki kEpson2{3, false, 2};
const RodzajDrukarki kHp{4, false, 2};
const RodzajDrukarki kHpLatin2{4, false, 3};
const RodzajDrukarki kWindows{1, true, 2};

struct Case {
    const char* style;
    RodzajDrukarki kind;
    const char* expected;
};

TEST(Emul, StylesForEveryPrinterKind) {
    // The reset differs by kind: language 3 adds ~x1, and the windows kind drops the DC2.
    const std::string reset = "~H~F~W0<DC2>";
    const std::string reset3 = "~H~F~W0<DC2>~x1";
    const std::string resetw = "~H~F~W0";
    const Case cases[] = {
        {"START", kEpson, "~@~6"},
        {"START", kIbm, "~@~6"},
        {"START", kEpson2, "~@~6"},
        {"START", kHp, "~(s10H~(s0B"},
        {"START", kHpLatin2, "~(17U~(s10H~(s0B"},
        {"START", kWindows, ""},
        {"PICA", kHp, "~(s10H~(s0B"},
        {"ELITE", kHp, "~(s12H~(s0B"},
        {"WASKO", kHp, "~(s18H~(s0B"},
        {"B_WASKO", kHp, "~(s22H~(s0B"},
        {"GRUBO", kHp, "~(s7B"},
        {"PODWOJNIE", kHp, "~(s7B"},
        {"SZEROKO", kHp, "~(s5H"},
        {"LADNIE", kHp, "~(s7B"},
        {"KONIEC_LADNIE", kHp, "~(s0B"},
        {"GRUBO", kWindows, "~E"},
        {"PODWOJNIE", kWindows, "~E"},
        {"SZEROKO", kWindows, "~W1"},
        {"LADNIE", kWindows, "~E"},
        {"GRUBO", kEpson, "~E"},
        {"PODWOJNIE", kEpson, "~G"},
        {"SZEROKO", kIbm, "~W1"},
        {"LADNIE", kEpson2, "~x1"},
        {"KONIEC_LADNIE", kEpson, "~x0"},
    };
    // A mismatch reports the style, the language and whether the kind is windows.
    for (const auto& c : cases)
        EXPECT_EQ(show(EMUL(c.style, c.kind)), c.expected) << c.style << " language " << c.kind.tryb
                                                            << (c.kind.windows ? " windows" : "");

    // The styles that begin with the reset.
    struct Reset {
        const char* style;
        RodzajDrukarki kind;
        std::string expected;
    };
    const Reset resets[] = {
        {"PICA", kEpson, reset + "~P"},
        {"PICA", kIbm, reset + "<DC2>"},
        {"PICA", kEpson2, reset3 + "~P"},
        {"PICA", kWindows, resetw + "~P"},
        {"ELITE", kEpson, reset + "~P~M"},
        {"ELITE", kIbm, reset + "<DC2>~:"},
        {"ELITE", kEpson2, reset3 + "~P~M"},
        {"ELITE", kWindows, resetw + "~M"},
        {"WASKO", kEpson, reset + "~P<SI>"},
        {"WASKO", kIbm, reset + "<DC2><SI>"},
        {"WASKO", kWindows, resetw + "~P<SI>"},
        {"B_WASKO", kEpson, reset + "~P~M<SI>"},
        {"B_WASKO", kIbm, reset + "<DC2>~:<SI>"},
        {"B_WASKO", kWindows, resetw + "~M<SI>"},
        {"KONIEC_LADNIE", kWindows, resetw + "~F"},
    };
    for (const auto& c : resets)
        EXPECT_EQ(show(EMUL(c.style, c.kind)), c.expected) << c.style << " language " << c.kind.tryb
                                                            << (c.kind.windows ? " windows" : "");
}

TEST(Emul, NameInAnyCaseAndUnknownStyles) {
    for (const auto& kind : {kEpson, kIbm, kEpson2, kHp, kWindows}) {
        // Names match in any case; an unknown or empty name gives an empty string for every kind.
        EXPECT_EQ(EMUL("elite", kind), EMUL("ELITE", kind));
        EXPECT_EQ(EMUL("B_wasko", kind), EMUL("B_WASKO", kind));
        EXPECT_EQ(EMUL("KURSYWA", kind), "");
        EXPECT_EQ(EMUL("", kind), "");
    }
}

TEST(Emul, StationKindFromRunState) {
    // Without a kind EMUL reads it from the run state; resetting before and after keeps these
    // settings out of other tests.
    RunState::reset();
    rs()._TRYB = 4;
    EXPECT_EQ(show(EMUL("ELITE")), "~(s12H~(s0B");
    rs().XDOS_WIN = 2;  // Windows printing over any language
    // XDOS_WIN 2 gives the windows-kind output even though _TRYB is still 4.
    EXPECT_EQ(show(EMUL("ELITE")), "~H~F~W0~M");
    rs().XDOS_WIN = 1;
    rs().TRYB_ZNANY = false;  // an unattended program: language 3
    // With TRYB_ZNANY false PICA gets the language 3 reset, although _TRYB holds 4.
    EXPECT_EQ(show(EMUL("PICA")), "~H~F~W0<DC2>~x1~P");
    RunState::reset();
}

TEST(RamkaDruk, EightLinesWithCentredTitlesInThePrintersLetters) {
    // Column widths 9 and 6 plus one divider give an inner width of 16; the eight lines are the
    // top, the title row, rules whose divider turns down, crosses and turns up, two plain rules
    // and the empty body row.
    auto lines = RAMKA_DRUK({{"Nazwa", 9}, {std::string("Ilość"_mz), 6}}, 3);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(text::mazovia_to_utf8(lines[0]), "┌────────────────┐");
    EXPECT_EQ(text::mazovia_to_utf8(lines[2]), "├─────────┬──────┤");
    EXPECT_EQ(text::mazovia_to_utf8(lines[3]), "├─────────┼──────┤");
    EXPECT_EQ(text::mazovia_to_utf8(lines[4]), "└─────────┴──────┘");
    EXPECT_EQ(text::mazovia_to_utf8(lines[5]), "├─────────┴──────┤");
    EXPECT_EQ(text::mazovia_to_utf8(lines[6]), "└────────────────┘");
    // Nazwa is centred in 9 with two blanks each side, and the 5-letter word in 6 gets one
    // trailing blank.
    EXPECT_EQ(text::mazovia_to_utf8(lines[7]), "│         │      │");
    // Titles centred; "ść" in code page 852 bytes (0x98 0x86).
    EXPECT_EQ(lines[1], std::string("\xb3") + "  Nazwa  " + " " + "Ilo\x98\x86 " + "\xb3");
}

}  // namespace
}  // namespace torva::core
