// Start-up, the message loop, the main window and its picture, the game timer, the menu
// and the dialogs, through the real user32 and gdi32 calls.
#include <vector>

#include "platform/classic/picture.h"
#include "platform/classic/picture_file.h"
#include "platform/classic/rules.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/pad.h"

// windows.h maps LoadMenu to LoadMenuA; the port's own LoadMenu is meant here.
#undef LoadMenu

namespace platform {

namespace {

// The core's procedures, reached from the platform's calling convention.
WindowProc windowProc = nullptr;
DialogProc dialogProc = nullptr;
TimerProc timerProc = nullptr;  // the game has one timer
MSG loopMessage;
// The window picture as the game last handed it over: what the window shows.
Picture shownPicture{};

// Mended: a program that cannot open its windows (no display, say) ends at once with this code.
constexpr UINT NoWindowExitCode = 1;

[[noreturn]] void EndWithoutWindow(const char* line) {
  OutputDebugStringA(line);
  ExitProcess(NoWindowExitCode);
  __builtin_unreachable();
}

// The start-up dialog's push button, which a pad's A presses.
std::uint16_t dialogButton = 0;

INT_PTR CALLBACK DialogTrampoline(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) win32host::SetDialog(dialog, dialogButton);
  if (message == WM_DEVICECHANGE) win32host::LookForPad();  // a pad may have come
  return dialogProc(ToHandle(dialog), message, wParam, lParam);
}

void CALLBACK TimerTrampoline(HWND window, UINT message, UINT_PTR id, DWORD time) {
  timerProc(ToHandle(window), message, id, time);
}

// One DIB copy of a rectangle of the window picture to the same place of the window.
void CopyPicture(HDC dc, const Picture& picture, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height) {
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  if (width > picture.width - x) width = picture.width - x;
  if (height > picture.height - y) height = picture.height - y;
  if (width <= 0 || height <= 0 || picture.pixels == nullptr) return;
  // The rows from y on form a top-down DIB of their own (negative height): 0x00RRGGBB
  // pixels are the DIB's 32-bit blue, green, red order in memory.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), x, 0, 0,
                    static_cast<UINT>(height), picture.pixels + y * picture.width, &info,
                    DIB_RGB_COLORS);
}

// Puts what was drawn on the screen now. GdiFlush empties the thread's drawing batch; Wine
// sends a window's pixels to the X server only when the thread goes idle (or some 50 ms after
// it began to draw), and a wait of no time for nothing is such a moment: it waits for no
// message and handles none.
void FlushToScreen() {
  GdiFlush();
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, 0, 0);
}

// Outside a paint, through a window drawing context of its own. The game busy-waits a
// second after some of these, so the copy is on the screen before this returns.
void PresentNow(Handle window, const Picture& picture, std::int32_t x, std::int32_t y,
                std::int32_t width, std::int32_t height) {
  shownPicture = picture;
  const HWND native = Native<HWND>(window);
  const HDC dc = GetDC(native);
  CopyPicture(dc, picture, x, y, width, height);
  ReleaseDC(native, dc);
  FlushToScreen();
}

// Mended: under Wine a closed menu leaves no piece of itself on the board during a hold.
// A menu that has just closed can leave a piece of its picture on the window until the
// thread next reads the display's events under Wine, and the command may hold the thread for
// a second before then (Music on, Exit). Windows puts back the pixels under a closed menu
// itself. So the host shows the window picture again, which is what the window shows, before
// the command runs; the paint the game gets stays as it was.
void ShowPictureAgain(HWND window) {
  if (shownPicture.pixels == nullptr) return;
  const HDC dc = GetDC(window);
  CopyPicture(dc, shownPicture, 0, 0, shownPicture.width, shownPicture.height);
  ReleaseDC(window, dc);
  FlushToScreen();
}

LRESULT CALLBACK WindowTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) ShowPictureAgain(window);  // the main window's come from its menu
  if (message == WM_DEVICECHANGE) win32host::LookForPad();  // a pad may have come
  return windowProc(ToHandle(window), message, wParam, lParam);
}

// The program's own module, whose resources (menu 100, dialog 37) the game's windows come from.
HINSTANCE Module() { return GetModuleHandleA(nullptr); }

}  // namespace

Handle LoadArrowCursor() { return ToHandle(LoadCursorA(nullptr, IDC_ARROW)); }

void RegisterWindowClass(const WindowClass& windowClass) {
  windowProc = windowClass.windowProc;
  WNDCLASSA record{};
  record.style = windowClass.style;
  record.lpfnWndProc = WindowTrampoline;
  record.cbClsExtra = windowClass.classExtra;
  record.cbWndExtra = windowClass.windowExtra;
  record.hInstance = Module();
  record.hIcon = Native<HICON>(windowClass.icon);
  record.hCursor = Native<HCURSOR>(windowClass.cursor);
  record.hbrBackground = Native<HBRUSH>(windowClass.background);
  record.lpszMenuName = windowClass.menuName;
  record.lpszClassName = windowClass.className;
  RegisterClassA(&record);
}

void ScreenSize(std::uint32_t& width, std::uint32_t& height) {
  width = static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN));
  height = static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN));
}

void AdjustWindowRect(Rect& rect, std::uint32_t style, bool hasMenu, std::uint32_t exStyle) {
  RECT native{rect.left, rect.top, rect.right, rect.bottom};
  AdjustWindowRectEx(&native, style, hasMenu ? TRUE : FALSE, exStyle);
  rect = Rect{native.left, native.top, native.right, native.bottom};
}

// CreateWindowExA sends WM_CREATE to the class's procedure before it returns.
Handle CreateMainWindow(std::uint32_t exStyle, const char* className, const char* caption,
                        std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, Handle menu) {
  const HWND window = CreateWindowExA(exStyle, className, caption, style, x, y, width, height,
                                      nullptr, Native<HMENU>(menu), Module(), nullptr);
  if (window == nullptr) EndWithoutWindow("snake: the main window could not be created\n");
  win32host::SetMainWindow(window);
  return ToHandle(window);
}

void ShowMainWindow(Handle window) { ShowWindow(Native<HWND>(window), SW_SHOWDEFAULT); }

void UpdateMainWindow(Handle window) { UpdateWindow(Native<HWND>(window)); }

bool MessageWaiting() { return PeekMessageA(&loopMessage, nullptr, 0, 0, PM_NOREMOVE) != 0; }

bool TakeAndDispatchMessage(std::uint32_t& quitCode) {
  if (GetMessageA(&loopMessage, nullptr, 0, 0) == 0) {
    quitCode = static_cast<std::uint32_t>(loopMessage.wParam);
    return false;
  }
  // An error result (-1) is dispatched like any message, as the game's loop does.
  TranslateMessage(&loopMessage);
  DispatchMessageA(&loopMessage);
  return true;
}

void PostQuit(std::uint32_t code) { PostQuitMessage(static_cast<int>(code)); }

void EndProcess(std::uint32_t code) {
  ExitProcess(code);
  __builtin_unreachable();
}

std::intptr_t DefaultWindowProc(Handle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
  return DefWindowProcA(Native<HWND>(window), message, wParam, lParam);
}

void InvalidateWindow(Handle window) { InvalidateRect(Native<HWND>(window), nullptr, TRUE); }

void PaintWindowPicture(Handle window, const Picture& picture) {
  const HWND native = Native<HWND>(window);
  shownPicture = picture;
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(native, &paint);
  // The whole picture, whatever was uncovered; the system clips it to the client area.
  CopyPicture(dc, picture, 0, 0, picture.width, picture.height);
  EndPaint(native, &paint);
}

void PresentWindowPicture(Handle window, const Picture& picture, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height) {
  PresentNow(window, picture, x, y, width, height);
}

void SetTimer(Handle window, std::uintptr_t id, std::uint32_t period, TimerProc callback) {
  timerProc = callback;
  ::SetTimer(Native<HWND>(window), id, period, TimerTrampoline);
}

void KillTimer(Handle window, std::uintptr_t id) { ::KillTimer(Native<HWND>(window), id); }

// Menu 100 of the resources; the core's menu data is the same template (a unit test
// compares them).
Handle LoadMenu(std::uint16_t resourceId, const MenuItem*, std::size_t) {
  return ToHandle(LoadMenuA(Module(), MAKEINTRESOURCEA(resourceId)));
}

void CheckMenuItem(Handle menu, std::uint32_t id, bool checked) {
  ::CheckMenuItem(Native<HMENU>(menu), id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// Dialog 37 of the resources; the core's dialog data is the same template.
void RunDialog(const DialogTemplate& dialog, DialogProc proc) {
  dialogProc = proc;
  for (std::size_t i = dialog.controlCount; i-- > 0;) {
    const DialogControl& control = dialog.controls[i];
    if (classic::KindOfControl(control.className, control.style) ==
        classic::ControlKind::PushButton) {
      dialogButton = control.id;
    }
  }
  // The first window: a pad plugged in before the game started is looked for here.
  win32host::LookForPad();
  const INT_PTR ended = DialogBoxParamA(Module(), MAKEINTRESOURCEA(dialog.resourceId), nullptr,
                                        DialogTrampoline, 0);
  win32host::SetDialog(nullptr, 0);
  if (ended == -1) EndWithoutWindow("snake: the start-up dialog could not be created\n");
}

void EndDialog(Handle dialog, std::intptr_t result) { ::EndDialog(Native<HWND>(dialog), result); }

Handle CreateControl(Handle parent, std::uint32_t exStyle, const char* className, const char* text,
                     std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height) {
  return ToHandle(CreateWindowExA(exStyle, className, text, style, x, y, width, height,
                                  Native<HWND>(parent), nullptr, Module(), nullptr));
}

namespace {
// The picture file passes the checks every host's pictures pass (platform/classic), so that one
// set of limits holds wherever the game runs; the system's loader then shows it.
bool PassesTheGamesChecks(const char* gameName, ImageType type) {
  std::vector<std::uint8_t> bytes;
  if (!classic::ReadPictureFile(gameName, bytes)) return false;  // missing, or too long to check
  return type == ImageType::Bitmap ? classic::BmpFitsItsFile(bytes.data(), bytes.size())
                                   : classic::IconImagesFit(bytes.data(), bytes.size());
}
}  // namespace

// A file that is not on the disk is a picture that is missing: the game's open refuses it for
// the checks, before the system's loader could wait on a named pipe.
Handle LoadImageFile(const char* gameName, ImageType type) {
  char path[2 * MAX_PATH];
  if (!PassesTheGamesChecks(gameName, type) ||
      !win32host::GamePath(gameName, path, sizeof path)) {
    return 0;
  }
  return ToHandle(LoadImageA(Module(), path, type == ImageType::Bitmap ? IMAGE_BITMAP : IMAGE_ICON,
                             0, 0, LR_LOADFROMFILE));
}

void SetControlImage(Handle control, ImageType type, Handle image) {
  SendMessageA(Native<HWND>(control), STM_SETIMAGE,
               type == ImageType::Bitmap ? IMAGE_BITMAP : IMAGE_ICON, static_cast<LPARAM>(image));
}

}  // namespace platform
