/*
 * Turns the names the game uses into POSIX paths and works out which folders those paths start
 * from. The finders search: FindGameFolder stores its result through SetGameFolder, while
 * FindPlayerFolder just fills the caller's buffer, so that result takes effect once it is handed
 * to SetPlayerFolder. PathFor then reads the stored folders for each name. The folders, their
 * usable flags and the texts about them are file-wide buffers without a lock, and each setter
 * replaces what was there.
 */
#include "platform/posix/folders.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace posixhost {

namespace {

char gameFolder[PathRoom];
// Tells the two meanings of an empty gameFolder apart: true with an empty folder is the working
// directory, false is a folder that was refused.
bool gameUsable = true;
char lookedIn[2 * PathRoom + 64];  // two folders and the words between them
char playerFolder[PathRoom];
bool playerUsable = true;
char playerProblem[PathRoom + 128];

// Only the name goes through GamePath, so a backslash in the folder stays. With folder "/a" and
// size 8, the name starts at index 3 and has 5 bytes left, its end included.
bool Join(const char* folder, const char* name, char* path, std::size_t size) {
  const std::size_t length = std::strlen(folder);
  if (length == 0) return GamePath(name, path, size);
  if (length + 1 >= size) return false;
  std::memcpy(path, folder, length);
  path[length] = '/';
  return GamePath(name, path + length + 1, size - length - 1);
}

// Cuts text that is too long without saying so, so a folder that will be opened goes through
// KeepFolder, which measures it first.
void Keep(char* into, std::size_t size, const char* folder) {
  std::snprintf(into, size, "%s", folder != nullptr ? folder : "");
}

// Keeps a folder whole or not at all: a cut name would be another folder.
bool KeepFolder(char* into, const char* folder) {
  if (folder == nullptr || std::strlen(folder) >= PathRoom) {
    into[0] = '\0';
    return false;
  }
  Keep(into, PathRoom, folder);
  return true;
}

// An absolute path whose top-level folder exists: a folder may be made below it, never at the
// root itself (a HOME of "/" would give "/.local").
bool BelowTheRoot(const char* path) {
  if (path == nullptr || path[0] != '/') return false;
  const char* top = path + 1;
  // "/home/ann" gives "home", length 4; "/" and "//x" give 0 and are refused. Folders further down
  // are not looked at, so they may still be missing.
  const std::size_t length = std::strcspn(top, "/");
  if (length == 0) return false;
  char folder[PathRoom];
  if (length + 2 > sizeof folder) return false;
  folder[0] = '/';
  std::memcpy(folder + 1, top, length);
  folder[length + 1] = '\0';
  struct stat info {};
  return ::stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFolder(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool HasFolder(const char* folder, const char* inside) {
  char path[PathRoom];
  // snprintf returns the length it wanted to write, so a result of the buffer's size or more means
  // a cut path, which could name another folder.
  if (std::snprintf(path, sizeof path, "%s/%s", folder, inside) >= static_cast<int>(sizeof path)) {
    return false;
  }
  return IsFolder(path);
}

}  // namespace

// Mended: the game's files are found wherever it is started from (it showed a black board).
bool FindGameFolder(const char* installedData) {
  char program[PathRoom];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program);
  // Nothing is stored on this way out: the game folder stays as it was, empty at start, which
  // already means the working directory.
  if (length <= 0) return IsFolder("res");  // the working directory, as a last resort
  // A name that fills the room may be cut: no folder then, rather than a wrong one.
  if (static_cast<std::size_t>(length) >= sizeof program) {
    SetGameFolder(nullptr);
    platform::ReportProblem(
        "snake: the program's folder has too long a name: its pictures and sounds cannot be "
        "opened");
    return false;
  }
  // readlink writes no end of its own; the check above leaves room for this one.
  program[length] = '\0';
  if (char* slash = std::strrchr(program, '/'); slash != nullptr) *slash = '\0';
  // The installed program lies in libexec/snake/, its files in share/snake/: the same path
  // from the program's folder wherever the prefix is.
  char installed[PathRoom];
  const bool fits = std::snprintf(installed, sizeof installed, "%s/%s", program, installedData) <
                    static_cast<int>(sizeof installed);
  if (!fits) {
    installed[0] = '\0';
  } else if (char* real = ::realpath(installed, nullptr); real != nullptr) {
    std::snprintf(installed, sizeof installed, "%s", real);  // no longer than a path may be
    std::free(real);
  }
  if (HasFolder(program, "res")) return SetGameFolder(program);
  // Without the test of fits, an emptied installed would make HasFolder look at "/res".
  if (fits && HasFolder(installed, "res")) return SetGameFolder(installed);
  char looked[2 * PathRoom + 64];
  std::snprintf(looked, sizeof looked, "%s (beside the program) and %s (where it is installed)",
                program, fits ? installed : "a folder with too long a name");
  // The program's folder is kept although res/ was not found there, so later paths still point
  // beside the program; false goes back to the caller all the same.
  SetGameFolder(program, looked);
  return false;
}

bool GamePath(const char* gameName, char* path, std::size_t size) {
  std::size_t i = 0;
  for (; gameName[i] != '\0'; ++i) {
    // Keeps one byte for the end: size 4 takes "abc" and refuses "abcd". After a refusal path
    // holds an unfinished copy with no end.
    if (i + 1 >= size) return false;
    path[i] = gameName[i] == '\\' ? '/' : gameName[i];
  }
  // Reached with size 0 only for an empty name, where the loop's own check never ran.
  if (size == 0) return false;
  path[i] = '\0';
  return true;
}

bool PathFor(platform::FilePlace place, const char* name, char* path, std::size_t size) {
  switch (place) {
    case platform::FilePlace::Game:
      return gameUsable && Join(gameFolder, name, path, size);
    case platform::FilePlace::Player:
      return Join(playerFolder, name, path, size);
    case platform::FilePlace::Named:
      break;
  }
  // A Named file is copied with its end and keeps its backslashes, which are legal in a POSIX file
  // name.
  const std::size_t length = std::strlen(name);
  if (length >= size) return false;
  std::memcpy(path, name, length + 1);
  return true;
}

bool SetGameFolder(const char* folder, const char* looked) {
  gameUsable = KeepFolder(gameFolder, folder);
  Keep(lookedIn, sizeof lookedIn, looked != nullptr ? looked : folder);
  return gameUsable;
}

const char* GameFolderLookedIn() {
  return lookedIn[0] != '\0' ? lookedIn : "the working directory";
}

bool SetPlayerFolder(const char* folder, const char* problem) {
  playerUsable = KeepFolder(playerFolder, folder);
  if (folder != nullptr && !playerUsable) problem = "the player's folder has too long a name";
  Keep(playerProblem, sizeof playerProblem, problem);
  // A null folder counts as a successful call, though playerUsable is then false and the caller's
  // problem is kept as the reason.
  return folder == nullptr || playerUsable;
}

bool PlayerFolderSet() { return playerFolder[0] != '\0'; }

bool PlayerFolderUsable(const char*& problem) {
  // Points into the stored buffer, so the text changes with the next SetPlayerFolder; with no
  // reason it is empty, not null.
  problem = playerProblem;
  return playerUsable;
}

// BelowTheRoot goes first because it turns away null, which IsFolder does not check for.
bool UsableHome(const char* home) { return BelowTheRoot(home) && IsFolder(home); }

bool FindPlayerFolder(const char* xdgDataHome, const char* home, char* folder, std::size_t size,
                      const char*& problem) {
  // Static because problem still points here after the return; the next call that fails over HOME
  // overwrites it.
  static char said[PathRoom + 256];
  constexpr const char* What =
      "set HOME, or XDG_DATA_HOME, to a folder where the game may keep "
      "the player's files";
  int written = 0;
  // An XDG_DATA_HOME that fails this test is passed over without a message, and HOME decides. The
  // folder itself need not exist yet, unlike HOME.
  if (xdgDataHome != nullptr && xdgDataHome[0] != '\0' && BelowTheRoot(xdgDataHome)) {
    written = std::snprintf(folder, size, "%s/snake", xdgDataHome);
  } else if (home == nullptr || home[0] == '\0') {
    std::snprintf(said, sizeof said, "HOME is not set: %s", What);
    problem = said;
    return false;
  } else if (!UsableHome(home)) {
    std::snprintf(said, sizeof said, "HOME (%s) is not a folder of the player's own: %s", home,
                  What);
    problem = said;
    return false;
  } else {
    written = std::snprintf(folder, size, "%s/.local/share/snake", home);
  }
  if (written < 0 || static_cast<std::size_t>(written) >= size) {
    problem = "the player's folder has too long a name";
    return false;
  }
  problem = nullptr;
  return true;
}

bool MakeFolders(const char* folder) {
  char path[PathRoom];
  const std::size_t length = std::strlen(folder);
  if (length == 0 || length >= sizeof path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(path, folder, length + 1);
  // Cuts the path at each slash in turn: "/home/ann/x" makes "/home", "/home/ann", then the whole.
  // Starting after the first character keeps a leading slash from leaving an empty path.
  for (char* at = path + 1;; ++at) {
    const bool end = *at == '\0';
    if (*at == '/' || end) {
      *at = '\0';
      if (::mkdir(path, 0755) != 0 && errno != EEXIST) return false;
      // EEXIST is also what mkdir gives when a plain file has the name, so the folder is checked
      // for itself.
      if (!IsFolder(path)) {
        errno = ENOTDIR;
        return false;
      }
      if (end) return true;
      *at = '/';
    }
  }
}

}  // namespace posixhost
