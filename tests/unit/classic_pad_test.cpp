// The pad's mapping every host shares: which buttons send what, and the left stick as arrows,
// once per crossing into a direction.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/classic/pad.h"
#include "platform/platform.h"

namespace {

using classic::PadAction;
using classic::PadButton;
namespace key = platform::key;

TEST(PadMapping, TheDpadIsTheArrowsStartPausesAndAPresses) {
  struct Case {
    PadButton button;
    PadAction action;
    std::uintptr_t key;
  } cases[] = {
      {PadButton::DpadUp, PadAction::Key, key::Up},
      {PadButton::DpadDown, PadAction::Key, key::Down},
      {PadButton::DpadLeft, PadAction::Key, key::Left},
      {PadButton::DpadRight, PadAction::Key, key::Right},
      {PadButton::Start, PadAction::Pause, 0},
      {PadButton::A, PadAction::Press, 0},
  };
  for (const Case& c : cases) {
    const classic::PadInput input = classic::ForPadButton(c.button);
    EXPECT_EQ(input.action, c.action) << static_cast<int>(c.button);
    EXPECT_EQ(input.key, c.key) << static_cast<int>(c.button);
  }
  EXPECT_EQ(classic::PauseCommand, 102);
}

TEST(PadMapping, NoOtherButtonDoesAnythingAndNoneQuits) {
  for (PadButton button : {PadButton::B, PadButton::X, PadButton::Y, PadButton::Back,
                           PadButton::Guide, PadButton::LeftStick, PadButton::RightStick,
                           PadButton::LeftShoulder, PadButton::RightShoulder, PadButton::Other}) {
    EXPECT_EQ(classic::ForPadButton(button).action, PadAction::None) << static_cast<int>(button);
  }
  // Escape is no button's key.
  for (int b = 0; b <= static_cast<int>(PadButton::Other); ++b) {
    EXPECT_NE(classic::ForPadButton(static_cast<PadButton>(b)).key, key::Escape);
  }
}

// The arrows a stick sends along a path of positions.
std::vector<std::uintptr_t> Along(std::initializer_list<std::pair<int, int>> path) {
  classic::StickZone zone;
  std::vector<std::uintptr_t> sent;
  for (auto [x, y] : path) {
    if (const std::uintptr_t arrow = classic::MoveStick(zone, x, y); arrow != 0) {
      sent.push_back(arrow);
    }
  }
  return sent;
}

using Keys = std::vector<std::uintptr_t>;

TEST(PadStick, InsideTheDeadZoneSendsNothing) {
  constexpr int Edge = classic::StickDeadZone - 1;
  EXPECT_EQ(Along({{0, 0}, {Edge, 0}, {-Edge, 0}, {0, Edge}, {0, -Edge}, {Edge, -Edge}, {3000, -2500}}),
            Keys{});
}

TEST(PadStick, PushedOutItSendsItsDominantAxisOnceWhileHeld) {
  constexpr int Out = classic::StickDeadZone;
  EXPECT_EQ(Along({{0, 0}, {Out, 0}, {20000, 3000}, {32767, -9000}, {30000, 0}}), Keys{key::Right});
  EXPECT_EQ(Along({{-32768, 0}}), Keys{key::Left});
  // Up is the negative y, as SDL and the browser give it.
  EXPECT_EQ(Along({{1000, -Out}}), Keys{key::Up});
  EXPECT_EQ(Along({{-1000, 32767}}), Keys{key::Down});
  // The dominant axis decides, however far the other is out.
  EXPECT_EQ(Along({{-30000, 25000}}), Keys{key::Left});
  EXPECT_EQ(Along({{-25000, 30000}}), Keys{key::Down});
}

TEST(PadStick, EachCrossingSendsAgain) {
  // Back to the centre and out again: the same arrow twice; out and round to another: both.
  EXPECT_EQ(Along({{30000, 0}, {0, 0}, {30000, 0}}), (Keys{key::Right, key::Right}));
  EXPECT_EQ(Along({{30000, 0}, {20000, -25000}, {0, -30000}, {-30000, -1000}}),
            (Keys{key::Right, key::Up, key::Left}));
  // Falling back inside the dead zone on the way sends nothing until it is out again.
  EXPECT_EQ(Along({{30000, 0}, {10000, 0}, {12000, 2000}, {17000, 0}}),
            (Keys{key::Right, key::Right}));
}

TEST(PadStick, ExactlyDiagonalKeepsTheDirectionItHas) {
  EXPECT_EQ(Along({{30000, 0}, {25000, 25000}, {25000, -25000}}), Keys{key::Right});
  EXPECT_EQ(Along({{0, -30000}, {-25000, -25000}}), Keys{key::Up});
  // Neither of the two: it takes the vertical one, once.
  EXPECT_EQ(Along({{-30000, 0}, {25000, 25000}, {26000, 26000}}), (Keys{key::Left, key::Down}));
}

}  // namespace
