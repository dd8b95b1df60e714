// The session's own state and its file's lines, shared by its files: lines.cpp writes and reads
// the lines, session.cpp records and replays them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/classic/text.h"
#include "platform/platform.h"
#include "session/session.h"

namespace snake::sessionfile {

// Version 2 checks the picture at each game's end; a file of version 1 still replays.
constexpr const char* Header = "snake-session 2";
constexpr std::uint32_t KeyDown = platform::message::KeyDown;
constexpr std::uint32_t Command = platform::message::Command;
constexpr std::uint32_t Close = platform::message::Close;

// Exit codes of a replay that cannot go on: its file, or the game, is not what it recorded.
constexpr std::uint32_t UnreadableFile = 2;
constexpr std::uint32_t Diverged = 3;

// What was recorded reaches the file when the clock read has moved on this far since it last
// did, besides at each game's end.
constexpr std::uint32_t FlushEvery = 2000;
constexpr std::size_t MaxWords = 6;

// The session's whole state, put back to program start at once.
struct SessionState {
  SessionMode mode = SessionMode::Play;
  platform::Handle file = 0;
  char fileName[256] = {};
  // The file is only checked, not played: its problems say where and what alone.
  bool checkOnly = false;
  bool replaying = false;     // the window is handed the replay's own input
  bool tickDue = false;       // the replay's next tick, taken by the tick the main loop runs
  std::uint32_t version = 0;  // of the file replayed

  // Time readings are written as the change since the one before; the first as `clock T`.
  bool timeStarted = false;
  std::uint32_t lastTime = 0;

  // Recording: the lines held for the file, and the line being composed or just read.
  char output[16384] = {};
  std::size_t outputLength = 0;
  char line[512] = {};
  bool clockPending = false;
  std::uint32_t pendingClock = 0;
  std::uint32_t flushedAt = 0;
  bool flushDue = false;

  // Replaying: what was read of the file, and the words of the line taken.
  char input[65536] = {};
  std::size_t inputStart = 0, inputEnd = 0;
  bool inputDone = false;
  std::uint32_t lineNumber = 0;
  bool lineHeld = false;  // the line read is not taken yet: its tick is not due
  const char* words[MaxWords] = {};
  std::size_t wordCount = 0;
  const char* quoted = nullptr;  // the `over` line's text, unescaped in place

  // The replay's clock against the recording's: a tick is due when the host has moved on from
  // the first idle pass as far as the recording had.
  bool paced = false;
  std::uint32_t recordBase = 0, hostBase = 0;
  std::uint32_t idleClock = 0, idleRate = 0;
};
extern SessionState state;

// ---- writing lines (recording) -----------------------------------------------------------
// A line for the player about the session file: "snake: WHAT FILE[, line N]: DETAIL", or, when
// the file is only checked, "[line N: ]DETAIL".
void Tell(const char* what, std::uint32_t lineNumber, const char* detail);
void CloseFile();
// What the recording holds reaches its file; a failed write is said once and the game plays
// on unrecorded.
void Flush();
classic::TextWriter StartLine();
// The line composed joins what the recording holds, and reaches the file when a flush is due.
void EndLine(classic::TextWriter& text);
void WriteLine(const char* word);
void WriteLine(const char* word, std::uint32_t value);
void WriteLastLine();  // SessionLastLine

// ---- reading lines (replaying) -----------------------------------------------------------
// Says what is wrong at the line read, and ends the process with the code.
[[noreturn]] void Fail(std::uint32_t code, const char* detail);
// The next line that is not blank or a comment, split into its words; false at the file's end.
bool ReadLine();
bool Is(const char* word);  // the line read is of this kind
// Word i of the line as a number: unsigned, or a time change that may be negative.
std::uint32_t Number(std::size_t i, bool change = false);
// The line has exactly `count` words after its kind, and no quoted text.
void Arguments(std::size_t count);

}  // namespace snake::sessionfile
