// The gamepad module, snake-pad.so: SDL2's game controllers and nothing else of SDL. pad.cpp
// opens it with dlopen only once a joystick is present (a look at the kernel's input devices,
// at start and whenever one comes), so a game without a pad loads nothing more. Only this table
// of plain functions crosses the module's edge; what comes out is already the game's input
// (platform/classic/pad.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/classic/pad.h"

namespace gtkhost {

// One thing a pad did, mapped: an arrow's key-down, Pause, or the open dialog's button.
struct PadEvent {
  classic::PadAction action;
  std::uintptr_t key;  // the virtual-key code, for PadAction::Key
};

struct PadModule {
  // SDL's game controller subsystem; the controllers present are opened as their events come.
  // False when SDL cannot start it.
  bool (*open)();
  void (*close)();  // lets the subsystem and every controller go; `open` may come again
  // What the pads did since the last call, mapped, at most `size` of it (the rest waits for the
  // next call); a press of a button that does nothing is left out. Controllers plugged in are
  // opened, those taken away closed.
  std::size_t (*take)(PadEvent* events, std::size_t size);
  int (*controllers)();  // how many are open
  // For tests only (SNAKE_TEST_PAD): a virtual pad laid out as a common USB pad is on Linux
  // (the d-pad a hat, eleven buttons, six axes), seen as a controller through its mapping.
  bool (*attachTestPad)();
  // Sets one control of the test pad from a line: "button NAME 1" or "button NAME 0",
  // "axis NAME VALUE" (SDL's names: a, start, dpup, leftx...), or "unplug". False for a line
  // it cannot carry out.
  bool (*driveTestPad)(const char* line);
};

}  // namespace gtkhost

#define SNAKE_PAD_ENTRY "snake_pad_module"
extern "C" const gtkhost::PadModule* snake_pad_module();
