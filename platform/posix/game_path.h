// The game names its files with a backslash ("res\snake.sna"); on POSIX systems they lie in
// the same folders under the working directory ("res/snake.sna").
#pragma once

#include <cstddef>

namespace posixhost {

// Writes the path for gameName into path; false when it does not fit in size bytes.
bool GamePath(const char* gameName, char* path, std::size_t size);

}  // namespace posixhost
