// ZIP archives (libzip): packing files into a new archive and unpacking an
// archive's members into one folder.
//
// A password, when given, encrypts every member with the traditional PKWARE
// scheme, which the shop programs and sibling systems that read our archives
// understand (AES would lock them out). The password is set in upper case on
// both sides, as those programs do, so "tulm58" and "TULM58" open the same
// archives.
//
// Members are unpacked without their stored folders: a name is split on "/"
// and "\" (archives come from Windows programs) and only its last part is
// used. A name that climbs (".."), carries a drive letter ("C:x") or whose
// last part is ".", ".." or empty is refused, and then nothing is unpacked.
// Folder entries (a name ending in a separator) are passed over.
//
// Unpacking is bounded before anything is written: a member whose size is
// above the limit (setting TORVA_ZIP_LIMIT_MB, 256 MB by default) or whose
// size is more than the ratio (TORVA_ZIP_PROPORCJA, 200 by default) times its
// packed size (members above 1 MB), and an archive whose members together
// are more than the free space of the target folder, are refused, naming the
// member; a member that yields more bytes than it declares is refused as it
// is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torva::sys::zip {

// What went wrong, so that a caller can tell an archive it could not open
// from a member it could not pack or unpack.
enum class Failure {
    Open,       // the archive is missing, unreadable or not a ZIP archive
    Create,     // the new archive cannot be created
    Pack,       // a file could not be read or the archive not written
    BadMember,  // a member's name is refused (see above)
    Unpack,     // a member could not be read (wrong password, damaged) or written
    TooLarge,   // a member or the whole above the unpacking bounds (see below)
};

class ZipError : public std::runtime_error {
public:
    ZipError(Failure failure, const std::string& what) : std::runtime_error(what), failure_(failure) {}
    Failure failure() const { return failure_; }

private:
    Failure failure_;
};

// Progress of one member: `index` in the order given or stored, its name,
// bytes done so far and its size. Called with done == 0 when the member starts.
using Progress = std::function<void(std::size_t index, const std::string& name, std::uint64_t done,
                                    std::uint64_t total)>;

struct PackItem {
    std::string name;                 // the member's name in the archive
    std::filesystem::path source;     // the file on disk
};

// Writes a new archive with the files, in the order given, compressed, each
// encrypted when `password` is not empty. The archive is written beside its
// final name and takes that name in one step when whole (a failure leaves an
// older archive of that name as it was). Throws ZipError.
void pack(const std::filesystem::path& archive, const std::vector<PackItem>& items,
          std::string_view password = {}, const Progress& progress = {});

struct Member {
    std::string name;   // as stored (bytes as they are)
    std::uint64_t size = 0;
    std::uint64_t packed = 0;   // its compressed size in the archive
    std::int64_t modified = 0;  // seconds since the epoch
    bool folder = false;
};

// The members of an archive, in stored order. Throws ZipError (Open).
std::vector<Member> list(const std::filesystem::path& archive);

// True when a member's name is one that the list asks for: the list empty
// (every member), or any entry of it equal to the name (case aside) or, with
// "*" or "?" in it, a pattern that the name matches.
bool wanted(std::string_view name, const std::vector<std::string>& list);

// The unpacking bounds in force (the settings read at each call).
struct Bounds {
    std::uint64_t member_limit;  // bytes
    std::uint64_t ratio;         // size to packed size
};
Bounds bounds();

// The name a member is unpacked under; nothing when it is refused. For a
// folder entry an empty name.
std::optional<std::string> flat_name(std::string_view stored);

// The path, relative and with "/" between its parts, that a member is
// unpacked under when its folders are kept; nothing when it is refused (a
// drive letter, a leading separator, a part "..", "." or empty). For a folder
// entry an empty name.
std::optional<std::string> kept_path(std::string_view stored);

// Unpacks every member (folder entries passed over) into `folder` (which must
// exist) under its flat name, a later member of the same name replacing an
// earlier one; the files keep the members' times. Every name is checked before
// anything is written. Returns the names written, in stored order. Throws ZipError.
// With `keep_folders` each member goes under its kept_path instead (its
// folders made below `folder`), and the names returned are those paths.
std::vector<std::string> unpack(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                std::string_view password = {}, const Progress& progress = {},
                                bool keep_folders = false);

// What a look through an archive, writing nothing, shows of it: every
// member read whole through its decompression and decryption and checked
// against the CRC-32 the archive stores for it, after the archive's own
// structure (its central directory against the members' local headers).
enum class Soundness {
    Sound,    // every member read whole and its checksum agrees
    Damaged,  // not a ZIP archive, inconsistent, cut short, a member's data
              // or checksum wrong, or a member's name refused: it can never
              // be unpacked, whoever tries
    Unknown,  // the look itself failed (the file unreadable, the password
              // refused, no memory): nothing is shown of the archive
    PasswordInDoubt,  // sound without the password, but no encrypted member
                      // decrypts to its CRC-32 with it: the password given
                      // may not be the archive's, nothing is shown of the data
};
struct SoundnessCheck {
    Soundness state = Soundness::Unknown;
    std::string why;  // what was wrong, naming the member (empty when sound)
};
// The password is tried in upper case and, failing that, as written, as the
// unpackers take it.
SoundnessCheck check(const std::filesystem::path& archive, std::string_view password);

// As unpack, with the password taken as it is written: how a sibling
// program's own unpacker opens an archive (the stand-in of sim/ can be told
// to behave so).
std::vector<std::string> unpack_as_written(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                           std::string_view password);

}  // namespace torva::sys::zip
