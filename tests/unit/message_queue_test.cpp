// The classic message queue that the virtual host and the page keep: the order messages are
// taken in, and the game timer's table and grid, on a stand-in clock in microseconds.
#include <gtest/gtest.h>

#include <vector>

#include "platform/classic/queue.h"

namespace {

using classic::Message;

void Tick(platform::Handle, std::uint32_t, std::uintptr_t, std::uint32_t) {}

TEST(MessageQueue, TakesTheQuitMessageThenInputThenOnePaintThenADueTimer) {
  struct Case {
    bool quit, input, paint;
    std::int64_t timerDue;  // classic::Never for none armed
    Message main, modal;    // what the main loop and a modal loop take at time 1000
  };
  constexpr std::int64_t None = classic::Never;
  const Case cases[] = {
      {false, false, false, None, Message::None, Message::None},
      {false, false, false, 1001, Message::None, Message::None},
      {false, false, false, 1000, Message::Timer, Message::Timer},
      {false, false, true, 1000, Message::Paint, Message::Paint},
      {false, true, true, 1000, Message::Input, Message::Paint},
      {true, true, true, 1000, Message::Quit, Message::Paint},
      {true, false, false, None, Message::Quit, Message::None},
      {false, true, false, None, Message::Input, Message::None},
  };
  for (const Case& c : cases) {
    classic::MessageQueue queue;
    queue.quitPosted = c.quit;
    queue.paintPending = c.paint;
    if (c.timerDue != None) classic::SetTimer(queue, 1, 200, 10, Tick, c.timerDue - 10'000, 1000);
    SCOPED_TRACE(testing::Message() << c.quit << c.input << c.paint << " " << c.timerDue);
    EXPECT_EQ(classic::NextMessage(queue, c.input, 1000), c.main);
    EXPECT_EQ(classic::NextThreadMessage(queue, 1000), c.modal);
  }
}

// Each tick is due a period after the one before, however late it was taken; periods missed
// while the thread was held fold into the one taken.
TEST(MessageQueue, ATimerKeepsItsGridWhateverItsDispatchesLateness) {
  classic::MessageQueue queue;
  classic::SetTimer(queue, 1, 200, 200, Tick, 0, 1000);
  const struct {
    std::int64_t taken;  // when the loop takes the due timer
    std::int64_t next;   // its next due time
  } steps[] = {{200'000, 400'000},
               {450'000, 600'000},
               {799'999, 800'000},
               {1'300'000, 1'400'000},
               {1'400'000, 1'600'000}};
  for (const auto& step : steps) {
    classic::QueuedTimer* timer = classic::DueTimer(queue, step.taken);
    ASSERT_NE(timer, nullptr) << step.taken;
    classic::TimerFires(*timer, step.taken);
    EXPECT_EQ(timer->due, step.next) << step.taken;
    EXPECT_EQ(classic::DueTimer(queue, step.taken), nullptr) << "taken once";
  }
}

TEST(MessageQueue, ATimersIdReArmsItsSlotAndTheEarliestDueComesFirst) {
  classic::MessageQueue queue;
  classic::SetTimer(queue, 1, 200, 200, Tick, 0, 1000);
  classic::SetTimer(queue, 1, 200, 67, Tick, 50'000, 1000);  // a new speed: the same timer
  classic::SetTimer(queue, 1, 300, 5, Tick, 0, 1000);        // never faster than every 10 ms
  EXPECT_EQ(classic::EarliestDue(queue), 10'000);
  EXPECT_EQ(classic::DueTimer(queue, 200'000)->id, 300u);
  classic::KillTimer(queue, 1, 300);
  EXPECT_EQ(classic::DueTimer(queue, 200'000)->id, 200u);
  EXPECT_EQ(classic::DueTimer(queue, 200'000)->due, 117'000);
  int armed = 0;
  for (const classic::QueuedTimer& timer : queue.timers) armed += timer.armed ? 1 : 0;
  EXPECT_EQ(armed, 1);
  classic::KillTimer(queue, 1, 200);
  EXPECT_EQ(classic::EarliestDue(queue), classic::Never);
  for (std::uintptr_t id = 1; id <= 6; ++id) classic::SetTimer(queue, 1, id, 100, Tick, 0, 1000);
  std::vector<std::uintptr_t> ids;
  for (const classic::QueuedTimer& timer : queue.timers) {
    if (timer.armed) ids.push_back(timer.id);
  }
  EXPECT_EQ(ids, (std::vector<std::uintptr_t>{1, 2, 3, 4}))
      << "timers beyond the table are not armed";
}

}  // namespace
