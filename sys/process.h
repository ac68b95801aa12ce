// Starting other programs: always with an argument vector, never through a
// shell, so nothing in the arguments can change what runs.
//
// A program named with a "/" or "\" is taken from that path (found without
// regard to case, sys/files.h); a bare name is searched in the whole paths
// of PATH (empty and relative elements, which would find a program in the
// working directory, the shared tree, are skipped). A program
// that cannot be found or started throws SysError (ENOENT when missing).
// Time-outs run on the real clock: the program runs in real time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torva::sys {

struct ProcessOptions {
    std::filesystem::path working_directory;                        // empty: the current one
    std::vector<std::pair<std::string, std::string>> environment;   // set on top of ours
    std::optional<std::chrono::milliseconds> timeout;              // run_program: killed after this
    bool capture_output = false;                                   // run_program: collect stdout
    bool capture_errors = false;                                   // run_program: stderr collected with it
};

struct ProcessResult {
    int exit_code = -1;      // the program's exit status; -1 when a signal ended it
    int signal = 0;          // the signal that ended it, else 0
    bool timed_out = false;  // we ended it at the time-out (with SIGKILL)
    std::string output;      // its standard output (and error), when captured
};

// True when run_program would find the program (by path or in PATH) as an
// executable file.
bool program_exists(const std::string& name);

// Runs the program (argv[0]) with the arguments and waits for its end. It
// shares our terminal unless its output is captured.
ProcessResult run_program(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A program started as our child that runs while we do other work (read
// what it writes, watch the clock), and whose end and exit status we learn.
// It shares our standard streams. Destroying the object while the program
// still runs ends it (SIGKILL) and waits for it, so no child is left behind.
class ChildProgram {
public:
    // Starts the program; throws SysError as run_program does.
    explicit ChildProgram(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    ~ChildProgram();

    // True once the program has ended (it is then reaped).
    bool has_ended();
    // Ends the program (SIGKILL) unless it has ended; its result then says
    // timed_out.
    void stop();
    // Waits for the end and gives how the program ended.
    ProcessResult wait();

private:
    void take(int status);
    pid_t pid_ = -1;
    bool ended_ = false;
    bool stopped_ = false;
    ProcessResult result_;
};

// Starts the program on its own (a new session, standard streams on
// /dev/null, not our child) and returns at once with its process id.
pid_t start_detached(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A program started on its own, as start_detached starts it, whose end can be
// asked about although it is not our child. The handle is taken while the
// program cannot yet have been reaped, so it names that program and no other
// that later gets the same id. Closing the handle leaves the program running.
class DetachedProcess {
public:
    DetachedProcess() = default;
    DetachedProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
    DetachedProcess(DetachedProcess&& o) noexcept;
    DetachedProcess& operator=(DetachedProcess&& o) noexcept;
    DetachedProcess(const DetachedProcess&) = delete;
    DetachedProcess& operator=(const DetachedProcess&) = delete;
    ~DetachedProcess();

    pid_t pid() const { return pid_; }
    // True once the program has ended (also for an empty handle).
    bool has_ended() const;
    // Ends the program (SIGKILL) unless it has ended already.
    void stop() const;

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

// Starts the program as start_detached does and returns the handle.
DetachedProcess start_detached_watched(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace torva::sys
