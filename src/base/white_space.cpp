#include "base/white_space.h"

#include <cstdint>

namespace sorvanelle {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

namespace {

// Every White_Space character is at most three bytes long in UTF-8.
bool white_space_at(std::string_view s, std::size_t pos, std::size_t& length) {
  const auto b0 = static_cast<std::uint8_t>(s[pos]);
  if (b0 < 0x80) {
    length = 1;
    return is_white_space(b0);
  }
  if (b0 >= 0xC2 && b0 <= 0xDF && pos + 1 < s.size()) {
    const auto b1 = static_cast<std::uint8_t>(s[pos + 1]);
    if ((b1 & 0xC0) != 0x80) return false;
    length = 2;
    return is_white_space(static_cast<char32_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F)));
  }
  if (b0 >= 0xE1 && b0 <= 0xE3 && pos + 2 < s.size()) {
    const auto b1 = static_cast<std::uint8_t>(s[pos + 1]);
    const auto b2 = static_cast<std::uint8_t>(s[pos + 2]);
    if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
    length = 3;
    return is_white_space(
        static_cast<char32_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F)));
  }
  return false;
}

// Finds the start of the character that ends just before `end`.
std::size_t previous_start(std::string_view s, std::size_t end) {
  std::size_t pos = end - 1;
  while (pos > 0 && end - pos < 3 && (static_cast<std::uint8_t>(s[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t length = 0;
  while (begin < text.size() && white_space_at(text, begin, length)) begin += length;
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_start(text, end);
    if (start < begin || !white_space_at(text, start, length) || start + length != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace sorvanelle
