// The virtual host's own state, shared by its files.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classic/queue.h"
#include "platform/platform.h"
#include "platform/virtual/virtual_host.h"

namespace virtualhost::detail {

constexpr std::uint64_t Never = ~std::uint64_t{0};
constexpr std::uint64_t ReadStep = 10;  // microseconds each clock read takes, so busy waits end

// One command of the script that takes effect at a virtual time (waits only move time on).
struct ScriptItem {
  enum class Kind : std::uint8_t { Key, Command, Seed, DumpState, DumpWindow, DumpBackBuffer };
  Kind kind;
  std::uint64_t time;  // microseconds
  std::uint32_t value;
  std::string file;
};

struct Script {
  Config config;
  std::string lineRoom;  // where each line is read
  std::vector<ScriptItem> items;  // in time order
  std::uint64_t end = 0;          // microseconds: the run ends when time reaches it
  // A script read as it arrives: its next lines are read when the run has used up the ones
  // before (the output is flushed first, so whoever writes them has seen what they did).
  std::istream* stream = nullptr;
  std::size_t lineNumber = 0;
  bool waited = false;
};

// False with a message naming the line for an unknown command or a malformed line.
bool ParseScript(std::istream& in, Script& script, std::string& error);
// The same for the rest of a script whose lines before, up to script.lineNumber, are already
// in `script`.
bool ParseMoreScript(std::istream& in, Script& script, std::string& error);
// Text from a script as a message shows it: control characters as \xHH.
std::string Shown(std::string_view text);

// A script read from a file descriptor as its bytes arrive (standard input, a pipe). While it
// waits for them it also watches `wake` (-1 for none), the pipe a stop is told on.
class DescriptorBuffer : public std::streambuf {
 public:
  DescriptorBuffer(int fd, int wakeFd) : descriptor(fd), wake(wakeFd) {}

 protected:
  int_type underflow() override;

 private:
  int descriptor;
  int wake;
  char bytes[16384];
};
// Reads one more line of a streamed script; false at its end. A malformed line ends the run
// with exit code 2 and its message.
bool ReadStreamedLine(Script& script);
void RunScriptItem(const ScriptItem& item);

struct Input {
  bool command;
  std::uint32_t value;
};

struct Host {
  Config config;
  std::uint64_t now = 0;            // microseconds since start
  std::uint64_t nextCheck = Never;  // when the script next needs attention
  bool started = false;             // the main loop has begun: the script takes effect
  Script* script = nullptr;
  std::size_t nextItem = 0;
  bool seedPending = false;
  std::uint32_t seed = 0;
  bool handlingInput = false;  // the window is handed input: a counter read then seeds

  std::vector<Input> inputs;  // held input, delivered from inputHead on
  std::size_t inputHead = 0;
  classic::MessageQueue queue;  // the quit message, the paint and the timers, in microseconds

  platform::WindowClass windowClass = {};
  bool classRegistered = false;
  platform::Handle window = 0;
  platform::Handle lastHandle = 0;
  std::uint32_t midiDevices = 0;
  bool dialogEnded = false;

  bool capture = false;
  std::string trace;
  Observer observer;

  // The first output of the run that did not reach its place: the run then ends with code 1
  // and one line saying so.
  bool outputLost = false;
  char lostOutput[256] = {};  // "standard output" or a dump's file name, cut to fit
  int lostError = 0;          // its errno, 0 when there was no picture to dump, or:
};
constexpr int NotARegularFile = -1;  // a dump named a folder, a device or a FIFO

extern Host host;

// Set from a signal handler (RequestStop) while a run goes on: the run stops at the next point
// where the program takes messages or the run waits for more of its script.
extern volatile std::sig_atomic_t stopSignal;
extern volatile std::sig_atomic_t running;
// The write end of the pipe a streamed run waits on beside its script, -1 when none: a stop
// writes a byte to it, so a signal that comes just before the wait begins still ends it.
extern volatile std::sig_atomic_t stopWake;
// Ends the run, as a program killed there, when a stop was asked for.
void CheckStop();

// Moves time to target, running each script item at its own time on the way.
void AdvanceTo(std::uint64_t target);
// Runs the script items that are due, and ends the run at the script's end.
void CatchUp();
// Prints the exit event and unwinds to RunScript.
[[noreturn]] void EndRun(std::uint32_t code);

// Notes output that did not reach its place; only the first is told.
void LoseOutput(const char* where, int error);
// Flushes standard output when the trace goes there, noting a failure.
void FlushOutput();

// A state line through the program's observer, when it has one.
void WriteState(const char* event);

}  // namespace virtualhost::detail
