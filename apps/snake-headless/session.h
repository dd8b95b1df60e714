// The game on the virtual host: what snake-headless runs, and what the tests run in process.
#pragma once

#include <iosfwd>
#include <string>

namespace headless {

// Lets the virtual host read the game's state: the state and tick lines, the picture dumps.
void ObserveGame();

// Runs the game from its program start on a script (see virtualhost::RunScript); with a
// file to record to, the session is recorded there.
int RunSession(std::istream& script, std::string* error = nullptr, const char* recordTo = nullptr);

// The same for a script read line by line as it arrives (a program playing through a pipe).
int StreamSession(std::istream& script, const char* recordTo = nullptr);

// Plays a recorded session back in virtual time, until it ends.
int ReplaySession(const char* file);

}  // namespace headless
