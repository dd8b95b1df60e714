#include "platform/gtk/host_logic.h"

#include <gdk/gdkkeysyms.h>  // the key names alone: no call of the toolkit

namespace gtkhost {

std::int64_t NextTimerDue(std::int64_t due, std::int64_t period, std::int64_t now) {
  if (period <= 0) period = 1;
  if (now < due) now = due;
  return due + period * ((now - due) / period + 1);
}

namespace {
std::int32_t MulDivRounded(std::int32_t value, std::int32_t numerator, std::int32_t denominator) {
  const std::int64_t product = std::int64_t{value} * numerator;
  const std::int64_t half = denominator / 2;
  return static_cast<std::int32_t>(product >= 0 ? (product + half) / denominator
                                                : (product - half) / denominator);
}
}  // namespace

std::int32_t DialogUnitsToPixelsX(std::int32_t units) { return MulDivRounded(units, BaseUnitX, 4); }
std::int32_t DialogUnitsToPixelsY(std::int32_t units) { return MulDivRounded(units, BaseUnitY, 8); }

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
  if (keySymbol >= GDK_KEY_F1 && keySymbol <= GDK_KEY_F12) return 112 + (keySymbol - GDK_KEY_F1);
  return 0;
}

std::size_t LayOutMenu(const platform::MenuItem* items, std::size_t count, MenuSlot* slots) {
  // The levels of the template open at item i: the popup that opened each one, whether that
  // popup was its own level's last item, and the column and row the next item takes.
  constexpr std::int32_t MaxDepth = 8;
  struct Level {
    std::int32_t parent;
    bool parentWasLast;
    std::int32_t column, row;
  } levels[MaxDepth] = {{-1, false, 0, 0}};
  std::int32_t depth = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const platform::MenuItem& item = items[i];
    Level& level = levels[depth];
    if ((item.flags & platform::MenuBreak) != 0 && level.row > 0) {
      level.column += 1;
      level.row = 0;
    }
    const bool popup = (item.flags & platform::MenuPopup) != 0;
    const bool separator = !popup && item.id == 0 && item.text != nullptr && item.text[0] == '\0';
    slots[i] = MenuSlot{level.parent, level.column, level.row, popup, separator};
    level.row += 1;
    bool last = (item.flags & platform::MenuEnd) != 0;
    if (popup && depth + 1 < MaxDepth) {
      depth += 1;
      levels[depth] = Level{static_cast<std::int32_t>(i), last, 0, 0};
      continue;
    }
    // An end mark closes this level; if the popup that opened it was the last of its own
    // level, that level closes too.
    while (last) {
      if (depth == 0) return i + 1;
      last = levels[depth].parentWasLast;
      depth -= 1;
    }
  }
  return count;
}

void MnemonicLabel(const char* text, char* label, std::size_t size) {
  if (size == 0) return;
  std::size_t out = 0;
  auto put = [&](char c) {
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

}  // namespace gtkhost
