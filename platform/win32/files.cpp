// The game's files by the game's own names (Windows takes the backslash): its pictures and
// sounds beside snake.exe, the player's best score beside it too where that folder can be
// written (as the package's README says), else in the player's application data; a file the
// player names, as it stands.
#include "platform/win32/files.h"

#include <cstdio>
#include <cstring>

#include "platform/classic/text.h"
#include "platform/win32/handles.h"

namespace win32host {

namespace {
char programFolder[MAX_PATH + 1];  // with its last backslash
char playerFolder[MAX_PATH + 1];   // decided at the first open of a player's file
bool playerDecided = false;

const char* ProgramFolder() {
  if (programFolder[0] == '\0') {
    char path[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    path[length < MAX_PATH ? length : MAX_PATH] = '\0';
    char* slash = std::strrchr(path, '\\');
    if (slash != nullptr) slash[1] = '\0';
    std::snprintf(programFolder, sizeof programFolder, "%s", slash != nullptr ? path : "");
  }
  return programFolder;
}

bool Join(const char* folder, const char* name, char* path, std::size_t size) {
  return std::snprintf(path, size, "%s%s", folder, name) < static_cast<int>(size);
}

// The player's folder in the application data: %APPDATA%\Snake\, made with the folders of the
// name (res\) below it.
bool ApplicationDataFolder(const char* name) {
  char data[MAX_PATH + 1];
  const DWORD length = GetEnvironmentVariableA("APPDATA", data, sizeof data);
  if (length == 0 || length >= sizeof data) return false;
  if (!Join(data, "\\Snake\\", playerFolder, sizeof playerFolder)) return false;
  char path[MAX_PATH + 1];
  if (!Join(playerFolder, name, path, sizeof path)) return false;
  for (char* at = path + std::strlen(data) + 1; *at != '\0'; ++at) {
    if (*at != '\\') continue;
    *at = '\0';
    CreateDirectoryA(path, nullptr);
    *at = '\\';
  }
  return true;
}
}  // namespace

bool GamePath(const char* gameName, char* path, std::size_t size) {
  return Join(ProgramFolder(), gameName, path, size);
}

}  // namespace win32host

namespace platform {

namespace {
// An error code of the application's own (bit 29), for a file refused by its type.
constexpr DWORD NotADiskFile = 0x20000001;
DWORD lastError = 0;
char lastErrorText[256];
char pathText[2 * MAX_PATH];

bool OnDisk(HANDLE file) { return GetFileType(file) == FILE_TYPE_DISK; }

// Mended: a best score survives a power cut: a written file is flushed to the disk as it closes.
// The files written since they were opened: their writes reach the disk when they close, so
// a best score survives a power cut. The game has one file open at a time, two at most.
HANDLE writtenFiles[4] = {};

HANDLE* WrittenSlot(HANDLE file) {
  for (HANDLE& slot : writtenFiles) {
    if (slot == file) return &slot;
  }
  return nullptr;
}

HANDLE Open(const char* path, FileAccess access) {
  const bool readWrite = access == FileAccess::ReadWriteOpenAlways;
  const bool create = access == FileAccess::CreateAlways;
  const DWORD rights = readWrite ? GENERIC_READ | GENERIC_WRITE
                       : create  ? GENERIC_WRITE
                                 : GENERIC_READ;
  const DWORD disposition = readWrite ? OPEN_ALWAYS : create ? CREATE_ALWAYS : OPEN_EXISTING;
  return CreateFileA(path, rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Mended: a game folder the player may not write keeps the best score in the application data.
// The player's file beside the program where it is there or can be made there; else, as in a
// folder the player may not write (Program Files), in the application data, for the whole run.
HANDLE OpenPlayerFile(const char* name, FileAccess access, char* path, std::size_t size) {
  using win32host::playerFolder;
  if (!win32host::playerDecided) {
    win32host::playerDecided = true;
    std::snprintf(playerFolder, sizeof playerFolder, "%s", win32host::ProgramFolder());
    if (!win32host::Join(playerFolder, name, path, size)) return INVALID_HANDLE_VALUE;
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return Open(path, access);
    const HANDLE beside = Open(path, access);
    const DWORD error = GetLastError();
    if (beside != INVALID_HANDLE_VALUE ||
        (error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT &&
         error != ERROR_PATH_NOT_FOUND) ||
        !win32host::ApplicationDataFolder(name)) {
      SetLastError(error);
      return beside;
    }
  }
  if (!win32host::Join(playerFolder, name, path, size)) return INVALID_HANDLE_VALUE;
  return Open(path, access);
}
}  // namespace

const char* FilePath(FilePlace place, const char* name) {
  switch (place) {
    case FilePlace::Game:
      win32host::GamePath(name, pathText, sizeof pathText);
      break;
    case FilePlace::Player:
      win32host::Join(
          win32host::playerDecided ? win32host::playerFolder : win32host::ProgramFolder(), name,
          pathText, sizeof pathText);
      break;
    case FilePlace::Named:
      std::snprintf(pathText, sizeof pathText, "%s", name);
      break;
  }
  return pathText;
}

Handle OpenFile(FilePlace place, const char* name, FileAccess access) {
  char path[2 * MAX_PATH];
  HANDLE file = INVALID_HANDLE_VALUE;
  if (place == FilePlace::Player) {
    file = OpenPlayerFile(name, access, path, sizeof path);
  } else if (place == FilePlace::Game
                 ? win32host::GamePath(name, path, sizeof path)
                 : std::snprintf(path, sizeof path, "%s", name) < static_cast<int>(sizeof path)) {
    file = Open(path, access);
  } else {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
  }
  if (file == INVALID_HANDLE_VALUE) {
    lastError = GetLastError();
    return 0;
  }
  // Mended: nothing in a file's place holds the game up: a pipe or a device counts as missing.
  // A named pipe opens at once but its first read waits for a writer; a device never ends.
  if (!OnDisk(file)) {
    CloseHandle(file);
    lastError = NotADiskFile;
    return 0;
  }
  return ToHandle(file);
}

void SeekFile(Handle file, std::uint32_t offset) {
  SetFilePointer(Native<HANDLE>(file), static_cast<LONG>(offset), nullptr, FILE_BEGIN);
}

std::uint32_t ReadFile(Handle file, void* buffer, std::uint32_t size) {
  DWORD done = 0;
  if (!::ReadFile(Native<HANDLE>(file), buffer, size, &done, nullptr)) lastError = GetLastError();
  return done;
}

std::uint32_t WriteFile(Handle file, const void* buffer, std::uint32_t size) {
  const HANDLE native = Native<HANDLE>(file);
  DWORD done = 0;
  if (!::WriteFile(native, buffer, size, &done, nullptr)) lastError = GetLastError();
  if (done != 0 && WrittenSlot(native) == nullptr) {
    if (HANDLE* empty = WrittenSlot(nullptr); empty != nullptr) {
      *empty = native;
    } else {
      FlushFileBuffers(native);  // no slot to remember it by: to the disk at once
    }
  }
  return done;
}

void CloseFile(Handle file) {
  const HANDLE native = Native<HANDLE>(file);
  if (HANDLE* slot = WrittenSlot(native); slot != nullptr) {
    FlushFileBuffers(native);
    *slot = nullptr;
  }
  CloseHandle(native);
}

const char* LastFileError() {
  if (lastError == NotADiskFile) return "not a regular file";
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, lastError,
                     0, lastErrorText, sizeof lastErrorText, nullptr);
  if (length == 0) return "unknown error";
  std::size_t end = std::strlen(lastErrorText);
  while (end > 0 && (lastErrorText[end - 1] == '\r' || lastErrorText[end - 1] == '\n')) --end;
  lastErrorText[end] = '\0';
  return lastErrorText;
}

// A program without a console: the line goes to the debugger's output, and never to a
// dialog, since the game shows none for it.
// Names are in the system's one-byte code page: only control characters are escaped.
void ReportProblem(const char* line) {
  OutputDebugStringA(classic::ShownLine(line, false));
  OutputDebugStringA("\n");
}

}  // namespace platform

namespace win32host {

bool IsDiskFile(const char* path) {
  // Asking for no access opens even a file we may not read; the call that reads it then
  // fails on its own, as it would for a missing file.
  const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool onDisk = platform::OnDisk(file);
  CloseHandle(file);
  return onDisk;
}

}  // namespace win32host
