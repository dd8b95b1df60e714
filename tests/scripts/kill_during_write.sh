# The best score survives a crash: a game that ends with a new best, killed (SIGKILL) at
# random moments around the end-of-game write, leaves the score file with the old or the new
# best in slot 2 and every other byte as it was.
source "$(dirname "$0")/common.bash" "$@"

# New Game, a few turns, the snake runs off the board with a score of 5 over the best of 3.
new_best_game game.txt

python3 - "$HEADLESS" <<'PY' || fail "the score file was damaged by a kill"
import os, random, signal, struct, subprocess, sys, time

headless = sys.argv[1]
old = bytes(range(0x40, 0x40 + 64))
old = old[:8] + struct.pack("<I", 3) + old[12:]
new = old[:8] + struct.pack("<I", 5) + old[12:]

def start():
    with open("res/snake.sna", "wb") as f:
        f.write(old)
    return time.monotonic(), subprocess.Popen([headless, "game.txt"], stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL)

# When the write happens, seen from here: the moment the file changes in runs left alone.
moments = []
for _ in range(5):
    began, run = start()
    seen = None
    while run.poll() is None:
        if seen is None and open("res/snake.sna", "rb").read() != old:
            seen = time.monotonic() - began
    assert run.wait() == 0
    assert open("res/snake.sna", "rb").read() == new, "a run left alone did not store the best"
    if seen is not None:
        moments.append(seen)
write_at = sorted(moments)[len(moments) // 2] if moments else 0.01

random.seed(os.getpid())
outcomes = {"old": 0, "new": 0}
for attempt in range(40):
    began, run = start()
    # Around the write, which the polling above sees a little late.
    time.sleep(max(0.0, began + write_at * random.uniform(0.4, 1.3) - time.monotonic()))
    run.send_signal(signal.SIGKILL)
    run.wait()
    after = open("res/snake.sna", "rb").read()
    assert after in (old, new), "kill %d left %s" % (attempt, after.hex())
    outcomes["old" if after == old else "new"] += 1
print("kills: %(old)d left the old best, %(new)d the new one" % outcomes,
      "(the write about %.1f ms after the start)" % (write_at * 1000))
PY
echo "kill during write: ok"
