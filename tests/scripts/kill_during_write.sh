# The best score survives a crash: a game that ends with a new best, killed (SIGKILL) at each
# system call from just before the end-of-game write to the end of the run, leaves the score
# file with the old best in slot 2 when the kill came before the write and the new one after,
# every other byte as it was. The run is the same system calls in the same order each time
# (virtual time), so strace finds them in a run left alone and then kills the game as it
# enters each one in turn: the kills fall on both sides of the write, whatever the machine's
# speed.
source "$(dirname "$0")/common.bash" "$@"

if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
  skip "strace is missing or may not trace here"
fi

# New Game, a few turns, the snake runs off the board with a score of 5 over the best of 3.
new_best_game game.txt

python3 - "$HEADLESS" <<'PY' || fail "a kill left the score file damaged, or not as the write had left it"
import re, signal, struct, subprocess, sys

headless = sys.argv[1]
old = bytes(range(0x40, 0x40 + 64))
old = old[:8] + struct.pack("<I", 3) + old[12:]
new = old[:8] + struct.pack("<I", 5) + old[12:]


def reset():
    with open("res/snake.sna", "wb") as f:
        f.write(old)


# The run left alone, every system call in order, with the files behind its descriptors.
reset()
subprocess.run(["strace", "-f", "-y", "-o", "calls.txt", headless, "game.txt"], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
assert open("res/snake.sna", "rb").read() == new, "a run left alone did not store the best"
calls = []  # (name, line) of each call
for line in open("calls.txt"):
    match = re.match(r"\d+ +(\w+)\(", line)
    if match:
        calls.append((match.group(1), line))
writes = [i for i, (name, line) in enumerate(calls)
          if name.startswith(("write", "pwrite")) and re.search(r"\(\d+<[^>]*/res/snake\.sna>", line)]
assert len(writes) == 1, "the run wrote the score file %d times, not once" % len(writes)
write = writes[0]
# From the opening of the file for the write (the last opening before it) to the run's end.
opening = max(i for i, (name, line) in enumerate(calls[:write])
              if name.startswith("open") and "res/snake.sna" in line)

sides = {"before": 0, "after": 0}
for at in range(opening - 1, len(calls)):
    name = calls[at][0]
    nth = sum(1 for n, _ in calls[:at + 1] if n == name)  # strace counts each call on its own
    reset()
    run = subprocess.run(["strace", "-o", "/dev/null", "-e", "trace=" + name,
                          "-e", "inject=%s:signal=KILL:when=%d" % (name, nth), headless,
                          "game.txt"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # strace ends as its tracee did: by the signal itself, or with its number over 128.
    assert run.returncode in (-signal.SIGKILL, 128 + signal.SIGKILL), \
        "the run was not killed entering its %s (call %d): exit code %d" % (name, at,
                                                                            run.returncode)
    after = open("res/snake.sna", "rb").read()
    side = "before" if at <= write else "after"  # the write has not run as it is entered
    assert after == (old if side == "before" else new), \
        "killed entering %s (call %d, %s the write) left %s" % (name, at, side, after.hex())
    sides[side] += 1
assert sides["before"] and sides["after"], "the kills fell on one side of the write: %r" % sides
print("kills: %(before)d before the write left the old best, %(after)d after it the new one"
      % sides)
PY
echo "kill during write: ok"
