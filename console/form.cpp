/*
 * Reads entry forms on the current console. Each field's picture is split into function flags and
 * a template, and the field's variable is laid into a text buffer through that template. That
 * buffer is edited key by key over the template's editable slots and turned back into the variable
 * when the field is left. read_form draws every label and field once in one update batch, then
 * walks the fields in the direction of the last move, skipping those whose when routine returns
 * false, until a key saves or cancels the form. A file-local flag tells hot-key routines whether
 * the current key wait is in a numeric field, and read_password is a separate masked reader that
 * fills no variable.
 */
#include "console/form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "console/console.h"
#include "console/keys.h"
#include "sys/codepage.h"

namespace torva::console {

namespace {

// The parsed picture: flags come from the part after '@', and the template is what follows the
// first blank; a picture without '@' is all template.
struct Picture {
    bool clear_on_first = false;  // @K
    bool blank_zero = false;      // @Z
    bool upper = false;           // @!
    std::string tmpl;
};

// Flags are read without regard to case up to the first blank, and other letters are ignored.
// Example: "@kz 999.99" sets clear_on_first and blank_zero and leaves the template "999.99"; "@!"
// with no blank leaves an empty template, so field_template picks the default one.
Picture parse_picture(const std::string& p) {
    Picture pic;
    std::string rest = p;
    if (!rest.empty() && rest[0] == '@') {
        auto space = rest.find(' ');
        std::string flags = rest.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        for (char f : flags) {
            char u = static_cast<char>(std::toupper(static_cast<unsigned char>(f)));
            if (u == 'K') pic.clear_on_first = true;
            if (u == 'Z') pic.blank_zero = true;
            if (u == '!') pic.upper = true;
        }
        rest = space == std::string::npos ? std::string() : rest.substr(space + 1);
    }
    pic.tmpl = rest;
    return pic;
}

// These template characters take a typed character; every other character is a literal shown in
// place and jumped over by the cursor. 'L' and 'Y' are slots too, and edit applies no character
// check of its own to them.
bool editable(char t) { return t == '9' || t == '#' || t == 'X' || t == '!' || t == 'A' || t == 'N' || t == 'L' || t == 'Y'; }

// ASCII goes through std::toupper. A byte from 128 up changes only when the Mazovia code page
// gives it a Polish letter index of 9 or more, and it becomes the letter at that index minus 9;
// every other byte stays as it is.
unsigned char to_upper(unsigned char c) {
    if (c < 128) return static_cast<unsigned char>(std::toupper(c));
    int i = text::polish_letter_index(text::CodePage::Mazovia, c);
    if (i >= 9) return text::polish_letter(text::CodePage::Mazovia, i - 9);
    return c;
}

// A letter is an ASCII letter as std::isalpha sees it, or a byte from 128 up that has a Polish
// letter index in the Mazovia code page.
bool is_letter(unsigned char c) {
    return std::isalpha(c) || (c >= 128 && text::polish_letter_index(text::CodePage::Mazovia, c) >= 0);
}

// The template a field edits through.
std::string field_template(const Field& f, const Picture& pic) {
    // An explicit template wins. A text field gets one slot per character of its current value
    // ('!' under @!), so an empty string gives an empty template, which edit leaves at once. A
    // number gets ten characters: 2 decimals give "9999999.99" (10 minus 3 leaves 7 integer
    // slots), none gives "9999999999", and at least one integer slot is kept.
    if (!pic.tmpl.empty()) return pic.tmpl;
    if (f.text) return std::string(f.text->size(), pic.upper ? '!' : 'X');
    if (f.date) return "9999.99.99";
    std::string t(std::max(1, 10 - (f.decimals > 0 ? f.decimals + 1 : 0)), '9');
    if (f.decimals > 0) t += "." + std::string(f.decimals, '9');
    return t;
}

// Computes 10^n by repeated multiplication; an n of 0 or less gives 1, which buffer_to_number
// relies on when every fraction digit was typed.
std::int64_t pow10(int n) {
    std::int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Literals stay and slots start blank. Fraction digits fill the slots after the point from the
// left, padded with zeros, and integer digits with any '-' fill the slots before it from the
// right. Example: 1234 with 2 decimals in "999.99" gives ip "12", fp "34" and " 12.34"; 5 gives "
// 0.05".
std::string number_to_buffer(std::int64_t scaled, int decimals, const std::string& tmpl, bool blank_zero) {
    std::string buf = tmpl;
    for (char& c : buf)
        if (editable(c)) c = ' ';
    // Under @Z a zero becomes all blanks, literals included.
    if (scaled == 0 && blank_zero) return std::string(tmpl.size(), ' ');
    bool negative = scaled < 0;
    // Taking the magnitude as -(scaled+1)+1 keeps negation of the most negative int64 from
    // overflowing.
    std::uint64_t v = negative ? static_cast<std::uint64_t>(-(scaled + 1)) + 1 : static_cast<std::uint64_t>(scaled);
    std::uint64_t unit = static_cast<std::uint64_t>(pow10(decimals));
    std::string ip = std::to_string(v / unit);
    std::string fp = std::to_string(v % unit);
    // Pads the fraction on the left to exactly `decimals` digits: 5 with 2 decimals becomes "05".
    fp = std::string(static_cast<std::size_t>(decimals) - std::min<std::size_t>(fp.size(), decimals), '0') + fp;
    auto dot = tmpl.find('.');
    std::size_t int_end = dot == std::string::npos ? tmpl.size() : dot;
    // Fraction digits from the left after the point.
    if (dot != std::string::npos) {
        std::size_t k = 0;
        for (std::size_t i = dot + 1; i < tmpl.size(); ++i)
            if (editable(tmpl[i])) buf[i] = k < fp.size() ? fp[k++] : '0';
    }
    // Integer digits from the right before it, the sign in front.
    std::string digits = (negative ? "-" : "") + ip;
    int k = static_cast<int>(digits.size()) - 1;
    for (int i = static_cast<int>(int_end) - 1; i >= 0 && k >= 0; --i)
        if (editable(tmpl[i])) buf[i] = digits[k--];
    // Leftover digits mean the value does not fit the integer slots, so every integer slot shows
    // '*'. Example: 12345 in "999" places 3, 4 and 5, has two digits left, and shows "***".
    if (k >= 0)  // too large for the picture
        for (std::size_t i = 0; i < int_end; ++i)
            if (editable(tmpl[i])) buf[i] = '*';
    return buf;
}

// Reads the buffer back through the template, which must be at least as long as the buffer. A '-'
// in any slot makes the result negative, digits before the point build the integer part, and at
// most `decimals` digits after it build the fraction, which is then scaled for any digits not
// typed. Blanks and other characters are skipped. Example: " 12.3 " in "999.99" gives 12*100 +
// 3*10 = 1230.
std::int64_t buffer_to_number(const std::string& buf, const std::string& tmpl, int decimals) {
    auto dot = tmpl.find('.');
    bool negative = false;
    std::int64_t ip = 0, fp = 0;
    int fdigits = 0;
    for (std::size_t i = 0; i < buf.size(); ++i) {
        if (!editable(tmpl[i])) continue;
        char c = buf[i];
        if (c == '-') negative = true;
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        if (dot == std::string::npos || i < dot) ip = ip * 10 + (c - '0');
        else if (fdigits < decimals) {
            fp = fp * 10 + (c - '0');
            ++fdigits;
        }
    }
    fp *= pow10(decimals - fdigits);
    std::int64_t v = ip * pow10(decimals) + fp;
    return negative ? -v : v;
}

// An empty date shows as blanks around two points; any other date shows as zero-padded
// year.month.day, both ten characters like the default date template.
std::string date_to_buffer(const sys::Date& d) {
    if (d.empty()) return "    .  .  ";
    char b[32];
    std::snprintf(b, sizeof b, "%04d.%02d.%02d", d.year, d.month, d.day);
    return b;
}

// Builds the editing buffer for the field's kind. A text value shorter than the template leaves
// its remaining slots blank, and a longer one is cut at the last slot. Example: "AB" over "X-X"
// fills the slots to "A-B".
std::string value_buffer(const Field& f, const Picture& pic, const std::string& tmpl) {
    if (f.number) return number_to_buffer(*f.number, f.decimals, tmpl, pic.blank_zero);
    if (f.date) return date_to_buffer(*f.date);
    // A template as long as the value lays over it (literals stand in the
    // value); otherwise the value's characters fill the template's slots.
    std::string buf = tmpl;
    const std::string& v = *f.text;
    bool overlay = tmpl.size() == v.size();
    std::size_t k = 0;
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        if (overlay) buf[i] = editable(tmpl[i]) ? v[i] : tmpl[i];
        else if (editable(tmpl[i])) buf[i] = k < v.size() ? v[k++] : ' ';
    }
    return buf;
}

// How a field was left: read_form's walk turns Next and Previous into one step through the fields,
// and Save and Cancel into the end of the form.
enum class Exit { Next, Previous, Save, Cancel };

}  // namespace

// The field keeps a pointer to var, so var must outlive every read_form and field_display call
// that uses the field.
Field Field::character(int row, int col, std::string& var, std::string picture) {
    Field f;
    f.row = row;
    f.col = col;
    f.text = &var;
    f.picture = std::move(picture);
    return f;
}

namespace {
// The flag is set only for the length of a key wait in edit and put back by a guard, so it reads
// true only while a numeric field waits.
bool g_numeric_field = false;
}  // namespace

bool editing_numeric_field() { return g_numeric_field; }

// scaled holds the value times 10^decimals: 12.50 with 2 decimals is 1250.
Field Field::numeric(int row, int col, std::int64_t& scaled, int decimals, std::string picture) {
    Field f;
    f.row = row;
    f.col = col;
    f.number = &scaled;
    f.decimals = decimals;
    f.picture = std::move(picture);
    return f;
}

// A date field gets no picture, so field_template gives it the fixed year.month.day template.
Field Field::day(int row, int col, sys::Date& var) {
    Field f;
    f.row = row;
    f.col = col;
    f.date = &var;
    return f;
}

// Builds the same buffer that edit starts from, so the inactive drawing and the editing one line
// up.
std::string field_display(const Field& f) {
    Picture pic = parse_picture(f.picture);
    return value_buffer(f, pic, field_template(f, pic));
}

// An empty field list returns right after the drawing, with saved false. The EntryCursor made
// after that check keeps the cursor shown for the whole walk and restores the earlier shape on
// each later return.
FormResult read_form(std::vector<Field>& fields, const FormColours& colours) {
    auto& con = console();
    auto& scr = con.screen();
    Attr label_colour = colours.labels.empty() ? con.colour() : parse_colour(colours.labels);
    Attr active = parse_colour(colours.active), inactive = parse_colour(colours.inactive);
    FormResult result;
    // A labelled field starts one column after its label: label "Name" at column 10 puts the field
    // at 15.
    auto field_col = [](const Field& f) { return f.label.empty() ? f.col : f.col + static_cast<int>(f.label.size()) + 1; };
    auto draw_field = [&](const Field& f, const std::string& buf, Attr a) { scr.put(f.row, field_col(f), buf, a); };
    scr.begin_update();
    for (const auto& f : fields) {
        if (!f.label.empty()) scr.put(f.row, f.col, f.label, label_colour);
        draw_field(f, field_display(f), inactive);
    }
    scr.end_update();
    if (fields.empty()) return result;
    EntryCursor cursor;

    // Edits one field; stores its value when it is left other than by Esc/F10.
    auto edit = [&](Field& f) -> Exit {
        // Each entry reads the picture and the variable again, so a change made meanwhile by a hot
        // key or another field's valid shows when the field is entered.
        Picture pic = parse_picture(f.picture);
        std::string tmpl = field_template(f, pic);
        std::string buf = value_buffer(f, pic, tmpl);
        // Esc and F10 redraw this first buffer, and store compares against it to set updated.
        const std::string original = buf;
        std::vector<int> slots;
        for (int i = 0; i < static_cast<int>(tmpl.size()); ++i)
            if (editable(tmpl[i])) slots.push_back(i);
        // A template without slots leaves the field at once as if Enter were pressed, storing
        // nothing and skipping valid.
        if (slots.empty()) return Exit::Next;
        int at = 0;  // index into slots
        bool first = true;
        // A number is typed as written: a decimal comma is the point, one
        // point, and a key beyond the end of an amount or a quantity is
        // refused, never carried on into the next field.
        const auto point = f.number ? tmpl.find('.') : std::string::npos;
        // point_typed refuses a second point until Home. full marks an amount typed into its last
        // slot, after which digits and signs are refused instead of moving on.
        bool point_typed = false, full = false;
        // Only a date can fail to store. Its buffer is reduced to digits: none clears the date,
        // exactly eight that sys::Date::parse accepts set it, and anything else beeps and leaves
        // the variable unchanged, which keeps the cursor in the field.
        auto store = [&]() -> bool {
            if (f.date) {
                std::string digits;
                for (char c : buf)
                    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
                if (digits.empty()) {
                    *f.date = sys::Date{};
                } else if (auto d = sys::Date::parse(digits); d && digits.size() == 8) {
                    *f.date = *d;
                } else {
                    con.sound(1000, 1);
                    return false;
                }
            } else if (f.number) {
                *f.number = buffer_to_number(buf, tmpl, f.decimals);
            } else {
                std::string v;
                // When the template is as long as the value, the whole buffer, literals included,
                // becomes the value; otherwise only the slot characters are collected. Any tail of
                // the old value beyond what was collected is kept, so a shorter picture does not
                // cut the string.
                if (tmpl.size() == f.text->size()) {
                    v = buf;
                } else {
                    for (int i : slots) v += buf[i];
                }
                std::string old = *f.text;
                if (v.size() < old.size()) v += old.substr(v.size());
                *f.text = v;
            }
            // updated compares buffers, so retyping the same characters is no change.
            if (buf != original) result.updated = true;
            return true;
        };
        // Stores the value, draws the field inactive and runs valid. When valid returns false, the
        // field is drawn active again and the buffer is rebuilt from the variable, so any change
        // valid made to it is what the user edits next.
        auto leave = [&](Exit how) -> bool {
            if (!store()) return false;
            draw_field(f, value_buffer(f, pic, tmpl), inactive);
            if (f.valid && !f.valid()) {
                draw_field(f, value_buffer(f, pic, tmpl), active);
                buf = value_buffer(f, pic, tmpl);
                return false;
            }
            (void)how;
            return true;
        };
        // Deletes at slot `from`: each later slot character moves one slot left across any
        // literals, and the last slot turns blank.
        auto shift_left = [&](int from) {
            for (int s = from; s + 1 < static_cast<int>(slots.size()); ++s) buf[slots[s]] = buf[slots[s + 1]];
            buf[slots.back()] = ' ';
        };
        // Opens slot `from` for an insert: each later slot takes its left neighbour's character,
        // and the last slot's character is lost.
        auto shift_right = [&](int from) {
            for (int s = static_cast<int>(slots.size()) - 1; s > from; --s) buf[slots[s]] = buf[slots[s - 1]];
        };
        while (true) {
            draw_field(f, buf, active);
            scr.set_cursor(f.row, field_col(f) + slots[at]);
            cursor.show();
            // The guard puts the flag back however the iteration ends, so a form read inside a
            // hot-key routine leaves the outer field's value intact.
            struct Numeric {
                bool before = g_numeric_field;
                ~Numeric() { g_numeric_field = before; }
            } numeric_guard;
            g_numeric_field = f.number != nullptr;
            int k = con.wait_key(-1);
            Exit how;
            switch (k) {
                // Moving keys clear first, so a later character no longer clears the field, and
                // they clear full, so an amount typed to its end takes keys again at the new
                // place.
                case key::Left: if (at > 0) --at; first = false; full = false; continue;
                case key::Right: if (at + 1 < static_cast<int>(slots.size())) ++at; first = false; full = false; continue;
                case key::Home: at = 0; first = false; full = false; point_typed = false; continue;
                // End goes to the slot after the last non-blank one, held to the last slot: "AB  "
                // over "XXXX" puts the cursor on slot 2, and an all-blank buffer on slot 0.
                case key::End: {
                    int last = 0;
                    for (int s = 0; s < static_cast<int>(slots.size()); ++s)
                        if (buf[slots[s]] != ' ') last = std::min(s + 1, static_cast<int>(slots.size()) - 1);
                    at = last;
                    first = false;
                    full = false;
                    continue;
                }
                // At the first slot Backspace deletes nothing; elsewhere it steps back and deletes
                // the character there.
                case key::Backspace:
                    if (at > 0) {
                        --at;
                        shift_left(at);
                    }
                    first = false;
                    full = false;
                    continue;
                case key::Del: shift_left(at); first = false; full = false; continue;
                // Ins only flips the console-wide mode and leaves first as it is, so the next
                // character still clears under @K.
                case key::Ins: con.set_insert_mode(!con.insert_mode()); continue;
                // Nothing is stored here: the variable keeps its value, valid is not run, and the
                // field shows its first buffer again.
                case key::Esc: case key::F10:
                    draw_field(f, original, inactive);
                    result.last_key = k;
                    return Exit::Cancel;
                case key::Enter: case key::Down: case key::Tab: how = Exit::Next; break;
                case key::Up: case key::ShiftTab: how = Exit::Previous; break;
                case key::PgDn: case key::CtrlW: how = Exit::Save; break;
                default: {
                    // Keys outside the bytes 32 to 255 that no case above took are ignored.
                    if (k < 32 || k > 255) continue;
                    unsigned char c = static_cast<unsigned char>(k);
                    if (f.number && c == ',') c = '.';
                    // In a number, a point is refused where the template has none or once one was
                    // typed; a sign is refused where the field takes none or the amount is full;
                    // any other key is refused once full.
                    if (f.number && (c == '.' ? point == std::string::npos || point_typed
                                              : (c == '-' || c == '+') ? !f.sign || full : full)) {
                        con.sound(1000, 1);
                        continue;
                    }
                    // The first character typed into a number, or under @K, blanks every slot and
                    // starts at the first one, so typing replaces the shown value instead of
                    // mixing with it.
                    if (first && (pic.clear_on_first || f.number)) {
                        for (int s : slots) buf[s] = ' ';
                        at = 0;
                    }
                    first = false;
                    // The point redraws what was typed so far as a number and moves to the first
                    // slot after the point. Example: "12" typed into "9999.99" reads as 1200 with
                    // 2 decimals, is redrawn "  12.00", and the cursor lands on the first fraction
                    // digit.
                    if (f.number && c == '.') {
                        // The typed integer part goes right-aligned before the point.
                        std::int64_t v = buffer_to_number(buf, tmpl, f.decimals);
                        buf = number_to_buffer(v, f.decimals, tmpl, false);
                        for (int s = 0; s < static_cast<int>(slots.size()); ++s)
                            if (slots[s] > static_cast<int>(point)) {
                                at = s;
                                break;
                            }
                        point_typed = true;
                        full = false;
                        continue;
                    }
                    char t = tmpl[slots[at]];
                    if (pic.upper || t == '!') c = to_upper(c);
                    bool ok = true;
                    // '9' and '#' slots take digits, and in a number, or always for '#', also '-',
                    // '+' and a blank. A date takes only digits in every slot.
                    if (t == '9' || t == '#') ok = std::isdigit(c) || ((f.number || t == '#') && (c == '-' || c == ' ' || c == '+'));
                    if (t == 'A') ok = is_letter(c);
                    if (t == 'N') ok = is_letter(c) || std::isdigit(c);
                    if (f.date) ok = std::isdigit(c);
                    if (!ok) {
                        con.sound(1000, 1);
                        continue;
                    }
                    // Only text fields shift in insert mode; numbers and dates always overwrite.
                    if (con.insert_mode() && f.text) shift_right(at);
                    buf[slots[at]] = static_cast<char>(c);
                    // In a number with decimals the cursor stays on the last slot; the key after
                    // that is refused through full, so Enter has to leave the field.
                    if (f.number && f.decimals > 0) {
                        // An amount or a quantity typed to its end stays;
                        // Enter leaves it.
                        if (at + 1 < static_cast<int>(slots.size())) ++at;
                        else full = true;
                        continue;
                    }
                    // Typing into the last slot of a text, a date or a whole number leaves the
                    // field as Next, running store and valid like Enter.
                    if (at + 1 < static_cast<int>(slots.size())) {
                        ++at;
                        continue;
                    }
                    how = Exit::Next;  // typed past the end
                    break;
                }
            }
            // last_key records the key that tried to leave. If leave refuses, for a bad date or a
            // false valid, the loop draws the field and waits again at the same slot.
            result.last_key = k;
            if (leave(how)) return how;
        }
    };

    // i is the current field and dir the last move, which skips follow, so Up past a skipped field
    // keeps going up. Previous from the first field stays there, and Next past the last ends the
    // form saved.
    int i = 0, dir = 1;
    int skipped = 0;
    while (true) {
        if (i < 0) {
            i = 0;
            dir = 1;
        }
        if (i >= static_cast<int>(fields.size())) {
            result.saved = true;
            return result;
        }
        Field& f = fields[i];
        if (f.when && !f.when()) {
            // More than twice the field count of skips in a row ends the form unsaved; an edited
            // field resets the count.
            if (++skipped > static_cast<int>(fields.size()) * 2) return result;
            i += dir;
            continue;
        }
        skipped = 0;
        Exit how = edit(f);
        switch (how) {
            case Exit::Next: ++i; dir = 1; break;
            case Exit::Previous: --i; dir = -1; break;
            case Exit::Save: result.saved = true; return result;
            case Exit::Cancel: return result;
        }
    }
}

// Collects raw bytes with no editing. A timeout, Enter, Esc or F10 ends it with that key in
// last_key (0 for the timeout) and is not added to the text; reaching max_length ends it after the
// last key typed. A max_length of 0 or less returns at once with empty text.
PasswordResult read_password(int row, int col, int max_length, char mask, std::string_view colour,
                             std::int64_t key_timeout_ms) {
    auto& con = console();
    Attr a = parse_colour(colour);
    PasswordResult r;
    EntryCursor cursor;
    while (static_cast<int>(r.text.size()) < max_length) {
        con.screen().set_cursor(row, col + (mask ? static_cast<int>(r.text.size()) : 0));
        cursor.show();
        int k = con.wait_key(key_timeout_ms);
        r.last_key = k;
        if (k == 0 || k == key::Enter || k == key::Esc || k == key::F10) return r;
        if (k < 32 || k > 255) continue;  // no editing keys
        r.text += static_cast<char>(k);
        // Only a non-zero mask draws, one mask byte per key; the typed character itself is never
        // shown.
        if (mask) con.screen().put_char(row, col + static_cast<int>(r.text.size()) - 1, static_cast<unsigned char>(mask), a);
    }
    // The last mask character is drawn after the final key wait, so this refresh is what shows it.
    con.refresh();
    return r;
}

}  // namespace torva::console
