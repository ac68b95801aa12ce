#!/usr/bin/env bash
# Compares one benchmark program at two commits in one run: each commit is
# unpacked into a scratch folder of its own (git archive, the working tree is
# not touched), built there as Release with the benchmarks, and the two
# programs then run alternately, before, after, before, after... so that a
# change of the machine's load falls on both. Prints, per benchmark and per
# figure, the median and the range (min-max) of each side, the ratio of the
# medians, and the load average before and after.
#
#   bench/ab.sh [-n PAIRS] [-t PROGRAM] [-j JOBS] BEFORE AFTER [-- ARGS...]
#
#   -n PAIRS    runs of each side (default 5)
#   -t PROGRAM  the benchmark program, by its file name under bench/ without
#               .cpp (default xbase_table)
#   -j JOBS     build jobs (default 3)
#   ARGS        passed to both programs, e.g. --benchmark_filter=Seek
# BEFORE and AFTER are anything git names a commit by (main, HEAD, a hash);
# "WORKTREE" as AFTER takes the working tree as it is, uncommitted edits too.
# The scratch folders stay under $TORVA_AB_DIR (default build-ab/ in the
# working tree) so a second run of the same commits builds nothing again;
# each lies out as the working tree does (its build in build-bench/), so the
# compiler cache serves the files the two commits share.
set -euo pipefail

pairs=5 program=xbase_table jobs=3
while getopts "n:t:j:" o; do
  case $o in
    n) pairs=$OPTARG ;;
    t) program=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,20p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || { sed -n '2,20p' "$0"; exit 2; }
before=$1 after=$2
shift 2
[ "${1:-}" = "--" ] && shift
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
scratch=${TORVA_AB_DIR:-$repo/build-ab}
mkdir -p "$scratch"

# Unpacks and builds one side; prints the program's path.
prepare() {
  local rev=$1 key src
  if [ "$rev" = WORKTREE ]; then
    key=worktree-$(basename "$repo")
    src=$scratch/$key
    mkdir -p "$src"
    # The tracked and new files as they are now; rsync keeps unchanged files'
    # times so the build redoes only what changed.
    (cd "$repo" && git ls-files -co --exclude-standard -z) |
      rsync -a --from0 --files-from=- "$repo/" "$src/"
  else
    key=$(git -C "$repo" rev-parse --short=12 "$rev^{commit}")
    src=$scratch/$key
    if [ ! -f "$src/CMakeLists.txt" ]; then
      mkdir -p "$src"
      git -C "$repo" archive "$key" | tar -x -C "$src"
    fi
  fi
  local build=$src/build-bench
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVA_TESTS=OFF -DTORVA_BENCH=ON >&2
  fi
  cmake --build "$build" -j "$jobs" --target "bench_$program" >&2
  echo "$build/bench/bench_$program"
}

echo "building $before and $after ..." >&2
prog_a=$(prepare "$before")
prog_b=$(prepare "$after")

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for i in $(seq 1 "$pairs"); do
  for side in a b; do
    prog=$prog_a
    [ $side = b ] && prog=$prog_b
    echo "run $i/$pairs: $side" >&2
    (cd "$out" && "$prog" --benchmark_format=json --benchmark_out_format=json \
        --benchmark_out="$out/$side.$i.json" "$@" >/dev/null)
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "A = $before ($(git -C "$repo" rev-parse --short "$before" 2>/dev/null || echo "$before"))"
echo "B = $after ($(git -C "$repo" rev-parse --short "$after" 2>/dev/null || echo "$after"))"
echo "program bench_$program, $pairs runs each, alternating; $(nproc) cores; load average before: $load_before, after: $load_after"
python3 - "$out" "$pairs" <<'EOF'
import json, statistics, sys, os
out, pairs = sys.argv[1], int(sys.argv[2])
# The figures of every benchmark: its real time and its counters.
runs = {"a": {}, "b": {}}
order = []
for side in "ab":
    for i in range(1, pairs + 1):
        p = os.path.join(out, f"{side}.{i}.json")
        if not os.path.exists(p):
            continue
        for b in json.load(open(p))["benchmarks"]:
            if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                continue
            name = b["name"]
            figs = {"real_time(" + b.get("time_unit", "ns") + ")": b["real_time"]}
            for k, v in b.items():
                if k in ("real_time", "cpu_time", "iterations", "repetitions", "repetition_index",
                         "threads", "family_index", "per_family_instance_index", "time_unit",
                         "run_name", "run_type", "name", "label", "error_occurred", "error_message"):
                    continue
                if isinstance(v, (int, float)):
                    figs[k] = v
            for k, v in figs.items():
                if (name, k) not in order:
                    order.append((name, k))
                runs[side].setdefault((name, k), []).append(v)
def fmt(v):
    a = abs(v)
    return f"{v:.4g}" if a < 1e6 else f"{v:.0f}"
w = max([len(n) + len(k) + 3 for n, k in order] + [20])
print(f"{'benchmark / figure':<{w}} {'A median':>11} {'A range':>23} {'B median':>11} {'B range':>23} {'B/A':>7}")
for key in order:
    a, b = runs["a"].get(key, []), runs["b"].get(key, [])
    def cols(xs):
        if not xs:
            return f"{'-':>11} {'-':>23}"
        return f"{fmt(statistics.median(xs)):>11} {fmt(min(xs)) + '-' + fmt(max(xs)):>23}"
    ratio = "-"
    if a and b and statistics.median(a) != 0:
        ratio = f"{statistics.median(b) / statistics.median(a):.3f}"
    print(f"{key[0] + ' / ' + key[1]:<{w}} {cols(a)} {cols(b)} {ratio:>7}")
EOF
