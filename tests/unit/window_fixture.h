// A created main window on the virtual host, with sheets whose pixels can be traced.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/snake-headless/run.h"
#include "draw/draw.h"
#include "frame/frame.h"
#include "game/game.h"
#include "platform/virtual/virtual_host.h"
#include "records/records.h"
#include "test_files.h"
#include "trace_reader.h"
#include "window/window.h"

namespace testwindow {

using namespace tracetest;

constexpr platform::Handle Window = 1;

// Tile i of the test tile strip is plain colour TileColour(i).
inline std::uint32_t TileColour(std::int32_t i) {
  // The tile number goes in the top byte of the 24-bit colour, plus one so that tile 0 is 0x010077
  // and not 0x000077. Tile 254 is the last that fits in 24 bits.
  return 0x010000u * static_cast<std::uint32_t>(i + 1) + 0x77u;
}

inline void WriteTestPictures(std::int32_t tiles = 16) {
  testfiles::WriteBytes("res/sys.bmp",
                        testfiles::Bmp24(518, 84, testfiles::CoordinatePixels(518, 84)));
  std::vector<std::uint32_t> strip(static_cast<std::size_t>(tiles * 16 * 16));
  // The strip is one image stored row by row, so the tile comes from x alone: x = 40 lies in tile
  // 2, colour 0x030077.
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 0; x < tiles * 16; ++x)
      strip[static_cast<std::size_t>(y * tiles * 16 + x)] = TileColour(x / 16);
  testfiles::WriteBytes("res/snake.bmp", testfiles::Bmp24(tiles * 16, 16, strip));
}

class GameWindow : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  // A test may call this again for another host configuration. Passing false for pictures only
  // skips the writing, so files from the call in SetUp stay in the folder.
  void Start(const virtualhost::Config& config = {}, bool pictures = true) {
    if (pictures) WriteTestPictures();
    virtualhost::Reset(config);
    virtualhost::CaptureTrace(true);
    headless::ObserveGame();  // the overlays by their names
    snake::ResetProgram();
    // The menu handle must be set before Create, whose handler ticks the slow speed item through
    // it.
    snake::mainMenu = 7;
    snake::mainWindowHandle = Window;
    snake::MainWindowProc(Window, platform::message::Create, 0, 0);
    // Drops what creation traced, so a test reads only its own calls.
    virtualhost::ClearTrace();
  }

  static void Command(std::uint32_t id) {
    snake::MainWindowProc(Window, platform::message::Command, id, 0);
  }
  static void Key(std::uintptr_t code) {
    snake::MainWindowProc(Window, platform::message::KeyDown, code, 0);
  }
  static void Paint() { snake::MainWindowProc(Window, platform::message::Paint, 0, 0); }
  // Calls the timer callback directly, so no time has to pass. It only invalidates the window;
  // call Paint to compose the picture.
  static void Tick() { snake::StepGame(Window, platform::message::Timer, snake::GameTimerId, 0); }

  testfiles::WorkingFolder folder;
};

}  // namespace testwindow
