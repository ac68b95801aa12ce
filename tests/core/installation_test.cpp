/*
 * Tests the installation file INSTALACJA.TXT. wczytaj_instalacje loads the firm and shops into the
 * run state, while czytaj_instalacje and zapisz_instalacje read and write the file as a
 * DaneInstalacji value. sciezka_dysku maps drive paths through rs().DYSKI. Each test first writes
 * the file into the temporary folder of TempDirTest, so the readers see only that file. A bad file
 * must throw BladInstalacji naming its line, a write killed before its rename must leave the old
 * file, and text must come back in Mazovia whether the file was saved as UTF-8 or as Mazovia.
 */
#include "core/installation.h"
#include "core/notices.h"
#include "sys/mazovia.h"
#include "temp_dir.h"

#include "sys/fault.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace torva::core {
namespace {

using namespace text::literals;
using Installation = testing::TempDirTest;

TEST_F(Installation, ReadsFirmAndShopsInListOrder) {
    write("INSTALACJA.TXT", std::string("# chain\r\nFIRMA: Sieć Sklepów \"Żak\"\r\n\r\n"_mz) +
                                "SKLEP:12:Centrum:Radom:\r\nSKLEP:3:Rynek:Opole:K\r\nSKLEP: 5 :Hurt::KI\n");
    wczytaj_instalacje();
    EXPECT_EQ(rs().FIRMA, std::string("Sieć Sklepów \"Żak\""_mz));
    ASSERT_EQ(rs().LISTA_SKLEPOW.size(), 3u);
    const auto& s = rs().LISTA_SKLEPOW;
    EXPECT_EQ(s[0].numer, 12);
    EXPECT_EQ(s[0].nazwa, "Centrum");
    EXPECT_EQ(s[0].miasto, "Radom");
    EXPECT_TRUE(s[0].aktywny);
    EXPECT_FALSE(s[0].skomputeryzowany || s[0].inny);
    EXPECT_EQ(s[1].numer, 3);
    EXPECT_TRUE(s[1].skomputeryzowany);
    EXPECT_EQ(s[2].numer, 5);
    EXPECT_TRUE(s[2].skomputeryzowany && s[2].inny);
}

TEST_F(Installation, WrittenDataReadsBack) {
    DaneInstalacji d{std::string("Firma Łąka"_mz),
                     {{1, "A", true, "", true, "X", false}, {2, "B", true, "", false, "", true}},
                     {{'C', "/srv/c"}}};
    zapisz_instalacje(d);
    DaneInstalacji back = czytaj_instalacje();
    EXPECT_EQ(back.dyski, d.dyski);
    EXPECT_EQ(back.firma, d.firma);
    ASSERT_EQ(back.sklepy.size(), 2u);
    EXPECT_EQ(back.sklepy[1].numer, 2);
    EXPECT_TRUE(back.sklepy[0].skomputeryzowany);
    EXPECT_TRUE(back.sklepy[1].inny);
    // A colon is the field separator, so a name holding one would split into more fields on
    // reading; the write refuses it rather than leave a file that reads back differently.
    d.sklepy[0].nazwa = "A:B";
    EXPECT_THROW(zapisz_instalacje(d), BladInstalacji);
}

TEST_F(Installation, FaultsNameTheLine) {
    // Each bad content is paired with the ":line:" the message must hold: a shop number that is
    // not numeric, repeated or zero, an unknown letter Q, a sixth field, a second FIRMA line, or
    // an unknown key.
    struct C { const char* content; const char* where; } cases[] = {
        {"FIRMA:X\nSKLEP:x:A::\n", ":2:"},
        {"FIRMA:X\nSKLEP:1:A::\nSKLEP:1:B::\n", ":3:"},
        {"FIRMA:X\nSKLEP:1:A::Q\n", ":2:"},
        {"FIRMA:X\nSKLEP:1:A:B:K:extra\n", ":2:"},
        {"FIRMA:X\nFIRMA:Y\n", ":2:"},
        {"NAZWA:X\n", ":1:"},
        {"FIRMA:X\nSKLEP:0:A::\n", ":2:"},
    };
    for (auto& c : cases) {
        write("INSTALACJA.TXT", c.content);
        try {
            czytaj_instalacje();
            ADD_FAILURE() << "accepted: " << c.content;
        } catch (const BladInstalacji& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
    // With no file at all the read throws too, rather than giving empty data.
    std::filesystem::remove("INSTALACJA.TXT");
    EXPECT_THROW(czytaj_instalacje(), BladInstalacji);
}

TEST_F(Installation, AKillBetweenWriteAndRenameLeavesTheOldFile) {
    write("INSTALACJA.TXT", "FIRMA:Stara\r\nSKLEP:1:A:B:\r\n");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The hook is set only in the child, so the parent's later read is unaffected; SIGKILL
        // ends the child with no cleanup between the write of the new bytes and the rename.
        sys::set_fault_hook([](std::string_view point, const std::filesystem::path&) {
            if (point == "write_whole:before_rename") ::raise(SIGKILL);
        });
        zapisz_instalacje({"Nowa", {}, {}});
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Had the child ended normally, the rename would have replaced the file and the checks below
    // would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child got to the rename";
    DaneInstalacji d = czytaj_instalacje();
    EXPECT_EQ(d.firma, "Stara");
    EXPECT_EQ(d.sklepy.size(), 1u);
}

TEST_F(Installation, AFileSavedAsUtf8IsReadAsUtf8) {
    // No case carries any mark of its encoding except the byte-order mark. The last case holds a
    // single Mazovia letter among ASCII, which does not form valid UTF-8, so it must stay Mazovia.
    struct C { const char* name; std::string content; std::string firm; } cases[] = {
        {"UTF-8", "FIRMA:Sieć Sklepów Łąka\nSKLEP:1:Żabka:Łódź:\n", std::string("Sieć Sklepów Łąka"_mz)},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "FIRMA:Żak\r\nSKLEP:1:A:B:\r\n", std::string("Żak"_mz)},
        {"Mazovia stays Mazovia", std::string("FIRMA:Sieć Łąka\r\nSKLEP:1:Żabka:Łódź:\r\n"_mz),
         std::string("Sieć Łąka"_mz)},
        {"plain ASCII", "FIRMA:Firma\nSKLEP:1:A:B:\n", "Firma"},
        // A lone Mazovia letter between ASCII that happens to form no UTF-8: Mazovia.
        {"Mazovia \"ó\" before ASCII", std::string("FIRMA:Zó\nSKLEP:1:A:B:\n"_mz), std::string("Zó"_mz)},
    };
    for (const auto& c : cases) {
        write("INSTALACJA.TXT", c.content);
        DaneInstalacji d = czytaj_instalacje();
        EXPECT_EQ(d.firma, c.firm) << c.name;
        ASSERT_EQ(d.sklepy.size(), 1u) << c.name;
    }
    // Mazovia that happens to form UTF-8 ("─ç": C4 87 is "ć" in UTF-8) is
    // written so that it reads back the same.
    const std::string ramka("─ç X"_mz);
    // The write must not leave bytes the reader would take for UTF-8, both for the firm and for a
    // shop name.
    zapisz_instalacje({ramka, {{1, ramka, true, "", false, "X", false}}, {}});
    EXPECT_EQ(czytaj_instalacje().firma, ramka);
    EXPECT_EQ(czytaj_instalacje().sklepy[0].nazwa, ramka);
    // The firm is plain ASCII here, and the letters of the shop line are still decoded into
    // Mazovia.
    write("INSTALACJA.TXT", "FIRMA:X\nSKLEP:1:Żabka:Łódź:\n");
    DaneInstalacji d = czytaj_instalacje();
    EXPECT_EQ(d.sklepy[0].nazwa, std::string("Żabka"_mz));
    EXPECT_EQ(d.sklepy[0].miasto, std::string("Łódź"_mz));
}

TEST_F(Installation, APathThatClimbsOutOfItsDriveIsRefused) {
    // Drive letters map to folders. A path that stays inside its drive keeps its ".." parts as
    // written, and a path without a drive stays relative.
    rs().DYSKI = {{'C', "/srv/c"}, {'D', "/srv/d"}};
    struct C { const char* path; std::optional<std::string> result; } cases[] = {
        {"C:\\FONTY\\START.EXE", "/srv/c/FONTY/START.EXE"},
        {"C:\\KARTA\\..\\KADRY", "/srv/c/KARTA/../KADRY"},
        {"\\A\\B\\..\\..\\C", "/srv/c/A/B/../../C"},
        {"KARTA\\.\\X", "KARTA/./X"},
        {"C:\\..\\..\\..\\etc\\cron.d", std::nullopt},
        {"C:\\KARTA\\..\\..\\etc", std::nullopt},
        {"\\..\\etc", std::nullopt},
        {"d:..", std::nullopt},
        {"C:/A/../../B", std::nullopt},
        {"..\\INNE", std::nullopt},  // without a drive: out of the tree's root
        {"E:\\X", std::nullopt},     // a drive without a directory
    };
    std::vector<std::vector<std::string>> shown;
    // Messages are caught instead of shown; with no field named, the lookups must show nothing
    // even when they refuse.
    ustaw_komunikaty([&](const std::vector<std::string>& l) { shown.push_back(l); });
    for (const auto& c : cases) {
        auto p = sciezka_dysku(c.path);
        EXPECT_EQ(p ? std::optional<std::string>(p->string()) : std::nullopt, c.result) << c.path;
    }
    EXPECT_TRUE(shown.empty()) << "no field named: nothing shown";
    // Given a field name, the path that climbs out is told once, with the field and the path. The
    // unknown drive E is refused without a message.
    EXPECT_FALSE(sciezka_dysku("C:\\..\\etc", "KADRY (POLSKA.DBF)"));
    EXPECT_FALSE(sciezka_dysku("E:\\X", "KADRY (POLSKA.DBF)"));
    ustaw_komunikaty({});
    ASSERT_EQ(shown.size(), 1u) << "only the path that climbs out is told";
    std::string all;
    for (const auto& l : shown[0]) all += l + "|";
    EXPECT_NE(all.find("KADRY (POLSKA.DBF)"), std::string::npos) << all;
    EXPECT_NE(all.find("C:\\..\\etc"), std::string::npos) << all;
}

}  // namespace
}  // namespace torva::core
