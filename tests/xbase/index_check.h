// Whether a table's production index holds what its records give: every
// tag read entry by entry and set against a fresh reindex of a copy of the
// same files.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xbase/cdx_file.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

namespace torva::xbase::testing {

// The entries (key bytes, record number) of each tag, in the tag's order.
using TagEntries = std::map<std::string, std::vector<std::pair<std::string, std::uint32_t>>>;

inline TagEntries tag_entries(const std::filesystem::path& dbf, const std::filesystem::path& cdx) {
    WorkAreas areas;
    areas.use(dbf, {.shared = true, .read_only = true, .open_index = false});
    CdxOpenOptions o;
    o.read_only = true;
    o.key_type_of = [&](const CdxTagSpec& spec) {
        switch (areas.compile(spec.key_expr).result_type()) {
            case ValueType::Numeric: return KeyType::Numeric;
            case ValueType::Date: return KeyType::Date;
            case ValueType::Logical: return KeyType::Logical;
            case ValueType::Char: break;
        }
        return KeyType::Character;
    };
    auto file = CdxFile::open(cdx.string(), o);
    TagEntries out;
    for (const CdxTagSpec& spec : file->tags()) {
        auto& list = out[spec.name];
        CdxCursor c(file->tag(spec.name));
        for (bool on = c.first(); on; on = c.next()) list.emplace_back(c.key(), c.recno());
    }
    return out;
}

// "" when every tag of the table's production index equals a fresh reindex
// of the table's records; otherwise the first tag that differs and how.
inline std::string index_against_reindex(const std::filesystem::path& dbf) {
    static std::atomic<int> n{0};
    const std::filesystem::path cdx = std::filesystem::path(dbf).replace_extension(".CDX");
    const std::filesystem::path copy_dir = std::filesystem::temp_directory_path() /
                                           ("torva_reindex_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(copy_dir);
    const std::filesystem::path copy = copy_dir / dbf.filename();
    std::filesystem::copy_file(dbf, copy);
    std::filesystem::copy_file(cdx, std::filesystem::path(copy).replace_extension(".CDX"));
    {
        auto t = Table::open(copy, {.shared = false}).table;
        t->reindex();
        t->close();
    }
    const TagEntries have = tag_entries(dbf, cdx);
    const TagEntries want = tag_entries(copy, std::filesystem::path(copy).replace_extension(".CDX"));
    std::filesystem::remove_all(copy_dir);
    for (const auto& [tag, entries] : want) {
        auto it = have.find(tag);
        if (it == have.end()) return tag + ": missing";
        if (it->second == entries) continue;
        std::string why = tag + ": " + std::to_string(it->second.size()) + " entries, a reindex gives " +
                          std::to_string(entries.size());
        for (std::size_t i = 0; i < std::min(entries.size(), it->second.size()); ++i)
            if (entries[i] != it->second[i]) {
                why += "; first difference at entry " + std::to_string(i) + ": record " +
                       std::to_string(it->second[i].second) + " where a reindex has record " +
                       std::to_string(entries[i].second);
                break;
            }
        return why;
    }
    return {};
}

}  // namespace torva::xbase::testing
