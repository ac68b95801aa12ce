// Two stations adding buyers at the same moment: each new buyer's number is
// found under the append lock, so no two buyers share one.
#include "core/run_state.h"
#include "core/table_access.h"
#include "invoicing/buyers.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace torva::invoicing {
namespace {

namespace fs = std::filesystem;

TEST(BuyersConcurrent, TwoProcessesAddingBuyersGetDistinctNumbers) {
    std::string tmpl = (fs::temp_directory_path() / "torva_buyers2_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const fs::path was = fs::current_path();
    // The table is created and later opened by bare name, so the working directory must be the
    // temporary one. It is restored before the directory is removed.
    fs::current_path(dir);
    {
        auto t = xbase::Table::create("ODBIORCA.DBF", {{"KOD", 'N', 5, 0},
                                                       {"NAZWA", 'C', 64, 0},
                                                       {"ADRES", 'C', 64, 0},
                                                       {"BANK", 'C', 64, 0},
                                                       {"INNE", 'C', 64, 0},
                                                       {"IDENT", 'C', 5, 0},
                                                       {"NUMER", 'C', 14, 0},
                                                       {"POSZUKAJ", 'C', 128, 0}})
                     .table;
        ASSERT_TRUE(t);
        // One old buyer has the number 7, written left-aligned. New numbers must continue from it,
        // so the 120 new buyers should take 8 to 127.
        t->append_blank();  // an old buyer, numbered as an old station wrote it
        t->set_text(0, "7");
        t->set_text(1, "STARY");
        t->close();
    }
    constexpr int kEach = 60;
    // The station runs only in a forked child and always ends in _exit. Exit code 1 means an open
    // or append failed, 2 an exception, 0 success, and the child never returns into the test
    // framework.
    auto station = [&](char who) {
        int kod = 0;
        try {
            core::RunState::reset();
            core::OpcjeOtwarcia o;
            o.interaktywnie = false;
            if (!core::OTWORZ_DBF("ODBIORCA", true, 5, o)) ::_exit(1);
            for (int i = 0; i < kEach; ++i) {
                NowyOdbiorca n;
                // Names such as 'A0' or 'B59' are unique across both stations, so a duplicate
                // number can name both buyers involved.
                n.nazwa = std::string(1, who) + std::to_string(i);
                if (!dopisz_odbiorce(n, 30)) ::_exit(1);
            }
            core::obszary().close_all();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "station %c: %s\n", who, e.what());
            kod = 2;
        }
        ::_exit(kod);
    };
    const pid_t a = ::fork();
    if (a == 0) station('A');
    // Only the parent reaches the second fork, because child A ends inside station.
    const pid_t b = ::fork();
    if (b == 0) station('B');
    int sa = 0, sb = 0;
    ::waitpid(a, &sa, 0);
    ::waitpid(b, &sb, 0);
    // WIFEXITED separates a clean exit from a crash or a signal before the exit code is read.
    EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
    EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);

    auto t = xbase::Table::open("ODBIORCA.DBF").table;
    ASSERT_TRUE(t);
    std::map<long, std::string> numery;  // number -> name
    for (t->go_top(); !t->eof(); t->skip()) {
        const long kod = std::atol(t->text(0).c_str());
        const std::string nazwa = t->text(1);
        // emplace fails on a number already taken, and the message then names the earlier holder.
        EXPECT_TRUE(numery.emplace(kod, nazwa).second)
            << "number " << kod << " given to " << numery[kod] << " and to " << nazwa;
    }
    EXPECT_EQ(t->record_count(), 1u + 2 * kEach);
    // Every number from 8 on is given once, with no gap.
    EXPECT_EQ(numery.size(), 1u + 2 * kEach);
    EXPECT_EQ(numery.begin()->first, 7);
    EXPECT_EQ(numery.rbegin()->first, 7 + 2 * kEach);
    t->close();
    fs::current_path(was);
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing.
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace torva::invoicing
