/*
 * Runs one tag's B+ tree: a descent that records its path, walks along the chain of leaf siblings,
 * inserts that split nodes upward, removals that unlink empty nodes, plus counting, checking and
 * freeing. Each interior entry holds the last (key, recno) of its child's subtree, so a descent
 * takes the first entry not below the target. insert, remove and replace hold the file's guard
 * with true, the reads with false, and the *_locked methods expect that guard to be held already.
 * A cursor keeps a copy of its (key, recno) and the file generation at which it landed, and
 * searches again whenever a change has bumped that generation.
 */
#include "xbase/cdx_tag.h"

#include <bit>
#include <cstring>
#include <unordered_set>

#include "xbase/cdx_file.h"
#include "xbase/cdx_page.h"

namespace torva::xbase {

using namespace cdx;

namespace {

// Deeper than this is a loop, not a tree: even 2-key interior nodes reach
// far beyond 2^32 keys long before.
constexpr std::size_t kMaxDepth = 40;

// memcmp's order of n key bytes, eight at a time, without the call: the
// descent compares a key at every step.
inline int compare_key(const char* a, const char* b, std::size_t n) {
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) {
            // Swapping the bytes puts the first byte in memory at the top of the word, so
            // comparing the words as unsigned integers orders them the way memcmp would: 0x41
            // against 0x42 in the first byte decides, whatever follows.
            if constexpr (std::endian::native == std::endian::little) {
                x = __builtin_bswap64(x);
                y = __builtin_bswap64(y);
            }
            return x < y ? -1 : 1;
        }
    }
    // The tail bytes are compared as unsigned char, as memcmp does.
    for (; n > 0; ++a, ++b, --n)
        if (*a != *b) return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b) ? -1 : 1;
    return 0;
}

}  // namespace

// Only t.key.size() bytes of each stored key are compared, so a short key matches every key that
// starts with it. Without has_recno, equal keys compare equal, and lower_bound then lands on the
// first entry of that key.
struct CdxTag::Target {
    std::string_view key;  // may be shorter than the key length: a prefix
    std::uint32_t recno = 0;
    bool has_recno = false;
};

// The nodes from the root down to a leaf. A tree is never deeper than
// kMaxDepth, so the steps fit a fixed array (no allocation per change).
struct CdxTag::Path {
    // Per level: the node's offset and the entry index the descent took; at the leaf, the index
    // where the target belongs.
    struct Step {
        std::uint32_t offset;
        std::size_t index;
    };
    struct Steps {
        // lower_bound throws once depth passes kMaxDepth, so at most kMaxDepth + 1 steps are ever
        // pushed.
        Step items[kMaxDepth + 1];
        std::size_t count = 0;
        void push_back(Step s) { items[count++] = s; }
        Step& back() { return items[count - 1]; }
        std::size_t size() const { return count; }
        Step& operator[](std::size_t i) { return items[i]; }
    } steps;
};

CdxTag::CdxTag(CdxFile& file, std::uint32_t header, CdxTagSpec spec, std::uint32_t root)
    : file_(&file), header_(header), spec_(std::move(spec)), root_(root) {}

CdxNode& CdxTag::node(std::uint32_t offset) { return file_->node(*this, offset); }

// Never returns (declared [[noreturn]]), so the walks below rely on it to stop at a bad page.
void CdxTag::corrupt(std::uint32_t page, const std::string& what) const {
    file_->fail(CdxError::Kind::Corrupt, spec_.name, page, what);
}

void CdxTag::check_live() const {
    if (dropped_) file_->fail(CdxError::Kind::Usage, spec_.name, kNoPage, "tag was dropped or its file closed");
}

// Keys are not padded or cut here: any length other than the tag's is a usage error.
void CdxTag::check_key(std::string_view key) const {
    if (key.size() != spec_.key_length)
        file_->fail(CdxError::Kind::Usage, spec_.name, kNoPage,
                    "key of " + std::to_string(key.size()) + " bytes for a tag of " +
                        std::to_string(spec_.key_length));
}

// Each node is binary-searched for its first entry at or after the target, or strictly after it
// when upper is set. Example: an interior node with high keys "B", "D", "F" and target "E" gives
// lo = 2, the child that holds keys up to "F".
CdxTag::Position CdxTag::lower_bound(const Target& t, bool upper, Path* path) {
    std::uint32_t off = root_;
    CdxNode* next = &node(off);
    for (std::size_t depth = 0;; ++depth) {
        if (depth > kMaxDepth) corrupt(off, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
        CdxNode& n = *next;
        // The search jumps around the node's keys: ask for all of them at
        // once rather than wait for each line in turn.
        for (std::size_t b = 0; b < n.keys.size(); b += 64) __builtin_prefetch(n.keys.data() + b);
        // So is the child the search ends at: its line is fetched meanwhile.
        if (!n.leaf)
            for (std::size_t b = 0; b < n.children.size(); b += 16) __builtin_prefetch(n.children.data() + b);
        std::size_t lo = 0, hi = n.size();
        const char* keys = n.keys.data();
        const std::size_t kl = n.key_length;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            // The record number only settles equal keys: it is not read otherwise.
            int c = compare_key(keys + mid * kl, t.key.data(), t.key.size());
            // The record number breaks ties only when the key bytes are equal and the target
            // carries one.
            if (c == 0 && t.has_recno) c = n.recnos[mid] < t.recno ? -1 : (n.recnos[mid] > t.recno ? 1 : 0);
            // With upper, entries equal to the target are skipped too, so lo lands on the first
            // entry that is strictly greater.
            if (upper ? c <= 0 : c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (n.leaf) {
            // The step is recorded even when lo == size(): that is the append position
            // insert_locked uses.
            if (path) path->steps.push_back({off, lo});
            if (lo < n.size()) return {off, lo, true};
            // Past this leaf: the entry sought starts the next one, if any.
            if (n.size() == 0) return first_from(n.right);
            // Going through phys_next from the last entry also checks the order across the leaf
            // boundary.
            return phys_next({off, n.size() - 1, true});
        }
        if (n.size() == 0) corrupt(off, "empty interior node");
        // A target above every high key still descends into the last child. For target "G" over
        // "B", "D", "F", lo = 3 is clamped to 2, and the leaf search then runs off the end into
        // the next leaf.
        const std::size_t i = std::min(lo, n.size() - 1);
        if (path) path->steps.push_back({off, i});
        off = n.children[i];
        // At the depth limit the child is not looked up, and the check at the top of the loop
        // throws on off.
        if (depth + 1 <= kMaxDepth) next = &file_->child(*this, n, i);
    }
}

// Follows the first child down to the leftmost leaf. An empty leaf falls back to the first
// non-empty leaf on its right.
CdxTag::Position CdxTag::phys_first() {
    std::uint32_t off = root_;
    for (std::size_t depth = 0;; ++depth) {
        if (depth > kMaxDepth) corrupt(off, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
        CdxNode& n = node(off);
        if (n.leaf) {
            if (n.size() > 0) return {off, 0, true};
            return first_from(n.right);  // empty leaves happen in foreign files
        }
        if (n.size() == 0) corrupt(off, "empty interior node");
        off = n.children[0];
    }
}

CdxTag::Position CdxTag::phys_last() {
    std::uint32_t off = root_;
    for (std::size_t depth = 0;; ++depth) {
        if (depth > kMaxDepth) corrupt(off, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
        CdxNode& n = node(off);
        if (n.leaf) {
            if (n.size() > 0) return {off, n.size() - 1, true};
            return last_from(n.left);
        }
        if (n.size() == 0) corrupt(off, "empty interior node");
        off = n.children.back();
    }
}

CdxTag::Position CdxTag::first_from(std::uint32_t off) {
    // A chain with more steps than the file has pages must revisit a page. For example, a 100-page
    // file gives limit 100.
    const std::uint64_t limit = file_->file_end_ / kPageSize;
    for (std::uint64_t steps = 0; off != kNoPage; ++steps) {
        if (steps > limit) corrupt(off, "sibling chain loops");
        CdxNode& s = node(off);
        if (!s.leaf) corrupt(off, "leaf's sibling is not a leaf");
        if (s.size() > 0) return {off, 0, true};
        off = s.right;
    }
    // The chain ended without a non-empty leaf: an invalid Position.
    return {};
}

CdxTag::Position CdxTag::last_from(std::uint32_t off) {
    const std::uint64_t limit = file_->file_end_ / kPageSize;
    for (std::uint64_t steps = 0; off != kNoPage; ++steps) {
        if (steps > limit) corrupt(off, "sibling chain loops");
        CdxNode& s = node(off);
        if (!s.leaf) corrupt(off, "leaf's sibling is not a leaf");
        if (s.size() > 0) return {off, s.size() - 1, true};
        off = s.left;
    }
    return {};
}

// From an existing entry to the next one. Crossing to the right sibling, its
// first entry must follow our last one, which also stops a looping chain.
CdxTag::Position CdxTag::phys_next(Position p) {
    CdxNode& n = node(p.leaf);
    if (p.index + 1 < n.size()) return {p.leaf, p.index + 1, true};
    const std::string last_key(n.key(n.size() - 1));
    const std::uint32_t last_rec = n.recnos.back();
    const Position q = first_from(n.right);
    if (q.valid) {
        CdxNode& s = node(q.leaf);
        const int c = std::memcmp(s.key(0).data(), last_key.data(), spec_.key_length);
        // The next leaf's first entry must be strictly above our last one by (key, recno).
        // Anything equal or lower means the chain crosses back or loops.
        if (c < 0 || (c == 0 && s.recnos[0] <= last_rec)) corrupt(q.leaf, "keys out of order across leaves");
    }
    return q;
}

CdxTag::Position CdxTag::phys_prev(Position p) {
    CdxNode& n = node(p.leaf);
    if (p.index > 0) return {p.leaf, p.index - 1, true};
    const std::string first_key(n.key(0));
    const std::uint32_t first_rec = n.recnos[0];
    const Position q = last_from(n.left);
    if (q.valid) {
        CdxNode& s = node(q.leaf);
        const int c = std::memcmp(s.key(q.index).data(), first_key.data(), spec_.key_length);
        // Mirror check: the previous leaf's last entry must be strictly below our first one.
        if (c > 0 || (c == 0 && s.recnos[q.index] >= first_rec))
            corrupt(q.leaf, "keys out of order across leaves");
    }
    return q;
}

bool CdxTag::insert(std::string_view key, std::uint32_t recno) {
    // commit is reached only when the checks and the insert did not throw.
    CdxFile::Guard g(*file_, true);
    check_key(key);
    check_live();
    const bool done = insert_locked(key, recno);
    g.commit();
    return done;
}

bool CdxTag::remove(std::string_view key, std::uint32_t recno) {
    CdxFile::Guard g(*file_, true);
    check_key(key);
    check_live();
    const bool done = remove_locked(key, recno);
    g.commit();
    return done;
}

void CdxTag::replace(std::string_view old_key, std::string_view new_key, std::uint32_t recno) {
    CdxFile::Guard g(*file_, true);
    check_key(old_key);
    check_key(new_key);
    check_live();
    // The results are ignored: a missing old entry, or a new one a UNIQUE tag refuses, raises no
    // error. With equal keys nothing is searched or marked dirty.
    if (old_key != new_key) {
        remove_locked(old_key, recno);
        insert_locked(new_key, recno);
    }
    g.commit();
}

bool CdxTag::insert_locked(std::string_view key, std::uint32_t recno) {
    if (spec_.unique) {
        // Searching without a record number finds the key's first entry, so a UNIQUE tag refuses
        // the key whichever record holds it.
        const Position p = lower_bound({key, 0, false}, false);
        if (p.valid && node(p.leaf).key(p.index) == key) return false;
    }
    Path path;
    const Position at = lower_bound({key, recno, true}, false, &path);
    // at may lie in the next leaf when the target sorts after this leaf's last entry, but the path
    // still ends at the leaf the descent reached.
    if (at.valid) {
        CdxNode& n = node(at.leaf);
        if (n.key(at.index) == key && n.recnos[at.index] == recno) return false;
    }
    const auto& step = path.steps.back();
    CdxNode& leaf = node(step.offset);
    leaf.leaf_insert(step.index, key, recno);
    file_->mark_dirty(leaf);
    file_->changed_ = true;
    // Bumping the generation makes every cursor's current() search again instead of trusting its
    // stored Position.
    ++file_->generation_;
    fix_up(path, path.steps.size() - 1);
    return true;
}

void CdxTag::fix_up(Path& path, std::size_t level) {
    CdxNode& n = node(path.steps[level].offset);
    file_->mark_dirty(n);
    if (n.fits()) {
        update_high_key(path, level);
        return;
    }
    const std::size_t sz = n.size();
    // Appending at the right edge (new records, rising keys) leaves the full
    // node full; anything else splits in the middle.
    std::size_t k = (n.right == kNoPage && path.steps[level].index + 1 >= sz) ? sz - 1 : sz / 2;
    // Leaf sizes depend on compression, so the split point is moved until both halves fit.
    if (n.leaf) k = n.leaf_split_point(k);
    CdxNode& right = file_->new_node(*this, n.leaf);
    n.split_off(k, right);
    // The new node goes between n and n's old right sibling, whose left link is repointed to it.
    right.left = n.offset;
    right.right = n.right;
    if (n.right != kNoPage) {
        CdxNode& rr = node(n.right);
        rr.left = right.offset;
        file_->mark_dirty(rr);
    }
    n.right = right.offset;
    file_->mark_dirty(right);
    // A split root gets a new interior root with two entries, the high keys of both halves.
    // root_dirty_ records that root_ changed.
    if (level == 0) {
        CdxNode& r = file_->new_node(*this, false);
        r.root = true;
        n.root = false;
        r.interior_insert(0, n.key(n.size() - 1), n.recnos.back(), n.offset);
        r.interior_insert(1, right.key(right.size() - 1), right.recnos.back(), right.offset);
        root_ = r.offset;
        root_dirty_ = true;
        return;
    }
    CdxNode& parent = node(path.steps[level - 1].offset);
    const std::size_t i = path.steps[level - 1].index;
    // Entry i now covers only the shrunken n, so it takes n's new last key. The new node's entry
    // goes right after it.
    parent.set_entry_key(i, n.key(n.size() - 1), n.recnos.back());
    parent.interior_insert(i + 1, right.key(right.size() - 1), right.recnos.back(), right.offset);
    // The step now names the inserted entry, so a split of the parent sees whether that entry is
    // its last (the right-edge case).
    path.steps[level - 1].index = i + 1;
    fix_up(path, level - 1);
}

// Copies each node's last (key, recno) into its parent's entry, climbing upward. It stops when the
// entry already matches, or when the entry is not the parent's last, since the parent's own high
// key is then unchanged. Example: parent entry 1 of 3 changes → stop; entry 2 of 3 → go on to the
// grandparent.
void CdxTag::update_high_key(Path& path, std::size_t level) {
    for (; level > 0; --level) {
        CdxNode& n = node(path.steps[level].offset);
        if (n.size() == 0) return;
        CdxNode& p = node(path.steps[level - 1].offset);
        const std::size_t i = path.steps[level - 1].index;
        const std::string_view hk = n.key(n.size() - 1);
        const std::uint32_t hr = n.recnos.back();
        if (p.key(i) == hk && p.recnos[i] == hr) return;
        p.set_entry_key(i, hk, hr);
        file_->mark_dirty(p);
        if (i + 1 != p.size()) return;
    }
}

bool CdxTag::remove_locked(std::string_view key, std::uint32_t recno) {
    Path path;
    lower_bound({key, recno, true}, false, &path);
    const auto& step = path.steps.back();
    CdxNode& leaf = node(step.offset);
    // lo == size() in the leaf means the entry sorts past the leaf: not present.
    if (step.index >= leaf.size() || leaf.key(step.index) != key || leaf.recnos[step.index] != recno)
        return false;
    leaf.leaf_erase(step.index);
    file_->mark_dirty(leaf);
    file_->changed_ = true;
    ++file_->generation_;
    const std::size_t level = path.steps.size() - 1;
    // An empty root leaf stays as the tree's only node; any other empty leaf is unlinked.
    if (leaf.size() == 0 && level > 0)
        unlink_empty(path, level);
    else
        update_high_key(path, level);
    // A root with one child hands the root over to it.
    for (;;) {
        CdxNode& r = node(root_);
        // A loop, since the child that becomes the root may itself have one child.
        if (r.leaf || r.size() != 1) break;
        const std::uint32_t child = r.children[0];
        const std::uint32_t old = root_;
        CdxNode& c = node(child);
        c.root = true;
        file_->mark_dirty(c);
        root_ = child;
        root_dirty_ = true;
        file_->free_page(old);
    }
    return true;
}

// Removes an empty node: joins its neighbours' sibling links, erases its parent entry and frees
// its page. The parent is handled in turn when that leaves it empty.
void CdxTag::unlink_empty(Path& path, std::size_t level) {
    CdxNode& n = node(path.steps[level].offset);
    const std::uint32_t off = n.offset, left = n.left, right = n.right;
    if (left != kNoPage) {
        CdxNode& l = node(left);
        l.right = right;
        file_->mark_dirty(l);
    }
    if (right != kNoPage) {
        CdxNode& r = node(right);
        r.left = left;
        file_->mark_dirty(r);
    }
    CdxNode& p = node(path.steps[level - 1].offset);
    const std::size_t i = path.steps[level - 1].index;
    p.interior_erase(i);
    file_->mark_dirty(p);
    file_->free_page(off);
    if (p.size() == 0) {
        if (level - 1 == 0) {
            // The whole tree emptied: the root becomes an empty leaf.
            p.leaf = true;
            p.children.clear();
            p.left = p.right = kNoPage;
            p.recount();
        } else {
            unlink_empty(path, level - 1);
        }
        return;
    }
    // The erased entry was the parent's last, so the parent's high key is now its new last entry
    // and must reach the levels above.
    if (i == p.size()) {
        path.steps[level - 1].index = p.size() - 1;
        update_high_key(path, level - 1);
    }
}

// Goes down the first children to the leftmost leaf, then adds up the sizes along the
// right-sibling chain, reading every leaf.
std::uint64_t CdxTag::count() {
    CdxFile::Guard g(*file_, false);
    check_live();
    std::uint32_t off = root_;
    for (std::size_t depth = 0;; ++depth) {
        if (depth > kMaxDepth) corrupt(off, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
        CdxNode& n = node(off);
        if (n.leaf) break;
        if (n.size() == 0) corrupt(off, "empty interior node");
        off = n.children[0];
    }
    std::uint64_t total = 0;
    const std::uint64_t limit = file_->file_end_ / kPageSize;
    for (std::uint64_t steps = 0; off != kNoPage; ++steps) {
        if (steps > limit) corrupt(off, "sibling chain loops");
        CdxNode& n = node(off);
        if (!n.leaf) corrupt(off, "leaf's sibling is not a leaf");
        total += n.size();
        off = n.right;
    }
    return total;
}

void CdxTag::verify() {
    CdxFile::Guard g(*file_, false);
    check_live();
    std::unordered_set<std::uint32_t> seen;
    // Checked a level at a time. Children are queued left to right, so each node's sibling links
    // must name exactly its neighbours in level_pages.
    std::vector<std::uint32_t> level_pages{root_};
    std::string prev_key;
    for (std::size_t depth = 0; !level_pages.empty(); ++depth) {
        if (depth > kMaxDepth) corrupt(root_, "tree too deep");
        std::vector<std::uint32_t> next;
        bool leaves = false;
        for (std::size_t j = 0; j < level_pages.size(); ++j) {
            const std::uint32_t off = level_pages[j];
            // seen spans all levels: a page shared by two parents, or reached again through a
            // cycle, is corruption.
            if (!seen.insert(off).second) corrupt(off, "page reached twice");
            CdxNode& n = node(off);
            if (j == 0) leaves = n.leaf;
            if (n.leaf != leaves) corrupt(off, "leaves at different depths");
            if (n.root != (off == root_)) corrupt(off, "root flag wrong");
            const std::uint32_t want_left = j > 0 ? level_pages[j - 1] : kNoPage;
            const std::uint32_t want_right = j + 1 < level_pages.size() ? level_pages[j + 1] : kNoPage;
            if (n.left != want_left || n.right != want_right) corrupt(off, "sibling links wrong");
            if (off != root_ && n.size() == 0) corrupt(off, "empty node");
            if (!n.fits()) corrupt(off, "node overflows");
            for (std::size_t i = 0; i < n.size(); ++i) {
                if (i > 0) {
                    const int c = n.key(i - 1).compare(n.key(i));
                    if (c > 0 || (c == 0 && n.recnos[i - 1] >= n.recnos[i]))
                        corrupt(off, "keys out of order at entry " + std::to_string(i));
                }
                if (!n.leaf) {
                    // The entry must be the last key of its child's subtree.
                    std::uint32_t c = n.children[i];
                    // Follows the child's last children down to a leaf, whose last entry must
                    // equal this entry, so this costs a walk of the depth for each entry.
                    for (std::size_t d = 0;; ++d) {
                        if (d > kMaxDepth) corrupt(c, "tree too deep");
                        CdxNode& ch = node(c);
                        if (ch.size() == 0) corrupt(c, "empty node");
                        if (ch.leaf) {
                            if (ch.key(ch.size() - 1) != n.key(i) || ch.recnos.back() != n.recnos[i])
                                corrupt(off, "high key of entry " + std::to_string(i) + " is wrong");
                            break;
                        }
                        c = ch.children.back();
                    }
                    next.push_back(n.children[i]);
                }
            }
            // Only neighbours inside one leaf are compared.
            if (spec_.unique && n.leaf)
                for (std::size_t i = 1; i < n.size(); ++i)
                    if (n.key(i - 1) == n.key(i)) corrupt(off, "duplicate key in a unique tag");
        }
        level_pages = std::move(next);
    }
}

// Frees every page of the tree. Leaves are known from their parents and not
// read, except the first child of each interior node, which tells the level.
void CdxTag::free_tree() {
    // All pages are collected before any is freed, so the walk only reads pages that are still
    // allocated.
    std::vector<std::uint32_t> stack{root_};
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::uint32_t> pages;
    auto take = [&](std::uint32_t off) {
        if (!seen.insert(off).second) corrupt(off, "page reached twice");
        file_->check_page_offset(*this, off);
        pages.push_back(off);
    };
    while (!stack.empty()) {
        const std::uint32_t off = stack.back();
        stack.pop_back();
        take(off);
        CdxNode& n = node(off);
        if (n.leaf || n.size() == 0) continue;
        // The first child tells whether the children are leaves. Leaf children are then taken
        // without being read.
        const bool leaves = node(n.children[0]).leaf;
        for (auto c : n.children) {
            if (leaves)
                take(c);
            else
                stack.push_back(c);
        }
    }
    for (auto p : pages) file_->free_page(p);
}

// ---------------------------------------------------------------- cursor

bool CdxCursor::land(Position p, State off_state) {
    // The key and recno are copied so the cursor can find its entry again after the tree changes.
    // An invalid p leaves the cursor in off_state.
    generation_ = tag_->file_->generation_;
    pos_ = p;
    if (!p.valid) {
        state_ = off_state;
        return false;
    }
    CdxNode& n = tag_->node(p.leaf);
    key_.assign(n.key(p.index));
    recno_ = n.recnos[p.index];
    state_ = State::On;
    return true;
}

CdxCursor::Position CdxCursor::relocate(bool& exact) {
    // Finds the entry itself or, if it is gone, the first entry after it in stored order. exact
    // tells which.
    Position p = tag_->lower_bound({key_, recno_, true}, false);
    exact = false;
    if (p.valid) {
        CdxNode& n = tag_->node(p.leaf);
        exact = n.key(p.index) == key_ && n.recnos[p.index] == recno_;
    }
    return p;
}

CdxCursor::Position CdxCursor::current(bool& exact) {
    // Without a change since landing, the stored Position is still right.
    if (generation_ == tag_->file_->generation_ && pos_.valid) {
        exact = true;
        return pos_;
    }
    return relocate(exact);
}

bool CdxCursor::first() {
    CdxFile::Guard g(*tag_->file_, false);
    tag_->check_live();
    // A DESCENDING tag starts at the last entry in stored order.
    return land(tag_->spec_.descending ? tag_->phys_last() : tag_->phys_first(), State::Eof);
}

bool CdxCursor::last() {
    CdxFile::Guard g(*tag_->file_, false);
    tag_->check_live();
    return land(tag_->spec_.descending ? tag_->phys_first() : tag_->phys_last(), State::Eof);
}

// One entry on inside the leaf the cursor stands in, without the guard or
// a look at the tree, when nothing can have moved since the cursor landed:
// the file is this process's alone (exclusive use, or writes held under the
// table's file lock) or locked by a guard of this process that is still
// held (a read batch: no other process writes while it lasts), and its
// pages are as they were. False when the step leaves the leaf or the case is
// not that one.
bool CdxCursor::step_in_leaf(bool forward) {
    const CdxFile& f = *tag_->file_;
    // Steps only when nothing can have changed since landing: the same generation, an open file, a
    // live tag, and exclusive use or a lock this process holds.
    if (state_ != State::On || !pos_.valid || generation_ != f.generation_ || f.fd_ < 0 || tag_->dropped_ ||
        !(f.options_.exclusive || f.held_ || f.lock_depth_ > 0))
        return false;
    // Only a leaf already in the cache is used; a missing one falls back to the full path.
    const CdxNode* n = f.cache_.find(pos_.leaf);
    if (!n) return false;
    // In stored order; a DESCENDING tag is walked backwards.
    const bool up = forward != tag_->spec_.descending;
    if (up ? pos_.index + 1 >= n->size() : pos_.index == 0) return false;
    return land({pos_.leaf, up ? pos_.index + 1 : pos_.index - 1, true}, State::Eof);
}

bool CdxCursor::next() {
    if (state_ == State::Eof) return false;
    if (state_ == State::Bof) return first();
    if (step_in_leaf(true)) return true;
    CdxFile::Guard g(*tag_->file_, false);
    tag_->check_live();
    bool exact;
    Position p = current(exact);
    if (!tag_->spec_.descending) {
        // If the remembered entry is gone, p already names the entry after it, so it is taken as
        // it is.
        if (exact) p = tag_->phys_next(p);
    } else {
        // p is at or after the remembered entry, so the one before it in stored order is next in
        // descending order. When p is invalid, the remembered entry was past the end, and the
        // stored last entry comes next.
        p = p.valid ? tag_->phys_prev(p) : tag_->phys_last();
    }
    return land(p, State::Eof);
}

bool CdxCursor::prev() {
    if (state_ == State::Bof) return false;
    if (state_ == State::Eof) return last();
    if (step_in_leaf(false)) return true;
    CdxFile::Guard g(*tag_->file_, false);
    tag_->check_live();
    bool exact;
    Position p = current(exact);
    if (!tag_->spec_.descending) {
        p = p.valid ? tag_->phys_prev(p) : tag_->phys_last();
    } else {
        if (exact) p = tag_->phys_next(p);
    }
    return land(p, State::Bof);
}

bool CdxCursor::seek(std::string_view value, bool soft) {
    CdxFile::Guard g(*tag_->file_, false);
    tag_->check_live();
    const std::size_t kl = tag_->spec_.key_length;
    // A value longer than the key matches nothing; it sorts after the keys
    // that start with its first key-length bytes.
    const bool too_long = value.size() > kl;
    const std::string_view v = value.substr(0, kl);
    const CdxTag::Target t{v, 0, false};
    Position p;
    if (!tag_->spec_.descending) {
        // For a value that is too long, upper skips the keys that equal its first kl bytes, since
        // the value sorts after them.
        p = tag_->lower_bound(t, too_long);
    } else {
        // The first entry past all prefix matches, then one step back, gives the first match in
        // descending order. Example: keys "AA", "AB", "AC", "BA" and value "A": q = "BA", p =
        // "AC".
        const Position q = tag_->lower_bound(t, true);
        p = q.valid ? tag_->phys_prev(q) : tag_->phys_last();
    }
    bool found = false;
    // Only the value's own bytes are compared, so a shorter value matches as a prefix.
    if (p.valid && !too_long) found = tag_->node(p.leaf).key(p.index).substr(0, v.size()) == v;
    // A hard seek without a match leaves the cursor at eof.
    if (!found && !soft) p = {};
    land(p, State::Eof);
    return found;
}

bool CdxCursor::go_to(std::string_view key, std::uint32_t recno) {
    CdxFile::Guard g(*tag_->file_, false);
    tag_->check_live();
    tag_->check_key(key);
    Position p = tag_->lower_bound({key, recno, true}, false);
    if (p.valid) {
        CdxNode& n = tag_->node(p.leaf);
        // An exact match of both key and recno is required: a neighbouring entry is not accepted.
        if (n.key(p.index) != key || n.recnos[p.index] != recno) p = {};
    }
    return land(p, State::Eof);
}

}  // namespace torva::xbase
