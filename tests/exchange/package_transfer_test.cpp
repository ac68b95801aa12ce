// The package transfer from main item 14 of ZIREZU: over the network link
// the request goes to the shop program's simulator (a started program),
// which answers with a package; it is unpacked by the stand-in unpacker and
// merged. Over a modem link TELVIR_E's stand-in reports through POSTEP.QL.
#include "tests/exchange/exchange_fixture.h"
#include "tests/programs/program_runner.h"
#include "tests/test_paths.h"

#include "console/keys.h"
#include "core/unit_of_work.h"
#include "devices/sales_readback.h"
#include "exchange/package_transfer.h"
#include "exchange/program_dispatch.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/menus.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"

#include <zip.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace torva::exchange::testing {
namespace {

using namespace torva::text::literals;

class PackageTransfer : public ExchangeTest {
protected:
    void odmowa_przy_drugiej_stacji(const std::function<bool(const std::function<void()>&)>& trzymaj,
                                    const std::vector<std::string>& na_ekranie, const std::string& w_logu);
    void SetUp() override {
        ExchangeTest::SetUp();
        ::setenv("TORVA_SORVIK_B", torva_test_built("sim/torva_sim_sorvik_b"), 1);
        ::setenv("TORVA_SORVIK_A", torva_test_built("sim/torva_sim_sorvik_b"), 1);
        ::setenv("TORVA_TELVIR_E", torva_test_built("sim/torva_sim_telvir_e"), 1);
        ::setenv("TORVA_TELVIR_S", torva_test_built("sim/torva_sim_telvir_s"), 1);
        ::setenv("TORVA_KORVEL", torva_test_built("programs/korvel/korvel"), 1);
        auto& r = core::rs();
        r.MOZLIWOSCI = "L";
        r.LISTA_SKLEPOW = {{1, "SKLEP JEDEN", true, "SKL01", true, "", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        {
            auto l = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"STACJA", 'C', 8, 0}});
            l.table->append_blank();
            l.table->set_text(0, "1");
            l.table->close();
        }
        konfig("SIEĆ", false);
        auto t = xbase::Table::create(dir_ / "S_1" / "LOKALIZ.DBF", {{"STACJA", 'C', 8, 0}, {"LOKAL", 'C', 40, 0}});
        t.table->append_blank();
        t.table->set_text(0, "INNA");
        t.table->set_text(1, "BRAK");
        t.table->append_blank();
        t.table->set_text(0, "test1");
        t.table->set_text(1, "SKLEP");
        t.table->close();
        zirezu::zarejestruj_akcje_programu();
    }
    void TearDown() override {
        for (const char* v : {"TORVA_SORVIK_A", "TORVA_SORVIK_B", "TORVA_TELVIR_E", "TORVA_TELVIR_S", "TORVA_KORVEL"})
            ::unsetenv(v);
        ExchangeTest::TearDown();
    }
    // The shop's KONFIG.DBF: this station's column and the switch LUNDIREX.
    void konfig(std::string_view lacze, bool lundirex) {
        const fs::path p = dir_ / "S_1" / "KONFIG.DBF";
        fs::remove(p);
        auto t = xbase::Table::create(p, {{"K_1", 'C', 1, 0}, {"TEST1", 'C', 20, 0}, {"LUNDIREX", 'C', 1, 0}});
        t.table->append_blank();
        t.table->set_text(0, "1");
        t.table->set_text(1, text::utf8_to_mazovia(lacze));
        t.table->set_text(2, lundirex ? "T" : "");
        t.table->close();
    }
    void dzien() {
        u_sklepu("MA1", {{"KOD", "  201"}, {"NAZWA", "MLEKO"}, {"VAT", "5"}, {"CENA_D", "2.90"}});
        u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", "20261210"}, {"GODZINA", "0900"}, {"KOD", "  201"},
                              {"CENA", "2.90"}, {"ILOSC", "1"}, {"WARTOSC", "2.90"}, {"PARAGON", "   1"},
                              {"POZYCJA", "1"}});
    }
    // The shop program's simulator, started before the request.
    std::unique_ptr<sys::ChildProgram> sklep_programu(std::vector<std::string> opcje = {}) {
        std::vector<std::string> argv{torva_test_built("sim/torva_sim_sklep"), sklep().string(), "1", "--limit", "20"};
        argv.insert(argv.end(), opcje.begin(), opcje.end());
        return std::make_unique<sys::ChildProgram>(argv);
    }
    // Main item 14 for shop 1 (the only one, taken without asking):
    // " Bieżące dane   ", then a key that the wait for the shop takes, and
    // at its next look the wait for the started program `s` (which runs in
    // real time, while the session's clock stands still); `potem`: more keys.
    void pozycja_14(const std::string& potem = "", sys::ChildProgram* s = nullptr) {
        session_->script().parse("{Enter}{Enter}");
        if (s) session_->script().then([s] { s->wait(); });
        session_->script().parse(potem);
        zirezu::wykonaj(zirezu::menu_glowne(), 14);
        core::obszary().close_all();
    }
    std::string ekran() const {
        std::string s;
        for (int r = 0; r < 25; ++r) s += session_->row(r) + "\n";
        return s;
    }
    // Waits in real time (the started programs' time) until `warunek` holds.
    static void czekaj_az(const std::function<bool()>& warunek) { torva::testing::eventually(warunek); }
    bool blad_ql() const { return fs::exists(dir_ / "S_1" / "BLAD.QL"); }
    std::vector<Pola> mleko() { return rekordy("S_1/MA1.DBF", {"KOD", "NAZWA"}); }
};

const std::vector<std::map<std::string, std::string>> kMleko{{{"KOD", "201"}, {"NAZWA", "MLEKO"}}};

TEST_F(PackageTransfer, ANetworkFetchIsMergedAndAFailedOneRecoveredByTheRepeat) {
    dzien();
    // The shop took the request but sent nothing: the unpacking fails, the
    // merge's failure path keeps BLAD.QL.
    auto s = sklep_programu({"--bez-paczki"});
    pozycja_14("", s.get());
    EXPECT_TRUE(session_->script().empty());
    EXPECT_EQ(s->wait().exit_code, 0);
    EXPECT_TRUE(blad_ql());
    EXPECT_TRUE(mleko().empty());
    // The next request asks for a repeat; the package comes and is merged.
    s = sklep_programu();
    pozycja_14("", s.get());
    EXPECT_EQ(s->wait().exit_code, 0);
    EXPECT_EQ(czytaj(sklep() / "ZAPYTANIA.LOG"),
              "[1    1                ]\n"
              "[2    1                ]\n")
        << "one line each, no line end";
    EXPECT_EQ(mleko(), kMleko) << czytaj(dir_ / "BLEDY" / "SCALANIE.LOG");
    EXPECT_EQ(rekordy("S_1/HISTORIA.DBF", {"KOD", "WARTOSC"}),
              (std::vector<Pola>{{{"KOD", "201"}, {"WARTOSC", "2.90"}}}));
    EXPECT_FALSE(blad_ql());
    EXPECT_FALSE(fs::exists(torva() / "ZIREZU.QL"));
    EXPECT_FALSE(fs::exists(sklep() / "TORVA" / "ZIREZU.QL")) << "taken away from the shop";
    EXPECT_FALSE(fs::exists(sklep() / "TORVA" / "START.QL"));
    // The LACZA record is released on the way out.
    auto l = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true});
    l.table->go_top();
    EXPECT_EQ(l.table->lock_record(), xbase::LockStatus::Ok);
}

// The quiet reading loop over the shops this station reaches (the day's
// end, the continuous reading) passes a computerised shop reached over the
// network to the package fetch: nothing is asked, the first steps run here
// and KORVEL, started on its own, merges the rest.
TEST_F(PackageTransfer, TheQuietReadingLoopFetchesAndKorvelMerges) {
    dzien();
    core::rs().CZYNNE_ZIREZU = core::rs().TAB_S;
    auto s = sklep_programu();
    // Nothing reads keys here: the wait for the shop runs on the real clock.
    sys::unfreeze_clock();
    devices::ODCZYT_SKLEPOW(true, true);
    core::obszary().close_all();
    EXPECT_EQ(czytaj(sklep() / "ZAPYTANIA.LOG"), "[1    1                ]\n");
    czekaj_az([&] { return !blad_ql() && !fs::exists(torva() / "ZIREZU.QL"); });
    EXPECT_FALSE(blad_ql()) << czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
    EXPECT_EQ(mleko(), kMleko) << czytaj(dir_ / "BLEDY" / "SCALANIE.LOG");
}

// The shop program's version year differs from the head office's: told,
// and the merge goes on.
TEST_F(PackageTransfer, AnotherVersionOfTheShopProgramIsToldAndMerged) {
    dzien();
    sys::FrozenClock zegar({{2026, 5, 11}, 10, 0, 0});
    core::rs().WERSJA_TORVAU = "2026";
    std::ofstream(sklep() / "VEDUV.EXE") << "MZ";
    fs::last_write_time(sklep() / "VEDUV.EXE", fs::file_time_type::clock::now() - std::chrono::hours(24 * 800));
    auto s = sklep_programu();
    bool widac = false;
    session_->script().parse("{Enter}{Enter}");
    session_->script().then([&] { s->wait(); }).parse("{Space}");
    session_->script().then([&] { widac = ekran().find("Brak zgodności wersji") != std::string::npos; });
    session_->script().parse("{Enter}");
    zirezu::wykonaj(zirezu::menu_glowne(), 14);
    core::obszary().close_all();
    EXPECT_TRUE(widac) << ekran();
    EXPECT_EQ(mleko(), kMleko);
    EXPECT_FALSE(blad_ql());
}

TEST_F(PackageTransfer, ABlockedShopIsNotMergedAndKeepsTheRepeat) {
    dzien();
    fs::create_directories(sklep() / "TORVA");
    std::ofstream(sklep() / "TORVA" / "BLOKADA.TXT") << "15";
    auto s = sklep_programu();
    bool widac = false;
    session_->script().parse("{Enter}{Enter}");
    session_->script().then([&] { s->wait(); }).parse("{Space}");
    session_->script().then([&] { widac = ekran().find("Możliwe połączenie za 15 minut") != std::string::npos; });
    session_->script().parse("{Enter}");
    zirezu::wykonaj(zirezu::menu_glowne(), 14);
    core::obszary().close_all();
    EXPECT_EQ(s->wait().exit_code, 0);
    EXPECT_TRUE(widac) << ekran();
    EXPECT_TRUE(blad_ql());
    EXPECT_TRUE(mleko().empty());
    EXPECT_FALSE(fs::exists(torva() / "ZIREZU.QL"));
    EXPECT_FALSE(fs::exists(torva() / "BLOKADA.TXT"));
}

// A blocking answer of 200 MB (the archive's bounds raised so that the
// unpacker lets it through): the message is made from the file's first 4 KB
// alone, at most its first three lines. The file: its first 4 KB a text
// line (six short lines in the second case) and empty lines, a line right
// after them, a hole of zeros, more text at its end. A reader going past
// 4 KB would show the line after them; one reading the whole file would
// hold 200 MB.
TEST_F(PackageTransfer, ABlockingAnswerOf200MBIsShownByItsFirstLinesOnly) {
    struct Przypadek {
        std::string poczatek;
        std::vector<std::string> pokazane, niepokazane;
    };
    const Przypadek przypadki[] = {
        {"VEDUV: SKLEP NIECZYNNY\r\n", {"VEDUV: SKLEP NIECZYNNY"}, {"ZA GRANICA", "DALSZY TEKST"}},
        {"VEDUV 1\r\nVEDUV 2\r\nVEDUV 3\r\nVEDUV 4\r\nVEDUV 5\r\nVEDUV 6\r\n",
         {"VEDUV 1", "VEDUV 2", "VEDUV 3"},
         {"VEDUV 4", "ZA GRANICA", "DALSZY TEKST"}},
    };
    ::setenv("TORVA_ZIP_PROPORCJA", "1000000", 1);
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.poczatek);
        fs::create_directories(sklep() / "TORVA");
        {
            std::ofstream f(sklep() / "TORVA" / "BLOKADA.TXT", std::ios::binary);
            std::string glowa = p.poczatek;
            while (glowa.size() + 2 <= 4096) glowa += "\r\n";
            f << glowa << "ZA GRANICA 4KB\r\n";
            f.seekp((200u << 20) - 14);
            f << "DALSZY TEKST\r\n";
        }
        ASSERT_EQ(fs::file_size(sklep() / "TORVA" / "BLOKADA.TXT"), 200u << 20);
        auto s = sklep_programu();
        std::string widok;
        session_->script().parse("{Enter}{Enter}");
        session_->script().then([&] { s->wait(); }).parse("{Space}");
        session_->script().then([&] { widok = ekran(); });
        session_->script().parse("{Enter}");
        zirezu::wykonaj(zirezu::menu_glowne(), 14);
        core::obszary().close_all();
        EXPECT_EQ(s->wait().exit_code, 0);
        for (const std::string& l : p.pokazane) EXPECT_NE(widok.find(l), std::string::npos) << l << "\n" << widok;
        for (const std::string& l : p.niepokazane) EXPECT_EQ(widok.find(l), std::string::npos) << l << "\n" << widok;
        EXPECT_TRUE(blad_ql());
        EXPECT_TRUE(mleko().empty());
        EXPECT_FALSE(fs::exists(torva() / "BLOKADA.TXT"));
        EXPECT_FALSE(fs::exists(torva() / "ZIREZU.QL"));
    }
    ::unsetenv("TORVA_ZIP_PROPORCJA");
}

// No answer: after 600 s on the clock, or at the operator's Esc, the run
// ends and the request stays for the shop, with BLAD.QL.
TEST_F(PackageTransfer, NoAnswerOrEscLeavesTheRequestInPlace) {
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "600 s");
        fs::remove(sklep() / "TORVA" / "START.QL");
        fs::remove(dir_ / "S_1" / "BLAD.QL");
        sys::FrozenClock zegar({{2026, 12, 14}, 10, 0, 0});
        const auto t0 = sys::ticks_ms();
        if (esc) pozycja_14("{Esc}{Enter}");
        else pozycja_14("{Enter}");
        const auto minelo = sys::ticks_ms() - t0;
        if (esc) EXPECT_LT(minelo, 1000u);
        else EXPECT_GE(minelo, 600'000u);
        EXPECT_EQ(czytaj(sklep() / "TORVA" / "START.QL"), "1    1                ");
        EXPECT_TRUE(blad_ql());
    }
}

// Another station in a child process: `praca` takes what that station
// holds, then calls its argument, which returns once the test lets the
// station go (pusc(), or the end of the object). The child ends with 0
// when all went well.
class DrugaStacja {
public:
    explicit DrugaStacja(const std::function<bool(const std::function<void()>&)>& praca) {
        EXPECT_EQ(::pipe(gotowa_), 0);
        EXPECT_EQ(::pipe(koniec_), 0);
        core::obszary().close_all();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(gotowa_[0]);
            ::close(koniec_[1]);
            bool ok = false;
            try {
                ok = praca([&] {
                    char c = 1;
                    if (::write(gotowa_[1], &c, 1) != 1) ::_exit(4);
                    if (::read(koniec_[0], &c, 1) < 0) ::_exit(5);
                });
            } catch (...) {
            }
            ::_exit(ok ? 0 : 3);
        }
        ::close(gotowa_[1]);
        ::close(koniec_[0]);
        char c = 0;
        EXPECT_EQ(::read(gotowa_[0], &c, 1), 1) << "the other station never got hold";
        ::close(gotowa_[0]);
    }
    // Lets the station go; its exit code.
    int pusc() {
        if (pid_ <= 0) return -1;
        ::close(koniec_[1]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~DrugaStacja() { pusc(); }

private:
    int gotowa_[2]{}, koniec_[2]{};
    pid_t pid_ = 0;
};

// While another station holds the shop's intake, the attended fetch of main
// item 14 is told so (`na_ekranie`) and the quiet fetch of the reading loop
// logs it (`w_logu`, once for each); neither asks the shop for anything nor
// merges anything. Once the other station lets go, item 14 fetches and
// merges as ever. `trzymaj` is the other station's hold (DrugaStacja).
void PackageTransfer::odmowa_przy_drugiej_stacji(const std::function<bool(const std::function<void()>&)>& trzymaj,
                                                 const std::vector<std::string>& na_ekranie, const std::string& w_logu) {
    dzien();
    DrugaStacja druga(trzymaj);
    std::string widok;
    session_->script().parse("{Enter}");
    session_->script().then([&] { widok = ekran(); });
    session_->script().parse("{Enter}");
    zirezu::wykonaj(zirezu::menu_glowne(), 14);
    core::obszary().close_all();
    EXPECT_TRUE(session_->script().empty());
    for (const std::string& s : na_ekranie) EXPECT_NE(widok.find(s), std::string::npos) << s << "\n" << widok;
    OpcjeTransferu cicho;
    cicho.bez_ekranu = true;
    EXPECT_FALSE(KOPIUJ_ZIREZU(cicho));
    core::obszary().close_all();
    const std::string log = czytaj(dir_ / "BLEDY" / "SCALANIE.LOG");
    const std::string wpis = text::utf8_to_mazovia(w_logu);
    std::size_t razy = 0;
    for (std::size_t at = log.find(wpis); at != std::string::npos; at = log.find(wpis, at + 1)) ++razy;
    EXPECT_EQ(razy, 2u) << log;
    EXPECT_FALSE(fs::exists(sklep() / "TORVA" / "START.QL"));
    EXPECT_FALSE(fs::exists(sklep() / "ZAPYTANIA.LOG"));
    EXPECT_FALSE(blad_ql());
    EXPECT_TRUE(mleko().empty());

    ASSERT_EQ(druga.pusc(), 0);
    auto s = sklep_programu();
    pozycja_14("", s.get());
    EXPECT_EQ(s->wait().exit_code, 0);
    EXPECT_EQ(mleko(), kMleko) << czytaj(dir_ / "BLEDY" / "SCALANIE.LOG");
    EXPECT_FALSE(blad_ql());
}

// A merge of the shop under way at station KASA2: a child holding the
// merge's unit of work (its journal in the shop directory, the shop's
// HISTORIA covered and held), as that station's merge does while it runs.
TEST_F(PackageTransfer, AFetchWhileAnotherStationMergesTheShopIsRefused) {
    odmowa_przy_drugiej_stacji(
        [&](const std::function<void()>& czekaj) {
            core::rs().XSTACJA = "KASA2";
            auto h = xbase::Table::open(dir_ / "S_1" / "HISTORIA.DBF", {true, false, true}).table;
            if (!h || h->lock_file() != xbase::LockStatus::Ok) return false;
            auto j = core::Jednostka::zacznij(dir_ / "S_1", "SCALANIE", "1");
            j->obejmij(*h);
            czekaj();
            j->zakoncz();
            h->close();
            return true;
        },
        {"Dane sklepu nr 1 są właśnie dołączane", "na stanowisku KASA2"},
        "sklep 1: scalanie w toku na stanowisku KASA2, pobranie pominięte");
}

// Another station's fetch of the shop under way: a child holding the shop's
// intake mark, as a fetch does from before it asks the shop until its merge
// ends.
TEST_F(PackageTransfer, AFetchWhileAnotherStationFetchesTheShopIsRefused) {
    odmowa_przy_drugiej_stacji(
        [&](const std::function<void()>& czekaj) {
            const auto znak = zajmij_przyjecie_paczki(dir_ / "S_1");
            if (!znak) return false;
            czekaj();
            return true;
        },
        {"Dane sklepu nr 1 są właśnie pobierane", "na innym stanowisku"},
        "sklep 1: pobieranie w toku na innym stanowisku, pobranie pominięte");
}

TEST_F(PackageTransfer, LinkSettingsThatAreMissingOrACarrier) {
    struct Przypadek {
        const char* nazwa;
        std::function<void()> ustaw;
        const char* komunikat;
    };
    const std::vector<Przypadek> przypadki{
        {"no KONFIG", [&] { fs::remove(dir_ / "S_1" / "KONFIG.DBF"); }, "Ustaw parametry importu"},
        {"no LOKALIZ", [&] { fs::remove(dir_ / "S_1" / "LOKALIZ.DBF"); }, "Ustaw parametry importu"},
        {"carrier", [&] { konfig("DYSK", false); }, "Brak danych"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        p.ustaw();
        bool widac = false;
        session_->script().parse("{Enter}{Enter}");
        session_->script().then([&] { widac = ekran().find(p.komunikat) != std::string::npos; });
        session_->script().parse("{Enter}");
        zirezu::wykonaj(zirezu::menu_glowne(), 14);
        core::obszary().close_all();
        EXPECT_TRUE(widac) << ekran();
        EXPECT_FALSE(blad_ql());
        EXPECT_FALSE(fs::exists(sklep() / "TORVA" / "START.QL"));
    }
}

TEST(PackageTransferRules, BackDataPeriodAndRequestText) {
    EXPECT_TRUE(okres_dozwolony("20261201", "20261208")) << "7 days after the start";
    EXPECT_FALSE(okres_dozwolony("20261201", "20261209")) << "8 days";
    EXPECT_TRUE(okres_dozwolony("20261201", "20261201"));
    EXPECT_FALSE(okres_dozwolony("20261202", "20261201"));
    EXPECT_TRUE(okres_dozwolony("20261229", "20270105")) << "over the year's end";
    EXPECT_EQ(tresc_startu(false, 12, "20261201", "20261207"), "1   122026120120261207");
    EXPECT_EQ(tresc_startu(true, 12345), "212345                ");
}

// The progress file as the transfer programs write it, and as no program
// should: a percentage that is no finite number or off the scale once made
// the bar's width from a float outside the int range.
TEST(PackageTransferRules, WhatTheProgressFileShows) {
    struct Przypadek {
        const char* plik;
        std::optional<KoniecTransmisji> koniec;
        std::optional<double> procent;
        std::optional<int> krok;
    };
    const Przypadek przypadki[] = {
        {"KONIEC", KoniecTransmisji::Koniec, {}, {}},
        {"KONIEC\r\n", KoniecTransmisji::Koniec, {}, {}},
        {"  BLAD  \r\nreszta", KoniecTransmisji::Blad, {}, {}},
        {"KONIECZNIE", {}, {}, {}},
        {"P45.5", {}, 45.5, {}},
        {"P 7", {}, 7.0, {}},
        {"P100\r\n", {}, 100.0, {}},
        {"P250", {}, 100.0, {}},
        {"P-3", {}, 0.0, {}},
        {"P1e300", {}, 100.0, {}},
        {"PNAN", {}, 0.0, {}},
        {"Pinf", {}, 0.0, {}},
        {"P-inf", {}, 0.0, {}},
        {"Pabc", {}, 0.0, {}},
        {"3", {}, {}, 3},
        {"4 kopiowanie", {}, {}, 4},
        {"99999999999", {}, {}, {}},
        {"", {}, {}, {}},
        {"\r\nKONIEC", {}, {}, {}},
        {"x", {}, {}, {}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.plik);
        const StanPostepu s = stan_postepu(p.plik);
        EXPECT_EQ(s.koniec, p.koniec);
        EXPECT_EQ(s.procent, p.procent);
        EXPECT_EQ(s.krok, p.krok);
    }
}

// The modem link with LUNDIREX on: TELVIR_E started on its own, watched
// through POSTEP.QL until its end code, or until it has ended.
class ModemTransfer : public PackageTransfer {
protected:
    void SetUp() override {
        PackageTransfer::SetUp();
        konfig("0221234567", true);
    }
    void scenariusz(const std::string& tresc) { std::ofstream(dir_ / "S_1" / "TELVIR_E.SCN") << tresc; }
    std::vector<std::string> argumenty(const char* plik) {
        std::vector<std::string> a;
        std::istringstream s(czytaj(dir_ / "S_1" / plik));
        for (std::string l; std::getline(s, l);) a.push_back(l);
        return a;
    }
};

TEST_F(ModemTransfer, TheProgramsProgressIsFollowedToItsEndAndThePackageMerged) {
    dzien();
    sim::zbuduj_paczke(sklep(), 1);
    const fs::path paczka = dir_ / "PACZKA.QL";
    fs::copy_file(sklep() / "TORVA" / "ZIREZU.QL", paczka);
    // "KONIEC" written just before the program ends.
    scenariusz("SPIJ 200\nPISZ 1\nSPIJ 100\nPISZ 2\nSPIJ 100\nPISZ P12.5\nSPIJ 100\nPISZ 3\nBL Transmisja zakonczona\nPACZKA " +
               paczka.string() + "\nPISZ KONIEC\n");
    bool komunikat = false;
    session_->script().parse("{Enter}{Enter}");
    session_->script().then([&] { czekaj_az([&] { return czytaj(torva() / "POSTEP.QL") == "KONIEC"; }); });
    session_->script().parse("{Space}");
    session_->script().then([&] { komunikat = ekran().find("Transmisja zakonczona") != std::string::npos; });
    session_->script().parse("{Enter}");
    zirezu::wykonaj(zirezu::menu_glowne(), 14);
    core::obszary().close_all();
    EXPECT_TRUE(komunikat) << "POSTEP.BL's message";
    EXPECT_TRUE(session_->script().empty());
    EXPECT_EQ(argumenty("TELVIR_E.ARG"),
              (std::vector<std::string>{"NIC", "TORVA\\ZIREZU.QL", "T", "S_1\\", "TEST1", "2"}));
    EXPECT_EQ(czytaj(dir_ / "S_1" / "PARAM.EKR"), "1    1                ");
    EXPECT_EQ(czytaj(dir_ / "S_1" / "NAZWA_S.EKR"), "SKLEP JEDEN");
    EXPECT_EQ(fs::file_size(dir_ / "S_1" / "EKRAN.EKR"), 4u + 25u * 80u * 2u) << "the whole screen as saved";
    EXPECT_EQ(mleko(), kMleko);
    EXPECT_FALSE(blad_ql());
    EXPECT_FALSE(fs::exists(torva() / "POSTEP.QL"));
    EXPECT_FALSE(fs::exists(torva() / "POSTEP.BL"));
}

TEST_F(ModemTransfer, TheWatchReadsTheFileOnceMoreAfterTheProgramEnded) {
    // Directly: the end codes as the program leaves them.
    struct Przypadek {
        const char* scenariusz;
        KoniecTransmisji koniec;
        const char* komunikat;
    };
    // Each starts after a pause, so that the watch is waiting when it writes.
    const std::vector<Przypadek> przypadki{
        {"SPIJ 200\nPISZ 1\nPISZ KONIEC\n", KoniecTransmisji::Koniec, nullptr},
        {"SPIJ 200\nPISZ 2\nBL Sklep odmowil\nPISZ BLAD\n", KoniecTransmisji::Blad, "Sklep odmowil"},
        {"SPIJ 200\nPISZ P99\n", KoniecTransmisji::Blad, nullptr},
        {"SPIJ 200\nPISZ 1\nPISZ P40\nPADNIJ\n", KoniecTransmisji::Blad, nullptr},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.scenariusz);
        scenariusz(p.scenariusz);
        sys::DetachedProcess prog = sys::start_detached_watched(
            {torva_test_built("sim/torva_sim_telvir_e"), "NIC", "TORVA\\ZIREZU.QL", "T", "S_1\\", "TEST1", "2"});
        bool widac = p.komunikat == nullptr;
        session_->script().then([&] { czekaj_az([&] { return prog.has_ended(); }); });
        if (p.komunikat) {
            session_->script().parse("{Space}");
            session_->script().then([&] { widac = ekran().find(p.komunikat) != std::string::npos; });
            session_->script().parse("{Enter}");
        }
        EXPECT_EQ(POSTEP_TRANSMISJI(true, false, &prog), p.koniec);
        EXPECT_TRUE(widac) << ekran();
        EXPECT_FALSE(fs::exists(torva() / "POSTEP.QL"));
        EXPECT_FALSE(fs::exists(torva() / "POSTEP.BL"));
        EXPECT_TRUE(session_->script().empty());
    }
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// The modem link with LUNDIREX off: TELVIR_S run and waited for; its
// received file _333.LOG becomes the package only when it left MODEM.OK.
class TelvirS : public PackageTransfer {
protected:
    void SetUp() override {
        PackageTransfer::SetUp();
        konfig("0221234567", false);
    }
};

TEST_F(TelvirS, ThePackageIsTakenOnlyWithModemOk) {
    dzien();
    sim::zbuduj_paczke(sklep(), 1);
    const fs::path paczka = dir_ / "PACZKA.QL";
    fs::copy_file(sklep() / "TORVA" / "ZIREZU.QL", paczka);
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "MODEM.OK" : "no MODEM.OK");
        std::ofstream(dir_ / "S_1" / "TELVIR_S.SCN") << "PACZKA " << paczka.string() << "\n" << (ok ? "OK\n" : "");
        // The only shop is taken without asking; " Bieżące dane   ".
        session_->script().parse("{Enter}");
        zirezu::wykonaj(zirezu::menu_glowne(), 14);
        core::obszary().close_all();
        EXPECT_TRUE(session_->script().empty());
        EXPECT_EQ(mleko().empty(), !ok);
        EXPECT_EQ(blad_ql(), !ok);
        EXPECT_FALSE(fs::exists(dir_ / "S_1" / "MODEM.OK"));
    }
    // The second run was a repeat ("2").
    std::vector<std::string> a;
    std::istringstream s(czytaj(dir_ / "S_1" / "TELVIR_S.ARG"));
    for (std::string l; std::getline(s, l);) a.push_back(l);
    EXPECT_EQ(a, (std::vector<std::string>{"TORVA\\ZIREZU.QL", "F", "2", "SKLEP JEDEN", "00000000", "00000000", "N",
                                           "S_1\\", "TEST1"}));
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// The mail link (the station's column "INTERNET"): MERSAL_D run with "F"
// and waited for; the package it leaves as TORVA\ZIREZU.QL is taken only
// with MODEM.OK.
class MailTransfer : public PackageTransfer {
protected:
    void SetUp() override {
        PackageTransfer::SetUp();
        konfig("INTERNET", false);
        ::setenv("TORVA_MERSAL_D", torva_test_built("sim/torva_sim_mersal"), 1);
        ::setenv("TORVA_RECORDER_FILE", (dir_ / "MERSAL.TXT").c_str(), 1);
        ::setenv("TORVA_MERSAL_SCENARIUSZ", (dir_ / "MERSAL.SCN").c_str(), 1);
    }
    void TearDown() override {
        for (const char* v : {"TORVA_MERSAL_D", "TORVA_RECORDER_FILE", "TORVA_MERSAL_SCENARIUSZ"}) ::unsetenv(v);
        PackageTransfer::TearDown();
    }
};

TEST_F(MailTransfer, ThePackageIsTakenOnlyWithModemOk) {
    dzien();
    sim::zbuduj_paczke(sklep(), 1);
    const fs::path paczka = dir_ / "PACZKA.QL";
    fs::copy_file(sklep() / "TORVA" / "ZIREZU.QL", paczka);
    struct Przypadek {
        const char* nazwa;
        std::string scenariusz;
        bool scalona;
    };
    const std::vector<Przypadek> przypadki{
        {"nothing received", "", false},
        {"the program failed", "PACZKA " + paczka.string() + "\nWYNIK 1\n", false},
        {"received", "PACZKA " + paczka.string() + "\n", true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::ofstream(dir_ / "MERSAL.SCN") << p.scenariusz;
        session_->script().parse("{Enter}");
        zirezu::wykonaj(zirezu::menu_glowne(), 14);
        core::obszary().close_all();
        EXPECT_TRUE(session_->script().empty());
        EXPECT_EQ(!mleko().empty(), p.scalona);
        EXPECT_EQ(blad_ql(), !p.scalona);
        EXPECT_FALSE(fs::exists(dir_ / "S_1" / "MODEM.OK"));
        if (p.scalona) {
            EXPECT_FALSE(fs::exists(torva() / "ZIREZU.QL")) << "taken in";
        }
    }
    // Each run: "F", the shop's directory, its number and the code page.
    std::istringstream zapis(czytaj(dir_ / "MERSAL.TXT"));
    int runow = 0;
    for (std::string l; std::getline(zapis, l); ++runow) EXPECT_EQ(l, dir_.string() + "\tF\tS_1\\\t1\t2");
    EXPECT_EQ(runow, 3);
}

// A package packed by another program's ZIP library: with the archive
// password in upper case (as our packing routine and the shop program's set
// it) and with the password as written. The unpacker here takes the password
// as it is handed, as the sibling unpacker does: the upper-case text goes
// first, the text as written after it.
TEST_F(TelvirS, PackagesPackedWithEitherFormOfThePasswordAreOpened) {
    dzien();
    ::setenv("TORVA_SIM_SORVIK_DOSLOWNIE", "1", 1);
    const fs::path czlonkowie = dir_ / "CZLONKOWIE";
    sim::OpcjePaczki o;
    o.rozpakowana = true;
    o.katalog = czlonkowie;
    sim::zbuduj_paczke(sklep(), 1, o);
    auto spakuj = [&](const fs::path& archiwum, const char* haslo) {
        int blad = 0;
        zip_t* z = zip_open(archiwum.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &blad);
        ASSERT_NE(z, nullptr);
        for (const auto& e : fs::directory_iterator(czlonkowie)) {
            zip_source_t* zr = zip_source_file(z, e.path().c_str(), 0, -1);
            ASSERT_NE(zr, nullptr);
            const zip_int64_t i = zip_file_add(z, e.path().filename().c_str(), zr, ZIP_FL_ENC_GUESS);
            ASSERT_GE(i, 0);
            ASSERT_EQ(zip_file_set_encryption(z, static_cast<zip_uint64_t>(i), ZIP_EM_TRAD_PKWARE, haslo), 0);
        }
        ASSERT_EQ(zip_close(z), 0);
    };
    for (const char* haslo : {"TULM58", "Tulm58"}) {
        SCOPED_TRACE(haslo);
        const fs::path paczka = dir_ / (std::string(haslo) + ".QL");
        spakuj(paczka, haslo);
        std::ofstream(dir_ / "S_1" / "TELVIR_S.SCN") << "PACZKA " << paczka.string() << "\nOK\n";
        session_->script().parse("{Enter}");
        zirezu::wykonaj(zirezu::menu_glowne(), 14);
        core::obszary().close_all();
        // A package that did not open leaves the merge nothing: BLAD.QL stays.
        EXPECT_FALSE(blad_ql()) << czytaj(dir_ / "BLEDY" / "SCALANIE.LOG");
        EXPECT_EQ(mleko(), kMleko);
    }
    ::unsetenv("TORVA_SIM_SORVIK_DOSLOWNIE");
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// Sending files to the shops: main item 14 for all shops, " Wysyłka danych ".
// Shop 1 is reached over the network (its data directory SKLEP), shop 2 by
// mail; both have the switch LUNDIREX on.
class Sending : public PackageTransfer {
protected:
    void SetUp() override {
        PackageTransfer::SetUp();
        ::setenv("TORVA_MERSAL_D", torva_test_built("sim/torva_sim_mersal"), 1);
        ::setenv("TORVA_RECORDER_FILE", (dir_ / "MERSAL.TXT").c_str(), 1);
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "SKLEP JEDEN", true, "SKL01", true, "", false},
                           {2, "SKLEP DWA", true, "SKL02", true, "", false}};
        core::zbuduj_tab_s();
        {
            auto l = xbase::Table::open(dir_ / "LACZA.DBF", {.shared = true});
            l.table->append_blank();
            l.table->set_text(0, "2");
            l.table->close();
        }
        konfig_sklepu(1, "SIEĆ", 0);
        konfig_sklepu(2, "INTERNET", 1);
        std::ofstream(sklep() / "_SKLEP.DBF");
        fs::create_directories(dir_ / "NA_SKLEP");
        std::ofstream(dir_ / "NA_SKLEP" / "NOWY.DLL") << "program";
        core::ZMIENNE(1);
    }
    void TearDown() override {
        for (const char* v : {"TORVA_MERSAL_D", "TORVA_RECORDER_FILE"}) ::unsetenv(v);
        PackageTransfer::TearDown();
    }
    void konfig_sklepu(int n, std::string_view lacze, int dzwonki) {
        const fs::path k = dir_ / ("S_" + std::to_string(n));
        fs::create_directories(k);
        fs::remove(k / "KONFIG.DBF");
        auto t = xbase::Table::create(k / "KONFIG.DBF", {{"K_1", 'C', 1, 0},
                                                          {"TEST1", 'C', 20, 0},
                                                          {"LUNDIREX", 'C', 1, 0},
                                                          {"DZWONKI", 'N', 1, 0}});
        t.table->append_blank();
        t.table->set_text(0, "1");
        t.table->set_text(1, text::utf8_to_mazovia(lacze));
        t.table->set_text(2, "T");
        t.table->set_scaled(3, dzwonki);
        t.table->close();
    }
};

// The dispatch list: the file picked, both shops marked (F5) and sent on
// (F2), a target directory typed; shop 1 receives the file and its note over
// the network, shop 2 through the mail program; both are recorded as sent.
TEST_F(Sending, TheChosenFileGoesToEveryMarkedShop) {
    sys::FrozenClock zegar({{2026, 12, 14}, 10, 0, 0});
    std::string pliki, sklepy;
    session_->script().parse("{Ctrl+F2}{Down}{Enter}");
    session_->script().then([&] { pliki = ekran(); });
    session_->script().parse("{Enter}");
    session_->script().then([&] { sklepy = ekran(); });
    session_->script().parse("{F5}{F2}{Down}{Down}{Down}{Enter}");
    session_->script().type("C:\\DANE\\");
    session_->script().parse("{Enter}");
    zirezu::wykonaj(zirezu::menu_glowne(), 14);
    core::obszary().close_all();
    EXPECT_TRUE(session_->script().empty()) << ekran();
    EXPECT_NE(pliki.find("NOWY.DLL"), std::string::npos) << pliki;
    EXPECT_NE(sklepy.find("SKLEP JEDE"), std::string::npos) << sklepy;
    EXPECT_NE(sklepy.find("b.d."), std::string::npos) << sklepy;

    EXPECT_EQ(czytaj(sklep() / "NA_SKLEP" / "NOWY.DLL"), "program");
    // The note: the target directory, then the file's size and SHA-256
    // (of the 7 bytes "program", as `printf program | sha256sum` gives it).
    const std::string nota = "C:\\DANE\r\nROZMIAR 7\r\n"
                             "SHA256 1310ca2c8932dbd118668bd97442558a3e1f546b5e15c69699dfbd6024f548d8\r\n";
    EXPECT_EQ(czytaj(sklep() / "NA_SKLEP" / "NOWY.INF"), nota);
    // The shop program's stand-in takes it in; a copy damaged on its way
    // (same size, one byte changed) is refused and not installed.
    auto sklep_przyjmuje = [&] {
        sys::run_program({torva_test_built("sim/torva_sim_sklep"), sklep().string(), "1", "--limit", "0"});
    };
    sklep_przyjmuje();
    EXPECT_EQ(czytaj(sklep() / "C:" / "DANE" / "NOWY.DLL"), "program");
    EXPECT_FALSE(fs::exists(sklep() / "NA_SKLEP" / "NOWY.INF"));
    std::ofstream(sklep() / "NA_SKLEP" / "NOWY.DLL") << "progrAm";
    std::ofstream(sklep() / "NA_SKLEP" / "NOWY.INF") << nota;
    sklep_przyjmuje();
    EXPECT_TRUE(fs::exists(sklep() / "NA_SKLEP" / "NOWY.DLL.ZLE"));
    EXPECT_EQ(czytaj(sklep() / "C:" / "DANE" / "NOWY.DLL"), "program");
    EXPECT_EQ(czytaj(sklep() / "PROGRAMY.LOG"), "PRZYJETY NOWY.DLL\nODRZUCONY NOWY.DLL: suma SHA-256 niezgodna\n");
    EXPECT_EQ(czytaj(dir_ / "MERSAL.TXT"), dir_.string() + "\tT\tS_2\\\t2\t2\tNA_SKLEP\\NOWY.DLL\tC:\\DANE\n");
    EXPECT_FALSE(fs::exists(dir_ / "S_2" / "MODEM.OK"));
    const std::string data = sys::local_time(sys::file_info(dir_ / "NA_SKLEP" / "NOWY.DLL")->modified).date.text();
    EXPECT_EQ(rekordy("NA_SKLEP.DBF", {"VEDUV", "PROGRAM", "KATALOG", "STER", "DATA_P", "DATA_W"}),
              (std::vector<Pola>{
                  {{"VEDUV", "1"}, {"PROGRAM", "NOWY.DLL"}, {"KATALOG", "C:\\DANE"}, {"STER", ""}, {"DATA_P", data},
                   {"DATA_W", "20261214"}},
                  {{"VEDUV", "2"}, {"PROGRAM", "NOWY.DLL"}, {"KATALOG", "C:\\DANE"}, {"STER", ""}, {"DATA_P", data},
                   {"DATA_W", "20261214"}}}));

    // The mail program failing: nothing marked for that shop, and the next
    // run's list shows the dates of the earlier sending.
    std::ofstream(dir_ / "MERSAL.SCN") << "WYNIK 1\n";
    ::setenv("TORVA_MERSAL_SCENARIUSZ", (dir_ / "MERSAL.SCN").c_str(), 1);
    session_->script().parse("{Ctrl+F2}{Down}{Enter}{Enter}");
    session_->script().then([&] { sklepy = ekran(); });
    session_->script().parse("{F5}{F2}{Enter}");
    zirezu::wykonaj(zirezu::menu_glowne(), 14);
    core::obszary().close_all();
    ::unsetenv("TORVA_MERSAL_SCENARIUSZ");
    EXPECT_TRUE(session_->script().empty()) << ekran();
    EXPECT_NE(sklepy.find("2026.12.14"), std::string::npos) << sklepy;
    const auto wiersze = rekordy("NA_SKLEP.DBF", {"VEDUV", "STER", "KATALOG"});
    EXPECT_EQ(wiersze, (std::vector<Pola>{{{"VEDUV", "1"}, {"STER", ""}, {"KATALOG", ""}},
                                          {{"VEDUV", "2"}, {"STER", "*"}, {"KATALOG", ""}}}))
        << "the shop program's directory chosen this time; shop 2 still waits";
}

TEST(DispatchTargets, TheShopDirectoryOfAFileByItsName) {
    const std::pair<const char*, std::optional<std::string>> przypadki[] = {
        {"VEDUV.EXE", ""},          {"vestran.exe", ""},         {"PELDAR.EXE", ""},
        {"LUNDIREX.EXE", ""},       {"WYSYLKA.QL", ""},          {"NORLIP.DLL", "WINEXE"},
        {"WYDRUK.EXE", "\\FONTY"},  {"START.EXE", "\\FONTY"},    {"CENNIK.TXT", std::nullopt},
    };
    for (const auto& [plik, katalog] : przypadki) EXPECT_EQ(katalog_docelowy(plik), katalog) << plik;
}

// The older dispatch: a new VEDUV.EXE in the root becomes VEDUV.KOP for
// every shop again; a shop gets it with its sending, and the file goes once
// no shop waits for it.
TEST_F(Sending, TheOlderDispatchSendsTheShopProgramUntilEveryShopHasIt) {
    {
        const store::TableSpec& s = *store::find_table(store::Home::Root, "D_SKLEPU");
        store::create_table(dir_, s, chain_);
    }
    dopisz("D_SKLEPU.DBF", {{"VEDUV", "SKL01"}, {"STER1", "*"}});
    dopisz("D_SKLEPU.DBF", {{"VEDUV", "SKL02"}, {"STER1", "*"}});
    std::ofstream(dir_ / "VEDUV.EXE") << "nowy program";
    fs::permissions(dir_ / "VEDUV.EXE", fs::perms::owner_write, fs::perm_options::remove);
    std::ofstream(dir_ / "VEDUV.KOP") << "stary program";
    fs::remove(dir_ / "NA_SKLEP" / "NOWY.DLL");
    // Shop 1 only (shop 2's mail link ends the run: no list file chosen).
    konfig_sklepu(2, "", 0);
    bool komunikat = false;
    session_->script().parse("{Ctrl+F2}{Down}{Enter}");
    session_->script().then([&] { komunikat = ekran().find("BRAK PROGRAMÓW DO WYSYŁKI") != std::string::npos; });
    session_->script().parse("{Enter}");
    zirezu::wykonaj(zirezu::menu_glowne(), 14);
    core::obszary().close_all();
    EXPECT_TRUE(komunikat) << ekran();
    EXPECT_EQ(czytaj(sklep() / "VEDUV.KOP"), "nowy program");
    EXPECT_FALSE(fs::exists(dir_ / "VEDUV.EXE"));
    EXPECT_EQ(czytaj(dir_ / "VEDUV.KOP"), "nowy program") << "shop 2 still waits for it";
    EXPECT_EQ(rekordy("D_SKLEPU.DBF", {"VEDUV", "STER1"}),
              (std::vector<Pola>{{{"VEDUV", "SKL01"}, {"STER1", "*"}}, {{"VEDUV", "SKL02"}, {"STER1", ""}}}));
    // The last shop served: the file is gone.
    EXPECT_EQ(CO_WYSLAC("SKL02", false), "VEDUV.KOP");
    EXPECT_EQ(CO_WYSLAC("SKL02", true, "VEDUV.KOP"), "");
    EXPECT_FALSE(fs::exists(dir_ / "VEDUV.KOP"));
    EXPECT_EQ(CO_WYSLAC("SKL01", false), "");
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// The all-shops item's " Bieżące dane   ": every shop this station reaches
// is fetched; shop 1 over the network is merged, shop 2 (no link for this
// station) is passed over.
TEST_F(Sending, TheAllShopsFetchItemFetchesTheShopsReached) {
    konfig_sklepu(2, "", 0);
    dzien();
    auto s = sklep_programu();
    session_->script().parse("{Ctrl+F2}{Enter}{Enter}");
    session_->script().then([&] { s->wait(); });
    zirezu::wykonaj(zirezu::menu_glowne(), 14);
    core::obszary().close_all();
    EXPECT_EQ(s->wait().exit_code, 0);
    EXPECT_EQ(czytaj(sklep() / "ZAPYTANIA.LOG"), "[1    1                ]\n");
    EXPECT_EQ(mleko(), kMleko) << czytaj(dir_ / "BLEDY" / "SCALANIE.LOG");
    EXPECT_FALSE(blad_ql());
    EXPECT_FALSE(fs::exists(dir_ / "S_2" / "BLAD.QL"));
}

// Unattended, the first steps run here and KORVEL is started on its own
// with the station, the shop's number and "T".
TEST_F(PackageTransfer, TheQuietFetchStartsKorvelWithItsArguments) {
    dzien();
    ::setenv("TORVA_KORVEL", torva_test_built("sim/torva_recorder"), 1);
    ::setenv("TORVA_RECORDER_FILE", (dir_ / "KORVEL.TXT").c_str(), 1);
    core::rs().CZYNNE_ZIREZU = core::rs().TAB_S;
    auto s = sklep_programu();
    sys::unfreeze_clock();
    devices::ODCZYT_SKLEPOW(true, true);
    core::obszary().close_all();
    // The stand-in makes its file, then writes its line: a whole line.
    czekaj_az([&] { return czytaj(dir_ / "KORVEL.TXT").ends_with("\n"); });
    ::unsetenv("TORVA_RECORDER_FILE");
    EXPECT_EQ(czytaj(dir_ / "KORVEL.TXT"), dir_.string() + "\t_TEST1\t1\tT\n");
    EXPECT_TRUE(blad_ql()) << "KORVEL, which merges the rest, takes it away";
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// Sending by modem (shop 2 dialled on its own, LUNDIREX on): TELVIR_E started
// on its own with the file, watched to its end; the entry counts as sent
// only when the transfer ended with "KONIEC".
TEST_F(Sending, ByModemTheFileCountsAsSentOnlyWhenTheTransferEnded) {
    konfig_sklepu(1, "", 0);
    konfig_sklepu(2, "0221234567", 1);
    for (const char* koniec : {"BLAD", "KONIEC"}) {
        SCOPED_TRACE(koniec);
        std::ofstream(dir_ / "S_2" / "TELVIR_E.SCN") << "SPIJ 100\nPISZ 1\nPISZ 3\nPISZ " << koniec << "\n";
        session_->script().parse("{Ctrl+F2}{Down}{Enter}{Enter}{F5}{F2}{Enter}");
        // The watch of the transfer reads keys on this process's frozen
        // clock: it looks again once TELVIR_E, in real time, has written its end.
        session_->script().then([&] {
            torva::testing::eventually([&] { return czytaj(dir_ / "S_2" / "TORVA" / "POSTEP.QL") == koniec; });
        });
        zirezu::wykonaj(zirezu::menu_glowne(), 14);
        core::obszary().close_all();
        EXPECT_TRUE(session_->script().empty()) << ekran();
        std::vector<std::string> a;
        std::istringstream s(czytaj(dir_ / "S_2" / "TELVIR_E.ARG"));
        for (std::string l; std::getline(s, l);) a.push_back(l);
        EXPECT_EQ(a, (std::vector<std::string>{"NA_SKLEP\\NOWY.DLL", "NIC", "T", "S_2\\", "TEST1", "2"}));
        EXPECT_EQ(czytaj(dir_ / "S_2" / "PARAM.EKR"), "");
        EXPECT_EQ(czytaj(dir_ / "S_2" / "NAZWA_S.EKR"), "SKLEP DWA");
        EXPECT_EQ(rekordy("NA_SKLEP.DBF", {"VEDUV", "STER"}),
                  (std::vector<Pola>{{{"VEDUV", "2"}, {"STER", std::string(koniec) == "KONIEC" ? "" : "*"}}}));
        fs::remove(dir_ / "S_2" / "TELVIR_E.ARG");
    }
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// " Zaległe dane   ": the period's end 8 days after its start is refused and
// asked again, 7 days are taken; the request carries the period.
TEST_F(PackageTransfer, BackDataAskForAPeriodOfAtMostSevenDays) {
    sys::FrozenClock zegar({{2026, 12, 14}, 10, 0, 0});
    session_->script().parse("{Down}{Enter}");
    session_->script().type("20261201").key(console::key::Enter);
    session_->script().type("20261209").key(console::key::Enter);
    session_->script().type("20261208").key(console::key::Enter);
    session_->script().parse("{Esc}");
    zirezu::wykonaj(zirezu::menu_glowne(), 14);
    core::obszary().close_all();
    EXPECT_TRUE(session_->script().empty()) << ekran();
    EXPECT_EQ(czytaj(sklep() / "TORVA" / "START.QL"), "1    12026120120261208");
    EXPECT_TRUE(blad_ql());
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// A later shop of a run takes its marked row of the list; a row whose file
// name would lead out of NA_SKLEP is never sent.
TEST_F(Sending, ALaterShopTakesItsMarkedRowAndOnlyAPlainFileName) {
    auto t = xbase::Table::create(dir_ / "NA_SKLEP.DBF", {{"VEDUV", 'C', 5, 0}, {"PROGRAM", 'C', 12, 0},
                                                          {"DATA_P", 'C', 8, 0}, {"DATA_W", 'C', 8, 0},
                                                          {"KATALOG", 'C', 30, 0}, {"STER", 'C', 1, 0}});
    t.table->close();
    dopisz("NA_SKLEP.DBF", {{"VEDUV", "1"}, {"PROGRAM", "..\\KONFIG.DB"}, {"STER", "*"}});
    dopisz("NA_SKLEP.DBF", {{"VEDUV", "2"}, {"PROGRAM", "NOWY.DLL"}, {"KATALOG", "WINEXE"}, {"STER", "*"}});
    std::string parametr;
    EXPECT_EQ(CO_WYSLAC2(false, false, parametr, false), "");
    core::ZMIENNE(2);
    EXPECT_EQ(CO_WYSLAC2(false, false, parametr, false), "NA_SKLEP\\NOWY.DLL");
    EXPECT_EQ(parametr, "WINEXE");
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// The continuous reading (submenu 2 item 14) over a computerised shop that
// this station dials on its own (modem, LUNDIREX on): when its period has
// passed, the quiet reading loop fetches the shop's package through TELVIR_E
// started without a screen, the first steps run here and KORVEL merges the
// rest; the monitor goes on and announces the next reading.
TEST_F(ModemTransfer, TheContinuousReadingFetchesAComputerisedShopsPackage) {
    {
        const fs::path p = dir_ / "S_1" / "KONFIG.DBF";
        fs::remove(p);
        auto t = xbase::Table::create(p, {{"K_1", 'C', 1, 0}, {"TEST1", 'C', 20, 0}, {"LUNDIREX", 'C', 1, 0},
                                          {"DZWONKI", 'N', 1, 0}});
        t.table->append_blank();
        t.table->set_text(0, "1");
        t.table->set_text(1, "0221234567");
        t.table->set_text(2, "T");
        t.table->set_text(3, "1");
        t.table->close();
    }
    dzien();
    sim::zbuduj_paczke(sklep(), 1);
    const fs::path paczka = dir_ / "PACZKA.QL";
    fs::copy_file(sklep() / "TORVA" / "ZIREZU.QL", paczka);
    scenariusz("SPIJ 200\nPISZ 1\nSPIJ 100\nPISZ 2\nSPIJ 100\nPISZ 3\nPACZKA " + paczka.string() + "\nPISZ KONIEC\n");
    core::oznacz_lacznosc(0);
    core::rs().CZYNNE_ZIREZU = core::rs().TAB_S;
    sys::FrozenClock zegar({{2026, 12, 14}, 12, 0, 0, 0});
    std::vector<std::string> e;
    auto z = [&] { e.push_back(ekran()); };
    bool przed = false;
    session_->script().parse("5{Enter}");
    session_->script().parse("{wait 240000}").then([&] { przed = fs::exists(dir_ / "S_1" / "TELVIR_E.ARG"); });
    session_->script().parse("{wait 61000}").then(z);
    session_->script().parse("{F10}");
    zirezu::wykonaj(zirezu::podmenu(2), 14);
    core::obszary().close_all();
    EXPECT_TRUE(session_->script().empty()) << ekran();
    EXPECT_FALSE(przed) << "nothing fetched before the period has passed";
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NE(e[0].find("Następny odczyt"), std::string::npos) << e[0];
    // Started without a screen ("F").
    EXPECT_EQ(argumenty("TELVIR_E.ARG"),
              (std::vector<std::string>{"NIC", "TORVA\\ZIREZU.QL", "F", "S_1\\", "TEST1", "2"}));
    EXPECT_EQ(czytaj(dir_ / "S_1" / "PARAM.EKR"), "1    1                ");
    // KORVEL ends the unit (BLAD.QL goes inside it), then erases the package kept till then.
    czekaj_az([&] { return !blad_ql() && !fs::exists(torva() / "ZIREZU.QL"); });
    EXPECT_FALSE(blad_ql()) << czytaj(dir_ / "BLEDY" / "KORVEL.LOG");
    EXPECT_EQ(mleko(), kMleko) << czytaj(dir_ / "BLEDY" / "SCALANIE.LOG");
    EXPECT_EQ(rekordy("S_1/HISTORIA.DBF", {"KOD", "WARTOSC"}),
              (std::vector<Pola>{{{"KOD", "201"}, {"WARTOSC", "2.90"}}}));
    EXPECT_FALSE(fs::exists(torva() / "ZIREZU.QL"));
    EXPECT_FALSE(fs::exists(torva() / "POSTEP.QL"));
}

}  // namespace
}  // namespace torva::exchange::testing
