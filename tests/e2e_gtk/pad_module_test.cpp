// The pad module as the GTK host loads it, driven through SDL's virtual joystick: the test pad
// is a joystick with a hat and a game controller mapping, so every press goes through SDL's
// controller layer as a real pad's does, and what comes out is what the game would be sent.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gtk/pad.h"
#include "platform/platform.h"

namespace {

using classic::PadAction;
namespace key = platform::key;

struct Sent {
  PadAction action;
  std::uintptr_t key;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& sent) {
  return out << "{action " << static_cast<int>(sent.action) << ", key " << sent.key << "}";
}

using Events = std::vector<Sent>;
const Sent Up{PadAction::Key, key::Up}, Down{PadAction::Key, key::Down},
    Left{PadAction::Key, key::Left}, Right{PadAction::Key, key::Right},
    Pause{PadAction::Pause, 0}, Press{PadAction::Press, 0};

class PadModuleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    library = dlopen(SNAKE_PAD_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<const gtkhost::PadModule* (*)()>(dlsym(library, SNAKE_PAD_ENTRY));
    ASSERT_NE(entry, nullptr);
    pad = entry();
  }

  void SetUp() override {
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->open());
    ASSERT_TRUE(pad->attachTestPad());
    // The controller is opened as its event is taken: nothing is sent for it.
    EXPECT_EQ(Take(), Events{});
    ASSERT_EQ(pad->controllers(), 1);
  }

  void TearDown() override { pad->close(); }

  static Events Take() {
    Events events;
    gtkhost::PadEvent taken[4];  // fewer than some steps send: the rest waits for the next call
    for (std::size_t count; (count = pad->take(taken, 4)) > 0;) {
      for (std::size_t i = 0; i < count; ++i) events.push_back({taken[i].action, taken[i].key});
    }
    return events;
  }

  // Each line carried out and its events taken before the next, as the host does.
  static Events Drive(std::initializer_list<const char*> lines) {
    Events events;
    for (const char* line : lines) {
      EXPECT_TRUE(pad->driveTestPad(line)) << line;
      for (const Sent& sent : Take()) events.push_back(sent);
    }
    return events;
  }

  static inline void* library = nullptr;
  static inline const gtkhost::PadModule* pad = nullptr;
};

TEST_F(PadModuleTest, TheDpadIsTheArrowsOnceAPress) {
  EXPECT_EQ(Drive({"button dpup 1", "button dpup 0", "button dpdown 1", "button dpdown 0",
                   "button dpleft 1", "button dpleft 0", "button dpright 1", "button dpright 0"}),
            (Events{Up, Down, Left, Right}));
  // Held: no more; a diagonal on the hat is both arrows, in the order pressed.
  EXPECT_EQ(Drive({"button dpup 1", "button dpright 1", "button dpright 0", "button dpup 0"}),
            (Events{Up, Right}));
}

TEST_F(PadModuleTest, TheLeftStickIsTheArrowsOnceACrossingPastTheDeadZone) {
  EXPECT_EQ(Drive({"axis leftx 12000", "axis leftx -16000", "axis lefty 16000"}), Events{});
  EXPECT_EQ(Drive({"axis lefty 0", "axis leftx 20000", "axis leftx 32767", "axis lefty 25000"}),
            Events{Right});
  // Turned to down, where y is now the larger; then back to the centre and out again.
  EXPECT_EQ(Drive({"axis lefty 32767", "axis leftx 0", "axis lefty 0", "axis lefty -20000"}),
            (Events{Down, Up}));
  EXPECT_EQ(Drive({"axis lefty 0", "axis leftx -20000", "axis leftx 0", "axis leftx -20000"}),
            (Events{Left, Left}));
}

TEST_F(PadModuleTest, StartPausesAndAPressesAndNothingElseSendsAnything) {
  EXPECT_EQ(Drive({"button start 1", "button start 0", "button a 1", "button a 0"}),
            (Events{Pause, Press}));
  EXPECT_EQ(Drive({"button b 1", "button b 0", "button x 1", "button x 0", "button y 1",
                   "button y 0", "button back 1", "button back 0", "button guide 1",
                   "button guide 0", "button leftshoulder 1", "button leftshoulder 0",
                   "button rightshoulder 1", "button rightshoulder 0", "button leftstick 1",
                   "button leftstick 0", "button rightstick 1", "button rightstick 0"}),
            Events{});
  EXPECT_EQ(Drive({"axis rightx 32767", "axis righty -32768", "axis lefttrigger 32767",
                   "axis righttrigger 32767", "axis rightx 0", "axis righty 0"}),
            Events{});
}

TEST_F(PadModuleTest, APadTakenAwayIsClosedAndSendsNoMore) {
  EXPECT_EQ(Drive({"unplug"}), Events{});
  EXPECT_EQ(pad->controllers(), 0);
  EXPECT_FALSE(pad->driveTestPad("button a 1"));
  EXPECT_EQ(Take(), Events{});
}

TEST_F(PadModuleTest, LinesItCannotCarryOutAreRefused) {
  for (const char* line : {"button", "button a", "button a 2", "button leftx 1", "axis a 100",
                           "axis leftx 40000", "button a 1 2", "press a", ""}) {
    EXPECT_FALSE(pad->driveTestPad(line)) << '"' << line << '"';
  }
  EXPECT_EQ(Take(), Events{});
}

}  // namespace
