// VESTRAND reading a whole register back: a simulated register holding
// 29,999 goods and 10,000 additional barcodes (the register tools' stand-in
// writing its files at once), a shop of 30,000 goods cards. The time is
// VESTRAND's own from its start to KOMUNIK.QL, run in this process on a
// frozen clock, so that the fixed pauses of the read (after starting a
// tool, after its report, before the end) take no time; the tools run as
// the processes they are.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/decimal.h"
#include "core/run_state.h"
#include "core/text_helpers.h"
#include "devices/goods_record.h"
#include "devices/tool_files.h"
#include "programs/vestrand/vestrand.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "xbase/table.h"

namespace {

using namespace torva;
namespace fs = std::filesystem;

// The shop has one card more than the register. Card 30,000 goes into MA1 but not into KASA1.TOW,
// and the extra barcodes belong to cards 1 to 10,000.
constexpr int kKarty = 30000;
constexpr int kTowary = 29999;
constexpr int kKody = 10000;

struct Sklep {
    fs::path path, old;
    Sklep()
        : path(fs::temp_directory_path() / ("torva_bench_vestrand_" + std::to_string(::getpid()))),
          old(fs::current_path()) {
        // The scratch root becomes the working directory because VESTRAND gets the shop as the
        // relative path S_1/. old is kept so the destructor can return to it.
        fs::create_directories(path / "S_1" / "SIM_KASY");
        fs::create_directories(path / "WINEXE");
        fs::current_path(path);
        sys::freeze_clock(sys::DateTime{sys::Date{2026, 12, 13}, 8, 0, 0, 0});
        // RunState is reset here and again before each read, so no state carries over between
        // runs.
        core::RunState::reset();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        store::create_table(path, *store::find_table(store::Home::Root, "JEDNOSTK"), chain);
        for (const char* t : {"MA{n}", "KODY", "KONFIG"})
            store::create_table(path / "S_1", *store::find_table(store::Home::Shop, t), chain, {1, false, false});
        std::ofstream(path / "ELZAB.FIS", std::ios::binary) << "1:VAT:22:7:0:3:4:ZW:";
        {
            auto k = xbase::Table::open(path / "S_1" / "KONFIG.DBF", {});
            k.table->append_blank();
            k.table->set_text(k.table->field_or_throw("K_1"), "1");
            k.table->close();
        }
        std::ofstream(path / "S_1" / "KONFIG.TXT", std::ios::binary) << "$1\tCOM1:9600:MUX0:1\t5\tKASA 1\t\r\n";
        devices::TWORZ_SERWKONF("S_1/");
        // The cards, and the register's records as the sending writes them.
        devices::KontekstRekordu kx;
        kx.stawki = {"22", "7", "0", "3", "4", "ZW"};
        kx.jednostki.assign(16, "");
        kx.jednostki[0] = "SZT";
        kx.tab_vatu.stawki = {"22", "7", "3", "5"};
        std::string towary;
        {
            auto t = xbase::Table::open(path / "S_1" / "MA1.DBF", {false, false, true});
            for (int i = 1; i <= kKarty; ++i) {
                t.table->append_blank();
                devices::KartaKasy k;
                // KOD is i padded left to five characters, the same form as KODY's KOD_Z below, so
                // each extra barcode names a card of MA1.
                k.kod = core::pad_left(std::to_string(i), 5);
                k.skrot_2 = "TOWAR " + std::to_string(i);
                k.vat = "22";
                k.jak = "S";
                k.jednostka = "SZT";
                // Register codes are 5900000000000 + i (13 digits), which never collide with
                // KODY's 2000000000000 + i.
                k.kod_kasa = std::to_string(5900000000000LL + i);
                k.cena_d = core::Decimal(100 + i % 900, 2);
                t.table->set_text(t.table->field_or_throw("KOD"), k.kod);
                t.table->set_text(t.table->field_or_throw("SKROT_2"), k.skrot_2);
                t.table->set_text(t.table->field_or_throw("VAT"), k.vat);
                t.table->set_text(t.table->field_or_throw("JAK"), k.jak);
                t.table->set_text(t.table->field_or_throw("JEDNOSTKA"), k.jednostka);
                t.table->set_text(t.table->field_or_throw("KOD_KASA"), k.kod_kasa);
                k.cena_d.to_field(*t.table, t.table->field_or_throw("CENA_D"));
                k.cena_d.to_field(*t.table, t.table->field_or_throw("CENA_KASA"));
                // Each record ends in CRLF. Stopping at kTowary leaves the register file one
                // record short of MA1.
                if (i <= kTowary) towary += devices::rekord_towaru(k, kx) + "\r\n";
            }
            t.table->close();
        }
        std::ofstream(path / "S_1" / "SIM_KASY" / "KASA1.TOW", std::ios::binary) << towary;
        std::string kody;
        {
            auto t = xbase::Table::open(path / "S_1" / "KODY.DBF", {false, false, true});
            for (int i = 1; i <= kKody; ++i) {
                std::string kod = std::to_string(2000000000000LL + i);
                t.table->append_blank();
                t.table->set_text(t.table->field_or_throw("KOD_Z"), core::pad_left(std::to_string(i), 5));
                t.table->set_text(t.table->field_or_throw("KOD_K"), kod);
                t.table->set_text(t.table->field_or_throw("W_KASIE"), "*");
                // KASA1.BAR gets one CRLF line per code, holding the card number and the barcode
                // of the KODY row just appended.
                kody += "$" + std::to_string(i) + "\t" + kod + "\r\n";
            }
            t.table->close();
        }
        std::ofstream(path / "S_1" / "SIM_KASY" / "KASA1.BAR", std::ios::binary) << kody;
        // The tools' stand-in beside this benchmark in the build tree.
        fs::path sim = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "sim" / "torva_sim_narzedzia";
        for (const char* n : {"TOWARMAX.EXE", "ODBARKOD.EXE"}) fs::create_symlink(sim, path / "WINEXE" / n);
    }
    ~Sklep() {
        // The working directory is restored before the removal, so the process does not end up
        // inside a deleted directory.
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void BM_VestrandWholeRegister(benchmark::State& state) {
    static Sklep sklep;
    for (auto _ : state) {
        // The previous run's KOMUNIK.QL is removed first, so the check below sees only what this
        // run wrote.
        fs::remove(sklep.path / "S_1" / "KOMUNIK.QL");
        core::RunState::reset();
        vestrand::MAIN({"3", "2", "1", "BENCH", "1", "S_1/"});
        std::ifstream f(sklep.path / "S_1" / "KOMUNIK.QL", std::ios::binary);
        // rfind at position 0 is a prefix test. Any other content, including the empty string a
        // missing file yields, marks the run as an error quoting the report.
        std::string k((std::istreambuf_iterator<char>(f)), {});
        if (k.rfind("Odczyt zako", 0) != 0) state.SkipWithError(("VESTRAND ended with: " + k).c_str());
    }
    state.counters["goods"] = kTowary;
    state.counters["barcodes"] = kKody;
}
BENCHMARK(BM_VestrandWholeRegister)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
