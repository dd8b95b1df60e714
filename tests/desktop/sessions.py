"""What both desktop suites use to show that their host drives the game as the virtual host
does: a random play that reaches every command, the game ends a session file recorded, and
the same file replayed by snake-headless from an empty folder of its own.

A desktop case plays with random_play() while its game records (--record FILE), then
checks replay(): snake-headless --replay of that file must end every game where the desktop
game did, with the same report and best score, and make no score file of its own. The other
way round, a session recorded by snake-headless (record_script) is replayed by a desktop game.
"""
import json
import os
import random
import re
import shutil
import subprocess
import tempfile

from desktop.screen import Failure, wait_until

# The menu commands, as their mnemonics reach them on both hosts: the menu's letter, then the
# item's.
MENU_KEYS = {
    "new game": ("g", "n"), "pause": ("g", "p"), "music": ("o", "m"),
    "slow": ("o", "s"), "medium": ("o", "d"), "fast": ("o", "f"),
    "old apple": ("o", "o"), "maze": ("o", "z"),
}
ARROWS = ("Left", "Right", "Up", "Down")


# A game that ends at once, whose message box the recording's player left open for a minute,
# then a new game: a replay whose box closed early would wait out the minute for its ticks.
LONG_BOX_SCRIPT = ("boxdelay 60000\nwait 100\ncommand 101\nwait 300\nkey up\nwait 61000\n"
                   "command 101\nwait 3000\n")


def record_script(headless, text, folder, name):
    """Records the script (its text) with snake-headless in a folder with the game's files;
    returns the session file's path."""
    script, session = os.path.join(folder, name + ".txt"), os.path.join(folder, name + ".session")
    with open(script, "w") as f:
        f.write(text)
    run = subprocess.run([os.path.abspath(headless), "--record", session, script], cwd=folder,
                         capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        raise RuntimeError("snake-headless could not record %s (%d): %s" % (
            script, run.returncode, run.stderr))
    return session


def random_play(seed, seconds, clock):
    """Yields (action, pause) for `seconds` of `clock`: an arrow key or a menu command by its
    MENU_KEYS name, then how long to wait. Arrows come most; every command comes now and then,
    the three speeds among them, Pause twice in a row, and New Game often, so that many short
    games end and start."""
    rng = random.Random(seed)
    start = clock()
    commands = ["slow", "medium", "fast", "old apple", "maze", "music", "pause", "new game"]
    # Each command once early on, then at random.
    planned = rng.sample(commands, len(commands))
    while clock() - start < seconds:
        if planned and rng.random() < 0.25:
            action = planned.pop()
        elif rng.random() < 0.15:
            action = rng.choice(commands + ["new game"] * 3)
        else:
            action = rng.choice(ARROWS)
        yield action, rng.uniform(0.05, 0.5)
        if action == "pause":
            yield "pause", rng.uniform(0.2, 0.6)


# A game's end: score, best, reason, in version 2 the checksum of the picture seen, and the text.
OVER = re.compile(r'^over (\d+) (\d+) (\d+)(?: \d+)? "((?:[^"\\]|\\.)*)"$')


def game_ends(path):
    """The check values of each game's end in a session file: (score, best, reason, text)."""
    ends = []
    with open(path) as f:
        for line in f:
            match = OVER.match(line.rstrip("\n"))
            if match:
                text = re.sub(r"\\(.)", r"\1", match.group(4))
                ends.append((int(match.group(1)), int(match.group(2)), int(match.group(3)), text))
    return ends


# Every menu command a random play must reach: New Game, Pause, Music, the three speeds, Old
# apple and Maze.
COMMANDS = {101, 102, 201, 202, 203, 204, 205, 206}


# The MENU_KEYS name of each command, by identifier.
COMMAND_NAMES = {101: "new game", 102: "pause", 201: "music", 202: "slow", 203: "medium",
                 204: "fast", 205: "old apple", 206: "maze"}


def commands_in(text):
    """The menu commands the window received, by identifier, in a session's text."""
    return {int(line.split()[1]) for line in text.splitlines() if line.startswith("command ")}


def commands(path):
    """The menu commands the window received, by identifier (none while there is no file)."""
    if not os.path.exists(path):
        return set()
    with open(path) as f:
        return commands_in(f.read())


def reach_every_command(recorded, send, close_report, timeout=20):
    """Ends a random play: each command its recording does not hold yet is chosen again until
    it does. A command chosen as a game ends goes to the message box, and a loaded machine plays
    fewer actions in the minute, so the play may not come to it again. recorded() gives the
    commands the recording holds so far (the game writes it every two seconds); `send` chooses
    a command by its MENU_KEYS name; close_report() closes a message box that is open (true if
    there was one)."""
    for number in sorted(COMMANDS - recorded()):
        print("the play did not reach command %d: chosen again" % number)
        for _ in range(3):  # once more each time a message box took it
            while close_report():
                pass
            send(COMMAND_NAMES[number])
            reached = wait_until(lambda: number in recorded() or
                                 ("a box" if close_report() else None), timeout,
                                 "the recording to hold command %d" % number, every=0.2)
            if reached is True:
                break
        else:
            raise Failure("command %d never reached the recording" % number)


def check_recording(path):
    """What a random play's recording must hold: its last line, two games ended or more and
    every command; a problem to report, or None. Prints what it holds."""
    ends = game_ends(path)
    print("recorded %d games; ends %s" % (len(ends), sorted({e[2] for e in ends})))
    if not session_ended(path):
        return "the session file is cut short"
    if len(ends) < 2:
        return "only %d games ended" % len(ends)
    missing = COMMANDS - commands(path)
    if missing:
        return "the play never reached the commands %s" % sorted(missing)
    return None


def session_ended(path):
    """Whether the file has its last line: the session was closed, not cut short."""
    with open(path) as f:
        lines = [line.strip() for line in f if line.strip()]
    return bool(lines) and lines[-1] == "end"


def replay(headless, path):
    """Replays the session in virtual time from a scratch folder of its own, which holds nothing:
    snake-headless finds the game's pictures and sounds beside itself, as the desktop game does,
    and plays the recorded best scores. (exit code, the message boxes' texts in order, what the
    replay left in the folder, standard error)."""
    folder = tempfile.mkdtemp(prefix="snake-replay-")
    try:
        run = subprocess.run([os.path.abspath(headless), "--replay", os.path.abspath(path)],
                             cwd=folder, capture_output=True, text=True, timeout=300)
        texts = [e["text"] for e in map(json.loads, run.stdout.splitlines())
                 if e["event"] == "messagebox"]
        return run.returncode, texts, sorted(os.listdir(folder)), run.stderr
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def replays_alike(headless, recorded, shown):
    """What every desktop suite's random play must show of its recording: it holds what such a
    play reaches (check_recording), it ended its games with the reports the host showed, and
    snake-headless replays it to the same reports, with the recorded best scores and no score
    file of its own. Returns the game ends (score, best, reason, text); a Failure says what
    differs."""
    problem = check_recording(recorded)
    if problem:
        raise Failure(problem)
    ends = game_ends(recorded)
    if [e[3] for e in ends] != shown:
        raise Failure("recorded %r, shown %r" % (ends, shown))
    code, texts, left, errors = replay(headless, recorded)
    if code != 0 or texts != shown:
        raise Failure("the replay ended with %d and reported %r, the host showed %r: %s" % (
            code, texts, shown, errors))
    if left:
        raise Failure("the replay left %r in its folder: it plays the recorded best scores" % left)
    return ends
