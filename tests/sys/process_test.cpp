/*
 * Tests sys/process: run_program starts a program, waits for it and reports its exit code, signal,
 * time-out and, on request, its captured output, while start_detached and start_detached_watched
 * start programs that this process does not wait for. The tests use ordinary system tools (printf,
 * sh, sleep, head, cat) and FIFOs in a temporary directory to keep in step with programs that run
 * on their own. They check that arguments pass without a shell, how exit codes, signals and
 * time-outs are reported, and that large or lingering output does not block the wait. They also
 * check how start failures become SysError, how bare names are looked up in PATH, that paths match
 * whatever their case, and how the working directory and environment are applied.
 */
#include "sys/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helpers.h"
#include "sys/error.h"
#include "tests/waits.h"

using namespace torva::sys;
using torva::sys::testing::TempDir;
using torva::sys::testing::write_file;

namespace {

// Options with capture_output on; every other field keeps its default.
ProcessOptions captured() {
    ProcessOptions o;
    o.capture_output = true;
    return o;
}

// Reads what a detached program writes into a FIFO. Opening for reading waits
// until the program opens it for writing; reading ends when it closes it.
std::string read_fifo(const std::filesystem::path& fifo) {
    // If the FIFO cannot be opened, the text "open failed" is returned, so the caller's comparison
    // fails and shows why.
    int fd = ::open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return "open failed";
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

}  // namespace

TEST(Process, ArgumentsArriveAsGivenWithoutAShell) {
    // Each argument holds characters a shell would act on; the empty string must arrive as its own
    // empty argument, which shows as "||" in the output.
    const std::vector<std::string> args = {"a b; touch /tmp/x", "$HOME", "*", "`id`", "", "'q'\"", "x\\y"};
    // printf reuses the "%s|" format for each argument, so every argument is followed by a bar.
    std::vector<std::string> argv = {"printf", "%s|"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = run_program(argv, captured());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "a b; touch /tmp/x|$HOME|*|`id`||'q'\"|x\\y|");
}

TEST(Process, ExitCodesAndSignals) {
    struct Case {
        std::vector<std::string> argv;
        int exit_code, signal;
    };
    const Case cases[] = {
        {{"true"}, 0, 0},
        {{"false"}, 1, 0},
        {{"/bin/sh", "-c", "exit 42"}, 42, 0},
        {{"/bin/sh", "-c", "kill -TERM $$"}, -1, SIGTERM},
    };
    for (const Case& c : cases) {
        ProcessResult r = run_program(c.argv);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.argv.back();
        EXPECT_EQ(r.signal, c.signal) << c.argv.back();
        EXPECT_FALSE(r.timed_out);
    }
}

TEST(Process, TimeOutEndsTheProgram) {
    ProcessOptions o;
    o.timeout = std::chrono::milliseconds(100);
    // After 100 ms the program is killed with SIGKILL and reported as timed out, with exit_code
    // -1.
    ProcessResult r = run_program({"sleep", "600"}, o);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(r.exit_code, -1);

    // A program that ends in time is not touched, and its output is whole.
    o.timeout = std::chrono::minutes(5);
    o.capture_output = true;
    r = run_program({"printf", "done"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "done");
}

TEST(Process, LargeOutputDoesNotStall) {
    // 3000000 bytes is far more than a pipe buffer holds, so output must be read while waiting;
    // otherwise the child would block on its write and never exit.
    ProcessResult r = run_program({"head", "-c", "3000000", "/dev/zero"}, captured());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output.size(), 3000000u);
}

// A program that leaves a process behind holding its output must not keep us
// waiting: the one left behind only ends when this test writes to the FIFO.
TEST(Process, ProcessLeftBehindDoesNotHoldTheWait) {
    TempDir dir;
    const auto fifo = dir / "wait.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // (timeout bounds the one left behind should this test fail.)
    ProcessResult r = run_program({"/bin/sh", "-c", "timeout 60 cat \"$1\" & echo started", "sh", fifo.string()},
                                  captured());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "started\n");
    // Opening for writing ends cat's blocked open; the line and the close give it data and then
    // end of file, so it exits.
    int fd = ::open(fifo.c_str(), O_WRONLY);  // lets the one left behind finish
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x\n", 2), 2);
    ::close(fd);
}

TEST(Process, MissingOrUnusableProgramIsAnError) {
    TempDir dir;
    // The script gets no execute permission here, and the case list expects EACCES for it.
    write_file(dir / "NOEXEC.SH", "#!/bin/sh\n");
    struct Case {
        std::vector<std::string> argv;
        int error;
        std::string in_message;
    };
    // Each case gives the expected error number and a text that must appear in what(); an empty
    // argv gives EINVAL with "no program". start_detached must throw SysError for the same cases.
    const Case cases[] = {
        {{"torva-no-such-program"}, ENOENT, "torva-no-such-program"},
        {{(dir / "BRAK" / "START.EXE").string()}, ENOENT, "START.EXE"},
        {{(dir / "NOEXEC.SH").string()}, EACCES, "NOEXEC.SH"},
        {{dir.path().string()}, EACCES, dir.path().string()},
        {{}, EINVAL, "no program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in_message);
        try {
            run_program(c.argv);
            ADD_FAILURE() << "started";
        } catch (const SysError& e) {
            EXPECT_EQ(e.error_number(), c.error) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.in_message), std::string::npos) << e.what();
        }
        EXPECT_THROW(start_detached(c.argv), SysError);
    }
    ProcessOptions o;
    // A working directory that does not exist makes the start fail even for a program that exists.
    o.working_directory = dir / "BRAK";
    EXPECT_THROW(run_program({"true"}, o), SysError);
}

TEST(Process, ABareNameIsNeverFoundInTheWorkingDirectory) {
    TempDir dir;
    std::filesystem::create_directory(dir / "bin");
    // A planted executable sits both in the working directory and in its relative subdirectory
    // bin.
    for (const char* p : {"torva-planted", "bin/torva-planted"}) {
        write_file(dir / p, "#!/bin/sh\necho planted\n");
        std::filesystem::permissions(dir / p, std::filesystem::perms::owner_all);
    }
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());  // the working directory is the shared tree
    // Each PATH has an empty entry, ".", a relative entry, or is empty, and each of these could
    // point a lookup at the working directory; every one must end in ENOENT.
    const char* paths[] = {":/usr/bin", "/usr/bin:", "/usr/bin::/bin", ".:/usr/bin", "bin:/usr/bin", ""};
    for (const char* path : paths) {
        ProcessOptions o = captured();
        o.environment = {{"PATH", path}};
        try {
            run_program({"torva-planted"}, o);
            ADD_FAILURE() << "found through PATH \"" << path << "\"";
        } catch (const SysError& e) {
            EXPECT_EQ(e.error_number(), ENOENT) << path;
        }
    }
    ProcessOptions o = captured();
    // The empty entry is skipped, but the absolute bin directory after it is searched and the
    // planted program runs.
    o.environment = {{"PATH", "/usr/bin::" + (dir / "bin").string()}};
    ProcessResult r = run_program({"torva-planted"}, o);
    // The old working directory is restored before the last check.
    std::filesystem::current_path(old);
    EXPECT_EQ(r.output, "planted\n") << "a whole path of PATH is searched";
}

TEST(Process, ProgramByPathWhateverItsCase) {
    TempDir dir;
    std::filesystem::create_directory(dir / "FONTY");
    write_file(dir / "FONTY" / "START.EXE", "#!/bin/sh\nprintf '%s' \"$1\"\n");
    std::filesystem::permissions(dir / "FONTY" / "START.EXE", std::filesystem::perms::owner_all);
    // A backslash-separated path in lower case leads to FONTY/START.EXE on disk; "/M" arrives as
    // $1 and is printed back.
    ProcessResult r = run_program({dir.path().string() + "\\fonty\\start.exe", "/M"}, captured());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "/M");
}

TEST(Process, WorkingDirectoryAndEnvironment) {
    TempDir dir;
    std::filesystem::create_directory(dir / "SKLEP01");
    ProcessOptions o = captured();
    // The lowercase name of an uppercase directory; pwd must print the name as it is on disk,
    // SKLEP01.
    o.working_directory = dir / "sklep01";
    o.environment = {{"TORVA_STACJA", "KASA 1"}, {"HOME", "/torva-home"}};
    ProcessResult r = run_program({"/bin/sh", "-c", "pwd; echo \"$TORVA_STACJA\"; echo \"$HOME\""}, o);
    EXPECT_EQ(r.output, (dir / "SKLEP01").string() + "\nKASA 1\n/torva-home\n");
    // The given environment reaches only the child, not this process.
    EXPECT_FALSE(std::getenv("TORVA_STACJA")) << "our own environment stays";
}

TEST(Process, DetachedProgramRunsOnItsOwn) {
    TempDir dir;
    const auto fifo = dir / "done.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ProcessOptions o;
    o.working_directory = dir.path();
    pid_t pid = start_detached(
        {"/bin/sh", "-c", "echo \"$$ $(pwd) $(ps -o sid= -p $$ 2>/dev/null | tr -d ' ')\" > \"$1\"", "sh",
         fifo.string()},
        o);
    ASSERT_GT(pid, 0);
    // Not our child: nothing to wait for.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    std::string line = read_fifo(fifo);
    std::string expected = std::to_string(pid) + " " + dir.path().string() + " ";
    ASSERT_EQ(line.substr(0, expected.size()), expected) << line;
    // Drops the trailing newline; when ps printed nothing the session is empty and its check is
    // skipped.
    const std::string session = line.substr(expected.size(), line.size() - expected.size() - 1);
    if (!session.empty()) {
        EXPECT_NE(session, std::to_string(::getsid(0))) << "in a session of its own";
    }
}

namespace torva::sys {
namespace {

// Bounded wait for the handle to say the program ended.
bool ends(const DetachedProcess& p) {
    // Polls has_ended through eventually, so the wait has a limit rather than blocking the test.
    return torva::testing::eventually([&] { return p.has_ended(); });
}

TEST(Process, WatchedDetachedProgramTellsWhenItEnded) {
    // Ending by itself, and ended from outside (as a killed program is).
    DetachedProcess quick = start_detached_watched({"/bin/sh", "-c", "exit 3"});
    EXPECT_TRUE(ends(quick));

    DetachedProcess slow = start_detached_watched({"/bin/sleep", "30"});
    ASSERT_GT(slow.pid(), 0);
    EXPECT_EQ(::waitpid(slow.pid(), nullptr, WNOHANG), -1) << "not our child";
    ::usleep(100000);
    EXPECT_FALSE(slow.has_ended());
    // The move leaves slow empty, and an empty handle reports that it has ended.
    DetachedProcess moved = std::move(slow);
    EXPECT_TRUE(slow.has_ended()) << "an emptied handle names no program";
    EXPECT_FALSE(moved.has_ended());
    // stop ends the program from outside; a second stop on an ended program must do nothing.
    moved.stop();
    EXPECT_TRUE(ends(moved));
    moved.stop();  // ended: nothing happens

    // A program that does not exist throws at start.
    EXPECT_THROW(start_detached_watched({"/no/such/program"}), SysError);
}

}  // namespace
}  // namespace torva::sys
