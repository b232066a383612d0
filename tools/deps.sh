#!/usr/bin/env bash
# Installs the Debian packages Orvela needs that are missing. As root it runs
# apt-get; otherwise it prints the apt-get line and fails. Sourced by run.sh
# and test.sh; "tools/deps.sh test" checks the test packages too.
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config libx11-dev libxft-dev libfontconfig-dev
                zlib1g-dev liblzma-dev libzstd-dev libbz2-dev liblz4-dev
                libncurses-dev libpcre2-dev fonts-liberation2 fonts-dejavu-core)
test_packages=(googletest libgtest-dev libgmock-dev clang libclang-rt-dev
               xvfb xauth xdotool openbox x11-apps x11-utils imagemagick tmux valgrind
               man-db desktop-file-utils dpkg-dev jq python3
               gzip xz-utils zstd bzip2 lz4)

orvela_install_deps() {
  local wanted=("${build_packages[@]}")
  [ "${1:-}" = test ] && wanted+=("${test_packages[@]}")
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Orvela needs these packages; install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  orvela_install_deps "${1:-}"
fi
