// Several stations and a dead unit of work: a unit's process is killed
// while another station goes on working on the same tables. The other
// station's first open or write lock undoes the dead unit whole, before it
// reads or writes anything under it, so both its own work and the state
// before the unit survive; nobody has to call the recovery.
#include "core/unit_of_work.h"

#include "sys/error.h"
#include "sys/files.h"
#include "sys/shared_counters.h"
#include "tests/core/temp_dir.h"
#include "xbase/cdx_format.h"
#include "xbase/engine_log.h"
#include "xbase/table.h"
#include "xbase/unit_guard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torva::core::test_strazy {
namespace {

using xbase::LockStatus;
using xbase::Table;

std::string plik(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class UnitGuard : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The machine's counters in a folder of the test's own.
        std::filesystem::create_directories("liczniki");
        sys::SharedCounters::set_directory(std::filesystem::absolute("liczniki"));
        uloz();
        ASSERT_EQ(::pipe(gotowa_), 0);
        ASSERT_EQ(::pipe(dalej_), 0);
    }
    // The shop's table and the root's, 300 rows each (quantity: row * 1.000).
    static void uloz() {
        std::filesystem::remove_all("S_1");
        for (const char* p : {"RAP.DBF", "RAP.CDX", "RAP.CDJ"}) std::filesystem::remove(p);
        std::filesystem::create_directories("S_1");
        for (const char* nazwa : {"S_1/OB.DBF", "RAP.DBF"}) {
            auto t = Table::create(nazwa, {{"KOD", 'C', 6, 0}, {"ILOSC", 'N', 10, 3}}).table;
            t->create_tag("KOD", "KOD");
            for (int i = 1; i <= 300; ++i) {
                t->append_blank();
                t->set_text(0, std::to_string(100000 + i));
                t->set_scaled(1, i * 1000);
            }
        }
    }
    void TearDown() override {
        ::close(gotowa_[0]);
        ::close(gotowa_[1]);
        ::close(dalej_[0]);
        ::close(dalej_[1]);
        sys::SharedCounters::set_directory(std::nullopt);
        TempDirTest::TearDown();
    }

    // A child's unit with its journal in S_1: every quantity of `tabela`
    // raised by 500 and 200 rows appended, all written; then it says so and
    // waits to be killed, holding the table whole.
    // `jako` (when given) makes the child another station first;
    // `przy_zaczeciu` (when given) runs around the unit's start: it is called
    // before it and what it gives back after it.
    pid_t jednostka_w_dziecku(const std::string& tabela, const std::function<bool()>& jako = {},
                              const std::function<std::function<void()>()>& przy_zaczeciu = {}) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        if (jako && !jako()) ::_exit(2);
        auto t = Table::open(tabela, {.shared = true}).table;
        if (t->lock_file() != LockStatus::Ok) ::_exit(3);
        std::function<void()> po_zaczeciu;
        if (przy_zaczeciu) po_zaczeciu = przy_zaczeciu();
        auto j = Jednostka::zacznij("S_1", "PROBA");
        if (po_zaczeciu) po_zaczeciu();
        j->obejmij(*t);
        for (std::uint32_t r = 1; r <= 300; ++r) {
            t->go(r);
            t->set_scaled(1, t->scaled(1) + 500);
        }
        for (int i = 0; i < 200; ++i) {
            t->append_blank();
            t->set_text(0, std::to_string(200000 + i));
            t->set_scaled(1, 1000);
        }
        t->commit();
        (void)!::write(gotowa_[1], "T", 1);
        char c;
        (void)!::read(dalej_[0], &c, 1);
        ::_exit(0);  // never reached: killed while waiting
    }
    void czekaj_na(pid_t) {
        char c = 0;
        ASSERT_EQ(::read(gotowa_[0], &c, 1), 1);
    }
    static void zabij(pid_t pid) {
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFSIGNALED(st));
    }
    // The table as the unit found it, with the other station's change of
    // record 5 (7.000) and its appended row "999999" (9.000): worked out
    // from the fixture, not read from the files.
    static void sprawdz(const std::string& tabela, const std::string& przypadek) {
        auto t = Table::open(tabela, {.shared = true}).table;
        ASSERT_TRUE(t) << przypadek;
        EXPECT_EQ(t->record_count(), 301u) << przypadek;
        for (std::uint32_t r = 1; r <= 300; ++r) {
            t->go(r);
            EXPECT_EQ(t->scaled(1), r == 5 ? 7000 : std::int64_t(r) * 1000) << przypadek << " rekord " << r;
        }
        ASSERT_TRUE(t->set_order("KOD"));
        EXPECT_TRUE(t->seek("100300")) << przypadek;
        EXPECT_TRUE(t->seek("999999")) << przypadek;
        EXPECT_EQ(t->recno(), 301u) << przypadek;
        EXPECT_FALSE(t->seek("200000")) << przypadek;
        EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty()) << przypadek;
        EXPECT_TRUE(sys::list_files(".", "*.JRN").empty()) << przypadek;
    }
    // The other station's work: record 5 to 7.000, one row appended.
    static void praca(Table& t, bool cala) {
        if (cala) {
            ASSERT_EQ(t.lock_file(), LockStatus::Ok);
        } else {
            t.go(5);
            ASSERT_EQ(t.lock_record(), LockStatus::Ok);
        }
        t.go(5);
        t.set_scaled(1, 7000);
        t.commit();
        ASSERT_EQ(t.append_blank(), LockStatus::Ok);
        t.set_text(0, "999999");
        t.set_scaled(1, 9000);
        t.unlock_all();
    }

    int gotowa_[2]{}, dalej_[2]{};
};

// The other station opened the table before the unit began (it was working
// all along) or opens it after; it takes a record lock or the whole file.
// Each way the dead unit is gone before its first write, and both its
// writes and the state before the unit stay.
TEST_F(UnitGuard, AnotherStationsWorkAfterADeathKeepsBothSides) {
    struct Przypadek {
        const char* nazwa;
        bool otwarta_wczesniej;
        bool cala;
        bool bez_licznikow;  // no shared counters on the machine: the folder's times tell
    };
    const Przypadek przypadki[] = {
        {"open before, record lock", true, false, false},
        {"open before, file lock", true, true, false},
        {"open after, record lock", false, false, false},
        {"open after, file lock", false, true, false},
        {"no counters, open before, record lock", true, false, true},
        {"no counters, open after, file lock", false, true, true},
    };
    for (const Przypadek& p : przypadki) {
        sys::SharedCounters::set_directory(p.bez_licznikow ? std::filesystem::path()
                                                           : std::filesystem::absolute("liczniki"));
        uloz();
        std::unique_ptr<Table> t;
        if (p.otwarta_wczesniej) {
            // The station worked in the folder before the unit began: it has
            // seen it without journals.
            t = Table::open("S_1/OB.DBF", {.shared = true}).table;
            ASSERT_TRUE(t);
            t->go(5);
            ASSERT_EQ(t->lock_record(), LockStatus::Ok);
            t->unlock_all();
        }
        const pid_t pid = jednostka_w_dziecku("S_1/OB.DBF");
        czekaj_na(pid);
        if (p.otwarta_wczesniej) {
            // While the unit lives its table is held: nothing to be had.
            t->go(5);
            EXPECT_EQ(t->lock_record(), LockStatus::Busy) << p.nazwa;
            EXPECT_EQ(sys::list_files("S_1", "*.JRN").size(), 1u) << p.nazwa;
        }
        zabij(pid);
        if (!t) t = Table::open("S_1/OB.DBF", {.shared = true}).table;
        praca(*t, p.cala);
        t->close();
        sprawdz("S_1/OB.DBF", p.nazwa);
    }
}

// The machine's counters file changed while the stations run: removed,
// replaced by another sound file, made unwritable, given to an account
// outside the group, opened to others, given to another group, a sound file
// mounted over it, a file system mounted over its folder. The station that
// worked in the shop before (it mapped the old file and saw the folder
// without journals) is told of the change at once, before any other station
// has done anything (of a mount: as soon as the thread that waits for
// mounts is woken); then a unit of another station (another account of the
// tree's group, started after the change) is killed, and the first station's
// next write finds it undone first: the table is byte for byte as before but
// for that write. Where the file under the name can be used again (made anew
// by the next station, or put in place whole) the first station trusts the
// counters again; otherwise it looks at the folder itself. The last case
// leaves the file as it is, but the other station cannot open it when it
// makes its journal (no descriptor left): it still makes the first station
// look again.
TEST_F(UnitGuard, NoChangeOfTheCountersFileHidesADeadUnit) {
    if (::geteuid() != 0) GTEST_SKIP() << "the other station runs as another account: needs root";
    const struct passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no account \"nobody\" for the other station";
    // The notices take an inotify instance of this account's (128 by
    // default): without one this station would not trust the counters at all.
    const int proba = ::inotify_init1(IN_CLOEXEC);
    if (proba < 0) GTEST_SKIP() << "no inotify instance left for this account: " << std::strerror(errno);
    ::close(proba);
    const uid_t inny = nobody->pw_uid;
    const gid_t grupa = nobody->pw_gid;  // the tree's group: the other station's own
    // The tree as an installation lays it out: the group's, setgid, closed to others.
    const mode_t umask_przed = ::umask(007);
    struct Przywroc {
        mode_t m;
        ~Przywroc() { ::umask(m); }
    } przywroc{umask_przed};
    ASSERT_EQ(::chown(".", 0, grupa), 0);
    ASSERT_EQ(::chmod(".", 02770), 0);
    ASSERT_EQ(::chmod("liczniki", 01777), 0);  // as /run/lock
    const std::filesystem::path liczniki = std::filesystem::absolute("liczniki");
    const std::filesystem::path plik_licznikow = liczniki / ("torva-jednostki-" + std::to_string(grupa));
    auto jako_inna_stacja = [&] {
        return ::setgroups(1, &grupa) == 0 && ::setgid(grupa) == 0 && ::setuid(inny) == 0;
    };
    // The other station has no descriptor left for the counters' file when
    // it makes its journal (it is made to check the file then).
    auto bez_deskryptora = [&]() -> std::function<void()> {
        const int a = ::dup(0), b = ::dup(0);  // the two lowest free: the directory's and the journal's
        ::close(a);
        ::close(b);
        rlimit przed{};
        ::getrlimit(RLIMIT_NOFILE, &przed);
        rlimit mniej = przed;
        mniej.rlim_cur = static_cast<rlim_t>(std::max(a, b) + 1);
        ::setrlimit(RLIMIT_NOFILE, &mniej);
        sys::SharedCounters::set_directory(liczniki);
        return [przed] { ::setrlimit(RLIMIT_NOFILE, &przed); };
    };
    struct Przypadek {
        const char* nazwa;
        std::function<int(const std::filesystem::path&)> zmiana;  // nullptr: the file stays as it is
        bool znow_ufny;  // the counters trusted again after the first station's write
        bool bez_deskryptora = false;
        std::filesystem::path zamontowany = {};  // what the change mounted (its notice comes a moment later)
    };
    // A sound counters file of the group, made beside the folder.
    auto dobry_plik = [&](const std::filesystem::path& p) {
        const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL, 0660);
        const bool ok = fd >= 0 && ::fchown(fd, 0, grupa) == 0 && ::fchmod(fd, 0660) == 0 && ::ftruncate(fd, 65536) == 0;
        if (fd >= 0) ::close(fd);
        return ok;
    };
    const std::filesystem::path inny_plik = std::filesystem::absolute("inne-liczniki");
    const Przypadek przypadki[] = {
        {"removed", [](const std::filesystem::path& p) { return ::unlink(p.c_str()); }, true},
        {"replaced by another sound file",
         [&](const std::filesystem::path& p) {
             const std::string nowy = p.string() + ".nowy";
             return dobry_plik(nowy) ? ::rename(nowy.c_str(), p.c_str()) : -1;
         },
         true},
        {"made unwritable (0440)", [](const std::filesystem::path& p) { return ::chmod(p.c_str(), 0440); }, false},
        {"given to an account outside the group (daemon)",
         [](const std::filesystem::path& p) { return ::chown(p.c_str(), 1, static_cast<gid_t>(-1)); }, false},
        {"opened to others (0666)", [](const std::filesystem::path& p) { return ::chmod(p.c_str(), 0666); }, false},
        {"given to another group (root)",
         [](const std::filesystem::path& p) { return ::chown(p.c_str(), static_cast<uid_t>(-1), 0); }, false},
        {"unchanged, the other station without a descriptor for it", nullptr, true, true},
        {"a sound file mounted over it",
         [&](const std::filesystem::path& p) {
             std::filesystem::remove(inny_plik);
             return dobry_plik(inny_plik) ? ::mount(inny_plik.c_str(), p.c_str(), nullptr, MS_BIND, nullptr) : -1;
         },
         true, false, plik_licznikow},
        {"a file system mounted over its folder",
         [&](const std::filesystem::path&) {
             return ::mount("tmpfs", liczniki.c_str(), "tmpfs", 0, "size=1m,mode=1777");
         },
         true, false, liczniki},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        struct Odmontuj {
            std::filesystem::path p;
            ~Odmontuj() {
                if (!p.empty()) ::umount2(p.c_str(), MNT_DETACH);
            }
        } odmontuj;
        // A sound counters file, made by this station.
        std::filesystem::remove(plik_licznikow);
        sys::SharedCounters::set_directory(liczniki);
        uloz();
        auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
        ASSERT_TRUE(t);
        t->go(5);
        ASSERT_EQ(t->lock_record(), LockStatus::Ok);
        t->unlock_all();
        ASSERT_TRUE(sys::SharedCounters::of_group(grupa)->trust().trusted);
        const std::string dbf = plik("S_1/OB.DBF"), cdx = plik("S_1/OB.CDX");
        if (p.zmiana) {
            const std::uint64_t przed = sys::SharedCounters::notices();
            const int r = p.zmiana(plik_licznikow);
            if (r != 0 && !p.zamontowany.empty()) {
                std::printf("skipped (%s): nothing can be mounted here: %s\n", p.nazwa, std::strerror(errno));
                continue;
            }
            ASSERT_EQ(r, 0) << std::strerror(errno);
            odmontuj.p = p.zamontowany;
            // Of a mount the system tells a thread of this station's, which
            // counts it as soon as it is woken.
            for (int i = 0; i < 500 && !p.zamontowany.empty() && sys::SharedCounters::notices() == przed; ++i)
                ::usleep(10000);
            EXPECT_GT(sys::SharedCounters::notices(), przed) << "not told of the change";
        }
        using Wokol = std::function<std::function<void()>()>;
        const pid_t pid =
            jednostka_w_dziecku("S_1/OB.DBF", jako_inna_stacja, p.bez_deskryptora ? Wokol(bez_deskryptora) : nullptr);
        czekaj_na(pid);
        zabij(pid);
        t->go(5);
        ASSERT_EQ(t->lock_record(), LockStatus::Ok);
        t->set_scaled(1, 7000);
        t->unlock_all();
        // Record 5's quantity (after the delete flag and the 6 bytes of KOD),
        // N 10.3, is all that changed.
        std::string po = dbf;
        const std::size_t naglowek = std::uint8_t(dbf[8]) | std::uint8_t(dbf[9]) << 8;
        const std::size_t rekord = std::uint8_t(dbf[10]) | std::uint8_t(dbf[11]) << 8;
        po.replace(naglowek + 4 * rekord + 1 + 6, 10, "     7.000");
        EXPECT_TRUE(plik("S_1/OB.DBF") == po) << "the table is not as before but for the write";
        // The index as before, but for its count of writing processes: the
        // killed one's stays (the engine's rule: the next exclusive open
        // builds the tags again).
        std::string cdx_po = cdx;
        for (std::size_t i = xbase::cdx::kHdrWriters; i < xbase::cdx::kHdrWriters + 4; ++i)
            if (++cdx_po[i] != 0) break;
        EXPECT_TRUE(plik("S_1/OB.CDX") == cdx_po);
        EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty());
        EXPECT_EQ(sys::SharedCounters::of_group(grupa)->trust().trusted, p.znow_ufny);
        t->close();
    }
}

// A unit whose journal is in the shop's folder covers a table of the root:
// a station that only works in the root finds the dead unit there too.
TEST_F(UnitGuard, AUnitCoveringAnotherFolderIsFoundThere) {
    const pid_t pid = jednostka_w_dziecku("RAP.DBF");
    czekaj_na(pid);
    // The journal has a name in both folders while the unit lives.
    EXPECT_EQ(sys::list_files("S_1", "*.JRN").size(), 1u);
    EXPECT_EQ(sys::list_files(".", "*.JRN").size(), 1u);
    zabij(pid);
    auto t = Table::open("RAP.DBF", {.shared = true}).table;
    praca(*t, false);
    t->close();
    sprawdz("RAP.DBF", "root table");
}

// While the unit's process lives, a station working on other tables of the
// folder goes on and leaves the unit alone.
TEST_F(UnitGuard, ALivingUnitIsLeftAlone) {
    {
        auto inny = Table::create("S_1/INNY.DBF", {{"KOD", 'C', 6, 0}}).table;
        inny->append_blank();
    }
    const std::string przed_smiercia = [&] {
        const pid_t pid = jednostka_w_dziecku("S_1/OB.DBF");
        czekaj_na(pid);
        auto inny = Table::open("S_1/INNY.DBF", {.shared = true}).table;
        inny->go(1);
        EXPECT_EQ(inny->lock_record(), LockStatus::Ok);
        inny->set_text(0, "ABC");
        inny->unlock_all();
        EXPECT_EQ(sys::list_files("S_1", "*.JRN").size(), 1u);
        const std::string b = plik("S_1/OB.DBF");
        zabij(pid);
        return b;
    }();
    EXPECT_EQ(przed_smiercia.size(), plik("S_1/OB.DBF").size());
    auto inny = Table::open("S_1/INNY.DBF", {.shared = true}).table;
    inny->go(1);
    EXPECT_EQ(inny->text(0), "ABC   ");
    // The open in the folder after the death undid the unit.
    EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty());
    EXPECT_LT(plik("S_1/OB.DBF").size(), przed_smiercia.size());
}

// A station reading beside another station's living unit: once a look has
// found the unit's journal held, its next looks are one read of memory (the
// directory quiet) while the unit lives and it reads the unit's writes so
// far; the unit's process killed, the directory is no longer quiet by the
// time the kill is seen, and the reader's next look (a count, a go, a skip,
// without a lock) undoes the unit: the table as before it (hand figures:
// 300 rows, row r holding r * 1.000).
TEST_F(UnitGuard, AReaderBesideALivingUnitSeesItsEndAtItsNextLook) {
    enum class Krok { Count, Go, Skip };
    for (const Krok krok : {Krok::Count, Krok::Go, Krok::Skip}) {
        SCOPED_TRACE(static_cast<int>(krok));
        uloz();
        auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
        ASSERT_TRUE(t);
        const pid_t pid = jednostka_w_dziecku("S_1/OB.DBF");
        czekaj_na(pid);
        auto katalog = xbase::watch_directory("S_1");
        ASSERT_TRUE(katalog);
        // The unit's writes so far: 500 rows, row 5 raised by 0.500.
        EXPECT_EQ(t->record_count(), 500u);
        t->go(5);
        EXPECT_EQ(t->scaled(1), 5500);
        EXPECT_TRUE(katalog->quiet()) << "a look beside the living unit is not one read of memory";
        zabij(pid);
        EXPECT_FALSE(katalog->quiet()) << "the unit's end was not heard";
        switch (krok) {
            case Krok::Count:
                EXPECT_EQ(t->record_count(), 300u);
                break;
            case Krok::Go:
                t->go(5);
                EXPECT_EQ(t->scaled(1), 5000);
                break;
            case Krok::Skip: {
                t->go(4);
                t->skip();
                EXPECT_EQ(t->recno(), 5u);
                EXPECT_EQ(t->scaled(1), 5000);
                break;
            }
        }
        EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty());
        std::int64_t suma = 0;
        std::uint32_t n = 0;
        for (t->go_top(); !t->eof(); t->skip(), ++n) suma += t->scaled(1);
        EXPECT_EQ(n, 300u);
        EXPECT_EQ(suma, 45150000);  // 1 + ... + 300 = 45,150, in thousandths
        t->close();
    }
}

// The counters file cut short again and again (to nothing and to one page)
// by another process while three stations read a table of the shop in a
// loop and another station's unit there lives and is killed: no reader ends
// by a signal, and each reader's walk after the kill finds the table as
// before the unit (300 rows, 1 + ... + 300 = 45,150 in all) and no journal.
TEST_F(UnitGuard, ACountersFileCutShortEndsNoReaderAndHidesNoDeadUnit) {
    struct stat kat {};
    ASSERT_EQ(::stat("S_1", &kat), 0);
    const std::filesystem::path liczniki =
        std::filesystem::absolute("liczniki") / ("torva-jednostki-" + std::to_string(kat.st_gid));
    {
        // The counters made and trusted before anything reads.
        auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
        t->go(5);
        ASSERT_EQ(t->lock_record(), LockStatus::Ok);
        t->unlock_all();
        ASSERT_TRUE(std::filesystem::exists(liczniki));
    }
    int koniec[2], wyniki[2];
    ASSERT_EQ(::pipe(koniec), 0);
    ASSERT_EQ(::pipe(wyniki), 0);
    auto zatrzymany = [&] {
        pollfd p{koniec[0], POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    };
    std::vector<pid_t> czytelnicy;
    pid_t tnacy = -1;
    struct Sprzatnij {  // a failed step leaves no process behind
        int* koniec;
        std::vector<pid_t>& dzieci;
        pid_t& tnacy;
        ~Sprzatnij() {
            (void)!::write(koniec[1], "KKKK", 4);
            for (const pid_t c : dzieci) ::waitpid(c, nullptr, 0);
            if (tnacy > 0) ::waitpid(tnacy, nullptr, 0);
            ::close(koniec[0]);
            ::close(koniec[1]);
        }
    } sprzatnij{koniec, czytelnicy, tnacy};
    for (int i = 0; i < 3; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
            if (!t || !t->set_order("KOD")) ::_exit(2);
            auto przejdz = [&] {
                std::pair<std::uint32_t, std::int64_t> w{0, 0};
                for (t->go_top(); !t->eof(); t->skip()) {
                    ++w.first;
                    w.second += t->scaled(1);
                }
                return w;
            };
            (void)!::write(wyniki[1], "R", 1);
            for (int runda = 0; runda < 1000000 && !zatrzymany(); ++runda) przejdz();
            const auto w = przejdz();
            char b[64];
            const int n = std::snprintf(b, sizeof b, "%u %lld\n", w.first, static_cast<long long>(w.second));
            (void)!::write(wyniki[1], b, static_cast<std::size_t>(n));
            ::_exit(0);
        }
        czytelnicy.push_back(pid);
        char c = 0;
        ASSERT_EQ(::read(wyniki[0], &c, 1), 1);
    }
    tnacy = ::fork();
    ASSERT_GE(tnacy, 0);
    if (tnacy == 0) {
        for (int i = 0; i < 200000 && !zatrzymany(); ++i)
            if (::truncate(liczniki.c_str(), i % 2 ? 4096 : 0) != 0) ::_exit(2);
        ::_exit(0);
    }
    const pid_t pid = jednostka_w_dziecku("S_1/OB.DBF");
    czekaj_na(pid);
    ::usleep(200000);
    zabij(pid);
    ::usleep(200000);
    ASSERT_EQ(::write(koniec[1], "KKKK", 4), 4);
    int st = 0;
    ASSERT_EQ(::waitpid(tnacy, &st, 0), tnacy);
    tnacy = -1;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the file was not cut short";
    std::string odczyt;
    for (const pid_t c : czytelnicy) {
        ASSERT_EQ(::waitpid(c, &st, 0), c);
        EXPECT_FALSE(WIFSIGNALED(st)) << "a reader ended by signal " << WTERMSIG(st);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    czytelnicy.clear();
    ::close(wyniki[1]);
    char b[256];
    for (ssize_t n; (n = ::read(wyniki[0], b, sizeof b)) > 0;) odczyt.append(b, static_cast<std::size_t>(n));
    ::close(wyniki[0]);
    EXPECT_EQ(odczyt, "300 45150000\n300 45150000\n300 45150000\n");
    EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty());
}

// A covered file that another writer (outside the table layer, which would
// have undone the unit first) made anew under its name, or made larger than
// the unit could have: the undo changes nothing, sets the journal aside
// under "<name>.ODRZUCONY" and says so once in the log, naming the unit and
// the file; the station goes on. After a restart of the machine the growth
// is not held against the journal (its last bound may not have reached the
// disk): the undo gives the file back as before.
TEST_F(UnitGuard, AnUndoNeverWritesIntoAFileItDidNotCover) {
    struct Przypadek {
        const char* nazwa;
        bool zastapiony;     // made anew under its name; else 300 KB appended
        bool sprzed_startu;  // the journal last written before the machine's start
        bool cofnieta;
    };
    const Przypadek przypadki[] = {
        {"made anew", true, false, false},
        {"grown by another writer", false, false, false},
        {"grown, journal from before the machine's start", false, true, true},
    };
    std::vector<std::string> log;
    xbase::set_log_sink([&](std::string_view l) { log.emplace_back(l); });
    struct Bez {
        ~Bez() { xbase::set_log_sink({}); }
    } bez;
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        uloz();
        log.clear();
        const std::string przed = plik("S_1/OB.DBF");
        const pid_t pid = jednostka_w_dziecku("S_1/OB.DBF");
        czekaj_na(pid);
        zabij(pid);
        if (p.zastapiony) {
            std::filesystem::copy_file("S_1/OB.DBF", "S_1/OB.NEW");
            std::filesystem::rename("S_1/OB.NEW", "S_1/OB.DBF");
        } else {
            std::ofstream("S_1/OB.DBF", std::ios::binary | std::ios::app) << std::string(300 * 1024, 'x');
        }
        const auto dzienniki = sys::list_files("S_1", "*.JRN");
        ASSERT_EQ(dzienniki.size(), 1u);
        if (p.sprzed_startu) {
            const timespec dawno[2] = {{1000, 0}, {1000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, ("S_1/" + dzienniki[0].name).c_str(), dawno, 0), 0);
        }
        const std::string obcy = plik("S_1/OB.DBF");
        EXPECT_EQ(odzyskaj_jednostki("S_1").size(), p.cofnieta ? 1u : 0u);
        // The table opens and is read as the other writer left it.
        auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
        t->close();
        EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty());
        EXPECT_TRUE(sys::list_files(".", "*.JRN").empty());
        if (p.cofnieta) {
            EXPECT_TRUE(plik("S_1/OB.DBF") == przed);
            EXPECT_TRUE(sys::list_files("S_1", "*.ODRZUCONY").empty());
        } else {
            EXPECT_TRUE(plik("S_1/OB.DBF") == obcy);
            const auto odlozone = sys::list_files("S_1", "*.ODRZUCONY");
            ASSERT_EQ(odlozone.size(), 1u);
            EXPECT_EQ(odlozone[0].name, dzienniki[0].name + ".ODRZUCONY");
            // Told once (the engine's own lines of the open aside).
            std::vector<std::string> o_dzienniku;
            for (const std::string& l : log)
                if (l.find(dzienniki[0].name) != std::string::npos) o_dzienniku.push_back(l);
            ASSERT_EQ(o_dzienniku.size(), 1u) << ::testing::PrintToString(log);
            for (const std::string& s : {std::string("PROBA"), std::string("OB.DBF"), odlozone[0].name})
                EXPECT_NE(o_dzienniku[0].find(s), std::string::npos) << o_dzienniku[0];
        }
    }
}

// A full disk inside a unit: the writer gets a SysError (ENOSPC) naming the
// file instead of dying of SIGBUS, and the unit gives its bytes back. Runs
// on a small file system of its own (needs the right to mount one).
TEST_F(UnitGuard, AFullDiskIsAnErrorAndTheUnitIsUndone) {
    std::filesystem::create_directories("maly");
    if (::mount("tmpfs", "maly", "tmpfs", 0, "size=512k") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Odmontuj {
        ~Odmontuj() { ::umount2("maly", MNT_DETACH); }
    } odmontuj;
    // The index's side file made before the disk filled, or on the full
    // disk by the open itself: either way an error, never a SIGBUS.
    for (const bool boczny_wczesniej : {true, false}) {
        std::filesystem::remove_all("maly/S_1");
        std::filesystem::remove("maly/WYPELNIENIE");
        std::filesystem::create_directories("maly/S_1");
        {
            auto t = Table::create("maly/S_1/OB.DBF", {{"KOD", 'C', 6, 0}, {"ILOSC", 'N', 10, 3}}).table;
            t->create_tag("KOD", "KOD");
            for (int i = 1; i <= 100; ++i) {
                t->append_blank();
                t->set_text(0, std::to_string(100000 + i));
            }
        }
        if (boczny_wczesniej) Table::open("maly/S_1/OB.DBF", {.shared = true}).table->close();
        const std::string dbf = plik("maly/S_1/OB.DBF");
        // The rest of the disk taken, but for a little room.
        {
            std::ofstream f("maly/WYPELNIENIE", std::ios::binary);
            const std::string blok(4096, 'x');
            while (f.write(blok.data(), blok.size())) {
            }
        }
        std::filesystem::resize_file("maly/WYPELNIENIE", std::filesystem::file_size("maly/WYPELNIENIE") - 32 * 1024);
        const pid_t pid = ::fork();
        if (pid == 0) {
            int kod = 4;  // the disk never filled
            try {
                auto t = Table::open("maly/S_1/OB.DBF", {.shared = true}).table;
                if (t->lock_file() != LockStatus::Ok) ::_exit(3);
                auto j = Jednostka::zacznij("maly/S_1", "PROBA");
                j->obejmij(*t);
                try {
                    for (int i = 0; i < 100000; ++i) {
                        t->append_blank();
                        t->set_text(0, std::to_string(200000 + i));
                        if (i % 100 == 99) t->commit();
                    }
                } catch (const sys::SysError&) {
                    t.reset();
                    j->cofnij();
                    throw;
                }
            } catch (const sys::SysError& e) {
                kod = e.error_number() == ENOSPC ? 0 : 5;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                kod = 6;
            }
            ::_exit(kod);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st)) << boczny_wczesniej << ": killed by signal " << WTERMSIG(st);
        EXPECT_EQ(WEXITSTATUS(st), 0) << boczny_wczesniej;
        EXPECT_TRUE(plik("maly/S_1/OB.DBF") == dbf) << boczny_wczesniej;
        EXPECT_TRUE(sys::list_files("maly/S_1", "*.JRN").empty()) << boczny_wczesniej;
    }
}

}  // namespace
}  // namespace torva::core::test_strazy
