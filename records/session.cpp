#include "records/session.h"

#include <cstring>
#include <initializer_list>

#include "records/records.h"

namespace snake {

namespace {

constexpr const char* Header = "snake-session 1";
constexpr std::uint32_t KeyDown = platform::message::KeyDown;
constexpr std::uint32_t Command = platform::message::Command;
constexpr std::uint32_t Close = platform::message::Close;

// Exit codes of a replay that cannot go on: its file, or the game, is not what it recorded.
constexpr std::uint32_t UnreadableFile = 2;
constexpr std::uint32_t Diverged = 3;

SessionMode mode = SessionMode::Play;
platform::Handle file = 0;
char fileName[256];
bool replayingInput = false;

// Time readings are written as the change since the one before; the first as `clock T`.
bool timeStarted = false;
std::uint32_t lastTime = 0;

// ---- lines for the file, composed without a stream or an allocation -------------------

struct Text {
  char* at;
  char* end;
  void Put(char c) {
    if (at < end) *at++ = c;
  }
  void Put(const char* text) {
    while (*text != '\0') Put(*text++);
  }
  void Number(std::uint32_t value) {
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) Put(digits[--count]);
  }
  void Signed(std::int32_t value) {
    if (value < 0) Put('-');
    Number(value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value));
  }
};

// A line for the player about the session file: "snake: WHAT FILE[, line N]: DETAIL".
void Tell(const char* what, std::uint32_t line, const char* detail) {
  char message[512];
  Text text{message, message + sizeof message - 1};
  text.Put("snake: ");
  text.Put(what);
  text.Put(' ');
  text.Put(fileName);
  if (line != 0) {
    text.Put(", line ");
    text.Number(line);
  }
  text.Put(": ");
  text.Put(detail);
  *text.at = '\0';
  platform::ReportProblem(message);
}

// ---- recording -----------------------------------------------------------------------

char output[16384];
std::size_t outputLength = 0;
char line[512];  // the line being composed, or the one just read
bool clockPending = false;
std::uint32_t pendingClock = 0;
// What was recorded reaches the file when the clock read has moved on this far since it last
// did, besides at each game's end.
constexpr std::uint32_t FlushEvery = 2000;
std::uint32_t flushedAt = 0;
bool flushDue = false;

void CloseFile() {
  if (file != 0) platform::CloseFile(file);
  file = 0;
}

// A failed write is said once; the game plays on unrecorded.
void StopRecording() {
  Tell("the session could not be recorded in", 0, platform::LastFileError());
  CloseFile();
  mode = SessionMode::Play;
  outputLength = 0;
}

void Flush() {
  if (mode != SessionMode::Record || outputLength == 0) return;
  const std::uint32_t length = static_cast<std::uint32_t>(outputLength);
  if (platform::WriteFile(file, output, length) != length) {
    StopRecording();
    return;
  }
  outputLength = 0;
}

Text StartLine() { return Text{line, line + sizeof line - 1}; }

void EndLine(Text& text) {
  text.Put('\n');
  const std::size_t length = static_cast<std::size_t>(text.at - line);
  if (outputLength + length > sizeof output) Flush();
  if (mode != SessionMode::Record) return;
  std::memcpy(output + outputLength, line, length);
  outputLength += length;
  if (flushDue) {
    flushDue = false;
    Flush();
  }
}

void WriteLine(const char* word) {
  Text text = StartLine();
  text.Put(word);
  EndLine(text);
}

void WriteLine(const char* word, std::uint32_t value) {
  Text text = StartLine();
  text.Put(word);
  text.Put(' ');
  text.Number(value);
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
  if (mode == SessionMode::Record) {
    Tell("the session stops being recorded in", 0,
         "the game stood still for more than a day, longer than a session holds; it replays "
         "up to here");
  }
  CloseFile();
  mode = SessionMode::Play;
}

// The change of a time reading since the one before, written the first time as `clock T`.
std::int32_t TimeChange(std::uint32_t value) {
  if (!timeStarted) {
    WriteLine("clock", value);
    timeStarted = true;
    lastTime = value;
    flushedAt = value;
  }
  const std::int32_t change = static_cast<std::int32_t>(value - lastTime);
  lastTime = value;
  if (mode == SessionMode::Record && BeyondLongestGap(change)) StopBeforeGap();
  if (value - flushedAt >= FlushEvery) {
    flushDue = true;  // with the line this reading is written in
    flushedAt = value;
  }
  return change;
}

void WriteTime(const char* word, std::uint32_t value) {
  const std::int32_t change = TimeChange(value);
  Text text = StartLine();
  text.Put(word);
  text.Put(' ');
  text.Signed(change);
  EndLine(text);
}

void Record(Reading reading, std::uint32_t value) {
  switch (reading) {
    case Reading::Clock:
      // Written with the rate meter's reading of the same idle pass, as one line.
      clockPending = true;
      pendingClock = value;
      return;
    case Reading::Rate: {
      const std::int32_t clock = TimeChange(clockPending ? pendingClock : value);
      const std::int32_t rate = TimeChange(value);
      clockPending = false;
      Text text = StartLine();
      text.Put("idle ");
      text.Signed(clock);
      text.Put(' ');
      text.Signed(rate);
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

char input[65536];
std::size_t inputStart = 0, inputEnd = 0;
bool inputDone = false;
std::uint32_t lineNumber = 0;
bool lineHeld = false;  // the line read is not taken yet: its tick is not due

constexpr std::size_t MaxWords = 6;
const char* words[MaxWords];
std::size_t wordCount = 0;
const char* quoted = nullptr;  // the `over` line's text, unescaped in place

// The replay's clock against the recording's: a tick is due when the host has moved on from
// the first idle pass as far as the recording had.
bool paced = false;
std::uint32_t recordBase = 0, hostBase = 0;
std::uint32_t idleClock = 0, idleRate = 0;

[[noreturn]] void Fail(std::uint32_t code, const char* detail) {
  Tell("cannot replay", lineNumber, detail);
  CloseFile();
  platform::EndProcess(code);
}

// The session ends here, wherever the game is: so did the recording.
[[noreturn]] void EndReplay() {
  CloseFile();
  mode = SessionMode::Play;
  platform::EndProcess(0);
}

bool Refill() {
  if (inputDone) return false;
  if (inputStart > 0) {
    std::memmove(input, input + inputStart, inputEnd - inputStart);
    inputEnd -= inputStart;
    inputStart = 0;
  }
  const std::uint32_t room = static_cast<std::uint32_t>(sizeof input - inputEnd);
  const std::uint32_t got = platform::ReadFile(file, input + inputEnd, room);
  if (got == 0) inputDone = true;
  inputEnd += got;
  return got != 0;
}

// Splits the line into words; the rest of an `over` line after its numbers is a quoted text.
bool SplitWords() {
  wordCount = 0;
  quoted = nullptr;
  char* at = line;
  while (*at != '\0') {
    while (*at == ' ' || *at == '\t') *at++ = '\0';
    if (*at == '\0') break;
    if (*at == '"') {
      quoted = ++at;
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
    if (wordCount == MaxWords) return false;
    words[wordCount++] = at;
    while (*at != '\0' && *at != ' ' && *at != '\t') ++at;
  }
  return true;
}

// The next line that is not blank or a comment, into `line`; false at the file's end.
bool ReadLine() {
  for (;;) {
    const char* newline = nullptr;
    for (;;) {
      newline =
          static_cast<const char*>(std::memchr(input + inputStart, '\n', inputEnd - inputStart));
      if (newline != nullptr || !Refill()) break;
    }
    const std::size_t available = inputEnd - inputStart;
    if (newline == nullptr && available == 0) return false;
    std::size_t length =
        newline != nullptr ? static_cast<std::size_t>(newline - input) - inputStart : available;
    ++lineNumber;
    if (length >= sizeof line) Fail(UnreadableFile, "the line is too long");
    std::memcpy(line, input + inputStart, length);
    inputStart += length + (newline != nullptr ? 1 : 0);
    if (length > 0 && line[length - 1] == '\r') --length;
    line[length] = '\0';
    if (std::memchr(line, '\0', length) != nullptr) Fail(UnreadableFile, "the line holds a NUL");
    const char* first = line;
    while (*first == ' ' || *first == '\t') ++first;
    if (*first == '\0' || *first == '#') continue;
    if (!SplitWords()) Fail(UnreadableFile, "the line does not parse");
    return true;
  }
}

bool Is(const char* word) { return wordCount > 0 && std::strcmp(words[0], word) == 0; }

void Arguments(std::size_t count);
std::uint32_t Number(std::size_t i, bool change = false);

// The next line, taken; cut short when the file ends before its last line. The `clock` line
// comes before the first time reading, whichever the game made first (an idle pass, or New
// Game's start when a command came before it): it sets the time the others count on from.
void TakeLine() {
  if (lineHeld) {
    lineHeld = false;
    return;
  }
  for (;;) {
    if (!ReadLine())
      Fail(UnreadableFile, "the file ends here, before its last line: it is cut short");
    if (!Is("clock")) return;
    Arguments(1);
    lastTime = Number(1);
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
  Text text{detail, detail + sizeof detail - 1};
  text.Put("the recording has '");
  text.Put(words[0]);
  text.Put("' where the game ");
  text.Put(where);
  text.Put(": the replay has gone another way than the game it recorded");
  *text.at = '\0';
  Fail(Diverged, detail);
}

bool ParseNumber(const char* text, bool negative, std::uint32_t& value) {
  if (*text == '\0') return false;
  std::uint64_t total = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
    total = total * 10 + static_cast<std::uint64_t>(*text - '0');
    if (total > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return false;
  }
  value = negative ? 0u - static_cast<std::uint32_t>(total) : static_cast<std::uint32_t>(total);
  return true;
}

// Word i of the line as a number: unsigned, or a time change that may be negative.
std::uint32_t Number(std::size_t i, bool change) {
  std::uint32_t value = 0;
  const char* text = i < wordCount ? words[i] : "";
  const bool negative = change && *text == '-';
  if (!ParseNumber(negative ? text + 1 : text, negative, value)) {
    Fail(UnreadableFile, change ? "a time change is a whole number of milliseconds"
                                : "the line lacks a number from 0 to 4294967295");
  }
  if (change && (negative ? 0u - value : value) > LongestGap) {
    Fail(UnreadableFile, "a time change is at most a day (86400000 ms) either way");
  }
  return value;
}

void Arguments(std::size_t count) {
  if (wordCount != count + 1 || quoted != nullptr) {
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
  lastTime += Number(1, true);
  return lastTime;
}

std::uint32_t Replay(Reading reading, std::uint32_t value) {
  switch (reading) {
    case Reading::Clock:
      if (!paced) {
        paced = true;
        recordBase = idleClock;
        hostBase = value;
      }
      return idleClock;
    case Reading::Rate:
      return idleRate;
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

SessionMode Session() { return mode; }

bool KeepsBestScore() { return mode != SessionMode::Replay; }

bool StartSession(SessionMode wanted, const char* name) {
  ResetSession();
  std::size_t length = std::strlen(name);
  if (length >= sizeof fileName) length = sizeof fileName - 1;
  std::memcpy(fileName, name, length);
  fileName[length] = '\0';
  if (wanted == SessionMode::Record) {
    file = platform::OpenFile(platform::FilePlace::Named, name, platform::FileAccess::CreateAlways);
    if (file == 0) {
      Tell("the session cannot be recorded in", 0, platform::LastFileError());
      return true;  // the game plays on unrecorded
    }
    mode = SessionMode::Record;
    WriteLine(Header);
    return true;
  }
  if (wanted == SessionMode::Replay) {
    file = platform::OpenFile(platform::FilePlace::Named, name, platform::FileAccess::ReadExisting);
    if (file == 0) {
      Tell("cannot replay", 0, platform::LastFileError());
      return false;
    }
    mode = SessionMode::Replay;
    if (!ReadLine() || wordCount != 2 || quoted != nullptr ||
        std::strcmp(words[0], "snake-session") != 0 || std::strcmp(words[1], "1") != 0) {
      Tell("cannot replay", lineNumber, "not a session file of version 1 ('snake-session 1')");
      CloseFile();
      mode = SessionMode::Play;
      return false;
    }
  }
  return true;
}

void EndSession() {
  if (mode == SessionMode::Record) {
    WriteLine("end");
    Flush();
  } else if (mode == SessionMode::Replay && replayingInput) {
    // The replay closes the game where the recording did: the file's last line follows.
    Expect("end", "closes");
  }
  CloseFile();
  mode = SessionMode::Play;
}

void SaveRecording() {
  if (mode != SessionMode::Record) return;
  Flush();
  CloseFile();
  mode = SessionMode::Play;
}

void ResetSession() {
  CloseFile();
  mode = SessionMode::Play;
  fileName[0] = '\0';
  replayingInput = false;
  timeStarted = false;
  lastTime = 0;
  outputLength = 0;
  clockPending = false;
  flushedAt = 0;
  flushDue = false;
  inputStart = inputEnd = 0;
  inputDone = false;
  lineNumber = 0;
  lineHeld = false;
  wordCount = 0;
  paced = false;
}

std::uint32_t Read(Reading reading, std::uint32_t value) {
  if (mode == SessionMode::Record) Record(reading, value);
  if (mode == SessionMode::Replay) return Replay(reading, value);
  return value;
}

void RecordInput(std::uint32_t message, std::uintptr_t wParam) {
  if (mode != SessionMode::Record) return;
  if (message == KeyDown) WriteLine("key", static_cast<std::uint32_t>(wParam));
  if (message == Command) WriteLine("command", static_cast<std::uint32_t>(wParam));
  if (message == Close) WriteLine("close");
}

void RecordTick(std::uint32_t systemTime) {
  if (mode == SessionMode::Record) WriteTime("tick", systemTime);
}

void CheckGameOver(std::uint32_t score, std::uint32_t best, std::uint32_t reason,
                   const char* text) {
  if (mode == SessionMode::Record) {
    Text out = StartLine();
    out.Put("over ");
    out.Number(score);
    out.Put(' ');
    out.Number(best);
    out.Put(' ');
    out.Number(reason);
    out.Put(" \"");
    for (const char* c = text; *c != '\0'; ++c) {
      if (*c == '"' || *c == '\\') out.Put('\\');
      out.Put(*c);
    }
    out.Put('"');
    EndLine(out);
    Flush();  // a game's end reaches the disk at once
    return;
  }
  if (mode != SessionMode::Replay) return;
  Expect("over", "ends a game");
  if (wordCount != 4 || quoted == nullptr) {
    Fail(UnreadableFile, "'over' takes a score, a best score, an end reason and a quoted text");
  }
  const std::uint32_t wants[3] = {Number(1), Number(2), Number(3)};
  const std::uint32_t gots[3] = {score, best, reason};
  const char* names[3] = {"score", "best score", "end reason"};
  for (int i = 0; i < 3; ++i) {
    if (wants[i] == gots[i]) continue;
    char detail[160];
    Text out{detail, detail + sizeof detail - 1};
    out.Put("the game ended with ");
    out.Put(names[i]);
    out.Put(' ');
    out.Number(gots[i]);
    out.Put(", the recording with ");
    out.Number(wants[i]);
    *out.at = '\0';
    Fail(Diverged, detail);
  }
  if (std::strcmp(quoted, text) != 0) {
    Fail(Diverged, "the game's report differs from the recorded one");
  }
}

bool ShowGameOverBox(platform::Handle owner, const char* text, const char* title,
                     std::uint32_t type) {
  if (mode == SessionMode::Replay) {
    TakeLine();
    if (Is("end")) {
      // The recording ended with the box open: the replay shows it, then ends there too.
      platform::ShowMessageBox(owner, text, title, type, 1);
      EndReplay();
    }
    if (!Is("box")) Unexpected("shows its message box");
    Arguments(1);
    const std::uint32_t open = Number(1);
    if (open > LongestGap) Fail(UnreadableFile, "a message box stays open a day at most");
    // A box the recording's player closed at once is closed as soon as it can be.
    const std::uint32_t closeAfter = open != 0 ? open : 1;
    return platform::ShowMessageBox(owner, text, title, type, closeAfter) < closeAfter;
  }
  const std::uint32_t open = platform::ShowMessageBox(owner, text, title, type);
  if (mode != SessionMode::Record) return false;
  if (open > LongestGap) {
    StopBeforeGap();
    return false;
  }
  WriteLine("box", open);
  return false;
}

ReplayEvent NextReplayEvent() {
  TakeLine();
  if (Is("idle")) {
    Arguments(2);
    idleClock = lastTime + Number(1, true);
    idleRate = idleClock + Number(2, true);
    lastTime = idleRate;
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
    const std::uint32_t due = lastTime + Number(1, true);
    // Keeps the recorded pace where no idle pass did (an open menu held the loop).
    if (paced &&
        static_cast<std::int32_t>((platform::TickCount() - hostBase) - (due - recordBase)) < 0) {
      lineHeld = true;
      return {ReplayStep::Wait, 0, 0};
    }
    lastTime = due;
    return {ReplayStep::Tick, 0, 0};
  }
  if (Is("end")) EndReplay();
  Unexpected("takes its next input, tick or idle pass");
}

void ReplayDiverged(const char* what) { Fail(Diverged, what); }

bool ReplayingInput() { return replayingInput; }
void SetReplayingInput(bool replaying) { replayingInput = replaying; }

}  // namespace snake
