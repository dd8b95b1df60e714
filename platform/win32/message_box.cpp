// The end-of-game message box, which tells how long it was open and, in a replay, closes
// itself when the recorded one was closed; and a replay's input, handed to the window at once.
#include "platform/win32/handles.h"
#include "platform/win32/pad.h"

namespace platform {

namespace {
bool closedItself = false;

// The message box the replay's timer closes: the thread's active window while it is open.
void CALLBACK CloseBox(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  closedItself = true;
  if (const HWND box = GetActiveWindow(); box != nullptr) {
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
}
}  // namespace

std::uint32_t ShowMessageBox(Handle owner, const char* text, const char* title, std::uint32_t type,
                             std::uint32_t closeAfter) {
  closedItself = false;
  const UINT_PTR timer = closeAfter != 0 ? ::SetTimer(nullptr, 0, closeAfter, CloseBox) : 0;
  const DWORD opened = GetTickCount();
  win32host::SetMessageBoxOpen(true);  // a pad's A is its OK meanwhile
  MessageBoxA(Native<HWND>(owner), text, title, type);
  win32host::SetMessageBoxOpen(false);
  const DWORD open = GetTickCount() - opened;
  if (timer != 0) ::KillTimer(nullptr, timer);
  // Closed by its own time, it was open just that long: the game tells that from the player
  // closing it first.
  return closedItself ? closeAfter : open;
}

void SendInputMessage(Handle window, std::uint32_t message, std::uintptr_t wParam) {
  SendMessageA(Native<HWND>(window), message, wParam, 0);
}

}  // namespace platform
