# The best score survives a crash: a game that ends with a new best, killed (SIGKILL) as it
# enters each system call on the score file and as it exits, leaves the score file with the old
# best in slot 2 when the kill came before the write and the new one after, every other byte as
# it was. The calls on the file come in the same order each run (virtual time; a sanitizer's
# own calls in between may not), so strace finds them in a run left alone and then kills the
# game at each in turn: the kills fall on both sides of the write, whatever the machine's speed.
source "$(dirname "$0")/common.bash" "$@"

if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
  skip "strace is missing or may not trace here"
fi

# New Game, a few turns, the snake runs off the board with a score of 5 over the best of 3.
new_best_game game.txt

python3 - "$HEADLESS" <<'PY' || fail "a kill left the score file damaged, or not as the write had left it"
import os, re, signal, struct, subprocess, sys

headless = sys.argv[1]
old = bytes(range(0x40, 0x40 + 64))
old = old[:8] + struct.pack("<I", 3) + old[12:]
new = old[:8] + struct.pack("<I", 5) + old[12:]


# LeakSanitizer cannot run under a tracer: a sanitizer build checks for leaks elsewhere.
traced = dict(os.environ, ASAN_OPTIONS=":".join(
    filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"])))


def reset():
    with open("res/snake.sna", "wb") as f:
        f.write(old)


# The run left alone: its calls on the score file, in order.
score_file = os.path.abspath("res/snake.sna")
reset()
alone = subprocess.run(["strace", "-f", "-y", "-P", score_file, "-o", "calls.txt", headless,
                        "game.txt"], env=traced, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, errors="replace")
assert alone.returncode == 0, "the run left alone, traced, ended with %d: %s" % (
    alone.returncode, alone.stderr[-2000:])
assert open("res/snake.sna", "rb").read() == new, "a run left alone did not store the best"
calls = []  # the name of each call on the file
writes = []
for line in open("calls.txt"):
    match = re.match(r"\d+ +(\w+)\(", line)
    if match:
        if match.group(1).startswith(("write", "pwrite")):
            writes.append(len(calls))
        calls.append(match.group(1))
assert len(writes) == 1, "the run wrote the score file %d times, not once" % len(writes)
write = writes[0]

sides = {"before": 0, "after": 0}
# Each call on the file, counted as strace counts them with -P, and the exit at the end.
points = [(name, sum(1 for n in calls[:at + 1] if n == name), at <= write, ["-P", score_file])
          for at, name in enumerate(calls)] + [("exit_group", 1, False, [])]
for name, nth, before, only in points:
    reset()
    run = subprocess.run(["strace", "-o", "/dev/null", *only, "-e", "trace=" + name,
                          "-e", "inject=%s:signal=KILL:when=%d" % (name, nth), headless,
                          "game.txt"], env=traced, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, errors="replace")
    # strace ends as its tracee did: by the signal itself, or with its number over 128.
    assert run.returncode in (-signal.SIGKILL, 128 + signal.SIGKILL), \
        "the run was not killed entering %s number %d: exit code %d: %s" % (
            name, nth, run.returncode, run.stderr[-2000:])
    after = open("res/snake.sna", "rb").read()
    side = "before" if before else "after"  # the write has not run as it is entered
    assert after == (old if before else new), \
        "killed entering %s number %d, %s the write, left %s" % (name, nth, side, after.hex())
    sides[side] += 1
assert sides["before"] and sides["after"], "the kills fell on one side of the write: %r" % sides
print("kills: %(before)d before the write left the old best, %(after)d after it the new one"
      % sides)
PY
echo "kill during write: ok"
