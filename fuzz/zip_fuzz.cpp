// Fuzzes the reading of a ZIP archive another station or a shop left: its
// members listed, the look through it (no password, then a password), and
// its unpacking into a fresh folder, flat and keeping its folders, as the
// package transfer and the restore of a copy do. Checked: nothing beside the
// folder changes (the archive, a file and a folder beside it keep their
// bytes and names); the folder holds only files and folders, no link; every
// name given back is a file in the folder; a refusal is a ZipError, never
// anything else. The bounds are small so that no input fills the disk.
// The target works in a scratch directory of its own.
#include "fuzz/scratch_dir.h"
#include "sys/error.h"
#include "sys/zip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;
namespace zip = torva::sys::zip;

namespace {

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below `dir` but the unpacking folder, with its bytes.
std::map<std::string, std::string> beside(const fs::path& dir, const fs::path& out) {
    std::map<std::string, std::string> m;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == out) {
            it.disable_recursion_pending();
            continue;
        }
        m[it->path().string()] = it->is_symlink() ? "link" : it->is_directory() ? "dir" : read(it->path());
    }
    return m;
}

void unpack_checked(const fs::path& archive, const fs::path& out, std::string_view password, bool keep) {
    fs::remove_all(out);
    fs::create_directory(out);
    try {
        for (const std::string& name : zip::unpack(archive, out, password, {}, keep)) {
            const fs::path p = out / name;
            if (name.empty() || name.front() == '/' || !fs::is_regular_file(fs::symlink_status(p))) std::abort();
        }
    } catch (const zip::ZipError&) {
    } catch (const torva::sys::SysError&) {
    }
    for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator(); ++it) {
        const auto s = it->symlink_status().type();
        if (s != fs::file_type::regular && s != fs::file_type::directory) std::abort();
    }
}

}  // namespace

// The system's libzip (1.7) keeps the reading layers of a member it fails to
// open (a damaged encryption header, a wrong password): a few hundred bytes
// of its own, lost with nothing of ours holding them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libzip.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path scratch = [] {
        const fs::path s = fs::canonical(torva::fuzz::make_scratch_dir("zip-fuzz"));
        ::setenv("TORVA_ZIP_LIMIT_MB", "1", 1);
        fs::create_directories(s / "OBOK");
        torva::fuzz::write_file(s / "OBOK" / "PLIK.TXT", "obok\r\n");
        torva::fuzz::write_file(s / "POZA.TXT", "poza\r\n");
        return s;
    }();
    const fs::path archive = scratch / "PACZKA.ZIP";
    const fs::path out = scratch / "ROBOCZE";
    torva::fuzz::write_file(archive, std::string_view(reinterpret_cast<const char*>(data), size));
    fs::remove_all(out);
    const auto before = beside(scratch, out);

    try {
        for (const zip::Member& m : zip::list(archive)) {
            if (m.folder && !m.name.empty() && m.name.back() != '/' && m.name.back() != '\\') std::abort();
            (void)zip::flat_name(m.name);
            (void)zip::kept_path(m.name);
        }
    } catch (const zip::ZipError&) {
    }
    for (std::string_view pw : {std::string_view(), std::string_view("tulm58")}) {
        const zip::SoundnessCheck c = zip::check(archive, pw);
        if (c.state == zip::Soundness::Sound && !c.why.empty()) std::abort();
    }
    unpack_checked(archive, out, {}, false);
    unpack_checked(archive, out, {}, true);
    unpack_checked(archive, out, "tulm58", true);
    try {
        (void)zip::unpack_as_written(archive, out, "tulm58");
    } catch (const zip::ZipError&) {
    } catch (const torva::sys::SysError&) {
    }
    if (beside(scratch, out) != before) std::abort();
    return 0;
}
