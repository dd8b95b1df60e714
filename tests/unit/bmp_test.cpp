// The BMP reader against the decoder it wraps: every header form and depth the decoder reads
// loads exactly as the decoder alone decodes it, and a file that holds less than its header
// promises is refused before anything is allocated for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "platform/classic/picture.h"
#include "platform/classic/picture_file.h"
#include "test_files.h"

// The decoder alone, as a private copy in this file: what the game took before its checks.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb_image.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testfiles::Put16;
using testfiles::Put32;

struct Decoded {
  bool ok = false;
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const Decoded&) const = default;
};

Decoded ByTheGame(const Bytes& bytes) {
  Decoded d;
  d.ok = classic::DecodeBmp(bytes.data(), bytes.size(), d.pixels, d.width, d.height);
  return d;
}

Decoded ByTheDecoderAlone(const Bytes& bytes) {
  Decoded d;
  int w = 0, h = 0, channels = 0;
  stbi_uc* rgba =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (rgba == nullptr) return d;
  d.ok = true;
  d.width = w;
  d.height = h;
  for (int i = 0; i < w * h; ++i) {
    d.pixels.push_back(std::uint32_t{rgba[4 * i]} << 16 | std::uint32_t{rgba[4 * i + 1]} << 8 |
                       rgba[4 * i + 2]);
  }
  stbi_image_free(rgba);
  return d;
}

void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

struct Form {
  std::uint32_t headerSize;
  std::uint32_t depth;
  std::uint32_t compression;  // 0 plain, 1 run-length 8-bit, 2 run-length 4-bit, 3 bit masks
};

std::string Name(const Form& f) {
  return "header " + std::to_string(f.headerSize) + ", " + std::to_string(f.depth) +
         " bits, compression " + std::to_string(f.compression);
}

struct Layout {
  Bytes bytes;
  std::size_t offset = 0;  // where the rows start
  std::size_t stride = 0;  // bytes a row, padding included
};

std::uint32_t PaletteIndex(std::int32_t x, std::int32_t y, std::uint32_t entries) {
  return static_cast<std::uint32_t>(x * 7 + y * 3) % entries;
}

// A picture in the form, laid out as the decoder reads it: a palette of 2^depth entries for
// up to 8 bits (the old header gets four spare entries, as the decoder reads four fewer than
// lie before the rows), bit masks after a 40- or 56-byte header, inside a larger one. A
// negative height is stored top-down.
Layout MakeBmp(const Form& f, std::int32_t width, std::int32_t height) {
  const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
  const std::uint32_t entries = f.depth <= 8 ? 1u << f.depth : 0;
  const std::uint32_t entrySize = f.headerSize == 12 ? 3 : 4;
  std::uint32_t before = 14 + f.headerSize;
  if (f.compression == 3 && f.headerSize <= 56) before += 12;
  before += entries * entrySize + (f.headerSize == 12 && entries != 0 ? 12 : 0);

  Layout out;
  out.offset = before;
  out.stride = ((static_cast<std::uint32_t>(width) * f.depth + 31) / 32) * 4;
  Bytes& b = out.bytes;
  b = {'B', 'M'};
  Put32(b, 0);  // the file size, set at the end
  Put32(b, 0);
  Put32(b, before);
  Put32(b, f.headerSize);
  if (f.headerSize == 12) {
    Put16(b, static_cast<std::uint32_t>(width));
    Put16(b, rows);
    Put16(b, 1);
    Put16(b, f.depth);
  } else {
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, f.depth);
    Put32(b, f.compression);
    Put32(b, 0);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, entries);
    Put32(b, 0);
  }
  const std::uint32_t red = f.depth == 16 ? 0xF800 : 0xFF0000,
                      green = f.depth == 16 ? 0x07E0 : 0xFF00, blue = f.depth == 16 ? 0x001F : 0xFF;
  if (f.headerSize >= 56) {
    Put32(b, red);
    Put32(b, green);
    Put32(b, blue);
    Put32(b, 0);
  }
  b.resize(14 + f.headerSize, 0);
  if (f.compression == 3 && f.headerSize <= 56) {
    Put32(b, red);
    Put32(b, green);
    Put32(b, blue);
  }
  for (std::uint32_t i = 0; i < entries; ++i) {
    b.push_back(static_cast<std::uint8_t>(i * 37));
    b.push_back(static_cast<std::uint8_t>(i * 91 + 5));
    b.push_back(static_cast<std::uint8_t>(255 - i * 13));
    if (entrySize == 4) b.push_back(0);
  }
  b.resize(before, 0);

  if (f.compression == 1 || f.compression == 2) {
    // Run-length rows: runs of two pixels of one index, then the end of the line.
    for (std::uint32_t y = 0; y < rows; ++y) {
      for (std::int32_t x = 0; x < width; x += 2) {
        const std::uint32_t index = PaletteIndex(x, static_cast<std::int32_t>(y), entries);
        b.push_back(static_cast<std::uint8_t>(x + 1 < width ? 2 : 1));
        b.push_back(static_cast<std::uint8_t>(f.depth == 4 ? index << 4 | index : index));
      }
      b.push_back(0);
      b.push_back(0);
    }
    b.push_back(0);
    b.push_back(1);
  } else {
    for (std::uint32_t y = 0; y < rows; ++y) {
      Bytes row(out.stride, 0);
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t bit = static_cast<std::uint32_t>(x) * f.depth;
        if (8 % f.depth == 0) {  // other depths below 8 straddle bytes; no decoder reads them
          const std::uint32_t index = PaletteIndex(x, static_cast<std::int32_t>(y), entries);
          row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - f.depth - bit % 8));
        } else if (f.depth > 8) {
          const std::uint32_t value = static_cast<std::uint32_t>(x * 0x010305 + y * 0x2A0B11);
          for (std::uint32_t byte = 0; byte < f.depth / 8; ++byte)
            row[bit / 8 + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
        }
      }
      b.insert(b.end(), row.begin(), row.end());
    }
  }
  Set32(b, 2, static_cast<std::uint32_t>(b.size()));
  return out;
}

// Every form a header of each size may name: depths 1 to 32, plain, with masks, run-length.
std::vector<Form> AllForms() {
  std::vector<Form> forms;
  for (const std::uint32_t header : {12u, 40u, 56u, 108u, 124u}) {
    for (std::uint32_t depth = 1; depth <= 32; ++depth) {
      forms.push_back({header, depth, 0});
      if (header == 12) continue;
      forms.push_back({header, depth, 3});
      if (depth == 8) forms.push_back({header, depth, 1});
      if (depth == 4) forms.push_back({header, depth, 2});
    }
  }
  return forms;
}

bool TheDecoderReads(const Form& f) {
  if (f.compression == 1 || f.compression == 2) return false;
  if (f.compression == 3) return f.depth == 16 || f.depth == 32;
  if (f.headerSize == 12) return f.depth == 1 || f.depth == 4 || f.depth == 8 || f.depth == 24;
  return f.depth == 1 || f.depth == 4 || f.depth == 8 || f.depth == 16 || f.depth == 24 ||
         f.depth == 32;
}

constexpr std::int32_t Width = 13;  // every depth but 32 pads its rows
constexpr std::int32_t Height = 5;

TEST(BmpForms, EveryFormTheDecoderReadsLoadsAsTheDecoderAloneDecodesIt) {
  int loaded = 0;
  for (const Form& f : AllForms()) {
    for (const std::int32_t height : {Height, -Height}) {
      SCOPED_TRACE(Name(f) + (height < 0 ? ", top-down" : ""));
      const Bytes whole = MakeBmp(f, Width, height).bytes;
      const Decoded alone = ByTheDecoderAlone(whole);
      ASSERT_EQ(alone.ok, TheDecoderReads(f)) << "the test's pictures are not what it thinks";
      EXPECT_EQ(ByTheGame(whole), alone);
      if (f.compression == 1 || f.compression == 2) {
        EXPECT_TRUE(classic::BmpFitsItsFile(whole.data(), whole.size()))
            << "a whole run-length picture is refused by its size";
      }
      loaded += alone.ok;
    }
  }
  EXPECT_EQ(loaded, 2 * (4 + 4 * (6 + 2)));
}

TEST(BmpForms, AFileHoldingLessThanItsHeaderPromisesIsRefused) {
  for (const Form& f : AllForms()) {
    if (!TheDecoderReads(f)) continue;
    SCOPED_TRACE(Name(f));
    const Layout layout = MakeBmp(f, Width, Height);
    const Bytes& whole = layout.bytes;
    const std::size_t lastRowPadding = layout.stride - (Width * f.depth + 7) / 8;

    // The last row's padding is never read: a file without it is the same picture.
    const Bytes unpadded(whole.begin(), whole.end() - static_cast<long>(lastRowPadding));
    EXPECT_EQ(ByTheGame(unpadded), ByTheDecoderAlone(whole));

    for (const std::size_t cut : {lastRowPadding + 1, layout.stride, whole.size() - 54,
                                  whole.size() - layout.offset + 1, whole.size() - 1}) {
      if (cut > whole.size()) continue;
      SCOPED_TRACE("cut by " + std::to_string(cut));
      const Bytes shorter(whole.begin(), whole.end() - static_cast<long>(cut));
      EXPECT_FALSE(ByTheGame(shorter).ok);
      EXPECT_FALSE(classic::BmpFitsItsFile(shorter.data(), shorter.size()));
    }

    // The same bytes under headers that claim more: a row more, a column more, and the
    // largest sizes a header can hold.
    const std::size_t widthAt = 18, heightAt = f.headerSize == 12 ? 20 : 22;
    const auto set = [&](Bytes& b, std::size_t at, std::uint32_t v) {
      f.headerSize == 12 ? Set16(b, at, v) : Set32(b, at, v);
    };
    const std::uint32_t largest = f.headerSize == 12 ? 0xFFFF : 0x7FFFFFFF;
    const std::pair<std::uint32_t, std::uint32_t> claims[] = {
        {Width, Height + 1}, {Width + 32, Height}, {8192, 8192},      {2048, 2048},
        {largest, 1},        {1, largest},         {largest, largest}};
    for (const auto& [width, height] : claims) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
      Bytes claim = whole;
      set(claim, widthAt, width);
      set(claim, heightAt, height);
      EXPECT_FALSE(ByTheGame(claim).ok);
    }
    if (f.headerSize != 12) {
      Bytes topDown = whole;
      Set32(topDown, heightAt, static_cast<std::uint32_t>(-8192));
      EXPECT_FALSE(ByTheGame(topDown).ok);
      Set32(topDown, heightAt, 0x80000000u);
      EXPECT_FALSE(ByTheGame(topDown).ok);
    }
  }
}

// The file of the report: a 54-byte header claiming 8192 x 8192, and the old header's 26 bytes
// claiming as much; as res\sys.bmp and res\snake.bmp they are missing pictures.
TEST(BmpForms, AHeaderAloneClaimingAHugePictureIsAMissingPicture) {
  const Bytes headers[] = {
      [] {
        Bytes b = MakeBmp({40, 24, 0}, 1, 1).bytes;
        b.resize(54);
        Set32(b, 18, 8192);
        Set32(b, 22, 8192);
        return b;
      }(),
      [] {
        Bytes b = MakeBmp({12, 24, 0}, 1, 1).bytes;
        b.resize(26);
        Set16(b, 18, 8192);
        Set16(b, 20, 8192);
        return b;
      }(),
  };
  for (const Bytes& header : headers) {
    SCOPED_TRACE(header.size());
    int w = 0, h = 0, channels = 0;
    ASSERT_TRUE(
        stbi_info_from_memory(header.data(), static_cast<int>(header.size()), &w, &h, &channels));
    ASSERT_EQ(w, 8192) << "the decoder alone takes its header";
    ASSERT_EQ(h, 8192);
    EXPECT_FALSE(ByTheGame(header).ok);
    testfiles::WorkingFolder folder;
    testfiles::WriteBytes("res/sys.bmp", header);
    testfiles::WriteBytes("res/snake.bmp", header);
    snake::CreateDrawingObjects();
    EXPECT_EQ(snake::SystemSheet().width, 0);
    EXPECT_EQ(snake::TileCount(), 0);
  }
}

// Pictures up to the size limit are taken; one pixel more is refused.
TEST(BmpForms, TheLargestPictureTakenIsMaxPictureSideSquare) {
  for (const std::int32_t side : {classic::MaxPictureSide, classic::MaxPictureSide + 1}) {
    const Bytes wide = MakeBmp({40, 1, 0}, side, 1).bytes;
    const Bytes high = MakeBmp({40, 1, 0}, 1, side).bytes;
    const Bytes square = MakeBmp({40, 1, 0}, side, side).bytes;
    const bool taken = side <= classic::MaxPictureSide;
    EXPECT_EQ(ByTheGame(wide).ok, taken) << side;
    EXPECT_EQ(ByTheGame(high).ok, taken) << side;
    const Decoded big = ByTheGame(square);
    EXPECT_EQ(big.ok, taken) << side;
    if (taken) {
      EXPECT_EQ(big, ByTheDecoderAlone(square));
    }
  }
}

// A run-length picture promises only where its rows start: a few bytes may stand for the
// largest picture, and only its size and the start of its data are checked.
TEST(BmpForms, RunLengthPicturesAreCheckedOnlyForTheirSizeAndStart) {
  for (const Form f : {Form{40, 8, 1}, Form{124, 4, 2}}) {
    SCOPED_TRACE(Name(f));
    Bytes b = MakeBmp(f, 1, 1).bytes;
    const std::size_t offset = 14 + f.headerSize + (4u << f.depth);
    b.resize(offset);
    b.push_back(0);
    b.push_back(1);  // the end of the picture, every pixel left at index 0
    Set32(b, 18, 2048);
    Set32(b, 22, 2048);
    EXPECT_TRUE(classic::BmpFitsItsFile(b.data(), b.size()));
    Set32(b, 18, 2049);
    EXPECT_FALSE(classic::BmpFitsItsFile(b.data(), b.size()));
    Set32(b, 18, 2048);
    Set32(b, 10, static_cast<std::uint32_t>(b.size() + 1));
    EXPECT_FALSE(classic::BmpFitsItsFile(b.data(), b.size()));
  }
}

// The decoder leaves palette entries it did not read undefined: a pixel naming one is refused
// rather than shown as whatever was in memory.
TEST(BmpForms, APixelBeyondThePaletteIsRefused) {
  struct Case {
    const char* name;
    Form form;
    std::uint32_t entries;  // the palette the file holds before its rows
    std::uint8_t pixel;     // the first row's first byte
    bool taken;
  };
  const Case cases[] = {
      {"8 bits, 16 entries, index 15", {40, 8, 0}, 16, 15, true},
      {"8 bits, 16 entries, index 16", {40, 8, 0}, 16, 16, false},
      {"4 bits, 3 entries, index 2", {108, 4, 0}, 3, 0x20, true},
      {"4 bits, 3 entries, index 3", {108, 4, 0}, 3, 0x30, false},
      {"4 bits, 3 entries, index 3 second", {108, 4, 0}, 3, 0x03, false},
      {"1 bit, 1 entry, index 0", {40, 1, 0}, 1, 0x00, true},
      {"1 bit, 1 entry, index 1", {40, 1, 0}, 1, 0x80, false},
      {"no palette at all", {40, 8, 0}, 0, 0, false},
      // The old header: the decoder reads four entries fewer than lie before the rows.
      {"old header, 256 + 4 entries, index 255", {12, 8, 0}, 260, 255, true},
      {"old header, 256 entries, index 251", {12, 8, 0}, 256, 251, true},
      {"old header, 256 entries, index 252", {12, 8, 0}, 256, 252, false},
      {"old header, 2 entries", {12, 1, 0}, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Layout full = MakeBmp(c.form, 2, 2);
    const std::uint32_t entrySize = c.form.headerSize == 12 ? 3 : 4;
    const std::size_t headerEnd = 14 + c.form.headerSize;
    Bytes b(full.bytes.begin(), full.bytes.begin() + static_cast<long>(headerEnd));
    for (std::uint32_t i = 0; i < c.entries * entrySize; ++i)
      b.push_back(static_cast<std::uint8_t>(i));
    Set32(b, 10, static_cast<std::uint32_t>(b.size()));
    Bytes rows(2 * full.stride, 0);
    rows[0] = c.pixel;
    b.insert(b.end(), rows.begin(), rows.end());
    EXPECT_EQ(ByTheGame(b).ok, c.taken);
    if (c.taken) {
      EXPECT_EQ(ByTheGame(b), ByTheDecoderAlone(b));
    }
  }
}

// The committed pictures load exactly as the decoder alone decodes them, at their sizes.
TEST(BmpForms, TheGamesOwnPicturesLoadAsBefore) {
  struct Picture {
    const char* file;
    std::int32_t width, height;
  };
  for (const Picture& p : {Picture{"res/sys.bmp", 518, 84}, Picture{"res/snake.bmp", 256, 16},
                           Picture{"res/dial.bmp", 288, 224}}) {
    SCOPED_TRACE(p.file);
    std::ifstream in(std::filesystem::path(SNAKE_SOURCE_DIR) / p.file, std::ios::binary);
    const Bytes bytes(std::istreambuf_iterator<char>(in), {});
    const Decoded game = ByTheGame(bytes);
    ASSERT_TRUE(game.ok);
    EXPECT_EQ(game.width, p.width);
    EXPECT_EQ(game.height, p.height);
    EXPECT_EQ(game, ByTheDecoderAlone(bytes));
  }
}

}  // namespace

namespace {

// A picture file is read up to one limit for the game and every host: the largest picture
// within MaxPictureSide and its headers. One byte more and a host whose own loader reads the
// whole file is told it is too long; the game decodes its first bytes still.
TEST(PictureFiles, AreReadUpToOneLimit) {
  testfiles::WorkingFolder folder;
  const std::size_t limit = classic::MaxPictureFile;
  // The largest picture with all its pixels must fit, headers and a palette beside it.
  ASSERT_GE(limit, 4u * classic::MaxPictureSide * classic::MaxPictureSide + 54 + 1024);
  const Bytes largest =
      MakeBmp({40, 32, 0}, classic::MaxPictureSide, classic::MaxPictureSide).bytes;
  struct Case {
    const char* name;
    std::size_t size;  // of the file, zero bytes after the picture's
    bool whole;
  };
  const Case cases[] = {
      {"just the picture", largest.size(), true},
      {"at the limit", limit, true},
      {"a byte past it", limit + 1, false},
      {"far past it", limit + 3 * 65536 + 5, false},
  };
  for (const Case& c : cases) {
    Bytes file = largest;
    file.resize(c.size);
    testfiles::WriteBytes("res/big.bmp", file);
    Bytes read;
    EXPECT_EQ(classic::ReadPictureFile("res\\big.bmp", read), c.whole) << c.name;
    file.resize(std::min(c.size, limit));
    EXPECT_TRUE(read == file) << c.name << ": " << read.size() << " bytes read";
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0, height = 0;
    EXPECT_TRUE(snake::LoadBmpFile("res\\big.bmp", pixels, width, height)) << c.name;
    EXPECT_EQ(width, classic::MaxPictureSide) << c.name;
  }
  Bytes read{1, 2, 3};
  EXPECT_FALSE(classic::ReadPictureFile("res\\missing.bmp", read));
  EXPECT_TRUE(read.empty());
}

}  // namespace
