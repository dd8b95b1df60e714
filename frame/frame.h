// Start-up order, window geometry, the main loop, pacing, rate meter and clock.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace snake {

struct WindowGeometry {
  std::uint32_t x, y, width, height;
};
WindowGeometry ComputeWindowGeometry(std::uint32_t screenWidth, std::uint32_t screenHeight,
                                     const platform::Rect& adjusted);

// The whole program: dialog, class, window, main loop; ends the process.
[[noreturn]] void RunProgram();
void IdlePass();
void UpdateClock();
void PaceFrame(std::uint32_t rate);
void MeasureRate();
// Puts all of the program's state back to program start: the game, the drawing, the
// records, the window and the frame's own pacing and rate meter. For snake-headless and
// tests, which run the program more than once in one process.
void ResetProgram();

}  // namespace snake
