/*
 * Tests the operator-rights and password layer: rights letters checked against the run state,
 * rights codes bound to an operator's name, salted password hashes and their renewal, the master
 * and service codes, the start password file, and the operator table's life from creation to
 * upgrade. The table tests run in a fresh temporary directory and call przygotuj_operatorow first,
 * because it creates or upgrades OPERATOR.DBF and ZMIANY_OP.DBF before anything else uses them.
 * After each call under test, the test opens the table again through otworz, so the check reads
 * what was committed to disk.
 */
#include "core/operators.h"

#include "console/headless.h"
#include "console/keys.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <fstream>

namespace torva::core {
namespace {

using namespace torva::text::literals;
using testing::TempDirTest;

// Opens an xbase table and records a non-fatal failure naming the path when the open status is not
// Ok. The table pointer is moved out of the result and returned whatever the status.
std::unique_ptr<xbase::Table> otworz(const char* p) {
    auto o = xbase::Table::open(p);
    EXPECT_EQ(o.status, sys::OpenStatus::Ok) << p;
    return std::move(o.table);
}

// Moves the table to record rec and returns field f's text as stored, padded to the field width,
// which is why callers trim it or compare padded strings. field_or_throw throws on an unknown
// field name, so a misspelt field fails the test instead of reading as empty.
std::string pole(xbase::Table& t, std::uint32_t rec, const char* f) {
    t.go(rec);
    return t.text(t.field_or_throw(f));
}

// Each case sets the held letters, or none at all, and checks DOPUSCIC's answer and whether the
// refusal message appeared. With "BG" held, "A" is refused with the message, or silently when
// quiet is set, while "AB" is allowed because B is held. An empty string refuses and nullopt
// allows.
TEST(Rights, DopuscicAgainstHeldLetters) {
    struct Case {
        std::optional<std::string> held;
        const char* asked;
        bool quiet;
        bool allowed;
        bool message;
    };
    // A held string made of this single character grants a letter it does not contain, as the last
    // case shows.
    const std::string all(1, static_cast<char>(160));
    const Case cases[] = {
        {"BG", "G", false, true, false},   {"BG", "A", false, false, true},
        {"BG", "A", true, false, false},   {"BG", "AB", false, true, false},
        {std::nullopt, "P", false, true, false},  // unattended programs: no letters at all
        {"", "A", true, false, false},     {all, "K", false, true, false},
    };
    for (const auto& c : cases) {
        // A new session and a reset run state for each case keep one case's letters and screen
        // from reaching the next.
        console::HeadlessSession s;
        RunState::reset();
        rs().MOZLIWOSCI = c.held;
        bool shown = false;
        // shown is true only if the refusal text is on screen when this step runs. Enter then
        // dismisses the message.
        s.script().then([&] { shown = s.dump().find("Nie posiadasz uprawnień") != std::string::npos; })
            .key(console::key::Enter);
        EXPECT_EQ(DOPUSCIC(c.asked, c.quiet), c.allowed) << c.asked;
        EXPECT_EQ(shown, c.message) << c.asked;
    }
}

// The code carries the letters only for the name it was made for. Trailing padding on either
// argument is ignored, while another name, a junk code or an empty code all give nullopt.
TEST(Rights, CodeIsBoundToTheOperatorsName) {
    auto kod = UPRAWNIENIA("ABCP", "JAN KOWALSKI");
    EXPECT_EQ(litery_praw(kod, "JAN KOWALSKI"), "ABCP");
    EXPECT_EQ(litery_praw(kod + "   ", "JAN KOWALSKI              "), "ABCP");  // as stored, padded
    EXPECT_EQ(litery_praw(kod, "ANNA NOWAK"), std::nullopt);
    EXPECT_EQ(litery_praw("1", "JAN KOWALSKI"), std::nullopt);
    EXPECT_EQ(litery_praw("", "JAN KOWALSKI"), std::nullopt);
    // The letters do not appear in the code in plain form.
    EXPECT_EQ(kod.find("ABCP"), std::string::npos);
}

// Matching is exact: case counts and so do trailing spaces, so unpadded "abc" fails against the
// hash of the padded one. The size bound is the width of the HASLO field.
TEST(Rights, PasswordHashesAreSaltedAndCaseExact) {
    auto h1 = hash_hasla("abc       ");
    auto h2 = hash_hasla("abc       ");
    EXPECT_NE(h1, h2);  // salted
    EXPECT_LE(h1.size(), kSzerokoscHasla);
    EXPECT_EQ(h1.find("abc"), std::string::npos);
    EXPECT_TRUE(zgodne_haslo("abc       ", h1));
    EXPECT_FALSE(zgodne_haslo("ABC       ", h1));
    EXPECT_FALSE(zgodne_haslo("abc", h1));
    EXPECT_FALSE(zgodne_haslo("abc       ", "abc"));  // not a hash: never accepted
    EXPECT_FALSE(zgodne_haslo("", ""));
    // A new hash names its count and holds a 16-byte salt (22 base64 characters).
    ASSERT_EQ(h1.rfind("P2$600000$", 0), 0u) << h1;
    // The prefix is ten characters with its last '$' at index 9, so searching from 10 finds the
    // separator after the salt at 10 + 22 = 32.
    EXPECT_EQ(h1.find('$', 10), 10u + 22u) << h1;
    // A new hash already names the current count, so it needs no renewal.
    EXPECT_FALSE(hash_do_odnowienia(h1));
}

// A hash of the first form: 60,000 iterations, an 8-byte salt, hex.
constexpr const char* kStaryAbc = "P1$0011223344556677$E67BE485D768441F659DC509C40E0380CBEC2269990A8CE3327263CB238EA811";
constexpr const char* kStaryTajne =
    "P1$0011223344556677$1FDE98918F46A0F438FC63659D688EBFD42C3403E38D77E7CAA461A2EA054FFA";

TEST(Rights, StoredFormsOfEveryCountAreCheckedAndOlderOnesMarkedForRenewal) {
    const std::string niski = hash_hasla("abc       ", 1000);  // as the tests' fixtures store them
    // For "P2$1000$…" the search from index 3 skips the form's '$' at 2 and stops at the one at 7,
    // so any count text can be put in front of reszta.
    const std::string reszta = niski.substr(niski.find('$', 3));  // "$<salt>$<hash>"
    struct Case {
        const char* name;
        std::string stored;
        bool accepted;
        bool renew;
    };
    // A changed count is refused yet still marked for renewal, because the value parses as a known
    // form with a low count. A missing, zero, signed or too-large count, a cut hash or an unknown
    // form is neither accepted nor renewed. Padding after a stored first-form hash is tolerated.
    const Case cases[] = {
        {"first form", kStaryAbc, true, true},
        {"first form, padded as stored", std::string(kStaryAbc) + "      ", true, true},
        {"a low count named", niski, true, true},
        {"a count changed", "P2$1001" + reszta, false, true},
        {"no count", "P2$" + reszta, false, false},
        {"count 0", "P2$0" + reszta, false, false},
        {"a count past the limit", "P2$10000001" + reszta, false, false},
        {"a count with a sign", "P2$-1000" + reszta, false, false},
        {"hash cut short", niski.substr(0, niski.size() - 2), false, false},
        {"first form cut short", std::string(kStaryAbc).substr(0, 60), false, false},
        {"unknown form", "P3$1000" + reszta, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zgodne_haslo("abc       ", c.stored), c.accepted) << c.name;
        EXPECT_EQ(hash_do_odnowienia(c.stored), c.renew) << c.name;
    }
    // One wrong letter is refused under the first form too, so acceptance of that form depends on
    // the password.
    EXPECT_FALSE(zgodne_haslo("abd       ", kStaryAbc));
}

// kod_glowny compares with the KOD_GLOWNY setting without regard to case and needs the whole code,
// not a prefix. kod_serwisowy gives a default after reset, another value once FIRMA is set, and an
// explicit KOD_SERWISOWY ahead of both.
TEST(Rights, MasterAndServiceCodesComeFromTheSettings) {
    RunState::reset();
    EXPECT_TRUE(kod_glowny("zep71"));
    EXPECT_TRUE(kod_glowny("ZEP71"));
    EXPECT_FALSE(kod_glowny("ZEP7"));
    rs().KOD_GLOWNY = "INNY";
    EXPECT_FALSE(kod_glowny("ZEP71"));
    EXPECT_TRUE(kod_glowny("inny"));
    rs().KOD_GLOWNY = "";
    // With the setting empty, even empty input is refused, so a blank code never opens anything.
    EXPECT_FALSE(kod_glowny(""));

    EXPECT_EQ(kod_serwisowy(), "27053918");
    rs().FIRMA = "Selvira Sp. z o.o.";
    EXPECT_EQ(kod_serwisowy(), "Kel29Vant74");
    rs().KOD_SERWISOWY = "X1";
    EXPECT_EQ(kod_serwisowy(), "X1");
}

// Each test gets a fresh temporary directory, and every relative file name below lands there.
class Operators : public TempDirTest {};

// Saved from "  tajne ", the password matches the trimmed word in either case but not a prefix of
// it. The file holds no plain upper-case copy.
TEST_F(Operators, StartPasswordIsComparedInUpperCase) {
    EXPECT_FALSE(jest_haslo_startowe());
    zapisz_haslo_startowe("  tajne ");
    EXPECT_TRUE(jest_haslo_startowe());
    EXPECT_TRUE(sprawdz_haslo_startowe("TAJNE"));
    EXPECT_TRUE(sprawdz_haslo_startowe("tajne"));
    EXPECT_FALSE(sprawdz_haslo_startowe("tajn"));
    std::ifstream f("MORDIX.VOL");
    // Reads the whole file into one string.
    std::string s((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(s.find("TAJNE"), std::string::npos);
}

// An old-form hash is written straight into the file. A wrong entry leaves the file byte for byte
// as it was, and the first good entry rewrites it in the current form at the current count.
TEST_F(Operators, AStartPasswordOfTheFirstFormIsStoredAnewAtItsFirstGoodEntry) {
    write("MORDIX.VOL", kStaryTajne);
    EXPECT_FALSE(sprawdz_haslo_startowe("tajn"));
    EXPECT_EQ(read("MORDIX.VOL"), kStaryTajne) << "a wrong entry changes nothing";
    EXPECT_TRUE(sprawdz_haslo_startowe("tajne"));
    const std::string nowy = read("MORDIX.VOL");
    EXPECT_EQ(nowy.rfind("P2$600000$", 0), 0u) << nowy;
    EXPECT_TRUE(sprawdz_haslo_startowe("TAJNE"));
}

TEST_F(Operators, AnOperatorsPasswordOfAnEarlierFormIsStoredAnewAtHisGoodLogin) {
    ASSERT_EQ(przygotuj_operatorow(), StanOperatorow::Ok);
    // Clearing the master code leaves the stored hash as the only way in, so each haslo_przyjete
    // result depends on the stored hash.
    rs().KOD_GLOWNY.clear();
    const std::pair<const char*, std::string> przypadki[] = {
        {"first form", kStaryAbc},
        {"a low count", hash_hasla("abc       ", 1000)},
    };
    for (const auto& [nazwa, zapisany] : przypadki) {
        SCOPED_TRACE(nazwa);
        std::uint32_t rek;
        {
            auto t = otworz("OPERATOR.DBF");
            ASSERT_EQ(t->append_blank(), xbase::LockStatus::Ok);
            t->set_text(t->field_or_throw("NAZWISKO"), "ANNA");
            t->set_text(t->field_or_throw("HASLO"), zapisany);
            t->set_text(t->field_or_throw("XYZ"), "1");
            t->commit();
            // The record number of the appended record, taken after commit, is the one passed to
            // haslo_przyjete.
            rek = t->recno();
        }
        EXPECT_FALSE(haslo_przyjete(rek, "abd"));
        {
            auto t = otworz("OPERATOR.DBF");
            EXPECT_EQ(ALLTRIM(pole(*t, rek, "HASLO")), zapisany) << "a wrong password changes nothing";
        }
        // A good login with an old-form hash rewrites HASLO, as the next read shows.
        EXPECT_TRUE(haslo_przyjete(rek, "abc"));
        std::string nowy;
        {
            auto t = otworz("OPERATOR.DBF");
            nowy = ALLTRIM(pole(*t, rek, "HASLO"));
        }
        EXPECT_EQ(nowy.rfind("P2$600000$", 0), 0u) << nowy;
        // The rewritten hash still takes the same password and stays case-exact.
        EXPECT_TRUE(haslo_przyjete(rek, "abc")) << "the new hash is of the same password";
        EXPECT_FALSE(haslo_przyjete(rek, "ABC"));
    }
}

// In a fresh installation the operator list starts empty. dodaj_operatora stores the name in upper
// case and returns record number 1, and it writes one journal record.
TEST_F(Operators, NewInstallationAddsLogsInAndJournals) {
    ASSERT_EQ(przygotuj_operatorow(), StanOperatorow::Ok);
    EXPECT_TRUE(lista_operatorow().empty());
    auto r = dodaj_operatora("jan kowalski", "abc");
    ASSERT_EQ(r, 1u);
    auto lista = lista_operatorow();
    ASSERT_EQ(lista.size(), 1u);
    // The list line is a space, the name padded to its column, then the record number
    // right-aligned.
    EXPECT_EQ(linia_operatora(lista[0]), " JAN KOWALSKI                    1");

    EXPECT_TRUE(haslo_przyjete(r, "abc"));
    EXPECT_FALSE(haslo_przyjete(r, "ABC"));
    EXPECT_FALSE(haslo_przyjete(r, "ab"));
    // The master code from the default settings also passes an operator's login.
    EXPECT_TRUE(haslo_przyjete(r, "zep71"));
    // A record that does not exist never passes.
    EXPECT_FALSE(haslo_przyjete(2, "abc"));

    auto z = otworz("ZMIANY_OP.DBF");
    ASSERT_EQ(z->record_count(), 1u);
    // Operation "1" is the journal's entry for adding an operator, and REKORD holds the record
    // number right-aligned in three characters.
    EXPECT_EQ(pole(*z, 1, "OPERACJA"), "1");
    EXPECT_EQ(pole(*z, 1, "REKORD"), "  1");
    // The journal's HASLO field is left blank, all ten characters spaces, so no password text is
    // kept there.
    EXPECT_EQ(pole(*z, 1, "HASLO"), std::string(10, ' '));
    EXPECT_EQ(pole(*z, 1, "NAZWISKO").substr(0, 12), "JAN KOWALSKI");
    // GODZ holds the time as HH:MM: five characters with a colon at index 2.
    EXPECT_EQ(pole(*z, 1, "GODZ").size(), 5u);
    EXPECT_EQ(pole(*z, 1, "GODZ")[2], ':');
}

// The cases run in order on one operator, so state carries over: the case with the master code in
// upper case changes the password to "nowe", and the next case uses that as its old password. Only
// a wrong old password ("2") and a successful change ("3") add journal records.
TEST_F(Operators, PasswordChangeOutcomes) {
    ASSERT_EQ(przygotuj_operatorow(), StanOperatorow::Ok);
    auto r = dodaj_operatora("ANNA", "stare");
    struct Case {
        const char* stare;
        const char* nowe;
        const char* powt;
        ZmianaHasla wynik;
        const char* journal;  // operation journaled, or ""
    };
    const Case cases[] = {
        {"", "x", "x", ZmianaHasla::Rezygnacja, ""},
        {"zle", "x", "x", ZmianaHasla::BledneStare, "2"},
        {"stare", "", "", ZmianaHasla::BrakNowego, ""},
        {"stare", "stare", "stare", ZmianaHasla::Identyczne, ""},
        {"stare", "nowe", "inne", ZmianaHasla::RozneNowe, ""},
        {"stare", "nowe", "", ZmianaHasla::RozneNowe, ""},
        {"ZEP71", "nowe", "nowe", ZmianaHasla::Zmienione, "3"},
        {"nowe", "nowe2", "nowe2", ZmianaHasla::Zmienione, "3"},
    };
    // Starts at 1 for the record written when the operator was added.
    std::uint32_t wpisy = 1;
    for (const auto& c : cases) {
        EXPECT_EQ(zmien_haslo(r, c.stare, c.nowe, c.powt), c.wynik) << c.stare << "/" << c.nowe;
        auto z = otworz("ZMIANY_OP.DBF");
        // An empty journal string means the case must add no record.
        if (*c.journal) ++wpisy;
        ASSERT_EQ(z->record_count(), wpisy) << c.stare << "/" << c.nowe;
        if (*c.journal) {
            EXPECT_EQ(pole(*z, wpisy, "OPERACJA"), c.journal);
        }
    }
    EXPECT_TRUE(haslo_przyjete(r, "nowe2"));
    EXPECT_FALSE(haslo_przyjete(r, "nowe"));
    EXPECT_FALSE(haslo_przyjete(r, "stare"));
    // The message is kept in Mazovia encoding, so the expected text goes through the _mz literal
    // too.
    EXPECT_EQ(komunikat_zmiany(ZmianaHasla::Identyczne)[0], std::string("Hasło stare i nowe są identyczne !!!"_mz));
}

// A new operator holds no letters. START_UPRAWNIEN gives every existing operator the full set and
// writes "GOTOWE" as the first line of OPERATOR.QL. The second call changes nothing, so an
// operator added in between stays empty.
TEST_F(Operators, OneTimeGrantAndTheEditorsLetters) {
    ASSERT_EQ(przygotuj_operatorow(), StanOperatorow::Ok);
    dodaj_operatora("A", "a");
    dodaj_operatora("B", "b");
    EXPECT_EQ(CO_MOZE(1), "");  // a new operator holds nothing
    START_UPRAWNIEN();
    EXPECT_EQ(CO_MOZE(1), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(CO_MOZE(2), "ABCDEFGHIJKLMNOP");
    std::ifstream q("OPERATOR.QL");
    std::string s;
    std::getline(q, s);
    EXPECT_EQ(s, "GOTOWE");

    dodaj_operatora("C", "c");
    START_UPRAWNIEN();  // only once
    EXPECT_EQ(CO_MOZE(3), "");

    ASSERT_TRUE(nadaj_prawa(3, "BG"));
    EXPECT_EQ(CO_MOZE(3), "BG");
    zaloguj(3);
    EXPECT_EQ(rs().AUTOR, "OPERATOR - C");
    // OPERA holds the record number right-aligned in two characters.
    EXPECT_EQ(rs().OPERA, " 3");
    EXPECT_EQ(rs().NAZWISKO_OPERATORA, "C");
    EXPECT_EQ(rs().OPERATOR, 3);
    EXPECT_EQ(rs().MOZLIWOSCI, "BG");

    // Granting no letters leaves the operator out of the list, so only records 1 and 3 remain.
    ASSERT_TRUE(nadaj_prawa(2, ""));  // no letters: off the login list
    auto lista = lista_operatorow();
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].rekord, 1u);
    EXPECT_EQ(lista[1].rekord, 3u);

    // A code copied into another record gives nothing there.
    {
        auto t = otworz("OPERATOR.DBF");
        t->go(3);
        auto kod = t->text(t->field_or_throw("XYZ"));
        t->go(1);
        // The record is locked before the write, then committed and unlocked, so CO_MOZE reads the
        // changed field.
        ASSERT_EQ(t->lock_record(), xbase::LockStatus::Ok);
        t->set_text(t->field_or_throw("XYZ"), kod);
        t->commit();
        t->unlock_all();
    }
    // The copied code was made for record 3's name, so it grants nothing to record 1's.
    EXPECT_EQ(CO_MOZE(1), "");
}

// A C10 HASLO field is widened to kSzerokoscHasla and its records are kept, and the journal table
// is created. A table with no XYZ field is renamed to OPERATOR.DB and BezPraw is returned. The
// next call builds a new OPERATOR.DBF with XYZ, takes in the old records and removes OPERATOR.DB.
TEST_F(Operators, OldTablesAreUpgraded) {
    // An old operator table: HASLO C10. Its records stay, the field widens.
    {
        auto t = xbase::Table::create("OPERATOR.DBF", {{"NAZWISKO", 'C', 26}, {"HASLO", 'C', 10}, {"XYZ", 'C', 65}});
        ASSERT_TRUE(t.table);
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        // Field 0 is NAZWISKO, the first field in the structure given to create.
        t.table->set_text(0, "STARY");
        t.table->commit();
    }
    ASSERT_EQ(przygotuj_operatorow(), StanOperatorow::Ok);
    {
        auto t = otworz("OPERATOR.DBF");
        EXPECT_EQ(t->fields()[t->field_or_throw("HASLO")].length, kSzerokoscHasla);
        ASSERT_EQ(t->record_count(), 1u);
        EXPECT_EQ(pole(*t, 1, "NAZWISKO").substr(0, 5), "STARY");
    }
    EXPECT_TRUE(sys::file_exists("ZMIANY_OP.DBF"));

    // A table without rights: renamed and the program ends; the next start
    // takes its records in.
    std::filesystem::remove("OPERATOR.DBF");
    {
        auto t = xbase::Table::create("OPERATOR.DBF", {{"NAZWISKO", 'C', 26}, {"HASLO", 'C', 10}});
        ASSERT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        t.table->set_text(0, "BEZ PRAW");
        t.table->commit();
    }
    EXPECT_EQ(przygotuj_operatorow(), StanOperatorow::BezPraw);
    EXPECT_FALSE(sys::file_exists("OPERATOR.DBF"));
    EXPECT_TRUE(sys::file_exists("OPERATOR.DB"));
    ASSERT_EQ(przygotuj_operatorow(), StanOperatorow::Ok);
    EXPECT_FALSE(sys::file_exists("OPERATOR.DB"));
    auto t = otworz("OPERATOR.DBF");
    ASSERT_EQ(t->record_count(), 1u);
    EXPECT_EQ(pole(*t, 1, "NAZWISKO").substr(0, 8), "BEZ PRAW");
    // field_index is non-negative only when the field exists.
    EXPECT_GE(t->field_index("XYZ"), 0);
}

}  // namespace
}  // namespace torva::core
