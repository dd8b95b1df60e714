// The classic desktop's pacing wait, which the desktop hosts keep as it always was: a
// millisecond's sleep while two or more remain before the deadline, then a spin on the counter,
// so the pass starts on time however coarse the sleep.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace classic {

constexpr std::uint64_t SpinSlack(std::uint64_t frequency) { return frequency / 500; }  // 2 ms

inline std::uint64_t SleepThenSpin(std::uint64_t deadline, std::uint64_t frequency) {
  const std::uint64_t slack = SpinSlack(frequency);
  std::uint64_t now = 0;
  for (;;) {
    platform::ReadPerformanceCounter(now);
    if (now >= deadline) return now;
    if (deadline - now >= slack) platform::SleepMilliseconds(1);
  }
}

}  // namespace classic
