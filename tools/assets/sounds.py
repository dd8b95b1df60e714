"""The short sounds: tones mixed from pop.txt and end.txt, and the spoken thank-you.

The tones are computed sample by sample with a fixed noise source, so they come out the
same on every run; the thank-you comes from espeak-ng and is trimmed and faded here.
"""
import math
import os
import struct
import subprocess
import tempfile
import wave

from .sources import SourceError, read_lines

NOTE_NAMES = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}


def note_number(name):
    """'C4' is 60, 'F#3' 54, 'Bb2' 46."""
    base = NOTE_NAMES[name[0].lower()]
    rest = name[1:]
    while rest and rest[0] in "#b":
        base += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return base + 12 * (int(rest) + 1)


def frequency(word):
    return 440.0 * 2 ** ((note_number(word) - 69) / 12) if word[0].isalpha() else float(word)


class Noise:
    """A fixed pseudo-random source, so that noise is the same on every run."""

    def __init__(self):
        self.state = 0x1234567

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def synthesize(path):
    """Mixes the tones of a sound file (see tools/sound/pop.txt for the steps)."""
    rate, peak, fade_ms, tones = 22050, 0.5, 4.0, []
    for n, line in enumerate(read_lines(path), 1):
        words = [] if line.lstrip().startswith("#") else line.split()
        if not words:
            continue
        if words[0] == "rate":
            rate = int(words[1])
        elif words[0] == "peak":
            peak = float(words[1])
        elif words[0] == "fade":
            fade_ms = float(words[1])
        elif words[0] == "tone":
            opts = dict(w.split("=", 1) for w in words[1:])
            tones.append(opts)
        else:
            raise SourceError("%s:%d: unknown step '%s'" % (path, n, words[0]))
    length = max(float(t["at"]) + float(t["len"]) for t in tones) / 1000.0
    out = [0.0] * int(round(length * rate))
    noise = Noise()
    for t in tones:
        start, dur = float(t["at"]) / 1000.0, float(t["len"]) / 1000.0
        f0 = frequency(t.get("from", t.get("freq", "440")))
        f1 = frequency(t.get("to", t.get("from", t.get("freq", "440"))))
        wave_kind = t.get("wave", "sine")
        gain = float(t.get("gain", "1"))
        attack = float(t.get("attack", "2")) / 1000.0
        decay = float(t.get("decay", "0")) / 1000.0
        release = float(t.get("release", "10")) / 1000.0
        vib_rate, vib_depth = float(t.get("vibrato", "0")), float(t.get("depth", "0"))
        duty = float(t.get("duty", "0.5"))
        phase, held = 0.0, 0.0
        first, count = int(round(start * rate)), int(round(dur * rate))
        for k in range(count):
            tt = k / rate
            frac = tt / dur
            f = f0 * (f1 / f0) ** frac
            f *= 2 ** (vib_depth * math.sin(2 * math.pi * vib_rate * tt) / 12)
            phase = (phase + f / rate) % 1.0
            if wave_kind == "sine":
                v = math.sin(2 * math.pi * phase)
            elif wave_kind == "triangle":
                v = 4 * abs(phase - 0.5) - 1
            elif wave_kind == "square":
                v = 1.0 if phase < duty else -1.0
            elif wave_kind == "saw":
                v = 2 * phase - 1
            elif wave_kind == "noise":
                # noise held for one period of the tone: lower tones give a duller hiss
                if phase < f / rate:
                    held = noise.next()
                v = held
            else:
                raise SourceError("%s: unknown wave '%s'" % (path, wave_kind))
            env = min(1.0, tt / attack) if attack > 0 else 1.0
            if decay > 0:
                env *= math.exp(-tt / decay)
            left = dur - tt
            if left < release:
                env *= left / release
            i = first + k
            if i < len(out):
                out[i] += gain * env * v
    return rate, finish(out, rate, peak, fade_ms)


def finish(samples, rate, peak, fade_ms):
    """Fades both ends to silence (no clicks), then normalises to the peak."""
    out = list(samples)
    n = max(1, int(rate * fade_ms / 1000))
    for k in range(min(n, len(out))):
        g = (k / n) ** 2
        out[k] *= g
        out[-1 - k] *= g
    top = max(abs(s) for s in out) or 1.0
    return [s * peak / top for s in out]


def speech(path):
    """The spoken thank-you: espeak-ng, trimmed, normalised and faded."""
    opts, text = {}, None
    for line in read_lines(path):
        words = "" if line.lstrip().startswith("#") else line.strip()
        if not words:
            continue
        key, _, value = words.partition(" ")
        if key == "say":
            text = value.strip().strip('"')
        else:
            opts[key] = value.strip()
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "speech.wav")
        cmd = ["espeak-ng", "-w", raw, "-v", opts.get("voice", "en"), "-s", opts.get("speed", "160"),
               "-p", opts.get("pitch", "50"), "-a", "100", text]
        try:
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        except FileNotFoundError:
            raise SourceError("espeak-ng is needed for the thank-you sound (apt-get install espeak-ng)")
        with wave.open(raw, "rb") as w:
            rate = w.getframerate()
            data = w.readframes(w.getnframes())
    samples = [v / 32768.0 for v in struct.unpack("<%dh" % (len(data) // 2), data)]
    gate = float(opts.get("gate", "0.02")) * max(abs(s) for s in samples)
    first = next(k for k, s in enumerate(samples) if abs(s) > gate)
    last = len(samples) - next(k for k, s in enumerate(reversed(samples)) if abs(s) > gate)
    margin = int(rate * 0.01)
    samples = samples[max(0, first - margin):last + margin]
    return rate, finish(samples, rate, float(opts.get("peak", "0.5")), float(opts.get("fade", "6")))
