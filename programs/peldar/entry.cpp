#include "programs/peldar/entry.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace torva::peldar {

namespace {

// Starts argv[0] (looked up in the PATH when it has no "/"); returns the pid
// or -1 with an error text.
pid_t spawn(const std::vector<std::string>& argv, std::string& error) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int err = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (err != 0) {
        error = "Nie uruchomiono programu " + argv[0] + ": " + std::strerror(err);
        return -1;
    }
    return pid;
}

}  // namespace

int program_entry(int argc, char** argv, void (*task)(const std::vector<std::string>&, Surroundings&)) {
    std::vector<std::string> args(argv + 1, argv + argc);
    TerminalScreen screen;
    Surroundings env{
        screen,
        [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
        [](const std::vector<std::string>& a) {
            std::string error;
            pid_t pid = spawn(a, error);
            if (pid > 0) {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }
            return error;
        },
        [](const std::vector<std::string>& a) {
            std::string error;
            spawn(a, error);
            return error;
        },
    };
    task(args, env);
    return 0;
}

}  // namespace torva::peldar
