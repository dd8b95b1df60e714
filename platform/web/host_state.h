// The web host's own state, shared by its files: one struct, put back to program start at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/classic/pad.h"
#include "platform/classic/queue.h"
#include "platform/platform.h"

namespace webhost {

// Input taken from the page's queue and held until it is delivered, in the order it came.
struct Input {
  int kind;  // WebInput
  std::uint32_t value;
  bool fromMenu;
};

// A file the game has open: the page's handle (0 for a free record) and where the game is in it.
struct OpenRecord {
  int file;
  std::uint32_t position;
};

constexpr std::size_t MaxMenuItems = 64;
constexpr std::size_t MaxImages = 8;
constexpr std::size_t MaxOpen = 8;
constexpr std::size_t MaxPadQueue = 16;

struct Host {
  // ---- time: when the page last had the thread, in its milliseconds
  double lastYield = 0;
  // The page's clock as the game reads it is the browser's less the lateness of the pass under
  // way, when its wake counted as on time (WaitForCounter), and never goes back.
  double passLateness = 0;
  double lastRead = 0;

  // ---- the window and its queue
  platform::WindowClass windowClass = {};
  platform::WindowProc windowProc = nullptr;
  bool windowMade = false;
  classic::MessageQueue queue;  // the quit message, the paint and the game timer, in microseconds
  bool inputHeld = false;
  Input held = {};
  bool (*gameRuns)() = nullptr;  // PauseWhenHiddenIf

  // ---- the gamepads: the buttons held at the last look, the stick's zone, what waits to be taken
  std::uint32_t padButtons = 0;
  classic::StickZone stick;
  classic::PadInput padQueue[MaxPadQueue] = {};
  std::size_t padQueued = 0;
  bool padDropped = false;          // while a menu is open or the message box up
  std::uintptr_t dialogButton = 0;  // the start-up dialog's push button, while it runs

  // ---- the client area's pixels as the canvas takes them; the page reads them in place
  std::int32_t clientWidth = 0, clientHeight = 0;
  std::vector<std::uint32_t> rgba;

  // ---- the menu bar: each item's identifier, and whether it takes a check mark
  std::uint16_t menuIds[MaxMenuItems] = {};
  bool menuCheckable[MaxMenuItems] = {};
  std::size_t menuCount = 0;

  // ---- the start-up dialog and its pictures
  bool dialogEnded = false;
  int imageCount = 0;

  // ---- files
  OpenRecord opened[MaxOpen] = {};
  char lastError[128] = "no error";
  char pathText[300] = {};
  const char* unclosedEnding = "";  // EndUnclosedFilesWith

  // ---- the music's devices, numbered from 1 as they open
  std::uint32_t midiDevices = 0;
};

extern Host host;

}  // namespace webhost
