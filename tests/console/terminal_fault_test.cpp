// The terminal's fatal-signal handling beside the machine's shared
// counters: a program on its terminal whose counters file is cut short under
// it reads on (the counters' module takes the fault), whichever of the two
// set its handler first and after the terminal ended; any other fault still
// ends the program by its signal.
#include "console/terminal.h"
#include "sys/shared_counters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace torva::console {
namespace {

enum class Kolejnosc { LicznikiPierwsze, TerminalPierwszy, PoTerminalu };

// In a child on a pseudo-terminal of its own: the terminal started and the
// counters mapped in the order given, then a read past the end of a file cut
// short under it: of the counters' file (`liczniki`) or of another file.
// Exits 0 when the read went on.
[[noreturn]] void dziecko(const std::filesystem::path& katalog, Kolejnosc k, bool liczniki) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) ::_exit(10);
    ::setsid();
    const int slave = ::open(::ptsname(master), O_RDWR);
    if (slave < 0) ::_exit(11);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ::ioctl(slave, TIOCSWINSZ, &ws);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::setenv("TERM", "xterm", 1);
    sys::SharedCounters::set_directory(katalog);
    std::unique_ptr<TerminalBackend> terminal;
    sys::SharedCounters* c = nullptr;
    if (k == Kolejnosc::LicznikiPierwsze) c = sys::SharedCounters::of_group(::getgid());
    terminal = std::make_unique<TerminalBackend>();
    if (k != Kolejnosc::LicznikiPierwsze) c = sys::SharedCounters::of_group(::getgid());
    if (!c || !c->trust().trusted) ::_exit(12);
    if (k == Kolejnosc::PoTerminalu) terminal.reset();
    std::filesystem::path plik = katalog / ("torva-jednostki-" + std::to_string(::getgid()));
    volatile const char* inny = nullptr;
    if (!liczniki) {
        plik = katalog / "inny";
        const int fd = ::open(plik.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::ftruncate(fd, 65536) != 0) ::_exit(13);
        void* m = ::mmap(nullptr, 65536, PROT_READ, MAP_SHARED, fd, 0);
        if (m == MAP_FAILED) ::_exit(14);
        inny = static_cast<const char*>(m);
    }
    const std::uint64_t przed = sys::SharedCounters::notices();
    if (::truncate(plik.c_str(), 0) != 0) ::_exit(15);
    // Past the file's new end: every counter (zeros once the fault is
    // taken), or a byte of the other file (the end of the program).
    std::uint64_t suma = 0;
    if (inny) suma += static_cast<unsigned char>(inny[4096]);
    for (std::uint64_t klucz = 0; klucz < sys::SharedCounters::kCounters; ++klucz)
        suma += std::atomic_ref<std::uint64_t>(*c->counter(klucz)).load();
    terminal.reset();
    // The counters after the fault: not trusted until the file is checked
    // again (made whole by that check), then trusted.
    if (liczniki && sys::SharedCounters::notices() == przed) ::_exit(16);
    if (!c->trust().trusted) ::_exit(17);
    ::_exit(suma == 0 ? 0 : 18);
}

TEST(TerminalFaults, ACountersFileCutShortEndsNoProgramOnItsTerminal) {
    const std::filesystem::path katalog =
        std::filesystem::temp_directory_path() / ("torva_terminal_fault_" + std::to_string(::getpid()));
    std::filesystem::create_directories(katalog);
    struct Przypadek {
        const char* nazwa;
        Kolejnosc k;
        bool liczniki;  // the fault on the counters (else on another mapped file)
    };
    const Przypadek przypadki[] = {
        {"counters mapped before the terminal", Kolejnosc::LicznikiPierwsze, true},
        {"terminal before the counters", Kolejnosc::TerminalPierwszy, true},
        {"after the terminal ended", Kolejnosc::PoTerminalu, true},
        {"another file, counters first", Kolejnosc::LicznikiPierwsze, false},
        {"another file, terminal first", Kolejnosc::TerminalPierwszy, false},
        {"another file, after the terminal", Kolejnosc::PoTerminalu, false},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::filesystem::remove_all(katalog);
        std::filesystem::create_directories(katalog);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) dziecko(katalog, p.k, p.liczniki);
        int st = 0;
        ASSERT_EQ(::waitpid(pid, &st, 0), pid);
        if (p.liczniki) {
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
                << (WIFSIGNALED(st) ? "ended by signal " + std::to_string(WTERMSIG(st))
                                    : "exit " + std::to_string(WEXITSTATUS(st)));
        } else {
            EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGBUS)
                << (WIFSIGNALED(st) ? "ended by signal " + std::to_string(WTERMSIG(st))
                                    : "exit " + std::to_string(WEXITSTATUS(st)));
        }
    }
    std::filesystem::remove_all(katalog);
}

}  // namespace
}  // namespace torva::console
