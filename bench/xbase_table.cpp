// The table engine at the scale of the chain's largest tables: 1,000,000
// records of {CODE C20 unique in scrambled order, NAME C30, QTY N12.2, DT D,
// FLAG L} with the tags CODE, NAME and DTOS(DT)+STR(QTY,12,2).
//
// Each benchmark runs its operation once over the whole table and reports
// the time per operation (us_per_op); the build also reports its seconds and
// the peak memory of the process that did it (peak_MB). TORVA_BENCH_RECORDS sets the number of
// records (default 1,000,000); shared appends take a tenth of it.
//
// The programs' table layer is measured: every open and write lock looks
// for dead units of work in the table's folder (core/unit_of_work.h), as
// in every program of the system.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "core/unit_of_work.h"
#include "xbase/expr_value.h"
#include "xbase/field_codec.h"
#include "xbase/table.h"

namespace {

using namespace torva::xbase;
using Clock = std::chrono::steady_clock;

std::uint32_t records() {
    const char* e = std::getenv("TORVA_BENCH_RECORDS");
    return e ? std::uint32_t(std::strtoul(e, nullptr, 10)) : 1000000u;
}

// The scratch directory, made on first use and removed at exit. One static
// object owns both, so the path is still alive when the removal runs.
struct Scratch {
    std::filesystem::path path;
    Scratch() : path(std::filesystem::temp_directory_path() / ("torva_bench_table_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& dir() {
    static Scratch s;
    return s.path;
}

const std::vector<FieldSpec> kFields = {
    {"CODE", 'C', 20, 0}, {"NAME", 'C', 30, 0}, {"QTY", 'N', 12, 2}, {"DT", 'D', 8, 0}, {"FLAG", 'L', 1, 0}};

// A bijection of 32-bit numbers: unique codes in scrambled order.
std::uint32_t scramble(std::uint32_t i) { return i * 2654435761u ^ 0x5bd1e995u; }

std::string code_of(std::uint32_t i) {
    char b[32];
    std::snprintf(b, sizeof b, "K%019u", scramble(i));
    return b;
}

void fill(Table& t, std::uint32_t i) {
    std::uint32_t s = scramble(i);
    t.set_text(0, code_of(i));
    char name[40];
    std::snprintf(name, sizeof name, "NAME %06u %u", s % 1000000, i);
    t.set_text(1, name);
    t.set_scaled(2, std::int64_t(s % 100000000));
    t.set_date(3, date_from_ymd(2020, 1, 1) + std::int32_t(s % 2000));
    t.set_logical(4, s & 1);
}

void add_tags(Table& t) {
    t.create_tag("CODE", "CODE");
    t.create_tag("NAME", "NAME");
    t.create_tag("DTQTY", "DTOS(DT)+STR(QTY,12,2)");
    t.set_order(0);
}

void report(benchmark::State& state, double seconds, std::uint64_t ops) {
    state.SetIterationTime(seconds);
    state.counters["ops"] = double(ops);
    state.counters["us_per_op"] = seconds * 1e6 / double(ops);
}

// The table of 1,000,000 records that the later benchmarks read; made by
// the exclusive append benchmark, or here when that one was filtered out.
const std::filesystem::path& base_table() {
    static std::filesystem::path p = dir() / "BASE.DBF";
    return p;
}

double append_all(const std::filesystem::path& p, std::uint32_t n) {
    {
        auto t = Table::create(p, kFields).table;
        add_tags(*t);
    }
    auto t = Table::open(p, {.shared = false, .open_index = true}).table;
    auto start = Clock::now();
    for (std::uint32_t i = 0; i < n; ++i) {
        t->append_blank();
        fill(*t, i);
    }
    t->close();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void ensure_base() {
    if (!std::filesystem::exists(base_table())) append_all(base_table(), records());
}

void BM_AppendExclusive3Tags(benchmark::State& state) {
    for (auto _ : state) {
        std::filesystem::remove(base_table());
        std::filesystem::remove(std::filesystem::path(base_table()).replace_extension(".CDX"));
        report(state, append_all(base_table(), records()), records());
    }
}

void BM_AppendShared3TagsLockPerRecord(benchmark::State& state) {
    for (auto _ : state) {
        auto p = dir() / "SHARED.DBF";
        {
            auto t = Table::create(p, kFields).table;
            add_tags(*t);
        }
        auto t = Table::open(p, {.shared = true, .open_index = true}).table;
        std::uint32_t n = records() / 10;
        auto start = Clock::now();
        for (std::uint32_t i = 0; i < n; ++i) {
            if (t->append_blank() != LockStatus::Ok) state.SkipWithError("append lock refused");
            fill(*t, i);
            t->unlock_all();
        }
        double s = std::chrono::duration<double>(Clock::now() - start).count();
        t->close();
        report(state, s, n);
        std::filesystem::remove(p);
    }
}

// The build of the 20-character CODE tag, run in a fresh process (this
// program started again with --build-child) so that its peak memory is the
// build's own and not what the appends before it left behind. The child
// prints the seconds the build took.
int build_child(const char* table) {
    double s = -1;
    try {
        auto t = Table::open(table, {.shared = false, .open_index = true}).table;
        auto start = Clock::now();
        t->create_tag("CODE2", "CODE");
        s = std::chrono::duration<double>(Clock::now() - start).count();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "build: %s\n", e.what());
        return 1;
    }
    // The high-water mark of this process's own memory (exec started it afresh).
    double peak_kb = -1;
    std::FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) peak_kb = std::strtod(line + 6, nullptr);
    if (f) std::fclose(f);
    std::printf("%.9f %.0f\n", s, peak_kb);
    return 0;
}

void BM_BuildCodeTag(benchmark::State& state) {
    ensure_base();
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) state.SkipWithError("pipe");
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl("/proc/self/exe", "bench_xbase_table", "--build-child", base_table().c_str(), (char*)nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        char out[64] = {};
        ssize_t got = ::read(fds[0], out, sizeof out - 1);
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        char* rest = out;
        double s = got > 0 ? std::strtod(out, &rest) : -1;
        double peak_kb = got > 0 ? std::strtod(rest, nullptr) : -1;
        if (s <= 0 || peak_kb <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("build failed");
            break;
        }
        report(state, s, records());
        state.counters["seconds"] = s;
        state.counters["peak_MB"] = peak_kb / 1024.0;
    }
}

void seek_all(benchmark::State& state, bool shared) {
    ensure_base();
    for (auto _ : state) {
        auto t = Table::open(base_table(), {.shared = shared, .open_index = true}).table;
        t->set_order("CODE");
        std::mt19937 rng(42);
        std::uint32_t n = records();
        std::vector<std::string> keys(n);
        for (auto& k : keys) k = code_of(rng() % n);
        std::uint32_t hits = 0;
        auto start = Clock::now();
        for (const auto& k : keys) hits += t->seek(k);
        double s = std::chrono::duration<double>(Clock::now() - start).count();
        if (hits != n) state.SkipWithError("a seek missed");
        report(state, s, n);
    }
}

void BM_SeekExclusive(benchmark::State& state) { seek_all(state, false); }
void BM_SeekShared(benchmark::State& state) { seek_all(state, true); }

void BM_UpdateEveryRecordChangingAKey(benchmark::State& state) {
    ensure_base();
    for (auto _ : state) {
        auto t = Table::open(base_table(), {.shared = false, .open_index = true}).table;
        std::uint32_t n = t->record_count();
        auto start = Clock::now();
        for (std::uint32_t i = 1; i <= n; ++i) {
            t->go(i);
            t->set_scaled(2, t->scaled(2) + 1);
        }
        t->close();
        report(state, std::chrono::duration<double>(Clock::now() - start).count(), n);
    }
}

// The same in shared use, one record lock per record: every write takes
// the index lock and commits its pages for itself.
void BM_UpdateSharedLockPerRecordChangingAKey(benchmark::State& state) {
    ensure_base();
    for (auto _ : state) {
        auto t = Table::open(base_table(), {.shared = true, .open_index = true}).table;
        std::uint32_t n = t->record_count();
        auto start = Clock::now();
        for (std::uint32_t i = 1; i <= n; ++i) {
            t->go(i);
            if (t->lock_record() != LockStatus::Ok) state.SkipWithError("record lock refused");
            t->set_scaled(2, t->scaled(2) + 1);
            t->unlock_all();
        }
        double s = std::chrono::duration<double>(Clock::now() - start).count();
        t->close();
        report(state, s, n);
    }
}

// Another process's unit of work living in the table's folder while the
// reads run: it covers a table of its own there and ends when this goes.
class LivingUnit {
public:
    LivingUnit() {
        if (::pipe(ready_) != 0 || ::pipe(go_) != 0) return;
        pid_ = ::fork();
        if (pid_ != 0) {
            char c = 0;
            ok_ = pid_ > 0 && ::read(ready_[0], &c, 1) == 1;
            return;
        }
        // The unit's tables are the tree's: its root is the working directory.
        if (::chdir(dir().c_str()) != 0) ::_exit(1);
        const std::filesystem::path p = "OTHER.DBF";
        Table::create(p, kFields).table->close();
        auto t = Table::open(p, {.shared = true, .open_index = false}).table;
        if (t->lock_file() != LockStatus::Ok) ::_exit(1);
        auto j = torva::core::Jednostka::zacznij(".", "BENCH");
        j->obejmij(*t);
        (void)!::write(ready_[1], "R", 1);
        char c;
        (void)!::read(go_[0], &c, 1);
        j->zakoncz();
        ::_exit(0);
    }
    ~LivingUnit() {
        if (pid_ <= 0) return;
        (void)!::write(go_[1], "G", 1);
        ::waitpid(pid_, nullptr, 0);
    }
    bool ok() const { return ok_; }

private:
    int ready_[2]{-1, -1}, go_[2]{-1, -1};
    pid_t pid_ = -1;
    bool ok_ = false;
};

void read_all(benchmark::State& state, const char* order, bool shared = false, bool beside_a_unit = false) {
    ensure_base();
    std::optional<LivingUnit> unit;
    if (beside_a_unit && !unit.emplace().ok()) state.SkipWithError("no unit");
    for (auto _ : state) {
        auto t = Table::open(base_table(), {.shared = shared, .open_index = true}).table;
        if (*order) t->set_order(order);
        std::uint64_t n = 0, sum = 0;
        auto start = Clock::now();
        for (t->go_top(); !t->eof(); t->skip()) {
            sum += std::uint8_t(t->raw(1)[5]);
            ++n;
        }
        double s = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(sum);
        if (n != records()) state.SkipWithError("wrong number of records");
        report(state, s, n);
    }
}

void BM_ReadNaturalOrder(benchmark::State& state) { read_all(state, ""); }
void BM_ReadNameOrder(benchmark::State& state) { read_all(state, "NAME"); }
// The same walks in shared use, as the stations read.
void BM_ReadNaturalOrderShared(benchmark::State& state) { read_all(state, "", true); }
void BM_ReadNameOrderShared(benchmark::State& state) { read_all(state, "NAME", true); }
// The same while another process's unit of work lives in the folder: the
// first look finds its journal held and asks to hear of its end; the later
// ones read the folder's counter as beside no unit.
void BM_ReadNameOrderSharedBesideALivingUnit(benchmark::State& state) { read_all(state, "NAME", true, true); }

}  // namespace

BENCHMARK(BM_AppendExclusive3Tags)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AppendShared3TagsLockPerRecord)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BuildCodeTag)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SeekExclusive)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SeekShared)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_UpdateEveryRecordChangingAKey)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_UpdateSharedLockPerRecordChangingAKey)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReadNaturalOrder)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReadNameOrder)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReadNaturalOrderShared)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReadNameOrderShared)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ReadNameOrderSharedBesideALivingUnit)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--build-child") return build_child(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!torva::core::straz_jednostek_ustawiona()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
