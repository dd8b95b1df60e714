// Start-up order, window geometry, the main loop, pacing, rate meter and clock.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace snake {

extern platform::WindowClass MainWindowClass;
extern platform::Handle mainWindowHandle;
extern const char* const MainWindowClassName;  // " Wemblor Win32"
constexpr std::uint32_t MainWindowStyle = 0x90CA0000u;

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
void ResetFrameState();  // the pacing and rate meter's own values back to 0 (tests)

}  // namespace snake
