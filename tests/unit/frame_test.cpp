// Pacing of the idle pass and the rate meter, in virtual time.
#include "frame/frame.h"

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/virtual/virtual_host.h"

namespace {

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    virtualhost::Reset({.clock = 5000000});
    virtualhost::CaptureTrace(true);
    snake::ResetProgram();
  }
  static double Milliseconds() {
    return static_cast<double>(virtualhost::NowMicroseconds()) / 1000.0;
  }
};

TEST_F(Frame, PaceWithRateZeroReturnsAtOnceWithoutReadingTheCounter) {
  const std::uint64_t before = virtualhost::NowMicroseconds();
  snake::PaceFrame(0);
  EXPECT_EQ(virtualhost::NowMicroseconds(), before);
}

TEST_F(Frame, PaceHoldsPassesToThePeriodAndDoesNotMakeUpALatePass) {
  snake::PaceFrame(75);  // the first call finds no deadline
  EXPECT_LT(Milliseconds(), 0.1);
  double last = Milliseconds();
  for (int i = 0; i < 10; ++i) {
    snake::PaceFrame(75);
    const double gap = Milliseconds() - last;
    EXPECT_GE(gap, 13.333) << "pass " << i;
    EXPECT_LT(gap, 13.4) << "pass " << i;
    last = Milliseconds();
  }
  virtualhost::Advance(50);  // a long message
  last = Milliseconds();
  snake::PaceFrame(75);
  EXPECT_LT(Milliseconds() - last, 0.1) << "a late pass returns at once";
  last = Milliseconds();
  snake::PaceFrame(75);
  EXPECT_GE(Milliseconds() - last, 13.333) << "and the next waits a whole period";
}

// Calls the meter as a loop at `rate` passes a second would, for `passes` passes.
void PassAt(double rate, int passes, double& clock) {
  for (int i = 0; i < passes; ++i) {
    const double next = clock + 1000.0 / rate;
    const auto whole = static_cast<std::uint32_t>(next) - static_cast<std::uint32_t>(clock);
    clock = next;
    if (whole > 0) virtualhost::Advance(whole);
    snake::MeasureRate();
  }
}

TEST_F(Frame, RateMeterShowsTheLoopsRateAndZeroAfterAHoldOverTheFixedPointRange) {
  double clock = 0;
  snake::MeasureRate();  // opens the first window
  PassAt(75, 70, clock);
  EXPECT_EQ(snake::gameState.measuredRate, 0u) << "nothing before a window has closed";
  PassAt(75, 300, clock);
  EXPECT_EQ(snake::gameState.measuredRate, 75u);
  PassAt(50, 200, clock);
  EXPECT_EQ(snake::gameState.measuredRate, 50u);

  virtualhost::Advance(257000);  // held up behind a message box for over 256 s
  snake::MeasureRate();
  EXPECT_EQ(snake::gameState.measuredRate, 0u);
  PassAt(75, 100, clock);
  EXPECT_EQ(snake::gameState.measuredRate, 75u) << "the next window measures normally again";
}

TEST_F(Frame, RateMeterTheWrapOfTheTickCountChangesNothing) {
  virtualhost::Reset({.clock = 0xFFFFFF00u});
  snake::ResetProgram();
  double clock = 0;
  snake::MeasureRate();
  PassAt(75, 400, clock);  // crosses the wrap after 256 ms
  EXPECT_EQ(snake::gameState.measuredRate, 75u);
}

}  // namespace
