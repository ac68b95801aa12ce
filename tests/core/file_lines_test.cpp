/*
 * Tests line-oriented text files on PlikTekstowy: lines are written with CR LF between them, read
 * forward in fixed-size chunks and read backward from the end. Erase and rename are also checked,
 * with files others hold open through sys::open_file. The read and write helpers come from the
 * temporary-directory fixture.
 */
#include "core/file_lines.h"
#include "sys/share.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace torva::core {
namespace {

using FileLines = testing::TempDirTest;

// chunk is the read size. A small one makes lines and CR LF pairs span several reads.
std::vector<std::string> read_all(const char* name, std::size_t chunk = 512) {
    auto f = PlikTekstowy::otworz(name);
    std::vector<std::string> lines;
    while (!F_EOF(f)) lines.push_back(F_READLN(f, chunk));
    return lines;
}

TEST_F(FileLines, LinesRoundTripWithCrLfBetweenAndNoneAfter) {
    // The last case has a 1500-byte line, longer than one 512-byte read, and a line ending in a
    // bare CR, which must stay part of its line.
    const std::vector<std::vector<std::string>> cases = {
        {"a", "b", "c"},
        {"", "abc"},               // an empty first line
        {"abc", "", "", "d"},      // empty lines inside
        {"x", ""},                 // an empty last line
        {std::string(1500, 'L'), "short", std::string(511, 'M') + "\r"},  // longer than one read
    };
    for (const auto& lines : cases) {
        {
            auto f = PlikTekstowy::utworz("t.txt");
            for (auto& l : lines) ASSERT_GE(F_WRITELN(f, l), 0);
        }
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r\n" : "") + lines[i];
        EXPECT_EQ(read("t.txt"), joined);
        // A trailing CR LF with nothing after it reads as the end, so such cases check only the
        // written bytes.
        if (joined.empty() || lines.back().empty()) continue;  // a trailing empty line reads as the end
        EXPECT_EQ(read_all("t.txt"), lines);
        EXPECT_EQ(read_all("t.txt", 7), lines);
    }
}

TEST_F(FileLines, AppendingToAnExistingFileSeparatesTheLines) {
    write("t.txt", "first");
    {
        auto f = PlikTekstowy::otworz("t.txt", PlikTekstowy::Tryb::OdczytZapis);
        f.koniec();
        // 8 is the CR LF placed before the line, because the file was not empty, plus six letters.
        EXPECT_EQ(F_WRITELN(f, "second"), 8);
    }
    EXPECT_EQ(read("t.txt"), "first\r\nsecond");
}

TEST_F(FileLines, ReadlnWithoutFinalCrLfAndAtTheEnd) {
    write("t.txt", "one\r\ntwo");
    auto f = PlikTekstowy::otworz("t.txt");
    EXPECT_EQ(F_READLN(f), "one");
    // 5 is "one" plus its CR LF.
    EXPECT_EQ(f.pozycja(), 5);
    EXPECT_FALSE(F_EOF(f));
    EXPECT_EQ(F_READLN(f), "two");
    EXPECT_TRUE(F_EOF(f));
    // Reading past the end gives an empty line.
    EXPECT_EQ(F_READLN(f), "");
    // A CR LF split over two reads is still one separator.
    write("u.txt", "abc\r\ndef");
    auto g = PlikTekstowy::otworz("u.txt");
    // With 4-byte reads, the CR ends the first read and the LF starts the next.
    EXPECT_EQ(F_READLN(g, 4), "abc");
    EXPECT_EQ(F_READLN(g, 4), "def");
}

TEST_F(FileLines, ReadingBackwardsFromTheEnd) {
    // With or without a final CR LF, reading backward yields "three" first and leaves the position
    // at the start of each line read. Once at 0, it yields empty.
    for (const char* content : {"one\r\ntwo\r\nthree", "one\r\ntwo\r\nthree\r\n"}) {
        write("t.txt", content);
        auto f = PlikTekstowy::otworz("t.txt");
        f.koniec();
        EXPECT_EQ(F_OD_EOF(f, 3), "three") << content;
        EXPECT_EQ(F_OD_EOF(f, 3), "two");
        EXPECT_EQ(f.pozycja(), 5);
        EXPECT_EQ(F_OD_EOF(f, 3), "one");
        EXPECT_EQ(f.pozycja(), 0);
        EXPECT_EQ(F_OD_EOF(f), "");
    }
}

// Erasing a missing file reports 0. While another handle denies writing, the file is not free for
// exclusive use and erase fails with -1.
TEST_F(FileLines, EraseRespectsHeldFiles) {
    EXPECT_EQ(FERASE_("missing.txt"), 0);
    write("a.txt", "x");
    {
        auto held = sys::open_file("a.txt", sys::Access::Read, sys::Share::DenyWrite);
        ASSERT_EQ(held.status, sys::OpenStatus::Ok);
        EXPECT_FALSE(wolny_na_wylacznosc("a.txt"));
        EXPECT_EQ(FERASE_("a.txt"), -1);
        EXPECT_TRUE(std::filesystem::exists("a.txt"));
    }
    EXPECT_TRUE(wolny_na_wylacznosc("A.TXT"));
    EXPECT_EQ(FERASE_("A.TXT"), 0);  // names are found without regard to case
    EXPECT_FALSE(std::filesystem::exists("a.txt"));
}

// A held target makes the rename fail with -1 and leaves both files as they were. Once the target
// is released, the rename replaces it. A missing source fails and leaves the target intact.
TEST_F(FileLines, RenameReplacesTheTargetInOneStepAndLeavesAHeldOne) {
    write("old.txt", "new content");
    write("target.txt", "old content");
    {
        auto held = sys::open_file("target.txt", sys::Access::Read, sys::Share::Shared);
        ASSERT_EQ(held.status, sys::OpenStatus::Ok);
        EXPECT_EQ(FRENAME_("old.txt", "target.txt"), -1);
        EXPECT_EQ(read("target.txt"), "old content");
        EXPECT_EQ(read("old.txt"), "new content");
    }
    EXPECT_EQ(FRENAME_("old.txt", "target.txt"), 0);
    EXPECT_EQ(read("target.txt"), "new content");
    EXPECT_FALSE(std::filesystem::exists("old.txt"));
    // A failed rename leaves the target whole.
    EXPECT_EQ(FRENAME_("nothing.txt", "target.txt"), -1);
    EXPECT_EQ(read("target.txt"), "new content");
}

}  // namespace
}  // namespace torva::core
