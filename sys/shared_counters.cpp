#include "sys/shared_counters.h"

#include "sys/error.h"

#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace torva::sys {

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the SIGIO handler counts in a lock-free atomic");

struct SharedCounters::Group {
    gid_t gid = 0;
    std::uint64_t* base = nullptr;  // the counters' place, for the life of the process
    std::unique_ptr<SharedCounters> self;
    bool file = false;  // base maps a file (else zeros of this process), unless a fault took it since
    std::uint64_t mapped_at = 0;  // the faults on the place when the file was mapped there
    dev_t dev = 0;      // of the file mapped
    ino_t ino = 0;
    int wd = -1;           // the watch of the file under the name (notices)
    bool usable = false;   // the file under the name is mapped at base and as it should be
    bool told = false;     // notices of the file's changes come
    std::uint64_t checked = 0;  // the notices the last check took in (0: never checked)
    std::uint64_t generation = 0;
    std::filesystem::path path;  // of the last check
    std::size_t place = 0;       // in g_places
};

namespace {

// The machine's place for them, the same for every process: the first of
// these that every account may make files in. /run/lock comes first: the
// files of /dev/shm go when the account that made them logs out for the
// last time.
std::filesystem::path machine_directory() {
    for (const char* d : {"/run/lock", "/dev/shm"}) {
        struct stat st {};
        if (::stat(d, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 01777) == 01777) return d;
    }
    return {};
}

constexpr std::size_t kBytes = SharedCounters::kCounters * sizeof(std::uint64_t);
// What a watch hears: the file's attributes (mode, owner, group, times, its
// count of links: a removal too), a write or truncation, its move and its end.
constexpr std::uint32_t kZmiany = IN_ATTRIB | IN_MODIFY | IN_MOVE_SELF | IN_DELETE_SELF;

std::mutex g_mutex;
std::optional<std::filesystem::path> g_directory;
int g_inotify = -1;  // this process's watches, or -1
std::atomic<bool> g_forked{false};  // in a child of fork(): g_inotify is the parent's

// The groups' places, for the fault handler, which takes no lock: each
// stays for the life of the process once set, with the faults met there.
struct Place {
    std::atomic<char*> base{nullptr};
    std::atomic<std::uint64_t> faults{0};
};
constexpr std::size_t kPlaces = 16;
Place g_places[kPlaces];
std::atomic<std::size_t> g_place_count{0};
struct sigaction g_fault_before {};  // the SIGBUS handling this module's handler passes other faults to

std::atomic<int> g_mounts{-1};  // this process's mount table, polled for changes, or -1
std::atomic<bool> g_mounts_watched{false};  // a thread of this process waits for their changes

std::map<gid_t, std::unique_ptr<SharedCounters::Group>>& groups() {
    static std::map<gid_t, std::unique_ptr<SharedCounters::Group>> m;
    return m;
}

void on_notice(int) { detail::g_counter_notices.fetch_add(1, std::memory_order_relaxed); }

// A SIGBUS: on a counters' place (the file cut short under it), zeros of the
// process's own laid there, the fault counted as a notice and the read or
// move done again on them; elsewhere the handling there before.
bool fault_taken(const void* address) {
    const char* a = static_cast<const char*>(address);
    const std::size_t n = std::min(g_place_count.load(std::memory_order_acquire), kPlaces);
    for (std::size_t i = 0; i < n; ++i) {
        char* b = g_places[i].base.load(std::memory_order_acquire);
        if (!b || a < b || a >= b + kBytes) continue;
        const int saved = errno;
        const void* r = ::mmap(b, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = saved;
        if (r == MAP_FAILED) return false;
        g_places[i].faults.fetch_add(1, std::memory_order_acq_rel);
        detail::g_counter_notices.fetch_add(1, std::memory_order_acq_rel);
        return true;
    }
    return false;
}

void on_fault(int sig, siginfo_t* si, void* context) {
    if (fault_taken(si->si_addr)) return;
    const struct sigaction& before = g_fault_before;
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction) return before.sa_sigaction(sig, si, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        return before.sa_handler(sig);
    }
    // The default course, once the handler returns.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

// The fault handler in place (again, when something set its own since: that
// one then gets the other faults). Under g_mutex.
void faults_handled() {
    struct sigaction now {};
    if (::sigaction(SIGBUS, nullptr, &now) != 0) return;
    if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == &on_fault) return;
    struct sigaction sa {};
    sa.sa_sigaction = &on_fault;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    g_fault_before = now;
    ::sigaction(SIGBUS, &sa, nullptr);
}

// The file is mapped at the group's place and no fault took it since.
bool mapped(const SharedCounters::Group& g) {
    return g.file && g_places[g.place].faults.load(std::memory_order_acquire) == g.mapped_at;
}

// A change of the machine's mounts since the last look counts as a notice:
// told by the thread that waits for them, or looked for here where there is
// none.
void mounts_looked_at() {
    if (g_mounts_watched.load(std::memory_order_relaxed)) return;
    // A child of fork() shares its parent's: a poll there would take the
    // parent's change (the child checks everything again anyway).
    const int fd = g_mounts.load(std::memory_order_relaxed);
    if (fd < 0 || g_forked.load(std::memory_order_relaxed)) return;
    pollfd p{fd, POLLPRI, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR)))
        detail::g_counter_notices.fetch_add(1, std::memory_order_acq_rel);
}

// The thread that waits for changes of the machine's mounts (its signals
// all blocked: they go to the process's other threads) and counts each as
// a notice.
void* watch_mounts(void* arg) {
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(arg));
    for (;;) {
        pollfd p{fd, POLLPRI, 0};
        const int r = ::poll(&p, 1, -1);
        if (r > 0 && (p.revents & (POLLPRI | POLLERR))) {
            detail::g_counter_notices.fetch_add(1, std::memory_order_acq_rel);
        } else if ((r > 0 && (p.revents & POLLNVAL)) || (r < 0 && errno != EINTR)) {
            // Its descriptor gone: the looks at the lock path take over.
            g_mounts_watched.store(false, std::memory_order_relaxed);
            return nullptr;
        }
    }
}

// Under g_mutex: the thread started, when it is not there.
void mounts_watched(int fd) {
    if (fd < 0 || g_mounts_watched.load(std::memory_order_relaxed)) return;
    sigset_t all, before;
    sigfillset(&all);
    if (::pthread_sigmask(SIG_SETMASK, &all, &before) != 0) return;
    pthread_attr_t a;
    if (::pthread_attr_init(&a) == 0) {
        ::pthread_attr_setdetachstate(&a, PTHREAD_CREATE_DETACHED);
        ::pthread_attr_setstacksize(&a, 64 * 1024);
        pthread_t t;
        if (::pthread_create(&t, &a, &watch_mounts, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd))) == 0)
            g_mounts_watched.store(true, std::memory_order_relaxed);
        ::pthread_attr_destroy(&a);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// The parent's lock is held across fork(), so that a child never starts
// with it taken by a thread it does not have.
void before_fork() { g_mutex.lock(); }
void after_fork_in_parent() { g_mutex.unlock(); }
void after_fork_in_child() {
    g_mutex.unlock();
    g_forked.store(true, std::memory_order_relaxed);
    g_mounts_watched.store(false, std::memory_order_relaxed);  // the parent's thread stays there
    detail::g_counter_notices.fetch_add(1, std::memory_order_relaxed);
}

// SIGIO counts the notices: false when the process handles it otherwise.
bool sigio_counts() {
    struct sigaction old {};
    if (::sigaction(SIGIO, nullptr, &old) != 0) return false;
    const bool ours = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == &on_notice;
    if (!ours) {
        if ((old.sa_flags & SA_SIGINFO) || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN)) return false;
        struct sigaction sa {};
        sa.sa_handler = &on_notice;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;  // the calls it interrupts go on where they were
        if (::sigaction(SIGIO, &sa, nullptr) != 0) return false;
    }
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGIO);
    return ::pthread_sigmask(SIG_UNBLOCK, &s, nullptr) == 0;
}

// This process's notices, set up when missing (again in a child of fork());
// false when they cannot be had.
bool notices_on() {
    if (g_forked.exchange(false)) {
        // The parent's watches: their notices go to the parent. Its mount
        // table too: a poll of it takes the change it tells of.
        if (g_inotify >= 0) ::close(g_inotify);
        g_inotify = -1;
        if (const int m = g_mounts.exchange(-1); m >= 0) ::close(m);
        for (auto& [gid, g] : groups()) g->wd = -1;
    }
    if (g_mounts < 0) g_mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    mounts_watched(g_mounts);
    if (!sigio_counts()) return false;
    if (g_inotify >= 0) return true;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETOWN, ::getpid()) != 0 || ::fcntl(fd, F_SETFL, flags | O_ASYNC) != 0) {
        ::close(fd);
        return false;
    }
    g_inotify = fd;
    return true;
}

// The notices queued so far are taken in: the next change brings a new one.
void drain() {
    alignas(inotify_event) char buf[4096];
    while (::read(g_inotify, buf, sizeof buf) > 0) {
    }
}

// The owner may be trusted with the counters: this account, root, or an
// account of the group.
bool owner_of_group(uid_t uid, gid_t gid) {
    if (uid == ::geteuid() || uid == 0) return true;
    long n = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(static_cast<std::size_t>(n > 0 ? n : 16384));
    struct passwd pw {};
    struct passwd* r = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &r) != 0 || !r) return false;
    if (pw.pw_gid == gid) return true;
    int count = 64;
    std::vector<gid_t> gs(static_cast<std::size_t>(count));
    if (::getgrouplist(pw.pw_name, pw.pw_gid, gs.data(), &count) < 0) {
        gs.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(pw.pw_name, pw.pw_gid, gs.data(), &count) < 0) return false;
    }
    gs.resize(static_cast<std::size_t>(count));
    return std::find(gs.begin(), gs.end(), gid) != gs.end();
}

// Zeros of this process's own where the file was: the place stays, only
// what lies there changes.
void forget_file(SharedCounters::Group& g) {
    if (g.file) ::mmap(g.base, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    g.file = false;
}

// One look at the file under the name: opened (made when missing), watched
// when notices come, looked at, and mapped at the group's place when it is
// as it should be. False when the name moved to another file meanwhile.
bool check_once(SharedCounters::Group& g, bool told) {
    const std::filesystem::path& p = g.path;
    int fd = -1;
    bool writable = true, made = false;
    if (!p.empty()) {
        fd = ::open(p.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
            made = fd >= 0;
            if (fd < 0 && errno == EEXIST) fd = ::open(p.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0 && errno == EACCES) {
            // Not writable for this account: watched all the same, so that
            // the change that makes it writable again is heard.
            fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            writable = false;
        }
    }
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && writable) {
        if (made && st.st_uid == ::geteuid()) {
            // Ours, just made: the group's and closed to others, whatever the
            // account's own group and umask.
            (void)!::fchown(fd, static_cast<uid_t>(-1), g.gid);
            (void)!::fchmod(fd, 0660);
            (void)!::fstat(fd, &st);
        }
        if (st.st_gid == g.gid && static_cast<std::size_t>(st.st_size) < kBytes) (void)!::ftruncate(fd, kBytes);
    }
    // The watch comes before the look: a change after the look brings a notice.
    int wd = -1;
    if (fd >= 0 && told) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        wd = ::inotify_add_watch(g_inotify, self.c_str(), kZmiany);
    }
    if (g.wd >= 0 && g.wd != wd && g_inotify >= 0) ::inotify_rm_watch(g_inotify, g.wd);
    g.wd = wd;
    g.told = wd >= 0;
    if (g_inotify >= 0) drain();
    g.checked = SharedCounters::notices();
    struct stat at_name {};
    bool ok = fd >= 0 && writable && ::fstat(fd, &st) == 0;
    const bool same = ok && ::lstat(p.c_str(), &at_name) == 0 && at_name.st_dev == st.st_dev && at_name.st_ino == st.st_ino;
    if (ok && !same) {
        ::close(fd);
        return false;
    }
    // Anyone outside the group who could write the counters could hide a
    // change from the group's processes, and a member who cannot write them
    // could not show one.
    ok = ok && S_ISREG(st.st_mode) && st.st_gid == g.gid && (st.st_mode & 0060) == 0060 && (st.st_mode & 0007) == 0 &&
         static_cast<std::size_t>(st.st_size) >= kBytes && owner_of_group(st.st_uid, g.gid);
    if (ok && !(mapped(g) && g.dev == st.st_dev && g.ino == st.st_ino)) {
        // A fault from here on leaves zeros that a later check maps over.
        const std::uint64_t faults = g_places[g.place].faults.load(std::memory_order_acquire);
        if (::mmap(g.base, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) {
            ok = false;
        } else {
            g.file = true;
            g.mapped_at = faults;
            g.dev = st.st_dev;
            g.ino = st.st_ino;
        }
    }
    if (!ok) forget_file(g);
    g.usable = ok;
    if (fd >= 0) ::close(fd);
    return true;
}

// Under g_mutex: the file under the name looked at again.
void check(SharedCounters::Group& g) {
    faults_handled();
    const bool told = notices_on();
    if (!g_directory) g_directory = machine_directory();
    g.path = g_directory->empty() ? std::filesystem::path()
                                  : *g_directory / ("torva-jednostki-" + std::to_string(g.gid));
    ++g.generation;
    for (int i = 0; i < 3; ++i)
        if (check_once(g, told)) return;
    g.usable = false;  // the name keeps moving: trusted at a later check
    forget_file(g);
}

}  // namespace

SharedCounters* SharedCounters::of_group(gid_t gid) {
    static const bool fork_handled =
        ::pthread_atfork(&before_fork, &after_fork_in_parent, &after_fork_in_child) == 0;
    (void)fork_handled;
    std::lock_guard<std::mutex> l(g_mutex);
    auto& m = groups();
    auto it = m.find(gid);
    if (it == m.end()) {
        void* b = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (b == MAP_FAILED) return nullptr;
        const std::size_t place = g_place_count.load(std::memory_order_relaxed);
        if (place >= kPlaces) {
            ::munmap(b, kBytes);
            return nullptr;
        }
        auto g = std::make_unique<Group>();
        g->gid = gid;
        g->base = static_cast<std::uint64_t*>(b);
        g->place = place;
        g_places[place].base.store(static_cast<char*>(b), std::memory_order_release);
        g_place_count.store(place + 1, std::memory_order_release);
        g->self.reset(new SharedCounters(g->base, g.get()));
        check(*g);
        it = m.emplace(gid, std::move(g)).first;
    }
    return it->second->self.get();
}

SharedCounters::Trust SharedCounters::trust() {
    std::lock_guard<std::mutex> l(g_mutex);
    Group& g = *group_;
    if (g.checked != notices()) check(g);
    return {g.usable && g.told && mapped(g), g.generation, g.checked};
}

void SharedCounters::move(std::uint64_t key) {
    std::lock_guard<std::mutex> l(g_mutex);
    Group& g = *group_;
    mounts_looked_at();
    for (int i = 0; i < 3; ++i) {
        // Without notices of its own, the file is looked at each time.
        if (!g.told || g.checked != notices() || !mapped(g)) check(g);
        if (!g.usable) break;
        const std::uint64_t faults = g_places[g.place].faults.load(std::memory_order_acquire);
        if (!mapped(g)) continue;
        std::atomic_ref<std::uint64_t>(base_[mix(key) % kCounters]).fetch_add(1);
        // Moved in the file unless a fault took it meanwhile (then again,
        // in the file mapped anew).
        if (g_places[g.place].faults.load(std::memory_order_acquire) == faults) return;
    }
    // No file this process can use (none, or one it cannot open, map or
    // trust): a change of the times of whatever is under the name tells every
    // process that maps it to look again. One the group cannot write nobody
    // trusts.
    if (g.path.empty() || ::utimensat(AT_FDCWD, g.path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0) return;
    if (errno == ENOENT || errno == EACCES || errno == EPERM) return;
    throw SysError("tell the other processes of a change through", g.path, errno);
}

void SharedCounters::look_at_mounts() { mounts_looked_at(); }

bool SharedCounters::take_fault(const void* address) { return fault_taken(address); }

bool SharedCounters::watch_end(int fd) {
    std::lock_guard<std::mutex> l(g_mutex);
    if (!notices_on()) return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // Never taken off: it goes with the file (a watch taken off would be a
    // notice of its own), and the same file is watched once.
    return ::inotify_add_watch(g_inotify, self.c_str(), IN_CLOSE_WRITE) >= 0;
}

void SharedCounters::set_directory(std::optional<std::filesystem::path> directory) {
    std::lock_guard<std::mutex> l(g_mutex);
    g_directory = std::move(directory);
    detail::g_counter_notices.fetch_add(1);
}

}  // namespace torva::sys
