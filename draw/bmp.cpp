// The game's pictures from their files, through the checked decoder every host shares, so
// every front end shows the same pixels.
#include "draw/draw.h"
#include "platform/classic/picture.h"
#include "platform/platform.h"

namespace snake {

bool LoadBmpFile(const char* gameName, std::vector<std::uint32_t>& pixels, std::int32_t& width,
                 std::int32_t& height) {
  constexpr std::uint32_t Chunk = 64 * 1024;
  // The largest picture within the decoder's limit, 32 bits a pixel, with room for its header.
  constexpr std::size_t MaxFileSize =
      4u * classic::MaxPictureSide * classic::MaxPictureSide + Chunk;
  pixels.clear();
  width = height = 0;
  const platform::Handle file =
      platform::OpenFile(platform::FilePlace::Game, gameName, platform::FileAccess::ReadExisting);
  // Quirk: a missing picture is no error and shows no dialog: its pictures are left out.
  if (file == 0) return false;
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const std::size_t used = bytes.size();
    if (used >= MaxFileSize) break;
    bytes.resize(used + Chunk);
    const std::uint32_t got = platform::ReadFile(file, bytes.data() + used, Chunk);
    bytes.resize(used + got);
    if (got < Chunk) break;
  }
  platform::CloseFile(file);
  return classic::DecodeBmp(bytes.data(), bytes.size(), pixels, width, height);
}

}  // namespace snake
