// Every file the game opens in the page. The page holds their bytes: the game's own pictures and
// sounds, packed with the page and read-only; the player's best score, kept in the browser's
// storage and written through at each change; and the files the player names (a session
// recorded, to save, or one to replay).
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/web/host_state.h"
#include "platform/web/js.h"
#include "platform/web/web_host.h"

namespace {

using webhost::host;
using webhost::MaxOpen;
using webhost::OpenRecord;

void NoteError(const char* text) {
  std::strncpy(host.lastError, text, sizeof host.lastError - 1);
  host.lastError[sizeof host.lastError - 1] = '\0';
}

// The page's reason for the failure it just had.
void NotePageError() { web_file_error(host.lastError, sizeof host.lastError); }

static_assert(FileGame == static_cast<int>(platform::FilePlace::Game) &&
              FilePlayer == static_cast<int>(platform::FilePlace::Player) &&
              FileNamed == static_cast<int>(platform::FilePlace::Named));
static_assert(AccessReadWriteOpenAlways ==
                  static_cast<int>(platform::FileAccess::ReadWriteOpenAlways) &&
              AccessReadExisting == static_cast<int>(platform::FileAccess::ReadExisting) &&
              AccessCreateAlways == static_cast<int>(platform::FileAccess::CreateAlways));

OpenRecord* Record(platform::Handle handle) {
  if (handle == 0 || handle > MaxOpen || host.opened[handle - 1].file == 0) return nullptr;
  return &host.opened[handle - 1];
}

// Moves the file's position past what a read or write moved; a failure keeps the page's reason.
std::uint32_t Moved(OpenRecord* record, int moved) {
  if (moved < 0) {
    NotePageError();
    return 0;
  }
  record->position += static_cast<std::uint32_t>(moved);
  return static_cast<std::uint32_t>(moved);
}

}  // namespace

namespace webhost {

void EndUnclosedFilesWith(const char* lastLine) {
  host.unclosedEnding = lastLine != nullptr ? lastLine : "";
}

}  // namespace webhost

namespace platform {

// The page's own words for where a file is: the player's is in the browser's storage.
const char* FilePath(FilePlace place, const char* name) {
  std::snprintf(host.pathText, sizeof host.pathText, "%s%s",
                place == FilePlace::Player ? "the browser's storage, " : "", name);
  for (char* at = host.pathText; *at != '\0'; ++at) {
    if (*at == '\\' && place != FilePlace::Named) *at = '/';
  }
  return host.pathText;
}

Handle OpenFile(FilePlace place, const char* gameName, FileAccess access) {
  std::size_t slot = 0;
  while (slot < MaxOpen && host.opened[slot].file != 0) ++slot;
  if (slot == MaxOpen) {
    NoteError("too many open files");
    return 0;
  }
  const bool named = place == FilePlace::Named && access != FileAccess::ReadExisting;
  const int file = web_file_open(gameName, static_cast<int>(place), static_cast<int>(access),
                                 named ? host.unclosedEnding : "");
  if (file == 0) {
    NotePageError();
    return 0;
  }
  host.opened[slot] = OpenRecord{file, 0};
  return slot + 1;
}

void SeekFile(Handle file, std::uint32_t offset) {
  if (OpenRecord* record = Record(file)) record->position = offset;
}

std::uint32_t ReadFile(Handle file, void* buffer, std::uint32_t size) {
  OpenRecord* record = Record(file);
  if (record == nullptr) return 0;
  return Moved(record, web_file_read(record->file, record->position, buffer, size));
}

std::uint32_t WriteFile(Handle file, const void* buffer, std::uint32_t size) {
  OpenRecord* record = Record(file);
  if (record == nullptr) return 0;
  return Moved(record, web_file_write(record->file, record->position, buffer, size));
}

void CloseFile(Handle file) {
  OpenRecord* record = Record(file);
  if (record == nullptr) return;
  web_file_close(record->file);
  *record = OpenRecord{};
}

const char* LastFileError() { return host.lastError; }

}  // namespace platform
