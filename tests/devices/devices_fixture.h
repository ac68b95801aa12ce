// A shop tree for one device-link test: a temp root made current, a fresh
// run state with shop 1 current (S_1/), this station TEST1, a headless
// console, and the register tools' stand-in installed in WINEXE/.
#pragma once

#include "console/headless.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace torva::devices::testing {

// Each test gets its own mkdtemp directory as the current path. TearDown restores the old path and
// deletes the directory, so relative paths like "S_1/" in tests always point into it.
class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "torva_devices_XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, hence tmpl.data(). On failure the ASSERT returns
        // from SetUp before the directory is used.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        std::filesystem::current_path(dir_);
        ::unsetenv("TORVA_SIM_NARZEDZIA");
        ::unsetenv("TORVA_CZAS_NARZEDZI");
        // The run state and screen kit are reset so settings from the previous test do not carry
        // over.
        core::RunState::reset();
        core::reset_screen_kit();
        session_ = std::make_unique<console::HeadlessSession>();
        // Each present appends the whole screen dump, so pokazane() returns every frame since the
        // last call, including messages that were later cleared.
        session_->backend().on_present([this](const console::Screen&) { pokazane_ += session_->dump(); });
        auto& r = core::rs();
        // STACJA carries the underscore and XSTACJA does not; the driver file TEST1.MOD and the
        // KONF_MOD STACJA value both use the form without it.
        r.STACJA = "_TEST1";
        r.XSTACJA = "TEST1";
        r.SCIEZKA = "S_1/";
        r.NRMAG = 1;
        // ODCZYTY must already exist for the KASA.n marker files that tests check.
        std::filesystem::create_directories(dir_ / "S_1" / "BLEDY");
        std::filesystem::create_directories(dir_ / "S_1" / "ODCZYTY");
    }
    void TearDown() override {
        // Open tables are closed before the directory is removed, and the session is dropped
        // before the run state is reset.
        core::obszary().close_all();
        session_.reset();
        core::RunState::reset();
        std::filesystem::current_path(old_);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(dir_, ec);
    }

    // This station's modem record in KONF_MOD.DBF; `com` blank = no modem.
    void modem(const char* com, const char* predkosc = "", const char* wybieranie = "") {
        // A single record for TEST1; GLOSNOSC is always left blank.
        auto t = xbase::Table::create(dir_ / "KONF_MOD.DBF", {{"STACJA", 'C', 8, 0},
                                                              {"COM", 'C', 1, 0},
                                                              {"PREDKOSC", 'C', 5, 0},
                                                              {"WYBIERANIE", 'C', 1, 0},
                                                              {"GLOSNOSC", 'C', 1, 0}});
        t.table->append_blank();
        t.table->set_text(0, "TEST1");
        t.table->set_text(1, com);
        t.table->set_text(2, predkosc);
        t.table->set_text(3, wybieranie);
        t.table->close();
    }

    // The stand-in under each tool name given, in WINEXE/.
    void narzedzia(std::initializer_list<const char*> nazwy) {
        std::filesystem::create_directories(dir_ / "WINEXE");
        for (const char* n : nazwy) std::filesystem::create_symlink(TORVA_SIM_NARZEDZIA, dir_ / "WINEXE" / n);
    }
    static void pisz(const std::filesystem::path& p, std::string_view s) {
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        // Binary mode with truncation, so CRLF line ends are written exactly and old content is
        // replaced.
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(s.data(), static_cast<std::streamsize>(s.size()));
    }
    static std::string czytaj(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Only the permission bits are returned. If stat fails, the zeroed struct gives 0.
    static unsigned tryb(const std::filesystem::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }
    // Everything the console showed since the last call (UTF-8 dumps).
    std::string pokazane() {
        std::string s;
        s.swap(pokazane_);
        return s;
    }

    std::filesystem::path dir_, old_;
    std::unique_ptr<console::HeadlessSession> session_;
    std::string pokazane_;
};

}  // namespace torva::devices::testing
