// The desktop program's command line: --record FILE or --replay FILE (docs/SESSIONS.md).
#pragma once

#include <cstdio>
#include <cstring>

#include "records/session.h"

namespace snakeapp {

constexpr const char* Usage =
    "usage: snake [--record FILE | --replay FILE]\n"
    "  --record FILE   record the session in FILE while you play\n"
    "  --replay FILE   watch a recorded session (Escape or the close box ends it)\n";

// Starts the session the options ask for. False when the program should end at once with
// `code`: the options are wrong, help was asked for, or a replay cannot be read.
inline bool StartFromOptions(int argc, char** argv, int& code) {
  snake::SessionMode mode = snake::SessionMode::Play;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(Usage, stdout);
      code = 0;
      return false;
    }
    const bool record = std::strcmp(argv[i], "--record") == 0;
    if ((record || std::strcmp(argv[i], "--replay") == 0) && i + 1 < argc && file == nullptr) {
      mode = record ? snake::SessionMode::Record : snake::SessionMode::Replay;
      file = argv[++i];
      continue;
    }
    std::fprintf(stderr, "snake: unknown option %s\n%s", argv[i], Usage);
    code = 2;
    return false;
  }
  if (mode != snake::SessionMode::Play && !snake::StartSession(mode, file)) {
    code = 2;
    return false;
  }
  return true;
}

}  // namespace snakeapp
