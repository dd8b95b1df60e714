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

// The game's files beside the program or where it is installed, the player's in the player's
// data folder (platform/posix/folders.h), each problem said in one line.
void FindFolders();

}  // namespace gtkhost
