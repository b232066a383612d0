#!/usr/bin/env bash
# Builds and runs the whole test suite. ORVELA_SANITIZE=1 builds it under
# AddressSanitizer and UndefinedBehaviorSanitizer in a separate build folder;
# ORVELA_SANITIZE=thread builds the tests of the code that runs threads under
# ThreadSanitizer and runs those (the long differential sets take minutes
# each there: the 8-bit one alone three).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/deps.sh"
orvela_install_deps test

build="$root/build"
extra=()
if [ "${ORVELA_SANITIZE:-0}" = thread ]; then
  build="$root/build-tsan"
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELA_TSAN=ON \
    -DORVELA_BUILD_BENCH=OFF -DORVELA_WERROR="${ORVELA_WERROR:-ON}" >/dev/null
  # The workers of the index, the page cache filler, the input spool, the
  # line numbers' helpers, following a file and the first pass beside them.
  targets=(platform_tests index_tests input_tests viewer_tests search_tests)
  cmake --build "$build" --target "${targets[@]}"
  cd "$build"
  ctest --output-on-failure -j "$(nproc)" --timeout 600 \
    -R 'JobMemory|KeptStackThread|PageCacheFill|CutShortFile\.|EntrySteps|IndexDifferentialWorkers|IndexDifferentialUtf16\.GeneratedFiles|ReadAhead|MappedTruncation|Spool|CompressedInput|StandardInput|Follow|LazyNumbering|ParallelIndexView|ViewerStartup|FirstScreen|FileSearch' \
    -E 'DeathTest|NOT_BUILT'
  exit 0
fi
if [ "${ORVELA_SANITIZE:-0}" = 1 ]; then
  build="$root/build-asan"
  extra+=(-DORVELA_SANITIZE=ON -DORVELA_BUILD_BENCH=OFF)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
# Warnings are errors for the project's own test runs (ORVELA_WERROR=OFF to relax).
extra+=(-DORVELA_WERROR="${ORVELA_WERROR:-ON}")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
# The fuzz targets for a short, fixed number of runs (tools/fuzz.sh RUNS for longer).
if [ "${ORVELA_SANITIZE:-0}" = 1 ]; then
  echo "fuzz: skipped in the sanitizer run (the plain run fuzzes, under the sanitizers already)"
else
  bash "$root/tools/fuzz.sh" "${ORVELA_FUZZ_RUNS:-20000}"
fi
