// The game on the Linux desktop: GTK for the window, SDL2_mixer for the sound.
#include "frame/frame.h"
#include "platform/gtk/start.h"

int main(int argc, char** argv) {
  gtkhost::StartHost(argc, argv);
  snake::RunProgram();
}
