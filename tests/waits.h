// Waiting in real time for what another process or thread does: a started
// program's file or end, a stand-in's answer, bytes on a pseudo-terminal, a
// terminal pane. The condition is looked at every few milliseconds until it
// holds or the bound passes. The bound is for a machine loaded far past its
// cores (a build beside the suite, eight test programs at once, a sanitizer
// build): a passing test never waits it out, so it can be generous.
#pragma once

#include <chrono>
#include <thread>

namespace torva::testing {

inline constexpr std::chrono::milliseconds kOnALoadedMachine = std::chrono::minutes(2);

// Where the system itself gives another program a fixed real time (a
// stand-in's answer within the second a routine waits), a run in which the
// loaded machine held that program back longer is made again, up to this
// many runs; the last one is judged whatever happened.
inline constexpr int kRunsOnALoadedMachine = 5;

// True once `ready()` holds; false when it still does not after `limit`.
template <typename F>
bool eventually(F ready, std::chrono::milliseconds limit = kOnALoadedMachine,
                std::chrono::milliseconds step = std::chrono::milliseconds(5)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= until) return ready();
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace torva::testing
