// Files on POSIX systems: the game's own and the player's under their folders (folders.h),
// those the player names as they stand.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/folders.h"

namespace posixhost {

namespace {
bool reportMissing = false;

// The game's files already said to be missing: each is said once, however often it is asked for.
constexpr std::size_t MaxMissing = 16;
char missing[MaxMissing][64];
std::size_t missingCount = 0;

void TellMissing(const char* gameName) {
  for (std::size_t i = 0; i < missingCount; ++i) {
    if (std::strcmp(missing[i], gameName) == 0) return;
  }
  if (missingCount < MaxMissing) {
    std::snprintf(missing[missingCount++], sizeof missing[0], "%s", gameName);
  }
  char name[256];
  if (!GamePath(gameName, name, sizeof name)) return;
  char line[3 * PathRoom];  // the name, and the folders looked in
  std::snprintf(line, sizeof line, "snake: cannot find the game's file %s: looked in %s", name,
                GameFolderLookedIn());
  platform::ReportProblem(line);
}
}  // namespace

void ReportMissingGameFiles(bool on) {
  reportMissing = on;
  missingCount = 0;
}

}  // namespace posixhost

namespace platform {

namespace {
const char* lastError = "no error";
char pathText[posixhost::PathRoom];

int Descriptor(Handle file) { return static_cast<int>(file) - 1; }

// A file just made lasts only once its folder's entry for it is on the disk too.
void FlushFolderOf(char* path) {
  char* slash = std::strrchr(path, '/');
  const char* folder = ".";
  if (slash != nullptr) {
    *slash = '\0';
    folder = slash == path ? "/" : path;
  }
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  if (slash != nullptr) *slash = '/';
}

// The player's folder, and the folder a player's file lies in (res/), are made when a file is
// made there: the folder is the game's to keep.
bool MakeFolderOf(char* path) {
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr || slash == path) return true;
  *slash = '\0';
  const bool made = posixhost::MakeFolders(path);
  *slash = '/';
  return made;
}

// Why a file that is there and is not there at once cannot be opened: a link to nothing, or one
// that someone keeps making and removing.
const char* NeitherThereNorMissing(const char* path) {
  struct stat info {};
  return ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode)
             ? "a symbolic link to a file that does not exist"
             : "the file keeps vanishing as it is opened";
}

// Opens the file, making it when it is missing and the access allows; tells whether it was made.
// -1 with errno set, or with `problem` set where errno cannot say it.
int OpenOrMake(char* path, FileAccess access, bool makeFolder, bool& made, const char*& problem) {
  // Non-blocking, so a named pipe in the file's place cannot hold the game up.
  const int flags = (access == FileAccess::ReadWriteOpenAlways ? O_RDWR
                     : access == FileAccess::CreateAlways      ? O_WRONLY | O_TRUNC
                                                               : O_RDONLY) |
                    O_CLOEXEC | O_NONBLOCK;
  made = false;
  // Made by someone else in between: open theirs, a few times over. A link to nothing is
  // missing to open and there to make, whatever the number of tries.
  constexpr int Tries = 4;
  for (int tries = 0; tries < Tries; ++tries) {
    const int fd = ::open(path, flags);
    if (fd >= 0 || errno != ENOENT || access == FileAccess::ReadExisting) return fd;
    int created = ::open(path, flags | O_CREAT | O_EXCL, 0644);
    if (created < 0 && errno == ENOENT && makeFolder) {
      if (!MakeFolderOf(path)) return -1;
      created = ::open(path, flags | O_CREAT | O_EXCL, 0644);
    }
    if (created >= 0 || errno != EEXIST) {
      made = created >= 0;
      return created;
    }
  }
  // Mended: a best-score file that was a link to nothing held the game in this loop for ever.
  problem = NeitherThereNorMissing(path);
  return -1;
}
}  // namespace

const char* FilePath(FilePlace place, const char* name) {
  if (!posixhost::PathFor(place, name, pathText, sizeof pathText)) {
    std::snprintf(pathText, sizeof pathText, "%s", name);
  }
  return pathText;
}

Handle OpenFile(FilePlace place, const char* name, FileAccess access) {
  const char* problem = nullptr;
  if (place == FilePlace::Player && !posixhost::PlayerFolderUsable(problem)) {
    lastError = problem;
    return 0;
  }
  char path[posixhost::PathRoom];
  if (!posixhost::PathFor(place, name, path, sizeof path)) {
    lastError = "name too long";
    return 0;
  }
  bool made = false;
  const bool makeFolder = place == FilePlace::Player && posixhost::PlayerFolderSet();
  const char* openProblem = nullptr;
  const int fd = OpenOrMake(path, access, makeFolder, made, openProblem);
  if (fd < 0) {
    lastError = openProblem != nullptr ? openProblem : std::strerror(errno);
    if (openProblem != nullptr) return 0;
    if (errno == ENOENT && place == FilePlace::Game && posixhost::reportMissing) {
      posixhost::TellMissing(name);
    }
    return 0;
  }
  if (made) FlushFolderOf(path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    lastError = "not a regular file";
    ::close(fd);
    return 0;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return static_cast<Handle>(fd) + 1;
}
void SeekFile(Handle file, std::uint32_t offset) {
  ::lseek(Descriptor(file), static_cast<off_t>(offset), SEEK_SET);
}

std::uint32_t ReadFile(Handle file, void* buffer, std::uint32_t size) {
  std::uint32_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(Descriptor(file), static_cast<char*>(buffer) + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) lastError = std::strerror(errno);
    if (got <= 0) break;
    done += static_cast<std::uint32_t>(got);
  }
  return done;
}

std::uint32_t WriteFile(Handle file, const void* buffer, std::uint32_t size) {
  std::uint32_t done = 0;
  while (done < size) {
    const ssize_t put =
        ::write(Descriptor(file), static_cast<const char*>(buffer) + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) lastError = std::strerror(errno);
    if (put <= 0) break;
    done += static_cast<std::uint32_t>(put);
  }
  // Mended: a best score is on the disk before the game hears it was written: a power cut keeps it.
  // A record changed in place is flushed at once; bytes the disk refused count as not written.
  // A file written from its start in pieces (a recording) is flushed once, when it is closed.
  if (done > 0 && (::fcntl(Descriptor(file), F_GETFL) & O_ACCMODE) == O_RDWR &&
      ::fsync(Descriptor(file)) != 0 && errno != EINVAL) {
    lastError = std::strerror(errno);
    return 0;
  }
  return done;
}

void CloseFile(Handle file) {
  if ((::fcntl(Descriptor(file), F_GETFL) & O_ACCMODE) == O_WRONLY) ::fsync(Descriptor(file));
  ::close(Descriptor(file));
}

const char* LastFileError() { return lastError; }

}  // namespace platform
