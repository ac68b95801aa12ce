// The rows of a table for the browsers: the table's current order, one row
// text per record made by the screen's row routine from the current record.
#pragma once

#include <functional>
#include <string>

#include "console/rows.h"
#include "xbase/table.h"

namespace torva::core {

class TableRows final : public console::RowSource {
public:
    using RowText = std::function<std::string(const xbase::Table&)>;
    TableRows(xbase::Table& table, RowText row_text) : table_(table), row_text_(std::move(row_text)) {}

    bool empty() override;
    void go_top() override { table_.go_top(); }
    void go_bottom() override { table_.go_bottom(); }
    std::int64_t skip(std::int64_t n) override;
    std::string row() override { return table_.eof() ? std::string() : row_text_(table_); }
    std::int64_t position() override { return table_.eof() ? 0 : table_.recno(); }
    std::int64_t count() override { return table_.record_count(); }
    bool go_to(std::int64_t record) override;

private:
    xbase::Table& table_;
    RowText row_text_;
};

}  // namespace torva::core
