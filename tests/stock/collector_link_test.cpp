// The collector line link: the line check, the sums for sending, receptions
// against the dock simulator on a pseudo-terminal, and the wait for LUNDIREX.
#include "stock/collector_link.h"

#include "console/headless.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "sim/collector_sheet.h"
#include "sim/dock_sim.h"
#include "sys/share.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace torva::stock {
namespace {

namespace fs = std::filesystem;

// A page line as the dock sends it, without its CR.
std::string linia(int pozycja, std::string_view dane) {
    std::string l = sim::DockSimulator::page_line(pozycja, dane);
    l.pop_back();
    return l;
}

TEST(PoliczSumy, ChecksSumAndPositionOfEachLineInTurn) {
    // Data whose sum (position 0 and the terminator included) is 269: the
    // low byte 13 travels as 14. 32 "d" and byte 128 sum to 3328: the high
    // byte 13 travels as 14.
    const std::string niski_13 = "ddE";
    const std::string wysoki_13 = std::string(32, 'd') + static_cast<char>(128);
    std::string zepsuta = linia(0, "ABC");
    zepsuta[2] = 'X';
    std::string z_13 = linia(0, niski_13);
    z_13[z_13.size() - 2] = 13;  // what a sender that forgot the rule would send
    struct Krok {
        const char* nazwa;
        std::string linia;
        StanLinii stan;
    };
    std::vector<Krok> kroki = {
        {"first line at position 0", linia(0, "ABC"), StanLinii::Dobra},
        {"the same position again", linia(0, "ABC"), StanLinii::ZlaPozycja},
        {"a position ahead", linia(2, "ABC"), StanLinii::ZlaPozycja},
        {"a changed data byte", [] { std::string l = linia(1, "ABC"); l[2] = 'X'; return l; }(), StanLinii::ZlaSuma},
        {"a sum byte swapped", [] { std::string l = linia(1, "ABCD"); std::swap(l[l.size() - 1], l[l.size() - 2]); return l; }(), StanLinii::ZlaSuma},
        {"too short to hold sums", std::string("\x01\x01", 2), StanLinii::ZlaSuma},
        {"empty", "", StanLinii::ZlaSuma},
    };
    for (int p = 1; p <= 9; ++p) kroki.push_back({"lines up to the tenth", linia(p, "LINE " + std::to_string(p)), StanLinii::Dobra});
    kroki.push_back({"after the tenth line position 0 again", linia(0, niski_13), StanLinii::Dobra});
    kroki.push_back({"high sum byte 13 expected as 14", linia(1, wysoki_13), StanLinii::Dobra});
    kroki.push_back({"a raw 13 is not the sum", [&] { std::string l = linia(2, niski_13); l[0] = 2; l[l.size() - 2] = 13; return l; }(),
                     StanLinii::ZlaSuma});

    ASSERT_EQ(static_cast<unsigned char>(linia(0, niski_13).at(5)), 14u);
    ASSERT_EQ(static_cast<unsigned char>(linia(1, wysoki_13).back()), 14u);
    zeruj_pozycje_kolektora();
    for (const Krok& k : kroki) {
        SCOPED_TRACE(k.nazwa);
        EXPECT_EQ(sprawdz_linie(k.linia), k.stan);
    }
    // POLICZ_SUMY is the same check; a new reception starts at 0 again.
    EXPECT_TRUE(POLICZ_SUMY(linia(2, "X")));
    EXPECT_FALSE(POLICZ_SUMY(linia(2, "X")));
    zeruj_pozycje_kolektora();
    EXPECT_TRUE(POLICZ_SUMY(linia(0, "X")));
}

TEST(DodajSumy, GivesHighThenLowByteWithCrSentAs14) {
    struct Przypadek {
        const char* nazwa;
        std::string tekst;
        std::string sumy;
    };
    const Przypadek przypadki[] = {
        {"empty", "", std::string("\0\0", 2)},
        {"one byte", "A", std::string("\0A", 2)},
        {"low byte 13", "ddE", "\x01\x0E"},
        {"high byte 13", std::string(32, 'd') + static_cast<char>(128), std::string("\x0E\0", 2)},
        {"over 255", std::string(3, static_cast<char>(200)), "\x02\x58"},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        EXPECT_EQ(DODAJ_SUMY(p.tekst), p.sumy);
    }
}

// A dock that answers slowly: every byte the program sends waits `zwloka`
// before the dock sees it.
class WolnyDok : public sim::DockSimulator {
public:
    explicit WolnyDok(std::chrono::milliseconds zwloka) : zwloka_(zwloka) {}
    ~WolnyDok() override { stop(); }

protected:
    void on_bytes(std::string_view bytes, int line_speed) override {
        std::this_thread::sleep_for(zwloka_);
        DockSimulator::on_bytes(bytes, line_speed);
    }

private:
    std::chrono::milliseconds zwloka_;
};

struct LaczeKolektora : ::testing::Test {
    fs::path katalog, stary;
    std::unique_ptr<sim::DockSimulator> dok;
    std::unique_ptr<console::HeadlessSession> s;
    std::vector<std::string> widziane;  // screens shown, as text

    void SetUp() override {
        std::string wzor = (fs::temp_directory_path() / "lacze-XXXXXX").string();
        ASSERT_NE(::mkdtemp(wzor.data()), nullptr);
        katalog = wzor;
        stary = fs::current_path();
        fs::current_path(katalog);
        core::RunState::reset();
        core::rs().SCIEZKA = "S_1/";
        fs::create_directories("S_1");
        s = std::make_unique<console::HeadlessSession>();
    }
    void TearDown() override {
        s.reset();
        dok.reset();
        ::unsetenv("TORVA_COM3");
        fs::current_path(stary);
        std::error_code ec;
        fs::remove_all(katalog, ec);
    }

    void uruchom(std::unique_ptr<sim::DockSimulator> d) {
        dok = std::move(d);
        dok->start();
        ::setenv("TORVA_COM3", dok->device_path().c_str(), 1);
    }

    void zapisuj_ekrany(std::function<void(const std::string&)> dalej = nullptr) {
        s->backend().on_present([this, dalej](const console::Screen&) {
            widziane.push_back(s->dump());
            if (dalej) dalej(widziane.back());
        });
    }
    bool widziano(std::string_view tekst) const {
        for (const auto& w : widziane)
            if (w.find(tekst) != std::string::npos) return true;
        return false;
    }

    std::string plik() const {
        std::ifstream in("S_1/KOLEKTOR.RUX", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// The file as the reader writes it: each line's data with the terminator byte.
std::string jak_w_pliku(const std::vector<std::string>& linie, std::size_t ile = std::string::npos) {
    std::string out;
    for (std::size_t i = 0; i < linie.size() && i < ile; ++i) out += linie[i] + '\0' + "\r\n";
    return out;
}

TEST_F(LaczeKolektora, ProbeThenReceptionTakesEveryLineUntilTwoOver) {
    struct Przypadek {
        const char* nazwa;
        sim::DockNoise zaklocenia;
    };
    const Przypadek przypadki[] = {
        {"clean line", {}},
        {"garbled lines are asked again", {0, 0, 0, 2, 0, 0}},
        {"a misnumbered line is asked again", {0, 0, 0, 0, 1, 0}},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        widziane.clear();
        uruchom(std::make_unique<sim::DockSimulator>());
        const std::vector<std::string> strona = sim::sample_sheet(26);
        ASSERT_EQ(strona[0].size(), 108u);
        dok->queue_page(strona);
        dok->set_noise(p.zaklocenia);
        zapisuj_ekrany();
        ASSERT_TRUE(ODCZYTAJ_KOLEKTOR(3, 19200, true));
        ASSERT_TRUE(ODCZYTAJ_KOLEKTOR(3, 19200, false));
        EXPECT_EQ(plik(), jak_w_pliku(strona));
        EXPECT_EQ(dok->pages_delivered(), 1);
        EXPECT_TRUE(widziano("STRONA:   2   POZYCJA:  1"));
        EXPECT_EQ(widziano("ZLY_NUMER"), p.zaklocenia.misnumber_sends > 0);
    }
}

TEST_F(LaczeKolektora, ReceptionLongerThanTheSilenceSucceedsWhileLinesFlow) {
    // Each answer takes 150 ms to reach the dock: 10 lines take well over the
    // 1 s of silence the reception allows, though no gap comes near it.
    uruchom(std::make_unique<WolnyDok>(std::chrono::milliseconds(150)));
    const std::vector<std::string> strona = sim::sample_sheet(10);
    dok->queue_page(strona);
    ASSERT_TRUE(odczytaj_kolektor(3, 19200, false, 1000));
    EXPECT_EQ(plik(), jak_w_pliku(strona));
}

TEST_F(LaczeKolektora, SilentCollectorFailsTheProbeAndTimesTheReceptionOut) {
    uruchom(std::make_unique<sim::DockSimulator>());  // no page: "READ" goes unanswered
    zapisuj_ekrany();
    EXPECT_FALSE(odczytaj_kolektor(3, 19200, true, 300));
    EXPECT_FALSE(odczytaj_kolektor(3, 19200, false, 300));
    EXPECT_TRUE(widziano("PRZEKROCZONY ZOSTAŁ CZAS TRANSMISJI"));
    EXPECT_TRUE(widziano("I POTEM PONÓW TRANSMISJĘ"));
    EXPECT_EQ(plik(), "");
    // The port was closed each time: a page queued now comes in.
    const std::vector<std::string> strona = sim::sample_sheet(3);
    dok->queue_page(strona);
    EXPECT_TRUE(ODCZYTAJ_KOLEKTOR(3, 19200, false));
    EXPECT_EQ(plik(), jak_w_pliku(strona));
    // A key pressed while a probe waits ends it and stays for the caller's
    // wait, which tells Esc and F10 from the rest.
    s->console().push_key(console::key::F10);
    EXPECT_FALSE(odczytaj_kolektor(3, 19200, true, 300));
    EXPECT_EQ(s->console().wait_key(0), console::key::F10);
}

TEST_F(LaczeKolektora, EscOrF10DuringTheReceptionReportsFailureAndClosesThePort) {
    for (const int klawisz : {console::key::Esc, console::key::F10}) {
        SCOPED_TRACE(klawisz);
        dok.reset();
        uruchom(std::make_unique<WolnyDok>(std::chrono::milliseconds(20)));
        const std::vector<std::string> strona = sim::sample_sheet(30);
        dok->queue_page(strona);
        bool wcisnieto = false;
        zapisuj_ekrany([&](const std::string& ekran) {
            if (!wcisnieto && ekran.find("POZYCJA:  3") != std::string::npos) {
                s->console().push_key(klawisz);
                wcisnieto = true;
            }
        });
        EXPECT_FALSE(ODCZYTAJ_KOLEKTOR(3, 19200, false));
        EXPECT_TRUE(wcisnieto);
        // The lines that came stay in the file; the page was not delivered whole.
        EXPECT_EQ(plik().substr(0, jak_w_pliku(strona, 3).size()), jak_w_pliku(strona, 3));
        EXPECT_LT(plik().size(), jak_w_pliku(strona).size());
        EXPECT_EQ(dok->pages_delivered(), 0);
        // The port is free again: the next reception asks for the page anew and
        // writes the file over.
        EXPECT_TRUE(ODCZYTAJ_KOLEKTOR(3, 19200, false));
        EXPECT_EQ(plik(), jak_w_pliku(strona));
    }
}

TEST_F(LaczeKolektora, LundirexMarkerIsErasedOnceItsHolderLetsGo) {
    struct Przypadek {
        const char* nazwa;
        bool znacznik;
        bool trzymany;
        bool puszcza;  // the holder lets go once the notice shows
        bool zostaje;
        bool komunikat;
    };
    const Przypadek przypadki[] = {
        {"no marker", false, false, false, false, false},
        {"a free marker is erased at once", true, false, false, false, false},
        {"a held marker is waited for", true, true, true, false, true},
        {"a marker held throughout stays", true, true, false, true, true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        widziane.clear();
        if (p.znacznik) std::ofstream("OBSLUGA.QL") << "1";
        sys::File trzymany;
        if (p.trzymany) trzymany = std::move(sys::open_file("OBSLUGA.QL", sys::Access::ReadWrite, sys::Share::Exclusive).file);
        zapisuj_ekrany([&](const std::string& ekran) {
            if (p.puszcza && ekran.find("WYŁĄCZANIE PROGRAMU \"LUNDIREX\"") != std::string::npos) trzymany.close();
        });
        KONIEC_LUNDIREXA();
        EXPECT_EQ(fs::exists("OBSLUGA.QL"), p.zostaje);
        EXPECT_EQ(widziano("Proszę czekać..."), p.komunikat);
        trzymany.close();
        fs::remove("OBSLUGA.QL");
    }
}

}  // namespace
}  // namespace torva::stock
