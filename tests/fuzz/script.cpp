// The snake-headless script parser on arbitrary text: a script it takes has its items in time
// order before its end, and one it refuses is refused with the number of a line it has.
#include <algorithm>
#include <sstream>
#include <string>

#include "fuzz_target.h"
#include "platform/virtual/host_state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  virtualhost::detail::Script script;
  std::string error;
  if (!virtualhost::detail::ParseScript(in, script, error)) {
    const std::string head = "snake-headless: script line ";
    fuzz::Check(error.compare(0, head.size(), head) == 0, "a refusal names a line");
    const std::size_t line = std::stoull(error.substr(head.size()));
    const std::size_t lines =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    fuzz::Check(line >= 1 && line <= lines, "the line named is one the script has");
    return 0;
  }
  fuzz::Check(script.end <= std::uint64_t{1} << 63, "the end is a time the run can reach");
  std::uint64_t last = 0;
  for (const virtualhost::detail::ScriptItem& item : script.items) {
    fuzz::Check(item.time >= last && item.time <= script.end, "items in time order, by the end");
    last = item.time;
  }
  return 0;
}
