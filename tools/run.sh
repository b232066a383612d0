#!/usr/bin/env bash
# Installs what is missing, builds Orvela, installs it into a staging folder
# (build-release/stage) and opens FILE (default: this project's README) with
# the staged program, with an optional window title. The staged program reads
# its settings as an installed one does: the user's ~/.config/orvela/Orvela.INI,
# the system's, then the shipped file in the staging folder's etc/xdg.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/deps.sh"
orvela_install_deps
stage="$root/build-release/stage"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$stage" -DORVELA_BUILD_TESTS=OFF -DORVELA_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-release" >/dev/null
cmake --install "$root/build-release" >/dev/null
file=${1:-$root/README.md}
shift || true
exec "$stage/bin/orvela" "$file" "$@"
