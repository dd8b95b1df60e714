// Whole sessions of the game on the virtual host, in process, with fuzzed files: res\sys.bmp,
// res\snake.bmp and res\snake.sna as the input gives them, and a short script. The input is
// its parts in that order, script first, separated by the line "--part--"; a part left out is
// a file that is not there. The session ends as the script says, its trace is whole and in time
// order, and the score file changes in its best-score slot at most.
#include "apps/snake-headless/session.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"
#include "platform/virtual/host_state.h"
#include "platform/virtual/virtual_host.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view Separator = "\n--part--\n";
constexpr const char* Files[] = {"res/sys.bmp", "res/snake.bmp", "res/snake.sna"};
// Short sessions, so the fuzzer tries many: virtual time, message boxes, items and dumps.
constexpr std::uint64_t LongestRun = 8'000'000;  // microseconds
constexpr std::uint32_t LongestBox = 2000;       // milliseconds
constexpr std::size_t MostItems = 2000;
constexpr std::size_t MostDumps = 3;

std::vector<std::uint8_t> Read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Only scripts that keep to the scratch folder and end soon.
bool Short(const virtualhost::detail::Script& script) {
  using Kind = virtualhost::detail::ScriptItem::Kind;
  std::size_t dumps = 0;
  for (const virtualhost::detail::ScriptItem& item : script.items) {
    if (item.kind != Kind::DumpWindow && item.kind != Kind::DumpBackBuffer) continue;
    if (++dumps > MostDumps || item.file.find('/') != std::string::npos) return false;
  }
  return script.end <= LongestRun && script.config.boxDelay <= LongestBox &&
         script.items.size() <= MostItems;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterScratchFolder("snake-fuzz-session");
  headless::ObserveGame();
  virtualhost::CaptureTrace(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = input.find(Separator, at);
    parts.push_back(input.substr(at, next == std::string_view::npos ? next : next - at));
    if (next == std::string_view::npos || parts.size() == 4) break;
    at = next + Separator.size();
  }
  const std::string scriptText(parts[0]);
  {
    std::istringstream in(scriptText);
    virtualhost::detail::Script script;
    std::string error;
    if (virtualhost::detail::ParseScript(in, script, error) && !Short(script)) return -1;
  }

  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    if (entry.path().filename() != "res") fs::remove_all(entry.path());
  }
  for (const fs::directory_entry& entry : fs::directory_iterator("res"))
    fs::remove_all(entry.path());
  for (std::size_t i = 1; i < parts.size(); ++i) {
    fuzz::WriteFile(Files[i - 1], reinterpret_cast<const std::uint8_t*>(parts[i].data()),
                    parts[i].size());
  }
  const std::vector<std::uint8_t> scoreBefore = Read("res/snake.sna");

  std::istringstream in(scriptText);
  std::string error;
  virtualhost::ClearTrace();
  const int code = headless::RunSession(in, &error);
  if (code == 2) {
    fuzz::Check(error.rfind("snake-headless: script line ", 0) == 0, "a bad script is named");
    fuzz::Check(virtualhost::Trace().empty(), "nothing runs for a bad script");
    return 0;
  }
  fuzz::Check(code == 0 || (code == 1 && error.rfind("snake-headless: output lost", 0) == 0),
              "the session ends at its script's end, or says what it lost");
  fuzz::CheckTrace(virtualhost::Trace());

  const std::vector<std::uint8_t> scoreAfter = Read("res/snake.sna");
  if (scoreAfter != scoreBefore) {
    fuzz::Check(scoreAfter.size() == std::max<std::size_t>(scoreBefore.size(), 12),
                "the score file grows to its slot at most");
    for (std::size_t i = 0; i < scoreAfter.size(); ++i) {
      if (i >= 8 && i < 12) continue;
      fuzz::Check(scoreAfter[i] == (i < scoreBefore.size() ? scoreBefore[i] : 0),
                  "the score file changes in its best-score slot only");
    }
  }
  return 0;
}
