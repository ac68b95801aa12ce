#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "sys/range_lock.h"
#include "tests/xbase/cdx_test_util.h"
#include "xbase/cdx_file.h"
#include "xbase/cdx_format.h"
#include "xbase/index_key.h"

namespace torva::xbase {
namespace {

std::string key(int n) { return encode_char_key("K" + std::to_string(n), 12); }

// Two opens of one file: the reader has the tree cached and must see what
// the writer added after the writer's unlock.
TEST(CdxShared, ReaderSeesWritersChangeThroughTheCounter) {
    testing_util::ScratchDir dir;
    const std::string path = dir.file("S.CDX");
    {
        auto f = CdxFile::create(path);
        CdxTag& t = f->add_tag({"K", "K", "", KeyType::Character, 12, false, false});
        for (int i = 0; i < 3000; ++i) t.insert(key(i), static_cast<std::uint32_t>(i + 1));
    }
    auto reader = CdxFile::open(path);
    auto writer = CdxFile::open(path);
    CdxTag& rt = reader->tag("K");
    CdxTag& wt = writer->tag("K");
    CdxCursor rc(rt);
    ASSERT_TRUE(rc.seek(key(1500)));
    EXPECT_EQ(rt.count(), 3000u);
    EXPECT_FALSE(CdxCursor(rt).seek(key(5000)));

    ASSERT_TRUE(wt.insert(key(5000), 5001));
    ASSERT_TRUE(wt.remove(key(1501), 1502));
    EXPECT_TRUE(CdxCursor(rt).seek(key(5000)));
    EXPECT_EQ(rt.count(), 3000u);
    // The reader's cursor moves past the removed entry.
    ASSERT_TRUE(rc.next());
    EXPECT_EQ(rc.key(), key(1502));

    // A tag added by the writer shows in the reader's list.
    writer->add_tag({"NEW", "X", "X > 1", KeyType::Numeric, 8, false, false});
    auto tags = reader->tags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[1].name, "NEW");
    EXPECT_EQ(tags[1].for_expr, "X > 1");
    // Dropped by the writer: the reader's handle refuses to work.
    writer->drop_tag("K");
    EXPECT_EQ(reader->tags().size(), 1u);
    EXPECT_THROW(rt.count(), CdxError);
    EXPECT_THROW(rc.next(), CdxError);
    // No operation leaves the index lock held.
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(sys::range_is_locked_by_other(fd, cdx::kIndexLockOffset, cdx::kIndexLockLength,
                                               sys::LockKind::Exclusive));
    ::close(fd);
}

// What a shared writer commits is in the file for anyone who reads it with
// plain reads (another engine) as soon as the operation returns: a byte copy
// taken then holds every key, and the change counter moved once per commit.
TEST(CdxShared, CommitsAreInTheFileForPlainReaders) {
    testing_util::ScratchDir dir;
    const std::string path = dir.file("C.CDX");
    {
        auto f = CdxFile::create(path);
        CdxTag& t = f->add_tag({"K", "K", "", KeyType::Character, 12, false, false});
        for (int i = 0; i < 2000; ++i) t.insert(key(i), static_cast<std::uint32_t>(i + 1));
    }
    auto counter = [&] {
        std::ifstream in(path, std::ios::binary);
        unsigned char b[12] = {};
        in.read(reinterpret_cast<char*>(b), sizeof b);
        return (std::uint32_t{b[8]} << 24) | (b[9] << 16) | (b[10] << 8) | b[11];
    };
    auto f = CdxFile::open(path);
    CdxTag& t = f->tag("K");
    const std::uint32_t before = counter();
    // Changes to pages already in the file and to new ones (splits).
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(t.insert(key(5000 + i), static_cast<std::uint32_t>(3000 + i)));
    ASSERT_TRUE(t.remove(key(7), 8));
    EXPECT_EQ(counter(), before + 301);
    const std::string copy = dir.file("COPY.CDX");
    {
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    auto c = CdxFile::open(copy);
    CdxTag& ct = c->tag("K");
    EXPECT_NO_THROW(ct.verify());
    EXPECT_EQ(ct.count(), 2299u);
    EXPECT_TRUE(CdxCursor(ct).seek(key(5299)));
    EXPECT_FALSE(CdxCursor(ct).go_to(key(7), 8));
}

// A separate process adds keys one by one while this one reads: every walk
// sees a whole, ordered tree whose size never shrinks, and the last key shows
// up once the writer is done.
TEST(CdxShared, ConcurrentWriterProcessAndReader) {
    testing_util::ScratchDir dir;
    const std::string path = dir.file("P.CDX");
    {
        auto f = CdxFile::create(path);
        f->add_tag({"K", "K", "", KeyType::Character, 12, false, false});
    }
    constexpr int kKeys = 1500;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        try {
            auto f = CdxFile::open(path);
            CdxTag& t = f->tag("K");
            char c = 'r';
            if (write(ready[1], &c, 1) != 1) status = 2;
            for (int i = 0; i < kKeys; ++i)
                if (!t.insert(key(kKeys - i), static_cast<std::uint32_t>(i + 1))) status = 3;
        } catch (...) {
            status = 1;
        }
        _exit(status);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    auto f = CdxFile::open(path);
    CdxTag& t = f->tag("K");
    std::uint64_t seen = 0;
    int rounds = 0;
    while (seen < kKeys) {
        CdxCursor cur(t);
        std::uint64_t n = 0;
        std::string prev;
        for (bool ok = cur.first(); ok; ok = cur.next()) {
            ASSERT_LE(prev, cur.key());
            prev = cur.key();
            ++n;
        }
        // A walk spans several lock periods, so it may see more than count()
        // did before, never fewer keys than an earlier walk.
        ASSERT_GE(n, seen);
        seen = n;
        ASSERT_NO_THROW(t.verify());
        ++rounds;
        int status;
        if (seen < kKeys && waitpid(child, &status, WNOHANG) == child) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(t.count(), static_cast<std::uint64_t>(kKeys));
            return;
        }
    }
    int status;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(t.count(), static_cast<std::uint64_t>(kKeys));
    EXPECT_TRUE(CdxCursor(t).seek(key(1)));
    EXPECT_GT(rounds, 0);
}

}  // namespace
}  // namespace torva::xbase
