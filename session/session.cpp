#include "session/session.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/classic/text.h"

namespace snake {

namespace {

using classic::TextWriter;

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
  bool replayingInput = false;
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
SessionState state;

// A line for the player about the session file: "snake: WHAT FILE[, line N]: DETAIL".
void Tell(const char* what, std::uint32_t lineNumber, const char* detail) {
  char message[512];
  TextWriter text(message, sizeof message);
  text.Put("snake: ").Put(what).Put(' ').Put(state.fileName);
  if (lineNumber != 0) text.Put(", line ").Number(lineNumber);
  text.Put(": ").Put(detail);
  platform::ReportProblem(message);
}

// ---- recording -----------------------------------------------------------------------

void CloseFile() {
  if (state.file != 0) platform::CloseFile(state.file);
  state.file = 0;
}

// A failed write is said once; the game plays on unrecorded.
void StopRecording() {
  Tell("the session could not be recorded in", 0, platform::LastFileError());
  CloseFile();
  state.mode = SessionMode::Play;
  state.outputLength = 0;
}

void Flush() {
  if (state.mode != SessionMode::Record || state.outputLength == 0) return;
  const std::uint32_t length = static_cast<std::uint32_t>(state.outputLength);
  if (platform::WriteFile(state.file, state.output, length) != length) {
    StopRecording();
    return;
  }
  state.outputLength = 0;
}

TextWriter StartLine() { return TextWriter(state.line, sizeof state.line); }

void EndLine(TextWriter& text) {
  text.Put('\n');
  const std::size_t length = text.Length();
  if (state.outputLength + length > sizeof state.output) Flush();
  if (state.mode != SessionMode::Record) return;
  std::memcpy(state.output + state.outputLength, state.line, length);
  state.outputLength += length;
  if (state.flushDue) {
    state.flushDue = false;
    Flush();
  }
}

void WriteLine(const char* word) {
  TextWriter text = StartLine();
  text.Put(word);
  EndLine(text);
}

void WriteLine(const char* word, std::uint32_t value) {
  TextWriter text = StartLine();
  text.Put(word).Put(' ').Number(value);
  EndLine(text);
}

bool BeyondLongestGap(std::int32_t change) {
  return change > static_cast<std::int32_t>(LongestGap) ||
         change < -static_cast<std::int32_t>(LongestGap);
}

// A gap no session holds: the recording ends before it, and the game plays on unrecorded.
void StopBeforeGap() {
  WriteLine("end");
  Flush();
  if (state.mode == SessionMode::Record) {
    Tell("the session stops being recorded in", 0,
         "the game stood still for more than a day, longer than a session holds; it replays "
         "up to here");
  }
  CloseFile();
  state.mode = SessionMode::Play;
}

// The change of a time reading since the one before, written the first time as `clock T`.
std::int32_t TimeChange(std::uint32_t value) {
  if (!state.timeStarted) {
    WriteLine("clock", value);
    state.timeStarted = true;
    state.lastTime = value;
    state.flushedAt = value;
  }
  const std::int32_t change = static_cast<std::int32_t>(value - state.lastTime);
  state.lastTime = value;
  if (state.mode == SessionMode::Record && BeyondLongestGap(change)) StopBeforeGap();
  if (value - state.flushedAt >= FlushEvery) {
    state.flushDue = true;  // with the line this reading is written in
    state.flushedAt = value;
  }
  return change;
}

void WriteTime(const char* word, std::uint32_t value) {
  const std::int32_t change = TimeChange(value);
  TextWriter text = StartLine();
  text.Put(word).Put(' ').Signed(change);
  EndLine(text);
}

void Record(Reading reading, std::uint32_t value) {
  switch (reading) {
    case Reading::Clock:
      // Written with the rate meter's reading of the same idle pass, as one line.
      state.clockPending = true;
      state.pendingClock = value;
      return;
    case Reading::Rate: {
      const std::int32_t clock = TimeChange(state.clockPending ? state.pendingClock : value);
      const std::int32_t rate = TimeChange(value);
      state.clockPending = false;
      TextWriter text = StartLine();
      text.Put("idle ").Signed(clock).Put(' ').Signed(rate);
      EndLine(text);
      return;
    }
    case Reading::Start:
      WriteTime("start", value);
      return;
    case Reading::Seed:
      WriteLine("seed", value);
      return;
    case Reading::Best:
      WriteLine("best", value);
      return;
  }
}

// ---- replaying -----------------------------------------------------------------------

[[noreturn]] void Fail(std::uint32_t code, const char* detail) {
  Tell("cannot replay", state.lineNumber, detail);
  CloseFile();
  platform::EndProcess(code);
}

bool Refill() {
  if (state.inputDone) return false;
  if (state.inputStart > 0) {
    std::memmove(state.input, state.input + state.inputStart, state.inputEnd - state.inputStart);
    state.inputEnd -= state.inputStart;
    state.inputStart = 0;
  }
  const std::uint32_t room = static_cast<std::uint32_t>(sizeof state.input - state.inputEnd);
  const std::uint32_t got = platform::ReadFile(state.file, state.input + state.inputEnd, room);
  if (got == 0) state.inputDone = true;
  state.inputEnd += got;
  return got != 0;
}

// Splits the line into words; the rest of an `over` line after its numbers is a quoted text.
bool SplitWords() {
  state.wordCount = 0;
  state.quoted = nullptr;
  char* at = state.line;
  while (*at != '\0') {
    while (*at == ' ' || *at == '\t') *at++ = '\0';
    if (*at == '\0') break;
    if (*at == '"') {
      state.quoted = ++at;
      char* to = at;
      for (; *at != '"'; ++at) {
        if (*at == '\0') return false;
        if (*at == '\\' && (at[1] == '"' || at[1] == '\\')) ++at;
        *to++ = *at;
      }
      *to = '\0';
      ++at;
      while (*at == ' ' || *at == '\t') ++at;
      return *at == '\0';
    }
    if (state.wordCount == MaxWords) return false;
    state.words[state.wordCount++] = at;
    while (*at != '\0' && *at != ' ' && *at != '\t') ++at;
  }
  return true;
}

// The next line that is not blank or a comment, into the state's line; false at the file's end.
bool ReadLine() {
  for (;;) {
    const char* newline = nullptr;
    for (;;) {
      newline = static_cast<const char*>(
          std::memchr(state.input + state.inputStart, '\n', state.inputEnd - state.inputStart));
      if (newline != nullptr || !Refill()) break;
    }
    const std::size_t available = state.inputEnd - state.inputStart;
    if (newline == nullptr && available == 0) return false;
    std::size_t length = newline != nullptr
                             ? static_cast<std::size_t>(newline - state.input) - state.inputStart
                             : available;
    ++state.lineNumber;
    if (length >= sizeof state.line) Fail(UnreadableFile, "the line is too long");
    std::memcpy(state.line, state.input + state.inputStart, length);
    state.inputStart += length + (newline != nullptr ? 1 : 0);
    if (length > 0 && state.line[length - 1] == '\r') --length;
    state.line[length] = '\0';
    if (std::memchr(state.line, '\0', length) != nullptr) {
      Fail(UnreadableFile, "the line holds a NUL");
    }
    const char* first = state.line;
    while (*first == ' ' || *first == '\t') ++first;
    if (*first == '\0' || *first == '#') continue;
    if (!SplitWords()) Fail(UnreadableFile, "the line does not parse");
    return true;
  }
}

bool Is(const char* word) { return state.wordCount > 0 && std::strcmp(state.words[0], word) == 0; }

void Arguments(std::size_t count);
std::uint32_t Number(std::size_t i, bool change = false);

// The next line, taken; cut short when the file ends before its last line. The `clock` line
// comes before the first time reading, whichever the game made first (an idle pass, or New
// Game's start when a command came before it): it sets the time the others count on from.
void TakeLine() {
  if (state.lineHeld) {
    state.lineHeld = false;
    return;
  }
  for (;;) {
    if (!ReadLine()) {
      Fail(UnreadableFile, "the file ends here, before its last line: it is cut short");
    }
    if (!Is("clock")) return;
    Arguments(1);
    state.lastTime = Number(1);
  }
}

// The kinds of line a session holds: what the game reads, and the steps of the replay.
bool Known() {
  for (const char* kind : {"clock", "idle", "key", "command", "close", "tick", "end", "seed",
                           "start", "best", "over", "box"}) {
    if (Is(kind)) return true;
  }
  return false;
}

[[noreturn]] void Unexpected(const char* where) {
  if (!Known()) Fail(UnreadableFile, "the line is of no kind a session holds");
  char detail[200];
  TextWriter text(detail, sizeof detail);
  text.Put("the recording has '").Put(state.words[0]).Put("' where the game ").Put(where);
  text.Put(": the replay has gone another way than the game it recorded");
  Fail(Diverged, detail);
}

// Word i of the line as a number: unsigned, or a time change that may be negative.
std::uint32_t Number(std::size_t i, bool change) {
  const std::string_view word = i < state.wordCount ? state.words[i] : "";
  const bool negative = change && !word.empty() && word.front() == '-';
  std::uint64_t value = 0;
  if (!classic::ReadNumber(negative ? word.substr(1) : word, negative ? 0x80000000u : 0xFFFFFFFFu,
                           value)) {
    Fail(UnreadableFile, change ? "a time change is a whole number of milliseconds"
                                : "the line lacks a number from 0 to 4294967295");
  }
  if (change && value > LongestGap) {
    Fail(UnreadableFile, "a time change is at most a day (86400000 ms) either way");
  }
  return negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

void Arguments(std::size_t count) {
  if (state.wordCount != count + 1 || state.quoted != nullptr) {
    Fail(UnreadableFile, "the line has other words than its kind takes");
  }
}

// The next line must be `word`: the game reads here what the recording read.
void Expect(const char* word, const char* reads) {
  TakeLine();
  if (Is(word)) return;
  if (Is("end")) EndReplay();
  Unexpected(reads);
}

std::uint32_t ReplayTime(const char* word, const char* reads) {
  Expect(word, reads);
  Arguments(1);
  state.lastTime += Number(1, true);
  return state.lastTime;
}

// The `over` line's words: how many check values it has (version 1 has no picture's checksum).
std::size_t OverChecks() {
  const std::size_t checks = state.version == 1 ? 3 : 4;
  if (state.wordCount != checks + 1 || state.quoted == nullptr) {
    Fail(UnreadableFile,
         state.version == 1
             ? "'over' takes a score, a best score, an end reason and a quoted text"
             : "'over' takes a score, a best score, an end reason, a picture's checksum and a "
               "quoted text");
  }
  return checks;
}

std::uint32_t BoxTime() {
  Arguments(1);
  const std::uint32_t open = Number(1);
  if (open > LongestGap) Fail(UnreadableFile, "a message box stays open a day at most");
  return open;
}

// A line as the replay takes it wherever it comes: its kind, its words and its numbers.
void CheckLine() {
  if (Is("over")) {
    const std::size_t checks = OverChecks();
    for (std::size_t i = 1; i <= checks; ++i) Number(i);
  } else if (Is("idle")) {
    Arguments(2);
    Number(1, true);
    Number(2, true);
  } else if (Is("tick") || Is("start")) {
    Arguments(1);
    Number(1, true);
  } else if (Is("close")) {
    Arguments(0);
  } else if (Is("box")) {
    BoxTime();
  } else if (Known()) {  // clock, key, command, seed and best take one number
    Arguments(1);
    Number(1);
  } else {
    Fail(UnreadableFile, "the line is of no kind a session holds");
  }
}

std::uint32_t Replay(Reading reading, std::uint32_t value) {
  switch (reading) {
    case Reading::Clock:
      if (!state.paced) {
        state.paced = true;
        state.recordBase = state.idleClock;
        state.hostBase = value;
      }
      return state.idleClock;
    case Reading::Rate:
      return state.idleRate;
    case Reading::Start:
      return ReplayTime("start", "reads the start of a game's clock");
    case Reading::Seed:
      Expect("seed", "reads New Game's seed");
      Arguments(1);
      return Number(1);
    case Reading::Best:
      Expect("best", "reads the best score");
      Arguments(1);
      return Number(1);
  }
  return value;
}

}  // namespace

SessionMode CurrentSessionMode() { return state.mode; }

// Mended: a replay wrote its own games' best scores into the player's score file.
bool KeepsBestScore() { return state.mode != SessionMode::Replay; }

bool StartSession(SessionMode wanted, const char* name) {
  ResetSession();
  TextWriter(state.fileName, sizeof state.fileName).Put(name);
  if (wanted == SessionMode::Record) {
    state.file =
        platform::OpenFile(platform::FilePlace::Named, name, platform::FileAccess::CreateAlways);
    if (state.file == 0) {
      Tell("the session cannot be recorded in", 0, platform::LastFileError());
      return true;  // the game plays on unrecorded
    }
    state.mode = SessionMode::Record;
    WriteLine(Header);
    return true;
  }
  if (wanted == SessionMode::Replay) {
    state.file =
        platform::OpenFile(platform::FilePlace::Named, name, platform::FileAccess::ReadExisting);
    if (state.file == 0) {
      Tell("cannot replay", 0, platform::LastFileError());
      return false;
    }
    state.mode = SessionMode::Replay;
    if (!ReadLine() || state.wordCount != 2 || state.quoted != nullptr ||
        std::strcmp(state.words[0], "snake-session") != 0 ||
        (std::strcmp(state.words[1], "1") != 0 && std::strcmp(state.words[1], "2") != 0)) {
      Tell("cannot replay", state.lineNumber,
           "not a session file of version 1 or 2 ('snake-session 2')");
      CloseFile();
      state.mode = SessionMode::Play;
      return false;
    }
    state.version = state.words[1][0] == '1' ? 1 : 2;
  }
  return true;
}

void CheckReplayFile() {
  if (state.mode != SessionMode::Replay) return;
  // Up to its `end`, as far as a replay reads.
  while (ReadLine() && !Is("end")) CheckLine();
  // Back to where StartSession left the file: past its first line.
  platform::SeekFile(state.file, 0);
  state.inputStart = state.inputEnd = 0;
  state.inputDone = false;
  state.lineNumber = 0;
  ReadLine();
}

void EndSession() {
  if (state.mode == SessionMode::Record) {
    WriteLine("end");
    Flush();
  } else if (state.mode == SessionMode::Replay && state.replayingInput) {
    // The replay closes the game where the recording did: the file's last line follows.
    Expect("end", "closes");
  }
  CloseFile();
  state.mode = SessionMode::Play;
}

void SaveRecording() {
  if (state.mode != SessionMode::Record) return;
  Flush();
  CloseFile();
  state.mode = SessionMode::Play;
}

void ResetSession() {
  CloseFile();
  state = {};
}

std::uint32_t TakeReading(Reading reading, std::uint32_t value) {
  if (state.mode == SessionMode::Record) Record(reading, value);
  if (state.mode == SessionMode::Replay) return Replay(reading, value);
  return value;
}

void RecordInput(std::uint32_t message, std::uintptr_t wParam) {
  if (state.mode != SessionMode::Record) return;
  if (message == KeyDown) WriteLine("key", static_cast<std::uint32_t>(wParam));
  if (message == Command) WriteLine("command", static_cast<std::uint32_t>(wParam));
  if (message == Close) WriteLine("close");
}

void RecordTick(std::uint32_t systemTime) {
  if (state.mode == SessionMode::Record) WriteTime("tick", systemTime);
}

void CheckGameOver(std::uint32_t score, std::uint32_t best, std::uint32_t reason,
                   std::uint32_t picture, const char* text) {
  if (state.mode == SessionMode::Record) {
    TextWriter out = StartLine();
    out.Put("over ").Number(score).Put(' ').Number(best).Put(' ').Number(reason);
    out.Put(' ').Number(picture).Put(" \"");
    for (const char* c = text; *c != '\0'; ++c) {
      if (*c == '"' || *c == '\\') out.Put('\\');
      out.Put(*c);
    }
    out.Put('"');
    EndLine(out);
    Flush();  // a game's end reaches the disk at once
    return;
  }
  if (state.mode != SessionMode::Replay) return;
  Expect("over", "ends a game");
  const std::size_t checks = OverChecks();
  const std::uint32_t gots[4] = {score, best, reason, picture};
  const char* names[4] = {"score", "best score", "end reason", "picture checksum"};
  for (std::size_t i = 0; i < checks; ++i) {
    const std::uint32_t want = Number(i + 1);
    if (want == gots[i]) continue;
    char detail[160];
    TextWriter out(detail, sizeof detail);
    out.Put("the game ended with ").Put(names[i]).Put(' ').Number(gots[i]);
    out.Put(", the recording with ").Number(want);
    if (i == 3) out.Put(": the player saw another picture");
    Fail(Diverged, detail);
  }
  if (std::strcmp(state.quoted, text) != 0) {
    Fail(Diverged, "the game's report differs from the recorded one");
  }
}

std::uint32_t ReplayedBoxTime(bool& recordingEndsInIt) {
  TakeLine();
  // The recording ended with the box open: the replay shows it, then ends there too.
  recordingEndsInIt = Is("end");
  if (recordingEndsInIt) return 1;
  if (!Is("box")) Unexpected("shows its message box");
  const std::uint32_t open = BoxTime();
  // A box the recording's player closed at once is closed as soon as it can be.
  return open != 0 ? open : 1;
}

void RecordBoxTime(std::uint32_t open) {
  if (state.mode != SessionMode::Record) return;
  if (open > LongestGap) {
    StopBeforeGap();
    return;
  }
  WriteLine("box", open);
}

ReplayEvent NextReplayEvent() {
  TakeLine();
  if (Is("idle")) {
    Arguments(2);
    state.idleClock = state.lastTime + Number(1, true);
    state.idleRate = state.idleClock + Number(2, true);
    state.lastTime = state.idleRate;
    return {ReplayStep::Idle, 0, 0};
  }
  if (Is("key") || Is("command")) {
    Arguments(1);
    return {ReplayStep::Input, Is("key") ? KeyDown : Command, Number(1)};
  }
  if (Is("close")) {
    Arguments(0);
    return {ReplayStep::Input, Close, 0};
  }
  if (Is("tick")) {
    Arguments(1);
    const std::uint32_t due = state.lastTime + Number(1, true);
    // Keeps the recorded pace where no idle pass did (an open menu held the loop).
    if (state.paced && static_cast<std::int32_t>((platform::TickCount() - state.hostBase) -
                                                 (due - state.recordBase)) < 0) {
      state.lineHeld = true;
      return {ReplayStep::Wait, 0, 0};
    }
    state.lastTime = due;
    return {ReplayStep::Tick, 0, 0};
  }
  if (Is("end")) EndReplay();
  Unexpected("takes its next input, tick or idle pass");
}

void EndReplay() {
  CloseFile();
  state.mode = SessionMode::Play;
  platform::EndProcess(0);
}

void ReplayDiverged(const char* what) { Fail(Diverged, what); }

bool ReplayingInput() { return state.replayingInput; }
void SetReplayingInput(bool replaying) { state.replayingInput = replaying; }

}  // namespace snake
