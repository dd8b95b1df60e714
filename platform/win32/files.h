// The game's files beside snake.exe, and the check every file the game names passes before
// the host opens it or hands it to a system call that reads it (the score file, the pictures,
// the sounds, the music).
#pragma once

#include <cstddef>

namespace win32host {

// The path of a file of the game's (a picture or sound, "sound\pop.wav") beside the program;
// false when it does not fit in size bytes.
bool GamePath(const char* gameName, char* path, std::size_t size);

// Whether the path names a file on the disk: not missing, not a directory, not a named pipe
// or a device, any of which could hold the thread up at its first read.
bool IsDiskFile(const char* path);

}  // namespace win32host
