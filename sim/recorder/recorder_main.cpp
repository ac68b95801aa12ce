// Stands in for a program that another program starts (RUX, the collector
// vendor's download program): appends one line to the file named by the
// environment variable TORVA_RECORDER_FILE with the working directory and the
// arguments, separated by TAB. With TORVA_RECORDER_COPY set, the file of that
// name (relative to the working directory) is appended after the line as well,
// between lines "<<<" and ">>>", so a test sees what the program saw.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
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
    std::FILE* f = std::fopen(out_name, "ab");
    if (f == nullptr) return 2;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
    return 0;
}
