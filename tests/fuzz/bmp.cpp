// The BMP reader on arbitrary bytes: a picture it takes is within the size limit, holds its
// every pixel, fits its file, and decodes the same way whatever lay in memory before.
#include <cstring>
#include <vector>

#include "draw/draw.h"
#include "platform/classic/picture.h"
#include "fuzz_target.h"

namespace {
// Fills the stack below this frame, where the decoder's frames will lie, with one byte value:
// a decoder that reads memory it never wrote then gives different pixels for different values.
__attribute__((noinline)) void FillStack(std::uint8_t value) {
  std::uint8_t area[64 * 1024];
  std::memset(area, value, sizeof area);
  asm volatile("" : : "r"(area) : "memory");
}

struct Decoded {
  bool taken;
  std::vector<std::uint32_t> pixels;
  std::int32_t width = -1, height = -1;
};

__attribute__((noinline)) Decoded Decode(const std::uint8_t* data, std::size_t size,
                                         std::uint8_t fill) {
  FillStack(fill);
  Decoded d;
  d.taken = classic::DecodeBmp(data, size, d.pixels, d.width, d.height);
  return d;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Decoded first = Decode(data, size, 0x00);
  const std::vector<std::uint32_t>& pixels = first.pixels;
  const std::int32_t width = first.width, height = first.height;
  if (!first.taken) {
    fuzz::Check(pixels.empty() && width == 0 && height == 0, "a refused picture leaves nothing");
    return 0;
  }
  fuzz::Check(width >= 1 && width <= classic::MaxPictureSide && height >= 1 &&
                  height <= classic::MaxPictureSide,
              "a picture taken is within the size limit");
  fuzz::Check(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
              "a picture taken holds its every pixel");
  fuzz::Check(classic::BmpFitsItsFile(data, size), "a picture taken fits its file");
  for (const std::uint32_t pixel : pixels) fuzz::Check(pixel <= 0xFFFFFF, "pixels are 0x00RRGGBB");

  const Decoded again = Decode(data, size, 0xFF);
  fuzz::Check(
      again.taken && again.pixels == pixels && again.width == width && again.height == height,
      "a picture decodes the same way whatever lay in memory before");
  return 0;
}
