// The score file on POSIX systems: the game's "res\snake.sna" is res/snake.sna under the
// working directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/game_path.h"

namespace posixhost {

bool GamePath(const char* gameName, char* path, std::size_t size) {
  std::size_t i = 0;
  for (; gameName[i] != '\0'; ++i) {
    if (i + 1 >= size) return false;
    path[i] = gameName[i] == '\\' ? '/' : gameName[i];
  }
  if (size == 0) return false;
  path[i] = '\0';
  return true;
}

}  // namespace posixhost

namespace platform {

namespace {
const char* lastError = "no error";

int Descriptor(Handle file) { return static_cast<int>(file) - 1; }
}  // namespace

Handle OpenFile(const char* gameName, FileAccess access) {
  char path[256];
  if (!posixhost::GamePath(gameName, path, sizeof path)) {
    lastError = "name too long";
    return 0;
  }
  const int flags = access == FileAccess::ReadWriteOpenAlways ? O_RDWR | O_CREAT
                    : access == FileAccess::CreateAlways      ? O_WRONLY | O_CREAT | O_TRUNC
                                                              : O_RDONLY;
  // Non-blocking, so a named pipe in the file's place cannot hold the game up.
  const int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    lastError = std::strerror(errno);
    return 0;
  }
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
  return done;
}

void CloseFile(Handle file) { ::close(Descriptor(file)); }

const char* LastFileError() { return lastError; }

}  // namespace platform
