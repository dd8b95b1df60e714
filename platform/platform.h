// The contract between the game and its host: everything a host needs, and nothing of the
// game's own. Each host (platform/virtual, gtk, win32, web) defines every function here; an
// executable links exactly one. A host includes this header, the classic desktop's shared rules
// in platform/classic/ and, on POSIX systems, platform/posix/, and its own folder; never a
// header of the game. No toolkit type appears here: handles are opaque numbers that the host
// gives out and takes back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using Handle = std::uintptr_t;  // a window, menu, icon, control, picture or file; 0 is none

// ---- messages, keys and styles, numbered as the window system numbers them ----------

namespace message {
constexpr std::uint32_t Create = 1;
constexpr std::uint32_t Paint = 15;
constexpr std::uint32_t Close = 16;
constexpr std::uint32_t KeyDown = 256;
constexpr std::uint32_t InitDialog = 272;
constexpr std::uint32_t Command = 273;
constexpr std::uint32_t Timer = 275;
}  // namespace message

// Virtual-key codes of the keys the game knows.
namespace key {
constexpr std::uintptr_t Escape = 27;
constexpr std::uintptr_t Left = 37;
constexpr std::uintptr_t Up = 38;
constexpr std::uintptr_t Right = 39;
constexpr std::uintptr_t Down = 40;
}  // namespace key

namespace style {
constexpr std::uint32_t Popup = 0x80000000u;
constexpr std::uint32_t Visible = 0x10000000u;
constexpr std::uint32_t Caption = 0x00C00000u;
constexpr std::uint32_t SysMenu = 0x00080000u;
constexpr std::uint32_t MinimizeBox = 0x00020000u;
constexpr std::uint32_t Child = 0x40000000u;
constexpr std::uint32_t ModalFrame = 0x80u;
constexpr std::uint32_t Center = 0x800u;
constexpr std::uint32_t SetFont = 0x40u;
constexpr std::uint32_t PushButton = 0x0u;
constexpr std::uint32_t GroupBox = 0x7u;
constexpr std::uint32_t StaticLeft = 0x0u;
constexpr std::uint32_t StaticIcon = 0x3u;
constexpr std::uint32_t StaticBitmap = 0xEu;
constexpr std::uint32_t ExStaticEdge = 0x20000u;
}  // namespace style

// ---- what the game hands the host ------------------------------------------------------

// The window procedure, the dialog procedure and the timer callback.
using WindowProc = std::intptr_t (*)(Handle window, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam);
using DialogProc = std::intptr_t (*)(Handle dialog, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam);
using TimerProc = void (*)(Handle window, std::uint32_t message, std::uintptr_t timerId,
                           std::uint32_t systemTime);

struct Rect {
  std::int32_t left, top, right, bottom;
};

// The window class record, in the order the game fills it.
struct WindowClass {
  std::uint32_t style;
  WindowProc windowProc;
  std::int32_t classExtra, windowExtra;
  Handle icon;    // from the start-up dialog; 0 gives the host's default icon
  Handle cursor;  // the arrow cursor
  Handle background;
  const char* menuName;
  const char* className;
};

// One item of a menu template, in template order: a popup is followed by its items.
struct MenuItem {
  std::uint16_t flags;  // MenuPopup, MenuBreak, MenuEnd
  std::uint16_t id;     // 0 for popups and separators
  const char* text;     // "&" marks the mnemonic; "" for a separator
};
constexpr std::uint16_t MenuPopup = 0x10;
constexpr std::uint16_t MenuBreak = 0x40;  // the item starts a new column
constexpr std::uint16_t MenuEnd = 0x80;    // the last item of its popup

// A dialog template and its controls, in dialog units.
struct DialogControl {
  const char* className;  // "BUTTON" or "STATIC"
  std::uint32_t style;
  std::int16_t x, y, width, height;
  std::uint16_t id;  // 0xFFFF for none
  const char* text;
};

struct DialogTemplate {
  std::uint16_t resourceId;
  std::uint16_t language;
  std::uint32_t style;
  std::uint32_t exStyle;
  std::int16_t x, y, width, height;
  const char* caption;
  const char* fontName;
  std::uint16_t pointSize;
  const DialogControl* controls;
  std::uint16_t controlCount;
};

// What the window shows: 32-bit pixels 0x00RRGGBB, rows top to bottom, larger than the
// client area (the host clips it). The pixels stay the game's; a view is valid until the
// game hands over the next one.
struct Picture {
  std::int32_t width, height;
  const std::uint32_t* pixels;
};

enum class ImageType : std::uint32_t { Bitmap = 0, Icon = 1 };  // as the game passes them

// ---- time ------------------------------------------------------------------
std::uint32_t TickCount();  // milliseconds since the system started, wrapping
bool ReadPerformanceCounter(std::uint64_t& count);  // false when the counter fails
std::uint64_t PerformanceFrequency();               // the counter's counts a second
void SleepMilliseconds(std::uint32_t milliseconds);  // at least that long; no message handled
// Waits until the counter reaches `deadline` (`frequency` is the counter's) and returns the count
// it read then: the frame's pacing, whose next deadline, `period` on, counts from there. The
// desktop hosts sleep and then spin the last two milliseconds (platform/classic/pacing.h); a
// host whose waits wake late may count a wake less than a period late as on time.
std::uint64_t WaitForCounter(std::uint64_t deadline, std::uint64_t period,
                             std::uint64_t frequency);
// The system's timers and sleeps at this resolution while the game runs, and back as it closes.
void BeginTimerResolution(std::uint32_t milliseconds);
void EndTimerResolution(std::uint32_t milliseconds);

// ---- start-up and the message loop ----------------------------------------
Handle LoadArrowCursor();                                // the system's arrow, for the class
void RegisterWindowClass(const WindowClass& windowClass);  // its procedure, icon and name
void ScreenSize(std::uint32_t& width, std::uint32_t& height);  // the screen the window centres on
// Grows the client rectangle to the outer rectangle of a window with that style.
void AdjustWindowRect(Rect& rect, std::uint32_t style, bool hasMenu, std::uint32_t exStyle);
// Calls the class's window procedure with the create message before it returns.
Handle CreateMainWindow(std::uint32_t exStyle, const char* className, const char* caption,
                        std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, Handle menu);
void ShowMainWindow(Handle window);    // on the screen, as its style asks
void UpdateMainWindow(Handle window);  // the first paint, at once
bool MessageWaiting();                 // any message, the quit message included
// Takes one message and dispatches it; false for the quit message, whose code is then set.
bool TakeAndDispatchMessage(std::uint32_t& quitCode);
void PostQuit(std::uint32_t code);  // the quit message comes before any other message
[[noreturn]] void EndProcess(std::uint32_t code);  // the program ends here with that code
// The system's handling of a message the window procedure leaves alone.
std::intptr_t DefaultWindowProc(Handle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam);

// ---- the window picture ----------------------------------------------------
void InvalidateWindow(Handle window);  // the whole client area, to be painted
// Inside the paint message: shows the whole picture.
void PaintWindowPicture(Handle window, const Picture& picture);
// Outside a paint: shows the given rectangle of the picture at once (an overlay just copied
// onto it, or the whole picture after a one-second hold).
void PresentWindowPicture(Handle window, const Picture& picture, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height);

// ---- the game timer --------------------------------------------------------
// Arms the window's timer `id` (re-arms it with a new period when armed): its callback comes as
// a message every `period` milliseconds, at least 10, on a grid from now; ticks missed while the
// thread was held fold into one (platform/classic/rules.h).
void SetTimer(Handle window, std::uintptr_t id, std::uint32_t period, TimerProc callback);
void KillTimer(Handle window, std::uintptr_t id);  // no more of its ticks

// ---- the menu --------------------------------------------------------------
// Builds the menu bar from the game's menu template (resource `resourceId` where the host
// has resources, which hold the same template).
Handle LoadMenu(std::uint16_t resourceId, const MenuItem* items, std::size_t count);
// Sets or removes the item's check mark; the only way a check mark changes.
void CheckMenuItem(Handle menu, std::uint32_t id, bool checked);

// ---- dialogs ---------------------------------------------------------------
// Runs the dialog modally with the game's dialog procedure; returns once it has ended.
void RunDialog(const DialogTemplate& dialog, DialogProc proc);
void EndDialog(Handle dialog, std::intptr_t result);  // RunDialog returns once the call is done
// A control of the game's own on the dialog, placed in pixels ("STATIC" with a picture's or an
// icon's style); 0 on failure.
Handle CreateControl(Handle parent, std::uint32_t exStyle, const char* className, const char* text,
                     std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height);
// A picture or icon of the game's (FilePlace::Game), named as the game names it ("res\dial.bmp");
// 0 on failure.
Handle LoadImageFile(const char* gameName, ImageType type);
void SetControlImage(Handle control, ImageType type, Handle image);  // 0 leaves it empty
// Modal; dispatches the thread's messages (not the owner's input) until it is closed, or
// with `closeAfter` other than 0 until it closes itself with OK after that many milliseconds
// (a replay shows it so). Returns how many milliseconds it was open: exactly `closeAfter`
// when it closed itself, less when the player closed it first.
std::uint32_t ShowMessageBox(Handle owner, const char* text, const char* title, std::uint32_t type,
                             std::uint32_t closeAfter = 0);
// Hands the window procedure a message at once, as input arrives (a replay's input).
void SendInputMessage(Handle window, std::uint32_t message, std::uintptr_t wParam);

// ---- sound -----------------------------------------------------------------
// The sounds are the game's own files (FilePlace::Game), by the game's names.
void PlayWave(const char* gameName);  // asynchronous; cuts off the one playing
void StopWave();                      // silence: the wave playing is cut off
std::uint32_t OpenMidi(const char* gameName);  // the device identifier, 0 when none
void PlayMidi(std::uint32_t device);           // once, from the start, returns at once
void CloseMidi(std::uint32_t device);          // 0 does nothing

// ---- files -----------------------------------------------------------------
// Where a file lies. The game names its own files as it always has ("res\sys.bmp"); a host
// finds the game's pictures and sounds where the game is installed, keeps the player's best
// score in a folder of the player's own, and takes a name the player gave as the player's
// shell means it.
enum class FilePlace : std::uint8_t {
  Game,    // a picture or sound of the game's, by the game's name
  Player,  // the player's own file (the best score), by the game's name
  Named,   // a file the player named (a session), untouched
};
enum class FileAccess : std::uint32_t {
  ReadWriteOpenAlways,  // opens or creates an empty file; shares reads and writes
  ReadExisting,         // read access to a file that exists
  CreateAlways,         // write access to a new empty file, replacing one that exists
};
Handle OpenFile(FilePlace place, const char* name, FileAccess access);  // 0 on failure
// Where the host finds that file, for a line to the player; valid until the next call.
const char* FilePath(FilePlace place, const char* name);
void SeekFile(Handle file, std::uint32_t offset);  // from the start; past the end is allowed
std::uint32_t ReadFile(Handle file, void* buffer, std::uint32_t size);         // bytes read
std::uint32_t WriteFile(Handle file, const void* buffer, std::uint32_t size);  // bytes written
void CloseFile(Handle file);  // what was written is on the disk when it returns
const char* LastFileError();  // why the last open, read or write failed, for the player

// ---- the player ------------------------------------------------------------
// A problem the player should hear of, one line without its newline (a best score that
// could not be stored). The game shows no dialog for it; the host says it where a player
// or a developer can read it.
void ReportProblem(const char* line);

}  // namespace platform
