// The check every file the game names passes before the host opens it or hands it to a
// system call that reads it (the score file, the pictures, the sounds, the music).
#pragma once

namespace win32host {

// Whether the game's file is a file on the disk: not missing, not a directory, not a named
// pipe or a device, any of which could hold the thread up at its first read.
bool IsDiskFile(const char* gameName);

}  // namespace win32host
