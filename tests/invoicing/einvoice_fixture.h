// The e-invoice tests' ground: a private working directory with e-invoices
// switched on, an invoice's input, and the checks of a written document that
// the schema cannot make (totals per rate, packaging, line numbers, NIP).
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"
#include "invoicing/einvoice_writer.h"
#include "tests/purchasing/fa2_document.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace torva::invoicing::testing {

using namespace text::literals;

inline std::string czytaj(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline core::Decimal kw(const std::string& s) { return *core::Decimal::parse(s); }

// A working directory of its own, e-invoices on, the clock of Warsaw.
class EfakturyTest : public ::testing::Test {
protected:
    void SetUp() override {
        char wzor[] = "/tmp/torva-einv-XXXXXX";
        ASSERT_TRUE(::mkdtemp(wzor));
        dir_ = wzor;
        stary_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        core::RunState::reset();
        ::setenv("TZ", "Europe/Warsaw", 1);
        ::tzset();
        ::unsetenv("TORVA_KSEF_ZWOLNIENIE");
        std::ofstream("KSEF_UST.DBF");
    }
    void TearDown() override {
        std::filesystem::current_path(stary_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        ::unsetenv("TORVA_KSEF_ZWOLNIENIE");
    }

    // A VAT invoice of two lines at 23 % and 8 %, paid by transfer in 14 days.
    static WejscieEfaktury faktura() {
        WejscieEfaktury w;
        w.firma.nazwa = std::string("Sklep Żabka & Syn <Spółka>"_mz);
        w.firma.adres = std::string("ul. Polna 1, 90-001 Łódź"_mz);
        w.firma.numer = "526-025-02-74";
        w.firma.email = "biuro@example.pl";
        w.firma.etel = "42 123 45 67";
        w.odbiorca.nazwa = std::string("Hurtownia Gęś"_mz);
        w.odbiorca.adres = std::string("ul. Długa 5, 00-950 Warszawa"_mz);
        w.odbiorca.numer = "774-000-14-54";
        w.odbiorca.ekod_p = "00-950";
        w.odbiorca.emiejsce = "Warszawa";
        w.odbiorca.enr_domu = "5";
        w.naglowek.czy_v = 'V';
        w.naglowek.numer = "AB/123";
        w.naglowek.data = {2024, 7, 15};
        w.naglowek.netto = {kw("100.00"), kw("50.00"), kw("0.00"), kw("0.00")};
        w.naglowek.vat = {kw("23.00"), kw("4.00"), kw("0.00"), kw("0.00")};
        w.naglowek.razem = kw("177.00");
        w.stawki = {"23", "8", "5", "4"};
        w.miasto = std::string("Łódź"_mz);
        w.dane.pozycje = {
            {std::string("Mąka pszenna"_mz), "10.61.21.0", "kg", kw("2.000"), 'D', kw("61.50"), kw("123.00"), "23"},
            {"Chleb", "", "szt", kw("3.000"), 'D', kw("18.00"), kw("54.00"), "8"},
        };
        w.dane.platnosc.sposob = "PRZELEW";
        w.dane.platnosc.data = {2024, 7, 29};
        w.dane.platnosc.paragony = {{"12", {2024, 7, 15}}, {"13", {2024, 7, 15}}};
        return w;
    }

    std::filesystem::path dir_, stary_;
};

// The text of the first element of that name, or "" (and a flag) when none.
inline std::vector<std::string> elementy(const std::string& xml, const std::string& nazwa) {
    std::vector<std::string> out;
    const std::regex r("<" + nazwa + "(?: [^>]*)?>([^<]*)</" + nazwa + ">");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), r); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

inline bool nip_poprawny(const std::string& nip) {
    if (nip.size() != 10) return false;
    const int wagi[] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    int s = 0;
    for (int i = 0; i < 9; ++i) s += wagi[i] * (nip[static_cast<std::size_t>(i)] - '0');
    return s % 11 == nip[9] - '0';
}

// What the schema cannot check: per rate the lines' gross values agree with
// P_13_x + P_14_x (a line of the state before a correction counts negative),
// packaging lines (no P_12) stay out of them; the totals and the packaging
// give P_15; each P_12 has its total; line numbers are unique; the NIPs
// carry their check digit.
inline void sprawdz_sumy(const std::string& xml) {
    std::map<std::string, std::int64_t> linie;  // total name -> grosze
    std::set<std::string> netto_linii;           // totals whose lines are net values
    std::int64_t opakowania = 0;
    std::set<std::string> numery;
    const std::regex wiersz("<FaWiersz>([\\s\\S]*?)</FaWiersz>");
    std::string zero = "P_13_6_1";
    for (const char* z : {"P_13_6_1", "P_13_6_2", "P_13_6_3", "P_13_10"})
        if (!elementy(xml, z).empty()) zero = z;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), wiersz); it != std::sregex_iterator(); ++it) {
        const std::string w = (*it)[1];
        const auto nr = elementy(w, "NrWierszaFa");
        ASSERT_EQ(nr.size(), 1u);
        EXPECT_TRUE(numery.insert(nr[0]).second) << "line number twice: " << nr[0];
        auto wartosc = elementy(w, "P_11A");
        const bool netto = wartosc.empty();
        if (netto) wartosc = elementy(w, "P_11");
        ASSERT_EQ(wartosc.size(), 1u);
        std::int64_t g = kw(wartosc[0]).in(2);
        if (!elementy(w, "StanPrzed").empty()) g = -g;
        const auto p12 = elementy(w, "P_12");
        if (p12.empty()) {
            opakowania += g;
            continue;
        }
        const std::string s = p12[0];
        std::string suma = s == "23" || s == "22" ? "1" : s == "8" || s == "7" ? "2" : s == "5" ? "3" : s == "4" ? "4" : "";
        std::string pole = !suma.empty() ? "P_13_" + suma : s == "0" ? zero : s == "zw" ? "P_13_7" : "";
        if (pole.empty()) {
            ADD_FAILURE() << "a rate without a total: " << s;
            continue;
        }
        linie[pole] += g;
        if (netto) netto_linii.insert(pole);
    }
    std::int64_t razem = opakowania;
    for (const char* p : {"P_13_1", "P_13_2", "P_13_3", "P_13_4", "P_13_6_1", "P_13_6_2", "P_13_6_3", "P_13_7", "P_13_10"}) {
        const auto netto = elementy(xml, p);
        const std::string nazwa(p);
        const std::int64_t n = netto.empty() ? 0 : kw(netto[0]).in(2);
        std::int64_t total = n;
        if (nazwa.size() == 6) {
            const auto vat = elementy(xml, "P_14_" + nazwa.substr(5));
            if (!vat.empty()) total += kw(vat[0]).in(2);
        }
        EXPECT_EQ(linie[nazwa], netto_linii.count(nazwa) ? n : total) << "lines and the total of " << nazwa << " differ";
        razem += total;
    }
    const auto p15 = elementy(xml, "P_15");
    ASSERT_EQ(p15.size(), 1u);
    EXPECT_EQ(kw(p15[0]).in(2), razem) << "P_15 is not the sum of the totals and the packaging";
    for (const auto& nip : elementy(xml, "NIP")) EXPECT_TRUE(nip_poprawny(nip)) << "NIP check digit: " << nip;
}

}  // namespace torva::invoicing::testing
