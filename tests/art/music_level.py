"""The music as the Linux game plays it leaves headroom for the sounds over it.

    python3 music_level.py --fluidsynth FLUIDSYNTH --gain GAIN --soundfont SF2 \
        [--soundfont SF2...] --midi sound/music.mid

The game's music module plays MIDI through FluidSynth at the gain SNAKE_MUSIC_GAIN in
CMakeLists.txt (1.2; FluidSynth's own default is 0.2), so the tune is rendered at that gain
with the soundfont the game takes: the first of the game's own list (its own soundfont as the
build made it, then SNAKE_SOUNDFONTS in CMakeLists.txt, given here in that order) that can be
read. A player's SDL_SOUNDFONTS is left
aside: the level is the one players hear by default. Its loudest sample must stay near
-12 dBFS: a wave peaking at -6 dBFS over it then still fits under full scale, and the tune is
not so quiet that it is lost.
"""
import argparse
import array
import math
import os
import subprocess
import sys
import tempfile
import wave

LOUDEST_DBFS = -10.0  # with a wave at -6 dBFS on top: 0.32 + 0.5 of full scale
QUIETEST_DBFS = -16.0


def peak_dbfs(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise SystemExit("%s: FluidSynth wrote %d-byte samples" % (path, w.getsampwidth()))
        samples = array.array("h")
        samples.frombytes(w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    peak = max((abs(s) for s in samples), default=0)
    return 20 * math.log10(peak / 32768) if peak else -math.inf


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fluidsynth", required=True)
    parser.add_argument("--gain", required=True, help="the music module's gain")
    parser.add_argument("--soundfont", action="append", required=True,
                        help="the game's soundfonts, in its order of choice")
    parser.add_argument("--midi", required=True)
    args = parser.parse_args()
    soundfont = next((s for s in args.soundfont if os.access(s, os.R_OK)), None)
    if soundfont is None:
        print("none of the game's soundfonts is installed: %s (setup.sh installs "
              "timgm6mb-soundfont)" % ", ".join(args.soundfont))
        return 1
    with tempfile.TemporaryDirectory(prefix="snake-music-") as folder:
        out = os.path.join(folder, "music.wav")
        subprocess.run([args.fluidsynth, "-ni", "-g", args.gain, "-r", "44100", "-F", out,
                        soundfont, args.midi], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        level = peak_dbfs(out)
    print("music peaks at %.1f dBFS as the game plays it with %s"
          % (level, os.path.realpath(soundfont)))
    if level > LOUDEST_DBFS:
        print("too loud: a sound over it would clip (at most %.0f dBFS)" % LOUDEST_DBFS)
        return 1
    if level < QUIETEST_DBFS:
        print("too quiet to hear under the sounds (at least %.0f dBFS)" % QUIETEST_DBFS)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
