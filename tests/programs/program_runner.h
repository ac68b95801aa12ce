// Starts a built program in the working directory with extra environment
// settings, its output into a file, and waits for it with a time limit.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/waits.h"

extern char** environ;

namespace torva::peldar::testing {

inline std::string built(const std::string& relative) { return std::string(TORVA_BINARY_DIR) + "/" + relative; }

class RunningProgram {
public:
    RunningProgram(const std::string& binary, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& settings, const std::string& output_file = "output.txt") {
        std::vector<std::string> env_strings;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            if (settings.count(name) == 0) env_strings.push_back(entry);
        }
        for (const auto& [k, v] : settings) env_strings.push_back(k + "=" + v);
        std::vector<std::string> argv_strings = {binary};
        argv_strings.insert(argv_strings.end(), args.begin(), args.end());

        // Everything the child needs is built before the fork: a simulator
        // thread may hold the allocator's lock at that moment.
        std::vector<char*> argv, envp;
        for (auto& a : argv_strings) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_strings) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            int out = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            // The program starts with the standard streams only, as from a shell.
            ::close_range(3, ~0U, 0);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~RunningProgram() {
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // Kills the program now (SIGKILL) and waits for it: a station whose
    // power went.
    void kill_now() {
        if (pid_ <= 0 || finished_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        finished_ = true;
    }
    // Waits for the end; the exit code, or -1 when the limit passed (the
    // program is then killed).
    int wait(std::chrono::milliseconds limit = torva::testing::kOnALoadedMachine) {
        auto until = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                finished_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    bool finished_ = false;
};

using torva::testing::eventually;

// The processes of the program `binary` (empty: of any program but this
// one) whose working directory is `dir`: what a test's ZIREZU started on its
// own (detached, so nobody's child here) in the test's tree and is still
// running. A program that has ended is not counted, reaped or not.
inline std::vector<pid_t> running_in(const std::filesystem::path& dir, const std::string& binary = "") {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path want_dir = fs::canonical(dir, ec);
    const fs::path want_exe = binary.empty() ? fs::path() : fs::canonical(binary, ec);
    std::vector<pid_t> found;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string n = e.path().filename().string();
        if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(n));
        std::error_code ignored;
        const fs::path exe = fs::read_symlink(e.path() / "exe", ignored);
        if (pid == ::getpid() || exe.empty() || (!binary.empty() && exe != want_exe)) continue;
        if (fs::read_symlink(e.path() / "cwd", ignored) != want_dir) continue;
        found.push_back(pid);
    }
    return found;
}

// A run against a simulated collector on a pseudo-terminal is judged only
// when the machine let the simulator keep up: the collectors' programs give
// an answer 200 ms, and a run in which the simulator's thread was held back
// for half of that (a machine loaded far past its cores) is made again, up to
// kRunsOnALoadedMachine runs; the last one is judged whatever its stall.
constexpr long kLongestFairStallMs = 100;
using torva::testing::kRunsOnALoadedMachine;

template <typename Device>
bool device_kept_up(const Device& device, int run) {
    return device.longest_stall_ms() < kLongestFairStallMs || run >= kRunsOnALoadedMachine;
}

}  // namespace torva::peldar::testing
