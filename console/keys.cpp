/*
 * Converts between key codes and the names that scripts and screens write for them. name() and
 * from_name() both search the one table of named keys first. Ctrl and Alt with letters or digits
 * are computed by ctrl_of() and alt_of() instead of being listed, and name() finds an Alt code by
 * trying alt_of() on each letter and digit in turn.
 */
#include "console/keys.h"

#include <cctype>
#include <utility>

namespace torva::console::key {

namespace {

// Letters in the order of their Alt codes: index i gives AltQ + i, and the NUL gaps cover the
// codes between rows that have no letter, so 'A' at index 14 gives 286, AltA.
constexpr const char* kAltLetters = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";

struct Named {
    int code;
    const char* name;
};

constexpr Named kNames[] = {
    {Home, "Home"}, {End, "End"}, {PgUp, "PgUp"}, {PgDn, "PgDn"}, {Up, "Up"}, {Down, "Down"},
    {Left, "Left"}, {Right, "Right"}, {Ins, "Ins"}, {Del, "Del"}, {Backspace, "Backspace"},
    {Tab, "Tab"}, {ShiftTab, "Shift+Tab"}, {Enter, "Enter"}, {CtrlEnter, "Ctrl+Enter"}, {Esc, "Esc"},
    {Space, "Space"}, {CtrlLeft, "Ctrl+Left"}, {CtrlRight, "Ctrl+Right"}, {CtrlHome, "Ctrl+Home"},
    {CtrlEnd, "Ctrl+End"}, {CtrlPgUp, "Ctrl+PgUp"}, {CtrlPgDn, "Ctrl+PgDn"}, {CtrlUp, "Ctrl+Up"},
    {CtrlDown, "Ctrl+Down"}, {CtrlIns, "Ctrl+Ins"}, {CtrlDel, "Ctrl+Del"}, {CtrlBackspace, "Ctrl+Backspace"},
    {AltHome, "Alt+Home"}, {AltEnd, "Alt+End"}, {AltPgUp, "Alt+PgUp"}, {AltPgDn, "Alt+PgDn"},
    {AltUp, "Alt+Up"}, {AltDown, "Alt+Down"}, {AltLeft, "Alt+Left"}, {AltRight, "Alt+Right"},
    {AltIns, "Alt+Ins"}, {AltDel, "Alt+Del"},
    {CtrlKpPlus, "Ctrl+KpPlus"}, {CtrlKpMinus, "Ctrl+KpMinus"}, {AltKpPlus, "Alt+KpPlus"}, {AltKpMinus, "Alt+KpMinus"},
    {F1, "F1"}, {F2, "F2"}, {F3, "F3"}, {F4, "F4"}, {F5, "F5"}, {F6, "F6"}, {F7, "F7"}, {F8, "F8"},
    {F9, "F9"}, {F10, "F10"}, {F11, "F11"}, {F12, "F12"},
    {ShiftF1, "Shift+F1"}, {ShiftF2, "Shift+F2"}, {ShiftF3, "Shift+F3"}, {ShiftF4, "Shift+F4"},
    {ShiftF5, "Shift+F5"}, {ShiftF6, "Shift+F6"}, {ShiftF7, "Shift+F7"}, {ShiftF8, "Shift+F8"},
    {ShiftF9, "Shift+F9"}, {ShiftF10, "Shift+F10"}, {ShiftF11, "Shift+F11"}, {ShiftF12, "Shift+F12"},
    {CtrlF1, "Ctrl+F1"}, {CtrlF2, "Ctrl+F2"}, {CtrlF3, "Ctrl+F3"}, {CtrlF4, "Ctrl+F4"},
    {CtrlF5, "Ctrl+F5"}, {CtrlF6, "Ctrl+F6"}, {CtrlF7, "Ctrl+F7"}, {CtrlF8, "Ctrl+F8"},
    {CtrlF9, "Ctrl+F9"}, {CtrlF10, "Ctrl+F10"}, {CtrlF11, "Ctrl+F11"}, {CtrlF12, "Ctrl+F12"},
    {AltF1, "Alt+F1"}, {AltF2, "Alt+F2"}, {AltF3, "Alt+F3"}, {AltF4, "Alt+F4"}, {AltF5, "Alt+F5"},
    {AltF6, "Alt+F6"}, {AltF7, "Alt+F7"}, {AltF8, "Alt+F8"}, {AltF9, "Alt+F9"}, {AltF10, "Alt+F10"},
    {AltF11, "Alt+F11"}, {AltF12, "Alt+F12"},
};

// True only when both strings have the same length and match letter for letter without regard to
// case; a prefix of the other gives false.
bool iequal(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

}  // namespace

int alt_of(char c) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= '1' && u <= '9') return Alt1 + (u - '1');
    if (u == '0') return Alt0;
    // Non-letters return here, so the NUL gaps in the letter table are never matched.
    if (u < 'A' || u > 'Z') return 0;
    for (int i = 0; i < 35; ++i)
        if (kAltLetters[i] == u) return AltQ + i;
    return 0;
}

int ctrl_of(char c) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u < 'A' || u > 'Z') return 0;
    return CtrlA + (u - 'A');
}

std::string name(int code) {
    for (const auto& n : kNames)
        if (n.code == code) return n.name;
    // Ctrl+letter codes run in alphabet order from CtrlA, so 528 gives 'A' + 15, "Ctrl+P".
    if (code >= CtrlA && code <= CtrlZ) return std::string("Ctrl+") + static_cast<char>('A' + code - CtrlA);
    for (char c = 'A'; c <= 'Z'; ++c)
        if (alt_of(c) == code) return std::string("Alt+") + c;
    for (char c = '0'; c <= '9'; ++c)
        if (alt_of(c) == code) return std::string("Alt+") + c;
    // Any other code from 33 to 255 is a typed character named by its own byte (a Mazovia byte
    // above 127); the rest fall back to "#" and the number, so 600 gives "#600".
    if (code > 32 && code < 256) return std::string(1, static_cast<char>(code));
    return "#" + std::to_string(code);
}

int from_name(const std::string& n) {
    for (const auto& k : kNames)
        if (iequal(n, k.name)) return k.code;
    // Only one character after the prefix is tried, and ctrl_of takes letters only, so "Ctrl+1"
    // gives 0.
    if (n.size() == 6 && iequal(n.substr(0, 5), "Ctrl+")) return ctrl_of(n[5]);
    if (n.size() == 5 && iequal(n.substr(0, 4), "Alt+")) return alt_of(n[4]);
    if (n.size() > 1 && n[0] == '#') {
        // A "#" name is read as a decimal code, so "#528" gives 528; text that is not a number
        // gives 0, as an unknown name does.
        try {
            return std::stoi(n.substr(1));
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

}  // namespace torva::console::key
