// The simulated host in virtual time, for in-process tests and snake-headless.
// Every platform call that matters is written to the trace, one JSON object a line.
//
// Its model:
// - Time is counted in microseconds from 0. Every clock read (tick count, counter) takes
//   10 us, so busy waits end; a sleep takes its milliseconds. The tick count is the
//   configured clock plus the milliseconds, wrapping; the counter runs at 10,000,000 a second.
// - Messages are taken in this order: the quit message, input, one paint for any number of
//   invalidations, then a timer that is due. A timer keeps its grid: periods missed while
//   the thread was held are skipped, not made up.
// - A message box stays open for the box delay, dispatching only paints and timers, and is
//   then closed with OK; the start-up dialog gets its push button pressed at once.
// - A script's `seed N` gives the low 32 bits of the next counter read made while the window
//   handles input: New Game's seeding, the only such read.
// - A part of the window presented outside a paint is traced as an overlay, named by the
//   program's Observer.
// - A picture or MIDI file exists when it is found under the working directory ("res\x" is
//   res/x); MIDI devices are numbered from 1 as they open, 0 for a missing file.
// The host knows nothing of the game: what reads the game's state (the state and tick lines,
// the picture dumps) is an Observer that the program running on it registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "platform/platform.h"

namespace virtualhost {

// What the program starts on (the script's set-up commands).
struct Config {
  std::uint32_t screenWidth = 1024;
  std::uint32_t screenHeight = 768;
  std::uint32_t clock = 0;       // the millisecond tick count at start
  std::uint64_t counter = 0;     // the high-resolution counter at start
  std::uint32_t boxDelay = 500;  // milliseconds a message box stays open
  bool traceTicks = false;       // a "tick" line after every tick that got past the halted test
};

// Thrown by EndProcess and at the end of a script; RunScript catches it.
struct ProgramEnded {
  std::uint32_t code;
};

enum class Dump : std::uint8_t { Window, BackBuffer };

// The program's own state, as the trace and the dumps show it.
struct Observer {
  bool (*tickWillRun)() = nullptr;  // before a timer fires: will it get past halted?
  void (*writeState)(const char* event) = nullptr;  // one "state" or "tick" line
  platform::Picture (*picture)(Dump which) = nullptr;
  const char* (*overlay)() = nullptr;  // the overlay the window shows: "pause" or "music"
};
void Observe(const Observer& observer);

// Puts the host back to its start: time 0, no window, no timer, no input, an empty trace.
void Reset(const Config& config = {});

// Keeps the trace in memory instead of writing it to standard output.
void CaptureTrace(bool on);
const std::string& Trace();
void ClearTrace();

// Input for the main window, delivered when the program next takes messages.
void QueueKey(std::uint32_t virtualKey);
void QueueCommand(std::uint32_t id);

// Moves virtual time on without dispatching anything.
void Advance(std::uint32_t milliseconds);
std::uint64_t NowMicroseconds();

// Parses a whole script, then runs `program` on it from a fresh host. `program` starts the
// program from its own start and runs it until it ends the process (or the script ends).
// Returns the exit code: the program's own, 0 at the end of the script, 2 for a bad script
// (the message, naming the line, goes to *error, or to standard error), 1 when a trace line
// or a dump could not be written in full (one message for the whole run, the same way).
int RunScript(std::istream& script, void (*program)(), std::string* error = nullptr);
// The same for a script read line by line from a file descriptor as it arrives (standard
// input): each line runs as soon as the run reaches it, and the output is flushed whenever
// the run waits for more of the script.
int StreamScript(int descriptor, void (*program)());
// Runs `program` on a fresh host with no script, until it ends the process itself.
int RunUnscripted(const Config& config, void (*program)());

// Asks the run going on to stop, from a signal handler (it sets a flag and wakes a run that
// waits for its script, both safe in a handler): the run ends at
// the next point where the program takes messages or the run waits for more of its script, as
// a program killed there, with no exit line and no word on lost output. False when no run goes on.
bool RequestStop(int signalNumber);
// The signal that stopped the last run, 0 when none did.
int StopSignal();

// One JSON object on one line of the trace, built in a fixed buffer so that tracing never
// allocates: {"t":...,"event":"...",...}.
class TraceLine {
 public:
  explicit TraceLine(const char* event);
  TraceLine& Text(const char* key, const char* value);
  TraceLine& Number(const char* key, std::uint64_t value);
  TraceLine& Signed(const char* key, std::int64_t value);
  TraceLine& Flag(const char* key, bool value);
  TraceLine& Hex(const char* key, const std::uint8_t* bytes, std::size_t count);  // 2 digits a byte
  void Emit();

 private:
  void Put(char c);
  void Put(const char* text);
  void Key(const char* key);
  void Digits(std::uint64_t value);
};

}  // namespace virtualhost
