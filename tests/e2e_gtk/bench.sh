#!/bin/sh
# Benchmark of the desktop game under Xvfb: time to the start-up dialog, the rate the strip
# shows, key-to-screen latency, CPU idle and playing, resident memory. Figures, not a test.
#   tests/e2e_gtk/bench.sh [BUILD_DIR]      (default build/release, else build/default)
set -e
here=$(dirname "$(readlink -f "$0")")
source=$(dirname "$(dirname "$here")")
build=${1:-}
if [ -z "$build" ]; then
  for candidate in "$source/build/release" "$source/build/default"; do
    if [ -x "$candidate/platform/gtk/snake" ]; then build=$candidate; break; fi
  done
fi
[ -d "$build" ] && build=$(cd "$build" && pwd)
snake="$build/platform/gtk/snake"
if [ ! -x "$snake" ]; then
  echo "no desktop game built in ${build:-build/release or build/default}; build the snake target first" >&2
  exit 2
fi
exec python3 "$here/bench.py" --snake "$snake" --source "$source"
