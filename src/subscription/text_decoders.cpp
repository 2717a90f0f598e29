#include "subscription/text_decoders.h"

#include <cstdint>

#include "base/utf8.h"
#include "base/white_space.h"
#include "subscription/utf8_walk.h"

namespace sorvanelle {
namespace {

int base64_symbol_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> decode_base64_lenient(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int pending = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
    if (c == '=') break;
    const int value = base64_symbol_value(c);
    if (value < 0) return std::nullopt;
    bits = ((bits << 6) | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<char>((bits >> pending) & 0xFF));
    }
  }
  if (!is_valid_utf8(out)) return std::nullopt;
  return out;
}

std::optional<int> hex_digit_value(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return std::nullopt;
}

std::string percent_decode_form(std::string_view text) {
  return decode_link_component(text, LinkDecoding::Form);
}

std::optional<LinkQuery> parse_query_pairs(std::optional<std::string_view> query) {
  if (!query) return std::nullopt;
  return parse_link_query(*query);
}

std::string decode_description_text(std::string_view text) {
  auto decoded = decode_base64_lenient(text);
  if (!decoded) return std::string(text);
  bool readable = true;
  for_each_code_point(*decoded, [&](char32_t c) {
    if ((c < 32 || (c >= 127 && c <= 159)) && !is_white_space(c)) readable = false;
  });
  if (!readable) return std::string(text);
  return std::move(*decoded);
}

}  // namespace sorvanelle
