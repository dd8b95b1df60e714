// Time for the game: the millisecond tick count and the high-resolution counter both come from
// the monotonic clock.
#include <time.h>

#include "platform/classic/pacing.h"
#include "platform/platform.h"

namespace platform {

namespace {
std::uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}
}  // namespace

std::uint32_t TickCount() { return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1000000u); }

bool ReadPerformanceCounter(std::uint64_t& count) {
  count = MonotonicNanoseconds();
  return true;
}

std::uint64_t PerformanceFrequency() { return 1000000000u; }

std::uint64_t WaitForCounter(std::uint64_t deadline, std::uint64_t, std::uint64_t frequency) {
  return classic::SleepThenSpin(deadline, frequency);
}

void SleepMilliseconds(std::uint32_t milliseconds) {
  timespec pause{static_cast<time_t>(milliseconds / 1000u),
                 static_cast<long>(milliseconds % 1000u) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

// The monotonic clock already ticks in nanoseconds: there is no resolution to raise.
void BeginTimerResolution(std::uint32_t) {}
void EndTimerResolution(std::uint32_t) {}

}  // namespace platform
