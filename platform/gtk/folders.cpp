// Where the desktop game finds its files: its pictures and sounds beside the program (the
// build tree) or where it is installed, the player's best score in the player's data folder.
// No launcher changes folder for it, so a file the player names means what it means in the
// player's shell.
#include "platform/posix/folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gtk/host.h"

namespace gtkhost {

namespace {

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
  posixhost::FindGameFolder(SNAKE_INSTALLED_DATA);
  FindPlayerFolder();
  posixhost::ReportMissingGameFiles(true);
}

}  // namespace gtkhost
