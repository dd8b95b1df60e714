#include "window/window.h"

#include "draw/draw.h"
#include "game/game.h"
#include "session/session.h"

namespace snake {

namespace key = platform::key;
namespace message = platform::message;

WindowState windowState;
platform::WindowClass& MainWindowClass = windowState.windowClass;
platform::Handle& mainWindowHandle = windowState.window;
platform::Handle& mainMenu = windowState.menu;
const char* const MainWindowClassName = " Wemblor Win32";

void ResetWindowState() { windowState = {}; }

std::uint32_t ReadSeed() {
  std::uint64_t count = 0;
  if (platform::ReadPerformanceCounter(count)) return static_cast<std::uint32_t>(count);
  return platform::TickCount();
}

namespace {

// A new board, which the window shows at the next paint.
void ResetBoardAndShow(platform::Handle window) {
  ResetBoard();
  platform::InvalidateWindow(window);
}

// A strip with a score of 0, the best score and no playing time yet.
void DrawZeroStrip() {
  DrawStripBackground();
  gameState.score = 0;
  DrawScoreField(gameState.score, ScoreFieldX);
  DrawField(gameState.bestScore, BestFieldX);
  DrawField(0, MinutesOneDigitX);
  DrawField(0, SecondsOneDigitX);
}

void OnCreate(platform::Handle window) {
  gameState.speedLevel = Slow;
  CreateDrawingObjects();
  platform::BeginTimerResolution(1);
  gameState.targetRate = 75;
  ResetBoardAndShow(window);
  platform::SetTimer(window, GameTimerId, SpeedPeriods[Slow], StepGame);
  platform::CheckMenuItem(mainMenu, command::SpeedSlow, true);
  gameState.bestScore = ReadBestScore(gameState.bestScore);
  DrawZeroStrip();
}

void OnPaint(platform::Handle window) {
  PaintBoard();
  DrawRateField(gameState.measuredRate);
  CopyBackBufferToWindow();
  platform::PaintWindowPicture(window, ViewOf(WindowPicture()));
}

void OnClose(platform::Handle window) {
  platform::KillTimer(window, GameTimerId);
  DestroyTileList();
  ShutDown();
  platform::PostQuit(0);
}

void OnKey(platform::Handle window, std::uintptr_t code) {
  // Quirk: no reversal check: the arrow back is taken and a longer snake bites itself, as ever.
  // Quirk: no queue of turns: an arrow replaces the direction, the last before a tick counts.
  switch (code) {
    case key::Right:
      gameState.dirX = 1;
      gameState.dirY = 0;
      break;
    case key::Left:
      gameState.dirX = -1;
      gameState.dirY = 0;
      break;
    case key::Down:
      gameState.dirX = 0;
      gameState.dirY = 1;
      break;
    case key::Up:
      gameState.dirX = 0;
      gameState.dirY = -1;
      break;
    case key::Escape:
      // Quirk: Escape quits at once, with no question, even in a game: it always has.
      MainWindowProc(window, message::Close, 0, 0);
      break;
    default:
      break;
  }
}

void NewGame(platform::Handle window) {
  SeedRandom(TakeReading(Reading::Seed, ReadSeed()));
  ResetBoardAndShow(window);
  platform::CheckMenuItem(mainMenu, command::Pause, false);
  gameState.halted = 0;
  gameState.paused = 0;
  DrawStripBackground();
  DrawField(gameState.bestScore, BestFieldX);
  CopyPiece(BackBuffer(), RateFieldX, PatchRow, WideBlankPatch);
  gameState.startTick = TakeReading(Reading::Start, platform::TickCount());
}

void TogglePause(platform::Handle window) {
  if (gameState.paused == 0) {
    platform::CheckMenuItem(mainMenu, command::Pause, true);
    ShowOverlay(window, Overlay::Pause);
    gameState.halted = 1;
    gameState.paused = 1;
  } else {
    gameState.paused = 0;
    platform::CheckMenuItem(mainMenu, command::Pause, false);
    gameState.halted = 0;
  }
}

void SetSpeed(platform::Handle window, std::uint32_t level) {
  gameState.speedLevel = level;
  for (std::uint32_t i = 0; i < 3; ++i) {
    platform::CheckMenuItem(mainMenu, command::SpeedSlow + i, i == level);
  }
  platform::KillTimer(window, GameTimerId);
  platform::SetTimer(window, GameTimerId, SpeedPeriods[level], StepGame);
}

// Quirk: stops a game but not the pause toggle (the next Pause pauses); the score field shows 0.
void ToggleMaze(platform::Handle window) {
  gameState.mazeOn = ~gameState.mazeOn;
  DrawZeroStrip();
  platform::CheckMenuItem(mainMenu, command::Maze, gameState.mazeOn != 0);
  ResetBoardAndShow(window);
  BuildMaze();
  platform::InvalidateWindow(window);
  gameState.measuredRate = 0;
  DrawRateField(gameState.measuredRate);
}

}  // namespace

void StepGame(platform::Handle window, std::uint32_t, std::uintptr_t, std::uint32_t systemTime) {
  if (!TakesTick()) return;  // a replay's ticks come from its file, not from the timer
  const TickOutcome tick = MoveSnake();
  TickRan(tick.ran, systemTime);
  if (!tick.ran) return;
  if (tick.ateApple) platform::PlayWave(PopSound);
  // Quirk: the tick draws the score one pixel right of the others: the strip always looked so.
  if (tick.moved) DrawScoreField(gameState.score, TickScoreFieldX);
  platform::InvalidateWindow(window);
  if (tick.ended) {
    platform::PlayWave(EndSound);
    // Mended: Escape or the close box on a replay's message box ends the replay, as elsewhere.
    if (ReportGameOver(mainWindowHandle)) MainWindowProc(window, message::Close, 0, 0);
  }
}

void RunCommand(platform::Handle window, std::uint32_t id) {
  switch (id) {
    case command::NewGame:
      NewGame(window);
      break;
    case command::Pause:
      TogglePause(window);
      break;
    case command::Exit:
      MainWindowProc(window, message::Close, 0, 0);
      break;
    case command::Music:
      gameState.musicOn = ~gameState.musicOn;
      if (gameState.musicOn != 0) {
        StartMusic(window, mainMenu);
      } else {
        StopMusic(mainMenu);
      }
      break;
    case command::SpeedSlow:
      SetSpeed(window, Slow);
      break;
    case command::SpeedMedium:
      SetSpeed(window, Medium);
      break;
    case command::SpeedFast:
      SetSpeed(window, Fast);
      break;
    case command::OldApple:
      gameState.oldAppleOn = ~gameState.oldAppleOn;
      platform::CheckMenuItem(mainMenu, command::OldApple, gameState.oldAppleOn != 0);
      break;
    case command::Maze:
      ToggleMaze(window);
      break;
    default:
      // Quirk: the About item sends identifier 0, which does nothing, as it always did.
      break;
  }
}

namespace {

// Input the window handles while it handles input of its own making (Escape and Exit close the
// window through it) is not input from its host.
struct InputScope {
  InputScope() { ++windowState.inputDepth; }
  ~InputScope() { --windowState.inputDepth; }
};

}  // namespace

std::intptr_t MainWindowProc(platform::Handle window, std::uint32_t msg, std::uintptr_t wParam,
                             std::intptr_t lParam) {
  if ((msg == message::KeyDown || msg == message::Command || msg == message::Close) &&
      windowState.inputDepth == 0 && !TakesInput(msg, wParam)) {
    return 0;
  }
  const InputScope scope;
  switch (msg) {
    case message::Create:
      OnCreate(window);
      return 0;
    case message::Paint:
      OnPaint(window);
      return 0;
    case message::Close:
      OnClose(window);
      return 0;
    case message::KeyDown:
      OnKey(window, wParam);
      return 0;
    case message::Command:
      RunCommand(window, static_cast<std::uint32_t>(wParam & 0xFFFF));
      return 0;
    default:
      return platform::DefaultWindowProc(window, msg, wParam, lParam);
  }
}

}  // namespace snake
