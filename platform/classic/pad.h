// A gamepad as the game's keyboard and menus, the same on every host: the d-pad and the left
// stick are the arrow keys, Start is Game > Pause, A presses the start-up dialog's button and the
// end-of-game message box's OK. Nothing else on a pad does anything, and nothing quits. Pure:
// a host reads its pad (SDL's game controllers, XInput, the browser's Gamepad API) and hands
// the buttons and the stick here; what comes back is what the keyboard or the menu would send.
#pragma once

#include <cstdint>

namespace classic {

// A pad's buttons, by where they lie on the common layout (A the lower face button).
enum class PadButton : std::uint8_t {
  A,
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Other,  // paddles, touchpads and whatever else a pad has
};

// What a press sends: an arrow key's key-down (`key`, its virtual-key code), the Pause command
// as the Game menu sends it, the button of the dialog or message box that is open, or nothing.
enum class PadAction : std::uint8_t { None, Key, Pause, Press };
struct PadInput {
  PadAction action;
  std::uintptr_t key;  // for PadAction::Key
};
constexpr std::uint16_t PauseCommand = 102;  // Game > Pause On/Off

// On a press; a release sends nothing.
PadInput ForPadButton(PadButton button);

// The left stick, each axis from -32768 to 32767, y growing downwards. Pushed past the dead zone
// it is the arrow of its dominant axis, sent once as it crosses in: held there it sends nothing
// more, turned to another direction it sends that one, let back into the dead zone and pushed
// again it sends again. A stick that rests off centre (most do, by a few per cent) sends nothing.
constexpr std::int32_t StickDeadZone = 16384;  // half way out
struct StickZone {
  std::uintptr_t key = 0;  // the arrow the stick is in, 0 in the dead zone
};
// The stick moved to (x, y): the arrow to send, or 0.
std::uintptr_t MoveStick(StickZone& zone, std::int32_t x, std::int32_t y);

}  // namespace classic
