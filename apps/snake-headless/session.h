// The game on the virtual host: what snake-headless runs, and what the tests run in process.
#pragma once

#include <iosfwd>
#include <string>

namespace headless {

// Lets the virtual host read the game's state: the state and tick lines, the picture dumps.
void ObserveGame();

// Runs the game from its program start on a script (see virtualhost::RunScript).
int RunSession(std::istream& script, std::string* error = nullptr);

}  // namespace headless
