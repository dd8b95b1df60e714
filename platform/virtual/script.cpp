// The headless script: parsed whole before the run, then played against virtual time.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string_view>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "platform/classic/text.h"
#include "platform/virtual/host_state.h"

namespace virtualhost::detail {

namespace {

using Kind = ScriptItem::Kind;

constexpr std::size_t MaxWords = 4;

struct Line {
  std::string_view words[MaxWords];
  std::size_t count = 0;
  bool tooLong = false;
};

Line SplitLine(std::string_view text) {
  const std::size_t comment = text.find('#');
  if (comment != std::string_view::npos) text = text.substr(0, comment);
  Line line;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') ++i;
    if (i == start) break;
    if (line.count == MaxWords) {
      line.tooLong = true;
      break;
    }
    line.words[line.count++] = text.substr(start, i - start);
  }
  return line;
}

bool ParseKey(std::string_view word, std::uint64_t& value) {
  struct Name {
    std::string_view name;
    std::uintptr_t code;
  };
  static constexpr Name names[] = {{"left", platform::key::Left},
                                   {"right", platform::key::Right},
                                   {"up", platform::key::Up},
                                   {"down", platform::key::Down},
                                   {"escape", platform::key::Escape}};
  for (const Name& name : names) {
    if (word == name.name) {
      value = name.code;
      return true;
    }
  }
  return classic::ReadNumber(word, 255, value);
}

constexpr std::uint64_t Max32 = 0xFFFFFFFFu;
// The latest end a script may have, in microseconds: far below the wrap of the 64-bit clock,
// so that time run on past the end by the longest sleep or timer period stays exact.
constexpr std::uint64_t LatestEnd = std::uint64_t{1} << 63;
// The longest wait: a day, the longest gap a session holds; a day of virtual time takes a few
// seconds to run.
constexpr std::uint64_t LongestWait = 86'400'000;
// The longest a message box stays open: an hour, so that the gap a box leaves in a recording
// stays well within a day.
constexpr std::uint64_t LongestBoxDelay = 3'600'000;

// One line into the script; an empty string when it is good, else what is wrong with it.
std::string ParseLine(const Line& line, bool& waited, Script& script) {
  const std::string_view name = line.words[0];
  const std::size_t arguments = line.count - 1;
  // The command's name for a message, made only for one: a good line allocates nothing.
  auto quoted = [&]() {
    std::string text(1, '\'');  // built piece by piece: g++ 12 at -O3 misreads the + form
    text.append(Shown(name)).push_back('\'');
    return text;
  };
  auto needs = [&](std::size_t count, const char* what) -> std::string {
    if (line.tooLong || arguments != count) return quoted() + " takes " + what;
    return "";
  };
  auto number = [&](std::size_t index, std::uint64_t max, std::uint64_t& value) -> bool {
    return classic::ReadNumber(line.words[index], max, value);
  };
  const bool setUp = name == "screen" || name == "clock" || name == "counter" ||
                     name == "boxdelay" || name == "trace";
  if (setUp && waited) {
    return quoted() + " is a set-up command and must come before the first wait";
  }

  std::uint64_t a = 0, b = 0;
  Config& config = script.config;
  if (name == "screen") {
    if (std::string e = needs(2, "a width and a height"); !e.empty()) return e;
    if (!number(1, Max32, a) || !number(2, Max32, b)) return "screen size out of range";
    config.screenWidth = static_cast<std::uint32_t>(a);
    config.screenHeight = static_cast<std::uint32_t>(b);
  } else if (name == "clock") {
    if (std::string e = needs(1, "milliseconds"); !e.empty()) return e;
    if (!number(1, Max32, a)) return "'clock' takes milliseconds from 0 to 4294967295";
    config.clock = static_cast<std::uint32_t>(a);
  } else if (name == "boxdelay") {
    if (std::string e = needs(1, "milliseconds"); !e.empty()) return e;
    if (!number(1, LongestBoxDelay, a)) {
      return "'boxdelay' takes milliseconds from 0 to " + std::to_string(LongestBoxDelay) +
             " (an hour)";
    }
    config.boxDelay = static_cast<std::uint32_t>(a);
  } else if (name == "counter") {
    if (std::string e = needs(1, "a count"); !e.empty()) return e;
    if (!number(1, ~std::uint64_t{0}, a)) return "the counter takes an unsigned 64-bit count";
    config.counter = a;
  } else if (name == "trace") {
    if (line.count != 2 || line.words[1] != "ticks") return "only 'trace ticks' is known";
    config.traceTicks = true;
  } else if (name == "wait") {
    if (std::string e = needs(1, "milliseconds"); !e.empty()) return e;
    if (!number(1, LongestWait, a)) {
      return "'wait' takes milliseconds from 0 to " + std::to_string(LongestWait) + " (a day)";
    }
    if (a * 1000 > LatestEnd - script.end) {
      return "the waits add up to more than " + std::to_string(LatestEnd / 1000) +
             " ms, a time the run cannot reach";
    }
    waited = true;
    script.end += a * 1000;
  } else if (name == "key" || name == "command" || name == "seed") {
    if (std::string e = needs(1, "one value"); !e.empty()) return e;
    Kind kind = Kind::Seed;
    if (name == "key") {
      if (!ParseKey(line.words[1], a))
        return "unknown key (left, right, up, down, escape or 0-255)";
      kind = Kind::Key;
    } else if (name == "command") {
      if (!number(1, 0xFFFF, a)) return "a command identifier is a number from 0 to 65535";
      kind = Kind::Command;
    } else if (!number(1, Max32, a)) {
      return "'seed' takes an unsigned 32-bit number";
    }
    script.items.push_back({kind, script.end, static_cast<std::uint32_t>(a), {}});
  } else if (name == "dump") {
    if (line.count == 2 && line.words[1] == "state") {
      script.items.push_back({Kind::DumpState, script.end, 0, {}});
    } else if (line.count == 3 && (line.words[1] == "window" || line.words[1] == "backbuffer")) {
      const Kind kind = line.words[1] == "window" ? Kind::DumpWindow : Kind::DumpBackBuffer;
      script.items.push_back({kind, script.end, 0, std::string(line.words[2])});
    } else {
      return "'dump' takes 'state', 'window FILE' or 'backbuffer FILE'";
    }
  } else {
    return "unknown command " + quoted();
  }
  return "";
}

}  // namespace

std::string Shown(std::string_view text) {
  std::string shown(4 * text.size() + 1, '\0');  // each byte four characters at most
  classic::TextWriter writer(shown.data(), shown.size());
  writer.Shown(text);
  shown.resize(writer.Length());
  return shown;
}

namespace {

// Room for the largest picture the game dumps, its 518 x 474 window picture.
std::uint8_t dumpPixels[518 * 474 * 3];

struct DumpFile {
  int fd;
  int error;  // the first write's errno, 0 while all went well
};

void WriteToDescriptor(void* context, void* data, int size) {
  DumpFile& file = *static_cast<DumpFile*>(context);
  const char* bytes = static_cast<const char*>(data);
  while (size > 0 && file.error == 0) {
    const ssize_t written = ::write(file.fd, bytes, static_cast<std::size_t>(size));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      file.error = written < 0 ? errno : ENOSPC;
      return;
    }
    bytes += written;
    size -= static_cast<int>(written);
  }
}

// A 24-bit BMP of the picture; written with plain file calls, so a dump never allocates.
void DumpPicture(Dump which, const std::string& file) {
  const platform::Picture surface = host.observer.picture != nullptr
                                        ? host.observer.picture(which)
                                        : platform::Picture{0, 0, nullptr};
  const std::int32_t width = surface.width, height = surface.height;
  if (surface.pixels == nullptr || width <= 0 || height <= 0 ||
      std::size_t(width) * std::size_t(height) * 3 > sizeof dumpPixels) {
    LoseOutput(file.c_str(), 0);
    return;
  }
  for (std::int32_t i = 0; i < width * height; ++i) {
    const std::uint32_t pixel = surface.pixels[i];
    dumpPixels[3 * i] = static_cast<std::uint8_t>(pixel >> 16);
    dumpPixels[3 * i + 1] = static_cast<std::uint8_t>(pixel >> 8);
    dumpPixels[3 * i + 2] = static_cast<std::uint8_t>(pixel);
  }
  // A picture goes to a file of its own: opened without waiting (a FIFO with no reader would
  // hold the run for good) and taken only when it is a regular file, emptied once it is.
  struct stat named {};
  if (::stat(file.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    LoseOutput(file.c_str(), NotARegularFile);
    return;
  }
  DumpFile out{::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644),
               0};
  if (out.fd < 0) {
    LoseOutput(file.c_str(), errno);
    return;
  }
  struct stat opened {};
  if (::fstat(out.fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(out.fd);
    LoseOutput(file.c_str(), NotARegularFile);
    return;
  }
  if (::ftruncate(out.fd, 0) != 0) out.error = errno;
  stbi_write_bmp_to_func(WriteToDescriptor, &out, width, height, 3, dumpPixels);
  if (::close(out.fd) != 0 && out.error == 0) out.error = errno;
  if (out.error != 0) LoseOutput(file.c_str(), out.error);
}

}  // namespace

namespace {

// The longest line a script may have: room for any command with a file name of the longest
// path the system opens (4096 bytes), and a comment. A longer line is refused before the rest
// of it is read, so a file or a stream without line ends costs no more than this.
constexpr std::size_t LongestLine = 8192;

enum class LineRead : std::uint8_t { Line, End, TooLong };

// The next line, without its line end, into room for one character more than the longest
// line (and the end of the text), so a longer one is known without reading the rest of it.
constexpr std::streamsize LineRoom = LongestLine + 2;

LineRead ReadLine(std::istream& in, std::string& room, std::string_view& text) {
  if (room.size() != LineRoom) room.resize(LineRoom);
  in.getline(room.data(), LineRoom);
  const auto got = static_cast<std::size_t>(in.gcount());
  if (in.fail() && !in.eof()) return LineRead::TooLong;  // the room filled before a line end
  if (in.eof() && got == 0) return LineRead::End;
  text = std::string_view(room.data(), in.eof() ? got : got - 1);  // the line end is not kept
  return text.size() > LongestLine ? LineRead::TooLong : LineRead::Line;
}

// One more line of the script; false at its end or, with the message in `error`, at a bad one.
bool ParseNextLine(std::istream& in, Script& script, std::string& error, bool& more) {
  std::string_view text;
  const LineRead read = ReadLine(in, script.lineRoom, text);
  more = read != LineRead::End;
  if (!more) return true;
  ++script.lineNumber;
  if (read == LineRead::TooLong) {
    error = "snake-headless: script line " + std::to_string(script.lineNumber) +
            ": the line is longer than " + std::to_string(LongestLine) + " characters";
    return false;
  }
  const Line line = SplitLine(text);
  if (line.count == 0 && !line.tooLong) return true;
  const std::string problem = ParseLine(line, script.waited, script);
  if (problem.empty()) return true;
  error = "snake-headless: script line " + std::to_string(script.lineNumber) + ": " + problem;
  return false;
}

}  // namespace

bool ParseScript(std::istream& in, Script& script, std::string& error) {
  script = Script{};
  return ParseMoreScript(in, script, error);
}

bool ParseMoreScript(std::istream& in, Script& script, std::string& error) {
  for (bool more = true; more;) {
    if (!ParseNextLine(in, script, error, more)) return false;
  }
  return true;
}

void FlushOutput() {
  if (!host.capture && std::fflush(stdout) != 0) LoseOutput("standard output", errno);
}

DescriptorBuffer::int_type DescriptorBuffer::underflow() {
  // Whoever streams the script has seen all that its lines did once the run waits for more.
  pollfd ready[2] = {{descriptor, POLLIN, 0}, {wake, POLLIN, 0}};
  if (::poll(ready, 1, 0) == 0) FlushOutput();
  for (;;) {
    // Whoever has seen the output may stop the run at once: a signal that came before the wait
    // below began is in the flag and in the wake pipe, so the wait never outlasts it.
    CheckStop();
    if (wake >= 0) {
      const int woken = ::poll(ready, 2, -1);
      if (woken < 0 && errno == EINTR) continue;
      if (woken > 0 && ready[0].revents == 0) continue;  // only the wake: the stop, above
    }
    const ssize_t got = ::read(descriptor, bytes, sizeof bytes);
    if (got > 0) {
      setg(bytes, bytes, bytes + got);
      return traits_type::to_int_type(bytes[0]);
    }
    if (got < 0 && errno == EINTR) {
      CheckStop();  // a signal that ends the run, or one to carry on after
      continue;
    }
    return traits_type::eof();
  }
}

bool ReadStreamedLine(Script& script) {
  std::string error;
  bool more = false;
  if (!ParseNextLine(*script.stream, script, error, more)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    EndRun(2);
  }
  return more;
}

void RunScriptItem(const ScriptItem& item) {
  switch (item.kind) {
    case Kind::Key:
      host.inputs.push_back({false, item.value});
      break;
    case Kind::Command:
      host.inputs.push_back({true, item.value});
      break;
    case Kind::Seed:
      host.seedPending = true;
      host.seed = item.value;
      break;
    case Kind::DumpState:
      WriteState("state");
      break;
    case Kind::DumpWindow:
      DumpPicture(Dump::Window, item.file);
      break;
    case Kind::DumpBackBuffer:
      DumpPicture(Dump::BackBuffer, item.file);
      break;
  }
}

}  // namespace virtualhost::detail

namespace virtualhost {

namespace {
// The run's one message: to *error when the caller takes it, else to standard error.
void Fail(const std::string& message, std::string* error) {
  if (error != nullptr) {
    *error = message;
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

// Runs the program on the script from a fresh host until the program or the script ends.
int RunOn(detail::Script& script, void (*program)(), std::string* error) {
  Reset(script.config);
  std::size_t inputs = 0;
  for (const detail::ScriptItem& item : script.items) {
    inputs += item.kind == detail::ScriptItem::Kind::Key ||
              item.kind == detail::ScriptItem::Kind::Command;
  }
  detail::host.inputs.reserve(inputs + 256);
  detail::host.script = &script;

  std::uint32_t code = 0;
  detail::stopSignal = 0;
  detail::running = 1;
  try {
    program();
  } catch (const ProgramEnded& ended) {
    code = ended.code;
  }
  detail::running = 0;
  detail::host.script = nullptr;
  detail::host.nextCheck = detail::Never;
  detail::FlushOutput();
  if (detail::stopSignal != 0) return static_cast<int>(code);  // ended from outside: no word
  if (!detail::host.capture && std::ferror(stdout) != 0) {
    detail::LoseOutput("standard output", EIO);  // a write failed that no flush saw
  }
  if (detail::host.outputLost) {
    // One line for the whole run, however many writes failed, and a code that says so.
    const int lost = detail::host.lostError;
    std::string line = "snake-headless: output lost: ";
    line.append(lost == 0 ? "no picture to write to " : "cannot write ")
        .append(detail::Shown(detail::host.lostOutput));
    if (lost == detail::NotARegularFile) {
      line.append(": not a regular file");
    } else if (lost != 0) {
      line.append(": ").append(std::strerror(lost));
    }
    Fail(line, error);
    return 1;
  }
  return static_cast<int>(code);
}

}  // namespace

int RunScript(std::istream& in, void (*program)(), std::string* error) {
  detail::Script script;
  std::string problem;
  if (!detail::ParseScript(in, script, problem)) {
    Fail(problem, error);
    return 2;
  }
  return RunOn(script, program, error);
}

int StreamScript(int descriptor, void (*program)()) {
  // The pipe a stop is told on while the run waits for the script; without one (no descriptor
  // left) a signal still ends a wait that has begun.
  struct WakePipe {
    int ends[2] = {-1, -1};
    WakePipe() {
      if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) ends[0] = ends[1] = -1;
    }
    ~WakePipe() {
      detail::stopWake = -1;
      for (const int end : ends) {
        if (end >= 0) ::close(end);
      }
    }
  } wakePipe;
  detail::DescriptorBuffer buffer(descriptor, wakePipe.ends[0]);
  std::istream in(&buffer);
  // A signal that ends the run while it waits for a line unwinds from the buffer's read: the
  // stream passes it on instead of keeping it as a bad read, which would look like a line cut.
  in.exceptions(std::ios::badbit);
  // The set-up comes before the program starts: the lines up to the first wait.
  detail::Script script;
  script.stream = &in;
  for (bool more = true; more && !script.waited;) {
    std::string problem;
    if (!detail::ParseNextLine(in, script, problem, more)) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return 2;
    }
  }
  detail::stopWake = wakePipe.ends[1];
  return RunOn(script, program, nullptr);
}

int RunUnscripted(const Config& config, void (*program)()) {
  detail::Script script;
  script.config = config;
  script.end = detail::Never;
  return RunOn(script, program, nullptr);
}

}  // namespace virtualhost
