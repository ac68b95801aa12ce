/*
 * Tests the table-access helpers against a three-record TOWARY.DBF built in a temporary directory.
 * OTWORZ_DBF is tested for its wait, its dialogue and its index checks while another process holds
 * a file through Holder. APPEND_B, CHRON_DBF, CHRON_REK and ODBLOK are tested for record and file
 * locks, including two forked appenders. FIELDNOW is tested for restructuring, and the remaining
 * helpers for copying fields, turning records into rows and marking visited records. The fixture
 * collects notices so that the exact messages can be checked.
 */
#include "core/notices.h"
#include "core/presence.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "console/headless.h"
#include "console/keys.h"
#include "holder.h"
#include "sys/clock.h"
#include "sys/share.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <set>

namespace torva::core {
namespace {

using testing::Holder;
using testing::in_child;
using xbase::FieldSpec;
using xbase::Table;

// Each helper returns default options with one switch changed: a quiet open, an open that checks
// the index, or an open with no dialogue.
OpcjeOtwarcia cicho() {
    OpcjeOtwarcia o;
    o.cicho = true;
    return o;
}
OpcjeOtwarcia z_indeksem() {
    OpcjeOtwarcia o;
    o.indeks = true;
    return o;
}
OpcjeOtwarcia bez_dialogu() {
    OpcjeOtwarcia o;
    o.interaktywnie = false;
    return o;
}

class TableAccess : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ustaw_komunikaty([this](const std::vector<std::string>& l) { notices.push_back(l); });
        auto t = Table::create("TOWARY.DBF", {{"KOD", 'C', 6, 0}, {"NAZWA", 'C', 20, 0}, {"CENA", 'N', 9, 2}});
        for (int i = 1; i <= 3; ++i) {
            t.table->append_blank();
            t.table->set_text(0, std::to_string(i));
            t.table->set_text(1, "Towar " + std::to_string(i));
            // CENA has 2 decimals, so the scaled values 199, 398 and 597 are the prices 1.99, 3.98
            // and 5.97.
            t.table->set_scaled(2, i * 199);
        }
        t.table->close();
    }
    void TearDown() override {
        ustaw_komunikaty({});
        TempDirTest::TearDown();
    }
    // Another process holds TOWARY.DBF exclusively and runs as station
    // _HOLDER with operator Kowalski.
    static std::function<bool()> exclusive_holder() {
        return [] {
            // The static objects outlive the lambda call, so the table and the marker file stay
            // held until the Holder lets go.
            static Table::Opened t;
            t = Table::open("TOWARY.DBF", {.shared = false});
            static sys::OpenResult m;
            // The marker file's text is what the blocking dialogue shows next to the station
            // _HOLDER.
            std::ofstream("_HOLDER.VVV") << "Kowalski:N:  :";
            m = sys::open_file("_HOLDER.VVV", sys::Access::Read, sys::Share::DenyWrite);
            return t.status == sys::OpenStatus::Ok && m.status == sys::OpenStatus::Ok;
        };
    }
    std::vector<std::vector<std::string>> notices;
};

TEST_F(TableAccess, QuietOpenAgainstAnExclusiveHolderGivesUpAfterTheWait) {
    Holder h(exclusive_holder());
    ASSERT_TRUE(h.holds());
    console::HeadlessSession session;  // an operator's console is there, yet no dialogue comes
    std::uint64_t start = sys::ticks_ms();
    // The arguments are the name, a shared open, a wait of 1 second and quiet options. The
    // elapsed-time check shows that the full second is waited before the open gives up.
    EXPECT_FALSE(OTWORZ_DBF("TOWARY", true, 1, cicho()));
    EXPECT_GE(sys::ticks_ms() - start, 1000u);
    // A quiet open leaves no dialogue on the console and sends no notice.
    EXPECT_EQ(session.row(1).find("ZABLOKOWANY"), std::string::npos);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(obszary().table(), nullptr);
    h.let_go();
    EXPECT_TRUE(OTWORZ_DBF("TOWARY", true, 1, cicho()));
}

TEST_F(TableAccess, DialogueNamesTheBlockingStationTExtendsF10GivesUp) {
    Holder h(exclusive_holder());
    ASSERT_TRUE(h.holds());
    console::HeadlessSession session;
    std::string dialogue, note;
    // Keys typed before the dialogue's beep are dropped: each answer comes after it.
    session.script()
        .wait_ms(100)
        .then([&] { dialogue = session.row(1) + "\n" + session.row(2) + "\n" + session.row(8); })
        .key('T')
        .then([&] { note = session.row(1) + "\n" + session.row(2); })
        .wait_ms(3000)
        .key(console::key::F10);
    std::uint64_t start = sys::ticks_ms();
    EXPECT_FALSE(OTWORZ_DBF("towary", true, 5));
    EXPECT_GE(sys::ticks_ms() - start, 8000u);  // 5 s, then 3 s of the extended wait
    EXPECT_NE(dialogue.find("TOWARY - ZBIOR ZABLOKOWANY"), std::string::npos) << dialogue;
    EXPECT_NE(dialogue.find("CZEKAĆ (T/N)?"), std::string::npos) << dialogue;
    EXPECT_NE(dialogue.find("_HOLDER │ Kowalski:N:"), std::string::npos) << dialogue;
    EXPECT_NE(note.find("OCZEKIWANIE NA DOSTĘP DO DANYCH"), std::string::npos) << note;
    EXPECT_NE(note.find("F10 - REZYGNACJA"), std::string::npos) << note;
    // After F10, row 1 no longer shows the waiting note.
    EXPECT_EQ(session.row(1).find("OCZEKIWANIE"), std::string::npos);  // the screen came back
}

TEST_F(TableAccess, ExtendedWaitEndsWhenTheHolderLetsGo) {
    Holder h(exclusive_holder());
    ASSERT_TRUE(h.holds());
    console::HeadlessSession session;
    // A lower-case 't' is accepted. The holder lets go one second into the extended wait, and the
    // exclusive open then succeeds.
    session.script().wait_ms(100).key('t').wait_ms(1000).then([&] { h.let_go(); }).wait_ms(1000);
    EXPECT_TRUE(OTWORZ_DBF("TOWARY", false, 2));
    ASSERT_NE(obszary().table(), nullptr);
    EXPECT_FALSE(obszary().table()->shared());
    EXPECT_EQ(session.row(1).find("OCZEKIWANIE"), std::string::npos);
}

TEST_F(TableAccess, AnswerNGivesUpAtOnce) {
    Holder h(exclusive_holder());
    console::HeadlessSession session;
    // 'N' gives up without the extended wait, and the dialogue is cleared from row 1.
    session.script().wait_ms(100).key('N');
    EXPECT_FALSE(OTWORZ_DBF("TOWARY", true, 1));
    EXPECT_EQ(session.row(1).find("ZABLOKOWANY"), std::string::npos);
}

TEST_F(TableAccess, MissingTableAndIndexFiles) {
    using Lines = std::vector<std::string>;
    struct C { std::optional<std::size_t> cdx_size; Lines want; } cases[] = {
        {std::nullopt, {"Brak pliku TOWARY.CDX", "Konieczne indeksowanie."}},
        {0, {"Brak pliku TOWARY.CDX", "Konieczne indeksowanie."}},
        {999, {"Brak pliku TOWARY.CDX", "Konieczne indeksowanie."}},
        // 1000 bytes pass the size rule; these are no index, which is said as well.
        {1000, {"Uszkodzony plik TOWARY.CDX", "Konieczne indeksowanie."}},
    };
    for (auto& c : cases) {
        std::filesystem::remove("TOWARY.CDX");
        if (c.cdx_size) write("TOWARY.CDX", std::string(*c.cdx_size, '\0'));
        notices.clear();
        // Each case starts with fresh work areas.
        nowe_obszary();
        EXPECT_FALSE(OTWORZ_DBF("TOWARY", true, 1, z_indeksem()));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], c.want) << (c.cdx_size ? *c.cdx_size : 0);
    }
    // A real index is opened with the table, order 1 current.
    std::filesystem::remove("TOWARY.CDX");
    {
        xbase::TableOptions o;
        o.shared = false;
        auto t = Table::open("TOWARY.DBF", o);
        // Two tags make a real compound index of at least 1000 bytes. NAZWA is created first and
        // is order 1 after an open with the index check.
        t.table->create_tag("NAZWA", "NAZWA");
        t.table->create_tag("KOD", "KOD");
    }
    ASSERT_GE(std::filesystem::file_size("TOWARY.CDX"), 1000u);
    nowe_obszary();
    ASSERT_TRUE(OTWORZ_DBF("TOWARY", true, 1, z_indeksem()));
    EXPECT_EQ(obszary().table()->order(), 1);
    ASSERT_TRUE(obszary().table()->set_order("NAZWA"));
    EXPECT_TRUE(obszary().table()->seek("Towar 2"));
    obszary().table()->set_order(0);
    // INDEKSY reopens the listed table with its index and makes order 1 current again, even though
    // order 0 was set just before.
    ASSERT_TRUE(INDEKSY({"TOWARY"}));
    EXPECT_EQ(obszary().table()->order(), 1);
    notices.clear();
    // One missing index fails the whole call. Its notice ends with '!', unlike the open's '.', and
    // every table is closed.
    EXPECT_FALSE(INDEKSY({"TOWARY", "INNY"}));
    EXPECT_EQ(notices[0], (Lines{"Brak pliku INNY.CDX", "Konieczne indeksowanie!"}));
    EXPECT_EQ(obszary().table(), nullptr);  // every table closed with it

    // Opened without the index check, the table's index comes with it all
    // the same (no write may leave it stale); INDEKSY keeps it.
    ASSERT_TRUE(OTWORZ_DBF("TOWARY", false, 1));
    EXPECT_TRUE(obszary().table()->has_production_index());
    EXPECT_EQ(obszary().table()->order(), 0);
    ASSERT_TRUE(INDEKSY({"towary"}));
    EXPECT_TRUE(obszary().table()->has_production_index());
    EXPECT_EQ(obszary().alias(), "TOWARY");
    EXPECT_FALSE(obszary().table()->shared());
    notices.clear();
    // The message shows the path with its name upper-cased and ".DBF" added. A name with another
    // extension, as at the next open, keeps it.
    EXPECT_FALSE(OTWORZ_DBF("s_1/ma1", true, 1));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0][0], "Brak pliku S_1/MA1.DBF");
    notices.clear();
    EXPECT_FALSE(OTWORZ_DBF("OPIS.TXT", true, 1));
    EXPECT_EQ(notices[0][0], "Brak pliku OPIS.TXT");
}

TEST_F(TableAccess, OpenAliasPositionAndTouch) {
    OpcjeOtwarcia o;
    o.alias = "x/Moje";
    o.dotknij = true;
    // A path with "./" and a lower-case ".dbf" is accepted. Only the last part of the alias is
    // kept, upper-cased: "x/Moje" gives "MOJE". The table is positioned on record 1.
    ASSERT_TRUE(OTWORZ_DBF("./towary.dbf", true, 1, o));
    EXPECT_EQ(obszary().alias(), "MOJE");
    EXPECT_EQ(obszary().table()->recno(), 1u);
    EXPECT_EQ(obszary().table()->text(0), "1     ");
}

TEST_F(TableAccess, AnotherStationIndexingTheDirectoryBlocksTheOpen) {
    // A file ST_7.IND held exclusively in the data directory's INDE subdirectory marks station
    // ST_7 as indexing. While it is held, the open is refused with a two-line notice.
    std::filesystem::create_directories("S_1/INDE");
    Table::create("S_1/MA1.DBF", {{"KOD", 'C', 5, 0}}).table->close();
    {
        Holder h([] {
            static sys::OpenResult m;
            std::ofstream("S_1/INDE/ST_7.IND") << "x";
            m = sys::open_file("S_1/INDE/ST_7.IND", sys::Access::Read, sys::Share::Exclusive);
            return m.status == sys::OpenStatus::Ok;
        });
        ASSERT_TRUE(h.holds());
        // A path with backslashes reaches the same S_1/MA1.DBF.
        EXPECT_FALSE(OTWORZ_DBF("S_1\\MA1", true, 1));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], (std::vector<std::string>{"Stacja ST_7", "indeksuje dane"}));
    }
    // The marker of a station that ended is stale: erased, and the open goes on.
    EXPECT_TRUE(OTWORZ_DBF("S_1\\MA1", true, 1));
    EXPECT_FALSE(std::filesystem::exists("S_1/INDE/ST_7.IND"));
}

TEST_F(TableAccess, AppendFromTwoProcessesKeepsEveryRecord) {
    // Two forked processes each append 150 records to the same shared table, locking and releasing
    // each new record. The final count of 3 + 300, with 303 distinct codes, shows that no append
    // reused another's record.
    constexpr int kEach = 150;
    auto appender = [](char who) {
        return [who] {
            // The child starts from a reset run state rather than the state copied from the test
            // process.
            RunState::reset();
            if (!OTWORZ_DBF("TOWARY", true, 5, bez_dialogu())) return false;
            for (int i = 0; i < kEach; ++i) {
                if (!APPEND_B(10)) return false;
                obszary().table()->set_text(0, std::string(1, who) + std::to_string(i));
                ODBLOK();
            }
            obszary().close_all();
            return true;
        };
    };
    auto run = [](const std::function<bool()>& f) {
        try {
            ::_exit(f() ? 0 : 1);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "appender: %s\n", e.what());
            ::_exit(2);
        }
    };
    pid_t a = ::fork();
    if (a == 0) run(appender('A'));
    pid_t b = ::fork();
    if (b == 0) run(appender('B'));
    int sa = 0, sb = 0;
    ::waitpid(a, &sa, 0);
    ::waitpid(b, &sb, 0);
    ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
    ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
    auto t = Table::open("TOWARY.DBF");
    EXPECT_EQ(t.table->record_count(), 3u + 2 * kEach);
    std::set<std::string> codes;
    for (t.table->go_top(); !t.table->eof(); t.table->skip()) codes.insert(t.table->text(0));
    EXPECT_EQ(codes.size(), 3u + 2 * kEach);  // no record written over another
}

TEST_F(TableAccess, AppendToAnEmptyTableAndLocks) {
    Table::create("PUSTA.DBF", {{"KOD", 'C', 5, 0}}).table->close();
    ASSERT_TRUE(OTWORZ_DBF("PUSTA", true, 1));
    // On an empty table the appended record is number 1, and it stays locked until ODBLOK.
    ASSERT_TRUE(APPEND_B(1));
    EXPECT_EQ(obszary().table()->recno(), 1u);
    EXPECT_TRUE(obszary().table()->record_locked(1));
    obszary().table()->set_text(0, "A");
    ODBLOK();
    EXPECT_FALSE(obszary().table()->record_locked(1));
    // CHRON_DBF takes a lock on the whole file. The APPEND_B below runs under it, and ODBLOK
    // releases it again.
    ASSERT_TRUE(CHRON_DBF(1));
    EXPECT_TRUE(obszary().table()->file_locked());
    ASSERT_TRUE(APPEND_B(1));  // under the table's own lock: a plain append
    ODBLOK();
    EXPECT_FALSE(obszary().table()->file_locked());
    EXPECT_EQ(obszary().table()->record_count(), 2u);

    // A record another process holds: the quiet (non-console) lock gives up.
    obszary().table()->go(1);
    Holder h([] {
        static Table::Opened t;
        t = Table::open("PUSTA.DBF");
        t.table->go(1);
        return t.table->lock_record() == xbase::LockStatus::Ok;
    });
    ASSERT_TRUE(h.holds());
    // Record 1 is held by the other process, so the half-second lock attempt fails. It succeeds
    // once the holder lets go.
    EXPECT_FALSE(CHRON_REK(0.5));
    h.let_go();
    EXPECT_TRUE(CHRON_REK(0.5));
    ODBLOK();
}

TEST_F(TableAccess, FieldnowRefusesSharedAndKeepsValuesWhenItRebuilds) {
    ASSERT_TRUE(OTWORZ_DBF("TOWARY", true, 1));
    // FIELDNOW refuses a table opened shared, names the file in its notice and adds nothing.
    EXPECT_FALSE(FIELDNOW({ZmianaPola::dodaj("VAT", 'C', 2)}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0][0], "Baza TOWARY.DBF");
    EXPECT_EQ(obszary().table()->field_index("VAT"), -1);
    obszary().close();

    ASSERT_TRUE(OTWORZ_DBF("TOWARY", false, 1));
    int area = obszary().selected();
    // Adding a field with exactly its current type, width and decimals changes nothing, so
    // FIELDNOW returns false.
    EXPECT_FALSE(FIELDNOW({ZmianaPola::dodaj("CENA", 'N', 9, 2)}));  // nothing changes
    // VAT is added, CENA is widened to 10 places with 3 decimals, and NAZWA is dropped by a
    // lower-case name. The table stays in the same area under the same alias, with its 3 records.
    ASSERT_TRUE(FIELDNOW({ZmianaPola::dodaj("VAT", 'C', 2), ZmianaPola::dodaj("CENA", 'N', 10, 3),
                          ZmianaPola::usun("nazwa")}));
    EXPECT_EQ(rs().XREKORDOW, 3);
    EXPECT_EQ(obszary().selected(), area);
    EXPECT_EQ(obszary().alias(), "TOWARY");
    Table* t = obszary().table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->field_index("NAZWA"), -1);
    int i = 0;
    for (t->go_top(); !t->eof(); t->skip()) {
        ++i;
        EXPECT_EQ(t->text(0), testing::pad(std::to_string(i), 6));
        // Values carry over into the new layout: the price 1.99, held as 199 with 2 decimals, is
        // 1990 with 3.
        EXPECT_EQ(t->scaled(t->field_or_throw("CENA")), i * 1990);
    }
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(std::filesystem::exists("TOWARY.DB"));
}

TEST_F(TableAccess, FieldCopyRowsAndVisitedMarks) {
    // CEL shares NAZWA, CENA and KOD with TOWARY. INNE has no counterpart in TOWARY.
    Table::create("CEL.DBF", {{"NAZWA", 'C', 10, 0}, {"CENA", 'N', 8, 3}, {"INNE", 'C', 3, 0}, {"KOD", 'N', 5, 0}})
        .table->close();
    obszary().select(1);
    ASSERT_TRUE(OTWORZ_DBF("TOWARY", true, 1));
    obszary().select(2);
    ASSERT_TRUE(OTWORZ_DBF("CEL", true, 1));
    ASSERT_TRUE(APPEND_B(1));
    MapaPol map;
    // Same-named fields of TOWARY's current record are copied into CEL's record, and the aliases
    // are matched in any case. KOD is excluded by the last argument. NAZWA is cut to CEL's 10
    // characters, and the price 1.99 becomes 1990 at 3 decimals.
    PRZEPISZ_POLA("cel", "towary", map, {"kod"});
    Table* cel = obszary().table("CEL");
    EXPECT_EQ(cel->text(0), "Towar 1   ");
    EXPECT_EQ(cel->scaled(1), 1990);
    EXPECT_EQ(map.size(), 2u);  // KOD left out as asked; INNE has no source

    std::vector<Wiersz> rows;
    // Each call appends the current record of the named table as one row of field texts.
    REK_DO_TAB(rows, "TOWARY");
    obszary().table("TOWARY")->go(3);
    REK_DO_TAB(rows, "towary");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], testing::pad("Towar 3", 20));
    std::string name = "A=B";
    // '=' is replaced by '-'. The test expects the new text to appear in CEL's current record as
    // well.
    ZNAK_ROWNOSCI(name, true);
    EXPECT_EQ(name, "A-B");
    EXPECT_EQ(cel->text(0), "A-B       ");
    ODBLOK();

    obszary().select("TOWARY");
    // The record is locked before TAB_DO_REK writes into it, and ODBLOK releases it afterwards.
    ASSERT_TRUE(CHRON_REK(1));
    TAB_DO_REK(rows[0], "TOWARY");  // record 3 gets record 1's values
    ODBLOK();
    EXPECT_EQ(obszary().table()->text(1), testing::pad("Towar 1", 20));

    // R_TABELA keeps one mark per record. NIE_BYLEM gives the first unvisited record number, or 0
    // once all are visited. With nothing marked it gives 1; after records 1 and 3 it gives 2;
    // after record 2 it gives 0.
    Odwiedziny o = R_TABELA("TOWARY");
    EXPECT_EQ(LEN_TABELA(o), 3u);
    EXPECT_EQ(NIE_BYLEM(o), 1u);
    BYLEM(o, 1);
    BYLEM(o, 3);
    EXPECT_EQ(NIE_BYLEM(o), 2u);
    BYLEM(o, 2);
    EXPECT_EQ(NIE_BYLEM(o), 0u);
}

}  // namespace
}  // namespace torva::core
