"""Start and memory of the desktop game beside a bare GTK 3 window (the floor, built here) and,
where installed, KSnakeDuel, GNOME Nibbles and the Windows build under Wine. One interleaved
run, each round on a cold X server (fresh, no program has run on it) and on a warm one (held
for the whole run, with a GTK program running on it as on a desktop). Prints min / median / max
of each figure; it passes or fails nothing. Run through bench.sh.

- start: exec to the first frame with content on the screen, read from the screen (ours: the
  start-up dialog's picture, pixel for pixel; the floor: its colour; the others: a window of
  several colours);
- to main window (ours): exec to the board on screen, the dialog's button clicked as soon as
  the dialog is on screen;
- RSS, PSS and USS (smaps_rollup; USS is the pages no other process maps, private clean and
  dirty) 4 s after the window is shown, halted; playing (games that end, as a player's do: New
  Game, the nearest apple eaten, then out of the board, the message box closed; so the pop and
  the end sound play and the audio is loaded; music off); with the Option menu opened once
  (Old apple switched on and off again: what the menu itself costs); with the music playing,
  and after Music Off;
- CPU halted and playing, per cent of one core.
"""
import argparse
import datetime
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]
import e2e  # noqa: E402
import harness  # noqa: E402
from harness import Display, cpu_use  # noqa: E402
from desktop.screen import Failure, die_with_parent, wait_until  # noqa: E402
from desktop.sheets import (  # noqa: E402
    BOARD_COLUMNS, BOARD_ROWS, HEAD_RIGHT, TILE, BoardView, Sheets, copy_game_files, heads)

DESKTOP_ENV = dict(GDK_BACKEND="x11", NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory",
                   GTK_THEME="Adwaita", GDK_SCALE="1", GDK_DPI_SCALE="1",
                   QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="0")
FLOOR_COLOUR = (0x30, 0x80, 0xc0)


def memory(pid):
    """RSS, PSS and USS in MiB."""
    values = {}
    for line in open("/proc/%d/smaps_rollup" % pid):
        key, _, rest = line.partition(":")
        if key in ("Rss", "Pss", "Private_Clean", "Private_Dirty"):
            values[key] = int(rest.split()[0]) / 1024
    return values["Rss"], values["Pss"], values["Private_Clean"] + values["Private_Dirty"]


def record_memory(results, key, pid, suffix):
    for figure, value in zip(("rss", "pss", "uss"), memory(pid)):
        record(results, key, figure + suffix, value)


def pause(seconds):
    start = time.monotonic()
    wait_until(lambda: time.monotonic() - start >= seconds, seconds + 5, "%g s" % seconds)


def several_colours(display):
    """A window of content: rows across the screen show at least four colours other than the
    empty screen's."""
    colours = set()
    for y in range(48, display.size[1] - 48, 24):
        row = display.grab(0, y, display.size[0], 1).rgb
        colours.update(row[i:i + 3] for i in range(0, len(row), 12))
    colours -= display.empty_colours
    return len(colours) >= 4


def empty_colours(display):
    found = set()
    for y in range(48, display.size[1] - 48, 24):
        row = display.grab(0, y, display.size[0], 1).rgb
        found.update(row[i:i + 3] for i in range(0, len(row), 12))
    return found


def floor_on_screen(display):
    w, h = display.size
    return all(display.grab(x, y, 1, 1).pixel(0, 0) == FLOOR_COLOUR
               for x, y in ((w // 2, h // 2), (w // 2 - 200, h // 2 - 200),
                            (w // 2 + 200, h // 2 + 200)))


class Program:
    """One program under test: how to start it and how to see its first frame."""

    def __init__(self, name, command, first_frame, cwd=None, env=None, game=False, bus=False):
        self.name, self.command, self.first_frame = name, command, first_frame
        self.cwd, self.env, self.game, self.bus = cwd, env or {}, game, bus


def build_floor(source, folder):
    binary = os.path.join(folder, "bare-window")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["cc", "-O2", os.path.join(HERE, "bare_window.c"), "-o", binary] + flags,
                   check=True)
    return binary


class Wine:
    """The Windows build in a Wine prefix of its own."""

    def __init__(self, exe, folder):
        sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e_wine"))
        import wine_e2e
        self.module = wine_e2e
        self.prefix = os.path.join(folder, "prefix")
        wine_e2e.make_prefix(self.prefix)
        self.game = os.path.join(folder, "wine-game")
        os.makedirs(self.game)
        shutil.copy(exe, self.game)
        source = os.path.dirname(os.path.dirname(HERE))
        copy_game_files(source, self.game)

    def env(self, display):
        return self.module.wine_environment(self.prefix, display.name)

    def end(self, display):
        subprocess.run(["wineserver", "-k"], env=self.env(display), capture_output=True)


def run_once(program, display, results, key, args, wine=None):
    """Starts the program, times its first frame, samples memory and CPU, and ends it."""
    if program.game:
        return run_game(program, display, results, key, args)
    env = display.env()
    env.update(DESKTOP_ENV)
    env.update(program.env)
    if wine is not None:
        env = wine.env(display)
    started = time.monotonic()
    process = subprocess.Popen(program.command, cwd=program.cwd, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
    try:
        wait_until(lambda: program.first_frame(display), 60, "%s on screen" % program.name,
                   longest_poll=0.002)
        record(results, key, "start", 1000 * (time.monotonic() - started))
        pause(4)
        # Under Wine the preloader execs the program in place; a peer runs under a D-Bus
        # session of its own (KDE's and GNOME's games want one), as its child.
        pid = process.pid
        if program.bus:
            pid = wait_until(lambda: child_of(process.pid), 10, "%s's process" % program.name)
        record_memory(results, key, pid, "")
        record(results, key, "cpu", cpu_use(pid, 5))
    finally:
        child = child_of(process.pid) if program.bus else None
        if child:
            os.kill(child, signal.SIGKILL)
        process.kill()
        process.wait()
        if wine is not None:
            wine.end(display)


def child_of(parent):
    """A child process of `parent` other than the D-Bus daemon, or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = open("/proc/%s/stat" % entry).read()
        except OSError:
            continue
        name, rest = stat.split("(", 1)[1].rsplit(")", 1)
        if int(rest.split()[1]) == parent and not name.startswith("dbus"):
            return int(entry)
    return None


def record(results, key, figure, value):
    results.setdefault(key, {}).setdefault(figure, []).append(value)


class Games(BoardView):
    """Games as a player plays them, one step a call: New Game; the snake goes for the nearest
    apple (the pop sound), then leaves the board by its nearest edge (the end sound); the
    message box is closed, and a new game starts."""

    def __init__(self, display, sheets, game, window):
        self.display, self.sheets, self.game, self.window = display, sheets, game, window
        self.client = game.rectangle("client")[:2]
        self.apple = None  # the step going for an apple, while the game runs
        self.mark = 0
        self.ended = self.apples = 0

    def grab_client(self):
        return self.display.grab(*self.client, *e2e.CLIENT_SIZE)

    def step(self):
        if self.apple is None:
            self.mark = len(self.game.lines)
            self.display.key("Alt_L", "g")
            self.display.key("n")
            self.game.wait_line(r"check 102 0$", after=self.mark)
            self.apple = e2e.go_for_an_apple(self)
            self.leaving = False
            return False
        ended = self.game.find_line(r"message-box-open", self.mark)
        if ended:
            harness.close_report_box(self.game, self.display, self.window, ended[0])
            self.ended += 1
            self.apple = None
        elif not self.leaving:
            try:
                if self.apple():
                    self.apples += 1
                    self.leave()
            except Failure:
                pass  # the game ended on the way: its box is closed at the next step
        return False

    def finish(self):
        """Ends the game under way as the others ended and closes its box: the game stands
        halted, as before the play."""
        if self.apple is None:
            return
        if not self.leaving:
            self.leave()
        wait_until(lambda: self.step() or self.apple is None, 60, "the last game to end")

    def leave(self):
        """Out of the board by the nearest edge that is not behind the head."""
        found = heads(self.cells())
        if not found:
            self.display.key("Up")
            self.leaving = True
            return
        (x, y), code = found[0]
        now = e2e.GOING[code]
        edges = {(-1, 0): x, (1, 0): BOARD_COLUMNS - 1 - x, (0, -1): y,
                 (0, 1): BOARD_ROWS - 1 - y}
        direction = min((d for d in edges if d != (-now[0], -now[1])), key=edges.get)
        if direction != now:
            self.display.key(e2e.KEYS[direction])
        self.leaving = True


def run_game(program, display, results, key, args):
    session = harness.Session.__new__(harness.Session)
    session.folder = harness.game_folder("snake-bench-")
    harness.game_files(args.source, args.snake, session.folder)
    session.sheets = Sheets(os.path.join(session.folder, "res"))
    session.display, session.binary, session.extra_env = display, args.snake, {}
    game = session.game = harness.Game(args.snake, session.folder, display)
    try:
        # Short polls: the figures are milliseconds.
        bx, by, bw, bh = game.rectangle("dialog-button", timeout=60, longest_poll=0.002)
        seen = session.dialog_on_screen(timeout=60, longest_poll=0.002)
        record(results, key, "start", 1000 * (seen - game.started))
        display.click(bx + bw // 2, by + bh // 2)
        cx, cy, _, _ = game.rectangle("client", longest_poll=0.002)
        head = session.sheets.tile(HEAD_RIGHT)
        wait_until(lambda: display.grab(cx, cy, TILE, TILE).differences(head) == 0, 20,
                   "the board on screen", longest_poll=0.002)
        record(results, key, "main", 1000 * (time.monotonic() - game.started))
        window = session.main_window(r"^ Duroz o\.04( .*)?$")
        pid = game.process.pid
        pause(4)
        record_memory(results, key, pid, "")
        record(results, key, "cpu", cpu_use(pid, 5))
        # Playing: games that end, with their sounds, one after the other.
        games = Games(display, session.sheets, game, window)
        record(results, key, "cpu_play", cpu_use(pid, args.play, games.step))
        games.finish()
        if games.ended == 0 or games.apples == 0:
            raise Failure("%.0f s of play ended no game with an apple eaten: the figures would "
                          "leave the sounds out" % args.play)
        record(results, key, "games", games.ended)
        record_memory(results, key, pid, "_play")
        # The Option menu's first opening loads what its check marks are drawn with: measured
        # apart, so that Music On's own cost shows. Old apple on and off leaves the game as it was.
        for state in (1, 0):
            at = len(game.lines)
            display.key("Alt_L", "o")
            display.key("o")
            game.wait_line(r"check 205 %d$" % state, after=at)
        pause(4)
        record_memory(results, key, pid, "_menu")
        for state, suffix in ((1, "_music"), (0, "_music_off")):
            at = len(game.lines)
            display.key("Alt_L", "o")
            display.key("m")
            game.wait_line(r"check 201 %d$" % state, after=at)
            pause(4)
            record_memory(results, key, pid, suffix)
    finally:
        game.stop()
        harness.remove_game_folder(session.folder)


FIGURES = [("start", "start ms"), ("main", "to main window ms"), ("rss", "RSS MiB"),
           ("pss", "PSS MiB"), ("uss", "USS MiB"), ("cpu", "CPU %"), ("rss_play", "RSS playing"),
           ("pss_play", "PSS playing"), ("uss_play", "USS playing"),
           ("cpu_play", "CPU % playing"), ("games", "games played"),
           ("rss_menu", "RSS menu opened"), ("uss_menu", "USS menu opened"),
           ("rss_music", "RSS music"), ("pss_music", "PSS music"), ("uss_music", "USS music"),
           ("rss_music_off", "RSS music off"), ("uss_music_off", "USS music off")]


def spread(values, digits):
    if not values:
        return "-"
    form = "%%.%df" % digits
    return " / ".join(form % v for v in (min(values), statistics.median(values), max(values)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--snake", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--play", type=float, default=15, help="seconds of play per round")
    parser.add_argument("--wine-exe", help="build/win32/snake.exe, measured under Wine")
    parser.add_argument("--only", help="comma-separated names of the programs to measure")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="snake-bench-")
    held = None
    desktop = None
    wine = None
    try:
        floor = build_floor(args.source, work)
        programs = [Program("ours", [args.snake], None, game=True),
                    Program("bare GTK 3 window", [floor], floor_on_screen)]
        for name, command in (("KSnakeDuel", "ksnakeduel"), ("GNOME Nibbles", "gnome-nibbles")):
            path = shutil.which(command) or shutil.which(command, path="/usr/games")
            if path:
                programs.append(Program(name, ["dbus-run-session", "--", path],
                                        several_colours, bus=True))
            else:
                print("%s is not installed: left out" % name)
        if args.wine_exe and os.path.exists(args.wine_exe) and shutil.which("wine"):
            wine = Wine(args.wine_exe, work)
            programs.append(Program("ours, Win32 under Wine", ["wine", "snake.exe"],
                                    several_colours, cwd=wine.game))
        if args.only:
            wanted = args.only.split(",")
            programs = [p for p in programs if p.name in wanted or
                        (p.game and "ours" in wanted)]
        # The warm server: held for the whole run, GDK's visuals already probed, and a GTK
        # program running on it, as on a desktop.
        held = Display(work)
        held.empty_colours = empty_colours(held)
        env = held.env()
        env.update(DESKTOP_ENV)
        env["GDK_GL"] = ""
        desktop = subprocess.Popen([floor], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        wait_until(lambda: floor_on_screen(held), 30, "the desktop's GTK program")
        # Off the screen's middle, where the programs under test put their windows.
        subprocess.run(["xdotool", "search", "--name", "^bare window$", "windowunmap"],
                       env=held.env(), capture_output=True)
        wait_until(lambda: not floor_on_screen(held), 10, "the desktop's window out of the way")
        results = {}
        for round_number in range(args.rounds):
            order = programs[:]
            random.shuffle(order)
            for program in order:
                for server in ("cold", "warm"):
                    if server == "cold":
                        display = Display(work)
                        display.empty_colours = empty_colours(display)
                    else:
                        display = held
                    try:
                        run_once(program, display, results, (program.name, server), args,
                                 wine if program.command[0] == "wine" else None)
                    except Failure as failure:
                        print("%s, %s server, round %d: %s" % (program.name, server,
                                                               round_number + 1, failure))
                    finally:
                        if server == "cold":
                            display.close()
            print("round %d of %d done" % (round_number + 1, args.rounds), file=sys.stderr)
    finally:
        if desktop is not None:
            desktop.send_signal(signal.SIGKILL)
            desktop.wait()
        if held is not None:
            held.close()
        shutil.rmtree(work, ignore_errors=True)

    print("%s, %d cores (nproc), %d rounds; min / median / max" %
          (datetime.date.today().isoformat(), os.cpu_count(), args.rounds))
    header = ["program", "X server"] + [title for _, title in FIGURES]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for program in programs:
        for server in ("cold", "warm"):
            values = results.get((program.name, server), {})
            cells = [spread(values.get(f, []), 0 if f in ("start", "main", "games") else 1)
                     for f, _ in FIGURES]
            print("| " + " | ".join([program.name, server] + cells) + " |")
    floor_start = results.get(("bare GTK 3 window", "warm"), {}).get("start")
    ours_start = results.get(("ours", "warm"), {}).get("start")
    if floor_start and ours_start:
        print("ours / floor, median start on the warm server: %.2f" %
              (statistics.median(ours_start) / statistics.median(floor_start)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
