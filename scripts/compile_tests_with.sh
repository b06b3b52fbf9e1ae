#!/usr/bin/env bash
# The compiler launcher of the test programs in the test command's tree (CMakeLists.txt, PELTRIX_LEAN_BUILD):
#   compile_tests_with.sh OTHER_COMPILER COMPILER ARGUMENTS...
# compiles with OTHER_COMPILER what CMake asked COMPILER to compile, leaving out the options of the
# warnings only GCC knows. The test files' own code at -O0: clang compiles it in about 60 % of GCC's
# time; the libraries they test stay GCC's, as the shipped build compiles them.
case "${1:-}" in
  --help|-h) echo "usage: scripts/compile_tests_with.sh OTHER_COMPILER COMPILER ARGUMENTS..."; echo
             sed -n '2,/^case /p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
[ $# -ge 3 ] || { echo "usage: scripts/compile_tests_with.sh OTHER_COMPILER COMPILER ARGUMENTS..." >&2; exit 2; }
other=$1
shift 2
args=()
for a in "$@"; do
  case "$a" in
    -Wno-subobject-linkage|-Wno-restrict) ;;
    *) args+=("$a") ;;
  esac
done
exec "$other" "${args[@]}"
