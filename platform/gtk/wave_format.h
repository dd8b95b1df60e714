// What a sound of the game's kind is: a short PCM wave. The host looks at a sound file's bytes
// before any decoder does, because a decoder sizes its work by what the header claims: a
// compressed file or a wave with a rate of a few hertz in a sound's place decodes and
// resamples to gigabytes, and holds the game for seconds, where the game's own sounds are a
// second or less of 22 kHz samples. Pure, so it can be tested on its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gtkhost {

// The kind of wave the host plays: RIFF/WAVE, PCM with 8 or 16 bits, mono or stereo, at a rate
// from 8 to 48 kHz, with at most MaxWaveSeconds of sound.
constexpr std::uint32_t MinWaveRate = 8000;
constexpr std::uint32_t MaxWaveRate = 48000;
constexpr std::uint32_t MaxWaveSeconds = 5;

struct WaveFacts {
  std::uint16_t channels;
  std::uint16_t bits;
  std::uint32_t rate;
  std::size_t dataOffset;  // where the samples start in the file
  std::size_t dataLength;  // their length in bytes, at least one whole frame
};

// True when the bytes are a wave of that kind: its "fmt " chunk comes before its "data" chunk,
// every chunk before the samples lies in the file, and so do the samples. Fills `facts` then.
bool ReadGameWave(const std::uint8_t* bytes, std::size_t size, WaveFacts& facts);

}  // namespace gtkhost
