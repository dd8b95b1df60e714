// The GTK host's own pure pieces: its keys and its mnemonic labels.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gtk/host_logic.h"

namespace {

// The arrow symbols come in two sets that must give the same code: 0xff51 and 0xff96 both expect
// Left. Letters expect the upper-case code, so 'a' gives 'A'. The last three symbols expect 0, the
// result for a key without a code.
TEST(Keys, TheGameKnowsThemByTheirVirtualKeyCodes) {
  struct Case {
    std::uint32_t symbol, code;
  } cases[] = {{0xff51, platform::key::Left},
               {0xff52, platform::key::Up},
               {0xff53, platform::key::Right},
               {0xff54, platform::key::Down},
               {0xff96, platform::key::Left},
               {0xff99, platform::key::Down},
               {0xff1b, platform::key::Escape},
               {0xff0d, 13},
               {'a', 'A'},
               {'Z', 'Z'},
               {'7', '7'},
               {0xffbe, 112},
               {0xffe9, 0},
               {0xffe1, 0},
               {0x00e9, 0}};
  for (const Case& c : cases) EXPECT_EQ(gtkhost::VirtualKeyFor(c.symbol), c.code) << c.symbol;
}

// GTK reads a single underscore as the mnemonic mark, so one already in the text has to be
// doubled, while a doubled ampersand stands for one literal ampersand.
TEST(Mnemonics, AmpersandsBecomeGtkUnderscores) {
  struct Case {
    const char* text;
    const char* label;
  } cases[] = {{"&New Game", "_New Game"},
               {"E&xit", "E_xit"},
               {"Ma&ze", "Ma_ze"},
               {"Fish && Chips", "Fish & Chips"},
               {"snake_case", "snake__case"},
               {"", ""}};
  for (const Case& c : cases) {
    char label[64];
    gtkhost::MnemonicLabel(c.text, label, sizeof label);
    EXPECT_STREQ(label, c.label);
  }
  // The limit counts the inserted underscore and the terminator: four bytes hold "_Op" and the
  // null, and the rest is cut.
  char small[4];
  gtkhost::MnemonicLabel("&Option", small, sizeof small);
  EXPECT_STREQ(small, "_Op");
}

}  // namespace

// Key bitmaps as the kernel shows them in /sys/class/input/eventN/device/capabilities/key, of
// real devices on a 64-bit kernel (and one on a 32-bit kernel).
TEST(JoystickCheck, PadsAndJoysticksAreJoysticksAndNothingElseIs) {
  struct Case {
    const char* what;
    const char* keys;
    // The kernel prints the highest word first, so a bit's number depends on the word size. The
    // 360 pad's lowest set bit is 4 * 64 + 48 = 304 in 64-bit words and 9 * 32 + 16 = 304 in
    // 32-bit ones.
    unsigned wordBits;
    // Bits in the joystick range do not settle it alone: the gaming mouse sets 272 to 295,
    // overlapping the flight stick's 288 to 299, yet must be refused.
    bool joystick;
  } cases[] = {
      {"an Xbox 360 pad", "7cdb000000000000 0 0 0 0", 64, true},
      {"a DualShock 4", "7fff000000000000 0 0 0 0\n", 64, true},
      {"a flight stick (BTN_TRIGGER to BTN_BASE6)", "fff00000000 0 0 0 0", 64, true},
      {"a pad with d-pad buttons only", "f00000000 0 0 0 0 0 0 0 0", 64, true},
      {"a dance mat (BTN_TRIGGER_HAPPY)", "ff 0 0 0 0 0 0 0 0 0 0 0", 64, true},
      {"an Xbox 360 pad on a 32-bit kernel", "7cdb0000 0 0 0 0 0 0 0 0 0", 32, true},
      {"a keyboard", "1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe", 64,
       false},
      {"a mouse", "1f0000 0 0 0 0", 64, false},
      {"a gaming mouse whose buttons run into the joystick range", "ffffff0000 0 0 0 0", 64,
       false},
      {"a DualShock 4's touchpad", "2420 10000 0 0 0 0", 64, false},
      {"a DualShock 4's motion sensors", "0", 64, false},
      {"a pen tablet", "1c03 3ff 0 0 0 0", 64, false},
      {"the power button", "10000000000000 0", 64, false},
      {"an Xbox 360 pad read as 32-bit words on a 64-bit kernel", "7cdb000000000000 0 0 0 0", 32,
       false},
      {"nothing", "", 64, false},
      {"not a bitmap", "joystick", 64, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gtkhost::HasJoystickButtons(c.keys, c.wordBits), c.joystick) << c.what;
  }
  // A null bitmap counts as no joystick, like the empty one above.
  EXPECT_FALSE(gtkhost::HasJoystickButtons(nullptr));
}
