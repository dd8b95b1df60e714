// The score file and the pictures, by the game's own names: Windows takes the backslash.
#include <cstring>

#include "platform/win32/handles.h"

namespace platform {

namespace {
DWORD lastError = 0;
char lastErrorText[256];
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
  DWORD done = 0;
  if (!::WriteFile(Native<HANDLE>(file), buffer, size, &done, nullptr)) lastError = GetLastError();
  return done;
}

void CloseFile(Handle file) { CloseHandle(Native<HANDLE>(file)); }

const char* LastFileError() {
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
