// Rows that a browser walks: an array of texts, or a table in its index
// order (the adapter over a work area lives with the table access routines).
// The browser only moves relative to the current row and reads it, so a
// window over a million records costs a window's worth of rows per key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torva::console {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual bool empty() = 0;
    virtual void go_top() = 0;
    virtual void go_bottom() = 0;
    // Moves by n rows (back when negative), stopping at either end; returns
    // the rows actually moved (signed).
    virtual std::int64_t skip(std::int64_t n) = 0;
    virtual std::string row() = 0;          // the current row's text (Mazovia)
    virtual std::int64_t position() = 0;    // 1-based: the index, or the record number
    virtual std::int64_t count() = 0;       // rows (records) in all
    // Moves to a position as position() gives it; false when there is none.
    virtual bool go_to(std::int64_t position) = 0;
};

// Rows of an array; position is the 1-based index.
class ArrayRows final : public RowSource {
public:
    explicit ArrayRows(const std::vector<std::string>& rows, std::int64_t start = 1)
        : rows_(rows), at_(start < 1 ? 0 : start - 1) { clamp(); }
    bool empty() override { return rows_.empty(); }
    void go_top() override { at_ = 0; }
    void go_bottom() override { at_ = rows_.empty() ? 0 : static_cast<std::int64_t>(rows_.size()) - 1; }
    std::int64_t skip(std::int64_t n) override {
        std::int64_t before = at_;
        at_ += n;
        clamp();
        return at_ - before;
    }
    // The array may shrink under the browser (a user function deletes a row).
    std::string row() override {
        clamp();
        return rows_.empty() ? std::string() : rows_[at_];
    }
    std::int64_t position() override {
        clamp();
        return rows_.empty() ? 0 : at_ + 1;
    }
    std::int64_t count() override { return static_cast<std::int64_t>(rows_.size()); }
    bool go_to(std::int64_t p) override {
        if (p < 1 || p > count()) return false;
        at_ = p - 1;
        return true;
    }
    std::int64_t index() const { return at_; }

private:
    void clamp() {
        std::int64_t n = static_cast<std::int64_t>(rows_.size());
        if (at_ >= n) at_ = n - 1;
        if (at_ < 0) at_ = 0;
    }
    const std::vector<std::string>& rows_;
    std::int64_t at_;
};

// A window of rows over a source: the current row and its place in the
// window, moved by keys, read out for drawing.
class RowWindow {
public:
    RowWindow(RowSource& source, int height) : src_(source), height_(height < 1 ? 1 : height) {}
    int height() const { return height_; }
    int row_in_window() const { return row_; }
    void set_row_in_window(int r) { row_ = r < 0 ? 0 : (r >= height_ ? height_ - 1 : r); }

    // Movements return false when the source was already at that end.
    bool up();
    bool down();
    bool page_up();
    bool page_down();
    void home();
    void end();
    // After the source was moved directly: keep the row in the window valid.
    void settle();
    // The texts of the window's rows (fewer at the end) and the current row's place.
    std::vector<std::string> rows(int* current = nullptr);

private:
    RowSource& src_;
    int height_;
    int row_ = 0;
};

}  // namespace torva::console
