// The score file and the pictures, by the game's own names: Windows takes the backslash.
#include "platform/win32/files.h"

#include <cstring>

#include "platform/win32/handles.h"

namespace platform {

namespace {
// An error code of the application's own (bit 29), for a file refused by its type.
constexpr DWORD NotADiskFile = 0x20000001;
DWORD lastError = 0;
char lastErrorText[256];

bool OnDisk(HANDLE file) { return GetFileType(file) == FILE_TYPE_DISK; }

// The files written since they were opened: their writes reach the disk when they close, so
// a best score survives a power cut. The game has one file open at a time, two at most.
HANDLE writtenFiles[4] = {};

HANDLE* WrittenSlot(HANDLE file) {
  for (HANDLE& slot : writtenFiles) {
    if (slot == file) return &slot;
  }
  return nullptr;
}
}  // namespace

Handle OpenFile(const char* gameName, FileAccess access) {
  const bool readWrite = access == FileAccess::ReadWriteOpenAlways;
  const bool create = access == FileAccess::CreateAlways;
  const DWORD rights = readWrite ? GENERIC_READ | GENERIC_WRITE
                       : create  ? GENERIC_WRITE
                                 : GENERIC_READ;
  const DWORD disposition = readWrite ? OPEN_ALWAYS : create ? CREATE_ALWAYS : OPEN_EXISTING;
  const HANDLE file = CreateFileA(gameName, rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    lastError = GetLastError();
    return 0;
  }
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
void ReportProblem(const char* line) {
  OutputDebugStringA(line);
  OutputDebugStringA("\n");
}

}  // namespace platform

namespace win32host {

bool IsDiskFile(const char* gameName) {
  // Asking for no access opens even a file we may not read; the call that reads it then
  // fails on its own, as it would for a missing file.
  const HANDLE file =
      CreateFileA(gameName, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool onDisk = platform::OnDisk(file);
  CloseHandle(file);
  return onDisk;
}

}  // namespace win32host
