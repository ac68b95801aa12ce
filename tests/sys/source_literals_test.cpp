// Every text inside the system is Mazovia, so a literal with letters beyond
// ASCII (a string, or a character held as bytes) that reaches a screen, a table or a printout unconverted shows as
// garbage. This check reads the sources of every program folder and fails on
// any string or character literal with bytes beyond ASCII that is neither
// converted at compile time (the _mz suffix) nor marked as UTF-8 on purpose
// by a `//` comment holding the words "UTF-8 on purpose": at the end of the
// literal's line, or on a line of its own, which then covers the lines below
// it up to the next blank line (a table, a log's messages).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Literal {
    int line = 0;
    std::string text;
};

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r") == std::string_view::npos; }

bool beyond_ascii(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Literals with bytes beyond ASCII that are neither _mz nor marked.
std::vector<Literal> unconverted(const std::string& src) {
    constexpr std::string_view kMarker = "UTF-8 on purpose";
    std::vector<std::string> lines;
    {
        std::istringstream in(src);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    // A marker in a // comment of line `n` (1-based): found by the scan below.
    std::vector<bool> marked(lines.size() + 2, false);
    std::vector<Literal> out;
    const std::size_t n = src.size();
    int line = 1;
    auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::vector<Literal> found;
    for (std::size_t i = 0; i < n;) {
        const char c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (src.compare(i, 2, "//") == 0) {
            const std::size_t e = std::min(src.find('\n', i), n);
            if (src.substr(i, e - i).find(kMarker) != std::string::npos) {
                const auto from = static_cast<std::size_t>(line);
                const std::string& own = lines[from - 1];
                const bool alone = own.find_first_not_of(" \t") == own.find("//");
                for (std::size_t k = from; k <= lines.size() && (k == from || (alone && !blank(lines[k - 1]))); ++k)
                    marked[k] = true;
            }
            i = e;
        } else if (src.compare(i, 2, "/*") == 0) {
            const std::size_t e = std::min(src.find("*/", i + 2), n);
            line += static_cast<int>(std::count(src.begin() + static_cast<long>(i), src.begin() + static_cast<long>(e), '\n'));
            i = e + 2;
        } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1])) &&
                                  i + 1 < n && std::isxdigit(static_cast<unsigned char>(src[i + 1])) &&
                                  i + 2 < n && src[i + 2] != '\'')) {
            // A character literal (a digit separator, as in 1'000, is not one).
            std::size_t j = i + 1;
            while (j < n && src[j] != '\'' && src[j] != '\n') j += src[j] == '\\' ? 2 : 1;
            const std::string lit = src.substr(i, j + 1 - i);
            // U'ą', u'ą', L'ą' hold a code point, never bytes of a text.
            const bool code_point = i > 0 && (src[i - 1] == 'U' || src[i - 1] == 'u' || src[i - 1] == 'L') &&
                                    !(i > 1 && is_word(src[i - 2]));
            if (beyond_ascii(lit) && !code_point) found.push_back({line, lit});
            i = j + 1;
        } else if (c == '"') {
            std::size_t j;
            if (i > 0 && src[i - 1] == 'R') {
                const std::size_t open = src.find('(', i);
                const std::string end = ")" + src.substr(i + 1, open - i - 1) + "\"";
                j = std::min(src.find(end, open), n) + end.size();
            } else {
                j = i + 1;
                while (j < n && src[j] != '"' && src[j] != '\n') j += src[j] == '\\' ? 2 : 1;
                ++j;
            }
            const std::string lit = src.substr(i, std::min(j, n) - i);
            std::size_t k = std::min(j, n);
            while (k < n && is_word(src[k])) ++k;
            if (beyond_ascii(lit) && src.substr(j, k - j) != "_mz") found.push_back({line, lit});
            line += static_cast<int>(std::count(lit.begin(), lit.end(), '\n'));
            i = k;
        } else {
            ++i;
        }
    }
    for (const auto& l : found)
        if (!marked[static_cast<std::size_t>(l.line)]) out.push_back(l);
    return out;
}

TEST(SourceLiterals, TheScanTellsConvertedMarkedAndBareLiterals) {
    struct Case {
        const char* name;
        const char* src;
        std::vector<int> lines;  // lines of the literals reported
    };
    const Case cases[] = {
        {"bare literal", "auto t = \"Zażółć\";\n", {1}},
        {"compile-time conversion", "auto t = \"Zażółć\"_mz;\n", {}},
        {"other suffix", "auto t = \"Zażółć\"_sv;\n", {1}},
        {"ASCII only", "auto t = \"Zazolc\";\n", {}},
        {"in a line comment", "// \"Zażółć\"\nint a;\n", {}},
        {"in a block comment", "/* \"Zażółć\"\n \"ą\" */ auto t = \"ę\";\n", {2}},
        {"character literal", "char c = 'ą';\n", {1}},
        {"a code point, not bytes", "char32_t c = U'ą'; wchar_t w = L'ę';\n", {}},
        {"digit separator", "int a = 1'000; auto t = \"ą\"_mz;\n", {}},
        {"escaped quote", "auto t = \"a\\\"ą\";\n", {1}},
        {"raw string", "auto t = R\"x(\"ą\")x\"_mz; auto u = R\"(ę)\";\n", {1}},
        {"marked on the line", "log(\"błąd\");  // UTF-8 on purpose: the log is read in a terminal\n", {}},
        {"marked above, up to a blank line", "// UTF-8 on purpose: stderr\nlog(\"błąd\");\nlog(\"zły\");\n\nlog(\"ą\");\n", {5}},
        {"a marker after code covers its line only", "f(); // UTF-8 on purpose\nlog(\"zły\");\n", {2}},
        {"a comment without the words", "log(\"błąd\");  // UTF-8\n", {1}},
        {"line count after a literal", "auto a = \"x\";\nauto b = \"ó\";\n", {2}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        for (const auto& l : unconverted(c.src)) got.push_back(l.line);
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(SourceLiterals, NoProgramFolderHasALiteralBeyondAsciiUnconverted) {
    const fs::path root = fs::path(TORVA_TEST_DATA).parent_path().parent_path();
    ASSERT_TRUE(fs::exists(root / "CMakeLists.txt")) << root;
    std::string report;
    int files = 0;
    for (const auto& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        // The tests read the screen back as UTF-8; the rest are not sources.
        if (!top.is_directory() || name == "tests" || name.starts_with(".") || name.starts_with("build") ||
            name == "var")
            continue;
        if (!fs::exists(top.path() / "CMakeLists.txt")) continue;
        for (const auto& e : fs::recursive_directory_iterator(top.path())) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(e.path(), std::ios::binary);
            const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ++files;
            for (const auto& l : unconverted(src))
                report += fs::relative(e.path(), root).string() + ":" + std::to_string(l.line) + ": " + l.text + "\n";
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(report.empty()) << "literals with letters beyond ASCII neither _mz nor marked \"UTF-8 on purpose\":\n"
                                << report;
}

}  // namespace
