// The program ended from outside: by a signal that ends it, or by its display server going
// away. What the program asked to keep is saved first, then the program ends as it would have.
#include <glib-unix.h>
#include <signal.h>

#include <initializer_list>

#include "platform/gtk/host.h"
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace gtkhost {

namespace {

void (*saveBeforeEnd)() = nullptr;

// From the main loop, between two messages: the game is in no step of its own.
gboolean OnEndingSignal(gpointer number) {
  saveBeforeEnd();
  ::signal(GPOINTER_TO_INT(number), SIG_DFL);
  ::raise(GPOINTER_TO_INT(number));
  return G_SOURCE_REMOVE;
}

#ifdef GDK_WINDOWING_X11
XIOErrorHandler endOnLostDisplay = nullptr;  // GDK's, which ends the program

// Xlib calls it from inside a call of the host's, never in the middle of the game's own work.
int OnLostDisplay(Display* display) {
  saveBeforeEnd();
  return endOnLostDisplay(display);
}
#endif

}  // namespace

void SaveWhenEnded(void (*save)()) {
  saveBeforeEnd = save;
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    // A signal ignored from the start (nohup, a background job) stays ignored.
    struct sigaction before {};
    if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    g_unix_signal_add(number, OnEndingSignal, GINT_TO_POINTER(number));
  }
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    endOnLostDisplay = XSetIOErrorHandler(OnLostDisplay);
  }
#endif
}

}  // namespace gtkhost
