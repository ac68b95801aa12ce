/*
 * Answers a browser's row requests by moving the table's own cursor, which is the only state it
 * keeps.
 */
#include "core/table_rows.h"

namespace torva::core {

// Eof alone may mean past the end: only a go_top that still lands on eof proves the table empty.
bool TableRows::empty() {
    if (!table_.eof()) return false;
    table_.go_top();
    return table_.eof();
}

std::int64_t TableRows::skip(std::int64_t n) {
    if (table_.eof()) {
        table_.go_bottom();
        if (table_.eof()) return 0;
    }
    std::int64_t moved = 0;
    int step = n < 0 ? -1 : 1;
    // Moves one step at a time so that either end is caught: skip(5) from two records above the
    // last returns 2 and stays on the last.
    for (std::int64_t i = 0; i != n; i += step) {
        std::uint32_t before = table_.recno();
        table_.skip(step);
        if (table_.eof()) {  // past the last record: back onto it
            table_.go(before);
            break;
        }
        if (table_.bof()) {  // before the first: the table stays on it
            if (table_.recno() != before) table_.go(before);
            break;
        }
        moved += step;
    }
    return moved;
}

bool TableRows::go_to(std::int64_t record) {
    if (record < 1 || record > static_cast<std::int64_t>(table_.record_count())) return false;
    table_.go(static_cast<std::uint32_t>(record));
    if (table_.eof()) return false;
    return true;
}

}  // namespace torva::core
