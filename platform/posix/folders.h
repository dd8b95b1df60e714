// Where the game's files lie on POSIX systems. The game names its files with a backslash
// ("res\snake.sna"); here they lie in the same folders with a slash ("res/snake.sna"), the
// game's own under its game folder and the player's under the player's folder. A folder left
// empty is the working directory (the virtual host's, a test's). A name the player gave is
// used as it stands.
#pragma once

#include <limits.h>

#include <cstddef>

#include "platform/platform.h"

namespace posixhost {

// Room for a path, a folder's or a file's: the longest the system opens, its end included.
constexpr std::size_t PathRoom = PATH_MAX;

// Writes the path for gameName into path; false when it does not fit in size bytes.
bool GamePath(const char* gameName, char* path, std::size_t size);

// The path of a file in its place: the game's folder or the player's, then the game's name.
bool PathFor(platform::FilePlace place, const char* name, char* path, std::size_t size);

// Where the game's pictures and sounds are found, and where the host looked for them (the
// folder itself when that is where it found them), for the line about a missing file. False
// when the folder is null or its name is too long for a path: the game's files then cannot be
// opened at all (rather than looked for in another folder), and the host says why.
bool SetGameFolder(const char* folder, const char* lookedIn = nullptr);
// Finds the game's pictures and sounds as the desktop game does: beside the program, else where
// it is installed (installedData, the data folder's path from the program's folder). True when
// a folder holding res/ was found; else the game's files are looked for beside the program, and
// GameFolderLookedIn says where they were looked for.
bool FindGameFolder(const char* installedData);
// Where the player's files are kept; null, with the reason, when there is no such folder: the
// player's files then cannot be opened, and the reason is what the player is told. False when
// the folder's name is too long for a path: the same, with that for the reason.
bool SetPlayerFolder(const char* folder, const char* problem = nullptr);
bool PlayerFolderUsable(const char*& problem);
bool PlayerFolderSet();  // not the working directory
// Says in one line when a game file cannot be found, once a file: the host's choice.
void ReportMissingGameFiles(bool on);
const char* GameFolderLookedIn();

// The player's folder as desktops find it: XDG_DATA_HOME/snake where that is an absolute path
// below a top-level folder that exists (a relative one is ignored), else HOME/.local/share/snake
// where HOME is such a folder and exists. Nothing is ever made at the root. False, with a line
// for the player in `problem`, when neither is usable.
bool FindPlayerFolder(const char* xdgDataHome, const char* home, char* folder, std::size_t size,
                      const char*& problem);
// Whether HOME names a folder of the player's own: absolute, below the root, there.
bool UsableHome(const char* home);
// Makes the folder and those above it that are missing; false, with errno set, on failure.
bool MakeFolders(const char* folder);

}  // namespace posixhost
