// Change counters shared by the processes of this machine that work for one
// group of accounts (the stations of a tree run as accounts of one group):
// a table of 64-bit counters in a file of the machine (under /run/lock or
// /dev/shm), mapped into each
// process, so that reading a counter costs no system call. A counter is
// found by a key (many keys share the table: two keys may share a counter,
// which only makes a change of one look like a change of the other).
//
// The file belongs to the group and is closed to others; one that is not
// (made by someone else, or of the wrong kind) is not used, and neither is
// anything when no such place can be had: of_group() then gives nullptr and
// the caller looks at the files instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace torva::sys {

class SharedCounters {
public:
    static constexpr std::size_t kCounters = 8192;

    // The counters of the group `gid`, mapped once per process; nullptr
    // when they cannot be had.
    static SharedCounters* of_group(gid_t gid);

    // The counter of `key`, shared with other processes: read and move it
    // through std::atomic_ref only.
    std::uint64_t* counter(std::uint64_t key) const { return &base_[mix(key) % kCounters]; }

    // Where the counters' files are made, for tests: nullopt the machine's
    // place, an empty path nowhere (none can be had). Counters handed out
    // before stay valid.
    static void set_directory(std::optional<std::filesystem::path> directory);

private:
    explicit SharedCounters(std::uint64_t* base) : base_(base) {}
    static std::uint64_t mix(std::uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return k;
    }
    std::uint64_t* base_;
};

}  // namespace torva::sys
