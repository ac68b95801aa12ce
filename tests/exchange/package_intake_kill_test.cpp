// Taking in a computerised shop's package through main item 14 (the request
// over the network link answered by the shop program's simulator, the
// package unpacked, checked and merged) killed by SIGKILL in a child process
// running the item, at each point between its writes. After the recovery the
// head office holds the package whole or not at all; the next fetch (a
// repeat while BLAD.QL says one is owed) brings the tables to what one
// uninterrupted fetch gives, so stock, turnover and money move once, and the
// tree check finds the tree whole.
#include "tests/exchange/fetch_fixture.h"
#include "tests/programs/full_disk.h"

#include "core/unit_of_work.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/menus.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "sys/zip.h"
#include "tests/tree_check/tree_check.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <zip.h>

namespace torva::exchange::testing {
namespace {

class IntakeKill : public PobranieTest {
protected:
    // The shop's day: a card changed under a code the head office knows, a
    // new card with its delivery and its receipts, the day's takings.
    void dzien() {
        dopisz("S_1/MA1.DBF", {{"KOD", "  101"}, {"NAZWA", "STARY"}});
        dopisz("S_1/OB1.DBF", {{"KOD", "  101"}, {"DATA", "20261201"}, {"RO", "s"}, {"TRESC", "SPIS"},
                               {"DOWOD", "  1"}, {"LP", "   1"}, {"ILOSC", "5"}, {"STAN", "5"}});
        u_sklepu("MA1", {{"KOD", "  201"}, {"NAZWA", "MLEKO"}, {"CENA_D", "2.90"}, {"ILOSCK2", "6"}});
        for (int p = 1; p <= 4; ++p)
            u_sklepu("HISTORIA", {{"KASA", "1"}, {"DATA", "20261210"}, {"GODZINA", "0900"}, {"KOD", "  201"},
                                  {"CENA", "2.90"}, {"ILOSC", "1"}, {"WARTOSC", "2.90"},
                                  {"PARAGON", "   " + std::to_string(p)}, {"POZYCJA", "1"}});
        u_sklepu("OB1", {{"KOD", "  201"}, {"DATA", "20261210"}, {"RO", "p"}, {"TRESC", "D0001"}, {"DOWOD", "  2"},
                         {"LP", "   1"}, {"ILOSC", "10"}, {"STAN", "10"}, {"CENA_D", "2.90"}});
        u_sklepu("GODZINY", {{"DATA", "20261210"}, {"GODZINA_9", "11.60"}});
        u_sklepu("DOBY_VAT", {{"DATA", "20261210"}, {"KASA", " 1"}, {"KWOTA_7", "11.60"}, {"VAT_7", "0.76"}});
        u_sklepu("KASA", {{"POZYCJA", "1"}, {"DATA", "20261210"}, {"TRESC", "PAPIER"}, {"ROZCHOD", "4.00"}});
    }
    void kopiuj(const fs::path& z, const fs::path& do_) {
        fs::remove_all(do_);
        fs::copy(z, do_, fs::copy_options::recursive);
    }
    void zachowaj(const fs::path& wzor) {
        for (const char* k : {"S_1", "SKLEP"}) kopiuj(dir_ / k, wzor / k);
        for (const char* p : {"PUNKTY.DBF", "PUNKTY.CDX"}) fs::copy_file(dir_ / p, wzor / p);
    }
    void przywroc(const fs::path& wzor) {
        for (const char* k : {"S_1", "SKLEP"}) kopiuj(wzor / k, dir_ / k);
        for (const char* p : {"PUNKTY.DBF", "PUNKTY.CDX"})
            fs::copy_file(wzor / p, dir_ / p, fs::copy_options::overwrite_existing);
        std::error_code ec;
        for (const char* p : {"RAP_FIN.DBF", "RAP_KAS.DBF"}) fs::remove(dir_ / p, ec);
    }
    // The tables without the report queues, which the next merge fills anew.
    std::map<std::string, std::vector<std::string>> tabele() {
        auto s = stan();
        s.erase("RAP_FIN.DBF");
        s.erase("RAP_KAS.DBF");
        return s;
    }
};

TEST_F(IntakeKill, AKilledIntakeLeavesThePackageWholeOrAbsentAndTheNextFetchCountsItOnce) {
    dzien();
    const fs::path wzor = dir_.parent_path() / (dir_.filename().string() + "_wzor");
    fs::remove_all(wzor);
    fs::create_directories(wzor);
    zachowaj(wzor);
    const auto przed = tabele();

    // One uninterrupted fetch; a second one finds nothing new and changes nothing.
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    const auto wzorcowy = tabele();
    ASSERT_NE(wzorcowy, przed);
    EXPECT_FALSE(blad_ql());
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2"}),
              (std::vector<Pola>{{{"KOD", "101"}, {"ILOSCK2", ""}}, {{"KOD", "201"}, {"ILOSCK2", "6.000"}}}));
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(tabele(), wzorcowy);
    EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});

    struct Przypadek {
        const char* punkt;
        int ktory;
        bool scalona;  // killed after the unit ended: the package is in
    };
    const Przypadek przypadki[] = {
        {"paczka:rozpakowana", 1, false},   {"jednostka:zaczeta", 1, false}, {"scalanie:zaczete", 1, false},
        {"scalanie:rekord", 1, false},      {"scalanie:rekord", 5, false},   {"scalanie:krok", 4, false},
        {"scalanie:koniec", 1, false},      {"jednostka:przed_usunieciem", 1, false},
        {"paczka:scalona", 1, true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(std::string(p.punkt) + " #" + std::to_string(p.ktory));
        przywroc(wzor);
        EXPECT_EQ(pobierz(p.punkt, p.ktory), -SIGKILL);
        stan_zirezu();
        core::odzyskaj_jednostki(dir_ / "S_1");
        EXPECT_EQ(tabele(), p.scalona ? wzorcowy : przed);
        EXPECT_EQ(blad_ql(), !p.scalona) << "a repeat is owed exactly when the package is not in";
        // The next fetch: the shop's kept copy again, or nothing new.
        ASSERT_EQ(pobierz(nullptr, 0), 0);
        stan_zirezu();
        EXPECT_EQ(tabele(), wzorcowy) << czytaj(dir_ / "BLEDY" / "SCALANIE.LOG");
        EXPECT_FALSE(blad_ql());
        EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
    }
    fs::remove_all(wzor);
}

}  // namespace
}  // namespace torva::exchange::testing

namespace torva::exchange::testing {
namespace {

// A full disk under S_1/TORVA for one fetch: a small file system mounted
// over the package directory, holding what it held, with room left for the
// package but not for its members. What it holds at the end goes back to
// the directory beneath. False (nothing mounted) where none can be mounted.
class PelnaTorva {
public:
    PelnaTorva(const fs::path& torva, std::uint64_t wolne) : torva_(torva), kopia_(torva.string() + ".KOPIA") {
        fs::remove_all(kopia_);
        fs::copy(torva_, kopia_, fs::copy_options::recursive);
        if (::mount("tmpfs", torva_.c_str(), "tmpfs", 0, "size=4m") != 0) return;
        zamontowany_ = true;
        fs::copy(kopia_, torva_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const std::uint64_t jest = sys::disk_space(torva_).free;
        if (jest > wolne) std::ofstream(torva_ / ".WYPELNIENIE", std::ios::binary) << std::string(jest - wolne, 'x');
    }
    ~PelnaTorva() {
        if (zamontowany_) {
            fs::remove(torva_ / ".WYPELNIENIE");
            fs::remove_all(kopia_);
            fs::copy(torva_, kopia_, fs::copy_options::recursive);
            ::umount2(torva_.c_str(), MNT_DETACH);
            fs::remove_all(torva_);
            fs::copy(kopia_, torva_, fs::copy_options::recursive);
        }
        fs::remove_all(kopia_);
    }
    bool zamontowany() const { return zamontowany_; }

private:
    fs::path torva_, kopia_;
    bool zamontowany_ = false;
};

// Fetches that fail or bring the wrong thing, through main item 14 and the
// shop program's stand-in, each compared with one clean fetch of the same
// day (`wzorcowy`, worked out by the uninterrupted run of the fixture).
class IntakeFailures : public IntakeKill {
protected:
    void SetUp() override {
        IntakeKill::SetUp();
        dzien();
        wzor_ = dir_.parent_path() / (dir_.filename().string() + "_wzor");
        fs::remove_all(wzor_);
        fs::create_directories(wzor_);
        zachowaj(wzor_);
        przed_ = stan();
        ASSERT_EQ(pobierz(nullptr, 0), 0);
        stan_zirezu();
        wzorcowy_ = stan();
        ASSERT_NE(wzorcowy_, przed_);
        przywroc(wzor_);
    }
    void TearDown() override {
        ::unsetenv("TORVA_SIM_SORVIK_PRZERWIJ");
        ::unsetenv("TORVA_HASLO_ARCHIWUM");
        fs::remove_all(wzor_);
        IntakeKill::TearDown();
    }
    std::string log() const { return czytaj(dir_ / "BLEDY" / "SCALANIE.LOG"); }
    // The room the package the shop sends takes, and its members together,
    // in whole pages of 4 KB as a small file system gives them (built from a
    // copy of the shop).
    std::pair<std::uint64_t, std::uint64_t> rozmiary() {
        const auto strony = [](std::uint64_t n) { return (n + 4095) / 4096 * 4096; };
        const fs::path kopia = dir_ / "SKLEP_KOPIA";
        fs::copy(sklep(), kopia, fs::copy_options::recursive);
        sim::OpcjePaczki o;
        o.katalog = kopia / "TORVA";
        sim::zbuduj_paczke(kopia, 1, o);
        std::uint64_t czlonkowie = 0;
        for (const auto& m : sys::zip::list(kopia / "TORVA" / "ZIREZU.QL")) czlonkowie += strony(m.size);
        const std::uint64_t paczka = strony(fs::file_size(kopia / "TORVA" / "ZIREZU.QL"));
        fs::remove_all(kopia);
        return {paczka, czlonkowie};
    }
    static std::size_t ile(const std::string& tekst, const std::string& co) {
        std::size_t n = 0;
        for (std::size_t at = tekst.find(co); at != std::string::npos; at = tekst.find(co, at + 1)) ++n;
        return n;
    }
    bool zachowana() const { return fs::exists(torva() / "ZIREZU.QL"); }
    // A fetch that fails on the shop's history held by another station: the
    // package stays kept for the next fetch.
    void zachowana_po_nieudanym_pobraniu() {
        {
            auto h = xbase::Table::open(dir_ / "S_1" / "HISTORIA.DBF", {true, false, true}).table;
            ASSERT_TRUE(h);
            ASSERT_EQ(h->lock_file(), xbase::LockStatus::Ok);
            ASSERT_EQ(pobierz(), 0);
            h->close();
        }
        stan_zirezu();
        ASSERT_TRUE(zachowana());
    }
    fs::path wzor_;
    std::map<std::string, std::vector<std::string>> przed_, wzorcowy_;
};

// The unpacker stops after three files (status 2): nothing merged, the
// package and BLAD.QL kept, the reason (the member it stopped before) in the
// log once. The next fetch merges the kept package whole first.
TEST_F(IntakeFailures, APackageUnpackedPartWayIsNotMergedAndTheNextFetchMergesItWhole) {
    // What an unpacker stopped part way leaves beside the members goes too.
    std::ofstream(torva() / "HISTORIA.NEW") << "left by an unpacker";
    ::setenv("TORVA_SIM_SORVIK_PRZERWIJ", "3", 1);
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    ::unsetenv("TORVA_SIM_SORVIK_PRZERWIJ");
    stan_zirezu();
    EXPECT_EQ(stan(), przed_);
    EXPECT_TRUE(blad_ql());
    EXPECT_TRUE(zachowana());
    EXPECT_EQ(ile(log(), "stopped part way before"), 1u) << log();
    EXPECT_TRUE(sys::list_files(torva(), "*.DBF").empty()) << "the members that came are erased";
    EXPECT_TRUE(sys::list_files(torva(), "*.NEW").empty());
    EXPECT_FALSE(fs::exists(torva() / ".SORVIK_B.TMP"));
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(stan(), wzorcowy_) << log();
    EXPECT_FALSE(blad_ql());
    EXPECT_FALSE(zachowana());
    EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
}

// Two merges that fail (a table held by another station past the 5 s wait):
// the received package stays at the head office and the shop is not asked
// again meanwhile; once the table is free the kept package goes in first,
// then the shop is asked for what is new. Nothing lost, nothing twice.
TEST_F(IntakeFailures, TwoFailedMergesThenAGoodOneLoseNothing) {
    {
        auto h = xbase::Table::open(dir_ / "S_1" / "HISTORIA.DBF", {true, false, true}).table;
        ASSERT_TRUE(h);
        ASSERT_EQ(h->lock_file(), xbase::LockStatus::Ok);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE("failed merge " + std::to_string(i + 1));
            ASSERT_EQ(pobierz(nullptr, 0), 0);
            stan_zirezu();
            EXPECT_TRUE(blad_ql());
            EXPECT_TRUE(zachowana());
        }
        h->close();
    }
    EXPECT_EQ(stan(), przed_);
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(stan(), wzorcowy_) << log();
    EXPECT_FALSE(blad_ql());
    EXPECT_FALSE(zachowana());
    // The shop was asked twice: the first fetch, and after the kept package
    // went in (a plain request: nothing owed); never while one was kept.
    const std::string zapytania = czytaj(sklep() / "ZAPYTANIA.LOG");
    EXPECT_EQ(ile(zapytania, "["), 2u) << zapytania;
    EXPECT_EQ(ile(zapytania, "[2"), 0u) << zapytania;
}

// A package kept at the head office meets this station's own failures, one
// to three in a row: the unpacker stops part way (status 2), the disk under
// S_1/TORVA is full (the unpacker refuses what it cannot hold), a table of
// the shop stays held by another station past the merge's wait. Each time
// nothing is merged, the package stays kept and BLAD.QL owes a repeat, and
// the shop is not asked (its copy may be gone). Then a good fetch merges
// the kept package first and asks the shop plainly: the day whole, once.
TEST_F(IntakeFailures, ThisStationsFailuresNeverGiveUpAGoodPackage) {
    const auto [paczka, czlonkowie] = rozmiary();
    ASSERT_GT(czlonkowie, paczka);
    enum class Blad { Rozpakowanie, Dysk, Tabela, Haslo };
    struct Przypadek {
        const char* opis;
        std::vector<Blad> bledy;
    };
    const Przypadek przypadki[] = {
        {"the unpacker", {Blad::Rozpakowanie}},
        {"a full disk", {Blad::Dysk}},
        {"a held table", {Blad::Tabela}},
        {"a held table, then the unpacker", {Blad::Tabela, Blad::Rozpakowanie}},
        {"a full disk twice", {Blad::Dysk, Blad::Dysk}},
        {"a held table, the unpacker, a full disk", {Blad::Tabela, Blad::Rozpakowanie, Blad::Dysk}},
        // The archive's password set otherwise at this station: nothing can
        // be shown of the package, so it stays too.
        {"a held table, then another password here", {Blad::Tabela, Blad::Haslo}},
    };
    bool bez_dysku = false;
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        przywroc(wzor_);
        fs::remove_all(dir_ / "BLEDY");
        std::error_code ec;
        fs::remove(sklep() / "ZAPYTANIA.LOG", ec);
        bool pominiety = false;
        for (std::size_t i = 0; i < p.bledy.size() && !pominiety; ++i) {
            SCOPED_TRACE("failure " + std::to_string(i + 1));
            std::unique_ptr<PelnaTorva> dysk;
            std::unique_ptr<xbase::Table> trzymana;
            switch (p.bledy[i]) {
                case Blad::Rozpakowanie:
                    ::setenv("TORVA_SIM_SORVIK_PRZERWIJ", "3", 1);
                    break;
                case Blad::Dysk:
                    // Room for the package as it arrives, not for its members.
                    dysk = std::make_unique<PelnaTorva>(torva(), paczka + czlonkowie / 2);
                    pominiety = !dysk->zamontowany();
                    break;
                case Blad::Tabela:
                    trzymana = xbase::Table::open(dir_ / "S_1" / "HISTORIA.DBF", {true, false, true}).table;
                    ASSERT_TRUE(trzymana);
                    ASSERT_EQ(trzymana->lock_file(), xbase::LockStatus::Ok);
                    break;
                case Blad::Haslo:
                    ::setenv("TORVA_HASLO_ARCHIWUM", "Inne12", 1);
                    break;
            }
            if (pominiety) break;
            ASSERT_EQ(pobierz(), 0);
            ::unsetenv("TORVA_SIM_SORVIK_PRZERWIJ");
            ::unsetenv("TORVA_HASLO_ARCHIWUM");
            dysk.reset();
            if (trzymana) trzymana->close();
            stan_zirezu();
            EXPECT_EQ(stan(), przed_);
            EXPECT_TRUE(blad_ql());
            EXPECT_TRUE(zachowana()) << log();
            EXPECT_FALSE(fs::exists(torva() / "ZIREZU.ZLE"));
            EXPECT_TRUE(sys::list_files(torva(), "*.DBF").empty());
            EXPECT_TRUE(sys::list_files(torva(), "*.NEW").empty());
        }
        if (pominiety) {
            bez_dysku = true;
            continue;
        }
        ASSERT_EQ(pobierz(), 0);
        stan_zirezu();
        EXPECT_EQ(stan(), wzorcowy_) << log();
        EXPECT_FALSE(blad_ql());
        EXPECT_FALSE(zachowana());
        EXPECT_FALSE(fs::exists(torva() / "ZIREZU.ZLE"));
        // Card 201: 10 delivered less 4 sold, once.
        EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2"}),
                  (std::vector<Pola>{{{"KOD", "101"}, {"ILOSCK2", ""}}, {{"KOD", "201"}, {"ILOSCK2", "6.000"}}}));
        // The shop asked by the first fetch and by the last once the kept
        // package was in, never for a repeat; the kept package found whole
        // at each failed unpacking after the first fetch.
        const std::string zapytania = czytaj(sklep() / "ZAPYTANIA.LOG");
        EXPECT_EQ(ile(zapytania, "["), 2u) << zapytania;
        EXPECT_EQ(ile(zapytania, "[2"), 0u) << zapytania;
        std::size_t cale = 0, nie_sprawdzone = 0;
        for (std::size_t i = 1; i < p.bledy.size(); ++i) {
            cale += p.bledy[i] == Blad::Rozpakowanie || p.bledy[i] == Blad::Dysk ? 1 : 0;
            nie_sprawdzone += p.bledy[i] == Blad::Haslo ? 1 : 0;
        }
        EXPECT_EQ(ile(log(), text::utf8_to_mazovia("paczka cała, zachowana")), cale) << log();
        EXPECT_EQ(ile(log(), text::utf8_to_mazovia("paczki nie dało się sprawdzić")), nie_sprawdzone) << log();
        EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
    }
    if (bez_dysku) std::cerr << "the full-disk cases were left out: no file system can be mounted here\n";
}

// A password here that is not the shop's but that the archive's one-byte
// check lets through for the package's first member: its data come out as
// garbage, which the unpacker fails on. No member decrypts to its CRC-32, so
// nothing shows the package damaged: it stays kept with BLAD.QL, is not set
// aside, the shop is not asked for a repeat, and the operator is told to
// check the password of shop 1. With the password right again the next
// fetch merges it whole.
TEST_F(IntakeFailures, AWrongPasswordHereKeepsAGoodPackageAndSaysToCheckIt) {
    ASSERT_NO_FATAL_FAILURE(zachowana_po_nieudanym_pobraniu());
    // The first member in the archive's order, as the unpacker meets it.
    std::string haslo;
    {
        int err = 0;
        zip_t* za = zip_open((torva() / "ZIREZU.QL").c_str(), ZIP_RDONLY, &err);
        ASSERT_NE(za, nullptr);
        ASSERT_GT(zip_get_num_entries(za, 0), 3);
        for (int i = 0; i < 100000 && haslo.empty(); ++i) {
            const std::string pw = "W" + std::to_string(i);
            if (zip_file_t* f = zip_fopen_index_encrypted(za, 0, 0, pw.c_str())) {
                zip_fclose(f);
                haslo = pw;
            }
        }
        zip_close(za);
    }
    ASSERT_FALSE(haslo.empty());
    ::setenv("TORVA_HASLO_ARCHIWUM", haslo.c_str(), 1);
    std::string okno;
    ASSERT_EQ(pobierz(nullptr, 0, "TORVA_HASLO_ARCHIWUM", &okno), 0);
    ::unsetenv("TORVA_HASLO_ARCHIWUM");
    stan_zirezu();
    for (const char* t : {"Paczki ze sklepu nr 1 nie da się", "Sprawdź hasło sklepu nr 1"})
        EXPECT_NE(okno.find(t), std::string::npos) << t << "\n" << okno;
    EXPECT_EQ(okno.find("uszkodzona"), std::string::npos) << okno;
    EXPECT_EQ(stan(), przed_);
    EXPECT_TRUE(blad_ql());
    EXPECT_TRUE(zachowana());
    EXPECT_FALSE(fs::exists(torva() / "ZIREZU.ZLE"));
    EXPECT_EQ(ile(log(), text::utf8_to_mazovia("paczka uszkodzona")), 0u) << log();
    EXPECT_EQ(ile(log(), text::utf8_to_mazovia("sprawdź hasło sklepu")), 1u) << log();
    ASSERT_EQ(pobierz(), 0);
    stan_zirezu();
    EXPECT_EQ(stan(), wzorcowy_) << log();
    EXPECT_FALSE(blad_ql());
    EXPECT_FALSE(zachowana());
    const std::string zapytania = czytaj(sklep() / "ZAPYTANIA.LOG");
    EXPECT_EQ(ile(zapytania, "[2"), 0u) << zapytania;
}

// The kept package itself damaged (cut short on disk, its directory gone):
// the archive's own check shows it, so it is set aside as TORVA\ZIREZU.ZLE
// with a message saying so, and the shop is asked for a repeat at once; its
// kept copy gives the day whole.
TEST_F(IntakeFailures, AKeptPackageShownDamagedIsSetAsideAndAskedAgain) {
    ASSERT_NO_FATAL_FAILURE(zachowana_po_nieudanym_pobraniu());
    fs::resize_file(torva() / "ZIREZU.QL", fs::file_size(torva() / "ZIREZU.QL") - 40);
    const std::string uszkodzona = czytaj(torva() / "ZIREZU.QL");
    std::string okno;
    ASSERT_EQ(pobierz(nullptr, 0, "jest uszkodzona", &okno), 0);
    stan_zirezu();
    for (const char* t : {"Paczka ze sklepu nr 1 jest uszkodzona", "Odłożona jako TORVA\\ZIREZU.ZLE"})
        EXPECT_NE(okno.find(t), std::string::npos) << t << "\n" << okno;
    EXPECT_EQ(stan(), wzorcowy_) << log();
    EXPECT_FALSE(blad_ql());
    EXPECT_FALSE(zachowana());
    EXPECT_EQ(czytaj(torva() / "ZIREZU.ZLE"), uszkodzona);
    EXPECT_EQ(ile(log(), text::utf8_to_mazovia("paczka uszkodzona")), 1u) << log();
    const std::string zapytania = czytaj(sklep() / "ZAPYTANIA.LOG");
    EXPECT_EQ(ile(zapytania, "["), 2u) << zapytania;
    EXPECT_EQ(ile(zapytania, "[2"), 1u) << zapytania;
}

// Packages set aside (TORVA\ZIREZU.ZLE shown damaged or without its header,
// TORVA\OBCA.QL of another shop) stay 30 days for whoever sorts them out;
// the shop's next fetch after that erases them and says so in the log.
TEST_F(IntakeFailures, PackagesSetAsideGoThirtyDaysLater) {
    struct Przypadek {
        const char* nazwa;
        int dni;
        bool zostaje;
    } przypadki[] = {{"ZIREZU.ZLE", 29, true}, {"OBCA.QL", 29, true}, {"ZIREZU.ZLE", 31, false}, {"OBCA.QL", 31, false}};
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(std::string(p.nazwa) + ", " + std::to_string(p.dni) + " days");
        przywroc(wzor_);
        fs::remove_all(dir_ / "BLEDY");
        std::ofstream(torva() / p.nazwa) << "PK";
        fs::last_write_time(torva() / p.nazwa, fs::file_time_type::clock::now() - std::chrono::hours(24 * p.dni));
        ASSERT_EQ(pobierz(), 0);
        stan_zirezu();
        EXPECT_EQ(stan(), wzorcowy_);
        EXPECT_EQ(fs::exists(torva() / p.nazwa), p.zostaje);
        EXPECT_EQ(ile(log(), std::string("TORVA\\") + p.nazwa), p.zostaje ? 0u : 1u) << log();
    }
}

// A full disk (staying full until the unit is undone) or a failing one (EIO,
// once) at each write of the merge in turn, its journal's among them, in
// this process: the merge stops with its own message
// ("Nie wszystkie dane zostały dołączone" / "Ponów proces aktualizacji
// danych", the cause in SCALANIE.LOG), the item returns to the main menu,
// the shop's tables and the root's are as before the fetch, no journal is
// left, the package stays kept and BLAD.QL owes a repeat; the tree check
// finds nothing. The next fetch then gives the clean fetch's tables.
// The cases run in 8 batches, side by side.
class IntakeFailuresDysk : public IntakeFailures, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Partie, IntakeFailuresDysk, torva::testing::PelnyDysk::partie(8));

TEST_P(IntakeFailuresDysk, AFullDiskDuringTheMergeIsItsMessageAndChangesNothing) {
    const torva::testing::PelnyDysk::Partia partia(GetParam(), 8);
    // The tree before the fetch, with the root's report tables as an earlier
    // merge's preparation made them (the saved copy goes without them).
    auto drzewo_przed = [&] {
        przywroc(wzor_);
        store::Chain siec;
        siec.shops = {{1, true, false}};
        for (const char* t : {"RAP_KAS", "RAP_FIN"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), siec);
    };
    drzewo_przed();
    torva::testing::PelnyDysk dysk({{dir_ / "S_1", true}, {dir_, false}});
    // Left out: what the intake writes before the merge begins (the link's
    // row naming this station, the intake's mark that it holds while it
    // runs, the package unpacked into TORVA with the mark that it is kept,
    // BLAD.QL owing a repeat until the merge's unit ends) and the error log,
    // all meant to be written; the index journals' side files, which every
    // open of an index makes.
    auto pomin = [&](const fs::path& p) {
        const std::string n = p.filename().string();
        return n == "LACZA.DBF" || n == "PACZKA.AKT" || n == "BLAD.QL" || n == "VESTRAN.ERR" ||
               p.extension() == ".CDJ" || p.parent_path() == torva();
    };
    const auto przed = dysk.pliki(pomin);
    // Main item 14 for shop 1 in this process, the shop program answering;
    // the keys after the request are waits, between which the merge's box
    // is seen and closed once the disk has failed.
    std::string okno;
    auto pobierz_tutaj = [&] {
        auto sklep_programu = this->sklep_programu();
        core::obszary().close_all();
        std::string czekanie;
        for (int i = 0; i < 120; ++i) czekanie += "{wait 1000}";
        torva::testing::PelnyDysk::wpisz(session_->script(), "{Enter}{Enter}", [](console::KeyScript&) {});
        const fs::path start = sklep() / "TORVA" / "START.QL";
        session_->script().then([start] { torva::testing::eventually([&] { return !fs::exists(start); }); });
        torva::testing::PelnyDysk::wpisz(session_->script(), czekanie, [&](console::KeyScript& k) {
            k.then([&] { okno = torva::testing::PelnyDysk::ekran(); }).parse("{Enter}");
        });
        zirezu::wykonaj(zirezu::menu_glowne(), 14);
        session_->script() = console::KeyScript{};
        core::obszary().close_all();
        sklep_programu->stop();
        sklep_programu->wait();
        stan_zirezu();
    };
    const auto zapisy = dysk.policz(pobierz_tutaj);
    EXPECT_EQ(stan(), wzorcowy_) << log();
    ASSERT_GT(zapisy.wszystkie(), 2);
    for (const int ktory : torva::testing::PelnyDysk::przypadki(zapisy))
        for (const auto& a : torva::testing::PelnyDysk::awarie()) {
            SCOPED_TRACE(torva::testing::PelnyDysk::przypadek(zapisy, ktory, a));
            drzewo_przed();
            okno.clear();
            ASSERT_FALSE(dysk.przy_zapisie(ktory, a, pobierz_tutaj).empty());
            for (const char* t : {"Nie wszystkie dane zostały dołączone", "Ponów proces aktualizacji danych"})
                EXPECT_NE(okno.find(t), std::string::npos) << t << "\n" << okno;
            EXPECT_NE(log().find(std::strerror(a.blad)), std::string::npos) << log();
            EXPECT_EQ(stan(), przed_);
            for (const auto& n : dysk.zmiany(przed, pomin)) ADD_FAILURE() << n;
            EXPECT_TRUE(blad_ql());
            EXPECT_TRUE(zachowana());
            EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
        }
    // Fetched again on the tree the last failure left: the kept package goes in.
    pobierz_tutaj();
    EXPECT_EQ(stan(), wzorcowy_) << log();
    EXPECT_FALSE(blad_ql());
    // Card 201: 10 delivered less 4 sold.
    EXPECT_EQ(rekordy("S_1/MA1.DBF", {"KOD", "ILOSCK2"}),
              (std::vector<Pola>{{{"KOD", "101"}, {"ILOSCK2", ""}}, {{"KOD", "201"}, {"ILOSCK2", "6.000"}}}));
    EXPECT_EQ(torva::testing::sprawdz_drzewo(dir_, 1), std::vector<std::string>{});
}

// A package whose header says shop 2, or one without its header member,
// fetched for shop 1: refused with a message naming both shops or what is
// missing, nothing written, BLAD.QL kept (the next fetch asks for a
// repeat), the package set aside. KORVEL's merge of such a package left
// unpacked refuses it too.
TEST_F(IntakeFailures, APackageOfAnotherShopOrWithoutItsHeaderIsRefused) {
    struct Przypadek {
        const char* opis;
        std::function<void()> sklep;  // what the shop's tables hold
        const char* na_ekranie;
        const char* w_logu;
        const char* odlozona;
    };
    const Przypadek przypadki[] = {
        {"another shop's", [&] { zmien("SKLEP/XX1.DBF", 1, {{"MAGAZYN", "2"}, {"SKROT", "SKL02"}}); },
         "Paczka ze sklepu nr 2 (SKL02)", "odrzucona paczka sklepu nr 2", "OBCA.QL"},
        {"without its header", [&] { fs::remove(sklep() / "XX1.DBF"); },
         "W paczce brak nagłówka sklepu XX1.DBF", "odrzucona paczka bez nagłówka sklepu XX1.DBF", "ZIREZU.ZLE"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        przywroc(wzor_);
        fs::remove_all(dir_ / "BLEDY");
        p.sklep();
        std::string okno;
        ASSERT_EQ(pobierz(nullptr, 0, p.na_ekranie, &okno), 0);
        EXPECT_NE(okno.find("Dane nie zostały dołączone"), std::string::npos) << okno;
        stan_zirezu();
        EXPECT_EQ(stan(), przed_);
        EXPECT_TRUE(blad_ql());
        EXPECT_TRUE(fs::exists(torva() / p.odlozona));
        EXPECT_FALSE(zachowana());
        EXPECT_EQ(ile(log(), text::utf8_to_mazovia(p.w_logu)), 1u) << log();
        EXPECT_TRUE(sys::list_files(torva(), "*.DBF").empty()) << "the members that came are erased";
        paczka();
        core::nowe_obszary();
        EXPECT_FALSE(scal_paczke_korvela());
        EXPECT_EQ(stan(), przed_);
    }
}

// A blocking answer of 5 MB of one letter (about 1000:1 packed) is refused
// by the unpacker's bounds naming BLOKADA.TXT: nothing shown of it, nothing
// merged, the package and BLAD.QL kept, the reason in the log once.
TEST_F(IntakeFailures, AnOversizedBlockingAnswerIsRefusedNamingIt) {
    fs::create_directories(sklep() / "TORVA");
    std::ofstream(sklep() / "TORVA" / "BLOKADA.TXT") << std::string(5u << 20, 'x');
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(stan(), przed_);
    EXPECT_TRUE(blad_ql());
    EXPECT_TRUE(zachowana());
    EXPECT_FALSE(fs::exists(torva() / "BLOKADA.TXT"));
    EXPECT_EQ(ile(log(), "\"BLOKADA.TXT\""), 1u) << log();
}

// A merge journal of the shop in its directory, held by its living owner
// (a merge under way at another station) but not naming its station: the
// fetch asks the shop for nothing and merges nothing, the log saying why.
// (A dead one is undone before the fetch looks, which brings its BLAD.QL
// back.)
TEST_F(IntakeFailures, AMergeJournalInTheShopDirectoryStopsTheFetch) {
    const fs::path jrn = dir_ / "S_1" / "SCALANIE_ABC123.JRN";
    std::ofstream(jrn) << "TORVA JEDNOSTKA 1\r\n";
    const int fd = ::open(jrn.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // the owner's hold, as a living unit has it
    struct Zwolnij {
        int fd;
        ~Zwolnij() { ::close(fd); }
    } zwolnij{fd};
    ASSERT_FALSE(blad_ql());
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(czytaj(sklep() / "ZAPYTANIA.LOG"), "");
    EXPECT_EQ(stan(), przed_);
    EXPECT_FALSE(blad_ql());
    EXPECT_EQ(ile(log(), "scalanie w toku na innym stanowisku"), 1u) << log();
}

// Every mask of the unpacking arrives through a real fetch: the tables, the
// backup history and a device log (*.QL) and the shop program's error file.
TEST_F(IntakeFailures, EveryMaskOfTheUnpackingArrives) {
    fs::create_directories(sklep() / "INFO_KOP");
    std::ofstream(sklep() / "INFO_KOP" / "INFO_KOP.QL") << "historia";
    std::ofstream(sklep() / "VESTRAN.ERR") << "blad sklepu";
    fs::create_directories(sklep() / "TORVA");
    std::ofstream(sklep() / "TORVA" / "20261209.QL") << "dziennik";
    ASSERT_EQ(pobierz(nullptr, 0), 0);
    stan_zirezu();
    EXPECT_EQ(czytaj(dir_ / "S_1" / "INFO_KOP" / "INFO_KOP.QL"), "historia");
    EXPECT_EQ(czytaj(dir_ / "S_1" / "VESTRAN.ERR"), "blad sklepu");
    EXPECT_EQ(czytaj(dir_ / "S_1" / "BLEDY" / "20261209.QL"), "dziennik");
    EXPECT_FALSE(blad_ql());
}

}  // namespace
}  // namespace torva::exchange::testing
