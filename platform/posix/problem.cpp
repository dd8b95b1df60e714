// A problem the player should hear of, on POSIX systems: one line on standard error.
#include <cstdio>

#include "platform/classic/text.h"
#include "platform/platform.h"

namespace platform {

// Mended: a file's name holding a line break split the line; bytes of no UTF-8 text went out raw.
void ReportProblem(const char* line) { std::fprintf(stderr, "%s\n", classic::ShownLine(line)); }

}  // namespace platform
