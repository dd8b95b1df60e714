/*
 * Picks what a host's loop handles next from two flags and a small timer table. Choosing changes
 * nothing: a due timer stays due until the caller finds it with DueTimer and moves it on with
 * TimerFires.
 */
#include "platform/classic/queue.h"

#include "platform/classic/rules.h"

namespace classic {

Message NextMessage(const MessageQueue& queue, bool inputWaiting, std::int64_t now) {
  if (queue.quitPosted) return Message::Quit;
  if (inputWaiting) return Message::Input;
  return NextThreadMessage(queue, now);
}

Message NextThreadMessage(const MessageQueue& queue, std::int64_t now) {
  if (queue.paintPending) return Message::Paint;
  return EarliestDue(queue) <= now ? Message::Timer : Message::None;
}

void SetTimer(MessageQueue& queue, platform::Handle window, std::uintptr_t id, std::uint32_t period,
              platform::TimerProc callback, std::int64_t now, std::int64_t perMillisecond) {
  QueuedTimer* slot = nullptr;
  for (QueuedTimer& timer : queue.timers) {
    if (timer.armed && timer.window == window && timer.id == id) slot = &timer;
  }
  // A free slot is taken only when no armed timer matched, so re-arming leaves no second entry for
  // the same window and id.
  for (QueuedTimer& timer : queue.timers) {
    if (slot == nullptr && !timer.armed) slot = &timer;
  }
  if (slot == nullptr) return;
  // At 1000 units a millisecond, a period of 5 is raised to 10 and falls due 10000 units from now.
  const std::int64_t units = std::int64_t{EffectiveTimerPeriod(period)} * perMillisecond;
  *slot = QueuedTimer{true, window, id, units, now + units, callback};
}

void KillTimer(MessageQueue& queue, platform::Handle window, std::uintptr_t id) {
  for (QueuedTimer& timer : queue.timers) {
    if (timer.armed && timer.window == window && timer.id == id) timer.armed = false;
  }
}

QueuedTimer* DueTimer(MessageQueue& queue, std::int64_t now) {
  QueuedTimer* due = nullptr;
  for (QueuedTimer& timer : queue.timers) {
    // On equal due times the strict comparison keeps the lower slot.
    if (timer.armed && timer.due <= now && (due == nullptr || timer.due < due->due)) due = &timer;
  }
  return due;
}

std::int64_t EarliestDue(const MessageQueue& queue) {
  std::int64_t next = Never;
  for (const QueuedTimer& timer : queue.timers) {
    if (timer.armed && timer.due < next) next = timer.due;
  }
  return next;
}

void TimerFires(QueuedTimer& timer, std::int64_t now) {
  // Due at 100 with period 10 and fired at 125, it is next due at 130.
  timer.due = classic::NextTimerDue(timer.due, timer.period, now);
}

}  // namespace classic
