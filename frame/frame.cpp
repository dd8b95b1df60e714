/*
 * Opens the main window after the start-up dialog and then loops until the process ends. Waiting
 * messages go first; with none waiting, the loop takes a turn, which may be a game tick or an idle
 * pass. An idle pass draws the clock, waits for the pace deadline and then counts itself towards
 * the measured rate. The deadline and the rate window carry over from pass to pass in `frame`, the
 * results in `gameState`.
 */
#include "frame/frame.h"

#include "draw/draw.h"
#include "game/game.h"
#include "records/records.h"
#include "session/session.h"
#include "window/dialog.h"
#include "window/window.h"

namespace snake {

namespace {
// The frame's state: the pacing's next deadline and the rate meter's window.
struct FrameState {
  // In performance-counter units, while the rate window below is in milliseconds.
  std::uint64_t paceDeadline = 0;
  std::uint32_t rateWindowStart = 0;
  std::uint32_t ratePassCount = 0;
};
FrameState frame;
}  // namespace

void ResetProgram() {
  ResetGameState();
  ResetDrawing();
  ResetRecords();
  ResetWindowState();
  ResetSession();
  frame = {};
}

WindowGeometry ComputeWindowGeometry(std::uint32_t screenWidth, std::uint32_t screenHeight,
                                     const platform::Rect& adjusted) {
  WindowGeometry geometry{};
  // The width ignores `adjusted`; only the height takes in what the adjustment added. On a screen
  // 1024 wide, x is (1024 - 518) >> 1 = 253.
  geometry.width = BackBufferWidth;
  geometry.height = static_cast<std::uint32_t>(adjusted.bottom - adjusted.top) - 3u;
  // Mended: on a screen smaller than the window the coordinate is 0, not an unsigned wrap.
  geometry.x = screenWidth >= geometry.width ? (screenWidth - geometry.width) >> 1 : 0;
  geometry.y = screenHeight >= geometry.height ? (screenHeight - geometry.height) >> 1 : 0;
  return geometry;
}

void RunProgram() {
  platform::RunDialog(StartupDialog, StartupDialogProc);
  MainWindowClass.cursor = platform::LoadArrowCursor();
  // Loaded before the window is created, which takes the menu as an argument.
  mainMenu = platform::LoadMenu(MainMenuId, MainMenuItems, MainMenuItemCount);
  MainWindowClass.style = 0;
  MainWindowClass.windowProc = MainWindowProc;
  MainWindowClass.classExtra = 0;
  MainWindowClass.windowExtra = 0;
  MainWindowClass.background = 0;  // every paint covers the client area
  MainWindowClass.menuName = nullptr;
  MainWindowClass.className = MainWindowClassName;
  platform::RegisterWindowClass(MainWindowClass);

  std::uint32_t screenWidth = 0, screenHeight = 0;
  platform::ScreenSize(screenWidth, screenHeight);
  platform::Rect rect{0, 0, BackBufferWidth, BackBufferHeight};
  platform::AdjustWindowRect(rect, MainWindowStyle, true, 0);
  const WindowGeometry geometry = ComputeWindowGeometry(screenWidth, screenHeight, rect);

  mainWindowHandle = platform::CreateMainWindow(
      0, MainWindowClassName, GameCaption, MainWindowStyle, static_cast<std::int32_t>(geometry.x),
      static_cast<std::int32_t>(geometry.y), static_cast<std::int32_t>(geometry.width),
      static_cast<std::int32_t>(geometry.height), mainMenu);
  platform::ShowMainWindow(mainWindowHandle);
  platform::UpdateMainWindow(mainWindowHandle);

  for (;;) {
    if (platform::MessageWaiting()) {
      std::uint32_t quitCode = 0;
      // The loop's only way out, as RunProgram must not return.
      if (!platform::TakeAndDispatchMessage(quitCode)) platform::EndProcess(quitCode);
    } else {
      switch (TakeLoopTurn(mainWindowHandle)) {
        case LoopTurn::Idle:
          IdlePass();
          break;
        case LoopTurn::Tick:
          // Called directly with a timer message's arguments, without passing through the queue.
          StepGame(mainWindowHandle, platform::message::Timer, GameTimerId, platform::TickCount());
          break;
        case LoopTurn::Taken:
          break;
      }
    }
  }
}

void IdlePass() {
  UpdateClock();
  PaceFrame(gameState.targetRate);
  MeasureRate();
}

void UpdateClock() {
  // Unsigned, so the difference stays right when the tick count wraps past 32 bits. 3725000 ms, or
  // 1:02:05, gives 2 minutes and 5 seconds.
  const std::uint32_t elapsed =
      TakeReading(Reading::Clock, platform::TickCount()) - gameState.startTick;
  // Quirk: before the first New Game it counts from the system's start, and hours never show.
  gameState.minutes = (elapsed % 3600000u) / 60000u;
  gameState.seconds = (elapsed % 60000u) / 1000u;
  DrawClock(gameState.minutes, gameState.seconds);
}

void PaceFrame(std::uint32_t rate) {
  // Rate 0 means no pacing, and must leave before the division.
  if (rate == 0) return;
  const std::uint64_t frequency = platform::PerformanceFrequency();
  const std::uint64_t period = frequency / rate;
  // Counted from the actual return: a late pass is not made up.
  frame.paceDeadline = platform::WaitForCounter(frame.paceDeadline, period, frequency) + period;
}

void MeasureRate() {
  const std::uint32_t now = TakeReading(Reading::Rate, platform::TickCount());
  // Taken before an empty count moves the window's start, so the first pass measures from 0.
  const std::int32_t elapsed = static_cast<std::int32_t>(now - frame.rateWindowStart);
  if (frame.ratePassCount == 0) frame.rateWindowStart = now;
  if (elapsed > 1000) {
    // Quirk: 1000 / elapsed with 8 fractional bits, truncated twice: 0 after a hold over 256 s.
    gameState.measuredRate =
        ((256000u / static_cast<std::uint32_t>(elapsed)) * frame.ratePassCount) >> 8;
    // The increment below makes this 2, so the count runs one ahead of the passes since this
    // reading.
    frame.ratePassCount = 1;
    frame.rateWindowStart = now;
  }
  frame.ratePassCount += 1;
}

}  // namespace snake
