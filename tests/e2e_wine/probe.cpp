// A test helper run under Wine next to snake.exe: finds a top-level window of any process
// by class and/or caption and prints what it looks like, with its child controls, as one
// JSON line. Usage: probe.exe CLASS|- CAPTION|-   ("-" for either part that is not matched)
//        probe.exe --display   whether this Wine session can open a window at all
//        probe.exe --devices-changed   tells every top-level window the devices changed, as
//                                      the system does when one comes or goes
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void PrintText(const char* text) {
  std::putchar('"');
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '"' || *p == '\\') {
      std::printf("\\%c", *p);
    } else if (*p < 0x20) {
      std::printf("\\u%04x", *p);
    } else {
      std::putchar(*p);
    }
  }
  std::putchar('"');
}

void PrintWindow(HWND window, HWND parent) {
  char className[256] = "";
  char text[1024] = "";
  GetClassNameA(window, className, sizeof className);
  GetWindowTextA(window, text, sizeof text);
  RECT rect;
  GetWindowRect(window, &rect);
  if (parent != nullptr) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  std::printf("{\"class\":");
  PrintText(className);
  std::printf(",\"text\":");
  PrintText(text);
  std::printf(
      ",\"id\":%ld,\"style\":%lu,\"exStyle\":%lu,\"x\":%ld,\"y\":%ld,\"width\":%ld,"
      "\"height\":%ld,\"visible\":%s",
      static_cast<long>(GetWindowLongA(window, GWL_ID)),
      static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
      static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)), rect.left, rect.top,
      rect.right - rect.left, rect.bottom - rect.top, IsWindowVisible(window) ? "true" : "false");
  if (parent == nullptr) {
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf(",\"clientX\":%ld,\"clientY\":%ld,\"clientWidth\":%ld,\"clientHeight\":%ld",
                origin.x, origin.y, client.right, client.bottom);
  }
}

BOOL CALLBACK PrintChild(HWND child, LPARAM parent) {
  static bool first = true;
  if (GetParent(child) != reinterpret_cast<HWND>(parent)) return TRUE;
  std::printf(first ? "" : ",");
  first = false;
  PrintWindow(child, reinterpret_cast<HWND>(parent));
  std::printf("}");
  return TRUE;
}

}  // namespace

// A plain top-level window of its own class, made and destroyed at once: whether Wine has
// a display to put windows on.
int ReportDisplay() {
  WNDCLASSA record{};
  record.lpfnWndProc = DefWindowProcA;
  record.hInstance = GetModuleHandleA(nullptr);
  record.lpszClassName = "probe display";
  RegisterClassA(&record);
  const HWND window = CreateWindowExA(0, record.lpszClassName, "probe", WS_OVERLAPPED, 0, 0, 10, 10,
                                      nullptr, nullptr, record.hInstance, nullptr);
  std::printf("{\"display\":%s}\n", window != nullptr ? "true" : "false");
  if (window != nullptr) DestroyWindow(window);
  return 0;
}

// WM_DEVICECHANGE with DBT_DEVNODES_CHANGED (7), to every top-level window, waited for.
int ReportDevicesChanged() {
  DWORD_PTR result = 0;
  const LRESULT sent = SendMessageTimeoutA(HWND_BROADCAST, WM_DEVICECHANGE, 7, 0, SMTO_ABORTIFHUNG,
                                           10000, &result);
  std::printf("{\"sent\":%s}\n", sent != 0 ? "true" : "false");
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--display") == 0) return ReportDisplay();
  if (argc == 2 && std::strcmp(argv[1], "--devices-changed") == 0) return ReportDevicesChanged();
  if (argc != 3) {
    std::fprintf(stderr, "usage: probe.exe CLASS|- CAPTION|-  or  probe.exe --display\n");
    return 2;
  }
  const char* className = std::strcmp(argv[1], "-") == 0 ? nullptr : argv[1];
  const char* caption = std::strcmp(argv[2], "-") == 0 ? nullptr : argv[2];
  const HWND window = FindWindowA(className, caption);
  if (window == nullptr) {
    std::printf("{\"found\":false}\n");
    return 0;
  }
  std::printf("{\"found\":true,\"window\":");
  PrintWindow(window, nullptr);
  std::printf(",\"children\":[");
  EnumChildWindows(window, PrintChild, reinterpret_cast<LPARAM>(window));
  std::printf("]}}\n");
  return 0;
}
