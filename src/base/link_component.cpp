#include "base/link_component.h"

#include <algorithm>

#include "base/utf8.h"

namespace sorvanelle {
namespace {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decoding changes nothing without these bytes, and then the UTF-8 fallback
// gives `text` back whatever it holds, so such a piece is copied as it is.
bool needs_decoding(std::string_view text, LinkDecoding decoding) {
  return text.find_first_of(decoding == LinkDecoding::Form ? "%+" : "%") != std::string_view::npos;
}

// Each split pair of a query, in order: the key and value as written, for
// pairs that have an "=".
template <typename Visit>
void for_each_query_pair(std::string_view query, Visit visit) {
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos) visit(pair.substr(0, eq), pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace

std::string decode_link_component(std::string_view text, LinkDecoding decoding) {
  if (!needs_decoding(text, decoding)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  const std::string_view specials = decoding == LinkDecoding::Form ? "%+" : "%";
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain runs go over in one append; only "%" and "+" are looked at alone.
    const std::size_t special = std::min(text.find_first_of(specials, i), text.size());
    out.append(text, i, special - i);
    i = special;
    if (i == text.size()) break;
    if (text[i] == '+') {
      out.push_back(' ');
      ++i;
      continue;
    }
    if (i + 2 < text.size()) {
      const int high = hex_digit_value(text[i + 1]);
      const int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 3;
        continue;
      }
    }
    out.push_back('%');
    ++i;
  }
  if (!is_valid_utf8(out)) return std::string(text);
  return out;
}

LinkQuery parse_link_query(std::string_view query) {
  LinkQuery map;
  for_each_query_pair(query, [&](std::string_view key, std::string_view value) {
    map.insert_or_assign(decode_link_component(key, LinkDecoding::Form),
                         decode_link_component(value, LinkDecoding::Form));
  });
  return map;
}

std::optional<std::string> link_query_value(std::string_view query, std::string_view key) {
  // The last pair with the key wins, as in the map; its value is decoded once
  // at the end. A key is decoded only when it could decode to `key`.
  std::optional<std::string_view> found;
  for_each_query_pair(query, [&](std::string_view written, std::string_view value) {
    const bool matches = needs_decoding(written, LinkDecoding::Form)
                             ? decode_link_component(written, LinkDecoding::Form) == key
                             : written == key;
    if (matches) found = value;
  });
  if (!found) return std::nullopt;
  return decode_link_component(*found, LinkDecoding::Form);
}

}  // namespace sorvanelle
