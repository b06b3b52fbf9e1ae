#!/usr/bin/env bash
# Runs the peer engines (LibreOffice Calc over UNO, HyperFormula) and this engine on the
# same analysis-sheet workloads, on this machine, one after the other, and prints the
# figures and the ratios side by side.
#
#   bench/compare_peers.sh [--sizes 100x300x30[,100x600x30,...]] [--runs 3]
#                          [--anchors hf,lo-uno] [--timeout 600] [--skip-peers]
#                          [--interleave] [--build DIR]
#
# --interleave: each run of this engine follows one run of every peer on the same
# size (peer, ours, peer, ours, ...), so that the load of the machine hits both alike;
# the peers' medians are then those of this session's runs. The load average is
# printed at the start and the end.
#
# The peers run through ../shared/bench/run_peers.sh with PEER_BENCH_DIR (default
# /tmp/peltrix-peer-bench), which also generates the workloads and their expected.json.
# --skip-peers reuses the peers' latest figures from $PEER_BENCH_DIR/results.
# This engine runs as bench's engine_run (built Release into --build, default
# build-bench), each run a fresh process under GNU time; its values are checked against
# expected.json and against the peers' values (compare.py).
set -euo pipefail
case "${1:-}" in --help|-h) echo "usage: bench/compare_peers.sh [options]"; echo; sed -n '2,/^set /p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'; exit 0 ;; esac
repo=$(cd "$(dirname "$0")/.." && pwd)
shared=${PELTRIX_SHARED_BENCH:-$repo/../shared/bench}
export PEER_BENCH_DIR=${PEER_BENCH_DIR:-/tmp/peltrix-peer-bench}
sizes=100x300x30 runs=3 anchors=hf,lo-uno timeout=600 skip_peers=0 interleave=0
build=$repo/build-bench
while [ $# -gt 0 ]; do
  case $1 in
    --sizes) sizes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --anchors) anchors=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --skip-peers) skip_peers=1; shift ;;
    --interleave) interleave=1; shift ;;
    --build) build=$2; shift 2 ;;
    *) sed -n '2,16p' "$0" >&2; exit 2 ;;
  esac
done

echo "# load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$skip_peers" = 0 ] && [ "$interleave" = 0 ]; then
  "$shared/run_peers.sh" --sizes "$sizes" --runs "$runs" --anchors "$anchors" --timeout "$timeout"
fi

log=$(mktemp)
if ! { [ -f "$build/build.ninja" ] ||
       cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release; } >"$log" 2>&1 ||
   ! cmake --build "$build" --target engine_run -j4 >>"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "compare_peers.sh: building engine_run failed" >&2
  exit 1
fi
rm -f "$log"
engine=$build/bin/engine_run

mkdir -p "$PEER_BENCH_DIR/results"
ours=$PEER_BENCH_DIR/results/peltrix-runs.jsonl
stamp=$(date +%Y-%m-%dT%H:%M:%S)
sleep 1  # the peers' records of this session carry a later stamp than the previous session's
IFS=, read -ra size_list <<<"$sizes"
status=0
for size in "${size_list[@]}"; do
  IFS=x read -r N S n <<<"${size,,}"
  work=$PEER_BENCH_DIR/work/N${N}_S${S}_n${n}
  if [ ! -f "$work/expected.json" ]; then
    python3 "$shared/gen_workload.py" -N "$N" -S "$S" -n "$n" --out "$work" >/dev/null
  fi
  values=/tmp/engine-anchor-peltrix-N${N}_S${S}_n${n}.values.json
  for ((r = 1; r <= runs; r++)); do
    if [ "$interleave" = 1 ] && [ "$skip_peers" = 0 ]; then
      "$shared/run_peers.sh" --sizes "$size" --runs 1 --anchors "$anchors" --timeout "$timeout"
    fi
    err=$(mktemp)
    if ! line=$(/usr/bin/time -f "GNUTIME %e %U %S %M" "$engine" "$size" \
                  --expected "$work/expected.json" --values-out "$values" 2>"$err"); then
      echo "peltrix $size run $r FAILED:" >&2
      cat "$err" >&2
      status=1
    fi
    gt=$(grep '^GNUTIME ' "$err" | tail -1 || true)
    rm -f "$err"
    python3 - "$line" "$gt" "$stamp" "$r" >>"$ours" <<'EOF'
import json, sys
line, gt, stamp, run = sys.argv[1:]
rec = json.loads(line) if line.startswith("{") else {"check": "FAILED"}
if gt:
    e, u, s, m = gt.split()[1:]
    rec.update(process_wall_s=float(e), process_cpu_s=round(float(u) + float(s), 2),
               process_peak_rss_mb=int(m) // 1024)
rec.update(when=stamp, run=int(run))
print(json.dumps(rec))
EOF
    echo "# peltrix $size run $r: $(tail -1 "$ours" | cut -c1-300)"
  done
  peer_values=()
  for a in hf lo-uno; do
    f=/tmp/engine-anchor-$a-N${N}_S${S}_n${n}.values.json
    [ -f "$f" ] && peer_values+=("$f")
  done
  echo "# agreement (compare.py):"
  python3 "$shared/compare.py" "$work" "$values" "${peer_values[@]}" | grep -v '^sample' \
    | sed 's/^/#   /' || status=1
done

echo "# load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$PEER_BENCH_DIR/results/summary.jsonl" "$ours" "$stamp" "$sizes" "$interleave" \
  "$PEER_BENCH_DIR/results/runs.jsonl" <<'EOF'
import json, statistics, sys
summary, ours_path, stamp, sizes, interleave, runs_path = sys.argv[1:]
peers = {}
for line in open(summary):
    s = json.loads(line)
    if s.get("runs_ok"):
        peers[(s["anchor"], s["N"], s["S"], s["n"])] = s   # the latest wins
if interleave == "1":
    # The medians of this session's runs of each peer, taken between ours.
    runs = {}
    for line in open(runs_path):
        r = json.loads(line)
        if r.get("status") == "ok" and r.get("when", "") >= stamp:
            runs.setdefault((r["anchor"], r["N"], r["S"], r["n"]), []).append(r)
    def medof(xs):
        xs = [x for x in xs if x is not None]
        return round(statistics.median(xs), 3) if xs else None
    def at(r, *path):
        for k in path:
            r = r.get(k) if isinstance(r, dict) else None
        return r
    for key, rs in runs.items():
        s = {"when": "%s, %d runs between this engine's" % (stamp, len(rs)), "runs_ok": len(rs),
             "peak_rss_mb": medof([r.get("peak_rss_mb") for r in rs])}
        for ph in ("load", "calc_all", "recompute", "build"):
            s[ph + "_wall_s"] = medof([at(r, "bench", ph, "wall_s") for r in rs])
            s[ph + "_cpu_s"] = medof([at(r, "bench", ph, "cpu_s") for r in rs])
        if key[0] == "lo-uno":
            s["load_plus_calc_wall_s"] = medof([at(r, "bench", "load", "wall_s") + at(r, "bench", "calc_all", "wall_s")
                                               for r in rs if at(r, "bench", "load", "wall_s") is not None])
            s["soffice_peak_rss_mb"] = medof([at(r, "bench", "peak_rss_mb") for r in rs])
        peers[key] = s
ours = [json.loads(l) for l in open(ours_path)]
ours = [o for o in ours if o.get("when") == stamp and o.get("check") == "ok"]

def med(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None

def fmt(x, unit="s"):
    return "-" if x is None else ("%.3f %s" % (x, unit) if unit == "s" else "%d %s" % (x, unit))

def ratio(a, b):
    return "-" if a is None or b is None or b == 0 else "%.1fx" % (a / b)

def goal(text, *checks):
    """The project's goal for the line and whether this run met it: checks are (a, b, at least a/b)."""
    seen = [(a / b >= least) for a, b, least in checks if a is not None and b]
    verdict = "not measured" if not seen else ("met" if all(seen) else "NOT MET")
    return "goal %s: %s" % (text, verdict)

print("\n== this engine vs the peers (medians; wall-clock seconds; same machine, same run) ==")
for size in sizes.split(","):
    N, S, n = (int(x) for x in size.lower().split("x"))
    mine = [o for o in ours if (o["N"], o["S"], o["n"]) == (N, S, n)]
    if not mine:
        print("size %s: no successful engine run" % size)
        continue
    build = med([o["build"]["wall_s"] for o in mine])
    calc = med([o["calc_all"]["wall_s"] for o in mine])
    calc_cpu = med([o["calc_all"]["cpu_s"] for o in mine])
    rec = med([o["recompute"]["wall_s"] for o in mine])
    rss = med([o.get("process_peak_rss_mb", o["peak_rss_mb"]) for o in mine])
    lo = peers.get(("lo-uno", N, S, n), {})
    hf = peers.get(("hf", N, S, n), {})
    print("\nsize %s (%d runs of this engine; LibreOffice %s, HyperFormula %s)" % (
        size, len(mine), lo.get("when", "not measured"), hf.get("when", "not measured")))
    print("  %-34s %12s %14s %14s %10s %10s" % ("", "peltrix", "LibreOffice", "HyperFormula",
                                                "LO/ours", "HF/ours"))
    print("  %-34s %12s %14s %14s" % ("build / load", fmt(build), fmt(lo.get("load_wall_s")),
                                      "-"))
    # The project's goals (on a quiet machine, load average at most 2): calculate all >= 80x
    # LibreOffice, recalculation >= 50x LibreOffice, build + calculate all >= 150x HyperFormula's build.
    print("  %-34s %12s %14s %14s %10s %10s   %s" % (
        "calculate all", fmt(calc), fmt(lo.get("calc_all_wall_s")), "-",
        ratio(lo.get("calc_all_wall_s"), calc), "-",
        goal(">=80x LO", (lo.get("calc_all_wall_s"), calc, 80))))
    print("  %-34s %12s %14s %14s %10s %10s   %s" % (
        "build + calculate all", fmt(build + calc), fmt(lo.get("load_plus_calc_wall_s")),
        fmt(hf.get("build_wall_s")), ratio(lo.get("load_plus_calc_wall_s"), build + calc),
        ratio(hf.get("build_wall_s"), build + calc),
        goal(">=150x HF", (hf.get("build_wall_s"), build + calc, 150))))
    print("  %-34s %12s %14s %14s %10s %10s   %s" % (
        "recalculate after the change", fmt(rec), fmt(lo.get("recompute_wall_s")),
        fmt(hf.get("recompute_wall_s")), ratio(lo.get("recompute_wall_s"), rec),
        ratio(hf.get("recompute_wall_s"), rec),
        goal(">=50x LO", (lo.get("recompute_wall_s"), rec, 50))))
    lo_rss = lo.get("soffice_peak_rss_mb")
    print("  %-34s %12s %14s %14s %10s %10s" % (
        "peak RSS", fmt(rss, "MB"), fmt(lo_rss, "MB"), fmt(hf.get("peak_rss_mb"), "MB"),
        "-" if not lo_rss else "%.2f" % (rss / lo_rss),
        "-" if not hf.get("peak_rss_mb") else "%.2f" % (rss / hf["peak_rss_mb"])))
    print("  %-34s %12s %14s" % ("calculate all, CPU seconds", fmt(calc_cpu),
                                 fmt(lo.get("calc_all_cpu_s"))))
EOF
exit $status
