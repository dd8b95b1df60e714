// Whole sessions of the game on the virtual host, in process, with fuzzed files: res\sys.bmp,
// res\snake.bmp and res\snake.sna as the input gives them, and a script of a few minutes. The
// input is its parts in that order, script first, separated by the line "--part--"; a part left
// out is a file that is not there. The session ends as the script says, its trace is whole and
// in time order, and the score file changes in its best-score slot at most. Each session is
// recorded, and its recording replays to the same events from the same files.
#include "apps/snake-headless/run.h"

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
// Sessions of a few minutes at most, so the fuzzer still tries many: virtual time, message
// boxes, items and dumps.
constexpr std::uint64_t LongestRun = 180'000'000;  // microseconds
constexpr std::uint32_t LongestBox = 5000;         // milliseconds
constexpr std::size_t MostItems = 2000;
constexpr std::size_t MostDumps = 3;

constexpr const char* Recording = "recorded/fuzzed.session";  // beyond the dumps' reach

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

// The trace's events without their times and without what only a script asks for (its state
// and tick lines): what a replay of the session's recording shows again.
std::vector<std::string> Events(const std::string& trace) {
  std::vector<std::string> events;
  fuzz::ForEachLine(trace, [&](std::string_view line) {
    const std::size_t event = line.find(",\"event\":");
    const std::string_view rest = line.substr(event == std::string_view::npos ? 0 : event);
    const bool scripts = rest.rfind(",\"event\":\"state\"", 0) == 0 ||
                         rest.rfind(",\"event\":\"tick\"", 0) == 0;
    if (!scripts) events.emplace_back(rest);
  });
  return events;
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
  fs::create_directory("recorded");

  std::istringstream in(scriptText);
  std::string error;
  virtualhost::ClearTrace();
  const int code = headless::RunScript(in, &error, Recording);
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

  // The recording, from the same files, shows the same events again.
  const std::vector<std::string> played = Events(virtualhost::Trace());
  if (scoreBefore.empty()) {
    fs::remove("res/snake.sna");
  } else {
    fuzz::WriteFile("res/snake.sna", scoreBefore.data(), scoreBefore.size());
  }
  virtualhost::ClearTrace();
  const int replayed = headless::RunReplay(Recording);
  fuzz::Check(replayed == 0, "the session's recording replays to its end");
  // Both end with their exit line. The replay may go on past the run's last event: a script
  // that ends in the game's closing second cuts short what the replay plays to its end.
  const std::vector<std::string> shown = Events(virtualhost::Trace());
  fuzz::Check(shown.size() >= played.size() &&
                  std::equal(played.begin(), played.end() - 1, shown.begin()),
              "the replay shows what the session did");
  return 0;
}
