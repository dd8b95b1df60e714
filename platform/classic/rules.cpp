#include "platform/classic/rules.h"

#include <cstring>

namespace classic {

// Quirk: ticks missed while the thread was held fold into one on the grid; none is made up.
std::int64_t NextTimerDue(std::int64_t due, std::int64_t period, std::int64_t now) {
  if (period <= 0) period = 1;
  if (now < due) now = due;
  return due + period * ((now - due) / period + 1);
}

void AdjustWindowRect(platform::Rect& rect, bool hasMenu) {
  rect.left -= FrameBorder;
  rect.right += FrameBorder;
  rect.top -= FrameBorder + CaptionHeight + (hasMenu ? MenuBarHeight : 0);
  rect.bottom += FrameBorder;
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

ControlKind KindOfControl(const char* className, std::uint32_t style) {
  if (className != nullptr && std::strcmp(className, "BUTTON") == 0) {
    return (style & 0xF) == platform::style::GroupBox ? ControlKind::GroupBox
                                                      : ControlKind::PushButton;
  }
  switch (style & 0x1F) {
    case platform::style::StaticBitmap:
      return ControlKind::Picture;
    case platform::style::StaticIcon:
      return ControlKind::Icon;
    default:
      return ControlKind::Text;
  }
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

}  // namespace classic
