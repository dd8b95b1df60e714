// The game in a web page. The page hands the program its options as the desktop's command line
// (--record FILE or --replay FILE, FILE one of the page's own files), then it runs as everywhere.
#include "apps/snake/options.h"
#include "frame/frame.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  int code = 0;
  // A replay that cannot be read has been said where the page says the player's problems.
  if (snakeapp::GaveHelp(argc, argv, code) || !snakeapp::StartFromOptions(argc, argv, code)) {
    platform::EndProcess(static_cast<std::uint32_t>(code));
  }
  snake::RunProgram();
}
