// The snake-headless script parser on arbitrary text: a script it takes has its items in time
// order before its end and no line longer than a command needs, and one it refuses is refused
// with the number of a line it has, a line too long with that line's.
#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"
#include "platform/virtual/host_state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

namespace {

constexpr std::size_t LongestLine = 8192;

// The length of each line, its line end left out.
std::vector<std::size_t> LineLengths(const std::string& text) {
  std::vector<std::size_t> lengths;
  fuzz::ForEachLine(text, [&](std::string_view line) { lengths.push_back(line.size()); });
  return lengths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  virtualhost::detail::Script script;
  std::string error;
  const std::vector<std::size_t> lengths = LineLengths(text);
  const auto tooLong = std::find_if(lengths.begin(), lengths.end(),
                                    [](std::size_t length) { return length > LongestLine; });
  if (!virtualhost::detail::ParseScript(in, script, error)) {
    const std::string head = "snake-headless: script line ";
    fuzz::Check(error.compare(0, head.size(), head) == 0, "a refusal names a line");
    const std::size_t line = std::stoull(error.substr(head.size()));
    fuzz::Check(line >= 1 && line <= lengths.size(), "the line named is one the script has");
    fuzz::Check(tooLong == lengths.end() || line <= std::size_t(tooLong - lengths.begin()) + 1,
                "no line after one too long is read");
    const bool saysTooLong = error.find("the line is longer than 8192") != std::string::npos;
    fuzz::Check(saysTooLong == (lengths[line - 1] > LongestLine), "a line too long is said so");
    for (const char c : error) {
      fuzz::Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "no control character said");
    }
    return 0;
  }
  fuzz::Check(tooLong == lengths.end(), "a line too long is refused");
  fuzz::Check(script.end <= std::uint64_t{1} << 63, "the end is a time the run can reach");
  std::uint64_t last = 0;
  for (const virtualhost::detail::ScriptItem& item : script.items) {
    fuzz::Check(item.time >= last && item.time <= script.end, "items in time order, by the end");
    last = item.time;
  }
  return 0;
}
