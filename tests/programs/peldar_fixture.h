// Shared pieces of the collector-program tests: a scratch working directory,
// a screen that records, and file helpers.
#pragma once

#include "programs/peldar/session.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace torva::peldar::testing {

// A fresh directory that is the working directory while the object lives.
class ScratchDir {
public:
    // mkdtemp fills in the trailing XXXXXX in place, so the buffer from tmpl.data() must be
    // writable and the created name is read back from tmpl. A null result throws before the
    // working directory is changed.
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "peldar-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = tmpl;
        // The previous working directory is kept so the destructor can return to it.
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    // The working directory is restored before the tree is removed, so the removed directory is
    // not the current one. The error_code overloads keep both calls from throwing out of the
    // destructor.
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_, old_;
};

// Missing parent directories are created first. Binary mode writes CR LF bytes unchanged, and an
// existing file is truncated.
inline void write_file(const std::filesystem::path& p, const std::string& content) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string, which
// the tests use when they expect no log.
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines of a file written with CR LF.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Splits on CR LF only, so a bare LF stays inside a line. "A\r\nB" gives {"A","B"}, "A\r\n"
    // gives {"A"}, and "" gives none.
    while (start < text.size()) {
        std::size_t nl = text.find("\r\n", start);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(start, nl - start));
        // Skips both bytes of the CR LF. When no CR LF was left, nl equals the size, so start goes
        // past the end and the loop stops.
        start = nl + 2;
    }
    return out;
}

// Lines are compared whole and exactly; a partial match is not enough.
inline bool contains_line(const std::vector<std::string>& lines, std::string_view line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

// Keeps screen messages in order. Placed text is kept as "column,row:text", and the last flag of
// at() is dropped.
class RecordingScreen : public Screen {
public:
    void message(std::string_view text) override { messages.emplace_back(text); }
    void at(int column, int row, std::string_view text, bool) override {
        placed.push_back(std::to_string(column) + "," + std::to_string(row) + ":" + std::string(text));
    }
    std::vector<std::string> messages;
    std::vector<std::string> placed;
};

}  // namespace torva::peldar::testing
