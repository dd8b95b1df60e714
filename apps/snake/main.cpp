// The game on the Linux desktop: GTK for the window, SDL2_mixer for the sound.
#include "apps/snake/options.h"
#include "frame/frame.h"
#include "platform/gtk/start.h"

int main(int argc, char** argv) {
  gtkhost::StartHost(argc, argv);  // GTK takes out the options that are its own
  int code = 0;
  if (!snakeapp::StartFromOptions(argc, argv, code)) return code;
  snake::RunProgram();
}
