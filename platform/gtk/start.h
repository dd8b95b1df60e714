// What the desktop program calls of the GTK host before it runs the game.
#pragma once

namespace gtkhost {

// Initialises GTK; call once, first.
void StartHost(int& argc, char**& argv);

}  // namespace gtkhost
