// What the web host's own files share. Not part of the port.
#pragma once

#include <cstdint>
#include <vector>

namespace webhost {

// A game file's whole content ("res\dial.bmp"), read through the host's files; empty when it
// cannot be read.
std::vector<std::uint8_t> ReadGameFile(const char* gameName);

}  // namespace webhost
