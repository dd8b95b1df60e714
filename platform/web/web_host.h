// What the page's program (apps/web) asks of the web host beyond the contract.
#pragma once

namespace webhost {

// Puts the host's state back to program start at once. Each run of the program the page starts
// (the first, Play again, a replay, a session's check) is a module instance of its own with its
// memory fresh; the program resets the host as it starts all the same, so that a run starts from
// a clean host however the page runs it.
void Reset();

// What the page puts after a file the program writes (one the player names: the session recorded)
// and has not closed, when the player saves it: the program's own last line for the file, which a
// session still being played has not got yet. Kept until Reset.
void EndUnclosedFilesWith(const char* lastLine);

}  // namespace webhost
