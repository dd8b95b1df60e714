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
  int code = 0;
  // Mended: help comes before GTK, since it needs no display; help not written ends with 1.
  if (snakeapp::GaveHelp(argc, argv, code)) return code;
  gtkhost::StartHost(argc, argv);  // GTK takes out the options that are its own
  if (!snakeapp::StartFromOptions(argc, argv, code)) return code;
  // A recording cut short by a signal or a lost display keeps what was played.
  if (snake::CurrentSessionMode() == snake::SessionMode::Record)
    gtkhost::SaveWhenEnded(snake::SaveRecording);
  snake::RunProgram();
}
