// The game's pictures from their files, through the checked decoder every host shares, so
// every front end shows the same pixels.
#include "draw/draw.h"
#include "platform/classic/picture.h"
#include "platform/classic/picture_file.h"

namespace snake {

bool LoadBmpFile(const char* gameName, std::vector<std::uint32_t>& pixels, std::int32_t& width,
                 std::int32_t& height) {
  pixels.clear();
  width = height = 0;
  // Quirk: a missing picture is no error and shows no dialog: its pictures are left out.
  // A file longer than the limit is decoded from its first bytes, where its header says the
  // pixels lie.
  std::vector<std::uint8_t> bytes;
  classic::ReadPictureFile(gameName, bytes);
  return classic::DecodeBmp(bytes.data(), bytes.size(), pixels, width, height);
}

}  // namespace snake
