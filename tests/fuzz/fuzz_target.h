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

// A trace of the virtual host: JSON objects, one a line, in time order, the last the exit.
inline void CheckTrace(const std::string& trace) {
  std::size_t at = 0;
  std::uint64_t time = 0;
  std::string last;
  while (at < trace.size()) {
    std::size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(at, end - at);
    at = end + 1;
    Check(line.rfind("{\"t\":", 0) == 0 && line.back() == '}', "a trace line is an object");
    const std::uint64_t t = std::stoull(line.substr(5));
    Check(t >= time, "the trace is in time order");
    time = t;
    last = line;
  }
  Check(last.find("\"event\":\"exit\"") != std::string::npos, "the trace ends with the exit");
}

inline void WriteFile(const char* path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Check(out.good(), "a scratch file can be written");
}

}  // namespace fuzz
