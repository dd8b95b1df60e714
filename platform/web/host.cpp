// The game in a web page: time, the message loop and the game timer, the main window and its
// canvas, the menu bar, the start-up dialog and the message box. The page's side of each is in
// the library_*.js files; this side keeps the classic desktop's order of things, its queue the
// classic one (platform/classic/queue.h) with input waiting in the page. The core's blocking calls
// stay blocking: every wait here gives the page the thread (the build rewrites the calls that
// can wait so that they resume where they left off), and so does a long run of clock reads,
// the core's busy holds, so that what it showed before a hold reaches the screen.
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/classic/pad.h"
#include "platform/classic/picture.h"
#include "platform/classic/picture_file.h"
#include "platform/classic/queue.h"
#include "platform/classic/rules.h"
#include "platform/platform.h"
#include "platform/web/host_state.h"
#include "platform/web/js.h"
#include "platform/web/web_host.h"

namespace webhost {

Host host;

void Reset() { host = Host{}; }

void PauseWhenHiddenIf(bool (*gameRuns)()) { host.gameRuns = gameRuns; }

namespace {

// ---- the gamepad --------------------------------------------------------------------------

// The Gamepad API's standard mapping, by button number, as the common layout names them (the
// triggers, 6 and 7, are no button of it).
constexpr classic::PadButton StandardButtons[] = {
    classic::PadButton::A,
    classic::PadButton::B,
    classic::PadButton::X,
    classic::PadButton::Y,
    classic::PadButton::LeftShoulder,
    classic::PadButton::RightShoulder,
    classic::PadButton::Other,
    classic::PadButton::Other,
    classic::PadButton::Back,
    classic::PadButton::Start,
    classic::PadButton::LeftStick,
    classic::PadButton::RightStick,
    classic::PadButton::DpadUp,
    classic::PadButton::DpadDown,
    classic::PadButton::DpadLeft,
    classic::PadButton::DpadRight,
    classic::PadButton::Guide,
};

// What the pads did since the last look, in the common mapping: each button newly pressed, in
// the order of their numbers, then the stick crossing into a direction; `take` gets each.
template <typename Take>
void ReadPad(Take take) {
  std::uint32_t buttons = 0;
  std::int32_t x = 0, y = 0;
  web_pad_state(&buttons, &x, &y);
  const std::uint32_t pressed = buttons & ~host.padButtons;
  host.padButtons = buttons;
  for (std::uint32_t i = 0; i < 32; ++i) {
    if ((pressed >> i & 1u) == 0) continue;
    constexpr std::uint32_t Known = sizeof StandardButtons / sizeof StandardButtons[0];
    take(classic::ForPadButton(i < Known ? StandardButtons[i] : classic::PadButton::Other));
  }
  if (const std::uintptr_t key = classic::MoveStick(host.stick, x, y); key != 0) {
    take(classic::PadInput{classic::PadAction::Key, key});
  }
}

// Looked at and let go: what the pads do while a menu is open or the message box is up does not
// reach the game, as the keyboard's keys do not. True when A was pressed (the box's OK).
bool DropPad() {
  bool pressed = false;
  ReadPad([&pressed](classic::PadInput input) {
    pressed = pressed || input.action == classic::PadAction::Press;
  });
  return pressed;
}

// Kept, in order, for the game to take as it takes the page's input; past the queue's room a
// press is dropped, as a full message queue drops input. A menu the player has opened takes the
// keyboard at once, before the game's loop holds for it: the pads' presses are let go from then.
void QueuePad() {
  if (host.padDropped || web_menu_open() != 0) {
    DropPad();
    return;
  }
  ReadPad([](classic::PadInput input) {
    if (input.action != classic::PadAction::None && host.padQueued < MaxPadQueue) {
      host.padQueue[host.padQueued++] = input;
    }
  });
}

// The next press taken as the keyboard's key, the menu's Pause or the dialog's button would
// come; false when none waits. A is nothing but in the dialog.
bool TakePad(Input& input) {
  while (host.padQueued > 0) {
    const classic::PadInput pad = host.padQueue[0];
    host.padQueued -= 1;
    for (std::size_t i = 0; i < host.padQueued; ++i) host.padQueue[i] = host.padQueue[i + 1];
    if (pad.action == classic::PadAction::Key) {
      input = Input{InputKey, static_cast<std::uint32_t>(pad.key), false};
      return true;
    }
    if (pad.action == classic::PadAction::Pause) {
      input = Input{InputCommand, classic::PauseCommand, false};
      return true;
    }
    if (pad.action == classic::PadAction::Press && host.dialogButton != 0) {
      input = Input{InputDialog, static_cast<std::uint32_t>(host.dialogButton), false};
      return true;
    }
  }
  return false;
}

// ---- time ---------------------------------------------------------------------------------

void Wait(int mode, double milliseconds) {
  web_wait(mode, milliseconds);
  host.lastYield = emscripten_get_now();
}

// A clock read that finds the page held for longer than a frame (a busy wait) lets it run: its
// input waits in the page's queue, the game's timers do not fire, the screen shows what was drawn.
double ReadClock() {
  double now = emscripten_get_now();
  if (now - host.lastYield >= 16) {
    Wait(WaitSleep, 0);
    QueuePad();  // a press during the hold waits, as a key does
    now = emscripten_get_now();
  }
  host.lastRead = std::max(host.lastRead, now - host.passLateness);
  return host.lastRead;
}

std::int64_t NowMicroseconds() { return static_cast<std::int64_t>(emscripten_get_now() * 1000); }

// ---- the window, the timer and the queue --------------------------------------------------

constexpr platform::Handle MainWindow = 0x10001;
constexpr platform::Handle MainMenu = 0x10002;
constexpr platform::Handle Dialog = 0x10003;

std::intptr_t SendToWindow(std::uint32_t message, std::uintptr_t wParam) {
  if (host.windowProc == nullptr) return 0;
  return host.windowProc(MainWindow, message, wParam, 0);
}

// Milliseconds until the next timer is due; negative when none is armed.
double UntilNextTimer() {
  const std::int64_t next = classic::EarliestDue(host.queue);
  if (next == classic::Never) return -1;
  const std::int64_t now = NowMicroseconds();
  return next <= now ? 0 : static_cast<double>(next - now) / 1000.0;
}

// The timer moves on to its next due time before its callback runs, which may open the message box.
void FireTimer(classic::QueuedTimer& timer) {
  classic::TimerFires(timer, NowMicroseconds());
  timer.callback(timer.window, platform::message::Timer, timer.id, platform::TickCount());
}

void DispatchPaint() {
  host.queue.paintPending = false;
  SendToWindow(platform::message::Paint, 0);
}

// The touch pad's Pause is Game > Pause's command; a hidden page's is too while a game runs, asked
// as the game takes it, so a game that ended before is not paused after its end. False: nothing.
bool AsPause(Input& input) {
  if (input.kind == InputHidden && (host.gameRuns == nullptr || !host.gameRuns())) return false;
  input.kind = InputCommand;
  input.value = classic::PauseCommand;
  return true;
}

// Input waits in the page while a modal loop or a hold has the thread; it is delivered in order,
// the page's first, then the gamepads' since the last look.
bool PeekInput(Input& input) {
  while (!host.inputHeld) {
    int fromMenu = 0;
    host.held.kind = web_take_input(&host.held.value, &fromMenu);
    host.held.fromMenu = fromMenu != 0;
    if (host.held.kind == InputNone) {
      QueuePad();
      host.inputHeld = TakePad(host.held);
      break;
    }
    if ((host.held.kind == InputPause || host.held.kind == InputHidden) && !AsPause(host.held)) {
      continue;
    }
    host.inputHeld = true;
  }
  input = host.held;
  return host.inputHeld;
}

void DeliverInput(const Input& input) {
  host.inputHeld = false;
  // A menu's command comes once the menu is off the screen: a command that holds the thread
  // (Music on, Exit) would otherwise hold it there.
  if (input.fromMenu) Wait(WaitFrame, 0);
  switch (input.kind) {
    case InputKey:
      SendToWindow(platform::message::KeyDown, input.value);
      break;
    case InputCommand:
      SendToWindow(platform::message::Command, input.value);
      break;
    case InputClose:
      SendToWindow(platform::message::Close, 0);
      break;
    default:
      break;  // a dialog's command after the dialog has gone
  }
}

// The thread's own message the queue gave, a paint or a due timer.
void DispatchThreadMessage(classic::Message message) {
  if (message == classic::Message::Paint) {
    DispatchPaint();
  } else {
    FireTimer(*classic::DueTimer(host.queue, NowMicroseconds()));
  }
}

// One message of the thread's own, as a modal loop (the message box's, an open menu's) takes
// them, never the owner's input; false when none waits.
bool DispatchThreadMessage() {
  const classic::Message message = classic::NextThreadMessage(host.queue, NowMicroseconds());
  if (message == classic::Message::None) return false;
  DispatchThreadMessage(message);
  return true;
}

// Waits for input or the next timer, at most `limit` milliseconds (negative: no limit).
void WaitForMessage(double limit) {
  double wait = UntilNextTimer();
  if (limit >= 0 && (wait < 0 || limit < wait)) wait = limit;
  Wait(WaitInput, wait);
}

// ---- the picture ----------------------------------------------------------------------------

constexpr std::int32_t MaxClient = 1024;

void ShowRectangle(const platform::Picture& picture, std::int32_t x, std::int32_t y,
                   std::int32_t width, std::int32_t height) {
  if (picture.pixels == nullptr) return;
  // Clipped to the client area and the picture.
  std::int32_t right = x + width, bottom = y + height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (right > host.clientWidth) right = host.clientWidth;
  if (bottom > host.clientHeight) bottom = host.clientHeight;
  if (right > picture.width) right = picture.width;
  if (bottom > picture.height) bottom = picture.height;
  if (right <= x || bottom <= y) return;
  for (std::int32_t row = y; row < bottom; ++row) {
    const std::uint32_t* from = picture.pixels + static_cast<std::size_t>(row) * picture.width;
    std::uint32_t* to = host.rgba.data() + static_cast<std::size_t>(row) * host.clientWidth;
    for (std::int32_t column = x; column < right; ++column) {
      // 0x00RRGGBB to the bytes R, G, B, A of a little-endian word.
      const std::uint32_t p = from[column];
      to[column] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
    }
  }
  web_paint(x, y, right - x, bottom - y);
}

}  // namespace

}  // namespace webhost

namespace platform {

using namespace webhost;

// ---- time -------------------------------------------------------------------------------------

std::uint32_t TickCount() {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ReadClock()));
}

bool ReadPerformanceCounter(std::uint64_t& count) {
  count = static_cast<std::uint64_t>(ReadClock() * 1000.0);
  return true;
}

std::uint64_t PerformanceFrequency() { return 1'000'000; }  // microseconds

void SleepMilliseconds(std::uint32_t milliseconds) { Wait(WaitSleep, milliseconds); }

// The page's pacing wait: one wait to the deadline on the browser's own clock, nothing spun,
// so a wait costs nothing while it waits. A browser's timer wakes a millisecond or more late
// (four in some for a wait within a wait), and a late pass is never made up: a wake less than a
// pass late counts as on time, and the game's clock reads as if the pass had started on time,
// so the passes and the rate meter keep their grid; it never runs ahead of the browser's.
std::uint64_t WaitForCounter(std::uint64_t deadline, std::uint64_t period,
                             std::uint64_t frequency) {
  const double perMillisecond = static_cast<double>(frequency) / 1000.0;
  const double due = static_cast<double>(deadline) / perMillisecond;  // the deadline, real
  double now = emscripten_get_now();
  while (now < due) {
    Wait(WaitSleep, due - now);
    now = emscripten_get_now();
  }
  const double late = now - due;
  const bool onTime = late < static_cast<double>(period) / perMillisecond;
  host.passLateness = onTime ? late : 0;
  std::uint64_t count = 0;
  ReadPerformanceCounter(count);
  return onTime ? deadline : count;
}

// The page's clock has no resolution to raise.
void BeginTimerResolution(std::uint32_t) {}
void EndTimerResolution(std::uint32_t) {}

// ---- start-up and the message loop ------------------------------------------------------------

Handle LoadArrowCursor() { return 1; }  // the page keeps its own arrow

void RegisterWindowClass(const WindowClass& registered) { host.windowClass = registered; }

void ScreenSize(std::uint32_t& width, std::uint32_t& height) { web_screen_size(&width, &height); }

void AdjustWindowRect(Rect& rect, std::uint32_t, bool hasMenu, std::uint32_t) {
  classic::AdjustWindowRect(rect, hasMenu);
}

Handle CreateMainWindow(std::uint32_t, const char* className, const char* caption,
                        std::uint32_t style, std::int32_t, std::int32_t, std::int32_t width,
                        std::int32_t height, Handle menu) {
  if (host.windowClass.className == nullptr || className == nullptr ||
      std::strcmp(host.windowClass.className, className) != 0) {
    return 0;  // no such class
  }
  // The page places the window itself; the client area is what the classic metrics leave.
  host.clientWidth = classic::ClientWidth(width);
  host.clientHeight = classic::ClientHeight(height, menu != 0);
  if (host.clientWidth < 1) host.clientWidth = 1;
  if (host.clientHeight < 1) host.clientHeight = 1;
  if (host.clientWidth > MaxClient) host.clientWidth = MaxClient;
  if (host.clientHeight > MaxClient) host.clientHeight = MaxClient;
  host.rgba.assign(static_cast<std::size_t>(host.clientWidth) * host.clientHeight, 0);
  web_window_create(caption != nullptr ? caption : "", static_cast<int>(host.windowClass.icon),
                    host.clientWidth, host.clientHeight, classic::HasCloseBox(style) ? 1 : 0,
                    reinterpret_cast<const std::uint8_t*>(host.rgba.data()));
  host.windowProc = host.windowClass.windowProc;
  host.windowMade = true;
  host.windowProc(MainWindow, message::Create, 0, 0);
  return MainWindow;
}

void ShowMainWindow(Handle) { web_window_show(); }

void UpdateMainWindow(Handle) { DispatchPaint(); }

// A menu the player has opened is a message for the main loop, as the click or key that opens
// one on the desktop is: the loop takes it at once and holds in the menu's own loop, so no idle
// pass (the clock, the rate) runs under an open menu.
bool MessageWaiting() {
  Input input{};
  return web_menu_open() != 0 ||
         classic::NextMessage(host.queue, PeekInput(input), NowMicroseconds()) !=
             classic::Message::None;
}

bool TakeAndDispatchMessage(std::uint32_t& code) {
  for (;;) {
    if (web_menu_open() != 0 && !host.queue.quitPosted) break;  // held below
    Input input{};
    const classic::Message message =
        classic::NextMessage(host.queue, PeekInput(input), NowMicroseconds());
    if (message == classic::Message::Quit) {
      host.queue.quitPosted = false;
      code = host.queue.quitCode;
      return false;
    }
    if (message == classic::Message::Input) {
      DeliverInput(input);
      break;
    }
    if (message != classic::Message::None) {
      DispatchThreadMessage(message);
      break;
    }
    WaitForMessage(-1);
  }
  // An open menu holds the thread in a loop of its own, as a desktop menu does: the game timer
  // and the paints go on, the main loop's idle pass waits until the menu has closed.
  host.padDropped = true;
  while (web_menu_open() != 0 && !host.queue.quitPosted) {
    DropPad();
    if (!DispatchThreadMessage()) WaitForMessage(-1);
  }
  host.padDropped = false;
  return true;
}

void PostQuit(std::uint32_t code) {
  host.queue.quitPosted = true;
  host.queue.quitCode = code;
}

void EndProcess(std::uint32_t code) {
  web_end(static_cast<int>(code));
  // The page has the game's end; this run of the program waits for nothing more.
  for (;;) Wait(WaitInput, -1);
}

std::intptr_t DefaultWindowProc(Handle, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

void SendInputMessage(Handle, std::uint32_t message, std::uintptr_t wParam) {
  SendToWindow(message, wParam);
}

// ---- the window picture -----------------------------------------------------------------------

void InvalidateWindow(Handle) { host.queue.paintPending = true; }

void PaintWindowPicture(Handle, const Picture& picture) {
  ShowRectangle(picture, 0, 0, picture.width, picture.height);
}

void PresentWindowPicture(Handle, const Picture& picture, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height) {
  if (!host.windowMade) return;
  ShowRectangle(picture, x, y, width, height);
  // On the screen before the game goes on, perhaps into a hold.
  Wait(WaitFrame, 0);
}

// ---- the game timer ---------------------------------------------------------------------------

void SetTimer(Handle window, std::uintptr_t id, std::uint32_t period, TimerProc callback) {
  classic::SetTimer(host.queue, window, id, period, callback, NowMicroseconds(), 1000);
}

void KillTimer(Handle window, std::uintptr_t id) { classic::KillTimer(host.queue, window, id); }

// ---- the menu ---------------------------------------------------------------------------------

Handle LoadMenu(std::uint16_t, const MenuItem* items, std::size_t count) {
  if (count > MaxMenuItems) count = MaxMenuItems;
  classic::MenuSlot slots[MaxMenuItems];
  count = classic::LayOutMenu(items, count, slots);
  for (std::size_t i = 0; i < count; ++i) {
    const classic::MenuSlot& slot = slots[i];
    // The label keeps the template's "&" mnemonic marks; the page underlines the letter.
    int kind = ItemCommand;
    if (slot.popup) {
      kind = ItemPopup;
    } else if (slot.separator) {
      kind = ItemSeparator;
    } else if (items[i].id == 0 || slot.parent < 0) {
      kind = ItemInert;
    }
    host.menuIds[i] = items[i].id;
    host.menuCheckable[i] = kind == ItemCommand;
    web_menu_item(static_cast<int>(i), slot.parent, slot.column, slot.row, kind, items[i].id,
                  items[i].text != nullptr ? items[i].text : "");
  }
  host.menuCount = count;
  web_menu_built();
  return MainMenu;
}

void CheckMenuItem(Handle, std::uint32_t id, bool checked) {
  for (std::size_t i = 0; i < host.menuCount; ++i) {
    if (host.menuIds[i] == id && host.menuCheckable[i]) {
      web_menu_check(static_cast<int>(i), checked ? 1 : 0);
    }
  }
}

// ---- dialogs ----------------------------------------------------------------------------------

static_assert(ControlPushButton == static_cast<int>(classic::ControlKind::PushButton) &&
              ControlGroupBox == static_cast<int>(classic::ControlKind::GroupBox) &&
              ControlText == static_cast<int>(classic::ControlKind::Text) &&
              ControlPicture == static_cast<int>(classic::ControlKind::Picture) &&
              ControlIcon == static_cast<int>(classic::ControlKind::Icon));

void RunDialog(const DialogTemplate& dialog, DialogProc proc) {
  host.dialogEnded = false;
  web_dialog_open(dialog.caption != nullptr ? dialog.caption : "",
                  classic::DialogUnitsToPixelsX(dialog.width),
                  classic::DialogUnitsToPixelsY(dialog.height));
  int focus = 0;
  // The first control in the template lies on top: they are added from last to first.
  for (std::size_t i = dialog.controlCount; i-- > 0;) {
    const DialogControl& control = dialog.controls[i];
    const classic::ControlKind kind = classic::KindOfControl(control.className, control.style);
    const int made = web_dialog_control(
        static_cast<int>(kind), classic::DialogUnitsToPixelsX(control.x),
        classic::DialogUnitsToPixelsY(control.y), classic::DialogUnitsToPixelsX(control.width),
        classic::DialogUnitsToPixelsY(control.height), control.id,
        control.text != nullptr ? control.text : "", 0);
    if (kind == classic::ControlKind::PushButton) {
      focus = made;
      host.dialogButton = control.id;
    }
  }
  proc(Dialog, message::InitDialog, 0, 0);
  if (!host.dialogEnded) web_dialog_show(focus);
  while (!host.dialogEnded) {
    Input input{};
    if (!PeekInput(input)) {
      WaitForMessage(-1);
      continue;
    }
    host.inputHeld = false;
    if (input.kind == InputDialog) proc(Dialog, message::Command, input.value, 0);
    if (input.kind == InputDialogKey) {
      proc(Dialog, message::Command, input.value == 0 ? classic::OkCommand : classic::CancelCommand,
           0);
    }
  }
  host.dialogButton = 0;
  // Taken off the page at once: the window that comes next is drawn in the same frame.
  web_dialog_close();
}

void EndDialog(Handle, std::intptr_t) { host.dialogEnded = true; }

Handle CreateControl(Handle parent, std::uint32_t exStyle, const char* className, const char* text,
                     std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height) {
  if (parent != Dialog) return 0;
  const classic::ControlKind kind = classic::KindOfControl(className, style);
  const int made =
      web_dialog_control(static_cast<int>(kind), x, y, width, height, 0xFFFF,
                         text != nullptr ? text : "", classic::HasSunkenEdge(exStyle) ? 1 : 0);
  return made > 0 ? static_cast<Handle>(made) : 0;
}

// Every picture through the game's checked decoder, as on the desktop; an icon's PNG image is
// decoded by the page once its header is within the same limit.
Handle LoadImageFile(const char* gameName, ImageType type) {
  if (host.imageCount == static_cast<int>(MaxImages)) return 0;
  // One longer than the limit is decoded from its first bytes, as the game's own pictures are.
  std::vector<std::uint8_t> bytes;
  classic::ReadPictureFile(gameName, bytes);
  std::vector<std::uint32_t> pixels;
  std::int32_t width = 0, height = 0;
  int image = 0;
  if (type == ImageType::Bitmap) {
    if (!classic::DecodeBmp(bytes.data(), bytes.size(), pixels, width, height)) return 0;
    for (std::uint32_t& pixel : pixels) pixel |= 0xFF000000u;  // opaque
  } else {
    classic::IconEntry entry{};
    if (!classic::ChooseIconEntry(bytes.data(), bytes.size(), entry)) return 0;
    const std::uint8_t* data = bytes.data() + entry.offset;
    if (entry.png) {
      if (!classic::PngFits(data, entry.size)) return 0;
      image = web_image_png(data, static_cast<int>(entry.size));
    } else if (!classic::DecodeIconImage(data, entry.size, pixels, width, height)) {
      return 0;
    }
  }
  if (!pixels.empty()) image = web_image_pixels(pixels.data(), width, height);
  if (image <= 0) return 0;
  host.imageCount += 1;
  return static_cast<Handle>(image);
}

void SetControlImage(Handle control, ImageType, Handle image) {
  if (control == 0 || image == 0) return;
  web_dialog_image(static_cast<int>(control), static_cast<int>(image));
}

// The game's one message box, its report, is an information box with an OK button: the type
// says no other.
std::uint32_t ShowMessageBox(Handle, const char* text, const char* title, std::uint32_t,
                             std::uint32_t closeAfter) {
  web_box_open(text != nullptr ? text : "", title != nullptr ? title : "");
  const double opened = emscripten_get_now();
  // Its own loop: paints and the game timer go on; the owner's input waits in the page.
  bool closedItself = false;
  host.padDropped = true;
  for (;;) {
    if (DispatchThreadMessage()) continue;
    const double open = emscripten_get_now() - opened;
    if (web_box_closed() != 0 || DropPad()) break;  // OK, or a pad's A
    closedItself = closeAfter != 0 && open >= closeAfter;
    if (closedItself) break;
    WaitForMessage(closeAfter != 0 ? closeAfter - open : -1);
  }
  host.padDropped = false;
  web_box_close();
  // Closed by its own time, it was open just that long: the game tells that from the player
  // closing it first.
  return closedItself ? closeAfter : static_cast<std::uint32_t>(emscripten_get_now() - opened);
}

}  // namespace platform
