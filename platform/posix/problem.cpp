// A problem the player should hear of, on POSIX systems: one line on standard error.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

void ReportProblem(const char* line) { std::fprintf(stderr, "%s\n", line); }

}  // namespace platform
