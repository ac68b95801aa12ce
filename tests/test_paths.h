// Where a test finds the tree's test data and the programs of this build.
// Every test source gets this header first; the paths themselves are compiled
// into one small source per test program, so that the other sources do not
// depend on where the build lies (the compiler cache then serves them from
// any checkout).
#pragma once

#include <map>
#include <string>

extern "C" const char* torva_test_binary_dir();
extern "C" const char* torva_test_data_dir();

// A program of this build by its path under the build directory.
inline const char* torva_test_built(const char* relative) {
    static std::map<std::string, std::string> paths;
    std::string& p = paths[relative];
    if (p.empty()) p = std::string(torva_test_binary_dir()) + "/" + relative;
    return p.c_str();
}
