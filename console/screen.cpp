/*
 * Keeps the 80x25 grid in one flat array indexed row * kCols + col, and draws into it. Each write
 * either checks its cell against the bounds or clips its region first, so callers may pass
 * coordinates partly or wholly off the screen. A read outside the grid gives a default Cell.
 */
#include "console/screen.h"

#include <algorithm>

#include "sys/mazovia.h"

namespace torva::console {

Screen::Screen() { cells_.fill(Cell{}); }

// Clamps each edge to the grid. A region wholly outside stays empty after this: top 30 leaves
// bottom clamped to 24, below top, so the loops over it never run.
Region Screen::clip(Region r) {
    r.top = std::max(r.top, 0);
    r.left = std::max(r.left, 0);
    r.bottom = std::min(r.bottom, kRows - 1);
    r.right = std::min(r.right, kCols - 1);
    return r;
}

Cell Screen::at(int row, int col) const {
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) return Cell{};
    return cells_[row * kCols + col];
}

void Screen::set(int row, int col, Cell c) {
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
    cells_[row * kCols + col] = c;
}

void Screen::put_char(int row, int col, unsigned char ch, Attr attr) { set(row, col, Cell{ch, attr}); }

// Cells left of column 0 are skipped but still use up characters: "abcde" at column -3 writes "de"
// at columns 0 and 1.
void Screen::put(int row, int col, std::string_view text, Attr attr) {
    if (row < 0 || row >= kRows) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int c = col + static_cast<int>(i);
        if (c >= kCols) break;
        if (c >= 0) cells_[row * kCols + c] = Cell{static_cast<unsigned char>(text[i]), attr};
    }
}

void Screen::fill(Region r, unsigned char ch, Attr attr) {
    r = clip(r);
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) cells_[y * kCols + x] = Cell{ch, attr};
}

void Screen::colour(Region r, Attr attr) {
    r = clip(r);
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) cells_[y * kCols + x].attr = attr;
}

// The edges are drawn before the corners so the corners win. In a one-row region the bottom
// characters overwrite the top ones. Frame characters past the string's end become spaces.
void Screen::box(Region r, std::string_view frame, Attr attr) {
    if (r.empty()) return;
    auto f = [&](std::size_t i) -> unsigned char { return i < frame.size() ? frame[i] : ' '; };
    // The inside is filled only for a region of at least 3x3 and a ninth frame character.
    if (frame.size() >= 9 && r.height() > 2 && r.width() > 2)
        fill(Region{r.top + 1, r.left + 1, r.bottom - 1, r.right - 1}, f(8), attr);
    for (int x = r.left + 1; x < r.right; ++x) {
        put_char(r.top, x, f(1), attr);
        put_char(r.bottom, x, f(5), attr);
    }
    for (int y = r.top + 1; y < r.bottom; ++y) {
        put_char(y, r.left, f(7), attr);
        put_char(y, r.right, f(3), attr);
    }
    put_char(r.top, r.left, f(0), attr);
    put_char(r.top, r.right, f(2), attr);
    put_char(r.bottom, r.right, f(4), attr);
    put_char(r.bottom, r.left, f(6), attr);
}

// Off-screen cells are saved as default cells through at(), so the vector always holds
// height*width entries.
std::vector<Cell> Screen::save(Region r) const {
    std::vector<Cell> out;
    if (r.empty()) return out;
    out.reserve(static_cast<std::size_t>(r.height()) * r.width());
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) out.push_back(at(y, x));
    return out;
}

void Screen::restore(Region r, const std::vector<Cell>& cells) {
    std::size_t i = 0;
    // Uses set(), so off-screen cells are skipped but still use up their entry. That keeps the
    // rest in step with save().
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            if (i >= cells.size()) return;
            set(y, x, cells[i++]);
        }
}

std::string Screen::row_text(int row) const { return text_at(row, 0, kCols); }

std::string Screen::text_at(int row, int col, int length) const {
    std::string s;
    for (int x = col; x < col + length && x < kCols; ++x) s += static_cast<char>(at(row, x).ch);
    return s;
}

// Each Mazovia byte becomes its Unicode glyph, and then one to several UTF-8 bytes.
std::string Screen::row_utf8(int row) const {
    std::string s;
    for (int x = 0; x < kCols; ++x) text::append_utf8(s, text::mazovia_glyph(at(row, x).ch));
    return s;
}

}  // namespace torva::console
