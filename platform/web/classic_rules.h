// The classic desktop's rules that every host keeps the same way: the game timer's grid and
// its shortest period, the window metrics, dialog units, the dialog commands, what the style
// bits and the message box's type mean, the menu template's layout and the icon a control
// shows. Pure functions, no browser call. The menu layout, the mnemonic labels, the icon
// choice, the timer's grid and the dialog units are the GTK host's pure pieces, linked in
// rather than written again; the rest stands here once for the web host.
#pragma once

#include <cstdint>

#include "platform/gtk/host_logic.h"
#include "platform/platform.h"

namespace webhost::classic {

using gtkhost::ChooseIconEntry;
using gtkhost::DialogUnitsToPixelsX;
using gtkhost::DialogUnitsToPixelsY;
using gtkhost::IconEntry;
using gtkhost::LayOutMenu;
using gtkhost::MenuSlot;
using gtkhost::MnemonicLabel;
using gtkhost::NextTimerDue;

// A timer never runs faster than this, in milliseconds.
constexpr std::uint32_t MinimumTimerPeriod = 10;
constexpr std::uint32_t EffectiveTimerPeriod(std::uint32_t period) {
  return period < MinimumTimerPeriod ? MinimumTimerPeriod : period;
}

// The window metrics: a frame of 3 pixels, a caption and a menu bar of 19 each. With them the
// game's 518 x 515 window has a client area of 512 x 471.
constexpr std::int32_t FrameBorder = gtkhost::FrameBorder;
constexpr std::int32_t CaptionHeight = gtkhost::CaptionHeight;
constexpr std::int32_t MenuBarHeight = gtkhost::MenuBarHeight;
constexpr std::int32_t ClientWidth(std::int32_t outerWidth) { return outerWidth - 2 * FrameBorder; }
constexpr std::int32_t ClientHeight(std::int32_t outerHeight, bool hasMenu) {
  return outerHeight - 2 * FrameBorder - CaptionHeight - (hasMenu ? MenuBarHeight : 0);
}

// What Enter and Escape send to a dialog whose push button is not the default one.
constexpr std::uintptr_t OkCommand = 1;
constexpr std::uintptr_t CancelCommand = 2;

// The kinds of control the game's templates and its run-time controls use.
enum class ControlKind : std::uint8_t { PushButton, GroupBox, Text, Picture, Icon };
// A "BUTTON" is a push button or a group box by its low style bits; a "STATIC" is text, a
// picture or an icon by its low five.
constexpr ControlKind KindOfControl(bool button, std::uint32_t style) {
  if (button) {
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
constexpr bool HasSunkenEdge(std::uint32_t exStyle) {
  return (exStyle & platform::style::ExStaticEdge) != 0;
}
// Whether a window of that style has a close box: its system menu.
constexpr bool HasCloseBox(std::uint32_t style) { return (style & platform::style::SysMenu) != 0; }

// The message box's icon, from the icon bits of its type.
enum class BoxIcon : std::uint8_t { None, Error, Question, Warning, Information };
constexpr BoxIcon IconOfMessageBox(std::uint32_t type) {
  switch (type & 0xF0) {
    case 0x10:
      return BoxIcon::Error;
    case 0x20:
      return BoxIcon::Question;
    case 0x30:
      return BoxIcon::Warning;
    case 0x40:
      return BoxIcon::Information;
    default:
      return BoxIcon::None;
  }
}

}  // namespace webhost::classic
