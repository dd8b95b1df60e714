// The kind of wave the GTK host hands to SDL: the game's own sounds pass, and everything that a
// decoder would blow up or that is not a short PCM wave is refused before it is decoded.
#include "platform/gtk/wave_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/unit/test_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using gtkhost::MaxWaveSeconds;
using gtkhost::ReadGameWave;
using gtkhost::WaveFacts;

using testfiles::Put16;
using testfiles::Put32;

void PutChunk(Bytes& out, const char* id, const Bytes& body, bool pad = true) {
  out.insert(out.end(), id, id + 4);
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (pad && body.size() % 2 != 0) out.push_back(0);
}

// The fields of a wave's "fmt " chunk.
struct Format {
  std::uint32_t tag = 1, channels = 1, rate = 22050, bits = 16;
  std::uint32_t blockAlign = 0;  // 0: channels * bits / 8, as it should be
};
Bytes FormatChunk(const Format& f) {
  Bytes body;
  const std::uint32_t align = f.blockAlign != 0 ? f.blockAlign : f.channels * f.bits / 8;
  Put16(body, f.tag);
  Put16(body, f.channels);
  Put32(body, f.rate);
  Put32(body, f.rate * align);
  Put16(body, align);
  Put16(body, f.bits);
  return body;
}

// RIFF/WAVE around the chunks, with a true RIFF length.
Bytes Riff(const Bytes& chunks) {
  Bytes out = {'R', 'I', 'F', 'F'};
  Put32(out, static_cast<std::uint32_t>(4 + chunks.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

// A wave of `frames` frames of silence in that format.
Bytes Wave(const Format& f, std::size_t frames) {
  Bytes chunks;
  PutChunk(chunks, "fmt ", FormatChunk(f));
  PutChunk(chunks, "data", Bytes(frames * f.channels * f.bits / 8));
  return Riff(chunks);
}

Bytes ReadSoundFile(const char* name) {
  return testfiles::ReadBytes(std::string(SNAKE_SOURCE_DIR) + "/sound/" + name);
}

bool Accepted(const Bytes& bytes) {
  WaveFacts facts{};
  return ReadGameWave(bytes.data(), bytes.size(), facts);
}

TEST(GameWave, TheGamesOwnSoundsAreAccepted) {
  for (const char* name : {"pop.wav", "end.wav", "tankyou.wav"}) {
    SCOPED_TRACE(name);
    const Bytes wave = ReadSoundFile(name);
    WaveFacts facts{};
    ASSERT_TRUE(ReadGameWave(wave.data(), wave.size(), facts));
    EXPECT_EQ(facts.channels, 1);
    EXPECT_EQ(facts.bits, 16);
    EXPECT_EQ(facts.rate, 22050u);
    EXPECT_LE(facts.dataOffset + facts.dataLength, wave.size());
    EXPECT_GT(facts.dataLength, 0u);
  }
}

TEST(GameWave, EveryPcmFormatOfTheKindIsAccepted) {
  const Format formats[] = {{1, 1, 8000, 8},   {1, 2, 8000, 16}, {1, 1, 11025, 8},
                            {1, 2, 44100, 16}, {1, 2, 48000, 8}, {1, 1, 48000, 16}};
  for (const Format& f : formats) {
    SCOPED_TRACE(testing::Message()
                 << f.channels << " channels, " << f.rate << " Hz, " << f.bits << " bits");
    const Bytes wave = Wave(f, 1000);
    WaveFacts facts{};
    ASSERT_TRUE(ReadGameWave(wave.data(), wave.size(), facts));
    EXPECT_EQ(facts.channels, f.channels);
    EXPECT_EQ(facts.rate, f.rate);
    EXPECT_EQ(facts.bits, f.bits);
    EXPECT_EQ(facts.dataOffset, 12u + 8 + 16 + 8);
    EXPECT_EQ(facts.dataLength, 1000u * f.channels * f.bits / 8);
  }
}

TEST(GameWave, TheLongestIsAFewSeconds) {
  const Format stereo{1, 2, 48000, 16};
  EXPECT_TRUE(Accepted(Wave(stereo, MaxWaveSeconds * 48000)));
  EXPECT_FALSE(Accepted(Wave(stereo, MaxWaveSeconds * 48000 + 1)));
  // Four mebibytes of 8 kHz bytes, nine minutes: within the host's read limit, but 90 MB once
  // resampled to the device's format.
  const Format slow{1, 1, 8000, 8};
  EXPECT_TRUE(Accepted(Wave(slow, MaxWaveSeconds * 8000)));
  EXPECT_FALSE(Accepted(Wave(slow, (4 << 20) - 64)));
}

TEST(GameWave, ChunksAroundTheSamplesAreWalkedAsRiffLaysThemOut) {
  Bytes chunks;
  PutChunk(chunks, "LIST", Bytes(5, 'x'));  // odd: padded to an even length
  PutChunk(chunks, "fmt ", FormatChunk({}));
  PutChunk(chunks, "fact", Bytes(4));
  PutChunk(chunks, "data", Bytes(441 * 2));
  PutChunk(chunks, "LIST", Bytes(8));  // after the samples: never looked at
  EXPECT_TRUE(Accepted(Riff(chunks)));

  // An 8-bit wave whose odd data chunk ends the file without its pad byte.
  Bytes unpadded;
  PutChunk(unpadded, "fmt ", FormatChunk({1, 1, 8000, 8}));
  PutChunk(unpadded, "data", Bytes(801), false);
  EXPECT_TRUE(Accepted(Riff(unpadded)));

  // A RIFF length that is wrong is not held against the file.
  Bytes misstated = Wave({}, 100);
  misstated[4] = misstated[5] = misstated[6] = misstated[7] = 0;
  EXPECT_TRUE(Accepted(misstated));
}

TEST(GameWave, WhatIsNotAShortPcmWaveIsRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes flac = {'f', 'L', 'a', 'C', 0, 0, 0, 34};
  flac.resize(4096);
  Bytes dataFirst;
  PutChunk(dataFirst, "data", Bytes(100));
  PutChunk(dataFirst, "fmt ", FormatChunk({}));
  Bytes noData;
  PutChunk(noData, "fmt ", FormatChunk({}));
  PutChunk(noData, "LIST", Bytes(10));
  Bytes shortFormat;
  const Bytes format = FormatChunk({});
  PutChunk(shortFormat, "fmt ", Bytes(format.begin(), format.begin() + 14));
  PutChunk(shortFormat, "data", Bytes(100));
  Bytes twoFormats;
  PutChunk(twoFormats, "fmt ", FormatChunk({}));
  PutChunk(twoFormats, "fmt ", FormatChunk({1, 2, 44100, 16}));
  PutChunk(twoFormats, "data", Bytes(100));
  Bytes runsPast;
  PutChunk(runsPast, "fmt ", FormatChunk({}));
  runsPast.insert(runsPast.end(), {'L', 'I', 'S', 'T', 0xff, 0xff, 0xff, 0x7f, 0, 0});
  Bytes truncated = Wave({}, 1000);
  truncated.resize(truncated.size() / 2);
  Bytes noFrame;
  PutChunk(noFrame, "fmt ", FormatChunk({1, 2, 22050, 16}));
  PutChunk(noFrame, "data", Bytes(3));

  const Case cases[] = {
      {"nothing", {}},
      {"less than a RIFF head", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}},
      {"RIFF of another kind", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}},
      {"a FLAC file", flac},
      {"a rate of 8 Hz", Wave({1, 1, 8, 16}, 100)},
      {"a rate just below 8 kHz", Wave({1, 1, 7999, 16}, 100)},
      {"a rate just above 48 kHz", Wave({1, 1, 48001, 16}, 100)},
      {"96 kHz", Wave({1, 2, 96000, 16}, 100)},
      {"ADPCM", Wave({2, 1, 22050, 4, 256}, 100)},
      {"floating point samples", Wave({3, 1, 22050, 32}, 100)},
      {"MP3 in a wave", Wave({0x55, 2, 44100, 16}, 100)},
      {"the extensible format", Wave({0xfffe, 2, 44100, 16}, 100)},
      {"24-bit samples", Wave({1, 2, 44100, 24}, 100)},
      {"32-bit samples", Wave({1, 1, 44100, 32}, 100)},
      {"no channel", Wave({1, 0, 22050, 16, 2}, 100)},
      {"six channels", Wave({1, 6, 44100, 16}, 100)},
      {"a block that is not a frame", Wave({1, 2, 22050, 16, 2}, 100)},
      {"the samples before the format", Riff(dataFirst)},
      {"no samples", Riff(noData)},
      {"a format chunk cut short", Riff(shortFormat)},
      {"two formats", Riff(twoFormats)},
      {"a chunk running past the end", Riff(runsPast)},
      {"cut short in its samples", truncated},
      {"less than one frame of samples", Riff(noFrame)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Accepted(c.bytes)) << c.what;
  }
}

TEST(GameWave, TheGamesEndSoundWithItsRateFieldChangedIsRefused) {
  Bytes wave = ReadSoundFile("end.wav");
  WaveFacts facts{};
  ASSERT_TRUE(ReadGameWave(wave.data(), wave.size(), facts));
  // The rate field is the fmt chunk's third and fourth words: 8 Hz makes SDL resample one
  // second of sound to over an hour.
  ASSERT_EQ(std::memcmp(wave.data() + 12, "fmt ", 4), 0);
  wave[24] = 8;
  wave[25] = wave[26] = wave[27] = 0;
  EXPECT_FALSE(ReadGameWave(wave.data(), wave.size(), facts));
  EXPECT_FALSE(ReadGameWave(nullptr, 0, facts));
}

}  // namespace
