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

// A page hidden (another tab, a locked phone) sends Game > Pause's command if, as the game takes
// it in its turn, `gameRuns` says a game is under way; the page cannot tell, the game's own state
// can. Kept until Reset; without it a hidden page sends nothing.
void PauseWhenHiddenIf(bool (*gameRuns)());

}  // namespace webhost
