#include "xbase/cdx_tag_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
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

}  // namespace

struct CdxTagBuilder::Impl {
    // Records live in fixed blocks: no copying as they grow, and no more
    // memory touched than they need.
    static constexpr std::size_t kBlockShift = 14;
    static constexpr std::size_t kBlockRecords = std::size_t{1} << kBlockShift;

    struct Item {
        std::uint64_t prefix;  // 8 bytes of the record, big-endian
        std::uint32_t index;
    };

    CdxTag& tag;
    CdxBuildOptions opt;
    std::size_t kl;
    std::size_t rec;  // key + record number (big-endian): memcmp order is tag order
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    std::size_t n = 0;
    std::size_t max_records;
    std::uint64_t added = 0;
    std::vector<Run> runs;
    bool finished = false;

    Impl(CdxTag& t, CdxBuildOptions o)
        : tag(t), opt(std::move(o)), kl(t.key_length()), rec(kl + 4) {
        max_records = std::max<std::size_t>(1024, opt.memory_limit / (rec + sizeof(Item)));
    }
    ~Impl() {
        for (auto& r : runs)
            if (r.fd >= 0) ::close(r.fd);
    }

    const std::string& path() const { return tag.file().path(); }
    std::size_t count() const { return n; }
    unsigned char* record(std::size_t i) const {
        return blocks[i >> kBlockShift].get() + (i & (kBlockRecords - 1)) * rec;
    }
    unsigned char* append() {
        if ((n >> kBlockShift) == blocks.size())
            blocks.emplace_back(new unsigned char[kBlockRecords * rec]);
        return record(n++);
    }
    void clear() {
        blocks.clear();
        n = 0;
    }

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

    // Sorts by 8-byte chunks: a run of equal chunks is sorted again by the
    // next chunk, so records are compared with plain integers throughout.
    void sort_items(Item* a, std::size_t count_items, std::size_t depth) const {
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
                sort_items(a + i, j - i, depth + 1);
            }
            i = j;
        }
    }

    // The buffered records in sorted order.
    std::vector<Item> sorted() {
        base = 0;
        if (n > 0) {
            std::size_t common = kl;
            const unsigned char* first = record(0);
            for (std::size_t i = 1; i < n && common > 0; ++i) {
                const unsigned char* r = record(i);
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
            base = common;
        }
        std::vector<Item> items(n);
        for (std::size_t i = 0; i < n; ++i) items[i] = {chunk(static_cast<std::uint32_t>(i), 0), static_cast<std::uint32_t>(i)};
        sort_items(items.data(), n, 0);
        return items;
    }

    void spill() {
        std::string dir = opt.temp_dir;
        if (dir.empty()) {
            dir = std::filesystem::path(path()).parent_path().string();
            if (dir.empty()) dir = ".";
        }
        std::string name = dir + "/cdxsortXXXXXX";
        // Made exclusively under a name nobody has (a planted link is passed
        // over), gone from the directory at once, and not inherited.
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            throw CdxError(CdxError::Kind::Io, path(), tag.name(), kNoPage,
                           "temporary sort file in " + dir + ": " + std::strerror(errno));
        ::unlink(name.c_str());
        runs.push_back({fd, 0});
        const auto order = sorted();
        std::vector<unsigned char> out;
        out.reserve(std::min<std::size_t>(order.size(), 1 << 16) * rec);
        std::uint64_t offset = 0;
        auto drain = [&] {
            std::size_t done = 0;
            while (done < out.size()) {
                const ssize_t w = ::pwrite(fd, out.data() + done, out.size() - done,
                                           static_cast<off_t>(offset + done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0)
                    throw CdxError(CdxError::Kind::Io, path(), tag.name(), kNoPage,
                                   std::string("writing a sort run: ") + std::strerror(errno));
                done += static_cast<std::size_t>(w);
            }
            offset += out.size();
            out.clear();
        };
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i + 8 < order.size()) __builtin_prefetch(record(order[i + 8].index));
            const unsigned char* r = record(order[i].index);
            out.insert(out.end(), r, r + rec);
            if (out.size() >= (std::size_t{1} << 20)) drain();
        }
        drain();
        runs.back().count = order.size();
        clear();
    }
};

namespace {

// Lays sorted records out as leaves, then interior levels, bottom-up.
class TreeWriter {
public:
    using Pages = std::vector<std::pair<std::uint32_t, const unsigned char*>>;

    TreeWriter(std::size_t kl, char pad, bool unique, std::function<std::uint32_t()> alloc,
               std::function<void(Pages&)> write)
        : kl_(kl), pad_(pad), unique_(unique), alloc_(std::move(alloc)), write_(std::move(write)) {
        data_.reserve(kBatch * kPageSize);
        cur_.key_length = static_cast<std::uint16_t>(kl);
        cur_.pad = pad;
    }

    void add(const unsigned char* r) {
        const std::string_view key(reinterpret_cast<const char*>(r), kl_);
        const std::uint32_t recno = cdx_get32be(r + kl_);
        if (have_last_) {
            const bool same_key = std::memcmp(key.data(), last_.data(), kl_) == 0;
            if (same_key && (unique_ || recno == last_rec_)) return;
        }
        last_.resize(kl_);
        std::memcpy(last_.data(), key.data(), kl_);
        last_rec_ = recno;
        have_last_ = true;
        if (cur_.offset == kNoPage) cur_.offset = alloc_();
        const std::size_t n = cur_.size();
        std::size_t bytes = cdx_leaf_new_bytes(n ? cur_.key(n - 1) : std::string_view(), key, pad_);
        std::uint32_t max_rec = std::max(cur_.max_recno, recno);
        if (n > 0) {
            // The layout follows the width of the largest record number only.
            const int width = std::bit_width(max_rec);
            if (width != layout_width_) {
                layout_ = cdx_leaf_layout(kl_, max_rec);
                layout_width_ = width;
            }
            const auto& lay = layout_;
            if ((n + 1) * lay.entry_bytes + cur_.data_bytes + bytes > kLeafSpace) {
                const std::uint32_t next = alloc_();
                cur_.right = next;
                emit(cur_, parents_);
                const std::uint32_t prev = cur_.offset;
                cur_.keys.clear();
                cur_.recnos.clear();
                cur_.data_bytes = 0;
                cur_.max_recno = 0;
                cur_.offset = next;
                cur_.left = prev;
                cur_.right = kNoPage;
                bytes = cdx_leaf_new_bytes(std::string_view(), key, pad_);
                max_rec = recno;
                ++leaves_;
            }
        }
        cur_.keys.append(key);
        cur_.recnos.push_back(recno);
        cur_.data_bytes += bytes;
        cur_.max_recno = max_rec;
    }

    // Writes the last leaf and the levels above; returns the root.
    std::uint32_t finish() {
        if (cur_.offset == kNoPage) cur_.offset = alloc_();
        cur_.root = leaves_ == 0;
        emit(cur_, parents_);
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
                emit(n, up);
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

    void emit(const CdxNode& n, Level& parent) {
        const std::size_t at = data_.size();
        data_.resize(at + kPageSize);
        cdx_encode_node(n, data_.data() + at);
        page_offsets_.push_back(n.offset);
        if (page_offsets_.size() >= kBatch) drain();
        if (n.size() > 0) {
            parent.keys.append(n.key(n.size() - 1));
            parent.recnos.push_back(n.recnos.back());
            parent.offsets.push_back(n.offset);
        } else {
            parent.offsets.push_back(n.offset);  // only an empty root
        }
    }

    std::size_t kl_;
    char pad_;
    bool unique_;
    static constexpr std::size_t kBatch = 256;  // pages written at a time

    std::function<std::uint32_t()> alloc_;
    std::function<void(Pages&)> write_;
    CdxNode cur_;
    std::size_t leaves_ = 0;
    std::string last_;
    CdxLeafLayout layout_{};
    int layout_width_ = -1;
    std::uint32_t last_rec_ = 0;
    bool have_last_ = false;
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
    TreeWriter w(m.kl, key_pad_byte(tag.spec().key_type), tag.spec().unique,
                 [&file] { return file.alloc_page(); },
                 [&file](TreeWriter::Pages& pages) { file.write_pages(pages); });
    if (m.runs.empty()) {
        const auto items = m.sorted();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i + 8 < items.size()) __builtin_prefetch(m.record(items[i + 8].index));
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
