// Inside the table: the tags it keeps and how their keys are made from a
// record's bytes. Not for callers of the table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/cdx_file.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace torva::xbase {

struct TableOrder {
    CdxFile* bag = nullptr;
    CdxTag* tag = nullptr;
    Expression key;
    std::optional<Expression> condition;
    bool temporary = false;
    std::string scratch;
    // The fields the key and the condition read (0-based), when known: a
    // write that changes none of them (nor the delete flag) leaves the key.
    std::optional<std::vector<int>> fields;
    // A record's write: the keys it had and has, and whether it was and is
    // in the order; `pending` when the tag must change. Kept here so that
    // the buffers serve record after record.
    struct Change {
        std::string old_key, new_key;
        bool was = false, is = false, pending = false;
    } change;
};

// Compiles key and condition expressions over a table's own fields (plain,
// or with the table's name as alias) and evaluates them on record bytes.
class TableKeys {
 public:
    explicit TableKeys(const Table& table);
    ~TableKeys();

    Expression compile(std::string_view text) const;
    // The same, adding the numbers of the fields it reads to `fields`.
    Expression compile(std::string_view text, std::vector<int>& fields) const;
    // The key of the record bytes for the order, as the index stores it.
    void key(TableOrder& order, std::string_view record, std::uint32_t recno, std::string& out) const;
    // True when the record belongs in the order (its FOR condition holds).
    bool included(TableOrder& order, std::string_view record, std::uint32_t recno) const;
    // The key type and length a key expression gives on a blank record.
    void key_shape(const Expression& key, KeyType& type, std::uint16_t& length) const;

 private:
    class Resolver;
    class Access;
    const Table& table_;
    std::unique_ptr<Resolver> resolver_;
    std::unique_ptr<Access> access_;
};

}  // namespace torva::xbase
