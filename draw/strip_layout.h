// Where the back buffer's pieces lie: the board's tiles, the status strip and its fields, the
// pieces of the system sheet and the overlays. The artwork tools (tools/assets/layout.py) and
// the desktop tests read this file too: keep one value a line, in these two forms.
#pragma once

#include <cstdint>

namespace snake {

// A rectangle of the system sheet: x, y, width, height.
struct Piece {
  std::int32_t x, y, width, height;
};

constexpr std::int32_t BackBufferWidth = 518;
constexpr std::int32_t BackBufferHeight = 474;
constexpr std::int32_t TileSize = 16;

// Pieces of the system sheet.
constexpr Piece StripBackground{0, 0, 518, 26};
constexpr Piece WideBlankPatch{470, 4, 21, 18};
constexpr Piece NarrowBlankPatch{480, 4, 14, 18};
constexpr Piece MusicOverlay{0, 26, 96, 58};
constexpr Piece PauseOverlay{96, 26, 96, 58};
constexpr std::int32_t DigitSheetX = 448;
constexpr std::int32_t DigitSheetY = 26;
constexpr std::int32_t DigitWidth = 7;
constexpr std::int32_t DigitHeight = 10;

// The status strip in the back buffer: its top row, the digits' top row, the patches' top row.
constexpr std::int32_t StatusBarY = 448;
constexpr std::int32_t DigitRow = 455;
constexpr std::int32_t PatchRow = 452;

// Each field's first digit and how many digits its box holds.
constexpr std::int32_t ScoreFieldX = 47;
constexpr std::int32_t TickScoreFieldX = 48;
constexpr std::int32_t ScoreFieldDigits = 5;
constexpr std::int32_t RateFieldX = 114;
constexpr std::int32_t RateFieldDigits = 3;
constexpr std::int32_t BestFieldX = 217;
constexpr std::int32_t BestFieldDigits = 5;
constexpr std::int32_t MinutesFieldX = 293;
constexpr std::int32_t MinutesOneDigitX = 300;
constexpr std::int32_t SecondsFieldX = 328;
constexpr std::int32_t SecondsOneDigitX = 335;

// Where both overlays are shown on the window picture.
constexpr std::int32_t OverlayX = 208;
constexpr std::int32_t OverlayY = 150;

}  // namespace snake
