// The Windows program: the game's own start-up, window and main loop.
#include <windows.h>

#include <cstdlib>

#include "apps/snake/options.h"
#include "frame/frame.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int code = 0;
  if (snakeapp::GaveHelp(__argc, __argv, code) ||
      !snakeapp::StartFromOptions(__argc, __argv, code)) {
    return code;
  }
  snake::RunProgram();
}
