# Shared by the snake-headless script tests (sourced, not a test itself).
# Usage in a test: source "$(dirname "$0")/common.bash" "$@"
set -euo pipefail

HEADLESS=$(realpath "$1")
SOURCE_DIR=$(realpath "$2")

# A fresh working directory with the game's pictures and sounds but no score file, so
# a run never writes into the source tree.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/res" "$WORK/sound"
for f in "$SOURCE_DIR"/res/*.bmp "$SOURCE_DIR"/res/*.ico "$SOURCE_DIR"/sound/*; do
  [ -f "$f" ] && cp "$f" "$WORK/${f#"$SOURCE_DIR"/}"
done
cd "$WORK"

# new_best_game FILE: a script that plays one game from the start to its box, a new best of 5.
new_best_game() {
  printf 'wait 100\ncommand 101\nwait 1000\nkey down\nwait 1400\nkey right\nwait 800\nkey up\nwait 2100\n' >"$1"
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# skip WHY: the machine cannot run the test (exit code 77, which ctest counts as skipped); with
# CI=true in the environment, where setup.sh has installed everything, a failure instead.
skip() {
  [ "${CI:-}" = true ] && fail "cannot run here: $* (with CI=true nothing is skipped)"
  echo "skipped: $*"
  exit 77
}

# run SCRIPT-TEXT: runs it as a script file; sets RC, trace in out.jsonl, errors in err.txt.
run() {
  printf '%b' "$1" >script.txt
  set +e
  "$HEADLESS" script.txt >out.jsonl 2>err.txt
  RC=$?
  set -e
}

# check PYTHON-CODE: runs the code with `events`, the trace's JSON objects in order, and the
# helpers first(name) and all_of(name); an AssertionError fails the test.
check() {
  python3 - "$1" <<'PY'
import json, sys
events = [json.loads(line) for line in open("out.jsonl") if line.strip()]
def all_of(name):
    return [e for e in events if e["event"] == name]
def first(name):
    found = all_of(name)
    assert found, "no %s event in %s" % (name, [e["event"] for e in events])
    return found[0]
for e in events:
    assert isinstance(e.get("t"), int) and isinstance(e.get("event"), str), e
assert [e["t"] for e in events] == sorted(e["t"] for e in events), "events not in time order"
exec(sys.argv[1])
PY
}
