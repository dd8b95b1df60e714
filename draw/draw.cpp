#include "draw/draw.h"

#include <algorithm>

#include "game/game.h"
#include "platform/platform.h"

namespace snake {

namespace {

std::uint32_t backBufferPixels[BackBufferWidth * BackBufferHeight];
std::uint32_t windowPicturePixels[BackBufferWidth * BackBufferHeight];
Surface backBuffer;
Surface windowPicture{BackBufferWidth, BackBufferHeight, windowPicturePixels};

std::vector<std::uint32_t> sheetPixels;
Surface systemSheet;

// The tile list keeps its own copy of the tiles: a strip 16 rows high.
std::vector<std::uint32_t> tilePixels;
Surface tileStrip;
std::int32_t tileCount = 0;

}  // namespace

Surface& BackBuffer() { return backBuffer; }
Surface& WindowPicture() { return windowPicture; }
const Surface& SystemSheet() { return systemSheet; }
std::int32_t TileCount() { return tileCount; }

platform::Picture ViewOf(const Surface& surface) {
  return platform::Picture{surface.width, surface.height, surface.pixels};
}

namespace {
// Moves a negative origin to 0, shortening the extent and moving the other origin along.
void ClipLow(std::int32_t& origin, std::int32_t& other, std::int32_t& extent) {
  if (origin >= 0) return;
  extent += origin;
  other -= origin;
  origin = 0;
}
}  // namespace

void CopyRect(Surface& target, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height, const Surface& source, std::int32_t sourceX,
              std::int32_t sourceY) {
  ClipLow(sourceX, x, width);
  ClipLow(sourceY, y, height);
  ClipLow(x, sourceX, width);
  ClipLow(y, sourceY, height);
  width = std::min({width, source.width - sourceX, target.width - x});
  height = std::min({height, source.height - sourceY, target.height - y});
  if (width <= 0 || height <= 0) return;
  for (std::int32_t row = 0; row < height; ++row) {
    const std::uint32_t* from = source.pixels + (sourceY + row) * source.width + sourceX;
    std::copy(from, from + width, target.pixels + (y + row) * target.width + x);
  }
}

void CreateDrawingObjects() {
  tileCount = 0;  // an empty list of 16 x 16 tiles
  std::fill(std::begin(backBufferPixels), std::end(backBufferPixels), 0u);
  backBuffer = Surface{BackBufferWidth, BackBufferHeight, backBufferPixels};

  systemSheet = Surface{};
  if (LoadBmpFile("res\\sys.bmp", sheetPixels, systemSheet.width, systemSheet.height)) {
    systemSheet.pixels = sheetPixels.data();
  }

  // Like an image list, cut the picture into 16-pixel-wide tiles from the left; rows
  // below the 16th are not kept and missing rows stay black.
  std::vector<std::uint32_t> picture;
  std::int32_t width = 0, height = 0;
  if (LoadBmpFile("res\\snake.bmp", picture, width, height) && width >= TileSize) {
    tileCount = width / TileSize;
    tilePixels.assign(static_cast<std::size_t>(tileCount) * TileSize * TileSize, 0u);
    tileStrip = Surface{tileCount * TileSize, TileSize, tilePixels.data()};
    CopyRect(tileStrip, 0, 0, tileStrip.width, TileSize, Surface{width, height, picture.data()}, 0,
             0);
  }
}

void DestroyTileList() {
  tileCount = 0;
  tileStrip = Surface{};
  tilePixels = {};
}

void ReleaseBackBuffer() { backBuffer = Surface{}; }

void ReleaseSystemSheet() {
  systemSheet = Surface{};
  sheetPixels = {};
}

void ResetDrawing() {
  DestroyTileList();
  ReleaseBackBuffer();
  ReleaseSystemSheet();
  std::fill(std::begin(windowPicturePixels), std::end(windowPicturePixels), 0u);
}

void PaintBoard(Surface& target) {
  for (std::int32_t y = 0; y < BoardRows; ++y) {
    for (std::int32_t x = 0; x < BoardColumns; ++x) {
      const std::int32_t code = board.cells[x + BoardColumns * y];
      // A code the list holds no tile for draws nothing: the cell keeps its old pixels.
      if (code < tileCount) {
        CopyRect(target, x * TileSize, y * TileSize, TileSize, TileSize, tileStrip, code * TileSize,
                 0);
      }
    }
  }
}

void DrawNumber(std::uint32_t value, std::int32_t x, std::int32_t y, const Surface& source,
                Surface& target) {
  std::int32_t digits = 0;
  for (std::uint32_t rest = value; digits == 0 || rest != 0; rest /= 10) ++digits;
  std::int32_t pen = x + DigitWidth * digits;
  do {
    const std::int32_t digit = static_cast<std::int32_t>(value % 10);
    value /= 10;
    pen -= DigitWidth;
    CopyRect(target, pen, y, DigitWidth, DigitHeight, source, DigitSheetX + DigitWidth * digit,
             DigitSheetY);
  } while (value != 0);
}

void CopyPiece(Surface& target, std::int32_t x, std::int32_t y, const Piece& piece) {
  CopyRect(target, x, y, piece.width, piece.height, systemSheet, piece.x, piece.y);
}

void DrawStripBackground() { CopyPiece(backBuffer, 0, StatusBarY, StripBackground); }

void DrawField(std::uint32_t value, std::int32_t x) {
  DrawNumber(value, x, DigitRow, systemSheet, backBuffer);
}

namespace {
// Restores part of a field from the strip background, over the patches' rows.
void RestoreFieldBox(std::int32_t x, std::int32_t width) {
  CopyRect(backBuffer, x, PatchRow, width, WideBlankPatch.height, systemSheet, x,
           PatchRow - StatusBarY);
}
}  // namespace

void DrawScoreField(std::uint32_t value, std::int32_t x) {
  RestoreFieldBox(ScoreFieldX, TickScoreFieldX - ScoreFieldX + ScoreFieldDigits * DigitWidth);
  DrawField(value, x);
}

void DrawRateField(std::uint32_t value) {
  RestoreFieldBox(RateFieldX, RateFieldDigits * DigitWidth);
  DrawField(value, RateFieldX);
}

void ShowOverlay(platform::Handle window, platform::Overlay overlay) {
  const Piece& piece = overlay == platform::Overlay::Music ? MusicOverlay : PauseOverlay;
  CopyPiece(windowPicture, OverlayX, OverlayY, piece);
  platform::PresentOverlay(window, ViewOf(windowPicture), overlay, OverlayX, OverlayY, piece.width,
                           piece.height);
}

void CopyBackBufferToWindow() {
  CopyRect(windowPicture, 0, 0, BackBufferWidth, BackBufferHeight, backBuffer, 0, 0);
}

}  // namespace snake
