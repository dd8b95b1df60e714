/*
 * Turns key symbols into the game's key codes, menu text into GTK mnemonic labels, and a kernel
 * key bitmap into a yes or no for joysticks. The three functions share no state and do not call
 * each other, so their order is free. OnKeyPress in main_window.cpp leaves a key whose code is 0
 * to GTK, and LoadMenu there converts each item's text.
 */
#include "platform/gtk/host_logic.h"

#include <gdk/gdkkeysyms.h>  // the key names alone: no call of the toolkit

#include <cstdlib>

namespace gtkhost {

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
  // Counts on F1 to F12 having consecutive symbols: F5 is four past F1 and gives 116.
  if (keySymbol >= GDK_KEY_F1 && keySymbol <= GDK_KEY_F12) return 112 + (keySymbol - GDK_KEY_F1);
  return 0;
}

void MnemonicLabel(const char* text, char* label, std::size_t size) {
  if (size == 0) return;
  std::size_t out = 0;
  auto put = [&](char c) {
    // Stops one short of size, which keeps room for the terminator written after the loop.
    if (out + 1 < size) label[out++] = c;
  };
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    if (*p == '&') {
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

bool HasJoystickButtons(const char* keyBitmap, unsigned wordBits) {
  // The kernel's button numbers (linux/input-event-codes.h).
  constexpr unsigned Joystick = 0x120, Digitizer = 0x140;  // BTN_JOYSTICK, BTN_DIGI
  constexpr unsigned DpadUp = 0x220, DpadRight = 0x223;     // BTN_DPAD_UP to BTN_DPAD_RIGHT
  constexpr unsigned TriggerHappy = 0x2c0, TriggerHappyLast = 0x2e7;
  constexpr unsigned MaxWords = 32;  // KEY_MAX is 0x2ff: 12 words of 64 bits, 24 of 32
  if (keyBitmap == nullptr || wordBits == 0 || wordBits > 64) return false;
  unsigned long long words[MaxWords] = {};
  unsigned count = 0;
  for (const char* at = keyBitmap; *at != '\0' && *at != '\n';) {
    if (*at == ' ') {
      ++at;
      continue;
    }
    char* end = nullptr;
    const unsigned long long word = std::strtoull(at, &end, 16);
    // Tested before the store, so words cannot overrun. Such a map is refused whole, since a
    // word's place is counted from the last one.
    if (end == at || count == MaxWords) return false;
    words[count++] = word;
    at = end;
  }
  // The last word holds bits 0 up.
  auto has = [&](unsigned bit) {
    const unsigned word = bit / wordBits;
    // With 64-bit words, bit 0x120 (288) is bit 32 of the fifth word from the end. A bit beyond
    // the words given counts as clear.
    return word < count && ((words[count - 1 - word] >> (bit % wordBits)) & 1) != 0;
  };
  auto any = [&](unsigned first, unsigned last) {
    for (unsigned bit = first; bit <= last; ++bit) {
      if (has(bit)) return true;
    }
    return false;
  };
  // Must come before the ranges: this bit rules the device out even if d-pad bits are set.
  if (has(Joystick - 1)) return false;
  return any(Joystick, Digitizer - 1) || any(DpadUp, DpadRight) ||
         any(TriggerHappy, TriggerHappyLast);
}

}  // namespace gtkhost
