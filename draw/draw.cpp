#include "draw/draw.h"

#include <algorithm>
#include <cstring>

#include "game/game.h"
#include "platform/classic/picture.h"
#include "platform/platform.h"

namespace snake {

namespace {

// What a field of the strip shows as its last draw left it, known until anything else is drawn
// over its box: the same number drawn there again would change no pixel, and is not drawn.
struct FieldShown {
  std::int32_t left, right;  // the box's columns, over the patches' and digits' rows
  bool known;
  std::uint32_t value;
  std::int32_t x;  // where the number's first digit went
};
constexpr std::int32_t FieldBoxTop = PatchRow;
constexpr std::int32_t FieldBoxBottom = PatchRow + WideBlankPatch.height;

// The most tiles a strip of the widest picture holds.
constexpr std::int32_t MaxTiles = classic::MaxPictureSide / TileSize;

// The two window-sized pictures' pixels: storage of the drawing's, outside its state.
std::uint32_t backBufferPixels[BackBufferWidth * BackBufferHeight];
std::uint32_t windowPicturePixels[BackBufferWidth * BackBufferHeight];

// The drawing's state, put back to program start at once.
struct DrawingState {
  Surface backBuffer;
  Surface windowPicture{BackBufferWidth, BackBufferHeight, windowPicturePixels};
  std::vector<std::uint32_t> sheetPixels;
  Surface systemSheet;
  // The tile list keeps its own copy of the tiles: a strip 16 rows high.
  std::vector<std::uint32_t> tilePixels;
  Surface tileStrip;
  std::int32_t tileCount = 0;

  // Where the window picture may differ from the back buffer since the last copy: per row the
  // columns [staleFrom, staleTo), none when they are equal; rows [staleTop, staleBottom) hold
  // all such spans. What draws into either surface marks what it covered, so the copy of a
  // paint takes what changed (a few cells and a field of the strip), not the whole picture.
  std::int16_t staleFrom[BackBufferHeight] = {};
  std::int16_t staleTo[BackBufferHeight] = {};
  std::int32_t staleTop = BackBufferHeight;
  std::int32_t staleBottom = 0;

  // The code whose tile each board cell of the back buffer shows, unless the cell is unknown: a
  // paint draws only the cells whose code changed. Anything else drawn over a cell makes it
  // unknown. Both are bytes, so a paint compares eight cells at a time.
  std::uint8_t paintedCodes[BoardCells] = {};
  std::uint8_t unknownCells[BoardCells] = {};

  Overlay lastOverlay = Overlay::Pause;
  bool tileHashed[MaxTiles] = {};  // whether tileHashes holds the tile's, for the tiles loaded

  // The fields drawn again and again with the same number: the score at each tick, the rate at
  // each paint, the clock at each idle pass.
  FieldShown score{ScoreFieldX, TickScoreFieldX + ScoreFieldDigits * DigitWidth, false, 0, 0};
  FieldShown rate{RateFieldX, RateFieldX + RateFieldDigits * DigitWidth, false, 0, 0};
  FieldShown clock{MinutesFieldX, SecondsFieldX + NarrowBlankPatch.width, false, 0, 0};
};
DrawingState drawing;

void MarkStale(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  const auto from = static_cast<std::int16_t>(x);
  const auto to = static_cast<std::int16_t>(x + width);
  for (std::int32_t row = y; row < y + height; ++row) {
    if (drawing.staleFrom[row] == drawing.staleTo[row]) {
      drawing.staleFrom[row] = from;
      drawing.staleTo[row] = to;
    } else {
      drawing.staleFrom[row] = std::min(drawing.staleFrom[row], from);
      drawing.staleTo[row] = std::max(drawing.staleTo[row], to);
    }
  }
  drawing.staleTop = std::min(drawing.staleTop, y);
  drawing.staleBottom = std::max(drawing.staleBottom, y + height);
}

void MarkAllStale() { MarkStale(0, 0, BackBufferWidth, BackBufferHeight); }

void ForgetPaintedCells() {
  std::fill(std::begin(drawing.unknownCells), std::end(drawing.unknownCells), 1);
}

void ForgetPaintedCells(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  const std::int32_t right = std::min(x + width, BoardColumns * TileSize);
  const std::int32_t bottom = std::min(y + height, BoardRows * TileSize);
  for (std::int32_t row = y / TileSize; row * TileSize < bottom; ++row) {
    for (std::int32_t column = x / TileSize; column * TileSize < right; ++column) {
      drawing.unknownCells[column + BoardColumns * row] = 1;
    }
  }
}

// Whether eight cells from `cell` on show their codes' tiles already.
bool ShownAlready(std::int32_t cell) {
  std::uint64_t codes = 0, painted = 0, unknown = 0;
  std::memcpy(&codes, board.cells + cell, sizeof codes);
  std::memcpy(&painted, drawing.paintedCodes + cell, sizeof painted);
  std::memcpy(&unknown, drawing.unknownCells + cell, sizeof unknown);
  return codes == painted && unknown == 0;
}

bool IsBackBuffer(const Surface& surface) {
  return surface.pixels == backBufferPixels && surface.width == BackBufferWidth &&
         surface.height == BackBufferHeight;
}

void ForgetFields(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  if (y >= FieldBoxBottom || y + height <= FieldBoxTop) return;
  for (FieldShown* field : {&drawing.score, &drawing.rate, &drawing.clock}) {
    if (x < field->right && x + width > field->left) field->known = false;
  }
}

bool Shows(const FieldShown& field, std::uint32_t value, std::int32_t x) {
  return field.known && field.value == value && field.x == x && IsBackBuffer(drawing.backBuffer);
}

void Remember(FieldShown& field, std::uint32_t value, std::int32_t x) {
  field.known = true;
  field.value = value;
  field.x = x;
}

}  // namespace

Surface& BackBuffer() { return drawing.backBuffer; }
Surface& WindowPicture() { return drawing.windowPicture; }
const Surface& SystemSheet() { return drawing.systemSheet; }
std::int32_t TileCount() { return drawing.tileCount; }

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
  const bool back = IsBackBuffer(target);
  if (back || target.pixels == windowPicturePixels) MarkStale(x, y, width, height);
  if (back) {
    ForgetPaintedCells(x, y, width, height);
    ForgetFields(x, y, width, height);
  }
  for (std::int32_t row = 0; row < height; ++row) {
    const std::uint32_t* from = source.pixels + (sourceY + row) * source.width + sourceX;
    std::copy(from, from + width, target.pixels + (y + row) * target.width + x);
  }
}

void CreateDrawingObjects() {
  std::fill(std::begin(drawing.tileHashed), std::end(drawing.tileHashed), false);
  drawing.tileCount = 0;  // an empty list of 16 x 16 tiles
  std::fill(std::begin(backBufferPixels), std::end(backBufferPixels), 0u);
  drawing.backBuffer = Surface{BackBufferWidth, BackBufferHeight, backBufferPixels};
  MarkAllStale();
  ForgetPaintedCells();
  ForgetFields(0, 0, BackBufferWidth, BackBufferHeight);

  // Quirk: a missing or refused picture leaves its pictures out, with no error dialog.
  drawing.systemSheet = Surface{};
  if (LoadBmpFile("res\\sys.bmp", drawing.sheetPixels, drawing.systemSheet.width,
                  drawing.systemSheet.height)) {
    drawing.systemSheet.pixels = drawing.sheetPixels.data();
  }

  // Like an image list, cut the picture into 16-pixel-wide tiles from the left; rows
  // below the 16th are not kept and missing rows stay black.
  std::vector<std::uint32_t> picture;
  std::int32_t width = 0, height = 0;
  if (LoadBmpFile("res\\snake.bmp", picture, width, height) && width >= TileSize) {
    drawing.tileCount = width / TileSize;
    drawing.tilePixels.assign(static_cast<std::size_t>(drawing.tileCount) * TileSize * TileSize,
                              0u);
    drawing.tileStrip = Surface{drawing.tileCount * TileSize, TileSize, drawing.tilePixels.data()};
    CopyRect(drawing.tileStrip, 0, 0, drawing.tileStrip.width, TileSize,
             Surface{width, height, picture.data()}, 0, 0);
  }
}

void DestroyTileList() {
  std::fill(std::begin(drawing.tileHashed), std::end(drawing.tileHashed), false);
  drawing.tileCount = 0;
  drawing.tileStrip = Surface{};
  drawing.tilePixels = {};
}

void ReleaseBackBuffer() { drawing.backBuffer = Surface{}; }

void ReleaseSystemSheet() {
  drawing.systemSheet = Surface{};
  drawing.sheetPixels = {};
}

void ResetDrawing() {
  drawing = {};
  std::fill(std::begin(windowPicturePixels), std::end(windowPicturePixels), 0u);
  MarkAllStale();
  ForgetPaintedCells();
}

void PaintBoard() {
  // Before the window's back buffer is made and once it is let go, a paint draws no board.
  if (!IsBackBuffer(drawing.backBuffer)) return;
  // The back buffer's cells that show their code's tile already are left as they are.
  static_assert(BoardCells % 8 == 0);
  for (std::int32_t group = 0; group < BoardCells; group += 8) {
    if (ShownAlready(group)) continue;
    for (std::int32_t cell = group; cell < group + 8; ++cell) {
      const std::int32_t code = board.cells[cell];
      if (code >= drawing.tileCount ||
          (drawing.unknownCells[cell] == 0 && drawing.paintedCodes[cell] == code))
        continue;
      // The cell lies within the back buffer and the tile within the strip: rows of a size
      // known here, copied without the clipping.
      const std::int32_t x = cell % BoardColumns * TileSize, y = cell / BoardColumns * TileSize;
      for (std::int32_t row = 0; row < TileSize; ++row) {
        std::memcpy(backBufferPixels + (y + row) * BackBufferWidth + x,
                    drawing.tileStrip.pixels + row * drawing.tileStrip.width + code * TileSize,
                    TileSize * sizeof(std::uint32_t));
      }
      MarkStale(x, y, TileSize, TileSize);
      drawing.paintedCodes[cell] = static_cast<std::uint8_t>(code);
      drawing.unknownCells[cell] = 0;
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
  CopyRect(target, x, y, piece.width, piece.height, drawing.systemSheet, piece.x, piece.y);
}

void DrawStripBackground() { CopyPiece(drawing.backBuffer, 0, StatusBarY, StripBackground); }

void DrawField(std::uint32_t value, std::int32_t x) {
  DrawNumber(value, x, DigitRow, drawing.systemSheet, drawing.backBuffer);
}

namespace {
// Mended: a field gets its box back from the strip background before a number is drawn, so a
// shorter number (the score while shedding, the rate) leaves no stale digit.
void RestoreFieldBox(std::int32_t x, std::int32_t width) {
  CopyRect(drawing.backBuffer, x, PatchRow, width, WideBlankPatch.height, drawing.systemSheet, x,
           PatchRow - StatusBarY);
}
}  // namespace

void DrawScoreField(std::uint32_t value, std::int32_t x) {
  if (Shows(drawing.score, value, x)) return;
  RestoreFieldBox(ScoreFieldX, TickScoreFieldX - ScoreFieldX + ScoreFieldDigits * DigitWidth);
  DrawField(value, x);
  Remember(drawing.score, value, x);
}

void DrawRateField(std::uint32_t value) {
  if (Shows(drawing.rate, value, RateFieldX)) return;
  RestoreFieldBox(RateFieldX, RateFieldDigits * DigitWidth);
  DrawField(value, RateFieldX);
  Remember(drawing.rate, value, RateFieldX);
}

void DrawClock(std::uint32_t minutes, std::uint32_t seconds) {
  const std::uint32_t shown = minutes << 8 | seconds;
  if (Shows(drawing.clock, shown, 0)) return;
  // A field at 0 is blanked first; else its digits go over what it showed, as they always did.
  if (seconds == 0) CopyPiece(drawing.backBuffer, SecondsFieldX, PatchRow, NarrowBlankPatch);
  if (minutes == 0) CopyPiece(drawing.backBuffer, MinutesFieldX, PatchRow, NarrowBlankPatch);
  DrawField(minutes, minutes >= 10 ? MinutesFieldX : MinutesOneDigitX);
  DrawField(seconds, seconds >= 10 ? SecondsFieldX : SecondsOneDigitX);
  Remember(drawing.clock, shown, 0);
}

void ShowOverlay(platform::Handle window, Overlay overlay) {
  const Piece& piece = overlay == Overlay::Music ? MusicOverlay : PauseOverlay;
  drawing.lastOverlay = overlay;
  CopyPiece(drawing.windowPicture, OverlayX, OverlayY, piece);
  platform::PresentWindowPicture(window, ViewOf(drawing.windowPicture), OverlayX, OverlayY,
                                 piece.width, piece.height);
}

Overlay LastOverlay() { return drawing.lastOverlay; }

void CopyBackBufferToWindow() {
  if (drawing.backBuffer.pixels == nullptr) return;  // released: the window keeps its last picture
  for (std::int32_t row = drawing.staleTop; row < drawing.staleBottom; ++row) {
    if (drawing.staleFrom[row] == drawing.staleTo[row]) continue;
    const std::int32_t at = row * BackBufferWidth;
    std::copy(backBufferPixels + at + drawing.staleFrom[row],
              backBufferPixels + at + drawing.staleTo[row],
              windowPicturePixels + at + drawing.staleFrom[row]);
    drawing.staleFrom[row] = drawing.staleTo[row] = 0;
  }
  drawing.staleTop = BackBufferHeight;
  drawing.staleBottom = 0;
}

namespace {
constexpr std::uint32_t FnvPrime = 16777619u;

void Mix(std::uint32_t& hash, std::uint32_t pixel) {
  for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((pixel >> shift) & 0xFF)) * FnvPrime;
}

// A tile's 1,024 bytes hashed onto a hash at once. FNV-1a carries no bit downwards: after any
// bytes, the hash's low byte depends on its low byte before alone, and its upper 24 bits are
// those before times the prime to the number of bytes, plus what the low byte before gives. So
// a tile is two tables of 256 entries, made by hashing it from each low byte once, and a product.
struct TileHash {
  std::uint8_t low[256];
  std::uint32_t high[256];
};
TileHash tileHashes[MaxTiles];
constexpr std::uint32_t TileBytes = TileSize * TileSize * 4;
constexpr std::uint32_t PrimeToTileBytes = [] {
  std::uint32_t power = 1;
  for (std::uint32_t i = 0; i < TileBytes; ++i) power *= FnvPrime;
  return power;
}();

void MixTile(std::uint32_t& hash, std::int32_t code) {
  for (std::int32_t row = 0; row < TileSize; ++row) {
    const std::uint32_t* pixel = drawing.tileStrip.pixels + row * drawing.tileStrip.width;
    for (std::int32_t x = 0; x < TileSize; ++x) Mix(hash, pixel[code * TileSize + x]);
  }
}

const TileHash& HashOfTile(std::int32_t code) {
  TileHash& tile = tileHashes[code];
  if (!drawing.tileHashed[code]) {
    for (std::uint32_t low = 0; low < 256; ++low) {
      std::uint32_t hash = low;
      MixTile(hash, code);
      tile.low[low] = static_cast<std::uint8_t>(hash);
      tile.high[low] = hash >> 8;
    }
    drawing.tileHashed[code] = true;
  }
  return tile;
}

}  // namespace

std::uint32_t SeenChecksum() {
  std::uint32_t hash = 2166136261u;
  // The board as a paint shows it: each cell's tile (a code without a tile keeps what a paint
  // before left, which a host's own timing decides: it counts as its code alone).
  for (std::int32_t cell = 0; cell < BoardCells; ++cell) {
    const std::int32_t code = board.cells[cell];
    Mix(hash, static_cast<std::uint32_t>(code));
    if (code >= drawing.tileCount) continue;
    const TileHash& tile = HashOfTile(code);  // as MixTile(hash, code) would make it
    const std::uint32_t low = hash & 0xFF;
    hash = ((hash >> 8) * PrimeToTileBytes + tile.high[low]) << 8 | tile.low[low];
  }
  // The strip as the game drew it, but for the rate field, which a paint redraws.
  for (std::int32_t y = StatusBarY; drawing.backBuffer.pixels != nullptr && y < BackBufferHeight;
       ++y) {
    for (std::int32_t x = 0; x < BackBufferWidth; ++x) {
      if (x >= RateFieldX && x < RateFieldX + RateFieldDigits * DigitWidth) continue;
      Mix(hash, drawing.backBuffer.At(x, y));
    }
  }
  return hash;
}

}  // namespace snake
