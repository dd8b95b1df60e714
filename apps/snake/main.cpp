// The game on the Linux desktop: GTK for the window, SDL2 and FluidSynth (loaded with the first
// sound and the first Music On) for the sound.
#include <cstdlib>

#include "apps/snake/options.h"
#include "frame/frame.h"
#include "platform/gtk/start.h"

int main(int argc, char** argv) {
  // The game draws nothing with OpenGL. Left on, GDK's first program on an X server probes GL
  // for its visuals, loading the GL drivers: tens of milliseconds and of mebibytes. A player's
  // own setting wins.
  setenv("GDK_GL", "disable", 0);
  gtkhost::StartHost(argc, argv);  // GTK takes out the options that are its own
  int code = 0;
  if (!snakeapp::StartFromOptions(argc, argv, code)) return code;
  snake::RunProgram();
}
