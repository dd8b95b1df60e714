// The classic desktop's message queue, for the hosts that keep one of their own (the virtual
// host and the page; GTK's is GLib's main loop): the quit message, then input, then one paint
// for any number of invalidations, then the earliest due timer; and the game timer's table,
// whose timers keep their grid. Times are in any one unit, microseconds in the hosts; the
// host dispatches what comes next and says how input waits.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace classic {

constexpr std::int64_t Never = INT64_MAX;

struct QueuedTimer {
  bool armed;
  platform::Handle window;
  std::uintptr_t id;
  std::int64_t period;
  std::int64_t due;
  platform::TimerProc callback;
};

struct MessageQueue {
  bool quitPosted = false;
  std::uint32_t quitCode = 0;
  bool paintPending = false;
  QueuedTimer timers[4] = {};  // more than the game ever arms
};

enum class Message : std::uint8_t { None, Quit, Input, Paint, Timer };
// What the main loop takes next.
Message NextMessage(const MessageQueue& queue, bool inputWaiting, std::int64_t now);
// What a modal loop (a message box's, an open menu's) takes next: a paint or a due timer, never
// the owner's input nor the quit message.
Message NextThreadMessage(const MessageQueue& queue, std::int64_t now);

// Arms the timer, or re-arms the window's timer of that id, `period` milliseconds (at least the
// shortest a timer runs at) of `perMillisecond` units from `now`.
void SetTimer(MessageQueue& queue, platform::Handle window, std::uintptr_t id, std::uint32_t period,
              platform::TimerProc callback, std::int64_t now, std::int64_t perMillisecond);
void KillTimer(MessageQueue& queue, platform::Handle window, std::uintptr_t id);
QueuedTimer* DueTimer(MessageQueue& queue, std::int64_t now);  // the earliest due, or null
std::int64_t EarliestDue(const MessageQueue& queue);           // Never when no timer is armed
// Moves the timer on to its next due time, before its callback runs: a message box opened from
// the tick runs its own loop, in which this timer keeps firing on its grid.
void TimerFires(QueuedTimer& timer, std::int64_t now);

}  // namespace classic
