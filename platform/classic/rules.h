// The classic desktop's rules that every host keeps the same way, written once: the game
// timer's grid and its shortest period, the window metrics, dialog units, the commands a dialog
// gets for Enter and Escape, what the style bits of the game's controls and windows mean, and
// how the menu template lays out. Pure: no platform call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace classic {

// ---- the game timer --------------------------------------------------------------------------

// A timer never runs faster than this, in milliseconds.
constexpr std::uint32_t MinimumTimerPeriod = 10;
constexpr std::uint32_t EffectiveTimerPeriod(std::uint32_t period) {
  return period < MinimumTimerPeriod ? MinimumTimerPeriod : period;
}
// The timer's next due time after it fell due at `due` and is dispatched at `now` (any one
// unit, microseconds in the hosts). The next tick is one period after the due time, not after
// the dispatch, so a late dispatch does not push every later tick back; ticks missed entirely
// (the thread was held for longer than a period) are not made up: they fold into this one.
std::int64_t NextTimerDue(std::int64_t due, std::int64_t period, std::int64_t now);

// ---- the window ------------------------------------------------------------------------------

// The window metrics the game's window geometry is computed with: a fixed frame of 3 pixels, a
// caption of 19 and a menu bar of 19. With them the game's 518 x 515 window has a client area
// of 512 x 471.
constexpr std::int32_t FrameBorder = 3;
constexpr std::int32_t CaptionHeight = 19;
constexpr std::int32_t MenuBarHeight = 19;
// Grows a client rectangle to the outer rectangle of a framed window with a caption.
void AdjustWindowRect(platform::Rect& rect, bool hasMenu);
constexpr std::int32_t ClientWidth(std::int32_t outerWidth) { return outerWidth - 2 * FrameBorder; }
constexpr std::int32_t ClientHeight(std::int32_t outerHeight, bool hasMenu) {
  return outerHeight - 2 * FrameBorder - CaptionHeight - (hasMenu ? MenuBarHeight : 0);
}
// Whether a window of that style has a close box: its system menu.
constexpr bool HasCloseBox(std::uint32_t style) { return (style & platform::style::SysMenu) != 0; }

// ---- dialogs ---------------------------------------------------------------------------------

// Dialog units to pixels for the dialog font, whose average character is BaseUnitX pixels wide
// and BaseUnitY pixels high: x * BaseUnitX / 4 and y * BaseUnitY / 8, rounded to the nearest.
constexpr std::int32_t BaseUnitX = 6;
constexpr std::int32_t BaseUnitY = 13;
std::int32_t DialogUnitsToPixelsX(std::int32_t units);
std::int32_t DialogUnitsToPixelsY(std::int32_t units);

// What Enter and Escape send to a dialog whose push button is not the default one.
constexpr std::uintptr_t OkCommand = 1;
constexpr std::uintptr_t CancelCommand = 2;

// The kinds of control the game's templates and its run-time controls use: a "BUTTON" is a
// push button or a group box by its low style bits, a "STATIC" text, a picture or an icon by
// its low five.
enum class ControlKind : std::uint8_t { PushButton, GroupBox, Text, Picture, Icon };
ControlKind KindOfControl(const char* className, std::uint32_t style);
constexpr bool HasSunkenEdge(std::uint32_t exStyle) {
  return (exStyle & platform::style::ExStaticEdge) != 0;
}

// ---- the menu --------------------------------------------------------------------------------

// Where an item of the game's menu template goes: its popup (the slot index of the item that
// opens it, -1 on the menu bar) and its column and row in that popup. An item with the break
// flag starts a new column.
struct MenuSlot {
  std::int32_t parent;
  std::int32_t column;
  std::int32_t row;
  bool popup;
  bool separator;
};
// Fills one slot per template item, in template order; returns how many items make up the
// menu (the template's end marks decide; never more than `count`).
std::size_t LayOutMenu(const platform::MenuItem* items, std::size_t count, MenuSlot* slots);

}  // namespace classic
