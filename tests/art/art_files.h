// Small readers shared by the artwork and sound tests: whole files and
// little- and big-endian numbers inside them.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace art_test {

using Bytes = std::vector<unsigned char>;

inline std::string AssetPath(const std::string& relative) {
  return std::string(ART_SOURCE_DIR) + "/" + relative;
}

// A file that cannot be opened yields an empty vector, not an error, so tests check the size or
// the decoded width.
inline Bytes ReadAsset(const std::string& relative) {
  std::ifstream in(AssetPath(relative), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns 0 when either byte lies past the end.
inline uint32_t Le16(const Bytes& b, size_t at) {
  return at + 2 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 : 0;
}

inline uint32_t Le32(const Bytes& b, size_t at) {
  // Checked whole first: at offset 4 of a 6-byte file this gives 0, not the low half alone.
  return at + 4 <= b.size() ? Le16(b, at) | Le16(b, at + 2) << 16 : 0;
}

// Bytes 01 02 give 258 here, 513 from Le16.
inline uint32_t Be16(const Bytes& b, size_t at) {
  return at + 2 <= b.size() ? uint32_t(b[at]) << 8 | uint32_t(b[at + 1]) : 0;
}

inline uint32_t Be32(const Bytes& b, size_t at) {
  return at + 4 <= b.size() ? Be16(b, at) << 16 | Be16(b, at + 2) : 0;
}

}  // namespace art_test
