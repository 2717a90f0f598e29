#include "subscription/text_decoders.h"

#include <array>
#include <cstdint>

#include "base/utf8.h"
#include "base/utf8_walk.h"
#include "base/white_space.h"

namespace sorvanelle {
namespace {

// What each byte means to the lenient decoder. One table lookup per byte
// instead of a chain of range tests: bodies of several megabytes are decoded
// whole before anything else is read from them.
constexpr std::uint8_t kSkip = 0xFD;     // ASCII blanks between symbols
constexpr std::uint8_t kEnd = 0xFE;      // "=": the data ends here
constexpr std::uint8_t kInvalid = 0xFF;  // not base64 at all

constexpr std::array<std::uint8_t, 256> make_base64_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (int i = 0; i < 26; ++i) {
    table['A' + i] = static_cast<std::uint8_t>(i);
    table['a' + i] = static_cast<std::uint8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(52 + i);
  table['+'] = table['-'] = 62;
  table['/'] = table['_'] = 63;
  for (const char blank : {'\t', '\n', '\f', '\r', ' '})
    table[static_cast<unsigned char>(blank)] = kSkip;
  table['='] = kEnd;
  return table;
}

constexpr std::array<std::uint8_t, 256> kBase64Table = make_base64_table();

}  // namespace

std::optional<std::string> decode_base64_lenient(std::string_view text) {
  // Written through a pointer into a buffer sized for the most the text can
  // give, and cut to length at the end.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  char* write = out.data();
  std::uint32_t quad = 0;  // the symbols of the group of four being read
  int symbols = 0;
  for (const char ch : text) {
    const std::uint8_t value = kBase64Table[static_cast<unsigned char>(ch)];
    if (value < 64) {
      quad = (quad << 6) | value;
      if (++symbols == 4) {
        *write++ = static_cast<char>(quad >> 16);
        *write++ = static_cast<char>(quad >> 8);
        *write++ = static_cast<char>(quad);
        quad = 0;
        symbols = 0;
      }
    } else if (value == kEnd) {
      break;
    } else if (value == kInvalid) {
      return std::nullopt;
    }
  }
  // Two symbols hold one whole byte and three hold two; a lone symbol holds
  // none, and the bits past the last whole byte are dropped.
  if (symbols == 2) *write++ = static_cast<char>(quad >> 4);
  if (symbols == 3) {
    *write++ = static_cast<char>(quad >> 10);
    *write++ = static_cast<char>(quad >> 2);
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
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
