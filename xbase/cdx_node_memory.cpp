#include "xbase/cdx_node_memory.h"

#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace torva::xbase {

namespace {

constexpr std::size_t kSmallChunk = std::size_t{64} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kAlign = 16;

// A run of huge pages: mapped with room to spare, cut to a 2 MiB boundary,
// and offered to the kernel for huge pages (which it may decline; the
// memory works the same either way). Null when nothing could be mapped.
void* map_huge(std::size_t bytes) {
    void* p = ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(p, aligned - start);
    const std::size_t tail = kHugePage - (aligned - start);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// Chunks of closed files' node memory kept for the next file's nodes, up
// to kKeptBytes: a report that opens the indexes of shop after shop, each
// for a few thousand nodes, takes the same memory again instead of giving
// it back to the system and faulting fresh pages in for the next shop. Only
// chunks of the two usual sizes are kept.
constexpr std::size_t kKeptBytes = std::size_t{16} << 20;

struct KeptChunk {
    void* base;
    bool mapped;
};

struct KeptChunks {
    std::mutex m;
    std::vector<KeptChunk> small, huge;  // kSmallChunk from operator new; kHugePage mapped
    std::size_t bytes = 0;
};

KeptChunks& kept() {
    static KeptChunks* k = new KeptChunks;  // never destroyed: nodes may go after static destruction
    return *k;
}

// A kept chunk of `bytes` (mapped or not, as kept), or null.
void* take_kept(std::size_t bytes, bool& mapped) {
    if (bytes != kSmallChunk && bytes != kHugePage) return nullptr;
    KeptChunks& k = kept();
    std::lock_guard<std::mutex> g(k.m);
    auto& list = bytes == kSmallChunk ? k.small : k.huge;
    if (list.empty()) return nullptr;
    const KeptChunk c = list.back();
    list.pop_back();
    k.bytes -= bytes;
    mapped = c.mapped;
    return c.base;
}

// Keeps a chunk for the next file; false when it is not of a kept size or
// the store is full (the caller frees it).
bool keep(void* base, std::size_t bytes, bool mapped) {
    if (!(bytes == kSmallChunk && !mapped) && !(bytes == kHugePage && mapped)) return false;
    KeptChunks& k = kept();
    std::lock_guard<std::mutex> g(k.m);
    if (k.bytes + bytes > kKeptBytes) return false;
    (bytes == kSmallChunk ? k.small : k.huge).push_back({base, mapped});
    k.bytes += bytes;
    return true;
}

}  // namespace

// Classes 0..7 are 16..128 bytes in steps of 16; above, four steps to each
// doubling: 160, 192, 224, 256, 320, ... 65,536.
std::size_t CdxNodeMemory::class_of(std::size_t bytes) {
    if (bytes <= 128) return bytes == 0 ? 0 : (bytes - 1) / 16;
    const std::size_t b = static_cast<std::size_t>(std::bit_width(bytes - 1));  // 2^(b-1) < bytes <= 2^b
    const std::size_t step = std::size_t{1} << (b - 3);
    const std::size_t k = (bytes - (std::size_t{1} << (b - 1)) + step - 1) / step;  // 1..4
    const std::size_t c = 8 + (b - 8) * 4 + (k - 1);
    return c < kClasses ? c : kClasses;
}

std::size_t CdxNodeMemory::class_bytes(std::size_t c) {
    if (c < 8) return (c + 1) * 16;
    const std::size_t b = 8 + (c - 8) / 4, k = (c - 8) % 4 + 1;
    return (std::size_t{1} << (b - 1)) + k * (std::size_t{1} << (b - 3));
}

CdxNodeMemory::~CdxNodeMemory() {
    for (const Chunk& c : chunks_) {
        if (keep(c.base, c.bytes, c.mapped))
            continue;
        if (c.mapped)
            ::munmap(c.base, c.bytes);
        else
            ::operator delete(c.base);
    }
}

void CdxNodeMemory::new_chunk(std::size_t at_least) {
    // Small chunks until the nodes have used the first huge page's worth.
    const bool huge = reserved_ >= kHugePage;
    std::size_t bytes = huge ? kHugePage : kSmallChunk;
    while (bytes < at_least) bytes *= 2;
    bool mapped = false;
    void* p = take_kept(bytes, mapped);
    if (!p && huge) {
        p = map_huge(bytes);
        mapped = p != nullptr;
    }
    if (!p) p = ::operator new(bytes);
    chunks_.push_back({p, bytes, mapped});
    next_ = static_cast<char*>(p);
    end_ = next_ + bytes;
    reserved_ += bytes;
}

void* CdxNodeMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
    const std::size_t c = class_of(bytes);
    if (c == kClasses || alignment > kAlign) {
        reserved_ += bytes;
        return ::operator new(bytes, std::align_val_t{std::max(alignment, kAlign)});
    }
    if (Free* f = free_[c]) {
        free_[c] = f->next;
        return f;
    }
    const std::size_t size = class_bytes(c);
    if (static_cast<std::size_t>(end_ - next_) < size) new_chunk(size);
    void* p = next_;
    next_ += size;
    return p;
}

void CdxNodeMemory::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
    const std::size_t c = class_of(bytes);
    if (c == kClasses || alignment > kAlign) {
        reserved_ -= bytes;
        ::operator delete(p, std::align_val_t{std::max(alignment, kAlign)});
        return;
    }
    Free* f = static_cast<Free*>(p);
    f->next = free_[c];
    free_[c] = f;
}

}  // namespace torva::xbase
