// The end of day with its posting killed (SIGKILL in a child process) at
// each point between its writes: the next start finds the shop as it was
// before, the day not ended (KONIEC.NIE), and the end of day run again
// leaves the tables as one uninterrupted run does, whole by the tree check.
#include "tests/sales/day_end_fixture.h"

#include "core/unit_of_work.h"
#include "sys/fault.h"
#include "tests/tree_check/tree_check.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace torva::sales::testing {
namespace {

std::string g_punkt;
int g_ktory = 0;

void zabij_w_punkcie(std::string_view punkt, const std::filesystem::path&) {
    if (punkt == g_punkt && --g_ktory == 0) ::kill(::getpid(), SIGKILL);
}

class DayEndKill : public DayEndTest {
protected:
    void dzien() {
        karty({{1, "5900000000011", "TOWAR A", "23"},
               {2, "5900000000028", "TOWAR B", "8"},
               {3, "5900000000035", "TOWAR C", "23", " ", "1"}});
        historia({{'1', "1", "0915", "5900000000011", "2", "10.00", "20.00"},
                  {'1', "1", "0915", "5900000000028", "1", "5.50", "5.50", "0", "8"},
                  {'1', "2", "0931", "5900000000035", "1", "3.00", "3.00"},
                  {'2', "1", "1005", "5900000000011", "1", "9.00", "9.00", "1.00", "23", "*"},
                  {'2', "2", "1102", "5900000000028", "3", "5.50", "16.50", "0", "8"}});
    }
    std::map<std::string, std::vector<Rekord>> stan() {
        std::map<std::string, std::vector<Rekord>> s;
        for (const char* t : {"OB1", "MA1", "XX1", "DOWODY", "PARAGONY", "DOBY", "DOBY_VAT", "GODZINY", "KASY", "BRAKI_T"})
            s[t] = rekordy(t);
        return s;
    }
    void kopiuj(const std::filesystem::path& z, const std::filesystem::path& do_) {
        std::filesystem::remove_all(do_);
        std::filesystem::copy(z, do_, std::filesystem::copy_options::recursive);
    }
};

TEST_F(DayEndKill, AKilledEndOfDayIsUndoneAndRunsAgainWhole) {
    dzien();
    const std::filesystem::path wzor = dir_.parent_path() / (dir_.filename().string() + "_wzor");
    kopiuj(dir_ / "S_1", wzor);
    const auto przed = stan();
    const torva::testing::NaglowekSklepu naglowek = torva::testing::naglowek_sklepu(dir_ / "S_1", 1);

    // The uninterrupted run.
    ASSERT_EQ(koniec_dnia(), 0);
    const auto wzorcowy = stan();
    EXPECT_FALSE(koniec_nie());

    struct Przypadek {
        const char* punkt;
        int ktory;
    };
    const Przypadek przypadki[] = {
        {"jednostka:zaczeta", 1},      {"koniec_dnia:kasa", 1},    {"koniec_dnia:kasa", 2},
        {"koniec_dnia:przed_ksiegowaniem", 1}, {"koniec_dnia:wiersz", 1}, {"koniec_dnia:wiersz", 3},
        {"koniec_dnia:sprzedaz", 1},   {"koniec_dnia:naglowek", 1}, {"jednostka:przed_usunieciem", 1},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(std::string(p.punkt) + " #" + std::to_string(p.ktory));
        core::nowe_obszary();
        kopiuj(wzor, dir_ / "S_1");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_punkt = p.punkt;
            g_ktory = p.ktory;
            sys::set_fault_hook(&zabij_w_punkcie);
            koniec_dnia();
            ::_exit(0);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFSIGNALED(st));
        // ZIREZU's start for the shop: the dead unit undone.
        const auto odzyskane = core::odzyskaj_jednostki(dir_ / "S_1");
        ASSERT_EQ(odzyskane.size(), 1u);
        EXPECT_EQ(odzyskane[0].nazwa, "KONIEC");
        EXPECT_EQ(stan(), przed);
        EXPECT_TRUE(koniec_nie());
        // The operator ends the day again.
        ASSERT_EQ(koniec_dnia(), 0);
        EXPECT_EQ(stan(), wzorcowy);
        EXPECT_FALSE(koniec_nie());
        core::ZMIENNE(1);
        for (const auto& b : torva::testing::sprawdz_indeksy(dir_ / "S_1")) ADD_FAILURE() << b;
        for (const auto& b : torva::testing::sprawdz_stany(dir_ / "S_1", 1)) ADD_FAILURE() << b;
        for (const auto& b : torva::testing::sprawdz_naglowek_dnia(dir_ / "S_1", 1, kDzien, naglowek)) ADD_FAILURE() << b;
    }
    std::filesystem::remove_all(wzor);
}

}  // namespace
}  // namespace torva::sales::testing
