// BMP pictures and icon images through stb_image (Debian's libstb-dev, the installed header),
// each checked against its file before anything is allocated for it.
#include "platform/classic/picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 2048  // MaxPictureSide, so the decoder agrees with our check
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

namespace classic {

static_assert(STBI_MAX_DIMENSIONS == MaxPictureSide);

namespace {

std::uint32_t Field16(const std::uint8_t* bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8;
}
std::uint32_t Field32(const std::uint8_t* bytes, std::size_t at) {
  return Field16(bytes, at) | Field16(bytes, at + 2) << 16;
}

}  // namespace

// Mended: a picture its file cannot hold, over 2048 pixels or off its palette is a missing one.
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

namespace {

// Decodes bytes the check took: 0x00RRGGBB pixels, or 0xAARRGGBB with the picture's alpha.
bool DecodeChecked(const std::uint8_t* bytes, std::size_t size, bool keepAlpha,
                   std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height) {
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
    pixels[i] = (keepAlpha ? std::uint32_t{p[3]} << 24 : 0u) | (std::uint32_t{p[0]} << 16) |
                (std::uint32_t{p[1]} << 8) | p[2];
  }
  stbi_image_free(rgba);
  width = w;
  height = h;
  return true;
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint32_t>& pixels,
               std::int32_t& width, std::int32_t& height) {
  return DecodeChecked(bytes, size, false, pixels, width, height);
}

bool ChooseIconEntry(const std::uint8_t* bytes, std::size_t size, IconEntry& entry) {
  auto word = [bytes](std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8;
  };
  if (bytes == nullptr || size < 6 || word(0) != 0 || word(2) != 1) return false;
  const std::uint32_t count = word(4);
  if (count == 0 || size < 6 + 16 * std::size_t{count}) return false;
  bool found = false;
  bool bestPng = false;
  std::int64_t bestDistance = 0;
  std::uint32_t bestBits = 0;
  constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* at = bytes + 6 + 16 * i;
    // A width or height byte of 0 stands for 256.
    const std::int32_t width = at[0] != 0 ? at[0] : 256, height = at[1] != 0 ? at[1] : 256;
    const std::uint32_t bits = std::uint32_t{at[6]} | std::uint32_t{at[7]} << 8;
    const std::uint32_t length = word(6 + 16 * i + 8) | word(6 + 16 * i + 10) << 16;
    const std::uint32_t offset = word(6 + 16 * i + 12) | word(6 + 16 * i + 14) << 16;
    if (offset > size || length > size - offset || length == 0) continue;
    const std::int64_t distance =
        std::int64_t{width - StandardIconSize} * (width - StandardIconSize) +
        std::int64_t{height - StandardIconSize} * (height - StandardIconSize);
    bool png = length >= sizeof PngSignature;
    for (std::size_t b = 0; png && b < sizeof PngSignature; ++b) {
      png = bytes[offset + b] == PngSignature[b];
    }
    const bool better = distance < bestDistance || (distance == bestDistance && bits > bestBits);
    if (!found || (bestPng && !png) || (png == bestPng && better)) {
      found = true;
      bestPng = png;
      entry.png = png;
      bestDistance = distance;
      bestBits = bits;
      entry.offset = offset;
      entry.size = length;
      entry.width = width;
      entry.height = height;
    }
  }
  return found;
}

namespace {

// Where the parts of an icon's bitmap image lie, once its header is one we take.
struct IconLayout {
  std::int64_t width, height;
  std::uint32_t depth;
  std::uint64_t pixelsAt, stride, maskAt, maskStride;
  bool hasMask;
};

bool LayOut(const std::uint8_t* image, std::size_t size, IconLayout& out) {
  if (image == nullptr || size < 40) return false;
  const std::uint32_t headerSize = Field32(image, 0);
  if (headerSize != 40 && headerSize != 108 && headerSize != 124) return false;
  // The header's height counts the image and its mask, one above the other.
  out.width = static_cast<std::int32_t>(Field32(image, 4));
  out.height = static_cast<std::int32_t>(Field32(image, 8)) / 2;
  out.depth = Field16(image, 14);
  if (out.width < 1 || out.width > MaxPictureSide || out.height < 1 ||
      out.height > MaxPictureSide || Field32(image, 16) != 0) {
    return false;  // uncompressed, bottom-up, within the size limit: what icons hold
  }
  std::uint64_t colours = out.depth <= 8 ? Field32(image, 32) : 0;
  if (out.depth <= 8 && colours == 0) colours = std::uint64_t{1} << out.depth;
  out.pixelsAt = std::uint64_t{headerSize} + 4 * colours;
  out.stride = (static_cast<std::uint64_t>(out.width) * out.depth + 31) / 32 * 4;
  out.maskAt = out.pixelsAt + out.stride * static_cast<std::uint64_t>(out.height);
  out.maskStride = (static_cast<std::uint64_t>(out.width) + 31) / 32 * 4;
  out.hasMask = out.maskAt + out.maskStride * static_cast<std::uint64_t>(out.height) <= size;
  return out.maskAt <= size && (out.hasMask || out.depth == 32);
}

}  // namespace

bool DecodeIconImage(const std::uint8_t* image, std::size_t size,
                     std::vector<std::uint32_t>& pixels, std::int32_t& width,
                     std::int32_t& height) {
  pixels.clear();
  width = height = 0;
  IconLayout at{};
  if (!LayOut(image, size, at)) return false;
  const std::int64_t w = at.width, h = at.height;

  // The image as a BMP file of its own height, for the checked decoder.
  std::vector<std::uint8_t> file;
  file.reserve(14 + static_cast<std::size_t>(at.maskAt));
  file.push_back('B');
  file.push_back('M');
  Put32(file, static_cast<std::uint32_t>(14 + at.maskAt));
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(14 + at.pixelsAt));
  file.insert(file.end(), image, image + at.maskAt);
  const std::size_t heightField = 14 + 8;
  for (int b = 0; b < 4; ++b) {
    file[heightField + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(h) >> (8 * b));
  }
  if (!DecodeChecked(file.data(), file.size(), true, pixels, width, height)) return false;

  // A 32-bit image with an alpha of its own keeps it; else the mask says what is transparent.
  bool ownAlpha = false;
  for (std::int64_t y = 0; at.depth == 32 && y < h && !ownAlpha; ++y) {
    const std::uint8_t* row = image + at.pixelsAt + static_cast<std::uint64_t>(y) * at.stride;
    for (std::int64_t x = 0; x < w && !ownAlpha; ++x) ownAlpha = row[4 * x + 3] != 0;
  }
  for (std::int64_t y = 0; y < h && !ownAlpha; ++y) {
    const std::uint8_t* mask =
        at.hasMask ? image + at.maskAt + static_cast<std::uint64_t>(h - 1 - y) * at.maskStride
                   : nullptr;
    for (std::int64_t x = 0; x < w; ++x) {
      const bool clear = mask != nullptr && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0;
      std::uint32_t& pixel = pixels[static_cast<std::size_t>(y * w + x)];
      pixel = (pixel & 0xFFFFFF) | (clear ? 0u : 0xFF000000u);
    }
  }
  return true;
}

bool PngFits(const std::uint8_t* image, std::size_t size) {
  constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The signature, then the header chunk: its length (13), "IHDR", the width and height.
  if (image == nullptr || size < 33 || std::memcmp(image, Signature, 8) != 0 ||
      std::memcmp(image + 12, "IHDR", 4) != 0) {
    return false;
  }
  auto big32 = [image](std::size_t at) {
    return std::uint32_t{image[at]} << 24 | std::uint32_t{image[at + 1]} << 16 |
           std::uint32_t{image[at + 2]} << 8 | image[at + 3];
  };
  const std::uint32_t width = big32(16), height = big32(20);
  return width >= 1 && width <= MaxPictureSide && height >= 1 && height <= MaxPictureSide;
}

bool IconImagesFit(const std::uint8_t* bytes, std::size_t size) {
  IconEntry chosen{};
  if (!ChooseIconEntry(bytes, size, chosen)) return false;
  const std::uint32_t count = Field16(bytes, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* at = bytes + 6 + 16 * i;
    const std::uint32_t length = Field32(at, 8), offset = Field32(at, 12);
    if (length == 0 || offset > size || length > size - offset) return false;
    IconLayout layout{};
    if (!PngFits(bytes + offset, length) && !LayOut(bytes + offset, length, layout)) return false;
  }
  return true;
}

}  // namespace classic
