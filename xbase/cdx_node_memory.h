// The memory of the nodes one index file holds decoded.
//
// A table of a million records keeps some 100,000 nodes in memory, each a
// few blocks (the node, its keys, its record numbers), and every insert or
// seek walks four to six of them in no particular order. Taken from malloc,
// each new block touches a page the process has never used (a fault into
// the kernel) and each step of a descent a different 4 KiB page (a TLB
// miss). Here the blocks come from 2 MiB chunks that the kernel is asked to
// back with huge pages, once the file's nodes have used the first 2 MiB
// (a small index stays in small chunks); a freed block is kept in a list of
// its size class and given to the next block of that class. The chunks of a
// memory that goes (its file closed) are kept for the next file's, a few
// MiB of them, and the rest go back to the system.
#pragma once

#include <array>
#include <cstddef>
#include <memory_resource>
#include <vector>

namespace torva::xbase {

class CdxNodeMemory final : public std::pmr::memory_resource {
public:
    CdxNodeMemory() = default;
    ~CdxNodeMemory() override;
    CdxNodeMemory(const CdxNodeMemory&) = delete;
    CdxNodeMemory& operator=(const CdxNodeMemory&) = delete;

    // Bytes taken from the system so far (chunks, and blocks too large for a class).
    std::size_t reserved() const { return reserved_; }

    // The size class of a block of `bytes` (a multiple of 16, at most a
    // quarter above the request), and the bytes of a class; kClasses for a
    // block larger than the largest class.
    static std::size_t class_of(std::size_t bytes);
    static std::size_t class_bytes(std::size_t c);
    static constexpr std::size_t kClasses = 44;  // 16 bytes .. 64 KiB

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    void new_chunk(std::size_t at_least);

    struct Free {
        Free* next;
    };
    struct Chunk {
        void* base;
        std::size_t bytes;
        bool mapped;  // from mmap (else operator new)
    };
    std::array<Free*, kClasses> free_{};
    std::vector<Chunk> chunks_;
    char* next_ = nullptr;  // unused room of the newest chunk
    char* end_ = nullptr;
    std::size_t reserved_ = 0;
};

}  // namespace torva::xbase
