// The main window: its class record and handle, its messages, the commands and their sequences
// (the music, the closing, the end-of-game box), the game timer's callback that applies what
// each tick did, and the menu as data.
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
constexpr std::uint32_t Music = 201;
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

// The window's state, put back to program start at once: the class record, the window and its
// menu, what the window is handling, and the music's open record.
struct WindowState {
  platform::WindowClass windowClass;
  platform::Handle window;
  platform::Handle menu;
  int inputDepth;  // input messages being handled, its own (Escape's close) included
  // The music's open record: its device is the only handle on the music, and 0 stands for
  // none. A failed open leaves the device the record held.
  struct MusicOpenRecord {
    std::uint32_t deviceId;
    const char* elementName;
  } music;
};
extern WindowState windowState;
// The game's names for three of them.
extern platform::WindowClass& MainWindowClass;
extern platform::Handle& mainWindowHandle;
extern platform::Handle& mainMenu;
extern const char* const MainWindowClassName;  // " Wemblor Win32"
constexpr std::uint32_t MainWindowStyle = 0x90CA0000u;

std::intptr_t MainWindowProc(platform::Handle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);
void RunCommand(platform::Handle window, std::uint32_t id);
// One tick of the game: the rules' move, then its sound, score, repaint and report. The game
// timer's callback; a replay's main loop runs its recorded ticks through it too.
void StepGame(platform::Handle window, std::uint32_t message, std::uintptr_t timerId,
              std::uint32_t systemTime);
// What New Game seeds the random source with: the low half of the high-resolution counter,
// or the tick count where the counter fails.
std::uint32_t ReadSeed();
void ResetWindowState();  // no window, no menu, no music, an empty class record: program start

// The sequences: the music switched on (its overlay for a second) and off, the closing (the
// thank-you for a second), and the end of a game: a new best recorded, then the message box
// with the main window as its owner; true when the player closed a replay's box early, which
// ends the replay.
void StartMusic(platform::Handle window, platform::Handle menu);
void StopMusic(platform::Handle menu);
void ShutDown();
std::uint32_t MusicDevice();  // the open record's device identifier, 0 for none
bool ReportGameOver(platform::Handle owner);

}  // namespace snake
