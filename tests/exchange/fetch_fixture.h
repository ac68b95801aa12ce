// Shop 1's package fetched through main item 14 of ZIREZU, in a child
// process: the request over the network link answered by the shop program's
// stand-in (a started program working on SKLEP/), the package unpacked by the
// stand-in unpacker, checked and merged. The child can be killed at a fault
// point; the shop's KONFIG has registers 1 to 5 (register 1 set) and this
// station's link "SIEC".
#pragma once

#include "tests/exchange/exchange_fixture.h"
#include "tests/test_paths.h"
#include "tests/waits.h"

#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/menus.h"
#include "sys/fault.h"
#include "sys/process.h"

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace torva::exchange::testing {

inline std::string g_punkt_przyjecia;
inline int g_ktory_przyjecia = 0;

inline void zabij_przyjecie(std::string_view punkt, const std::filesystem::path&) {
    if (punkt == g_punkt_przyjecia && --g_ktory_przyjecia == 0) ::kill(::getpid(), SIGKILL);
}

class PobranieTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        ::setenv("TORVA_SORVIK_B", torva_test_built("sim/torva_sim_sorvik_b"), 1);
        ::setenv("TORVA_SORVIK_A", torva_test_built("sim/torva_sim_sorvik_b"), 1);
        {
            auto l = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"STACJA", 'C', 8, 0}});
            l.table->append_blank();
            l.table->set_text(0, "1");
            l.table->close();
        }
        fs::remove(dir_ / "S_1" / "KONFIG.DBF");
        std::vector<xbase::FieldSpec> pola;
        for (int i = 1; i <= 5; ++i) pola.push_back({"K_" + std::to_string(i), 'C', 1, 0});
        pola.push_back({"TEST1", 'C', 20, 0});
        auto k = xbase::Table::create(dir_ / "S_1" / "KONFIG.DBF", pola);
        k.table->append_blank();
        k.table->set_text(0, "1");
        k.table->set_text(5, "SIEC");
        k.table->close();
        auto t = xbase::Table::create(dir_ / "S_1" / "LOKALIZ.DBF", {{"STACJA", 'C', 8, 0}, {"LOKAL", 'C', 40, 0}});
        t.table->append_blank();
        t.table->set_text(0, "TEST1");
        t.table->set_text(1, "SKLEP");
        t.table->close();
        stan_zirezu();
    }
    void TearDown() override {
        for (const char* v : {"TORVA_SORVIK_A", "TORVA_SORVIK_B"}) ::unsetenv(v);
        ExchangeTest::TearDown();
    }
    static void stan_zirezu() {
        stan_przebiegu();
        auto& r = core::rs();
        r.MOZLIWOSCI = "L";
        r.LISTA_SKLEPOW = {{1, "SKLEP JEDEN", true, "SKL01", true, "", false}};
        core::zbuduj_tab_s();
        core::ZMIENNE(1);
        r.NR_SKLEPU = 1;
        zirezu::zarejestruj_akcje_programu();
    }
    std::unique_ptr<sys::ChildProgram> sklep_programu() {
        return std::make_unique<sys::ChildProgram>(
            std::vector<std::string>{torva_test_built("sim/torva_sim_sklep"), sklep().string(), "1", "--limit", "20"});
    }
    // Main item 14 for shop 1, " Bieżące dane   "; the wait for the shop
    // looks, between its keys, until the shop has taken the request.
    void pozycja_14() {
        session_->script().parse("{Enter}{Enter}");
        const fs::path start = sklep() / "TORVA" / "START.QL";
        session_->script().then([start] { torva::testing::eventually([&] { return !fs::exists(start); }); });
        zirezu::wykonaj(zirezu::menu_glowne(), 14);
        core::obszary().close_all();
    }
    // A fetch with the shop program answering; killed at the `ktory`-th
    // pass of `punkt` when one is given. The result: the child's exit
    // status, or minus the signal that ended it. The last screen the child
    // showed with the text `ekran_z` (UTF-8) on it comes back in `ekran`.
    int pobierz(const char* punkt = nullptr, int ktory = 0, const std::string& ekran_z = {},
                std::string* ekran = nullptr) {
        auto s = sklep_programu();
        core::obszary().close_all();
        const fs::path zapis = dir_ / "EKRAN.TXT";
        std::error_code ec;
        fs::remove(zapis, ec);
        const pid_t pid = ::fork();
        if (pid == 0) {
            g_punkt_przyjecia = punkt ? punkt : "";
            g_ktory_przyjecia = ktory;
            if (punkt) sys::set_fault_hook(&zabij_przyjecie);
            if (!ekran_z.empty())
                session_->backend().on_present([&](const console::Screen&) {
                    const std::string e = session_->dump();
                    if (e.find(ekran_z) != std::string::npos) std::ofstream(zapis, std::ios::binary) << e;
                });
            int w = 0;
            try {
                pozycja_14();
            } catch (...) {
                w = 3;
            }
            ::_exit(w);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        s->stop();
        s->wait();
        if (ekran) *ekran = czytaj(zapis);
        return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    }
    bool blad_ql() const { return fs::exists(dir_ / "S_1" / "BLAD.QL"); }
};

}  // namespace torva::exchange::testing
