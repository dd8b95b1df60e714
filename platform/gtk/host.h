// What the GTK host's own files share. Not part of the port.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

#include "platform/gtk/start.h"
#include "platform/platform.h"

namespace gtkhost {

// Host events on standard error, for the end-to-end tests, when SNAKE_REPORT=1 is set: where
// the client area and the dialog's controls lie on screen (in the screen's pixels), what the
// dialogs were asked to do. Each line starts with "@" and the monotonic clock's microseconds
// (CLOCK_MONOTONIC, which the game's tick count reads) when it was said.
bool Reporting();
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Where a widget lies on screen. `origin`, when given, is its toplevel's place on screen, which
// costs a round trip to the display server to ask: asked once for several widgets.
void ReportWidget(const char* what, GtkWidget* widget, const GdkPoint* origin = nullptr);

// Nesting of modal loops (the message box), for the reports.
extern int modalDepth;

GtkWidget* MainGtkWindow();  // null until the main window exists
void CloseMenus();           // takes down a drop-down menu that is open

// Whether GTK runs on a Wayland compositor, which places the windows itself (no client can)
// and shows a window's new picture only once GDK commits it at the end of a frame.
bool OnWayland();

// A picture or icon that LoadImageFile made; its handle is the record's address.
struct ImageRecord {
  platform::ImageType type;
  GdkPixbuf* pixbuf;  // what GTK shows: the icon, held for the run, or the picture's pixels,
                      // let go with the dialog (then null)
  std::int32_t width, height;
};
const ImageRecord* ImageFromHandle(platform::Handle image);

// The audio opens with the first sound (silent when there is no device); closed at the end.
void StopAudio();

// A module of the game's (snake-audio.so, snake-pad.so), which lies beside the program in the
// build tree as where it is installed: its path, or false.
bool ModulePath(const char* name, char* path, std::size_t size);

// The gamepad (pad.cpp): looked for at start and whenever an input device comes; its module
// is loaded only once a joystick is present.
void StartPad();
// What a pad sends to the main window reaches it as the keyboard's keys and the menu's commands
// do: only while the window has the focus and neither a menu nor the message box is open.
void SendPadInput(std::uint32_t message, std::uintptr_t wParam);
// A pad's A: the start-up dialog's button, or the message box's OK, while it has the focus.
void PressPadButton();

// The game's files beside the program or where it is installed, the player's in the player's
// data folder (platform/posix/folders.h), each problem said in one line.
void FindFolders();

}  // namespace gtkhost
