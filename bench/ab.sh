#!/usr/bin/env bash
# Compares one benchmark program at two commits in one run: each commit is
# unpacked into a scratch folder of its own (git archive, the working tree is
# not touched), built there as Release with the benchmarks, and the two
# programs then run alternately, before, after, before, after... so that a
# change of the machine's load falls on both. Prints, per benchmark and per
# figure, the median and the range (min-max) of each side, the ratio of the
# medians, and the load average before and after.
# Then the work each benchmark does, counted, which the machine's load does
# not change: every benchmark is run alone once more on each side, for one
# iteration (or the iterations it fixes itself), giving
#   instructions  executed inside the benchmark's function, its set-up there
#                 included (valgrind's callgrind: no hardware counters are
#                 needed, a virtual machine has none), and per iteration;
#   page_faults   the minor and major faults of the process running the
#                 benchmark less those of the same program running none
#                 (getrusage of the finished child), and per iteration.
#
#   bench/ab.sh [-n PAIRS] [-t PROGRAM] [-j JOBS] [-x | -c] BEFORE AFTER [-- ARGS...]
#
#   -n PAIRS    timed runs of each side (default 5)
#   -t PROGRAM  the benchmark program, by its file name under bench/ without
#               .cpp (default xbase_table)
#   -j JOBS     build jobs (default 3)
#   -x          times only, nothing counted
#   -c          counts only, no timed runs
#   -F PATTERN  instructions counted inside the functions whose names match
#               PATTERN (callgrind's --toggle-collect), e.g. the routine
#               measured without the set-up around it; default the
#               benchmark's own function
#   ARGS        passed to both programs, e.g. --benchmark_filter=Seek
# BEFORE and AFTER are anything git names a commit by (main, HEAD, a hash);
# "WORKTREE" as AFTER takes the working tree as it is, uncommitted edits too.
# The scratch folders stay under $TORVA_AB_DIR (default build-ab/ in the
# working tree) so a second run of the same commits builds nothing again;
# each lies out as the working tree does (its build in build-bench/), so the
# compiler cache serves the files the two commits share.
set -euo pipefail

pairs=5 program=xbase_table jobs=3 count=1 inside='*BM_*(benchmark::State&)'
while getopts "n:t:j:xcF:" o; do
  case $o in
    n) pairs=$OPTARG ;;
    t) program=$OPTARG ;;
    j) jobs=$OPTARG ;;
    x) count=0 ;;
    c) pairs=0 ;;
    F) inside=$OPTARG ;;
    *) sed -n '2,36p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || { sed -n '2,36p' "$0"; exit 2; }
if [ "$count" = 1 ] && ! command -v valgrind >/dev/null; then
  echo "ab.sh: counting instructions needs valgrind (-x: times only)" >&2
  exit 2
fi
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
    # The tracked and new files as they are now, with their times, copied
    # only where newer, so the build redoes only what changed.
    (cd "$repo" && git ls-files -co --exclude-standard -z | xargs -0 cp -pu --parents -t "$src")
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
if [ "$pairs" -gt 0 ]; then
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
fi

# The counted pass: each benchmark run alone, on each side.
[ "$count" = 1 ] || exit 0
python3 - "$out" "$inside" "$prog_a" "$prog_b" "$@" <<'EOF'
import json, os, re, resource, subprocess, sys
out, inside, progs, args = sys.argv[1], sys.argv[2], {"a": sys.argv[3], "b": sys.argv[4]}, sys.argv[5:]
# The benchmarks the arguments select, as the first program lists them;
# each is then run alone, its name matched whole, for one iteration.
flt = [x for x in args if x.startswith("--benchmark_filter=")]
rest = [x for x in args if not x.startswith(("--benchmark_filter=", "--benchmark_min_time=",
                                             "--benchmark_repetitions="))]
names = subprocess.run([progs["a"], "--benchmark_list_tests=true"] + flt, cwd=out, check=True,
                       capture_output=True, text=True).stdout.split()

def faults():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_minflt + r.ru_majflt

def run(cmd, log):
    with open(log, "w") as f:
        subprocess.run(cmd, cwd=out, stdout=f, stderr=subprocess.STDOUT)

counts = {}
for side, prog in progs.items():
    f0 = faults()
    run([prog, "--benchmark_filter=^$none", *rest], os.path.join(out, f"count.{side}.none.log"))
    idle = faults() - f0
    for i, name in enumerate(names):
        print(f"counting {side}: {name}", file=sys.stderr)
        one = ["--benchmark_filter=^" + re.escape(name) + "$", "--benchmark_min_time=0",
               "--benchmark_repetitions=1"]
        js = os.path.join(out, f"count.{side}.{i}.json")
        f0 = faults()
        run([prog, *one, "--benchmark_format=json", "--benchmark_out_format=json", "--benchmark_out=" + js, *rest],
            os.path.join(out, f"count.{side}.{i}.log"))
        pf = faults() - f0 - idle
        iters = None
        try:
            iters = sum(b["iterations"] for b in json.load(open(js))["benchmarks"]
                        if b.get("run_type") != "aggregate" and not b.get("error_occurred")) or None
        except (OSError, ValueError, KeyError):
            pass
        # Counted inside the benchmark's function (or those -F names) only:
        # entering one turns the count on, leaving it off.
        cg = os.path.join(out, f"count.{side}.{i}.callgrind")
        run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + cg,
             "--toggle-collect=" + inside, prog, *one, *rest],
            os.path.join(out, f"count.{side}.{i}.valgrind.log"))
        ir = None
        try:
            for line in open(cg):
                if line.startswith(("totals:", "summary:")):
                    ir = int(line.split()[1])
        except OSError:
            pass
        counts[(side, name)] = {"iterations": iters, "instructions": ir, "page_faults": pf}

def fmt(v):
    return "-" if v is None else (f"{v:.4g}" if abs(v) < 1e6 else f"{v:.0f}")

w = max([len(n) + 28 for n in names] + [20])
print()
print(f"counted work, each benchmark run alone (one iteration, or the iterations it fixes); instructions inside {inside}:")
print(f"{'benchmark / figure':<{w}} {'A':>15} {'B':>15} {'B/A':>7}")
for name in names:
    a, b = counts[("a", name)], counts[("b", name)]
    rows = [("iterations", a["iterations"], b["iterations"])]
    for k in ("instructions", "page_faults"):
        rows.append((k, a[k], b[k]))
        per = lambda c: c[k] / c["iterations"] if c[k] is not None and c["iterations"] else None
        rows.append((k + "/iteration", per(a), per(b)))
    for k, va, vb in rows:
        ratio = f"{vb / va:.3f}" if va and vb is not None else "-"
        print(f"{name + ' / ' + k:<{w}} {fmt(va):>15} {fmt(vb):>15} {ratio:>7}")
EOF
