#include "xbase/cdx_file.h"
#include "xbase/cdx_tag.h"
#include "xbase/table.h"
#include "xbase/table_keys.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace torva::xbase {

namespace {

// Entries read under one read lock of the index: another process's writes
// wait at most that long.
constexpr std::size_t kScanStretch = 4000;

}  // namespace

bool Table::scan_keys(std::string_view tag, std::string_view from, std::string_view to,
                      const std::function<void(std::string_view key, std::uint32_t recno)>& entry) {
    std::string want(tag);
    std::transform(want.begin(), want.end(), want.begin(), [](unsigned char c) { return std::toupper(c); });
    const auto it = std::find_if(orders_.begin(), orders_.end(), [&](const auto& o) { return o->tag->name() == want; });
    if (it == orders_.end()) return false;
    write_back();
    look();
    // The bounds copied: they may lie in this table's record.
    const std::string lo(from), hi(to);
    CdxCursor c(*(*it)->tag);
    std::optional<CdxFile::ReadBatch> stretch;
    std::size_t n = 0;
    stretch.emplace(*(*it)->bag);
    for (c.seek(lo, true); c.positioned(); c.next()) {
        const std::string& key = c.key();
        if (!hi.empty() && key.compare(0, hi.size(), hi) > 0) break;
        entry(key, c.recno());
        if (++n % kScanStretch == 0) {
            stretch.reset();
            stretch.emplace(*(*it)->bag);
        }
    }
    return true;
}

}  // namespace torva::xbase
