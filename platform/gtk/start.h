// What the desktop program calls of the GTK host before it runs the game.
#pragma once

namespace gtkhost {

// Initialises GTK and finds the game's and the player's folders; call once, first.
void StartHost(int& argc, char**& argv);

}  // namespace gtkhost
