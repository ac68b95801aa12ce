// KORVEL's merge of a package killed (SIGKILL in a child process running the
// program) at each point between its writes: the shop's tables come back as
// they were before it, and the next run merges the package whole, as one
// uninterrupted run does, the tree whole by the tree check.
#include "tests/exchange/exchange_fixture.h"

#include "core/unit_of_work.h"
#include "programs/korvel/korvel.h"
#include "sys/fault.h"
#include "tests/tree_check/tree_check.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace torva::exchange::testing {
namespace {

std::string g_punkt;
int g_ktory = 0;

void zabij_w_punkcie(std::string_view punkt, const std::filesystem::path&) {
    if (punkt == g_punkt && --g_ktory == 0) ::kill(::getpid(), SIGKILL);
}

class MergeKill : public ExchangeTest {
protected:
    void dzien() {
        dopisz("S_1/MA1.DBF", {{"KOD", "  101"}, {"NAZWA", "STARY"}});
        dopisz("S_1/OB1.DBF", {{"KOD", "  101"}, {"DATA", "20261201"}, {"RO", "s"}, {"TRESC", "SPIS"},
                               {"DOWOD", "  1"}, {"LP", "   1"}, {"ILOSC", "5"}, {"STAN", "5"}});
        dopisz("SKLEP/MA1.DBF", {{"KOD", "  102"}});
        u_sklepu("ZAMIANY", {{"KOD_STARY", "  101"}, {"KOD_NOWY", "  102"}, {"DATA", "20261210"}});
        u_sklepu("MA1", {{"KOD", "  201"}, {"NAZWA", "MLEKO"}, {"CENA_D", "2.90"}});
        for (int p = 1; p <= 4; ++p)
            u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", "20261210"}, {"GODZINA", "0900"}, {"KOD", "  201"},
                                  {"CENA", "2.90"}, {"ILOSC", "1"}, {"WARTOSC", "2.90"},
                                  {"PARAGON", "   " + std::to_string(p)}, {"POZYCJA", "1"},
                                  {"KARTA", p % 2 ? "R" : " "}, {"RABAT", p % 2 ? "0.10" : "0"}});
        u_sklepu("OB1", {{"KOD", "  201"}, {"DATA", "20261210"}, {"RO", "p"}, {"TRESC", "D0001"}, {"DOWOD", "  2"},
                         {"LP", "   1"}, {"ILOSC", "10"}, {"STAN", "10"}, {"CENA_D", "2.90"}});
        u_sklepu("GODZINY", {{"DATA", "20261210"}, {"GODZINA_9", "11.60"}});
        u_sklepu("DOBY_VAT", {{"DATA", "20261210"}, {"KASA", " 1"}, {"KWOTA_7", "11.60"}, {"VAT_7", "0.76"}});
        u_sklepu("KASA", {{"POZYCJA", "1"}, {"DATA", "20261210"}, {"TRESC", "PAPIER"}, {"ROZCHOD", "4.00"}});
        u_sklepu("KARTY_NR", {{"DATA", "20261210"}, {"GODZINA", "0900"}, {"KASA", "1"}, {"PARAGON", "   1"},
                              {"NUMER", "2900000012345"}, {"PUNKTY_W", "3"}});
        paczka();
    }
    int korvel_w_dziecku(const char* punkt, int ktory) {
        core::obszary().close_all();
        const pid_t pid = ::fork();
        if (pid == 0) {
            g_punkt = punkt ? punkt : "";
            g_ktory = ktory;
            if (punkt) sys::set_fault_hook(&zabij_w_punkcie);
            core::RunState::reset();
            core::nowe_obszary();
            const int w = korvel::uruchom({"_TEST1", "1", "T"});
            ::_exit(w);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    }
    void kopiuj(const fs::path& z, const fs::path& do_) {
        fs::remove_all(do_);
        fs::copy(z, do_, fs::copy_options::recursive);
    }
    void zachowaj(const fs::path& wzor) {
        kopiuj(dir_ / "S_1", wzor / "S_1");
        for (const char* p : {"PUNKTY.DBF", "PUNKTY.CDX"}) fs::copy_file(dir_ / p, wzor / p);
    }
    void przywroc(const fs::path& wzor) {
        kopiuj(wzor / "S_1", dir_ / "S_1");
        for (const char* p : {"PUNKTY.DBF", "PUNKTY.CDX"})
            fs::copy_file(wzor / p, dir_ / p, fs::copy_options::overwrite_existing);
        std::error_code ec;
        for (const char* p : {"RAP_FIN.DBF", "RAP_KAS.DBF"}) fs::remove(dir_ / p, ec);
    }
};

TEST_F(MergeKill, AKilledMergeIsUndoneAndTheNextRunMergesWhole) {
    dzien();
    const fs::path wzor = dir_.parent_path() / (dir_.filename().string() + "_wzor");
    fs::remove_all(wzor);
    fs::create_directories(wzor);
    zachowaj(wzor);
    const auto przed = stan();

    // The uninterrupted run.
    ASSERT_EQ(korvel_w_dziecku(nullptr, 0), 0);
    const auto wzorcowy = stan();
    ASSERT_NE(wzorcowy, przed);
    EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});

    struct Przypadek {
        const char* punkt;
        int ktory;
    };
    const Przypadek przypadki[] = {
        {"scalanie:zaczete", 1}, {"scalanie:krok", 2},  {"scalanie:zamiana", 1},
        {"scalanie:rekord", 1},  {"scalanie:rekord", 4}, {"scalanie:rekord", 7},
        {"scalanie:krok", 5},    {"scalanie:koniec", 1}, {"jednostka:przed_usunieciem", 1},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(std::string(p.punkt) + " #" + std::to_string(p.ktory));
        przywroc(wzor);
        EXPECT_EQ(korvel_w_dziecku(p.punkt, p.ktory), -SIGKILL);
        // Undone before anything writes the shop again: as before the merge.
        stan_przebiegu();
        const auto cofniete = core::odzyskaj_jednostki(dir_ / "S_1");
        EXPECT_EQ(cofniete.size(), 1u);
        auto po = stan();
        po.erase("RAP_FIN.DBF");
        po.erase("RAP_KAS.DBF");
        auto oczekiwany = przed;
        oczekiwany.erase("RAP_FIN.DBF");
        oczekiwany.erase("RAP_KAS.DBF");
        EXPECT_EQ(po, oczekiwany);
        EXPECT_TRUE(rekordy("RAP_FIN.DBF", {"LITERA"}).empty());
        // The package is still there: the next run merges it whole.
        ASSERT_EQ(korvel_w_dziecku(nullptr, 0), 0);
        EXPECT_EQ(stan(), wzorcowy);
        stan_przebiegu();
        EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
    }
    fs::remove_all(wzor);
}

}  // namespace
}  // namespace torva::exchange::testing
