// The desktop program's command line: --record FILE or --replay FILE (docs/SESSIONS.md).
#pragma once

#include <cstdio>
#include <cstring>

#include "platform/classic/text.h"
#include "session/session.h"

namespace snakeapp {

constexpr const char* Usage =
    "usage: snake [--record FILE | --replay FILE]\n"
    "  --record FILE   record the session in FILE while you play\n"
    "  --replay FILE   watch a recorded session (Escape or the close box ends it)\n"
    "  -h, --help      say how the options are used\n";

inline bool IsHelp(const char* option) {
  return std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0;
}

// Whether any option asks for help, which needs no display: then it is given, and `code` is
// what the program ends with.
inline bool GaveHelp(int argc, char** argv, int& code) {
  bool asked = false;
  for (int i = 1; i < argc; ++i) asked = asked || IsHelp(argv[i]);
  if (!asked) return false;
  // Help that cannot be written (a full disk, a closed pipe) is not help given.
  const bool written = std::fputs(Usage, stdout) >= 0 && std::fflush(stdout) == 0;
  if (!written) std::fputs("snake: the help could not be written\n", stderr);
  code = written ? 0 : 1;
  return true;
}

// Starts the session the options ask for, once GaveHelp has said no help was asked for. False
// when the program should end at once with `code`: the options are wrong, or a replay cannot
// be read.
inline bool StartFromOptions(int argc, char** argv, int& code) {
  snake::SessionMode mode = snake::SessionMode::Play;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const bool record = std::strcmp(argv[i], "--record") == 0;
    if ((record || std::strcmp(argv[i], "--replay") == 0) && i + 1 < argc && file == nullptr) {
      mode = record ? snake::SessionMode::Record : snake::SessionMode::Replay;
      file = argv[++i];
      continue;
    }
    std::fprintf(stderr, "snake: unknown option %s\n%s", classic::ShownLine(argv[i]), Usage);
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
