"""What the Windows program plays under Wine, recorded: an ALSA configuration for the test's own
home that sends the default device to files, and the comparison of a recording with the wave
files the game plays.

Wine's ALSA driver plays each wave as a stream of its own; the `file` plugin writes each stream
to a file of its own (out.raw, out.raw.0001, ...) through the `null` device, so nothing is
heard and nothing needs a sound card. The `plug` in front fixes the recorded format.
"""
import array
import math
import os
import re
import wave

RATE, CHANNELS = 44100, 2  # the recordings: 16-bit signed little-endian samples
ENVELOPE_STEP = 0.01       # seconds a loudness value of the envelopes covers
SILENT = 300               # a recording whose loudest step is quieter (RMS of 32767) is silent
QUIET = 0.05               # a step below this part of its sound's loudest step is quiet
SAME_SOUND = 0.9           # the least correlation of two envelopes of one sound
LENGTH_SLACK = 0.05        # seconds a recording's sound may be longer or shorter
LAG = 3                    # steps by which two envelopes of one sound may be out of line

ASOUNDRC = """# Whatever Wine plays on the default device, as 16-bit stereo at 44100 Hz,
# into one file a stream, and nowhere else.
pcm.!default {
  type plug
  slave {
    pcm "record"
    format S16_LE
    rate %(rate)d
    channels %(channels)d
  }
}
pcm.record {
  type file
  slave.pcm "null"
  file "%(path)s"
  format "raw"
  truncate false
}
"""


def configure(home, folder):
    """Writes home/.asoundrc so that the default device records into folder."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write(ASOUNDRC % dict(rate=RATE, channels=CHANNELS,
                                path=os.path.join(folder, "out.raw")))


def recordings(folder):
    """The recorded streams in the order they were played: out.raw, out.raw.0001, ..."""
    found = []
    for name in os.listdir(folder):
        match = re.fullmatch(r"out\.raw(?:\.(\d+))?", name)
        if match:
            found.append((int(match.group(1) or 0), os.path.join(folder, name)))
    return [path for _, path in sorted(found)]


def envelope(samples, rate, channels):
    """The RMS loudness of each ENVELOPE_STEP of interleaved 16-bit samples, channels mixed."""
    step = int(rate * ENVELOPE_STEP) * channels
    out = []
    for start in range(0, len(samples) - step + 1, step):
        chunk = samples[start:start + step]
        out.append(math.sqrt(sum(v * v for v in chunk) / len(chunk)))
    return out


def recording_envelope(path):
    samples = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[:len(data) // 2 * 2])
    return envelope(samples, RATE, CHANNELS)


def wave_envelope(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise ValueError("%s is not a 16-bit wave" % path)
        samples = array.array("h")
        samples.frombytes(w.readframes(w.getnframes()))
        return envelope(samples, w.getframerate(), w.getnchannels())


def sound_part(values):
    """The envelope from its first to its last step that is not quiet, measured against its
    loudest step, so that a sound played softer or louder keeps its length."""
    if not values:
        return []
    loud = [i for i, v in enumerate(values) if v >= QUIET * max(values)]
    return values[loud[0]:loud[-1] + 1]


def correlation(a, b):
    n = min(len(a), len(b))
    if n < 2:
        return 0.0
    a, b = a[:n], b[:n]
    mean_a, mean_b = sum(a) / n, sum(b) / n
    cov = sum((x - mean_a) * (y - mean_b) for x, y in zip(a, b))
    var_a = sum((x - mean_a) ** 2 for x in a)
    var_b = sum((y - mean_b) ** 2 for y in b)
    return cov / math.sqrt(var_a * var_b) if var_a and var_b else 0.0


def likeness(recording, source):
    """How much a recording's sound is the source's: the correlation of their envelopes, 0
    when the recording is silent or its sound is not as long as the source's."""
    if not recording or max(recording) < SILENT:
        return 0.0
    heard, played = sound_part(recording), sound_part(source)
    if abs(len(heard) - len(played)) * ENVELOPE_STEP > LENGTH_SLACK:
        return 0.0
    return max(correlation(heard[max(lag, 0):], played[max(-lag, 0):])
               for lag in range(-LAG, LAG + 1))


def identify(path, sources):
    """The name in `sources` ({name: envelope}) whose sound the recording is, or None; and
    the likeness to each, for a failure's message."""
    heard = recording_envelope(path)
    scores = {name: likeness(heard, source) for name, source in sources.items()}
    best = max(scores, key=scores.get)
    return (best if scores[best] >= SAME_SOUND else None), scores
