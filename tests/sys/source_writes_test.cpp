// Every file the programs write into the tree goes through the writers of
// sys/files.h (no link followed, the group's mode, every write checked). This
// check reads the sources (.cpp, .cc, .cxx, .h, .hh, .hpp, .inl and the
// like) of every folder and finds the calls that write a file by its path:
// a std::ofstream, std::fstream or std::filebuf (and their wide forms), an
// fopen or popen for writing, a POSIX open whose flags are not plainly
// read-only (flags held in a variable count as writing), creat, truncate,
// chmod, chown and lchown, the renames, removes and links of the system and
// of std::filesystem (rename, renameat, unlink, unlinkat, remove,
// remove_all, rmdir, link, linkat, symlink, create_symlink,
// create_hard_link ...), utimensat, fchmodat and fchownat, the scratch files
// of the C library (mkstemp, tmpfile ...), a shell command that sends its
// output to a file (system with a ">" or built at run time), and
// std::filesystem's copy, copy_file, resize_file, permissions and the
// setting form of last_write_time.
//
// Outside sys/ none may stand. In sys/ and in the files of the table engine,
// which open their tables, indexes and journals themselves through
// descriptors they keep, a write must not follow a link: an open with
// O_NOFOLLOW (or O_CREAT with O_EXCL, which never follows one), a rename,
// remove or link relative to a folder held (renameat, unlinkat, linkat
// without AT_SYMLINK_FOLLOW), a utimensat, fchmodat or fchownat with
// AT_SYMLINK_NOFOLLOW and a scratch file made exclusively pass; the forms by
// a path walked again (rename, unlink, remove ...) do not. Only the routines named in kFollowingLinks may follow a
// link: the port the operator names is written through one as his choice.
// The tests, the simulators, the benchmarks and the fuzzers make their own
// fixtures and are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

namespace fs = std::filesystem;

// Where a write that does not follow a link may be made directly.
const std::set<std::string> kEngineFiles = {
    "xbase/cdx_file.cpp",
    "xbase/cdx_journal.cpp",
    "core/unit_of_work.cpp",
};

// Writes outside sys/ that stand, and why.
const std::map<std::string, std::set<std::string>> kOwnFixtures = {
    // The demo maker lays out a tree of its own, whose register tools are
    // links to the simulator's program by design.
    {"tools/demo_tree.cpp", {"create_symlink"}},
};

// The routines of sys/ that may follow a link, and why.
const std::map<std::string, std::set<std::string>> kFollowingLinks = {
    // The printer port the operator names (a device, "/dev/usb/lp0" being a
    // link itself on most machines), and its test for readiness, which
    // opens the same port and writes nothing.
    {"sys/files.cpp", {"write_to_device", "device_ready"}},
    // The serial port of a setting (TORVA_COM<n>; "/dev/serial/by-id/..."
    // are links by design).
    {"sys/serial.cpp", {"SerialPort::open"}},
};

// The source with comments blanked out (line breaks kept); string literals stay,
// for the mode of an fopen.
std::string without_comments(const std::string& src) {
    std::string out;
    out.reserve(src.size());
    for (std::size_t i = 0; i < src.size();) {
        if (src.compare(i, 2, "//") == 0) {
            while (i < src.size() && src[i] != '\n') ++i;
        } else if (src.compare(i, 2, "/*") == 0) {
            std::size_t e = src.find("*/", i + 2);
            e = e == std::string::npos ? src.size() : e + 2;
            for (; i < e; ++i)
                if (src[i] == '\n') out += '\n';
        } else if (src[i] == '"') {
            // Copied whole, so that "//" inside a literal is no comment.
            std::size_t j = i + 1;
            while (j < src.size() && src[j] != '"' && src[j] != '\n') j += src[j] == '\\' ? 2 : 1;
            out.append(src, i, j + 1 - i);
            i = j + 1;
        } else {
            out += src[i++];
        }
    }
    return out;
}

int line_of(const std::string& text, std::size_t pos) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(pos), '\n'));
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The arguments of the call whose "(" is at `open`, split at the commas of
// its own level; empty when the parentheses do not close.
std::vector<std::string> arguments(const std::string& src, std::size_t open) {
    std::vector<std::string> args(1);
    int depth = 0;
    for (std::size_t i = open; i < src.size(); ++i) {
        const char c = src[i];
        if (c == '"') {  // a literal, whole
            std::size_t j = i + 1;
            while (j < src.size() && src[j] != '"') j += src[j] == '\\' ? 2 : 1;
            if (depth > 0) args.back().append(src, i, j + 1 - i);
            i = j;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            if (depth++ == 0) continue;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) return args;
        } else if (c == ',' && depth == 1) {
            args.emplace_back();
            continue;
        }
        args.back() += c;
    }
    return {};
}

// The flags of an open that only read, and those that cannot follow a link.
bool reads_only(const std::string& flags) {
    static const std::set<std::string> kReading = {"O_RDONLY", "O_CLOEXEC", "O_NOFOLLOW", "O_NONBLOCK", "O_NDELAY",
                                                   "O_DIRECTORY", "O_NOCTTY", "O_PATH", "O_NOATIME", "O_LARGEFILE"};
    static const std::regex kToken(R"([A-Za-z_]\w*|\d+)");
    bool any = false;
    for (std::sregex_iterator it(flags.begin(), flags.end(), kToken), end; it != end; ++it) {
        if (!kReading.count(it->str())) return false;  // a writing flag, or one held in a variable
        any = true;
    }
    return any;
}

bool never_follows(const std::string& flags) {
    static const std::regex kNoFollow(R"(\bO_NOFOLLOW\b)"), kCreat(R"(\bO_CREAT\b)"), kExcl(R"(\bO_EXCL\b)");
    return std::regex_search(flags, kNoFollow) || (std::regex_search(flags, kCreat) && std::regex_search(flags, kExcl));
}

struct Write {
    int line;
    std::size_t pos;
    bool follows_links;  // false: an open that cannot follow a link at its last name
    std::string call;    // the function or stream
};

// The writes of a source, in their order.
std::vector<Write> writes_of(const std::string& src) {
    std::vector<Write> out;
    std::string call;
    auto add = [&](std::size_t pos, bool follows) { out.push_back({line_of(src, pos), pos, follows, call}); };

    static const std::regex kStream(R"((^|[^<\w])(std::)?(basic_)?(w?ofstream|w?fstream|w?filebuf)\b)");
    for (std::sregex_iterator it(src.begin(), src.end(), kStream), end; it != end; ++it) {
        call = (*it)[4];
        add(static_cast<std::size_t>(it->position(4)), true);
    }

    // A call of one of the system's or the C++ library's functions: the name
    // bare or after ::, std::, fs::, filesystem:: or std::filesystem::, never
    // a member (x.open, x->open, Table::open) nor a declaration (int open().
    static const std::regex kCall(
        R"((^|[^\w.>:])(::|std::|std::filesystem::|filesystem::|fs::)?)"
        R"((open|open64|openat|openat64|creat|creat64|fopen|fopen64|freopen|fdopen|popen|truncate|truncate64|)"
        R"(chmod|chown|lchown|copy|copy_file|resize_file|permissions|last_write_time|)"
        R"(rename|renameat|renameat2|unlink|unlinkat|remove|remove_all|rmdir|link|linkat|symlink|symlinkat|)"
        R"(create_symlink|create_directory_symlink|create_hard_link|copy_symlink|)"
        R"(utimensat|utime|utimes|lutimes|fchmodat|fchownat|system|)"
        R"(mkstemp|mkstemp64|mkostemp|mkostemp64|mkstemps|mkostemps|tmpfile|tmpfile64)\s*\()");
    for (std::sregex_iterator it(src.begin(), src.end(), kCall), end; it != end; ++it) {
        const std::string qualifier = (*it)[2];
        const std::string name = (*it)[3];
        call = name;
        const std::size_t at = static_cast<std::size_t>(it->position(3));
        const bool filesystem = qualifier.find("fs::") != std::string::npos || qualifier.find("filesystem::") != std::string::npos;
        if (qualifier.empty()) {
            // A type before it (a word other than "return", or a template's,
            // pointer's or reference's last sign): a declaration or a definition.
            std::size_t b = at;
            while (b > 0 && (src[b - 1] == ' ' || src[b - 1] == '\t' || src[b - 1] == '\n')) --b;
            if (b > 0 && (src[b - 1] == '>' || src[b - 1] == '*' || src[b - 1] == '&')) continue;
            std::size_t w = b;
            while (w > 0 && word_char(src[w - 1])) --w;
            if (w < b && src.compare(w, b - w, "return") != 0) continue;
        }
        const std::vector<std::string> args = arguments(src, src.find('(', at));
        if (name == "copy" && !filesystem) continue;  // std::copy of a range
        // std::remove of a range; a bare name whose arguments are not the
        // system's is a routine of our own (a member called within its class).
        if (name == "remove" && args.size() >= 3) continue;
        static const std::map<std::string, std::size_t> kSystemArity = {
            {"remove", 1}, {"unlink", 1}, {"rmdir", 1}, {"rename", 2}, {"link", 2}, {"symlink", 2}, {"system", 1}};
        if (const auto arity = kSystemArity.find(name);
            arity != kSystemArity.end() && qualifier.empty() && args.size() != arity->second)
            continue;
        if (name == "system") {
            // A shell command: it writes a file when it sends output to one,
            // and may whenever the command is put together at run time.
            static const std::regex kLiteral(R"re(^\s*"([^"\\]|\\.)*"\s*$)re");
            if (args.size() == 1 && std::regex_search(args[0], kLiteral) && args[0].find('>') == std::string::npos)
                continue;
            add(at, true);
            continue;
        }
        if (name == "utimensat" || name == "fchmodat" || name == "fchownat") {
            // The link-following forms unless told not to follow.
            add(at, args.empty() || args.back().find("AT_SYMLINK_NOFOLLOW") == std::string::npos);
            continue;
        }
        if (name == "linkat") {
            add(at, args.empty() || args.back().find("AT_SYMLINK_FOLLOW") != std::string::npos);
            continue;
        }
        if (name == "renameat" || name == "renameat2" || name == "unlinkat" || name == "symlinkat" ||
            name.starts_with("mkstemp") || name.starts_with("mkostemp") || name.starts_with("tmpfile")) {
            // Relative to a folder held, or made exclusively: never through a link.
            add(at, false);
            continue;
        }
        if (name == "last_write_time") {
            // Reading it is no write; setting it takes the time after the path.
            static const std::regex kErrorCode(R"(^\s*(ec|err|error|blad)\s*$)");
            if (args.size() < 2 || (args.size() == 2 && std::regex_search(args[1], kErrorCode))) continue;
        }
        if (name == "permissions" && args.size() >= 3 && args[2].find("nofollow") != std::string::npos) continue;
        if (name.starts_with("fopen") || name == "freopen" || name == "fdopen") {
            static const std::regex kReadMode(R"re(^\s*"r[be]*"\s*$)re");
            if (args.size() >= 2 && std::regex_search(args[1], kReadMode)) continue;
        }
        if (name == "popen" && args.size() >= 2 && args[1].find('w') == std::string::npos) continue;
        if (name.starts_with("open")) {
            const std::size_t f = name.starts_with("openat") ? 2 : 1;
            if (args.size() <= f) continue;  // not the system's open
            if (reads_only(args[f])) continue;
            add(at, !never_follows(args[f]));
            continue;
        }
        add(at, true);
    }
    std::sort(out.begin(), out.end(), [](const Write& a, const Write& b) { return a.pos < b.pos; });
    return out;
}

// The span of the body of each routine named, in a source without comments.
std::vector<std::pair<std::size_t, std::size_t>> bodies(const std::string& src, const std::set<std::string>& names) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const std::string& name : names) {
        const std::regex kDefinition("(^|[^\\w:.>])" + name +
                                     R"(\s*\([^;{]*\)\s*(const\s*)?\{)");
        for (std::sregex_iterator it(src.begin(), src.end(), kDefinition), end; it != end; ++it) {
            std::size_t open = static_cast<std::size_t>(it->position(0) + it->length(0)) - 1, i = open;
            int depth = 0;
            for (; i < src.size(); ++i) {
                if (src[i] == '{') ++depth;
                else if (src[i] == '}' && --depth == 0) break;
            }
            out.emplace_back(open, i);
        }
    }
    return out;
}

// The lines of a source that write a file against the rule of its place:
// `engine` for sys/ and the table engine's files (a write that cannot follow
// a link may stand), `following` the routines there that may follow one.
std::vector<int> direct_writes(const std::string& source, bool engine = false,
                               const std::set<std::string>& following = {},
                               const std::set<std::string>& own_fixtures = {}) {
    const std::string src = without_comments(source);
    const auto allowed = bodies(src, following);
    std::vector<int> out;
    for (const Write& w : writes_of(src)) {
        if (own_fixtures.count(w.call)) continue;
        if (engine && !w.follows_links) continue;
        const bool in_allowed = std::any_of(allowed.begin(), allowed.end(),
                                            [&](const auto& b) { return w.pos > b.first && w.pos < b.second; });
        if (engine && in_allowed) continue;
        out.push_back(w.line);
    }
    return out;
}

TEST(SourceWrites, TheCheckFindsEveryKindOfDirectWrite) {
    struct Case {
        const char* name;
        std::string src;
        std::vector<int> lines;
        bool engine = false;
        std::set<std::string> following = {};
    };
    const Case cases[] = {
        {"streams, the file buffer too",
         "#include <fstream>\nstd::ofstream f(p);\nstd::ifstream g(p);\nstd::fstream h(p);\n"
         "std::filebuf b;\nb.open(p, std::ios::out);\nstd::basic_ofstream<char> o;\n",
         {2, 4, 5, 7}},
        {"fopen to write, not to read",
         "FILE* a = std::fopen(p, \"wbe\");\nFILE* b = fopen(p, \"rb\");\nFILE* c = fopen(p, \"ab\");\n"
         "FILE* d = fopen(p, \"r+\");\nFILE* e = fopen64(p, mode);\n",
         {1, 3, 4, 5}},
        {"popen to write, not to read", "FILE* a = popen(cmd, \"w\");\nFILE* b = ::popen(cmd, \"re\");\n", {1}},
        {"posix open with a writing flag",
         "int a = ::open(p, O_RDONLY | O_CLOEXEC);\nint b = ::open(p.c_str(),\n  O_WRONLY | O_CREAT, 0660);\n"
         "int c = open(p, O_RDWR);\nint d = open64(p, O_WRONLY);\nint e = ::openat(dir, name, O_RDWR | O_APPEND);\n"
         "int f = ::openat(dir, name, O_RDONLY);\nint g = creat(p, 0660);\nreturn ::open(p, O_TRUNC | O_WRONLY);\n",
         {2, 4, 5, 6, 8, 9}},
        {"flags held in a variable or chosen by a condition",
         "int flags = O_RDONLY;\nint a = ::open(p, flags);\nint b = ::open(p, w ? O_RDWR : O_RDONLY);\n"
         "int c = ::open(p, open_flags(x) | O_CLOEXEC);\n",
         {2, 3, 4}},
        {"the file system library's writers",
         "std::filesystem::copy_file(a, b, opts);\nfs::copy(a, b);\nstd::copy(a, b, c);\nfs::resize_file(p, 0);\n"
         "fs::permissions(p, perms, fs::perm_options::add, ec);\n"
         "fs::permissions(p, perms, fs::perm_options::add | fs::perm_options::nofollow);\n"
         "auto t = fs::last_write_time(p, ec);\nfs::last_write_time(p, t);\nfs::last_write_time(p, t, ec);\n",
         {1, 2, 4, 5, 8, 9}},
        {"truncate, chmod and chown by name, not by descriptor nor as members",
         "::truncate(p, 0);\n::ftruncate(fd, 0);\nfile.truncate(0);\nt->truncate(0);\nif (chmod(p, 0660)) {}\n"
         "::fchmod(fd, 0660);\n::chown(p, -1, g);\n",
         {1, 5, 7}},
        {"members, declarations and comments are not writes",
         "auto t = Table::open(p, o);\nf.open(p);\n// std::ofstream in a comment\n/* ::open(p, O_WRONLY) */\n"
         "int SerialPort::open(const std::string& d) {\nstatic int open(const std::string& d);\nvoid truncate(int n);\n"
         "static std::unique_ptr<File> open(const std::string& p);\n"
         "const char* s = \"// not a comment\"; std::ofstream x;\n",
         {9}},
        {"in sys/ an open that cannot follow a link stands, nothing else does",
         "int a = ::open(p, O_RDWR | O_NOFOLLOW);\nint b = ::open(p, O_WRONLY | O_CREAT | O_EXCL, 0660);\n"
         "int c = ::open(p, O_WRONLY | O_CREAT, 0660);\nint d = ::open(p, flags | O_CLOEXEC | O_NOFOLLOW);\n"
         "int e = ::open(p, flags);\nstd::filesystem::copy_file(a, b);\nstd::ofstream o(p);\n",
         {3, 5, 6, 7}, true},
        {"wide streams",
         "std::wofstream a(p);\nstd::wifstream b(p);\nstd::wfstream c(p);\nstd::wfilebuf d;\n"
         "std::basic_ofstream<wchar_t> e(p);\n",
         {1, 3, 4, 5}},
        {"renames, removes and links by path",
         "fs::rename(a, b);\nstd::filesystem::rename(a, b, ec);\n::rename(a.c_str(), b.c_str());\n"
         "std::rename(a, b);\n::unlink(p.c_str());\nfs::remove(p);\nfs::remove_all(p, ec);\n::rmdir(d);\n"
         "::link(a, b);\n::symlink(a, b);\nfs::create_symlink(a, b);\nfs::create_directory_symlink(a, b);\n"
         "fs::create_hard_link(a, b);\nstd::remove(v.begin(), v.end(), x);\nremove(key, recno);\n"
         "unlink(p);\nrename(a, b);\n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17}},
        {"renames, removes and links relative to a folder",
         "::renameat(d, a, d, b);\n::renameat2(d, a, d, b, RENAME_NOREPLACE);\n::unlinkat(d, n, 0);\n"
         "::linkat(d, a, d, b, 0);\n::symlinkat(t, d, n);\n",
         {1, 2, 3, 4, 5}},
        {"times, modes and owners: by path, or following a link",
         "::utimensat(AT_FDCWD, p, t, 0);\n::utimensat(d, n, t, AT_SYMLINK_NOFOLLOW);\n"
         "::fchmodat(AT_FDCWD, p, 0660, 0);\n::fchmodat(d, n, 0660, AT_SYMLINK_NOFOLLOW);\n"
         "::lchown(p, -1, g);\n::fchownat(d, n, -1, g, 0);\n::fchownat(d, n, -1, g, AT_SYMLINK_NOFOLLOW);\n"
         "::futimens(fd, t);\n::utime(p, &t);\n::utimes(p, tv);\n",
         {1, 2, 3, 4, 5, 6, 7, 9, 10}},
        {"scratch files of the C library",
         "int a = ::mkstemp(name.data());\nint b = mkostemp(name.data(), O_CLOEXEC);\nFILE* c = std::tmpfile();\n"
         "int d = ::mkstemps(n, 4);\n",
         {1, 2, 3, 4}},
        {"a shell command that writes a file",
         "std::system(\"ls > list.txt\");\nstd::system(\"clear\");\n::system(cmd.c_str());\n"
         "system((\"cat \" + p + \" >> log\").c_str());\nint system(const char* c);\n",
         {1, 3, 4}},
        {"in sys/ the forms relative to a folder held and the exclusive scratch files stand",
         "::renameat(d, a, d, b);\n::rename(a, b);\n::unlinkat(d, n, 0);\n::unlink(p);\n"
         "::linkat(d, a, d, b, 0);\n::linkat(d, a, d, b, AT_SYMLINK_FOLLOW);\n::fchmodat(d, n, m, 0);\n"
         "::fchmodat(d, n, m, AT_SYMLINK_NOFOLLOW);\nint f = ::mkstemp(n);\nfs::remove_all(p);\n",
         {2, 4, 6, 7, 10}, true},
        {"in sys/ only the routines named may follow a link",
         "void write_to_device(const std::filesystem::path& path, std::string_view bytes) {\n"
         "    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0660);\n    if (x) { y(); }\n}\n"
         "void copy_replace(const path& a, const path& b) {\n    int fd = ::open(b.c_str(), O_WRONLY | O_TRUNC);\n}\n"
         "int SerialPort::open(const std::string& d) {\n    return ::open(d.c_str(), O_RDWR | O_NOCTTY);\n}\n",
         {6, 9}, true, {"write_to_device"}},
    };
    for (const Case& c : cases) EXPECT_EQ(direct_writes(c.src, c.engine, c.following), c.lines) << c.name;
}

// The places under `root` that write a file against the rule of their
// folder, one "file:line" a line; `files` counts the sources read per
// top folder.
std::string scan(const fs::path& root, std::map<std::string, int>& files) {
    static const std::set<std::string> kExempt = {"tests", "sim", "bench", "fuzz", "var"};
    static const std::set<std::string> kSources = {".cpp", ".cc", ".cxx", ".c++", ".h", ".hh", ".hpp", ".hxx",
                                                   ".inl", ".ipp", ".tcc"};
    std::string report;
    std::vector<fs::path> sources;
    for (const auto& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || kExempt.count(name) || name.starts_with(".") || name.starts_with("build")) continue;
        for (const auto& e : fs::recursive_directory_iterator(top.path()))
            if (e.is_regular_file() && kSources.count(e.path().extension().string())) sources.push_back(e.path());
    }
    std::sort(sources.begin(), sources.end());
    for (const fs::path& p : sources) {
        const std::string rel = fs::relative(p, root).string();
        const std::string name = rel.substr(0, rel.find('/'));
        const bool engine = name == "sys" || kEngineFiles.count(rel);
        const auto following = kFollowingLinks.find(rel);
        const auto fixtures = kOwnFixtures.find(rel);
        std::ifstream in(p, std::ios::binary);
        const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++files[name];
        for (int line : direct_writes(src, engine,
                                      following == kFollowingLinks.end() ? std::set<std::string>{} : following->second,
                                      fixtures == kOwnFixtures.end() ? std::set<std::string>{} : fixtures->second))
            report += rel + ":" + std::to_string(line) + "\n";
    }
    return report;
}

// Every kind of source file is read, in every folder but the tests',
// simulators', benchmarks' and fuzzers'.
TEST(SourceWrites, EveryKindOfSourceFileIsRead) {
    const torva::sys::testing::TempDir dir;
    const fs::path& root = dir.path();
    const std::string write = "void f() { std::ofstream o(p); }\n";
    for (const char* name : {"core/a.cpp", "core/b.cc", "core/c.cxx", "core/d.h", "core/e.hh", "core/f.hpp",
                             "core/g.inl", "core/deep/h.ipp", "core/i.txt", "tests/j.cpp", "sim/k.inl"}) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << write;
    }
    std::map<std::string, int> files;
    EXPECT_EQ(scan(root, files),
              "core/a.cpp:1\ncore/b.cc:1\ncore/c.cxx:1\ncore/d.h:1\ncore/deep/h.ipp:1\ncore/e.hh:1\n"
              "core/f.hpp:1\ncore/g.inl:1\n");
}

TEST(SourceWrites, NoSourceWritesAFileByItselfOrThroughALink) {
    const fs::path root = fs::path(TORVA_TEST_DATA).parent_path().parent_path();
    ASSERT_TRUE(fs::exists(root / "CMakeLists.txt")) << root;
    std::map<std::string, int> files;
    const std::string report = scan(root, files);
    EXPECT_GT(files["sys"], 10);
    EXPECT_GT(files["core"], 50);
    EXPECT_TRUE(report.empty()) << "files written directly instead of through sys/files.h (write_whole, "
                                   "append_file, copy_replace, write_to_device, FileWriter, remove_file, "
                                   "rename_replace), or through a link:\n"
                                << report;
}

}  // namespace
