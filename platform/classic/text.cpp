#include "platform/classic/text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace classic {

// A size of 4 leaves room for three characters; a size of 0 makes end_ equal begin_, so Put writes
// nothing.
TextWriter::TextWriter(char* buffer, std::size_t size)
    : begin_(buffer), at_(buffer), end_(buffer + (size > 0 ? size - 1 : 0)) {
  if (size > 0) *at_ = '\0';
}

TextWriter& TextWriter::Put(std::string_view text) {
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(end_ - at_));
  if (count == 0) return *this;
  std::memcpy(at_, text.data(), count);
  at_ += count;
  *at_ = '\0';
  return *this;
}

namespace {
// The two hex digits of every byte, side by side: a byte's pair is copied in one go.
constexpr struct HexPairs {
  char digits[512];
  constexpr HexPairs() : digits() {
    constexpr char Digits[] = "0123456789abcdef";
    for (int byte = 0; byte < 256; ++byte) {
      digits[2 * byte] = Digits[byte >> 4];
      digits[2 * byte + 1] = Digits[byte & 15];
    }
  }
} HexDigitPairs;
}  // namespace

TextWriter& TextWriter::Hex(const std::uint8_t* bytes, std::size_t count) {
  count = std::min(count, static_cast<std::size_t>(end_ - at_) / 2);
  char* out = at_;  // a local pointer: the bytes written cannot be this writer's own
  for (std::size_t i = 0; i < count; ++i, out += 2) {
    std::memcpy(out, HexDigitPairs.digits + 2 * bytes[i], 2);
  }
  at_ = out;
  *at_ = '\0';
  return *this;
}

TextWriter& TextWriter::Number(std::uint64_t value) {
  // Just enough for the largest value, 18446744073709551615.
  char digits[20];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  return Put(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

TextWriter& TextWriter::Signed(std::int64_t value) {
  char digits[21];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  return Put(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

namespace {

// The length of the UTF-8 sequence of a character at the start of text, 0 when none starts there:
// a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, or cut short.
std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t low = 0;  // the lowest code point a sequence of this length may carry
  std::uint32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, low = 0x80, point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, low = 0x800, point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, low = 0x10000, point = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (byte(i) & 0x3Fu);
  }
  if (point < low || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  // The C1 control characters are control characters too.
  if (point <= 0x9F) return 0;
  return length;
}

}  // namespace

TextWriter& TextWriter::Shown(std::string_view text, bool utf8) {
  constexpr char Digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t character = byte >= 0x80 && utf8 ? Utf8Length(text.substr(i)) : 1;
    if (character > 1 || (byte >= 0x20 && byte != 0x7F && (byte < 0x80 || !utf8))) {
      Put(text.substr(i, character));
    } else if (byte == '\n' || byte == '\r' || byte == '\t') {
      Put('\\').Put(byte == '\n' ? 'n' : byte == '\r' ? 'r' : 't');
    } else {
      Put('\\').Put('x').Put(Digits[byte >> 4]).Put(Digits[byte & 15]);
    }
    i += character > 1 ? character : 1;
  }
  return *this;
}

const char* ShownLine(std::string_view line, bool utf8) {
  // The longest line a host composes names two folders and a file, each up to a path's
  // 4096 bytes, and each byte takes four characters at most once escaped.
  static char shown[4 * 3 * 4096 + 512];
  TextWriter(shown, sizeof shown).Shown(line, utf8);
  return shown;
}

bool ReadNumber(std::string_view word, std::uint64_t max, std::uint64_t& value) {
  if (word.empty() || word.front() < '0' || word.front() > '9') return false;
  std::uint64_t read = 0;
  const auto parsed = std::from_chars(word.data(), word.data() + word.size(), read);
  // For 12x parsing stops at the x, short of the word's end; a number past 64 bits sets ec.
  if (parsed.ec != std::errc{} || parsed.ptr != word.data() + word.size() || read > max) {
    return false;
  }
  value = read;
  return true;
}

}  // namespace classic
