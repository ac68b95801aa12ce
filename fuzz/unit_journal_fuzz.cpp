// Fuzzes a unit's journal as the next station reads it: the look of a
// tables' folder finds a journal whose process is gone and undoes it. The
// input is either the journal's file as it stands (first byte even) or a
// row of records (first byte odd: [kind][length][bytes]...) written with the
// checks every station computes, so that the fuzzer reaches what the
// records say; in their bytes 0x01 stands for the tree's root, 0x02 for the
// folder beside it, 0x03 for the device and inode of the file outside, 0x04
// for those of a table of the tree. Checked: nothing outside the tree
// changes (the files beside it keep their bytes and names, whatever a record
// names: an absolute path, "..", a link planted on the way or at the name, a
// hard link), and the journal leaves the folder (undone, or set aside).
// The target works in a scratch directory of its own, the tree's root its
// working directory.
#include "core/unit_of_work.h"
#include "fuzz/scratch_dir.h"
#include "sys/error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, std::string> outside(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "ROOT") m[e.path().filename().string()] = read(e.path());
    return m;
}

void put(std::string& s, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string id_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    std::string s;
    put(s, st.st_dev, 8);
    put(s, st.st_ino, 8);
    return s;
}

// The journal from a row of records, each written with its check.
std::string records(std::string_view in, const std::string& root, const std::string& beside,
                    const std::string& outside_id, const std::string& tree_id) {
    std::string j = "TORVA JEDNOSTKA 1\r\n";
    std::size_t at = 0;
    while (at + 2 <= in.size()) {
        const char kind = in[at];
        const std::size_t n = static_cast<unsigned char>(in[at + 1]);
        std::string_view raw = in.substr(at + 2, n);
        at += 2 + raw.size();
        std::string body;
        for (char c : raw) {
            if (c == 0x01) body += root;
            else if (c == 0x02) body += beside;
            else if (c == 0x03) body += outside_id;
            else if (c == 0x04) body += tree_id;
            else body += c;
        }
        std::string head(1, kind);
        put(head, body.size(), 4);
        std::uint32_t h = 2166136261u;
        for (std::string_view s : {std::string_view(head), std::string_view(body)})
            for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        j += head + body;
        put(j, h, 4);
    }
    return j;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path scratch = [] {
        const fs::path s = torva::fuzz::make_scratch_dir("unit-journal-fuzz");
        fs::create_directories(s / "ROOT");
        if (::chdir((s / "ROOT").c_str()) != 0) std::abort();
        return fs::canonical(s);
    }();
    static const fs::path root = scratch / "ROOT";
    if (size == 0) return 0;
    // The tree and the files beside it, as each run finds them.
    fs::remove_all(root / "S_1");
    for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path());
    for (const auto& e : fs::directory_iterator(scratch))
        if (e.path().filename() != "ROOT") fs::remove_all(e.path());
    fs::create_directories(root / "S_1");
    torva::fuzz::write_file(scratch / "POZA.DAT", std::string(256, 'p'));
    torva::fuzz::write_file(scratch / "POZA.TXT", "poza drzewem\r\n");
    torva::fuzz::write_file(root / "S_1" / "A.DBF", std::string(256, 'a'));
    torva::fuzz::write_file(root / "S_1" / "ZNACZNIK", "linia 7\r\n");
    fs::create_directory_symlink(scratch, root / "S_1" / "WYJSCIE");
    fs::create_symlink(scratch / "POZA.DAT", root / "S_1" / "ZLY.DBF");
    fs::create_symlink(scratch / "POZA.TXT", root / "S_1" / "LINK.TXT");
    (void)::link((scratch / "POZA.DAT").c_str(), (root / "S_1" / "TWARDY.DBF").c_str());
    const auto before = outside(scratch);

    const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string journal = (data[0] & 1) ? records(in, root.string(), scratch.string(), id_of(scratch / "POZA.DAT"),
                                                        id_of(root / "S_1" / "A.DBF"))
                                              : std::string(in);
    torva::fuzz::write_file(root / "S_1" / "F_AAAAAA.JRN", journal);
    try {
        torva::core::odzyskaj_jednostki("S_1");
    } catch (const torva::sys::SysError&) {
        // A failure of the system: the journal stays for the next look.
    }
    if (outside(scratch) != before) std::abort();
    if (fs::exists(root / "S_1" / "F_AAAAAA.JRN") && !fs::exists(root / "S_1" / "F_AAAAAA.JRN.ODRZUCONY")) {
        // Left only by a failure of the system, which none of these makes.
        std::abort();
    }
    return 0;
}
