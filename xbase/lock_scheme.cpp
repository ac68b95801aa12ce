/*
 * Maps a lock scheme to the byte ranges locked for one record, the whole file, appends and an
 * index, with the run's scheme held in one atomic. TableLockLayout answers from the scheme it
 * carries, so a layout keeps the scheme it was built with.
 */
#include "xbase/lock_scheme.h"

#include <atomic>

namespace torva::xbase {

namespace {

std::atomic<LockScheme> g_scheme{LockScheme::Vfp};

// VFP, table with a production index: everything counts down from here.
constexpr std::uint64_t kVfpIndexedBase = 0x7FFFFFFE;
constexpr std::uint64_t kVfpIndexedFileLength = 0x07FFFFFF;
// VFP, table without one: records are locked at their own offset above this.
constexpr std::uint64_t kVfpPlainBase = 0x40000000;
constexpr std::uint64_t kVfpPlainFileLength = 0x3FFFFFFD;
// Clipper and COMIX.
constexpr std::uint64_t kClipperBase = 1000000000;
constexpr std::uint64_t kClipperFileLength = 1000000000;
constexpr std::uint64_t kComixPool = 0xFFFEFFFF;
constexpr std::uint64_t kComixPoolSize = 0x10000;

}  // namespace

LockScheme lock_scheme() { return g_scheme.load(std::memory_order_relaxed); }
void set_lock_scheme(LockScheme scheme) { g_scheme.store(scheme, std::memory_order_relaxed); }

LockRange TableLockLayout::record(std::uint32_t recno) const {
    if (scheme == LockScheme::Vfp) {
        // Record bytes count down from the base: record 1 locks 0x7FFFFFFD and record 5 locks
        // 0x7FFFFFF9.
        if (has_production_index) return {kVfpIndexedBase - recno, 1};
        return {kVfpPlainBase + header_length + std::uint64_t(recno - 1) * record_length, 1};
    }
    return {kClipperBase + recno, 1};
}

LockRange TableLockLayout::file() const {
    if (scheme == LockScheme::Vfp) {
        // This covers the bytes up to the base minus one, which is every record byte of records
        // 1..kVfpIndexedFileLength but not the append byte at the base itself.
        if (has_production_index) return {kVfpIndexedBase - kVfpIndexedFileLength, kVfpIndexedFileLength};
        return {kVfpPlainBase + 1, kVfpPlainFileLength};
    }
    return {kClipperBase + 1, kClipperFileLength};
}

LockRange TableLockLayout::append() const {
    if (scheme == LockScheme::Vfp) return {has_production_index ? kVfpIndexedBase : kVfpPlainBase, 1};
    return {kClipperBase, 1};
}

LockRange lock_range_of_index(LockScheme scheme, bool writer, std::uint32_t reader_slot) {
    switch (scheme) {
        case LockScheme::Vfp: return {kVfpIndexedBase, 1};
        case LockScheme::Clipper: return {kClipperBase, 1};
        case LockScheme::Comix:
            // A writer takes the pool byte and all 65536 reader bytes, so it conflicts with every
            // reader; a reader's slot wraps, e.g. slot 65537 takes kComixPool + 2.
            if (writer) return {kComixPool, kComixPoolSize + 1};
            return {kComixPool + 1 + (reader_slot % kComixPoolSize), 1};
    }
    return {kVfpIndexedBase, 1};
}

}  // namespace torva::xbase
