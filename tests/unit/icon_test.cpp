// Icon files as every host reads them: which image a control shows, that image decoded through
// the checked BMP decoder with its transparency, and a PNG image's size read before decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/classic/picture.h"
#include "test_files.h"

namespace {

using testfiles::Put16;
using testfiles::Put32;

// An icon file's bytes: its directory of (width, height, bits) images, each image 8 bytes.
std::vector<std::uint8_t> IconFile(std::initializer_list<std::array<int, 3>> images) {
  std::vector<std::uint8_t> bytes = {0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const auto& image : images) {
    const std::uint8_t entry[16] = {static_cast<std::uint8_t>(image[0]),
                                    static_cast<std::uint8_t>(image[1]),
                                    0,
                                    0,
                                    1,
                                    0,
                                    static_cast<std::uint8_t>(image[2]),
                                    0,
                                    8,
                                    0,
                                    0,
                                    0,
                                    static_cast<std::uint8_t>(offset),
                                    static_cast<std::uint8_t>(offset >> 8),
                                    0,
                                    0};
    bytes.insert(bytes.end(), entry, entry + 16);
    offset += 8;
  }
  bytes.resize(offset, 0xAB);
  return bytes;
}

TEST(IconChoice, TheStandardSizeWithTheMostColoursElseTheNearest) {
  struct Case {
    std::vector<std::uint8_t> file;
    std::int32_t width, index;
  } cases[] = {
      {IconFile({{16, 16, 8}, {32, 32, 8}, {48, 48, 8}}), 32, 1},
      {IconFile({{32, 32, 4}, {48, 48, 32}, {32, 32, 32}}), 32, 2},
      {IconFile({{48, 48, 8}, {16, 16, 32}}), 16, 1},  // as near either way: more colours
      {IconFile({{64, 64, 32}, {48, 48, 8}}), 48, 1},
      {IconFile({{0, 0, 32}}), 256, 0},  // 0 stands for 256
  };
  for (const Case& c : cases) {
    classic::IconEntry entry{};
    ASSERT_TRUE(classic::ChooseIconEntry(c.file.data(), c.file.size(), entry));
    EXPECT_EQ(entry.width, c.width);
    const std::uint32_t count = c.file[4];
    EXPECT_EQ(entry.offset, 6 + 16 * count + 8 * static_cast<std::uint32_t>(c.index));
    EXPECT_EQ(entry.size, 8u);
  }
}

// The same file with the images at those indexes stored as PNG (their data starts with the
// PNG signature).
std::vector<std::uint8_t> WithPngImages(std::vector<std::uint8_t> bytes,
                                        std::initializer_list<int> indexes) {
  const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (int index : indexes) {
    const std::size_t at = 6 + 16 * std::size_t{bytes[4]} + 8 * static_cast<std::size_t>(index);
    std::copy(signature, signature + 8, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return bytes;
}

TEST(IconChoice, ABitmapImageBeforeAPngOne) {
  struct Case {
    std::vector<std::uint8_t> file;
    std::int32_t width, index;
    bool png;
  } cases[] = {
      // A bitmap image is taken before a PNG one, whatever its size.
      {WithPngImages(IconFile({{32, 32, 32}, {16, 16, 8}}), {0}), 16, 1, false},
      {WithPngImages(IconFile({{16, 16, 8}, {32, 32, 32}, {48, 48, 32}}), {1}), 48, 2, false},
      // Among bitmap images the usual choice.
      {WithPngImages(IconFile({{256, 256, 32}, {16, 16, 8}, {32, 32, 8}}), {0}), 32, 2, false},
      // Only PNG images: the usual choice among them, said to be PNG.
      {WithPngImages(IconFile({{48, 48, 32}, {32, 32, 32}}), {0, 1}), 32, 1, true},
      {IconFile({{32, 32, 8}}), 32, 0, false},
  };
  for (const Case& c : cases) {
    classic::IconEntry entry{};
    ASSERT_TRUE(classic::ChooseIconEntry(c.file.data(), c.file.size(), entry));
    EXPECT_EQ(entry.width, c.width);
    EXPECT_EQ(entry.png, c.png);
    const std::uint32_t count = c.file[4];
    EXPECT_EQ(entry.offset, 6 + 16 * count + 8 * static_cast<std::uint32_t>(c.index));
  }
}

TEST(IconChoice, RefusesWhatIsNoIconDirectory) {
  std::vector<std::uint8_t> good = IconFile({{32, 32, 8}});
  classic::IconEntry entry{};
  std::vector<std::uint8_t> cursor = good;
  cursor[2] = 2;  // a cursor file
  std::vector<std::uint8_t> empty = {0, 0, 1, 0, 0, 0};
  std::vector<std::uint8_t> cut(good.begin(), good.begin() + 20);     // the directory cut short
  std::vector<std::uint8_t> shortData(good.begin(), good.end() - 1);  // the image cut short
  for (const auto* bytes : {&cursor, &empty, &cut, &shortData}) {
    EXPECT_FALSE(classic::ChooseIconEntry(bytes->data(), bytes->size(), entry));
  }
  EXPECT_FALSE(classic::ChooseIconEntry(nullptr, 0, entry));
}

// An icon image as an icon file stores it: a BMP's info header with the height doubled, the
// palette, the pixel rows bottom-up, then the one-bit mask rows bottom-up (1: transparent).
std::vector<std::uint8_t> IconImage(std::int32_t width, std::int32_t height, int depth,
                                    const std::vector<std::uint8_t>& rows,
                                    const std::vector<std::uint8_t>& mask,
                                    std::uint32_t colours = 0) {
  std::vector<std::uint8_t> b;
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(2 * height));
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(depth));
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  Put32(b, colours);
  Put32(b, 0);
  if (depth <= 8) {
    for (std::uint32_t i = 0; i < (colours != 0 ? colours : 1u << depth); ++i) {
      Put32(b, i == 1 ? 0x00FF0000u : 0x000000FFu);  // 0 blue, 1 red, the rest blue
    }
  }
  b.insert(b.end(), rows.begin(), rows.end());
  b.insert(b.end(), mask.begin(), mask.end());
  return b;
}

std::vector<std::uint32_t> Decoded(const std::vector<std::uint8_t>& image, bool& taken) {
  std::vector<std::uint32_t> pixels;
  std::int32_t width = 0, height = 0;
  taken = classic::DecodeIconImage(image.data(), image.size(), pixels, width, height);
  return pixels;
}

TEST(IconImages, TheMaskMakesPixelsTransparentUnlessTheImageHasItsOwnAlpha) {
  // 2 x 2, rows bottom-up, each row padded to four bytes; the mask rows likewise.
  const std::vector<std::uint8_t> mask = {0x40, 0, 0, 0, 0x80, 0, 0, 0};  // bottom right, top left
  struct Case {
    const char* what;
    std::vector<std::uint8_t> image;
    std::vector<std::uint32_t> pixels;  // top row first
  } cases[] = {
      {"8 bits with the mask",
       IconImage(2, 2, 8, {1, 0, 0, 0, 0, 1, 0, 0}, mask, 2),
       {0x00000000u | 0x0000FFu, 0xFFFF0000u, 0xFFFF0000u, 0x000000FFu}},
      {"24 bits with the mask",
       IconImage(2, 2, 24, {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}, mask),
       {0x0000FF00u, 0xFF00FF00u, 0xFFFF0000u, 0x000000FFu}},
      {"32 bits whose alpha is its own",
       IconImage(2, 2, 32, {0, 0, 0xFF, 0x80, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0xFF},
                 mask),
       {0x0000FF00u, 0xFF00FF00u, 0x80FF0000u, 0xFF0000FFu}},
      {"32 bits with no alpha: the mask's",
       IconImage(2, 2, 32, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0}, mask),
       {0x0000FF00u, 0xFF00FF00u, 0xFFFF0000u, 0x000000FFu}},
  };
  for (const Case& c : cases) {
    bool taken = false;
    EXPECT_EQ(Decoded(c.image, taken), c.pixels) << c.what;
    EXPECT_TRUE(taken) << c.what;
  }
}

TEST(IconImages, AnImageBeyondTheLimitOrItsBytesIsRefusedBeforeDecoding) {
  const std::vector<std::uint8_t> rows(8, 0), mask(8, 0);
  std::vector<std::uint8_t> huge = IconImage(2, 2, 32, rows, mask);
  for (int b = 0; b < 4; ++b) huge[4 + b] = static_cast<std::uint8_t>(16384u >> (8 * b));
  std::vector<std::uint8_t> noMask = IconImage(2, 2, 24, std::vector<std::uint8_t>(16, 0), {});
  std::vector<std::uint8_t> shortRows = IconImage(2, 2, 32, std::vector<std::uint8_t>(7, 0), {});
  std::vector<std::uint8_t> compressed = IconImage(2, 2, 32, rows, mask);
  compressed[16] = 1;
  for (const auto* image : {&huge, &noMask, &shortRows, &compressed}) {
    bool taken = true;
    EXPECT_TRUE(Decoded(*image, taken).empty());
    EXPECT_FALSE(taken);
  }
}

TEST(IconImages, TheGamesIconDecodesAtItsStandardSize) {
  const std::vector<std::uint8_t> file = testfiles::ReadBytes(SNAKE_SOURCE_DIR "/res/france.ico");
  classic::IconEntry entry{};
  ASSERT_TRUE(classic::ChooseIconEntry(file.data(), file.size(), entry));
  std::vector<std::uint32_t> pixels;
  std::int32_t width = 0, height = 0;
  ASSERT_TRUE(
      classic::DecodeIconImage(file.data() + entry.offset, entry.size, pixels, width, height));
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  const auto opaque =
      std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p >> 24 == 0xFF; });
  EXPECT_GT(opaque, 0);
  EXPECT_LT(opaque, 32 * 32) << "its corners are transparent";
}

// The start of a PNG file: its signature and header chunk, with that width and height.
std::vector<std::uint8_t> PngHead(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  for (const std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  b.insert(b.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0});
  return b;
}

TEST(IconImages, APngImageIsTakenOnlyWithinTheLimit) {
  EXPECT_TRUE(classic::PngFits(PngHead(32, 32).data(), PngHead(32, 32).size()));
  EXPECT_TRUE(classic::PngFits(PngHead(2048, 1).data(), PngHead(2048, 1).size()));
  for (const auto& [w, h] : {std::pair{16384u, 16384u}, {2049u, 1u}, {1u, 0u}, {0u, 1u}}) {
    const std::vector<std::uint8_t> head = PngHead(w, h);
    EXPECT_FALSE(classic::PngFits(head.data(), head.size())) << w << " x " << h;
  }
  std::vector<std::uint8_t> notPng = PngHead(32, 32);
  notPng[1] = 'Q';
  EXPECT_FALSE(classic::PngFits(notPng.data(), notPng.size()));
  EXPECT_FALSE(classic::PngFits(notPng.data(), 20));
}

}  // namespace
