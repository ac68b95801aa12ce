// The screen: 25 rows of 80 cells, each a Mazovia byte and an attribute.
//
// Everything draws into a Screen; a back end shows it. Coordinates are
// rows 0..24 and columns 0..79; drawing outside is clipped.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/colour.h"

namespace torva::console {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
    unsigned char ch = ' ';
    Attr attr = kDefaultAttr;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// An inclusive rectangle of cells.
struct Region {
    int top = 0, left = 0, bottom = kRows - 1, right = kCols - 1;
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
    bool empty() const { return bottom < top || right < left; }
    friend bool operator==(const Region&, const Region&) = default;
};

enum class CursorShape { Hidden, Normal, Insert, Block };

// A frame string lists the box characters: top-left, top, top-right, right,
// bottom-right, bottom, bottom-left, left, and an optional ninth fill
// character (without it the inside is left as it is).
class Screen {
public:
    Screen();

    Cell at(int row, int col) const;
    void set(int row, int col, Cell c);

    // Writes Mazovia text from (row, col), clipped at the right edge.
    void put(int row, int col, std::string_view text, Attr attr);
    void put_char(int row, int col, unsigned char ch, Attr attr);
    void fill(Region r, unsigned char ch, Attr attr);
    void colour(Region r, Attr attr);  // the attribute only, characters stay
    void box(Region r, std::string_view frame, Attr attr);

    // The cells of a region, row by row; restore puts them back.
    std::vector<Cell> save(Region r) const;
    void restore(Region r, const std::vector<Cell>& cells);

    // A row as Mazovia bytes / as UTF-8 screen glyphs (box drawing, arrows).
    std::string row_text(int row) const;
    std::string row_utf8(int row) const;
    // A piece of a row as Mazovia bytes.
    std::string text_at(int row, int col, int length) const;

    int cursor_row() const { return cursor_row_; }
    int cursor_col() const { return cursor_col_; }
    CursorShape cursor_shape() const { return cursor_shape_; }
    void set_cursor(int row, int col) { cursor_row_ = row; cursor_col_ = col; }
    void set_cursor_shape(CursorShape s) { cursor_shape_ = s; }

    // Batched updates: while the depth is above 0 the back end is not shown
    // the screen; begin/end pairs nest.
    void begin_update() { ++depth_; }
    void end_update() { if (depth_ > 0) --depth_; }
    int update_depth() const { return depth_; }

    friend bool operator==(const Screen& a, const Screen& b) { return a.cells_ == b.cells_; }

private:
    static Region clip(Region r);
    std::array<Cell, kRows * kCols> cells_;
    int cursor_row_ = 0, cursor_col_ = 0;
    CursorShape cursor_shape_ = CursorShape::Normal;
    int depth_ = 0;
};

}  // namespace torva::console
