#!/usr/bin/env bash
# The main job in one command: set-up, build, the sample batch, and a laser
# element-content run of Peltrix driven headless through its windows
# (scripts/demo.ui), saved as <RunName>_DataSummary.xlsx; then a short summary.
#
#   bash scripts/demo.sh solution [MAKE]   the solution road instead: a generated
#   solution export of MAKE (agilent, agilent-cn, thermo, varian, optimass,
#   elan; default agilent) run through scripts/demo_solution.ui to its saved
#   <prefix>_CalibratedData.xlsx, then the recovery of every unknown.
#
# BATCH=folder runs another sample batch of peltrix-samplegen (prefix LA25,
# Agilent); a folder that holds no such batch is refused. The demo writes only
# into folders it creates (the build folder, the batch it generates); your own
# batch runs with scripts/batch.sh.
set -euo pipefail
case "${1:-}" in --help|-h) echo "usage: bash scripts/demo.sh [solution [MAKE]]"; echo; sed -n '2,/^set /p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'; exit 0 ;; esac
ROAD=${1:-laser}
case "$ROAD" in laser|solution) ;; *) echo "usage: bash scripts/demo.sh [solution [MAKE]]" >&2; exit 2;; esac
# The make of a solution run, refused before anything is installed or built.
MAKE=${2:-agilent}
case "$ROAD:$MAKE" in
  laser:*|solution:agilent|solution:agilent-cn|solution:thermo|solution:varian|solution:optimass|solution:elan) ;;
  *) echo "demo: unknown make $MAKE: the solution demo runs agilent, agilent-cn, thermo, varian, optimass or elan" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/setup.sh run
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
# A new build folder builds the programs alone (no tests, no benchmarks: their
# packages come with scripts/test.sh); an existing one keeps its options, and the
# build configures it again where its files changed (only a folder whose
# configuration never finished is configured here).
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  [ -f "$BUILD_DIR/build.ninja" ] || [ -f "$BUILD_DIR/Makefile" ] || cmake -S . -B "$BUILD_DIR" >/dev/null
else
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTRIX_BUILD_TESTS=OFF \
    -DPELTRIX_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" -j"$JOBS" --target Peltrix Ostrelle Brevilo peltrix-admin-code peltrix-samplegen peltrix-demo-summary \
  peltrix-solution-summary peltrix-report-template peltrix-export-make peltrix-batch-list peltrix_parameter_files
BUILD=$(cd "$BUILD_DIR" && pwd)
BIN="$BUILD/bin"

# Settings and result folders of the demo stay inside the build folder.
export PELTRIX_CONFIG_DIR="$BUILD/demo-config"
mkdir -p "$PELTRIX_CONFIG_DIR"
# The demo speaks English: its settings choose the English interface (a fresh
# configuration starts in Chinese), so what it prints is in one language.
if [ ! -f "$PELTRIX_CONFIG_DIR/VetraApp/settings.ini" ]; then
  mkdir -p "$PELTRIX_CONFIG_DIR/VetraApp"
  printf '[Startup]\nCEV=English\n' > "$PELTRIX_CONFIG_DIR/VetraApp/settings.ini"
fi
SETTING="$BIN/PersonalizedSetting/Setting.txt"
if [ ! -f "$SETTING" ]; then
  mkdir -p "$BUILD/results/laser" "$BUILD/results/solution"
  printf '%s\r\n%s\r\n' "$BUILD/results/laser" "$BUILD/results/solution" > "$SETTING"
fi

if [ "$ROAD" = solution ]; then
  BATCH="$BUILD/demo-solution/$MAKE"
  rm -rf "$BATCH"
  "$BIN/peltrix-samplegen" --kind solution --make "$MAKE" -o "$BATCH"
  FILE=$(cd "$BATCH" && ls S2501_* | sed -n 1p)
  case "$MAKE" in
    agilent|agilent-cn) MAKE_TEXT="Agilent"; ANSWERS="" ;;
    elan) MAKE_TEXT="Elan"; ANSWERS="" ;;
    thermo) MAKE_TEXT="Thermo X Series II"; ANSWERS="" ;;
    varian) MAKE_TEXT="Varian"; ANSWERS="" ;;
    optimass) MAKE_TEXT="Optimass"; ANSWERS="" ;;
  esac
  SOLUTION_OUT=$(sed -n 2p "$SETTING" | tr -d '\r')
  mkdir -p "$SOLUTION_OUT"
  # Results are never replaced unasked: an earlier demo result in the demo's
  # own result folder is replaced (Yes), one in a folder of your own is kept
  # and the new result saved beside it (No).
  REPLACE=""
  if [ -e "$SOLUTION_OUT/S2501_CalibratedData.xlsx" ]; then
    mkdir -p "$BUILD/results/solution"
    if [ "$(cd "$SOLUTION_OUT" && pwd -P)" = "$(cd "$BUILD/results/solution" && pwd -P)" ]; then REPLACE="answer Yes"
    else REPLACE="answer No"; fi
  fi
  SCRIPT="$BUILD/demo_solution.ui"
  # Passed through the environment: awk -v would read the backslashes.
  ANSWERS="$ANSWERS" awk -v batch="$BATCH" -v file="$FILE" -v make="$MAKE_TEXT" -v replace="$REPLACE" '
    { gsub(/@BATCH@/, batch); gsub(/@FILE@/, file); gsub(/@MAKE@/, make) }
    /^@ANSWERS@$/ { if (ENVIRON["ANSWERS"] != "") print ENVIRON["ANSWERS"]; next }
    /^close CaliFigure$/ && replace != "" { print replace }
    { print }' scripts/demo_solution.ui > "$SCRIPT"
  echo "demo: running Peltrix on the solution export $BATCH/$FILE"
  START=$(date +%s)
  "$BIN/Peltrix" --script "$SCRIPT"
  echo "demo: the run took $(( $(date +%s) - START )) s"
  RESULT=$(ls -t "$SOLUTION_OUT"/S2501_CalibratedData*.xlsx | sed -n 1p)
  "$BIN/peltrix-solution-summary" "$RESULT" "$BATCH/truth.csv"
  echo "demo: the result is $RESULT"
  exit 0
fi

# The sample batch (committed in samples/demo). A folder that does not exist
# yet is created and the sample batch generated into it; an existing folder
# must hold a sample batch (the list LA25_List.xlsx and the Agilent exports
# LA25*.D), else the demo refuses it and writes nothing into it.
BATCH=${BATCH:-$ROOT/samples/demo}
if [ ! -e "$BATCH" ]; then
  echo "demo: generating the sample batch in the new folder $BATCH"
  "$BIN/peltrix-samplegen" -o "$BATCH"
elif [ ! -f "$BATCH/LA25_List.xlsx" ] || ! compgen -G "$BATCH/LA25*.D" >/dev/null; then
  echo "demo: $BATCH holds no sample batch (LA25_List.xlsx and LA25*.D folders): the demo runs only" \
    "the sample batch of peltrix-samplegen, and writes nothing into a folder of yours." >&2
  echo "demo: run your own batch with: bash scripts/batch.sh $BATCH --prefix PREFIX --make MAKE" \
    "(README, \"Your own batch\")" >&2
  exit 2
fi
BATCH=$(cd "$BATCH" && pwd)

LASER_OUT=$(head -n 1 "$SETTING" | tr -d '\r')
mkdir -p "$LASER_OUT"

# Results are never replaced unasked. Where the run's result (named after the
# year the batch was acquired in) exists already, the run asks: an earlier
# result of the demo batch in the demo's own result folder is replaced (Yes),
# one in a result folder of your own is kept and the new result saved beside
# it (No).
mkdir -p "$BUILD/results/laser"
ANSWER=No
[ "$(cd "$LASER_OUT" && pwd -P)" != "$(cd "$BUILD/results/laser" && pwd -P)" ] || ANSWER=Yes

# The UI script with the batch folder (and that answer) filled in.
case "$BATCH" in *'"'*|*'\'*) echo "demo: the batch folder must not contain quotes or backslashes" >&2; exit 1;; esac
SCRIPT="$BUILD/demo.ui"
sed "s#@BATCH@#${BATCH//#/\\#}#" scripts/demo.ui |
  awk -v answer="$ANSWER" '/^menu / && !done { print "default " answer " \"exists already, and this calculation neither opened nor saved it\""; done = 1 } { print }' > "$SCRIPT"

echo "demo: running Peltrix on $BATCH"
START=$(date +%s)
"$BIN/Peltrix" --script "$SCRIPT"
echo "demo: the run took $(( $(date +%s) - START )) s"

RESULT=$(ls -t "$LASER_OUT"/*_DataSummary*.xlsx | sed -n 1p)
TRUTH=()
[ -f "$BATCH/truth.csv" ] && TRUTH=("$BATCH/truth.csv")
"$BIN/peltrix-demo-summary" "$RESULT" "${TRUTH[@]}"
echo "demo: the result is $RESULT"
