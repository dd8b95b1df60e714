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
  TextWriter& Put(char c) {
    if (at_ < end_) {
      *at_++ = c;
      *at_ = '\0';
    }
    return *this;
  }
  TextWriter& Put(std::string_view text);
  TextWriter& Hex(const std::uint8_t* bytes, std::size_t count);  // two digits a byte
  TextWriter& Number(std::uint64_t value);  // decimal digits
  TextWriter& Signed(std::int64_t value);   // a minus sign before a negative one
  // Text as one line shows it: a line break, a tab, any other control character and every
  // byte that is no part of UTF-8 text escaped (\n, \r, \t, \xHH), the rest as it stands.
  // `utf8` false takes every byte from 0x80 up as a character of a one-byte code page.
  TextWriter& Shown(std::string_view text, bool utf8 = true);
  std::size_t Length() const { return static_cast<std::size_t>(at_ - begin_); }
  const char* Text() const { return begin_; }

 private:
  char* begin_;
  char* at_;
  char* end_;  // the terminator's place
};

// A line for the player as Shown writes it, in a buffer of its own (valid until the next call):
// each host says it so, and a name in it can neither split it nor send raw bytes out.
const char* ShownLine(std::string_view line, bool utf8 = true);

// A decimal number of digits only, at most `max`; false (and `value` untouched) for anything
// else: an empty word, a sign, a blank, a digit too many.
bool ReadNumber(std::string_view word, std::uint64_t max, std::uint64_t& value);

}  // namespace classic
