/*
 * Checks the console key codes that handlers and the hot-key table depend on. It pins each named
 * key to a fixed number and requires key::name and key::from_name to turn every code into its name
 * and back. It also checks the Alt and Ctrl letter codes across the whole alphabet.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

namespace torva::console {
namespace {

// The codes that key handlers return and compare with; the hot-key table of
// the main program binds them by number.
TEST(KeyCodes, CarryTheNumbersHandlersUse) {
    // Each case holds a key constant, the literal number it must equal and the exact text
    // key::name must give for it.
    struct Case {
        int code, expected;
        const char* name;
    } cases[] = {
        {key::F1, 28, "F1"},           {key::Ins, 22, "Ins"},          {key::CtrlEnter, 10, "Ctrl+Enter"},
        {key::F11, -40, "F11"},        {key::CtrlF8, -27, "Ctrl+F8"},   {key::CtrlF9, -28, "Ctrl+F9"},
        {key::AltIns, 418, "Alt+Ins"}, {key::AltK, 293, "Alt+K"},       {key::AltW, 273, "Alt+W"},
        {key::AltB, 304, "Alt+B"},     {key::CtrlP, 528, "Ctrl+P"},     {key::AltU, 278, "Alt+U"},
        {key::F10, -9, "F10"},         {key::F2, -1, "F2"},             {key::F12, -41, "F12"},
        {key::ShiftF10, -19, "Shift+F10"}, {key::ShiftF9, -18, "Shift+F9"}, {key::CtrlF7, -26, "Ctrl+F7"},
        {key::CtrlF2, -21, "Ctrl+F2"}, {key::CtrlF10, -29, "Ctrl+F10"}, {key::AltF10, -39, "Alt+F10"},
        {key::Enter, 13, "Enter"},     {key::Esc, 27, "Esc"},           {key::Up, 5, "Up"},
        {key::Down, 24, "Down"},       {key::Left, 19, "Left"},         {key::Right, 4, "Right"},
        {key::PgUp, 18, "PgUp"},       {key::PgDn, 3, "PgDn"},          {key::Home, 1, "Home"},
        {key::End, 6, "End"},          {key::Del, 7, "Del"},            {key::Backspace, 8, "Backspace"},
        {key::CtrlLeft, 26, "Ctrl+Left"}, {key::CtrlRight, 2, "Ctrl+Right"}, {key::Tab, 9, "Tab"},
        {key::CtrlKpPlus, 400, "Ctrl+KpPlus"}, {key::CtrlKpMinus, 398, "Ctrl+KpMinus"},
        {key::AltKpPlus, 334, "Alt+KpPlus"},   {key::AltKpMinus, 330, "Alt+KpMinus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the constant with a literal makes any renumbering fail here, before handlers
        // bound by number drift.
        EXPECT_EQ(c.code, c.expected);
        EXPECT_EQ(key::name(c.code), c.name);
        // from_name must invert name, so no two keys in the table may share a name.
        EXPECT_EQ(key::from_name(c.name), c.code);
    }
}

TEST(KeyCodes, AltAndCtrlLettersCoverTheAlphabetWithoutClashes) {
    for (char c = 'A'; c <= 'Z'; ++c) {
        SCOPED_TRACE(c);
        int alt = key::alt_of(c);
        EXPECT_GE(alt, 272);
        // Lower case maps to the same code as upper case, since 'a' is 'A' + 32.
        EXPECT_EQ(key::alt_of(static_cast<char>(c + 32)), alt);
        EXPECT_EQ(key::from_name(key::name(alt)), alt);
        // Each letter is compared only with the letters before it, which covers every pair once
        // and proves the 26 Alt codes are distinct.
        for (char d = 'A'; d < c; ++d) EXPECT_NE(key::alt_of(d), alt);
        // For example, 'P' gives 512 + 16 = 528, the Ctrl+P of the table above.
        EXPECT_EQ(key::ctrl_of(c), 512 + (c - 'A' + 1));
    }
    EXPECT_EQ(key::alt_of('1'), 376);
    EXPECT_EQ(key::alt_of('0'), 385);
    // A name that matches no key gives 0.
    EXPECT_EQ(key::from_name("nonsense"), 0);
}

}  // namespace
}  // namespace torva::console
