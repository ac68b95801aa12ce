// One node of a CDX tree in memory, and its 512-byte page form.
//
// A node holds its entries decoded: keys at full key length, one after the
// other in `keys`, with their record numbers (and, in an interior node, the
// child pages). Leaf pages are packed and unpacked here; the layout is in
// cdx_format.h.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/cdx_format.h"
#include "xbase/cdx_node_memory.h"

namespace torva::xbase {

// A page that does not follow the format. The message says what is wrong;
// the caller adds the file, tag and page offset.
class CdxPageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CdxLeafLayout {
    std::uint8_t rec_bits, dup_bits, trail_bits, entry_bytes;
};

// Field widths a writer uses for a leaf of `key_length` keys whose largest
// record number is `max_recno`.
CdxLeafLayout cdx_leaf_layout(std::size_t key_length, std::uint32_t max_recno);
// Writes a leaf page's masks and field widths of `lay` into its header.
void cdx_put_leaf_layout(unsigned char* page, const CdxLeafLayout& lay);

struct CdxNode {
    CdxNode() = default;
    // A node whose entries live in `memory` (a file's node memory).
    explicit CdxNode(std::pmr::memory_resource* memory)
        : keys(memory), recnos(memory), children(memory), child_nodes(memory) {}

    std::uint32_t offset = cdx::kNoPage;
    bool leaf = true;
    bool root = false;
    std::uint32_t left = cdx::kNoPage;
    std::uint32_t right = cdx::kNoPage;
    std::uint16_t key_length = 0;
    char pad = ' ';
    std::pmr::string keys;                     // size() * key_length bytes
    std::pmr::vector<std::uint32_t> recnos;
    std::pmr::vector<std::uint32_t> children;  // interior only
    // Interior: the child nodes as the page cache held them when this node
    // last looked them up, valid while the cache's epoch is child_epoch
    // (no node was dropped since) and the node found has the child's offset.
    std::pmr::vector<CdxNode*> child_nodes;
    std::uint64_t child_epoch = 0;
    // Leaf bookkeeping: key bytes a page needs after compression, and an
    // upper bound of the record numbers. A leaf read from its page counts
    // its key bytes only when a change or a check first needs them
    // (`counted` false until then): a node that is only read never does.
    mutable std::size_t data_bytes = 0;
    std::uint32_t max_recno = 0;
    mutable bool counted = true;
    bool dirty = false;

    std::size_t size() const { return recnos.size(); }
    std::string_view key(std::size_t i) const {
        return std::string_view(keys).substr(i * key_length, key_length);
    }
    // Does the node fit one page?
    bool fits() const;
    // Leaf: insert / erase entry i keeping data_bytes right.
    void leaf_insert(std::size_t i, std::string_view key, std::uint32_t recno);
    void leaf_erase(std::size_t i);
    // Interior: insert / erase / set entry i.
    void interior_insert(std::size_t i, std::string_view key, std::uint32_t recno,
                         std::uint32_t child);
    void interior_erase(std::size_t i);
    void set_entry_key(std::size_t i, std::string_view key, std::uint32_t recno);
    // Recompute data_bytes and max_recno from the entries.
    void recount();
    // data_bytes as recount() would make it, counted now when it is not yet.
    void count_key_bytes() const;
    std::size_t key_bytes() const {
        count_key_bytes();
        return data_bytes;
    }
    // Leaf: where a split near `k` leaves two parts that each fit a page:
    // k moved down until [0, k) fits, then up until [k, size()) fits.
    std::size_t leaf_split_point(std::size_t k) const;
    // Moves entries [from, size()) into `out` (which must be empty), recounting both.
    void split_off(std::size_t from, CdxNode& out);
};

// The nodes of one file held in memory, found by page offset through a
// table indexed by page number, made a piece of 512 pages at a time where
// a node is held: a seek in a large index holds a few nodes, and its table
// stays as small. The nodes and their entries live in the cache's own
// memory (cdx_node_memory.h).
class CdxPageCache {
public:
    CdxPageCache() = default;
    ~CdxPageCache();
    CdxPageCache(const CdxPageCache&) = delete;
    CdxPageCache& operator=(const CdxPageCache&) = delete;

    CdxNode* find(std::uint32_t offset) const { return at(offset / cdx::kPageSize); }
    // A new empty node held at `offset`, replacing what was there.
    CdxNode& make(std::uint32_t offset);
    void erase(std::uint32_t offset);
    void clear();
    // clear(), and the nodes' memory goes (cdx_node_memory.h: kept for the
    // next file's nodes up to a few MiB, the rest back to the system).
    void release();
    // Drops the nodes that are not dirty.
    void drop_clean();
    std::size_t size() const { return size_; }
    // Moves whenever a node is destroyed: pointers to nodes taken under an
    // older epoch may dangle.
    std::uint64_t epoch() const { return epoch_; }

private:
    void compact();
    void destroy(CdxNode* n);
    static constexpr std::size_t kPiece = 512;
    using Piece = std::array<CdxNode*, kPiece>;
    // The node of page i, or null.
    CdxNode* at(std::size_t i) const {
        const std::size_t p = i / kPiece;
        return p < slots_.size() && slots_[p] ? (*slots_[p])[i % kPiece] : nullptr;
    }
    // The place of page i's node, its piece made when missing.
    CdxNode*& slot(std::size_t i);

    // Declared first: it outlives the nodes. The pieces of the table of
    // pages live in it too (they go with it).
    std::unique_ptr<CdxNodeMemory> memory_ = std::make_unique<CdxNodeMemory>();
    std::vector<Piece*> slots_;
    std::vector<std::uint32_t> resident_;  // slots put since the last compact
    std::size_t size_ = 0;
    std::uint64_t epoch_ = 1;
};

// Bytes of key i in a leaf page given the previous key (empty for the first).
std::size_t cdx_leaf_new_bytes(std::string_view prev, std::string_view key, char pad);

// Eight bytes at a time where they can: these run for every entry a leaf
// takes, loses, is counted over or is written with, and for every key a tag
// build packs.

// Pad bytes at the end of a key of n bytes.
inline std::size_t cdx_trailing_pad(const char* k, std::size_t n, char pad) {
    std::size_t trail = 0;
    const std::uint64_t pads = 0x0101010101010101ull * static_cast<unsigned char>(pad);
    while (n - trail >= 8) {
        std::uint64_t w;
        std::memcpy(&w, k + n - trail - 8, 8);
        if (w != pads) break;
        trail += 8;
    }
    while (trail < n && k[n - 1 - trail] == pad) ++trail;
    return trail;
}

// Bytes two keys share at their start, up to `limit`.
inline std::size_t cdx_shared_start(const char* p, const char* k, std::size_t limit) {
    std::size_t dup = 0;
    while (dup + 8 <= limit) {
        std::uint64_t a, b;
        std::memcpy(&a, p + dup, 8);
        std::memcpy(&b, k + dup, 8);
        if (a != b) {
            // The first byte that differs, in memory order.
            const std::uint64_t x = a ^ b;
            return dup + static_cast<std::size_t>(std::endian::native == std::endian::little ? std::countr_zero(x)
                                                                                           : std::countl_zero(x)) / 8;
        }
        dup += 8;
    }
    while (dup < limit && p[dup] == k[dup]) ++dup;
    return dup;
}

// Decodes a page into `node` (offset is kept). Throws CdxPageError.
void cdx_decode_node(const unsigned char* page, std::uint16_t key_length, char pad, CdxNode& node);
// Encodes `node` into a 512-byte page. Throws CdxPageError when it does not fit.
void cdx_encode_node(const CdxNode& node, unsigned char* page);

// Little-endian / big-endian helpers for the page layouts.
inline std::uint16_t cdx_get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t cdx_get32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}
inline std::uint32_t cdx_get32be(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline void cdx_put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void cdx_put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void cdx_put32be(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

}  // namespace torva::xbase
