#!/usr/bin/env python3
"""Steps per second through snake-headless, a benchmark (not a test): a step is one key, one
tick's wait and the state read back. Through the pipe, each step is written after the state
of the one before has been read, as a program playing the game does; through a script, the
same steps are one file run at once.

    python3 tests/bench/pipe_steps.py [--headless build/release/snake-headless] [--steps 5000]
"""
import argparse
import json
import os
import subprocess
import tempfile
import time

KEYS = ("down", "right", "up", "left")


def step_lines(i):
    return ["key " + KEYS[i % 4], "wait 67", "dump state"]


def through_pipe(headless, folder, steps):
    game = subprocess.Popen([headless, "-"], cwd=folder, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True, bufsize=1)
    game.stdin.write("command 204\ncommand 205\nwait 10\n")
    start = time.perf_counter()
    for i in range(steps):
        game.stdin.write("\n".join(step_lines(i)) + "\n")
        game.stdin.flush()
        for line in game.stdout:
            if json.loads(line)["event"] == "state":
                break
    elapsed = time.perf_counter() - start
    game.stdin.close()
    game.wait(timeout=30)
    return steps / elapsed


def through_script(headless, folder, steps):
    path = os.path.join(folder, "steps.txt")
    with open(path, "w") as script:
        script.write("command 204\ncommand 205\nwait 10\n")
        for i in range(steps):
            script.write("\n".join(step_lines(i)) + "\n")
    start = time.perf_counter()
    subprocess.run([headless, path], cwd=folder, stdout=subprocess.DEVNULL, check=True)
    return steps / (time.perf_counter() - start)


def main():
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--headless", default=os.path.join(source, "build", "release",
                                                           "snake-headless"))
    parser.add_argument("--steps", type=int, default=5000)
    args = parser.parse_args()
    headless = os.path.abspath(args.headless)
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "res"))
        pipe = through_pipe(headless, folder, args.steps)
        script = through_script(headless, folder, args.steps)
    print("steps per second through the pipe:   %8.0f" % pipe)
    print("steps per second through a script:  %8.0f" % script)


if __name__ == "__main__":
    main()
