#!/usr/bin/env bash
# One command to set up, build and play or test the game on Debian 12 or Ubuntu.
#   ./setup.sh play   installs what is missing, builds and starts the game
#   ./setup.sh test   installs what is missing, builds everything and runs every test
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-play}

build_packages=(cmake ninja-build g++ pkg-config python3 libgtest-dev libgmock-dev
  libbenchmark-dev libstb-dev nlohmann-json3-dev libgtkmm-3.0-dev libsdl2-dev libsdl2-mixer-dev timgm6mb-soundfont)
test_packages=(xvfb xauth xdotool x11-utils imagemagick sox espeak-ng strace
  g++-mingw-w64-i686 wine wine32:i386 fonts-wine
  clang libclang-rt-dev)  # the fuzz targets: clang and its libFuzzer and sanitizer runtimes

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
    dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386
  fi
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

case "$mode" in
  play)
    install_missing "${build_packages[@]}"
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$jobs"
    exec ./build/default/platform/gtk/snake
    ;;
  test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    cmake --preset win32 >/dev/null
    cmake --build --preset win32 -j "$jobs"
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$jobs"
    ctest --preset default -j "$jobs"
    cmake --preset asan >/dev/null
    cmake --build --preset asan -j "$jobs"
    ASAN_OPTIONS=detect_leaks=0 ctest --preset asan -j "$jobs" -LE "desktop|e2e"
    # Each fuzz target for 45 seconds, side by side, from the committed corpus.
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j "$jobs"
    tests/fuzz/run.sh build/fuzz 45
    ;;
  *)
    echo "usage: $0 play|test" >&2
    exit 2
    ;;
esac
