// The game in a web page. The page hands the program its options as the desktop's command line
// (--record FILE or --replay FILE, FILE one of the page's own files), then it runs as everywhere.
// With --check FILE it only reads the session FILE through as its replay would, and ends: 0 when
// it replays, 2 when it cannot, with what stops it said as its line and the problem alone (the
// page names the file itself); the page runs that before it lets a game go.
#include <cstring>

#include "apps/snake/options.h"
#include "frame/frame.h"
#include "game/game.h"
#include "platform/platform.h"
#include "platform/web/web_host.h"
#include "session/session.h"
#include "window/window.h"

namespace {

// A game is under way: its window is up and its ticks run (not before the first New Game, nor
// paused, ended, or stopped by Maze). Asked by the host as it takes the page's being hidden, so it
// is the game's state in the game's own order, not the page's guess at the moment it is hidden.
bool GameRuns() { return snake::mainWindowHandle != 0 && snake::gameState.halted == 0; }

}  // namespace

int main(int argc, char** argv) {
  webhost::Reset();
  // A session the player saves while it is still being played gets its last line after what the
  // game last wrote down.
  webhost::EndUnclosedFilesWith(snake::SessionLastLine);
  // A hidden page sends Game > Pause's command while a game runs.
  webhost::PauseWhenHiddenIf(GameRuns);
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) snake::CheckSessionFile(argv[2]);
  int code = 0;
  // A replay that cannot be read has been said where the page says the player's problems.
  if (snakeapp::GaveHelp(argc, argv, code) || !snakeapp::StartFromOptions(argc, argv, code)) {
    platform::EndProcess(static_cast<std::uint32_t>(code));
  }
  snake::RunProgram();
}
