// Bulk build of one tag from an unsorted stream of (key, record number).
//
//     CdxTagBuilder b(tag, options);
//     for each record: b.add(key, recno);
//     b.finish();
//
// The keys are sorted in memory while they fit options.memory_limit, else in
// sorted runs in temporary files merged at the end; the leaves and interior
// levels are then written bottom-up in one pass. finish() replaces the tag's
// contents: the old tree stays whole until the new one is written, then its
// pages are freed. A UNIQUE tag keeps the lowest record number of each key.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "xbase/cdx_file.h"

namespace torva::xbase {

class CdxTagBuilder {
public:
    explicit CdxTagBuilder(CdxTag& tag, CdxBuildOptions options = {});
    ~CdxTagBuilder();
    CdxTagBuilder(const CdxTagBuilder&) = delete;
    CdxTagBuilder& operator=(const CdxTagBuilder&) = delete;

    void add(std::string_view key, std::uint32_t recno);
    std::uint64_t added() const;
    // Sorts, writes the new tree and frees the old one.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace torva::xbase
