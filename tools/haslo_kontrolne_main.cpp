// torva_haslo_kontrolne P|C: sets the control password of the employees'
// (P) or the members' (C) card purchases report, read from standard input
// (one line), in KONTROLA.QL of the working directory (the tree's root),
// stored as a salted slow hash. The employees' password is needed only
// where the personnel system has no password file of its own.
#include "sales/staff_purchases.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    torva::sys::use_group_umask();
    const std::string rodzaj = argc == 2 ? argv[1] : "";
    if (rodzaj != "P" && rodzaj != "C") {
        std::fprintf(stderr, "usage: torva_haslo_kontrolne P|C < password\n");
        return 2;
    }
    std::string haslo;
    if (!std::getline(std::cin, haslo) || haslo.empty()) {
        std::fprintf(stderr, "torva_haslo_kontrolne: no password on standard input\n");
        return 2;
    }
    if (!haslo.empty() && haslo.back() == '\r') haslo.pop_back();
    // Typed at the report it arrives as Mazovia bytes: stored the same way.
    torva::sales::ustaw_haslo_kontrolne(rodzaj[0], torva::text::utf8_to_mazovia(haslo));
    return 0;
}
