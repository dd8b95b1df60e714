#!/usr/bin/env bash
# One command to set up, build and play or test the game on Debian 12 or Ubuntu.
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-play}

usage() {
  cat <<EOF
usage: $0 [play|test|-h|--help]

  play   (the default) installs the packages the build needs that are missing, builds the
         game alone and starts it on this desktop; needs a display (DISPLAY or WAYLAND_DISPLAY)
  test   installs what the build and the tests need, builds everything (the Windows program,
         the Linux game, tests and benchmarks, the sanitizer build) and runs every test,
         the desktop ones under an X server or a Wayland compositor of their own and the
         Debian package's, then each fuzz target for 45 seconds
  -h, --help  shows this

Packages come from apt-get, through sudo when you are not root.
EOF
}

build_packages=(cmake ninja-build g++ pkg-config python3 libgtest-dev libgmock-dev
  libbenchmark-dev libstb-dev nlohmann-json3-dev libgtk-3-dev libasound2-dev libsdl2-dev libfluidsynth-dev timgm6mb-soundfont)
test_packages=(xvfb xauth xdotool x11-utils imagemagick sox espeak-ng strace
  sway wtype grim weston  # the Wayland cases: headless compositors, keys and screenshots
  g++-mingw-w64-i686 wine wine32:i386 fonts-wine
  lintian appstream desktop-file-utils dpkg-dev file fluidsynth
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

# The package test asks apt whether a bare system gets the game's dependencies: it needs apt's
# package lists, which a fresh machine may not have yet.
have_package_lists() {
  compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null || as_root apt-get update -qq
}

jobs=$(nproc 2>/dev/null || echo 2)

case "$mode" in
  play)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display to show the game on (DISPLAY and WAYLAND_DISPLAY are unset): run this from a desktop session, or use ./setup.sh test to build and test without one." >&2
      exit 1
    fi
    install_missing "${build_packages[@]}"
    cmake --preset default >/dev/null
    # The game alone (with what it loads at run time), not the tests and benchmarks.
    cmake --build --preset default -j "$jobs" --target snake
    exec ./build/default/platform/gtk/snake
    ;;
  test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    have_package_lists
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
  -h|--help)
    usage
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac
