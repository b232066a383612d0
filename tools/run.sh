#!/usr/bin/env bash
# Installs what is missing, builds Orvela and opens FILE (default: this
# project's README) in the viewer, with an optional window title.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/deps.sh"
orvela_install_deps
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORVELA_BUILD_TESTS=OFF -DORVELA_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-release" >/dev/null
file=${1:-$root/README.md}
shift || true
exec "$root/build-release/bin/orvela" "$file" "$@"
