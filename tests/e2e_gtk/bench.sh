#!/bin/sh
# Benchmarks of the desktop game under Xvfb; figures, not a test.
#   tests/e2e_gtk/bench.sh [BUILD_DIR] [--rounds N] [--only NAMES]
#       start and memory beside a bare GTK window, KSnakeDuel, GNOME Nibbles and the Win32
#       build under Wine (build/win32/snake.exe), on cold and warm X servers
#   tests/e2e_gtk/bench.sh [BUILD_DIR] --latency
#       the rate shown in the strip, key-to-screen latency, the game timer's period
# BUILD_DIR defaults to build/release, else build/default.
set -e
here=$(dirname "$(readlink -f "$0")")
source=$(dirname "$(dirname "$here")")
build=
case "${1:-}" in -*|"") ;; *) build=$1; shift ;; esac
if [ -z "$build" ]; then
  for candidate in "$source/build/release" "$source/build/default"; do
    if [ -x "$candidate/snake" ]; then build=$candidate; break; fi
  done
fi
[ -d "$build" ] && build=$(cd "$build" && pwd)
snake="$build/snake"
if [ ! -x "$snake" ]; then
  echo "no desktop game built in ${build:-build/release or build/default}; build the snake target first" >&2
  exit 2
fi
if [ "${1:-}" = "--latency" ]; then
  shift
  exec python3 "$here/latency.py" --snake "$snake" --source "$source" "$@"
fi
exec python3 "$here/bench.py" --snake "$snake" --source "$source" \
  --wine-exe "$source/build/win32/snake.exe" "$@"
