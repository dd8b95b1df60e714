// Pixel surfaces, picture decoding, the tile list, board painting and numbers.
#include "draw/draw.h"
#include "platform/classic/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "game/game.h"
#include "platform/virtual/virtual_host.h"
#include "test_files.h"

namespace {

using snake::Surface;
using testfiles::Coordinate;

// Owns a pixel buffer and a Surface that points into it. The implicit copy would duplicate the
// buffer but leave the copied Surface pointing at the source's pixels, so build each one in place.
struct OwnedSurface {
  std::vector<std::uint32_t> pixels;
  Surface surface;
  // Pixels is declared before surface and so is initialised first. Swapping the two members would
  // make surface take data() from a vector not yet constructed.
  OwnedSurface(std::int32_t w, std::int32_t h, std::vector<std::uint32_t> p)
      : pixels(std::move(p)), surface{w, h, pixels.data()} {}
  // 0xABCDEF marks pixels nobody has written, so a stray write or a missing one shows up in a
  // comparison.
  OwnedSurface(std::int32_t w, std::int32_t h)
      : OwnedSurface(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), 0xABCDEFu)) {
  }
};

TEST(CopyRect, MatchesAPixelByPixelCopyClippedAtBothSurfaces) {
  OwnedSurface source(5, 4, testfiles::CoordinatePixels(5, 4));
  std::mt19937 random(7);
  // Offsets reach past all four edges of both surfaces, and sizes include zero and negatives. A
  // width or height of zero or less must copy nothing, just as the loops below then never run.
  std::uniform_int_distribution<int> place(-8, 8), size(-2, 9);
  for (int round = 0; round < 2000; ++round) {
    OwnedSurface target(6, 7);
    const int x = place(random), y = place(random), w = size(random), h = size(random);
    const int sx = place(random), sy = place(random);
    snake::CopyRect(target.surface, x, y, w, h, source.surface, sx, sy);

    std::vector<std::uint32_t> expected(6 * 7, 0xABCDEFu);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        // Target and source advance by the same i and j, so clipping on one side also shifts the
        // other. With x = -2 and sx = 1, target column 0 gets source column 3, not column 1.
        const int tx = x + i, ty = y + j, fx = sx + i, fy = sy + j;
        if (tx >= 0 && tx < 6 && ty >= 0 && ty < 7 && fx >= 0 && fx < 5 && fy >= 0 && fy < 4)
          expected[static_cast<std::size_t>(ty * 6 + tx)] = source.surface.At(fx, fy);
      }
    ASSERT_EQ(target.pixels, expected) << "copy " << w << "x" << h << " from (" << sx << "," << sy
                                       << ") to (" << x << "," << y << ")";
  }
}

TEST(CopyRect, FromASurfaceWithoutPictureCopiesNothing) {
  OwnedSurface target(4, 4);
  const auto before = target.pixels;
  snake::CopyRect(target.surface, 0, 0, 4, 4, Surface{}, 0, 0);
  EXPECT_EQ(target.pixels, before);
}

// A system sheet whose pixels name their own place, so every copy can be traced.
class SheetTest : public ::testing::Test {
 protected:
  // The sheet must be on disk before the drawing objects are created, because that call loads it.
  // No tile picture is written, so these tests have a system sheet but no tiles.
  void SetUp() override {
    testfiles::WriteBytes("res/sys.bmp",
                          testfiles::Bmp24(518, 84, testfiles::CoordinatePixels(518, 84)));
    snake::CreateDrawingObjects();
  }
  // Constructed with the fixture, so it is in place before SetUp writes the sheet, and destroyed
  // only after the test body has run.
  testfiles::WorkingFolder folder;
};

struct NumberCase {
  std::uint32_t value;
  std::int32_t x;
  std::vector<std::int32_t> digitsAt;  // the digit drawn at x, x + 7, ...
};

TEST_F(SheetTest, DrawNumberLaysOneGlyphPerDigitAndTouchesNothingElse) {
  // Zero must still give one digit, 305 has a zero inside, and 4294967295 is the largest 32-bit
  // value, ten digits that fill columns 20 to 89.
  const NumberCase cases[] = {
      {0, 47, {0}},
      {305, 114, {3, 0, 5}},
      {10, 217, {1, 0}},
      {4294967295u, 20, {4, 2, 9, 4, 9, 6, 7, 2, 9, 5}},
  };
  for (const NumberCase& c : cases) {
    OwnedSurface target(518, 474);
    snake::DrawNumber(c.value, c.x, snake::DigitRow, snake::SystemSheet(), target.surface);
    // One past the last glyph column: 305 drawn at 114 has three digits of 7 pixels, so it ends at
    // 135.
    const std::int32_t end = c.x + 7 * static_cast<std::int32_t>(c.digitsAt.size());
    for (std::int32_t row = 0; row < 474; ++row) {
      for (std::int32_t col = 0; col < 518; ++col) {
        const std::uint32_t got = target.surface.At(col, row);
        const bool inGlyph = col >= c.x && col < end && row >= snake::DigitRow &&
                             row < snake::DigitRow + snake::DigitHeight;
        if (!inGlyph) {
          ASSERT_EQ(got, 0xABCDEFu)
              << "value " << c.value << " wrote (" << col << "," << row << ")";
          continue;
        }
        // Each digit is 7 pixels wide, so the distance from x divided by 7 picks the digit and the
        // remainder picks the column within its glyph. For 305 at column 116 that is digit 3,
        // column 2, which the sheet holds at x 448 + 21 + 2 = 471.
        const std::int32_t digit = c.digitsAt[static_cast<std::size_t>((col - c.x) / 7)];
        ASSERT_EQ(got, Coordinate(448 + 7 * digit + (col - c.x) % 7, 26 + row - snake::DigitRow))
            << "value " << c.value << " at (" << col << "," << row << ")";
      }
    }
  }
}

// Draws a long number and then a short one in both boxes, and checks that only the short one's
// glyph is left on the sheet's background. Without the restore, the 2345 of 12345 would still
// stand to the right of the 7.
TEST_F(SheetTest, ScoreAndRateFieldsGetTheirBoxBackBeforeANumber) {
  Surface& back = snake::BackBuffer();
  snake::DrawStripBackground();
  snake::DrawScoreField(12345, snake::TickScoreFieldX);  // five digits at 48 reach x 82
  snake::DrawScoreField(7, snake::TickScoreFieldX);
  snake::DrawRateField(120);
  snake::DrawRateField(9);
  // The score box is 36 by 18 pixels at (47, 452). Strip row 448 shows sheet row 0, hence the row
  // - 448 in the expected background.
  for (std::int32_t row = 452; row < 470; ++row) {
    for (std::int32_t col = 47; col < 83; ++col) {
      const bool glyph = col >= 48 && col < 55 && row >= 455 && row < 465;
      const std::uint32_t want =
          glyph ? Coordinate(448 + 49 + col - 48, 26 + row - 455) : Coordinate(col, row - 448);
      // The glyph of 7 starts at sheet column 448 + 7 * 7 = 497 and covers only columns 48 to 54
      // here; the rest of the box must be background again.
      ASSERT_EQ(back.At(col, row), want) << "score box at (" << col << "," << row << ")";
    }
    // The rate box is 21 pixels wide, exactly three digits, so 120 fills it from edge to edge
    // before 9 replaces it.
    for (std::int32_t col = 114; col < 135; ++col) {
      const bool glyph = col < 121 && row >= 455 && row < 465;
      const std::uint32_t want =
          glyph ? Coordinate(448 + 63 + col - 114, 26 + row - 455) : Coordinate(col, row - 448);
      ASSERT_EQ(back.At(col, row), want) << "rate box at (" << col << "," << row << ")";
    }
  }
}

TEST_F(SheetTest, OtherFieldsKeepTheirTrailingDigitsUntilCleared) {
  // Only the score and rate boxes are restored: a best of 10 redrawn as 9 keeps its 0.
  snake::DrawStripBackground();
  // The 1 goes to column 217 and the 0 to column 224. The 9 drawn next covers only the first of
  // them.
  snake::DrawField(10, snake::BestFieldX);
  snake::DrawField(9, snake::BestFieldX);
  EXPECT_EQ(snake::BackBuffer().At(224, 455), Coordinate(448, 26));  // the 0 of 10
  EXPECT_EQ(snake::BackBuffer().At(217, 455), Coordinate(448 + 63, 26));
}

TEST(PaintBoard, DrawsEachCellsTileAndNothingForCodesTheListLacks) {
  testfiles::WorkingFolder folder;
  struct Case {
    std::int32_t pictureWidth;
    std::int32_t tiles;
  } cases[] = {{17 * 16, 17}, {16 * 16, 16}, {15 * 16 + 9, 15}};
  // A width of 15 * 16 + 9 = 249 pixels holds 15 whole tiles, and the 9 columns left over must not
  // count as a sixteenth.
  for (const Case& c : cases) {
    // Tile i is plain colour 0x10000 * (i + 1); a ragged right edge is cut off.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.pictureWidth * 16));
    for (std::int32_t y = 0; y < 16; ++y)
      for (std::int32_t x = 0; x < c.pictureWidth; ++x)
        pixels[static_cast<std::size_t>(y * c.pictureWidth + x)] =
            0x10000u * static_cast<std::uint32_t>(x / 16 + 1);
    testfiles::WriteBytes("res/snake.bmp", testfiles::Bmp24(c.pictureWidth, 16, pixels));
    snake::CreateDrawingObjects();
    ASSERT_EQ(snake::TileCount(), c.tiles);

    // Codes run from 0 to 19, so every case has some without a tile. The codes are the same in
    // each case, so the later cases pass only if creating the drawing objects again makes
    // PaintBoard draw cells whose code has not changed.
    for (std::int32_t i = 0; i < snake::BoardCells; ++i)
      snake::board.cells[i] = static_cast<std::uint8_t>(i % 20);
    Surface& back = snake::BackBuffer();
    // Written straight into the pixels, so a cell that PaintBoard leaves out keeps the marker
    // colour.
    std::fill(back.pixels, back.pixels + back.width * back.height, 0xABCDEFu);
    snake::PaintBoard();
    for (std::int32_t i = 0; i < snake::BoardCells; ++i) {
      // One pixel inside each 16-pixel cell stands for the whole cell, since the tiles are plain.
      // Cell 33 has code 13 and lies in column 1 of row 1, so its sample is at (21, 25).
      const std::int32_t code = i % 20, cx = (i % 32) * 16 + 5, cy = (i / 32) * 16 + 9;
      const std::uint32_t want =
          code < c.tiles ? 0x10000u * static_cast<std::uint32_t>(code + 1) : 0xABCDEFu;
      ASSERT_EQ(back.At(cx, cy), want) << "cell " << i << " with " << c.tiles << " tiles";
    }
    EXPECT_EQ(back.At(512, 0), 0xABCDEFu) << "the columns beside the board stay untouched";
  }
  // The board is a global shared with other tests, so the codes set here must not stay behind.
  snake::ClearBytes(&snake::board, sizeof snake::board);
}

// A paint draws only the board cells whose code changed and copies to the window picture only
// what was drawn into either surface since the last copy, and a field of the strip that shows
// its number already is not drawn again: after any mix of drawing, tiles reloaded and overlays,
// both hold exactly what painting every cell, drawing every field and copying the whole picture
// would have given.
TEST(PaintBoard, WhatAPaintLeavesOutIsWhatItWouldHaveDrawnAgain) {
  testfiles::WorkingFolder folder;
  virtualhost::Reset({});
  virtualhost::CaptureTrace(true);
  testfiles::WriteBytes("res/sys.bmp", testfiles::Bmp24(518, 84, testfiles::CoordinatePixels(518, 84)));
  std::vector<std::uint32_t> strip(17 * 16 * 16);
  // Each tile gets its own base colour plus the low byte of the pixel's index, so a copy from the
  // wrong tile or shifted within a tile differs from the right one.
  for (std::size_t i = 0; i < strip.size(); ++i)
    strip[i] = 0x010203u * static_cast<std::uint32_t>((i % (17 * 16)) / 16 + 1) + (i & 0xFF);
  testfiles::WriteBytes("res/snake.bmp", testfiles::Bmp24(17 * 16, 16, strip));
  snake::ResetDrawing();
  snake::CreateDrawingObjects();
  // Zero is what a newly created back buffer holds, so reference and real surface start out equal.
  OwnedSurface back(518, 474, std::vector<std::uint32_t>(518 * 474, 0u));  // as it should be
  OwnedSurface shown(518, 474, std::vector<std::uint32_t>(518 * 474, 0u));
  // The paint as it would be without what it leaves out: every cell with a tile drawn again.
  const Surface tiles{17 * 16, 16, strip.data()};
  // The reference paint: it remembers nothing and draws every cell that has a tile. A code without
  // one is skipped, so the cell keeps whatever was there before.
  auto paintEveryCell = [&tiles](Surface& target) {
    for (std::int32_t cell = 0; cell < snake::BoardCells; ++cell) {
      const std::int32_t code = snake::board.cells[cell];
      if (code >= snake::TileCount()) continue;
      snake::CopyRect(target, cell % 32 * 16, cell / 32 * 16, 16, 16, tiles, code * 16, 0);
    }
  };
  auto same = [](const Surface& a, const Surface& b) {
    return std::equal(a.pixels, a.pixels + 518 * 474, b.pixels);
  };
  // The fixed seed repeats the same sequence of steps, so the round named in a failure can be
  // reached again.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> choice(0, 99), cell(0, snake::BoardCells - 1), code(0, 19),
      x(-20, 530), y(-20, 480), side(1, 90);
  for (int round = 0; round < 4000; ++round) {
    const int what = choice(random);
    if (what < 30) {
      // Changes one to four cells, since choice % 4 is 0 to 3 and the loop includes 0. A cell may
      // change several times between two paints, even back to its former code.
      for (int i = choice(random) % 4; i >= 0; --i)
        snake::board.cells[cell(random)] = static_cast<std::uint8_t>(code(random));
    } else if (what < 55) {
      snake::PaintBoard();
      paintEveryCell(back.surface);
    } else if (what < 65) {
      // The fields drawn again and again, with numbers that repeat: one that shows its number
      // already is left as it is, which must be what drawing it again would give.
      const std::uint32_t value = static_cast<std::uint32_t>(choice(random) % 12);
      const Surface& sheet = snake::SystemSheet();
      const int field = choice(random) % 3;
      // For each field the real call may skip its work, while the reference restores the box and
      // draws the number every time.
      if (field == 0) {
        const std::int32_t at =
            choice(random) % 2 == 0 ? snake::ScoreFieldX : snake::TickScoreFieldX;
        snake::DrawScoreField(value, at);
        snake::CopyRect(back.surface, 47, 452, 36, 18, sheet, 47, 4);
        snake::DrawNumber(value, at, snake::DigitRow, sheet, back.surface);
      } else if (field == 1) {
        snake::DrawRateField(value);
        snake::CopyRect(back.surface, 114, 452, 21, 18, sheet, 114, 4);
        snake::DrawNumber(value, 114, snake::DigitRow, sheet, back.surface);
      } else {
        // The twelve values give minutes 0 to 10 and seconds 0 to 11, covering one and two digits
        // and zero in both. Value 0 gives 0:00, value 2 gives 2 and 10, and value 10 gives 10 and
        // 2.
        const std::uint32_t minutes = value % 11, seconds = value * 5 % 12;
        snake::DrawClock(minutes, seconds);
        // The clock gets a part's background back only when that part is zero. Seconds of 8 drawn
        // after 10 therefore keep the old 1 at column 328, and the reference has to reproduce
        // that. The background must go in before the digits, which lie on top of it.
        if (seconds == 0) snake::CopyRect(back.surface, 328, 452, 14, 18, sheet, 480, 4);
        if (minutes == 0) snake::CopyRect(back.surface, 293, 452, 14, 18, sheet, 480, 4);
        // A single digit goes 7 pixels further right, into the units place: 300 instead of 293 for
        // the minutes, 335 instead of 328 for the seconds.
        snake::DrawNumber(minutes, minutes >= 10 ? 293 : 300, snake::DigitRow, sheet, back.surface);
        snake::DrawNumber(seconds, seconds >= 10 ? 328 : 335, snake::DigitRow, sheet, back.surface);
      }
    } else if (what < 75) {
      const int tx = x(random), ty = y(random), w = side(random), h = side(random);
      // The remainder of a negative number stays negative in C++, so the source corner can also
      // lie left of or above the sheet and the copy is clipped there too.
      const int sx = x(random) % 518, sy = y(random) % 84;
      // This overwrites tiles and fields without going through PaintBoard or the field functions.
      // A later paint must still draw those cells again even though their codes are unchanged.
      snake::CopyRect(snake::BackBuffer(), tx, ty, w, h, snake::SystemSheet(), sx, sy);
      snake::CopyRect(back.surface, tx, ty, w, h, snake::SystemSheet(), sx, sy);
    } else if (what < 82) {
      const bool music = choice(random) % 2 == 0;
      const snake::Piece& piece = music ? snake::MusicOverlay : snake::PauseOverlay;
      snake::ShowOverlay(1, music ? snake::Overlay::Music : snake::Overlay::Pause);
      // An overlay goes to the window picture only. The back buffer's reference stays as it is,
      // and the next full copy must take the overlay away again.
      snake::CopyRect(shown.surface, snake::OverlayX, snake::OverlayY, piece.width, piece.height,
                      snake::SystemSheet(), piece.x, piece.y);
    } else if (what < 97) {
      snake::CopyBackBufferToWindow();
      // Both vectors have the same size, so the assignment reuses the storage and the pointer in
      // shown.surface stays valid.
      shown.pixels = back.pixels;
    } else {
      // The tiles and the back buffer made again, as a new window does.
      snake::CreateDrawingObjects();
      // Only the back buffer's reference is blanked. The window picture keeps what it last showed
      // until the next copy, which must then bring over the whole blank buffer.
      std::fill(back.pixels.begin(), back.pixels.end(), 0u);
    }
    // Both surfaces are compared after every step, so a failure names the step that caused the
    // difference and not a later one.
    ASSERT_TRUE(same(snake::BackBuffer(), back.surface)) << "round " << round << ", step " << what;
    ASSERT_TRUE(same(snake::WindowPicture(), shown.surface)) << "round " << round << ", step " << what;
  }
  snake::ClearBytes(&snake::board, sizeof snake::board);
  snake::ResetDrawing();
}

// The checksum of what the player saw is FNV-1a over each cell's code (four bytes) and, for a
// code with a tile, the tile's pixels row by row, then the strip's rows but for the rate field:
// the value every session file holds, however the game works it out.
TEST(SeenChecksum, IsFnv1aOverTheCellsCodesAndTilesAndTheStrip) {
  testfiles::WorkingFolder folder;
  virtualhost::Reset({});
  std::mt19937 random(5);
  // Codes go up to 20 while the picture has 17 tiles, so codes 17 to 20 test the cells that add
  // only their code to the sum.
  std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF), code(0, 20);
  std::vector<std::uint32_t> strip(17 * 16 * 16), sheet(518 * 84);
  for (std::uint32_t& pixel : strip) pixel = colour(random);
  for (std::uint32_t& pixel : sheet) pixel = colour(random);
  testfiles::WriteBytes("res/snake.bmp", testfiles::Bmp24(17 * 16, 16, strip));
  testfiles::WriteBytes("res/sys.bmp", testfiles::Bmp24(518, 84, sheet));
  snake::ResetDrawing();
  snake::CreateDrawingObjects();
  snake::DrawStripBackground();
  const Surface& back = snake::BackBuffer();
  for (int round = 0; round < 20; ++round) {
    // The board is never painted in this test, so the checksum has to come from the codes and the
    // tile pixels, not from the board area of the back buffer.
    for (std::uint8_t& cell : snake::board.cells) cell = static_cast<std::uint8_t>(code(random));
    snake::DrawScoreField(static_cast<std::uint32_t>(round), snake::TickScoreFieldX);
    // The 32-bit FNV-1a offset basis; the multiplier below is the matching prime.
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](std::uint32_t word) {
      // Each word goes in lowest byte first, with the exclusive-or before the multiplication:
      // 0x112233 is mixed as 33, 22, 11, 00. Another byte order would change every checksum.
      for (int i = 0; i < 4; ++i) hash = (hash ^ ((word >> (8 * i)) & 0xFF)) * 16777619u;
    };
    for (const std::uint8_t cell : snake::board.cells) {
      mix(cell);
      if (cell >= 17) continue;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          mix(strip[static_cast<std::size_t>(y * 17 * 16 + cell * 16 + x)]);
    }
    // The strip is read from the back buffer as drawn, across its full width of 518 pixels. The 21
    // columns of the rate field are left out in every row, not only in the rows where digits
    // stand.
    for (int y = snake::StatusBarY; y < 474; ++y)
      for (int x = 0; x < 518; ++x)
        if (x < snake::RateFieldX || x >= snake::RateFieldX + 21) mix(back.At(x, y));
    ASSERT_EQ(snake::SeenChecksum(), hash) << "round " << round;
  }
  snake::ClearBytes(&snake::board, sizeof snake::board);
  snake::ResetDrawing();
}

// With no files in the folder, creating and drawing must still run, and each draw must leave the
// zeroed back buffer untouched.
TEST(DrawingObjects, MissingPicturesLeaveTheirPicturesOut) {
  testfiles::WorkingFolder folder;
  snake::CreateDrawingObjects();
  EXPECT_EQ(snake::TileCount(), 0);
  EXPECT_EQ(snake::SystemSheet().width, 0);
  snake::DrawStripBackground();
  snake::DrawScoreField(123, snake::ScoreFieldX);
  snake::PaintBoard();
  for (std::int32_t i = 0; i < 518 * 474; ++i) ASSERT_EQ(snake::BackBuffer().pixels[i], 0u);
}

// A valid 8-bit picture with a palette, to take apart.
std::vector<std::uint8_t> Bmp8(std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> b;
  // BMP rows are padded to a multiple of four bytes: a width of 3 gives 4, and a width of 20 stays
  // 20.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) & ~3u;
  b.push_back('B');
  b.push_back('M');
  // The 54 bytes are the 14-byte file header and the 40-byte info header; the 1024 are 256 palette
  // entries of four bytes.
  testfiles::Put32(b, 54 + 1024 + stride * static_cast<std::uint32_t>(height));
  testfiles::Put32(b, 0);
  testfiles::Put32(b, 54 + 1024);
  testfiles::Put32(b, 40);
  testfiles::Put32(b, static_cast<std::uint32_t>(width));
  testfiles::Put32(b, static_cast<std::uint32_t>(height));
  testfiles::Put16(b, 1);
  testfiles::Put16(b, 8);
  // The last six header fields start with the compression, 0 for none. The fifth is the number of
  // palette colours, at byte 46, and the others may be zero.
  for (int i = 0; i < 6; ++i) testfiles::Put32(b, i == 4 ? 256 : 0);
  for (std::uint32_t i = 0; i < 256; ++i) testfiles::Put32(b, i * 0x010203u);
  // The bytes count upwards through the padding as well, so in a picture 3 wide the second row in
  // the file starts with 4, not 3.
  for (std::uint32_t i = 0; i < stride * static_cast<std::uint32_t>(height); ++i)
    b.push_back(static_cast<std::uint8_t>(i));
  return b;
}

TEST(DecodeBmp, ReadsPalettedAndTrueColourPictures) {
  std::vector<std::uint32_t> pixels;
  std::int32_t w = 0, h = 0;
  const auto bmp8 = Bmp8(3, 2);
  ASSERT_TRUE(classic::DecodeBmp(bmp8.data(), bmp8.size(), pixels, w, h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // Bottom-up: the file's first row is the picture's last. Palette entry i is 0x00RRGGBB
  // i * 0x010203, stored blue first.
  const auto entry = [](std::uint32_t i) { return i * 0x010203u; };
  EXPECT_EQ(pixels[3], entry(0));
  EXPECT_EQ(pixels[0], entry(4));

  const auto bmp24 = testfiles::Bmp24(2, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC});
  ASSERT_TRUE(classic::DecodeBmp(bmp24.data(), bmp24.size(), pixels, w, h));
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0x112233, 0x445566, 0x778899, 0xAABBCC}));
}

TEST(DecodeBmp, MalformedPicturesAreRefusedOrDecodedWithinBounds) {
  std::vector<std::vector<std::uint8_t>> inputs;
  const auto base8 = Bmp8(20, 10);
  const auto base24 = testfiles::Bmp24(9, 5, testfiles::CoordinatePixels(9, 5));
  for (const auto* base : {&base8, &base24}) {
    for (std::size_t cut : {0u, 1u, 2u, 14u, 18u, 30u, 53u, 54u, 100u}) {
      // A cut at or past the end would not shorten the file, so it is left out.
      if (cut < base->size())
        inputs.emplace_back(base->begin(), base->begin() + static_cast<long>(cut));
    }
    // Header fields set to absurd values: width, height, planes and depth, compression,
    // data offset, palette size.
    const std::pair<std::size_t, std::uint32_t> fields[] = {{18, 0x7FFFFFFF}, {18, 0xFFFFFFFF},
                                                            {18, 0},          {22, 0x7FFFFFFF},
                                                            {22, 0x80000000}, {22, 0xFFFFFFF0},
                                                            {22, 0},          {26, 0x00000001},
                                                            {26, 0x00020001}, {26, 0x00210001},
                                                            {26, 0x00070001}, {30, 1},
                                                            {30, 2},          {30, 3},
                                                            {30, 99},         {10, 0xFFFFFFFF},
                                                            {10, 0},          {46, 0xFFFFFFFF},
                                                            {46, 300},        {14, 12},
                                                            {14, 0xFFFF},     {2, 0}};
    for (const auto& [offset, value] : fields) {
      auto bytes = *base;
      // Four bytes are replaced whatever the field's size, so the value at offset 26 sets both
      // planes and depth: 0x00210001 is one plane and 33 bits. At offset 22, 0x80000000 is the
      // lowest 32-bit height, which has no positive counterpart.
      std::memcpy(bytes.data() + offset, &value, 4);
      inputs.push_back(bytes);
    }
    std::mt19937 random(1234);
    for (int i = 0; i < 1500; ++i) {
      auto bytes = *base;
      const int flips = 1 + static_cast<int>(random() % 6);
      // The first 60 bytes are the headers plus the start of the palette, or of the pixels in the
      // 24-bit picture, so the damage falls mostly on fields that steer the decoder.
      for (int f = 0; f < flips; ++f) bytes[random() % 60] = static_cast<std::uint8_t>(random());
      inputs.push_back(bytes);
    }
  }
  for (const auto& bytes : inputs) {
    std::vector<std::uint32_t> pixels;
    // Starting at -1 shows that a refusal really sets the width to 0 and does not just leave it
    // alone.
    std::int32_t w = -1, h = -1;
    // Either outcome is accepted, but each has its contract: success gives sides of 1 to 8192 and
    // exactly width times height pixels, refusal gives no pixels and a width of 0.
    if (classic::DecodeBmp(bytes.data(), bytes.size(), pixels, w, h)) {
      ASSERT_GT(w, 0);
      ASSERT_GT(h, 0);
      ASSERT_LE(w, 8192);
      ASSERT_LE(h, 8192);
      ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    } else {
      ASSERT_TRUE(pixels.empty());
      ASSERT_EQ(w, 0);
    }
  }
}

TEST(DrawingObjects, AnUndecodableSheetRunsOnWithoutPictures) {
  testfiles::WorkingFolder folder;
  // Three ways to fail: a file that stops just after its signature, an empty file, and a path that
  // cannot be read as a file. None may stop the creation of the drawing objects.
  testfiles::WriteBytes("res/sys.bmp", {'B', 'M', 1, 2, 3});
  testfiles::WriteBytes("res/snake.bmp", {});
  std::filesystem::create_directories("res/dial.bmp");  // a folder where a picture should be
  snake::CreateDrawingObjects();
  EXPECT_EQ(snake::SystemSheet().width, 0);
  EXPECT_EQ(snake::TileCount(), 0);
}

}  // namespace
