"""The desktop game under Wayland, as a player meets it there: a headless compositor of its own
for each run, in a runtime folder of its own, and the real binary on it with GDK_BACKEND=wayland.

    python3 wayland.py CASE --snake BINARY --source TREE

sway (wlroots' headless backend, drawn with pixman: no GPU needed) takes keys from wtype and
gives its screen to grim, and says through its IPC socket where it put each window. weston's
headless backend has no seat at all, no keyboard and no pointer. Where the client area lies in
its window comes from the game's report lines, as under X11.

A case fails at its first failure. It is run again, once, on a fresh compositor and folder only
when its compositor could not start (Unavailable, a desktop.screen.CannotStart), and then says
so in a line for setup.sh's summary. When the compositor cannot start on either try the case is
skipped (exit code 77), or fails with CI=true in the environment.
"""
import argparse
import glob
import json
import os
import pwd
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.dirname(HERE)]  # this suite's harness and the shared tests/desktop
import harness  # noqa: E402
from desktop.screen import (  # noqa: E402
    CannotStart, Failure, Picture, die_with_parent, end_process, read_picture, run_again_said,
    skipping_allowed, wait_until)
from desktop.sheets import (  # noqa: E402
    CLIENT_SIZE, DIALOG_ICON_AT, DIALOG_PICTURE_AT, EMPTY, HEAD_RIGHT, MINUTES_FIELD,
    RATE_FIELD, SECONDS_FIELD, STRIP_HEIGHT, TILE, BoardView, Sheets, heads, set_best_score)

SKIP = 77
SCREEN = (1024, 768)
CAPTION = r"^ Duroz o\.04( .*)?$"
REPORT_TITLE = r"^ Wemblor Snake$"
CLOCK = (MINUTES_FIELD[0], 0, SECONDS_FIELD[0] + SECONDS_FIELD[2] - MINUTES_FIELD[0], STRIP_HEIGHT)
CHANGING = [RATE_FIELD, CLOCK]
LAST_LOG = []

# wtype types with a keymap of the keys its arguments name, in the order named, made anew for
# each run. Every run names all the keys the cases press first, in this order, so that each key
# has the same code in every run: GTK looks its key bindings (Space on the button, Return in the
# message box) up by code. An unused key comes last, since GTK 3 on Wayland finds no binding for
# the keymap's last code. Naming a key by its release types nothing: the compositor drops the
# release of a key that is not down.
KEYS = ["g", "n", "p", "x", "Left", "Right", "Up", "Down", "Escape", "Return", "space", "F24"]
KEYMAP = [arg for key in KEYS for arg in ("-p", key)]


class Unavailable(CannotStart):
    """The compositor did not start: the case is run again on a fresh one, and skipped when it
    cannot start on this machine at all."""


def unprivileged():
    """(uid, gid) of the account sway runs as when the tests run as root: sway refuses to run
    as root. None when the tests are not root."""
    if os.geteuid() != 0:
        return None
    nobody = pwd.getpwnam("nobody")
    return nobody.pw_uid, nobody.pw_gid


def check_shared_memory(user):
    """wlroots makes the screen's buffers and the keyboard's keymap with shm_open, in /dev/shm,
    as the account sway runs as: where that account cannot write there, sway starts, fails to
    allocate every frame and closes when the first keyboard arrives. A booted machine has a
    tmpfs of mode 1777 there; a bare chroot has a directory of root's."""
    try:
        st = os.stat("/dev/shm")
    except OSError:
        st = None
    if user is None:
        writable = st is not None and os.access("/dev/shm", os.W_OK | os.X_OK)
    else:
        writable = st is not None and (st.st_mode & 0o003 == 0o003 or st.st_uid == user[0])
    if not writable:
        how = "missing" if st is None else "mode %o, owner %d" % (st.st_mode & 0o7777, st.st_uid)
        raise Failure("/dev/shm (%s) is not writable by the account sway runs as (uid %d), "
                      "where wlroots keeps its buffers: mount a tmpfs of mode 1777 there, as a "
                      "booted machine has" % (how, os.geteuid() if user is None else user[0]))


def start_as(user):
    def start():
        if user is not None:
            os.setgroups([])
            os.setgid(user[1])
            os.setuid(user[0])
        die_with_parent()  # after the change of user, which clears it
    return start


def read_ppm(data):
    """A binary PPM (grim -t ppm) as a Picture."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise Failure("grim gave no 8-bit PPM picture")
    return Picture(width, height, data[at + 1:at + 1 + 3 * width * height])


def find_picture(shot, picture):
    """(x, y) of the places where `picture` stands in `shot`, pixel for pixel."""
    first = picture.rgb[:3 * picture.width]
    found, at = [], shot.rgb.find(first)
    while at >= 0:
        if at % 3 == 0:
            x, y = (at // 3) % shot.width, (at // 3) // shot.width
            if shot.block(x, y, picture.width, picture.height) == picture.rgb:
                found.append((x, y))
        at = shot.rgb.find(first, at + 1)
    return found


class Compositor:
    """What both compositors share: a runtime folder of their own, their log, the environment
    a client needs to reach them, and their end."""

    def __init__(self, folder, user=None):
        self.folder, self.user, self.server = folder, user, None
        self.runtime = tempfile.mkdtemp(prefix="snake-wl-run-")
        if user is not None:
            os.chown(self.runtime, *user)
        self.log_path = os.path.join(folder, self.NAME + ".log")
        self.socket = None

    def start(self, command, env):
        env = dict(env, PATH=os.environ.get("PATH", "/usr/bin:/bin"), HOME=self.runtime,
                   XDG_RUNTIME_DIR=self.runtime)
        try:
            with open(self.log_path, "wb") as log:
                self.server = subprocess.Popen(command, env=env, cwd=self.runtime,
                                               stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                               preexec_fn=start_as(self.user))
        except OSError as error:
            raise Unavailable("%s cannot be run: %s" % (command[0], error))

    def check_running(self):
        if self.server.poll() is not None:
            with open(self.log_path, errors="replace") as log:
                tail = log.read()[-2000:]
            raise Unavailable("%s ended as it started (exit code %d):\n%s"
                              % (self.NAME, self.server.returncode, tail))

    def wait_started(self, condition, what):
        """Waits for a step of the compositor's start: one that does not come is Unavailable."""
        try:
            wait_until(condition, 30, what)
        except (Failure, OSError) as late:  # not there in time, or its socket refused
            with open(self.log_path, errors="replace") as log:
                tail = log.read()[-2000:]
            raise Unavailable("%s: %s; its log ends:\n%s" % (self.NAME, late, tail))

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket)
        return env

    def close(self):
        if self.server is not None:
            end_process(self.server)
        shutil.rmtree(self.runtime, ignore_errors=True)


class Sway(Compositor):
    """sway on wlroots' headless backend: one 1024 x 768 output, keys from wtype, the screen
    through grim, where each window lies through sway's IPC."""

    NAME = "sway"

    def __init__(self, folder):
        user = unprivileged()
        check_shared_memory(user)
        super().__init__(folder, user)
        self.keyboard = None
        # No frames of sway's own: a window's place on the screen is then the same from the
        # moment it maps, where a title bar would be added a moment later.
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            f.write("xwayland disable\noutput HEADLESS-1 resolution %dx%d position 0 0\n"
                    "default_border none\ndefault_floating_border none\n" % SCREEN)
        self.start(["sway", "--config", config],
                   {"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                    "WLR_RENDERER": "pixman"})
        try:
            self.wait_started(self._ready, "sway to start")
            # A keyboard that stays in the seat for the whole run: GTK takes the keyboard focus
            # when a window first shows, which a keyboard that comes and goes with each wtype
            # run would miss.
            self.keyboard = subprocess.Popen(["wtype", *KEYMAP, "-s", "86400000"],
                                             env=self.env(), stdin=subprocess.DEVNULL,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                             preexec_fn=die_with_parent)
            self.wait_started(lambda: any(seat["capabilities"] & 2 for seat in self.ipc(101)),
                              "a keyboard in sway's seat")
        except BaseException:
            self.close()
            raise

    def _ready(self):
        self.check_running()
        sockets = [p for p in glob.glob(os.path.join(self.runtime, "wayland-*"))
                   if not p.endswith(".lock")]
        ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        if not sockets or not ipc:
            return False
        self.socket, self.ipc_path = os.path.basename(sockets[0]), ipc[0]
        return any(o.get("active") and (o["rect"]["width"], o["rect"]["height"]) == SCREEN
                   for o in self.ipc(3))

    def ipc(self, kind, payload=""):
        """One request of sway's IPC (i3's protocol): 0 runs a command, 3 lists the outputs,
        4 gives the tree of windows, 101 lists the seats."""
        body = payload.encode()
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(20)
            s.connect(self.ipc_path)
            s.sendall(b"i3-ipc" + struct.pack("=II", len(body), kind) + body)
            data = b""
            while len(data) < 14 or len(data) < 14 + struct.unpack("=I", data[6:10])[0]:
                chunk = s.recv(65536)
                if not chunk:
                    raise Failure("sway closed its IPC socket")
                data += chunk
        return json.loads(data[14:])

    def windows(self, pattern):
        """The windows on screen whose title matches."""
        found = []

        def walk(node):
            if node.get("shell") and node.get("visible") and \
                    re.match(pattern, node.get("name") or ""):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.ipc(4))
        return found

    @staticmethod
    def surface_origin(window):
        """Where the window's surface, the frame of the game's report lines, starts on screen:
        its content less the margin GTK's own decorations leave around the window's geometry."""
        rect, inner, geometry = window["rect"], window["window_rect"], window["geometry"]
        return (rect["x"] + inner["x"] - geometry["x"], rect["y"] + inner["y"] - geometry["y"])

    def key(self, *commands):
        """wtype's commands: ("-k", "Left"), ("-M", "alt", "-k", "g", "-m", "alt")."""
        done = subprocess.run(["wtype", *KEYMAP, *commands], env=self.env(),
                              capture_output=True, text=True, timeout=30)
        if done.returncode != 0:
            raise Failure("wtype %s failed: %s" % (" ".join(commands), done.stderr))

    def grab(self, x, y, width, height):
        done = subprocess.run(["grim", "-t", "ppm", "-g", "%d,%d %dx%d" % (x, y, width, height),
                               "-"], env=self.env(), capture_output=True, timeout=30)
        if done.returncode != 0:
            raise Failure("grim failed: %s" % done.stderr.decode(errors="replace"))
        return read_ppm(done.stdout)

    def close(self):
        if self.keyboard is not None and self.keyboard.poll() is None:
            self.keyboard.kill()
            self.keyboard.wait()
        super().close()


class Weston(Compositor):
    """weston's headless backend, drawn with pixman: a compositor without a seat. Its screen
    comes from weston-screenshooter, which --debug allows."""

    NAME = "weston"

    def __init__(self, folder):
        super().__init__(folder)
        self.socket = "snake-weston"
        self.start(["weston", "--backend=headless-backend.so", "--use-pixman", "--debug",
                    "--socket=" + self.socket, "--width=%d" % SCREEN[0],
                    "--height=%d" % SCREEN[1], "--idle-time=0"], {})
        try:
            self.wait_started(self._ready, "weston to start")
        except BaseException:
            self.close()
            raise

    def _ready(self):
        self.check_running()
        return os.path.exists(os.path.join(self.runtime, self.socket))

    def screenshot(self):
        shots = tempfile.mkdtemp(prefix="shot-", dir=self.folder)
        try:
            done = subprocess.run(["weston-screenshooter"], cwd=shots, env=self.env(),
                                  capture_output=True, text=True, timeout=30)
            made = glob.glob(os.path.join(shots, "*.png"))
            if done.returncode != 0 or not made:
                raise Failure("weston-screenshooter took no picture: %s" % done.stderr)
            return read_picture(made[0])
        finally:
            shutil.rmtree(shots, ignore_errors=True)


class Run:
    """The game in a folder of its own on a compositor of its own."""

    def __init__(self, args, compositor, best=None):
        self.folder = harness.game_folder("snake-wl-")
        self.compositor = self.game = None
        try:
            harness.game_files(args.source, args.snake, self.folder)
            if best is not None:
                set_best_score(self.folder, best)
            self.sheets = Sheets(os.path.join(self.folder, "res"))
            self.compositor = compositor(self.folder)
            self.game = harness.Game(args.snake, self.folder, self.compositor,
                                     {"GDK_BACKEND": "wayland"})
        except BaseException:
            self.close()
            raise

    def close(self):
        LAST_LOG[:] = [self.game.log() if self.game else ""]
        if self.game:
            self.game.stop()
        if self.compositor:
            self.compositor.close()
        harness.remove_game_folder(self.folder)

    def said(self):
        """What the game wrote on standard error besides its reports."""
        return [line for _, line in self.game.lines if not harness.is_report(line)]


class Play(Run, BoardView):
    """A run on sway, with what the cases do there."""

    def __init__(self, args, best=None):
        super().__init__(args, Sway, best)
        self.sway = self.compositor
        self.client = None

    def window(self, pattern, what):
        return wait_until(lambda: (lambda found: len(found) == 1 and found[0])(
            self.sway.windows(pattern)), 20, what)

    def on_screen(self, window, rectangle):
        """A reported rectangle (in the window's surface) on the screen."""
        ox, oy = Sway.surface_origin(window)
        return (ox + rectangle[0], oy + rectangle[1]) + tuple(rectangle[2:])

    def grab_client(self):
        return self.sway.grab(*self.client)

    def menu(self, item_key):
        """A command of the Game menu through its mnemonics: Alt+G, then, once the drop-down
        menu is on the screen, the item's letter. (The seat has no pointer: GDK puts it at the
        window's top-left corner, on the Game menu's title, and GTK selects the title under the
        pointer when a menu opens. Every main path is in the Game menu.)"""
        self.sway.key("-M", "alt", "-k", "g", "-m", "alt")

        def drawn():
            # The menu's light background over the top of the dark board.
            top = self.sway.grab(self.client[0], self.client[1], 200, 40).rgb
            return sum(1 for i in range(0, len(top), 3) if min(top[i:i + 3]) >= 0xE0) > 2000
        wait_until(drawn, 10, "the Game menu on the screen")
        self.sway.key("-k", item_key)

    def pass_dialog(self):
        """The start-up dialog on screen, ended by its button (Space clicks it); returns the
        main window, with the client area on screen in self.client."""
        game = self.game
        dialog = self.window(CAPTION, "the start-up dialog")
        px, py, pw, ph = self.on_screen(dialog, game.rectangle("dialog-picture"))
        dial = self.sheets.dial

        def picture_right():
            shot = self.sway.grab(px, py, pw, ph)
            return shot.pixel(0, 0) == (128, 128, 128) and \
                shot.pixel(pw - 1, ph - 1) == (255, 255, 255) and \
                shot.crop(1, 1, dial.width, dial.height).differences(dial) == 0
        wait_until(picture_right, 20, "res/dial.bmp inside its sunken edge on the screen")
        mark = len(game.lines)
        self.sway.key("-k", "space")
        game.wait_line(r"dialog-ended", after=mark)
        client = game.rectangle("client", after=mark)
        if client[2:] != CLIENT_SIZE:
            raise Failure("client area %dx%d" % client[2:])
        window = wait_until(lambda: (lambda found: len(found) == 1 and
                                     found[0]["window_rect"]["width"] == CLIENT_SIZE[0] and
                                     found[0])(self.sway.windows(CAPTION)), 20,
                            "the main window alone on the screen")
        self.client = self.on_screen(window, client)
        return window


# ---- the cases ----------------------------------------------------------------------------

def case_play(args):
    """The main paths: the start-up dialog, New Game, the arrows, Pause and its overlay, the
    message box at the end of a game, Exit: exit code 0, and nothing said on standard error."""
    play = Play(args, best=7)
    try:
        game, sway = play.game, play.sway
        dx, dy, dw, dh = game.rectangle("dialog")
        if (dw, dh) != (375, 374):
            raise Failure("dialog client area is %dx%d, not 375x374" % (dw, dh))
        for what, at in (("dialog-picture", DIALOG_PICTURE_AT), ("dialog-icon", DIALOG_ICON_AT)):
            x, y, _, _ = game.rectangle(what)
            if (x - dx, y - dy) != at:
                raise Failure("%s at %d,%d in the dialog" % (what, x - dx, y - dy))
        dialog = play.window(CAPTION, "the start-up dialog")
        # Escape, Enter and the compositor's close request do not end it.
        sway.key("-k", "Escape")
        at, _ = game.wait_line(r"dialog-command 2$")
        sway.key("-k", "Return")
        at, _ = game.wait_line(r"dialog-command 1$", after=at + 1)
        sway.ipc(0, "[con_id=%d] kill" % dialog["id"])
        game.wait_line(r"dialog-close-refused$", after=at)
        if game.find_line(r"dialog-ended"):
            raise Failure("Escape, Enter or the close request ended the dialog")

        window = play.pass_dialog()
        # Wayland has no icon per window: the desktop takes snake.desktop's by the app id.
        if window.get("app_id") != "snake":
            raise Failure("the main window's app id is %r, not snake" % window.get("app_id"))
        head, empty = play.sheets.tile(HEAD_RIGHT), play.sheets.tile(EMPTY)

        def window_right():
            shot = play.grab_client()
            return (shot.crop(0, 0, TILE, TILE).differences(head) == 0 and
                    shot.crop(TILE, 0, TILE, TILE).differences(empty) == 0 and
                    not play.sheets.strip_differences(shot, (0, 0) + CLIENT_SIZE, 0, 7,
                                                      CHANGING))
        wait_until(window_right, 20, "the head at the top-left cell and the status strip")

        mark = len(game.lines)
        play.menu("n")
        game.wait_line(r"check 102 0$", after=mark)  # New Game takes the Pause mark off
        play.steer_down(lambda: sway.key("-k", "Down"))

        mark = len(game.lines)
        play.menu("p")
        at, _ = game.wait_line(r"check 102 1$", after=mark)
        wait_until(lambda: play.overlay_shown("PauseOverlay"), 10, "the pause overlay")
        # Paused: the snake stands still while the game timer ticks on, and the overlay stays.
        before = heads(play.cells())
        for _ in range(3):
            at, _ = game.wait_line(r"tick$", after=at + 1)
        if heads(play.cells()) != before or not play.overlay_shown("PauseOverlay"):
            raise Failure("the paused snake moved, or the overlay went")
        mark = len(game.lines)
        play.menu("p")
        game.wait_line(r"check 102 0$", after=mark)
        play.wait_board(lambda c: heads(c) and heads(c) != before, "the snake going on")

        # Down and out at the bottom edge: the message box, the game timer running under it.
        at, match = game.wait_line(
            r"message-box-open < Snake outside >  Score:(\d+) +Time: +(\d+) ?mn +(\d+) ?s $",
            after=mark, timeout=60)
        score = int(match.group(1))
        play.window(REPORT_TITLE, "the message box")
        tick, _ = game.wait_line(r"modal-tick$", after=at)
        game.wait_line(r"modal-tick$", after=tick + 1)
        sway.key("-k", "Return")
        at, _ = game.wait_line(r"message-box-closed$", after=at)
        wait_until(lambda: not sway.windows(REPORT_TITLE), 10, "the message box to close")
        slots = harness.score_slots(play.folder)
        if len(slots) < 3 or slots[2] != max(score, 7):
            raise Failure("score file slots %r after a game with score %d, best 7"
                          % (slots, score))

        play.menu("x")
        code = game.wait_exit(20)
        if code != 0:
            raise Failure("Exit ended the game with exit code %d" % code)
        game.reader.join(timeout=10)
        if play.said():
            raise Failure("the game wrote to standard error:\n" + "\n".join(play.said()))
    finally:
        play.close()


def case_escape(args):
    """Escape in the main window ends the game at once, with exit code 0."""
    play = Play(args)
    try:
        play.pass_dialog()
        play.wait_start_head("the head at the top-left cell", 20)
        play.sway.key("-k", "Escape")
        code = play.game.wait_exit(20)
        if code != 0:
            raise Failure("Escape ended the game with exit code %d" % code)
    finally:
        play.close()


# What GTK itself says when it starts on a compositor without a seat, before the game does
# anything: no keyboard to read the modifiers from.
GTK_WITHOUT_SEAT = re.compile(r"^\(snake:\d+\): Gdk-CRITICAL \*\*: [\d:.]+: gdk_seat_get_keyboard: "
                              r"assertion 'GDK_IS_SEAT \(seat\)' failed$")


def case_seatless(args):
    """On a compositor with no seat at all the start-up dialog comes up, its picture on the
    screen, with no warning from the game's side: GTK's centring, which asks the seat's
    pointer where it is, is not asked for on Wayland."""
    run = Run(args, Weston)
    try:
        run.game.rectangle("dialog-picture")
        dial = run.sheets.dial
        wait_until(lambda: find_picture(run.compositor.screenshot(), dial), 30,
                   "res/dial.bmp on weston's screen", every=0.5)
        said = [line for line in run.said() if line and not GTK_WITHOUT_SEAT.match(line)]
        if said:
            raise Failure("the game wrote to standard error:\n" + "\n".join(said))
    finally:
        run.close()


CASES = {"play": case_play, "escape": case_escape, "seatless": case_seatless}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--snake", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # ctest's timeout: clean up first
    for attempt in (1, 2):
        LAST_LOG[:] = []
        try:
            CASES[args.case](args)
            print("%s: passed%s" % (args.case, " when run again" if attempt == 2 else ""))
            return 0
        except CannotStart as why:  # the compositor, not the game: once more on a fresh one
            print("%s: the compositor could not start: %s" % (args.case, why))
            if attempt == 1:
                run_again_said(why)
        except Exception:
            print("%s: failed:" % args.case)
            traceback.print_exc(file=sys.stdout)
            print("the game's reports:\n" + "\n".join(LAST_LOG))
            return 1
    if not skipping_allowed():
        print("%s: failed: the compositor cannot start on this machine, and CI=true allows no "
              "skip" % args.case)
        return 1
    print("%s: skipped: the compositor cannot start on this machine" % args.case)
    return SKIP


if __name__ == "__main__":
    sys.exit(main())
