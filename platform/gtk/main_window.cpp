// The main window, its menu bar, the message loop and the game timer, on GTK 3.
#include <glib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/gtk/host.h"
#include "platform/gtk/host_logic.h"

namespace gtkhost {

int modalDepth = 0;

namespace {

bool reporting = false;

// The one main window. Its handle is the record's address.
struct MainWindowRecord {
  Gtk::Window* window = nullptr;
  Gtk::DrawingArea* area = nullptr;
  platform::WindowProc proc = nullptr;
  cairo_t* paintContext = nullptr;     // set while the draw signal runs
  cairo_surface_t* picture = nullptr;  // wraps the window picture's pixels
  platform::Picture pictureView{0, 0, nullptr};
  bool painted = false;
  std::int32_t reportedX = -1, reportedY = -1;
} mainWindow;

platform::WindowClass windowClass{};

bool quitPosted = false;
std::uint32_t quitCode = 0;

platform::Handle WindowHandle() { return reinterpret_cast<platform::Handle>(&mainWindow); }

std::intptr_t SendToWindow(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (mainWindow.proc == nullptr) return 0;
  return mainWindow.proc(WindowHandle(), message, wParam, lParam);
}

// ---- the window picture ------------------------------------------------------

// A cairo surface over the game's window picture, made again only if the view changes.
cairo_surface_t* PictureSurface(const platform::Picture& picture) {
  if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) return nullptr;
  const platform::Picture& held = mainWindow.pictureView;
  if (mainWindow.picture == nullptr || held.pixels != picture.pixels ||
      held.width != picture.width || held.height != picture.height) {
    if (mainWindow.picture != nullptr) cairo_surface_destroy(mainWindow.picture);
    // 0x00RRGGBB in a 32-bit word is cairo's RGB24 on every byte order. Cairo only reads
    // these pixels: the surface is a source, never drawn on.
    mainWindow.picture = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture.pixels)),
        CAIRO_FORMAT_RGB24, picture.width, picture.height, picture.width * 4);
    mainWindow.pictureView = picture;
  }
  return mainWindow.picture;
}

// Shows a rectangle of the window picture through `cr`, pixel for pixel; on a display with an
// integer scale each pixel becomes a square block, never a blur.
void DrawPicture(cairo_t* cr, const platform::Picture& picture, std::int32_t x, std::int32_t y,
                 std::int32_t width, std::int32_t height) {
  cairo_surface_t* surface = PictureSurface(picture);
  if (surface == nullptr) return;
  cairo_surface_mark_dirty(surface);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  cairo_restore(cr);
}

void ReportClientArea() {
  if (!reporting || mainWindow.area == nullptr) return;
  Glib::RefPtr<Gdk::Window> gdkWindow = mainWindow.area->get_window();
  if (!gdkWindow) return;
  int x = 0, y = 0;
  gdkWindow->get_origin(x, y);
  if (x == mainWindow.reportedX && y == mainWindow.reportedY) return;
  mainWindow.reportedX = x;
  mainWindow.reportedY = y;
  // In the screen's own pixels: at a scale of 2 each picture pixel is two of them.
  const int scale = mainWindow.area->get_scale_factor();
  Report("client %d %d %d %d", x * scale, y * scale, mainWindow.area->get_allocated_width() * scale,
         mainWindow.area->get_allocated_height() * scale);
}

bool OnDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  mainWindow.paintContext = cr->cobj();
  SendToWindow(platform::message::Paint, 0, 0);
  mainWindow.paintContext = nullptr;
  mainWindow.painted = true;
  ReportClientArea();
  return true;
}

// ---- keys and the close box -------------------------------------------------

bool OnKeyPress(GdkEventKey* event) {
  // With Alt held the key belongs to the menu bar's mnemonics, not to the game.
  if ((event->state & GDK_MOD1_MASK) != 0) return false;
  const std::uint32_t code = VirtualKeyFor(event->keyval);
  if (code == 0) return false;
  SendToWindow(platform::message::KeyDown, code, 0);
  // The arrows and Escape are the game's; let GTK have the rest (F10 opens the menu bar).
  return code == platform::key::Left || code == platform::key::Up || code == platform::key::Right ||
         code == platform::key::Down || code == platform::key::Escape;
}

bool OnDelete(GdkEventAny*) {
  // The close box asks the game; the window stays until the game ends the process. While the
  // message box is open its owner takes no input, its close box included.
  if (modalDepth == 0) SendToWindow(platform::message::Close, 0, 0);
  return true;
}

// ---- the menu ----------------------------------------------------------------

constexpr std::size_t MaxMenuItems = 64;

struct MenuRecord {
  Gtk::MenuBar* bar = nullptr;
  Gtk::MenuItem* items[MaxMenuItems] = {};
  std::uint16_t ids[MaxMenuItems] = {};
  bool checkable[MaxMenuItems] = {};
  bool checked[MaxMenuItems] = {};
  std::size_t count = 0;
  bool settingCheck = false;  // set_active() also emits "activate": not the player's choice
  int openPopups = 0;         // drop-down menus on screen
} menu;

platform::Handle MenuHandle() { return reinterpret_cast<platform::Handle>(&menu); }

void OnMenuItem(std::size_t index) {
  if (menu.settingCheck) return;
  if (menu.checkable[index]) {
    // GTK has just flipped the check mark itself; only the program sets it, so put it back.
    menu.settingCheck = true;
    static_cast<Gtk::CheckMenuItem*>(menu.items[index])->set_active(menu.checked[index]);
    menu.settingCheck = false;
  }
  SendToWindow(platform::message::Command, menu.ids[index], 0);
}

// Unchecked items show no box: a check mark appears only when the program sets one.
void InstallMenuStyle() {
  auto css = Gtk::CssProvider::create();
  css->load_from_data(
      "menu menuitem check:not(:checked) { -gtk-icon-source: none; background: none;"
      " border-color: transparent; box-shadow: none; }");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

bool Reporting() { return reporting; }

void Report(const char* format, ...) {
  if (!reporting) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void ReportWidget(const char* what, Gtk::Widget& widget) {
  if (!reporting) return;
  Gtk::Widget* top = widget.get_toplevel();
  if (top == nullptr || !top->get_window()) return;
  int originX = 0, originY = 0, x = 0, y = 0;
  top->get_window()->get_origin(originX, originY);
  widget.translate_coordinates(*top, 0, 0, x, y);
  const int scale = widget.get_scale_factor();
  Report("%s %d %d %d %d", what, (originX + x) * scale, (originY + y) * scale,
         widget.get_allocated_width() * scale, widget.get_allocated_height() * scale);
}

Gtk::Window* MainGtkWindow() { return mainWindow.window; }

void CloseMenus() {
  if (menu.bar != nullptr && menu.openPopups > 0) menu.bar->deactivate();
}

void StartHost(int& argc, char**& argv) {
  const char* report = std::getenv("SNAKE_REPORT");
  reporting = report != nullptr && report[0] == '1';
  gtk_init(&argc, &argv);
  Gtk::Main::init_gtkmm_internals();
  InstallMenuStyle();
}

}  // namespace gtkhost

// ---- the game timer ------------------------------------------------------------

namespace {

// A GLib source per timer, made once and kept: re-arming only moves its ready time.
struct TimerSource {
  GSource source;
  platform::Handle window;
  std::uintptr_t id;
  std::int64_t period;  // microseconds
  std::int64_t due;     // monotonic microseconds
  platform::TimerProc callback;
  bool armed;
};

constexpr std::size_t MaxTimers = 4;
TimerSource* timers[MaxTimers] = {};

gboolean DispatchTimer(GSource* source, GSourceFunc, gpointer) {
  auto* timer = reinterpret_cast<TimerSource*>(source);
  if (!timer->armed) {
    g_source_set_ready_time(source, -1);
    return G_SOURCE_CONTINUE;
  }
  // The next due time is set before the callback runs: a message box opened from the tick
  // runs its own loop, in which this timer must keep firing.
  timer->due = gtkhost::NextTimerDue(timer->due, timer->period, g_get_monotonic_time());
  g_source_set_ready_time(source, timer->due);
  gtkhost::Report("%s", gtkhost::modalDepth > 0 ? "modal-tick" : "tick");
  timer->callback(timer->window, platform::message::Timer, timer->id, platform::TickCount());
  return G_SOURCE_CONTINUE;
}

GSourceFuncs timerFuncs = {nullptr, nullptr, DispatchTimer, nullptr, nullptr, nullptr};

TimerSource* FindTimer(platform::Handle window, std::uintptr_t id, bool make) {
  TimerSource* free = nullptr;
  for (TimerSource*& slot : timers) {
    if (slot != nullptr && slot->window == window && slot->id == id) return slot;
    if (slot != nullptr && !slot->armed && free == nullptr) free = slot;
  }
  if (!make) return nullptr;
  if (free != nullptr) return free;
  for (TimerSource*& slot : timers) {
    if (slot == nullptr) {
      slot = reinterpret_cast<TimerSource*>(g_source_new(&timerFuncs, sizeof(TimerSource)));
      g_source_set_can_recurse(&slot->source, TRUE);
      g_source_set_priority(&slot->source, G_PRIORITY_DEFAULT);
      g_source_set_ready_time(&slot->source, -1);
      g_source_attach(&slot->source, nullptr);
      return slot;
    }
  }
  return nullptr;
}

}  // namespace

namespace platform {

using gtkhost::mainWindow;
using gtkhost::menu;

Handle ModuleHandle() { return 0x400000; }
Handle LoadArrowCursor() { return 1; }  // the window keeps GTK's own arrow

void RegisterWindowClass(const WindowClass& windowClass) { gtkhost::windowClass = windowClass; }

void ScreenSize(std::uint32_t& width, std::uint32_t& height) {
  width = height = 0;
  Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default();
  if (!display) return;
  Glib::RefPtr<Gdk::Monitor> monitor = display->get_primary_monitor();
  if (!monitor) monitor = display->get_monitor(0);
  if (!monitor) return;
  Gdk::Rectangle area;
  monitor->get_geometry(area);
  width = static_cast<std::uint32_t>(area.get_width());
  height = static_cast<std::uint32_t>(area.get_height());
}

void AdjustWindowRect(Rect& rect, std::uint32_t, bool hasMenu, std::uint32_t) {
  rect.left -= gtkhost::FrameBorder;
  rect.right += gtkhost::FrameBorder;
  rect.top -=
      gtkhost::FrameBorder + gtkhost::CaptionHeight + (hasMenu ? gtkhost::MenuBarHeight : 0);
  rect.bottom += gtkhost::FrameBorder;
}

Handle CreateMainWindow(std::uint32_t, const char*, const char* caption, std::uint32_t,
                        std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        Handle menuHandle, Handle) {
  // The client area is what the outer size leaves inside the frame, the caption and the
  // menu bar of the classic metrics: 512 x 471 for the game's 518 x 515.
  const std::int32_t clientWidth = width - 2 * gtkhost::FrameBorder;
  const std::int32_t clientHeight = height - 2 * gtkhost::FrameBorder - gtkhost::CaptionHeight -
                                    (menuHandle != 0 ? gtkhost::MenuBarHeight : 0);
  auto* window = new Gtk::Window();
  window->set_title(caption != nullptr ? caption : "");
  window->set_resizable(false);
  window->move(x, y);
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  if (menuHandle != 0 && menu.bar != nullptr) box->pack_start(*menu.bar, Gtk::PACK_SHRINK);
  auto* area = Gtk::manage(new Gtk::DrawingArea());
  area->set_size_request(clientWidth > 0 ? clientWidth : 1, clientHeight > 0 ? clientHeight : 1);
  area->signal_draw().connect(&gtkhost::OnDraw);
  box->pack_start(*area, Gtk::PACK_SHRINK);
  window->add(*box);
  window->signal_key_press_event().connect(&gtkhost::OnKeyPress, false);
  window->signal_delete_event().connect(&gtkhost::OnDelete, false);
  window->signal_configure_event().connect(
      [](GdkEventConfigure*) {
        gtkhost::ReportClientArea();
        return false;
      },
      false);
  if (gtkhost::windowClass.icon != 0) {
    const gtkhost::ImageRecord* icon = gtkhost::ImageFromHandle(gtkhost::windowClass.icon);
    if (icon != nullptr && icon->pixbuf) window->set_icon(icon->pixbuf);
  }
  // The audio opens here, after the start-up dialog, which it would only delay: nothing
  // sounds before the main window exists.
  gtkhost::StartAudio();
  mainWindow.window = window;
  mainWindow.area = area;
  mainWindow.proc = gtkhost::windowClass.windowProc;
  mainWindow.proc(gtkhost::WindowHandle(), platform::message::Create, 0, 0);
  return gtkhost::WindowHandle();
}

void ShowMainWindow(Handle) {
  if (mainWindow.window == nullptr) return;
  mainWindow.window->show_all();
  mainWindow.window->present();
}

void UpdateMainWindow(Handle) {
  // The first paint, before the main loop starts: wait for the window to be mapped and drawn.
  const std::int64_t deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!mainWindow.painted && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
  }
}

bool MessageWaiting() { return gtkhost::quitPosted || g_main_context_pending(nullptr); }

bool TakeAndDispatchMessage(std::uint32_t& code) {
  if (gtkhost::quitPosted) {
    code = gtkhost::quitCode;
    return false;
  }
  g_main_context_iteration(nullptr, FALSE);
  // An open menu holds the thread in a loop of its own, as a desktop menu does: the game timer
  // and the paints go on, the main loop's idle pass waits until the menu has closed.
  while (menu.openPopups > 0 && !gtkhost::quitPosted) g_main_context_iteration(nullptr, TRUE);
  return true;
}

void PostQuit(std::uint32_t code) {
  gtkhost::quitPosted = true;
  gtkhost::quitCode = code;
}

void EndProcess(std::uint32_t code) {
  gtkhost::StopAudio();
  std::fflush(stderr);
  std::_Exit(static_cast<int>(code));
}

std::intptr_t DefaultWindowProc(Handle, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

void SendInputMessage(Handle, std::uint32_t message, std::uintptr_t wParam) {
  gtkhost::SendToWindow(message, wParam, 0);
}

void InvalidateWindow(Handle) {
  if (mainWindow.area != nullptr) mainWindow.area->queue_draw();
}

void PaintWindowPicture(Handle, const Picture& picture) {
  if (mainWindow.paintContext == nullptr) return;
  gtkhost::DrawPicture(mainWindow.paintContext, picture, 0, 0, picture.width, picture.height);
}

void PresentWindowPicture(Handle, const Picture& picture, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height) {
  if (mainWindow.area == nullptr || !mainWindow.area->get_mapped()) return;
  GdkWindow* gdkWindow = mainWindow.area->get_window()->gobj();
  // Only the client area: the window picture is larger than it.
  const cairo_rectangle_int_t client{0, 0, mainWindow.area->get_allocated_width(),
                                     mainWindow.area->get_allocated_height()};
  const cairo_rectangle_int_t rectangle{x, y, width, height};
  cairo_region_t* region = cairo_region_create_rectangle(&rectangle);
  cairo_region_intersect_rectangle(region, &client);
  GdkDrawingContext* context = gdk_window_begin_draw_frame(gdkWindow, region);
  gtkhost::DrawPicture(gdk_drawing_context_get_cairo_context(context), picture, x, y, width,
                       height);
  gdk_window_end_draw_frame(gdkWindow, context);
  cairo_region_destroy(region);
  // A round trip: the server has drawn it before the game goes on (perhaps into a busy wait).
  gdk_display_sync(gdk_window_get_display(gdkWindow));
}

void PresentOverlay(Handle window, const Picture& picture, Overlay, std::int32_t x, std::int32_t y,
                    std::int32_t width, std::int32_t height) {
  PresentWindowPicture(window, picture, x, y, width, height);
}

void SetTimer(Handle window, std::uintptr_t id, std::uint32_t period, TimerProc callback) {
  TimerSource* timer = FindTimer(window, id, true);
  if (timer == nullptr) return;
  constexpr std::uint32_t MinimumPeriod = 10;  // as the classic timer clamps it
  timer->window = window;
  timer->id = id;
  timer->period = std::int64_t{period < MinimumPeriod ? MinimumPeriod : period} * 1000;
  timer->callback = callback;
  timer->due = g_get_monotonic_time() + timer->period;
  timer->armed = true;
  g_source_set_ready_time(&timer->source, timer->due);
}

void KillTimer(Handle window, std::uintptr_t id) {
  TimerSource* timer = FindTimer(window, id, false);
  if (timer == nullptr) return;
  timer->armed = false;
  g_source_set_ready_time(&timer->source, -1);
}

Handle LoadMenu(Handle, std::uint16_t, const MenuItem* items, std::size_t count) {
  if (count > gtkhost::MaxMenuItems) count = gtkhost::MaxMenuItems;
  gtkhost::MenuSlot slots[gtkhost::MaxMenuItems];
  count = gtkhost::LayOutMenu(items, count, slots);
  Gtk::Menu* popups[gtkhost::MaxMenuItems] = {};
  menu.bar = Gtk::manage(new Gtk::MenuBar());
  for (std::size_t i = 0; i < count; ++i) {
    const gtkhost::MenuSlot& slot = slots[i];
    char label[256];
    gtkhost::MnemonicLabel(items[i].text, label, sizeof label);
    Gtk::MenuItem* item = nullptr;
    if (slot.separator) {
      // At the top of its column, as thin as a separator line, not as high as the row.
      item = Gtk::manage(new Gtk::SeparatorMenuItem());
      item->set_valign(Gtk::ALIGN_START);
    } else if (slot.popup || items[i].id == 0 || slot.parent < 0) {
      item = Gtk::manage(new Gtk::MenuItem(label, true));
    } else {
      // Any command item can carry a check mark; only the program puts one there.
      item = Gtk::manage(new Gtk::CheckMenuItem(label, true));
      menu.checkable[i] = true;
    }
    menu.items[i] = item;
    menu.ids[i] = items[i].id;
    if (slot.popup) {
      popups[i] = Gtk::manage(new Gtk::Menu());
      popups[i]->signal_show().connect([] { menu.openPopups += 1; });
      popups[i]->signal_hide().connect([] { menu.openPopups -= 1; });
      item->set_submenu(*popups[i]);
    }
    if (!slot.popup && !slot.separator) {
      item->signal_activate().connect([i] { gtkhost::OnMenuItem(i); });
    }
    if (slot.parent < 0) {
      menu.bar->append(*item);
    } else if (popups[slot.parent] != nullptr) {
      popups[slot.parent]->attach(*item, slot.column, slot.column + 1, slot.row, slot.row + 1);
    }
  }
  menu.count = count;
  menu.bar->show_all();
  return gtkhost::MenuHandle();
}

void CheckMenuItem(Handle, std::uint32_t id, bool checked) {
  for (std::size_t i = 0; i < menu.count; ++i) {
    if (menu.ids[i] != id || !menu.checkable[i]) continue;
    menu.checked[i] = checked;
    menu.settingCheck = true;
    static_cast<Gtk::CheckMenuItem*>(menu.items[i])->set_active(checked);
    menu.settingCheck = false;
    gtkhost::Report("check %u %d", id, checked ? 1 : 0);
  }
}

}  // namespace platform
