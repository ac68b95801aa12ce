#include "xbase/cdx_tag_build.h"

#include "sys/files.h"
#include "sys/share.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <queue>
#include <vector>

#include "xbase/cdx_page.h"

namespace torva::xbase {

using namespace cdx;

namespace {

// A run of sorted records in an unnamed temporary file.
struct Run {
    int fd = -1;
    std::uint64_t count = 0;
};

// Reads a run back in large blocks.
class RunReader {
public:
    RunReader(const Run& run, std::size_t rec, std::size_t block_records)
        : fd_(run.fd), rec_(rec), left_(run.count), buf_(rec * std::max<std::size_t>(1, block_records)) {}

    const unsigned char* current() const { return buf_.data() + pos_; }
    // Moves to the next record; false at the end of the run.
    bool advance(const std::string& file) {
        if (pos_ + rec_ < len_) {
            pos_ += rec_;
            return true;
        }
        if (left_ == 0) return false;
        const std::size_t want = std::min<std::uint64_t>(left_, buf_.size() / rec_) * rec_;
        std::size_t done = 0;
        while (done < want) {
            const ssize_t r = ::pread(fd_, buf_.data() + done, want - done, static_cast<off_t>(offset_ + done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0)
                throw CdxError(CdxError::Kind::Io, file, "", kNoPage,
                               std::string("reading a sort run: ") + (r < 0 ? std::strerror(errno) : "short"));
            done += static_cast<std::size_t>(r);
        }
        offset_ += want;
        left_ -= want / rec_;
        len_ = want;
        pos_ = 0;
        return true;
    }

private:
    int fd_;
    std::size_t rec_;
    std::uint64_t left_;
    std::uint64_t offset_ = 0;
    std::vector<unsigned char> buf_;
    std::size_t pos_ = 0, len_ = 0;
};

// Anonymous memory reserved at once and backed as it is first touched, in
// huge pages where the system gives them: the buffers of a sort of a
// million keys then cost a few dozen page faults rather than thousands,
// and only what is touched counts against the process.
class Reserved {
public:
    Reserved() = default;
    explicit Reserved(std::size_t bytes) {
        constexpr std::size_t kHuge = std::size_t{2} << 20;
        size_ = (std::max<std::size_t>(bytes, 1) + kHuge - 1) / kHuge * kHuge + kHuge;
        void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        map_ = static_cast<unsigned char*>(p);
        // The start on a huge-page boundary; the advice is only a hint.
        data_ = map_ + (kHuge - reinterpret_cast<std::uintptr_t>(map_) % kHuge) % kHuge;
        ::madvise(data_, size_ - static_cast<std::size_t>(data_ - map_), MADV_HUGEPAGE);
    }
    Reserved(Reserved&& o) noexcept { swap(o); }
    Reserved& operator=(Reserved&& o) noexcept {
        Reserved(std::move(o)).swap(*this);
        return *this;
    }
    ~Reserved() {
        if (map_) ::munmap(map_, size_);
    }
    unsigned char* data() const { return data_; }

private:
    void swap(Reserved& o) noexcept {
        std::swap(map_, o.map_);
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
    }
    unsigned char* map_ = nullptr;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace

struct CdxTagBuilder::Impl {
    // A sort entry: 8 bytes of a record as a big-endian number, and the
    // record's place. Packed, so that two arrays of them (the radix sort's
    // source and target) take 24 bytes a key.
    struct __attribute__((packed)) Item {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    static_assert(sizeof(Item) == 12);

    CdxTag& tag;
    CdxBuildOptions opt;
    std::size_t kl;
    std::size_t rec;  // key + record number (big-endian): memcmp order is tag order
    std::size_t max_records;
    // The records side by side, and the sort's two arrays; reserved once,
    // used again after a spill.
    Reserved records, items;
    std::size_t n = 0;
    // Key bytes every record buffered so far shares with the first one.
    std::size_t common = 0;
    std::uint64_t added = 0;
    std::vector<Run> runs;
    bool finished = false;

    Impl(CdxTag& t, CdxBuildOptions o)
        : tag(t), opt(std::move(o)), kl(t.key_length()), rec(kl + 4) {
        max_records = std::max<std::size_t>(1024, opt.memory_limit / (rec + 2 * sizeof(Item)));
    }
    ~Impl() {
        for (auto& r : runs)
            if (r.fd >= 0) ::close(r.fd);
    }

    const std::string& path() const { return tag.file().path(); }
    std::size_t count() const { return n; }
    unsigned char* record(std::size_t i) const { return records.data() + i * rec; }
    unsigned char* append() {
        if (!records.data()) records = Reserved(max_records * rec);
        return record(n++);
    }
    // Called with each record once it is written.
    void appended(const unsigned char* r) {
        if (n == 1) {
            common = kl;
            return;
        }
        const unsigned char* first = record(0);
        std::size_t j = 0;
        // Eight bytes at a time, then the bytes of the word that differs.
        for (std::uint64_t a, b; j + 8 <= common; j += 8) {
            std::memcpy(&a, r + j, 8);
            std::memcpy(&b, first + j, 8);
            if (a != b) break;
        }
        while (j < common && r[j] == first[j]) ++j;
        common = j;
    }
    void clear() { n = 0; }

    // 8 bytes of a record from `base` + 8 * depth on (bytes before `base`
    // are the same in every record).
    std::size_t base = 0;
    std::uint64_t chunk(std::uint32_t index, std::size_t depth) const {
        const unsigned char* r = record(index);
        const std::size_t from = base + depth * 8;
        if (from + 8 <= rec) {
            std::uint64_t p;
            std::memcpy(&p, r + from, 8);
            return std::endian::native == std::endian::little ? __builtin_bswap64(p) : p;
        }
        std::uint64_t p = 0;
        for (std::size_t j = from; j < from + 8; ++j) p = (p << 8) | (j < rec ? r[j] : 0);
        return p;
    }

    // Sorts a[0, count) by prefix, stably, byte by byte from the lowest
    // (passing over bytes that are the same in every entry); `tmp` holds as
    // many. The result is in a.
    static void radix_sort(Item* a, Item* tmp, std::size_t count) {
        std::uint32_t hist[8][256] = {};
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t p = a[i].prefix;
            for (int b = 0; b < 8; ++b) ++hist[b][(p >> (8 * b)) & 0xFF];
        }
        Item* src = a;
        Item* dst = tmp;
        for (int b = 0; b < 8; ++b) {
            std::uint32_t* h = hist[b];
            if (h[(src[0].prefix >> (8 * b)) & 0xFF] == count) continue;
            std::uint32_t sum = 0;
            for (int v = 0; v < 256; ++v) {
                const std::uint32_t c = h[v];
                h[v] = sum;
                sum += c;
            }
            for (std::size_t i = 0; i < count; ++i) {
                const Item it = src[i];
                dst[h[(it.prefix >> (8 * b)) & 0xFF]++] = it;
            }
            std::swap(src, dst);
        }
        if (src != a) std::memcpy(static_cast<void*>(a), src, count * sizeof(Item));
    }

    // Sorts by 8-byte chunks: a run of equal chunks is sorted again by the
    // next chunk, so records are compared with plain integers throughout.
    void sort_items(Item* a, Item* tmp, std::size_t count_items, std::size_t depth) const {
        if (count_items >= 1024)
            radix_sort(a, tmp, count_items);
        else
            std::sort(a, a + count_items, [](const Item& x, const Item& y) { return x.prefix < y.prefix; });
        if (base + (depth + 1) * 8 >= rec) return;
        for (std::size_t i = 0; i < count_items;) {
            std::size_t j = i + 1;
            while (j < count_items && a[j].prefix == a[i].prefix) ++j;
            if (j - i > 1) {
                for (std::size_t k = i; k < j; ++k) {
                    if (k + 8 < j) __builtin_prefetch(record(a[k + 8].index));
                    a[k].prefix = chunk(a[k].index, depth + 1);
                }
                sort_items(a + i, tmp + i, j - i, depth + 1);
            }
            i = j;
        }
    }

    // The buffered records in sorted order (valid until the next add).
    const Item* sorted() {
        base = n > 0 ? common : 0;
        if (n == 0) return nullptr;
        if (!items.data()) items = Reserved(2 * max_records * sizeof(Item));
        Item* a = reinterpret_cast<Item*>(items.data());
        Item* tmp = a + n;
        for (std::size_t i = 0; i < n; ++i) {
            const auto index = static_cast<std::uint32_t>(i);
            a[i] = {chunk(index, 0), index};
        }
        sort_items(a, tmp, n, 0);
        return a;
    }

    void spill() {
        std::string dir = opt.temp_dir;
        if (dir.empty()) {
            dir = std::filesystem::path(path()).parent_path().string();
            if (dir.empty()) dir = ".";
        }
        // Made exclusively under a name nobody has (a planted link is passed
        // over) in the folder held, gone from the directory at once, and not
        // inherited.
        int fd = -1;
        try {
            sys::File made = sys::create_unique(dir, "cdxsort", 6, "");
            fd = ::fcntl(made.fd(), F_DUPFD_CLOEXEC, 0);
            const int err = errno;
            std::error_code ignored;
            sys::remove_file(made.path(), ignored);
            if (fd < 0) throw sys::SysError("create", made.path(), err);
        } catch (const std::exception& e) {
            throw CdxError(CdxError::Kind::Io, path(), tag.name(), kNoPage,
                           "temporary sort file in " + dir + ": " + e.what());
        }
        runs.push_back({fd, 0});
        const Item* order = sorted();
        std::vector<unsigned char> out;
        out.reserve(std::min<std::size_t>(n, 1 << 16) * rec);
        std::uint64_t offset = 0;
        auto drain = [&] {
            sys::write_fully(fd, out.data(), out.size(), offset, dir, "write a sort run at");
            offset += out.size();
            out.clear();
        };
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 8 < n) __builtin_prefetch(record(order[i + 8].index));
            const unsigned char* r = record(order[i].index);
            out.insert(out.end(), r, r + rec);
            if (out.size() >= (std::size_t{1} << 20)) drain();
        }
        drain();
        runs.back().count = n;
        clear();
    }
};

namespace {

// Lays sorted records out as leaves, then interior levels, bottom-up. A
// leaf is packed as its keys come: each key's new bytes go straight to the
// page's data area, and the entry table is written when the leaf is full
// (its layout follows the largest record number, known only then). The
// pages are those the general node encoder makes of the same entries.
class TreeWriter {
public:
    using Pages = std::vector<std::pair<std::uint32_t, const unsigned char*>>;

    // `stable`: the records passed to add() stay where they are until
    // finish() (else the last key is copied aside).
    TreeWriter(std::size_t kl, char pad, bool unique, bool stable, std::function<std::uint32_t()> alloc,
               std::function<void(Pages&)> write)
        : kl_(kl), pad_(pad), unique_(unique), stable_(stable), alloc_(std::move(alloc)), write_(std::move(write)) {
        data_.reserve(kBatch * kPageSize);
        if (!stable_) last_copy_.resize(kl_);
    }

    void add(const unsigned char* key) {
        const std::uint32_t recno = cdx_get32be(key + kl_);
        const std::size_t trail = cdx_trailing_pad(reinterpret_cast<const char*>(key), kl_, pad_);
        std::size_t dup = 0;
        if (last_) {
            const std::size_t same =
                cdx_shared_start(reinterpret_cast<const char*>(last_), reinterpret_cast<const char*>(key), kl_);
            if (same == kl_ && (unique_ || recno == last_rec_)) return;
            dup = std::min(same, kl_ - trail);
        }
        if (offset_ == kNoPage) offset_ = alloc_();
        if (n_ > 0) {
            std::size_t bytes = kl_ - dup - trail;
            std::uint32_t max_rec = std::max(max_recno_, recno);
            // The layout follows the width of the largest record number only.
            const int width = std::bit_width(max_rec);
            if (width != layout_width_) {
                layout_ = cdx_leaf_layout(kl_, max_rec);
                layout_width_ = width;
            }
            if ((n_ + 1) * layout_.entry_bytes + data_bytes_ + bytes > kLeafSpace) {
                const std::uint32_t next = alloc_();
                right_ = next;
                emit_leaf(false);
                left_ = offset_;
                offset_ = next;
                right_ = kNoPage;
                n_ = 0;
                data_bytes_ = 0;
                max_recno_ = 0;
                ++leaves_;
                dup = 0;
            }
        } else {
            dup = 0;
        }
        const std::size_t fresh = kl_ - dup - trail;
        data_bytes_ += fresh;
        std::memcpy(page_ + kPageSize - data_bytes_, key + dup, fresh);
        recnos_[n_] = recno;
        dups_[n_] = static_cast<std::uint8_t>(dup);
        trails_[n_] = static_cast<std::uint8_t>(trail);
        ++n_;
        max_recno_ = std::max(max_recno_, recno);
        last_rec_ = recno;
        if (stable_) {
            last_ = key;
        } else {
            std::memcpy(last_copy_.data(), key, kl_);
            last_ = last_copy_.data();
        }
    }

    // Writes the last leaf and the levels above; returns the root.
    std::uint32_t finish() {
        if (offset_ == kNoPage) offset_ = alloc_();
        emit_leaf(leaves_ == 0);
        Level level = std::move(parents_);
        const std::size_t cap = kInteriorSpace / (kl_ + 8);
        while (level.offsets.size() > 1) {
            const std::size_t count = level.offsets.size();
            const std::size_t nodes = (count + cap - 1) / cap;
            const std::size_t per = (count + nodes - 1) / nodes;
            std::vector<std::uint32_t> offs(nodes);
            for (auto& o : offs) o = alloc_();
            Level up;
            for (std::size_t j = 0; j < nodes; ++j) {
                CdxNode n;
                n.leaf = false;
                n.key_length = static_cast<std::uint16_t>(kl_);
                n.pad = pad_;
                n.offset = offs[j];
                n.root = nodes == 1;
                n.left = j > 0 ? offs[j - 1] : kNoPage;
                n.right = j + 1 < nodes ? offs[j + 1] : kNoPage;
                const std::size_t a = j * per, b = std::min(count, a + per);
                n.keys.assign(level.keys, a * kl_, (b - a) * kl_);
                n.recnos.assign(level.recnos.begin() + static_cast<std::ptrdiff_t>(a),
                                level.recnos.begin() + static_cast<std::ptrdiff_t>(b));
                n.children.assign(level.offsets.begin() + static_cast<std::ptrdiff_t>(a),
                                  level.offsets.begin() + static_cast<std::ptrdiff_t>(b));
                unsigned char* page = next_page(n.offset);
                cdx_encode_node(n, page);
                up.keys.append(n.key(n.size() - 1));
                up.recnos.push_back(n.recnos.back());
                up.offsets.push_back(n.offset);
            }
            level = std::move(up);
        }
        drain();
        return level.offsets.front();
    }

    // Writes the pages made so far.
    void drain() {
        Pages pages;
        for (std::size_t i = 0; i < page_offsets_.size(); ++i)
            pages.emplace_back(page_offsets_[i], data_.data() + i * kPageSize);
        if (!pages.empty()) write_(pages);
        data_.clear();
        page_offsets_.clear();
    }

private:
    struct Level {
        std::string keys;
        std::vector<std::uint32_t> recnos, offsets;
    };

    // A zeroed page of the batch for `offset` (the batch is written when full).
    unsigned char* next_page(std::uint32_t offset) {
        if (page_offsets_.size() >= kBatch) drain();
        const std::size_t at = data_.size();
        data_.resize(at + kPageSize);
        page_offsets_.push_back(offset);
        return data_.data() + at;
    }

    // The current leaf as a page, as cdx_encode_node lays it out; its last
    // key goes to the level above.
    void emit_leaf(bool root) {
        unsigned char* page = next_page(offset_);
        std::memset(page, 0, kPageSize);
        const std::size_t n = n_;
        cdx_put16(page + kNodeAttr, static_cast<std::uint16_t>(kAttrLeaf | (root ? kAttrRoot : 0)));
        cdx_put16(page + kNodeCount, static_cast<std::uint16_t>(n));
        cdx_put32(page + kNodeLeft, left_);
        cdx_put32(page + kNodeRight, right_);
        const auto lay = cdx_leaf_layout(kl_, max_recno_);
        const unsigned r = lay.rec_bits, d = lay.dup_bits;
        unsigned char* e = page + kLeafEntries;
        for (std::size_t i = 0; i < n; ++i, e += lay.entry_bytes) {
            const std::uint64_t v =
                recnos_[i] | (std::uint64_t{dups_[i]} << r) | (std::uint64_t{trails_[i]} << (r + d));
            for (unsigned b = 0; b < lay.entry_bytes; ++b) e[b] = static_cast<unsigned char>(v >> (8 * b));
        }
        const std::size_t data = kPageSize - data_bytes_;
        std::memcpy(page + data, page_ + data, data_bytes_);
        cdx_put16(page + kLeafFree, static_cast<std::uint16_t>(data - (kLeafEntries + n * lay.entry_bytes)));
        cdx_put_leaf_layout(page, lay);
        if (n > 0) {
            parents_.keys.append(reinterpret_cast<const char*>(last_), kl_);
            parents_.recnos.push_back(last_rec_);
        }
        parents_.offsets.push_back(offset_);  // alone: only an empty root
    }

    std::size_t kl_;
    char pad_;
    bool unique_;
    bool stable_;
    static constexpr std::size_t kBatch = 256;  // pages written at a time
    // Entries a leaf can hold: at least three bytes each in its 488.
    static constexpr std::size_t kMaxEntries = kLeafSpace / 3 + 1;

    std::function<std::uint32_t()> alloc_;
    std::function<void(Pages&)> write_;
    // The leaf being filled: its key bytes at the end of page_, its entries.
    std::uint32_t offset_ = kNoPage, left_ = kNoPage, right_ = kNoPage;
    unsigned char page_[kPageSize];
    std::uint32_t recnos_[kMaxEntries];
    std::uint8_t dups_[kMaxEntries], trails_[kMaxEntries];
    std::size_t n_ = 0, data_bytes_ = 0;
    std::uint32_t max_recno_ = 0;
    std::size_t leaves_ = 0;
    const unsigned char* last_ = nullptr;
    std::vector<unsigned char> last_copy_;
    CdxLeafLayout layout_{};
    int layout_width_ = -1;
    std::uint32_t last_rec_ = 0;
    Level parents_;
    std::vector<unsigned char> data_;
    std::vector<std::uint32_t> page_offsets_;
};

}  // namespace

CdxTagBuilder::CdxTagBuilder(CdxTag& tag, CdxBuildOptions options)
    : impl_(std::make_unique<Impl>(tag, std::move(options))) {}

CdxTagBuilder::~CdxTagBuilder() = default;

std::uint64_t CdxTagBuilder::added() const { return impl_->added; }

void CdxTagBuilder::add(std::string_view key, std::uint32_t recno) {
    Impl& m = *impl_;
    if (m.finished) m.tag.file_->fail(CdxError::Kind::Usage, m.tag.name(), kNoPage, "build already finished");
    m.tag.check_key(key);
    if (m.count() >= m.max_records) m.spill();
    unsigned char* r = m.append();
    std::memcpy(r, key.data(), m.kl);
    cdx_put32be(r + m.kl, recno);
    m.appended(r);
    ++m.added;
    if (m.opt.progress && m.opt.progress_every && m.added % m.opt.progress_every == 0) m.opt.progress(m.added);
}

void CdxTagBuilder::finish() {
    Impl& m = *impl_;
    CdxTag& tag = m.tag;
    CdxFile& file = *tag.file_;
    if (m.finished) file.fail(CdxError::Kind::Usage, tag.name(), kNoPage, "build already finished");
    m.finished = true;
    CdxFile::Guard g(file, true);
    tag.check_live();
    TreeWriter w(m.kl, key_pad_byte(tag.spec().key_type), tag.spec().unique, m.runs.empty(),
                 [&file] { return file.alloc_page(); },
                 [&file](TreeWriter::Pages& pages) { file.write_pages(pages); });
    if (m.runs.empty()) {
        const auto* items = m.sorted();
        for (std::size_t i = 0; i < m.n; ++i) {
            if (i + 8 < m.n) __builtin_prefetch(m.record(items[i + 8].index));
            w.add(m.record(items[i].index));
        }
        m.clear();
    } else {
        if (m.count() > 0) m.spill();
        const std::size_t block = std::max<std::size_t>(256, (m.opt.memory_limit / m.runs.size()) / m.rec / 2);
        std::vector<RunReader> readers;
        readers.reserve(m.runs.size());
        for (auto& r : m.runs) readers.emplace_back(r, m.rec, std::min<std::size_t>(block, 1 << 16));
        const std::size_t rec = m.rec;
        auto later = [&](std::size_t a, std::size_t b) {
            return std::memcmp(readers[a].current(), readers[b].current(), rec) > 0;
        };
        std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
        for (std::size_t i = 0; i < readers.size(); ++i)
            if (readers[i].advance(m.path())) heap.push(i);
        while (!heap.empty()) {
            const std::size_t i = heap.top();
            heap.pop();
            w.add(readers[i].current());
            if (readers[i].advance(m.path())) heap.push(i);
        }
    }
    const std::uint32_t root = w.finish();
    // The new tree is whole on disk: switch to it and free the old one.
    tag.free_tree();
    tag.root_ = root;
    tag.root_dirty_ = true;
    file.changed_ = true;
    ++file.generation_;
    g.commit();
}

// ------------------------------------------------------------------ reindex

void CdxFile::reindex(const std::function<void(CdxReindexSink&)>& feed, const CdxBuildOptions& options) {
    Guard g(*this, true);
    std::vector<std::unique_ptr<CdxTagBuilder>> builders;
    CdxBuildOptions per = options;
    per.progress = nullptr;
    per.memory_limit = std::max<std::size_t>(std::size_t{1} << 20, options.memory_limit / std::max<std::size_t>(1, tags_.size()));
    for (auto& t : tags_) builders.push_back(std::make_unique<CdxTagBuilder>(*t, per));

    struct Sink : CdxReindexSink {
        CdxFile* file;
        std::vector<std::unique_ptr<CdxTagBuilder>>* builders;
        const CdxBuildOptions* opt;
        std::uint64_t keys = 0;
        void add(std::size_t tag, std::string_view key, std::uint32_t recno) override {
            if (tag >= builders->size())
                file->fail(CdxError::Kind::Usage, "", kNoPage, "reindex: no tag number " + std::to_string(tag));
            (*builders)[tag]->add(key, recno);
            ++keys;
            if (opt->progress && opt->progress_every && keys % opt->progress_every == 0) opt->progress(keys);
        }
    } sink;
    sink.file = this;
    sink.builders = &builders;
    sink.opt = &options;
    feed(sink);
    for (auto& b : builders) b->finish();
    g.commit();
}

}  // namespace torva::xbase
