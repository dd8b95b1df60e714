// The session file's lines: written as the game records them, read back as it replays them.
#include <cstring>
#include <string_view>

#include "session/session_state.h"

namespace snake::sessionfile {

using classic::TextWriter;

// Shared by the writing and reading halves here and by the session code above them. The mode
// decides whether the writers do anything. state.line serves both directions, and the words and
// quoted text point into it, so they hold only until the next ReadLine.
SessionState state;

// Line number 0 means that no line is to blame, and is left out. The call only reports: ending the
// process or changing the mode is left to the caller.
void Tell(const char* what, std::uint32_t lineNumber, const char* detail) {
  char message[512];
  TextWriter text(message, sizeof message);
  if (state.checkOnly) {
    if (lineNumber != 0) text.Put("line ").Number(lineNumber).Put(": ");
  } else {
    text.Put("snake: ").Put(what).Put(' ').Put(state.fileName);
    if (lineNumber != 0) text.Put(", line ").Number(lineNumber);
    text.Put(": ");
  }
  text.Put(detail);
  platform::ReportProblem(message);
}

// ---- writing -------------------------------------------------------------------------

void CloseFile() {
  if (state.file != 0) platform::CloseFile(state.file);
  state.file = 0;
}

namespace {

// A failed write is said once; the game plays on unrecorded.
void StopRecording() {
  Tell("the session could not be recorded in", 0, platform::LastFileError());
  CloseFile();
  // With the mode back at Play, EndLine and Flush drop whatever is still written, so callers need
  // not test for the failure.
  state.mode = SessionMode::Play;
  state.outputLength = 0;
}

}  // namespace

void Flush() {
  if (state.mode != SessionMode::Record || state.outputLength == 0) return;
  const std::uint32_t length = static_cast<std::uint32_t>(state.outputLength);
  // A short write counts as a failure too: a file missing part of a line would not replay.
  if (platform::WriteFile(state.file, state.output, length) != length) {
    StopRecording();
    return;
  }
  state.outputLength = 0;
}

// Lines are built in the one state.line, so each must go through EndLine before the next is
// started.
TextWriter StartLine() { return TextWriter(state.line, sizeof state.line); }

void EndLine(TextWriter& text) {
  text.Put('\n');
  const std::size_t length = text.Length();
  if (state.outputLength + length > sizeof state.output) Flush();
  // Tested after the Flush above, which may have failed and stopped the recording.
  if (state.mode != SessionMode::Record) return;
  std::memcpy(state.output + state.outputLength, state.line, length);
  state.outputLength += length;
  // Acted on only once the line is in the buffer, so that the line that raised the flag reaches
  // the file with it.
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

void WriteLastLine() {
  const std::string_view line = SessionLastLine;
  TextWriter text = StartLine();
  text.Put(line.substr(0, line.size() - 1));  // EndLine puts the newline
  EndLine(text);
}

// ---- reading -------------------------------------------------------------------------

[[noreturn]] void Fail(std::uint32_t code, const char* detail) {
  Tell("cannot replay", state.lineNumber, detail);
  CloseFile();
  platform::EndProcess(code);
}

namespace {

// Moves the unread bytes to the front and reads more behind them: with start 100 and end 130, 30
// bytes move to 0 and reading goes on at 30. Pointers into the input are stale afterwards, so
// ReadLine searches again.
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
  // Splits in place, ending words with NULs: `over 12 30 1 7 "a \"b\""` gives five words and the
  // quoted text a "b". Too many words, an unclosed quote or anything but blanks after the closing
  // one is refused.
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

}  // namespace

// Blank lines and those starting with # are skipped but still counted, so reported numbers match
// the file. A last line without a newline is taken as well.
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
    // A length equal to the buffer's size is refused too, as the closing NUL needs a byte.
    if (length >= sizeof state.line) Fail(UnreadableFile, "the line is too long");
    std::memcpy(state.line, state.input + state.inputStart, length);
    state.inputStart += length + (newline != nullptr ? 1 : 0);
    // For "tick 5\r\n" the length drops from 7 to 6, while the input has already moved on by 8.
    if (length > 0 && state.line[length - 1] == '\r') --length;
    state.line[length] = '\0';
    // Words are compared as C strings, so a NUL inside would hide the rest of the line.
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

// A line that opens with a quote has no words, and words[0] would then be left from an earlier
// line.
bool Is(const char* word) { return state.wordCount > 0 && std::strcmp(state.words[0], word) == 0; }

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
  // A negative change comes back wrapped: -5 gives 4294967291, and adding that to a time of 100
  // yields 95.
  return negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

// The count leaves out the kind itself: Arguments(2) takes `idle 5 3`, which is three words.
void Arguments(std::size_t count) {
  if (state.wordCount != count + 1 || state.quoted != nullptr) {
    Fail(UnreadableFile, "the line has other words than its kind takes");
  }
}

}  // namespace snake::sessionfile
