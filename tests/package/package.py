"""The game as Debian and a desktop see it: the menu entry and software centre metadata, the
menu icons, and the Debian package installed into a fresh root and played from there.

    python3 package.py metadata --source TREE
    python3 package.py icons --source TREE --icons BUILD/platform/gtk/icons
    python3 package.py deb --source TREE --build BUILD --cpack CPACK

The deb case builds the package with cpack, has lintian check it, installs it with dpkg into a
scratch root (whose package database is this machine's, so dpkg checks the dependencies
against what is installed here, while every file of the game comes from the package), asks apt
whether a machine with nothing installed gets every dependency from the archive, and plays the
installed game under Xvfb: the dialog, its button, the main window, Escape and exit code 0,
and its music with the soundfont the package holds.
"""
import argparse
import configparser
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import traceback
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path[:0] = [os.path.join(TESTS, "e2e_gtk"), TESTS]
import e2e  # noqa: E402  the GTK suite's player
from desktop.screen import CannotStart, Failure, run_again_said, wait_until  # noqa: E402

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# Each size is one of the icon file's images enlarged by a whole factor and centred: the
# image (by its size) and the factor.
ICON_SOURCES = {16: (16, 1), 22: (16, 1), 24: (16, 1), 32: (32, 1), 48: (48, 1),
                64: (32, 2), 128: (32, 4), 256: (32, 8)}
SOUNDFONT = "timgm6mb-soundfont"


def run(command, **kwargs):
    """Runs a command; its output, or a Failure with it when the command fails."""
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        raise Failure("%s ended with %d:\n%s%s" % (" ".join(command), done.returncode,
                                                  done.stdout, done.stderr))
    return done.stdout + done.stderr


# ---- the menu entry and the metainfo --------------------------------------------------------

def metainfo_path(source):
    found = glob.glob(os.path.join(source, "platform", "gtk", "*.metainfo.xml"))
    if len(found) != 1:
        raise Failure("platform/gtk holds %d metainfo files, not one" % len(found))
    return found[0]


def read_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path)
    return entry["Desktop Entry"]


def listed(value):
    return [item for item in value.split(";") if item]


def check_entry_and_metainfo(entry_path, metainfo):
    """desktop-file-validate and appstreamcli accept them, and they say the same things."""
    out = run(["desktop-file-validate", entry_path]).strip()
    if out:
        raise Failure("desktop-file-validate %s:\n%s" % (entry_path, out))
    print(run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo]).strip())
    entry, component = read_entry(entry_path), ET.parse(metainfo).getroot()
    app_id = component.findtext("id")
    if os.path.basename(metainfo) != app_id + ".metainfo.xml":
        raise Failure("%s does not carry the id %s" % (metainfo, app_id))
    same = [
        ("the launchable desktop id", component.findtext("launchable[@type='desktop-id']"),
         os.path.basename(entry_path)),
        ("the name", component.findtext("name"), entry.get("Name")),
        ("the summary", component.findtext("summary"), entry.get("Comment")),
        ("the categories", [c.text for c in component.iter("category")],
         listed(entry.get("Categories", ""))),
        ("the keywords", [k.text for k in component.iter("keyword")],
         listed(entry.get("Keywords", ""))),
        ("the program", component.findtext("provides/binary"), entry.get("Exec")),
    ]
    for what, in_metainfo, in_entry in same:
        if in_metainfo != in_entry:
            raise Failure("%s differ: %r in the metainfo, %r in the desktop entry"
                          % (what, in_metainfo, in_entry))
    for category in ("Game", "ArcadeGame"):
        if category not in listed(entry.get("Categories", "")):
            raise Failure("the desktop entry is not in the category " + category)
    if component.find("content_rating") is None:
        raise Failure("the metainfo has no content rating")
    return component


def case_metadata(args):
    metainfo = metainfo_path(args.source)
    component = check_entry_and_metainfo(
        os.path.join(args.source, "platform", "gtk", "snake.desktop"), metainfo)
    # The package's version is the newest release; the changelog must start with it.
    release = component.find("releases/release").get("version")
    with open(os.path.join(args.source, "platform", "gtk", "deb", "changelog.in")) as f:
        top = re.match(r"snake \(([^)]+)\)", f.readline())
    if not top or top.group(1) != release:
        raise Failure("the changelog starts with %s, the metainfo's newest release is %s"
                      % (top and top.group(1), release))
    if component.findtext("project_license") != "MIT":
        raise Failure("the metainfo's project licence is %r" % component.findtext("project_license"))
    # The manual page has every option the program's own usage text names.
    with open(os.path.join(args.source, "apps", "snake", "options.h")) as f:
        options = set(re.findall(r"(--?[a-z]+)\b", f.read().split("Usage")[1].split(";")[0]))
    with open(os.path.join(args.source, "platform", "gtk", "snake.6")) as f:
        page = f.read().replace("\\-", "-")
    missing = sorted(option for option in options if option not in page)
    if not options or missing:
        raise Failure("the manual page lacks the options %s of %s" % (missing, sorted(options)))


# ---- the icons ------------------------------------------------------------------------------

def read_rgba(path):
    """(width, height, RGBA bytes) of a picture file or path[N], decoded by ImageMagick."""
    frame = path if path.endswith("]") else path + "[0]"
    width, height = map(int, run(["identify", "-format", "%w %h", frame]).split())
    rgba = subprocess.run(["convert", frame, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    return width, height, rgba


def icon_images(ico):
    """The icon file's images by their size: {size: RGBA bytes}."""
    out = {}
    for index, line in enumerate(run(["identify", "-format", "%w %h\n", ico]).split("\n")):
        if line:
            width, height, rgba = read_rgba("%s[%d]" % (ico, index))
            if width == height:
                out[width] = rgba
    return out


def case_icons(args):
    """Every size a desktop's icon theme asks for, each pixel of the icon file's own image a
    square block of whole pixels, centred on transparency where the factor does not fill it."""
    images = icon_images(os.path.join(args.source, "res", "france.ico"))
    for size in ICON_SIZES:
        path = os.path.join(args.icons, "%dx%d" % (size, size), "apps", "snake.png")
        if not os.path.exists(path):
            raise Failure("no %dx%d icon: %s" % (size, size, path))
        width, height, got = read_rgba(path)
        if (width, height) != (size, size):
            raise Failure("%s is %dx%d" % (path, width, height))
        image, factor = ICON_SOURCES[size]
        source = images[image]
        margin = (size - image * factor) // 2
        wrong = 0
        for y in range(size):
            for x in range(size):
                at = 4 * (y * size + x)
                sx, sy = (x - margin) // factor, (y - margin) // factor
                if 0 <= x - margin < image * factor and 0 <= y - margin < image * factor:
                    want = source[4 * (sy * image + sx):4 * (sy * image + sx) + 4]
                else:
                    want = b"\0\0\0\0"
                pixel = got[at:at + 4]
                # Where both are transparent the colour does not show.
                if pixel != want and not (pixel[3] == 0 and want[3] == 0):
                    wrong += 1
        if wrong:
            raise Failure("%dx%d: %d pixels are not the %dx%d image enlarged %d times"
                          % (size, size, wrong, image, image, factor))
        print("%dx%d: the %dx%d image, %d x %d blocks" % (size, size, image, image, factor,
                                                          factor))


# ---- the Debian package ---------------------------------------------------------------------

def field(deb, name):
    return run(["dpkg-deb", "--field", deb, name]).strip()


def names_in(relation):
    """The package names a relation field names, alternatives included."""
    return {re.split(r"[\s(:]", alternative.strip())[0]
            for item in relation.split(",") for alternative in item.split("|")
            if alternative.strip()}


def build_package(args, out):
    run([args.cpack, "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"),
         "-B", out])
    debs = glob.glob(os.path.join(out, "*.deb"))
    if len(debs) != 1:
        raise Failure("cpack made %r" % debs)
    return debs[0]


def check_fields_and_files(deb, app_id):
    if field(deb, "Package") != "snake" or field(deb, "Section") != "games":
        raise Failure("package %r in section %r" % (field(deb, "Package"),
                                                    field(deb, "Section")))
    if not field(deb, "Depends"):
        raise Failure("the package depends on nothing")
    if SOUNDFONT not in names_in(field(deb, "Recommends")):
        raise Failure("the package does not recommend %s: %r" % (SOUNDFONT,
                                                                 field(deb, "Recommends")))
    listing = run(["dpkg-deb", "--contents", deb])
    # A link is listed as "PATH -> TARGET".
    entries = {line.split(" -> ")[0].split()[-1].lstrip("."): line.partition(" -> ")[2]
               for line in listing.splitlines() if not line.startswith("d")}
    files = set(entries)
    if entries.get("/usr/games/snake") != "../libexec/snake/snake":
        raise Failure("/usr/games/snake is not the link to the game: %r"
                      % entries.get("/usr/games/snake"))
    wanted = ["/usr/games/snake", "/usr/libexec/snake/snake",
              "/usr/share/applications/snake.desktop",
              "/usr/share/metainfo/%s.metainfo.xml" % app_id,
              "/usr/share/man/man6/snake.6.gz", "/usr/share/doc/snake/copyright",
              "/usr/share/doc/snake/changelog.gz"]
    wanted += ["/usr/share/icons/hicolor/%dx%d/apps/snake.png" % (s, s) for s in ICON_SIZES]
    wanted += ["/usr/share/snake/res/" + n for n in ("sys.bmp", "snake.bmp", "dial.bmp",
                                                     "france.ico")]
    wanted += ["/usr/share/snake/sound/" + n for n in ("pop.wav", "end.wav", "tankyou.wav",
                                                       "music.mid", "music.sf2")]
    missing = [path for path in wanted if path not in files]
    if missing:
        raise Failure("the package lacks %s:\n%s" % (", ".join(missing), listing))
    if any(path.endswith(".sna") for path in files):
        raise Failure("the package holds a score file: the score is the player's own")
    return files


def lint(deb):
    """lintian's errors and warnings fail the case, and so does any note on the hardening
    Debian builds with (fortified functions, relocations bound at start); its other notes are
    shown."""
    done = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info", deb],
                          capture_output=True, text=True)
    said = (done.stdout + done.stderr).strip()
    print("lintian:\n" + said)
    if done.returncode != 0:
        raise Failure("lintian found errors or warnings")
    hardening = re.findall(r"^\w: snake: (hardening-\S+ .*)$", said, re.M)
    if hardening:
        raise Failure("the package is not built as Debian hardens its own: %s" % hardening)


def scratch_root(folder):
    """A root with no file in it whose package database is this machine's."""
    admin = os.path.join(folder, "var", "lib", "dpkg")
    os.makedirs(os.path.join(admin, "info"))
    os.makedirs(os.path.join(admin, "updates"))
    shutil.copy("/var/lib/dpkg/status", os.path.join(admin, "status"))
    for path in glob.glob("/var/lib/dpkg/info/*.list"):  # what each package owns
        shutil.copy(path, os.path.join(admin, "info"))
    return folder


def dpkg(root, *command):
    return run(["dpkg", "--root=" + root, "--log=/dev/null", "--force-not-root"] + list(command))


def owners_of(paths):
    """{path: the installed package that owns it} for the paths dpkg knows, each tried on both
    sides of the merged /usr, in one look-up."""
    tries = {}
    for path in paths:
        for p in (path, os.path.realpath(path)):
            for q in (p, p[4:] if p.startswith("/usr/") else "/usr" + p):
                tries.setdefault(q, path)
    done = subprocess.run(["dpkg-query", "-S"] + sorted(tries), capture_output=True, text=True)
    out = {}
    for line in done.stdout.splitlines():
        owner, _, path = line.partition(": ")
        if path in tries and "diversion" not in owner:
            out.setdefault(tries[path], owner.split(",")[0].split(":")[0].strip())
    return out


def elf_files(root):
    out = []
    for folder, _, names in os.walk(os.path.join(root, "usr")):
        for name in names:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                with open(path, "rb") as f:
                    if f.read(4) == b"\x7fELF":
                        out.append(path)
    return out


def library_cache():
    """{(soname, kind): path} of the dynamic linker's cache, kind as "libc6,x86-64"."""
    return {(name, kind.split(", OS ABI")[0]): path for name, kind, path in
            re.findall(r"^\s*(\S+) \(([^)]*)\) => (/\S+)", run(["/sbin/ldconfig", "-p"]), re.M)}


def check_libraries(root, depends, recommends, build):
    """Each library a program or module of the package needs, whether linked (NEEDED) or
    named for dlopen in its text, comes from a package it depends on (or, when only opened at
    run time, recommends); and every shared object built beside the game is in the package."""
    elves = elf_files(root)
    packaged = {os.path.basename(e) for e in elves}  # the package's own come with it
    cache = library_cache()
    wanted = []  # (program, library, its path here, whether it is linked)
    for elf in elves:
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]",
                            run(["readelf", "-dW", elf]))
        resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", run(["ldd", elf]), re.M))
        # ldd names a program's interpreter, the dynamic linker, without an arrow; the C++
        # runtime linked into the game asks it where the unwinding tables lie, which makes it
        # a library the program needs too.
        interpreter = re.search(r"Requesting program interpreter: (/\S+)\]",
                                run(["readelf", "-lW", elf]))
        if interpreter:
            resolved.setdefault(os.path.basename(interpreter.group(1)), interpreter.group(1))
        wanted += [(elf, soname, resolved.get(soname), True) for soname in needed
                   if soname not in packaged]
        with open(elf, "rb") as f:
            named = {m.decode() for m in re.findall(rb"lib[A-Za-z0-9_+.-]*\.so(?:\.[0-9]+)*",
                                                    f.read())}
        # Of the kind of the libraries it links, as "libc6,x86-64".
        kinds = {kind for (name, kind), path in cache.items()
                 if name in needed and os.path.realpath(path) ==
                 os.path.realpath(resolved.get(name, ""))}
        for soname in sorted(named - set(needed) - packaged):
            paths = [cache[(soname, kind)] for kind in kinds if (soname, kind) in cache]
            wanted.append((elf, soname, paths[0] if paths else None, False))
    owners = owners_of([path for _, _, path, _ in wanted if path])
    for elf, soname, path, linked in wanted:
        package = owners.get(path)
        if linked and package not in depends:
            raise Failure("%s needs %s (package %s), which the package does not depend on"
                          % (os.path.relpath(elf, root), soname, package))
        if not linked and package not in depends | recommends:
            raise Failure("%s names %s (package %s) and the package neither depends on it "
                          "nor recommends it" % (os.path.relpath(elf, root), soname, package))
    for folder, dirs, names in os.walk(build):
        dirs[:] = [d for d in dirs if d not in ("CMakeFiles", "_CPack_Packages")]
        for name in names:
            if re.search(r"\.so(\.[0-9]+)*$", name) and name not in packaged:
                raise Failure("%s is built but not in the package" % os.path.join(folder, name))
    print("programs and modules: " + ", ".join(sorted(os.path.relpath(e, root) for e in elves)))


def check_archive_resolves(deb):
    """apt, on a machine with nothing installed, finds every dependency and recommendation in
    the archive (from apt's package lists, offline)."""
    with tempfile.NamedTemporaryFile(prefix="snake-empty-status-") as empty:
        done = subprocess.run(["apt-get", "--simulate", "-o", "Dir::State::status=" + empty.name,
                               "-o", "Dir::Cache::pkgcache=",  # this machine's cache stays
                               "-o", "Debug::NoLocking=1", "-o", "APT::Install-Recommends=1",
                               "install", deb], capture_output=True, text=True)
    out = done.stdout + done.stderr
    if done.returncode != 0:
        hint = "" if glob.glob("/var/lib/apt/lists/*_Packages*") else \
            " (apt has no package lists: run apt-get update)"
        raise Failure("apt cannot install the package on a bare system%s:\n%s" % (hint, out))
    installed = set(re.findall(r"^Inst (\S+)", out, re.M))
    if "snake" not in installed or SOUNDFONT not in installed:
        raise Failure("apt would not install the game with %s:\n%s" % (SOUNDFONT, out))
    print("a bare system gets %d packages with it" % (len(installed) - 1))


def play_installed(args, root, scratch):
    """The installed game from the desktop's command: the dialog, its button, the main window;
    Escape ends it with code 0 after the thank-you sound."""
    home = tempfile.mkdtemp(prefix="home-", dir=scratch)
    sound = os.path.join(home, "sdlaudio.raw")
    play = e2e.Play(argparse.Namespace(source=args.source,
                                       snake=os.path.join(root, "usr", "games", "snake")),
                    extra_env={"HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"),
                               "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": sound},
                    beside=False, cwd=home)
    try:
        wait_until(lambda: play.display.windows(e2e.CAPTION), 20, "the start-up dialog")
        play.start()
        play.wait_start_head("the installed pictures on screen", 10)
        # The thank-you is the game's first sound: the installed audio module opens with it.
        play.display.key("Escape")
        code = play.game.wait_exit(20)
        play.game.wait_line(r"audio disk$", timeout=5)
    finally:
        play.close()
    if code != 0:
        raise Failure("exit code %d" % code)
    if not os.path.exists(sound) or e2e.sox_peak(sound) < 0.01:
        raise Failure("no thank-you sound from the installed game")
    if not os.path.isfile(os.path.join(home, "data", "snake", "res", "snake.sna")):
        raise Failure("no score file in the player's folder")


def play_installed_music(args, root, scratch):
    """Music On in the installed game plays the tune with the soundfont the package holds."""
    home = tempfile.mkdtemp(prefix="home-", dir=scratch)
    play = e2e.Play(argparse.Namespace(source=args.source,
                                       snake=os.path.join(root, "usr", "games", "snake")),
                    extra_env={"HOME": home, "XDG_DATA_HOME": os.path.join(home, "data")},
                    beside=False, cwd=home)
    try:
        play.start()
        mark = len(play.game.lines)
        play.menu("o", "m")
        play.game.wait_line(r"midi-open \d+$", after=mark)
        used = e2e.soundfont_used(play.game, mark)
        play.display.key("Escape")
        code = play.game.wait_exit(20)
        said = [line for _, line in play.game.lines if not e2e.harness.is_report(line)]
    finally:
        play.close()
    wanted = os.path.realpath(os.path.join(root, "usr", "share", "snake", e2e.GAME_SOUNDFONT))
    if used != wanted:
        raise Failure("the installed game played its music with %s, not %s" % (used, wanted))
    if code != 0 or said:
        raise Failure("exit code %d, and the game said %r" % (code, said))


def case_deb(args):
    scratch = tempfile.mkdtemp(prefix="snake-deb-")
    try:
        deb = build_package(args, os.path.join(scratch, "out"))
        app_id = os.path.basename(metainfo_path(args.source))[:-len(".metainfo.xml")]
        files = check_fields_and_files(deb, app_id)
        lint(deb)
        depends = names_in(field(deb, "Depends"))
        recommends = names_in(field(deb, "Recommends"))
        print("Depends: " + field(deb, "Depends"))

        # A machine without the dependencies refuses to set the package up.
        bare = os.path.join(scratch, "bare")
        os.makedirs(os.path.join(bare, "var", "lib", "dpkg", "updates"))
        os.makedirs(os.path.join(bare, "var", "lib", "dpkg", "info"))
        open(os.path.join(bare, "var", "lib", "dpkg", "status"), "w").close()
        refused = subprocess.run(["dpkg", "--root=" + bare, "--log=/dev/null",
                                  "--force-not-root", "-i", deb], capture_output=True, text=True)
        if refused.returncode == 0 or "dependency problems" not in refused.stderr:
            raise Failure("dpkg set the package up without its dependencies:\n"
                          + refused.stdout + refused.stderr)

        root = scratch_root(os.path.join(scratch, "root"))
        dpkg(root, "-i", deb)
        status = dpkg(root, "--status", "snake")
        if "Status: install ok installed" not in status:
            raise Failure("dpkg did not set the package up:\n" + status)
        check_entry_and_metainfo(
            os.path.join(root, "usr", "share", "applications", "snake.desktop"),
            os.path.join(root, "usr", "share", "metainfo", app_id + ".metainfo.xml"))
        # The metainfo's launchable is the installed desktop entry.
        print(run(["appstreamcli", "validate-tree", "--no-net", root]).strip())
        check_libraries(root, depends, recommends, args.build)
        check_archive_resolves(deb)

        for attempt in (1, 2):
            try:
                play_installed(args, root, scratch)
                play_installed_music(args, root, scratch)
                break
            except CannotStart as why:  # the display, not the game: once more on a fresh one
                print("the installed game's X server could not start: %s" % why)
                if attempt == 2:
                    raise Failure("the installed game's X server could not start")
                run_again_said(why)
            except Exception:
                print("the installed game failed:")
                traceback.print_exc(file=sys.stdout)
                print("the game's reports:\n" + "\n".join(e2e.LAST_LOG))
                raise Failure("the installed game did not play")

        dpkg(root, "--purge", "snake")
        left = [path for path in files if os.path.lexists(root + path)]
        if left:
            raise Failure("purging left %s" % ", ".join(left))
    finally:
        subprocess.run(["chmod", "-R", "u+w", scratch])
        shutil.rmtree(scratch, ignore_errors=True)


CASES = {"metadata": case_metadata, "icons": case_icons, "deb": case_deb}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", help="the build folder, for the deb case")
    parser.add_argument("--icons", help="the built icons, for the icons case")
    parser.add_argument("--cpack", default="cpack")
    args = parser.parse_args()
    try:
        CASES[args.case](args)
    except Failure as failure:
        print("%s: failed: %s" % (args.case, failure))
        return 1
    print("%s: passed" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
