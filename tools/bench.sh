#!/usr/bin/env bash
# Builds and runs the benchmarks: tools/bench.sh [search] [SIZE [NAME]]
# ("search": only the search rows). SIZE is the size of each input file
# (default 1G; 64M for a quick run); NAME keeps only the inputs whose names
# hold it. The inputs are made in $TMPDIR (default /tmp), which needs about
# twice SIZE free, and removed afterwards. tools/bench.sh billion runs the
# viewer on a file of a billion lines of one character (2 GB); tools/bench.sh
# follow [SECONDS] follows a file a writer appends 50 MB/s to; tools/bench.sh
# input [SIZE [RUNS [NAME]]] views a gzip'd and a zstd'd log and one piped
# through cat, beside zcat, zstdcat and cat piped to wc -l; tools/bench.sh
# threads [SIZE [RUNS]] times the index with 1, 2, 4 and all threads, and
# tools/bench.sh whole [SIZE [RUNS [SIZE2]]] the whole program on logs of SIZE
# and SIZE2 and on 100 M short lines; tools/bench.sh first-screen [SIZE...]
# times the real program from start to its first paint on Xvfb and on a
# pseudo-terminal (1G and 8G by default); tools/bench.sh one [SIZE [RUNS
# [NAME]]] times the index on one thread beside wc -l, and cold [SIZE [RUNS
# [NAME]]] the same on files evicted from the page cache beside cat. Run it
# on a quiet machine: the figures are wall times.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/deps.sh"
orvela_install_deps

build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j 6 --target orvela-bench orvela
[ $# -eq 0 ] && set -- 1G
exec "$build/bin/orvela-bench" "$@"
