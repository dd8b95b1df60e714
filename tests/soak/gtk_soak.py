"""Soak of the desktop game under Xvfb: random arrows at a player's pace for a while (20
minutes by default), New Game after each end, the game's resident memory sampled every few
seconds. Prints figures; it passes or fails nothing, except when the game dies. Run it through
gtk_soak.sh. The display, the game's start and its reports are the GTK suite's (tests/e2e_gtk,
on the shared tests/desktop).
"""
import argparse
import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "e2e_gtk"))
import e2e  # noqa: E402  # it also puts tests/ on the path, for the shared tests/desktop
from desktop.screen import Failure, wait_until  # noqa: E402

ARROWS = ("Left", "Right", "Up", "Down")


def resident_kib(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise Failure("no resident memory for the game")


def new_game(play):
    at = len(play.game.lines)
    play.menu("g", "n")
    play.game.wait_line(r"check 102 0$", after=at)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--snake", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--seconds", type=float, default=1200)
    parser.add_argument("--sample", type=float, default=5, help="seconds between samples")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    random.seed(args.seed)

    play = e2e.Play(args, best=0)
    samples, games, keys = [], 0, 0
    try:
        play.start()
        game, display = play.game, play.display
        pid = game.process.pid
        began = time.monotonic()
        next_sample = began
        new_game(play)
        seen = len(game.lines)
        while time.monotonic() - began < args.seconds:
            if game.process.poll() is not None:
                raise Failure("the game ended by itself, code %d:\n%s"
                              % (game.process.returncode, game.log()))
            now = time.monotonic()
            if now >= next_sample:
                samples.append((now - began, resident_kib(pid)))
                next_sample += args.sample
            ended = game.find_line(r"message-box-open ", after=seen)
            if ended:
                at = ended[0]
                boxes = wait_until(lambda: display.windows(e2e.REPORT_TITLE), 10,
                                   "the message box")
                display.focus(boxes[0])
                display.key("Return")
                game.wait_line(r"message-box-closed$", after=at)
                display.focus(play.window)
                new_game(play)
                games += 1
                seen = len(game.lines)
                continue
            # A player's pace: a turn now and then, at a random moment.
            time.sleep(random.uniform(0.05, 0.6))
            display.key(random.choice(ARROWS))
            keys += 1
        samples.append((time.monotonic() - began, resident_kib(pid)))
        display.key("Escape")
        game.wait_exit(20)
    finally:
        play.close()

    values = [kib for _, kib in samples]
    warm = [kib for t, kib in samples if t >= min(300, args.seconds / 4)]
    print("gtk soak: %.0f s, %d games, %d keys, %d samples of resident memory every %.0f s"
          % (samples[-1][0], games, keys, len(samples), args.sample))
    print("gtk soak: resident memory at the start %.1f MiB, lowest %.1f, highest %.1f, at the "
          "end %.1f MiB" % (values[0] / 1024, min(values) / 1024, max(values) / 1024,
                            values[-1] / 1024))
    if len(warm) >= 2:
        print("gtk soak: after the first %.0f s it moved by %+.1f MiB (lowest %.1f, highest %.1f)"
              % (min(300, args.seconds / 4), (warm[-1] - warm[0]) / 1024, min(warm) / 1024,
                 max(warm) / 1024))
    return 0


if __name__ == "__main__":
    sys.exit(main())
