#include "base/link_component.h"

#include "base/utf8.h"

namespace sorvanelle {
namespace {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string decode_link_component(std::string_view text, LinkDecoding decoding) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && decoding == LinkDecoding::Form) {
      out.push_back(' ');
      continue;
    }
    if (c == '%' && i + 2 < text.size()) {
      const int high = hex_digit_value(text[i + 1]);
      const int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(c);
  }
  if (!is_valid_utf8(out)) return std::string(text);
  return out;
}

LinkQuery parse_link_query(std::string_view query) {
  LinkQuery map;
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos) {
      map.insert_or_assign(decode_link_component(pair.substr(0, eq), LinkDecoding::Form),
                           decode_link_component(pair.substr(eq + 1), LinkDecoding::Form));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return map;
}

}  // namespace sorvanelle
