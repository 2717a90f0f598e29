#include "config_builder/yaml_text.h"

#include <array>
#include <cstdint>

#include "base/ascii_case.h"
#include "base/utf8.h"

namespace sorvanelle {
namespace {

// Decodes the scalar value at `pos` of valid UTF-8 and advances `pos`.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<std::uint8_t>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  const std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  char32_t cp = b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    cp = (cp << 6) | (static_cast<std::uint8_t>(s[pos + i]) & 0x3F);
  }
  pos += length;
  return cp;
}

bool is_line_break_or_unprintable(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF ||
         cp == 0xFFFE || cp == 0xFFFF;
}

void append_hex(std::string& out, char32_t value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out.push_back(kHex[(value >> shift) & 0xF]);
}

}  // namespace

std::string yaml_double_quoted(std::string_view raw) {
  const std::string text = is_valid_utf8(raw) ? std::string(raw) : decode_utf8_lossy(raw);
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = next_code_point(text, pos);
    switch (cp) {
      case '\\':
        out += "\\\\";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case 0x85:
        out += "\\N";
        continue;
      case 0x2028:
        out += "\\L";
        continue;
      case 0x2029:
        out += "\\P";
        continue;
      default:
        break;
    }
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      out += "\\x";
      append_hex(out, cp, 2);
    } else if (cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF) {
      out += "\\u";
      append_hex(out, cp, 4);
    } else {
      out.append(text, start, pos - start);
    }
  }
  out.push_back('"');
  return out;
}

bool may_write_bare(std::string_view text) {
  if (text.empty()) return false;
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_letter(text[0])) return false;
  for (char c : text) {
    if (!(is_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')) return false;
  }
  static constexpr std::array<std::string_view, 10> kResolvedWords = {
      "null", "true", "false", "yes", "no", "on", "off", "y", "n", "~"};
  for (auto word : kResolvedWords) {
    if (equals_ignoring_ascii_case(text, word)) return false;
  }
  return true;
}

std::string yaml_bare_or_quoted(std::string_view text) {
  return may_write_bare(text) ? std::string(text) : yaml_double_quoted(text);
}

bool may_stand_in_rule(std::string_view value) {
  if (!is_valid_utf8(value)) return false;
  if (value.find(',') != std::string_view::npos) return false;
  if (value.find(": ") != std::string_view::npos) return false;
  if (value.find(" #") != std::string_view::npos) return false;
  std::size_t pos = 0;
  while (pos < value.size()) {
    if (is_line_break_or_unprintable(next_code_point(value, pos))) return false;
  }
  return true;
}

}  // namespace sorvanelle
