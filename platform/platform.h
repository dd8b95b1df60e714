// What the game needs from its host, as plain functions. Each front end
// (virtual, gtk, win32) defines all of them; an executable links exactly one.
// No toolkit type appears here: handles are opaque numbers that the front end
// gives out and takes back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace snake {
struct MenuItem;
struct DialogTemplate;
}  // namespace snake

namespace platform {

using Handle = std::uintptr_t;  // a window, menu, icon, control, picture or file; 0 is none

// The window procedure and the timer callback that the core hands to the host.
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
  Handle instance;
  Handle icon;    // from the start-up dialog; 0 gives the host's default icon
  Handle cursor;  // the arrow cursor
  Handle background;
  const char* menuName;
  const char* className;
};

enum class ImageType : std::uint32_t { Bitmap = 0, Icon = 1 };  // as the game passes them
enum class Overlay : std::uint32_t { Pause, Music };

// ---- time ------------------------------------------------------------------
std::uint32_t TickCount();  // milliseconds since the system started, wrapping
bool ReadPerformanceCounter(std::uint64_t& count);  // false when the counter fails
bool ReadSeedCounter(std::uint64_t& count);  // the same counter, read to seed the random source
std::uint64_t PerformanceFrequency();
void SleepMilliseconds(std::uint32_t milliseconds);
void BeginTimerResolution(std::uint32_t milliseconds);
void EndTimerResolution(std::uint32_t milliseconds);

// ---- start-up and the message loop ----------------------------------------
Handle ModuleHandle();
Handle LoadArrowCursor();
void RegisterWindowClass(const WindowClass& windowClass);
void ScreenSize(std::uint32_t& width, std::uint32_t& height);
// Grows the client rectangle to the outer rectangle of a window with that style.
void AdjustWindowRect(Rect& rect, std::uint32_t style, bool hasMenu, std::uint32_t exStyle);
// Calls the class's window procedure with the create message before it returns.
Handle CreateMainWindow(std::uint32_t exStyle, const char* className, const char* caption,
                        std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, Handle menu, Handle instance);
void ShowMainWindow(Handle window);
void UpdateMainWindow(Handle window);  // the first paint, at once
bool MessageWaiting();                 // any message, the quit message included
// Takes one message and dispatches it; false for the quit message, whose code is then set.
bool TakeAndDispatchMessage(std::uint32_t& quitCode);
void PostQuit(std::uint32_t code);
[[noreturn]] void EndProcess(std::uint32_t code);
std::intptr_t DefaultWindowProc(Handle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam);

// ---- the window picture ----------------------------------------------------
void InvalidateWindow(Handle window);  // the whole client area, to be painted
// Inside the paint message: shows the window picture (snake::WindowPicture()).
void PaintWindowPicture(Handle window);
// Outside a paint: shows the given rectangle of the window picture at once.
void PresentWindowPicture(Handle window, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height);
// The same for an overlay just copied onto the window picture; the piece is for traces.
void PresentOverlay(Handle window, Overlay piece, std::int32_t x, std::int32_t y,
                    std::int32_t width, std::int32_t height);

// ---- the game timer --------------------------------------------------------
void SetTimer(Handle window, std::uintptr_t id, std::uint32_t period, TimerProc callback);
void KillTimer(Handle window, std::uintptr_t id);

// ---- the menu --------------------------------------------------------------
// Builds the menu bar from the game's menu data (resource `resourceId` where the host has
// resources). Items run in template order; see window/menu.h.
Handle LoadMenu(Handle instance, std::uint16_t resourceId, const snake::MenuItem* items,
                std::size_t count);
void CheckMenuItem(Handle menu, std::uint32_t id, bool checked);

// ---- dialogs ---------------------------------------------------------------
// Runs the dialog modally with the game's dialog procedure; returns once it has ended.
void RunDialog(Handle instance, const snake::DialogTemplate& dialog, DialogProc proc);
void EndDialog(Handle dialog, std::intptr_t result);
Handle CreateControl(Handle parent, std::uint32_t exStyle, const char* className, const char* text,
                     std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, Handle instance);
// A picture or icon from a file named as the game names it ("res\dial.bmp"); 0 on failure.
Handle LoadImageFile(Handle instance, const char* gameName, ImageType type);
void SetControlImage(Handle control, ImageType type, Handle image);
// Modal; dispatches the thread's messages (not the owner's input) until it is closed.
void ShowMessageBox(Handle owner, const char* text, const char* title, std::uint32_t type);

// ---- sound -----------------------------------------------------------------
void PlayWave(const char* gameName);  // asynchronous; cuts off the one playing
void StopWave();
std::uint32_t OpenMidi(const char* gameName);  // the device identifier, 0 when none
void PlayMidi(std::uint32_t device);           // once, from the start, returns at once
void CloseMidi(std::uint32_t device);          // 0 does nothing

// ---- files -----------------------------------------------------------------
enum class FileAccess : std::uint32_t {
  ReadWriteOpenAlways,  // opens or creates an empty file; shares reads and writes
  ReadExisting,         // read access to a file that exists
};
Handle OpenFile(const char* gameName, FileAccess access);  // 0 on failure
void SeekFile(Handle file, std::uint32_t offset);  // from the start; past the end is allowed
std::uint32_t ReadFile(Handle file, void* buffer, std::uint32_t size);         // bytes read
std::uint32_t WriteFile(Handle file, const void* buffer, std::uint32_t size);  // bytes written
void CloseFile(Handle file);
const char* LastFileError();  // why the last open, read or write failed, for the player

}  // namespace platform
