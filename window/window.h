// The main window: its class record and handle, its messages, the commands, the game timer's
// callback that applies what each tick did, and the menu as data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "records/records.h"

namespace snake {

namespace command {
constexpr std::uint32_t NewGame = 101;
constexpr std::uint32_t Pause = 102;
constexpr std::uint32_t Exit = 103;
constexpr std::uint32_t Music = MusicCommand;
constexpr std::uint32_t SpeedSlow = 202;
constexpr std::uint32_t SpeedMedium = 203;
constexpr std::uint32_t SpeedFast = 204;
constexpr std::uint32_t OldApple = 205;
constexpr std::uint32_t Maze = 206;
}  // namespace command

constexpr std::uintptr_t GameTimerId = 200;
constexpr std::uint32_t SpeedPeriods[3] = {200, 135, 67};

constexpr std::uint16_t MainMenuId = 100;
constexpr std::uint16_t MenuLanguage = 0x040A;
extern const platform::MenuItem MainMenuItems[];
extern const std::size_t MainMenuItemCount;

extern platform::WindowClass MainWindowClass;
extern platform::Handle mainWindowHandle;
extern platform::Handle mainMenu;
extern const char* const MainWindowClassName;  // " Wemblor Win32"
constexpr std::uint32_t MainWindowStyle = 0x90CA0000u;

std::intptr_t MainWindowProc(platform::Handle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);
void RunCommand(platform::Handle window, std::uint32_t id);
// The game timer's callback: one tick, then its sound, score, repaint and report.
void StepGame(platform::Handle window, std::uint32_t message, std::uintptr_t timerId,
              std::uint32_t systemTime);
// One tick and what follows from it; a replay runs its recorded ticks through it.
void PlayTick(platform::Handle window, std::uint32_t systemTime);
// What New Game seeds the random source with: the low half of the high-resolution counter,
// or the tick count where the counter fails.
std::uint32_t ReadSeed();
void ResetWindowState();  // no window, no menu, an empty class record: program start

}  // namespace snake
