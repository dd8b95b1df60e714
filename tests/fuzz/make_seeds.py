#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into tests/fuzz/corpus/NAME/ from the committed
pictures, score files and scripts: run it after they change and commit what it writes.
With --headless BUILD/snake-headless it also records the replay scripts as session files,
the replay target's seeds. Inputs the fuzzer found (finding-*) are left as they are."""
import argparse
import glob
import os
import shutil
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
CORPUS = os.path.join(HERE, "corpus")
SEPARATOR = b"\n--part--\n"  # between the parts of a session input (tests/fuzz/session.cpp)


def committed(path):
    with open(os.path.join(SOURCE, path), "rb") as f:
        return f.read()


def bmp(header, depth, compression, width=13, height=5):
    """A small picture in one of the forms the decoder reads, laid out as it reads them."""
    entries = 1 << depth if depth <= 8 else 0
    entry = 3 if header == 12 else 4
    before = 14 + header + (12 if compression == 3 and header <= 56 else 0)
    before += entries * entry + (12 if header == 12 and entries else 0)
    stride = (width * depth + 31) // 32 * 4
    out = bytearray(b"BM" + struct.pack("<IHHI", 0, 0, 0, before))
    if header == 12:
        out += struct.pack("<IHHHH", 12, width, height, 1, depth)
    else:
        out += struct.pack("<IiiHHIIiiII", header, width, height, 1, depth, compression, 0,
                           2835, 2835, entries, 0)
    masks = (0xF800, 0x07E0, 0x001F) if depth == 16 else (0xFF0000, 0xFF00, 0xFF)
    if header >= 56:
        out += struct.pack("<IIII", *masks, 0)
    out += bytes(14 + header - len(out))
    if compression == 3 and header <= 56:
        out += struct.pack("<III", *masks)
    for i in range(entries):
        out += bytes((i * 37 & 255, (i * 91 + 5) & 255, (255 - i * 13) & 255))[:3]
        out += b"\0" if entry == 4 else b""
    out += bytes(before - len(out))
    for y in range(height):
        row = bytearray(stride)
        for x in range(width):
            bit = x * depth
            if depth <= 8:
                row[bit // 8] |= ((x * 7 + y * 3) % entries) << (8 - depth - bit % 8)
            else:
                value = x * 0x010305 + y * 0x2A0B11
                for b in range(depth // 8):
                    row[bit // 8 + b] = (value >> (8 * b)) & 255
        out += row
    struct.pack_into("<I", out, 2, len(out))
    return bytes(out)


def forms():
    for depth in (1, 4, 8, 24):
        yield "os2-%d" % depth, bmp(12, depth, 0)
    for header in (40, 56, 108, 124):
        for depth in (1, 4, 8, 16, 24, 32):
            yield "v%d-%d" % (header, depth), bmp(header, depth, 0)
        for depth in (16, 32):
            yield "v%d-%d-masks" % (header, depth), bmp(header, depth, 3)


def short_script(text, longest_ms=170000):
    """The script's lines up to the wait that would take it past longest_ms, within the
    session target's longest run."""
    kept, total = [], 0
    for line in text.decode().splitlines():
        words = line.split("#")[0].split()
        if words[:1] == ["wait"] and len(words) == 2 and words[1].isdigit():
            if total + int(words[1]) > longest_ms:
                break
            total += int(words[1])
        kept.append(line)
    return ("\n".join(kept) + "\n").encode()


def seeds():
    sys_bmp, snake_bmp = committed("res/sys.bmp"), committed("res/snake.bmp")
    best = committed("tests/golden/speeds.sna")
    yield "bmp", "sys.bmp", sys_bmp
    yield "bmp", "snake.bmp", snake_bmp
    yield "bmp", "dial.bmp", committed("res/dial.bmp")
    for name, data in forms():
        yield "bmp", name + ".bmp", data

    yield "icon", "france.ico", committed("res/france.ico")

    yield "score_file", "speeds.sna", best
    for length in (0, 9, 12, 20):
        yield "score_file", "length-%d.sna" % length, bytes(range(0xA0, 0xA0 + length))

    scripts = sorted(glob.glob(os.path.join(SOURCE, "tests", "replays", "*.txt")))
    scripts.append(os.path.join(SOURCE, "apps", "snake-headless", "demo.txt"))
    for path in scripts:
        name = os.path.basename(os.path.dirname(path)) + "-" + os.path.basename(path)
        yield "script", name, committed(path)
    yield "script", "set-up.txt", (b"screen 800 600\nclock 4294967290\ncounter 18446744073709551615\n"
                                   b"boxdelay 10\ntrace ticks\nwait 1\nkey 65\ncommand 65535\n"
                                   b"seed 4294967295\ndump state\ndump window w.bmp\n")
    # Lines of the longest length a script takes, a comment and a file name.
    yield "script", "longest-line.txt", (b"wait 10\n# " + b"x" * 8190 + b"\ndump window " +
                                         b"d/" * 2000 + b"w.bmp\nwait 10\n")

    for path in scripts:
        name = os.path.splitext(os.path.basename(path))[0]
        script = short_script(committed(path))
        yield "session", name, SEPARATOR.join((script, sys_bmp, snake_bmp, best))
    demo = short_script(committed("tests/golden/demo.txt"))
    yield "session", "no-files", demo
    yield "session", "small-pictures", SEPARATOR.join(
        (b"trace ticks\nwait 100\ncommand 101\nwait 900\nkey down\nwait 600\ndump state\n"
         b"dump window w.bmp\nwait 1500\n", bmp(124, 32, 3, 518, 2), bmp(12, 8, 0, 48, 16),
         b"\1\2\3\4\5\6\7\10\0\0\0\0"))


def recorded_sessions(headless):
    """Each replay script, recorded by snake-headless in a folder with the game's pictures."""
    scripts = sorted(glob.glob(os.path.join(SOURCE, "tests", "replays", "*.txt")))
    folder = tempfile.mkdtemp(prefix="snake-seeds-")
    try:
        os.makedirs(os.path.join(folder, "res"))
        for picture in ("sys.bmp", "snake.bmp"):
            shutil.copy(os.path.join(SOURCE, "res", picture), os.path.join(folder, "res"))
        for path in scripts:
            name = os.path.splitext(os.path.basename(path))[0]
            subprocess.run([headless, "--record", "recorded.session", path], cwd=folder,
                           check=True, stdout=subprocess.DEVNULL)
            with open(os.path.join(folder, "recorded.session"), "rb") as f:
                yield "replay", name + ".session", f.read()
    finally:
        shutil.rmtree(folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--headless", help="a built snake-headless, to record the replay seeds")
    args = parser.parse_args()
    written = 0
    every = list(seeds())
    if args.headless:
        every += list(recorded_sessions(os.path.abspath(args.headless)))
    for target, name, data in every:
        folder = os.path.join(CORPUS, target)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(data)
        written += 1
    print("%d seeds in %s" % (written, os.path.relpath(CORPUS, SOURCE)))


if __name__ == "__main__":
    main()
