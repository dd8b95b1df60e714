// The BMP reader on arbitrary bytes: a picture it takes is within the size limit, holds its
// every pixel, fits its file, and decodes the same way every time.
#include <vector>

#include "draw/draw.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint32_t> pixels;
  std::int32_t width = -1, height = -1;
  const bool taken = snake::DecodeBmp(data, size, pixels, width, height);
  if (!taken) {
    fuzz::Check(pixels.empty() && width == 0 && height == 0, "a refused picture leaves nothing");
    return 0;
  }
  fuzz::Check(width >= 1 && width <= snake::MaxPictureSide && height >= 1 &&
                  height <= snake::MaxPictureSide,
              "a picture taken is within the size limit");
  fuzz::Check(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
              "a picture taken holds its every pixel");
  fuzz::Check(snake::BmpFitsItsFile(data, size), "a picture taken fits its file");
  for (const std::uint32_t pixel : pixels) fuzz::Check(pixel <= 0xFFFFFF, "pixels are 0x00RRGGBB");

  std::vector<std::uint32_t> again;
  std::int32_t w = 0, h = 0;
  fuzz::Check(
      snake::DecodeBmp(data, size, again, w, h) && again == pixels && w == width && h == height,
      "a picture decodes the same way every time");
  return 0;
}
