// Text composed into a fixed buffer and numbers read from words, with no stream and no
// allocation: the lines the game and its hosts write (the session file, the trace, the
// report, a line for the player) and the numbers they read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace classic {

// Writes into `size` bytes at `buffer`, always terminated; what does not fit is cut off.
class TextWriter {
 public:
  TextWriter(char* buffer, std::size_t size);
  TextWriter& Put(char c);
  TextWriter& Put(std::string_view text);
  TextWriter& Number(std::uint64_t value);  // decimal digits
  TextWriter& Signed(std::int64_t value);   // a minus sign before a negative one
  std::size_t Length() const { return static_cast<std::size_t>(at_ - begin_); }
  const char* Text() const { return begin_; }

 private:
  char* begin_;
  char* at_;
  char* end_;  // the terminator's place
};

// A decimal number of digits only, at most `max`; false (and `value` untouched) for anything
// else: an empty word, a sign, a blank, a digit too many.
bool ReadNumber(std::string_view word, std::uint64_t max, std::uint64_t& value);

}  // namespace classic
