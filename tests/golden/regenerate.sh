#!/usr/bin/env bash
# Writes the expected trace NAME.jsonl of each golden script NAME.txt (all, or those named),
# by running it with snake-headless as the golden trace test does. Only for a change in what the
# game does that is meant: review the diff of the .jsonl files before committing them.
#   tests/golden/regenerate.sh [BUILD_DIR] [NAME...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=${1:-$source_dir/build/default}
shift || true
headless=$(realpath "$build/snake-headless")
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$here"/*.txt; do names+=("$(basename "$f" .txt)"); done
fi
for name in "${names[@]}"; do
  work=$(mktemp -d)
  mkdir -p "$work/res" "$work/sound"
  cp "$source_dir"/res/*.bmp "$source_dir"/res/*.ico "$work/res/"
  cp "$source_dir"/sound/* "$work/sound/"
  [ -f "$here/$name.sna" ] && cp "$here/$name.sna" "$work/res/snake.sna"
  (cd "$work" && "$headless" "$here/$name.txt" >"$here/$name.jsonl") || echo "$name: exit code $?" >&2
  rm -rf "$work"
  echo "$name.jsonl: $(wc -l <"$here/$name.jsonl") lines"
done
