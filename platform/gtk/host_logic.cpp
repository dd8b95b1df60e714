/*
 * Two stateless translations for the GTK host: key symbols become the codes its key handler sends
 * to the game, and the game's menu texts become the labels GTK builds its menu items from.
 */
#include "platform/gtk/host_logic.h"

#include <gdk/gdkkeysyms.h>  // the key names alone: no call of the toolkit

namespace gtkhost {

// Shift does not matter for letters: a and A both give 65. Keypad digits match no case or range
// and give 0, which the key handler leaves to GTK.
std::uint32_t VirtualKeyFor(std::uint32_t keySymbol) {
  switch (keySymbol) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return platform::key::Left;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return platform::key::Up;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return platform::key::Right;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return platform::key::Down;
    case GDK_KEY_Escape:
      return platform::key::Escape;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return 13;
    case GDK_KEY_BackSpace:
      return 8;
    case GDK_KEY_Tab:
      return 9;
    case GDK_KEY_space:
      return 32;
    default:
      break;
  }
  // Letters as their capitals, digits as they are, F1 to F12 from 112 on.
  if (keySymbol >= GDK_KEY_a && keySymbol <= GDK_KEY_z) return keySymbol - GDK_KEY_a + 'A';
  if ((keySymbol >= GDK_KEY_A && keySymbol <= GDK_KEY_Z) ||
      (keySymbol >= GDK_KEY_0 && keySymbol <= GDK_KEY_9)) {
    return keySymbol;
  }
  // F5, four after F1, gives 116.
  if (keySymbol >= GDK_KEY_F1 && keySymbol <= GDK_KEY_F12) return 112 + (keySymbol - GDK_KEY_F1);
  return 0;
}

void MnemonicLabel(const char* text, char* label, std::size_t size) {
  if (size == 0) return;
  std::size_t out = 0;
  auto put = [&](char c) {
    // Keeps one byte back, so the terminator below fits even after a cut.
    if (out + 1 < size) label[out++] = c;
  };
  // A null text gives an empty label.
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if (*p == '&') {
      // Reading p[1] stays inside the text: after a last "&" it is the terminator. Skipping the
      // second "&" keeps it from marking a mnemonic: "&&&New" gives "&_New".
      if (p[1] == '&') {
        put('&');
        ++p;
      } else {
        put('_');
      }
    } else if (*p == '_') {
      put('_');
      put('_');
    } else {
      put(*p);
    }
  }
  label[out] = '\0';
}

}  // namespace gtkhost
