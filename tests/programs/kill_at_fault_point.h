// A real process killed where it stands: `przebieg` runs in a child that
// SIGKILL stops at the `ktory`-th pass of the fault point `punkt` (an empty
// name: never; the work may kill itself). True when the child died of
// SIGKILL, so the caller knows the kill came before the work ended.
#pragma once

#include "sys/fault.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace torva::testing {

inline bool zabity_w_punkcie(const std::string& punkt, int ktory, const std::function<void()>& przebieg) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        static std::string p;
        static int zostalo;
        p = punkt;
        zostalo = ktory;
        sys::set_fault_hook([](std::string_view nazwa, const std::filesystem::path&) {
            if (!p.empty() && nazwa == p && --zostalo == 0) ::kill(::getpid(), SIGKILL);
        });
        try {
            przebieg();
        } catch (...) {
        }
        ::_exit(0);
    }
    int st = 0;
    if (::waitpid(pid, &st, 0) != pid) return false;
    return WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
}

}  // namespace torva::testing
