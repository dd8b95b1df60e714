#!/usr/bin/env python3
"""Instructions snake-headless spends on a replayed tick and on a scripted step, counted by
callgrind, a benchmark (not a test): instruction counts do not move with the machine's load.

    python3 tests/bench/instructions.py [--headless build/release/snake-headless]

A replayed tick: the replay of the fast zigzag games of replay_ticks.py, 20 games against 2, the
difference in instructions over the difference in ticks (so the start-up and the first games'
one-time work count for nothing). A scripted step: a key, `wait 67` and `dump state` of
pipe_steps.py run from a script file, 2,000 steps against 200 the same way. Both run in a folder
with the game's pictures, so the replay paints its real tiles. Needs valgrind.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pipe_steps import step_lines  # noqa: E402
from replay_ticks import zigzag_game  # noqa: E402


def instructions(command, folder):
    """The instructions callgrind counts for the whole run of the command."""
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
                         + command, cwd=folder, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True)
    return int(re.search(r"refs:\s+([\d,]+)", run.stderr).group(1).replace(",", ""))


def replayed_tick(headless, folder):
    counts = {}
    for games in (2, 20):
        script = ["command 204", "wait 10"]
        for _ in range(games):
            script += zigzag_game()
        with open(os.path.join(folder, "games.txt"), "w") as out:
            out.write("\n".join(script) + "\n")
        session = "games%d.session" % games
        subprocess.run([headless, "--record", session, "games.txt"], cwd=folder,
                       stdout=subprocess.DEVNULL, check=True)
        with open(os.path.join(folder, session)) as recorded:
            ticks = sum(1 for line in recorded if line.startswith("tick "))
        counts[games] = (ticks, instructions([headless, "--replay", session], folder))
    (ticks_a, a), (ticks_b, b) = counts[2], counts[20]
    return (b - a) / (ticks_b - ticks_a), ticks_b, b / ticks_b


def scripted_step(headless, folder):
    counts = {}
    for steps in (200, 2000):
        path = os.path.join(folder, "steps%d.txt" % steps)
        with open(path, "w") as script:
            script.write("command 204\ncommand 205\nwait 10\n")
            for i in range(steps):
                script.write("\n".join(step_lines(i)) + "\n")
        counts[steps] = instructions([headless, path], folder)
    return (counts[2000] - counts[200]) / 1800


def main():
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--headless", default=os.path.join(source, "build", "release",
                                                           "snake-headless"))
    parser.add_argument("--res", default=os.path.join(source, "res"))
    args = parser.parse_args()
    headless = os.path.abspath(args.headless)
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "res"))
        for name in ("sys.bmp", "snake.bmp"):
            shutil.copy(os.path.join(args.res, name), os.path.join(folder, "res"))
        tick, ticks, whole = replayed_tick(headless, folder)
        step = scripted_step(headless, folder)
    print("instructions a replayed tick:  %8.0f  (the whole replay of %d ticks: %.0f a tick)"
          % (tick, ticks, whole))
    print("instructions a scripted step:  %8.0f" % step)


if __name__ == "__main__":
    main()
