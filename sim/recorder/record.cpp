/*
 * Collects one run of the program into a single text record and appends it to the file named by
 * TORVA_RECORDER_FILE with one write. When TORVA_RECORDER_FDS is set, the inherited descriptors go
 * to their own file first.
 */
#include "sim/recorder/record.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Walks /proc/self/fd, skipping "." entries, 0 to 2 and the descriptor opendir itself holds. It
// joins each link target with TAB; a failed readlink adds an empty target.
void record_descriptors(const char* out_name) {
    std::string line;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(d)) {
            int fd = std::atoi(e->d_name);
            if (e->d_name[0] == '.' || fd <= 2 || fd == ::dirfd(d)) continue;
            char target[4096];
            ssize_t n = ::readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target, sizeof target - 1);
            target[n < 0 ? 0 : n] = '\0';
            line += std::string(line.empty() ? "" : "\t") + target;
        }
        ::closedir(d);
    }
    // "e" asks glibc for close-on-exec, so the record file is not inherited by anything this
    // program starts.
    if (std::FILE* f = std::fopen(out_name, "abe")) {
        line += "\n";
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

}  // namespace

namespace torva::sim {

int record_run(int argc, char** argv) {
    // Runs before any file of this program is opened, so only inherited descriptors are listed.
    if (const char* fds = std::getenv("TORVA_RECORDER_FDS")) record_descriptors(fds);
    const char* out_name = std::getenv("TORVA_RECORDER_FILE");
    // Returns 2 without writing anything when there is no record file or the working directory
    // cannot be read.
    if (out_name == nullptr) return 2;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return 2;
    std::string line = cwd;
    for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
    line += "\n";
    if (const char* copy = std::getenv("TORVA_RECORDER_COPY")) {
        std::ifstream in(copy, std::ios::binary);
        // A missing or unreadable copy file leaves out the whole "<<<" ... ">>>" block.
        if (in) {
            line += "<<<\n";
            line.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            line += ">>>\n";
        }
    }
    std::FILE* f = std::fopen(out_name, "abe");
    if (f == nullptr) return 2;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
    return 0;
}

}  // namespace torva::sim
