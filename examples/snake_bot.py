#!/usr/bin/env python3
"""A small bot that plays the game through snake-headless's pipe: it reads the game's state,
sends a key, lets one tick pass, and reads the state again. It keeps alive first, then goes
for the nearest apple.

    python3 examples/snake_bot.py [--headless build/default/snake-headless] [--games 1]

Python's standard library only. It plays in a fresh folder of its own, so the best score it
makes is not yours; it prints each game's score.
"""
import argparse
import collections
import json
import os
import subprocess
import sys
import tempfile

COLUMNS, ROWS = 32, 28
EMPTY, FIRST_APPLE, LAST_APPLE, OLD_APPLE, WALL = 0, 9, 13, 14, 15
FAST, NEW_GAME = 204, 101
TICK_MS = 67  # a move every 67 ms at fast speed
MOVES = {"right": (1, 0), "down": (0, 1), "left": (-1, 0), "up": (0, -1)}


class Game:
    """snake-headless on the other end of a pipe, one line of script at a time."""

    def __init__(self, headless, folder):
        self.process = subprocess.Popen([headless, "-"], cwd=folder, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(self, *lines):
        self.process.stdin.write("".join(line + "\n" for line in lines))
        self.process.stdin.flush()

    def state(self):
        """Asks for the state and reads the trace up to it; the game-over box on the way too."""
        self.send("dump state")
        ended = False
        for line in self.process.stdout:
            event = json.loads(line)
            if event["event"] == "messagebox":
                ended = True
            if event["event"] == "state":
                return event, ended
        raise RuntimeError("the game's trace ended")

    def close(self):
        self.send("key escape", "wait 1500")
        self.process.stdin.close()
        self.process.wait(timeout=30)


def cells(state):
    board = state["board"]
    return [int(board[2 * i:2 * i + 2], 16) for i in range(COLUMNS * ROWS)]


def free(board, x, y):
    """A cell the head may enter: on the board, no snake, no wall, no old apple."""
    if not (0 <= x < COLUMNS and 0 <= y < ROWS):
        return False
    code = board[x + COLUMNS * y]
    return code == EMPTY or FIRST_APPLE <= code <= LAST_APPLE


def room(board, x, y, limit=200):
    """How many free cells can be reached from (x, y): a move into a pocket is a trap."""
    seen, queue = {(x, y)}, collections.deque([(x, y)])
    while queue and len(seen) < limit:
        cx, cy = queue.popleft()
        for dx, dy in MOVES.values():
            nxt = (cx + dx, cy + dy)
            if nxt not in seen and free(board, *nxt):
                seen.add(nxt)
                queue.append(nxt)
    return len(seen)


def choose(state):
    """The key toward the nearest apple that leaves room to live; else the roomiest move."""
    board = cells(state)
    hx, hy = state["headX"], state["headY"]
    safe = {name: (hx + dx, hy + dy) for name, (dx, dy) in MOVES.items()
            if free(board, hx + dx, hy + dy)}
    if not safe:
        return None
    length = state["score"] + 8
    first = {}
    queue = collections.deque()
    for name, cell in safe.items():
        first[cell] = name
        queue.append(cell)
    while queue:
        x, y = queue.popleft()
        if FIRST_APPLE <= board[x + COLUMNS * y] <= LAST_APPLE:
            name = first[(x, y)]
            if room(board, *safe[name]) > min(length, 150):
                return name
            break
        for dx, dy in MOVES.values():
            nxt = (x + dx, y + dy)
            if nxt not in first and free(board, *nxt):
                first[nxt] = first[(x, y)]
                queue.append(nxt)
    return max(safe, key=lambda name: room(board, *safe[name]))


def play(game, max_steps):
    """One game; its score when it ends or the steps run out."""
    game.send("command %d" % NEW_GAME, "wait %d" % (TICK_MS // 2))
    state, _ = game.state()
    for _ in range(max_steps):
        key = choose(state)
        if key is not None and MOVES[key] != (state["dirX"], state["dirY"]):
            game.send("key " + key)
        game.send("wait %d" % TICK_MS)
        state, ended = game.state()
        if ended:
            break
    return state["score"]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--headless", default=os.path.join(here, "..", "build", "default",
                                                           "snake-headless"))
    parser.add_argument("--games", type=int, default=1)
    parser.add_argument("--steps", type=int, default=5000, help="moves a game at the most")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        os.mkdir(os.path.join(folder, "res"))  # where the game keeps its best score
        game = Game(os.path.abspath(args.headless), folder)
        game.send("command %d" % FAST, "wait 10")
        for number in range(1, args.games + 1):
            print("game %d: score %d" % (number, play(game, args.steps)), flush=True)
            game.send("wait 600")  # the message box closes
        game.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
