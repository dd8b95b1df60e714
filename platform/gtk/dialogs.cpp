// The start-up dialog built from the game's template, its controls and pictures, and the
// message box, on GTK 3.
#include <cstring>
#include <vector>

#include "platform/classic/picture.h"
#include "platform/classic/picture_file.h"
#include "platform/classic/rules.h"
#include "platform/gtk/host.h"
#include "platform/gtk/host_logic.h"

namespace gtkhost {

namespace {

// The picture control: the bitmap at its own size inside a one-pixel sunken edge.
struct PictureControl {
  GtkWidget* area = nullptr;
  bool hasEdge = false;
  const ImageRecord* shown = nullptr;
};

gboolean DrawPictureControl(GtkWidget* area, cairo_t* cr, gpointer data) {
  const PictureControl& control = *static_cast<const PictureControl*>(data);
  const double width = gtk_widget_get_allocated_width(area);
  const double height = gtk_widget_get_allocated_height(area);
  const double inset = control.hasEdge ? 1 : 0;
  if (control.shown != nullptr && control.shown->pixbuf != nullptr) {
    gdk_cairo_set_source_pixbuf(cr, control.shown->pixbuf, inset, inset);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, inset, inset, control.shown->width, control.shown->height);
    cairo_fill(cr);
  }
  if (control.hasEdge && width >= 2 && height >= 2) {
    // Shadow on the top and left, highlight on the bottom and right: a sunken edge.
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 128 / 255.0, 128 / 255.0, 128 / 255.0);
    cairo_move_to(cr, 0.5, height - 1);
    cairo_line_to(cr, 0.5, 0.5);
    cairo_line_to(cr, width - 1, 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, width - 0.5, 0);
    cairo_line_to(cr, width - 0.5, height - 0.5);
    cairo_line_to(cr, 0, height - 0.5);
    cairo_stroke(cr);
  }
  return TRUE;
}

void SetPicture(PictureControl& control, const ImageRecord* picture) {
  control.shown = picture;
  const std::int32_t border = control.hasEdge ? 2 : 0;
  if (picture != nullptr) {
    gtk_widget_set_size_request(control.area, picture->width + border, picture->height + border);
  }
  gtk_widget_queue_draw(control.area);
}

struct ControlRecord {
  GtkWidget* widget = nullptr;
  PictureControl picture;     // a bitmap control, when picture.area is set
  GtkWidget* icon = nullptr;  // an icon control
};

struct DialogRecord {
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
  platform::DialogProc proc = nullptr;
  bool ended = false;
  bool reported = false;
  std::intptr_t result = 0;
  GtkWidget* button = nullptr;
  GtkWidget* picture = nullptr;
  GtkWidget* icon = nullptr;
  GtkCssProvider* style = nullptr;
} dialog;

// The message box while it is open.
GtkDialog* openBox = nullptr;

constexpr std::size_t MaxControls = 16;
ControlRecord controls[MaxControls];
std::size_t controlCount = 0;

constexpr std::size_t MaxImages = 8;
ImageRecord images[MaxImages];
std::size_t imageCount = 0;

platform::Handle DialogHandle() { return reinterpret_cast<platform::Handle>(&dialog); }

std::intptr_t SendToDialog(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (dialog.proc == nullptr) return 0;
  return dialog.proc(DialogHandle(), message, wParam, lParam);
}

void ReportDialog() {
  if (dialog.reported || !Reporting()) return;
  dialog.reported = true;
  // The first draw, before the frame reaches the screen: one question to the server for all.
  GdkPoint origin{0, 0};
  gdk_window_get_origin(gtk_widget_get_window(dialog.window), &origin.x, &origin.y);
  ReportWidget("dialog", dialog.fixed, &origin);
  if (dialog.button != nullptr) ReportWidget("dialog-button", dialog.button, &origin);
  if (dialog.picture != nullptr) ReportWidget("dialog-picture", dialog.picture, &origin);
  if (dialog.icon != nullptr) ReportWidget("dialog-icon", dialog.icon, &origin);
}

// The dialog font: 8 points, as the template asks, in a sans face this system has.
void StyleDialog(GtkWidget* window) {
  gtk_widget_set_name(window, "startup-dialog");
  GtkCssProvider* css = gtk_css_provider_new();
  dialog.style = css;
  gtk_css_provider_load_from_data(
      css,
      "#startup-dialog, #startup-dialog * { font-family: \"MS Sans Serif\", sans-serif;"
      " font-size: 8pt; }"
      "#startup-dialog button { padding: 0 4px; min-height: 0; }"
      "#startup-dialog frame > border { border: 1px solid #a0a0a0; border-radius: 0; }",
      -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The dialog comes once a run: when it has ended, its widgets, its style and its picture are
// let go (about 0.3 MiB the game would otherwise hold to the end). The icon stays: the main
// window shows it.
void FreeDialog() {
  if (dialog.window != nullptr) gtk_widget_destroy(dialog.window);
  if (dialog.style != nullptr) {
    gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(),
                                                 GTK_STYLE_PROVIDER(dialog.style));
    g_object_unref(dialog.style);
  }
  dialog.window = dialog.fixed = dialog.button = dialog.picture = dialog.icon = nullptr;
  dialog.style = nullptr;
  for (std::size_t i = 0; i < controlCount; ++i) controls[i] = ControlRecord{};
  controlCount = 0;
  for (std::size_t i = 0; i < imageCount; ++i) {
    if (images[i].type == platform::ImageType::Bitmap && images[i].pixbuf != nullptr) {
      g_object_unref(images[i].pixbuf);
      images[i].pixbuf = nullptr;
    }
  }
}

void OnButtonClicked(GtkButton*, gpointer id) {
  SendToDialog(platform::message::Command, GPOINTER_TO_UINT(id), 0);
}

GtkWidget* MakeTemplateControl(const platform::DialogControl& control) {
  const char* text = control.text != nullptr ? control.text : "";
  const classic::ControlKind kind = classic::KindOfControl(control.className, control.style);
  if (kind == classic::ControlKind::GroupBox) {
    // The title sits on the frame's top line, a little in from its left end.
    GtkWidget* frame = gtk_frame_new(text);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_ETCHED_IN);
    gtk_frame_set_label_align(GTK_FRAME(frame), 0.02f, 0.5f);
    return frame;
  }
  if (kind == classic::ControlKind::PushButton) {
    GtkWidget* widget = gtk_button_new_with_label(text);
    g_signal_connect(widget, "clicked", G_CALLBACK(OnButtonClicked), GUINT_TO_POINTER(control.id));
    if (dialog.button == nullptr) dialog.button = widget;
    return widget;
  }
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_yalign(GTK_LABEL(label), 0);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  return label;
}

// Pixels the game's checked decoder made (0x00RRGGBB, or 0xAARRGGBB with alpha), for GTK;
// the caller holds the reference it gives.
GdkPixbuf* FromPixels(const std::vector<std::uint32_t>& pixels, std::int32_t width,
                      std::int32_t height, bool alpha) {
  if (pixels.empty()) return nullptr;
  const int channels = alpha ? 4 : 3;
  auto* data = static_cast<guchar*>(g_malloc(pixels.size() * channels));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    guchar* at = data + i * channels;
    at[0] = static_cast<guchar>(pixels[i] >> 16);
    at[1] = static_cast<guchar>(pixels[i] >> 8);
    at[2] = static_cast<guchar>(pixels[i]);
    if (alpha) at[3] = static_cast<guchar>(pixels[i] >> 24);
  }
  return gdk_pixbuf_new_from_data(
      data, GDK_COLORSPACE_RGB, alpha, 8, width, height, width * channels,
      [](guchar* pixelData, gpointer) { g_free(pixelData); }, nullptr);
}

// A PNG image, decoded by GDK once its header has shown it within the decoder's size limit.
GdkPixbuf* DecodePng(const std::uint8_t* bytes, std::size_t size) {
  if (!classic::PngFits(bytes, size)) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, bytes, size, nullptr);
  // Closed in any case, so the loader lets go of what it holds.
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

// The picture file through the game's checked decoder, as every host shows it.
GdkPixbuf* LoadPicture(const char* gameName) {
  // One longer than the limit is decoded from its first bytes, as the game's own pictures are.
  std::vector<std::uint8_t> bytes;
  classic::ReadPictureFile(gameName, bytes);
  std::vector<std::uint32_t> pixels;
  std::int32_t width = 0, height = 0;
  if (!classic::DecodeBmp(bytes.data(), bytes.size(), pixels, width, height)) return nullptr;
  return FromPixels(pixels, width, height, false);
}

// Mended: an icon image stored as PNG gives the icon too (GDK's icon loader refused it).
// The icon file's image of the standard size: a bitmap image through the game's checked
// decoder, a PNG one through GDK once its header is within the same limit.
GdkPixbuf* LoadIcon(const char* gameName) {
  // One longer than the limit is decoded from its first bytes, as the game's own pictures are.
  std::vector<std::uint8_t> bytes;
  classic::ReadPictureFile(gameName, bytes);
  classic::IconEntry entry{};
  if (!classic::ChooseIconEntry(bytes.data(), bytes.size(), entry)) return nullptr;
  const std::uint8_t* image = bytes.data() + entry.offset;
  if (entry.png) return DecodePng(image, entry.size);
  std::vector<std::uint32_t> pixels;
  std::int32_t width = 0, height = 0;
  if (!classic::DecodeIconImage(image, entry.size, pixels, width, height)) return nullptr;
  return FromPixels(pixels, width, height, true);
}

// Mended: Enter no longer ends the dialog: the button is no default one, as under Windows.
// Keys as the classic dialog manager takes them in a dialog whose push button is not the
// default one: Escape is the cancel command and Enter the OK command, both sent to the dialog
// procedure, which decides what they do (the game's ignores both); Space clicks the focused
// button, as GTK does.
gboolean OnDialogKey(GtkWidget*, GdkEventKey* event, gpointer) {
  std::uintptr_t command = 0;
  switch (event->keyval) {
    case GDK_KEY_Escape:
      command = classic::CancelCommand;
      break;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      command = classic::OkCommand;
      break;
    default:
      return FALSE;
  }
  Report("dialog-command %u", static_cast<unsigned>(command));
  SendToDialog(platform::message::Command, command, 0);
  return TRUE;
}

gboolean OnDialogDelete(GtkWidget*, GdkEvent*, gpointer) {
  Report("dialog-close-refused");
  return TRUE;  // there is no close box: only the dialog's own button ends it
}

gboolean OnDialogDraw(GtkWidget*, cairo_t*, gpointer) {
  ReportDialog();
  return FALSE;
}

}  // namespace

void PressPadButton() {
  if (dialog.window != nullptr && !dialog.ended && dialog.button != nullptr &&
      gtk_window_is_active(GTK_WINDOW(dialog.window))) {
    Report("pad-press dialog");
    gtk_button_clicked(GTK_BUTTON(dialog.button));
  } else if (openBox != nullptr && gtk_window_is_active(GTK_WINDOW(openBox))) {
    Report("pad-press message-box");
    gtk_dialog_response(openBox, GTK_RESPONSE_OK);
  } else {
    Report("pad-dropped");
  }
}

const ImageRecord* ImageFromHandle(platform::Handle image) {
  for (std::size_t i = 0; i < imageCount; ++i) {
    if (reinterpret_cast<platform::Handle>(&images[i]) == image) return &images[i];
  }
  return nullptr;
}

}  // namespace gtkhost

namespace platform {

using gtkhost::dialog;

void RunDialog(const DialogTemplate& dialogTemplate, DialogProc proc) {
  dialog = gtkhost::DialogRecord{};
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* asWindow = GTK_WINDOW(window);
  gtkhost::StyleDialog(window);
  gtk_window_set_title(asWindow, dialogTemplate.caption != nullptr ? dialogTemplate.caption : "");
  gtk_window_set_resizable(asWindow, FALSE);
  gtk_window_set_deletable(asWindow, FALSE);
  gtk_window_set_modal(asWindow, TRUE);
  gtk_window_set_type_hint(asWindow, GDK_WINDOW_TYPE_HINT_DIALOG);
  // Mended: no critical warning on a Wayland seat without a pointer (GTK's centring sought it).
  // GTK centres a window on the monitor under the pointer. A Wayland compositor places every
  // window itself, and on one whose seat has no pointer (a headless one) GTK's search for the
  // pointer fails with a critical warning: the centring is asked for only where it is done.
  if (!gtkhost::OnWayland()) gtk_window_set_position(asWindow, GTK_WIN_POS_CENTER);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, classic::DialogUnitsToPixelsX(dialogTemplate.width),
                              classic::DialogUnitsToPixelsY(dialogTemplate.height));
  gtk_container_add(GTK_CONTAINER(window), fixed);
  dialog.window = window;
  dialog.fixed = fixed;
  dialog.proc = proc;
  // The first control in the template lies on top: add them from last to first.
  for (std::size_t i = dialogTemplate.controlCount; i-- > 0;) {
    const platform::DialogControl& control = dialogTemplate.controls[i];
    GtkWidget* widget = gtkhost::MakeTemplateControl(control);
    gtk_widget_set_size_request(widget, classic::DialogUnitsToPixelsX(control.width),
                                classic::DialogUnitsToPixelsY(control.height));
    gtk_fixed_put(GTK_FIXED(fixed), widget, classic::DialogUnitsToPixelsX(control.x),
                  classic::DialogUnitsToPixelsY(control.y));
  }
  // Before GTK's own handlers, which would end or move the dialog.
  g_signal_connect(window, "key-press-event", G_CALLBACK(gtkhost::OnDialogKey), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(gtkhost::OnDialogDelete), nullptr);
  g_signal_connect(window, "draw", G_CALLBACK(gtkhost::OnDialogDraw), nullptr);

  gtkhost::SendToDialog(platform::message::InitDialog, 0, 0);
  if (dialog.ended) {
    gtkhost::FreeDialog();
    return;
  }
  gtk_widget_show_all(window);
  gtk_window_present(asWindow);
  if (dialog.button != nullptr) gtk_widget_grab_focus(dialog.button);
  while (!dialog.ended) g_main_context_iteration(nullptr, TRUE);
  gtk_widget_hide(window);
  // Let the server take the dialog off the screen before the game window comes.
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  gtkhost::Report("dialog-ended %ld", static_cast<long>(dialog.result));
  gtkhost::FreeDialog();
}

void EndDialog(Handle, std::intptr_t result) {
  dialog.result = result;
  dialog.ended = true;
}

Handle CreateControl(Handle parent, std::uint32_t exStyle, const char* className, const char* text,
                     std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height) {
  if (parent != gtkhost::DialogHandle() || gtkhost::controlCount == gtkhost::MaxControls) return 0;
  gtkhost::ControlRecord& control = gtkhost::controls[gtkhost::controlCount];
  const classic::ControlKind kind = classic::KindOfControl(className, style);
  if (kind == classic::ControlKind::Picture) {
    control.picture.area = gtk_drawing_area_new();
    control.picture.hasEdge = classic::HasSunkenEdge(exStyle);
    gtk_widget_set_size_request(control.picture.area, width, height);
    g_signal_connect(control.picture.area, "draw", G_CALLBACK(gtkhost::DrawPictureControl),
                     &control.picture);
    control.widget = control.picture.area;
    dialog.picture = control.picture.area;
  } else if (kind == classic::ControlKind::Icon) {
    // An icon control takes its icon's own size at its top-left corner.
    control.icon = gtk_image_new();
    gtk_widget_set_halign(control.icon, GTK_ALIGN_START);
    gtk_widget_set_valign(control.icon, GTK_ALIGN_START);
    control.widget = control.icon;
    dialog.icon = control.icon;
  } else {
    GtkWidget* label = gtk_label_new(text != nullptr ? text : "");
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    gtk_widget_set_size_request(label, width, height);
    control.widget = label;
  }
  gtk_fixed_put(GTK_FIXED(dialog.fixed), control.widget, x, y);
  gtk_widget_show(control.widget);
  gtkhost::controlCount += 1;
  return reinterpret_cast<Handle>(&control);
}

Handle LoadImageFile(const char* gameName, ImageType type) {
  if (gtkhost::imageCount == gtkhost::MaxImages) return 0;
  gtkhost::ImageRecord& image = gtkhost::images[gtkhost::imageCount];
  image.pixbuf =
      type == ImageType::Bitmap ? gtkhost::LoadPicture(gameName) : gtkhost::LoadIcon(gameName);
  if (image.pixbuf == nullptr) return 0;
  image.type = type;
  image.width = gdk_pixbuf_get_width(image.pixbuf);
  image.height = gdk_pixbuf_get_height(image.pixbuf);
  gtkhost::imageCount += 1;
  return reinterpret_cast<Handle>(&image);
}

void SetControlImage(Handle controlHandle, ImageType type, Handle imageHandle) {
  gtkhost::ControlRecord* control = nullptr;
  for (std::size_t i = 0; i < gtkhost::controlCount; ++i) {
    if (reinterpret_cast<Handle>(&gtkhost::controls[i]) == controlHandle) {
      control = &gtkhost::controls[i];
    }
  }
  const gtkhost::ImageRecord* image = gtkhost::ImageFromHandle(imageHandle);
  if (control == nullptr || image == nullptr || image->type != type) return;
  if (control->picture.area != nullptr && type == ImageType::Bitmap) {
    gtkhost::SetPicture(control->picture, image);
  }
  if (control->icon != nullptr && type == ImageType::Icon) {
    gtk_image_set_from_pixbuf(GTK_IMAGE(control->icon), image->pixbuf);
  }
}

// The game's one message box, its report, is an information box with an OK button: the type
// says no other.
std::uint32_t ShowMessageBox(Handle owner, const char* text, const char* title, std::uint32_t,
                             std::uint32_t closeAfter) {
  const char* iconName = "dialog-information";
  GtkWidget* parent = owner != 0 ? gtkhost::MainGtkWindow() : nullptr;
  const char* message = text != nullptr ? text : "";
  GtkWidget* box =
      gtk_message_dialog_new(parent != nullptr ? GTK_WINDOW(parent) : nullptr, GTK_DIALOG_MODAL,
                             GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", message);
  gtk_window_set_title(GTK_WINDOW(box), title != nullptr ? title : "");
  // GTK 3.24 shows no icon in a message box unless it is given one.
  GtkWidget* icon = gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG);
  gtk_widget_show(icon);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), icon);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  // A message box that comes while a menu is open (a game ending under it) takes the menu
  // down, as the desktop does when another window comes forward.
  gtkhost::CloseMenus();
  gtkhost::Report("message-box-open %s", message);
  gtkhost::modalDepth += 1;
  struct Closer {
    GtkDialog* box;
    guint source;
    bool closedItself;
  } closer{GTK_DIALOG(box), 0, false};
  if (closeAfter != 0) {
    closer.source = g_timeout_add(
        closeAfter,
        [](gpointer data) {
          auto* self = static_cast<Closer*>(data);
          self->source = 0;
          self->closedItself = true;
          gtk_dialog_response(self->box, GTK_RESPONSE_OK);
          return G_SOURCE_REMOVE;
        },
        &closer);
  }
  const gint64 opened = g_get_monotonic_time();
  gtkhost::openBox = GTK_DIALOG(box);
  gtk_dialog_run(GTK_DIALOG(box));
  gtkhost::openBox = nullptr;
  const gint64 open = (g_get_monotonic_time() - opened) / 1000;
  if (closer.source != 0) g_source_remove(closer.source);
  gtkhost::modalDepth -= 1;
  gtk_widget_hide(box);
  gtk_widget_destroy(box);
  gtkhost::Report("message-box-closed");
  // Closed by its own time, it was open just that long: the game tells that from the player
  // closing it first.
  return closer.closedItself ? closeAfter : static_cast<std::uint32_t>(open);
}

}  // namespace platform
