// A stand-in for xinput1_4.dll, put beside snake.exe by the Wine tests (with Wine told to take
// the DLL there over its own): Wine here has no pad to give its XInput, so this one gives the
// pad of a file. XInputGetState reads the file that SNAKE_TEST_PAD names at every call, one
// line "NUMBER BUTTONS LX LY" (a step's number, XInput's button bits in hexadecimal, the left
// stick), and answers it as the pad in slot 0; no other slot and no file is no pad. Once it has
// answered a step it writes the step's number into the same path with ".seen" added, so a test
// knows the game has polled it.
#include <windows.h>
#include <xinput.h>

#include <cstdio>

namespace {

bool ReadStep(const char* path, long& step, unsigned& buttons, int& x, int& y) {
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                  FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char text[128] = "";
  DWORD size = 0;
  const BOOL read = ReadFile(file, text, sizeof text - 1, &size, nullptr);
  CloseHandle(file);
  if (!read) return false;
  text[size] = '\0';
  return std::sscanf(text, "%ld %x %d %d", &step, &buttons, &x, &y) == 4;
}

void Seen(const char* path, long step) {
  char seen[MAX_PATH + 8];
  std::snprintf(seen, sizeof seen, "%s.seen", path);
  const HANDLE file = CreateFileA(seen, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", step);
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD user, XINPUT_STATE* state) {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("SNAKE_TEST_PAD", path, sizeof path);
  long step = 0;
  unsigned buttons = 0;
  int x = 0, y = 0;
  if (user != 0 || state == nullptr || length == 0 || length >= sizeof path ||
      !ReadStep(path, step, buttons, x, y)) {
    return ERROR_DEVICE_NOT_CONNECTED;
  }
  *state = XINPUT_STATE{};
  state->dwPacketNumber = static_cast<DWORD>(step);
  state->Gamepad.wButtons = static_cast<WORD>(buttons);
  state->Gamepad.sThumbLX = static_cast<SHORT>(x);
  state->Gamepad.sThumbLY = static_cast<SHORT>(y);
  Seen(path, step);
  return ERROR_SUCCESS;
}
