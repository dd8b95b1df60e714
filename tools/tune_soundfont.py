#!/usr/bin/env python3
"""A soundfont holding only what a MIDI tune plays, taken unchanged from a bigger one.

    python3 tools/tune_soundfont.py --soundfont TimGM6mb.sf2 --midi sound/music.mid \
        --out music.sf2 [--comment TEXT] [--copyright TEXT]

FluidSynth holds the whole soundfont in memory while it plays; the game's tune uses a handful
of its presets. This keeps the presets FluidSynth selects for the tune's channels, by its own
rules (bank 0 program 0 and the drum kit at the start, the bank set by controller 0 on a
melodic channel, bank 128 on the drum channel, its fall-backs where a preset is missing),
their instruments and the samples those use. Every record of theirs is copied byte for byte:
headers, zones, generators and modulators, each sample's frames followed by the 46 frames of
silence the format asks for; so FluidSynth plays the tune from this file exactly as from the
whole soundfont. The INFO list is kept, with --comment (ICMT: what was changed, and when) and
--copyright (ICOP) in place of the ones it had.

Python's standard library only: the records are fixed-size little-endian structs, read and
written with `struct`, every field kept as it was. Debian's tools do not cut a soundfont down
to a tune: sf3convert chooses presets only for its C output and writes soundfonts compressed
(Ogg Vorbis, lossy), Polyphone and Swami are editors; libinstpatch, which FluidSynth brings,
loads a soundfont into objects of its own and writes it back as it makes them, and would need a
C program against libinstpatch-dev at build time.
"""
import argparse
import os
import struct
import sys

DRUM_CHANNEL = 9
DRUM_BANK = 128
GEN_INSTRUMENT = 41
GEN_SAMPLE_ID = 53
ROM_SAMPLE = 0x8000
# Frames of silence after every sample: the least the format asks for.
SAMPLE_PAD = 46

PHDR = struct.Struct("<20sHHHIII")
INST = struct.Struct("<20sH")
BAG = struct.Struct("<HH")
MOD = struct.Struct("<HHhHH")
GEN = struct.Struct("<HH")
SHDR = struct.Struct("<20sIIIIIBbHH")


class Refused(Exception):
    """A file the tool will not take, with what is wrong."""


# --- the tune ---------------------------------------------------------------------------------

def read_tune(data):
    """The events of each track of a standard MIDI file, as (tick, status, bytes) in order."""
    if data[:4] != b"MThd" or len(data) < 14:
        raise Refused("not a standard MIDI file")
    header = struct.unpack(">I", data[4:8])[0]
    track_count = struct.unpack(">H", data[10:12])[0]
    at = 8 + header
    tracks = []
    while len(tracks) < track_count:
        if at + 8 > len(data):
            raise Refused("cut short: %d of %d tracks" % (len(tracks), track_count))
        kind, length = data[at:at + 4], struct.unpack(">I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + length]
        at += 8 + length
        if len(body) < length:
            raise Refused("a track is cut short")
        if kind == b"MTrk":
            tracks.append(read_track(body))
    return tracks


def read_track(body):
    events = []
    at = 0
    tick = 0
    running = None

    def number():
        nonlocal at
        value = 0
        for _ in range(4):
            if at >= len(body):
                raise Refused("a track ends inside an event")
            byte = body[at]
            at += 1
            value = value << 7 | byte & 0x7F
            if byte < 0x80:
                return value
        raise Refused("a variable-length number longer than four bytes")

    while at < len(body):
        tick += number()
        if at >= len(body):
            raise Refused("a track ends inside an event")
        status = body[at]
        if status >= 0x80:
            at += 1
        elif running is None:
            raise Refused("running status with no status before it")
        else:
            status = running
        if status == 0xFF:
            kind = body[at]
            at += 1
            length = number()
            at += length
            if kind == 0x2F:
                break
        elif status in (0xF0, 0xF7):
            # GM, GS and XG resets and GS's rhythm-part messages change the presets FluidSynth
            # selects, in ways this tool does not follow.
            raise Refused("the tune sends system-exclusive messages")
        elif status >= 0xF0:
            raise Refused("a system message (0x%02X) in a file" % status)
        else:
            running = status
            size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
            if at + size > len(body):
                raise Refused("a track ends inside an event")
            events.append((tick, status, body[at:at + size]))
            at += size
    return events


def lookups(tracks):
    """The (bank, program) pairs FluidSynth looks up while it plays the tune.

    At its start every channel takes bank 0's program 0, the drum channel bank 128's. A
    program change looks its preset up in the bank its channel's controller 0 set (GS,
    FluidSynth's default; the drum channel ignores it and keeps bank 128). Each bank a channel
    is ever set to counts with each of its programs, whatever the order of the tracks' events,
    so every channel holds the same preset at every moment as with the whole soundfont. Where a
    preset is missing FluidSynth falls back to bank 0's program, then to bank 0's program 0
    (on the drum channel to bank 128's program 0): those are among the pairs already."""
    banks = {channel: {0} for channel in range(16)}
    programs = {channel: {0} for channel in range(16)}
    for events in tracks:
        for _, status, data in events:
            kind, channel = status & 0xF0, status & 0x0F
            if kind == 0xB0 and data[0] == 0 and channel != DRUM_CHANNEL:
                banks[channel].add(data[1])
            elif kind == 0xC0:
                programs[channel].add(data[0])
    wanted = set()
    for channel in range(16):
        channel_banks = {DRUM_BANK} if channel == DRUM_CHANNEL else banks[channel]
        wanted |= {(bank, program) for bank in channel_banks for program in programs[channel]}
    return wanted


# --- the soundfont ----------------------------------------------------------------------------

def chunks(data, at, end):
    """The chunks from `at` to `end` as (id, body start, body end)."""
    found = []
    while at + 8 <= end:
        cid = data[at:at + 4]
        length = struct.unpack("<I", data[at + 4:at + 8])[0]
        if at + 8 + length > end:
            raise Refused("the chunk %r runs past its list" % cid.decode("latin-1"))
        found.append((cid, at + 8, at + 8 + length))
        at += 8 + length + (length & 1)
    return found


def lists(data):
    if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"sfbk":
        raise Refused("not a SoundFont 2 file")
    end = min(len(data), 8 + struct.unpack("<I", data[4:8])[0])
    found = {}
    for cid, start, stop in chunks(data, 12, end):
        if cid == b"LIST" and stop - start >= 4:
            found[data[start:start + 4]] = chunks(data, start + 4, stop)
    for name in (b"INFO", b"sdta", b"pdta"):
        if name not in found:
            raise Refused("no %s list" % name.decode())
    return found


def records(data, chunk, shape):
    _, start, stop = chunk
    if (stop - start) % shape.size or stop - start < 2 * shape.size:
        raise Refused("a %r chunk of %d bytes" % (chunk[0].decode("latin-1"), stop - start))
    return [shape.unpack_from(data, at) for at in range(start, stop, shape.size)]


class Soundfont:
    def __init__(self, data):
        self.data = data
        found = lists(data)
        self.info = found[b"INFO"]
        self.sdta = {cid: (start, stop) for cid, start, stop in found[b"sdta"]}
        if b"smpl" not in self.sdta:
            raise Refused("no samples (smpl)")
        pdta = {cid: (cid, start, stop) for cid, start, stop in found[b"pdta"]}
        names = [b"phdr", b"pbag", b"pmod", b"pgen", b"inst", b"ibag", b"imod", b"igen", b"shdr"]
        for name in names:
            if name not in pdta:
                raise Refused("no %s chunk" % name.decode())
        self.phdr = records(data, pdta[b"phdr"], PHDR)
        self.pbag = records(data, pdta[b"pbag"], BAG)
        self.pmod = self.raw(pdta[b"pmod"], MOD)
        self.pgen = records(data, pdta[b"pgen"], GEN)
        self.inst = records(data, pdta[b"inst"], INST)
        self.ibag = records(data, pdta[b"ibag"], BAG)
        self.imod = self.raw(pdta[b"imod"], MOD)
        self.igen = records(data, pdta[b"igen"], GEN)
        self.shdr = records(data, pdta[b"shdr"], SHDR)
        self.check()

    def raw(self, chunk, shape):
        _, start, stop = chunk
        if (stop - start) % shape.size or stop == start:
            raise Refused("a %r chunk of %d bytes" % (chunk[0].decode("latin-1"), stop - start))
        return [self.data[at:at + shape.size] for at in range(start, stop, shape.size)]

    def check(self):
        """Every index within what it points into, so that slicing cannot go wrong."""
        def ordered(firsts, count, what):
            if any(a > b for a, b in zip(firsts, firsts[1:])) or firsts[-1] > count:
                raise Refused("the %s point outside their lists" % what)
        ordered([p[3] for p in self.phdr], len(self.pbag) - 1, "presets' zones")
        ordered([b[0] for b in self.pbag], len(self.pgen) - 1, "presets' generators")
        ordered([b[1] for b in self.pbag], len(self.pmod) - 1, "presets' modulators")
        ordered([i[1] for i in self.inst], len(self.ibag) - 1, "instruments' zones")
        ordered([b[0] for b in self.ibag], len(self.igen) - 1, "instruments' generators")
        ordered([b[1] for b in self.ibag], len(self.imod) - 1, "instruments' modulators")
        frames = (self.sdta[b"smpl"][1] - self.sdta[b"smpl"][0]) // 2
        for s in self.shdr[:-1]:
            if not s[1] <= s[2] <= frames:
                raise Refused("the sample %r lies outside the sample data" % name(s[0]))

    def zones(self, headers, index, bag_at, bags, gens, mods):
        """Each zone of the preset or instrument: (its generators, its modulators)."""
        first, last = headers[index][bag_at], headers[index + 1][bag_at]
        return [(gens[bags[b][0]:bags[b + 1][0]], mods[bags[b][1]:bags[b + 1][1]])
                for b in range(first, last)]

    def preset_zones(self, index):
        return self.zones(self.phdr, index, 3, self.pbag, self.pgen, self.pmod)

    def instrument_zones(self, index):
        return self.zones(self.inst, index, 1, self.ibag, self.igen, self.imod)


def name(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1")


def referenced(zones, generator, count, what):
    found = []
    for gens, _ in zones:
        for oper, amount in gens:
            if oper == generator:
                if amount >= count:
                    raise Refused("a zone names %s %d of %d" % (what, amount, count))
                found.append(amount)
    return found


def subset(font, wanted):
    """The new file's bytes, and what it holds, for the report."""
    chosen = [i for i, p in enumerate(font.phdr[:-1]) if (p[2], p[1]) in wanted]
    instruments = []
    for p in chosen:
        for i in referenced(font.preset_zones(p), GEN_INSTRUMENT, len(font.inst) - 1,
                            "instrument"):
            if i not in instruments:
                instruments.append(i)
    instruments.sort()
    samples = set()
    for i in instruments:
        samples |= set(referenced(font.instrument_zones(i), GEN_SAMPLE_ID,
                                  len(font.shdr) - 1, "sample"))
    # A stereo sample's other half goes with it, so that its link points at a sample.
    for s in list(samples):
        header = font.shdr[s]
        if header[9] & ROM_SAMPLE:
            raise Refused("the sample %r is in a ROM" % name(header[0]))
        if header[9] & 0x0E and header[8] < len(font.shdr) - 1:
            samples.add(header[8])
    samples = sorted(samples)
    new_instrument = {old: new for new, old in enumerate(instruments)}
    new_sample = {old: new for new, old in enumerate(samples)}

    def copy_zones(zone_lists, generator, renumber):
        bags, gens, mods = [], [], []
        firsts = []
        for zones in zone_lists:
            firsts.append(len(bags))
            for zone_gens, zone_mods in zones:
                bags.append(BAG.pack(len(gens), len(mods)))
                gens += [GEN.pack(o, renumber[a] if o == generator else a) for o, a in zone_gens]
                mods += zone_mods
        bags.append(BAG.pack(len(gens), len(mods)))
        gens.append(GEN.pack(0, 0))
        mods.append(bytes(MOD.size))
        return firsts, bags, gens, mods

    pfirst, pbag, pgen, pmod = copy_zones([font.preset_zones(p) for p in chosen],
                                          GEN_INSTRUMENT, new_instrument)
    phdr = [PHDR.pack(*font.phdr[p][:3], first, *font.phdr[p][4:])
            for p, first in zip(chosen, pfirst)]
    phdr.append(PHDR.pack(b"EOP", 0, 0, len(pbag) - 1, 0, 0, 0))
    ifirst, ibag, igen, imod = copy_zones([font.instrument_zones(i) for i in instruments],
                                          GEN_SAMPLE_ID, new_sample)
    inst = [INST.pack(font.inst[i][0], first) for i, first in zip(instruments, ifirst)]
    inst.append(INST.pack(b"EOI", len(ibag) - 1))

    smpl_start = font.sdta[b"smpl"][0]
    sm24 = font.sdta.get(b"sm24")
    frames, lows, shdr = [], [], []
    at = 0
    for s in samples:
        header = list(font.shdr[s])
        start, end = header[1], header[2]
        frames.append(font.data[smpl_start + 2 * start:smpl_start + 2 * end])
        frames.append(bytes(2 * SAMPLE_PAD))
        if sm24 is not None:
            lows.append(font.data[sm24[0] + start:sm24[0] + end] + bytes(SAMPLE_PAD))
        # Sample points are counted from the start of the sample data: each moves with its
        # sample, loop points outside it too.
        shift = at - start
        if min(header[3], header[4]) + shift < 0:
            raise Refused("the sample %r loops before the start of the samples it is moved to"
                          % name(header[0]))
        header[1:5] = [start + shift, end + shift, header[3] + shift, header[4] + shift]
        if header[9] & 0x0E and header[8] in new_sample:
            header[8] = new_sample[header[8]]
        shdr.append(SHDR.pack(*header))
        at += end - start + SAMPLE_PAD
    shdr.append(SHDR.pack(b"EOS", 0, 0, 0, 0, 0, 0, 0, 0, 0))

    sdta = [chunk(b"smpl", b"".join(frames))]
    if sm24 is not None:
        sdta.append(chunk(b"sm24", b"".join(lows)))
    pdta = [chunk(b"phdr", b"".join(phdr)), chunk(b"pbag", b"".join(pbag)),
            chunk(b"pmod", b"".join(pmod)), chunk(b"pgen", b"".join(pgen)),
            chunk(b"inst", b"".join(inst)), chunk(b"ibag", b"".join(ibag)),
            chunk(b"imod", b"".join(imod)), chunk(b"igen", b"".join(igen)),
            chunk(b"shdr", b"".join(shdr))]
    held = {
        "presets": ["%d:%d %s" % (font.phdr[p][2], font.phdr[p][1], name(font.phdr[p][0]))
                    for p in chosen],
        "instruments": len(instruments),
        "samples": len(samples),
        "sample bytes": at * 2,
    }
    return sdta, pdta, held


def chunk(cid, body):
    return cid + struct.pack("<I", len(body)) + body + b"\0" * (len(body) & 1)


def riff_list(kind, parts):
    body = kind + b"".join(parts)
    return chunk(b"LIST", body)


def info_text(text, limit):
    raw = text.encode("latin-1")[:limit - 2] + b"\0"
    return raw + b"\0" * (len(raw) & 1)


def make(font_bytes, tune_bytes, comment=None, copyright=None):
    font = Soundfont(font_bytes)
    wanted = lookups(read_tune(tune_bytes))
    sdta, pdta, held = subset(font, wanted)
    given = {cid: text for cid, text in ((b"ICOP", copyright), (b"ICMT", comment)) if text}
    info = [chunk(cid, font_bytes[start:stop]) for cid, start, stop in font.info
            if cid not in given]
    # The format's limits: 256 bytes for the copyright, 65,536 for the comment.
    info += [chunk(cid, info_text(text, 256 if cid == b"ICOP" else 65536))
             for cid, text in given.items()]
    body = b"sfbk" + riff_list(b"INFO", info) + riff_list(b"sdta", sdta) + riff_list(b"pdta", pdta)
    return b"RIFF" + struct.pack("<I", len(body)) + body, held


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--soundfont", required=True, help="the SoundFont 2 file to take from")
    parser.add_argument("--midi", required=True, help="the tune")
    parser.add_argument("--out", required=True, help="the soundfont to write")
    parser.add_argument("--comment", help="the new file's comment: what was changed, and when")
    parser.add_argument("--copyright", help="the new file's copyright line")
    args = parser.parse_args(argv)
    try:
        with open(args.soundfont, "rb") as f:
            font_bytes = f.read()
        with open(args.midi, "rb") as f:
            tune_bytes = f.read()
        out, held = make(font_bytes, tune_bytes, args.comment, args.copyright)
    except (OSError, Refused) as problem:
        print("tune_soundfont: %s" % problem, file=sys.stderr)
        return 1
    if not held["presets"]:
        print("tune_soundfont: %s has none of the presets %s plays" % (args.soundfont, args.midi),
              file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out + ".part", "wb") as f:
        f.write(out)
    os.replace(args.out + ".part", args.out)
    print("%s: %d bytes; presets %s; %d instruments, %d samples (%d bytes of them)"
          % (args.out, len(out), ", ".join(held["presets"]), held["instruments"],
             held["samples"], held["sample bytes"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
