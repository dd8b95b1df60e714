// A picture file's bytes as every host and the game read them, so that one limit holds on
// the size of what is read wherever a picture is shown. Inline, so that it is built with the
// caller and its calls go to the caller's own host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/classic/picture.h"
#include "platform/platform.h"

namespace classic {

// The largest picture file read: the largest picture within MaxPictureSide at 32 bits a pixel,
// with room for its headers (an icon file's directory, a BMP's palette).
constexpr std::size_t MaxPictureFile =
    4u * MaxPictureSide * MaxPictureSide + std::size_t{64} * 1024;

// A game file's bytes, through the game's own checked open so that only a regular file is
// read, up to MaxPictureFile of them. False when it is missing (no bytes) or longer than that
// (its first MaxPictureFile bytes: a host whose own loader reads the whole file refuses it).
inline bool ReadPictureFile(const char* gameName, std::vector<std::uint8_t>& bytes) {
  constexpr std::uint32_t Chunk = 64 * 1024;
  bytes.clear();
  const platform::Handle file =
      platform::OpenFile(platform::FilePlace::Game, gameName, platform::FileAccess::ReadExisting);
  if (file == 0) return false;
  // One byte past the limit tells a file that is longer from one that fills it.
  for (std::uint32_t got = Chunk; got == Chunk && bytes.size() <= MaxPictureFile;) {
    const std::size_t used = bytes.size();
    bytes.resize(used + Chunk);
    got = platform::ReadFile(file, bytes.data() + used, Chunk);
    bytes.resize(used + got);
  }
  platform::CloseFile(file);
  if (bytes.size() <= MaxPictureFile) return true;
  bytes.resize(MaxPictureFile);
  return false;
}

}  // namespace classic
