#include "platform/gtk/host_logic.h"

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
    case 0xff51:
    case 0xff96:
      return platform::key::Left;  // Left, keypad Left
    case 0xff52:
    case 0xff97:
      return platform::key::Up;
    case 0xff53:
    case 0xff98:
      return platform::key::Right;
    case 0xff54:
    case 0xff99:
      return platform::key::Down;
    case 0xff1b:
      return platform::key::Escape;
    case 0xff0d:
    case 0xff8d:
      return 13;  // Return, keypad Enter
    case 0xff08:
      return 8;  // BackSpace
    case 0xff09:
      return 9;  // Tab
    case 0x0020:
      return 32;  // space
    default:
      break;
  }
  if (keySymbol >= 'a' && keySymbol <= 'z') return keySymbol - 'a' + 'A';
  if ((keySymbol >= 'A' && keySymbol <= 'Z') || (keySymbol >= '0' && keySymbol <= '9')) {
    return keySymbol;
  }
  if (keySymbol >= 0xffbe && keySymbol <= 0xffc9) return 112 + (keySymbol - 0xffbe);  // F1-F12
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
