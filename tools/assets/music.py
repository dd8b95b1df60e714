"""The music: music.txt's parts and sections turned into the tracks of a MIDI file.

The song is written as chords, melody notes and step patterns rather than as MIDI
events, so that a person can read and change the tune; Song lays them out bar by bar.
"""
import struct

from .formats import midi_file, midi_track, vlq
from .sounds import note_number
from .sources import SourceError, read_lines

TICKS = 96  # per quarter note; a sixteenth is 24

CHORD_SHAPES = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10), "maj7": (0, 4, 7, 11),
                "sus4": (0, 5, 7), "sus2": (0, 2, 7)}


def parse_chord(word):
    root = word[0].upper()
    rest = word[1:]
    if rest[:1] in ("#", "b"):
        root += rest[0]
        rest = rest[1:]
    if rest not in CHORD_SHAPES:
        raise SourceError("unknown chord '%s'" % word)
    return note_number(root + "2") % 12, CHORD_SHAPES[rest]


class Song:
    """The music as notes: tools/sound/music.txt (its header says how it reads)."""

    def __init__(self, path):
        self.path = path
        self.tempo, self.parts, self.sections, self.order = 120, {}, {}, []
        self.drum_notes = {}
        section = None
        for n, line in enumerate(read_lines(path), 1):
            text = "" if line.lstrip().startswith("#") else line.strip()
            if not text:
                continue
            where = "%s:%d" % (path, n)
            key, _, value = text.partition(" ")
            value = value.strip()
            if key == "tempo":
                self.tempo = int(value)
            elif key == "part":
                name, channel, program, volume, pan = value.split()
                self.parts[name] = (int(channel), int(program), int(volume), int(pan))
            elif key == "drum":
                name, note = value.split()
                self.drum_notes[name] = int(note)
            elif key == "section":
                section = {"bars": None, "melody": [], "chords": [], "bass": None, "comp": None,
                           "drums": {}, "fill": {}}
                self.sections[value] = section
            elif key == "song":
                self.order = value.split()
            elif section is None:
                raise SourceError("%s: '%s' outside a section" % (where, key))
            elif key in ("melody", "chords"):
                section[key].extend(b.split() for b in value.split("|") if b.strip())
            elif key in ("bass", "comp"):
                section[key] = value.split()
            elif key.startswith("drums.") or key.startswith("fill."):
                kind, _, drum = key.partition(".")
                section["drums" if kind == "drums" else "fill"][drum] = value.replace(" ", "")
            else:
                raise SourceError("%s: unknown line '%s'" % (where, key))
        for name in self.order:
            if name not in self.sections:
                raise SourceError("%s: song names unknown section '%s'" % (path, name))

    def events(self):
        """The events of each part, as (tick, order, bytes)."""
        tracks = {name: [] for name in self.parts}
        bar_ticks = 16 * 24
        bar = 0

        def note(part, tick, length, pitch, velocity):
            channel = self.parts[part][0] - 1
            tracks[part].append((tick, 1, bytes([0x90 | channel, pitch, velocity])))
            tracks[part].append((tick + length, 0, bytes([0x80 | channel, pitch, 0])))

        for name in self.order:
            sec = self.sections[name]
            bars = len(sec["chords"])
            if sec["melody"] and len(sec["melody"]) != bars:
                raise SourceError("%s: section %s has %d melody bars, %d chord bars" %
                                  (self.path, name, len(sec["melody"]), bars))
            for b in range(bars):
                start = (bar + b) * bar_ticks
                # melody: NOTE:LENGTH in sixteenths, r for a rest, optional !accent
                if sec["melody"]:
                    t = 0
                    for word in sec["melody"][b]:
                        pitch, _, length = word.partition(":")
                        length = int(length) * 24
                        if pitch != "r":
                            accent = pitch.endswith("!")
                            pitch = pitch.rstrip("!")
                            note("melody", start + t, length - 6, note_number(pitch), 112 if accent else 96)
                        t += length
                    if t != bar_ticks:
                        raise SourceError("%s: section %s bar %d of the melody is %d sixteenths" %
                                          (self.path, name, b + 1, t // 24))
                chords = sec["chords"][b]
                half = bar_ticks // len(chords)
                for c, word in enumerate(chords):
                    root, shape = parse_chord(word.rstrip("!"))
                    whole = word.endswith("!")
                    cstart = start + c * half
                    # a chord that lasts half a bar takes the first half of the steps
                    steps = ["R"] if whole else sec["bass"][:len(sec["bass"]) // len(chords)]
                    step_len = half if whole else bar_ticks // len(sec["bass"])
                    for s, step in enumerate(steps):
                        if step == ".":
                            continue
                        offset = {"R": 0, "5": 7, "8": 12, "3": shape[1], "b7": 10, "6": 9}[step]
                        note("bass", cstart + s * step_len, step_len - 4, 36 + root + offset, 100 if s == 0 else 88)
                    comp = ["x"] if whole else sec["comp"][:len(sec["comp"]) // len(chords)]
                    comp_len = half if whole else bar_ticks // len(sec["comp"])
                    for s, step in enumerate(comp):
                        if step == ".":
                            continue
                        for iv in shape:
                            # close voicing between G3 and F#4
                            pitch = 55 + (root + iv - 55) % 12
                            note("comp", cstart + s * comp_len, comp_len - 8, pitch, 64)
                pattern = sec["fill"] if (b == bars - 1 and sec["fill"]) else sec["drums"]
                for drum, steps in pattern.items():
                    if len(steps) != 16:
                        raise SourceError("%s: section %s: drum line '%s' is not 16 steps" % (self.path, name, drum))
                    for s, ch in enumerate(steps):
                        if ch in "xXo":
                            velocity = {"X": 118, "x": 92, "o": 58}[ch]
                            note("drums", start + s * 24, 20, self.drum_notes[drum], velocity)
            bar += bars
        return tracks, bar * bar_ticks

    def midi(self):
        tracks, end = self.events()
        tempo = 60000000 // self.tempo
        conductor = [(0, 0, b"\xff\x03" + vlq(5) + b"Snake"),
                     (0, 1, b"\xff\x58\x04\x04\x02\x18\x08"),
                     (0, 2, b"\xff\x51\x03" + struct.pack(">I", tempo)[1:])]
        chunks = [midi_track(conductor)]
        for name, (channel, program, volume, pan) in self.parts.items():
            ch = channel - 1
            head = [(0, -9, b"\xff\x03" + vlq(len(name)) + name.encode()),
                    (0, -8, bytes([0xC0 | ch, program - 1])),
                    (0, -7, bytes([0xB0 | ch, 7, volume])),
                    (0, -6, bytes([0xB0 | ch, 10, pan])),
                    (0, -5, bytes([0xB0 | ch, 91, 40]))]
            # the last bar rings out for one more bar before the track ends
            events = head + tracks[name] + [(end + 16 * 24, 9, b"\xff\x01\x00")]
            chunks.append(midi_track(events))
        return midi_file(chunks, TICKS)
