// The GTK host's own pure pieces (its keys, its mnemonic labels): no toolkit call, so they can
// be tested on their own. The rules every host shares are platform/classic/rules.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace gtkhost {

// The virtual-key code the game knows a key by (arrows 37 to 40, Escape 27, letters as their
// capitals...), from an X key symbol; 0 for a key that has none.
std::uint32_t VirtualKeyFor(std::uint32_t keySymbol);

// "&New Game" to GTK's "_New Game": "&" marks the mnemonic, "&&" is a plain "&" and a plain
// "_" is doubled. Always terminates `label`, cutting the text if it is too long.
void MnemonicLabel(const char* text, char* label, std::size_t size);

// Whether an input device is a joystick or gamepad, from the key bitmap the kernel shows of it
// (/sys/class/input/eventN/device/capabilities/key: words of `wordBits` bits in hexadecimal,
// the highest first): buttons of the joystick or gamepad range, the d-pad's or the extra
// triggers', as udev tells joysticks. A mouse with so many buttons that they run into the
// joystick range is none. The game loads its pad module only once such a device is present.
bool HasJoystickButtons(const char* keyBitmap, unsigned wordBits = sizeof(unsigned long) * 8);

}  // namespace gtkhost
