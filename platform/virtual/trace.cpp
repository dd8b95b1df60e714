// The trace: JSON lines formatted into one fixed buffer, so tracing never allocates.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/classic/text.h"
#include "platform/virtual/host_state.h"

namespace virtualhost {

using detail::host;

namespace {
// Long enough for a state line (about 2,300 characters) and any escaped text the game shows.
constexpr std::size_t LineCapacity = 8192;
char lineText[LineCapacity];
// Room kept for the closing "}\n".
classic::TextWriter line(lineText, LineCapacity - 2);
constexpr char HexDigits[] = "0123456789abcdef";
}  // namespace

void TraceLine::Put(char c) { line.Put(c); }

void TraceLine::Put(const char* text) { line.Put(text); }

void TraceLine::Digits(std::uint64_t value) { line.Number(value); }

void TraceLine::Key(const char* key) {
  Put(",\"");
  Put(key);
  Put("\":");
}

TraceLine::TraceLine(const char* event) {
  line = classic::TextWriter(lineText, LineCapacity - 2);
  Put("{\"t\":");
  Digits(host.now / 1000);
  Put(",\"event\":\"");
  Put(event);
  Put('"');
}

TraceLine& TraceLine::Text(const char* key, const char* value) {
  Key(key);
  Put('"');
  for (const char* p = value; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      Put('\\');
      Put(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7F) {
      // Control characters and bytes beyond ASCII as \u00XX, so the line stays valid UTF-8.
      Put("\\u00");
      Put(HexDigits[c >> 4]);
      Put(HexDigits[c & 15]);
    } else {
      Put(static_cast<char>(c));
    }
  }
  Put('"');
  return *this;
}

TraceLine& TraceLine::Number(const char* key, std::uint64_t value) {
  Key(key);
  Digits(value);
  return *this;
}

TraceLine& TraceLine::Signed(const char* key, std::int64_t value) {
  Key(key);
  line.Signed(value);
  return *this;
}

TraceLine& TraceLine::Flag(const char* key, bool value) {
  Key(key);
  Put(value ? "true" : "false");
  return *this;
}

void TraceLine::Emit() {
  std::size_t lineLength = line.Length();
  lineText[lineLength++] = '}';
  lineText[lineLength++] = '\n';
  if (host.capture) {
    host.trace.append(lineText, lineLength);
  } else if (std::fwrite(lineText, 1, lineLength, stdout) != lineLength) {
    detail::LoseOutput("standard output", errno);
  }
}

namespace {
// The bytes last written in hex and their digits: a state line's board is mostly the one before,
// so only the groups of eight bytes that changed are written anew.
constexpr std::size_t KeptBytes = 1024;
std::uint8_t keptBytes[KeptBytes];
char keptDigits[2 * KeptBytes];
std::size_t keptCount = 0;

const char* DigitsOf(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t at = 0; at < count; at += 8) {
    const std::size_t group = count - at < 8 ? count - at : 8;
    if (at + group <= keptCount && std::memcmp(keptBytes + at, bytes + at, group) == 0) continue;
    std::memcpy(keptBytes + at, bytes + at, group);
    char digits[17];
    classic::TextWriter(digits, sizeof digits).Hex(bytes + at, group);
    std::memcpy(keptDigits + 2 * at, digits, 2 * group);
  }
  keptCount = count;
  return keptDigits;
}
}  // namespace

TraceLine& TraceLine::Hex(const char* key, const std::uint8_t* bytes, std::size_t count) {
  Key(key);
  Put('"');
  if (count <= KeptBytes) {
    line.Put(std::string_view(DigitsOf(bytes, count), 2 * count));
  } else {
    line.Hex(bytes, count);
  }
  Put('"');
  return *this;
}

}  // namespace virtualhost
