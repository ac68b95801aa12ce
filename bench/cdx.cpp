// Tag-level speed of the compound index: bulk build, random seeks, random
// inserts with the file open exclusively, and the same in shared use.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "xbase/cdx_file.h"
#include "xbase/cdx_tag_build.h"
#include "xbase/index_key.h"

namespace {

using namespace torva::xbase;

// A file in the run's scratch directory, which is removed at exit.
std::string scratch(const char* name) {
    // Built on the first call and destroyed at exit, so the directory is made once per process and
    // removed with all it holds; the process id in its name keeps runs started side by side apart.
    static struct Dir {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("torva_bench_cdx_" + std::to_string(getpid()));
        Dir() { std::filesystem::create_directories(path); }
        ~Dir() {
            // The error_code overload keeps a failed removal from throwing while statics are
            // destroyed at exit.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } dir;
    // Only the directory exists; the same name always gives the same path, so each iteration that
    // creates the file writes over the one before.
    return (dir.path / name).string();
}

// Keys that look like goods codes and names: 20 bytes, random order.
std::vector<std::string> make_keys(std::size_t n, std::uint32_t seed) {
    // A fixed seed gives the same keys on every run; both bulk builds use seed 1 and so sort the
    // same million keys.
    std::mt19937 rng(seed);
    std::vector<std::string> keys(n);
    for (auto& k : keys) {
        std::string s = "TOWAR " + std::to_string(rng() % 100000000) + " " + std::to_string(rng() % 1000);
        // Encoded to 20 bytes, the key length the tags below declare; a text such as TOWAR
        // 12345678 42 is 17 characters before encoding.
        k = encode_char_key(s, 20);
    }
    return keys;
}

long peak_rss_kb() {
    rusage u{};
    // ru_maxrss is the process's peak so far, in kilobytes on Linux, so it also counts the key
    // vectors and any benchmark run earlier.
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_BulkBuild(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const auto keys = make_keys(n, 1);
    const std::string path = scratch("build.cdx");
    for (auto _ : state) {
        CdxOpenOptions o;
        o.exclusive = true;
        auto f = CdxFile::create(path, o);
        CdxTag& t = f->add_tag({"K", "K", "", KeyType::Character, 20, false, false});
        CdxTagBuilder b(t);
        // Record numbers start at 1: key i goes with record i + 1.
        for (std::size_t i = 0; i < n; ++i) b.add(keys[i], static_cast<std::uint32_t>(i + 1));
        // finish comes before close and inside the loop, so writing the tag is timed together with
        // the adds.
        b.finish();
        f->close();
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1024.0;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_BulkBuild)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BulkBuildOnDisk(benchmark::State& state) {
    const std::size_t n = 1000000;
    const auto keys = make_keys(n, 1);
    const std::string path = scratch("build_disk.cdx");
    for (auto _ : state) {
        CdxOpenOptions o;
        o.exclusive = true;
        auto f = CdxFile::create(path, o);
        CdxTag& t = f->add_tag({"K", "K", "", KeyType::Character, 20, false, false});
        CdxBuildOptions bo;
        // 4 << 20 is 4,194,304 bytes, while the million 20-byte keys alone take 20,000,000.
        bo.memory_limit = 4 << 20;  // forces sorted runs in temporary files
        CdxTagBuilder b(t, bo);
        for (std::size_t i = 0; i < n; ++i) b.add(keys[i], static_cast<std::uint32_t>(i + 1));
        b.finish();
        f->close();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_BulkBuildOnDisk)->Unit(benchmark::kMillisecond);

void BM_RandomSeek(benchmark::State& state) {
    const bool exclusive = state.range(0) != 0;
    const std::size_t n = 1000000;
    const auto keys = make_keys(n, 2);
    const std::string path = scratch(exclusive ? "seek_x.cdx" : "seek_s.cdx");
    {
        // The file is built exclusively whatever the argument, and this scope ends before the file
        // is opened again below.
        CdxOpenOptions o;
        o.exclusive = true;
        auto f = CdxFile::create(path, o);
        CdxTagBuilder b(f->add_tag({"K", "K", "", KeyType::Character, 20, false, false}));
        for (std::size_t i = 0; i < n; ++i) b.add(keys[i], static_cast<std::uint32_t>(i + 1));
        b.finish();
    }
    CdxOpenOptions o;
    // Argument 1 opens the built file exclusively, 0 shared; only the seeks are timed.
    o.exclusive = exclusive;
    auto f = CdxFile::open(path, o);
    CdxCursor c(f->tag("K"));
    // rng() % n picks an index into keys, so every sought key is one that was added to the tag.
    std::mt19937 rng(3);
    std::size_t found = 0;
    for (auto _ : state) found += c.seek(keys[rng() % n]);
    // Summing the seek results and passing the sum on keeps the seeks from being dropped as
    // unused.
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomSeek)->Arg(1)->Arg(0)->ArgName("exclusive");

void BM_RandomInsertExclusive(benchmark::State& state) {
    // The shared variant inserts ten times fewer keys; items processed per second compare the two.
    const std::size_t n = 200000;
    const auto keys = make_keys(n, 4);
    const std::string path = scratch("insert.cdx");
    for (auto _ : state) {
        CdxOpenOptions o;
        o.exclusive = true;
        auto f = CdxFile::create(path, o);
        CdxTag& t = f->add_tag({"K", "K", "", KeyType::Character, 20, false, false});
        for (std::size_t i = 0; i < n; ++i) t.insert(keys[i], static_cast<std::uint32_t>(i + 1));
        f->close();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_RandomInsertExclusive)->Unit(benchmark::kMillisecond);

void BM_RandomInsertShared(benchmark::State& state) {
    const std::size_t n = 20000;
    const auto keys = make_keys(n, 5);
    const std::string path = scratch("insert_s.cdx");
    for (auto _ : state) {
        // No options are given, so the default CdxOpenOptions apply instead of exclusive use.
        auto f = CdxFile::create(path);
        CdxTag& t = f->add_tag({"K", "K", "", KeyType::Character, 20, false, false});
        for (std::size_t i = 0; i < n; ++i) t.insert(keys[i], static_cast<std::uint32_t>(i + 1));
        f->close();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_RandomInsertShared)->Unit(benchmark::kMillisecond);

}  // namespace
