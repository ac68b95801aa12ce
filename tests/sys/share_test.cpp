/*
 * Tests sys/share: open_file opens a file with an Access and a Share mode and reports Ok, Busy or
 * NotFound, and the tests also cover File's positional reads and writes, is_held and
 * erase_if_free. A Child running holder opens and closes the file in another process on command,
 * so share conflicts are checked across processes; other tests check two opens within this
 * process. Further cases cover creating a file, names found whatever their case, write opens
 * refused through symbolic links, DenyWrite giving a read-only descriptor, and an erase racing
 * with opens.
 */
#include "sys/share.h"

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "helpers.h"

using namespace torva::sys;
using torva::sys::testing::Child;
using torva::sys::testing::read_file;
using torva::sys::testing::TempDir;
using torva::sys::testing::write_file;

namespace {

// Names a mode in the traces of failing cases.
const char* name_of(Share s) {
    switch (s) {
        case Share::Exclusive: return "Exclusive";
        case Share::Shared: return "Shared";
        case Share::DenyWrite: return "DenyWrite";
    }
    return "?";
}

// A child that opens `path` with `share` on 'o' and closes it on 'c'.
// Answers 'y' for an open that succeeded, 'n' otherwise.
std::function<char(char)> holder(std::filesystem::path path, Share share) {
    // The File lives in a shared_ptr, so every copy of the lambda uses the same one and the file
    // stays open from 'o' until 'c'. Opens always ask for read and write.
    auto held = std::make_shared<File>();
    return [=](char command) -> char {
        if (command == 'o') {
            OpenResult r = open_file(path, Access::ReadWrite, share);
            if (r.status != OpenStatus::Ok) return 'n';
            *held = std::move(r.file);
            return 'y';
        }
        if (command == 'c') held->close();
        // Any command other than 'o' answers 'y'.
        return 'y';
    };
}

}  // namespace

TEST(ShareOpen, ModesConflictAcrossProcesses) {
    struct Case {
        Share first, second;
        OpenStatus expected;
    };
    // Exclusive conflicts with every mode in either order; Shared and DenyWrite can each be opened
    // next to themselves and each other.
    const Case cases[] = {
        {Share::Exclusive, Share::Exclusive, OpenStatus::Busy},
        {Share::Exclusive, Share::Shared, OpenStatus::Busy},
        {Share::Exclusive, Share::DenyWrite, OpenStatus::Busy},
        {Share::Shared, Share::Exclusive, OpenStatus::Busy},
        {Share::Shared, Share::Shared, OpenStatus::Ok},
        {Share::Shared, Share::DenyWrite, OpenStatus::Ok},
        {Share::DenyWrite, Share::Exclusive, OpenStatus::Busy},
        {Share::DenyWrite, Share::Shared, OpenStatus::Ok},
        {Share::DenyWrite, Share::DenyWrite, OpenStatus::Ok},
    };
    TempDir dir;
    const auto path = dir / "TABELA.DBF";
    write_file(path, "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name_of(c.first)) + " held, then " + name_of(c.second));
        Child child(holder(path, c.first));
        ASSERT_EQ(child.ask('o'), 'y');
        OpenResult second = open_file(path, Access::ReadWrite, c.second);
        EXPECT_EQ(second.status, c.expected);
        // A refused open returns a file that is not open.
        EXPECT_EQ(second.file.is_open(), c.expected == OpenStatus::Ok);
        second.file.close();
        // Once the holder lets go, every mode opens.
        child.ask('c');
        EXPECT_EQ(open_file(path, Access::ReadWrite, c.second).status, OpenStatus::Ok);
    }
}

TEST(ShareOpen, TwoOpensInOneProcessConflictLikeTwoProcesses) {
    TempDir dir;
    const auto path = dir / "A.DBF";
    write_file(path, "x");
    OpenResult first = open_file(path, Access::ReadWrite, Share::Exclusive);
    ASSERT_EQ(first.status, OpenStatus::Ok);
    // Even a read-only Shared open is Busy against an Exclusive open in the same process.
    EXPECT_EQ(open_file(path, Access::Read, Share::Shared).status, OpenStatus::Busy);
    first.file.close();
    EXPECT_EQ(open_file(path, Access::Read, Share::Shared).status, OpenStatus::Ok);
}

TEST(ShareOpen, MissingFileAndCreate) {
    TempDir dir;
    const auto path = dir / "NOWY.VVV";
    // Without create a missing file gives NotFound and no file is made.
    EXPECT_EQ(open_file(path, Access::ReadWrite, Share::Exclusive).status, OpenStatus::NotFound);
    EXPECT_FALSE(std::filesystem::exists(path));

    OpenResult made = open_file(path, Access::ReadWrite, Share::Exclusive, true);
    ASSERT_EQ(made.status, OpenStatus::Ok);
    EXPECT_TRUE(std::filesystem::exists(path));
    made.file.write_at(0, "ADAM:N:  :");
    made.file.close();

    // Creating again keeps what is there.
    OpenResult again = open_file(path, Access::ReadWrite, Share::Shared, true);
    ASSERT_EQ(again.status, OpenStatus::Ok);
    EXPECT_EQ(again.file.read_at(0, 100), "ADAM:N:  :");

    // A missing directory is an error, not a missing file.
    EXPECT_THROW(open_file(dir / "BRAK" / "X.DBF", Access::ReadWrite, Share::Shared, true), SysError);
}

// A table or index of the shared tree opened to be written is never
// reached through a symbolic link planted under its name (dangling or not);
// reading through one still works.
TEST(ShareOpen, AWriteOpenRefusesASymbolicLinkNamingTheFile) {
    TempDir dir;
    write_file(dir / "CUDZY", "cudze dane");
    // MA.DBF links to an existing file, OB1.DBF to a name that does not exist.
    std::filesystem::create_symlink(dir / "CUDZY", dir / "MA.DBF");
    std::filesystem::create_symlink(dir / "NIGDZIE", dir / "OB1.DBF");
    for (const char* nazwa : {"MA.DBF", "OB1.DBF"})
        for (bool create : {false, true}) {
            SCOPED_TRACE(std::string(nazwa) + (create ? " create" : ""));
            try {
                open_file(dir / nazwa, Access::ReadWrite, Share::Shared, create);
                ADD_FAILURE() << "opened through the link";
            } catch (const SysError& e) {
                // Each write open fails with ELOOP and names the link in its message, with and
                // without create.
                EXPECT_EQ(e.error_number(), ELOOP);
                EXPECT_NE(std::string(e.what()).find(nazwa), std::string::npos) << e.what();
            }
        }
    // The dangling link's target is not created, and the linked file keeps its content.
    EXPECT_FALSE(std::filesystem::exists(dir / "NIGDZIE"));
    EXPECT_EQ(read_file(dir / "CUDZY"), "cudze dane");
    // A read open follows the link.
    OpenResult r = open_file(dir / "MA.DBF", Access::Read, Share::Shared);
    ASSERT_EQ(r.status, OpenStatus::Ok);
    EXPECT_EQ(r.file.read_at(0, 100), "cudze dane");
}

TEST(ShareOpen, NameIsFoundWhateverItsCase) {
    TempDir dir;
    std::filesystem::create_directory(dir / "SKLEP01");
    write_file(dir / "SKLEP01" / "KOLEKTOR.RUX", "abc");
    // The mixed-case name finds the existing file; path() gives the name as on disk, and create
    // does not make a second, lowercase file.
    OpenResult r = open_file(dir / "sklep01/kolektor.rux", Access::ReadWrite, Share::Shared, true);
    ASSERT_EQ(r.status, OpenStatus::Ok);
    EXPECT_EQ(r.file.path(), dir / "SKLEP01" / "KOLEKTOR.RUX");
    EXPECT_EQ(r.file.read_at(0, 10), "abc");
    EXPECT_FALSE(std::filesystem::exists(dir / "SKLEP01" / "kolektor.rux"));
    // The other case is the same file for the share modes as well.
    EXPECT_EQ(open_file(dir / "SKLEP01/Kolektor.Rux", Access::Read, Share::Exclusive).status, OpenStatus::Busy);
}

TEST(ShareOpen, DenyWriteGivesReadOnlyDescriptor) {
    TempDir dir;
    const auto path = dir / "_STACJA.VVV";
    write_file(path, "JAN:N:  :");
    OpenResult r = open_file(path, Access::ReadWrite, Share::DenyWrite);
    ASSERT_EQ(r.status, OpenStatus::Ok);
    EXPECT_EQ(r.file.read_at(0, 3), "JAN");
    // The descriptor is read-only, so a write throws and the file stays as it was.
    EXPECT_THROW(r.file.write_at(0, "X"), SysError);
    EXPECT_EQ(read_file(path), "JAN:N:  :");
}

TEST(FileIo, ReadWriteSizeTruncate) {
    TempDir dir;
    OpenResult r = open_file(dir / "D.DBF", Access::ReadWrite, Share::Exclusive, true);
    ASSERT_EQ(r.status, OpenStatus::Ok);
    File& f = r.file;
    f.write_at(0, "0123456789");
    // Writing at 20 when the size is 10 leaves bytes 10 to 19 as zeros; the size becomes 22.
    f.write_at(20, "xy");  // a hole reads back as zero bytes
    EXPECT_EQ(f.size(), 22u);
    // Bytes 8 to 11 are "89" followed by two zero bytes of the hole.
    EXPECT_EQ(f.read_at(8, 4), std::string("89\0\0", 4));
    // 100 bytes are asked for at 18, but only the 4 up to the end are returned.
    EXPECT_EQ(f.read_at(18, 100), std::string("\0\0xy", 4));  // short only at the end
    EXPECT_EQ(f.read_at(50, 5), "");
    f.truncate(5);
    f.sync();
    EXPECT_EQ(f.size(), 5u);
    EXPECT_EQ(read_file(dir / "D.DBF"), "01234");

    File moved = std::move(f);
    // The move leaves f closed and hands the open descriptor to moved.
    EXPECT_FALSE(f.is_open());
    EXPECT_TRUE(moved.is_open());
    moved.close();
    EXPECT_FALSE(moved.is_open());
    // Asking a closed file for its size throws.
    EXPECT_THROW(moved.size(), SysError);
}

TEST(SysErrorText, NamesTheFileAndTheCause) {
    TempDir dir;
    try {
        open_file(dir / "BRAK" / "X.DBF", Access::Read, Share::Shared, true);
        FAIL() << "no error";
    } catch (const SysError& e) {
        EXPECT_EQ(e.error_number(), ENOENT);
        EXPECT_NE(std::string(e.what()).find("BRAK/X.DBF"), std::string::npos) << e.what();
        // The message holds the path and the system's text for ENOENT.
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
    }
}

TEST(Held, TrueOnlyWhileAnotherHolderHasTheFile) {
    TempDir dir;
    const auto path = dir / "_KASA1.VVV";
    // A missing file and a file no one holds both report false.
    EXPECT_FALSE(is_held(path));  // missing
    write_file(path, "x");
    EXPECT_FALSE(is_held(path));  // stale

    for (Share mode : {Share::Exclusive, Share::Shared, Share::DenyWrite}) {
        SCOPED_TRACE(name_of(mode));
        Child child(holder(path, mode));
        ASSERT_EQ(child.ask('o'), 'y');
        EXPECT_TRUE(is_held(path));
        // The lowercase name finds the same held file.
        EXPECT_TRUE(is_held(dir / "_kasa1.vvv"));
        child.ask('c');  // closed by the holder
        EXPECT_FALSE(is_held(path));
        ASSERT_EQ(child.ask('o'), 'y');
        EXPECT_TRUE(is_held(path));
        // When the holding process ends, its hold goes away with it.
        child.finish();  // the holder ends without closing
        EXPECT_FALSE(is_held(path));
    }
    // The probe itself leaves nothing held.
    EXPECT_EQ(open_file(path, Access::ReadWrite, Share::Exclusive).status, OpenStatus::Ok);
}

TEST(EraseIfFree, RefusesWhileHeldAndErasesWhenFree) {
    TempDir dir;
    const auto path = dir / "BLOKUJ.ABC";
    // A missing file counts as erased.
    EXPECT_TRUE(erase_if_free(path));  // nothing there: nothing held
    write_file(path, "_KASA1");
    {
        Child child(holder(path, Share::DenyWrite));
        ASSERT_EQ(child.ask('o'), 'y');
        // Held under DenyWrite, the file is kept, whatever case the name is given in.
        EXPECT_FALSE(erase_if_free(path));
        EXPECT_FALSE(erase_if_free(dir / "blokuj.abc"));
        EXPECT_EQ(read_file(path), "_KASA1");
    }
    // The name with a trailing dot and other case still leads to BLOKUJ.ABC, which is now free and
    // erased.
    EXPECT_TRUE(erase_if_free(dir / "Blokuj.Abc."));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A holder that opens the file just before it is erased must not end up
// holding an orphan that others no longer see. The child keeps opening the
// marker while this process keeps erasing it; every open that succeeds must
// hold the file that the name leads to.
TEST(EraseIfFree, HolderRacingAnEraseNeverHoldsAnOrphan) {
    TempDir dir;
    const auto path = dir / "_RACE.VVV";
    write_file(path, "");
    // The child opens the marker 10000 times with create on; an open counts as an orphan when the
    // name is gone or leads to another inode than the open descriptor.
    Child child([path](char) -> char {
        int orphans = 0;
        for (int i = 0; i < 10000; ++i) {
            OpenResult r = open_file(path, Access::Read, Share::DenyWrite, true);
            if (r.status != OpenStatus::Ok) continue;
            struct stat by_fd, by_name;
            ::fstat(r.file.fd(), &by_fd);
            if (::stat(path.c_str(), &by_name) != 0 || by_name.st_ino != by_fd.st_ino) ++orphans;
        }
        return static_cast<char>(orphans > 0 ? 'n' : 'y');
    });
    std::atomic<char> answer{0};
    // The ask runs on another thread so that this thread can keep erasing until the child answers.
    std::thread asker([&] { answer = child.ask('r'); });
    while (answer == 0) erase_if_free(path);
    asker.join();
    EXPECT_EQ(answer, 'y');
}
