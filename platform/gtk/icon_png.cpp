// Build tool: turns the game's icon (res/france.ico) into the PNGs of the sizes a desktop's
// icon theme asks for, as DIR/NxN/apps/snake.png. The icon is pixel art: each size is one of
// the icon file's own images (16, 32 and 48 pixels) enlarged by a whole factor, each pixel a
// square block, and centred on a transparent square when no factor fills it (22 and 24 take
// the 16 x 16 image as it is). Never a blur.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Image {
  int size;            // width and height
  std::size_t offset;  // where its entry in the directory starts
};

std::uint32_t little(const std::vector<unsigned char>& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

// The square images the icon file holds, from its directory.
std::vector<Image> images_of(const std::vector<unsigned char>& ico) {
  std::vector<Image> out;
  if (ico.size() < 6 || little(ico, 0, 2) != 0 || little(ico, 2, 2) != 1) return out;
  const std::size_t count = little(ico, 4, 2);
  for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= ico.size(); ++i) {
    const std::size_t entry = 6 + 16 * i;
    const int width = ico[entry] == 0 ? 256 : ico[entry];
    const int height = ico[entry + 1] == 0 ? 256 : ico[entry + 1];
    if (width == height) out.push_back({width, entry});
  }
  return out;
}

// One image of the icon file, decoded by gdk-pixbuf from an icon file holding only it.
GdkPixbuf* decode(const std::vector<unsigned char>& ico, const Image& image, GError** error) {
  const std::uint32_t length = little(ico, image.offset + 8, 4);
  const std::uint32_t start = little(ico, image.offset + 12, 4);
  if (start > ico.size() || length > ico.size() - start) {
    g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "image out of the file");
    return nullptr;
  }
  // The header (reserved 0, type 1, one image), the image's entry pointing just past it, the
  // image's bytes.
  constexpr std::size_t Header = 6, Entry = 16;
  std::vector<unsigned char> one(Header + Entry + length, 0);
  one[2] = 1;
  one[4] = 1;
  std::copy_n(ico.begin() + static_cast<long>(image.offset), 12, one.begin() + Header);
  one[Header + 12] = Header + Entry;
  std::copy_n(ico.begin() + start, length, one.begin() + Header + Entry);

  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("ico", error);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* decoded = nullptr;
  if (gdk_pixbuf_loader_write(loader, one.data(), one.size(), error) &&
      gdk_pixbuf_loader_close(loader, error)) {
    GdkPixbuf* got = gdk_pixbuf_loader_get_pixbuf(loader);
    if (got != nullptr) decoded = gdk_pixbuf_add_alpha(got, FALSE, 0, 0, 0);
  }
  g_object_unref(loader);
  return decoded;
}

// The image and whole factor that cover the most of a square of that size; on a tie the
// larger image, which has the more detail.
const Image* best_for(const std::vector<Image>& images, int size, int* factor) {
  const Image* best = nullptr;
  for (const Image& image : images) {
    if (image.size > size) continue;
    const int k = size / image.size;
    if (best == nullptr || k * image.size > *factor * best->size ||
        (k * image.size == *factor * best->size && image.size > best->size)) {
      best = &image;
      *factor = k;
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ICON DIR SIZE...\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<unsigned char> ico{std::istreambuf_iterator<char>(file),
                                       std::istreambuf_iterator<char>()};
  const std::vector<Image> images = images_of(ico);
  if (images.empty()) {
    std::fprintf(stderr, "%s: no square image in this icon file\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    int factor = 0;
    const Image* image = best_for(images, size, &factor);
    if (image == nullptr) {
      std::fprintf(stderr, "%s: no image of %s pixels or fewer\n", argv[1], argv[i]);
      return 1;
    }
    GError* error = nullptr;
    GdkPixbuf* source = decode(ico, *image, &error);
    if (source == nullptr) {
      std::fprintf(stderr, "%s: %s\n", argv[1], error != nullptr ? error->message : "no image");
      return 1;
    }
    const int drawn = image->size * factor;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(source, drawn, drawn, GDK_INTERP_NEAREST);
    GdkPixbuf* square = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
    if (scaled == nullptr || square == nullptr) {
      std::fprintf(stderr, "no memory\n");
      return 1;
    }
    gdk_pixbuf_fill(square, 0);  // transparent
    const int margin = (size - drawn) / 2;
    gdk_pixbuf_copy_area(scaled, 0, 0, drawn, drawn, square, margin, margin);

    const std::string folder = std::string(argv[2]) + "/" + argv[i] + "x" + argv[i] + "/apps";
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
      std::fprintf(stderr, "%s: cannot make the folder\n", folder.c_str());
      return 1;
    }
    const std::string path = folder + "/snake.png";
    if (!gdk_pixbuf_save(square, path.c_str(), "png", &error, nullptr)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error->message);
      return 1;
    }
    g_object_unref(square);
    g_object_unref(scaled);
    g_object_unref(source);
  }
  return 0;
}
