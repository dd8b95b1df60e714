// BMP pictures through stb_image, so every front end shows the same pixels.
#include <algorithm>
#include <cstdlib>

#include "draw/draw.h"
#include "platform/platform.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 2048  // snake::MaxPictureSide, so the decoder agrees with our check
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

static_assert(STBI_MAX_DIMENSIONS == MaxPictureSide);

namespace {

std::uint32_t Field16(const std::uint8_t* bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8;
}
std::uint32_t Field32(const std::uint8_t* bytes, std::size_t at) {
  return Field16(bytes, at) | Field16(bytes, at + 2) << 16;
}

}  // namespace

bool BmpFitsItsFile(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size < 18 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const std::uint32_t headerSize = Field32(bytes, 14);
  if (headerSize != 12 && headerSize != 40 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124) {
    return false;
  }
  const std::uint64_t headerEnd = 14 + std::uint64_t{headerSize};
  if (size < headerEnd) return false;

  std::int64_t width = 0, height = 0;
  std::uint32_t depth = 0, compression = 0;
  if (headerSize == 12) {  // the old OS/2 header: 16-bit sizes, never top-down, no compression
    width = Field16(bytes, 18);
    height = Field16(bytes, 20);
    depth = Field16(bytes, 24);
  } else {
    width = static_cast<std::int32_t>(Field32(bytes, 18));
    height = static_cast<std::int32_t>(Field32(bytes, 22));
    depth = Field16(bytes, 28);
    compression = Field32(bytes, 30);
  }
  if (height < 0) height = -height;  // top-down rows
  if (width < 1 || width > MaxPictureSide || height < 1 || height > MaxPictureSide) return false;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
    return false;
  }

  const std::uint64_t offset = Field32(bytes, 10);
  // The rows start at the data offset, never inside the header (the decoder reads a file
  // whose offset points there as zeros).
  const std::uint64_t start = std::max(offset, headerEnd);
  if (compression == 1 || compression == 2) {
    // Run-length rows may stand for any number of pixels in a few bytes: only the start of
    // the data is promised.
    return start <= size;
  }
  if (compression != 0 && compression != 3) return false;
  // Every row padded to four bytes but the last, whose padding the decoder never reads.
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * depth + 7) / 8;
  const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
  if (start + stride * static_cast<std::uint64_t>(height - 1) + rowBytes > size) return false;
  if (depth > 8) return true;

  // The decoder leaves the palette entries it does not read undefined, so a pixel naming one
  // would show whatever was in memory. It reads as many entries as lie between the header and
  // the rows, four bytes each, or for the old header three bytes each and four fewer.
  const std::int64_t entries =
      headerSize == 12
          ? (static_cast<std::int64_t>(offset) - 38) / 3
          : (static_cast<std::int64_t>(offset) - static_cast<std::int64_t>(headerEnd)) / 4;
  if (entries < 1 || entries > 256) return false;
  const std::uint32_t mask = (1u << depth) - 1;
  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint8_t* row = bytes + offset + static_cast<std::uint64_t>(y) * stride;
    for (std::int64_t x = 0; x < width; ++x) {
      const std::uint64_t bit = static_cast<std::uint64_t>(x) * depth;
      const std::uint32_t index = (row[bit / 8] >> (8 - depth - bit % 8)) & mask;
      if (index >= entries) return false;
    }
  }
  return true;
}

bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint32_t>& pixels,
               std::int32_t& width, std::int32_t& height) {
  pixels.clear();
  width = height = 0;
  if (size > 0x7FFFFFFF || !BmpFitsItsFile(bytes, size)) {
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
  // The largest picture within MaxPictureSide, 32 bits a pixel, with room for its header.
  constexpr std::size_t MaxFileSize = 4u * MaxPictureSide * MaxPictureSide + Chunk;
  pixels.clear();
  width = height = 0;
  const platform::Handle file =
      platform::OpenFile(platform::FilePlace::Game, gameName, platform::FileAccess::ReadExisting);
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
