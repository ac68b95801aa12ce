// Every file the programs write into the tree goes through the writers of
// sys/files.h (no link followed, the group's mode, every write checked). This
// check reads the sources of every folder outside sys/ and fails on a direct
// write: a std::ofstream or std::fstream, an fopen for writing, or a POSIX
// open with a flag that writes. The tests, the simulators, the benchmarks and
// the fuzzers make their own fixtures and are left out; so are the files of
// the table engine, which open their tables, indexes and journals themselves
// (without following a link) through descriptors they keep.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The table engine's own descriptors.
const std::set<std::string> kEngineFiles = {
    "xbase/cdx_file.cpp",
    "xbase/cdx_journal.cpp",
    "core/unit_of_work.cpp",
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

// The lines of `src` that write a file directly.
std::vector<int> direct_writes(const std::string& source) {
    const std::string src = without_comments(source);
    std::vector<int> out;
    static const std::regex kStream(R"((^|[^<\w])(std::)?(ofstream|fstream|basic_ofstream|basic_fstream)\b)");
    static const std::regex kFopen(R"((^|[^\w.>])(std::)?(fopen|freopen|fdopen)\s*\(([^;]*)\))");
    static const std::regex kOpen(R"((^|[^\w.>:])(::)?(open|openat|creat)\s*\(([^;]*)\))");
    static const std::regex kWriteFlag(R"(\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)");
    static const std::regex kReadMode(R"re("r[be]*")re");
    for (std::sregex_iterator it(src.begin(), src.end(), kStream), end; it != end; ++it)
        out.push_back(line_of(src, static_cast<std::size_t>(it->position(3))));
    for (std::sregex_iterator it(src.begin(), src.end(), kFopen), end; it != end; ++it)
        if (!std::regex_search((*it)[4].str(), kReadMode)) out.push_back(line_of(src, static_cast<std::size_t>(it->position(3))));
    for (std::sregex_iterator it(src.begin(), src.end(), kOpen), end; it != end; ++it)
        if ((*it)[3] == "creat" || std::regex_search((*it)[4].str(), kWriteFlag))
            out.push_back(line_of(src, static_cast<std::size_t>(it->position(3))));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SourceWrites, TheCheckFindsEveryKindOfDirectWrite) {
    struct Case {
        const char* name;
        std::string src;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"streams", "#include <fstream>\nstd::ofstream f(p);\nstd::ifstream g(p);\nstd::fstream h(p);\n", {2, 4}},
        {"fopen to write, not to read",
         "FILE* a = std::fopen(p, \"wbe\");\nFILE* b = fopen(p, \"rb\");\nFILE* c = fopen(p, \"ab\");\n", {1, 3}},
        {"posix open with a writing flag",
         "int a = ::open(p, O_RDONLY | O_CLOEXEC);\nint b = ::open(p.c_str(),\n  O_WRONLY | O_CREAT, 0660);\n"
         "int c = open(p, O_RDWR);\n",
         {2, 4}},
        {"member opens and comments are not writes",
         "auto t = Table::open(p, o);\nf.open(p);\n// std::ofstream in a comment\n/* ::open(p, O_WRONLY) */\n"
         "const char* s = \"// not a comment\"; std::ofstream x;\n",
         {5}},
    };
    for (const Case& c : cases) EXPECT_EQ(direct_writes(c.src), c.lines) << c.name;
}

TEST(SourceWrites, NoSourceOutsideSysWritesAFileDirectly) {
    const fs::path root = fs::path(TORVA_TEST_DATA).parent_path().parent_path();
    ASSERT_TRUE(fs::exists(root / "CMakeLists.txt")) << root;
    static const std::set<std::string> kExempt = {"sys", "tests", "sim", "bench", "fuzz", "var"};
    std::string report;
    int files = 0;
    for (const auto& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || kExempt.count(name) || name.starts_with(".") || name.starts_with("build")) continue;
        for (const auto& e : fs::recursive_directory_iterator(top.path())) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string rel = fs::relative(e.path(), root).string();
            if (kEngineFiles.count(rel)) continue;
            std::ifstream in(e.path(), std::ios::binary);
            const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ++files;
            for (int line : direct_writes(src)) report += rel + ":" + std::to_string(line) + "\n";
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(report.empty()) << "files written directly instead of through sys/files.h "
                                   "(write_whole, append_file, write_to_device, FileWriter):\n"
                                << report;
}

}  // namespace
