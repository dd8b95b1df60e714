// The gamepad through XInput (pad.cpp), the mapping every host shares (platform/classic/pad.h).
#pragma once

#include <windows.h>

#include <cstdint>

namespace win32host {

// Looks for a pad in the raw input list (user32, loaded anyway): only when one is there is
// XInput loaded and polled. Called as the start-up dialog comes, and again whenever the
// system says its devices changed (WM_DEVICECHANGE to a top-level window).
void LookForPad();

// The windows a pad's input is for, as the host opens and closes them.
void SetMainWindow(HWND window);
void SetDialog(HWND dialog, std::uint16_t buttonId);  // nullptr once it has ended
void SetMessageBoxOpen(bool open);

}  // namespace win32host
