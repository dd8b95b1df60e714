// What every fuzz target shares: the entry points libFuzzer calls (and the replay driver, which
// runs a corpus without it), a check that stops the run on a broken promise, and a scratch
// working folder for the targets that read and write the game's files.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <type_traits>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// A broken promise is a crash, so libFuzzer keeps the input that showed it.
inline void Check(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: broken: %s\n", promise);
  std::abort();
}

// Makes a fresh folder under the temporary folder the working directory for the whole run,
// with res/ in it, and takes it away when the process ends normally.
inline void EnterScratchFolder(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  const char* made = ::mkdtemp(pattern.data());
  Check(made != nullptr, "a scratch folder can be made");
  static std::filesystem::path folder;
  folder = made;
  std::filesystem::current_path(folder);
  std::filesystem::create_directory("res");
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}

// Gives each line of `text` to `take`, its line end left out; a last line without one is a line
// too. A `take` that returns a bool stops the lines with false.
template <typename Take>
inline void ForEachLine(std::string_view text, Take take) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if constexpr (std::is_same_v<decltype(take(line)), bool>) {
      if (!take(line)) return;
    } else {
      take(line);
    }
  }
}

// A trace of the virtual host: JSON objects, one a line, in time order, the last the exit.
inline void CheckTrace(const std::string& trace) {
  std::uint64_t time = 0;
  std::string_view last;
  ForEachLine(trace, [&](std::string_view line) {
    Check(line.rfind("{\"t\":", 0) == 0 && line.back() == '}', "a trace line is an object");
    const std::uint64_t t = std::stoull(std::string(line.substr(5)));
    Check(t >= time, "the trace is in time order");
    time = t;
    last = line;
  });
  Check(last.find("\"event\":\"exit\"") != std::string_view::npos,
        "the trace ends with the exit");
}

inline void WriteFile(const char* path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Check(out.good(), "a scratch file can be written");
}

}  // namespace fuzz
