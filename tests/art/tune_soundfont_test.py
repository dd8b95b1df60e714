"""tools/tune_soundfont.py: the presets FluidSynth would select for a tune, and each record
of theirs copied unchanged, on small soundfonts made here and on the game's own.

    python3 tune_soundfont_test.py [--soundfont TimGM6mb.sf2 --midi sound/music.mid]
"""
import argparse
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import tune_soundfont as tool  # noqa: E402

REAL = {}  # --soundfont and --midi, for the case on the game's own files


# ---- a small soundfont and tune, made here --------------------------------------------------

def sf2(presets, instruments, samples, sm24=False):
    """A SoundFont 2 file. presets: [(name, bank, program, zones)], instruments: [(name,
    zones)], a zone being ([(generator, amount)], [modulator bytes]); samples: [(name, frames,
    loop start, loop end, link, type)], frames as a list of 16-bit values, loop points from
    the sample's start."""
    smpl, lows, shdr = b"", b"", b""
    for name, frames, loop_start, loop_end, link, kind in samples:
        start = len(smpl) // 2
        smpl += struct.pack("<%dh" % len(frames), *frames) + bytes(2 * 46)
        lows += bytes(len(frames) + 46)
        shdr += tool.SHDR.pack(name.encode(), start, start + len(frames), start + loop_start,
                               start + loop_end, 44100, 60, 0, link, kind)
    shdr += tool.SHDR.pack(b"EOS", 0, 0, 0, 0, 0, 0, 0, 0, 0)

    def zones(headers, shape, end_name):
        heads, bags, gens, mods = b"", b"", b"", b""
        bag_count = gen_count = mod_count = 0
        for header in headers:
            heads += shape(header, bag_count)
            for zone_gens, zone_mods in header[-1]:
                bags += tool.BAG.pack(gen_count, mod_count)
                bag_count += 1
                for oper, amount in zone_gens:
                    gens += tool.GEN.pack(oper, amount)
                    gen_count += 1
                for mod in zone_mods:
                    mods += mod
                    mod_count += 1
        heads += shape((end_name, 0, 0, []), bag_count)
        bags += tool.BAG.pack(gen_count, mod_count)
        return heads, bags, gens + tool.GEN.pack(0, 0), mods + bytes(tool.MOD.size)

    phdr, pbag, pgen, pmod = zones(
        presets, lambda p, bag: tool.PHDR.pack(p[0].encode(), p[2], p[1], bag, 0, 0, 0), "EOP")
    inst, ibag, igen, imod = zones(
        [(n, 0, 0, z) for n, z in instruments],
        lambda i, bag: tool.INST.pack(i[0].encode(), bag), "EOI")
    info = [tool.chunk(b"ifil", struct.pack("<HH", 2, 4)), tool.chunk(b"isng", b"EMU8000\0"),
            tool.chunk(b"INAM", b"Test\0\0"), tool.chunk(b"ICMT", b"The old comment\0")]
    sdta = [tool.chunk(b"smpl", smpl)] + ([tool.chunk(b"sm24", lows)] if sm24 else [])
    pdta = [tool.chunk(b"phdr", phdr), tool.chunk(b"pbag", pbag), tool.chunk(b"pmod", pmod),
            tool.chunk(b"pgen", pgen), tool.chunk(b"inst", inst), tool.chunk(b"ibag", ibag),
            tool.chunk(b"imod", imod), tool.chunk(b"igen", igen), tool.chunk(b"shdr", shdr)]
    body = b"sfbk" + tool.riff_list(b"INFO", info) + tool.riff_list(b"sdta", sdta) + \
        tool.riff_list(b"pdta", pdta)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def midi(*tracks):
    """A standard MIDI file of the tracks, each a list of (delta, event bytes)."""
    out = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), 96)
    for events in tracks:
        body = b""
        for delta, data in events:
            body += bytes([delta]) + data  # deltas under 128: one byte
        body += b"\x00\xff\x2f\x00"
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    return out


def modulator(amount):
    return tool.MOD.pack(0x0502, 48, amount, 0, 0)


def instrument_zone(sample, *gens, mods=()):
    return (list(gens) + [(tool.GEN_SAMPLE_ID, sample)], list(mods))


def preset_zone(instrument, *gens, mods=()):
    return (list(gens) + [(tool.GEN_INSTRUMENT, instrument)], list(mods))


def wave(seed, length=20):
    return [(seed * 1000 + i * 37) % 30000 - 15000 for i in range(length)]


# Presets on instruments 0..6, each instrument on its own samples; instrument 6 plays sample 7,
# the left half of a stereo pair whose right half, sample 8, no zone names; sample 9 is used by
# nothing.
SAMPLES = [("s%d" % i, wave(i), 2, 15, 0, 1) for i in range(7)] + \
    [("left", wave(7), 3, 12, 8, 4), ("right", wave(8), 3, 12, 7, 2), ("spare", wave(9), 0, 0, 0, 1)]
INSTRUMENTS = [("i%d" % i, [([(17, 100)], [modulator(i)]), instrument_zone(i, (43, 0x7F00 + i))])
               for i in range(6)] + [("stereo", [instrument_zone(7)])]
PRESETS = [("piano", 0, 0, [preset_zone(0)]),
           ("five", 0, 5, [([(8, 9000)], [modulator(99)]), preset_zone(1, (51, 3))]),
           ("five in bank 8", 8, 5, [preset_zone(2)]),
           ("drums", 128, 0, [preset_zone(3)]),
           ("drums 16", 128, 16, [preset_zone(4)]),
           ("seven", 0, 7, [preset_zone(5)]),
           ("stereo", 0, 9, [preset_zone(6)])]
FONT = sf2(PRESETS, INSTRUMENTS, SAMPLES)


def kept(font_bytes, tune_bytes):
    out, held = tool.make(font_bytes, tune_bytes, "A new comment", "Someone")
    return tool.Soundfont(out), held, out


def names(font):
    return sorted(tool.name(p[0]) for p in font.phdr[:-1])


class Selection(unittest.TestCase):
    """Which presets are kept: FluidSynth's choices for the tune."""

    def test_a_tune_that_sets_nothing_keeps_the_presets_channels_start_with(self):
        font, _, _ = kept(FONT, midi([(0, b"\x90\x40\x64"), (10, b"\x80\x40\x00")]))
        self.assertEqual(names(font), ["drums", "piano"])

    def test_each_program_change_on_each_channel(self):
        font, _, _ = kept(FONT, midi([(0, b"\xc0\x05"), (0, b"\xc3\x07")]))
        self.assertEqual(names(font), ["drums", "five", "piano", "seven"])

    def test_a_missing_program_keeps_what_fluidsynth_falls_back_to(self):
        font, _, _ = kept(FONT, midi([(0, b"\xc0\x21")]))
        self.assertEqual(names(font), ["drums", "piano"])

    def test_a_bank_on_a_melodic_channel_and_its_fall_back_to_bank_0(self):
        # Bank 8 has program 5; bank 9 has nothing, so its program 5 is bank 0's.
        font, _, _ = kept(FONT, midi([(0, b"\xb0\x00\x08"), (0, b"\xc0\x05")]))
        self.assertEqual(names(font), ["drums", "five", "five in bank 8", "piano"])
        font, _, _ = kept(FONT, midi([(0, b"\xb1\x00\x09"), (0, b"\xc1\x05")]))
        self.assertEqual(names(font), ["drums", "five", "piano"])

    def test_the_drum_channel_keeps_bank_128_and_falls_back_to_its_kit_0(self):
        font, _, _ = kept(FONT, midi([(0, b"\xb9\x00\x08"), (0, b"\xc9\x10")]))
        self.assertEqual(names(font), ["drums", "drums 16", "piano"])
        font, _, _ = kept(FONT, midi([(0, b"\xc9\x05")]))
        self.assertEqual(names(font), ["drums", "piano"])

    def test_controller_32_selects_no_bank(self):
        font, _, _ = kept(FONT, midi([(0, b"\xb0\x20\x08"), (0, b"\xc0\x05")]))
        self.assertEqual(names(font), ["drums", "five", "piano"])

    def test_running_status_and_several_tracks(self):
        tune = midi([(0, b"\xff\x03\x04name"), (0, b"\xc0\x05"), (0, b"\x90\x40\x64"),
                     (5, b"\x41\x64"), (5, b"\x40\x00")],
                    [(0, b"\xc4\x07"), (0, b"\x94\x30\x50"), (3, b"\x30\x00")])
        font, _, _ = kept(FONT, tune)
        self.assertEqual(names(font), ["drums", "five", "piano", "seven"])


class Copies(unittest.TestCase):
    """What is kept is what the soundfont had, record for record and frame for frame."""

    def setUp(self):
        self.old = tool.Soundfont(FONT)
        self.font, self.held, self.out = kept(FONT, midi([(0, b"\xc0\x05"), (0, b"\xc1\x09")]))

    def test_only_the_instruments_and_samples_of_the_kept_presets(self):
        self.assertEqual(names(self.font), ["drums", "five", "piano", "stereo"])
        self.assertEqual([tool.name(i[0]) for i in self.font.inst[:-1]],
                         ["i0", "i1", "i3", "stereo"])
        self.assertEqual([tool.name(s[0]) for s in self.font.shdr[:-1]],
                         ["s0", "s1", "s3", "left", "right"])
        self.assertEqual(self.held["samples"], 5)

    def test_zones_generators_and_modulators_are_the_same_with_their_new_numbers(self):
        def zones_by_name(font):
            found = {}
            for p in range(len(font.phdr) - 1):
                found[tool.name(font.phdr[p][0])] = [
                    ([(o, tool.name(font.inst[a][0]) if o == tool.GEN_INSTRUMENT else a)
                      for o, a in gens], mods) for gens, mods in font.preset_zones(p)]
            for i in range(len(font.inst) - 1):
                found[tool.name(font.inst[i][0])] = [
                    ([(o, tool.name(font.shdr[a][0]) if o == tool.GEN_SAMPLE_ID else a)
                      for o, a in gens], mods) for gens, mods in font.instrument_zones(i)]
            return found
        new, old = zones_by_name(self.font), zones_by_name(self.old)
        self.assertEqual(sorted(new), ["drums", "five", "i0", "i1", "i3", "piano", "stereo"])
        for name in new:
            self.assertEqual(new[name], old[name], name)

    def test_sample_frames_and_loops_move_with_their_sample(self):
        def frames(font, s):
            start = font.sdta[b"smpl"][0]
            return font.data[start + 2 * s[1]:start + 2 * s[2]]
        old = {tool.name(s[0]): s for s in self.old.shdr[:-1]}
        for s in self.font.shdr[:-1]:
            was = old[tool.name(s[0])]
            self.assertEqual(frames(self.font, s), frames(self.old, was))
            self.assertEqual([p - s[1] for p in s[1:5]], [p - was[1] for p in was[1:5]])
            self.assertEqual(s[5:8] + s[9:], was[5:8] + was[9:])
            start = self.font.sdta[b"smpl"][0]
            after = self.font.data[start + 2 * s[2]:start + 2 * (s[2] + tool.SAMPLE_PAD)]
            self.assertEqual(after, bytes(2 * tool.SAMPLE_PAD), "silence after each sample")

    def test_a_stereo_half_keeps_its_other_half_linked_by_their_new_numbers(self):
        by_name = {tool.name(s[0]): i for i, s in enumerate(self.font.shdr[:-1])}
        self.assertEqual(self.font.shdr[by_name["left"]][8], by_name["right"])
        self.assertEqual(self.font.shdr[by_name["right"]][8], by_name["left"])

    def test_the_info_list_with_the_new_comment_and_copyright(self):
        info = {cid: self.out[start:stop] for cid, start, stop in self.font.info}
        self.assertEqual(info[b"ICMT"].rstrip(b"\0"), b"A new comment")
        self.assertEqual(info[b"ICOP"].rstrip(b"\0"), b"Someone")
        self.assertEqual(info[b"INAM"], b"Test\0\0")
        self.assertEqual(struct.unpack("<HH", info[b"ifil"]), (2, 4))
        self.assertEqual(struct.unpack("<I", self.out[4:8])[0], len(self.out) - 8)

    def test_24_bit_samples_keep_their_low_bytes(self):
        font, _, _ = kept(sf2(PRESETS, INSTRUMENTS, SAMPLES, sm24=True), midi([(0, b"\xc0\x05")]))
        frames = (font.sdta[b"smpl"][1] - font.sdta[b"smpl"][0]) // 2
        self.assertEqual(font.sdta[b"sm24"][1] - font.sdta[b"sm24"][0], frames)


class Refusals(unittest.TestCase):
    """What the tool will not take, said rather than guessed at."""

    def refused(self, font_bytes, tune_bytes, words):
        with self.assertRaises(tool.Refused) as raised:
            tool.make(font_bytes, tune_bytes)
        self.assertIn(words, str(raised.exception))

    def test_system_exclusive_messages(self):
        # A GS reset or rhythm-part message changes what FluidSynth selects.
        self.refused(FONT, midi([(0, b"\xf0\x05\x7e\x7f\x09\x01\xf7")]), "system-exclusive")

    def test_a_tune_or_soundfont_cut_short(self):
        tune = midi([(0, b"\xc0\x05")])
        self.refused(FONT, tune[:-6], "")
        self.refused(FONT[:len(FONT) // 2], tune, "")
        self.refused(b"RIFF\0\0\0\0WAVE", tune, "not a SoundFont 2 file")
        self.refused(FONT, b"RIFF", "not a standard MIDI file")

    def test_a_zone_naming_a_sample_that_is_not_there(self):
        instruments = [("bad", [instrument_zone(40)])]
        font = sf2([("piano", 0, 0, [preset_zone(0)])], instruments, SAMPLES)
        self.refused(font, midi([(0, b"\xc0\x00")]), "sample 40")

    def test_a_loop_that_would_start_before_the_sample_data(self):
        # Sample 1's loop starts 30 frames before it, in sample 0, which is not kept.
        samples = [("s0", wave(0), 2, 15, 0, 1), ("s1", wave(1), -30, 15, 0, 1)]
        font = sf2([("piano", 0, 0, [preset_zone(0)])], [("i", [instrument_zone(1)])], samples)
        self.refused(font, midi([(0, b"\xc0\x00")]), "loops before")

    def test_a_sample_in_a_rom(self):
        samples = [("rom", wave(1), 0, 0, 0, 0x8001)]
        font = sf2([("piano", 0, 0, [preset_zone(0)])], [("i", [instrument_zone(0)])], samples)
        self.refused(font, midi([(0, b"\xc0\x00")]), "ROM")


class TheGamesOwn(unittest.TestCase):
    """TimGM6mb cut down to the game's tune: the five presets FluidSynth selects for it, and
    every sample of theirs as TimGM6mb has it."""

    def setUp(self):
        if not REAL:
            self.skipTest("no --soundfont and --midi given")
        if not os.access(REAL["soundfont"], os.R_OK):
            self.skipTest("%s is not installed" % REAL["soundfont"])
        with open(REAL["soundfont"], "rb") as f:
            self.whole = f.read()
        with open(REAL["midi"], "rb") as f:
            self.tune = f.read()

    def test_the_tunes_presets_and_their_samples(self):
        font, held, out = kept(self.whole, self.tune)
        old = tool.Soundfont(self.whole)
        self.assertEqual(sorted((p[2], p[1]) for p in font.phdr[:-1]),
                         [(0, 0), (0, 4), (0, 33), (0, 80), (128, 0)])
        old_samples = {s[:1] + s[5:]: s for s in old.shdr[:-1]}
        for s in font.shdr[:-1]:
            was = old_samples[s[:1] + s[5:]]
            start, old_start = font.sdta[b"smpl"][0], old.sdta[b"smpl"][0]
            self.assertEqual(out[start + 2 * s[1]:start + 2 * s[2]],
                             self.whole[old_start + 2 * was[1]:old_start + 2 * was[2]])
        self.assertLess(len(out), len(self.whole) // 5)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--soundfont")
    parser.add_argument("--midi")
    args, rest = parser.parse_known_args()
    if args.soundfont and args.midi:
        REAL.update(soundfont=args.soundfont, midi=args.midi)
    unittest.main(argv=[sys.argv[0]] + rest)
