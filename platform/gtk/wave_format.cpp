#include "platform/gtk/wave_format.h"

#include <cstring>

namespace gtkhost {

namespace {

std::uint16_t Little16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}
std::uint32_t Little32(const std::uint8_t* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | std::uint32_t{at[3]} << 24;
}
bool Is(const std::uint8_t* at, const char (&id)[5]) { return std::memcmp(at, id, 4) == 0; }

constexpr std::uint16_t FormatPcm = 1;

}  // namespace

bool ReadGameWave(const std::uint8_t* bytes, std::size_t size, WaveFacts& facts) {
  if (bytes == nullptr || size < 12 || !Is(bytes, "RIFF") || !Is(bytes + 8, "WAVE")) {
    return false;
  }
  // The RIFF length is not trusted: writers get it wrong, and the chunks are read up to the
  // file's real end.
  bool haveFormat = false;
  std::uint32_t blockAlign = 0;
  std::size_t at = 12;
  while (size - at >= 8) {
    const std::uint8_t* chunk = bytes + at;
    const std::size_t length = Little32(chunk + 4);
    at += 8;
    if (length > size - at) return false;  // runs past the end: cut short, or not a wave
    if (Is(chunk, "data")) {
      if (!haveFormat || length < blockAlign) return false;
      const std::uint64_t longest = std::uint64_t{MaxWaveSeconds} * facts.rate * blockAlign;
      if (length > longest) return false;
      facts.dataOffset = at;
      facts.dataLength = length;
      return true;
    }
    if (Is(chunk, "fmt ")) {
      if (haveFormat || length < 16) return false;
      const std::uint8_t* format = bytes + at;
      const std::uint16_t tag = Little16(format);
      facts.channels = Little16(format + 2);
      facts.rate = Little32(format + 4);
      blockAlign = Little16(format + 12);
      facts.bits = Little16(format + 14);
      if (tag != FormatPcm || (facts.channels != 1 && facts.channels != 2) ||
          (facts.bits != 8 && facts.bits != 16) || facts.rate < MinWaveRate ||
          facts.rate > MaxWaveRate || blockAlign != facts.channels * facts.bits / 8) {
        return false;
      }
      haveFormat = true;
    }
    // Chunks are padded to an even length; the pad byte of the file's last chunk may be missing.
    at += length;
    if (length % 2 != 0 && at < size) at += 1;
  }
  return false;  // no samples
}

}  // namespace gtkhost
