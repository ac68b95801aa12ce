/*
 * Tests ZNAKI_MAZOWII, which converts the listed text fields of the tables from code page 852 to
 * Mazovia and drops the field NAZWA_POL. tree() builds tables filled with k852 in the root and in
 * the shop folder S_2 named by rs().TAB_S. It also makes one-byte files NAZWA_P.DBF and MA.CDX,
 * which a finished run must have removed. expect_converted_once checks the end state. A run
 * stopped mid-rebuild through the krok_przebudowy hook must then be finished by a second run.
 */
#include "core/name_conversion.h"
#include "core/run_state.h"
#include "sys/mazovia.h"
#include "temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace torva::core {
namespace detail {
// Called at each step of a table rebuild, step 1 opening a rebuild; it is set only in a forked
// child, so the parent runs without it.
extern void (*krok_przebudowy)(int krok);
}
namespace {

using namespace text::literals;
using xbase::Table;
using NameConversion = testing::TempDirTest;

// "Łódź żółć" as code page 852 and as Mazovia.
const std::string k852 = "\x9D\xA2" "d\xAB \xBE\xA2\x88\x86";
const std::string kMaz = std::string("Łódź żółć"_mz);

void make(const char* name, std::vector<xbase::FieldSpec> fields, int records) {
    auto t = Table::create(name, fields);
    for (int i = 0; i < records; ++i) {
        t.table->append_blank();
        for (int f = 0; f < t.table->field_count(); ++f) t.table->set_text(f, k852);
    }
    t.table->close();
}

void tree() {
    make("KTO.DBF", {{"NAZWA", 'C', 20, 0}, {"ADRES", 'C', 20, 0}, {"KOD", 'C', 20, 0}}, 4);
    make("MA.DBF", {{"NAZWA", 'C', 20, 0}, {"SKROT", 'C', 20, 0}, {"NAZWA_POL", 'C', 20, 0}}, 6);
    std::filesystem::create_directories("S_2");
    make("S_2/XX2.DBF", {{"NAZWA", 'C', 20, 0}}, 2);
    std::ofstream("NAZWA_P.DBF") << "x";
    std::ofstream("MA.CDX") << "x";
    rs().TAB_S = {{"2", "Sklep", "S_2/", "S-2", false, false}};
    rs().SPOLSKA_TYP = 3;
}

void expect_converted_once() {
    auto kto = Table::open("KTO.DBF");
    for (kto.table->go_top(); !kto.table->eof(); kto.table->skip()) {
        EXPECT_EQ(kto.table->text(0), testing::pad(kMaz, 20));
        EXPECT_EQ(kto.table->text(1), testing::pad(kMaz, 20));
        EXPECT_EQ(kto.table->text(2), testing::pad(k852, 20));  // not a listed field
    }
    auto ma = Table::open("MA.DBF");
    // NAZWA_POL is gone, while every record stays.
    EXPECT_EQ(ma.table->field_index("NAZWA_POL"), -1);
    EXPECT_EQ(ma.table->record_count(), 6u);
    for (ma.table->go_top(); !ma.table->eof(); ma.table->skip()) EXPECT_EQ(ma.table->text(0), testing::pad(kMaz, 20));
    auto xx = Table::open("S_2/XX2.DBF");
    for (xx.table->go_top(); !xx.table->eof(); xx.table->skip()) EXPECT_EQ(xx.table->text(0), testing::pad(kMaz, 20));
    // These files may stand only during an unfinished run. tree() never makes MA.DB or
    // ZNAKI_MZ.QL, so neither may be left behind.
    EXPECT_FALSE(std::filesystem::exists("MA.CDX"));
    EXPECT_FALSE(std::filesystem::exists("NAZWA_P.DBF"));
    EXPECT_FALSE(std::filesystem::exists("ZNAKI_MZ.QL"));
    EXPECT_FALSE(std::filesystem::exists("MA.DB"));
}

TEST_F(NameConversion, ConvertsListedFieldsAndDropsTheOldNameField) {
    tree();
    ASSERT_TRUE(ZNAKI_MAZOWII());
    expect_converted_once();
}

TEST_F(NameConversion, AStoppedRunGoesOnWithoutConvertingATableTwice) {
    for (int stop_at : {1, 2, 3, 4}) {
        for (auto f : {"KTO.DBF", "MA.DBF", "MA.DB", "S_2/XX2.DBF", "ZNAKI_MZ.QL"}) std::filesystem::remove(f);
        tree();
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A lambda stored in a function pointer cannot capture, so the stop step is passed
            // through a static.
            static int step;
            step = stop_at;
            // KTO is converted whole; the run dies inside the conversion of MA.
            detail::krok_przebudowy = [](int k) {
                static int rebuilds = 0;
                if (k == 1) ++rebuilds;
                // Exit code 0 here and 1 after a full run let the parent tell that the chosen stop
                // was reached.
                if (rebuilds == 2 && k == step) ::_exit(0);
            };
            ZNAKI_MAZOWII();
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stop at " << stop_at;
        // NAZWA_P.DBF still standing shows that the first run did not finish.
        ASSERT_TRUE(std::filesystem::exists("NAZWA_P.DBF"));
        ASSERT_TRUE(ZNAKI_MAZOWII()) << "stop at " << stop_at;
        // Text converted a second time would no longer equal kMaz, so this catches a table
        // converted twice across the two runs.
        expect_converted_once();
    }
}

TEST_F(NameConversion, WithoutCodePage852OnlyTheOldNameFieldGoes) {
    tree();
    // With SPOLSKA_TYP 2 the text must stay in 852, while NAZWA_POL is still dropped.
    rs().SPOLSKA_TYP = 2;
    ASSERT_TRUE(ZNAKI_MAZOWII());
    auto kto = Table::open("KTO.DBF");
    kto.table->go_top();
    EXPECT_EQ(kto.table->text(0), testing::pad(k852, 20));
    auto ma = Table::open("MA.DBF");
    EXPECT_EQ(ma.table->field_index("NAZWA_POL"), -1);
    ma.table->go_top();
    EXPECT_EQ(ma.table->text(0), testing::pad(k852, 20));
}

}  // namespace
}  // namespace torva::core
