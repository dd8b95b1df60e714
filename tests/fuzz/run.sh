#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build side by side, each for SECONDS, from the committed
# corpus (tests/fuzz/corpus/NAME); what they learn goes to BUILD/fuzz-run/NAME/, an input that
# breaks a target to BUILD/fuzz-run/NAME/findings/. Fails when any target found something.
#   tests/fuzz/run.sh BUILD SECONDS [NAME...]      e.g. tests/fuzz/run.sh build/fuzz 45
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(score_file bmp icon wave script session replay)

pids=()
for name in "${names[@]}"; do
  run="$build/fuzz-run/$name"
  mkdir -p "$run/corpus" "$run/findings"
  dict=()
  case $name in script | session) dict=(-dict="$source_dir/tests/fuzz/script.dict") ;; esac
  # Scripts get room for lines longer than the longest a script may have (8192 characters).
  length=()
  case $name in script) length=(-max_len=20000) ;; esac
  # The first folder takes what the run learns; the committed corpus is only read.
  # An input for which the game asks for more than 64 MiB at once is a finding too: the largest
  # picture it takes needs 16 MiB.
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 -malloc_limit_mb=64 \
    -print_final_stats=1 \
    -artifact_prefix="$run/findings/" "${dict[@]}" "${length[@]}" "$run/corpus" \
    "$source_dir/tests/fuzz/corpus/$name" >"$run/log.txt" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  run="$build/fuzz-run/$name"
  if wait "${pids[$i]}"; then verdict=ok; else verdict=FOUND; failed=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$run/log.txt" | grep -o '[0-9]*$' || echo '?')
  cov=$(grep -o 'cov: [0-9]*' "$run/log.txt" | tail -1 || true)
  printf 'fuzz %-10s %s: %s runs in %s s, %s\n' "$name" "$verdict" "$runs" "$seconds" "${cov:-cov: ?}"
  if [ "$verdict" != ok ]; then
    grep -E 'ERROR|SUMMARY|broken|Test unit written' "$run/log.txt" | head -5 | sed 's/^/    /'
  fi
done
exit "$failed"
