/*
 * Implements the memo editor and the alert box on the current console's screen. memo_edit splits
 * the text into lines, then loops: it clamps the cursor, scrolls the view to keep it shown,
 * redraws the whole window, reads one key, and either returns or applies the key to the lines.
 * alert wraps the message, then sizes and centres a box over a saved copy of the screen. It
 * redraws the box on each key until a choice ends it, then puts the screen and cursor back.
 */
#include "console/memo.h"

#include <algorithm>
#include <optional>
#include <cctype>

#include "console/console.h"
#include "console/keys.h"
#include "sys/mazovia.h"

namespace torva::console {

using namespace torva::text::literals;

namespace {

// A CR LF pair counts as one break, and so does a lone CR or LF. The result always holds at least
// one line, which memo_edit's clamping relies on: "a\r\nb\n" gives "a", "b" and "", and an empty
// text gives one empty line.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r') lines.emplace_back();
        else lines.back() += c;
    }
    return lines;
}

// Always writes CR LF between lines, so a text read with bare LFs comes back with CR LFs when
// saved.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

bool contains(const std::vector<int>& keys, int k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); }

}  // namespace

MemoResult memo_edit(Region win, std::string_view text, const MemoOptions& o) {
    auto& con = console();
    auto& scr = con.screen();
    Attr a = o.colour.empty() ? con.colour() : parse_colour(o.colour);
    std::vector<std::string> lines = split_lines(text);
    // At least 1, so that the scrolling arithmetic and row padding below still work on an empty
    // region.
    int height = std::max(1, win.height()), width = std::max(1, win.width());
    int line = 0, col = 0, top = 0, left = 0;
    MemoResult r;
    std::optional<EntryCursor> cursor;  // a text being edited shows where typing goes
    if (!o.read_only) cursor.emplace();
    while (true) {
        if (cursor) cursor->show();
        line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
        col = std::clamp(col, 0, static_cast<int>(lines[line].size()));
        if (o.read_only) {
            // Read-only: the view starts at the cursor line but never so low that the last page is
            // short, and the cursor line follows the view; with 30 lines and height 10, top stays
            // within 0..20.
            top = std::clamp(line, 0, std::max(0, static_cast<int>(lines.size()) - height));
            line = top;
        } else {
            // Editing: scroll only as far as needed to keep the cursor inside; with width 20, col
            // 25 and left 0, left becomes 6.
            if (line < top) top = line;
            if (line >= top + height) top = line - height + 1;
            if (col < left) left = col;
            if (col >= left + width) left = col - width + 1;
        }
        scr.begin_update();
        for (int y = 0; y < height; ++y) {
            int i = top + y;
            // Lines past the end, or shorter than the horizontal scroll, show as blanks; resize
            // pads or cuts every row to exactly width.
            std::string t = i < static_cast<int>(lines.size()) && left < static_cast<int>(lines[i].size())
                                ? lines[i].substr(left)
                                : std::string();
            t.resize(width, ' ');
            scr.put(win.top + y, win.left, t, a);
        }
        scr.set_cursor(win.top + line - top, win.left + col - left);
        scr.end_update();
        int k = con.wait_key(-1);
        r.last_key = k;
        // Save keys are tested before the cancel and editing keys, so a key in both lists saves. A
        // read-only view reports saved as false and hands back the text as given.
        if (k == key::CtrlW || contains(o.save_keys, k)) {
            r.text = join_lines(lines);
            r.saved = !o.read_only;
            if (o.read_only) r.text = std::string(text);
            return r;
        }
        if (k == key::Esc || k == key::F10 || contains(o.cancel_keys, k)) {
            r.text = std::string(text);
            return r;
        }
        // A reference into lines: each branch below uses it before the vector grows or shrinks,
        // since an insert or erase could leave it naming another line.
        std::string& cur = lines[line];
        switch (k) {
            case key::Up: --line; break;
            case key::Down: if (line + 1 < static_cast<int>(lines.size())) ++line; else if (o.read_only) ++line; break;
            case key::PgUp: line -= height; break;
            case key::PgDn: line += height; break;
            case key::CtrlPgUp: line = 0; col = 0; break;
            case key::CtrlPgDn: line = static_cast<int>(lines.size()) - 1; break;
            case key::Left:
                if (col > 0) --col;
                else if (line > 0) col = static_cast<int>(lines[--line].size());
                break;
            case key::Right:
                if (col < static_cast<int>(cur.size())) ++col;
                else if (line + 1 < static_cast<int>(lines.size())) { ++line; col = 0; }
                break;
            case key::Home: col = 0; break;
            case key::End: col = static_cast<int>(cur.size()); break;
            case key::Ins: con.set_insert_mode(!con.insert_mode()); break;
            default:
                // In a read-only view only the movement keys above and Ins have an effect; every
                // other key is ignored.
                if (o.read_only) break;
                // Enter splits at the cursor: "abcdef" with col 2 becomes "ab" and a new line
                // "cdef", with the cursor at its start.
                if (k == key::Enter) {
                    std::string rest = cur.substr(col);
                    cur.erase(col);
                    lines.insert(lines.begin() + line + 1, rest);
                    ++line;
                    col = 0;
                } else if (k == key::Backspace) {
                    if (col > 0) cur.erase(--col, 1);
                    else if (line > 0) {
                        col = static_cast<int>(lines[line - 1].size());
                        lines[line - 1] += cur;
                        lines.erase(lines.begin() + line);
                        --line;
                    }
                } else if (k == key::Del) {
                    if (col < static_cast<int>(cur.size())) cur.erase(col, 1);
                    else if (line + 1 < static_cast<int>(lines.size())) {
                        cur += lines[line + 1];
                        lines.erase(lines.begin() + line + 1);
                    }
                } else if (k >= 32 && k <= 255) {
                    if (con.insert_mode() || col >= static_cast<int>(cur.size())) cur.insert(cur.begin() + col, static_cast<char>(k));
                    else cur[col] = static_cast<char>(k);
                    ++col;
                }
                break;
        }
    }
}

namespace {

// The message lines broken at blanks so that none is wider than `width`
// (a word longer than that is cut into pieces).
std::vector<std::string> wrapped(const std::vector<std::string>& lines, std::size_t width) {
    std::vector<std::string> out;
    for (std::string rest : lines) {
        while (rest.size() > width) {
            // Break at the last blank within width, or cut hard when there is none or it is at 0.
            // With width 10, "hello big world" breaks at 9 into "hello big" and "world", and the
            // leading blank of the rest is dropped.
            std::size_t cut = rest.rfind(' ', width);
            if (cut == std::string::npos || cut == 0) cut = width;
            out.push_back(rest.substr(0, cut));
            rest.erase(0, cut);
            while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
        }
        out.push_back(rest);
    }
    return out;
}

}  // namespace

int alert(const std::vector<std::string>& given, const std::vector<std::string>& choices, std::string_view colour) {
    // Wrapped to kCols - 6 so that, with the two columns of margin added below, every line still
    // fits the kCols - 4 inner limit.
    const std::vector<std::string> lines = wrapped(given, kCols - 6);
    auto& con = console();
    auto& scr = con.screen();
    Attr a = parse_colour(colour);
    // The highlight swaps foreground and background, each cut to its low three bits.
    Attr high = make_attr(bg_of(a) & 7, fg_of(a) & 7);
    std::vector<std::string> options = choices.empty() ? std::vector<std::string>{"Ok"} : choices;
    int buttons = 0;
    // Each button takes its text plus 4 columns: the blank on each side and two columns of gap
    // before the next; "Tak" and "Nie" need 14.
    for (const auto& c : options) buttons += static_cast<int>(c.size()) + 4;
    int inner = buttons;
    for (const auto& l : lines) inner = std::max(inner, static_cast<int>(l.size()));
    inner = std::min(inner + 2, kCols - 4);
    // The rows are the top border, the message lines, a blank row, the button row and the bottom
    // border, so 2 lines give height 6.
    int height = static_cast<int>(lines.size()) + 4;
    int top = (kRows - height) / 2, left = (kCols - inner - 2) / 2;
    Region box{top, left, top + height - 1, left + inner + 1};
    // The screen under the box and the cursor are saved so that both can be put back once a choice
    // ends the loop.
    auto saved = scr.save(box);
    auto cursor = std::make_pair(scr.cursor_row(), scr.cursor_col());
    int pick = 0;
    int result = 0;
    while (true) {
        scr.begin_update();
        scr.box(box, "┌─┐│┘─└│ "_mz, a);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& l = lines[i];
            scr.put(top + 1 + static_cast<int>(i), left + 1 + (inner - static_cast<int>(l.size())) / 2,
                    l.substr(0, inner), a);
        }
        int col = left + 1 + (inner - buttons) / 2;
        for (int i = 0; i < static_cast<int>(options.size()); ++i) {
            std::string b = " " + options[i] + " ";
            scr.put(top + height - 2, col + 1, b, i == pick ? high : a);
            col += static_cast<int>(b.size()) + 2;
        }
        scr.end_update();
        int k = con.wait_key(-1);
        int n = static_cast<int>(options.size());
        // Moves wrap around: with two choices, Left from the first goes to the second.
        if (k == key::Left || k == key::ShiftTab) pick = (pick + n - 1) % n;
        else if (k == key::Right || k == key::Tab) pick = (pick + 1) % n;
        else if (k == key::Enter) { result = pick + 1; break; }
        else if (k == key::Esc || k == key::F10) break;
        else if (k > 32 && k < 128) {
            bool found = false;
            for (int i = 0; i < n; ++i)
                if (!options[i].empty() && std::toupper(static_cast<unsigned char>(options[i][0])) == std::toupper(k)) {
                    result = i + 1;
                    found = true;
                    break;
                }
            if (found) break;
        }
    }
    scr.restore(box, saved);
    scr.set_cursor(cursor.first, cursor.second);
    con.refresh();
    return result;
}

}  // namespace torva::console
