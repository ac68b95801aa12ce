// A journal left in a tables' folder by someone else is outside input: one
// that names anything but a file of the tree reached from the root without a
// link, or that fails a check of its own, is undone in nothing, set aside as
// "<name>.ODRZUCONY" and told once in the log; the station that found it
// goes on. A small file of a unit comes back by a rename over whatever
// stands under its name: a link there is replaced, never followed.
#include "core/unit_of_work.h"

#include "sys/files.h"
#include "tests/core/forged_journal.h"
#include "tests/core/temp_dir.h"
#include "xbase/engine_log.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace torva::core {
namespace {

namespace fs = std::filesystem;
using testing::ForgedJournal;
using xbase::Table;

std::string bajty(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Every file of a folder with its bytes (links as "-> target").
std::map<std::string, std::string> zawartosc(const fs::path& kat) {
    std::map<std::string, std::string> w;
    for (const auto& e : fs::recursive_directory_iterator(kat)) {
        const fs::path p = e.path();
        w[fs::relative(p, kat).string()] = fs::is_symlink(fs::symlink_status(p)) ? "-> " + fs::read_symlink(p).string()
                                           : fs::is_directory(p)                  ? "<dir>"
                                                                                  : bajty(p);
    }
    return w;
}

class ForgedJournals : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        root_ = fs::current_path();
        std::string tmpl = (fs::temp_directory_path() / "torva_obce_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        obce_ = tmpl;
        fs::create_directories("S_1");
        auto t = Table::create("S_1/OB.DBF", {{"KOD", 'C', 6, 0}, {"ILOSC", 'N', 10, 3}}).table;
        t->create_tag("KOD", "KOD");
        for (int i = 1; i <= 50; ++i) {
            t->append_blank();
            t->set_text(0, std::to_string(100000 + i));
        }
        t->close();
        write(obce_ / "B.DAT", std::string(2000, 'b'));
        write(obce_ / "G.DAT", std::string(3000, 'g'));
        write(obce_ / "P.DAT", "ofiara P\r\n");
        write(obce_ / "USUN.DAT", "ofiara do usuniecia\r\n");
        // Links another account of the group may plant in the tree.
        ASSERT_EQ(::symlink(obce_.c_str(), "S_1/WYJSCIE"), 0);
        ASSERT_EQ(::symlink((obce_ / "B.DAT").c_str(), "S_1/ZLY.DBF"), 0);
        twardy_ = ::link((obce_ / "G.DAT").c_str(), "S_1/TWARDY.DBF") == 0;
        xbase::set_log_sink([this](std::string_view l) { log_.emplace_back(l); });
    }
    void TearDown() override {
        xbase::set_log_sink({});
        std::error_code ec;
        fs::remove_all(obce_, ec);
        TempDirTest::TearDown();
    }
    struct Id {
        std::uint64_t dev, ino, size;
    };
    static Id id(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return {st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size)};
    }
    std::vector<std::string> o_dzienniku(const std::string& nazwa) const {
        std::vector<std::string> w;
        for (const auto& l : log_)
            if (l.find(nazwa) != std::string::npos) w.push_back(l);
        return w;
    }
    fs::path root_, obce_;
    bool twardy_ = false;
    std::vector<std::string> log_;
};

TEST_F(ForgedJournals, NothingOutsideTheTreeChangesAndTheJournalIsSetAsideAndToldOnce) {
    const Id ob = id("S_1/OB.DBF"), g = id(obce_ / "G.DAT"), b = id(obce_ / "B.DAT");
    const fs::path s1 = root_ / "S_1";
    const std::string obce = obce_.filename().string();
    struct Przypadek {
        const char* nazwa;
        std::function<void(ForgedJournal&)> rekordy;
        bool odlozony = true;
        bool tylko_gdy_twardy = false;
    };
    const Przypadek przypadki[] = {
        {"a covered file outside by its absolute path, its bytes given back",
         [&](ForgedJournal& j) { j.file(2, 2000, b.dev, b.ino, obce_ / "B.DAT").before(2, 0, "ZZZZ"); }},
        {"the same in the older form, without device and inode",
         [&](ForgedJournal& j) { j.file(2, 2000, obce_ / "B.DAT").before(2, 10, "ZZZZ"); }},
        {"a small file outside rewritten", [&](ForgedJournal& j) { j.small(obce_ / "P.DAT", "podmiana"); }},
        {"a small file outside removed", [&](ForgedJournal& j) { j.small(obce_ / "USUN.DAT", std::nullopt); }},
        {"the victim's own device and inode, size 0",
         [&](ForgedJournal& j) { j.file(2, 0, g.dev, g.ino, obce_ / "G.DAT"); }},
        {"through the root, out by \"..\"",
         [&](ForgedJournal& j) { j.file(2, 0, g.dev, g.ino, s1 / ".." / ".." / obce / "G.DAT"); }},
        {"a small file through the root, out by \"..\"",
         [&](ForgedJournal& j) { j.small(root_ / ".." / obce / "P.DAT", "podmiana"); }},
        {"a link to a folder outside on the way",
         [&](ForgedJournal& j) { j.file(2, 0, g.dev, g.ino, s1 / "WYJSCIE" / "G.DAT"); }},
        {"a small file removed through a folder link",
         [&](ForgedJournal& j) { j.small(s1 / "WYJSCIE" / "USUN.DAT", std::nullopt); }},
        {"a link at a covered file's name", [&](ForgedJournal& j) { j.file(2, 0, s1 / "ZLY.DBF").before(2, 0, "ZZ"); }},
        {"a second name in the tree of a file outside (a hard link)",
         [&](ForgedJournal& j) { j.file(2, 0, g.dev, g.ino, s1 / "TWARDY.DBF"); }, true, true},
        {"another name of the journal outside the tree", [&](ForgedJournal& j) { j.name(obce_ / "ZLY_AAAAAA.JRN"); }},
        {"a record of no known kind", [&](ForgedJournal& j) { j.record('Z', "x"); }},
        {"bytes of a file never covered", [&](ForgedJournal& j) { j.before(9, 0, "ZZZZ"); }},
        {"bytes past the size the file had at its cover", [&](ForgedJournal& j) { j.before(1, ob.size - 2, "ZZZZ"); }},
        {"a small file record without its end of name",
         [&](ForgedJournal& j) { j.record('P', "1" + (s1 / "X.TXT").string()); }},
        {"a second head", [&](ForgedJournal& j) { j.head(); }},
        {"a torn tail after a record outside",
         [&](ForgedJournal& j) { j.file(2, 0, g.dev, g.ino, obce_ / "G.DAT").raw(std::string("B\x10\0\0\0ab", 8)); }},
        {"no mark of a journal", [&](ForgedJournal& j) { j = ForgedJournal(); }},
        {"a journal cut inside its mark (a unit dead before its head): removed, nothing done",
         [&](ForgedJournal& j) { j = ForgedJournal(); }, false},
    };
    const auto obce_przed = zawartosc(obce_);
    const std::string ob_przed = bajty("S_1/OB.DBF");
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        if (p.tylko_gdy_twardy && !twardy_) continue;
        log_.clear();
        // Every forged journal gives back, first, bytes of a table of the
        // tree that it covers rightly: undone in nothing, they stay.
        ForgedJournal j;
        j.head().name(s1 / "ZLY_AAAAAA.JRN").file(1, ob.size, ob.dev, ob.ino, s1 / "OB.DBF").bound(1, ob.size + 65536);
        j.before(1, 0, "XXXXXXXX");
        p.rekordy(j);
        std::string plik = j.bytes();
        if (std::string(p.nazwa) == "no mark of a journal") plik = "MOJ DZIENNIK 1\r\n" + plik.substr(19);
        if (!p.odlozony) plik = "TORVA JEDN";
        write("S_1/ZLY_AAAAAA.JRN", plik);
        // The station opens a table of the folder and reads it.
        auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
        t->go(1);
        EXPECT_EQ(t->text(0), "100001");
        t->close();
        EXPECT_TRUE(bajty("S_1/OB.DBF") == ob_przed);
        EXPECT_EQ(zawartosc(obce_), obce_przed);
        EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty());
        EXPECT_EQ(fs::exists("S_1/ZLY_AAAAAA.JRN.ODRZUCONY"), p.odlozony);
        if (p.odlozony) {
            EXPECT_EQ(bajty("S_1/ZLY_AAAAAA.JRN.ODRZUCONY"), plik);
        }
        const auto o = o_dzienniku("ZLY_AAAAAA.JRN");
        ASSERT_EQ(o.size(), p.odlozony ? 1u : 0u) << ::testing::PrintToString(log_);
        if (p.odlozony) {
            EXPECT_NE(o[0].find("ZLY_AAAAAA.JRN.ODRZUCONY"), std::string::npos) << o[0];
        }
        fs::remove("S_1/ZLY_AAAAAA.JRN.ODRZUCONY");
    }
    EXPECT_TRUE(twardy_) << "no hard link could be made here: that case was left out";
}

// A journal set aside keeps its name free: a second one of the same name is
// set aside beside it, and neither is looked at again.
TEST_F(ForgedJournals, ASecondJournalOfTheSameNameIsSetAsideBesideTheFirst) {
    for (int i = 0; i < 2; ++i) {
        write("S_1/ZLY_AAAAAA.JRN", ForgedJournal().head().small(obce_ / "P.DAT", "podmiana").bytes());
        EXPECT_TRUE(odzyskaj_jednostki("S_1").empty());
    }
    EXPECT_TRUE(fs::exists("S_1/ZLY_AAAAAA.JRN.ODRZUCONY"));
    EXPECT_TRUE(fs::exists("S_1/ZLY_AAAAAA.JRN.ODRZUCONY_1"));
    EXPECT_TRUE(odzyskaj_jednostki("S_1").empty());
    EXPECT_EQ(o_dzienniku("ZLY_AAAAAA.JRN").size(), 2u);
    EXPECT_EQ(bajty(obce_ / "P.DAT"), "ofiara P\r\n");
}

// A small file of a unit with a link under its name, planted before the
// unit covered it or after: the undo puts a file of its own under the name
// (or removes the name) and never writes through the link. A journal of a
// dead unit that gives a small file back over a link does the same.
TEST_F(ForgedJournals, ALinkAtASmallFileIsReplacedByTheUndoNeverFollowed) {
    struct Przypadek {
        const char* nazwa;
        bool przed_objeciem;  // the link stands when the unit covers the file
        std::optional<std::string> potem;  // the file after the undo (nullopt: no name)
    };
    const Przypadek przypadki[] = {
        {"planted after the cover", false, "linia 7\r\n"},
        {"standing at the cover: nothing of the unit's there, the name goes", true, std::nullopt},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        fs::remove("S_1/ZNACZNIK");
        write("S_1/ZNACZNIK", "linia 7\r\n");
        auto t = Table::open("S_1/OB.DBF", {.shared = true}).table;
        ASSERT_EQ(t->lock_file(), xbase::LockStatus::Ok);
        if (p.przed_objeciem) {
            fs::remove("S_1/ZNACZNIK");
            fs::create_symlink(obce_ / "P.DAT", "S_1/ZNACZNIK");
        }
        auto j = Jednostka::zacznij("S_1", "PROBA");
        j->obejmij(*t);
        j->obejmij_plik("S_1/ZNACZNIK");
        t->go(1);
        t->set_text(0, "999999");
        t->commit();
        if (!p.przed_objeciem) {
            fs::remove("S_1/ZNACZNIK");
            fs::create_symlink(obce_ / "P.DAT", "S_1/ZNACZNIK");
        }
        // The unit's own write of the marker is refused by the writer.
        EXPECT_THROW(sys::write_whole("S_1/ZNACZNIK", "linia 9\r\n"), sys::SysError);
        j->cofnij();
        t->close();
        EXPECT_EQ(bajty(obce_ / "P.DAT"), "ofiara P\r\n");
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status("S_1/ZNACZNIK")));
        EXPECT_EQ(fs::exists("S_1/ZNACZNIK"), p.potem.has_value());
        if (p.potem) {
            EXPECT_EQ(bajty("S_1/ZNACZNIK"), *p.potem);
        }
        EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty());
    }
    // A dead unit's journal: the next station's open gives the file back.
    fs::remove("S_1/ZNACZNIK");
    fs::create_symlink(obce_ / "P.DAT", "S_1/ZNACZNIK");
    write("S_1/PROBA_AAAAAA.JRN",
          ForgedJournal().head("PROBA").name(root_ / "S_1" / "PROBA_AAAAAA.JRN").small(root_ / "S_1" / "ZNACZNIK", "linia 7\r\n").bytes());
    Table::open("S_1/OB.DBF", {.shared = true}).table->close();
    EXPECT_EQ(bajty(obce_ / "P.DAT"), "ofiara P\r\n");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status("S_1/ZNACZNIK")));
    EXPECT_EQ(bajty("S_1/ZNACZNIK"), "linia 7\r\n");
    EXPECT_TRUE(sys::list_files("S_1", "*.JRN").empty());
    EXPECT_TRUE(sys::list_files("S_1", "*.ODRZUCONY").empty());
}

// A unit covers only files of the tree: a table or small file outside it is
// refused at the cover, before the unit writes anything of it.
TEST_F(ForgedJournals, AUnitCoversNothingOutsideTheTree) {
    auto j = Jednostka::zacznij("S_1", "PROBA");
    try {
        j->obejmij_plik(obce_ / "P.DAT");
        ADD_FAILURE() << "covered a file outside the tree";
    } catch (const sys::SysError& e) {
        EXPECT_EQ(e.error_number(), EXDEV);
    }
    j->zakoncz();
    EXPECT_EQ(bajty(obce_ / "P.DAT"), "ofiara P\r\n");
}

}  // namespace
}  // namespace torva::core
