// The pictures as the game reads them: res/snake.bmp, res/sys.bmp,
// res/dial.bmp and res/france.ico, decoded from the committed files.
#define STB_IMAGE_IMPLEMENTATION
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "art_files.h"
#include "stb_image.h"

namespace {

using art_test::Bytes;
using art_test::Le16;
using art_test::Le32;
using art_test::ReadAsset;

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
  int Luma() const { return (299 * r + 587 * g + 114 * b) / 1000; }
};

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

Picture Decode(const Bytes& file) {
  Picture pic;
  int channels = 0;
  stbi_uc* data = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &pic.width,
                                        &pic.height, &channels, 3);
  if (data == nullptr) return {};
  for (int i = 0; i < pic.width * pic.height; ++i)
    pic.pixels.push_back({data[3 * i], data[3 * i + 1], data[3 * i + 2]});
  stbi_image_free(data);
  return pic;
}

// The header fields of a Windows bitmap that its readers depend on.
struct BmpHeader {
  uint32_t pixelOffset, headerSize, compression, bitsPerPixel;
  int32_t width, height;
};

BmpHeader ReadBmpHeader(const Bytes& b) {
  return {Le32(b, 10),
          Le32(b, 14),
          Le32(b, 30),
          Le16(b, 28),
          static_cast<int32_t>(Le32(b, 18)),
          static_cast<int32_t>(Le32(b, 22))};
}

class Sheets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    snakeFile = ReadAsset("res/snake.bmp");
    sysFile = ReadAsset("res/sys.bmp");
    snake = Decode(snakeFile);
    sys = Decode(sysFile);
  }
  static Picture Tile(int i) {
    Picture t{16, 16, {}};
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) t.pixels.push_back(snake.At(16 * i + x, y));
    return t;
  }
  static inline Bytes snakeFile, sysFile;
  static inline Picture snake, sys;
};

// ---------------------------------------------------------------- snake.bmp

TEST_F(Sheets, SnakeSheetIsAnEightBitStripOfSixteenOrSeventeenTiles) {
  ASSERT_GT(snakeFile.size(), 54u) << "res/snake.bmp is missing";
  const BmpHeader h = ReadBmpHeader(snakeFile);
  EXPECT_EQ(snakeFile[0], 'B');
  EXPECT_EQ(snakeFile[1], 'M');
  EXPECT_EQ(h.bitsPerPixel, 8u) << "the tiles go into an 8-bit image list";
  EXPECT_EQ(h.compression, 0u);
  const uint32_t paletteBytes = h.pixelOffset - 14 - h.headerSize;
  EXPECT_GE(paletteBytes / 4, 16u) << "an 8-bit bitmap carries its palette";
  EXPECT_LE(paletteBytes / 4, 256u);
  EXPECT_EQ(h.height, 16);
  EXPECT_TRUE(h.width == 256 || h.width == 272) << h.width;
  EXPECT_EQ(snake.width, h.width) << "stb_image decodes the sheet";
  EXPECT_EQ(snake.height, 16);
}

TEST_F(Sheets, EveryCellCodeHasATileOfItsOwn) {
  // Heads apart from each other and from the bodies, bodies apart from each
  // other, five different apples, the old apple and the wall: all 16 differ.
  ASSERT_GE(snake.width, 256);
  const char* names[16] = {"ground",  "head right", "head down", "head left",
                           "head up", "body right", "body down", "body left",
                           "body up", "apple 1",    "apple 2",   "apple 3",
                           "apple 4", "apple 5",    "old apple", "wall"};
  for (int a = 0; a < 16; ++a)
    for (int b = a + 1; b < 16; ++b)
      EXPECT_NE(Tile(a).pixels, Tile(b).pixels) << names[a] << " looks like " << names[b];
}

// The middle four pixels of one edge of a tile: 0 right, 1 bottom, 2 left, 3 top.
std::array<Rgb, 4> EdgeMiddle(const Picture& t, int edge) {
  std::array<Rgb, 4> out;
  for (int k = 0; k < 4; ++k) {
    const int along = 6 + k;
    const int x = edge == 0 ? 15 : edge == 2 ? 0 : along;
    const int y = edge == 1 ? 15 : edge == 3 ? 0 : along;
    out[static_cast<size_t>(k)] = t.At(x, y);
  }
  return out;
}

TEST_F(Sheets, SnakeTilesJoinTowardTheirNeighbours) {
  // Directions in cell-code order: right, down, left, up. A head leaves its
  // body behind it; a body cell reaches into the next cell toward the head.
  // Either way that edge shows snake, not ground, in its middle.
  ASSERT_GE(snake.width, 256);
  const Picture ground = Tile(0);
  struct Case {
    int tile, edge;
    const char* what;
  };
  const Case cases[] = {
      {1, 2, "head right, body on the left"},      {2, 3, "head down, body above"},
      {3, 0, "head left, body on the right"},      {4, 1, "head up, body below"},
      {5, 0, "body toward the head on the right"}, {6, 1, "body toward the head below"},
      {7, 2, "body toward the head on the left"},  {8, 3, "body toward the head above"},
  };
  for (const Case& c : cases) {
    const auto edge = EdgeMiddle(Tile(c.tile), c.edge);
    const auto bare = EdgeMiddle(ground, c.edge);
    for (size_t k = 0; k < 4; ++k) EXPECT_NE(edge[k], bare[k]) << c.what;
  }
}

int CellsCovered(const Picture& tile, const Picture& ground) {
  int n = 0;
  for (size_t i = 0; i < tile.pixels.size(); ++i) n += tile.pixels[i] != ground.pixels[i];
  return n;
}

TEST_F(Sheets, ApplesGrowWithTheirWorthAndTheOldAppleIsBrown) {
  ASSERT_GE(snake.width, 256);
  const Picture ground = Tile(0);
  for (int code = 10; code <= 13; ++code)
    EXPECT_GE(CellsCovered(Tile(code), ground), CellsCovered(Tile(code - 1), ground))
        << "apple " << code << " is smaller than the one worth less";
  EXPECT_GT(CellsCovered(Tile(13), ground), CellsCovered(Tile(9), ground) * 3 / 2);

  const Picture old = Tile(14);
  long r = 0, g = 0, b = 0, n = 0;
  for (size_t i = 0; i < old.pixels.size(); ++i)
    if (old.pixels[i] != ground.pixels[i])
      r += old.pixels[i].r, g += old.pixels[i].g, b += old.pixels[i].b, ++n;
  ASSERT_GT(n, 60) << "the old apple is too small to see";
  EXPECT_GT(r, g);
  EXPECT_GT(g, b);
  EXPECT_LT(r / n, 140) << "a spoiled apple is dark and dull";
}

TEST_F(Sheets, GroundIsQuietAndWallIsSolid) {
  ASSERT_GE(snake.width, 256);
  const Picture ground = Tile(0);
  int low = 255, high = 0;
  for (const Rgb& p : ground.pixels) low = std::min(low, p.Luma()), high = std::max(high, p.Luma());
  EXPECT_LT(high - low, 40) << "the empty cell's pattern must stay in the background";
  EXPECT_EQ(CellsCovered(Tile(15), ground), 256) << "a wall fills its whole cell";
}

// Directions in cell-code order: 0 right, 1 down, 2 left, 3 up. Head d is tile 1 + d, body d
// (the next cell toward the head lies that way) tile 5 + d.
constexpr int Opposite(int direction) { return (direction + 2) % 4; }

// Pixel k (0-15, left to right or top to bottom) along one edge of a tile, in the order above.
Rgb EdgePixel(const Picture& t, int edge, int k) {
  const int x = edge == 0 ? 15 : edge == 2 ? 0 : k;
  const int y = edge == 1 ? 15 : edge == 3 ? 0 : k;
  return t.At(x, y);
}

class SnakeJoins : public Sheets {
 protected:
  // The snake's body, as against its dark outline and the ground: brighter than any ground.
  static bool Body(const Rgb& p) {
    int brightest = 0;
    for (const Rgb& g : Tile(0).pixels) brightest = std::max(brightest, g.Luma());
    return p.Luma() > brightest + 10;
  }
  // Places along the border between two tiles where both show body.
  static int Touching(int a, int edgeOfA, int b) {
    int n = 0;
    for (int k = 0; k < 16; ++k)
      n += Body(EdgePixel(Tile(a), edgeOfA, k)) && Body(EdgePixel(Tile(b), Opposite(edgeOfA), k));
    return n;
  }
};

TEST_F(SnakeJoins, EveryCellJoinsTheOneBeforeItWhereverThatLies) {
  // A cell's tile shows only where the head went from it, not where the cell before it lies:
  // straight behind it or to either side, at a turn. The one before always points at it, so its
  // tile and ours must show body across the border between them, or a turn shows a gap.
  ASSERT_GE(snake.width, 256);
  for (int d = 0; d < 4; ++d) {
    const int behind = Opposite(d);
    EXPECT_GE(Touching(1 + d, behind, 5 + d), 4) << "head " << d << " and the body behind it";
    for (int edge = 0; edge < 4; ++edge) {
      if (edge == d) continue;
      // The cell before lies across `edge` and points back across it at this one.
      EXPECT_GE(Touching(5 + d, edge, 5 + Opposite(edge)), 4)
          << "body " << d << " and the cell before it across edge " << edge;
    }
  }
}

TEST_F(SnakeJoins, RunsSideBySideStayApart) {
  // Two stretches of the snake side by side, in the same or opposite directions, show no
  // body across the border between them: a coiled snake reads as its path, not as a mesh.
  ASSERT_GE(snake.width, 256);
  const int along[2][4] = {{1, 3, 5, 7}, {2, 4, 6, 8}};  // horizontal tiles, vertical tiles
  for (int axis = 0; axis < 2; ++axis) {
    const int edge = axis == 0 ? 1 : 0;  // the bottom of the upper run, the right of the left one
    for (int a : along[axis])
      for (int b : along[axis])
        EXPECT_EQ(Touching(a, edge, b), 0) << "tiles " << a << " and " << b << " side by side";
  }
}

// ---------------------------------------------------------------- the items, for every eye

// How some players see: without colour (on a grey display, or in achromatopsia), and without
// the green or the red cones, as Machado, Oliveira and Fernandes (2009) simulate deuteranopia
// and protanopia at severity 1.0 in linear RGB.
struct Vision {
  const char* name;
  double matrix[3][3];
};
constexpr Vision kGray{"grey", {{0.2126, 0.7152, 0.0722}, {0.2126, 0.7152, 0.0722},
                               {0.2126, 0.7152, 0.0722}}};
constexpr Vision kDeuteranopia{"deuteranopia", {{0.367322, 0.860646, -0.227968},
                                                {0.280085, 0.672501, 0.047413},
                                                {-0.011820, 0.042940, 0.968881}}};
constexpr Vision kProtanopia{"protanopia", {{0.152286, 1.052583, -0.204868},
                                            {0.114503, 0.786281, 0.099216},
                                            {-0.003882, -0.048116, 1.051998}}};

struct Lab {
  double l = 0, a = 0, b = 0;
};

double Linear(int c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// CIELAB (D65) of a pixel as that vision sees it.
Lab Seen(const Rgb& p, const Vision& vision) {
  const double in[3] = {Linear(p.r), Linear(p.g), Linear(p.b)};
  double rgb[3];
  for (int i = 0; i < 3; ++i) {
    rgb[i] = 0;
    for (int k = 0; k < 3; ++k) rgb[i] += vision.matrix[i][k] * in[k];
    rgb[i] = std::clamp(rgb[i], 0.0, 1.0);
  }
  const double x = (0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2]) / 0.95047;
  const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
  const double z = (0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2]) / 1.08883;
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double DeltaE76(const Lab& p, const Lab& q) {
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                   (p.b - q.b) * (p.b - q.b));
}

class Items : public Sheets {
 protected:
  static constexpr int kGround = 0;
  static constexpr int kCodes[] = {kGround, 9, 10, 11, 12, 13, 14};
  static const char* Name(int code) {
    const char* names[] = {"green apple", "yellow apple", "orange apple",
                           "red apple",   "gold apple",   "old apple"};
    return code == kGround ? "ground" : names[code - 9];
  }
  // Where an item is drawn: the pixels that differ from the ground tile.
  static std::vector<bool> Drawn(int code) {
    const Picture t = Tile(code), ground = Tile(kGround);
    std::vector<bool> drawn(256);
    for (size_t i = 0; i < 256; ++i) drawn[i] = t.pixels[i] != ground.pixels[i];
    return drawn;
  }
  // The colour a tile reads as: the mean of an item's inside, the pixels whose four neighbours
  // are drawn too (its outline, stem tip and sparkles are left out), or the whole ground tile.
  static Lab Colour(int code, const Vision& vision) {
    const Picture t = Tile(code);
    const std::vector<bool> drawn = Drawn(code);
    auto isDrawn = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < 16 && y < 16 && drawn[static_cast<size_t>(16 * y + x)];
    };
    Lab sum;
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool inside = isDrawn(x, y) && isDrawn(x + 1, y) && isDrawn(x - 1, y) &&
                            isDrawn(x, y + 1) && isDrawn(x, y - 1);
        if (code != kGround && !inside) continue;
        const Lab c = Seen(t.At(x, y), vision);
        sum.l += c.l, sum.a += c.a, sum.b += c.b, ++n;
      }
    return n ? Lab{sum.l / n, sum.a / n, sum.b / n} : Lab{};
  }
};

TEST_F(Items, EveryItemAndTheGroundDifferInGreyAndForColourBlindPlayers) {
  // 10 apart (CIE76): several times a just noticeable difference, so that small sprites are
  // told at a glance, not by comparing. Seven colours spaced so in grey span the lightness
  // from the dark ground to near white: no wider margin fits them all (docs/artwork.md).
  ASSERT_GE(snake.width, 256);
  constexpr double kMargin = 10;
  for (const Vision* vision : {&kGray, &kDeuteranopia, &kProtanopia})
    for (int a : kCodes)
      for (int b : kCodes) {
        if (b <= a) continue;
        const double distance = DeltaE76(Colour(a, *vision), Colour(b, *vision));
        EXPECT_GE(distance, kMargin) << Name(a) << " and " << Name(b) << " in " << vision->name;
      }
}

TEST_F(Items, EveryItemHasAShapeOfItsOwn) {
  // Told apart by shape as well as by colour: the outlines of any two items differ in a patch
  // of 24 pixels or more (a leaf, a sparkle, the flies, a size apart), in any light.
  ASSERT_GE(snake.width, 256);
  for (int a = 9; a <= 14; ++a)
    for (int b = a + 1; b <= 14; ++b) {
      const std::vector<bool> p = Drawn(a), q = Drawn(b);
      int differ = 0;
      for (size_t i = 0; i < 256; ++i) differ += p[i] != q[i];
      EXPECT_GE(differ, 24) << Name(a) << " and " << Name(b) << " have nearly the same outline";
    }
}

// ---------------------------------------------------------------- sys.bmp

TEST_F(Sheets, SystemSheetIsLargeEnoughAndPlain) {
  ASSERT_GT(sysFile.size(), 54u) << "res/sys.bmp is missing";
  const BmpHeader h = ReadBmpHeader(sysFile);
  EXPECT_TRUE(h.bitsPerPixel == 8 || h.bitsPerPixel == 24) << h.bitsPerPixel;
  EXPECT_EQ(h.compression, 0u);
  EXPECT_GE(sys.width, 518);
  EXPECT_GE(sys.height, 84);
}

struct Field {
  const char* name;
  int x0, x1;  // inclusive
};
constexpr Field kFields[] = {{"score", 47, 82},     {"rate", 114, 134},
                             {"best", 217, 251},    {"minutes", 293, 306},
                             {"seconds", 328, 341}, {"blank patch", 470, 493}};
// The framed boxes: minutes and seconds share the clock's one display.
constexpr Field kFramedFields[] = {{"score", 47, 82},
                                   {"rate", 114, 134},
                                   {"best", 217, 251},
                                   {"clock", 293, 341},
                                   {"blank patch", 470, 493}};

TEST_F(Sheets, FieldsAndBlankPatchArePlainInOneColour) {
  ASSERT_GE(sys.width, 518);
  const Rgb f = sys.At(470, 4);
  for (const Field& field : kFields)
    for (int y = 4; y <= 21; ++y)
      for (int x = field.x0; x <= field.x1; ++x)
        ASSERT_EQ(sys.At(x, y), f) << field.name << " field at strip (" << x << ", " << y << ")";
}

TEST_F(Sheets, FieldsAreFramed) {
  // The pixel just outside a field, left and right, is not the field's colour.
  ASSERT_GE(sys.width, 518);
  const Rgb f = sys.At(470, 4);
  for (const Field& field : kFramedFields) {
    int left = field.x0, right = field.x1;
    while (left > 2 && sys.At(left - 1, 12) == f) --left;
    while (right < 515 && sys.At(right + 1, 12) == f) ++right;
    EXPECT_GE(left, field.x0 - 4) << field.name;
    EXPECT_LE(right, field.x1 + 4) << field.name;
    // Within two pixels outside the box on either side, a frame stands out.
    auto standsOut = [&](int x) { return std::abs(sys.At(x, 12).Luma() - f.Luma()) > 30; };
    EXPECT_TRUE(standsOut(left - 1) || standsOut(left - 2))
        << field.name << " has no frame on the left";
    EXPECT_TRUE(standsOut(right + 1) || standsOut(right + 2))
        << field.name << " has no frame on the right";
  }
}

// The window shows the back buffer's left 512 columns and top 471 rows; the strip lies at
// row 448, so the player sees its rows 0-22 and never its last three rows or six columns.
constexpr int kShownColumns = 512, kShownRows = 471 - 448;

TEST_F(Sheets, StripIsPlainWhereTheWindowNeverShowsIt) {
  ASSERT_GE(sys.width, 518);
  const Rgb plain = sys.At(517, 25);
  for (int y = 0; y < 26; ++y)
    for (int x = 0; x < 518; ++x) {
      if (x < kShownColumns && y < kShownRows) continue;
      ASSERT_EQ(sys.At(x, y), plain) << "strip (" << x << ", " << y << ") is drawn, never shown";
    }
}

TEST_F(Sheets, EveryFieldIsFramedWhereTheWindowShowsIt) {
  // All round a field's plain box, one of the two pixels outside it stands out from the
  // field's colour, and the window shows that pixel. With the strip plain where it is not
  // shown (above), no frame runs out of sight: the player sees each one whole.
  ASSERT_GE(sys.width, 518);
  const Rgb f = sys.At(470, 4);
  auto framedAt = [&](int x, int y, int dx, int dy) {
    for (int step = 1; step <= 2; ++step) {
      const int fx = x + step * dx, fy = y + step * dy;
      if (fx < 0 || fy < 0 || fx >= kShownColumns || fy >= kShownRows) return false;
      if (std::abs(sys.At(fx, fy).Luma() - f.Luma()) > 30) return true;
    }
    return false;
  };
  for (const Field& field : kFramedFields) {
    // The box: as far as the field's colour reaches from its rows 4-21, at its first column
    // and on row 12 (clear of the clock's colon).
    int left = field.x0, right = field.x1, top = 4, bottom = 21;
    while (left > 0 && sys.At(left - 1, 12) == f) --left;
    while (right < 517 && sys.At(right + 1, 12) == f) ++right;
    while (top > 0 && sys.At(field.x0, top - 1) == f) --top;
    while (bottom < 25 && sys.At(field.x0, bottom + 1) == f) ++bottom;
    for (int x = left; x <= right; ++x) {
      EXPECT_TRUE(framedAt(x, top, 0, -1)) << field.name << ": no frame seen above x " << x;
      EXPECT_TRUE(framedAt(x, bottom, 0, 1)) << field.name << ": no frame seen below x " << x;
    }
    for (int y = top; y <= bottom; ++y) {
      EXPECT_TRUE(framedAt(left, y, -1, 0)) << field.name << ": no frame seen left, row " << y;
      EXPECT_TRUE(framedAt(right, y, 1, 0)) << field.name << ": no frame seen right, row " << y;
    }
  }
}

TEST_F(Sheets, LabelsStandBetweenTheFields) {
  // Stretches of the strip that carry the labels: score, rate, best, time.
  ASSERT_GE(sys.width, 518);
  const Field labels[] = {
      {"score", 3, 42}, {"rate", 139, 168}, {"best", 174, 211}, {"time", 256, 287}};
  for (const Field& label : labels) {
    int low = 255, high = 0;
    for (int y = 4; y <= 21; ++y)
      for (int x = label.x0; x <= label.x1; ++x)
        low = std::min(low, sys.At(x, y).Luma()), high = std::max(high, sys.At(x, y).Luma());
    EXPECT_GT(high - low, 100) << "no legible " << label.name << " label";
  }
}

TEST_F(Sheets, DigitGlyphsAreDrawnOnTheFieldColour) {
  ASSERT_GE(sys.width, 518);
  const Rgb f = sys.At(470, 4);
  std::vector<std::vector<Rgb>> glyphs;
  for (int d = 0; d < 10; ++d) {
    std::vector<Rgb> glyph;
    int ink = 0;
    for (int y = 26; y < 36; ++y)
      for (int x = 448 + 7 * d; x < 455 + 7 * d; ++x) {
        glyph.push_back(sys.At(x, y));
        if (sys.At(x, y) != f) {
          ++ink;
          EXPECT_GT(std::abs(sys.At(x, y).Luma() - f.Luma()), 60) << "faint ink in digit " << d;
        }
      }
    EXPECT_GT(ink, 8) << "digit " << d;
    // A blank column on both sides and a blank top row keep digits apart.
    for (int y = 26; y < 36; ++y) {
      EXPECT_EQ(sys.At(448 + 7 * d, y), f) << "digit " << d;
      EXPECT_EQ(sys.At(454 + 7 * d, y), f) << "digit " << d;
    }
    for (int x = 448 + 7 * d; x < 455 + 7 * d; ++x) EXPECT_EQ(sys.At(x, 26), f) << "digit " << d;
    glyphs.push_back(glyph);
  }
  for (size_t a = 0; a < glyphs.size(); ++a)
    for (size_t b = a + 1; b < glyphs.size(); ++b)
      EXPECT_NE(glyphs[a], glyphs[b]) << "digits " << a << " and " << b;
}

TEST_F(Sheets, OverlaysAreFramedPanelsWithLegibleText) {
  ASSERT_GE(sys.width, 518);
  struct Overlay {
    const char* name;
    int x;
  };
  std::vector<std::vector<Rgb>> seen;
  for (const Overlay o : {Overlay{"music", 0}, Overlay{"pause", 96}}) {
    const Rgb border = sys.At(o.x, 26);
    std::vector<Rgb> all;
    int low = 255, high = 0;
    for (int y = 26; y < 84; ++y)
      for (int x = o.x; x < o.x + 96; ++x) {
        const Rgb p = sys.At(x, y);
        all.push_back(p);
        low = std::min(low, p.Luma()), high = std::max(high, p.Luma());
        if (y == 26 || y == 83 || x == o.x || x == o.x + 95) {
          ASSERT_EQ(p, border) << o.name << " overlay's border is broken at (" << x << ", " << y
                               << ")";
        }
      }
    EXPECT_LT(border.Luma(), 60) << "a dark border sets the " << o.name << " overlay off any board";
    EXPECT_GT(high - low, 150) << o.name << " overlay has no contrast";
    seen.push_back(all);
  }
  EXPECT_NE(seen[0], seen[1]) << "the music and pause overlays look alike";
}

// ---------------------------------------------------------------- dial.bmp, france.ico

TEST(TitlePicture, FitsTheStartupDialog) {
  const Bytes file = ReadAsset("res/dial.bmp");
  ASSERT_GT(file.size(), 54u) << "res/dial.bmp is missing";
  const Picture dial = Decode(file);
  EXPECT_GE(dial.width, 200);
  EXPECT_LE(dial.width, 300);
  EXPECT_GE(dial.height, 150);
  EXPECT_LE(dial.height, 250);
  std::set<int> colours;
  for (const Rgb& p : dial.pixels) colours.insert(p.r << 16 | p.g << 8 | p.b);
  EXPECT_GT(colours.size(), 8u) << "a title picture, not a plain panel";
}

TEST(Icon, HoldsSixteenThirtyTwoAndFortyEightPixelImages) {
  const Bytes ico = ReadAsset("res/france.ico");
  ASSERT_GE(ico.size(), 6u) << "res/france.ico is missing";
  EXPECT_EQ(Le16(ico, 0), 0u);
  EXPECT_EQ(Le16(ico, 2), 1u) << "an icon, not a cursor";
  const uint32_t count = Le16(ico, 4);
  std::set<uint32_t> sizes;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * i;
    const uint32_t size = ico[entry] == 0 ? 256 : ico[entry];
    const uint32_t bytes = Le32(ico, entry + 8), offset = Le32(ico, entry + 12);
    ASSERT_LE(size_t(offset) + bytes, ico.size()) << "image " << i << " runs past the file";
    sizes.insert(size);
    // A bitmap image: its header, twice the height (colour and mask), 32 bits.
    ASSERT_EQ(Le32(ico, offset), 40u) << "image " << i;
    EXPECT_EQ(Le32(ico, offset + 4), size);
    EXPECT_EQ(Le32(ico, offset + 8), 2 * size);
    EXPECT_EQ(Le16(ico, offset + 14), 32u);
    // Its AND mask lets the desktop show through around the picture.
    const size_t maskStride = (size + 31) / 32 * 4;
    const size_t mask = offset + 40 + size * size * 4;
    int clear = 0;
    for (size_t y = 0; y < size; ++y)
      for (size_t x = 0; x < size; ++x)
        clear += (ico[mask + y * maskStride + x / 8] >> (7 - x % 8)) & 1;
    EXPECT_GT(clear, 0) << size << " px image has no transparent pixel";
    EXPECT_LT(clear, int(size * size) * 3 / 4) << size << " px image is nearly empty";
  }
  for (uint32_t want : {16u, 32u, 48u}) EXPECT_EQ(sizes.count(want), 1u) << want << " px image";
}

}  // namespace
