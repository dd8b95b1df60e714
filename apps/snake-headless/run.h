// The game on the virtual host: what snake-headless runs, and what the tests run in process.
#pragma once

#include <iosfwd>
#include <string>

namespace headless {

// Lets the virtual host read the game's state: the state and tick lines, the picture dumps.
void ObserveGame();

// Runs the game from its program start on a script (see virtualhost::RunScript); with a
// file to record to, the session is recorded there. A run stopped from outside (a signal, see
// virtualhost::RequestStop) leaves the recording as far as it got, without its last line.
int RunScript(std::istream& script, std::string* error = nullptr, const char* recordTo = nullptr);

// The same for a script read line by line from a file descriptor as it arrives (a program
// playing through a pipe).
int RunStream(int descriptor, const char* recordTo = nullptr);

// Plays a recorded session back in virtual time, until it ends.
int RunReplay(const char* file);

}  // namespace headless
