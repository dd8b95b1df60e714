// Pixel surfaces, the picture sheets, board painting and the status strip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw/strip_layout.h"
#include "platform/platform.h"

namespace snake {

// 32-bit pixels 0x00RRGGBB, rows top to bottom. A surface of size 0 has no picture.
struct Surface {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t* pixels = nullptr;

  std::uint32_t At(std::int32_t x, std::int32_t y) const { return pixels[y * width + x]; }
};

// A plain rectangle copy, clipped at the edges of both surfaces.
void CopyRect(Surface& target, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height, const Surface& source, std::int32_t sourceX,
              std::int32_t sourceY);

// Reads and decodes a picture file of the game's, named as the game names it ("res\sys.bmp"),
// through the checked decoder of platform/classic/picture.h.
bool LoadBmpFile(const char* gameName, std::vector<std::uint32_t>& pixels, std::int32_t& width,
                 std::int32_t& height);

Surface& BackBuffer();
Surface& WindowPicture();  // what the window shows: the last paint plus any overlay since
const Surface& SystemSheet();
platform::Picture ViewOf(const Surface& surface);  // as the host is shown it

// Window creation's drawing objects: the back buffer, "res\sys.bmp" and "res\snake.bmp".
void CreateDrawingObjects();
void DestroyTileList();
void ReleaseBackBuffer();
void ReleaseSystemSheet();
std::int32_t TileCount();
void ResetDrawing();  // no surfaces, no tiles, a black window picture: program start

void PaintBoard();  // into the back buffer, each cell with its code's tile
void DrawNumber(std::uint32_t value, std::int32_t x, std::int32_t y, const Surface& source,
                Surface& target);

// Piece copies from the system sheet into a surface.
void CopyPiece(Surface& target, std::int32_t x, std::int32_t y, const Piece& piece);
void DrawStripBackground();  // the whole strip, every field blank
// A number in a field of the strip: DrawNumber into the back buffer at the digit row.
void DrawField(std::uint32_t value, std::int32_t x);
// The score and rate fields first get their box back from the strip background, so a
// shorter number leaves no stale digit; the score box covers five digits from x 47.
void DrawScoreField(std::uint32_t value, std::int32_t x);
void DrawRateField(std::uint32_t value);
// The playing clock's minutes and seconds (each below 60), a number of one digit a digit to the
// right. These three leave a field that shows its number already as it is.
void DrawClock(std::uint32_t minutes, std::uint32_t seconds);
// Copies an overlay onto the window picture only and shows it at once.
enum class Overlay : std::uint8_t { Pause, Music };
void ShowOverlay(platform::Handle window, Overlay overlay);
Overlay LastOverlay();  // the one shown last, for the trace of a replay's host
// The back buffer onto the window picture: the parts drawn into either since the last copy.
void CopyBackBufferToWindow();
// A checksum of what the player sees at the next paint, as far as it is the game's own and no
// host's timing: the board's tiles and the strip but for its rate, for a replay to check.
std::uint32_t SeenChecksum();

}  // namespace snake
