// snake-headless [SCRIPT]: the whole game on the virtual host, driven by a script read from
// the file named or from standard input; the trace goes to standard output.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "apps/snake-headless/session.h"

namespace {
// Standard output gets its buffer here, so the first trace line allocates nothing either.
char outputBuffer[1 << 16];
}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  if (argc > 2) {
    std::fprintf(stderr, "usage: snake-headless [SCRIPT]\n");
    return 2;
  }
  if (argc == 2) {
    std::ifstream script(argv[1]);
    if (!script) {
      std::fprintf(stderr, "snake-headless: cannot read the script %s\n", argv[1]);
      return 2;
    }
    return headless::RunSession(script);
  }
  return headless::RunSession(std::cin);
}
