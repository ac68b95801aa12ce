// Whether a table's index file holds what a fresh reindex of the table
// gives: every tag walked key by key against the same tag rebuilt on a copy.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/key_functions.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

namespace torva::store::testing {

// Each order of an open table as (record, key) pairs in its order.
inline std::vector<std::pair<std::string, std::vector<std::pair<std::uint32_t, std::string>>>> walk_orders(
    xbase::Table& t) {
    std::vector<std::pair<std::string, std::vector<std::pair<std::uint32_t, std::string>>>> out;
    t.set_hide_deleted(false);
    const auto orders = t.orders();
    for (std::size_t i = 0; i < orders.size(); ++i) {
        t.set_order(static_cast<int>(i + 1));
        std::vector<std::pair<std::uint32_t, std::string>> keys;
        for (t.go_top(); !t.eof(); t.skip()) keys.emplace_back(t.recno(), t.current_key());
        out.emplace_back(orders[i].name, std::move(keys));
    }
    return out;
}

// The tags of `dbf`'s production index that differ from a fresh reindex
// ("KOD: 0 keys, fresh 300"); "no index" when the table opens without one.
inline std::vector<std::string> stale_tags(const std::filesystem::path& dbf) {
    core::zarejestruj_funkcje_kluczy();  // the system's own key functions
    std::vector<std::string> stale;
    xbase::Table::Opened opened;
    try {
        opened = xbase::Table::open(dbf, {.shared = true, .read_only = true, .open_index = true});
    } catch (const xbase::TableError&) {
        return {"no index"};
    }
    if (opened.status != sys::OpenStatus::Ok) return {"cannot be opened"};
    if (!opened.table->has_production_index()) return {"no index"};
    const auto as_is = walk_orders(*opened.table);
    opened.table->close();

    static std::atomic<int> n{0};
    const std::filesystem::path copy = std::filesystem::path(::testing::TempDir()) /
                                       ("reindex_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(copy);
    std::filesystem::path cdx = dbf;
    cdx.replace_extension(".CDX");
    std::filesystem::copy_file(dbf, copy / "T.DBF");
    std::filesystem::copy_file(cdx, copy / "T.CDX");
    {
        auto fresh = xbase::Table::open(copy / "T.DBF", {.shared = false, .open_index = true});
        fresh.table->reindex();
        const auto rebuilt = walk_orders(*fresh.table);
        if (rebuilt.size() != as_is.size()) stale.push_back("tag count");
        for (std::size_t i = 0; i < rebuilt.size() && i < as_is.size(); ++i)
            if (rebuilt[i] != as_is[i])
                stale.push_back(as_is[i].first + ": " + std::to_string(as_is[i].second.size()) + " keys, fresh " +
                                std::to_string(rebuilt[i].second.size()));
    }
    std::filesystem::remove_all(copy);
    return stale;
}

}  // namespace torva::store::testing
