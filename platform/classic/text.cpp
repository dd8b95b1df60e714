/*
 * Builds text in a caller's fixed buffer, every append passing through the one-character Put that
 * checks the room, and reads whole words back as bounded decimal numbers.
 */
#include "platform/classic/text.h"

#include <charconv>

namespace classic {

// A size of 4 leaves room for three characters; a size of 0 makes end_ equal begin_, so Put writes
// nothing.
TextWriter::TextWriter(char* buffer, std::size_t size)
    : begin_(buffer), at_(buffer), end_(buffer + (size > 0 ? size - 1 : 0)) {
  if (size > 0) *at_ = '\0';
}

TextWriter& TextWriter::Put(char c) {
  if (at_ < end_) {
    *at_++ = c;
    *at_ = '\0';
  }
  return *this;
}

TextWriter& TextWriter::Put(std::string_view text) {
  for (const char c : text) Put(c);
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
