// The gamepad through XInput. Nothing is loaded for it until the raw input list (user32's, no
// library of its own) holds a game controller: then xinput1_4.dll, or an older XInput where
// that is missing, is loaded with LoadLibrary and polled by a thread timer, which runs in the
// dialog's, the message box's and the menus' loops as in the main loop. What a pad sends goes
// where the keyboard's keys and the menu's command would: posted to the main window while it is
// the foreground window and no menu or message box is open, A to the dialog's button or the
// message box's OK while that is in front.
#include "platform/win32/pad.h"

#include <xinput.h>

#include <initializer_list>

#include "platform/classic/pad.h"

namespace win32host {

namespace {

using classic::PadButton;

using GetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
GetStateFunction getState = nullptr;  // once XInput is loaded; it stays for the run
bool xinputTried = false;
UINT_PTR pollTimer = 0;
bool testPad = false;  // SNAKE_TEST_PAD: the tests' stand-in XInput, loaded without a look
DWORD lastConnected = 0;

// Often enough for a pad; a slot without one is asked only once a second, as asking an empty
// slot is slow.
constexpr UINT PollMilliseconds = 10;
constexpr DWORD EmptySlotMilliseconds = 1000;
// How long the polling goes on with no pad connected before it stops until devices change.
constexpr DWORD QuietMilliseconds = 3000;

struct Slot {
  bool connected = false;
  WORD buttons = 0;
  classic::StickZone stick;
  DWORD nextLook = 0;
} slots[XUSER_MAX_COUNT];

constexpr struct {
  WORD bit;
  PadButton button;
} Buttons[] = {
    {XINPUT_GAMEPAD_DPAD_UP, PadButton::DpadUp},
    {XINPUT_GAMEPAD_DPAD_DOWN, PadButton::DpadDown},
    {XINPUT_GAMEPAD_DPAD_LEFT, PadButton::DpadLeft},
    {XINPUT_GAMEPAD_DPAD_RIGHT, PadButton::DpadRight},
    {XINPUT_GAMEPAD_START, PadButton::Start},
    {XINPUT_GAMEPAD_BACK, PadButton::Back},
    {XINPUT_GAMEPAD_LEFT_THUMB, PadButton::LeftStick},
    {XINPUT_GAMEPAD_RIGHT_THUMB, PadButton::RightStick},
    {XINPUT_GAMEPAD_LEFT_SHOULDER, PadButton::LeftShoulder},
    {XINPUT_GAMEPAD_RIGHT_SHOULDER, PadButton::RightShoulder},
    {XINPUT_GAMEPAD_A, PadButton::A},
    {XINPUT_GAMEPAD_B, PadButton::B},
    {XINPUT_GAMEPAD_X, PadButton::X},
    {XINPUT_GAMEPAD_Y, PadButton::Y},
};

HWND mainWindow = nullptr;
HWND dialogWindow = nullptr;
WORD dialogButton = 0;
bool messageBoxOpen = false;

bool InMenu() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE) != 0;
}

// Where the keyboard's arrows would not reach the game, the pad's do not either.
bool MainWindowTakesInput() {
  return mainWindow != nullptr && !messageBoxOpen && GetForegroundWindow() == mainWindow &&
         !InMenu();
}

void Deliver(const classic::PadInput& input) {
  switch (input.action) {
    case classic::PadAction::Key:
      if (MainWindowTakesInput()) {
        // As the keyboard posts an arrow: one press, its scan code, an extended key.
        const UINT scan = MapVirtualKeyA(static_cast<UINT>(input.key), MAPVK_VK_TO_VSC);
        PostMessageA(mainWindow, WM_KEYDOWN, input.key,
                     static_cast<LPARAM>(1 | (scan << 16) | (1u << 24)));
      }
      break;
    case classic::PadAction::Pause:
      if (MainWindowTakesInput()) PostMessageA(mainWindow, WM_COMMAND, classic::PauseCommand, 0);
      break;
    case classic::PadAction::Press:
      if (dialogWindow != nullptr && GetForegroundWindow() == dialogWindow) {
        if (const HWND button = GetDlgItem(dialogWindow, dialogButton); button != nullptr) {
          SendMessageA(button, BM_CLICK, 0, 0);
        }
      } else if (messageBoxOpen) {
        const HWND box = GetActiveWindow();
        if (box != nullptr && box != mainWindow && GetForegroundWindow() == box) {
          PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
      }
      break;
    case classic::PadAction::None:
      break;
  }
}

void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD) {
  const DWORD now = GetTickCount();
  for (DWORD user = 0; user < XUSER_MAX_COUNT; ++user) {
    Slot& slot = slots[user];
    if (!slot.connected && static_cast<LONG>(now - slot.nextLook) < 0) continue;
    XINPUT_STATE state{};
    if (getState(user, &state) != ERROR_SUCCESS) {
      slot = Slot{};
      slot.nextLook = now + EmptySlotMilliseconds;
      continue;
    }
    const XINPUT_GAMEPAD& pad = state.Gamepad;
    // XInput's y grows upwards, the mapping's downwards.
    const std::int32_t x = pad.sThumbLX, y = -static_cast<std::int32_t>(pad.sThumbLY);
    lastConnected = now;
    if (!slot.connected) {
      // What is held as a pad comes is where it starts, not a press.
      slot.connected = true;
      slot.buttons = pad.wButtons;
      classic::MoveStick(slot.stick, x, y);
      continue;
    }
    const WORD pressed = static_cast<WORD>(pad.wButtons & ~slot.buttons);
    slot.buttons = pad.wButtons;
    for (const auto& button : Buttons) {
      if ((pressed & button.bit) != 0) Deliver(classic::ForPadButton(button.button));
    }
    if (const std::uintptr_t key = classic::MoveStick(slot.stick, x, y); key != 0) {
      Deliver({classic::PadAction::Key, key});
    }
  }
  if (!testPad && now - lastConnected >= QuietMilliseconds) {
    KillTimer(nullptr, pollTimer);
    pollTimer = 0;
  }
}

bool LoadXInput() {
  if (xinputTried) return getState != nullptr;
  xinputTried = true;
  for (const char* name : {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"}) {
    const HMODULE library = LoadLibraryA(name);
    if (library == nullptr) continue;
    getState = reinterpret_cast<GetStateFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "XInputGetState")));
    if (getState != nullptr) return true;
    FreeLibrary(library);
  }
  return false;
}

// Whether the raw input list holds a game controller: a HID device of the generic desktop
// page used as a joystick or a game pad, as XInput's pads are listed too.
bool ControllerListed() {
  RAWINPUTDEVICELIST devices[128];
  UINT count = sizeof devices / sizeof devices[0];
  const UINT listed = GetRawInputDeviceList(devices, &count, sizeof devices[0]);
  if (listed == static_cast<UINT>(-1)) return false;
  for (UINT i = 0; i < listed; ++i) {
    if (devices[i].dwType != RIM_TYPEHID) continue;
    RID_DEVICE_INFO info{};
    info.cbSize = sizeof info;
    UINT size = sizeof info;
    if (GetRawInputDeviceInfoA(devices[i].hDevice, RIDI_DEVICEINFO, &info, &size) ==
        static_cast<UINT>(-1)) {
      continue;
    }
    if (info.hid.usUsagePage == 0x01 && (info.hid.usUsage == 0x04 || info.hid.usUsage == 0x05)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void LookForPad() {
  static bool started = false;
  if (!started) {
    started = true;
    testPad = GetEnvironmentVariableA("SNAKE_TEST_PAD", nullptr, 0) > 0;
  }
  if (pollTimer != 0 || (!testPad && !ControllerListed()) || !LoadXInput()) return;
  lastConnected = GetTickCount();
  for (Slot& slot : slots) slot = Slot{};
  pollTimer = SetTimer(nullptr, 0, PollMilliseconds, Poll);
}

void SetMainWindow(HWND window) { mainWindow = window; }

void SetDialog(HWND dialog, std::uint16_t buttonId) {
  dialogWindow = dialog;
  dialogButton = buttonId;
}

void SetMessageBoxOpen(bool open) { messageBoxOpen = open; }

}  // namespace win32host
