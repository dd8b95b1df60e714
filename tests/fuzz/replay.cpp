// The session files that --replay plays back, on arbitrary bytes, replayed in process on the
// virtual host: a replay ends as the file says, or with exit code 2 (a file it cannot read)
// or 3 (the game went another way) and one line saying why; its trace is whole.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "apps/snake-headless/run.h"
#include "fuzz_target.h"
#include "platform/platform.h"
#include "platform/virtual/virtual_host.h"
#include "session/session.h"

namespace {
int problems = 0;
}  // namespace

// In place of the POSIX host's, which prints: a replay that stops says why in one line.
void platform::ReportProblem(const char* line) {
  const std::string text(line);
  fuzz::Check(!text.empty() && text.find('\n') == std::string::npos, "a problem is one line");
  ++problems;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchFolder("snake-fuzz-replay");
  virtualhost::CaptureTrace(true);
  return 0;
}

namespace {

// A gap of minutes to a day between two lines costs as much virtual time to replay, seconds of
// the fuzzer's; sessions with one are left out. A gap beyond the day a session may hold is
// refused at once, and stays in.
constexpr std::uint64_t LongestFuzzedGap = 600'000;  // milliseconds

bool SlowToReplay(const std::uint8_t* data, std::size_t size) {
  bool slow = false;
  fuzz::ForEachLine({reinterpret_cast<const char*>(data), size}, [&](std::string_view line) {
    for (const std::string_view kind : {"tick ", "idle ", "start ", "box "}) {
      if (line.rfind(kind, 0) != 0) continue;
      for (std::size_t i = kind.size(); i < line.size();) {
        const std::size_t digits = line.find_first_of("0123456789", i);
        if (digits == std::string_view::npos) break;
        std::size_t next = line.find_first_not_of("0123456789", digits);
        if (next == std::string_view::npos) next = line.size();
        const std::string number(line.substr(digits, std::min<std::size_t>(next - digits, 19)));
        const std::uint64_t value = std::stoull(number);
        slow = slow || (value > LongestFuzzedGap && value <= snake::LongestGap);
        i = next;
      }
    }
    return !slow;
  });
  return slow;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (SlowToReplay(data, size)) return -1;
  fuzz::WriteFile("fuzzed.session", data, size);
  problems = 0;
  virtualhost::ClearTrace();
  const int code = headless::RunReplay("fuzzed.session");
  fuzz::Check(code == 0 || code == 2 || code == 3, "a replay ends as the file says, or 2 or 3");
  fuzz::Check(code == 0 || problems == 1, "a replay that stops says why, once");
  fuzz::CheckTrace(virtualhost::Trace());
  return 0;
}
