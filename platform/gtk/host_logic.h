// The pure pieces of the GTK host: no toolkit call, so they can be tested on their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace gtkhost {

// The window metrics the game's window geometry is computed with: a fixed frame of 3 pixels,
// a caption of 19 and a menu bar of 19, as the classic desktop measures them. With them the
// client area is 512 x 471.
constexpr std::int32_t FrameBorder = 3;
constexpr std::int32_t CaptionHeight = 19;
constexpr std::int32_t MenuBarHeight = 19;

// The game timer's next due time (microseconds) after it fell due at `due` and is dispatched
// at `now`. The next tick is one period after the due time, not after the dispatch, so a late
// dispatch does not push every later tick back. Ticks missed entirely (the thread was held
// for longer than a period) are not made up: they fold into the one being dispatched.
std::int64_t NextTimerDue(std::int64_t due, std::int64_t period, std::int64_t now);

// Dialog units to pixels for the dialog font, whose average character is BaseUnitX pixels wide
// and BaseUnitY pixels high: x * BaseUnitX / 4 and y * BaseUnitY / 8, rounded to the nearest.
constexpr std::int32_t BaseUnitX = 6;
constexpr std::int32_t BaseUnitY = 13;
std::int32_t DialogUnitsToPixelsX(std::int32_t units);
std::int32_t DialogUnitsToPixelsY(std::int32_t units);

// The virtual-key code the game knows a key by (arrows 37 to 40, Escape 27, letters as their
// capitals...), from an X key symbol; 0 for a key that has none.
std::uint32_t VirtualKeyFor(std::uint32_t keySymbol);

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

// "&New Game" to GTK's "_New Game": "&" marks the mnemonic, "&&" is a plain "&" and a plain
// "_" is doubled. Always terminates `label`, cutting the text if it is too long.
void MnemonicLabel(const char* text, char* label, std::size_t size);

}  // namespace gtkhost
