// The writers of the programs against a link planted under the file's name
// and against a full disk: one of each kind (a log appended, a shop file
// replaced, a request file for a register tool, a print file handed to the
// print queue). Each is refused or fails with a box naming the file, the
// link's target and the old file keep their bytes, and the program goes on.
#include <gtest/gtest.h>

#include <functional>

#include "console/keys.h"
#include "core/print_job.h"
#include "core/screen_kit.h"
#include "devices/goods_transfer.h"
#include "devices/tool_errors.h"
#include "devices_fixture.h"
#include "sys/fault.h"
#include "sys/files.h"

namespace torva::devices::testing {
namespace {

namespace fs = std::filesystem;

struct Writer {
    const char* kind;
    const char* file;                   // where it writes, under the tree's root
    std::function<void()> write;        // through the program's routine
    const char* written;                // a piece of what a good write leaves there
};

class TreeWrites : public DevicesTest {
protected:
    void SetUp() override {
        DevicesTest::SetUp();
        core::reset_druku();
        core::rs().DRUKARKA_PORT = "lp:BIURO";
        core::rs().DRUKARKA_TYP = 2;
        core::ustaw_uruchamianie([this](const std::vector<std::string>& argv, bool) {
            wydruki.push_back(argv);
            return 0;
        });
    }
    void TearDown() override {
        sys::set_fault_hook(nullptr);
        core::ustaw_uruchamianie({});
        core::reset_druku();
        DevicesTest::TearDown();
    }

    std::vector<Writer> writers() {
        return {
            {"log appended", "S_1/BLEDY/KOM_BL.TXT",
             [] { dopisz_komunikat("S_1/", "BRAK PAPIERU", "KASA", 12); }, "BRAK PAPIERU"},
            {"shop file replaced", "S_1/NA_SKLEP/PROMOCJA.POZ",
             [] { core::zapisz_plik("S_1/NA_SKLEP/PROMOCJA.POZ", "5900000000017:MLEKO:2.99:\r\n"); },
             "MLEKO"},
            {"request file of a register tool", "S_1/WEJSCIE.TXT",
             [] { plik_wejscia("S_1/", "WEJSCIE.TXT", 1, {"$00017"}); }, "$00017"},
            {"print file for the queue", "_TEST1.LPR",
             [this] {
                 session_->console().set_last_key(console::key::Enter);
                 ASSERT_TRUE(core::DRUKARKA());
                 core::druk_at(0, 0, "Linia wydruku");
                 core::KDRUK();
             },
             "Linia wydruku"},
        };
    }

    std::vector<std::vector<std::string>> wydruki;
};

TEST_F(TreeWrites, ALinkUnderTheNameIsRefusedWithABoxAndItsTargetKept) {
    fs::create_directories(dir_ / "S_1" / "NA_SKLEP");
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.kind);
        core::reset_druku();
        wydruki.clear();
        pisz(dir_ / "HASLA.DBF", "what the link points at");
        fs::remove(dir_ / w.file);
        fs::create_symlink(dir_ / "HASLA.DBF", dir_ / w.file);
        session_->script().parse("{Enter}{Enter}");  // the boxes
        pokazane();
        w.write();
        const std::string shown = pokazane();
        EXPECT_NE(shown.find("Nie zapisano"), std::string::npos) << shown;
        EXPECT_NE(shown.find(fs::path(w.file).filename().string()), std::string::npos) << shown;
        EXPECT_EQ(czytaj(dir_ / "HASLA.DBF"), "what the link points at");
        EXPECT_TRUE(fs::is_symlink(dir_ / w.file));
        EXPECT_TRUE(wydruki.empty());  // nothing went to the queue
        fs::remove(dir_ / w.file);
    }
    // The program goes on: the next writes, with no link, go through.
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.kind);
        session_->script().parse("{Enter}");
        w.write();
        if (std::string(w.kind) != "print file for the queue") {
            EXPECT_NE(czytaj(dir_ / w.file).find(w.written), std::string::npos);
        }
    }
    ASSERT_EQ(wydruki.size(), 1u);
}

// The folder of the file replaced by a link (another station's doing): the
// write is refused with the folder's name, nothing lands where the link
// leads, and the next write, the folder back, goes through.
TEST_F(TreeWrites, AFolderThatIsALinkIsRefusedWithABoxAndNothingWrittenWhereItLeads) {
    fs::create_directories(dir_ / "GDZIE_INDZIEJ");
    for (const Writer& w : writers()) {
        const fs::path folder = (dir_ / w.file).parent_path();
        if (folder == dir_ || folder == dir_ / "S_1") continue;  // the root and the shop's own folder stay
        SCOPED_TRACE(w.kind);
        fs::remove_all(folder);
        fs::create_directory_symlink(dir_ / "GDZIE_INDZIEJ", folder);
        session_->script().parse("{Enter}{Enter}");
        pokazane();
        w.write();
        const std::string shown = pokazane();
        EXPECT_NE(shown.find("Nie zapisano"), std::string::npos) << shown;
        EXPECT_NE(shown.find(folder.filename().string()), std::string::npos) << shown;
        EXPECT_TRUE(fs::is_empty(dir_ / "GDZIE_INDZIEJ"));
        fs::remove(folder);
        fs::create_directories(folder);
        session_->script().parse("{Enter}");
        w.write();
        EXPECT_NE(czytaj(dir_ / w.file).find(w.written), std::string::npos);
    }
}

TEST_F(TreeWrites, AFullDiskIsABoxNamingTheFileAndNoHalfFileIsLeft) {
    fs::create_directories(dir_ / "S_1" / "NA_SKLEP");
    sys::set_fault_hook([](std::string_view point, const fs::path& file) {
        if (point == "zapis") throw sys::SysError("write", file, ENOSPC);
    });
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.kind);
        core::reset_druku();
        wydruki.clear();
        pisz(dir_ / w.file, "the old content\r\n");
        session_->script().parse("{Enter}{Enter}");
        pokazane();
        w.write();
        const std::string shown = pokazane();
        EXPECT_NE(shown.find("Brak miejsca na dysku"), std::string::npos) << shown;
        EXPECT_NE(shown.find(fs::path(w.file).filename().string()), std::string::npos) << shown;
        EXPECT_EQ(czytaj(dir_ / w.file), "the old content\r\n");
        EXPECT_TRUE(wydruki.empty());
        std::vector<std::string> beside;
        for (const auto& e : fs::directory_iterator((dir_ / w.file).parent_path()))
            if (e.path().filename().string().starts_with(".")) beside.push_back(e.path().filename());
        EXPECT_TRUE(beside.empty()) << beside.front();
    }
}

}  // namespace
}  // namespace torva::devices::testing
