// Entry forms: fields of character, number and date values edited through
// pictures, with WHEN and VALID routines, read one after another.
//
// A picture is an optional function part ("@K", "@Z", "@!", or several
// letters after one "@") and a template ("999.99", "99:99:99", "9999 999 999",
// "XXXX", "!!!"); "9" takes a digit (and a sign in numbers), "X" any
// character, "!" any character made upper case, "A" a letter, "N" a letter or
// digit; other template characters are shown and skipped. "@K" clears the
// field when the first key typed in it is a character, "@Z" shows a zero
// number as blanks, "@!" makes every letter upper case.
//
// Keys: Enter, Down and Tab go to the next field (the last one ends the form
// saved), Up and Shift+Tab to the previous, PgDn and Ctrl+W end the form
// saved; Esc and F10 end it cancelled. Ins switches the insert mode (unless a
// hot key does it). A field's value is stored when it is left; VALID then
// sees it, and a false VALID keeps the cursor in the field (Esc and F10 leave
// anyway). Typing past the end of a character or date field goes on to the
// next one.
//
// A number field is the one entry of numbers: a decimal comma is taken as
// the point ("1,5" is 1.5), a second point and a point in a field without
// decimals are refused, so is a minus where the field takes no sign, and a
// key beyond the end of a field with decimals (an amount, a quantity: the
// field stays until Enter, the keys go nowhere else; a whole number typed
// to its end moves on). Digits typed on past the integer part go on after
// the point, as a time "0830" in a field "99.99" is 8.30.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "sys/clock.h"

namespace torva::console {

struct Field {
    int row = 0, col = 0;
    std::string label;    // written at (row, col); the field follows after a blank
    std::string picture;
    std::function<bool()> when;   // false: the field is skipped
    std::function<bool()> valid;  // false: the cursor stays

    // The variable the field edits: exactly one is set.
    std::string* text = nullptr;      // character value (its length is the field's width)
    std::int64_t* number = nullptr;   // number scaled by 10^decimals
    int decimals = 0;
    bool sign = true;                 // false: a number takes no minus (nor plus)
    sys::Date* date = nullptr;

    static Field character(int row, int col, std::string& var, std::string picture = "");
    static Field numeric(int row, int col, std::int64_t& scaled, int decimals, std::string picture = "");
    static Field day(int row, int col, sys::Date& var);
};

struct FormResult {
    bool saved = false;    // ended by Enter past the last field, PgDn or Ctrl+W
    bool updated = false;  // some value changed
    int last_key = 0;
};

struct FormColours {
    std::string labels;    // empty: the current colour
    std::string active = "N/W";
    std::string inactive = "W+/B";
};

FormResult read_form(std::vector<Field>& fields, const FormColours& colours = {});

// True while a form waits for a key in a numeric field (a hot key's routine
// may type a number into it).
bool editing_numeric_field();

// What a field shows for its value (the picture applied).
std::string field_display(const Field& field);

// Masked entry: keys until Enter, Esc, F10 or `max_length` characters; with a
// mask one mask character per key at (row, col), without one nothing is
// shown. Editing keys are not taken. A key wait longer than key_timeout_ms
// (below 0: no limit) ends it with last_key 0.
struct PasswordResult {
    std::string text;
    int last_key = 0;
};
PasswordResult read_password(int row, int col, int max_length, char mask = '*', std::string_view colour = "GR+/N",
                             std::int64_t key_timeout_ms = -1);

}  // namespace torva::console
