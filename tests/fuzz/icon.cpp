// Icon files on arbitrary bytes, as every host reads them: the entry chosen lies in the file, is
// one of its directory's entries and has a size an icon can have; its image, decoded through
// the checked BMP decoder or its PNG header read, stays within the size limit.
#include <vector>

#include "fuzz_target.h"
#include "platform/classic/picture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  classic::IconEntry entry{};
  if (!classic::ChooseIconEntry(data, size, entry)) return 0;
  fuzz::Check(size >= 6, "an icon file has its directory's head");
  const std::size_t count = data[4] | std::size_t{data[5]} << 8;
  fuzz::Check(size >= 6 + 16 * count, "the directory lies in the file");
  auto field32 = [data](std::size_t at) {
    return std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
           std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24;
  };
  bool listed = false;
  for (std::size_t i = 0; i < count && !listed; ++i) {
    const std::uint8_t* at = data + 6 + 16 * i;
    // A width or height byte of 0 stands for 256.
    listed = field32(6 + 16 * i + 12) == entry.offset && field32(6 + 16 * i + 8) == entry.size &&
             (at[0] != 0 ? at[0] : 256) == entry.width &&
             (at[1] != 0 ? at[1] : 256) == entry.height;
  }
  fuzz::Check(listed, "the entry is one of the directory's: its image's place, size and sides");
  fuzz::Check(entry.size > 0 && entry.offset <= size && entry.size <= size - entry.offset,
              "the entry's image lies in the file");
  fuzz::Check(entry.width >= 1 && entry.width <= 256 && entry.height >= 1 && entry.height <= 256,
              "the entry's size is an icon's");
  const std::uint8_t* image = data + entry.offset;
  if (entry.png) {
    if (classic::PngFits(image, entry.size)) {
      fuzz::Check(entry.size >= 33, "a PNG image taken has its header");
    }
    return 0;
  }
  std::vector<std::uint32_t> pixels;
  std::int32_t width = 0, height = 0;
  if (!classic::DecodeIconImage(image, entry.size, pixels, width, height)) {
    fuzz::Check(pixels.empty() && width == 0 && height == 0, "a refused image leaves nothing");
    return 0;
  }
  fuzz::Check(width >= 1 && width <= classic::MaxPictureSide && height >= 1 &&
                  height <= classic::MaxPictureSide,
              "an image taken is within the size limit");
  fuzz::Check(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
              "an image taken holds its every pixel");
  return 0;
}
