// The GTK host's own pure pieces: its keys and its mnemonic labels.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gtk/host_logic.h"

namespace {

// Several symbols may share a code, as 0xff51 and 0xff96 both give Left. Small letters give the
// code of their capital, and a symbol without a code gives 0.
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

// A single ampersand marks the mnemonic and a doubled one stands for itself. An underscore in the
// text has to be doubled, or GTK would take it for a mnemonic mark.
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
  // The size counts the terminating zero, so four bytes hold three characters and "_Option" is cut
  // to "_Op".
  char small[4];
  gtkhost::MnemonicLabel("&Option", small, sizeof small);
  EXPECT_STREQ(small, "_Op");
}

}  // namespace
