/*
 * Turns compound-index tree pages to and from CdxNode and keeps decoded nodes in a page cache. A
 * leaf stores each key with its trailing pad cut off and, from its second entry on, without the
 * start it shares with the key before it. The kept bytes fill the page from its end downward,
 * while a table of fixed-width entries grows up from kLeafEntries. Each entry packs the record
 * number, the shared count and the pad count. CdxNode keeps data_bytes, the bytes its keys would
 * take, so that fits() and leaf_split_point() can size a page without encoding it. CdxPageCache
 * slots nodes by page number, and each node lives in a CdxNodeMemory.
 */
#include "xbase/cdx_page.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace torva::xbase {

using namespace cdx;

CdxLeafLayout cdx_leaf_layout(std::size_t key_length, std::uint32_t max_recno) {
    // bit_width of the key length gives just enough bits for a shared or trailing count of
    // 0..key_length (10 takes 4 bits, up to 15).
    const auto kbits = static_cast<std::uint8_t>(std::bit_width(key_length));
    const int need = std::max(1, static_cast<int>(std::bit_width(max_recno)));
    // Entries are at least 3 bytes and grow a byte at a time until the record bits cover
    // max_recno. For key length 10 and max_recno 100,000 (17 bits), 3 bytes give 24 - 8 = 16 bits,
    // too few, so 4 bytes give 24 bits: {24, 4, 4, 4}.
    std::uint8_t e = 3;
    while (8 * e - 2 * kbits < need) ++e;
    return {static_cast<std::uint8_t>(8 * e - 2 * kbits), kbits, kbits, e};
}

void cdx_put_leaf_layout(unsigned char* page, const CdxLeafLayout& lay) {
    // At 32 bits the mask is written directly, since shifting 1u by 32 is undefined.
    cdx_put32(page + kLeafRecMask, lay.rec_bits >= 32 ? 0xFFFFFFFFu : (1u << lay.rec_bits) - 1);
    page[kLeafDupMask] = static_cast<unsigned char>((1u << lay.dup_bits) - 1);
    page[kLeafTrailMask] = static_cast<unsigned char>((1u << lay.trail_bits) - 1);
    page[kLeafRecBits] = lay.rec_bits;
    page[kLeafDupBits] = lay.dup_bits;
    page[kLeafTrailBits] = lay.trail_bits;
    page[kLeafEntryBytes] = lay.entry_bytes;
}

// Returns the bytes a key keeps after `prev`: its length less the trailing pad and less the start
// it shares with prev, counted only within the unpadded part. For "SMITH   " then "SMYTHE  " with
// a space pad: 8 - 2 shared - 2 pad = 4 bytes, "YTHE".
std::size_t cdx_leaf_new_bytes(std::string_view prev, std::string_view key, char pad) {
    const std::size_t n = key.size();
    const std::size_t trail = cdx_trailing_pad(key.data(), n, pad);
    const std::size_t dup = prev.empty() ? 0 : cdx_shared_start(prev.data(), key.data(), n - trail);
    return n - dup - trail;
}

bool CdxNode::fits() const {
    // An interior entry is the whole key plus a 4-byte record number and a 4-byte child.
    if (!leaf) return size() * (key_length + 8u) <= kInteriorSpace;
    count_key_bytes();
    const auto lay = cdx_leaf_layout(key_length, max_recno);
    return size() * lay.entry_bytes + data_bytes <= kLeafSpace;
}

void CdxNode::leaf_insert(std::size_t i, std::string_view k, std::uint32_t recno) {
    // data_bytes must be counted before it is adjusted below rather than summed anew.
    count_key_bytes();
    const std::size_t n = size();
    const std::string_view prev = i > 0 ? key(i - 1) : std::string_view();
    // The key now at i was compressed against prev. After the insert it follows k instead, so its
    // old bytes go and k's bytes plus its new bytes after k come in.
    std::size_t old = i < n ? cdx_leaf_new_bytes(prev, key(i), pad) : 0;
    std::size_t add = cdx_leaf_new_bytes(prev, k, pad);
    if (i < n) add += cdx_leaf_new_bytes(k, key(i), pad);
    keys.insert(i * key_length, k.data(), key_length);
    recnos.insert(recnos.begin() + static_cast<std::ptrdiff_t>(i), recno);
    data_bytes = data_bytes + add - old;
    // max_recno only grows here, which can widen the layout that fits() reckons with.
    max_recno = std::max(max_recno, recno);
}

void CdxNode::leaf_erase(std::size_t i) {
    count_key_bytes();
    const std::size_t n = size();
    const std::string_view prev = i > 0 ? key(i - 1) : std::string_view();
    // The reverse of leaf_insert: entry i and the bytes of its successor after it go, and the
    // successor is counted again against prev.
    std::size_t old = cdx_leaf_new_bytes(prev, key(i), pad);
    std::size_t add = 0;
    if (i + 1 < n) {
        old += cdx_leaf_new_bytes(key(i), key(i + 1), pad);
        add = cdx_leaf_new_bytes(prev, key(i + 1), pad);
    }
    keys.erase(i * key_length, key_length);
    recnos.erase(recnos.begin() + static_cast<std::ptrdiff_t>(i));
    // max_recno is not lowered, so it stays an upper bound until recount().
    data_bytes = data_bytes + add - old;
}

void CdxNode::interior_insert(std::size_t i, std::string_view k, std::uint32_t recno,
                              std::uint32_t child) {
    keys.insert(i * key_length, k.data(), key_length);
    recnos.insert(recnos.begin() + static_cast<std::ptrdiff_t>(i), recno);
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(i), child);
}

void CdxNode::interior_erase(std::size_t i) {
    keys.erase(i * key_length, key_length);
    recnos.erase(recnos.begin() + static_cast<std::ptrdiff_t>(i));
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
}

// Only the key bytes and record number change: data_bytes and max_recno stay as they were.
void CdxNode::set_entry_key(std::size_t i, std::string_view k, std::uint32_t recno) {
    keys.replace(i * key_length, key_length, k.data(), key_length);
    recnos[i] = recno;
}

void CdxNode::recount() {
    max_recno = 0;
    // Interior nodes leave max_recno at 0.
    for (std::size_t i = 0; leaf && i < size(); ++i) max_recno = std::max(max_recno, recnos[i]);
    counted = false;
    count_key_bytes();
}

// Const because the count is cached lazily. Interior nodes count 0.
void CdxNode::count_key_bytes() const {
    if (counted) return;
    data_bytes = 0;
    for (std::size_t i = 0; leaf && i < size(); ++i)
        data_bytes += cdx_leaf_new_bytes(i ? key(i - 1) : std::string_view(), key(i), pad);
    counted = true;
}

// Moves the proposed split point `k` until each part fits a page. Each part's layout is worked out
// from that part's own highest record number.
std::size_t CdxNode::leaf_split_point(std::size_t k) const {
    const std::size_t n = size();
    if (n == 0) return k;
    // Key bytes of entry i after entry i - 1, summed from the start; the
    // first entry of a part stores its key whole (less its trailing pad).
    std::vector<std::size_t> sum(n);
    std::vector<std::uint32_t> max_before(n + 1), max_from(n + 1);
    sum[0] = 0;
    for (std::size_t i = 1; i < n; ++i) sum[i] = sum[i - 1] + cdx_leaf_new_bytes(key(i - 1), key(i), pad);
    max_before[0] = 0;
    for (std::size_t i = 0; i < n; ++i) max_before[i + 1] = std::max(max_before[i], recnos[i]);
    max_from[n] = 0;
    for (std::size_t i = n; i-- > 0;) max_from[i] = std::max(max_from[i + 1], recnos[i]);
    auto fits = [&](std::size_t a, std::size_t b, std::uint32_t max_rec) {
        // A part [a, b) stores its first key whole (less pad), plus the bytes of entries a+1..b-1
        // after their predecessors: sum[b-1] - sum[a].
        const std::size_t bytes = cdx_leaf_new_bytes(std::string_view(), key(a), pad) + sum[b - 1] - sum[a];
        return (b - a) * cdx_leaf_layout(key_length, max_rec).entry_bytes + bytes <= kLeafSpace;
    };
    while (k > 1 && !fits(0, k, max_before[k])) --k;
    while (k + 1 < n && !fits(k, n, max_from[k])) ++k;
    return k;
}

void CdxNode::split_off(std::size_t from, CdxNode& out) {
    // Only the kind, key length and pad are copied: offset, links and the root flag are left for
    // the caller.
    out.leaf = leaf;
    out.key_length = key_length;
    out.pad = pad;
    // The new node will fill up about as this one did: room for as many
    // entries and an eighth more (what the buffers grew to is often twice that).
    const std::size_t room = size() + size() / 8 + 1;
    out.keys.reserve(room * key_length);
    out.recnos.reserve(room);
    out.keys.assign(keys, from * key_length);
    keys.resize(from * key_length);
    out.recnos.assign(recnos.begin() + static_cast<std::ptrdiff_t>(from), recnos.end());
    recnos.resize(from);
    if (!leaf) {
        out.children.assign(children.begin() + static_cast<std::ptrdiff_t>(from), children.end());
        children.resize(from);
    }
    // Both halves get their max_recno and key bytes counted anew from what they now hold.
    recount();
    out.recount();
}

CdxPageCache::~CdxPageCache() { clear(); }

void CdxPageCache::destroy(CdxNode* n) {
    // epoch_ changes each time a node is destroyed.
    ++epoch_;
    n->~CdxNode();
    memory_->deallocate(n, sizeof(CdxNode), alignof(CdxNode));
}

CdxNode*& CdxPageCache::slot(std::size_t i) {
    // Slots sit in pieces of kPiece pointers taken from memory_, made and filled with nulls only
    // when a page number in their range is first used.
    const std::size_t p = i / kPiece;
    if (p >= slots_.size()) slots_.resize(p + 1);
    if (!slots_[p]) {
        slots_[p] = new (memory_->allocate(sizeof(Piece), alignof(Piece))) Piece;
        slots_[p]->fill(nullptr);
    }
    return (*slots_[p])[i % kPiece];
}

CdxNode& CdxPageCache::make(std::uint32_t offset) {
    const std::size_t i = offset / kPageSize;
    CdxNode*& s = slot(i);
    // The new node is made before any old node in the slot is destroyed, and size_ grows only when
    // the slot was empty.
    auto* n = new (memory_->allocate(sizeof(CdxNode), alignof(CdxNode))) CdxNode(memory_.get());
    n->offset = offset;
    if (s)
        destroy(s);
    else
        ++size_;
    s = n;
    // resident_ gets a page number on every make, repeats included. It is compacted once it passes
    // twice the live count plus 1024: with 100 nodes, at 1,225 entries.
    resident_.push_back(static_cast<std::uint32_t>(i));
    if (resident_.size() > 2 * size_ + 1024) compact();
    return *n;
}

void CdxPageCache::erase(std::uint32_t offset) {
    const std::size_t i = offset / kPageSize;
    // Checked through at() first, so that erasing a page never cached does not create its piece.
    if (at(i)) {
        CdxNode*& s = slot(i);
        destroy(s);
        s = nullptr;
        --size_;
    }
}

void CdxPageCache::clear() {
    for (std::uint32_t i : resident_)
        if (at(i)) {
            CdxNode*& s = slot(i);
            destroy(s);
            s = nullptr;
        }
    resident_.clear();
    size_ = 0;
}

void CdxPageCache::release() {
    clear();
    // The pieces were allocated from the old memory and are not destroyed one by one. Nodes go
    // first, then the pieces, and only then the memory they came from.
    slots_.clear();  // their memory goes with the nodes'
    memory_ = std::make_unique<CdxNodeMemory>();
}

void CdxPageCache::drop_clean() {
    for (std::uint32_t i : resident_)
        if (CdxNode* n = at(i); n && !n->dirty) {
            destroy(n);
            slot(i) = nullptr;
            --size_;
        }
    compact();
}

// The resident list without repeats and without slots emptied since.
void CdxPageCache::compact() {
    std::sort(resident_.begin(), resident_.end());
    resident_.erase(std::unique(resident_.begin(), resident_.end()), resident_.end());
    resident_.erase(std::remove_if(resident_.begin(), resident_.end(), [&](std::uint32_t i) { return !at(i); }),
                    resident_.end());
}

void cdx_decode_node(const unsigned char* page, std::uint16_t key_length, char pad, CdxNode& node) {
    const std::uint16_t attr = cdx_get16(page + kNodeAttr);
    // Only the leaf and root bits may be set in the attribute.
    if (attr > 3) throw CdxPageError("bad node attribute " + std::to_string(attr));
    const std::size_t n = cdx_get16(page + kNodeCount);
    node.leaf = (attr & kAttrLeaf) != 0;
    node.root = (attr & kAttrRoot) != 0;
    node.left = cdx_get32(page + kNodeLeft);
    node.right = cdx_get32(page + kNodeRight);
    node.key_length = key_length;
    node.pad = pad;
    node.keys.resize(n * key_length);
    node.recnos.resize(n);
    node.children.clear();
    node.dirty = false;
    if (!node.leaf) {
        // A count that could not fit is refused before anything is read past the page.
        if (n * (key_length + 8u) > kInteriorSpace)
            throw CdxPageError("interior node claims " + std::to_string(n) + " keys");
        node.children.resize(n);
        const unsigned char* p = page + kInteriorEntries;
        for (std::size_t i = 0; i < n; ++i) {
            std::memcpy(node.keys.data() + i * key_length, p, key_length);
            p += key_length;
            node.recnos[i] = cdx_get32be(p);
            node.children[i] = cdx_get32be(p + 4);
            p += 8;
        }
        // Brings max_recno (0 for interior) and the key-byte count in line with what was read.
        node.recount();
        return;
    }
    const unsigned e = page[kLeafEntryBytes];
    const unsigned r = page[kLeafRecBits], d = page[kLeafDupBits], t = page[kLeafTrailBits];
    // Each mask is a byte and an entry is read into 64 bits, so shared and pad counts take at most
    // 8 bits and an entry at most 8 bytes. An empty leaf is not checked.
    if (n > 0 && (e < 1 || e > 8 || r + d + t > 8 * e || d > 8 || t > 8))
        throw CdxPageError("bad leaf entry layout");
    if (n * e > kLeafSpace)
        throw CdxPageError("leaf claims " + std::to_string(n) + " keys");
    const std::uint32_t rec_mask = cdx_get32(page + kLeafRecMask);
    const unsigned dup_mask = page[kLeafDupMask], trail_mask = page[kLeafTrailMask];
    const std::size_t table_end = kLeafEntries + n * e;
    // Keeps the low e bytes of the 8-byte read, so the next entry's bytes drop out.
    const std::uint64_t entry_mask = e >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * e)) - 1;
    if (key_length > kMaxKeyLength) throw CdxPageError("key length " + std::to_string(key_length));
    std::size_t data = kPageSize;
    char* out = node.keys.data();
    // Eight bytes over the longest key, so the 8-byte copies of fresh bytes below may run past
    // key_length.
    char key[kMaxKeyLength + 8];
    std::uint32_t max_recno = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The entry's bytes, little-endian: eight read at once where the
        // page holds them (an entry table ends well before the page does).
        std::uint64_t v = 0;
        const unsigned char* p = page + kLeafEntries + i * e;
        if (kLeafEntries + i * e + 8 <= kPageSize) {
            std::memcpy(&v, p, 8);
            if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
            v &= entry_mask;
        } else {
            for (unsigned b = 0; b < e; ++b) v |= std::uint64_t{p[b]} << (8 * b);
        }
        const auto recno = static_cast<std::uint32_t>(v & rec_mask);
        node.recnos[i] = recno;
        max_recno = std::max(max_recno, recno);
        std::size_t dup = (v >> r) & dup_mask;
        const std::size_t trail = (v >> (r + d)) & trail_mask;
        // The first entry shares nothing, whatever its count says: `key` holds no earlier key yet.
        if (i == 0) dup = 0;
        if (dup + trail > key_length)
            throw CdxPageError("leaf entry " + std::to_string(i) + " has bad compression counts");
        const std::size_t fresh = key_length - dup - trail;
        // Kept bytes are taken from the page end downward and must not reach into the entry table.
        if (data < table_end + fresh)
            throw CdxPageError("leaf keys overrun the entry table at entry " + std::to_string(i));
        data -= fresh;
        // The key is built in `key`, which still holds the key before
        // (whose first `dup` bytes it shares): only the fresh bytes go in,
        // eight at once where the page and `key` have the room (bytes past
        // them are covered by the pad or lie past the key), and the pad.
        char* at = key + dup;
        const unsigned char* f = page + data;
        if (fresh <= 8 && data + 8 <= kPageSize)
            std::memcpy(at, f, 8);
        else
            std::memcpy(at, f, fresh);
        for (std::size_t j = dup + fresh; j < key_length; ++j) key[j] = pad;
        char* k = out + i * key_length;
        // For keys of 8 to 16 bytes, two 8-byte copies overlap to cover the whole key. For length
        // 10 they copy bytes 0-7 and 2-9.
        if (key_length >= 8 && key_length <= 16) {
            std::memcpy(k, key, 8);
            std::memcpy(k + key_length - 8, key + key_length - 8, 8);
        } else {
            std::memcpy(k, key, key_length);
        }
    }
    // The key bytes a change would need are counted when one comes.
    node.max_recno = max_recno;
    // data_bytes is marked uncounted, so the first count_key_bytes() fills it in.
    node.data_bytes = 0;
    node.counted = false;
}

void cdx_encode_node(const CdxNode& node, unsigned char* page) {
    // Zeroing first leaves every unused byte of the page zero.
    std::memset(page, 0, kPageSize);
    const std::size_t n = node.size();
    const std::size_t kl = node.key_length;
    cdx_put16(page + kNodeAttr, static_cast<std::uint16_t>((node.leaf ? kAttrLeaf : 0) |
                                                           (node.root ? kAttrRoot : 0)));
    cdx_put16(page + kNodeCount, static_cast<std::uint16_t>(n));
    cdx_put32(page + kNodeLeft, node.left);
    cdx_put32(page + kNodeRight, node.right);
    if (!node.leaf) {
        if (n * (kl + 8) > kInteriorSpace) throw CdxPageError("interior node overflows its page");
        unsigned char* p = page + kInteriorEntries;
        for (std::size_t i = 0; i < n; ++i) {
            std::memcpy(p, node.keys.data() + i * kl, kl);
            cdx_put32be(p + kl, node.recnos[i]);
            cdx_put32be(p + kl + 4, node.children[i]);
            p += kl + 8;
        }
        return;
    }
    std::uint32_t max_recno = 0;
    for (auto r : node.recnos) max_recno = std::max(max_recno, r);
    // The layout comes from the node's actual record numbers, so every record number fits its
    // bits. Each count is at most key_length, so it fits the bits chosen for it.
    const auto lay = cdx_leaf_layout(kl, max_recno);
    const unsigned r = lay.rec_bits, d = lay.dup_bits;
    const std::size_t table_end = kLeafEntries + n * lay.entry_bytes;
    std::size_t data = kPageSize;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view k = node.key(i);
        const std::size_t trail = cdx_trailing_pad(k.data(), kl, node.pad);
        const std::size_t dup = i > 0 ? cdx_shared_start(node.key(i - 1).data(), k.data(), kl - trail) : 0;
        const std::size_t fresh = kl - dup - trail;
        if (data < table_end + fresh) throw CdxPageError("leaf node overflows its page");
        data -= fresh;
        std::memcpy(page + data, k.data() + dup, fresh);
        // With 24 record bits and 4 shared bits, record 5,000 sharing 2 bytes with 2 pad bytes
        // packs as 5000 | 2 << 24 | 2 << 28, written low byte first.
        const std::uint64_t v = node.recnos[i] | (std::uint64_t{dup} << r) |
                                (std::uint64_t{trail} << (r + d));
        unsigned char* p = page + kLeafEntries + i * lay.entry_bytes;
        for (unsigned b = 0; b < lay.entry_bytes; ++b) p[b] = static_cast<unsigned char>(v >> (8 * b));
    }
    // The free space is the gap between the end of the entry table and the lowest kept key byte.
    cdx_put16(page + kLeafFree, static_cast<std::uint16_t>(data - table_end));
    cdx_put_leaf_layout(page, lay);
}

}  // namespace torva::xbase
