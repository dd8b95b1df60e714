// Build tool: turns the game's icon (res/france.ico) into the 48 x 48 PNG that desktop menus
// take, each icon pixel a square block so it stays crisp.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ICON PNG\n", argv[0]);
    return 2;
  }
  GError* error = nullptr;
  GdkPixbuf* icon = gdk_pixbuf_new_from_file(argv[1], &error);
  if (icon == nullptr) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error->message);
    return 1;
  }
  constexpr int Size = 48;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon, Size, Size, GDK_INTERP_NEAREST);
  if (scaled == nullptr || !gdk_pixbuf_save(scaled, argv[2], "png", &error, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", argv[2], error != nullptr ? error->message : "no memory");
    return 1;
  }
  g_object_unref(scaled);
  g_object_unref(icon);
  return 0;
}
