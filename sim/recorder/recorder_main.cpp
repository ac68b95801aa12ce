// Stands in for a program that another program starts (RUX, the collector
// vendor's download program): appends one line to the file named by the
// environment variable TORVA_RECORDER_FILE with the working directory and the
// arguments, separated by TAB. With TORVA_RECORDER_COPY set, the file of that
// name (relative to the working directory) is appended after the line as well,
// between lines "<<<" and ">>>", so a test sees what the program saw. With
// TORVA_RECORDER_FDS set, one line is appended to the file it names: what
// each descriptor above 2 that the program was started with leads to, TAB
// between, so a test sees which files were inherited.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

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
    if (std::FILE* f = std::fopen(out_name, "abe")) {
        line += "\n";
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* fds = std::getenv("TORVA_RECORDER_FDS")) record_descriptors(fds);
    const char* out_name = std::getenv("TORVA_RECORDER_FILE");
    if (out_name == nullptr) return 2;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return 2;
    std::string line = cwd;
    for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
    line += "\n";
    if (const char* copy = std::getenv("TORVA_RECORDER_COPY")) {
        std::ifstream in(copy, std::ios::binary);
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
