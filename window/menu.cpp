// The menu bar as data, resource 100: the hosts build it from this template (Win32 from the
// same template in its resources, which a test keeps equal).
#include "window/window.h"

namespace snake {

using platform::MenuBreak;
using platform::MenuEnd;
using platform::MenuPopup;

// Quirk: no accelerators: the items are reached by the mouse and their mnemonics, as ever.
const platform::MenuItem MainMenuItems[] = {
    {MenuPopup, 0, "&Game"},
    {0, command::NewGame, "&New Game"},
    {0, command::Pause, "&Pause On/Off"},
    {MenuBreak, 0, ""},
    {MenuEnd, command::Exit, "E&xit"},
    {MenuPopup, 0, "&Option"},
    {0, command::Music, "&Music On/Off"},
    {MenuBreak, 0, ""},
    {0, command::SpeedSlow, "Speed &Slow"},
    {0, command::SpeedMedium, "Speed Me&dium"},
    {0, command::SpeedFast, "Speed &Fast"},
    {MenuBreak, 0, ""},
    {0, command::OldApple, "&Old apple"},
    {MenuEnd, command::Maze, "Ma&ze"},
    {MenuPopup | MenuEnd, 0, "&About"},
    {MenuEnd, 0, "Snake: eat the apples, keep off the walls and your own tail"},
};
const std::size_t MainMenuItemCount = sizeof MainMenuItems / sizeof MainMenuItems[0];

}  // namespace snake
