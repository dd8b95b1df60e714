// The sounds as players hear them: the three wave files and the music,
// read from the committed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "art_files.h"

namespace {

using art_test::Be16;
using art_test::Be32;
using art_test::Bytes;
using art_test::Le16;
using art_test::Le32;
using art_test::ReadAsset;

// The fields keep their zeros when no chunk sets them, so the tests take empty samples as the sign
// of an absent or unreadable file.
struct Wave {
  uint32_t format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

// Walks the RIFF chunks; a file that is not RIFF/WAVE comes back empty.
Wave ReadWave(const Bytes& b) {
  Wave w;
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
    return w;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
    const uint32_t size = Le32(b, at + 4);
    if (id == "fmt ") {
      // The offsets count from the chunk's 8-byte header; the six bytes skipped before the sample
      // width hold the byte rate and block size.
      w.format = Le16(b, at + 8);
      w.channels = Le16(b, at + 10);
      w.rate = Le32(b, at + 12);
      w.bits = Le16(b, at + 22);
    } else if (id == "data") {
      // Stops at the file's end if the chunk claims more, and leaves out an odd last byte.
      for (size_t i = at + 8; i + 2 <= std::min(b.size(), at + 8 + size); i += 2)
        w.samples.push_back(static_cast<int16_t>(Le16(b, i)));
    }
    // Chunks are padded to an even length that the size leaves out: a size of 5 moves on by 8 + 5
    // + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return w;
}

struct WaveCase {
  const char* file;
  double minMs, maxMs;
};

void PrintTo(const WaveCase& c, std::ostream* os) { *os << c.file; }

class WaveFiles : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveFiles, AreShortCleanNormalisedPcm) {
  const WaveCase c = GetParam();
  const Wave w = ReadWave(ReadAsset(c.file));
  ASSERT_FALSE(w.samples.empty()) << c.file << " is missing or empty";
  EXPECT_EQ(w.format, 1u) << "PCM";
  EXPECT_EQ(w.channels, 1u) << "mono";
  EXPECT_EQ(w.bits, 16u);
  EXPECT_TRUE(w.rate == 22050 || w.rate == 44100) << w.rate;

  // One sample is one moment only because the sound is mono: 2205 samples at 22050 a second last
  // 100 ms.
  const double ms = 1000.0 * static_cast<double>(w.samples.size()) / w.rate;
  EXPECT_GE(ms, c.minMs);
  EXPECT_LE(ms, c.maxMs);

  int peak = 0, clipped = 0;
  for (int16_t s : w.samples) {
    // Widened to int first, as the absolute value of -32768 does not fit in 16 bits.
    peak = std::max(peak, std::abs(int(s)));
    clipped += s >= 32767 || s <= -32767;
  }
  EXPECT_EQ(clipped, 0) << "samples at full scale";
  // Normalised to about -6 dBFS: half of full scale leaves room for the music under them.
  const double peakDbfs = 20 * std::log10(peak / 32768.0);
  // The two bounds let through peaks from about 14640 to 18420; silence gives minus infinity and
  // fails here.
  EXPECT_GT(peakDbfs, -7.0) << "not normalised";
  EXPECT_LT(peakDbfs, -5.0) << "no headroom left for the music";

  // No click: the sound starts and stops at silence.
  EXPECT_LT(std::abs(int(w.samples.front())), 300);
  EXPECT_LT(std::abs(int(w.samples.back())), 300);
}

INSTANTIATE_TEST_SUITE_P(Sounds, WaveFiles,
                         ::testing::Values(WaveCase{"sound/pop.wav", 20, 150},
                                           WaveCase{"sound/end.wav", 700, 1300},
                                           WaveCase{"sound/tankyou.wav", 250, 999}),
                         [](const auto& param) {
                           // Skips the six characters of "sound/" and cuts at the dot, since test
                           // names take no punctuation: "sound/pop.wav" becomes "pop". A new case
                           // needs the same folder.
                           std::string name = param.param.file + 6;
                           return name.substr(0, name.find('.'));
                         });

// Sign changes a second over a stretch of samples: a rough pitch.
double Crossings(const Wave& w, size_t from, size_t to) {
  int n = 0;
  // Zero counts as positive. A steady tone changes sign twice a cycle, so 440 Hz gives about 880;
  // only the ratio of two results means anything.
  for (size_t i = from + 1; i < to; ++i) n += (w.samples[i - 1] < 0) != (w.samples[i] < 0);
  return n * double(w.rate) / double(to - from);
}

TEST(EndSound, FallsInPitch) {
  const Wave w = ReadWave(ReadAsset("sound/end.wav"));
  ASSERT_GT(w.samples.size(), w.rate / 2) << "sound/end.wav is missing or short";
  const size_t fifth = w.samples.size() / 5;
  // The last stretch also takes the samples left over by the division by five.
  EXPECT_LT(Crossings(w, 4 * fifth, w.samples.size()), 0.85 * Crossings(w, 0, fifth))
      << "a game-over phrase ends lower than it starts";
}

// ---------------------------------------------------------------- music.mid

struct Note {
  int channel, pitch;
  uint32_t on, off;
};

// After a failed read, valid stays false and error says why, but what was read before the failure
// is still there.
struct Midi {
  bool valid = false;
  std::string error;
  uint32_t format = 0, division = 0, tracks = 0;
  std::vector<Note> notes;
  std::map<int, int> programs;                        // channel -> program (0-based)
  std::vector<std::pair<uint32_t, uint32_t>> tempos;  // tick -> microseconds a quarter
  uint32_t lastTick = 0;
  // Counts notes struck again while still sounding, and notes not stopped by the end of their
  // track.
  int hanging = 0;

  // Adds up the stretches between tempo changes, so tempos must be sorted and division not zero.
  // With 480 ticks a quarter, 960 ticks at the starting 500000 last 1 s; after a change to
  // 1000000, 480 more add another 1 s.
  double Seconds(uint32_t tick) const {
    double s = 0;
    uint32_t at = 0, tempo = 500000;
    for (const auto& [t, value] : tempos) {
      if (t >= tick) break;
      s += double(t - at) * tempo / division / 1e6;
      at = t, tempo = value;
    }
    return s + double(tick - at) * tempo / division / 1e6;
  }
};

// Seven bits a byte, highest first, the top bit meaning more follow: 0x81 0x48 gives 128 + 72 =
// 200. Moves at past what it reads.
uint32_t ReadVlq(const Bytes& b, size_t& at, size_t end) {
  uint32_t v = 0;
  for (int i = 0; i < 4 && at < end; ++i) {
    const unsigned char c = b[at++];
    v = v << 7 | (c & 0x7F);
    if (!(c & 0x80)) break;
  }
  return v;
}

Midi ReadMidi(const Bytes& b) {
  Midi m;
  auto fail = [&m](const std::string& why) {
    m.error = why;
    return m;
  };
  if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd" || Be32(b, 4) != 6)
    return fail("no MThd header");
  m.format = Be16(b, 8);
  m.tracks = Be16(b, 10);
  m.division = Be16(b, 12);
  // A set top bit means time counted in SMPTE frames, which Seconds cannot convert.
  if (m.division == 0 || (m.division & 0x8000)) return fail("division is not ticks a quarter");
  size_t at = 14;
  for (uint32_t t = 0; t < m.tracks; ++t) {
    if (at + 8 > b.size() || std::string(b.begin() + static_cast<long>(at),
                                         b.begin() + static_cast<long>(at) + 4) != "MTrk")
      return fail("track " + std::to_string(t) + " has no MTrk header");
    const size_t end = at + 8 + Be32(b, at + 4);
    if (end > b.size()) return fail("track " + std::to_string(t) + " runs past the file");
    at += 8;
    // Time, running status and sounding notes start afresh in each track, so a note must be
    // stopped in the track that began it.
    uint32_t tick = 0;
    unsigned char status = 0;
    bool ended = false;
    std::map<std::pair<int, int>, uint32_t> sounding;
    while (at < end && !ended) {
      tick += ReadVlq(b, at, end);
      if (at >= end) return fail("event cut off");
      // A byte below 0x80 is already data: the event reuses the previous status, and at stays put.
      if (b[at] & 0x80) status = b[at++];
      if (status == 0xFF) {
        const unsigned char type = b[at++];
        const uint32_t len = ReadVlq(b, at, end);
        if (type == 0x51 && len == 3)
          m.tempos.push_back({tick, uint32_t(b[at]) << 16 | uint32_t(b[at + 1]) << 8 | b[at + 2]});
        ended = type == 0x2F;
        at += len;
        // Running status does not carry over a meta event; with zero here, a data byte coming next
        // is reported as an error.
        status = 0;
      } else if (status == 0xF0 || status == 0xF7) {
        at += ReadVlq(b, at, end);
        status = 0;
      } else if (status >= 0x80) {
        const int kind = status & 0xF0, channel = status & 0x0F;
        const int data1 = b[at++];
        // Program change and channel pressure have one data byte; reading a second would swallow
        // the next event's time.
        const int data2 = (kind == 0xC0 || kind == 0xD0) ? 0 : b[at++];
        if (kind == 0xC0) m.programs[channel] = data1;
        // A note-on with velocity 0 is a note-off.
        const bool on = kind == 0x90 && data2 > 0,
                   off = kind == 0x80 || (kind == 0x90 && data2 == 0);
        if (on) {
          if (sounding.count({channel, data1})) ++m.hanging;
          sounding[{channel, data1}] = tick;
        } else if (off) {
          auto it = sounding.find({channel, data1});
          if (it != sounding.end()) {
            m.notes.push_back({channel, data1, it->second, tick});
            sounding.erase(it);
          }
        }
      } else {
        return fail("running status without a status byte");
      }
      m.lastTick = std::max(m.lastTick, tick);
    }
    // The End of Track event must finish exactly where the track's stated length does.
    if (!ended || at != end)
      return fail("track " + std::to_string(t) + " does not end with End of Track");
    m.hanging += static_cast<int>(sounding.size());
  }
  // Changes were gathered track by track, and Seconds needs them in tick order.
  std::sort(m.tempos.begin(), m.tempos.end());
  m.valid = true;
  return m;
}

class Music : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { midi = ReadMidi(ReadAsset("sound/music.mid")); }
  static inline Midi midi;

  // Sorted, so that back() is the highest note and the middle element the median.
  static std::vector<int> Pitches(int channel) {
    std::vector<int> p;
    for (const Note& n : midi.notes)
      if (n.channel == channel) p.push_back(n.pitch);
    std::sort(p.begin(), p.end());
    return p;
  }
};

TEST_F(Music, IsAValidStandardMidiFile) {
  ASSERT_TRUE(midi.valid) << midi.error;
  EXPECT_LE(midi.format, 1u);
  EXPECT_GE(midi.tracks, 1u);
  EXPECT_EQ(midi.hanging, 0) << "notes that never stop";
}

TEST_F(Music, LastsOneToTwoMinutes) {
  ASSERT_TRUE(midi.valid) << midi.error;
  const double seconds = midi.Seconds(midi.lastTick);
  EXPECT_GE(seconds, 60.0);
  EXPECT_LE(seconds, 120.0);
}

TEST_F(Music, HasMelodyBassAndDrums) {
  ASSERT_TRUE(midi.valid) << midi.error;
  EXPECT_GT(Pitches(9).size(), 100u) << "drums play on channel 10";
  int bass = -1, melody = -1;
  for (const auto& [channel, program] : midi.programs) {
    // Skipping channels without notes also keeps back() below from being called on an empty list.
    if (channel == 9 || Pitches(channel).empty()) continue;
    // Programs count from 0 here, so 32 to 39 are General MIDI's basses. Of the other channels,
    // the one reaching the highest note is taken as the melody.
    if (program >= 32 && program <= 39)
      bass = channel;
    else if (melody < 0 || Pitches(channel).back() > Pitches(melody).back())
      melody = channel;
  }
  ASSERT_GE(bass, 0) << "no channel with a bass program";
  ASSERT_GE(melody, 0) << "no melody channel";
  const auto low = Pitches(bass), high = Pitches(melody);
  // Medians keep a few stray notes from deciding. The melody's must be over an octave higher:
  // above 52 for a bass at 40.
  EXPECT_LT(low[low.size() / 2], 55) << "the bass sits low";
  EXPECT_GT(high[high.size() / 2], low[low.size() / 2] + 12) << "the melody sits above the bass";
  EXPECT_GT(high.size(), 150u) << "a tune, not a few notes";
}

}  // namespace
