#!/usr/bin/env bash
# Set-up, build and every test, in one command (CI runs exactly this).
set -euo pipefail
# It takes no argument (JOBS, BUILD_DIR, SHUFFLE_SEED and FUZZ_SECONDS in the environment).
case "${1:-}" in
  --help|-h) echo "usage: bash scripts/test.sh   (JOBS=N BUILD_DIR=DIR SHUFFLE_SEED=S FUZZ_SECONDS=S in the environment)"; echo
             sed -n '2,/^cd /p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "usage: bash scripts/test.sh (no argument; bash scripts/test.sh --help)" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
# No folder includes a folder above it (layers.txt); the steps reach the run record only through their
# folders' run_bridge files, themselves or through a helper of common/ or frame/, and talk to the analyst only
# through the Talk of their inputs (no message box, no end of the program); the check's cases.
python3 scripts/check_layers.py
python3 scripts/tests/check_layers_record_test.py
python3 scripts/tests/check_layers_talk_test.py
# A build folder inside the repository is no code of it, whatever its name (CMake's cache in it, or --build).
python3 scripts/tests/check_layers_build_test.py
# The steps keep no state of the process and read the spreadsheet view, the application and the programs' hooks
# only in their bridges; the check's cases.
python3 scripts/tests/check_layers_state_test.py
# No production file outside frame/ reaches a fixed cell of a mapped sheet by numbers (the table SHEETS of
# the script: "Information" in frame/cell_map.h, the others in their own maps); the check's own cases first.
python3 scripts/check_cells.py --self-test
python3 scripts/check_cells.py
# The cell check's rule for the analysis sheets, on pieces of code it must find and pass.
python3 scripts/tests/check_cells_analysis_test.py
# Its rule for absolute addresses in formula texts ("R199C13", "$D$200"), the same way.
python3 scripts/tests/check_cells_absolute_test.py
# Only the guard (ui/failure.h) and the programs' outermost frames catch every failure.
python3 scripts/check_catches.py
# No judgement number stands as a literal in a condition of the steps: it is a row of the threshold table
# (common/thresholds.h), read by its check; the check's probes first.
python3 scripts/check_literals.py --self-test
python3 scripts/check_literals.py
# The goals the bench checks (bench/compare_run.py, bench/compare_open.py), each limit on both sides.
python3 bench/tests/compare_goals_test.py
bash scripts/setup.sh test
BUILD_DIR=${BUILD_DIR:-build}
# The builds and the tests run on half the cores (at least two; JOBS=N sets it): on
# a machine of virtual cores a compile or a test takes a fifth to a third more
# processor time when every core works than when half of them do, for the same
# work (bench/README.md); the wall time grows by about a minute on 8 cores.
CORES=$(nproc)
JOBS=${JOBS:-$(( CORES / 2 > 2 ? CORES / 2 : 2 ))}
# Every tree here is built once and thrown away: built light (line tables only,
# LLVM's linker, the test files at -O0 without debug information, unity builds
# of the libraries and test programs; PELTRIX_LEAN_BUILD in CMakeLists.txt).
# This tree's libraries stay at -O2: the bench below runs its Peltrix. Its test
# programs (about half its compile) spend their time on their own code, not on
# headers: a precompiled header and GCC's collector settings did not pay
# (bench/README.md, "The test command's build, measured again"); clang, where
# installed, compiles their files at -O0 in about 60 % of GCC's time
# (scripts/compile_tests_with.sh), the libraries staying GCC's.
LEAN=-DPELTRIX_LEAN_BUILD=ON
# Every tree without a compiler warning: a warning fails the build.
WERROR=-DPELTRIX_WERROR=ON
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTRIX_BUILD_TESTS=ON -DPELTRIX_BUILD_BENCH=ON "$LEAN" "$WERROR" >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"
# Every source file also compiles alone, as a plain build (cmake -S . -B b && cmake --build b) compiles it,
# though this tree compiles the files of a target together, where a file may lean on a name or an include
# of another file of its batch. Compiled alone (syntax only, the target's flags): the files changed since
# the commit of scripts/compile_alone_base.txt, at which every file compiled alone, and those whose headers
# lost an include or a name since then; the check's choice and compile on small trees of their own first.
python3 scripts/tests/check_compile_alone_test.py
python3 scripts/check_compile_alone.py "$BUILD_DIR" --jobs "$JOBS"
# Every program of the tree also links with the system's default linker (GNU ld, which takes a function
# only from a library after its caller on the line: each library names the libraries it calls), though
# this tree links with LLVM's, which finds it anywhere: the link lines checked symbol by symbol (seconds).
python3 scripts/check_links.py --self-test
python3 scripts/check_links.py "$BUILD_DIR"
# Every test once: each test program as one process, its tests in a shuffled
# order (a new seed each run, printed), so that a test that leans on what
# another one left behind fails here; a failed test is run once more alone
# and said to fail alone or only beside the others. (ctest runs each test in a
# process of its own: `ctest --test-dir build` while working.)
python3 scripts/one_process_tests.py "$BUILD_DIR" --jobs "$JOBS" ${SHUFFLE_SEED:+--seed "$SHUFFLE_SEED"}

# The whole program on a batch of 30 analyses shaped like real exports, beside
# LibreOffice opening its result: the bench of docs/performance.md runs (its goals
# are for a quiet machine and the 500-analysis batch: not checked here).
python3 bench/compare_run.py --build "$BUILD_DIR" --sizes 30 --runs 1 --realistic

# The file readers take outside input: their tests run again under AddressSanitizer
# and UBSan, and the fuzz targets of fuzz/ (libFuzzer with ASan and UBSan, clang-16)
# each for a short time from its seeds: a crash, hang, leak or sanitizer report fails.
# One tree builds both, so the libraries they share are compiled once; the file
# readers (sheet/, import/) at -O1, where the targets spend their time, the other
# libraries at -O0 (the same checks at every level, for less than half the compile;
# CMakeLists.txt, bench/README.md).
SAN_DIR="$BUILD_DIR-fuzz"
CC=clang-16 CXX=clang++-16 cmake -S . -B "$SAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTRIX_FUZZ=ON \
  -DPELTRIX_BUILD_TESTS=ON -DPELTRIX_BUILD_BENCH=OFF "$LEAN" "$WERROR" >/dev/null
cmake --build "$SAN_DIR" -j"$JOBS" --target sheet_reader_tests peltrix_fuzz
# The readers' tests as one process, shuffled like the main run (a process per test case
# costs the sanitizers' start-up each time: about 2.5 times the CPU); LibreOffice's
# conversions are left to the main run.
PELTRIX_SOURCE_DIR=$PWD "$SAN_DIR/bin/sheet_reader_tests" --gtest_shuffle --gtest_brief=1 \
  --gtest_filter='Xlsx*:Xls*:TextImport*:TextQuery*:Delimited*:-*LibreOffice*'
bash fuzz/run.sh "$SAN_DIR" "${FUZZ_SECONDS:-10}"
