// The day sales details of a busy shop: one day of 20,000 receipt lines on
// five registers, in receipts of five lines, read through the history's
// index as the screen reads it (the table open shared):
//   - the first count of the day;
//   - a later count after another process appended 100 lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/decimal.h"
#include "core/text_helpers.h"
#include "sales/day_details_count.h"
#include "store/creator.h"
#include "store/schema.h"
#include "xbase/table.h"

namespace {

using namespace torva;

// The constructor writes the whole day in 40 appends of 500 lines, cycling through registers 0 to
// 4, so every register gets 8 chunks and 4,000 lines.
constexpr int kLines = 20000;
constexpr int kRegisters = 5;
constexpr int kLinesPerReceipt = 5;
const std::string kDay = "20240315";
// Indexed by the register number 0 to 4 when lines are written, and the same list is given to each
// count so every register written is counted.
const std::vector<char> kRegisterDigits{'1', '2', '3', '4', '5'};

struct Shop {
    std::filesystem::path path;
    std::unique_ptr<xbase::Table> reader, writer;
    // Receipts counted per register across every append call, so the receipt numbers of a register
    // keep rising when the later benchmark appends more lines.
    int receipts[kRegisters] = {};
    // One minute counter shared by all registers; it moves on once per receipt, not once per line.
    int minute = 0;

    // The process id in the directory name keeps two benchmark runs at the same time from sharing
    // one table.
    Shop() : path(std::filesystem::temp_directory_path() / ("torva_bench_day_details_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
        store::create_table(path, *store::find_table(store::Home::Shop, "HISTORIA"), {}, {1, false, false});
        // Writes go through their own handle, so the reader opened afterwards sees later lines the
        // way a second process's appends are seen.
        writer = std::move(xbase::Table::open(path / "HISTORIA.DBF", {}).table);
        // The imports append one register's file after another, in chunks.
        for (int i = 0; i < kLines / 500; ++i) append(500, i % kRegisters);
        // The reader opens only after the first 20,000 lines are committed, and it stays open
        // while later appends go through the writer.
        reader = std::move(xbase::Table::open(path / "HISTORIA.DBF", {}).table);
    }
    ~Shop() {
        // Both handles are closed before the directory is removed, so the table's files are no
        // longer held open.
        reader.reset();
        writer.reset();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
    void append(int lines, int reg) {
        xbase::Table& t = *writer;
        const int f_data = t.field_or_throw("DATA"), f_kasa = t.field_or_throw("KASA"),
                  f_godz = t.field_or_throw("GODZINA"), f_par = t.field_or_throw("PARAGON"),
                  f_poz = t.field_or_throw("POZYCJA"), f_kod = t.field_or_throw("KOD"), f_il = t.field_or_throw("ILOSC"),
                  f_cena = t.field_or_throw("CENA"), f_w = t.field_or_throw("WARTOSC");
        // One file lock covers the whole batch; the lines are committed before the lock is
        // released.
        t.lock_file();
        for (int l = 0; l < lines; ++l) {
            // Every fifth line of a call starts a new receipt; l restarts at 0 in each call, and
            // both 500 and 100 are multiples of 5, so receipts never straddle two calls.
            if (l % kLinesPerReceipt == 0) {
                ++receipts[reg];
                ++minute;
            }
            // Hours wrap within 6 to 21: minute 4000 gives (4000 / 60) % 16 = 2, so hour 8 and
            // minute 40.
            const int hour = 6 + (minute / 60) % 16, min = minute % 60;
            t.append_blank();
            t.set_text(f_data, kDay);
            t.set_text(f_kasa, std::string(1, kRegisterDigits[static_cast<std::size_t>(reg)]));
            // Hour and minute packed as hhmm and padded to 4 with zeros: 8 * 100 + 40 = 840
            // becomes "0840".
            t.set_text(f_godz, core::pad_left(std::to_string(hour * 100 + min), 4, '0'));
            // Receipt numbers wrap at 10,000 so they fit the 4 characters they are padded to.
            t.set_text(f_par, core::pad_left(std::to_string(receipts[reg] % 10000), 4));
            t.set_scaled(f_poz, l % kLinesPerReceipt + 1);
            // l % 3000 gives up to 3,000 distinct codes, and the same codes repeat in every call.
            t.set_text(f_kod, "59" + std::to_string(1000000000 + l % 3000));
            t.set_scaled(f_il, 1000);
            t.set_scaled(f_cena, 199 + l % 700);
            // Value is written equal to the price.
            t.set_scaled(f_w, 199 + l % 700);
        }
        t.commit();
        t.unlock_all();
    }
};

Shop& shop() {
    // Function-local static: the shop is built once on first use and shared by both benchmarks, so
    // lines appended by the second one stay in the table.
    static Shop s;
    return s;
}

void BM_FirstCount(benchmark::State& state) {
    Shop& s = shop();
    for (auto _ : state) {
        // A new count object in every iteration makes each iteration a first count of the day.
        sales::LiczenieDnia d(kDay, kRegisterDigits);
        d.licz(*s.reader);
        // Reading one result of the count keeps the call from being optimised away.
        benchmark::DoNotOptimize(d.godziny(sales::kSlotSklepu)[24].paragony);
    }
}
BENCHMARK(BM_FirstCount)->Unit(benchmark::kMillisecond);

void BM_CountAfter100NewLines(benchmark::State& state) {
    Shop& s = shop();
    // The first count runs outside the timed loop, so each timed licz on the same object follows
    // only the latest appended lines.
    sales::LiczenieDnia d(kDay, kRegisterDigits);
    d.licz(*s.reader);
    int reg = 0;
    for (auto _ : state) {
        // The append is left out of the measured time; only the count after it is timed.
        state.PauseTiming();
        s.append(100, reg);
        // The 100-line appends rotate through the five registers.
        reg = (reg + 1) % kRegisters;
        state.ResumeTiming();
        d.licz(*s.reader);
        benchmark::DoNotOptimize(d.godziny(sales::kSlotSklepu)[24].paragony);
    }
}
// A fixed 50 iterations limits the growth to 5,000 appended lines.
BENCHMARK(BM_CountAfter100NewLines)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
