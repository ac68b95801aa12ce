// The desk calculator (Alt+Ins, Ctrl+F8): a movable keypad that computes
// exactly in decimals, two places shown.
#pragma once

namespace torva::core {

// Digits, "." (or ","), + - * / and = (or Enter) compute, "V" changes the
// sign, "C" and F10 clear, Backspace deletes a digit; End, Home, Ctrl+Right,
// Ctrl+Left and the arrows move the box, whose place is kept in xy.mem; Esc
// ends. Called from a numeric entry field and left with F5, a positive
// result is typed into the field.
void KALKULAT();

}  // namespace torva::core
