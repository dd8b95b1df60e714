// What the page's program (apps/web) asks of the web host beyond the contract.
#pragma once

namespace webhost {

// Puts the host's state back to program start at once. Each run of the program the page starts
// (the first, Play again, a replay, a session's check) is a module instance of its own with its
// memory fresh; the program resets the host as it starts all the same, so that a run starts from
// a clean host however the page runs it.
void Reset();

}  // namespace webhost
