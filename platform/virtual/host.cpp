// The platform in virtual time: clocks, the message queue, the window, the timer, the menu,
// dialogs, message boxes and sound, each call that matters written to the trace.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/classic/pacing.h"
#include "platform/classic/rules.h"
#include "platform/posix/folders.h"
#include "platform/virtual/host_state.h"

namespace virtualhost::detail {

// The state of one run, shared by all functions here. Reset replaces it as a whole, so a field
// added to it starts fresh unless Reset carries it over.
Host host;
// These stay outside Host because a signal handler may touch them through RequestStop at any
// moment, even during a Reset. A stopWake below zero means there is no descriptor to wake.
volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t running = 0;
volatile std::sig_atomic_t stopWake = -1;

// Ends the run by exception with the shell's code for a signal: signal 2 gives 130. The next check
// is put off first, so that a clock read during the unwinding does not run the script again.
void CheckStop() {
  if (stopSignal == 0) return;
  host.nextCheck = Never;
  throw ProgramEnded{128 + static_cast<std::uint32_t>(stopSignal)};
}

namespace {

constexpr std::uint64_t CounterFrequency = 10'000'000;  // counts per second: 10 per microsecond

// Every clock read takes a little virtual time; the slow path only when the script is due.
inline void Step(std::uint64_t microseconds) {
  const std::uint64_t target = host.now + microseconds;
  // A plain clock read can therefore run script items, and can leave by the ProgramEnded exception
  // when the script is over.
  if (target >= host.nextCheck) {
    AdvanceTo(target);
  } else {
    host.now = target;
  }
}

platform::Handle NewHandle() { return ++host.lastHandle; }

bool GameFileExists(const char* gameName) {
  // A name that does not fit here, or an unusable game folder, counts as a missing file.
  char path[256];
  return posixhost::PathFor(platform::FilePlace::Game, gameName, path, sizeof path) &&
         ::access(path, R_OK) == 0;
}

std::intptr_t SendToWindow(std::uint32_t message, std::uintptr_t wParam) {
  if (host.window == 0 || host.windowClass.windowProc == nullptr) return 0;
  return host.windowClass.windowProc(host.window, message, wParam, 0);
}

// Input handed to the window; nested input (Escape's close) is handled within it.
void SendInput(std::uint32_t message, std::uintptr_t wParam) {
  const bool outer = !host.handlingInput;
  host.handlingInput = true;
  SendToWindow(message, wParam);
  if (outer) host.handlingInput = false;
}

// Virtual time stays far below 2^63 microseconds (a script's waits end before it).
std::int64_t Now() { return static_cast<std::int64_t>(host.now); }

// When the next timer is due, in the host's unsigned time.
std::uint64_t NextTimerDue() {
  const std::int64_t next = classic::EarliestDue(host.queue);
  return next == classic::Never ? Never : static_cast<std::uint64_t>(next);
}

void FireTimer(classic::QueuedTimer& timer) {
  classic::TimerFires(timer, Now());  // periods missed are skipped, not made up

  const platform::Handle window = timer.window;
  const std::uintptr_t id = timer.id;
  const platform::TimerProc callback = timer.callback;
  const bool running = host.observer.tickWillRun != nullptr && host.observer.tickWillRun();
  if (callback != nullptr) {
    callback(window, platform::message::Timer, id, platform::TickCount());
  } else {
    SendToWindow(platform::message::Timer, id);
  }
  if (host.config.traceTicks && running) WriteState("tick");
}

void DispatchPaint() {
  host.queue.paintPending = false;
  SendToWindow(platform::message::Paint, 0);
}

void DeliverInput() {
  const Input input = host.inputs[host.inputHead++];
  if (host.inputHead == host.inputs.size()) {
    host.inputs.clear();  // keeps its capacity
    host.inputHead = 0;
  }
  TraceLine("input")
      .Text("kind", input.command ? "command" : "key")
      .Number("value", input.value)
      .Emit();
  SendInput(input.command ? platform::message::Command : platform::message::KeyDown, input.value);
}

bool InputWaiting() { return host.inputHead < host.inputs.size(); }

}  // namespace

// Moves the clock in hops, stopping at each check on the way so that script items see their own
// time. From 0 to 8000 with a check at 5000, the items run at 5000 and the clock then goes on to
// 8000. CatchUp has to move nextCheck past the present or throw, or this loop would not end.
void AdvanceTo(std::uint64_t target) {
  while (host.nextCheck <= target) {
    if (host.now < host.nextCheck) host.now = host.nextCheck;
    CatchUp();
  }
  if (host.now < target) host.now = target;
}

void CatchUp() {
  // Before the main loop starts, the script stays asleep; MessageWaiting wakes it by setting
  // nextCheck to the present.
  if (host.script == nullptr || !host.started) {
    host.nextCheck = Never;
    return;
  }
  Script& script = *host.script;
  for (;;) {
    std::vector<ScriptItem>& items = script.items;
    while (host.nextItem < items.size() && items[host.nextItem].time <= host.now) {
      // The index moves on before the item runs, so a clock read made by the item cannot start it
      // a second time.
      RunScriptItem(items[host.nextItem++]);
    }
    if (host.nextItem < items.size()) {
      host.nextCheck = items[host.nextItem].time;
      return;
    }
    // The last item does not end the run: time has to reach the script's end first.
    if (host.now < script.end) {
      host.nextCheck = script.end;
      return;
    }
    // EndRun throws, so only a streamed script gets past this line.
    if (script.stream == nullptr) EndRun(0);
    // A streamed script: what was read is used up; the next line comes when it is written.
    items.clear();  // keeps its capacity
    // An index into items, so it goes back to 0 together with the clearing.
    host.nextItem = 0;
    if (!ReadStreamedLine(script)) EndRun(0);
  }
}

void EndRun(std::uint32_t code) {
  TraceLine("exit").Number("code", code).Emit();
  // Keeps clock reads in destructors and handlers from running the script again while the
  // exception travels up.
  host.nextCheck = Never;
  throw ProgramEnded{code};
}

void LoseOutput(const char* where, int error) {
  // Only the first loss is kept; later ones do not overwrite its place and error.
  if (host.outputLost) return;
  host.outputLost = true;
  // A copy: a streamed script's dump, and its file name, are gone by the end of the run.
  std::strncpy(host.lostOutput, where, sizeof host.lostOutput - 1);
  host.lostError = error;
}

void WriteState(const char* event) {
  if (host.observer.writeState != nullptr) host.observer.writeState(event);
}

}  // namespace virtualhost::detail

namespace virtualhost {

using detail::host;

void Observe(const Observer& observer) { host.observer = observer; }

// Fit for a signal handler: it only sets flags and calls write, which is allowed there. The signal
// number is stored before the wake byte is written, so a run that wakes finds it. False means no
// run is under way and the caller has to deal with the signal itself.
bool RequestStop(int signalNumber) {
  if (detail::running == 0) return false;
  detail::stopSignal = signalNumber;
  if (const int wake = detail::stopWake; wake >= 0) {
    const int saved = errno;  // the interrupted code may be about to read it
    const char byte = 0;
    if (::write(wake, &byte, 1) < 0) {
      // Full: the bytes already in it wake the run.
    }
    errno = saved;
  }
  return true;
}

int StopSignal() { return detail::stopSignal; }

void Reset(const Config& config) {
  const bool capture = host.capture;
  const Observer observer = host.observer;
  // Moved out and back so that the buffer already allocated outlives the assignment below; a later
  // run then writes its trace into the same memory.
  std::string trace = std::move(host.trace);
  host = detail::Host{};
  host.config = config;
  host.capture = capture;
  host.observer = observer;
  host.trace = std::move(trace);
  host.trace.clear();
  if (host.trace.capacity() < (1u << 20)) host.trace.reserve(1u << 20);
  host.inputs.reserve(256);
}

void CaptureTrace(bool on) { host.capture = on; }
const std::string& Trace() { return host.trace; }
void ClearTrace() { host.trace.clear(); }

void QueueKey(std::uint32_t virtualKey) { host.inputs.push_back({false, virtualKey}); }
void QueueCommand(std::uint32_t id) { host.inputs.push_back({true, id}); }

void Advance(std::uint32_t milliseconds) {
  // Widened before multiplying: 5,000,000 ms is 5,000,000,000 microseconds, more than 32 bits
  // hold. Script items on the way run, and the script's end throws.
  detail::AdvanceTo(host.now + std::uint64_t{milliseconds} * 1000);
}

std::uint64_t NowMicroseconds() { return host.now; }

}  // namespace virtualhost

namespace platform {

using virtualhost::TraceLine;
using virtualhost::detail::host;
using namespace virtualhost::detail;

// ---- time ------------------------------------------------------------------

std::uint32_t TickCount() {
  // Reading costs time, so a loop that only polls the clock still gets to its goal.
  Step(ReadStep);
  // Wraps as unsigned 32-bit: with a start clock of 4294967290, the reading after 10 ms is 4.
  return host.config.clock + static_cast<std::uint32_t>(host.now / 1000);
}

bool ReadPerformanceCounter(std::uint64_t& count) {
  Step(ReadStep);
  count = host.config.counter + host.now * (CounterFrequency / 1'000'000);
  // The script's seed: the game reads the counter while it handles input only to seed its
  // random source (New Game), never to pace itself.
  if (host.seedPending && host.handlingInput) {
    count = (count & 0xFFFFFFFF00000000u) | host.seed;
    host.seedPending = false;
  }
  return true;
}

std::uint64_t PerformanceFrequency() { return CounterFrequency; }

// The classic wait (classic::SleepThenSpin) in virtual time, worked out at once rather than read
// by read: each read takes ReadStep and each sleep a millisecond, and the script's items on the
// way still run at their own times, so the trace is the same.
std::uint64_t WaitForCounter(std::uint64_t deadline, std::uint64_t, std::uint64_t frequency) {
  constexpr std::uint64_t PerMicrosecond = CounterFrequency / 1'000'000;
  const std::uint64_t slack = classic::SpinSlack(frequency);
  const auto count = [](std::uint64_t at) { return host.config.counter + at * PerMicrosecond; };
  std::uint64_t at = host.now + ReadStep;  // the first read
  while (count(at) < deadline && deadline - count(at) >= slack) at += 1000 + ReadStep;
  if (count(at) < deadline) {  // the spin's reads, up to the first at the deadline
    const std::uint64_t read = ReadStep * PerMicrosecond;
    at += (deadline - count(at) + read - 1) / read * ReadStep;
  }
  Step(at - host.now);
  return count(at);
}

void SleepMilliseconds(std::uint32_t milliseconds) {
  // A sleep of 0 still moves the clock, so a loop that merely yields cannot stand still in virtual
  // time.
  Step(milliseconds == 0 ? ReadStep : std::uint64_t{milliseconds} * 1000);
}

void BeginTimerResolution(std::uint32_t) {}
void EndTimerResolution(std::uint32_t) {}

// ---- start-up and the message loop ----------------------------------------

Handle LoadArrowCursor() { return 0x10003; }

void RegisterWindowClass(const WindowClass& windowClass) {
  // The record is copied but its strings are not: className has to stay valid until
  // CreateMainWindow compares it.
  host.windowClass = windowClass;
  host.classRegistered = true;
}

void ScreenSize(std::uint32_t& width, std::uint32_t& height) {
  width = host.config.screenWidth;
  height = host.config.screenHeight;
}

void AdjustWindowRect(Rect& rect, std::uint32_t, bool hasMenu, std::uint32_t) {
  classic::AdjustWindowRect(rect, hasMenu);
}

Handle CreateMainWindow(std::uint32_t, const char* className, const char* caption,
                        std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, Handle) {
  TraceLine("window")
      .Text("class", className)
      .Text("caption", caption)
      .Signed("x", x)
      .Signed("y", y)
      .Signed("width", width)
      .Signed("height", height)
      .Number("style", style)
      .Emit();
  if (!host.classRegistered || host.windowClass.className == nullptr ||
      std::strcmp(host.windowClass.className, className) != 0) {
    return 0;  // no such class
  }
  // Set before the create message, so that messages sent to the window from inside its procedure
  // already reach it.
  host.window = NewHandle();
  host.windowClass.windowProc(host.window, platform::message::Create, 0, 0);
  return host.window;
}

void ShowMainWindow(Handle) {}

// Paints whether or not a paint is pending, and clears a pending one.
void UpdateMainWindow(Handle) { DispatchPaint(); }

bool MessageWaiting() {
  CheckStop();
  if (!host.started) {
    // Script input and dumps take effect from the main loop's first turn on.
    host.started = true;
    host.nextCheck = host.now;
    CatchUp();
  }
  return classic::NextMessage(host.queue, InputWaiting(), Now()) != classic::Message::None;
}

bool TakeAndDispatchMessage(std::uint32_t& quitCode) {
  for (;;) {
    switch (classic::NextMessage(host.queue, InputWaiting(), Now())) {
      case classic::Message::Quit:
        host.queue.quitPosted = false;
        quitCode = host.queue.quitCode;
        return false;
      case classic::Message::Input:
        DeliverInput();
        return true;
      case classic::Message::Paint:
        DispatchPaint();
        return true;
      case classic::Message::Timer:
        FireTimer(*classic::DueTimer(host.queue, Now()));
        return true;
      case classic::Message::None:
        break;
    }
    // Nothing waits: a blocking take waits for the next message to arrive.
    const std::uint64_t next = NextTimerDue() < host.nextCheck ? NextTimerDue() : host.nextCheck;
    if (next == Never) return true;
    AdvanceTo(next);
  }
}

void PostQuit(std::uint32_t code) {
  host.queue.quitPosted = true;
  host.queue.quitCode = code;
}

// Ends by exception, which keeps the promise not to return while still running the destructors on
// the way up.
void EndProcess(std::uint32_t code) { EndRun(code); }

std::intptr_t DefaultWindowProc(Handle, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

// ---- the window picture ----------------------------------------------------

void InvalidateWindow(Handle) { host.queue.paintPending = true; }
// The window dumps read the game's window picture through the observer.
void PaintWindowPicture(Handle, const Picture&) {}
// A part of the window shown outside a paint is an overlay the game just copied onto it; the
// whole window so shown is the picture back after a hold, which the dumps read anyway.
void PresentWindowPicture(Handle, const Picture& picture, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height) {
  if (width >= picture.width && height >= picture.height) return;
  TraceLine("overlay")
      .Text("piece", host.observer.overlay != nullptr ? host.observer.overlay() : "unknown")
      .Signed("x", x)
      .Signed("y", y)
      .Emit();
}

// ---- the game timer --------------------------------------------------------

void SetTimer(Handle window, std::uintptr_t id, std::uint32_t period, TimerProc callback) {
  TraceLine("timer").Text("op", "set").Number("id", id).Number("period", period).Emit();
  classic::SetTimer(host.queue, window, id, period, callback, Now(), 1000);
}

void KillTimer(Handle window, std::uintptr_t id) {
  TraceLine("timer").Text("op", "kill").Number("id", id).Emit();
  classic::KillTimer(host.queue, window, id);
}

// ---- the menu --------------------------------------------------------------

Handle LoadMenu(std::uint16_t, const MenuItem*, std::size_t) { return NewHandle(); }

void CheckMenuItem(Handle, std::uint32_t id, bool checked) {
  TraceLine("check").Number("item", id).Flag("checked", checked).Emit();
}

// ---- dialogs ---------------------------------------------------------------

void RunDialog(const DialogTemplate& dialogTemplate, DialogProc proc) {
  const Handle dialog = NewHandle();
  // One flag serves all dialogs, so it is cleared before the procedure runs. If the init message
  // already ends the dialog, no button is pressed.
  host.dialogEnded = false;
  proc(dialog, platform::message::InitDialog, 0, 0);
  // The player presses the template's push button at once.
  for (std::uint16_t i = 0; i < dialogTemplate.controlCount && !host.dialogEnded; ++i) {
    const DialogControl& control = dialogTemplate.controls[i];
    // The low four bits of a button's style hold its kind; a group box has 7 there and is passed
    // over.
    if (std::strcmp(control.className, "BUTTON") == 0 &&
        (control.style & 0xF) == style::PushButton) {
      proc(dialog, platform::message::Command, control.id, 0);
      break;
    }
  }
}

void EndDialog(Handle, std::intptr_t) { host.dialogEnded = true; }

Handle CreateControl(Handle, std::uint32_t, const char*, const char*, std::uint32_t, std::int32_t,
                     std::int32_t, std::int32_t, std::int32_t) {
  return NewHandle();
}

Handle LoadImageFile(const char* gameName, ImageType) {
  // Only whether the file can be read is checked; its contents are not looked at.
  return GameFileExists(gameName) ? NewHandle() : 0;
}

void SetControlImage(Handle, ImageType, Handle) {}

std::uint32_t ShowMessageBox(Handle, const char* text, const char* title, std::uint32_t type,
                             std::uint32_t closeAfter) {
  const std::uint32_t milliseconds = closeAfter != 0 ? closeAfter : host.config.boxDelay;
  TraceLine("messagebox").Text("title", title).Text("text", text).Number("type", type).Emit();
  // Open for the set time; its own loop dispatches paints and timers, never the owner's input.
  const std::uint64_t close = host.now + std::uint64_t{milliseconds} * 1000;
  for (;;) {
    CheckStop();
    const classic::Message message = classic::NextThreadMessage(host.queue, Now());
    if (message == classic::Message::Paint) {
      DispatchPaint();
    } else if (message == classic::Message::Timer) {
      FireTimer(*classic::DueTimer(host.queue, Now()));
    } else if (host.now >= close) {
      return milliseconds;  // closed with OK
    } else {
      std::uint64_t next = close;
      if (NextTimerDue() < next) next = NextTimerDue();
      if (host.nextCheck < next) next = host.nextCheck;
      AdvanceTo(next);
    }
  }
}

void SendInputMessage(Handle, std::uint32_t message, std::uintptr_t wParam) {
  const char* kind = message == platform::message::KeyDown   ? "key"
                     : message == platform::message::Command ? "command"
                                                             : "close";
  TraceLine("input").Text("kind", kind).Number("value", wParam).Emit();
  SendInput(message, wParam);
}

// ---- sound -----------------------------------------------------------------

void PlayWave(const char* gameName) {
  TraceLine("sound").Text("op", "play").Text("file", gameName).Emit();
}

void StopWave() { TraceLine("sound").Text("op", "stop").Emit(); }

std::uint32_t OpenMidi(const char* gameName) {
  // A missing file gives 0 and uses up no device number, so the numbers in the trace count only
  // the files that were there.
  const std::uint32_t device = GameFileExists(gameName) ? ++host.midiDevices : 0;
  TraceLine("music").Text("op", "open").Number("device", device).Text("file", gameName).Emit();
  return device;
}

void PlayMidi(std::uint32_t device) {
  TraceLine("music").Text("op", "play").Number("device", device).Emit();
}

// Device 0 is traced like the others, though there is nothing to close.
void CloseMidi(std::uint32_t device) {
  TraceLine("music").Text("op", "close").Number("device", device).Emit();
}

}  // namespace platform
