"""Measures the desktop game in play, under Xvfb: the rate the strip shows, key-to-screen
latency, the game timer's period, CPU use halted and playing. Prints figures; it passes or
fails nothing. Run through `bench.sh --latency`; `bench.sh` alone compares start and memory.
"""
import argparse
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402  # it also puts tests/ on the path, for the shared tests/desktop
from harness import cpu_seconds, cpu_use  # noqa: E402
from desktop.screen import wait_until  # noqa: E402
from desktop.sheets import (  # noqa: E402
    BOARD_COLUMNS, BOARD_ROWS, CLIENT_SIZE, DIGIT_HEIGHT, DIGIT_ROW, DIGIT_WIDTH, HEAD_DOWN,
    HEAD_RIGHT, RATE_FIELD, TILE, heads)

def memory(pid):
    values = {}
    for line in open("/proc/%d/status" % pid):
        key, _, rest = line.partition(":")
        if key in ("VmRSS", "VmHWM"):
            values[key] = int(rest.split()[0]) // 1024
    return values


def read_number(play, x, y, digits=4):
    """The number the strip shows from (x, y) of the client area, read glyph by glyph."""
    glyphs = {play.sheets.digit(d).rgb: d for d in range(10)}
    cx, cy, _, _ = play.client
    shot = play.display.grab(cx + x, cy + y, DIGIT_WIDTH * digits, DIGIT_HEIGHT)
    value = None
    for i in range(digits):
        d = glyphs.get(shot.block(DIGIT_WIDTH * i, 0, DIGIT_WIDTH, DIGIT_HEIGHT))
        if d is None:
            break
        value = d if value is None else 10 * value + d
    return value


def head_in_rows(play, rows, code):
    cx, cy, _, _ = play.client
    top = max(0, min(rows))
    bottom = min(BOARD_ROWS - 1, max(rows))
    shot = play.display.grab(cx, cy + TILE * top, CLIENT_SIZE[0], TILE * (bottom - top + 1))
    for y in range(bottom - top + 1):
        for x in range(BOARD_COLUMNS):
            if play.sheets.tile_codes.get(shot.block(TILE * x, TILE * y, TILE, TILE)) == code:
                return x, top + y
    return None


def latencies(play, samples, period):
    """Key press to the screen showing the head turned, along a staircase down the board."""
    found = []
    cells = play.wait_board(lambda c: heads(c), "the head")
    (x, y), _ = heads(cells)[0]
    turns = [("Down", HEAD_DOWN), ("Right", HEAD_RIGHT)]
    for i in range(samples):
        key, code = turns[i % 2]
        rows = range(y - 1, y + 4)
        # A random moment within the move's period, as a player's presses come.
        time.sleep(random.uniform(0, period))
        start = time.monotonic()
        play.display.key(key)
        where = wait_until(lambda: head_in_rows(play, rows, code), 5, "the head to turn",
                           longest_poll=0.0005)
        found.append(1000 * (time.monotonic() - start))
        x, y = where
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--snake", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--samples", type=int, default=12)
    args = parser.parse_args()

    play = e2e.Play(args)
    try:
        game, display = play.game, play.display
        px, py, pw, ph = game.rectangle("dialog-picture")
        dial = play.sheets.dial
        wait_until(lambda: display.grab(px + 1, py + 1, dial.width, dial.height)
                   .differences(dial) == 0, 20, "the dialog on screen")
        to_dialog = 1000 * (time.monotonic() - game.started)
        play.start()
        pid = game.process.pid
        idle = cpu_use(pid, 5)
        mark = len(game.lines)
        play.menu("g", "n")
        game.wait_line(r"check 102 0$", after=mark)
        results = {}

        def playing():
            cpu, start = cpu_seconds(pid), time.monotonic()
            results["slow"] = latencies(play, args.samples, 0.2)
            results["rate"] = read_number(play, RATE_FIELD[0], DIGIT_ROW)
            at = len(game.lines)
            play.menu("o", "f")
            results["fast_from"], _ = game.wait_line(r"check 204 1$", after=at)
            results["fast"] = latencies(play, args.samples, 0.067)
            results["cpu"] = 100 * (cpu_seconds(pid) - cpu) / (time.monotonic() - start)
            # Paused, the game timer runs on: five seconds of its ticks.
            at = len(game.lines)
            play.menu("g", "p")
            results["ticks_from"], _ = game.wait_line(r"check 102 1$", after=at)
            at = results["ticks_from"]
            for _ in range(75):
                at, _ = game.wait_line(r"tick$", after=at + 1)
        playing()
        playing_cpu = results["cpu"]
        mem = memory(pid)
        # The game timer's ticks as the reports arrived, while the fast speed ran.
        ticks = [t for t, line in game.lines[results["ticks_from"] + 1:] if line == "tick"]
        display.key("Escape")
        game.wait_exit(20)
    finally:
        play.close()
    print("start to dialog on screen: %.0f ms" % to_dialog)
    print("rate shown in the strip while playing: %s passes per second" % results["rate"])
    for speed, period in (("slow", 200), ("fast", 67)):
        keys = results[speed]
        print("key to screen, %s speed (%d ms a move), %d presses at random moments: "
              "median %.0f ms, max %.0f ms" % (speed, period, len(keys), statistics.median(keys),
                                               max(keys)))
    gaps = [1000 * (b - a) for a, b in zip(ticks, ticks[1:])]
    if gaps:
        print("game timer at 67 ms: mean period %.1f ms over %d ticks (%.0f to %.0f ms)"
              % (statistics.mean(gaps), len(gaps), min(gaps), max(gaps)))
    print("CPU, halted game: %.1f %% of one core; playing: %.1f %%" % (idle, playing_cpu))
    print("resident memory: %d MiB (peak %d MiB)" % (mem.get("VmRSS", 0), mem.get("VmHWM", 0)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
