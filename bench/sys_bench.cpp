// Costs of the operating-system layer on the paths every table open and every
// record lock takes: name resolution (exact and case-folded, in directories of
// various sizes, and relative to the tree's root as the programs name their
// tables), share-mode opens, the writers' opens in the tree and byte-range
// lock round trips.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sys/files.h"
#include "sys/range_lock.h"
#include "sys/share.h"

namespace {

namespace fs = std::filesystem;
using namespace torva::sys;

// A directory of `n` upper-case 8.3 names, removed at the end.
struct Tree {
    fs::path dir;
    explicit Tree(int n) {
        std::string pattern = (fs::temp_directory_path() / "torva-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        for (int i = 0; i < n; ++i) std::ofstream(dir / ("T" + std::to_string(1000000 + i) + ".DBF")) << "x";
    }
    ~Tree() { fs::remove_all(dir); }
};

void ResolveExactName(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    const fs::path p = tree.dir / "T1000000.DBF";
    for (auto _ : state) benchmark::DoNotOptimize(resolve_path(p));
}
BENCHMARK(ResolveExactName)->Arg(10)->Arg(2000);

void ResolveOtherCase(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    const fs::path p = tree.dir / "t1000000.dbf";
    for (auto _ : state) benchmark::DoNotOptimize(resolve_path(p));
}
BENCHMARK(ResolveOtherCase)->Arg(10)->Arg(2000);

void OpenSharedAndClose(benchmark::State& state) {
    Tree tree(10);
    const fs::path p = tree.dir / "T1000001.DBF";
    for (auto _ : state) {
        OpenResult r = open_file(p, Access::ReadWrite, Share::Shared);
        benchmark::DoNotOptimize(r.file.fd());
    }
}
BENCHMARK(OpenSharedAndClose);

// A table as the programs name it: relative to the working directory, the
// tree's root, a folder deep; resolved, and opened shared and closed.
struct InTheTree : Tree {
    fs::path old = fs::current_path();
    InTheTree() : Tree(10) {
        fs::create_directories(dir / "S_1");
        for (int i = 0; i < 200; ++i) std::ofstream(dir / "S_1" / ("T" + std::to_string(1000000 + i) + ".DBF")) << "x";
        fs::current_path(dir);
    }
    ~InTheTree() { fs::current_path(old); }
};

void ResolveInTheTree(benchmark::State& state) {
    InTheTree tree;
    const fs::path p = "S_1/T1000000.DBF";
    for (auto _ : state) benchmark::DoNotOptimize(resolve_path(p));
}
BENCHMARK(ResolveInTheTree);

void OpenSharedInTheTreeAndClose(benchmark::State& state) {
    InTheTree tree;
    const fs::path p = "s_1/t1000001.dbf";
    for (auto _ : state) {
        OpenResult r = open_file(p, Access::ReadWrite, Share::Shared);
        benchmark::DoNotOptimize(r.file.fd());
    }
}
BENCHMARK(OpenSharedInTheTreeAndClose);

// The writers' open path in the tree: a log line appended, a small file
// replaced (flushed or not), folders that exist made again, and a folder listed.
void AppendInTheTree(benchmark::State& state) {
    InTheTree tree;
    const fs::path p = "S_1/LOG.TXT";
    for (auto _ : state) append_file(p, "x\n");
}
BENCHMARK(AppendInTheTree);

void ReplaceCachedInTheTree(benchmark::State& state) {
    InTheTree tree;
    const fs::path p = "S_1/STAN.TXT";
    for (auto _ : state) write_whole(p, "x", Flush::Cached);
}
BENCHMARK(ReplaceCachedInTheTree);

void MakeExistingFoldersInTheTree(benchmark::State& state) {
    InTheTree tree;
    fs::create_directories(tree.dir / "S_1" / "INFO" / "ODCZYTY");
    const fs::path p = "S_1/INFO/ODCZYTY";
    for (auto _ : state) make_directories(p);
}
BENCHMARK(MakeExistingFoldersInTheTree);

void ListInTheTree(benchmark::State& state) {
    InTheTree tree;
    for (auto _ : state) benchmark::DoNotOptimize(list_files("S_1", "T10000*.DBF"));
}
BENCHMARK(ListInTheTree);

void ListWildcard(benchmark::State& state) {
    Tree tree(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(list_files(tree.dir, "t1*.dbf"));
}
BENCHMARK(ListWildcard)->Arg(2000);

void RecordLockRoundTrip(benchmark::State& state) {
    Tree tree(1);
    int fd = ::open((tree.dir / "T1000000.DBF").c_str(), O_RDWR);
    std::uint64_t record = 0;
    for (auto _ : state) {
        const std::uint64_t at = 0x7FFFFFFE - (++record % 100000);
        benchmark::DoNotOptimize(try_lock_range(fd, at, 1, LockKind::Exclusive));
        unlock_range(fd, at, 1);
    }
    ::close(fd);
}
BENCHMARK(RecordLockRoundTrip);

}  // namespace
