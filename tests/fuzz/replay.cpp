// The session files that --replay plays back, on arbitrary bytes, replayed in process on the
// virtual host: a replay ends as the file says, or with exit code 2 (a file it cannot read)
// or 3 (the game went another way) and one line saying why; its trace is whole.
#include <string>

#include "apps/snake-headless/session.h"
#include "fuzz_target.h"
#include "platform/platform.h"
#include "platform/virtual/virtual_host.h"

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile("fuzzed.session", data, size);
  problems = 0;
  virtualhost::ClearTrace();
  const int code = headless::ReplaySession("fuzzed.session");
  fuzz::Check(code == 0 || code == 2 || code == 3, "a replay ends as the file says, or 2 or 3");
  fuzz::Check(code == 0 || problems == 1, "a replay that stops says why, once");
  fuzz::CheckTrace(virtualhost::Trace());
  return 0;
}
