// Where the desktop game finds its files: its pictures and sounds beside the program (the
// build tree) or where it is installed, the player's best score in the player's data folder.
// No launcher changes folder for it, so a file the player names means what it means in the
// player's shell.
#include "platform/posix/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gtk/host.h"

namespace gtkhost {

namespace {

bool HasFolder(const char* folder, const char* inside) {
  char path[posixhost::PathRoom];
  if (std::snprintf(path, sizeof path, "%s/%s", folder, inside) >= static_cast<int>(sizeof path)) {
    return false;
  }
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Mended: the game's files are found wherever it is started from (it showed a black board).
void FindGameFolder() {
  char program[posixhost::PathRoom];
  const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program);
  if (length <= 0) return;  // the working directory, as a last resort
  // A name that fills the room may be cut: no folder then, rather than a wrong one.
  if (static_cast<std::size_t>(length) >= sizeof program) {
    posixhost::SetGameFolder(nullptr);
    platform::ReportProblem(
        "snake: the program's folder has too long a name: its pictures and sounds cannot be "
        "opened");
    return;
  }
  program[length] = '\0';
  if (char* slash = std::strrchr(program, '/'); slash != nullptr) *slash = '\0';
  // The installed program lies in libexec/snake/, its files in share/snake/: the same path
  // from the program's folder wherever the prefix is.
  char installed[posixhost::PathRoom];
  const bool fits = std::snprintf(installed, sizeof installed, "%s/%s", program,
                                  SNAKE_INSTALLED_DATA) < static_cast<int>(sizeof installed);
  if (!fits) {
    installed[0] = '\0';
  } else if (char* real = ::realpath(installed, nullptr); real != nullptr) {
    std::snprintf(installed, sizeof installed, "%s", real);  // no longer than a path may be
    std::free(real);
  }
  if (HasFolder(program, "res")) {
    posixhost::SetGameFolder(program);
  } else if (fits && HasFolder(installed, "res")) {
    posixhost::SetGameFolder(installed);
  } else {
    char looked[2 * posixhost::PathRoom + 64];
    std::snprintf(looked, sizeof looked, "%s (beside the program) and %s (where it is installed)",
                  program, fits ? installed : "a folder with too long a name");
    posixhost::SetGameFolder(program, looked);
  }
}

void FindPlayerFolder() {
  char folder[posixhost::PathRoom];
  const char* problem = nullptr;
  if (!posixhost::FindPlayerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), folder,
                                   sizeof folder, problem)) {
    posixhost::SetPlayerFolder(nullptr, problem);
  } else if (!posixhost::MakeFolders(folder)) {
    static char said[posixhost::PathRoom + 256];
    std::snprintf(said, sizeof said, "cannot keep the player's files in %s: %s", folder,
                  std::strerror(errno));
    posixhost::SetPlayerFolder(nullptr, said);
    problem = said;
  } else {
    posixhost::SetPlayerFolder(folder);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && !posixhost::UsableHome(home)) {
    ::unsetenv("HOME");
  }
  // Mended: said once at start, with no folder made: the game plays on, its best score unkept.
  if (problem != nullptr) {
    char line[posixhost::PathRoom + 512];
    std::snprintf(line, sizeof line, "snake: %s", problem);
    platform::ReportProblem(line);
  }
}

}  // namespace

void FindFolders() {
  FindGameFolder();
  FindPlayerFolder();
  posixhost::ReportMissingGameFiles(true);
}

}  // namespace gtkhost
