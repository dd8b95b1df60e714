// The main window's messages, the commands and the menu as data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace snake {

// Message numbers and key codes as the window system numbers them.
namespace message {
constexpr std::uint32_t Create = 1;
constexpr std::uint32_t Paint = 15;
constexpr std::uint32_t Close = 16;
constexpr std::uint32_t KeyDown = 256;
constexpr std::uint32_t InitDialog = 272;
constexpr std::uint32_t Command = 273;
constexpr std::uint32_t Timer = 275;
}  // namespace message

namespace key {
constexpr std::uintptr_t Escape = 27;
constexpr std::uintptr_t Left = 37;
constexpr std::uintptr_t Up = 38;
constexpr std::uintptr_t Right = 39;
constexpr std::uintptr_t Down = 40;
}  // namespace key

namespace command {
constexpr std::uint32_t NewGame = 101;
constexpr std::uint32_t Pause = 102;
constexpr std::uint32_t Exit = 103;
constexpr std::uint32_t Music = 201;
constexpr std::uint32_t SpeedSlow = 202;
constexpr std::uint32_t SpeedMedium = 203;
constexpr std::uint32_t SpeedFast = 204;
constexpr std::uint32_t OldApple = 205;
constexpr std::uint32_t Maze = 206;
}  // namespace command

constexpr std::uintptr_t GameTimerId = 200;
constexpr std::uint32_t SpeedPeriods[3] = {200, 135, 67};

// One item of the menu template, in template order: a popup is followed by its items.
struct MenuItem {
  std::uint16_t flags;  // MenuPopup, MenuBreak, MenuEnd
  std::uint16_t id;     // 0 for popups and separators
  const char* text;     // "&" marks the mnemonic; "" for a separator
};
constexpr std::uint16_t MenuPopup = 0x10;
constexpr std::uint16_t MenuBreak = 0x40;
constexpr std::uint16_t MenuEnd = 0x80;
constexpr std::uint16_t MainMenuId = 100;
constexpr std::uint16_t MenuLanguage = 0x040A;

extern const MenuItem MainMenuItems[];
extern const std::size_t MainMenuItemCount;

extern platform::Handle mainMenu;

std::intptr_t MainWindowProc(platform::Handle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);
void RunCommand(platform::Handle window, std::uint32_t id);

}  // namespace snake
