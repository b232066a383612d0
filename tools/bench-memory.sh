#!/usr/bin/env bash
# Peak resident memory (VmHWM) of the installed program after End, in the
# headless mode: a small file with the code's defaults (no settings file) and
# with the shipped settings (capacity 500000000 lines), then, with a file
# argument, that file with the shipped settings: tools/bench-memory.sh [FILE].
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/deps.sh"
orvela_install_deps
build="$root/build-release"
stage="$build/stage"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$stage" -DORVELA_BUILD_TESTS=OFF -DORVELA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" >/dev/null
cmake --install "$build" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/copy" "$work/empty"
cp "$stage/lib/orvela/orvela" "$work/copy/"   # a copy with nothing beside it: the defaults
seq 1 100 | sed 's/^/line /' >"$work/small.txt"

# peak PROGRAM FILE: VmHWM once the last page is composed, before the end.
peak() {
  coproc viewer { XDG_CONFIG_HOME="$work/empty" XDG_CONFIG_DIRS="$work/empty" ORVELA_UI=headless exec "$1" "$2"; }
  local pid=$viewer_PID line
  printf 'key End\ndump\n' >&"${viewer[1]}"
  while IFS= read -r line <&"${viewer[0]}"; do [[ $line == '{"event":"state"'* ]] && break; done
  local max=${line##*\"max_lines\":}; max=${max%%,*}
  local count=${line##*\"line_count\":}; count=${count%%,*}
  local hwm; hwm=$(awk '/^VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
  exec {viewer[1]}>&-
  wait "$pid" || true
  printf '%-34s max_lines %-10s lines %-10s peak resident %6s MiB\n' "$3" "$max" "$count" "$hwm"
}
peak "$work/copy/orvela" "$work/small.txt" "small file, no settings file"
peak "$stage/bin/orvela" "$work/small.txt" "small file, shipped settings"
[ $# -ge 1 ] && peak "$stage/bin/orvela" "$1" "$(basename "$1"), shipped settings"
exit 0
