// A walk over an index under one read lock (Table::ReadBatch): the same rows
// as without it, a record changed before it written with its keys first,
// writers of other descriptors kept out only while it lives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sys/range_lock.h"
#include "tests/xbase/temp_dir.h"
#include "xbase/lock_scheme.h"
#include "xbase/table.h"

namespace torva::xbase {
namespace {

using testing::TempDir;

std::vector<std::string> walk(Table& t, const std::string& from, const std::string& upto) {
    std::vector<std::string> codes;
    for (t.seek(from, true); !t.eof() && t.text(0) <= upto; t.skip()) codes.push_back(t.text(0));
    return codes;
}

// Whether another descriptor of the index could take the writers' lock now.
bool writer_could_lock(const std::filesystem::path& cdx) {
    const int fd = ::open(cdx.c_str(), O_RDWR);
    EXPECT_GE(fd, 0);
    const LockRange r = lock_range_of_index(lock_scheme(), true);
    const bool ok = sys::try_lock_range(fd, r.offset, r.length, sys::LockKind::Exclusive);
    ::close(fd);  // also lets go of what it took
    return ok;
}

TEST(TableReadBatch, SameRowsOneLockAndAPendingRecordWrittenFirst) {
    TempDir dir;
    {
        auto t = Table::create(dir / "T.DBF", {{"CODE", 'C', 6, 0}}).table;
        t->create_tag("CODE", "CODE");
        for (int i = 0; i < 300; ++i) {
            t->append_blank();
            t->set_text(0, "K" + std::to_string(1000 + i * 3));
        }
        t->close();
    }
    auto t = Table::open(dir / "T.DBF", {}).table;
    ASSERT_TRUE(t->set_order("CODE"));
    const auto plain = walk(*t, "K1100", "K1200");
    ASSERT_EQ(plain.size(), 33u);  // K1102 to K1198
    // A record changed and not yet written: its new key is in the walk.
    ASSERT_TRUE(t->seek(std::string("K1000"), false, true));
    ASSERT_EQ(t->lock_record(), LockStatus::Ok);
    t->set_text(0, "K1101");
    std::vector<std::string> batched;
    {
        const Table::ReadBatch batch(*t);
        EXPECT_FALSE(writer_could_lock(dir / "T.CDX")) << "held for the whole walk";
        batched = walk(*t, "K1100", "K1200");
        EXPECT_FALSE(writer_could_lock(dir / "T.CDX"));
    }
    EXPECT_TRUE(writer_could_lock(dir / "T.CDX")) << "let go with the batch";
    t->unlock_all();
    auto expected = plain;
    expected.insert(expected.begin(), "K1101 ");
    EXPECT_EQ(batched, expected);
    // Another descriptor's append afterwards is seen by the next seek.
    auto other = Table::open(dir / "T.DBF", {}).table;
    ASSERT_EQ(other->append_blank(), LockStatus::Ok);
    other->set_text(0, "K1102");
    other->commit();
    other->unlock_all();
    EXPECT_TRUE(t->seek(std::string("K1102"), false, true));
}

}  // namespace
}  // namespace torva::xbase
