// BMP pictures through stb_image, so every front end shows the same pixels.
#include <cstdlib>

#include "draw/draw.h"
#include "platform/platform.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192  // larger pictures are refused, not allocated
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#include "stb_image.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace snake {

namespace {
// Refuses absurd sizes before the decoder sees them (it would negate INT_MIN).
bool SizeFieldsSane(const std::uint8_t* bytes, std::size_t size) {
  if (size < 26) return true;  // the decoder refuses what is too short
  const auto field = [bytes](std::size_t at) {
    return static_cast<std::int32_t>(std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                                     std::uint32_t{bytes[at + 2]} << 16 |
                                     std::uint32_t{bytes[at + 3]} << 24);
  };
  if (field(14) == 12) return true;  // the old header's sizes are 16-bit
  const std::int32_t width = field(18), height = field(22);
  return width > 0 && width <= STBI_MAX_DIMENSIONS && height >= -STBI_MAX_DIMENSIONS &&
         height <= STBI_MAX_DIMENSIONS;
}
}  // namespace

bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint32_t>& pixels,
               std::int32_t& width, std::int32_t& height) {
  pixels.clear();
  width = height = 0;
  if (bytes == nullptr || size == 0 || size > 0x7FFFFFFF || !SizeFieldsSane(bytes, size)) {
    return false;
  }
  int w = 0, h = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &channels, 4);
  if (rgba == nullptr) return false;
  if (w <= 0 || h <= 0) {
    stbi_image_free(rgba);
    return false;
  }
  pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const stbi_uc* p = rgba + 4 * i;
    pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
  stbi_image_free(rgba);
  width = w;
  height = h;
  return true;
}

bool LoadBmpFile(const char* gameName, std::vector<std::uint32_t>& pixels, std::int32_t& width,
                 std::int32_t& height) {
  constexpr std::uint32_t Chunk = 64 * 1024;
  constexpr std::size_t MaxFileSize = 64u * 1024 * 1024;
  pixels.clear();
  width = height = 0;
  const platform::Handle file = platform::OpenFile(gameName, platform::FileAccess::ReadExisting);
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
  return DecodeBmp(bytes.data(), bytes.size(), pixels, width, height);
}

}  // namespace snake
