/*
 * Reads the file to send through a C stream opened in binary mode, one line per next_line call.
 */
#include "programs/peldar/source_file.h"

namespace torva::peldar {

bool SourceFile::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "rbe");
    return file_ != nullptr;
}

void SourceFile::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

bool SourceFile::next_line(std::string& line) {
    line.clear();
    if (file_ == nullptr) return false;
    int c = std::fgetc(file_);
    // End of file at the first character gives false, so a final line end yields no extra empty
    // line; a blank line in the middle still gives true with an empty string.
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::fgetc(file_))
        if (line.size() < kLineRoom + 1) line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLineRoom) line.resize(kLineRoom);
    return true;
}

}  // namespace torva::peldar
