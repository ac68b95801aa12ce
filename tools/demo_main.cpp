// torva_demo <directory>: lays the demo tree out in a new directory.
#include "tools/demo_tree.h"
#include "sys/files.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    torva::sys::use_group_umask();
    // Exactly one argument is accepted; anything else prints usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: torva_demo <directory>\n");
        return 2;
    }
    try {
        torva::tools::zrob_demo(argv[1]);
        std::printf("demo tree in %s; operator \"%s\"\n", argv[1], torva::tools::kDemoOperator);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torva_demo: %s\n", e.what());
        return 1;
    }
}
