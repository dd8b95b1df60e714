// The clocks and the one-millisecond sleep.
// clang-format off
#include <windows.h>  // before mmsystem.h, which needs its types
#include <mmsystem.h>
// clang-format on

#include "platform/classic/pacing.h"
#include "platform/win32/handles.h"

namespace platform {

std::uint32_t TickCount() { return GetTickCount(); }

bool ReadPerformanceCounter(std::uint64_t& count) {
  LARGE_INTEGER value;
  const BOOL ok = QueryPerformanceCounter(&value);
  count = static_cast<std::uint64_t>(value.QuadPart);
  return ok != 0;
}

// Counts per second, fixed while the system runs, so one reading can be kept.
std::uint64_t PerformanceFrequency() {
  LARGE_INTEGER value;
  QueryPerformanceFrequency(&value);
  return static_cast<std::uint64_t>(value.QuadPart);
}

void SleepMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

// The second argument is ignored here: the wait works from the deadline and the frequency alone.
std::uint64_t WaitForCounter(std::uint64_t deadline, std::uint64_t, std::uint64_t frequency) {
  return classic::SleepThenSpin(deadline, frequency);
}

void BeginTimerResolution(std::uint32_t milliseconds) { timeBeginPeriod(milliseconds); }

// Has to be given the same value as the BeginTimerResolution call it matches, one end for each
// begin.
void EndTimerResolution(std::uint32_t milliseconds) { timeEndPeriod(milliseconds); }

}  // namespace platform
