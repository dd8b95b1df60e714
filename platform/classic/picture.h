// The classic desktop's pictures as the game opens them, checked and decoded once for every
// host and for the game itself: BMP files, and the images of an icon file. So one set of
// limits holds wherever a picture is shown. Pure: no platform call, no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace classic {

// The widest and highest picture taken. The largest the game opens is res\sys.bmp at
// 518 x 84 (res\dial.bmp 288 x 224): this leaves room for artwork redrawn at four times its
// size, while a picture within it decodes into at most 16 MiB.
constexpr std::int32_t MaxPictureSide = 2048;

// Whether a BMP file's header is one the decoder reads, within MaxPictureSide, and the file
// holds all the pixel data the header promises (for run-length rows, their start): checked
// before the decoder allocates anything, so a short file cannot claim a huge picture.
bool BmpFitsItsFile(const std::uint8_t* bytes, std::size_t size);
// Decodes a BMP file's bytes into 0x00RRGGBB pixels, rows top to bottom; false (and no
// pixels) when they are not a picture we take.
bool DecodeBmp(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint32_t>& pixels,
               std::int32_t& width, std::int32_t& height);

// Of the images in an icon file (its bytes), the one an icon control shows: the classic
// desktop's standard icon size, 32 x 32, with the most colours; else the one nearest that size.
// An image stored as a bitmap comes before any stored as PNG. Gives where its image data lies
// in the file; false when the bytes hold no icon directory.
constexpr std::int32_t StandardIconSize = 32;
struct IconEntry {
  std::uint32_t offset, size;
  std::int32_t width, height;
  bool png;  // the image data is a PNG file
};
bool ChooseIconEntry(const std::uint8_t* bytes, std::size_t size, IconEntry& entry);

// An icon image stored as a bitmap (a BMP's header and pixels, then its one-bit mask) decoded
// through the same checked BMP decoder, into 0xAARRGGBB pixels: a pixel the mask leaves out is
// transparent, a 32-bit image keeps its own alpha. False (and no pixels) when the image is not
// one we take, or claims more than MaxPictureSide.
bool DecodeIconImage(const std::uint8_t* image, std::size_t size,
                     std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height);

// Whether an icon image stored as PNG claims a size within MaxPictureSide, read from its
// header before anything decodes it.
bool PngFits(const std::uint8_t* image, std::size_t size);

// Whether every image of an icon file lies in it and is one the checks above take (a bitmap
// image within MaxPictureSide holding its pixels and mask, a PNG one whose header is within
// it): for a host whose own loader chooses among the images.
bool IconImagesFit(const std::uint8_t* bytes, std::size_t size);

}  // namespace classic
