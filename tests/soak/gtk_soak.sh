#!/bin/sh
# Soak of the desktop game under Xvfb: random arrows, New Game after each end, resident memory
# sampled every few seconds; figures, not a test.
#   tests/soak/gtk_soak.sh [BUILD_DIR [SECONDS]]    (default build/release, else build/default;
#                                                    1200 seconds)
set -e
here=$(dirname "$(readlink -f "$0")")
source=$(dirname "$(dirname "$here")")
build=${1:-}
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
exec python3 "$here/gtk_soak.py" --snake "$snake" --source "$source" --seconds "${2:-1200}"
