// Reading a file to send, line by line.
#pragma once

#include <cstdio>
#include <string>

namespace torva::peldar {

// Lines of a text file without their line ends; a line is cut to 179
// characters (the rest of an over-long line is dropped, never sent as a line
// of its own).
class SourceFile {
public:
    static constexpr std::size_t kLineRoom = 179;

    SourceFile() = default;
    ~SourceFile() { close(); }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    bool open(const std::string& path);
    void close();
    // The next line; false at the end of the file.
    bool next_line(std::string& line);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace torva::peldar
