// The GTK host's icon reader on arbitrary bytes: the entry it chooses lies in the file, is one
// of its directory's entries, and has a size an icon can have.
#include <cstring>

#include "fuzz_target.h"
#include "platform/gtk/host_logic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gtkhost::IconEntry entry{};
  if (!gtkhost::ChooseIconEntry(data, size, entry)) return 0;
  fuzz::Check(size >= 6, "an icon file has its directory's head");
  const std::size_t count = data[4] | std::size_t{data[5]} << 8;
  fuzz::Check(size >= 6 + 16 * count, "the directory lies in the file");
  bool listed = false;
  for (std::size_t i = 0; i < count && !listed; ++i) {
    listed = std::memcmp(data + 6 + 16 * i, entry.header, 16) == 0;
  }
  fuzz::Check(listed, "the entry is one of the directory's");
  fuzz::Check(entry.size > 0 && entry.offset <= size && entry.size <= size - entry.offset,
              "the entry's image lies in the file");
  fuzz::Check(entry.width >= 1 && entry.width <= 256 && entry.height >= 1 && entry.height <= 256,
              "the entry's size is an icon's");
  return 0;
}
