/*
 * Moves a window over a row source: the source holds the current row, and row_ holds its place in
 * the window. Each move uses the count skip() actually moved, so near either end the place shifts
 * by less.
 */
#include "console/rows.h"

namespace torva::console {

bool RowWindow::up() {
    if (src_.skip(-1) == 0) return false;
    if (row_ > 0) --row_;
    return true;
}

bool RowWindow::down() {
    if (src_.skip(1) == 0) return false;
    if (row_ < height_ - 1) ++row_;
    return true;
}

bool RowWindow::page_up() {
    std::int64_t moved = -src_.skip(-height_);
    if (moved == 0) return false;
    // A short move means the top was reached: height 10, row 5 and 3 moved give row 2.
    if (moved < height_) row_ = static_cast<int>(row_ - moved < 0 ? 0 : row_ - moved);
    return true;
}

bool RowWindow::page_down() {
    std::int64_t moved = src_.skip(height_);
    if (moved == 0) return false;
    if (moved < height_) row_ = static_cast<int>(row_ + moved > height_ - 1 ? height_ - 1 : row_ + moved);
    return true;
}

void RowWindow::home() {
    src_.go_top();
    row_ = 0;
}

void RowWindow::end() {
    src_.go_bottom();
    row_ = height_ - 1;
    settle();
}

void RowWindow::settle() {
    // The window may not start above the first row.
    std::int64_t back = -src_.skip(-row_);
    // With row_ 7 and only 4 rows above, skip(-7) moves 4, skip(4) returns, and row_ becomes 4.
    src_.skip(back);
    row_ = static_cast<int>(back);
}

std::vector<std::string> RowWindow::rows(int* current) {
    std::vector<std::string> out;
    if (src_.empty()) {
        if (current) *current = -1;
        return out;
    }
    settle();
    src_.skip(-row_);
    out.push_back(src_.row());
    int read = 0;
    while (static_cast<int>(out.size()) < height_ && src_.skip(1) == 1) {
        ++read;
        out.push_back(src_.row());
    }
    // Returns from the last row read to the current one: row_ 2 with 5 read gives skip(-3).
    src_.skip(row_ - read);
    if (current) *current = row_;
    return out;
}

}  // namespace torva::console
