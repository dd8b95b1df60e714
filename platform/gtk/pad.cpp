// The gamepad. Nothing of SDL is loaded for it until a joystick is present: at start and
// whenever a device node comes or changes in /dev/input (an inotify watch, a file descriptor in
// GLib's poll that costs nothing while idle), the kernel's list of input devices is read for
// one with a joystick's buttons, without opening any. Then snake-pad.so (pad.h) is opened and
// polled from the main loop while a controller is there; what a pad sends reaches the game as
// the keyboard's keys and the menu's command do (SendPadInput, PressPadButton).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gtk/host.h"
#include "platform/gtk/host_logic.h"
#include "platform/gtk/pad.h"

namespace gtkhost {

namespace {

// Where the kernel lists its input devices and where their nodes come. For tests,
// SNAKE_TEST_INPUT names one folder for both: its entries stand for the devices
// (NAME/device/capabilities/key) and the watch is on it.
const char* devicesFolder = "/sys/class/input";
const char* nodesFolder = "/dev/input";

const PadModule* pad = nullptr;  // once the module is loaded; it stays for the run
bool padTried = false;
bool padOpen = false;
guint pollSource = 0;
gint64 closeAt = 0;  // while no controller is open: when the subsystem is let go

// Often enough for a pad: the main loop's pacing already holds input up to 13 ms.
constexpr guint PollMilliseconds = 10;
// How long SDL may take to see a device that has just come (udev's rules run first).
constexpr gint64 GraceMicroseconds = 3 * G_USEC_PER_SEC;

bool JoystickPresent() {
  DIR* folder = opendir(devicesFolder);
  if (folder == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
    char path[512];
    std::snprintf(path, sizeof path, "%s/%s/device/capabilities/key", devicesFolder,
                  entry->d_name);
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) continue;
    char keys[1024];
    const ssize_t size = read(file, keys, sizeof keys - 1);
    close(file);
    if (size <= 0) continue;
    keys[size] = '\0';
    if (HasJoystickButtons(keys)) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

bool LoadPadModule() {
  if (padTried) return pad != nullptr;
  padTried = true;
  char path[4096];
  if (!ModulePath("snake-pad.so", path, sizeof path)) return false;
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  using Entry = const PadModule* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(library, SNAKE_PAD_ENTRY));
  pad = entry != nullptr ? entry() : nullptr;
  if (pad == nullptr) dlclose(library);
  return pad != nullptr;
}

void Deliver(const PadEvent& event) {
  switch (event.action) {
    case classic::PadAction::Key:
      SendPadInput(platform::message::KeyDown, event.key);
      break;
    case classic::PadAction::Pause:
      SendPadInput(platform::message::Command, classic::PauseCommand);
      break;
    case classic::PadAction::Press:
      PressPadButton();
      break;
    case classic::PadAction::None:
      break;
  }
}

void ClosePad();

// What the pads did since the last poll, delivered in order; the subsystem goes once no
// controller has been open for a while.
void PollPad() {
  if (!padOpen) return;
  const int before = pad->controllers();
  PadEvent events[16];
  for (std::size_t count; padOpen && (count = pad->take(events, 16)) > 0;) {
    for (std::size_t i = 0; i < count; ++i) Deliver(events[i]);
  }
  const int controllers = pad->controllers();
  if (controllers != before) Report("pad-controllers %d", controllers);
  if (controllers > 0) {
    closeAt = 0;
  } else if (closeAt == 0) {
    closeAt = g_get_monotonic_time() + GraceMicroseconds;
  } else if (g_get_monotonic_time() >= closeAt) {
    ClosePad();
  }
}

gboolean OnPoll(gpointer) {
  PollPad();
  return padOpen ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool OpenPad() {
  if (padOpen) return true;
  if (!LoadPadModule() || !pad->open()) return false;
  padOpen = true;
  closeAt = 0;
  pollSource = g_timeout_add(PollMilliseconds, OnPoll, nullptr);
  Report("pad-open");
  return true;
}

void ClosePad() {
  if (!padOpen) return;
  pad->close();
  padOpen = false;
  g_source_remove(pollSource);  // from within its own dispatch too: GLib allows it
  pollSource = 0;
  Report("pad-closed");
}

// A device node came, went or changed its permissions (udev gives the seat's user access just
// after the node comes).
gboolean OnNodes(gint fd, GIOCondition, gpointer) {
  alignas(inotify_event) char events[4096];
  while (read(fd, events, sizeof events) > 0) {
  }
  if (!padOpen) {
    if (JoystickPresent()) {
      OpenPad();
    } else {
      Report("pad-none");
    }
  }
  return G_SOURCE_CONTINUE;
}

void WatchNodes() {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  if (inotify_add_watch(fd, nodesFolder, IN_CREATE | IN_ATTRIB | IN_MOVED_TO) < 0) {
    close(fd);
    return;
  }
  g_unix_fd_add(fd, G_IO_IN, OnNodes, nullptr);
}

// ---- the test pad ------------------------------------------------------------------------------

// SNAKE_TEST_PAD names a file, usually a named pipe, whose lines drive a virtual pad
// (pad.h); each line is carried out and its events delivered before the next is read, so a
// press and its release in one write are both seen. The script ends when its writer closes it.
char scriptLine[256];
std::size_t scriptLength = 0;

gboolean OnScript(gint fd, GIOCondition, gpointer) {
  char bytes[512];
  const ssize_t size = read(fd, bytes, sizeof bytes);
  if (size <= 0) {
    close(fd);
    return G_SOURCE_REMOVE;
  }
  for (ssize_t i = 0; i < size; ++i) {
    if (bytes[i] != '\n') {
      if (scriptLength + 1 < sizeof scriptLine) scriptLine[scriptLength++] = bytes[i];
      continue;
    }
    scriptLine[scriptLength] = '\0';
    scriptLength = 0;
    if (!padOpen) continue;
    if (!pad->driveTestPad(scriptLine)) Report("pad-script-refused %s", scriptLine);
    PollPad();
  }
  return G_SOURCE_CONTINUE;
}

bool StartTestPad(const char* script) {
  const int fd = open(script, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  if (!OpenPad() || !pad->attachTestPad()) {
    close(fd);
    return false;
  }
  g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), OnScript, nullptr);
  return true;
}

}  // namespace

void StartPad() {
  if (const char* folder = std::getenv("SNAKE_TEST_INPUT"); folder != nullptr && *folder != '\0') {
    devicesFolder = nodesFolder = folder;
  }
  if (const char* script = std::getenv("SNAKE_TEST_PAD"); script != nullptr && *script != '\0') {
    if (!StartTestPad(script)) Report("pad-test-refused");
  } else if (JoystickPresent()) {
    OpenPad();
  }
  WatchNodes();
}

}  // namespace gtkhost
