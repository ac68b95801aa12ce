// KORVEL's merge of a package killed (SIGKILL in a child process running the
// program) at each point between its writes: the shop's tables come back as
// they were before it, and the next run merges the package whole, as one
// uninterrupted run does, the tree whole by the tree check.
#include "tests/exchange/exchange_fixture.h"

#include "core/table_rebuild.h"
#include "core/unit_of_work.h"
#include "programs/korvel/korvel.h"
#include "sys/fault.h"
#include "tests/tree_check/tree_check.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace torva::exchange::testing {
namespace {

std::string g_punkt;
int g_ktory = 0;
std::filesystem::path g_licznik;  // each pass of the point noted here (a count)
std::string g_plik;               // when set, only the passes for a file whose name holds it

void zabij_w_punkcie(std::string_view punkt, const std::filesystem::path& plik) {
    if (punkt != g_punkt) return;
    if (!g_plik.empty() && plik.filename().string().find(g_plik) == std::string::npos) return;
    if (!g_licznik.empty()) {
        std::ofstream(g_licznik, std::ios::app) << '.';
        return;
    }
    if (--g_ktory == 0) ::kill(::getpid(), SIGKILL);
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
    int korvel_w_dziecku(const char* punkt, int ktory, const fs::path& licznik = {}, const char* plik = "") {
        core::obszary().close_all();
        const pid_t pid = ::fork();
        if (pid == 0) {
            g_punkt = punkt ? punkt : "";
            g_ktory = ktory;
            g_licznik = licznik;
            g_plik = plik;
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

// The merge killed at the start of each of its steps (and after its unit,
// before the package's members are erased), then KORVEL run again on what
// the killed run left in TORVA: the tables of one uninterrupted run, the
// document line's stock value set from the member OB, the report rows once.
TEST_F(MergeKill, AMergeKilledAtEachStepAndRunAgainOnWhatItLeftGivesTheCleanRun) {
    // A delivery document of 10 into a new card, whose line the shop wrote
    // before its stock value (OBROTY carries it blank; OB, marked, carries
    // STAN 10, the card's stock after it), the day's register-sales document
    // with three registers' VAT records and a cash-book expense.
    u_sklepu("MA1", {{"KOD", "  201"}, {"NAZWA", "MLEKO"}, {"CENA_D", "2.90"}});
    // (The header's goods value: 10 x 2.90 = 29.00.)
    u_sklepu("DOWODY",
             {{"RO", "p"}, {"DATA", "20261210"}, {"KONTRAHENT", "D0001"}, {"DOWOD", "  2"}, {"TOWARY_D", "29.00"}});
    u_sklepu("OB1", {{"KOD", "  201"}, {"DATA", "20261210"}, {"RO", "p"}, {"TRESC", "D0001"}, {"DOWOD", "  2"},
                     {"LP", "   1"}, {"ILOSC", "10"}, {"STAN", "10"}, {"CENA_D", "2.90"}});
    u_sklepu("DOWODY", {{"RO", "r"}, {"DATA", "20261210"}, {"KONTRAHENT", "VEDUV"}, {"DOWOD", "  1"}});
    for (const char* kasa : {" 1", " 2", "10"})
        u_sklepu("DOBY_VAT", {{"DATA", "20261210"}, {"KASA", kasa}, {"KWOTA_7", "10.70"}, {"VAT_7", "0.70"}});
    u_sklepu("KASA", {{"POZYCJA", "1"}, {"DATA", "20261210"}, {"TRESC", "PAPIER"}, {"ROZCHOD", "4.00"}});
    paczka();
    zmien("S_1/TORVA/OBROTY.DBF", 1, {{"STAN", ""}});
    const fs::path wzor = dir_.parent_path() / (dir_.filename().string() + "_wzor");
    fs::remove_all(wzor);
    fs::create_directories(wzor);
    zachowaj(wzor);

    // The uninterrupted run, counting the steps it starts.
    const fs::path licznik = dir_.parent_path() / (dir_.filename().string() + "_kroki");
    fs::remove(licznik);
    ASSERT_EQ(korvel_w_dziecku("scalanie:krok", 0, licznik), 0);
    const auto kroki = static_cast<int>(fs::file_size(licznik));
    fs::remove(licznik);
    const auto wzorcowy = stan();
    EXPECT_EQ(rekordy("S_1/OB1.DBF", {"KOD", "STAN"}), (std::vector<Pola>{{{"KOD", "201"}, {"STAN", "10.000"}}}));
    // One RAP_KAS row per register (3); RAP_FIN: the 15 letters of the day
    // and the expense "Z" (no day-end record, so no returns rows).
    EXPECT_EQ(rekordy("RAP_KAS.DBF", {"KASA"}),
              (std::vector<Pola>{{{"KASA", "1"}}, {{"KASA", "2"}}, {{"KASA", "0"}}}));
    EXPECT_EQ(rekordy("RAP_FIN.DBF", {"LITERA"}).size(), 16u);
    ASSERT_GE(kroki, 10);

    for (int k = 1; k <= kroki; ++k) {
        SCOPED_TRACE("killed at the start of step " + std::to_string(k) + " of " + std::to_string(kroki));
        przywroc(wzor);
        EXPECT_EQ(korvel_w_dziecku("scalanie:krok", k), -SIGKILL);
        // KORVEL again, on the package directory as the killed run left it.
        ASSERT_EQ(korvel_w_dziecku(nullptr, 0), 0);
        EXPECT_EQ(stan(), wzorcowy);
        EXPECT_EQ(rekordy("S_1/OB1.DBF", {"STAN"}), (std::vector<Pola>{{{"STAN", "10.000"}}}));
        EXPECT_EQ(rekordy("RAP_KAS.DBF", {"KASA"}).size(), 3u);
        EXPECT_EQ(rekordy("RAP_FIN.DBF", {"LITERA"}).size(), 16u);
        EXPECT_FALSE(fs::exists(dir_ / "S_1" / "BLAD.QL"));
        EXPECT_FALSE(fs::exists(torva() / "SCALONA.QL"));
        stan_przebiegu();
        EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
    }
    fs::remove_all(wzor);
}

// A package whose header has no DATA_STAN (a shop program older than the
// field): the merge makes the shop's header anew with it, holding the day
// up to which the package's cards hold the register sales (the 10th, its
// receipts' and hours' day). Killed at each write of the header (its copy
// from the package, the rebuild, the date): undone as before the merge, no
// rebuild's copy left beside it, and the next run gives the clean run's tables.
TEST_F(MergeKill, AnOlderHeaderMadeAnewWithTheCardsDateIsUndoneAtEachOfItsWrites) {
    dzien();
    {
        std::vector<xbase::FieldSpec> pola = xbase::Table::open(torva() / "XX1.DBF", {true, true, false}).table->structure();
        std::erase_if(pola, [](const xbase::FieldSpec& f) { return f.name == "DATA_STAN"; });
        ASSERT_EQ(core::przebuduj_tabele(torva() / "XX1.DBF", pola).stan, core::Przebudowa::Stan::Ok);
    }
    const fs::path wzor = dir_.parent_path() / (dir_.filename().string() + "_wzor");
    fs::remove_all(wzor);
    fs::create_directories(wzor);
    zachowaj(wzor);
    const auto przed = stan();

    // The uninterrupted run, counting the header's writes.
    const fs::path licznik = dir_.parent_path() / (dir_.filename().string() + "_zapisy");
    fs::remove(licznik);
    ASSERT_EQ(korvel_w_dziecku("zapis", 0, licznik, "XX1."), 0);
    const auto zapisy = static_cast<int>(fs::file_size(licznik));
    fs::remove(licznik);
    const auto wzorcowy = stan();
    EXPECT_EQ(rekordy("S_1/XX1.DBF", {"SKROT", "DATA_STAN"}),
              (std::vector<Pola>{{{"SKROT", "SKL01"}, {"DATA_STAN", "20261210"}}}));
    ASSERT_GE(zapisy, 3);

    for (int k = 1; k <= zapisy; ++k) {
        SCOPED_TRACE("killed at the header's write " + std::to_string(k) + " of " + std::to_string(zapisy));
        przywroc(wzor);
        EXPECT_EQ(korvel_w_dziecku("zapis", k, {}, "XX1."), -SIGKILL);
        stan_przebiegu();
        EXPECT_EQ(core::odzyskaj_jednostki(dir_ / "S_1").size(), 1u);
        auto po = stan();
        auto oczekiwany = przed;
        for (auto* s : {&po, &oczekiwany}) {
            s->erase("RAP_FIN.DBF");
            s->erase("RAP_KAS.DBF");
        }
        EXPECT_EQ(po, oczekiwany);
        EXPECT_FALSE(fs::exists(dir_ / "S_1" / "XX1.DB"));
        ASSERT_EQ(korvel_w_dziecku(nullptr, 0), 0);
        EXPECT_EQ(stan(), wzorcowy);
        EXPECT_FALSE(fs::exists(dir_ / "S_1" / "XX1.DB"));
        stan_przebiegu();
        EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
    }
    fs::remove_all(wzor);
}

}  // namespace
}  // namespace torva::exchange::testing
