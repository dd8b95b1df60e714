// Recording and replaying a session, and the face the window and the frame meet it by.
#include "session/session.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "records/records.h"
#include "session/session_state.h"

namespace snake {

namespace {

using classic::TextWriter;
using namespace sessionfile;

// ---- recording -----------------------------------------------------------------------

bool BeyondLongestGap(std::int32_t change) {
  return change > static_cast<std::int32_t>(LongestGap) ||
         change < -static_cast<std::int32_t>(LongestGap);
}

// A gap no session holds: the recording ends before it, and the game plays on unrecorded.
void StopBeforeGap() {
  WriteLastLine();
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

void RecordInput(std::uint32_t message, std::uintptr_t wParam) {
  if (state.mode != SessionMode::Record) return;
  if (message == KeyDown) WriteLine("key", static_cast<std::uint32_t>(wParam));
  if (message == Command) WriteLine("command", static_cast<std::uint32_t>(wParam));
  if (message == Close) WriteLine("close");
}

void RecordBoxTime(std::uint32_t open) {
  if (state.mode != SessionMode::Record) return;
  if (open > LongestGap) {
    StopBeforeGap();
    return;
  }
  WriteLine("box", open);
}

// ---- replaying -----------------------------------------------------------------------

// The replay ends here, where the recording did: the process ends with code 0.
[[noreturn]] void EndReplay() {
  CloseFile();
  state.mode = SessionMode::Play;
  platform::EndProcess(0);
}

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

// The end-of-game box: how long the replay shows it (the recorded time), with whether the
// recording ended while it was open.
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

// The replay, a step at a time, for the main loop. Wait while the next tick is not yet due (the
// replay keeps its recorded pace). Ends the process at the file's end or at a line it cannot
// take.
enum class ReplayStep : std::uint8_t { Idle, Input, Tick, Wait };
struct ReplayEvent {
  ReplayStep step;
  std::uint32_t message;  // Input: KeyDown, Command or Close
  std::uintptr_t wParam;
};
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

}  // namespace

SessionMode CurrentSessionMode() { return state.mode; }

namespace {

bool OpenSession(SessionMode wanted, const char* name) {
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

}  // namespace

bool StartSession(SessionMode wanted, const char* name) {
  ResetSession();
  return OpenSession(wanted, name);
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

void CheckSessionFile(const char* file) {
  ResetSession();
  state.checkOnly = true;
  if (!OpenSession(SessionMode::Replay, file)) platform::EndProcess(UnreadableFile);
  CheckReplayFile();
  CloseFile();
  platform::EndProcess(0);
}

void EndSession() {
  if (state.mode == SessionMode::Record) {
    WriteLastLine();
    Flush();
  } else if (state.mode == SessionMode::Replay && state.replaying) {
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

// ---- the session's face --------------------------------------------------------------

bool EndsStartupDialogAtOnce() { return state.mode == SessionMode::Replay; }

std::uint32_t TakeReading(Reading reading, std::uint32_t value) {
  if (state.mode == SessionMode::Record) Record(reading, value);
  if (state.mode == SessionMode::Replay) return Replay(reading, value);
  return value;
}

// Mended: a replay wrote its own games' best scores into the player's score file.
std::uint32_t ReadBestScore(std::uint32_t best) {
  if (state.mode != SessionMode::Replay) ReadScoreSlot(ScoreFile, best, BestScoreSlot);
  return TakeReading(Reading::Best, best);
}

void StoreNewBest(std::uint32_t best) {
  if (state.mode != SessionMode::Replay) StoreBestScore(best);
}

LoopTurn TakeLoopTurn(platform::Handle window) {
  if (state.mode != SessionMode::Replay) return LoopTurn::Idle;
  const ReplayEvent event = NextReplayEvent();
  switch (event.step) {
    case ReplayStep::Idle:
      return LoopTurn::Idle;
    case ReplayStep::Input:
      state.replaying = true;
      platform::SendInputMessage(window, event.message, event.wParam);
      state.replaying = false;
      return LoopTurn::Taken;
    case ReplayStep::Tick:
      state.tickDue = true;
      return LoopTurn::Tick;
    case ReplayStep::Wait:
      platform::SleepMilliseconds(1);
      return LoopTurn::Taken;
  }
  return LoopTurn::Taken;
}

bool TakesInput(std::uint32_t message, std::uintptr_t wParam) {
  if (state.mode == SessionMode::Replay && !state.replaying) {
    return message == Close || (message == KeyDown && wParam == platform::key::Escape);
  }
  RecordInput(message, wParam);
  return true;
}

bool TakesTick() {
  if (state.mode != SessionMode::Replay) return true;
  const bool due = state.tickDue;
  state.tickDue = false;
  return due;
}

void TickRan(bool ran, std::uint32_t systemTime) {
  if (!ran) {
    if (state.mode == SessionMode::Replay) Fail(Diverged, "a recorded tick finds the game halted");
    return;
  }
  if (state.mode == SessionMode::Record) WriteTime("tick", systemTime);
}

bool ChecksGameEnds() { return state.mode != SessionMode::Play; }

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

bool ShowReportBox(platform::Handle owner, const char* text) {
  if (state.mode == SessionMode::Replay) {
    bool recordingEndsInIt = false;
    const std::uint32_t closeAfter = ReplayedBoxTime(recordingEndsInIt);
    const std::uint32_t open =
        platform::ShowMessageBox(owner, text, ReportTitle, MessageBoxInformationOk, closeAfter);
    if (recordingEndsInIt) EndReplay();
    return open < closeAfter;
  }
  RecordBoxTime(platform::ShowMessageBox(owner, text, ReportTitle, MessageBoxInformationOk));
  return false;
}

}  // namespace snake
