// The write watch: one hook of this process that hears of every write into
// a table or index file before it is made, with the descriptor and the byte
// range (a truncation is a write of everything from the new size on). The
// unit-of-work journal (core/unit_of_work.h) sets it to keep the bytes a
// unit is about to overwrite. Without a hook a write costs one load more.
// A second hook hears of every such descriptor just before it is closed, so
// that the first may keep what it learnt of a descriptor until then; a third
// of every write, truncation or flush of one that failed.
#pragma once

#include <atomic>
#include <cstdint>

namespace torva::sys {

// `length` kWriteToEnd: everything from `offset` on (a truncation to it).
inline constexpr std::uint64_t kWriteToEnd = ~std::uint64_t(0);

using WriteWatch = void (*)(int fd, std::uint64_t offset, std::uint64_t length);

using CloseWatch = void (*)(int fd);

using FailWatch = void (*)(int fd, int error);

namespace detail {
inline std::atomic<WriteWatch> g_write_watch{nullptr};
inline std::atomic<CloseWatch> g_close_watch{nullptr};
inline std::atomic<FailWatch> g_fail_watch{nullptr};
}

// Sets the hook (nullptr: none); returns the one before.
inline WriteWatch set_write_watch(WriteWatch w) { return detail::g_write_watch.exchange(w); }

// Called by every writer of table and index files just before it writes
// [offset, offset + length) of `fd`, through a system call or a mapping.
inline void before_write(int fd, std::uint64_t offset, std::uint64_t length) {
    if (WriteWatch w = detail::g_write_watch.load(std::memory_order_relaxed)) w(fd, offset, length);
}

// Sets the close hook (nullptr: none); returns the one before.
inline CloseWatch set_close_watch(CloseWatch w) { return detail::g_close_watch.exchange(w); }

// Called by every owner of a descriptor that before_write may have heard of
// (sys::File, the index file) just before it closes it.
inline void before_close(int fd) {
    if (CloseWatch w = detail::g_close_watch.load(std::memory_order_relaxed)) w(fd);
}

// Sets the failure hook (nullptr: none); returns the one before.
inline FailWatch set_fail_watch(FailWatch w) { return detail::g_fail_watch.exchange(w); }

// Called by the writers of table and index files when a write, truncation
// or flush of `fd` failed (a full disk, an I/O error), before they throw.
inline void write_failed(int fd, int error) {
    if (FailWatch w = detail::g_fail_watch.load(std::memory_order_relaxed)) w(fd, error);
}

}  // namespace torva::sys
