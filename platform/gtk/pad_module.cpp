// snake-pad.so: the gamepads through SDL2's game controller subsystem alone (no video, no
// audio), their presses and the left stick mapped as every host maps them
// (platform/classic/pad.h). SDL's controller mappings make every known pad's buttons the same.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/classic/pad.h"
#include "platform/gtk/pad.h"

namespace {

using classic::PadButton;

constexpr int MaxPads = 8;
struct Pad {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  Sint16 x = 0, y = 0;  // the left stick
  classic::StickZone stick;
} pads[MaxPads];

Pad* FindPad(SDL_JoystickID id) {
  for (Pad& pad : pads) {
    if (pad.controller != nullptr && pad.id == id) return &pad;
  }
  return nullptr;
}

PadButton ButtonOf(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return PadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::DpadRight;
    default:
      return PadButton::Other;
  }
}

// A controller that came: `index` is its device index.
void Add(int index) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  if (FindPad(id) != nullptr) return;
  for (Pad& pad : pads) {
    if (pad.controller != nullptr) continue;
    pad.controller = SDL_GameControllerOpen(index);
    if (pad.controller == nullptr) return;
    pad.id = id;
    return;
  }
}

void Remove(SDL_JoystickID id) {
  if (Pad* pad = FindPad(id); pad != nullptr) {
    SDL_GameControllerClose(pad->controller);
    *pad = Pad{};
  }
}

// ---- the test pad ------------------------------------------------------------------------------

// How the test pad's controls lie, as a common USB pad's do on Linux: its buttons, its axes
// and the d-pad as a hat, one mapping string made of this table.
struct TestControl {
  const char* name;
  char kind;  // 'b' a button, 'a' an axis, 'h' a direction of hat 0
  int index;  // the button's or axis's number, the hat direction's bit
};
constexpr TestControl TestControls[] = {
    {"a", 'b', 0},         {"b", 'b', 1},          {"x", 'b', 2},
    {"y", 'b', 3},         {"leftshoulder", 'b', 4}, {"rightshoulder", 'b', 5},
    {"back", 'b', 6},      {"start", 'b', 7},      {"guide", 'b', 8},
    {"leftstick", 'b', 9}, {"rightstick", 'b', 10}, {"leftx", 'a', 0},
    {"lefty", 'a', 1},     {"lefttrigger", 'a', 2}, {"rightx", 'a', 3},
    {"righty", 'a', 4},    {"righttrigger", 'a', 5}, {"dpup", 'h', SDL_HAT_UP},
    {"dpright", 'h', SDL_HAT_RIGHT}, {"dpdown", 'h', SDL_HAT_DOWN}, {"dpleft", 'h', SDL_HAT_LEFT},
};
SDL_Joystick* testPad = nullptr;
Uint8 testHat = SDL_HAT_CENTERED;

int AttachVirtual() {
  SDL_VirtualJoystickDesc description{};
  description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  description.type = SDL_JOYSTICK_TYPE_UNKNOWN;  // a controller through its mapping alone
  description.naxes = 6;
  description.nbuttons = 11;
  description.nhats = 1;
  description.name = "Snake test pad";
  return SDL_JoystickAttachVirtualEx(&description);
}

bool AttachTestPad() {
  if (testPad != nullptr) return true;
  // Its identifier is only known once it is attached, and a mapping counts for a joystick
  // only when it is there as the joystick comes: attached once to learn it, then again.
  int index = AttachVirtual();
  if (index < 0) return false;
  SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
  SDL_JoystickDetachVirtual(index);
  guid.data[2] = guid.data[3] = 0;  // the name's checksum: a mapping matches any
  char mapping[1024];
  SDL_JoystickGetGUIDString(guid, mapping, sizeof mapping);
  std::size_t at = std::strlen(mapping);
  at += static_cast<std::size_t>(
      std::snprintf(mapping + at, sizeof mapping - at, ",Snake test pad,"));
  for (const TestControl& control : TestControls) {
    if (control.kind == 'h') {
      at += static_cast<std::size_t>(std::snprintf(mapping + at, sizeof mapping - at,
                                                   "%s:h0.%d,", control.name, control.index));
    } else {
      at += static_cast<std::size_t>(std::snprintf(mapping + at, sizeof mapping - at, "%s:%c%d,",
                                                   control.name, control.kind, control.index));
    }
    if (at >= sizeof mapping) return false;
  }
  if (SDL_GameControllerAddMapping(mapping) < 0) return false;
  index = AttachVirtual();
  if (index < 0) return false;
  testPad = SDL_JoystickOpen(index);
  testHat = SDL_HAT_CENTERED;
  return testPad != nullptr;
}

void DetachTestPad() {
  if (testPad == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(testPad);
  SDL_JoystickClose(testPad);
  testPad = nullptr;
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
  }
}

bool DriveTestPad(const char* line) {
  if (testPad == nullptr || line == nullptr) return false;
  if (std::strcmp(line, "unplug") == 0) {
    DetachTestPad();
    return true;
  }
  char kind[16], name[32];
  long value = 0;
  char end = 0;
  if (std::sscanf(line, "%15s %31s %ld %c", kind, name, &value, &end) != 3) return false;
  const bool button = std::strcmp(kind, "button") == 0;
  if (!button && std::strcmp(kind, "axis") != 0) return false;
  for (const TestControl& control : TestControls) {
    if (std::strcmp(control.name, name) != 0 || (control.kind == 'a') == button) continue;
    if (control.kind == 'a') {
      if (value < -32768 || value > 32767) return false;
      return SDL_JoystickSetVirtualAxis(testPad, control.index, static_cast<Sint16>(value)) == 0;
    }
    if (value != 0 && value != 1) return false;
    if (control.kind == 'b') {
      return SDL_JoystickSetVirtualButton(testPad, control.index, static_cast<Uint8>(value)) == 0;
    }
    testHat = static_cast<Uint8>(value != 0 ? testHat | control.index : testHat & ~control.index);
    return SDL_JoystickSetVirtualHat(testPad, 0, testHat) == 0;
  }
  return false;
}

// ---- the module's table --------------------------------------------------------------------------

bool Open() {
  // The host keeps its own signal handlers (a recording is saved on SIGTERM and SIGINT).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void Close() {
  for (Pad& pad : pads) {
    if (pad.controller != nullptr) SDL_GameControllerClose(pad.controller);
    pad = Pad{};
  }
  DetachTestPad();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

std::size_t Take(gtkhost::PadEvent* events, std::size_t size) {
  std::size_t count = 0;
  SDL_PumpEvents();
  SDL_Event event;
  while (count < size && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    switch (event.type) {
      case SDL_CONTROLLERDEVICEADDED:
        Add(event.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        Remove(event.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN: {
        if (FindPad(event.cbutton.which) == nullptr) break;
        const classic::PadInput input = classic::ForPadButton(ButtonOf(event.cbutton.button));
        if (input.action != classic::PadAction::None) events[count++] = {input.action, input.key};
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        Pad* pad = FindPad(event.caxis.which);
        if (pad == nullptr) break;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
          pad->x = event.caxis.value;
        } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
          pad->y = event.caxis.value;
        } else {
          break;
        }
        if (const std::uintptr_t key = classic::MoveStick(pad->stick, pad->x, pad->y); key != 0) {
          events[count++] = {classic::PadAction::Key, key};
        }
        break;
      }
      default:
        break;  // the joysticks' own events and the rest: the controllers' say it all
    }
  }
  return count;
}

int Controllers() {
  int count = 0;
  for (const Pad& pad : pads) count += pad.controller != nullptr ? 1 : 0;
  return count;
}

constexpr gtkhost::PadModule module = {Open, Close, Take, Controllers, AttachTestPad, DriveTestPad};

}  // namespace

extern "C" __attribute__((visibility("default"))) const gtkhost::PadModule* snake_pad_module() {
  return &module;
}
