// The start-up dialog built from the game's template, its controls and pictures, and the
// message box, on GTK 3.
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/host.h"
#include "platform/gtk/host_logic.h"

namespace gtkhost {

namespace {

constexpr std::uintptr_t CancelCommand = 2;  // what Escape sends to a dialog

// The picture control: the bitmap at its own size inside a one-pixel sunken edge.
class PictureControl : public Gtk::DrawingArea {
 public:
  explicit PictureControl(bool edge) : hasEdge(edge) {}
  void SetPicture(const ImageRecord* picture) {
    shown = picture;
    const std::int32_t border = hasEdge ? 2 : 0;
    if (shown != nullptr) set_size_request(shown->width + border, shown->height + border);
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double width = get_allocated_width(), height = get_allocated_height();
    const double inset = hasEdge ? 1 : 0;
    if (shown != nullptr && shown->pixbuf) {
      Gdk::Cairo::set_source_pixbuf(cr, shown->pixbuf, inset, inset);
      cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_NEAREST);
      cr->rectangle(inset, inset, shown->width, shown->height);
      cr->fill();
    }
    if (hasEdge && width >= 2 && height >= 2) {
      // Shadow on the top and left, highlight on the bottom and right: a sunken edge.
      cr->set_line_width(1);
      cr->set_source_rgb(128 / 255.0, 128 / 255.0, 128 / 255.0);
      cr->move_to(0.5, height - 1);
      cr->line_to(0.5, 0.5);
      cr->line_to(width - 1, 0.5);
      cr->stroke();
      cr->set_source_rgb(1, 1, 1);
      cr->move_to(width - 0.5, 0);
      cr->line_to(width - 0.5, height - 0.5);
      cr->line_to(0, height - 0.5);
      cr->stroke();
    }
    return true;
  }

 private:
  bool hasEdge;
  const ImageRecord* shown = nullptr;
};

struct ControlRecord {
  Gtk::Widget* widget = nullptr;
  PictureControl* picture = nullptr;  // a bitmap control
  Gtk::Image* icon = nullptr;         // an icon control
};

struct DialogRecord {
  Gtk::Window* window = nullptr;
  Gtk::Fixed* fixed = nullptr;
  platform::DialogProc proc = nullptr;
  bool ended = false;
  bool reported = false;
  std::intptr_t result = 0;
  Gtk::Button* button = nullptr;
  PictureControl* picture = nullptr;
  Gtk::Image* icon = nullptr;
} dialog;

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
  ReportWidget("dialog", *dialog.fixed);
  if (dialog.button != nullptr) ReportWidget("dialog-button", *dialog.button);
  if (dialog.picture != nullptr) ReportWidget("dialog-picture", *dialog.picture);
  if (dialog.icon != nullptr) ReportWidget("dialog-icon", *dialog.icon);
}

// The dialog font: 8 points, as the template asks, in a sans face this system has.
void StyleDialog(Gtk::Window& window) {
  window.set_name("startup-dialog");
  auto css = Gtk::CssProvider::create();
  css->load_from_data(
      "#startup-dialog, #startup-dialog * { font-family: \"MS Sans Serif\", sans-serif;"
      " font-size: 8pt; }"
      "#startup-dialog button { padding: 0 4px; min-height: 0; }"
      "#startup-dialog frame > border { border: 1px solid #a0a0a0; border-radius: 0; }");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Widget* MakeTemplateControl(const platform::DialogControl& control) {
  const std::string className = control.className != nullptr ? control.className : "";
  const char* text = control.text != nullptr ? control.text : "";
  if (className == "BUTTON" && (control.style & 0xF) == platform::style::GroupBox) {
    // The title sits on the frame's top line, a little in from its left end.
    auto* frame = Gtk::manage(new Gtk::Frame(text));
    frame->set_shadow_type(Gtk::SHADOW_ETCHED_IN);
    frame->set_label_align(0.02f, 0.5f);
    return frame;
  }
  if (className == "BUTTON") {
    auto* button = Gtk::manage(new Gtk::Button(text));
    const std::uint16_t id = control.id;
    button->signal_clicked().connect([id] { SendToDialog(platform::message::Command, id, 0); });
    if (dialog.button == nullptr) dialog.button = button;
    return button;
  }
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0);
  label->set_yalign(0);
  label->set_line_wrap(true);
  return label;
}

// A game file's bytes through the game's own checked open, so that only a regular file is read.
std::vector<std::uint8_t> ReadGameFile(const char* gameName) {
  std::vector<std::uint8_t> bytes;
  const platform::Handle file = platform::OpenFile(gameName, platform::FileAccess::ReadExisting);
  if (file == 0) return bytes;
  std::uint8_t chunk[16384];
  for (std::uint32_t got; (got = platform::ReadFile(file, chunk, sizeof chunk)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > (1u << 24)) break;
  }
  platform::CloseFile(file);
  return bytes;
}

// Bytes of a picture format GDK knows, decoded by GDK; none when they are not such a picture.
Glib::RefPtr<Gdk::Pixbuf> Decode(const char* format, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return {};
  try {
    auto loader = Gdk::PixbufLoader::create(format);
    loader->write(bytes.data(), bytes.size());
    loader->close();
    return loader->get_pixbuf();
  } catch (const Glib::Error&) {
    return {};
  }
}

// The icon file's image of the standard size, as an icon of that one image for GTK to decode.
Glib::RefPtr<Gdk::Pixbuf> LoadIcon(const char* gameName) {
  const std::vector<std::uint8_t> bytes = ReadGameFile(gameName);
  IconEntry entry{};
  if (!ChooseIconEntry(bytes.data(), bytes.size(), entry)) return {};
  std::vector<std::uint8_t> single = {0, 0, 1, 0, 1, 0};
  single.insert(single.end(), entry.header, entry.header + 12);
  const std::uint32_t offset = 6 + 16;
  for (int b = 0; b < 4; ++b) single.push_back(static_cast<std::uint8_t>(offset >> (8 * b)));
  single.insert(single.end(), bytes.begin() + entry.offset,
                bytes.begin() + entry.offset + entry.size);
  return Decode("ico", single);
}

}  // namespace

const ImageRecord* ImageFromHandle(platform::Handle image) {
  for (std::size_t i = 0; i < imageCount; ++i) {
    if (reinterpret_cast<platform::Handle>(&images[i]) == image) return &images[i];
  }
  return nullptr;
}

}  // namespace gtkhost

namespace platform {

using gtkhost::dialog;

void RunDialog(Handle, const DialogTemplate& dialogTemplate, DialogProc proc) {
  auto* window = new Gtk::Window();
  gtkhost::StyleDialog(*window);
  window->set_title(dialogTemplate.caption != nullptr ? dialogTemplate.caption : "");
  window->set_resizable(false);
  window->set_deletable(false);
  window->set_modal(true);
  window->set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  window->set_position(Gtk::WIN_POS_CENTER);
  auto* fixed = Gtk::manage(new Gtk::Fixed());
  fixed->set_size_request(gtkhost::DialogUnitsToPixelsX(dialogTemplate.width),
                          gtkhost::DialogUnitsToPixelsY(dialogTemplate.height));
  window->add(*fixed);
  dialog = gtkhost::DialogRecord{};
  dialog.window = window;
  dialog.fixed = fixed;
  dialog.proc = proc;
  // The first control in the template lies on top: add them from last to first.
  for (std::size_t i = dialogTemplate.controlCount; i-- > 0;) {
    const platform::DialogControl& control = dialogTemplate.controls[i];
    Gtk::Widget* widget = gtkhost::MakeTemplateControl(control);
    widget->set_size_request(gtkhost::DialogUnitsToPixelsX(control.width),
                             gtkhost::DialogUnitsToPixelsY(control.height));
    fixed->put(*widget, gtkhost::DialogUnitsToPixelsX(control.x),
               gtkhost::DialogUnitsToPixelsY(control.y));
  }
  window->signal_key_press_event().connect(
      [](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape) return false;
        // Escape is the dialog's cancel command; the dialog procedure decides what it does.
        gtkhost::Report("dialog-command %u", static_cast<unsigned>(gtkhost::CancelCommand));
        gtkhost::SendToDialog(platform::message::Command, gtkhost::CancelCommand, 0);
        return true;
      },
      false);
  window->signal_delete_event().connect(
      [](GdkEventAny*) {
        gtkhost::Report("dialog-close-refused");
        return true;  // there is no close box: only the dialog's own button ends it
      },
      false);
  window->signal_draw().connect(
      [](const Cairo::RefPtr<Cairo::Context>&) {
        gtkhost::ReportDialog();
        return false;
      },
      false);

  gtkhost::SendToDialog(platform::message::InitDialog, 0, 0);
  if (dialog.ended) return;
  window->show_all();
  window->present();
  if (dialog.button != nullptr) dialog.button->grab_focus();
  while (!dialog.ended) g_main_context_iteration(nullptr, TRUE);
  window->hide();
  // Let the server take the dialog off the screen before the game window comes.
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  gtkhost::Report("dialog-ended %ld", static_cast<long>(dialog.result));
}

void EndDialog(Handle, std::intptr_t result) {
  dialog.result = result;
  dialog.ended = true;
}

Handle CreateControl(Handle parent, std::uint32_t exStyle, const char*, const char* text,
                     std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, Handle) {
  if (parent != gtkhost::DialogHandle() || gtkhost::controlCount == gtkhost::MaxControls) return 0;
  gtkhost::ControlRecord& control = gtkhost::controls[gtkhost::controlCount];
  const std::uint32_t kind = style & 0x1F;
  if (kind == platform::style::StaticBitmap) {
    control.picture =
        Gtk::manage(new gtkhost::PictureControl((exStyle & platform::style::ExStaticEdge) != 0));
    control.picture->set_size_request(width, height);
    control.widget = control.picture;
    dialog.picture = control.picture;
  } else if (kind == platform::style::StaticIcon) {
    // An icon control takes its icon's own size at its top-left corner.
    control.icon = Gtk::manage(new Gtk::Image());
    control.icon->set_halign(Gtk::ALIGN_START);
    control.icon->set_valign(Gtk::ALIGN_START);
    control.widget = control.icon;
    dialog.icon = control.icon;
  } else {
    auto* label = Gtk::manage(new Gtk::Label(text != nullptr ? text : ""));
    label->set_xalign(0);
    label->set_yalign(0);
    label->set_size_request(width, height);
    control.widget = label;
  }
  dialog.fixed->put(*control.widget, x, y);
  control.widget->show();
  gtkhost::controlCount += 1;
  return reinterpret_cast<Handle>(&control);
}

Handle LoadImageFile(Handle, const char* gameName, ImageType type) {
  if (gtkhost::imageCount == gtkhost::MaxImages) return 0;
  gtkhost::ImageRecord& image = gtkhost::images[gtkhost::imageCount];
  image.pixbuf = type == ImageType::Bitmap ? gtkhost::Decode("bmp", gtkhost::ReadGameFile(gameName))
                                           : gtkhost::LoadIcon(gameName);
  if (!image.pixbuf) return 0;
  image.type = type;
  image.width = image.pixbuf->get_width();
  image.height = image.pixbuf->get_height();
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
  if (control->picture != nullptr && type == ImageType::Bitmap) control->picture->SetPicture(image);
  if (control->icon != nullptr && type == ImageType::Icon) control->icon->set(image->pixbuf);
}

std::uint32_t ShowMessageBox(Handle owner, const char* text, const char* title, std::uint32_t type,
                             std::uint32_t closeAfter) {
  Gtk::MessageType kind = Gtk::MESSAGE_INFO;
  const char* iconName = "dialog-information";
  switch (type & 0xF0) {
    case 0x10:
      kind = Gtk::MESSAGE_ERROR;
      iconName = "dialog-error";
      break;
    case 0x20:
      kind = Gtk::MESSAGE_QUESTION;
      iconName = "dialog-question";
      break;
    case 0x30:
      kind = Gtk::MESSAGE_WARNING;
      iconName = "dialog-warning";
      break;
    default:
      break;
  }
  Gtk::Window* parent = owner != 0 ? gtkhost::MainGtkWindow() : nullptr;
  const Glib::ustring message = text != nullptr ? text : "";
  std::unique_ptr<Gtk::MessageDialog> box =
      parent != nullptr
          ? std::make_unique<Gtk::MessageDialog>(*parent, message, false, kind, Gtk::BUTTONS_OK,
                                                 true)
          : std::make_unique<Gtk::MessageDialog>(message, false, kind, Gtk::BUTTONS_OK, true);
  box->set_title(title != nullptr ? title : "");
  // GTK 3.24 shows no icon in a message box unless it is given one.
  Gtk::Image icon;
  icon.set_from_icon_name(iconName, Gtk::ICON_SIZE_DIALOG);
  icon.show();
  box->set_image(icon);
  box->set_default_response(Gtk::RESPONSE_OK);
  // A message box that comes while a menu is open (a game ending under it) takes the menu
  // down, as the desktop does when another window comes forward.
  gtkhost::CloseMenus();
  gtkhost::Report("message-box-open %s", message.c_str());
  gtkhost::modalDepth += 1;
  struct Closer {
    Gtk::Dialog* box;
    guint source;
  } closer{box.get(), 0};
  if (closeAfter != 0) {
    closer.source = g_timeout_add(
        closeAfter,
        [](gpointer data) {
          auto* self = static_cast<Closer*>(data);
          self->source = 0;
          self->box->response(Gtk::RESPONSE_OK);
          return G_SOURCE_REMOVE;
        },
        &closer);
  }
  const gint64 opened = g_get_monotonic_time();
  box->run();
  const gint64 open = (g_get_monotonic_time() - opened) / 1000;
  if (closer.source != 0) g_source_remove(closer.source);
  gtkhost::modalDepth -= 1;
  box->hide();
  gtkhost::Report("message-box-closed");
  return static_cast<std::uint32_t>(open);
}

}  // namespace platform
