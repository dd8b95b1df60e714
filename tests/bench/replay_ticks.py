#!/usr/bin/env python3
"""Ticks per second of a snake-headless replay, a benchmark (not a test): GAMES games at fast
speed, each a zigzag down and up the board's columns until the snake leaves it at the right,
recorded once from a script, then replayed ROUNDS times; the best round counts.

    python3 tests/bench/replay_ticks.py [--headless build/release/snake-headless]
                                        [--games 20] [--rounds 5]

Run it from the source folder, or give --res, so the game paints its real tiles.
"""
import argparse
import os
import shutil
import subprocess
import tempfile
import time

FAST = 67  # milliseconds a move


def zigzag_game():
    # Down a column, two cells right, up the next: the snake never meets itself, and leaves
    # the board at the right after about 430 moves.
    lines = ["command 101", "wait %d" % (FAST * 2)]
    for column in range(16):
        lines += ["key " + ("down" if column % 2 == 0 else "up"), "wait %d" % (FAST * 24)]
        lines += ["key right", "wait %d" % (FAST * 2)]
    lines += ["wait 3000"]  # off the board, the message box, a moment halted
    return lines


def main():
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--headless", default=os.path.join(source, "build", "release",
                                                           "snake-headless"))
    parser.add_argument("--res", default=os.path.join(source, "res"))
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    headless = os.path.abspath(args.headless)
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "res"))
        for name in ("sys.bmp", "snake.bmp"):
            shutil.copy(os.path.join(args.res, name), os.path.join(folder, "res"))
        script = ["command 204", "wait 10"]
        for _ in range(args.games):
            script += zigzag_game()
        with open(os.path.join(folder, "games.txt"), "w") as out:
            out.write("\n".join(script) + "\n")
        subprocess.run([headless, "--record", "games.session", "games.txt"], cwd=folder,
                       stdout=subprocess.DEVNULL, check=True)
        with open(os.path.join(folder, "games.session")) as recorded:
            lines = recorded.read().splitlines()
        ticks = sum(1 for line in lines if line.startswith("tick "))
        games = sum(1 for line in lines if line.startswith("over "))
        best = None
        for _ in range(args.rounds):
            if os.path.exists(os.path.join(folder, "res", "snake.sna")):
                os.remove(os.path.join(folder, "res", "snake.sna"))
            start = time.perf_counter()
            subprocess.run([headless, "--replay", "games.session"], cwd=folder,
                           stdout=subprocess.DEVNULL, check=True)
            elapsed = time.perf_counter() - start
            best = elapsed if best is None else min(best, elapsed)
    virtual = ticks * FAST / 1000
    print("%d games, %d ticks, %.0f s of play" % (games, ticks, virtual))
    print("ticks per second in the replay:  %8.0f" % (ticks / best))
    print("times real time:                 %8.0f" % (virtual / best))


if __name__ == "__main__":
    main()
