// The web host's calls into its page: the functions of platform/web/library_*.js, which the
// build links in as JavaScript. Strings are the game's, in UTF-8 (the game's texts are ASCII).
// The numbers of every enum here are the page's too: the build writes them into the libraries'
// table (js_numbers.cmake), so each has its value written out.
#pragma once

#include <cstdint>

extern "C" {

// Gives the page the thread until the wait ends (the calls that the build marks as yielding).
enum WebWait : int {
  WaitSleep = 0,  // for the milliseconds given, 0 for a turn of the page's event loop
  WaitInput = 1,  // until input arrives or the milliseconds pass (a negative count: no limit)
  WaitFrame = 2,  // until the page has shown a frame
};
void web_wait(int mode, double milliseconds);

// Input as the page received it, in order: 0 when none waits.
// A dialog's button sends its identifier; Enter (value 0) and Escape (1) in a dialog come as
// keys, which the host turns into the dialog's commands. The pad's Pause and the page's being
// hidden come as themselves: the host turns them into Game > Pause's command (the hidden page's
// only while a game runs).
enum WebInput : int {
  InputNone = 0,
  InputKey = 1,
  InputCommand = 2,
  InputClose = 3,
  InputDialog = 4,
  InputDialogKey = 5,
  InputPause = 6,
  InputHidden = 7,
};
int web_take_input(std::uint32_t* value, int* fromMenu);
int web_menu_open();  // a drop-down menu is on the screen
// The gamepads as the page reads them, polling the Gamepad API: the buttons held, bit i for
// button i as its standard mapping numbers them, and the left stick's axes from -32768 to 32767,
// y growing downwards; all 0 with no pad. A wait for input ends when they change.
void web_pad_state(std::uint32_t* buttons, std::int32_t* x, std::int32_t* y);

void web_screen_size(std::uint32_t* width, std::uint32_t* height);
// The client area's pixels are RGBA rows at `rgba`, there for the window's life (the program's
// memory never grows, so the page keeps one picture over them); a paint shows a rectangle of them.
void web_window_create(const char* caption, int icon, int clientWidth, int clientHeight,
                       int closeBox, const std::uint8_t* rgba);
void web_window_show();
void web_paint(int x, int y, int width, int height);

// The menu bar: one call per template item, then the bar is built.
enum WebMenuKind : int { ItemCommand = 0, ItemPopup = 1, ItemSeparator = 2, ItemInert = 3 };
void web_menu_item(int index, int parent, int column, int row, int kind, int id, const char* label);
void web_menu_built();
void web_menu_check(int index, int checked);

// The start-up dialog, its controls and pictures.
enum WebControlKind : int {  // as classic::ControlKind numbers them
  ControlPushButton = 0,
  ControlGroupBox = 1,
  ControlText = 2,
  ControlPicture = 3,
  ControlIcon = 4,
};
void web_dialog_open(const char* caption, int width, int height);
int web_dialog_control(int kind, int x, int y, int width, int height, int id, const char* text,
                       int sunkenEdge);
void web_dialog_show(int focusControl);
void web_dialog_image(int control, int image);
void web_dialog_close();
// A picture for the page: from the game's decoded pixels (0xAARRGGBB), or a PNG image's bytes
// that the page decodes. Its number, 0 when it is no picture.
int web_image_pixels(const std::uint32_t* pixels, int width, int height);
int web_image_png(const std::uint8_t* bytes, int size);

// The message box, with the information icon: open, closed by the player (or by the host), and
// taken down.
void web_box_open(const char* text, const char* title);
int web_box_closed();
void web_box_close();

void web_play_wave(const char* gameName);
void web_stop_wave();
int web_music_exists(const char* gameName);
void web_music_play();
void web_music_stop();

void web_problem(const char* line);
void web_end(int code);

// Files, by the game's name, what they are to the player and how they are opened (as
// platform::FilePlace and platform::FileAccess number them).
enum WebFileKind : int { FileGame = 0, FilePlayer = 1, FileNamed = 2 };
enum WebFileAccess : int {
  AccessReadWriteOpenAlways = 0,
  AccessReadExisting = 1,
  AccessCreateAlways = 2,
};
// A handle, 0 on failure. A file opened to be written that the program has not closed when the
// player saves it is saved with `unclosedEnding` after it ("" for nothing).
int web_file_open(const char* gameName, int kind, int access, const char* unclosedEnding);
int web_file_read(int file, std::uint32_t offset, void* buffer, std::uint32_t size);
int web_file_write(int file, std::uint32_t offset, const void* buffer, std::uint32_t size);
void web_file_close(int file);
// Why the last open, read or write failed, into `text` (size bytes with its terminator).
void web_file_error(char* text, int size);
}
