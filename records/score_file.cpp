#include "platform/classic/text.h"
#include "records/records.h"

namespace snake {

const char* const ScoreFile = "res\\snake.sna";

namespace {

// The score file is the player's own: the host keeps it in the player's folder.
constexpr platform::FilePlace Place = platform::FilePlace::Player;

// Open for reading and writing, creating the file.
// Mended: a file we may only read still gives its best score; a best not stored is said once.
platform::Handle OpenForRead(const char* path) {
  platform::Handle file =
      platform::OpenFile(Place, path, platform::FileAccess::ReadWriteOpenAlways);
  if (file == 0) file = platform::OpenFile(Place, path, platform::FileAccess::ReadExisting);
  return file;
}

void ReportUnstored(const char* path) {
  // One line for the player, composed here without a stream: "snake: ... in PATH: REASON".
  char line[1024];
  classic::TextWriter(line, sizeof line)
      .Put("snake: the best score could not be stored in ")
      .Put(platform::FilePath(Place, path))
      .Put(": ")
      .Put(platform::LastFileError());
  platform::ReportProblem(line);
}

}  // namespace

void ReadScoreSlot(const char* path, std::uint32_t& value, std::uint32_t slot) {
  const platform::Handle file = OpenForRead(path);
  if (file == 0) return;
  platform::SeekFile(file, 4 * slot);
  std::uint8_t bytes[4];
  const std::uint32_t got = platform::ReadFile(file, bytes, sizeof bytes);
  platform::CloseFile(file);
  // Bytes the file does not have leave the value's other bytes as they were.
  for (std::uint32_t i = 0; i < got && i < 4; ++i) {
    value = (value & ~(0xFFu << (8 * i))) | (std::uint32_t{bytes[i]} << (8 * i));
  }
}

void WriteScoreSlot(const char* path, const std::uint32_t& value, std::uint32_t slot) {
  const platform::Handle file =
      platform::OpenFile(Place, path, platform::FileAccess::ReadWriteOpenAlways);
  if (file == 0) {
    ReportUnstored(path);
    return;
  }
  platform::SeekFile(file, 4 * slot);
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  const std::uint32_t written = platform::WriteFile(file, bytes, sizeof bytes);
  if (written != sizeof bytes) ReportUnstored(path);
  platform::CloseFile(file);
}

// Mended: two games running at once lost a best score: each wrote its own best at its game's end,
// over a higher one the other had stored. The slot is read again just before, and never lowered.
void StoreBestScore(std::uint32_t best) {
  std::uint32_t stored = 0;
  ReadScoreSlot(ScoreFile, stored, BestScoreSlot);
  if (stored < best) WriteScoreSlot(ScoreFile, best, BestScoreSlot);
}

}  // namespace snake
