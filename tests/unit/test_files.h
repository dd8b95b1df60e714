// Real files for tests: a fresh working folder per test, and BMP pictures written out.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testfiles {

// Makes a fresh temporary folder the working directory for the test's lifetime.
class WorkingFolder {
 public:
  WorkingFolder() {
    // A writable array, because mkdtemp replaces the X characters in place and returns a pointer
    // into it; path_ keeps its own copy.
    char pattern[] = "/tmp/snake-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
    // Saved before the change, since the destructor has to return there.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~WorkingFolder() {
    // Leaves the folder before deleting it, so that the process never stands in a removed
    // directory.
    std::filesystem::current_path(previous_);
    // The overload with an error code does not throw for file system errors, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Not copyable: each copy would delete the same folder and reset the process-wide working
  // directory.
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Creates the folders on the way and replaces a file that is already there.
inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A missing file gives an empty vector, the same as an empty file.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb"); f != nullptr) {
    // The character is kept as an int so that a byte 0xFF is not mistaken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

// Low byte first, as BMP wants it: 0x1234 is stored as 34 12.
inline void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low half goes first, so all four bytes end up in little-endian order.
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A bottom-up 24-bit BMP of 0x00RRGGBB pixels, rows top to bottom.
inline std::vector<std::uint8_t> Bmp24(std::int32_t width, std::int32_t height,
                                       const std::vector<std::uint32_t>& pixels) {
  // Rows are padded to a multiple of four bytes: 518 pixels take 1554 bytes and are stored in
  // 1556.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  std::vector<std::uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header; the pixels follow directly.
  Put32(b, 54 + stride * static_cast<std::uint32_t>(height));
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  // A positive height means that the bottom row is stored first, which is why the loop below
  // counts y down.
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, stride * static_cast<std::uint32_t>(height));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (std::int32_t y = height - 1; y >= 0; --y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
      // The bytes of a pixel go out as blue, green, red; the top byte of the value is dropped.
      b.push_back(static_cast<std::uint8_t>(p));
      b.push_back(static_cast<std::uint8_t>(p >> 8));
      b.push_back(static_cast<std::uint8_t>(p >> 16));
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < stride; ++pad)
      b.push_back(0);
  }
  return b;
}

// A picture whose every pixel names its own place: (x << 8) | y.
inline std::vector<std::uint32_t> CoordinatePixels(std::int32_t width, std::int32_t height) {
  // The row has only the low eight bits to itself, so places are unique for heights up to 256.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y * width + x)] =
          (static_cast<std::uint32_t>(x) << 8) | static_cast<std::uint32_t>(y);
  return pixels;
}

// The same encoding as CoordinatePixels, so a test can work out an expected pixel without the
// picture. The two must change together.
inline std::uint32_t Coordinate(std::int32_t x, std::int32_t y) {
  return (static_cast<std::uint32_t>(x) << 8) | static_cast<std::uint32_t>(y);
}

}  // namespace testfiles
