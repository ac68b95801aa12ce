/*
 * Starts other programs with fork and execve. Before the fork, prepare builds a Launch that merges
 * the environment, finds the program and checks the directory, so the child only makes
 * async-signal-safe calls. Each start uses a close-on-exec report pipe: a child that fails before
 * exec writes a Failure into it, a successful exec simply closes it, and check_report turns the
 * first case into SysError. run_program then polls for output, exit and deadline, and ChildProgram
 * keeps its child to query, stop or wait for. start_on_its_own moves the program into a new
 * session through a middle process, and DetachedProcess holds an optional pidfd to it.
 */
#include "sys/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sys/error.h"
#include "sys/files.h"

extern char** environ;

namespace torva::sys {

namespace {

// Everything the child needs, made before the fork: after it only
// async-signal-safe calls are allowed.
struct Launch {
    std::string program;                 // the file to execute
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string directory;               // "" = stay
    // Point into args and env, each array ending in nullptr as execve needs.
    std::vector<char*> argv, envp;

    // The pointer arrays, once the strings stay where they are.
    void finish() {
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
};

// A directory fails S_ISREG although it may carry execute bits. access checks against the real
// user.
bool is_executable_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A name holding a slash or backslash is taken as a path and only checked. A bare name is searched
// in PATH from the environment the child will get, with the last PATH entry winning, or in a fixed
// list when there is none. For example, "/opt/bin::tools:/usr/bin" tries /opt/bin, skips "" and
// "tools", then tries /usr/bin.
std::string find_program(const std::string& name, const std::vector<std::string>& env) {
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
        std::string path = resolve_path(name).string();
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) throw SysError("start the program", path, errno);
        if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
            throw SysError("start the program", path, EACCES);
        return path;
    }
    std::string search = "/usr/local/bin:/usr/bin:/bin";
    for (const auto& e : env)
        if (e.rfind("PATH=", 0) == 0) search = e.substr(5);
    std::size_t pos = 0;
    // Using <= lets the element after the last colon be tried; "a:" ends with an empty element,
    // which is skipped.
    while (pos <= search.size()) {
        std::size_t colon = search.find(':', pos);
        if (colon == std::string::npos) colon = search.size();
        std::string dir = search.substr(pos, colon - pos);
        pos = colon + 1;
        // Only whole paths: an empty element, ".", or any other relative
        // one would find a program in the working directory, the shared tree.
        if (dir.empty() || dir[0] != '/') continue;
        std::string candidate = dir + "/" + name;
        if (is_executable_file(candidate)) return candidate;
    }
    throw SysError("start the program", name, ENOENT);
}

}  // namespace

// Searches with the current environment; an empty name or any SysError gives false.
bool program_exists(const std::string& name) {
    if (name.empty()) return false;
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    try {
        find_program(name, env);
        return true;
    } catch (const SysError&) {
        return false;
    }
}

namespace {

// An override first erases every entry starting with "name=", then appends the new one, so
// {"LANG","C"} replaces "LANG=en" with "LANG=C" and a name given twice keeps its later value. The
// program is found with this merged environment, and the directory is checked here so its errors
// throw in the parent.
Launch prepare(const std::vector<std::string>& argv, const ProcessOptions& options) {
    if (argv.empty() || argv[0].empty()) throw SysError("start a program: no program named", {}, EINVAL);
    Launch l;
    for (char** e = environ; e && *e; ++e) l.env.emplace_back(*e);
    for (const auto& [name, value] : options.environment) {
        std::string prefix = name + "=";
        std::erase_if(l.env, [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        l.env.push_back(prefix + value);
    }
    l.program = find_program(argv[0], l.env);
    l.args = argv;
    if (!options.working_directory.empty()) {
        l.directory = resolve_path(options.working_directory).string();
        struct stat st;
        if (::stat(l.directory.c_str(), &st) != 0) throw SysError("start in the directory", l.directory, errno);
        if (!S_ISDIR(st.st_mode)) throw SysError("start in the directory", l.directory, ENOTDIR);
    }
    return l;
}

// What a child reports through its close-on-exec pipe when it fails before
// the program runs.
struct Failure {
    int stage;  // 0: directory, 1: streams, 2: exec
    int error;
};

// Only write and _exit are called, both async-signal-safe; _exit also skips the atexit handlers
// and stdio buffers copied by fork.
[[noreturn]] void fail_in_child(int report_fd, int stage) {
    Failure f{stage, errno};
    [[maybe_unused]] ssize_t n = ::write(report_fd, &f, sizeof f);
    ::_exit(127);
}

// In the child: directory, streams, signals, then the program.
[[noreturn]] void exec_in_child(const Launch& l, int report_fd, int stdin_fd, int stdout_fd, int stderr_fd) {
    ::signal(SIGPIPE, SIG_DFL);
    // An ignored SIGPIPE and a blocked signal mask both survive execve, so they are reset and the
    // program starts with default signal handling.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!l.directory.empty() && ::chdir(l.directory.c_str()) != 0) fail_in_child(report_fd, 0);
    // A stream given as -1 keeps the inherited one; stdout and stderr may both be given the same
    // pipe.
    if (stdin_fd >= 0 && ::dup2(stdin_fd, 0) < 0) fail_in_child(report_fd, 1);
    if (stdout_fd >= 0 && ::dup2(stdout_fd, 1) < 0) fail_in_child(report_fd, 1);
    if (stderr_fd >= 0 && ::dup2(stderr_fd, 2) < 0) fail_in_child(report_fd, 1);
    ::execve(l.program.c_str(), l.argv.data(), l.envp.data());
    fail_in_child(report_fd, 2);
}

// Reads the child's report; throws when it failed before running the program.
void check_report(int report_fd, const Launch& l) {
    // The pipe closes on exec and the parent has already closed its own write end. read therefore
    // sees end of file once exec succeeds, or the whole Failure when the child failed first; EINTR
    // is retried.
    Failure f{};
    ssize_t got;
    do {
        got = ::read(report_fd, &f, sizeof f);
    } while (got < 0 && errno == EINTR);
    ::close(report_fd);
    if (got != static_cast<ssize_t>(sizeof f)) return;  // closed by exec: the program runs
    static const char* const kStage[] = {"enter the directory", "set up the streams of", "start the program"};
    const std::string& where = f.stage == 0 ? l.directory : l.program;
    // A stage outside 0..2 is reported as starting the program; only stage 0 names the directory.
    throw SysError(kStage[f.stage >= 0 && f.stage <= 2 ? f.stage : 2], where, f.error);
}

// Both ends close on exec, so no pipe reaches the started program or a later child's program.
void make_pipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw SysError("create a pipe", {}, errno);
}

// Blocks, retrying after signals, and returns the raw status for the W macros.
int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw SysError("wait for process " + std::to_string(pid), {}, errno);
    return status;
}

// Returns -1 when the system headers lack pidfd_open or the kernel refuses it; callers then poll
// with waitpid instead.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// One read of up to 64 KiB per call. End of file or a real error marks the pipe closed, while
// EINTR and EAGAIN leave it open for the next call.
void read_available(int fd, std::string& out, bool& open) {
    char buf[65536];
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got > 0) {
        out.append(buf, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
    }
}

}  // namespace

ProcessResult run_program(const std::vector<std::string>& argv, const ProcessOptions& options) {
    Launch l = prepare(argv, options);
    l.finish();
    // -1 marks an unused output pipe, so the cleanups skip it.
    int report[2], output[2] = {-1, -1};
    make_pipe(report);
    // One pipe serves stdout and stderr, so with both captured their text interleaves in output.
    if (options.capture_output || options.capture_errors) make_pipe(output);
    pid_t pid = ::fork();
    if (pid < 0) {
        int e = errno;
        for (int fd : {report[0], report[1], output[0], output[1]})
            if (fd >= 0) ::close(fd);
        throw SysError("start the program", l.program, e);
    }
    if (pid == 0)
        exec_in_child(l, report[1], -1, options.capture_output ? output[1] : -1, options.capture_errors ? output[1] : -1);
    ::close(report[1]);
    // The parent's write end must be closed, or reading output would never see end of file.
    if (output[1] >= 0) ::close(output[1]);
    try {
        // A failed child has already exited, so wait_for only reaps it before the error leaves,
        // leaving no zombie.
        check_report(report[0], l);
    } catch (...) {
        wait_for(pid);
        if (output[0] >= 0) ::close(output[0]);
        throw;
    }

    ProcessResult result;
    // The pidfd turns readable when the child ends, so a single poll waits for both output and the
    // end.
    int pidfd = open_pidfd(pid);
    bool output_open = output[0] >= 0;
    const auto deadline = options.timeout ? std::chrono::steady_clock::now() + *options.timeout
                                          : std::chrono::steady_clock::time_point::max();
    bool ended = false;
    int status = 0;
    while (!ended) {
        int wait_ms = -1;
        if (options.timeout) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // poll takes an int, so the time left is held within 0..2^30 ms, and a deadline
            // already past gives 0.
            wait_ms = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(left.count(), 1 << 30)));
        }
        if (pidfd < 0) wait_ms = wait_ms < 0 ? 10 : std::min(wait_ms, 10);  // no pidfd: poll the child
        pollfd fds[2];
        int n = 0;
        if (pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
        // Either 0 or 1, depending on whether the pidfd took the first slot.
        const int out_index = n;
        if (output_open) fds[n++] = {output[0], POLLIN, 0};
        int ready = ::poll(fds, static_cast<nfds_t>(n), wait_ms);
        if (ready < 0 && errno != EINTR) throw SysError("wait for the program", l.program, errno);
        // Any revents, POLLHUP included, triggers a read, so end of file is noticed.
        if (output_open && ready > 0 && fds[out_index].revents) read_available(output[0], result.output, output_open);
        // Checked every round, since poll may wake for output, a signal or the 10 ms tick instead.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
        } else if (options.timeout && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // The status after SIGKILL is still taken, so signal reports SIGKILL together with
            // timed_out.
            status = wait_for(pid);
            result.timed_out = true;
            ended = true;
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    if (output[0] >= 0) {
        // What the program wrote before it ended; a process it left behind may
        // hold the pipe open, so take only what is there now.
        ::fcntl(output[0], F_SETFL, ::fcntl(output[0], F_GETFL) | O_NONBLOCK);
        // before starts at the largest size_t so the loop runs at least once. It stops when a read
        // adds nothing or the pipe closes.
        for (std::size_t before = ~std::size_t{0}; output_open && before != result.output.size();) {
            before = result.output.size();
            read_available(output[0], result.output, output_open);
        }
        ::close(output[0]);
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// Works like run_program without output pipes. pid_ is set only once the start has succeeded.
ChildProgram::ChildProgram(const std::vector<std::string>& argv, const ProcessOptions& options) {
    Launch l = prepare(argv, options);
    l.finish();
    int report[2];
    make_pipe(report);
    pid_t pid = ::fork();
    if (pid < 0) {
        int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        throw SysError("start the program", l.program, e);
    }
    if (pid == 0) exec_in_child(l, report[1], -1, -1, -1);
    ::close(report[1]);
    try {
        check_report(report[0], l);
    } catch (...) {
        wait_for(pid);
        throw;
    }
    pid_ = pid;
}

// An ended or never-started child is left alone; otherwise it is killed and reaped.
ChildProgram::~ChildProgram() {
    if (pid_ <= 0 || ended_) return;
    ::kill(pid_, SIGKILL);
    try {
        wait_for(pid_);
    } catch (const SysError&) {
        // Nothing more can be done about a child that cannot be waited for.
    }
}

// timed_out here means that stop() sent the signal, not that a deadline passed.
void ChildProgram::take(int status) {
    ended_ = true;
    result_.timed_out = stopped_;
    if (WIFEXITED(status)) result_.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
}

// A reaped id can be reused, so after the first successful reap ended_ answers and waitpid is not
// called for it again.
bool ChildProgram::has_ended() {
    if (ended_ || pid_ <= 0) return true;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == pid_) take(status);
    return ended_;
}

// has_ended reaps first, so the signal never goes to an id that was already released.
void ChildProgram::stop() {
    if (has_ended()) return;
    stopped_ = true;
    ::kill(pid_, SIGKILL);
}

// Blocks on the first call; later calls return the stored result.
ProcessResult ChildProgram::wait() {
    if (!ended_ && pid_ > 0) take(wait_for(pid_));
    return result_;
}

namespace {

// Starts the program through a middle process that makes a new session and
// leaves the program to it. With `watch` the middle process stays until the
// handle of the program is open (the program is its child until then, so its
// id cannot pass to another process), and the handle is returned in `pidfd`.
pid_t start_on_its_own(const std::vector<std::string>& argv, const ProcessOptions& options, bool watch, int& pidfd) {
    pidfd = -1;
    Launch l = prepare(argv, options);
    l.finish();
    // ids carries the program's id, or -1 when its fork failed, from the middle process. release
    // keeps the middle process alive until the parent closes its end.
    int report[2], ids[2], release[2] = {-1, -1};
    make_pipe(report);
    make_pipe(ids);
    if (watch) make_pipe(release);
    pid_t middle = ::fork();
    if (middle < 0) {
        int e = errno;
        for (int fd : {report[0], report[1], ids[0], ids[1], release[0], release[1]})
            if (fd >= 0) ::close(fd);
        throw SysError("start the program", l.program, e);
    }
    if (middle == 0) {
        // The middle process makes a new session and leaves the program to it,
        // so that the program is nobody's child here and no terminal's.
        ::setsid();
        pid_t program = ::fork();
        if (program == 0) {
            // All three streams go to /dev/null; failing to open it is reported as stage 1.
            int null_fd = ::open("/dev/null", O_RDWR | O_NOFOLLOW);
            if (null_fd < 0) fail_in_child(report[1], 1);
            exec_in_child(l, report[1], null_fd, null_fd, null_fd);
        }
        [[maybe_unused]] ssize_t n = ::write(ids[1], &program, sizeof program);
        if (release[0] >= 0) {
            // Until the caller closes its end (or dies).
            ::close(release[1]);
            // The middle's own copy of the write end was closed just above, so this read returns
            // only when the parent closes its end or exits.
            char c;
            while (::read(release[0], &c, 1) < 0 && errno == EINTR) {
            }
        }
        ::_exit(program < 0 ? 1 : 0);
    }
    ::close(report[1]);
    ::close(ids[1]);
    if (release[0] >= 0) ::close(release[0]);
    pid_t program = -1;
    ssize_t got;
    do {
        got = ::read(ids[0], &program, sizeof program);
    } while (got < 0 && errno == EINTR);
    ::close(ids[0]);
    // The middle process is still alive, so the program is still its child, cannot be reaped, and
    // its id names it alone; the pidfd opened now keeps naming it.
    if (watch && got == static_cast<ssize_t>(sizeof program) && program > 0) pidfd = open_pidfd(program);
    // Closing release lets the middle process end, and it is reaped just below.
    if (release[1] >= 0) ::close(release[1]);
    wait_for(middle);
    // A missing id or a failed fork becomes EAGAIN.
    if (got != static_cast<ssize_t>(sizeof program) || program < 0) {
        ::close(report[0]);
        if (pidfd >= 0) ::close(pidfd);
        throw SysError("start the program", l.program, EAGAIN);
    }
    try {
        // Read only after the middle process has ended, since it held a copy of the report pipe's
        // write end; end of file now depends on the program alone.
        check_report(report[0], l);
    } catch (...) {
        if (pidfd >= 0) ::close(pidfd);
        throw;
    }
    return program;
}

}  // namespace

pid_t start_detached(const std::vector<std::string>& argv, const ProcessOptions& options) {
    int pidfd = -1;
    return start_on_its_own(argv, options, false, pidfd);
}

DetachedProcess start_detached_watched(const std::vector<std::string>& argv, const ProcessOptions& options) {
    int pidfd = -1;
    pid_t pid = start_on_its_own(argv, options, true, pidfd);
    return DetachedProcess(pid, pidfd);
}

DetachedProcess::DetachedProcess(DetachedProcess&& o) noexcept : pid_(o.pid_), pidfd_(o.pidfd_) {
    o.pid_ = -1;
    o.pidfd_ = -1;
}

// Closes its own handle first; the program that handle named keeps running.
DetachedProcess& DetachedProcess::operator=(DetachedProcess&& o) noexcept {
    if (this != &o) {
        if (pidfd_ >= 0) ::close(pidfd_);
        pid_ = o.pid_;
        pidfd_ = o.pidfd_;
        o.pid_ = -1;
        o.pidfd_ = -1;
    }
    return *this;
}

DetachedProcess::~DetachedProcess() {
    if (pidfd_ >= 0) ::close(pidfd_);
}

// The pidfd signals exactly this program; kill by id is used only when there is no pidfd.
void DetachedProcess::stop() const {
    if (pid_ <= 0 || has_ended()) return;
#ifdef SYS_pidfd_send_signal
    if (pidfd_ >= 0) {
        ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
        return;
    }
#endif
    ::kill(pid_, SIGKILL);
}

bool DetachedProcess::has_ended() const {
    if (pid_ <= 0) return true;
    if (pidfd_ >= 0) {
        // The handle becomes readable when the program ends.
        pollfd p{pidfd_, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, 0);
        } while (r < 0 && errno == EINTR);
        return r > 0;
    }
    // Without process handles (an old kernel): the id is gone once it ended
    // and was reaped by the session's parent.
    return ::kill(pid_, 0) != 0 && errno == ESRCH;
}

}  // namespace torva::sys
