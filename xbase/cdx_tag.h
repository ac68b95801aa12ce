// One tag of a compound index: an ordered set of (key, record number).
//
// Keys are byte strings of exactly the tag's key length, made by the
// encoders of index_key.h; they compare in byte order, equal keys by record
// number. A DESCENDING tag stores the same order and is walked backwards.
// A UNIQUE tag keeps only the first record of each key: inserting a key that
// is already there does nothing.
//
// Every call takes the index lock of its file for its own duration (shared
// for reading, exclusive for writing) unless the file is open exclusively.
// Corruption and I/O failures throw CdxError (cdx_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/index_key.h"

namespace torva::xbase {

class CdxFile;
struct CdxNode;

struct CdxTagSpec {
    std::string name;       // up to 10 letters, digits or "_"; kept upper case
    std::string key_expr;   // key expression text, stored in the tag header
    std::string for_expr;   // FOR condition text; empty = none
    KeyType key_type = KeyType::Character;
    std::uint16_t key_length = 0;  // 1..240
    bool unique = false;
    bool descending = false;
};

class CdxTag {
public:
    CdxTag(const CdxTag&) = delete;
    CdxTag& operator=(const CdxTag&) = delete;

    const CdxTagSpec& spec() const { return spec_; }
    const std::string& name() const { return spec_.name; }
    std::uint16_t key_length() const { return spec_.key_length; }
    CdxFile& file() const { return *file_; }

    // Adds (key, recno). False when it is already there, or when the tag is
    // UNIQUE and holds the key for another record.
    bool insert(std::string_view key, std::uint32_t recno);
    // Removes (key, recno); false when it is not there.
    bool remove(std::string_view key, std::uint32_t recno);
    // Moves recno from old_key to new_key (nothing when they are equal).
    void replace(std::string_view old_key, std::string_view new_key, std::uint32_t recno);
    // Number of keys.
    std::uint64_t count();
    // Checks the whole tree (links, order, high keys); throws CdxError.
    void verify();

private:
    friend class CdxFile;
    friend class CdxCursor;
    friend class CdxTagBuilder;
    struct Path;
    struct Target;
    struct Position {
        std::uint32_t leaf = 0;
        std::size_t index = 0;
        bool valid = false;
    };

    CdxTag(CdxFile& file, std::uint32_t header, CdxTagSpec spec, std::uint32_t root);

    CdxNode& node(std::uint32_t offset);
    void check_key(std::string_view key) const;
    void check_live() const;
    // First entry at or after (upper: after) the target, in stored order.
    Position lower_bound(const Target& t, bool upper, Path* path = nullptr);
    Position first_from(std::uint32_t leaf);
    Position last_from(std::uint32_t leaf);
    Position phys_first();
    Position phys_last();
    Position phys_next(Position p);
    Position phys_prev(Position p);
    bool insert_locked(std::string_view key, std::uint32_t recno);
    bool remove_locked(std::string_view key, std::uint32_t recno);
    void fix_up(Path& path, std::size_t level);
    void update_high_key(Path& path, std::size_t level);
    void unlink_empty(Path& path, std::size_t level);
    void free_tree();
    [[noreturn]] void corrupt(std::uint32_t page, const std::string& what) const;

    CdxFile* file_;
    std::uint32_t header_;
    CdxTagSpec spec_;
    std::uint32_t root_;
    bool root_dirty_ = false;
    bool dropped_ = false;
};

// A position in a tag that the table layer can hold across index changes:
// it remembers (key, recno) and finds it again when the index moved. It must
// not outlive its CdxFile; on a dropped tag every move throws CdxError.
class CdxCursor {
public:
    explicit CdxCursor(CdxTag& tag) : tag_(&tag) {}

    CdxTag& tag() const { return *tag_; }

    // Moves in the tag's order (reversed for a DESCENDING tag). Each returns
    // false and leaves the cursor off the tag (eof/bof) when there is no entry.
    bool first();
    bool last();
    bool next();
    bool prev();

    // Seeks `value`. A value shorter than the key length matches as a prefix;
    // a full-length value must match the whole key. Positions on the first
    // match in the tag's order and returns true. Without a match, `soft`
    // positions on the entry that follows in the tag's order (the first key
    // above the value, or below it for a DESCENDING tag) and returns false;
    // otherwise the cursor goes to eof.
    bool seek(std::string_view value, bool soft = false);
    // Positions exactly on (key, recno); false (cursor at eof) when absent.
    bool go_to(std::string_view key, std::uint32_t recno);

    bool eof() const { return state_ == State::Eof; }
    bool bof() const { return state_ == State::Bof; }
    bool positioned() const { return state_ == State::On; }
    const std::string& key() const { return key_; }
    std::uint32_t recno() const { return recno_; }

private:
    enum class State { Eof, Bof, On };
    using Position = CdxTag::Position;
    bool land(Position p, State off_state);
    bool step_in_leaf(bool forward);
    // Finds the remembered entry again; exact tells whether it is still there.
    Position relocate(bool& exact);
    Position current(bool& exact);

    CdxTag* tag_;
    State state_ = State::Eof;
    std::string key_;
    std::uint32_t recno_ = 0;
    Position pos_;
    std::uint64_t generation_ = 0;
};

}  // namespace torva::xbase
