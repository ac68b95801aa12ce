#include "xbase/dbf_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include <sys/mman.h>
#include <unistd.h>

#include "xbase/dbf_format.h"
#include "sys/files.h"
#include "sys/write_watch.h"
#include "xbase/table_error.h"

namespace torva::xbase {

namespace {

using Kind = TableError::Kind;

std::uint32_t get16(std::string_view b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}

std::uint32_t get32(std::string_view b, std::size_t at) {
    return get16(b, at) | get16(b, at + 2) << 16;
}

void put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void put32(std::string& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// The year byte is year - 1900 in the Clipper family and year mod 100 in
// FoxPro; both are read.
int year_from_byte(std::uint8_t v) {
    if (v >= 100) return 1900 + v;
    return v < 80 ? 2000 + v : 1900 + v;
}

void today(int& y, int& m, int& d) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    y = tm.tm_year + 1900;
    m = tm.tm_mon + 1;
    d = tm.tm_mday;
}

bool valid_name(const std::string& n) {
    if (n.empty() || n.size() > dbf::kMaxFieldName) return false;
    if (!std::isalpha(static_cast<unsigned char>(n[0]))) return false;
    return std::all_of(n.begin(), n.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

DbfHeader parse_dbf_header(std::string_view b, const std::string& file, bool repeated_names) {
    auto corrupt = [&](const std::string& what, std::uint64_t pos = 0) {
        return TableError(Kind::Corrupt, file, what, 0, pos);
    };
    if (b.size() < dbf::kHeaderSize) throw corrupt("file shorter than a table header");
    DbfHeader h;
    h.version = std::uint8_t(b[dbf::kVersion]);
    h.year = year_from_byte(std::uint8_t(b[dbf::kYear]));
    h.month = std::uint8_t(b[dbf::kMonth]);
    h.day = std::uint8_t(b[dbf::kDay]);
    h.record_count = get32(b, dbf::kRecordCount);
    h.header_length = get16(b, dbf::kHeaderLength);
    h.record_length = get16(b, dbf::kRecordLength);
    h.flags = std::uint8_t(b[dbf::kTableFlags]);
    h.code_page = std::uint8_t(b[dbf::kCodePage]);

    if (h.header_length < dbf::kHeaderSize + dbf::kFieldSize + 1)
        throw corrupt("header length " + std::to_string(h.header_length) + " too small", dbf::kHeaderLength);
    if (h.header_length > b.size())
        throw corrupt("header length " + std::to_string(h.header_length) + " beyond the end of the file",
                      dbf::kHeaderLength);
    if (h.record_length < 2) throw corrupt("record length " + std::to_string(h.record_length) + " too small",
                                           dbf::kRecordLength);

    std::uint32_t offset = 1;
    std::size_t pos = dbf::kHeaderSize;
    for (; pos + dbf::kFieldSize <= h.header_length && std::uint8_t(b[pos]) != dbf::kHeaderTerminator;
         pos += dbf::kFieldSize) {
        std::string_view d = b.substr(pos, dbf::kFieldSize);
        FieldInfo f;
        std::size_t n = 0;
        while (n < dbf::kFieldNameSize && d[n] != '\0') ++n;
        f.name = upper(std::string(d.substr(0, n)));
        if (f.name.empty()) throw corrupt("field with no name", pos);
        for (char c : f.name)
            if (std::uint8_t(c) < 0x20 || std::uint8_t(c) >= 0x7F) throw corrupt("bad field name", pos);
        f.type = char(std::toupper(static_cast<unsigned char>(d[dbf::kFieldType])));
        std::uint8_t lo = std::uint8_t(d[dbf::kFieldLength]);
        std::uint8_t hi = std::uint8_t(d[dbf::kFieldDecimals]);
        if (f.type == 'C') {
            f.length = lo + 256u * hi;
            f.decimals = 0;
        } else {
            f.length = lo;
            f.decimals = hi;
        }
        if (f.length == 0) throw corrupt("field " + f.name + " has length 0", pos + dbf::kFieldLength);
        if ((f.type == 'N' || f.type == 'F') && f.decimals > 0 && f.decimals + 1 >= f.length)
            throw corrupt("field " + f.name + " has more decimals than room", pos + dbf::kFieldDecimals);
        if ((f.type == 'D' && f.length != 8) || (f.type == 'L' && f.length != 1))
            throw corrupt("field " + f.name + " has a wrong length", pos + dbf::kFieldLength);
        f.offset = offset;
        offset += f.length;
        if (offset > h.record_length)
            throw corrupt("fields longer than the record length", pos + dbf::kFieldLength);
        h.fields.push_back(std::move(f));
    }
    if (h.fields.empty()) throw corrupt("table without fields", dbf::kHeaderSize);
    if (pos < h.header_length && std::uint8_t(b[pos]) != dbf::kHeaderTerminator)
        throw corrupt("no header terminator", pos);
    if (offset != h.record_length)
        throw corrupt("record length " + std::to_string(h.record_length) + " differs from its fields (" +
                          std::to_string(offset) + ")",
                      dbf::kRecordLength);
    if (!repeated_names)
        for (std::size_t i = 0; i < h.fields.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (h.fields[i].name == h.fields[j].name) throw corrupt("field " + h.fields[i].name + " twice");
    return h;
}

DbfHeader make_dbf_header(const std::vector<FieldSpec>& specs, const std::string& file) {
    auto bad = [&](const std::string& what) { return TableError(Kind::Usage, file, what); };
    if (specs.empty()) throw bad("a table needs at least one field");
    DbfHeader h;
    h.version = dbf::kVersionPlain;
    h.code_page = dbf::kCodePageMazovia;
    today(h.year, h.month, h.day);
    std::uint32_t offset = 1;
    for (const FieldSpec& s : specs) {
        FieldInfo f;
        f.name = upper(s.name);
        f.type = char(std::toupper(static_cast<unsigned char>(s.type)));
        f.length = s.length;
        f.decimals = s.decimals;
        if (!valid_name(f.name)) throw bad("bad field name \"" + s.name + "\"");
        for (const FieldInfo& g : h.fields)
            if (g.name == f.name) throw bad("field " + f.name + " twice");
        switch (f.type) {
            case 'C':
                // A character field has no decimals; the byte holds the high
                // byte of the length.
                f.decimals = 0;
                if (f.length < 1 || f.length > 65534) throw bad("field " + f.name + ": bad length");
                break;
            case 'N':
            case 'F':
                if (f.length < 1 || f.length > 20) throw bad("field " + f.name + ": bad length");
                if (f.decimals > 0 && f.decimals + 2 > f.length) throw bad("field " + f.name + ": bad decimals");
                break;
            case 'D':
                f.length = 8;
                f.decimals = 0;
                break;
            case 'L':
                f.length = 1;
                f.decimals = 0;
                break;
            default:
                throw bad("field " + f.name + ": type " + std::string(1, f.type) + " is not supported");
        }
        f.offset = offset;
        offset += f.length;
        if (offset > dbf::kMaxRecordLength) throw bad("record longer than 65535 bytes");
        h.fields.push_back(std::move(f));
    }
    h.record_length = offset;
    h.header_length = std::uint32_t(dbf::kHeaderSize + dbf::kFieldSize * h.fields.size() + 2);
    if (h.header_length > dbf::kMaxHeaderLength) throw bad("too many fields");
    return h;
}

std::string encode_dbf_header(const DbfHeader& h) {
    std::string b(h.header_length, '\0');
    b[dbf::kVersion] = char(h.version);
    b[dbf::kYear] = char(std::clamp(h.year - 1900, 0, 255));
    b[dbf::kMonth] = char(h.month);
    b[dbf::kDay] = char(h.day);
    put32(b, dbf::kRecordCount, h.record_count);
    put16(b, dbf::kHeaderLength, h.header_length);
    put16(b, dbf::kRecordLength, h.record_length);
    b[dbf::kTableFlags] = char(h.flags);
    b[dbf::kCodePage] = char(h.code_page);
    std::size_t pos = dbf::kHeaderSize;
    for (const FieldInfo& f : h.fields) {
        std::memcpy(&b[pos + dbf::kFieldName], f.name.data(), std::min(f.name.size(), dbf::kMaxFieldName));
        b[pos + dbf::kFieldType] = f.type;
        if (f.type == 'C') {
            b[pos + dbf::kFieldLength] = char(f.length & 0xFF);
            b[pos + dbf::kFieldDecimals] = char(f.length >> 8);
        } else {
            b[pos + dbf::kFieldLength] = char(f.length);
            b[pos + dbf::kFieldDecimals] = char(f.decimals);
        }
        pos += dbf::kFieldSize;
    }
    if (pos < b.size()) b[pos] = char(dbf::kHeaderTerminator);
    return b;
}

std::vector<FieldSpec> field_specs(const DbfHeader& h) {
    std::vector<FieldSpec> out;
    for (const FieldInfo& f : h.fields) out.push_back({f.name, f.type, f.length, f.decimals});
    return out;
}

DbfFile::DbfFile(sys::File file, std::filesystem::path path, DbfHeader header, bool shared, bool read_only)
    : file_(std::move(file)),
      path_(std::move(path)),
      name_(path_.string()),
      header_(std::move(header)),
      shared_(shared),
      read_only_(read_only),
      on_disk_(header_.record_count) {}

DbfFile::~DbfFile() {
    unmap();
    try {
        write_held();
        if (!read_only_) flush_header();
    } catch (...) {
        // A destructor cannot report; close() paths flush explicitly first.
    }
}

DbfFile::Opened DbfFile::open(const std::filesystem::path& path, bool shared, bool read_only,
                              bool repeated_names) {
    auto r = sys::open_file(path, read_only ? sys::Access::Read : sys::Access::ReadWrite,
                            shared ? sys::Share::Shared : sys::Share::Exclusive, false);
    if (r.status != sys::OpenStatus::Ok) return {r.status, nullptr};
    std::string name = path.string();
    std::uint64_t size = r.file.size();
    std::string head(std::min<std::uint64_t>(size, dbf::kHeaderSize), '\0');
    r.file.read_at(0, head.data(), head.size());
    if (head.size() >= dbf::kHeaderSize) {
        std::uint32_t hl = get16(head, dbf::kHeaderLength);
        head.resize(std::min<std::uint64_t>(size, std::max<std::uint32_t>(hl, dbf::kHeaderSize)));
        r.file.read_at(0, head.data(), head.size());
    }
    DbfHeader h = parse_dbf_header(head, name, repeated_names);
    // Another process may have appended between the size and the header
    // read (it writes the record before the header's count): the size taken
    // after the header covers every record the header counts.
    size = r.file.size();
    std::uint64_t whole = (size - h.header_length) / h.record_length;
    if (h.record_count > whole)
        throw TableError(Kind::Corrupt, name,
                         "record count " + std::to_string(h.record_count) + " beyond the end of the file (" +
                             std::to_string(whole) + " records)",
                         0, dbf::kRecordCount);
    // Records beyond the header's count are real: another process appended
    // them, or a run was stopped before it rewrote the header.
    h.record_count = std::uint32_t(whole);
    return {sys::OpenStatus::Ok,
            std::unique_ptr<DbfFile>(new DbfFile(std::move(r.file), path, std::move(h), shared, read_only))};
}

DbfFile::Opened DbfFile::create(const std::filesystem::path& path, const std::vector<FieldSpec>& fields) {
    DbfHeader h = make_dbf_header(fields, path.string());
    auto r = sys::open_file(path, sys::Access::ReadWrite, sys::Share::Exclusive, true);
    if (r.status != sys::OpenStatus::Ok) return {r.status, nullptr};
    std::string bytes = encode_dbf_header(h);
    bytes.push_back(char(dbf::kEofByte));
    try {
        r.file.truncate(0);
        r.file.write_at(0, bytes.data(), bytes.size());
    } catch (...) {
        // No table is left without its header (a full disk): a later open
        // would take the name for a damaged table.
        std::error_code ignored;
        sys::remove_file(r.file.path(), ignored);
        throw;
    }
    return {sys::OpenStatus::Ok,
            std::unique_ptr<DbfFile>(new DbfFile(std::move(r.file), path, std::move(h), false, false))};
}

std::uint32_t DbfFile::refresh_count() {
    if (shared_ && !held_) {
        std::uint64_t size = file_.size();
        std::uint64_t whole = size < header_.header_length ? 0 : (size - header_.header_length) / header_.record_length;
        header_.record_count = std::uint32_t(whole);
    }
    return header_.record_count;
}

// Room mapped beyond the end of the file, so that appends do not remap at
// every record. Only bytes inside the file are ever touched.
constexpr std::uint64_t kMapSlack = std::uint64_t(256) << 20;

const char* DbfFile::mapped(std::uint64_t end) const {
    if (end <= map_length_) return map_;
    std::uint64_t size = file_.size();
    if (end > size) return nullptr;
    if (map_ && size <= map_length_ + map_slack_) {
        // The file grew inside the mapped room.
        map_slack_ = map_length_ + map_slack_ - size;
        map_length_ = size;
        return map_;
    }
    unmap();
    // A table open for writing maps writable too: records rewritten in place
    // go through the mapping, the same pages a write() would fill.
    const int prot = read_only_ ? PROT_READ : PROT_READ | PROT_WRITE;
    void* p = ::mmap(nullptr, size + kMapSlack, prot, MAP_SHARED, file_.fd(), 0);
    if (p == MAP_FAILED) return nullptr;
    map_ = static_cast<const char*>(p);
    map_length_ = size;
    map_slack_ = kMapSlack;
    return map_;
}

void DbfFile::reload() {
    // The mapping shows the file's bytes as they are now (it is shared with
    // the file), bytes put back from outside too: it stays while the file
    // still holds every byte it maps, and only a file cut shorter (records
    // taken back) is mapped again when next read.
    if (map_ && file_.size() < map_length_) unmap();
    refresh_count();
}

void DbfFile::abandon() {
    held_at_.clear();
    held_bytes_.clear();
    tail_.clear();
    header_dirty_ = false;
}

void DbfFile::reload_whole() {
    abandon();
    unmap();
    const std::uint64_t size = file_.size();
    header_.record_count =
        size < header_.header_length ? 0 : std::uint32_t((size - header_.header_length) / header_.record_length);
    on_disk_ = header_.record_count;
    if (held_) held_size_ = record_offset(header_.record_count + 1);
}

void DbfFile::unmap() const {
    if (map_) ::munmap(const_cast<char*>(map_), map_length_ + map_slack_);
    map_ = nullptr;
    map_length_ = 0;
}

void DbfFile::read_other(std::uint32_t recno, char* buf) const {
    if (!held_at_.empty()) {
        if (auto it = held_at_.find(recno); it != held_at_.end()) {
            std::memcpy(buf, held_bytes_.data() + it->second, header_.record_length);
            return;
        }
    }
    if (recno > on_disk_ && !tail_.empty()) {
        std::size_t from = std::size_t(recno - on_disk_ - 1) * header_.record_length;
        if (from < tail_.size()) {
            std::memcpy(buf, tail_.data() + from, header_.record_length);
            return;
        }
    }
    std::uint64_t at = record_offset(recno);
    if (const char* m = mapped(at + header_.record_length)) {
        std::memcpy(buf, m + at, header_.record_length);
        return;
    }
    std::size_t got = file_.read_at(at, buf, header_.record_length);
    if (got != header_.record_length)
        throw TableError(Kind::Corrupt, name_, "record cut short by the end of the file", recno, at + got);
}

void DbfFile::read_many(std::uint32_t first, std::uint32_t n, char* buf) {
    write_tail();
    write_held();
    std::uint64_t at = record_offset(first);
    // Plain reads: a pass over the whole table (an index build) should not
    // leave the file's pages counted against the process.
    std::size_t want = std::size_t(n) * header_.record_length;
    std::size_t got = file_.read_at(at, buf, want);
    if (got != want)
        throw TableError(Kind::Corrupt, name_, "records cut short by the end of the file",
                         first + std::uint32_t(got / header_.record_length), at + got);
}

// Records in exclusive use gathered before one write.
constexpr std::size_t kTailBytes = std::size_t(1) << 20;
// Records rewritten under the hold gathered before one pass of writes.
constexpr std::size_t kHeldBytes = std::size_t(1) << 20;

void DbfFile::write(std::uint32_t recno, const char* buf) {
    header_dirty_ = true;
    if (!shared_ && recno > on_disk_ && recno <= header_.record_count) {
        std::size_t from = std::size_t(recno - on_disk_ - 1) * header_.record_length;
        if (from <= tail_.size()) {
            if (from == tail_.size())
                tail_.append(buf, header_.record_length);
            else
                std::memcpy(tail_.data() + from, buf, header_.record_length);
            if (tail_.size() >= kTailBytes) write_tail();
            return;
        }
        write_tail();
    }
    if (held_) {
        // Under the file lock nobody else reads a record as locked, so a
        // rewrite inside the file waits for the others (the last record,
        // with its EOF byte, and the new ones past the end go at once).
        auto it = held_at_.find(recno);
        if (it != held_at_.end()) {
            std::memcpy(held_bytes_.data() + it->second, buf, header_.record_length);
            return;
        }
        if (recno < header_.record_count && record_offset(recno + 1) <= held_size_) {
            held_at_.emplace(recno, held_bytes_.size());
            held_bytes_.append(buf, header_.record_length);
            if (held_bytes_.size() >= kHeldBytes) write_held();
            return;
        }
    }
    if (recno == header_.record_count && (!shared_ || held_)) {
        // The last record carries the EOF byte with it (in shared use only
        // under the file lock: otherwise another process may have appended
        // after it).
        scratch_.assign(buf, header_.record_length);
        scratch_.push_back(char(dbf::kEofByte));
        file_.write_at(record_offset(recno), scratch_.data(), scratch_.size());
    } else if (const std::uint64_t at = record_offset(recno); map_ && !read_only_ && at + header_.record_length <= map_length_) {
        // A record inside the file: one copy into the shared mapping instead
        // of a system call (the readout import rewrites a card, a turnover
        // row and more for every line).
        sys::before_write(file_.fd(), at, header_.record_length);
        std::memcpy(const_cast<char*>(map_) + at, buf, header_.record_length);
        return;
    } else {
        file_.write_at(at, buf, header_.record_length);
    }
    // The file is that long now: reading the record back needs no look at
    // its size while it lies inside the mapped room.
    const std::uint64_t end = record_offset(recno) + header_.record_length;
    if (map_ && end > map_length_ && end <= map_length_ + map_slack_) {
        map_slack_ -= end - map_length_;
        map_length_ = end;
    }
}

void DbfFile::set_held(bool held) {
    if (held && !held_) {
        refresh_count();
        held_size_ = record_offset(header_.record_count + 1);
    }
    // What was gathered reaches the file before the lock that guards it goes.
    if (!held) write_held();
    held_ = held;
}

void DbfFile::write_held() {
    if (held_at_.empty()) return;
    std::vector<std::pair<std::uint32_t, std::size_t>> order(held_at_.begin(), held_at_.end());
    std::sort(order.begin(), order.end());
    const std::uint32_t len = header_.record_length;
    std::string run;
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        run.clear();
        for (; j < order.size() && order[j].first == order[i].first + (j - i); ++j)
            run.append(held_bytes_, order[j].second, len);
        file_.write_at(record_offset(order[i].first), run.data(), run.size());
        i = j;
    }
    held_at_.clear();
    held_bytes_.clear();
}

void DbfFile::write_tail() {
    if (tail_.empty()) return;
    std::uint32_t n = std::uint32_t(tail_.size() / header_.record_length);
    // The EOF byte rides along when these are the last records; a failed
    // write keeps the gathered records whole for another try.
    bool last = on_disk_ + n == header_.record_count;
    if (last) tail_.push_back(char(dbf::kEofByte));
    try {
        file_.write_at(record_offset(on_disk_ + 1), tail_.data(), tail_.size());
    } catch (...) {
        if (last) tail_.pop_back();
        throw;
    }
    on_disk_ += n;
    tail_.clear();
}

std::uint32_t DbfFile::append(const char* buf) {
    write_tail();
    std::uint32_t recno = header_.record_count + 1;
    // The record and the EOF byte after it in one write.
    scratch_.assign(buf, header_.record_length);
    scratch_.push_back(char(dbf::kEofByte));
    file_.write_at(record_offset(recno), scratch_.data(), scratch_.size());
    header_.record_count = recno;
    on_disk_ = recno;
    if (shared_) {
        write_count_and_date();
    } else {
        header_dirty_ = true;
    }
    return recno;
}

std::uint32_t DbfFile::reserve() {
    header_dirty_ = true;
    return ++header_.record_count;
}

void DbfFile::write_count_and_date() {
    today(header_.year, header_.month, header_.day);
    char b[8];
    b[0] = char(std::clamp(header_.year - 1900, 0, 255));
    b[1] = char(header_.month);
    b[2] = char(header_.day);
    b[3] = char(header_.record_count & 0xFF);
    b[4] = char((header_.record_count >> 8) & 0xFF);
    b[5] = char((header_.record_count >> 16) & 0xFF);
    b[6] = char((header_.record_count >> 24) & 0xFF);
    file_.write_at(dbf::kYear, b, 7);
}

void DbfFile::flush_header() {
    if (!header_dirty_ || read_only_) return;
    write_tail();
    header_dirty_ = false;
    if (shared_) {
        // Another process may have appended since our count: never lower it.
        std::uint32_t mine = header_.record_count;
        refresh_count();
        header_.record_count = std::max(mine, header_.record_count);
    } else {
        const char eof = char(dbf::kEofByte);
        file_.write_at(record_offset(header_.record_count + 1), &eof, 1);
    }
    write_count_and_date();
}

void DbfFile::set_flags(std::uint8_t flags) {
    header_.flags = flags;
    const char b = char(flags);
    file_.write_at(dbf::kTableFlags, &b, 1);
}

void DbfFile::truncate(std::uint32_t n) {
    write_tail();
    write_held();
    unmap();
    file_.truncate(record_offset(n + 1));
    header_.record_count = n;
    on_disk_ = n;
    header_dirty_ = true;
    const char eof = char(dbf::kEofByte);
    file_.write_at(record_offset(n + 1), &eof, 1);
    write_count_and_date();
}

void DbfFile::sync() {
    write_held();
    flush_header();
    file_.sync();
}

}  // namespace torva::xbase
