/*
 * Tests the file layer that maps DOS-style names onto a case-sensitive tree. It covers
 * normalising, comparing and wildcard matching of names, resolving each existing component
 * whatever its case, listing, attributes and creating names exclusively. It also covers writers
 * that replace a file through a scratch name and rename, leaving no half file. A fault hook
 * injects a kill or ENOSPC at named points, and forked children carry file-size limits, kills and
 * races so the test process itself is untouched. Several tests make a temporary directory the
 * working directory, because the tree writers and open_beneath treat paths below it as the tree;
 * each restores the previous directory afterwards.
 */
#include "sys/files.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "sys/fault.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "helpers.h"

using namespace torva::sys;
using torva::sys::testing::read_file;
using torva::sys::testing::TempDir;
using torva::sys::testing::write_file;

namespace {

// Keeps the order list_files returned, so comparing these vectors checks its sorting as well.
std::vector<std::string> names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

}  // namespace

TEST(Names, NormalizeAndCompare) {
    struct Case {
        const char* in;
        const char* normalized;
    };
    // Backslashes become slashes and trailing dots are dropped from each component ("DIR.\\X" to
    // "DIR/X", "./A.." to "./A"). "." and ".." components and a final slash are kept.
    const Case cases[] = {
        {"POKAZUJ.", "POKAZUJ"},
        {"INFO\\ODCZYT.KAS", "INFO/ODCZYT.KAS"},
        {"\\FONTY\\START.EXE", "/FONTY/START.EXE"},
        {"B0000001.", "B0000001"},
        {"..\\SKLEP01\\", "../SKLEP01/"},
        {"./A..", "./A"},
        {"DIR.\\X", "DIR/X"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_path(c.in).string(), c.normalized) << c.in;

    // Case of ASCII letters and a trailing dot are ignored; any other difference, such as an extra
    // extension letter, makes the names differ.
    EXPECT_TRUE(same_name("kolektor.rux", "KOLEKTOR.RUX"));
    EXPECT_TRUE(same_name("pokazuj.", "POKAZUJ"));
    EXPECT_FALSE(same_name("POKAZUJ.T", "POKAZUJ"));
    EXPECT_FALSE(same_name("A.DBF", "A.DBX"));
    EXPECT_FALSE(same_name("\x8F.DBF", "\x86.DBF")) << "only ASCII letters fold";
}

TEST(Names, Wildcards) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // "*" matches any run, empty or holding dots ("ST_.IND", "A.B.C"); "?" matches exactly one
    // character. Case is ignored, "*.*" also matches a name with no dot, and an empty pattern
    // matches nothing.
    const Case cases[] = {
        {"_KASA1.VVV", "*.VVV", true},
        {"_kasa1.vvv", "*.VVV", true},
        {"_KASA1.VVVX", "*.VVV", false},
        {"VVV", "*.VVV", false},
        {"ST_12.IND", "ST_*.IND", true},
        {"ST_.IND", "ST_*.IND", true},
        {"XST_1.IND", "ST_*.IND", false},
        {"N1.CDX", "N*.CDX", true},
        {"T20260101.DBF", "T*.DBF", true},
        {"AB.DBF", "A?.DBF", true},
        {"A.DBF", "A?.DBF", false},
        {"ABC.DBF", "A?.DBF", false},
        {"B0000001", "B*", true},
        {"README", "*.*", true},
        {"A.B.C", "*.C", true},
        {"AAB", "*A*B", true},
        {"ABA", "*A*B", false},
        {"X", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name_matches(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(Resolve, FindsExistingComponentsWhateverTheirCase) {
    TempDir dir;
    std::filesystem::create_directories(dir / "SKLEP01" / "INDE");
    write_file(dir / "SKLEP01" / "INDE" / "ST_1.IND", "");
    write_file(dir / "SKLEP01" / "POKAZUJ", "");
    write_file(dir / "kolektor.rux", "");
    const std::string root = dir.path().string();
    struct Case {
        std::string in, out;
    };
    // Each case is a path spelled in any case and with either slash, and the path as it lies on
    // disk.
    const Case cases[] = {
        {root + "/sklep01/inde/st_1.ind", root + "/SKLEP01/INDE/ST_1.IND"},
        {root + "\\Sklep01\\Inde\\St_1.Ind", root + "/SKLEP01/INDE/ST_1.IND"},
        {root + "/SKLEP01/pokazuj.", root + "/SKLEP01/POKAZUJ"},
        {root + "/KOLEKTOR.RUX", root + "/kolektor.rux"},
        // Missing parts are kept as written, after the first missing one too.
        {root + "/sklep01/NOWY.DBF", root + "/SKLEP01/NOWY.DBF"},
        {root + "/brak/sklep01/x.", root + "/brak/sklep01/x"},
        {root + "/SKLEP01/", root + "/SKLEP01/"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_path(c.in).string(), c.out) << c.in;

    // An exact match wins over another spelling; else the first in byte order.
    write_file(dir / "Kolektor.rux", "");
    // With both spellings on disk, the exact one is taken.
    EXPECT_EQ(resolve_path(dir / "kolektor.rux"), dir / "kolektor.rux");
    // With no exact match, byte order decides: 'K' (0x4B) sorts before 'k' (0x6B), so
    // "Kolektor.rux" wins.
    EXPECT_EQ(resolve_path(dir / "KOLEKTOR.RUX"), dir / "Kolektor.rux");

    // Relative paths stay relative.
    const auto previous = std::filesystem::current_path();
    // The working directory is changed for the relative cases and restored two lines on, so later
    // tests resolve from where they started.
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(resolve_path("sklep01\\pokazuj.").string(), "SKLEP01/POKAZUJ");
    // ".." is kept as written rather than collapsed, and the name after it is resolved against the
    // directory it climbs to.
    EXPECT_EQ(resolve_path("./Sklep01/../KOLEKTOR.RUX").string(), "./SKLEP01/../Kolektor.rux");
    std::filesystem::current_path(previous);
}

TEST(Listing, MatchesSortsAndReportsAttributes) {
    TempDir dir;
    write_file(dir / "_KASA2.VVV", "EWA:N:  :");
    write_file(dir / "_kasa1.vvv", "");
    write_file(dir / "_KASA3.VVX", "");
    std::filesystem::create_directory(dir / "ARCH.VVV");
    // Sorted by bytes, so "_KASA2" comes before "_kasa1". By default only files are listed: the
    // directory ARCH.VVV is left out and _KASA3.VVX does not match.
    EXPECT_EQ(names(list_files(dir.path(), "*.VVV")), (std::vector<std::string>{"_KASA2.VVV", "_kasa1.vvv"}));
    EXPECT_EQ(names(list_files(dir.path(), "*.vvv", Entries::Directories)), std::vector<std::string>{"ARCH.VVV"});
    // Both kinds: the two files plus the directory.
    EXPECT_EQ(list_files(dir.path(), "*.VVV", Entries::Both).size(), 3u);
    // A missing directory gives an empty list, not an error.
    EXPECT_TRUE(list_files(dir / "BRAK", "*.*").empty());

    auto entries = list_files(dir.path(), "_KASA2.*");
    ASSERT_EQ(entries.size(), 1u);
    // "EWA:N:  :" is 9 bytes.
    EXPECT_EQ(entries[0].info.size, 9u);
    EXPECT_FALSE(entries[0].info.read_only);
    // modified is in seconds, like time(), and must be within a minute of now.
    EXPECT_NEAR(static_cast<double>(entries[0].info.modified), static_cast<double>(std::time(nullptr)), 60.0);
}

TEST(Attributes, InfoReadOnlyAndExistence) {
    TempDir dir;
    EXPECT_FALSE(file_exists(dir / "A.DBF"));
    // file_info returns an empty optional for a missing name.
    EXPECT_FALSE(file_info(dir / "A.DBF"));
    EXPECT_FALSE(file_info(dir / "A.DBF" / "X")) << "a file used as a directory is simply missing";
    write_file(dir / "A.DBF", "12345");
    // Found in another case and with a trailing dot.
    EXPECT_TRUE(file_exists(dir / "a.dbf."));

    // UTIME_OMIT leaves the access time as it is; the modification time is set to a fixed second
    // so it can be compared exactly.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "A.DBF").c_str(), times, 0), 0);
    auto info = file_info(dir / "a.dbf");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size, 5u);
    EXPECT_EQ(info->modified, 1700000000);
    EXPECT_FALSE(info->directory);

    set_read_only(dir / "a.dbf", true);
    EXPECT_TRUE(file_info(dir / "A.DBF")->read_only);
    // A root process passes permission checks regardless of the mode bits, so write access is
    // expected only when running as root.
    EXPECT_EQ(::access((dir / "A.DBF").c_str(), W_OK) == 0, ::geteuid() == 0) << "root may write anyway";
    set_read_only(dir / "A.DBF", false);
    EXPECT_FALSE(file_info(dir / "A.DBF")->read_only);
    EXPECT_EQ(::access((dir / "A.DBF").c_str(), W_OK), 0);
    // Changing the attribute of a missing file throws.
    EXPECT_THROW(set_read_only(dir / "B.DBF", true), SysError);

    EXPECT_TRUE(file_info(dir.path())->directory);
}

// The attribute and the time of a file, set through a link another station
// put under its name: the attribute is refused, the time is the link's own,
// and the file the link points at keeps both.
TEST(Attributes, ALinksTargetKeepsItsAttributeAndItsTime) {
    TempDir dir;
    write_file(dir / "HASLA.DBF", "x");
    ::chmod((dir / "HASLA.DBF").c_str(), 0440);
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "HASLA.DBF").c_str(), times, 0), 0);
    // VEDUV.KOP is a link to HASLA.DBF, whose mode is 0440 and whose time is fixed.
    ASSERT_EQ(::symlink((dir / "HASLA.DBF").c_str(), (dir / "VEDUV.KOP").c_str()), 0);
    try {
        // Asked through the lower-case name, the attribute change must fail with ELOOP. The error
        // must carry the name as spelled on disk.
        set_read_only(dir / "veduv.kop", false);
        ADD_FAILURE() << "changed through the link";
    } catch (const SysError& e) {
        EXPECT_EQ(e.error_number(), ELOOP);
        EXPECT_EQ(e.path(), dir / "VEDUV.KOP");
    }
    // The link's own time is read, not the target's; a link counts as existing.
    const auto kept = modification_time(dir / "VEDUV.KOP");
    ASSERT_TRUE(kept);
    // Setting the time acts on the link itself.
    set_modification_time(dir / "VEDUV.KOP", std::timespec{1800000000, 0});
    EXPECT_EQ(modification_time(dir / "VEDUV.KOP")->tv_sec, 1800000000);
    struct stat st;
    // stat follows the link, so this reads the target, whose mode and time must be as set before
    // the link was touched.
    ASSERT_EQ(::stat((dir / "HASLA.DBF").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0440u);
    EXPECT_EQ(st.st_mtime, 1700000000);
    // A missing name gives an empty optional.
    EXPECT_FALSE(modification_time(dir / "BRAK.DBF"));
}

TEST(Disk, SpaceAndDirectories) {
    TempDir dir;
    DiskSpace space = disk_space(dir.path());
    EXPECT_GT(space.total, 0u);
    EXPECT_LE(space.free, space.total);

    std::filesystem::create_directory(dir / "SKLEP01");
    // The existing "SKLEP01" is reused for "sklep01", and the missing rest is created as written.
    make_directories(dir / "sklep01\\TOWARY\\MA");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "SKLEP01" / "TOWARY" / "MA"));
    // No lower-case duplicate of the existing folder may be made.
    EXPECT_FALSE(std::filesystem::exists(dir / "sklep01"));
    make_directories(dir / "SKLEP01" / "towary");  // exists: nothing happens
    write_file(dir / "PLIK", "");
    // A file standing where a folder is needed makes the call throw.
    EXPECT_THROW(make_directories(dir / "PLIK" / "X"), SysError);
}

// A scratch name that is taken, by a file or by a link planted to make us
// write elsewhere, is passed over: the link's target stays as it was.
TEST(CreateUnique, PassesOverTakenNamesAndNeverFollowsALink) {
    TempDir dir;
    write_file(dir / "VICTIM", "keep");
    ASSERT_EQ(::symlink((dir / "VICTIM").c_str(), (dir / "TMPLINK.CDX").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "NOWHERE").c_str(), (dir / "TMPDANG.CDX").c_str()), 0);
    write_file(dir / "TMPFILE.CDX", "other's");
    std::vector<std::string> names = {"TMPLINK.CDX", "TMPDANG.CDX", "TMPFILE.CDX", "TMPFREE.CDX"};
    std::size_t next = 0;
    // The generator yields names in order. A link, a dangling link and a file already holding
    // their names are all passed over, and the fourth, free name is taken.
    File f = create_unique(dir.path(), [&] { return names.at(next++); });
    EXPECT_EQ(f.path().filename(), "TMPFREE.CDX");
    f.write_at(0, "mine");
    EXPECT_EQ(read_file(dir / "VICTIM"), "keep");
    // The dangling link was not followed, so nothing was created at its target.
    EXPECT_FALSE(std::filesystem::exists(dir / "NOWHERE"));
    EXPECT_EQ(read_file(dir / "TMPFILE.CDX"), "other's");

    // The random form: 8.3 names of the pattern, each new.
    File a = create_unique(dir.path(), "TMP", 5, ".CDX"), b = create_unique(dir.path(), "TMP", 5, ".CDX");
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(a.path().filename().string().size(), 12u);
    EXPECT_EQ(a.path().filename().string().substr(0, 3), "TMP");
    // The descriptor has close-on-exec set, so programs started later do not inherit it.
    EXPECT_EQ(::fcntl(a.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

    // Every name taken: a clear error, not an endless loop.
    EXPECT_THROW(create_unique(dir.path(), [] { return std::string("TMPFILE.CDX"); }), SysError);
}

TEST(CreateNew, OnlyOneOfManyRacersGetsTheName) {
    TempDir dir;
    write_file(dir / "F0000001.TXT", "");
    // create_new returns empty when the name exists in any case.
    EXPECT_FALSE(create_new(dir / "f0000001.txt")) << "an existing name in another case counts";

    // Several processes race for the next numbers; each number goes to exactly one.
    constexpr int kRacers = 6, kNumbers = 40;
    std::vector<pid_t> racers;
    int pipes[kRacers][2];
    for (int r = 0; r < kRacers; ++r) {
        ASSERT_EQ(::pipe(pipes[r]), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            char won[kNumbers] = {};
            for (int n = 0; n < kNumbers; ++n) {
                auto f = create_new(dir / ("N" + std::to_string(n) + ".TXT"));
                if (f) {
                    f->write_at(0, std::to_string(r));
                    won[n] = 1;
                }
            }
            // _exit skips the forked copy of gtest's exit handlers and stdio flushing, so a
            // child's output does not show twice.
            if (::write(pipes[r][1], won, sizeof won) != sizeof won) ::_exit(1);
            ::_exit(0);
        }
        ::close(pipes[r][1]);
        racers.push_back(pid);
    }
    int winners[kNumbers] = {};
    for (int r = 0; r < kRacers; ++r) {
        char won[kNumbers] = {};
        ASSERT_EQ(::read(pipes[r][0], won, sizeof won), static_cast<ssize_t>(sizeof won));
        ::close(pipes[r][0]);
        for (int n = 0; n < kNumbers; ++n)
            if (won[n]) {
                ++winners[n];
                // Each winner wrote its own racer number; finding it there shows no other racer
                // opened or overwrote the file it created.
                EXPECT_EQ(read_file(dir / ("N" + std::to_string(n) + ".TXT")), std::to_string(r));
            }
        ::waitpid(racers[r], nullptr, 0);
    }
    // Each number must have exactly one winner: none missing, none doubled.
    for (int n = 0; n < kNumbers; ++n) EXPECT_EQ(winners[n], 1) << "number " << n;
}

TEST(Rename, ReplaceOrRefuse) {
    TempDir dir;
    write_file(dir / "POLSKA.DBF", "new");
    write_file(dir / "POLSKA.DB", "old");
    // The target exists under another case, so rename_no_replace refuses with false and both files
    // keep their content.
    EXPECT_FALSE(rename_no_replace(dir / "polska.dbf", dir / "polska.db"));
    EXPECT_EQ(read_file(dir / "POLSKA.DB"), "old");
    EXPECT_EQ(read_file(dir / "POLSKA.DBF"), "new");

    // Both names are resolved: the upper-case source moves onto the upper-case target.
    rename_replace(dir / "polska.dbf", dir / "polska.db");  // replaces the upper-case target
    EXPECT_EQ(read_file(dir / "POLSKA.DB"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "POLSKA.DBF"));
    EXPECT_FALSE(std::filesystem::exists(dir / "polska.db"));

    // A free target renames and returns true.
    EXPECT_TRUE(rename_no_replace(dir / "POLSKA.DB", dir / "POLSKA.DBF"));
    EXPECT_EQ(read_file(dir / "POLSKA.DBF"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "POLSKA.DB"));

    // A missing source is an error for both renames, not a false return.
    EXPECT_THROW(rename_replace(dir / "BRAK.DBF", dir / "X.DBF"), SysError);
    EXPECT_THROW(rename_no_replace(dir / "BRAK.DBF", dir / "X.DBF"), SysError);
}

TEST(WriteWhole, ReplacesTheFileFoundInAnyCaseKeepingItsPermissions) {
    TempDir dir;
    write_file(dir / "mordix.vol", "old content, longer than the new one");
    ::chmod((dir / "mordix.vol").c_str(), 0640);
    // "MORDIX.VOL" resolves to "mordix.vol". The shorter new content must not leave old bytes
    // behind, and the mode 0640 must carry over to the replacement.
    write_whole(dir / "MORDIX.VOL", "new");
    EXPECT_EQ(read_file(dir / "mordix.vol"), "new");
    struct stat st;
    ASSERT_EQ(::stat((dir / "mordix.vol").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    write_whole(dir / "NOWY.TXT", "made");
    EXPECT_EQ(read_file(dir / "NOWY.TXT"), "made");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    // The directory holds only the two named files, so any scratch name used for writing is gone.
    EXPECT_EQ(left, (std::vector<std::string>{"NOWY.TXT", "mordix.vol"}));  // no scratch file stays
}

TEST(WriteWhole, AKillBeforeTheRenameLeavesTheOldFileWhole) {
    TempDir dir;
    write_file(dir / "INSTALACJA.TXT", "FIRMA:Stara\r\nSKLEP:1:A:B:\r\n");
    // Forked so the SIGKILL hits only the child.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The hook fires at the point named before the rename and kills the child there.
        set_fault_hook([](std::string_view point, const std::filesystem::path&) {
            if (point == "write_whole:before_rename") ::raise(SIGKILL);
        });
        write_whole(dir / "INSTALACJA.TXT", "FIRMA:Nowa\r\n");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The kill came before the rename, so the old content is still under the name, whole.
    EXPECT_EQ(read_file(dir / "INSTALACJA.TXT"), "FIRMA:Stara\r\nSKLEP:1:A:B:\r\n");
    // The next write goes through, whatever stray file the kill left.
    write_whole(dir / "INSTALACJA.TXT", "FIRMA:Nowa\r\n");
    EXPECT_EQ(read_file(dir / "INSTALACJA.TXT"), "FIRMA:Nowa\r\n");
}

// The writers of the tree, one per mode, against a planted link and a full
// disk. A link is refused and its target keeps its bytes; a full disk is an
// error naming the file and leaves under the name what was there before.
struct TreeWriter {
    const char* name;
    void (*write)(const std::filesystem::path&, std::string_view);
    // True only for the device writer; the other writers must refuse a link.
    bool follows_links;  // a port the operator names
};

// Each writer takes a target path and the bytes to put there.
const TreeWriter kTreeWriters[] = {
    {"replace", [](const std::filesystem::path& p, std::string_view b) { write_whole(p, b); }, false},
    {"append", [](const std::filesystem::path& p, std::string_view b) { append_file(p, b); }, false},
    {"stream replace", [](const std::filesystem::path& p, std::string_view b) {
         FileWriter f(p, WriteMode::Replace);
         f << b;
         f.finish();
     }, false},
    {"stream append", [](const std::filesystem::path& p, std::string_view b) {
         FileWriter f(p, WriteMode::Append);
         f << b;
         f.finish();
     }, false},
    {"copy", [](const std::filesystem::path& p, std::string_view b) {
         // Static, so the directory for copy sources is made once and reused by every call of this
         // writer.
         static const TempDir sources;
         write_file(sources / "ZRODLO.TXT", std::string(b));
         copy_replace(sources / "ZRODLO.TXT", p);
     }, false},
    {"replace, not flushed", [](const std::filesystem::path& p, std::string_view b) { write_whole(p, b, Flush::Cached); },
     false},
    {"device", &write_to_device, true},
};

// Sorted names, so the result does not depend on the order the directory is read in.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TreeWrites, ALinkPlantedUnderTheNameIsRefusedAndItsTargetKept) {
    for (const auto& w : kTreeWriters) {
        SCOPED_TRACE(w.name);
        TempDir dir;
        write_file(dir / "HASLA.DBF", "the file the link points at");
        ASSERT_EQ(::symlink((dir / "HASLA.DBF").c_str(), (dir / "ZLICZ.LOG").c_str()), 0);
        // The device writer follows the link and appends to the file it points at.
        if (w.follows_links) {
            w.write(dir / "ZLICZ.LOG", "+");
            EXPECT_EQ(read_file(dir / "HASLA.DBF"), "the file the link points at+");
            continue;
        }
        try {
            // Written through the lower-case name, which resolves to the link.
            w.write(dir / "zlicz.log", "planted");
            ADD_FAILURE() << "written through a link";
        } catch (const SysError& e) {
            EXPECT_EQ(e.error_number(), ELOOP);
            // The error names the link as spelled on disk, both in path() and in the message text.
            EXPECT_EQ(e.path(), dir / "ZLICZ.LOG");
            EXPECT_NE(std::string(e.what()).find("ZLICZ.LOG"), std::string::npos) << e.what();
        }
        EXPECT_EQ(read_file(dir / "HASLA.DBF"), "the file the link points at");
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "ZLICZ.LOG"));
        // Nothing was added beside the two names: no scratch file and no new file.
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"HASLA.DBF", "ZLICZ.LOG"}));
    }
}

TEST(TreeWrites, AFullDiskIsAnErrorNamingTheFileAndLeavesTheOldContent) {
    // Every writer calls the hook at the point named "zapis". Throwing ENOSPC there stands for a
    // full disk, and the path the hook receives is the resolved name checked below.
    set_fault_hook([](std::string_view point, const std::filesystem::path& file) {
        if (point == "zapis") throw SysError("write", file, ENOSPC);
    });
    for (const auto& w : kTreeWriters) {
        SCOPED_TRACE(w.name);
        TempDir dir;
        write_file(dir / "PROMOCJA.POZ", "old\r\n");
        try {
            w.write(dir / "promocja.poz", "new content\r\n");
            ADD_FAILURE() << "a full disk passed as written";
        } catch (const SysError& e) {
            EXPECT_EQ(e.error_number(), ENOSPC);
            // The upper-case name on disk, not the lower-case one passed in.
            EXPECT_EQ(e.path(), dir / "PROMOCJA.POZ");
        }
        EXPECT_EQ(read_file(dir / "PROMOCJA.POZ"), "old\r\n");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"PROMOCJA.POZ"});  // no scratch file stays
    }
    // The hook is cleared so tests after this one write without the injected failure.
    set_fault_hook(nullptr);
}

// A real short write: a child whose files may not grow past 4096 bytes (the
// kernel's EFBIG stands for a full disk here). Replacing and copying leave
// the old file whole; appending takes back the part of the record that went
// out.
TEST(TreeWrites, AWriteCutShortByTheSystemIsAnErrorAndLeavesNoHalfFile) {
    TempDir dir;
    write_file(dir / "CENY.TXT", "old");
    write_file(dir / "SCALANIE.LOG", "line 1\r\n");
    write_file(dir / "KOPIA.DBF", "the old copy");
    TempDir sources;
    write_file(sources / "DUZY.DBF", std::string(10000, 'd'));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, SIGXFSZ is ignored so going over RLIMIT_FSIZE makes write fail with EFBIG
    // instead of killing the process. The limit of 4096 bytes is below the 10000 bytes written.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        const std::string big(10000, 'x');
        int failures = 0;
        try {
            write_whole(dir / "CENY.TXT", big);
        } catch (const SysError& e) {
            // Counts a failure only if it carries both EFBIG and the target's name.
            failures += e.error_number() == EFBIG && e.path() == dir / "CENY.TXT";
        }
        try {
            append_file(dir / "SCALANIE.LOG", big);
        } catch (const SysError& e) {
            failures += e.error_number() == EFBIG && e.path() == dir / "SCALANIE.LOG";
        }
        try {
            copy_replace(sources / "DUZY.DBF", dir / "KOPIA.DBF");
        } catch (const SysError& e) {
            failures += e.error_number() == EFBIG && e.path() == dir / "KOPIA.DBF";
        }
        ::_exit(failures == 3 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "every write must fail with the file named";
    EXPECT_EQ(read_file(dir / "CENY.TXT"), "old");
    EXPECT_EQ(read_file(dir / "SCALANIE.LOG"), "line 1\r\n");
    EXPECT_EQ(read_file(dir / "KOPIA.DBF"), "the old copy");
    // No scratch file or partial copy is left beside the three files.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"CENY.TXT", "KOPIA.DBF", "SCALANIE.LOG"}));
}

// A disk that is really full (a small file system of its own, where one can
// be mounted): replacing a file and copying one over it both fail with
// ENOSPC naming the file, and leave the old file whole and nothing beside it.
TEST(TreeWrites, ARealFullDiskIsENOSPCNamingTheFileAndLeavesTheOldOneWhole) {
    TempDir dir, sources;
    const std::filesystem::path disk = dir / "MALY";
    std::filesystem::create_directories(disk);
    // Mounting needs privileges, so without them the test is skipped. The file system is 1 MiB.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
    struct Unmount {
        std::filesystem::path p;
        // MNT_DETACH detaches the mount even while something under it is still open, when the
        // guard goes out of scope.
        ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
    } unmount{disk};
    // The old content is 100000 bytes and the new 300000.
    const std::string old(100000, 'o'), big(300000, 'n');
    write_file(sources / "DUZY.DBF", big);
    struct Writer {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
    };
    const Writer writers[] = {
        {"copy", [&](const std::filesystem::path& p) { copy_replace(sources / "DUZY.DBF", p); }},
        {"replace", [&](const std::filesystem::path& p) { write_whole(p, big); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        // Each writer starts from an empty disk.
        for (const auto& e : std::filesystem::directory_iterator(disk)) std::filesystem::remove(e.path());
        write_file(disk / "KARTY.DBF", old);
        {
            // The rest of the disk taken, but for less room than the new file needs.
            std::ofstream f(disk / "WYPELNIENIE", std::ios::binary);
            const std::string block(4096, 'x');
            // Writes 4 KiB blocks until the stream fails, which is when the disk is full.
            while (f.write(block.data(), block.size())) {
            }
        }
        // Frees 64 KiB, 65536 bytes. The old file still holds its blocks until a rename, so 300000
        // new bytes cannot fit.
        std::filesystem::resize_file(disk / "WYPELNIENIE", std::filesystem::file_size(disk / "WYPELNIENIE") - 64 * 1024);
        try {
            w.write(disk / "KARTY.DBF");
            ADD_FAILURE() << "written on a full disk";
        } catch (const SysError& e) {
            EXPECT_EQ(e.error_number(), ENOSPC) << e.what();
            EXPECT_EQ(e.path(), disk / "KARTY.DBF");
        }
        EXPECT_EQ(read_file(disk / "KARTY.DBF"), old);
        // Neither a scratch file nor a partial new file stays on the disk.
        EXPECT_EQ(names_in(disk), (std::vector<std::string>{"KARTY.DBF", "WYPELNIENIE"}));
    }
}

TEST(TreeWrites, NewFilesGetTheGroupsModeAndLogsGrowAtTheEnd) {
    TempDir dir;
    // With umask 0, the mode bits checked below are exactly those the writers ask for.
    const mode_t old = ::umask(0);
    write_whole(dir / "NOWY.TXT", "a");
    append_file(dir / "NOWY.LOG", "1\r\n");
    // The lower-case name finds NOWY.LOG, and the line goes after the first.
    append_file(dir / "nowy.log", "2\r\n");
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat((dir / "NOWY.TXT").c_str(), &st), 0);
    // New files get read and write for owner and group, 0660.
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    ASSERT_EQ(::stat((dir / "NOWY.LOG").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(read_file(dir / "NOWY.LOG"), "1\r\n2\r\n");
    // A stream dropped without finish() writes nothing.
    { FileWriter f(dir / "PORZUCONY.TXT", WriteMode::Replace); f << "x"; }
    EXPECT_FALSE(std::filesystem::exists(dir / "PORZUCONY.TXT"));
}

TEST(TreeReads, AFileOfOurOwnIsNotReadThroughALink) {
    TempDir dir;
    write_file(dir / "HASLA.DBF", "secret");
    write_file(dir / "WYJSCIE.TXT", "answer");
    // The lower-case name resolves to WYJSCIE.TXT.
    EXPECT_EQ(read_own_file(dir / "wyjscie.txt"), "answer");
    // A missing file is an empty optional, not an error.
    EXPECT_EQ(read_own_file(dir / "BRAK.TXT"), std::nullopt);
    ASSERT_EQ(::symlink((dir / "HASLA.DBF").c_str(), (dir / "ODPOWIEDZ.TXT").c_str()), 0);
    try {
        // A link at the name is refused with ELOOP rather than read.
        read_own_file(dir / "ODPOWIEDZ.TXT");
        ADD_FAILURE() << "read through a link";
    } catch (const SysError& e) {
        EXPECT_EQ(e.error_number(), ELOOP);
    }
}

TEST(CopyReplace, ReplacesTheTargetFoundInAnyCaseKeepingItsPermissions) {
    TempDir dir;
    // 3000003 bytes, large enough that the copy cannot go in one small read.
    write_file(dir / "KORVEL.PRN", std::string(3000000, 'x') + "end");
    write_file(dir / "lpt1", "old content that is longer than nothing");
    ::chmod((dir / "lpt1").c_str(), 0640);
    // Both names are resolved: "korvel.prn" finds KORVEL.PRN and "LPT1" finds lpt1, which keeps
    // its mode 0640.
    copy_replace(dir / "korvel.prn", dir / "LPT1");
    EXPECT_EQ(read_file(dir / "lpt1"), std::string(3000000, 'x') + "end");
    struct stat st;
    ASSERT_EQ(::stat((dir / "lpt1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Copying to a new name, with Flush::Cached.
    copy_replace(dir / "KORVEL.PRN", dir / "KOPIA.PRN", Flush::Cached);
    EXPECT_EQ(read_file(dir / "KOPIA.PRN").size(), 3000003u);
    // A missing source throws.
    EXPECT_THROW(copy_replace(dir / "BRAK", dir / "X"), SysError);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"KOPIA.PRN", "KORVEL.PRN", "lpt1"}));
}

// A reader polling a file while it is replaced over and over, the contents
// of two lengths taking turns: every read is one of them whole, never empty,
// short or a mix, whichever replacing writer it is.
TEST(TreeWrites, AReaderOfAFileBeingReplacedSeesTheOldContentOrTheNewWhole) {
    TempDir dir;
    // The two contents differ both in length and in letter, so a mix or a cut read never equals
    // either.
    const std::string a(70000, 'a'), b(130000, 'b');
    write_file(dir / "A", a);
    write_file(dir / "B", b);
    struct Writer {
        const char* name;
        std::function<void(const std::string& content, const std::filesystem::path& source)> replace;
    };
    const std::filesystem::path target = dir / "ZIREZU.QL";
    const Writer writers[] = {
        {"copy", [&](const std::string&, const std::filesystem::path& src) { copy_replace(src, target); }},
        {"copy, not flushed",
         [&](const std::string&, const std::filesystem::path& src) { copy_replace(src, target, Flush::Cached); }},
        {"replace", [&](const std::string& c, const std::filesystem::path&) { write_whole(target, c); }},
        {"replace, not flushed",
         [&](const std::string& c, const std::filesystem::path&) { write_whole(target, c, Flush::Cached); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        write_file(target, a);
        std::atomic<bool> done{false};
        long reads = 0, empty = 0, torn = 0;
        std::thread reader([&] {
            while (!done) {
                const int fd = ::open(target.c_str(), O_RDONLY);
                if (fd < 0) {
                    // Open failed, which can only mean the name was missing.
                    ++empty;  // the name missing for a moment counts as a reader's failure too
                    continue;
                }
                std::string got;
                char block[65536];
                // Reads to end of file in 64 KiB blocks, so the content of one open file is read
                // whole.
                for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) got.append(block, static_cast<std::size_t>(n));
                ::close(fd);
                ++reads;
                if (got.empty()) ++empty;
                else if (got != a && got != b) ++torn;
            }
        });
        // 300 replacements alternate the contents. The last, i = 299, is odd and writes a, which
        // the check after the join expects.
        for (int i = 0; i < 300; ++i) {
            const bool even = i % 2 == 0;
            w.replace(even ? b : a, dir / (even ? "B" : "A"));
        }
        // The reader stops only after the writer has finished, so its last reads see the final
        // content.
        done = true;
        reader.join();
        EXPECT_GT(reads, 0);
        EXPECT_EQ(empty, 0) << reads << " reads";
        EXPECT_EQ(torn, 0) << reads << " reads";
        EXPECT_EQ(read_file(target), a);
    }
}

// A folder of the tree (below the working directory) that another station
// replaced by a link: every writer refuses it with the folder's name, and
// nothing lands where the link leads. Outside the tree a link is no business
// of ours.
TEST(TreeWrites, AFolderOfTheTreeThatIsALinkIsRefusedWithItsName) {
    TempDir dir, elsewhere;
    const auto previous = std::filesystem::current_path();
    // The temporary directory becomes the working directory and so the tree's root; it is restored
    // after the outside-link checks below.
    std::filesystem::current_path(dir.path());
    std::filesystem::create_directories(dir / "S_1");
    write_file(dir / "S_1" / "ZRODLO.TXT", "source");
    // BLEDY and S_1/INFO are links out of the tree to the same empty directory.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), (dir / "BLEDY").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), (dir / "S_1" / "INFO").c_str()), 0);
    struct Case {
        const char* name;
        std::filesystem::path path;
        const char* link;  // the folder named in the error
    };
    const Case cases[] = {
        {"relative", "BLEDY/START.TXT", "BLEDY"},
        {"relative, other case", "bledy/start.txt", "BLEDY"},
        {"deeper", "S_1/INFO/ODCZYT.KAS", "S_1/INFO"},
        {"absolute, through the root", dir / "S_1" / "info" / "ODCZYT.KAS", "S_1/INFO"},
        {"through a climb that comes back", "S_1/../BLEDY/START.TXT", "BLEDY"},
    };
    struct Write {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
        bool names_the_folder = true;  // else only the error number is given, as by open()
    };
    const Write writes[] = {
        {"replace", [](const std::filesystem::path& p) { write_whole(p, "x"); }},
        {"append", [](const std::filesystem::path& p) { append_file(p, "x"); }},
        {"copy", [](const std::filesystem::path& p) { copy_replace("S_1/ZRODLO.TXT", p); }},
        {"in place",
         [](const std::filesystem::path& p) {
             // Returns a descriptor or -1 with errno set, and is turned into SysError here so all
             // writers are checked alike.
             const int fd = open_in_place(p, false, true);
             if (fd < 0) throw SysError("open", p, errno);
             ::close(fd);
         },
         false},
        {"folders made", [](const std::filesystem::path& p) { make_directories(p.parent_path() / "NOWY"); }},
        {"scratch file", [](const std::filesystem::path& p) { create_unique(p.parent_path(), "TMP", 5, ".CDX"); }},
        {"the folder itself listed", [](const std::filesystem::path& p) { list_files(p.parent_path(), "*.*"); }},
    };
    // Every writer is tried on every path.
    for (const Case& c : cases)
        for (const Write& w : writes) {
            SCOPED_TRACE(std::string(c.name) + ", " + w.name);
            try {
                w.write(c.path);
                ADD_FAILURE() << "went through the link";
            } catch (const SysError& e) {
                EXPECT_EQ(e.error_number(), ELOOP);
                const std::string shown = e.path().string();
                if (w.names_the_folder) {
                    // The error names the link folder itself, as spelled on disk, even when the
                    // path was given in another case.
                    EXPECT_TRUE(shown.ends_with(c.link)) << shown;
                }
            }
            // After each call, nothing has been created or written where the links lead.
            EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
        }
    // A link above the tree's root, or out of it by "..", is followed as before.
    std::filesystem::create_directories(elsewhere / "S");
    ASSERT_EQ(::symlink((elsewhere / "S").c_str(), (dir / "S_1" / "ZEWN").c_str()), 0);
    // From inside S_1, ZEWN lies below the root and is refused.
    std::filesystem::current_path(dir / "S_1");
    EXPECT_THROW(write_whole("ZEWN/X.TXT", "x"), SysError);
    // A path that climbs out with ".." is outside the tree, so its folders are followed and the
    // file is written there.
    write_whole("../../" + elsewhere.path().filename().string() + "/S/X.TXT", "x");
    EXPECT_EQ(read_file(elsewhere / "S" / "X.TXT"), "x");
    // With the previous working directory back, the test expects the absolute path through ZEWN to
    // be followed as any other link.
    std::filesystem::current_path(previous);
    const std::filesystem::path through = dir / "S_1" / "ZEWN";
    write_whole(through / "Y.TXT", "y");
    EXPECT_EQ(read_file(elsewhere / "S" / "Y.TXT"), "y");
}

TEST(TreeOpens, APathBeneathTheRootOpensOnlyWithoutALinkAndWithoutLeavingTheRoot) {
    TempDir dir, elsewhere;
    const auto previous = std::filesystem::current_path();
    // The temporary directory is the root for open_beneath; it is restored after the cases.
    std::filesystem::current_path(dir.path());
    std::filesystem::create_directories(dir / "S_1" / "ODCZYTY");
    write_file(dir / "S_1" / "ODCZYTY" / "OSTATNI.1", "tree");
    write_file(elsewhere / "OFIARA.TXT", "victim");
    std::filesystem::create_directories(elsewhere / "ODCZYTY");
    write_file(elsewhere / "ODCZYTY" / "OSTATNI.1", "victim");
    ASSERT_EQ(::symlink((elsewhere / "OFIARA.TXT").c_str(), (dir / "S_1" / "LINK.TXT").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), (dir / "S_2").c_str()), 0);
    // A relative link that stays inside the tree is refused on the way all the same.
    ASSERT_EQ(::symlink("../S_1/ODCZYTY", (dir / "S_1" / "WEWN").c_str()), 0);
    struct Case {
        const char* name;
        std::filesystem::path path;
        int flags;
        int error;  // 0: opens
        // A null pointer means the case checks no content.
        const char* content = nullptr;
    };
    // Any ".." component is refused with EXDEV, even one that comes back into the tree. So is any
    // absolute path, even one into the root, while links anywhere give ELOOP. The empty path opens
    // the root itself.
    const Case cases[] = {
        {"a file of a folder", "S_1/ODCZYTY/OSTATNI.1", O_RDWR, 0, "tree"},
        {"with a \".\" on the way", "./S_1/./ODCZYTY/OSTATNI.1", O_RDONLY, 0, "tree"},
        {"a folder", "S_1/ODCZYTY", O_RDONLY | O_DIRECTORY, 0},
        {"the root", "", O_RDONLY | O_DIRECTORY, 0},
        {"a link at the last name", "S_1/LINK.TXT", O_RDWR, ELOOP},
        {"a link at the last name, made anew", "S_1/LINK.TXT", O_RDWR | O_CREAT | O_TRUNC, ELOOP},
        {"a link to a folder on the way", "S_2/ODCZYTY/OSTATNI.1", O_RDWR, ELOOP},
        {"a link to a folder, opened as a folder", "S_2", O_RDONLY | O_DIRECTORY, ELOOP},
        {"a file opened as a folder", "S_1/ODCZYTY/OSTATNI.1", O_RDONLY | O_DIRECTORY, ENOTDIR},
        {"a link inside the tree on the way", "S_1/WEWN/OSTATNI.1", O_RDONLY, ELOOP},
        {"a climb out", "../" + elsewhere.path().filename().string() + "/OFIARA.TXT", O_RDWR, EXDEV},
        {"a climb that comes back", "S_1/../S_1/ODCZYTY/OSTATNI.1", O_RDONLY, EXDEV},
        {"an absolute path", elsewhere / "OFIARA.TXT", O_RDWR, EXDEV},
        {"an absolute path into the tree", dir / "S_1" / "ODCZYTY" / "OSTATNI.1", O_RDONLY, EXDEV},
        {"a name missing", "S_1/BRAK.TXT", O_RDWR, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so a value left over from earlier calls cannot satisfy the errno check.
        errno = 0;
        const int fd = open_beneath(c.path, c.flags);
        if (c.error == 0) {
            ASSERT_GE(fd, 0) << std::strerror(errno);
            if (c.content) {
                char b[16] = {};
                // The buffer is zeroed and larger than the 4-byte content, so it ends in a zero
                // byte for the string comparison.
                EXPECT_EQ(::pread(fd, b, sizeof b, 0), static_cast<ssize_t>(std::strlen(c.content)));
                EXPECT_STREQ(b, c.content);
            }
            // Descriptors opened beneath the root have close-on-exec set.
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error) << std::strerror(errno);
        }
    }
    // The files outside the tree keep their content after all the cases.
    EXPECT_EQ(read_file(elsewhere / "OFIARA.TXT"), "victim");
    EXPECT_EQ(read_file(elsewhere / "ODCZYTY" / "OSTATNI.1"), "victim");
    std::filesystem::current_path(previous);
}

// Another process swaps a folder of the tree with a link to a folder
// outside it, back and forth as fast as it can, while each writer works on a
// file in that folder. Every call works in the real folder or reports its
// error; nothing is ever made or written where the link leads. Spelled in
// the folders' own case the walk is one openat2; in another case it goes
// folder by folder (as where the kernel has no openat2).
TEST(TreeWrites, AFolderSwappedForALinkMeanwhileNeverLeadsAWriteOutOfTheTree) {
    TempDir dir, elsewhere;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::filesystem::create_directories(dir / "S_1" / "INFO");
    std::filesystem::create_directories(elsewhere / "INFO");
    write_file(elsewhere / "INFO" / "OBCY.TXT", "not ours");
    write_file(dir / "S_1" / "INFO" / "T0.DBF", "table");
    // INFO.LNK is a link to a folder outside the tree, ready to be exchanged with the real INFO.
    ASSERT_EQ(::symlink((elsewhere / "INFO").c_str(), (dir / "S_1" / "INFO.LNK").c_str()), 0);

    // Stops the swapper when the writers are done; it also stops after 50 million swaps or 300
    // seconds.
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        // RENAME_EXCHANGE: at every moment "INFO" is the folder or the link,
        // each standing for a moment of varying length.
        std::minstd_rand random(7);
        const auto started = std::chrono::steady_clock::now();
        while (!stop && swaps < 50'000'000 && std::chrono::steady_clock::now() - started < std::chrono::seconds(300)) {
            // RENAME_EXCHANGE swaps the two names in one step, so neither name is ever missing
            // because of the swapper. The loop ends on the first failure.
            if (::renameat2(AT_FDCWD, "S_1/INFO", AT_FDCWD, "S_1/INFO.LNK", RENAME_EXCHANGE) != 0) break;
            ++swaps;
            // A pause of random length between swaps, seeded so runs repeat. volatile keeps the
            // compiler from removing the empty loop.
            for (volatile unsigned spin = random() % 20000; spin > 0;) spin = spin - 1;
        }
    });

    struct Writer {
        const char* name;
        std::function<void(const std::string& folder, int i)> call;
    };
    // Shared by both spellings, so scratch names never repeat and any failure to make one is down
    // to the race.
    std::atomic<int> seq{0};
    const Writer writers[] = {
        {"append", [](const std::string& f, int) { append_file(f + "/log.txt", "x\n"); }},
        {"replace", [](const std::string& f, int i) { write_whole(f + "/stan.txt", std::to_string(i)); }},
        {"folders made", [](const std::string& f, int i) { make_directories(f + "/D" + std::to_string(i) + "/E"); }},
        {"table made",
         [](const std::string& f, int i) {
             // Created new and exclusive. The ASSERT only leaves the lambda; the loop checks
             // HasFatalFailure to stop.
             OpenResult r = open_file(f + "/T" + std::to_string(i) + ".DBF", Access::ReadWrite, Share::Exclusive, true);
             ASSERT_EQ(r.status, OpenStatus::Ok);
             r.file.write_at(0, "table");
         }},
        {"table opened",
         [](const std::string& f, int) {
             OpenResult r = open_file(f + "/t0.dbf", Access::ReadWrite, Share::Shared);
             // A name missing between the two steps of a swap is turned into an error, so it
             // counts as refused rather than failing the assertion.
             if (r.status == OpenStatus::NotFound) throw SysError("open", f, ENOENT);
             ASSERT_EQ(r.status, OpenStatus::Ok);
             r.file.write_at(5, "+");
         }},
        {"listed",
         [](const std::string& f, int) {
             // A listing that had entered the outside folder would show OBCY.TXT.
             for (const DirEntry& e : list_files(f, "*.*", Entries::Both)) ASSERT_NE(e.name, "OBCY.TXT");
         }},
        {"scratch made", [&](const std::string& f, int) { create_unique(f, [&] { return "TMP" + std::to_string(++seq); }); }},
    };
    // Each writer is called 2,000 times, and on until it has both worked
    // and been refused (the swapper may stand still while the machine is
    // busy), within 100,000 calls and 20 seconds.
    constexpr int kCalls = 2000, kMaxCalls = 100'000;
    // Keyed by writer and spelling: the count of calls that worked and of calls that were refused.
    std::map<std::string, std::pair<int, int>> done;  // worked, refused
    for (const char* folder : {"S_1/INFO", "s_1/info"})
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(w.name) + " in " + folder);
            auto& [worked, refused] = done[std::string(w.name) + " in " + folder];
            const auto started = std::chrono::steady_clock::now();
            // At least 2000 calls. Past that, calls go on only while the writer has not yet both
            // worked and been refused, up to 100000 calls and 20 seconds.
            for (int i = 0; i < kCalls || ((!worked || !refused) && i < kMaxCalls &&
                                           std::chrono::steady_clock::now() - started < std::chrono::seconds(20));
                 ++i) {
                try {
                    w.call(folder, i);
                    ++worked;
                } catch (const SysError& e) {
                    // The link met on the way, or the folder's name found
                    // between the two names of a swap.
                    EXPECT_TRUE(e.error_number() == ELOOP || e.error_number() == ENOENT) << e.what();
                    ++refused;
                }
                if (::testing::Test::HasFatalFailure()) break;
            }
        }
    stop = true;
    swapper.join();
    std::filesystem::current_path(previous);

    // The swapper must have really run while the writers worked.
    EXPECT_GT(swaps, 1000);
    // Nothing where the link leads, whatever the calls did.
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(elsewhere.path()))
        found.push_back(e.path().lexically_relative(elsewhere.path()).string());
    // The outside folder holds only what it had at the start.
    EXPECT_EQ(found, (std::vector<std::string>{"INFO", "INFO/OBCY.TXT"}));
    // The real folder holds what the calls that worked made: a line of the
    // log for each append, a folder pair for each of the folders made.
    const std::filesystem::path real = std::filesystem::is_symlink(dir / "S_1" / "INFO") ? dir / "S_1" / "INFO.LNK"
                                                                                        : dir / "S_1" / "INFO";
    const std::string log = read_file(real / "log.txt");
    // Each append that worked added exactly one line, whichever spelling it used.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), done["append in S_1/INFO"].first + done["append in s_1/info"].first);
    int folders = 0;
    for (const auto& e : std::filesystem::directory_iterator(real))
        if (e.is_directory() && std::filesystem::is_directory(e.path() / "E")) ++folders;
    int made_folders = 0;
    for (const char* folder : {"S_1/INFO", "s_1/info"}) made_folders += done[std::string("folders made in ") + folder].first;
    EXPECT_GE(folders, done["folders made in S_1/INFO"].first);  // the second spelling makes the same names again
    // Each folder pair that worked was made by at most one call per spelling, so the total made is
    // an upper bound.
    EXPECT_LE(folders, made_folders);
    // The race was real: every writer both worked and was refused.
    for (const auto& [name, counts] : done) {
        EXPECT_GT(counts.first, 0) << name;
        EXPECT_GT(counts.second, 0) << name;
    }
}

// The removes, renames and second names of the tree never act through a
// link: a link in a folder removed whole goes itself and what it leads to
// stays; a link at a folder of the tree on the way is refused; a link at the
// name itself is removed, not its target.
TEST(TreeRemoves, NothingWhereALinkLeadsIsRemovedRenamedOrNamed) {
    TempDir dir, elsewhere;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    write_file(elsewhere / "OFIARA.TXT", "victim");
    std::filesystem::create_directories(elsewhere / "KAT");
    write_file(elsewhere / "KAT" / "X.DBF", "victim");
    std::filesystem::create_directories(dir / "STARE" / "GLEBIEJ");
    write_file(dir / "STARE" / "GLEBIEJ" / "A.TXT", "a");
    ASSERT_EQ(::symlink((elsewhere / "KAT").c_str(), (dir / "STARE" / "KAT").c_str()), 0);
    ASSERT_EQ(::symlink((elsewhere / "OFIARA.TXT").c_str(), (dir / "STARE" / "GLEBIEJ" / "L.TXT").c_str()), 0);
    ASSERT_EQ(::symlink((elsewhere / "KAT").c_str(), (dir / "S_1").c_str()), 0);
    ASSERT_EQ(::symlink((elsewhere / "OFIARA.TXT").c_str(), (dir / "LINK.TXT").c_str()), 0);
    write_file(dir / "A.TXT", "a");

    struct Case {
        const char* name;
        std::function<void()> call;
        int error;  // 0: works
    };
    // Each case pairs a call with the error it must end in, 0 meaning it must return normally.
    const Case cases[] = {
        {"a file through a folder link", [] { remove_file("S_1/X.DBF"); }, ELOOP},
        {"a folder through a folder link", [] { remove_tree("S_1/X.DBF"); }, ELOOP},
        {"a rename into a folder link", [] { rename_replace("A.TXT", "S_1/A.TXT"); }, ELOOP},
        {"a rename out of a folder link", [] { rename_replace("S_1/X.DBF", "B.TXT"); }, ELOOP},
        {"a second name in a folder link", [] { link_no_replace("A.TXT", "S_1/A.TXT"); }, ELOOP},
        {"a link at the name removed itself", [] { EXPECT_TRUE(remove_file("link.txt")); }, 0},
        {"a folder with links in it removed whole", [] { remove_tree("stare"); }, 0},
        {"a second name taken in another case", [] { EXPECT_FALSE(link_no_replace("A.TXT", "a.txt")); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reaching here means no throw, which is right only for cases expecting no error.
            EXPECT_EQ(c.error, 0);
        } catch (const SysError& e) {
            EXPECT_EQ(e.error_number(), c.error) << e.what();
        }
    }
    std::error_code ec;
    // The error_code form returns false for a missing name and leaves the code clear.
    EXPECT_FALSE(remove_file("BRAK.TXT", ec));
    EXPECT_FALSE(ec);
    // A link on the way is reported through the code instead of an exception.
    remove_file("S_1/X.DBF", ec);
    EXPECT_EQ(ec.value(), ELOOP);
    std::filesystem::current_path(previous);

    EXPECT_FALSE(std::filesystem::exists(dir / "STARE"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "LINK.TXT"));
    EXPECT_EQ(read_file(dir / "A.TXT"), "a");
    EXPECT_EQ(read_file(elsewhere / "OFIARA.TXT"), "victim");
    EXPECT_EQ(read_file(elsewhere / "KAT" / "X.DBF"), "victim");
    // KAT outside the tree still holds exactly its one file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere / "KAT"), {}), 1);
}
