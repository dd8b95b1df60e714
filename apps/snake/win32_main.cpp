// The Windows program: the game's own start-up, window and main loop.
#include <windows.h>

#include "frame/frame.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { snake::RunProgram(); }
