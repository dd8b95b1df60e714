// The main window, its menu bar, the message loop and the game timer, on GTK 3.
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <malloc.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/classic/rules.h"
#include "platform/gtk/host.h"
#include "platform/gtk/host_logic.h"

#ifdef GDK_WINDOWING_WAYLAND  // set by GTK's own headers
#include <gdk/gdkwayland.h>
#endif

namespace gtkhost {

int modalDepth = 0;

namespace {

bool reporting = false;

// The one main window. Its handle is the record's address.
struct MainWindowRecord {
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;  // the client area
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

// What the client area shows, pixel for pixel: every paint and present also goes here. The
// window picture alone is not that: the game may change it without showing all of it (an
// overlay stays on screen while the tick copies the board under it). Made once, with the
// window.
constexpr std::int32_t MaxShownSize = 1024;
std::uint32_t shownPixels[MaxShownSize * MaxShownSize];
cairo_surface_t* shown = nullptr;
cairo_t* shownContext = nullptr;

void MakeShown(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0 || width > MaxShownSize || height > MaxShownSize) return;
  shown = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(shownPixels),
                                              CAIRO_FORMAT_RGB24, width, height, width * 4);
  shownContext = cairo_create(shown);
}

void FillRectangle(cairo_t* cr, cairo_surface_t* source, std::int32_t x, std::int32_t y,
                   std::int32_t width, std::int32_t height) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Shows a rectangle of the window picture through `cr`, pixel for pixel; on a display with an
// integer scale each pixel becomes a square block, never a blur.
void DrawPicture(cairo_t* cr, const platform::Picture& picture, std::int32_t x, std::int32_t y,
                 std::int32_t width, std::int32_t height) {
  cairo_surface_t* surface = PictureSurface(picture);
  if (surface == nullptr) return;
  cairo_surface_mark_dirty(surface);
  FillRectangle(cr, surface, x, y, width, height);
  if (shownContext == nullptr) return;
  // Only what reaches the screen: the part of the rectangle inside the paint's clip.
  double left = 0, top = 0, right = 0, bottom = 0;
  cairo_clip_extents(cr, &left, &top, &right, &bottom);
  cairo_save(shownContext);
  cairo_rectangle(shownContext, left, top, right - left, bottom - top);
  cairo_clip(shownContext);
  FillRectangle(shownContext, surface, x, y, width, height);
  cairo_restore(shownContext);
}

// Mended: on Wayland a present outside a paint reaches the screen (Pause's overlay did not).
// A drawing on the client area outside GTK's own frames: a present, the restore after a menu.
// An X server shows what is drawn on the area's window as it is drawn. GDK on Wayland hands the
// compositor a picture of the whole window, and only at the end of a frame: there the drawing
// goes through the top-level window, as GTK's own frames do, and a frame is asked for to send it.
struct ClientDrawing {
  GdkWindow* window;
  GdkDrawingContext* context;
  cairo_t* cr;  // in client area coordinates, clipped to the rectangle and the client area
};

ClientDrawing BeginClientDrawing(const cairo_rectangle_int_t& rectangle) {
  GdkWindow* window = gtk_widget_get_window(mainWindow.area);
  int dx = 0, dy = 0;
  if (OnWayland()) {
    GdkWindow* top = gdk_window_get_toplevel(window);
    for (; window != top; window = gdk_window_get_parent(window)) {
      int x = 0, y = 0;
      gdk_window_get_position(window, &x, &y);
      dx += x;
      dy += y;
    }
  }
  // Only the client area: the window picture is larger than it.
  const cairo_rectangle_int_t client{0, 0, gtk_widget_get_allocated_width(mainWindow.area),
                                     gtk_widget_get_allocated_height(mainWindow.area)};
  cairo_region_t* region = cairo_region_create_rectangle(&rectangle);
  cairo_region_intersect_rectangle(region, &client);
  cairo_region_translate(region, dx, dy);
  GdkDrawingContext* context = gdk_window_begin_draw_frame(window, region);
  cairo_region_destroy(region);
  cairo_t* cr = gdk_drawing_context_get_cairo_context(context);
  cairo_translate(cr, dx, dy);
  return {window, context, cr};
}

void EndClientDrawing(const ClientDrawing& drawing) {
  gdk_window_end_draw_frame(drawing.window, drawing.context);
  if (OnWayland()) {
    gdk_frame_clock_request_phase(gdk_window_get_frame_clock(drawing.window),
                                  GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
  }
  // A round trip: the server has it before the game goes on (perhaps into a busy wait).
  gdk_display_sync(gdk_window_get_display(drawing.window));
}

void ReportClientArea() {
  if (!reporting || mainWindow.area == nullptr) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(mainWindow.area);
  if (gdkWindow == nullptr) return;
  int x = 0, y = 0;
  gdk_window_get_origin(gdkWindow, &x, &y);
  if (x == mainWindow.reportedX && y == mainWindow.reportedY) return;
  mainWindow.reportedX = x;
  mainWindow.reportedY = y;
  // In the screen's own pixels: at a scale of 2 each picture pixel is two of them.
  const int scale = gtk_widget_get_scale_factor(mainWindow.area);
  Report("client %d %d %d %d", x * scale, y * scale,
         gtk_widget_get_allocated_width(mainWindow.area) * scale,
         gtk_widget_get_allocated_height(mainWindow.area) * scale);
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer) {
  mainWindow.paintContext = cr;
  SendToWindow(platform::message::Paint, 0, 0);
  mainWindow.paintContext = nullptr;
  mainWindow.painted = true;
  ReportClientArea();
  return TRUE;
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer) {
  ReportClientArea();
  return FALSE;
}

// ---- keys and the close box -------------------------------------------------

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
  // With Alt held the key belongs to the menu bar's mnemonics, not to the game.
  if ((event->state & GDK_MOD1_MASK) != 0) return FALSE;
  const std::uint32_t code = VirtualKeyFor(event->keyval);
  if (code == 0) return FALSE;
  SendToWindow(platform::message::KeyDown, code, 0);
  // The arrows and Escape are the game's; let GTK have the rest (F10 opens the menu bar).
  return code == platform::key::Left || code == platform::key::Up || code == platform::key::Right ||
         code == platform::key::Down || code == platform::key::Escape;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
  // The close box asks the game; the window stays until the game ends the process.
  // Quirk: while the message box is open its owner takes no input, its close box included.
  if (modalDepth == 0) SendToWindow(platform::message::Close, 0, 0);
  return TRUE;
}

// ---- the menu ----------------------------------------------------------------

constexpr std::size_t MaxMenuItems = 64;

struct MenuRecord {
  GtkWidget* bar = nullptr;
  GtkWidget* items[MaxMenuItems] = {};
  std::uint16_t ids[MaxMenuItems] = {};
  bool checkable[MaxMenuItems] = {};
  bool checked[MaxMenuItems] = {};
  std::size_t count = 0;
  bool settingCheck = false;  // set_active() also emits "activate": not the player's choice
  int openPopups = 0;         // drop-down menus on screen
} menu;

platform::Handle MenuHandle() { return reinterpret_cast<platform::Handle>(&menu); }

void SetCheck(std::size_t index, bool checked) {
  menu.settingCheck = true;
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(menu.items[index]), checked);
  menu.settingCheck = false;
}

// Mended: a menu is off the screen before its command holds the thread (Music on, Exit).
// GTK has taken the drop-down menu down, but with no compositor the server leaves its pixels
// until the window under it is drawn again, and a command that holds the thread (Music on,
// Exit) would leave the menu drawn open for the whole hold. What the client area showed is
// drawn back first, as the classic desktop restores the pixels a menu covered, by the host
// alone: the game is not asked to paint, so its calls and their order stay as they are.
void RestoreClientArea() {
  if (shown == nullptr || !mainWindow.painted || mainWindow.area == nullptr ||
      !gtk_widget_get_mapped(mainWindow.area)) {
    return;
  }
  const cairo_rectangle_int_t client{0, 0, gtk_widget_get_allocated_width(mainWindow.area),
                                     gtk_widget_get_allocated_height(mainWindow.area)};
  const ClientDrawing drawing = BeginClientDrawing(client);
  cairo_surface_flush(shown);
  FillRectangle(drawing.cr, shown, 0, 0, client.width, client.height);
  EndClientDrawing(drawing);
}

void OnMenuItem(GtkMenuItem*, gpointer slot) {
  const std::size_t index = GPOINTER_TO_SIZE(slot);
  if (menu.settingCheck) return;
  // Quirk: GTK has just flipped the check mark itself; only the game sets one, so put it back.
  if (menu.checkable[index]) SetCheck(index, menu.checked[index]);
  RestoreClientArea();
  SendToWindow(platform::message::Command, menu.ids[index], 0);
}

void OnPopupShown(GtkWidget*, gpointer) { menu.openPopups += 1; }
void OnPopupHidden(GtkWidget*, gpointer) { menu.openPopups -= 1; }

// Unchecked items show no box: a check mark appears only when the program sets one.
void InstallMenuStyle() {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css,
      "menu menuitem check:not(:checked) { -gtk-icon-source: none; background: none;"
      " border-color: transparent; box-shadow: none; }",
      -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

}  // namespace

bool Reporting() { return reporting; }

void Report(const char* format, ...) {
  if (!reporting) return;
  // The moment first, on the clock the game's ticks and waits read, so that a test judges by
  // when the game did something rather than by when it read the line.
  std::fprintf(stderr, "@%lld ", static_cast<long long>(g_get_monotonic_time()));
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void ReportWidget(const char* what, GtkWidget* widget, const GdkPoint* origin) {
  if (!reporting) return;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (top == nullptr || gtk_widget_get_window(top) == nullptr) return;
  int originX = 0, originY = 0, x = 0, y = 0;
  if (origin != nullptr) {
    originX = origin->x;
    originY = origin->y;
  } else {
    gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
  }
  gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
  const int scale = gtk_widget_get_scale_factor(widget);
  Report("%s %d %d %d %d", what, (originX + x) * scale, (originY + y) * scale,
         gtk_widget_get_allocated_width(widget) * scale,
         gtk_widget_get_allocated_height(widget) * scale);
}

GtkWidget* MainGtkWindow() { return mainWindow.window; }

bool OnWayland() {
#ifdef GDK_WINDOWING_WAYLAND
  static const bool wayland = GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
  return wayland;
#else
  return false;
#endif
}

void CloseMenus() {
  if (menu.bar != nullptr && menu.openPopups > 0)
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu.bar));
}

void SendPadInput(std::uint32_t message, std::uintptr_t wParam) {
  // Where the keyboard's arrows would not reach the game (another window has the focus, a menu
  // or the message box takes them), the pad's do not either.
  if (mainWindow.window == nullptr || !gtk_window_is_active(GTK_WINDOW(mainWindow.window)) ||
      menu.openPopups > 0 || modalDepth > 0) {
    Report("pad-dropped");
    return;
  }
  SendToWindow(message, wParam, 0);
}

namespace {
// Fontconfig reads its configuration and font caches the first time text is laid out: about
// ten milliseconds on the way to the start-up dialog's first frame. A thread of its own does it
// while GTK starts and parses its theme; fontconfig is thread-safe, and whoever comes second
// finds it done.
gpointer LoadFontConfiguration(gpointer) {
  FcInit();
  return nullptr;
}
}  // namespace

void StartHost(int& argc, char**& argv) {
  // Before any thread and any library reads it. A HOME that is no folder of the player's own
  // (empty, relative, the root) is said once and then left out, so that the libraries fall back
  // to the system's home folder: fontconfig made its cache in the working directory there.
  FindFolders();
  g_thread_unref(g_thread_new("fonts", LoadFontConfiguration, nullptr));
  const char* report = std::getenv("SNAKE_REPORT");
  reporting = report != nullptr && report[0] == '1';
  if (!gtk_init_check(&argc, &argv)) {
    // Mended: GTK's own word is a bare warning; the player hears in one line what is missing.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* named = x11 != nullptr ? x11 : wayland;
    if (named == nullptr) {
      std::fputs(
          "snake: no display: neither DISPLAY nor WAYLAND_DISPLAY is set; set DISPLAY or "
          "WAYLAND_DISPLAY to a running display server\n",
          stderr);
    } else {
      std::fprintf(stderr,
                   "snake: no display: cannot open \"%s\"; set DISPLAY or WAYLAND_DISPLAY to a "
                   "running display server\n",
                   named);
    }
    std::exit(1);
  }
  InstallMenuStyle();
  StartPad();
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
  timer->due = classic::NextTimerDue(timer->due, timer->period, g_get_monotonic_time());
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

Handle LoadArrowCursor() { return 1; }  // the window keeps GTK's own arrow

void RegisterWindowClass(const WindowClass& windowClass) { gtkhost::windowClass = windowClass; }

void ScreenSize(std::uint32_t& width, std::uint32_t& height) {
  width = height = 0;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  width = static_cast<std::uint32_t>(area.width);
  height = static_cast<std::uint32_t>(area.height);
}

void AdjustWindowRect(Rect& rect, std::uint32_t, bool hasMenu, std::uint32_t) {
  classic::AdjustWindowRect(rect, hasMenu);
}

Handle CreateMainWindow(std::uint32_t, const char*, const char* caption, std::uint32_t,
                        std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        Handle menuHandle) {
  // The client area is what the outer size leaves inside the frame, the caption and the
  // menu bar of the classic metrics: 512 x 471 for the game's 518 x 515.
  const std::int32_t clientWidth = classic::ClientWidth(width);
  const std::int32_t clientHeight = classic::ClientHeight(height, menuHandle != 0);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), caption != nullptr ? caption : "");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_move(GTK_WINDOW(window), x, y);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  if (menuHandle != 0 && menu.bar != nullptr) {
    gtk_box_pack_start(GTK_BOX(box), menu.bar, FALSE, FALSE, 0);
  }
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, clientWidth > 0 ? clientWidth : 1,
                              clientHeight > 0 ? clientHeight : 1);
  gtkhost::MakeShown(clientWidth, clientHeight);
  g_signal_connect(area, "draw", G_CALLBACK(gtkhost::OnDraw), nullptr);
  gtk_box_pack_start(GTK_BOX(box), area, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  // Before GTK's own handlers: the arrows must not move the focus, the close box must not close.
  g_signal_connect(window, "key-press-event", G_CALLBACK(gtkhost::OnKeyPress), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(gtkhost::OnDelete), nullptr);
  g_signal_connect(window, "configure-event", G_CALLBACK(gtkhost::OnConfigure), nullptr);
  if (gtkhost::windowClass.icon != 0) {
    const gtkhost::ImageRecord* icon = gtkhost::ImageFromHandle(gtkhost::windowClass.icon);
    if (icon != nullptr && icon->pixbuf != nullptr) {
      gtk_window_set_icon(GTK_WINDOW(window), icon->pixbuf);
    }
  }
  mainWindow.window = window;
  mainWindow.area = area;
  mainWindow.proc = gtkhost::windowClass.windowProc;
  mainWindow.proc(gtkhost::WindowHandle(), platform::message::Create, 0, 0);
  return gtkhost::WindowHandle();
}

void ShowMainWindow(Handle) {
  if (mainWindow.window == nullptr) return;
  gtk_widget_show_all(mainWindow.window);
  gtk_window_present(GTK_WINDOW(mainWindow.window));
}

void UpdateMainWindow(Handle) {
  // The first paint, before the main loop starts: wait for the window to be mapped and drawn.
  const std::int64_t deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!mainWindow.painted && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
  }
  // What the start took and let go of (the theme's parse, the dialog) goes back to the system
  // once the board is on screen, rather than staying in the heap's free lists for the run.
  malloc_trim(0);
}

bool MessageWaiting() { return gtkhost::quitPosted || g_main_context_pending(nullptr); }

bool TakeAndDispatchMessage(std::uint32_t& code) {
  if (gtkhost::quitPosted) {
    code = gtkhost::quitCode;
    return false;
  }
  g_main_context_iteration(nullptr, FALSE);
  // Quirk: an open menu holds the thread, as a desktop menu does: the idle pass waits for it.
  // The game timer and the paints go on in the menu's own loop.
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
  if (mainWindow.area != nullptr) gtk_widget_queue_draw(mainWindow.area);
}

void PaintWindowPicture(Handle, const Picture& picture) {
  if (mainWindow.paintContext == nullptr) return;
  gtkhost::DrawPicture(mainWindow.paintContext, picture, 0, 0, picture.width, picture.height);
}

void PresentWindowPicture(Handle, const Picture& picture, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height) {
  if (mainWindow.area == nullptr || !gtk_widget_get_mapped(mainWindow.area)) return;
  const gtkhost::ClientDrawing drawing = gtkhost::BeginClientDrawing({x, y, width, height});
  gtkhost::DrawPicture(drawing.cr, picture, x, y, width, height);
  gtkhost::EndClientDrawing(drawing);
}

void SetTimer(Handle window, std::uintptr_t id, std::uint32_t period, TimerProc callback) {
  TimerSource* timer = FindTimer(window, id, true);
  if (timer == nullptr) return;
  timer->window = window;
  timer->id = id;
  timer->period = std::int64_t{classic::EffectiveTimerPeriod(period)} * 1000;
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

Handle LoadMenu(std::uint16_t, const MenuItem* items, std::size_t count) {
  if (count > gtkhost::MaxMenuItems) count = gtkhost::MaxMenuItems;
  classic::MenuSlot slots[gtkhost::MaxMenuItems];
  count = classic::LayOutMenu(items, count, slots);
  GtkWidget* popups[gtkhost::MaxMenuItems] = {};
  menu.bar = gtk_menu_bar_new();
  for (std::size_t i = 0; i < count; ++i) {
    const classic::MenuSlot& slot = slots[i];
    char label[256];
    gtkhost::MnemonicLabel(items[i].text, label, sizeof label);
    GtkWidget* item = nullptr;
    if (slot.separator) {
      // At the top of its column, as thin as a separator line, not as high as the row.
      item = gtk_separator_menu_item_new();
      gtk_widget_set_valign(item, GTK_ALIGN_START);
    } else if (slot.popup || items[i].id == 0 || slot.parent < 0) {
      item = gtk_menu_item_new_with_mnemonic(label);
    } else {
      // Any command item can carry a check mark; only the program puts one there.
      item = gtk_check_menu_item_new_with_mnemonic(label);
      menu.checkable[i] = true;
    }
    menu.items[i] = item;
    menu.ids[i] = items[i].id;
    if (slot.popup) {
      popups[i] = gtk_menu_new();
      g_signal_connect(popups[i], "show", G_CALLBACK(gtkhost::OnPopupShown), nullptr);
      g_signal_connect(popups[i], "hide", G_CALLBACK(gtkhost::OnPopupHidden), nullptr);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), popups[i]);
    }
    if (!slot.popup && !slot.separator) {
      // After GTK has toggled a check item itself, so that the mark can be put back.
      g_signal_connect_after(item, "activate", G_CALLBACK(gtkhost::OnMenuItem),
                             GSIZE_TO_POINTER(i));
    }
    if (slot.parent < 0) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu.bar), item);
    } else if (popups[slot.parent] != nullptr) {
      gtk_menu_attach(GTK_MENU(popups[slot.parent]), item, slot.column, slot.column + 1, slot.row,
                      slot.row + 1);
    }
  }
  menu.count = count;
  gtk_widget_show_all(menu.bar);
  return gtkhost::MenuHandle();
}

void CheckMenuItem(Handle, std::uint32_t id, bool checked) {
  for (std::size_t i = 0; i < menu.count; ++i) {
    if (menu.ids[i] != id || !menu.checkable[i]) continue;
    menu.checked[i] = checked;
    gtkhost::SetCheck(i, checked);
    gtkhost::Report("check %u %d", id, checked ? 1 : 0);
  }
}

}  // namespace platform
