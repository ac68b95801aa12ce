// The readout import killed (SIGKILL) at random moments in a child process,
// each kill followed by the next run, as the operator or KORVEL's next
// start would run it: the history, the stock, the turnover, the hours and
// the card and discount tables come out as one uninterrupted run of the
// same readout leaves them, and the tree is whole by the tree check.
#include "tests/sales/import_fixture.h"

#include "core/unit_of_work.h"
#include "sys/files.h"
#include "tests/tree_check/tree_check.h"

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace torva::sales::testing {
namespace {

class ReadoutKill : public ImportTest {
protected:
    // 30 goods, 26,000 lines: receipts of 1 to 4 lines, every 7th to a
    // card, every 5th with a discount on its first line, over two days.
    void odczyt() {
        std::vector<Towar> t;
        for (int k = 101; k <= 130; ++k) t.push_back({k, "2.50"});
        towary(t);
        std::vector<std::string> linie;
        std::mt19937 los(7);
        int paragon = 0;
        while (linie.size() < 26000) {
            ++paragon;
            const char* data = linie.size() < 13000 ? "24-03-14" : "24-03-15";
            const int n = 1 + static_cast<int>(los() % 4);
            for (int p = 1; p <= n; ++p) {
                const int towar = 101 + static_cast<int>(los() % 30);
                const int ilosc = 1 + static_cast<int>(los() % 3);
                const long wartosc = 250L * ilosc;
                const bool rabat = paragon % 5 == 0 && p == 1;
                char czas[6];
                std::snprintf(czas, sizeof czas, "%02d:%02d", 8 + (paragon / 60) % 12, paragon % 60);
                ++linii_;
                sprzedane_ += Decimal::whole(ilosc);
                linie.push_back(elzab(paragon % 10000, p, towar, std::to_string(ilosc).c_str(),
                                      rabat ? wartosc - 50 : wartosc, data, czas, 1, wartosc));
            }
            if (paragon % 7 == 0) linie.push_back(karta3(paragon % 10000, "2900000123456", 5));
        }
        dopisz_linie("Z_KASY.1", linie);
    }
    // What the import writes, for comparing two runs (natural order apart:
    // the records of each table as a sorted list).
    std::map<std::string, std::vector<std::map<std::string, std::string>>> stan() {
        std::map<std::string, std::vector<std::map<std::string, std::string>>> s;
        for (const char* t : {"HISTORIA", "MA1", "OB1", "GODZINY", "KARTY", "KARTY_NR", "RABATY", "RABAT_NR"}) {
            auto r = rekordy(t);
            std::sort(r.begin(), r.end());
            s[t] = std::move(r);
        }
        return s;
    }
    void kopiuj(const std::filesystem::path& z, const std::filesystem::path& do_) {
        std::filesystem::remove_all(do_);
        std::filesystem::copy(z, do_, std::filesystem::copy_options::recursive);
    }
    std::size_t linii_ = 0;
    Decimal sprzedane_{0, 3};
};

TEST_F(ReadoutKill, ARunKilledAtRandomComesOutAsAnUninterruptedOne) {
    kasy({{1, ""}});
    odczyt();
    const std::filesystem::path wzor = dir_.parent_path() / (dir_.filename().string() + "_wzor");
    kopiuj(dir_, wzor);

    // The uninterrupted run, timed.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(importuj().ok());
    const auto czas = std::chrono::steady_clock::now() - t0;
    core::nowe_obszary();
    const auto wzorcowy = stan();
    // Every receipt line once, its quantity off the stock: figures of the readout itself.
    ASSERT_EQ(wzorcowy.at("HISTORIA").size(), linii_);
    ASSERT_EQ(suma("MA1", "ILOSCK2"), -sprzedane_);
    ASSERT_EQ(suma("OB1", "ILOSC"), sprzedane_);

    std::mt19937 los(static_cast<unsigned>(::getpid()));
    for (int proba = 0; proba < 2; ++proba) {
        core::nowe_obszary();
        std::filesystem::current_path(wzor.parent_path());
        kopiuj(wzor, dir_);
        std::filesystem::current_path(dir_);
        // Up to three kills in a row, each of the run that resumes the one before.
        int zabite = 0;
        for (; zabite < 3; ++zabite) {
            const auto kiedy = std::chrono::duration_cast<std::chrono::microseconds>(czas) *
                               (5 + static_cast<int>(los() % 90)) / 100;
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                importuj();
                ::_exit(0);
            }
            std::this_thread::sleep_for(kiedy);
            ::kill(pid, SIGKILL);
            int st = 0;
            ::waitpid(pid, &st, 0);
            std::printf("  run %d: killed after %lld ms%s\n", proba, static_cast<long long>(kiedy.count() / 1000),
                        WIFSIGNALED(st) ? "" : " (it had ended)");
            if (!WIFSIGNALED(st)) break;
        }
        // The next run brings the rest in.
        ASSERT_TRUE(importuj().ok());
        core::nowe_obszary();
        EXPECT_TRUE(sys::list_files(dir_ / "S_1", "*.JRN").empty());
        const auto po = stan();
        for (const auto& [tabela, rekordy] : wzorcowy) EXPECT_TRUE(po.at(tabela) == rekordy) << tabela;
        EXPECT_EQ(suma("MA1", "ILOSCK2"), -sprzedane_);
        core::ZMIENNE(1);
        for (const auto& b : torva::testing::sprawdz_indeksy(dir_ / "S_1")) ADD_FAILURE() << b;
        for (const auto& b : torva::testing::sprawdz_stany(dir_ / "S_1", 1)) ADD_FAILURE() << b;
        for (const auto& b : torva::testing::sprawdz_historie(dir_ / "S_1")) ADD_FAILURE() << b;
    }
    std::filesystem::current_path(wzor.parent_path());
    std::filesystem::current_path(dir_);
    std::filesystem::remove_all(wzor);
}

}  // namespace
}  // namespace torva::sales::testing
