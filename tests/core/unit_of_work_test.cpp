// The unit of work: a process killed anywhere inside a unit leaves its
// tables, once the journal is recovered, byte for byte as they were before
// the unit; a unit that ended keeps everything; a living unit's journal is
// left alone; a finisher does a dead unit again from its data.
#include "core/unit_of_work.h"

#include "sys/fault.h"
#include "sys/files.h"
#include "tests/core/temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace torva::core {
namespace {

using xbase::Table;

// The file's bytes; of an index, without its count of the processes that
// have it open (a killed writer's count stays, as the engine expects).
std::string bajty(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::string b(std::istreambuf_iterator<char>(f), {});
    if (p.extension() == ".CDX" && b.size() >= 484) b.replace(480, 4, 4, '\0');
    return b;
}

class UnitOfWork : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::filesystem::create_directories("S_1");
        auto t = Table::create("S_1/OB.DBF", {{"KOD", 'C', 6, 0}, {"ILOSC", 'N', 10, 3}}).table;
        t->create_tag("KOD", "KOD");
        for (int i = 1; i <= 300; ++i) {
            t->append_blank();
            t->set_text(0, std::to_string(100000 + i));
            t->set_scaled(1, i * 1000);
        }
        t->close();
        write("S_1/ZNACZNIK", "linia 7\r\n");
        dbf_ = bajty("S_1/OB.DBF");
        cdx_ = bajty("S_1/OB.CDX");
    }
    void TearDown() override {
        sys::set_fault_hook(nullptr);
        ustaw_dokonczenie("PROBA", {});
        TempDirTest::TearDown();
    }
    // The unit: every record's quantity raised, 200 rows appended with new
    // keys, the marker rewritten; `punkt` is called between the writes.
    static void jednostka(const std::function<void(int)>& punkt, bool koniec = true) {
        auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
        ASSERT_EQ(t->lock_file(), xbase::LockStatus::Ok);
        auto j = Jednostka::zacznij("S_1", "PROBA", "dane jednostki");
        j->obejmij(*t);
        j->obejmij_plik("S_1/ZNACZNIK");
        punkt(0);
        for (std::uint32_t r = 1; r <= 300; ++r) {
            t->go(r);
            t->set_scaled(1, t->scaled(1) + 500);
            if (r % 100 == 0) {
                t->commit();
                punkt(static_cast<int>(r));
            }
        }
        for (int i = 0; i < 200; ++i) {
            t->append_blank();
            t->set_text(0, std::to_string(200000 + i));
            t->set_scaled(1, 1000);
            if (i % 50 == 49) {
                t->commit();
                punkt(1000 + i);
            }
        }
        std::ofstream("S_1/ZNACZNIK", std::ios::binary | std::ios::trunc) << "linia 9\r\n";
        punkt(2000);
        t->unlock_all();
        punkt(3000);
        if (koniec) j->zakoncz();
        t->close();
        j.reset();
    }
    std::string dbf_, cdx_;
};

// A child killed (SIGKILL) at each point between the unit's writes; the
// recovery then gives back every byte and the marker.
TEST_F(UnitOfWork, AKilledUnitIsUndoneByteForByte) {
    for (int zabij : {0, 100, 200, 300, 1049, 1199, 2000, 3000}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            jednostka([&](int p) {
                if (p == zabij) ::kill(::getpid(), SIGKILL);
            });
            ::_exit(0);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFSIGNALED(st)) << zabij;
        const auto odzyskane = odzyskaj_jednostki("S_1");
        ASSERT_EQ(odzyskane.size(), 1u) << zabij;
        EXPECT_EQ(odzyskane[0].nazwa, "PROBA");
        EXPECT_FALSE(odzyskane[0].dokonczona);
        EXPECT_TRUE(bajty("S_1/OB.DBF") == dbf_) << zabij;
        EXPECT_TRUE(bajty("S_1/OB.CDX") == cdx_) << zabij;
        EXPECT_EQ(bajty("S_1/ZNACZNIK"), "linia 7\r\n") << zabij;
        EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty()) << zabij;
        // The table opens and its order finds every key, none of the unit's.
        auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
        ASSERT_TRUE(t->set_order("KOD"));
        EXPECT_EQ(t->record_count(), 300u);
        EXPECT_TRUE(t->seek("100300"));
        EXPECT_FALSE(t->seek("200000"));
    }
}

TEST_F(UnitOfWork, AnEndedUnitKeepsItsWritesAndLeavesNoJournal) {
    jednostka([](int) {});
    EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty());
    EXPECT_TRUE(odzyskaj_jednostki("S_1").empty());
    auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
    ASSERT_TRUE(t->set_order("KOD"));
    EXPECT_EQ(t->record_count(), 500u);
    ASSERT_TRUE(t->seek("100001"));
    EXPECT_EQ(t->scaled(1), 1500);
    EXPECT_TRUE(t->seek("200199"));
    EXPECT_EQ(bajty("S_1/ZNACZNIK"), "linia 9\r\n");
}

// A unit given up in its own process (an error on the way) is undone when
// its object goes; its tables are closed first.
TEST_F(UnitOfWork, AUnitNotEndedIsUndoneWhenItGoes) {
    jednostka([](int) {}, false);
    EXPECT_TRUE(bajty("S_1/OB.DBF") == dbf_);
    EXPECT_TRUE(bajty("S_1/OB.CDX") == cdx_);
    EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty());
}

// While the owner lives its journal is not touched; once it is gone the
// finisher does the unit again with the unit's own data.
TEST_F(UnitOfWork, ALivingUnitIsLeftAloneAndADeadOneFinished) {
    int rura[2], dalej[2];
    ASSERT_EQ(::pipe(rura), 0);
    ASSERT_EQ(::pipe(dalej), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        jednostka([&](int p) {
            if (p != 200) return;
            (void)!::write(rura[1], "T", 1);
            char c;
            (void)!::read(dalej[0], &c, 1);
            ::kill(::getpid(), SIGKILL);
        });
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(rura[0], &c, 1), 1);
    EXPECT_TRUE(odzyskaj_jednostki("S_1").empty());
    EXPECT_EQ(sys::list_files("S_1", "*.JRN").size(), 1u);
    (void)!::write(dalej[1], "k", 1);
    ::waitpid(pid, nullptr, 0);

    std::string dane;
    ustaw_dokonczenie("PROBA", [&](const std::filesystem::path& katalog, const std::string& d) {
        dane = d;
        EXPECT_TRUE(bajty(katalog / "OB.DBF") == dbf_);  // undone before it is done again
    });
    const auto odzyskane = odzyskaj_jednostki("S_1");
    ASSERT_EQ(odzyskane.size(), 1u);
    EXPECT_TRUE(odzyskane[0].dokonczona);
    EXPECT_EQ(dane, "dane jednostki");
}

// A covered table closed inside the unit gives its descriptors back; another
// table opened then (the same descriptor numbers) is not the covered one: its
// writes stay, and the undo gives the covered table its own bytes.
TEST_F(UnitOfWork, ADescriptorClosedAndOpenedAgainIsKnownByItsNewFile) {
    {
        auto inny = Table::create("S_1/INNY.DBF", {{"KOD", 'C', 6, 0}, {"ILOSC", 'N', 10, 3}}).table;
        inny->create_tag("KOD", "KOD");
        for (int i = 1; i <= 300; ++i) {
            inny->append_blank();
            inny->set_text(0, std::to_string(300000 + i));
        }
    }
    auto j = Jednostka::zacznij("S_1", "PROBA");
    {
        auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
        ASSERT_EQ(t->lock_file(), xbase::LockStatus::Ok);
        j->obejmij(*t);
        for (std::uint32_t r = 1; r <= 300; r += 7) {
            t->go(r);
            t->set_text(0, std::to_string(400000 + r));
        }
        t->commit();
    }
    const std::string inny_przed = bajty("S_1/INNY.DBF");
    {
        auto inny = Table::open("S_1/INNY.DBF", {.shared = false}).table;
        for (std::uint32_t r = 1; r <= 300; r += 3) {
            inny->go(r);
            inny->set_text(0, std::to_string(500000 + r));
        }
    }
    const std::string inny_po = bajty("S_1/INNY.DBF");
    ASSERT_NE(inny_po, inny_przed);
    j->cofnij();
    EXPECT_TRUE(bajty("S_1/OB.DBF") == dbf_);
    EXPECT_TRUE(bajty("S_1/OB.CDX") == cdx_);
    EXPECT_TRUE(bajty("S_1/INNY.DBF") == inny_po);
}

TEST_F(UnitOfWork, OnlyATableHeldWholeIsCovered) {
    auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
    auto j = Jednostka::zacznij("S_1", "PROBA");
    EXPECT_THROW(j->obejmij(*t), std::logic_error);
    EXPECT_THROW(Jednostka::zacznij("S_1", "DRUGA"), std::logic_error);
    j->zakoncz();
}

}  // namespace
}  // namespace torva::core
