// What the desktop program calls of the GTK host before it runs the game.
#pragma once

namespace gtkhost {

// Initialises GTK and finds the game's and the player's folders; call once, first.
void StartHost(int& argc, char**& argv);

// Keeps what must not be lost when the program is ended from outside: `save` runs when a
// signal ends the program (SIGTERM, SIGINT, SIGHUP, from the main loop between two messages)
// or when the X server goes away, and the program then ends as it would have. After StartHost.
void SaveWhenEnded(void (*save)());

}  // namespace gtkhost
