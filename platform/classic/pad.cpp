#include "platform/classic/pad.h"

#include "platform/platform.h"

namespace classic {

namespace key = platform::key;

PadInput ForPadButton(PadButton button) {
  switch (button) {
    case PadButton::DpadUp:
      return {PadAction::Key, key::Up};
    case PadButton::DpadDown:
      return {PadAction::Key, key::Down};
    case PadButton::DpadLeft:
      return {PadAction::Key, key::Left};
    case PadButton::DpadRight:
      return {PadAction::Key, key::Right};
    case PadButton::Start:
      return {PadAction::Pause, 0};
    case PadButton::A:
      return {PadAction::Press, 0};
    default:
      // Not B or Back either: a pad that quits at a stray press would lose the player's game.
      return {PadAction::None, 0};
  }
}

std::uintptr_t MoveStick(StickZone& zone, std::int32_t x, std::int32_t y) {
  const std::int32_t across = x < 0 ? -x : x;
  const std::int32_t down = y < 0 ? -y : y;
  const std::uintptr_t horizontal = x < 0 ? key::Left : key::Right;
  const std::uintptr_t vertical = y < 0 ? key::Up : key::Down;
  std::uintptr_t now = 0;
  if (across >= StickDeadZone || down >= StickDeadZone) {
    if (across != down) {
      now = across > down ? horizontal : vertical;
    } else {
      // Exactly diagonal: of the two, the one already sent stays, so the snake does not zigzag.
      now = zone.key == horizontal ? horizontal : vertical;
    }
  }
  const bool crossed = now != 0 && now != zone.key;
  zone.key = now;
  return crossed ? now : 0;
}

}  // namespace classic
