// Key codes. A key wait returns one number per key; screens and key handlers
// compare with these and return them. Printable keys are their Mazovia byte
// (typed Polish letters included); the others carry the traditional xBase
// codes, so a handler's number means the same key everywhere.
//
// Keys a terminal cannot tell apart, and what they arrive as:
//   Ctrl+Enter  terminals send Enter for it; Ctrl+J (a line feed) gives CtrlEnter.
//   Ctrl+H, Ctrl+I, Ctrl+M  arrive as Backspace, Tab and Enter.
//   Ctrl+letter otherwise  CtrlA..CtrlZ (512 + the letter's place), so Ctrl+P
//               is 528 and never mixes with the navigation keys below 32.
//   Alt+letter  Esc followed by the letter (the terminal's meta prefix) or the
//               letter with the eighth bit when the terminal sends that.
//   Ctrl/Alt with F-keys, Ins, Del and arrows  as the terminal reports them
//               (xterm's modifier codes); a terminal that reports none gives
//               the plain key.
//   Ctrl/Alt with the keypad's + and -  as xterm reports them in application
//               keypad mode (Esc O 5 k, Esc O 5 m, Esc O 3 k, Esc O 3 m);
//               a terminal that sends the plain + or - for them gives those.
//               Fallback there: Alt with the main keyboard's + or - (Esc
//               followed by + or -, the meta prefix) gives AltKpPlus and
//               AltKpMinus.
#pragma once

#include <string>

namespace torva::console::key {

enum : int {
    None = 0,
    Home = 1, CtrlRight = 2, PgDn = 3, Right = 4, Up = 5, End = 6, Del = 7, Backspace = 8, Tab = 9,
    CtrlEnter = 10, Enter = 13, Left = 19, CtrlEnd = 23, Down = 24, CtrlLeft = 26, Esc = 27,
    PgUp = 18, Ins = 22, CtrlHome = 29, CtrlPgDn = 30, CtrlPgUp = 31, Space = 32,
    CtrlBackspace = 127,
    ShiftTab = 271,

    F1 = 28, F2 = -1, F3 = -2, F4 = -3, F5 = -4, F6 = -5, F7 = -6, F8 = -7, F9 = -8, F10 = -9,
    F11 = -40, F12 = -41,
    ShiftF1 = -10, ShiftF2 = -11, ShiftF3 = -12, ShiftF4 = -13, ShiftF5 = -14, ShiftF6 = -15,
    ShiftF7 = -16, ShiftF8 = -17, ShiftF9 = -18, ShiftF10 = -19, ShiftF11 = -42, ShiftF12 = -43,
    CtrlF1 = -20, CtrlF2 = -21, CtrlF3 = -22, CtrlF4 = -23, CtrlF5 = -24, CtrlF6 = -25,
    CtrlF7 = -26, CtrlF8 = -27, CtrlF9 = -28, CtrlF10 = -29, CtrlF11 = -44, CtrlF12 = -45,
    AltF1 = -30, AltF2 = -31, AltF3 = -32, AltF4 = -33, AltF5 = -34, AltF6 = -35,
    AltF7 = -36, AltF8 = -37, AltF9 = -38, AltF10 = -39, AltF11 = -46, AltF12 = -47,

    AltQ = 272, AltW = 273, AltE = 274, AltR = 275, AltT = 276, AltY = 277, AltU = 278, AltI = 279,
    AltO = 280, AltP = 281, AltA = 286, AltS = 287, AltD = 288, AltF = 289, AltG = 290, AltH = 291,
    AltJ = 292, AltK = 293, AltL = 294, AltZ = 300, AltX = 301, AltC = 302, AltV = 303, AltB = 304,
    AltN = 305, AltM = 306,
    Alt1 = 376, Alt2 = 377, Alt3 = 378, Alt4 = 379, Alt5 = 380, Alt6 = 381, Alt7 = 382, Alt8 = 383,
    Alt9 = 384, Alt0 = 385,

    CtrlUp = 397, CtrlDown = 401, CtrlIns = 402, CtrlDel = 403,
    AltHome = 407, AltUp = 408, AltPgUp = 409, AltLeft = 411, AltRight = 413, AltEnd = 415,
    AltDown = 416, AltPgDn = 417, AltIns = 418, AltDel = 419,
    AltKpMinus = 330, AltKpPlus = 334, CtrlKpMinus = 398, CtrlKpPlus = 400,

    CtrlA = 513, CtrlB, CtrlC, CtrlD, CtrlE, CtrlF, CtrlG, CtrlH, CtrlI, CtrlJ, CtrlK, CtrlL, CtrlM,
    CtrlN, CtrlO, CtrlP, CtrlQ, CtrlR, CtrlS, CtrlT, CtrlU, CtrlV, CtrlW, CtrlX, CtrlY, CtrlZ,
};

// The code of Alt with a letter or digit (either case), or 0.
int alt_of(char c);
// The code of Ctrl with a letter (either case), or 0.
int ctrl_of(char c);

// The key's name as the screens write it ("F10", "Ctrl+P", "Alt+Ins", "a"),
// and back ("{F10}" style names without braces; case-insensitive). The
// reverse gives 0 for an unknown name.
std::string name(int code);
int from_name(const std::string& name);

}  // namespace torva::console::key
